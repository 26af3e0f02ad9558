// TEMPORARY stand-ins for the parts of the pitch analysis engine that are not built yet: the
// note measures and clean-ups that the note edits call and the finishing steps of an opening,
// under the names the engine uses, declared in its header (note_measures.h). The engine's real
// code deletes each stand-in as it lands; a name defined both here and there is a link error.
//
// Conversions and the minimum note length follow the engine's rules; clean-ups that only refine
// do nothing. The hooks the open task's tests follow write their names to the stand-in log.
#include <algorithm>
#include <cmath>

#include "analysis/note_measures.h"
#include "audio/input_session.h"
#include "audio/open_wave_file.h"
#include "platform/stand_in_log.h"
#include "song/note_analysis.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"

// ---- Note measures and clean-ups ----------------------------------------------------------------

// Least squares of f_k / (k f0) - 1 = B (k^2 - 1) over the harmonics with a mean frequency.
float TLEstimateInharmonicity(float meanFundamental, const float* meanFrequencies, const float* meanSquares,
                              int32_t harmonicCount) {
  if (meanFundamental <= 0.0f || meanFrequencies == nullptr || harmonicCount < 2) {
    return 0.0f;
  }
  double numerator = 0.0;
  double denominator = 0.0;
  for (int32_t index = 1; index < std::min(harmonicCount, 8); ++index) {
    const double k = index + 1.0;
    if (meanFrequencies[index] <= 0.0f) {
      continue;
    }
    const double x = k * k - 1.0;
    const double y = meanFrequencies[index] / (k * meanFundamental) - 1.0;
    numerator += x * y;
    denominator += x * x;
  }
  if (denominator <= 0.0) {
    return 0.0f;
  }
  return static_cast<float>(std::max(0.0, numerator / denominator));
}

void TLApplyNoteStereo(TLNoteAnalysis* analysis, int32_t track, int32_t zero, float position) {}

void SetAnalysisFrameValue(TLNoteAnalysis* analysis, int32_t frame, int16_t value) {
  if (analysis == nullptr || analysis->pan == nullptr || frame < analysis->firstFrame ||
      frame >= analysis->endFrame) {
    return;
  }
  analysis->pan[frame - analysis->firstFrame] = value;
}

// 0.05 s above 1000 Hz; else 20 periods, within 0.06 .. 0.17 s (0.19 s below 75 Hz); in frames
// of the current track, rounded, at least 1.
int32_t TLMinNoteFrames(int32_t flag, float frequencyHz) {
  double seconds = 0.05;
  if (frequencyHz <= 1000.0f) {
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

void TLSmoothNoteStarts() {}

void TLKeepPreEditFundamentals(int32_t track) {
  if (track < 0) {
    track = g_TLCurrentTrack;
  }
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
      const int32_t values = (analysis->flags & kTLAnalysisPercussive) != 0 ? std::min(frames, 1) : frames;
      std::copy(analysis->fundamental, analysis->fundamental + std::max(values, 0),
                analysis->detectedFundamental);
    }
  }
}

void TLComputeNoteLevels(int32_t track, float startSeconds) {
  if (track < 0) {
    track = g_TLCurrentTrack;
  }
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) {
    return;
  }
  TLNoteList& list = g_TLTracks[track].lists[0];
  for (uint32_t index = 0; index < list.count; ++index) {
    if (list.notes[index].start >= startSeconds) {
      list.notes[index].flags |= 0x01;
    }
  }
}

void TLApplyStoredStereo(int32_t) {}

void TLResetTrackInstrumentLevels(int32_t track) {
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return;
  TLTrack& t = g_TLTracks[track];
  for (uint32_t i = 0; i < t.instrumentCount && i < kTLMaxTrackInstruments; ++i) {
    t.instruments[i].level = 0;
  }
}

// ---- Finishing steps of an opening ---------------------------------------------------------------

void TLResetNotePartSlots() { TLStandInLogCall("TLResetNotePartSlots"); }
