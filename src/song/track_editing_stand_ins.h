// For tests only: what the temporary stand-ins of the track store's editing services
// (track_editing_stand_ins.cpp) keep. Deleted with them.
#pragma once

// Frees the working selection and puts the track-wide settings back to their start.
void TLResetEditingStandInsForTests();
