// The dynamics word table: for each of the 19 dynamics marks that a score text can stand for, the
// name of the MusicXML element that represents it followed by "/" (the closing slash of an empty
// element, so that "<%s>" prints a complete element). Only the application reads it: the ripping
// worker writes no scores.
//
// Dynamics code k (1..19) is the entry at index k - 1; code 0 means "no dynamics mark" and has no
// entry. Codes 1-10 are the steady levels from softest (pppp) to loudest (ffff), 11-15 accents and
// sudden changes, 16-19 gradual changes. Filled once by the start-up initialisers of globals, then
// read-only: readers on any thread take no lock and index it directly.
#pragma once

#include "platform/text/tchar.h"

// Stores the 19 pointers in code order. Runs once among the start-up initialisers.
void InitDynamicsElementNames();
