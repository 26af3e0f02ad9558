// Trimming of silent harmonics, components and trailing frames from a track's note analyses.
#include <algorithm>
#include <cstdint>

#include "song/note_analysis.h"
#include "song/song_globals.h"
#include "song/track_note_measures.h"
#include "song/track_table.h"

namespace {

// Stops at the first frame above the threshold; a level equal to it counts as silent, as does an
// empty frame range.
bool ComponentSounds(const TLNoteAnalysis* a, int32_t harmonic, int32_t component, float threshold) {
  for (int32_t frame = a->firstFrame; frame < a->endFrame; ++frame) {
    if (TLGetHarmonicLevel(a, harmonic, frame, component) > threshold) return true;
  }
  return false;
}

// Moves an end time so that the span from its start keeps the fraction `kept`.
void ScaleEnd(float start, float* end, double kept) {
  *end = static_cast<float>(start + (*end - start) * kept);
}

}  // namespace

void TLTrimAnalysisSilence(TLNote* note, TLNoteAnalysis* a) {
  const float threshold = IsPercussive(a) ? 0.5f : 1.0f;
  // Only harmonics at the top end go, so the indexes of those kept don't change; a silent one
  // below a sounding one stays.
  while (a->harmonicCount > 0 && !ComponentSounds(a, a->harmonicCount - 1, 0, threshold)) {
    --a->harmonicCount;
  }
  const int32_t first = a->firstFrame;
  const int32_t end = a->endFrame;
  if (end - first > 1) {
    // The starting value doubles as "nothing found yet": a sounding frame sets at least first + 2,
    // which ends the outer loop. With none found, one frame is kept. For frames 10 to 20 with
    // frame 14 the last to sound, newEnd is 15 and kept is 0.5.
    int32_t newEnd = first + 1;
    for (int32_t frame = end - 1; frame >= first + 1 && newEnd == first + 1; --frame) {
      for (int32_t h = 0; h < a->harmonicCount; ++h) {
        if (TLGetHarmonicLevel(a, h, frame, 0) > threshold) {
          newEnd = frame + 1;
          break;
        }
      }
    }
    if (newEnd < end) {
      const double kept = static_cast<double>(newEnd - first) / (end - first);
      if (note != nullptr) {
        ScaleEnd(note->chordStart, &note->chordEnd, kept);
        ScaleEnd(note->detectedStart, &note->detectedEnd, kept);
        ScaleEnd(note->start, &note->end, kept);
      }
      TLCompactNoteAnalysisFrames(a, newEnd - first);
      a->endFrame = newEnd;
    }
  }
  for (int32_t h = 0; h < a->harmonicCount; ++h) {
    const int32_t count = a->componentCounts[h];
    // Starts at 1, so component 0 stays; the first silent component ends the list, and those after
    // it go too.
    for (int32_t j = 1; j < count; ++j) {
      if (!ComponentSounds(a, h, j, threshold)) {
        a->componentCounts[h] = static_cast<uint8_t>(j);
        break;
      }
    }
  }
}

// A negative track means the current one. Only the first part of each note in list 0 is trimmed.
void TLTrimSilentHarmonics(int32_t track) {
  if (track < 0) track = g_TLCurrentTrack;
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return;
  TLNoteList& list = g_TLTracks[track].lists[0];
  for (uint32_t index = 0; index < list.count; ++index) {
    TLNote& note = list.notes[index];
    if (note.partCount > 0 && note.parts[0].analysis != nullptr) {
      TLTrimAnalysisSilence(&note, note.parts[0].analysis);
    }
  }
}
