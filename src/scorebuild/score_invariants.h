// Checks of a created score that hold whatever the music: every staff stream is a whole object
// walk ending in the staff end, all streams share one layout skeleton, the page table is what a
// fresh page indexing finds, every page's data file holds one box per object of the page, and
// every chord has 1 to 31 heads in position order. Used after creation by tests and tools.
#pragma once

#include <string>
#include <vector>

// The problems found, one line each; empty when the score is sound.
std::vector<std::string> CheckCreatedScore();
