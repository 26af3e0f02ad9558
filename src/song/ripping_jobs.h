// Ripping jobs: queueing files, resuming, cancelling and removing jobs, and the rip poll.
#pragma once

#include <cstdint>

// Removes the queue entries of rip `rip` (-1: of every rip). False when the rip is finished or
// the queue could not be read.
bool TLRemoveRipJobs(int32_t rip);
