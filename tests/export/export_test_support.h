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

#include "audio/audio_globals.h"
#include "audio/audio_reset.h"
#include "audio/audio_test_support.h"
#include "audio/midi_note_tracker.h"
#include "common/call_log.h"
#include "common/test_support.h"
#include "host/ui.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/input/keys.h"
#include "platform/messages/messages.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "song/note_split.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"

namespace export_test {

namespace fs = std::filesystem;

// A test whose files go to a folder of its own under the test home (test processes run side by
// side), made the current folder, with the stand-ins' log and the alerts emptied and the folder
// paths set (the instrument list is a resource).
class ExportFolderTest : public ::testing::Test {
 protected:
  explicit ExportFolderTest(const char* folder) : folder_(folder) {}
  void SetUp() override {
    TestCallLogClear();
    host::ui::UI_ResetForTests();
    File_InitFolderPaths();
    previous_ = fs::current_path();
    const fs::path folder = melo_test::TestHome() / folder_;
    fs::create_directories(folder);
    fs::current_path(folder);
  }
  void TearDown() override { fs::current_path(previous_); }

 private:
  const char* folder_;
  fs::path previous_;
};

// The file helpers and the alert texts of the audio tests serve here too.
using audio_test::AlertTexts;
using audio_test::Folder;
using audio_test::KeyText;
using audio_test::ReadFile;
using audio_test::Wide;
using audio_test::WriteFile;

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
    melo_test::ResetEngine();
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
