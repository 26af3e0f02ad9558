// Shared by the MIDI import and export tests: a fixture that starts every test from an empty
// song with no alerts, helpers that write fixture files and read the alerts shown, and a maker
// of tracks holding plain notes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/midi_note_tracker.h"
#include "audio/neighbour_stand_ins.h"
#include "common/test_support.h"
#include "host/ui.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/keys.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "platform/wide_format.h"
#include "song/neighbour_stand_ins.h"
#include "song/note_split.h"
#include "song/project_stand_ins.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"

namespace export_test {

namespace fs = std::filesystem;

inline fs::path Folder() {
  const fs::path folder = melo_test::TestHome() / "midi";
  fs::create_directories(folder);
  return folder;
}

inline fs::path WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const fs::path path = Folder() / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

inline std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::u16string Wide(const fs::path& path) { return Str_Utf8ToUtf16(path.string()); }

inline std::u16string KeyText(const char* key) {
  TCHAR text[512];
  Msg_LookupKey(key, text, 512);
  return text;
}

// The texts of the alerts shown so far.
inline std::vector<std::u16string> AlertTexts() {
  std::vector<std::u16string> texts;
  for (const auto& record : host::ui::Headless_Alerts()) {
    std::u16string text = record.alert.message;
    if (!record.alert.informativeText.empty()) text += u"\n\n" + record.alert.informativeText;
    texts.push_back(text);
  }
  return texts;
}

inline float Snap(double t) {
  double snapped = 0.0;
  TLSnapToFrame(t, &snapped);
  return static_cast<float>(snapped);
}

class MidiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    File_InitFolderPaths();
    fs::remove_all(Folder());
    Folder();
  }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    TLDeleteMidiRecorder();
    TLResetSongForTests();
    TLResetTimeBaseGlobals();
    TLResetStandInsForTests();
    TLResetProjectStandInsForTests();
    TLResetAudioStandInsForTests();
    host::ui::UI_ResetForTests();
    Key_ResetForTests();
    File_ResetBufferTable();
  }

  // Appends a track with a time base and makes it current.
  static int32_t AddTrack(const char16_t* name = u"") {
    const uint32_t t = TLAddTrack(g_TLTrackCount, 1, 1, 0, 1, 0, -1);
    EXPECT_NE(t, kTLTrackRefused);
    TLInitTrackAnalysis(static_cast<int32_t>(t));
    g_TLCurrentTrack = static_cast<int32_t>(t);
    Str_Printf(g_TLTracks[t].name, kTLNameUnits, u"%s", name);
    return static_cast<int32_t>(t);
  }

  // Appends a note to list 0 of the track, with an analysis of one harmonic at `level`.
  static TLNote& AddNote(int32_t track, float start, float end, float pitch, int32_t level = 16000) {
    EXPECT_TRUE(TLAddNote(static_cast<uint32_t>(track), 0));
    TLNoteList& list = g_TLTracks[track].lists[0];
    TLNote& note = list.notes[list.count - 1];
    note.start = note.detectedStart = note.chordStart = start;
    note.end = note.detectedEnd = note.chordEnd = end;
    TLInitNote(&note, 1);
    note.parts[0].pitch = pitch;
    note.parts[0].frequency = static_cast<float>(440.0 * std::pow(2.0, (pitch - 69.0) / 12.0));
    note.parts[0].level = level;
    const int32_t current = g_TLCurrentTrack;
    g_TLCurrentTrack = track;
    TLCreateNoteAnalysis(&note, 0, nullptr, track);
    g_TLCurrentTrack = current;
    const uint32_t frames = static_cast<uint32_t>(end / g_TLTracks[track].framePeriod) + 2;
    g_TLTracks[track].frameCount = std::max(g_TLTracks[track].frameCount, frames);
    return note;
  }
};

}  // namespace export_test
