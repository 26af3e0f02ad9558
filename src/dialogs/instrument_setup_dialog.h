// The instrument set-up sheet of the score (its model). Until the dialogs' models are built,
// dialogs_stand_ins.cpp stands in for its opening.
//
// Global records: none of its own yet. Main task only.
#pragma once

// Opens the instrument set-up sheet over the score window.
void OpenInstSetupDialog();
