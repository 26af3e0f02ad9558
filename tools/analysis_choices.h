// The choice a window user makes before an audio file is analysed, as the tools take it from their
// command line: the rip options dialog's preset (its row, or the number of notes of the preset
// that looks for that many). The tools hand it to that dialog as the scripted user answers it,
// before the file is opened, so that the analysis takes the one road the window's takes, with
// nothing else choosing for it.
#pragma once

#include <string>

#include "host/dialog_forms.h"
#include "platform/openable_files.h"
#include "song/rip_options.h"
#include "tool_command_line.h"

struct AnalysisChoices {
  // The rip options dialog's row; by default the preset of full chords (twelve notes).
  int presetRow = RipPresetRowOfEntry(5);
};

// The help lines of the options.
inline constexpr const char* kMaxNotesHelp = "the number of notes looked for at once: 1 or 12 (default 12)";
inline constexpr const char* kRipOptionHelp =
    "the rip options dialog's row: 0 one note, 1 eight notes 80-1100 Hz, 2 eight notes from 40 Hz, "
    "3 two notes below 550 Hz, 4 twelve notes, 5 twelve notes with the thorough search";

// Whether `option` is one of the choices' options.
inline bool IsAnalysisChoiceOption(const std::string& option) {
  return option == "--max-notes" || option == "--rip-option";
}

// Takes one option of the choices; false for a value that no window user could choose (which
// refuses the line). `option` is "--max-notes" or "--rip-option".
inline bool TakeAnalysisChoice(const std::string& option, const char* value, AnalysisChoices* choices) {
  if (option == "--rip-option") return ParseToolNumber(value, 0, kRipPresetRows - 1, &choices->presetRow);
  if (option == "--max-notes") {
    // The listed preset that looks for exactly that many notes with no band of its own.
    int notes = 0;
    if (!ParseToolNumber(value, 1, 12, &notes)) return false;
    for (int row = 0; row < kRipPresetRows; ++row) {
      if (RipMaxNotesPresets[static_cast<std::size_t>(RipPresetEntryOfRow(row))].analysisValue == notes) {
        choices->presetRow = row;
        return true;
      }
    }
    return false;
  }
  return false;
}

// Queues the answer to the rip options dialog that opening `path` shows when it is audio; other
// files (a MIDI file holds notes already) are opened without it.
inline void QueueAnalysisChoices(const AnalysisChoices& choices, const std::string& path) {
  if (!File_IsOpenableAudio(File_OpenableKind(path))) return;
  host::ui::DialogAnswer rip;
  rip.values.emplace_back("preset", std::to_string(choices.presetRow));
  host::ui::Headless_QueueDialogAnswer(rip);
}
