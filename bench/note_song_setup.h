// The song of the project and undo benchmarks: one track of 10,000 notes spread over three
// minutes, each note 0.2 s long with a 34-frame analysis of 16 harmonics. Header-only.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "song/note_analysis.h"
#include "song/song_globals.h"
#include "song/track_table.h"

namespace melo_bench {

inline constexpr uint32_t kSongNotes = 10000;
inline constexpr float kSongSeconds = 180.0f;
inline constexpr int32_t kNoteFrames = 34;
inline constexpr int32_t kNoteHarmonics = 16;

inline TLNoteAnalysis* MakeNoteAnalysis(uint32_t index) {
  auto* a = new TLNoteAnalysis();
  a->endFrame = kNoteFrames;
  if (!TLAllocNoteAnalysis(a, kNoteFrames, kNoteHarmonics, nullptr)) std::abort();
  a->harmonicCount = kNoteHarmonics;
  const float f0 = 110.0f + static_cast<float>(index % 48) * 10.0f;
  for (int32_t f = 0; f < kNoteFrames; ++f) {
    a->fundamental[f] = f0;
    a->detectedFundamental[f] = f0;
  }
  for (int32_t h = 0; h < kNoteHarmonics; ++h) {
    a->harmonics[h]->number = static_cast<uint8_t>(h + 1);
    for (int32_t f = 0; f < kNoteFrames; ++f) {
      a->harmonics[h]->amplitudes[f] = static_cast<uint16_t>(8000 / (h + 1) + f);
      a->harmonics[h]->phases[f] = static_cast<uint32_t>(f * 977 + h);
      a->harmonics[h]->frequencies[f] = f0 * static_cast<float>(h + 1);
    }
  }
  a->id = TLTakeAnalysisId();
  return a;
}

// Empties the song and builds the track as track 0, the current track.
inline void BuildNoteSong() {
  TLResetSongForTests();
  TLAddTrack(0, 1, 1, 1, 0, 0, -1);
  g_TLCurrentTrack = 0;
  TLSetNumNotes(0, 0, kSongNotes);
  TLNoteList& list = g_TLTracks[0].lists[0];
  for (uint32_t i = 0; i < kSongNotes; ++i) {
    TLNote& note = list.notes[i];
    std::memset(static_cast<void*>(&note), 0, sizeof note);
    TLInitNote(&note, 1);
    note.start = kSongSeconds * static_cast<float>(i) / kSongNotes;
    note.end = note.start + 0.2f;
    note.notationCount = -1;
    note.restCount = -1;
    note.parts[0].pitch = 60.0f;
    note.parts[0].level = 100;
    note.parts[0].analysis = MakeNoteAnalysis(i);
  }
}

}  // namespace melo_bench
