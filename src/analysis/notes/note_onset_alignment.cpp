// Moving the start of low notes found late in a chord back to the chord's attack, and the notes
// of a slowly speaking track back to where their sound began.
#include "analysis/notes/note_onset_alignment.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/tasks/tasks.h"
#include "song/frame_rounding.h"
#include "song/note_analysis.h"
#include "song/note_cleanup.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/unit_conversion.h"

namespace {

double PitchOf(const TLNote& note) { return FrequencyToPitchLog2(note.parts[0].frequency, 440.0); }

bool IsShownTone(const TLNote& note, int32_t track) {
  return note.partCount > 0 && note.parts[0].analysis != nullptr && note.parts[0].frequency > 0.0f &&
         !NoteIsPercussive(&note) && NotePassesLevelFilter(&note, track, -1.0f);
}

// How far (dB) a note's level rises from its first frame to its loudest within its first 0.05 s.
float RiseAfterOnsetDb(const TLNoteAnalysis* a, double period) {
  const float loudest = NoteLoudestLevel(a, a->firstFrame, FramesNearestAtLeastOne(0.05, period));
  return TLAmplitudeToDb(loudest) - TLAmplitudeToDb(NoteLevelAt(a, a->firstFrame));
}

// The loudest level of a note over its first `kLoudestLevelSeconds`.
float LoudestEarlyLevel(const TLNoteAnalysis* a, double period) {
  return NoteLoudestLevel(a, a->firstFrame, FramesNearestAtLeastOne(kLoudestLevelSeconds, period));
}

// The note's frame `seconds` after its start (its first frame before it, its last one past its end).
int32_t FrameAfterStart(const TLNoteAnalysis* a, double seconds, double period) {
  return std::min(a->firstFrame + static_cast<int32_t>(std::max(0.0, seconds) / period + 0.5),
                  a->endFrame - 1);
}

// How far (dB) a note's level at `seconds` after its start lies under its loudest before then.
float FallAfterDb(const TLNoteAnalysis* a, double seconds, double period) {
  const int32_t frame = FrameAfterStart(a, seconds, period);
  const float loudest = NoteLoudestLevel(a, a->firstFrame, frame - a->firstFrame + 1);
  return TLAmplitudeToDb(loudest) - TLAmplitudeToDb(NoteLevelAt(a, frame));
}

// How far (dB) a note's level at `seconds` after its start lies over its level `kSwellSeconds`
// before then (from its start on).
float SwellBeforeDb(const TLNoteAnalysis* a, double seconds, double period) {
  const auto level = [&](double at) {
    return TLAmplitudeToDb(NoteLevelAt(a, FrameAfterStart(a, at, period)));
  };
  return level(seconds) - level(seconds - kSwellSeconds);
}

}  // namespace

double TLNoteRiseSeconds(const TLNoteAnalysis* a, double period) {
  if (a == nullptr || !(period > 0.0) || a->endFrame <= a->firstFrame) return 0.0;
  const int32_t frames =
      std::min(a->endFrame - a->firstFrame, FramesNearestAtLeastOne(kRiseWindowSeconds, period));
  const float near = NoteLoudestLevel(a, a->firstFrame, frames) * kRiseNearTopShare;
  int32_t reach = 0;
  while (reach < frames && NoteLevelAt(a, a->firstFrame + reach) < near) ++reach;
  return reach * period;
}

// How far (dB) a note's first frame lies under its loudest over its first `kRiseWindowSeconds`.
static float NoteFoundUnderItsTopDb(const TLNoteAnalysis* a, double period) {
  if (a == nullptr || a->endFrame <= a->firstFrame) return 0.0f;
  const int32_t frames =
      std::min(a->endFrame - a->firstFrame, FramesNearestAtLeastOne(kRiseWindowSeconds, period));
  return TLAmplitudeToDb(NoteLoudestLevel(a, a->firstFrame, frames)) -
         TLAmplitudeToDb(NoteLevelAt(a, a->firstFrame));
}

double TLNoteSoundLeadSeconds(const TLNoteAnalysis* a, double period) {
  const double rise = TLNoteRiseSeconds(a, period);
  if (rise < kSlowRiseLeastSeconds) return 0.0;
  const float first = NoteLevelAt(a, a->firstFrame);
  const int32_t reach = static_cast<int32_t>(rise / period + 0.5);
  const double slope = (NoteLevelAt(a, a->firstFrame + reach) - first) / rise;
  if (!(slope > 0.0) || !(first > 0.0f)) return 0.0;
  return std::min(first / slope, kSoundLeadMostSeconds);
}

int32_t TLMoveSlowTrackNotesToTheirSound() {
  const int32_t track = g_TLCurrentTrack;
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return 0;
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  const TLNoteList& list = g_TLTracks[track].lists[0];
  const double period = g_TLTracks[track].framePeriod;
  std::vector<double> leads;
  size_t foundRising = 0;
  for (uint32_t k = 0; k < list.count; ++k) {
    const TLNote& note = list.notes[k];
    if (!IsShownTone(note, track)) continue;
    const TLNoteAnalysis* a = note.parts[0].analysis;
    const double lead = TLNoteSoundLeadSeconds(a, period);
    leads.push_back(lead);
    if (lead >= kSlowTrackLeastLeadSeconds && NoteFoundUnderItsTopDb(a, period) <= kFoundRisingUnderTopDb) {
      ++foundRising;
    }
  }
  int32_t moved = 0;
  if (leads.size() >= static_cast<size_t>(kSlowTrackLeastNotes) &&
      static_cast<double>(foundRising) >= kSlowTrackFoundRisingShare * static_cast<double>(leads.size())) {
    std::nth_element(leads.begin(), leads.begin() + leads.size() / 2, leads.end());
    // A whole number of analysis frames: the rhythm's onset curve, laid on the frames, moves with
    // the notes unchanged.
    const double lead =
        std::round(std::min(kSlowTrackMostLeadSeconds, leads[leads.size() / 2]) / period) * period;
    for (uint32_t k = 0; k < list.count; ++k) {
      const TLNote& note = list.notes[k];
      if (note.partCount == 0 || note.parts[0].analysis == nullptr || NoteIsPercussive(&note)) continue;
      // The whole note moves: its analysis keeps its span, and the time between notes stays.
      const float shift = std::min(static_cast<float>(lead), std::max(0.0f, note.start));
      if (!(shift > 0.0f)) continue;
      TLMoveNoteEarlier(static_cast<int32_t>(k), shift);
      ++moved;
    }
    if (moved > 0) TLSortTrackNotes(0, track, 0, 0, 0, 0);
  }
  Mutex_Unlock(&g_TLTrackLock);
  return moved;
}

int32_t TLAlignLateChordNotes() {
  const int32_t track = g_TLCurrentTrack;
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return 0;
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  const TLNoteList& list = g_TLTracks[track].lists[0];
  const double period = g_TLTracks[track].framePeriod;
  // Decided on the starts as found, then applied: a moved note is no attack for another.
  std::vector<float> moves(list.count, -1.0f);
  for (uint32_t k = 0; k < list.count; ++k) {
    const TLNote& note = list.notes[k];
    if (!IsShownTone(note, track)) continue;
    const double pitch = PitchOf(note);
    const double lag = pitch < kLowNoteBelowPitch      ? kLowNoteLagSeconds
                       : pitch < kMiddleNoteBelowPitch ? kMiddleNoteLagSeconds
                                                       : 0.0;
    const float rise = RiseAfterOnsetDb(note.parts[0].analysis, period);
    // The chord's attack before a low note found late, and before a slowly speaking note.
    float lowAttack = note.start;
    float slowAttack = note.start;
    const float loudest = LoudestEarlyLevel(note.parts[0].analysis, period);
    // The list is sorted by start: the notes found before it lie before it.
    for (int32_t j = static_cast<int32_t>(k) - 1;
         j >= 0 && list.notes[j].start >= note.start - std::max(lag, kSwellNoteLagSeconds); --j) {
      const TLNote& other = list.notes[j];
      if (note.start - other.start < kLeastLagSeconds || !IsShownTone(other, track)) continue;
      if (note.start - other.start <= lag && PitchOf(other) > pitch + 0.5 &&
          other.parts[0].level >= kChordMateLevelShare * note.parts[0].level &&
          other.end >= note.start + kChordMateOverlapSeconds) {
        lowAttack = std::min(lowAttack, other.start);
      }
      const double after = note.start - other.start;
      if (after >= kSlowNoteLeastLagSeconds &&
          (after <= kSlowNoteLagSeconds ||
           SwellBeforeDb(other.parts[0].analysis, after, period) >= kSwellRiseDb) &&
          other.end >= note.start + kSlowMateOverlapSeconds &&
          LoudestEarlyLevel(other.parts[0].analysis, period) >= kSlowMateLevelShare * loudest &&
          FallAfterDb(other.parts[0].analysis, note.start - other.start, period) <= kSlowMateHoldDb) {
        slowAttack = std::min(slowAttack, other.start);
      }
    }
    const float attack = std::min(rise < kLateNoteRiseDb ? lowAttack : note.start,
                                  rise < kSlowNoteRiseDb ? slowAttack : note.start);
    if (attack >= note.start) continue;
    // A note of its pitch found before it and still sounding at the attack: this one is struck
    // again after it (and never starts before that note's end).
    bool sounding = false;
    for (int32_t j = static_cast<int32_t>(k) - 1;
         j >= 0 && list.notes[j].start >= attack - 30.0f && !sounding; --j) {
      const TLNote& other = list.notes[j];
      sounding =
          other.end > attack + 0.02f && IsShownTone(other, track) && std::fabs(PitchOf(other) - pitch) <= 0.5;
    }
    if (sounding) continue;
    moves[k] = attack;
  }
  int32_t moved = 0;
  for (uint32_t k = 0; k < list.count; ++k) {
    if (moves[k] < 0.0f) continue;
    TLMoveNoteStart(static_cast<int32_t>(k), moves[k]);
    ++moved;
  }
  if (moved > 0) TLSortTrackNotes(0, track, 0, 0, 0, 0);
  Mutex_Unlock(&g_TLTrackLock);
  return moved;
}
