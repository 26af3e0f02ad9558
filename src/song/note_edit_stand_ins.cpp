// TEMPORARY weak stand-ins for the services the note edits call (see note_edit_stand_ins.h).
// Every definition here is weak: the owner's definition replaces it at link time.
#include "song/note_edit_stand_ins.h"

#include <algorithm>
#include <cmath>

#include "song/note_analysis.h"
#include "song/song_globals.h"

// A weak symbol gives way to an ordinary definition of the same name without a duplicate-symbol
// error, and serves the callers when there is none.
#define MELO_STAND_IN __attribute__((weak))

MELO_STAND_IN void TLStopPlayback() {}

MELO_STAND_IN void TLStoreUndoStepForNote(int32_t track, uint32_t note) {}

// Callers always take the path for a view without a time selection.
MELO_STAND_IN bool IsTimeSelectionShown() { return false; }

MELO_STAND_IN void SetAnalysisFrameValue(TLNoteAnalysis* analysis, int32_t frame, int16_t value) {
  if (analysis == nullptr || analysis->pan == nullptr || frame < analysis->firstFrame ||
      frame >= analysis->endFrame) {
    return;
  }
  // The array starts at the note's first frame: with a first frame of 200, frame 203 is element 3.
  analysis->pan[frame - analysis->firstFrame] = value;
}

MELO_STAND_IN double TLGetWaveviewPointerTime() { return -1.0; }

MELO_STAND_IN void TLRequestWaveviewRedraw() {}

MELO_STAND_IN bool TLRhythmFollowEnabled() { return true; }

// Least squares of f_k / (k f0) - 1 = B (k^2 - 1) over the harmonics with a mean frequency.
MELO_STAND_IN float TLEstimateInharmonicity(float meanFundamental, const float* meanFrequencies,
                                            const float* meanSquares, int32_t harmonicCount) {
  // One harmonic is not enough, because the first one has k^2 - 1 = 0 and says nothing about B.
  if (meanFundamental <= 0.0f || meanFrequencies == nullptr || harmonicCount < 2) {
    return 0.0f;
  }
  double numerator = 0.0;
  double denominator = 0.0;
  // Starts at the second harmonic, as the first adds nothing to either sum, and reads no further
  // than the eighth.
  for (int32_t index = 1; index < std::min(harmonicCount, 8); ++index) {
    const double k = index + 1.0;
    if (meanFrequencies[index] <= 0.0f) {
      continue;
    }
    const double x = k * k - 1.0;
    // The relative stretch above the exact multiple. For a fundamental of 100 Hz and a second
    // harmonic at 200.6 Hz, x is 3 and y is 0.003; alone they give 0.009 / 9 = 0.001.
    const double y = meanFrequencies[index] / (k * meanFundamental) - 1.0;
    numerator += x * y;
    denominator += x * x;
  }
  // Stays 0 when no harmonic above the first had a mean frequency; returning here avoids 0 / 0.
  if (denominator <= 0.0) {
    return 0.0f;
  }
  // A negative slope, from harmonics lying below their multiples, is reported as 0.
  return static_cast<float>(std::max(0.0, numerator / denominator));
}

MELO_STAND_IN void TLApplyNoteStereo(TLNoteAnalysis* analysis, int32_t track, int32_t zero, float position) {}

// 0.05 s above 1000 Hz; else 20 periods, within 0.06 .. 0.17 s (0.19 s below 75 Hz); in frames
// of the current track, rounded, at least 1.
MELO_STAND_IN int32_t TLMinNoteFrames(int32_t flag, float frequencyHz) {
  double seconds = 0.05;
  if (frequencyHz <= 1000.0f) {
    // The 1.0 for a missing frequency is cut to 0.19 by the next line. Other cases: 440 Hz gives
    // 0.045 and is raised to 0.06, 200 Hz gives 0.1, 80 Hz gives 0.25 and is cut to 0.17.
    seconds = frequencyHz > 0.0f ? 20.0 / frequencyHz : 1.0;
    seconds = std::min(seconds, frequencyHz < 75.0f ? 0.19 : 0.17);
    seconds = std::max(seconds, 0.06);
  }
  double period = 0.0;
  if (g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount) {
    period = g_TLTracks[g_TLCurrentTrack].framePeriod;
  }
  if (period <= 0.0) {
    return 1;
  }
  return std::max(1, static_cast<int32_t>(seconds / period + 0.5));
}

MELO_STAND_IN void TLSmoothNoteStarts() {}

MELO_STAND_IN void TLKeepPreEditFundamentals(int32_t track) {
  if (track < 0) {
    track = g_TLCurrentTrack;
  }
  // Tested after the substitution, because the current track index can itself be negative or out
  // of range.
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) {
    return;
  }
  TLNoteList& list = g_TLTracks[track].lists[0];
  for (uint32_t index = 0; index < list.count; ++index) {
    TLNote& note = list.notes[index];
    for (int32_t part = 0; part < note.partCount && part < kTLMaxNoteParts; ++part) {
      TLNoteAnalysis* analysis = note.parts[part].analysis;
      if (analysis == nullptr || analysis->fundamental == nullptr ||
          analysis->detectedFundamental == nullptr) {
        continue;
      }
      const int32_t frames = analysis->endFrame - analysis->firstFrame;
      // For a percussive analysis only the first value is copied, however many frames it spans.
      const int32_t values = (analysis->flags & kTLAnalysisPercussive) != 0 ? std::min(frames, 1) : frames;
      // The lower bound of 0 keeps the copy from getting an end before its beginning when the
      // frame range is reversed.
      std::copy(analysis->fundamental, analysis->fundamental + std::max(values, 0),
                analysis->detectedFundamental);
    }
  }
}

MELO_STAND_IN void TLComputeNoteLevels(int32_t track, float startSeconds) {
  if (track < 0) {
    track = g_TLCurrentTrack;
  }
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) {
    return;
  }
  TLNoteList& list = g_TLTracks[track].lists[0];
  for (uint32_t index = 0; index < list.count; ++index) {
    // A note starting exactly at the limit is included, and its other flag bits are kept.
    if (list.notes[index].start >= startSeconds) {
      list.notes[index].flags |= 0x01;
    }
  }
}

MELO_STAND_IN void TLAddTrackInstrument(int32_t track, uint16_t instrumentId) {
  if (track < 0) {
    track = g_TLCurrentTrack;
  }
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) {
    return;
  }
  TLTrack& record = g_TLTracks[track];
  for (uint32_t index = 0; index < record.instrumentCount; ++index) {
    if (record.instruments[index].instrumentId == instrumentId) {
      return;
    }
  }
  // With a full list the new id is dropped without a report to the caller.
  if (record.instrumentCount >= kTLMaxTrackInstruments) {
    return;
  }
  TLTrackInstrument& entry = record.instruments[record.instrumentCount++];
  // The slot is cleared before use, so no field keeps a value from an earlier entry.
  entry = TLTrackInstrument{};
  entry.instrumentId = instrumentId;
}
