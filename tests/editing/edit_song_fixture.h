// A fixture for the note and time edits: a song of two tracks of 1,000 frames of 256 samples at
// 44,100 Hz (about 5.8 s) in 4/4 with a bar grid, twelve notes with analyses on track 0 (two of
// them grouped) and one on track 1; the song's bytes as the project writer gives them, for
// comparing a song before an edit with the song after its undo.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "editing/editing_globals.h"
#include "editing/undo_commands.h"
#include "song/note_groups.h"
#include "song/project_file.h"
#include "song/project_fixture.h"
#include "song/song_globals.h"

namespace editing_test {

inline constexpr double kPeriod = 256.0 / 44100.0;

// One note as a test compares it: shown start and end (within half a frame) and pitch.
struct NoteView {
  float start;
  float end;
  float pitch;
  bool operator==(const NoteView& other) const {
    return std::fabs(start - other.start) < 0.003f && std::fabs(end - other.end) < 0.003f &&
           pitch == other.pitch;
  }
};
inline std::ostream& operator<<(std::ostream& out, const NoteView& note) {
  return out << "{" << note.start << "-" << note.end << " p" << note.pitch << "}";
}

class EditSongTest : public song_test::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    AddTracks(2);
    for (TLTrack* track : {&g_TLTracks[0], &g_TLTracks[1]}) {
      track->framePeriod = kPeriod;
      track->frameLength = 256;
      track->frameCount = 1000;
      track->timeSigNumerator = 4;
      track->timeSigDenominator = 4;
    }
    // Track 0: notes of 0.15 s every 0.4 s from 0.1 s, pitches 60 up; a grid of bars of 2 s.
    for (int i = 0; i < 12; ++i)
      AddNoteAt(0, 0.1f + 0.4f * static_cast<float>(i), 60.0f + static_cast<float>(i));
    AddNoteAt(1, 0.5f, 50.0f);
    SetGrid(0, {2.0f, 4.0f});
    SetGrid(1, {2.0f, 4.0f});
    GroupNotes(0, {2, 3});
    // No rhythm transcription: the edits' own arithmetic is what these tests check.
    PluginModeFlag = 1;
  }
  void TearDown() override {
    PluginModeFlag = 0;
    ProjectTest::TearDown();
  }

  // A time snapped to the nearest frame.
  static float Snap(float time) { return static_cast<float>(std::floor(time / kPeriod + 0.5) * kPeriod); }
  // A note of 26 frames (0.15 s) at `start` (snapped) with an analysis of its frames.
  static void AddNoteAt(uint32_t track, float start, float pitch) {
    const float first = Snap(start);
    const int frames = 26;
    AddPartNote(track, first, static_cast<float>(first + frames * kPeriod), pitch, 100,
                song_test::MakeAnalysis(frames, 3, 220.0f + 10.0f * pitch));
  }
  static void SetGrid(uint32_t track, std::initializer_list<float> times) {
    TLTrack& record = g_TLTracks[track];
    record.gridOrigin = 0.0f;
    record.barCount = 0;
    for (float time : times) {
      record.barValues[record.barCount] = -1.0;
      record.barTimes[record.barCount++] = time;
    }
  }
  static void GroupNotes(uint32_t track, std::initializer_list<uint32_t> notes) {
    NoteSelection* selection = g_NoteSelectionList;
    SetSelection(std::vector<uint32_t>(notes));
    selection->track = static_cast<int16_t>(track);
    TLGroupSelectedNotes(selection);
    selection->count = 0;
  }
  // Selects notes of the current track, the span set over them.
  static void Select(std::initializer_list<uint32_t> notes) {
    SetSelection(std::vector<uint32_t>(notes));
    NoteSelection* selection = g_NoteSelectionList;
    selection->spanStart = selection->spanEnd = -1.0f;
    for (uint32_t note : notes) {
      const TLNote& record = NoteAt(static_cast<uint32_t>(g_TLCurrentTrack), note);
      selection->spanStart =
          selection->spanStart < 0 ? record.start : std::min(selection->spanStart, record.start);
      selection->spanEnd = std::max(selection->spanEnd, record.end);
    }
  }
  // Shows the time selection start..end over no notes.
  static void SelectTime(float start, float end) {
    g_NoteSelectionList->count = 0;
    g_NoteSelectionList->spanStart = start;
    g_NoteSelectionList->spanEnd = end;
    g_TimeSelectionShown = 1;
  }

  std::vector<uint8_t> SongBytes() {
    const std::filesystem::path path = File("song.qtl");
    EXPECT_TRUE(TLSaveProject(song_test::Wide(path).c_str(), true, false, false, -1));
    return song_test::ReadFileBytes(path);
  }

  static std::vector<NoteView> Notes(uint32_t track) {
    std::vector<NoteView> notes;
    const TLNoteList& list = g_TLTracks[track].lists[0];
    for (uint32_t at = 0; at < list.count; ++at) {
      notes.push_back({list.notes[at].start, list.notes[at].end, list.notes[at].parts[0].pitch});
    }
    return notes;
  }
  static std::vector<float> Pitches(uint32_t track) {
    std::vector<float> pitches;
    for (const NoteView& note : Notes(track)) pitches.push_back(note.pitch);
    return pitches;
  }
  static std::vector<float> Bars(uint32_t track) {
    const TLTrack& record = g_TLTracks[track];
    return std::vector<float>(record.barTimes, record.barTimes + record.barCount);
  }
  // Every analysis of the song is its own record: no two notes share one.
  static bool AnalysesDistinct() {
    std::vector<const TLNoteAnalysis*> seen;
    for (uint32_t track = 0; track < g_TLTrackCount; ++track) {
      const TLNoteList& list = g_TLTracks[track].lists[0];
      for (uint32_t at = 0; at < list.count; ++at) {
        for (int part = 0; part < list.notes[at].partCount; ++part) {
          const TLNoteAnalysis* analysis = list.notes[at].parts[part].analysis;
          if (analysis == nullptr) continue;
          if (std::find(seen.begin(), seen.end(), analysis) != seen.end()) return false;
          seen.push_back(analysis);
        }
      }
    }
    return true;
  }
};

// Bars compared within half a frame.
MATCHER_P(BarsAre, expected, "") {
  if (arg.size() != expected.size()) return false;
  for (size_t at = 0; at < arg.size(); ++at) {
    if (std::fabs(arg[at] - expected[at]) > 0.003f) return false;
  }
  return true;
}

}  // namespace editing_test
