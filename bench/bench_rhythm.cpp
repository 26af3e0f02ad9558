// Rhythm transcription at size: a piano track of 2,000 notes (a melody of eighths over a bass of
// quarters, 4/4 at 120 beats a minute, with accents and 8 ms of jitter) - the bar-line detection
// from scratch, and a full recalculation of the track (analysis pass, bar filling and storing the
// notation) on the detected grid.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "platform/files/folders.h"
#include "rhythm/rhythm_detection.h"
#include "rhythm/rhythm_globals.h"
#include "rhythm/rhythm_recalc.h"
#include "song/note_analysis.h"
#include "song/note_operations.h"
#include "song/note_split.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"

namespace {

constexpr uint32_t kNotes = 2000;
// Seconds per quarter: 120 beats a minute give 0.5 s, so an eighth lasts 0.25 s and a 4/4 bar 2 s.
constexpr double kBeat = 0.5;

// Appends a note to the first list of track 0 and fills it in place. The new note is the one at
// count - 1, so the reference is taken only after TLAddNote.
void AddNote(double start, double end, float pitch, float accent) {
  TLAddNote(0, 0);
  TLNoteList& list = g_TLTracks[0].lists[0];
  TLNote& note = list.notes[list.count - 1];
  note.start = note.detectedStart = note.chordStart = static_cast<float>(start);
  note.end = note.detectedEnd = note.chordEnd = static_cast<float>(end);
  TLInitNote(&note, 1);
  note.parts[0].pitch = pitch;
  // Equal temperament around A = 440 Hz at pitch 69: pitch 81 gives 880 Hz and pitch 57 gives 220
  // Hz.
  note.parts[0].frequency = static_cast<float>(440.0 * std::pow(2.0, (pitch - 69.0) / 12.0));
  note.parts[0].level = 100;
  TLCreateNoteAnalysis(&note, 0, nullptr, 0);
  TLNoteAnalysis* analysis = note.parts[0].analysis;
  // Without an analysis or a first harmonic there is nowhere to store amplitudes, and the note
  // stays as set so far.
  if (analysis == nullptr || analysis->harmonicCount == 0) return;
  const int32_t frames = analysis->endFrame - analysis->firstFrame;
  for (int32_t f = 0; f < frames; ++f) {
    // The level falls by 4% a frame, like a struck string: with accent 1.0, frame 0 holds 12000
    // and frame 10 about 7978. Accents here do not exceed 1.0, so the value fits in 16 bits.
    analysis->harmonics[0]->amplitudes[f] = static_cast<uint16_t>(12000.0 * accent * std::pow(0.96, f));
  }
}

void MakePianoTrack() {
  TLResetSongForTests();
  TLResetTimeBaseGlobals();
  ResetRhythmGlobals();
  TLAddTrack(0, 1, 1, 0, 1, 0, -1);
  TLInitTrackAnalysis(0);
  g_TLCurrentTrack = 0;
  const char16_t name[] = u"Acoustic Grand Piano";
  // The range of the array includes its closing zero, so the copied name is terminated.
  std::copy(std::begin(name), std::end(name), g_TLTracks[0].instrumentName);
  g_TLTracks[0].timeSigNumerator = 4;
  g_TLTracks[0].timeSigDenominator = 4;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> jitter(-0.008, 0.008);
  static const float kScale[] = {72, 74, 76, 77, 79, 81, 83, 84, 83, 81, 79, 77, 76, 74};
  uint32_t made = 0;
  // Two eighths make three notes, two of melody and one of bass. After 1,332 eighths there are
  // 1,998 notes, and eighth 1332 adds the last two.
  for (uint32_t eighth = 0; made < kNotes; ++eighth) {
    // The music starts at 0.5 s, so the jitter of up to 8 ms cannot make a start negative.
    const double at = 0.5 + eighth * kBeat / 2;
    // Accents follow the metre: 1.0 on the bar's first eighth, 0.7 on its middle, 0.45 on the
    // other beats and 0.3 between beats.
    const float accent = eighth % 8 == 0 ? 1.0f : eighth % 4 == 0 ? 0.7f : eighth % 2 == 0 ? 0.45f : 0.3f;
    AddNote(at + jitter(random), at + kBeat / 2 - 0.02, kScale[eighth % 14], accent);
    ++made;
    if (eighth % 2 == 0 && made < kNotes) {
      AddNote(at + jitter(random), at + kBeat - 0.02, eighth % 4 == 0 ? 48.0f : 43.0f, accent);
      ++made;
    }
  }
  // Melody and bass notes on the same beat draw their jitter separately, so the order of appending
  // need not be the order of starts.
  TLQuickSortNotes(g_TLTracks[0].lists[0].notes, g_TLTracks[0].lists[0].count, 0);
  const float last = g_TLTracks[0].lists[0].notes[g_TLTracks[0].lists[0].count - 1].end;
  g_TLTracks[0].frameCount = static_cast<uint32_t>((last + 2.0) / g_TLTracks[0].framePeriod);
}

// The notes' rhythm times and voices as the analysis gave them, before a transcription.
void RestoreNotes() {
  TLNoteList& list = g_TLTracks[0].lists[0];
  for (uint32_t n = 0; n < list.count; ++n) {
    TLNote& note = list.notes[n];
    note.chordStart = note.start;
    note.chordEnd = note.end;
  }
}

void BM_DetectRhythmFromNotes(benchmark::State& state) {
  File_InitFolderPaths();
  MakePianoTrack();
  for (auto _ : state) {
    // Bars found by the previous iteration are dropped, so each detection starts without a grid.
    g_TLTracks[0].barCount = 0;
    benchmark::DoNotOptimize(DetectRhythmFromNotes(0, 0, 0x200, 0));
  }
  state.counters["bars"] = g_TLTracks[0].barCount;
  state.SetItemsProcessed(state.iterations() * kNotes);
  ResetRhythmGlobals();
  TLResetSongForTests();
}
BENCHMARK(BM_DetectRhythmFromNotes)->Unit(benchmark::kMillisecond);

void BM_RecalcRhythmWholeTrack(benchmark::State& state) {
  File_InitFolderPaths();
  MakePianoTrack();
  // This untimed detection lays the bar grid that the loop then recalculates on.
  DetectRhythmFromNotes(0, 0, 0, 0);
  for (auto _ : state) {
    state.PauseTiming();
    // The note times and the rhythm globals are put back with the clock stopped, so each pass
    // begins from the same times and the resetting is not measured.
    RestoreNotes();
    ResetRhythmGlobals();
    state.ResumeTiming();
    benchmark::DoNotOptimize(RecalcRhythmFromTime(kRecalcNewMetreTemplate, 0.0f));
  }
  state.counters["bars"] = g_TLTracks[0].barCount;
  state.SetItemsProcessed(state.iterations() * kNotes);
  ResetRhythmGlobals();
  TLResetSongForTests();
}
BENCHMARK(BM_RecalcRhythmWholeTrack)->Unit(benchmark::kMillisecond);

}  // namespace
