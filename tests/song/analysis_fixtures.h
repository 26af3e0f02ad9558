// Small synthetic note analyses for the song's tests, and a track fixture whose notes carry them.
//
// A tagged analysis tells in every value where it came from (frame f counted from the first
// frame, harmonic record h, component row j): amplitude h*1000 + j*100 + f, phase word
// 0x10000 + the same, frequency 100(h+1) + j + f/2, fundamental 100 + f, pre-edit fundamental
// 200 + f, pan 10 f. A steady analysis holds one fundamental with exact harmonics and one level.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "song/note_analysis.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_fixture.h"
#include "song/track_table.h"

namespace song_test {

// Owns one analysis record made with operator new.
struct AnalysisHolder {
  TLNoteAnalysis* a = nullptr;
  AnalysisHolder() = default;
  explicit AnalysisHolder(TLNoteAnalysis* analysis) : a(analysis) {}
  AnalysisHolder(const AnalysisHolder&) = delete;
  AnalysisHolder& operator=(const AnalysisHolder&) = delete;
  ~AnalysisHolder() { Drop(); }
  void Drop() {
    if (a != nullptr) {
      TLReleaseNoteAnalysis(a);
      delete a;
      a = nullptr;
    }
  }
  TLNoteAnalysis* Take() {
    TLNoteAnalysis* taken = a;
    a = nullptr;
    return taken;
  }
};

inline uint16_t TagAmp(int h, int j, int f) { return static_cast<uint16_t>(h * 1000 + j * 100 + f); }
inline uint32_t TagPhase(int h, int j, int f) { return 0x10000u + TagAmp(h, j, f); }
inline float TagFreq(int h, int j, int f) { return 100.0f * (h + 1) + j + f * 0.5f; }

// An empty analysis of `frames` frames from frame 0 with the component counts (one entry per
// harmonic record), harmonic numbers h + 1, id from the counter.
inline TLNoteAnalysis* MakeEmptyAnalysis(int frames, const std::vector<uint8_t>& counts, uint16_t flags = 0) {
  auto* a = new TLNoteAnalysis{};
  a->flags = flags;
  a->firstFrame = 0;
  a->endFrame = frames;
  a->linkId = -1;
  a->id = TLTakeAnalysisId();
  uint8_t layout[kTLMaxHarmonics] = {};
  std::copy(counts.begin(), counts.end(), layout);
  EXPECT_TRUE(TLAllocNoteAnalysis(a, -1, static_cast<int32_t>(counts.size()), layout));
  a->harmonicCount = static_cast<uint8_t>(counts.size());
  for (int h = 0; h < a->harmonicCount; ++h) a->harmonics[h]->number = static_cast<uint8_t>(h + 1);
  for (TLInstrumentCandidate& candidate : a->instruments) {
    candidate = TLInstrumentCandidate{kTLNoInstrument, 0, 0, 0.0f};
  }
  return a;
}

// The tagged analysis described above.
inline TLNoteAnalysis* MakeTaggedAnalysis(int frames, const std::vector<uint8_t>& counts,
                                          uint16_t flags = 0) {
  TLNoteAnalysis* a = MakeEmptyAnalysis(frames, counts, flags);
  const bool percussive = (flags & kTLAnalysisPercussive) != 0;
  const int m = percussive ? (frames > 0 ? 1 : 0) : frames;
  for (int f = 0; f < m; ++f) {
    a->fundamental[f] = 100.0f + f;
    a->detectedFundamental[f] = 200.0f + f;
  }
  for (int f = 0; f < frames; ++f) a->pan[f] = static_cast<int16_t>(10 * f);
  for (int h = 0; h < a->harmonicCount; ++h) {
    for (int j = 0; j < counts[h]; ++j) {
      for (int f = 0; f < frames; ++f) {
        a->harmonics[h]->amplitudes[j * frames + f] = TagAmp(h, j, f);
        a->harmonics[h]->phases[j * frames + f] = TagPhase(h, j, f);
      }
      for (int f = 0; f < m; ++f) a->harmonics[h]->frequencies[j * m + f] = TagFreq(h, j, f);
    }
  }
  return a;
}

// A steady analysis: fundamental f0 in every frame, harmonic k at k f0, harmonic 1 at `level`
// and the others silent (one component each).
inline TLNoteAnalysis* MakeSteadyAnalysis(int frames, int harmonics, float f0, uint16_t level,
                                          uint16_t flags = 0) {
  TLNoteAnalysis* a = MakeEmptyAnalysis(frames, std::vector<uint8_t>(harmonics, 1), flags);
  const bool percussive = (flags & kTLAnalysisPercussive) != 0;
  const int m = percussive ? (frames > 0 ? 1 : 0) : frames;
  for (int f = 0; f < m; ++f) {
    a->fundamental[f] = f0;
    a->detectedFundamental[f] = f0;
    for (int h = 0; h < harmonics; ++h) a->harmonics[h]->frequencies[f] = f0 * (h + 1);
  }
  for (int f = 0; f < frames; ++f) a->harmonics[0]->amplitudes[f] = level;
  return a;
}

// Sets the level of a frame: harmonic 1, component 0 (the others are left as they are).
inline void SetFrameLevel(TLNoteAnalysis* a, int frame, uint16_t level) {
  a->harmonics[0]->amplitudes[frame - a->firstFrame] = level;
}

inline uint16_t AmplitudeAt(const TLNoteAnalysis* a, int h, int j, int frame) {
  const int n = a->endFrame - a->firstFrame;
  return a->harmonics[h]->amplitudes[j * n + (frame - a->firstFrame)];
}
inline uint32_t PhaseAt(const TLNoteAnalysis* a, int h, int j, int frame) {
  const int n = a->endFrame - a->firstFrame;
  return a->harmonics[h]->phases[j * n + (frame - a->firstFrame)];
}
inline float FrequencyAt(const TLNoteAnalysis* a, int h, int j, int frame) {
  const int n = a->endFrame - a->firstFrame;
  return a->harmonics[h]->frequencies[j * n + (frame - a->firstFrame)];
}

// One frame period that floats hold exactly: 1/128 s.
inline constexpr double kTestFramePeriod = 1.0 / 128.0;

// The track store's fixture with one current track on a 1/128 s frame grid, whose notes own
// synthetic analyses.
class AnalysedTrackTest : public TrackStoreTest {
 protected:
  void SetUp() override {
    TrackStoreTest::SetUp();
    AddTracks(1);
    g_TLTracks[0].framePeriod = kTestFramePeriod;
    g_TLTracks[0].frameCount = 4096;
  }

  // Appends a note from `startFrame` owning the analysis (its frame count gives the end), with
  // part 0's frequency and level set; returns its index. Chord and detected times follow.
  static uint32_t AddAnalysedNote(int startFrame, TLNoteAnalysis* analysis, uint32_t tag = 0) {
    const int frames = analysis->endFrame - analysis->firstFrame;
    const auto start = static_cast<float>(startFrame * kTestFramePeriod);
    const auto end = static_cast<float>((startFrame + frames) * kTestFramePeriod);
    AddNote(0, start, end, tag);
    TLNoteList& list = g_TLTracks[0].lists[0];
    TLNote& note = list.notes[list.count - 1];
    note.chordStart = start;
    note.chordEnd = end;
    note.detectedStart = start;
    note.detectedEnd = end;
    note.partCount = 1;
    note.parts[0].analysis = analysis;
    note.parts[0].frequency =
        analysis->fundamental != nullptr && frames > 0 ? analysis->fundamental[0] : 0.0f;
    note.parts[0].level = 100;
    return list.count - 1;
  }

  // Replaces the current selection's entries (growing its array only when it must).
  static void SelectOnly(const std::vector<uint32_t>& entries) {
    NoteSelection* selection = g_NoteSelectionList;
    const auto wanted = static_cast<uint32_t>(entries.size());
    if (wanted > selection->capacity) {
      ASSERT_TRUE(GrowNoteSelection(selection, wanted));
    }
    selection->count = wanted;
    std::copy(entries.begin(), entries.end(), selection->noteIndices);
  }

  static TLNoteAnalysis* NoteAnalysis(uint32_t index) { return NoteAt(0, index).parts[0].analysis; }
  static uint32_t NoteCount() { return g_TLTracks[0].lists[0].count; }
};

}  // namespace song_test
