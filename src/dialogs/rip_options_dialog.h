// The rip options dialog: asked once per batch before audio files are queued for ripping. It
// offers the analysis presets (six of the seven, each with its description and a time estimate),
// whether the workers run at full speed, and an optional time range of each file. Its choices go
// into the globals the queueing step turns into each job's option word and range.
//
// Global records (rip_options_dialog.cpp): the dialog's slot (the model of the last opening) and
// whether it is open now. Main task only.
//
// Engine values read and written: `RipMaxNotesChoice`, `RipDownmixToMono` (song/rip_options.h),
// `g_TLReduceThreads` and `g_TLParallelRipping` (song/song_globals.h), `TLRipRangeStart` and
// `TLRipRangeEnd` (audio/audio_globals.h, seconds, -1 for the file's start and end),
// `g_TLMaxNotesMode` and `g_TLMaxNotesCap` (the analysis' maximum-notes setting and its limit).
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/dialog_model.h"
#include "song/rip_options.h"

// The refusal of a range shorter than a second.
inline constexpr const char16_t* kRipRangeTooShort = u"Time range to rip must be at least 1 second.";

// The dialog's model (`RipOptionsDialogWindowController`). Changes of the preset, of the mono and
// full-speed boxes reach the engine at once (and stay when the dialog is cancelled); the range is
// read and checked on OK.
class RipOptionsDialogModel : public DialogModel {
 public:
  int row = 0;
  bool mono = true;
  bool fullSpeed = false;
  bool parallel = false;
  std::string fromM, fromS, toM, toS;  // the range fields' texts (UTF-8); empty: not given
  std::string description;             // the selected preset's description and estimate

  void Load() override;
  host::ui::DialogForm Form() const override;
  void Take(const host::ui::DialogField& field) override;
  // `setTime`: stores the range; false after the refusal was shown.
  bool Validate() override;
  void Apply() override {}

  // `setOption`: applies the selected row's preset and writes its description and estimate.
  void SetOption();
};

// Runs the dialog modally; true when it was accepted. A request while the dialog is open (a
// nested one) is refused: false.
bool OpenRipOptionsDialog();

// Forgets the slot and the open mark (the tests' reset).
void TLResetRipOptionsDialogForTests();
