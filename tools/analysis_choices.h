// The choices a window user makes before an audio file is analysed, as the tools take them from
// their command line: the rip options dialog's preset (its row, or the number of notes of the
// preset that looks for that many), and the metre of the song. The tools hand them to the dialogs
// as the scripted user answers them, before the file is opened, so that the analysis takes the
// one road the window's takes, with nothing else choosing for it.
//
// The metre: opening audio never asks for one (the opened file's track is inserted without the
// new-recording dialog), but the track takes the time signature of the song's first track slot,
// which a song cleared for the open keeps. So a window user who inserts a first track into the
// empty song (File > Insert New Track), chooses the metre in the new-recording dialog that asks
// for it, and then opens the audio has its rhythm found in that metre; the tools take that road.
// The tempo is not chosen before the analysis: the rhythm of opened audio is always found from
// the performance (the dialog's tempo only lays the grid after a recording).
#pragma once

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "dialogs/new_song_dialog.h"
#include "host/dialog_forms.h"
#include "host/ui.h"
#include "platform/files/openable_files.h"
#include "platform/platform_globals.h"
#include "platform/windows/window_table.h"
#include "shell/main_menu.h"
#include "song/rip_options.h"
#include "song/song_globals.h"
#include "tool_command_line.h"

struct AnalysisChoices {
  // The rip options dialog's row; by default the preset of full chords (twelve notes).
  int presetRow = RipPresetRowOfEntry(5);
  // The metre chosen in the new-recording dialog; 0 when none is (the song's own, 4/4).
  int metreTop = 0;
  int metreBottom = 0;
};

// The help lines of the options.
inline constexpr const char* kMaxNotesHelp = "the number of notes looked for at once: 1 or 12 (default 12)";
inline constexpr const char* kRipOptionHelp =
    "the rip options dialog's row: 0 one note, 1 eight notes 80-1100 Hz, 2 eight notes from 40 Hz, "
    "3 two notes below 550 Hz, 4 twelve notes, 5 twelve notes with the thorough search";

inline constexpr const char* kTimeHelp =
    "the metre of the song, chosen as in the new-recording dialog before audio is opened: N/D with "
    "N 2, 3, 4, 6 or 9 and D 2, 4 or 8 (default 4/4; a MIDI file keeps its own)";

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

// Takes the metre option "--time" ("N/D"); false for a metre the new-recording dialog does not
// offer (which refuses the line).
inline bool TakeMetreChoice(const char* value, AnalysisChoices* choices) {
  const std::string text = value;
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  int top = 0;
  int bottom = 0;
  if (!ParseToolNumber(text.substr(0, slash).c_str(), 1, 99, &top) ||
      !ParseToolNumber(text.substr(slash + 1).c_str(), 1, 99, &bottom)) {
    return false;
  }
  const auto offered = [](const auto& items, int number) {
    return std::find(std::begin(items), std::end(items), number) != std::end(items);
  };
  if (!offered(kNewSongTops, top) || !offered(kNewSongBottoms, bottom)) return false;
  choices->metreTop = top;
  choices->metreBottom = bottom;
  return true;
}

// Before audio at `path` is opened into the empty song: a first track inserted through File >
// Insert New Track, its new-recording dialog answered with the chosen metre (the radio that
// names it, else the custom pop-ups; the tempo left as the dialog shows it) and its instrument
// chooser accepted; the open that follows clears that song, whose question about the unsaved
// audio is answered No. Nothing is done without a metre or for a file that is not audio. False
// (said on standard error as "<tool>: ...") when the first track did not take the metre.
inline bool ChooseSongMetre(const AnalysisChoices& choices, const std::string& path, const char* tool) {
  if (choices.metreTop == 0 || !File_IsOpenableAudio(File_OpenableKind(path))) return true;
  struct Radio {
    int top;
    int bottom;
    NewSongMetre metre;
  };
  static constexpr Radio kRadios[] = {{2, 2, NewSongMetre::k22},
                                      {2, 4, NewSongMetre::k24},
                                      {3, 4, NewSongMetre::k34},
                                      {4, 4, NewSongMetre::k44},
                                      {6, 8, NewSongMetre::k68}};
  host::ui::DialogAnswer newSong;
  NewSongMetre metre = NewSongMetre::kCustom;
  for (const Radio& radio : kRadios) {
    if (radio.top == choices.metreTop && radio.bottom == choices.metreBottom) metre = radio.metre;
  }
  newSong.values.emplace_back("metre", std::to_string(static_cast<int>(metre)));
  if (metre == NewSongMetre::kCustom) {
    const auto row = [](const auto& items, int number) {
      return std::to_string(std::find(std::begin(items), std::end(items), number) - std::begin(items));
    };
    newSong.values.emplace_back("sigTop", row(kNewSongTops, choices.metreTop));
    newSong.values.emplace_back("sigBottom", row(kNewSongBottoms, choices.metreBottom));
  }
  host::ui::Headless_QueueDialogAnswer(newSong);
  host::ui::Headless_QueueDialogAnswer(host::ui::DialogAnswer{});  // the instrument chooser
  Shell_PerformMenuAction("menuFileInsertNewTrack:");
  // Where the song keeps one instrument for every track, the insert shows no instrument chooser
  // and its answer stays queued; the next dialog, the open's rip options, would take it and
  // analyse with its first row (one note) instead of the preset chosen.
  for (host::ui::DialogAnswer unasked; host::ui::Headless_QueuedDialogAnswers() > 0;)
    host::ui::Headless_TakeDialogAnswer(&unasked);
  const bool taken = g_TLTrackCount == 1 && g_TLTracks[0].timeSigNumerator == choices.metreTop &&
                     g_TLTracks[0].timeSigDenominator == choices.metreBottom;
  if (!taken) {
    std::fprintf(stderr, "%s: the metre %d/%d was not taken\n", tool, choices.metreTop, choices.metreBottom);
    return false;
  }
  // The open asks, as the waveform window does, only while that window exists and the song is not
  // saved.
  if (Window_IsReal(g_WaveWindow) && g_TLProjectSaved == 0) host::ui::Headless_QueueAnswerByTitle(u"No");
  return true;
}

// Queues the answer to the rip options dialog that opening `path` shows when it is audio; other
// files (a MIDI file holds notes already) are opened without it.
inline void QueueAnalysisChoices(const AnalysisChoices& choices, const std::string& path) {
  if (!File_IsOpenableAudio(File_OpenableKind(path))) return;
  host::ui::DialogAnswer rip;
  rip.values.emplace_back("preset", std::to_string(choices.presetRow));
  host::ui::Headless_QueueDialogAnswer(rip);
}
