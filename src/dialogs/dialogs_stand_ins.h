// For tests only: the temporary dialogs stand-ins (dialogs_stand_ins.cpp). Deleted with them.
#pragma once

// Puts the reverb sheet's settings back to their start (off, level 40).
void TLResetDialogsStandInsForTests();
