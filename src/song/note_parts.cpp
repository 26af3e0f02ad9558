// Reading and changing a note part through its analysis at a track frame, and the part-level
// measures of a note (mean frequency, level, MIDI pitch, frame range).
#include <cmath>
#include <cstdint>

#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "song/note_analysis.h"
#include "song/note_effects.h"
#include "song/note_helpers.h"
#include "song/note_internal.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_note_measures.h"
#include "song/unit_conversion.h"

using melo::song::TrackNotes;

namespace {

// Reads and changes a note's parts through their analyses, and derives frequency, level, pitch and
// frame range from them. The accessors that take a track frame go through TLResolveNotePart, which
// finds the analysis and converts the frame, and then hand over to the analysis functions. The
// whole-note measures look at part 0 and fall back to a fixed or stored value when it has no
// analysis. TLUpdateNotePartSummary combines them and writes the results into a part slot, where
// TLGetNoteMidiPitch later reads the pitch.
TLNoteAnalysis* PartAnalysis(const TLNote* note, int32_t part) {
  if (note == nullptr || part < 0 || part >= kTLMaxNoteParts || part >= note->partCount) {
    return nullptr;
  }
  return note->parts[part].analysis;
}

}  // namespace

// A note starting at track frame 200 turns track frame 250 into analysis frame 50. The result is
// not checked against the analysis range and is negative before the note's start. Without an
// analysis `analysisFrame` is left unwritten, so the callers here preset theirs to 0.
TLNoteAnalysis* TLResolveNotePart(const TLNote* note, int32_t part, int32_t trackFrame,
                                  int32_t* analysisFrame) {
  TLNoteAnalysis* analysis = PartAnalysis(note, part);
  if (analysis == nullptr) {
    return nullptr;
  }
  if (analysisFrame != nullptr) {
    *analysisFrame = trackFrame - TimeToFrame(-1, note->start, nullptr);
  }
  return analysis;
}

float TLGetNotePartFrequencyAt(const TLNote* note, int32_t part, int32_t trackFrame) {
  int32_t frame = 0;
  TLNoteAnalysis* analysis = TLResolveNotePart(note, part, trackFrame, &frame);
  return analysis == nullptr ? 0.0f : NoteFrequencyAt(analysis, frame);
}

float TLGetNotePartLevelAt(const TLNote* note, int32_t part, int32_t harmonic, int32_t trackFrame) {
  int32_t frame = 0;
  TLNoteAnalysis* analysis = TLResolveNotePart(note, part, trackFrame, &frame);
  return analysis == nullptr ? 0.0f : TLGetHarmonicLevel(analysis, harmonic, frame, -1);
}

float TLSumNotePartHarmonicsAt(const TLNote* note, int32_t part, int32_t trackFrame, int32_t firstHarmonic,
                               int32_t endHarmonic, int32_t component, float* out) {
  int32_t frame = 0;
  TLNoteAnalysis* analysis = TLResolveNotePart(note, part, trackFrame, &frame);
  float sum = 0.0f;
  if (analysis != nullptr) {
    // The component goes before the harmonic bounds here, the reverse of this function's own
    // parameter order.
    sum = TLSumHarmonicLevels(analysis, frame, component, firstHarmonic, endHarmonic, nullptr);
  }
  // Written even without an analysis, so the caller then reads 0 and not an old value.
  if (out != nullptr) {
    *out = sum;
  }
  return sum;
}

bool TLSetNotePartFrequencyAt(TLNote* note, int32_t part, int32_t trackFrame, uint8_t scaleHarmonics,
                              float frequencyHz) {
  int32_t frame = 0;
  TLNoteAnalysis* analysis = TLResolveNotePart(note, part, trackFrame, &frame);
  // TLSetNoteFrequency takes the frequency before the harmonics flag, the other way round from
  // this function.
  return analysis != nullptr && TLSetNoteFrequency(analysis, frame, frequencyHz, scaleHarmonics);
}

void TLSetNotePartHarmonicLevels(TLNote* note, int32_t part, int32_t harmonic, int32_t trackFrame,
                                 float level) {
  int32_t frame = 0;
  TLNoteAnalysis* analysis = TLResolveNotePart(note, part, trackFrame, &frame);
  if (analysis != nullptr) {
    TLSetHarmonicLevel(analysis, harmonic, frame, -1, level);
  }
}

// Factor 1 succeeds before any check, even for a null analysis.
bool TLScaleNoteFrequency(TLNoteAnalysis* analysis, int32_t analysisFrame, float factor) {
  if (factor == 1.0f) {
    return true;
  }
  if (analysis == nullptr || analysis->fundamental == nullptr) {
    return false;
  }
  const int32_t frames = analysis->endFrame - analysis->firstFrame;
  int32_t index = analysisFrame - analysis->firstFrame;
  if (frames <= 0 || index < 0 || index >= frames) {
    return false;
  }
  // The fundamental of a percussive analysis is read from entry 0 whatever the frame, but the
  // frame must still lie inside the analysis to get this far.
  if ((analysis->flags & kTLAnalysisPercussive) != 0) {
    index = 0;
  }
  const float fundamental = analysis->fundamental[index];
  if (fundamental == 0.0f) {
    return false;
  }
  float scaled = fundamental * factor;
  const float lowest = g_TLNoteFrequencyRange[0];
  const float highest = g_TLNoteFrequencyRange[1];
  // A limit of 0 or less switches that side of the clamp off. With an upper limit of 4186, 3000 Hz
  // times 2 is set to 4186 and not 6000.
  if (lowest > 0.0f && scaled < lowest) {
    scaled = lowest;
  }
  if (highest > 0.0f && scaled > highest) {
    scaled = highest;
  }
  TLSetNoteFrequency(analysis, analysisFrame, scaled, 1);
  return true;
}

float TLGetNotePartFrequency(const TLNote* note, int32_t firstFrame, int32_t lastFrame, int32_t flag) {
  if (note == nullptr || note->partCount == 0) {
    return 0.0f;
  }
  TLNoteAnalysis* analysis = note->parts[0].analysis;
  if (analysis == nullptr) {
    return note->parts[0].frequency;
  }
  // Uses every frame (step 1) and passes `lastFrame` as an exclusive end, so 10 and 20 read frames
  // below 20. Each call clones the analysis and runs the vibrato and glide passes on it, so keep
  // the result rather than asking again in a loop.
  return TLMeasureMeanFrequency(analysis, 1, firstFrame, lastFrame, flag);
}

float TLGetNoteLevel(const TLNote* note, int32_t firstFrame, int32_t lastFrame, const uint8_t* harmonicMask) {
  TLNoteAnalysis* analysis = PartAnalysis(note, 0);
  if (analysis == nullptr) {
    return 255.0f;
  }
  return g_Hooks.getAnalysisLevel(analysis, firstFrame, lastFrame, harmonicMask);
}

// Differs from TLGetNoteLevel in having no harmonic mask and in giving 0, not 255, without an
// analysis.
float TLGetNotePartLevel(const TLNote* note, int32_t firstFrame, int32_t lastFrame) {
  TLNoteAnalysis* analysis = PartAnalysis(note, 0);
  if (analysis == nullptr) {
    return 0.0f;
  }
  return g_Hooks.getAnalysisLevel(analysis, firstFrame, lastFrame, nullptr);
}

void TLUpdateNotePartSummary(TLNote* note, int32_t part, float* outLevel, float* outFrequency) {
  if (note == nullptr || part < 0 || part >= kTLMaxNoteParts || part >= note->partCount) {
    return;
  }
  // Both measures come from part 0 even when `part` names another slot. If part 0 has no analysis,
  // its stored frequency is reused and the level becomes 255.
  const float frequency = TLGetNotePartFrequency(note, -1, -1, 0);
  const float level = TLGetNoteLevel(note, -1, -1, nullptr);
  TLNotePart& slot = note->parts[part];
  slot.frequency = frequency;
  slot.pitch = static_cast<float>(FrequencyToPitch(frequency, 440.0));
  // The slot keeps only the whole part of the level: 87.9 is stored as 87, while `outLevel` gets
  // 87.9.
  slot.level = static_cast<int32_t>(level);
  if (outLevel != nullptr) {
    *outLevel = level;
  }
  if (outFrequency != nullptr) {
    *outFrequency = frequency;
  }
}

uint8_t TLGetNoteMidiPitch(int32_t track, int32_t note) {
  const TLNoteList* list = TrackNotes(track);
  if (list == nullptr || note < 0 || static_cast<uint32_t>(note) >= list->count) {
    return 0;
  }
  const TLNote& record = list->notes[note];
  if (record.partCount == 0) {
    return 0;
  }
  const float rounded = record.parts[0].pitch + 0.5f;
  // Converting a float outside the int32_t range is undefined, so such pitches give 0; the negated
  // test catches NaN as well. A pitch of 60.6 becomes 61.1 and then 61.
  if (!(rounded > -2147483648.0f && rounded < 2147483647.0f)) {
    return 0;
  }
  return static_cast<uint8_t>(static_cast<int32_t>(rounded) & 0xFF);
}

void TLGetNotePartFrames(const TLNote* note, int32_t part, int32_t* first, int32_t* end, uint8_t stretch,
                         int32_t track) {
  int32_t firstFrame = 0;
  int32_t endFrame = 0;
  const TLNoteAnalysis* analysis = PartAnalysis(note, part);
  if (analysis != nullptr) {
    int32_t start = TimeToFrame(track, note->start, nullptr);
    start = start < 0 ? 0 : start;
    firstFrame = start + analysis->firstFrame;
    int32_t length = analysis->endFrame;
    // Only the end is stretched, measured from the note's start. With the start at 100, analysis
    // frames 5 to 50 and a stretch of 1.5, the range is 105 to 175 instead of 105 to 150.
    if (stretch != 0) {
      length = static_cast<int32_t>(
          std::lround(static_cast<double>(analysis->endFrame) * GetNoteTimeStretch(note, track)));
    }
    endFrame = start + length;
  }
  if (first != nullptr) {
    *first = firstFrame;
  }
  if (end != nullptr) {
    *end = endFrame;
  }
}

void TLFindNotePartSlot(int32_t track, const TLNotePart* slot, int32_t* note, int32_t* part) {
  int32_t foundNote = -1;
  int32_t foundPart = -1;
  const TLNoteList* list = TrackNotes(track);
  if (list != nullptr && list->notes != nullptr && slot != nullptr) {
    // Compared as integers because `slot` may point outside the note array, where ordering raw
    // pointers has no specified result.
    const auto base = reinterpret_cast<uintptr_t>(list->notes);
    const auto address = reinterpret_cast<uintptr_t>(slot);
    if (address >= base && address < base + static_cast<uintptr_t>(list->count) * sizeof(TLNote)) {
      const uintptr_t index = (address - base) / sizeof(TLNote);
      const auto parts = reinterpret_cast<uintptr_t>(list->notes[index].parts);
      // The address must be the exact beginning of an entry in the note's `parts` array; one in
      // another field or in the middle of an entry leaves both results at -1. The note's partCount
      // is not consulted, so the part index found can be at or above it.
      if (address >= parts && address < parts + sizeof(list->notes[index].parts) &&
          (address - parts) % sizeof(TLNotePart) == 0) {
        foundNote = static_cast<int32_t>(index);
        foundPart = static_cast<int32_t>((address - parts) / sizeof(TLNotePart));
      }
    }
  }
  if (note != nullptr) {
    *note = foundNote;
  }
  if (part != nullptr) {
    *part = foundPart;
  }
}
