// The effect-applied working copy of a note analysis, the synthesis sine table and pan gains.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "analysis/analysis_globals.h"
#include "analysis/notes/note_measures.h"
#include "analysis/notes/note_phases.h"
#include "song/audio_records.h"
#include "song/document_record.h"
#include "song/note_analysis.h"
#include "song/note_effects.h"
#include "song/note_helpers.h"
#include "song/note_split.h"
#include "song/project_file.h"
#include "song/song_globals.h"
#include "song/track_table.h"
#include "song/unit_conversion.h"

namespace {

// Makes a working copy of a note analysis and applies the effects that the mode asks for, either
// to that copy or to the source itself. TLApplyNoteEffects drives the helpers in a fixed order:
// silencing above half the playback rate, the effect list, the doubling voice, then the level
// remap with its inharmonicity scaling, each step working on what the one before left. The sine
// table is a shared global filled and emptied here, and the pan gains depend on their arguments
// alone.
constexpr double kRemapAboveHz = 0.5;

// The second voice of each doubling mode: interval in semitones and level factor.
struct Doubling {
  int32_t interval;
  float factor;
};
constexpr Doubling kDoublings[8] = {{0, 0.9f},  {4, 0.7f},   {3, 0.7f},   {12, 0.9f},
                                    {24, 0.9f}, {-12, 1.0f}, {-24, 1.0f}, {0, 0.9f}};

// Flag bit 0 and bits 8 and 9 form an index from 0 to 7, so the lookup stays inside the table:
// flags 0x0101 give 4 + 1 = 5, an octave down at full level.
Doubling DoublingOf(const TLNoteAnalysis* a) {
  const int32_t mode = (a->flags & 1) * 4 + ((a->flags >> 8) & 3);
  return kDoublings[mode];
}

// Whether a frame's detected fundamental lies more than 0.5 Hz from its fundamental.
bool PitchWasEdited(const TLNoteAnalysis* a) {
  for (int32_t f = a->firstFrame; f < a->endFrame; ++f) {
    const float detected = TLGetDetectedFundamental(a, f);
    // A detected value of 0 is skipped, as it would otherwise count as a large edit.
    if (detected != 0.0f && std::fabs(detected - NoteFrequencyInside(a, f)) > kRemapAboveHz) return true;
  }
  return false;
}

// Every component's amplitude is 0 in the frames where its frequency reaches half the rate.
void SilenceAboveNyquist(TLNoteAnalysis* a, double nyquist) {
  for (int32_t h = 0; h < a->harmonicCount; ++h) {
    for (int32_t c = 0; c < a->componentCounts[h]; ++c) {
      for (int32_t f = a->firstFrame; f < a->endFrame; ++f) {
        // A sampled signal cannot carry such a component; it would fold back as a false lower
        // tone.
        if (TLGetHarmonicFrequency(a, h, f, c) >= nyquist) TLSetHarmonicLevel(a, h, f, c, 0.0f);
      }
    }
  }
}

// Moves every voiced frame by the interval (when the result stays within 21..108) with its
// harmonics and scales that frame's amplitudes by the factor.
void ShiftForDoubling(TLNoteAnalysis* a, const Doubling& doubling) {
  for (int32_t f = a->firstFrame; f < a->endFrame; ++f) {
    const float fundamental = NoteFrequencyInside(a, f);
    if (fundamental <= 0.0f) continue;
    const double pitch = FrequencyToPitch(fundamental, 440.0) + doubling.interval;
    // A frame shifted out of range keeps both its frequency and its levels: 100 + 12 = 112 is
    // passed over whole.
    if (pitch < 21.0 || pitch > 108.0) continue;
    TLSetNoteFrequency(a, f, PitchToFrequency(pitch, 440.0), 1);
    for (int32_t h = 0; h < a->harmonicCount; ++h) {
      for (int32_t c = 0; c < a->componentCounts[h]; ++c) {
        const float level = TLGetHarmonicLevel(a, h, f, c);
        // Levels stay whole numbers: 101 at factor 0.7 gives 70.7, stored as 70.
        TLSetHarmonicLevel(a, h, f, c, std::trunc(level * doubling.factor));
      }
    }
  }
}

// After a pitch edit: a note moved up (or any note of instruments 3..8) has its inharmonicity
// scaled by the ratio of its level-weighted mean fundamentals, new over detected.
void ScaleInharmonicity(TLNoteAnalysis* a) {
  if (!(a->inharmonicity > 0.0f) || a->harmonicCount == 0) return;
  double weight = 0.0;
  double current = 0.0;
  double detected = 0.0;
  for (int32_t h = 0; h < a->harmonicCount; ++h) {
    if (a->harmonics[h] == nullptr || a->harmonics[h]->number == 0) continue;
    for (int32_t f = a->firstFrame; f < a->endFrame; ++f) {
      const float fd = TLGetDetectedFundamental(a, f);
      if (fd == 0.0f) continue;
      const double level = TLGetHarmonicLevel(a, h, f, -1);
      weight += level;
      current += level * NoteFrequencyInside(a, f);
      detected += level * fd;
    }
  }
  // No level in any frame with a detected fundamental leaves no mean to divide by.
  if (weight == 0.0) return;
  const double fc = current / weight;
  const double fd = detected / weight;
  if (fc == fd || fd == 0.0 || fc / fd == 0.0) return;
  const uint16_t instrument = a->instruments[0].instrumentId;
  if (fd > fc || (instrument >= 3 && instrument <= 8)) {
    const double z = instrument == 3 ? 1.5147992 : 2.0;
    // With the detected mean at 440 Hz, the current one at 220 Hz and exponent 2, the
    // inharmonicity falls to a quarter.
    a->inharmonicity = static_cast<float>(a->inharmonicity * std::pow(fc / fd, z));
  }
}

void DeleteAnalysis(TLNoteAnalysis* a) {
  if (a == nullptr) return;
  TLReleaseNoteAnalysis(a);
  delete a;
}

}  // namespace

// On success the caller owns *out and must release and delete it; on failure *out is null. With
// inPlace the source is changed and *out holds its state from before the effects.
bool TLApplyNoteEffects(TLNoteAnalysis* source, TLNoteAnalysis** out, uint8_t mode, float secondsPerFrame,
                        float divisor, bool inPlace, bool doubling, int32_t remap, bool* rephased,
                        uint16_t extraEffect) {
  if (out == nullptr) return false;
  *out = nullptr;
  if (source == nullptr) return false;
  const bool percussive = IsPercussive(source);
  // Decided on the source before any step changes its frequencies.
  const bool remapLevels = mode == kTLEffectsForSynthesis && remap >= 0 && !inPlace && !percussive &&
                           (PitchWasEdited(source) || TLHasTransposeEffect(source));
  const bool doubled = doubling && !percussive;

  TLNoteAnalysis* clone = nullptr;
  if (!TLCloneNoteAnalysis(source, &clone, remapLevels || doubled, false)) {
    DeleteAnalysis(clone);
    return false;
  }
  TLNoteAnalysis* work = inPlace ? source : clone;

  if (mode == kTLEffectsForSynthesis) SilenceAboveNyquist(work, TLGetPlaybackSampleRate() / 2.0);
  if (mode != kTLEffectsForMeasuring && mode != kTLEffectsForTraining) {
    // Added before the list runs, so that the same pass applies it.
    if (extraEffect != 0) TLAddNoteEffect(work, kTLEffectSnapToScale, extraEffect, 1.0f, 0.0f);
    TLApplyNoteEffectList(work, 0, 1, rephased, secondsPerFrame, divisor);
  }
  // Read after the effect list, so the flags count as they stand then.
  const Doubling second = DoublingOf(work);
  if (doubled) {
    TLNoteAnalysis* reference = nullptr;
    // The shift overwrites the frequencies in work, so the rephasing needs this copy from before
    // it. If the copy fails, the shift is skipped too.
    if (TLCloneNoteAnalysis(work, &reference, false, false)) {
      ShiftForDoubling(work, second);
      TLRephaseNoteAnalysis(work, 1, reference, nullptr, -1, secondsPerFrame, 0.0, 0.0);
    }
    DeleteAnalysis(reference);
  }
  if (remapLevels) {
    TLRemapHarmonicsForPitch(work, false, doubled ? second.factor : 0.0f);
    ScaleInharmonicity(work);
  }
  *out = clone;
  return true;
}

void TLBuildSineTable() {
  g_TLSineTable.resize(kTLSineTableSize);
  for (int32_t i = 0; i < kTLSineTableSize; ++i) {
    // The half step samples the middle of each table interval.
    g_TLSineTable[i] = std::sin((i + 0.5) * 2.0 * M_PI / kTLSineTableSize);
  }
}

void TLFreeSineTable() {
  g_TLSineTable.clear();
  g_TLSineTable.shrink_to_fit();
}

void TLPanGains(float gains[2], int16_t pan, int32_t channels) {
  if (channels == 1) {
    gains[0] = 1.0f;
    return;
  }
  // The two gains sum to 2: pan -32767 gives left 2 and right 0, pan 0 gives 1 and 1. With one
  // channel gains[1] is not written.
  const float right = static_cast<float>((pan + 32767) * 2) / 65534.0f;
  gains[1] = right;
  gains[0] = 2.0f - right;
}
