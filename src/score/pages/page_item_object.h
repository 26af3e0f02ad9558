// The object of an item of the current page's item table, read from its staff stream: the one
// lookup the score commands make from an item index to the bytes they read or change.
//
// Reads `g_ScorePageBoxes` and the staff streams of `g_ScoreDocument`. Main thread only.
#pragma once

#include <cstdint>

// The object of item `item` in its staff stream; null for an index outside the table or an entry
// whose slot or offset lies outside the document.
uint8_t* PageItemObject(int item);
