// The instrument set-up sheet of the score (its model). Until the dialogs' models are built,
// dialogs_stand_ins.cpp stands in for its opening and for its rename back end.
//
// Global records: `InstSetupCurrentRow` (dialogs_stand_ins.cpp until the sheet lands), shared with
// the instrument chooser. Main task only.
#pragma once

#include <cstdint>

#include "platform/tchar.h"

// The row of the staff that the next rename or creation is for; row r is staff slot r + 1.
extern int32_t InstSetupCurrentRow;

// Opens the instrument set-up sheet over the score window.
void OpenInstSetupDialog();

// Renames the staff of `InstSetupCurrentRow`, or creates it when that row is the row after the
// last staff (the instrument chooser's accept in mode 0).
void RenameInstrumentStaff(const TCHAR* name);
