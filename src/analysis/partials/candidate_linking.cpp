// Linking each frame's note candidates into partial tracks.
#include "analysis/partials/candidate_linking.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/candidates/candidate_pitch.h"
#include "analysis/candidates/candidate_search.h"
#include "analysis/frame/harmonic_in_noise.h"
#include "analysis/frame/spectral_levels.h"
#include "song/note_cleanup.h"
#include "song/unit_conversion.h"

namespace {

// Turns the note candidates of successive frames into notes, each a group of partial tracks that
// share a note id. TLLinkCandidates searches each frame, sorts its candidates by score and hands
// them to a Linker, which continues the open note with the lowest cost or starts a new one. After
// each frame, notes that were not continued for a while are dropped if they are too short or too
// faint. Finish then gives the tracks of a note equal length and, when one note at a time is
// analysed, removes overlaps. Frames must arrive in ascending order, since tracks grow at their
// end, and final frames from an earlier block are kept as they are.
std::atomic<uint32_t> g_partialCounter{1};
// Both counters are shared by the whole process and atomic, so workers linking at the same time
// get different ids until 32 bits wrap around.
std::atomic<uint32_t> g_noteCounter{1};

// Widths in semitones, in ascending order. The size 19 is repeated in StepFactors and in the loops
// over this table, so they have to change together.
constexpr float kSteps[19] = {1.0f / 128, 1.0f / 16, 1.0f / 12, 1.0f / 8, 1.0f / 6, 0.25f, 1.0f / 3,
                              0.45f,      0.5f,      2.0f / 3,  0.75f,    1.0f,     1.5f,  2.0f,
                              3.0f,       4.0f,      6.0f,      8.0f,     12.0f};

// Up and down factors of each step, computed once from 440 Hz.
struct StepFactors {
  // Relative changes to be multiplied by a frequency. One semitone gives about 0.0595 up and
  // 0.0561 down, an octave 1.0 up and 0.5 down, so the two sides are equally wide in pitch but not
  // in Hz.
  float up[19];
  float down[19];
  StepFactors() {
    for (int i = 0; i < 19; ++i) {
      up[i] = PitchToFrequency(69.0 + kSteps[i], 440.0) / 440.0f - 1.0f;
      down[i] = 1.0f - PitchToFrequency(69.0 - kSteps[i], 440.0) / 440.0f;
    }
  }
};
const StepFactors& Factors() {
  static const StepFactors factors;
  return factors;
}

// Picks the nearest table entry: 0.7 gives 2/3, which is 0.033 away, rather than 0.75 at 0.05. On
// a tie the smaller step wins, and values beyond the table end at its first or last entry.
int SnapStep(float s) {
  if (s <= kSteps[0]) return 0;
  int best = 0;
  for (int i = 1; i < 19; ++i) {
    if (std::fabs(kSteps[i] - s) < std::fabs(kSteps[best] - s)) best = i;
  }
  return best;
}

int32_t Frames(double seconds) { return TLFramesRounded(seconds); }

bool IsOpen(const TLPartialTrack& t) { return (t.flags & kTLTrackClosed) == 0 && t.frames != nullptr; }

float FirstLevel(const TLPartialFrame& r) { return r.components[0].amplitude1; }

// The best continuation found so far for one candidate; a track of -1 means that none fits and a
// new note is started.
struct Match {
  int32_t track = -1;
  int32_t s = 0;  // frame index continued from
  int32_t gap = 0;
  // Longest gap in frames that the track could have bridged; it scales the gap part of the cost.
  int32_t allowed = 0;
  float cost = 0.0f;
  // Set when the frame after s is already final, in which case the candidate is taken as covered
  // and nothing is written.
  bool finalNext = false;
};

// Sum of the candidate's amplitudes (harmonics with a frequency) and per harmonic.
float CandidateLevels(const TLFrameCandidate& c, float* perHarmonic) {
  // An amplitude without a frequency counts as 0, so the result matches the harmonics that can be
  // linked.
  float sum = 0.0f;
  for (int n = 0; n < kTLSeriesHarmonics; ++n) {
    const float v = c.harmonics[n].frequency != 0.0f ? static_cast<float>(c.harmonics[n].amplitude) : 0.0f;
    perHarmonic[n] = v;
    sum += v;
  }
  return sum;
}

// Lives for one call of TLLinkCandidates and keeps references to the global parameters and the
// context's settings. Frame is called once per frame in ascending order, then Finish once.
class Linker {
 public:
  Linker(TLPartialContext* pc) : pc_(pc), ctx_(pc->spectral), a_(g_TLAnalysis), s_(pc->spectral->settings) {}

  // When a new note finds no room, the weaker candidates of the frame are skipped as well, even
  // those that might have continued a note. Confirm still runs and may release slots for the next
  // frame.
  void Frame(int32_t m, TLFrameCandidate* candidates, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      if (!Candidate(m, candidates[i])) break;  // no room for a new group: skip the rest
    }
    Confirm(m);
  }

  // Tracks are padded before the check on their start, and those that begin at or after the
  // block's end are closed, so notes found purely in the look-ahead do not stay.
  void Finish() {
    Equalise();
    for (uint32_t i = 0; i < pc_->trackCount; ++i) {
      TLPartialTrack& t = pc_->tracks[i];
      if (IsOpen(t) && t.firstFrame >= ctx_->endFrame) TLCloseTrack(pc_, &t);
    }
    if (s_.maxNotes == 1) ResolveOverlaps();
  }

 private:
  // False when the frame's remaining candidates are to be skipped.
  bool Candidate(int32_t m, const TLFrameCandidate& c) {
    const int kind = c.active;
    const uint32_t harmonics = std::min<uint32_t>(TLHarmonicsForKind(kind), kTLSeriesHarmonics);
    int reference = 0;
    double best = -1.0;
    // The loudest harmonic stands for the whole candidate. On equal amplitudes the lowest one
    // wins, and since the search starts at -1, a harmonic with a frequency but zero amplitude can
    // still be chosen.
    for (uint32_t n = 1; n <= harmonics; ++n) {
      const TLSpectralPeak& h = c.harmonics[n - 1];
      if (h.frequency != 0.0f && h.amplitude > best) {
        best = h.amplitude;
        reference = static_cast<int>(n);
      }
    }
    // No harmonic has a frequency, so there is nothing to link. Returning true lets the frame's
    // other candidates go on.
    if (reference == 0) return true;
    const float f0 = c.fundamental;
    const float refAmplitude = static_cast<float>(c.harmonics[reference - 1].amplitude);
    float candLevels[kTLSeriesHarmonics];
    const float candSum = CandidateLevels(c, candLevels);

    Match bestMatch;
    for (uint32_t ti = 0; ti < pc_->trackCount; ++ti) {
      const TLPartialTrack& t = pc_->tracks[ti];
      // Comparing one harmonic number means that a note is judged through its track for that
      // harmonic and not once per partial.
      if (!IsOpen(t) || t.kind != kind || t.harmonic != reference) continue;
      const int32_t first = t.firstFrame;
      const int32_t q = t.frameCount;
      if (m >= first && m - first < q) {
        const TLPartialFrame& at = t.frames[m - first];
        // A final frame with nearly the same fundamental already holds this note, so the candidate
        // is used up. The tolerance is half a semitone but at least 6 Hz: about 12.9 Hz upwards at
        // 440 Hz, and 6 Hz at 100 Hz.
        if ((at.flags() & kTLFrameFinal) != 0 && TLFrequenciesClose(at.fundamental, f0, 0.5f, 6.0f))
          return true;
      }
      // Tracks that start in this frame, such as those just made for a stronger candidate, cannot
      // be continued by another one.
      if (first >= m) continue;
      // p counts the track's frames before m. A track over frames 10 to 14 has p = 5 and gap 0 at
      // m = 15, and gap 2 at m = 17. At m = 13 it has p = 3 and gap -2, so the candidate competes
      // for a frame already written.
      const int32_t p = std::min(q, m - first);
      float g = 0.0f;
      for (int32_t j = std::max(0, p - 3); j < p; ++j) g = std::max(g, FirstLevel(t.frames[j]));
      // More than 10 dB above the loudest of the last three frames looks like a new onset, so the
      // gap that may be bridged is shortened below.
      const bool strong = s_.reducedPolyphony && refAmplitude > g * 3.162f;
      const int32_t gap = m - first - q;
      int32_t h = 0;
      if (gap >= 1 && !AllowedGap(t, m, p, g, refAmplitude, strong, &h)) continue;
      if (strong) h = std::min(h, s_.presetMidRange ? 1 : 2);
      if (gap >= 1 && h < gap) continue;
      const int32_t s = p - 1;
      // The first frame to be written would lie before the block, where results must stay as they
      // are.
      if (first + s + 1 < ctx_->firstFrame) continue;
      const TLPartialFrame& rs = t.frames[s];
      if ((rs.flags() & kTLFrameFinal) == 0 && !TLPanCompatible(rs.pan, c.pan)) continue;
      const float w = rs.fundamental;
      // The search width in semitones. A strong candidate may lie up to 3 semitones away under the
      // two settings named here, and the narrower default applies otherwise.
      float step = w > 500.0f ? 0.75f : 2.0f / 3.0f;
      if (w > 85.0f && strong && (s_.partialPolyphony || s_.presetMidRange)) step = 3.0f;
      float minimum = 0.0f;
      if (w <= 500.0f) {
        // At low pitch a fraction of a semitone is very few Hz, so a lower bound in Hz applies. It
        // is wider when no neighbouring level is found near the note's pitch.
        minimum = (w > 60.0f && TLNeighbourLevel(ctx_, m, TLPanGroup(c.pan), 4, w) == 0.0f) ? 4.0f : 1.0f;
      }
      float down = 0.0f;
      float up = 0.0f;
      TLFrequencyTolerance(&down, &up, w, step, minimum);
      // The width really used after snapping, which also serves as the unit of pitch distance in
      // the cost. Going from 440 to 450 Hz is 0.389 semitones, so with a width of 2/3 it costs 1.5
      // * 0.389 / 0.667, about 0.88.
      const float snapped = kSteps[SnapStep(step)];
      float lo = w - down;
      float hi = w + up;
      // A gliding note may run on in the direction it was moving. With 436 then 440 Hz and a width
      // of 2/3, the upper bound of 457.3 Hz grows by 5 * 4 to 477.3 Hz, below the cap of 440 + 2.5
      // * 17.3. The factor is smaller across a gap of one frame, and the opposite bound does not
      // move.
      if (s >= 1 && gap <= 1 && w >= 150.0f) {
        const float wPrev = t.frames[s - 1].fundamental;
        const float k = gap <= 0 ? 5.0f : 2.0f;
        if (wPrev > w) {
          lo = std::max(lo - (wPrev - w) * k, w - 2.5f * down);
        } else {
          hi = std::min(hi + (w - wPrev) * k, w + 2.5f * up);
        }
      }
      if (f0 < lo || f0 > hi) continue;

      // The note's levels are taken at the track's last frame. The array starts at zero because
      // TLSumGroupLevels adds to what it finds.
      float groupLevels[kTLSeriesHarmonics] = {};
      const float groupSum =
          TLSumGroupLevels(pc_->tracks.data(), pc_->trackCount, t.noteId, first + q - 1, groupLevels, false);
      // Compares how the level is spread over the harmonics. Levels of 100 and 50 against 100 and
      // 0 differ by 50, giving 50 / 150 = 0.33; identical spreads give 0. The guard avoids
      // dividing by zero when both sides are silent.
      float diff = 0.0f;
      for (int n = 0; n < kTLSeriesHarmonics; ++n) diff += std::fabs(candLevels[n] - groupLevels[n]);
      const float denominator = std::max(candSum, groupSum);
      const float shape = denominator > 0.0f ? diff / denominator : 0.0f;
      // The pitch distance is taken between fundamentals (the reference harmonic's own pitch lies
      // 12 log2(R) above its fundamental).
      const float cost =
          1.5f * std::fabs(FrequencyToPitch(w, 440.0) - FrequencyToPitch(f0, 440.0)) / snapped +
          1.5f * static_cast<float>(m - (first + s + 1)) / std::max(1, h) +
          static_cast<float>(1.0 - TLPanWeight(rs.pan, c.pan)) + 1.5f * shape +
          1.5f * std::fabs(TLAmplitudeToDb(groupSum) - TLAmplitudeToDb(candSum)) / 10.0f;
      bool finalNext = false;
      // The track already has a frame after s, written for another candidate or as a gap. It is
      // taken over only if it is not final and the new cost is lower than the one stored with it.
      if (s + 1 < q) {
        const TLPartialFrame& next = t.frames[s + 1];
        finalNext = (next.flags() & kTLFrameFinal) != 0;
        if (!finalNext && cost >= next.linkCost) continue;
      }
      // A match whose next frame is final beats one whose next frame is not, whatever the costs.
      // Within the same sort the lower cost wins, and equal costs keep the first track found.
      const bool better = bestMatch.track < 0 || cost < bestMatch.cost || (finalNext && !bestMatch.finalNext);
      if (better && !(bestMatch.finalNext && !finalNext)) {
        bestMatch = Match{static_cast<int32_t>(ti), s, gap, h, cost, finalNext};
      }
    }
    if (bestMatch.track >= 0 && bestMatch.finalNext) return true;

    // Indexed by harmonic number minus one; -1 marks a harmonic for which the note has no open
    // track.
    int32_t slots[kTLSeriesHarmonics];
    std::fill(std::begin(slots), std::end(slots), -1);
    uint32_t noteId = 0;
    const bool newGroup = bestMatch.track < 0;
    if (newGroup) {
      noteId = TLNextNoteId();
      // Track slots and frame arrays are both checked before a track is changed, so a note without
      // enough room leaves the others untouched. The id is already spent then, which leaves a hole
      // in the numbering.
      if (!TakeSlots(static_cast<int32_t>(harmonics), slots) ||
          !TLHasFreeLongSlots(pc_, static_cast<int32_t>(harmonics))) {
        return false;
      }
    } else {
      noteId = pc_->tracks[bestMatch.track].noteId;
      for (uint32_t ti = 0; ti < pc_->trackCount; ++ti) {
        const TLPartialTrack& t = pc_->tracks[ti];
        if (IsOpen(t) && t.noteId == noteId && t.harmonic >= 1 && t.harmonic <= kTLSeriesHarmonics) {
          slots[t.harmonic - 1] = static_cast<int32_t>(ti);
        }
      }
    }

    const int32_t s = bestMatch.s;
    for (uint32_t n = 1; n <= harmonics; ++n) {
      // For kind 1 the partials lie at whole multiples of the fundamental, without inharmonicity;
      // that is applied later from the pooled value. Other kinds use the candidate's fundamental
      // for each track.
      const double nominal = kind == 1 ? n * static_cast<double>(f0) : f0;
      TLPartialTrack* t = nullptr;
      if (newGroup) {
        // Higher multiples only rise further, so the loop can end. With a fundamental of 1000 Hz,
        // harmonic 16 at exactly 16000 Hz is still allowed and harmonic 17 is not.
        if (nominal > 16000.0) break;
        TLPartialFrame* frames = TLAllocFrameArray(pc_, 0);
        if (frames == nullptr) break;
        t = &pc_->tracks[slots[n - 1]];
        *t = TLPartialTrack{};
        t->frames = frames;
        t->firstFrame = static_cast<int16_t>(m);
        t->f0 = f0;
        t->partialId = TLNextPartialId();
        t->noteId = noteId;
        t->kind = static_cast<uint8_t>(kind);
        t->harmonic = static_cast<uint8_t>(n);
        // TakeSlots may return slots beyond the current count, so the count has to grow to include
        // them or later loops would miss the track.
        pc_->trackCount = std::max<uint32_t>(pc_->trackCount, static_cast<uint32_t>(slots[n - 1]) + 1);
      } else {
        if (slots[n - 1] < 0) continue;
        t = &pc_->tracks[slots[n - 1]];
        if (t->firstFrame >= m) continue;
        // Drops the frames after s that this candidate takes over. WriteFrames then fills from the
        // new end up to m.
        if (t->frameCount > s + 1) t->frameCount = static_cast<uint16_t>(s + 1);
      }
      WriteFrames(t, m, c, n, nominal, newGroup ? -1.0f : bestMatch.cost, newGroup);
    }
    return true;
  }

  // Works out how many missing frames a track may bridge and returns false if the note has no
  // sounding frame to build on. The result depends on loudness, on how strong the candidate is and
  // on whether sound continued near the partial during the gap.
  bool AllowedGap(const TLPartialTrack& t, int32_t m, int32_t p, float g, float refAmplitude, bool strong,
                  int32_t* allowed) {
    const int32_t q = t.frameCount;
    const int32_t wanted = Frames(0.025);
    int32_t j = 0;
    // From the last frame back to the second one (the last frame is looked at even when it is
    // the first).
    for (int32_t k = q - 1; k >= 0 && j < wanted; --k) {
      const float level =
          TLSumGroupLevels(pc_->tracks.data(), pc_->trackCount, t.noteId, t.firstFrame + k, nullptr, true);
      if (level >= 1.0f) ++j;
      if (k <= 1) break;
    }
    // A short track reaches its second frame before `wanted` frames are counted; only a track
    // with no such frame at all is not continued across the gap.
    if (j == 0) return false;
    const TLPartialFrame& last = t.frames[q - 1];
    double v = 0.05;
    if (s_.presetMidRange && (strong || last.fundamental <= 85.0f)) v = 0.025;
    int32_t o = Frames(v);
    // A candidate less than 5 dB above the recent level looks like the same note going on, so
    // louder notes get one or two frames more.
    if (refAmplitude < g * 1.778f) {
      if (g > 128.0f) ++o;
      if (g > 192.0f) ++o;
    }
    if (q >= Frames(0.05) && refAmplitude > 768.0f && o < 3) o = 2;
    // A group only a frame or two old bridges the same gap as an older one: at an attack, and
    // most of all in a chord, a note's candidate comes and goes in its first frames while the
    // search settles, and a gap bound by the group's own length dropped those first frames and
    // started the note again a few frames later (the onset found late).
    const int32_t s0 = o;
    // Counts the gap frames in which there is still some level near the partial's last frequency,
    // a sign that the note sounded on although no candidate was found.
    int32_t i = 0;
    const int16_t pan = t.frames[std::max(0, p - 1)].pan;
    for (int32_t f = t.firstFrame + q; f < m; ++f) {
      const float freq = last.components[0].frequency1;
      if (TLNeighbourLevel(ctx_, f, TLPanGroup(pan), 4, freq) * 0.1f > 0.0f) ++i;
    }
    *allowed = std::max(s0, std::min(s0 + std::min(j, i), Frames(0.035)));
    return true;
  }

  // Closed slots without a frame array are reused before the table grows. Nothing is reserved: the
  // slots become taken when the caller fills them and raises trackCount.
  bool TakeSlots(int32_t needed, int32_t* slots) {
    int32_t found = 0;
    for (uint32_t i = 0; i < pc_->trackCount && found < needed; ++i) {
      if ((pc_->tracks[i].flags & kTLTrackClosed) != 0 && pc_->tracks[i].frames == nullptr)
        slots[found++] = i;
    }
    for (uint32_t i = pc_->trackCount; i < kTLMaxPartialTracks && found < needed; ++i) slots[found++] = i;
    return found == needed;
  }

  // Writes the track's frame at m and fills the frames between its previous end and m as gaps. A
  // frame beyond the capacity of the track's array is not written, and the track keeps its length.
  void WriteFrames(TLPartialTrack* t, int32_t m, const TLFrameCandidate& c, uint32_t n, double nominal,
                   float cost, bool newGroup) {
    const int32_t capacity = TLTrackFrameCapacity(pc_, t->frames);
    const int32_t top = m - t->firstFrame;
    if (top >= capacity || top < 0) return;
    const TLSpectralPeak& h = c.harmonics[n - 1];
    const int32_t sIndex = t->frameCount - 1;
    const TLPartialFrame* s = (!newGroup && sIndex >= 0) ? &t->frames[sIndex] : nullptr;
    // Runs backwards down to the old end, so the frame s from which the gap is interpolated is not
    // overwritten.
    for (int32_t idx = top; idx >= t->frameCount; --idx) {
      TLPartialFrame& r = t->frames[idx];
      r = TLPartialFrame{};
      r.componentCount = 1;
      // A measured value is stored just for the newest frame, and just if the candidate has this
      // harmonic. Otherwise the newest frame becomes a gap too, which keeps the tracks of a note
      // in step.
      if (idx == top && h.frequency != 0.0f) {
        r.components[0].amplitude1 = r.components[0].amplitude2 = static_cast<float>(h.amplitude);
        r.components[0].frequency1 = r.components[0].frequency2 = static_cast<float>(nominal);
        r.fundamental = c.fundamental;
        r.pan = c.pan;
        if (c.acceptance < 2) r.slotFlags[0] |= kTLFrameNotAccepted;
        r.linkCost = cost;
        continue;
      }
      float freq = static_cast<float>(nominal);
      float fund = c.fundamental;
      int32_t pan = c.pan;
      if (s != nullptr && s->components[0].frequency1 != 0.0f) {
        // Straight line from the last kept frame to the new one. With s at index 4 and the new
        // frame at 7, index 5 has weight 1/3, so 440 to 446 Hz gives 442 Hz there.
        const float w = static_cast<float>(idx - sIndex) / static_cast<float>(top - sIndex);
        freq = s->components[0].frequency1 + (freq - s->components[0].frequency1) * w;
        fund = s->fundamental + (fund - s->fundamental) * w;
        pan = std::clamp(static_cast<int32_t>(s->pan + (pan - s->pan) * w), -32767, 32767);
      }
      r.components[0].frequency1 = r.components[0].frequency2 = freq;
      r.fundamental = fund;
      r.pan = static_cast<int16_t>(pan);
      r.slotFlags[0] |= kTLFrameGap;
      r.linkCost = kTLGapLinkCost;
      if (s != nullptr && freq < 250.0f && TLNoiseLevelNear(ctx_, t->firstFrame + idx, freq) > 0.0f) {
        r.slotFlags[0] |= kTLFrameWeakGap;
      }
    }
    t->frameCount = static_cast<uint16_t>(std::max<int32_t>(t->frameCount, top + 1));
    // Adds to the two sums that TLPoolNoteInharmonicity later divides. Loud frames weigh more, and
    // tracks from an earlier block are left out because their fields already hold a mean.
    if (t->firstFrame >= ctx_->firstFrame) {
      const float level = TLComponentAmplitude(&t->frames[top], 0);
      t->inharmonicity += level * c.inharmonicity;
      t->pooledInharmonicity += level;
    }
  }

  // Groups (note ids) of the open kind-1 tracks, in first-seen order.
  void Groups(std::vector<uint32_t>* ids) {
    ids->clear();
    for (uint32_t i = 0; i < pc_->trackCount; ++i) {
      const TLPartialTrack& t = pc_->tracks[i];
      if (!IsOpen(t) || t.kind != 1) continue;
      if (std::find(ids->begin(), ids->end(), t.noteId) == ids->end()) ids->push_back(t.noteId);
    }
  }

  void DropGroup(uint32_t noteId) {
    for (uint32_t i = 0; i < pc_->trackCount; ++i) {
      TLPartialTrack& t = pc_->tracks[i];
      if (IsOpen(t) && t.noteId == noteId) TLCloseTrack(pc_, &t);
    }
  }

  // Judges notes that have not been continued for more than confirmationFrames. The ids are
  // collected first because notes can be closed during the loop.
  void Confirm(int32_t m) {
    Groups(&ids_);
    for (uint32_t id : ids_) {
      int32_t end = 0;
      bool enough = false;
      int32_t longest = 0;
      int32_t groupFirst = 1 << 30;
      for (uint32_t i = 0; i < pc_->trackCount; ++i) {
        const TLPartialTrack& t = pc_->tracks[i];
        if (!IsOpen(t) || t.noteId != id) continue;
        end = std::max(end, t.endFrame());
        longest = std::max<int32_t>(longest, t.frameCount);
        groupFirst = std::min<int32_t>(groupFirst, t.firstFrame);
        // One track of sufficient length is enough to keep the note from being dropped as too
        // short.
        if (!enough) enough = TLTrackHasMinFrames(&t, TLMinDurationFrames(s_, 1, t.f0));
      }
      // Such a note may still be continued. With a waiting time of 6 frames at m = 30, notes
      // ending at 24 or later are left for now.
      if (end >= m - a_.confirmationFrames) continue;
      if (!enough) {
        DropGroup(id);
        continue;
      }
      // A short note must also be loud: a summed level of 320 in its first 35 ms, or a total of at
      // least 4096 with one frame of at least 384. An onset of 300 with a maximum of 400 is
      // dropped at a total of 3000 and kept at 4200.
      if (longest < std::min(a_.tailFrames - 1, Frames(0.2))) {
        float peak = 0.0f;
        float total = 0.0f;
        float most = 0.0f;
        const int32_t onset = Frames(0.035);
        for (int32_t f = groupFirst; f < end; ++f) {
          float sum = 0.0f;
          for (uint32_t i = 0; i < pc_->trackCount; ++i) {
            const TLPartialTrack& t = pc_->tracks[i];
            if (!IsOpen(t) || t.noteId != id || f < t.firstFrame || f >= t.endFrame()) continue;
            const TLPartialFrame& r = t.frames[f - t.firstFrame];
            // Gap frames and frames from candidates not fully accepted are no evidence for the
            // note, so they add nothing.
            if ((r.flags() & (kTLFrameGap | kTLFrameNotAccepted)) != 0) continue;
            sum += TLComponentAmplitude(&r, 0);
          }
          if (f - groupFirst < onset) peak = std::max(peak, sum);
          total += sum;
          most = std::max(most, sum);
        }
        if (peak < 320.0f && (total < 4096.0f || most < 384.0f)) {
          DropGroup(id);
          continue;
        }
      }
      for (uint32_t i = 0; i < pc_->trackCount; ++i) {
        TLPartialTrack& t = pc_->tracks[i];
        // Hands short tracks to TLShrinkTrackFrames so that finished notes need not hold long
        // frame arrays wanted for new ones.
        if (IsOpen(t) && t.noteId == id && t.frameCount <= kTLShortSlotFrames) TLShrinkTrackFrames(pc_, &t);
      }
    }
  }

  // Pads the shorter tracks of a note to the length of its longest, as far as their arrays allow,
  // so its partials cover the same frames where possible. The flag is cleared first and then set
  // per track, so each note is handled once.
  void Equalise() {
    for (uint32_t i = 0; i < pc_->trackCount; ++i) {
      TLPartialTrack& t = pc_->tracks[i];
      if (IsOpen(t) && t.kind == 1) t.flags &= static_cast<uint8_t>(~kTLTrackEqualised);
    }
    for (uint32_t i = 0; i < pc_->trackCount; ++i) {
      const TLPartialTrack& k = pc_->tracks[i];
      if (!IsOpen(k) || k.kind != 1 || (k.flags & kTLTrackEqualised) != 0) continue;
      const uint32_t id = k.noteId;
      int32_t longest = 0;
      for (uint32_t j = 0; j < pc_->trackCount; ++j) {
        const TLPartialTrack& t = pc_->tracks[j];
        if (IsOpen(t) && t.noteId == id) longest = std::max<int32_t>(longest, t.frameCount);
      }
      for (uint32_t j = 0; j < pc_->trackCount; ++j) {
        TLPartialTrack& t = pc_->tracks[j];
        if (!IsOpen(t) || t.noteId != id) continue;
        const int32_t target = std::min(longest, TLTrackFrameCapacity(pc_, t.frames));
        if (t.frameCount > 0) {
          for (int32_t f = t.frameCount; f < target; ++f) {
            // A padding frame keeps the last frequency, fundamental and pan but is silent.
            // Clearing its flags stops it from counting as final or as a gap.
            TLPartialFrame copy = t.frames[t.frameCount - 1];
            copy.components[0].amplitude1 = copy.components[0].amplitude2 = 0.0f;
            std::fill(std::begin(copy.slotFlags), std::end(copy.slotFlags), 0);
            t.frames[f] = copy;
          }
          t.frameCount = static_cast<uint16_t>(std::max<int32_t>(t.frameCount, target));
        }
        t.flags |= kTLTrackEqualised;
      }
    }
  }

  // Leaves one note sounding at a time by comparing each pair of overlapping notes. The earlier
  // note is cut short or dropped, unless the later one is brief and ends well inside the block, in
  // which case the later one goes.
  void ResolveOverlaps() {
    const int32_t shortFrames = Frames(0.1);
    for (uint32_t ai = 0; ai < pc_->trackCount; ++ai) {
      for (uint32_t bi = 0; bi < pc_->trackCount; ++bi) {
        TLPartialTrack& a = pc_->tracks[ai];
        // Tested again for each b, since a previous step of the inner loop may have closed the
        // track.
        if (!IsOpen(a) || a.kind != 1) break;
        const TLPartialTrack& b = pc_->tracks[bi];
        if (!IsOpen(b) || b.kind != 1 || b.noteId == a.noteId) continue;
        if (b.firstFrame >= a.endFrame() || a.firstFrame >= b.endFrame()) continue;
        // When both start together, the shorter counts as the earlier, so the longer one is
        // likelier to stay.
        const bool aEarlier =
            a.firstFrame < b.firstFrame || (a.firstFrame == b.firstFrame && a.frameCount <= b.frameCount);
        const TLPartialTrack& e = aEarlier ? a : b;
        const TLPartialTrack& later = aEarlier ? b : a;
        // Ids and start are copied before DropGroup runs, because e and later refer to track
        // records that closing may change.
        const uint32_t eId = e.noteId;
        const uint32_t lId = later.noteId;
        const int32_t lStart = later.firstFrame;
        if (later.frameCount > shortFrames || later.endFrame() >= ctx_->endFrame - 1) {
          // If the part before the later note lasts long enough, the earlier note is cut there:
          // starting at 100 with the later one at 150, it keeps 50 frames. Otherwise the whole
          // note is dropped.
          if (lStart - e.firstFrame >= TLMinDurationFrames(s_, 1, e.f0)) {
            for (uint32_t j = 0; j < pc_->trackCount; ++j) {
              TLPartialTrack& t = pc_->tracks[j];
              if (!IsOpen(t) || t.noteId != eId) continue;
              const int32_t count = std::max(1, lStart - t.firstFrame);
              t.frameCount = static_cast<uint16_t>(std::min<int32_t>(t.frameCount, count));
            }
          } else {
            DropGroup(eId);
          }
        } else {
          DropGroup(lId);
        }
      }
    }
  }

  TLPartialContext* pc_;
  TLAnalysisContext* ctx_;
  const TLAnalysisParams& a_;
  const TLAnalysisSettings& s_;
  std::vector<uint32_t> ids_;
};

}  // namespace

// An unknown band gives 0, so a candidate of that kind finds no reference harmonic and is ignored.
uint32_t TLHarmonicsForKind(int kind) {
  if (kind >= 1 && kind <= 3) return kTLSeriesHarmonics;
  const TLFrequencyBand* band = TLFindBand(kind);
  return band != nullptr ? static_cast<uint32_t>(band->binCount) : 0;
}

// The semitone width is snapped to the table first, so a width between two entries gives the
// result of the nearer one. The bound in Hz then applies to each side separately.
void TLFrequencyTolerance(float* down, float* up, float freqHz, float semitones, float minimumHz) {
  const int step = SnapStep(semitones);
  *up = std::max(freqHz * Factors().up[step], minimumHz);
  *down = std::max(freqHz * Factors().down[step], minimumHz);
}

// The difference must be strictly smaller than the tolerance around a. A negative minimum selects
// 6 Hz, and stepUsed, if given, receives the snapped width instead of the requested one.
bool TLFrequenciesClose(float a, float b, float semitones, float minimumHz, float* stepUsed) {
  if (minimumHz < 0.0f) minimumHz = 6.0f;
  float down = 0.0f;
  float up = 0.0f;
  TLFrequencyTolerance(&down, &up, a, semitones, minimumHz);
  if (stepUsed != nullptr) *stepUsed = kSteps[SnapStep(semitones)];
  return b >= a ? b - a < up : a - b < down;
}

// Sums a note's levels over its open tracks that cover the frame. Per-harmonic levels are added to
// the array rather than assigned, so the caller has to clear it.
float TLSumGroupLevels(const TLPartialTrack* tracks, uint32_t count, uint32_t noteId, int32_t frame,
                       float* perHarmonic, bool skipGapFrames) {
  float sum = 0.0f;
  for (uint32_t i = 0; i < count; ++i) {
    const TLPartialTrack& t = tracks[i];
    if (!IsOpen(t) || t.noteId != noteId || frame < t.firstFrame || frame >= t.endFrame()) continue;
    const TLPartialFrame& r = t.frames[frame - t.firstFrame];
    if (skipGapFrames && (r.flags() & kTLFrameGap) != 0) continue;
    const float level = TLComponentAmplitude(&r, 0);
    sum += level;
    if (perHarmonic != nullptr && t.harmonic >= 1 && t.harmonic <= kTLSeriesHarmonics) {
      perHarmonic[t.harmonic - 1] += level;
    }
  }
  return sum;
}

uint32_t TLNextPartialId() { return g_partialCounter.fetch_add(1); }
uint32_t TLNextNoteId() { return g_noteCounter.fetch_add(1); }

// Starts the context with copies of the handed tracks. If there is not room for the full count, it
// takes none and leaves the context with no tracks.
void TLTakeOverTracks(TLPartialContext* pc, const TLHandedTrack* tracks, uint32_t count) {
  pc->trackCount = 0;
  if (!TLHasFreeLongSlots(pc, static_cast<int32_t>(count))) return;
  for (uint32_t i = 0; i < count && i < kTLMaxPartialTracks; ++i) {
    TLPartialFrame* frames = TLAllocFrameArray(pc, 0);
    if (frames == nullptr) break;
    TLPartialTrack& t = pc->tracks[pc->trackCount++];
    // The assignment also copies the sender's frame pointer, so it must be replaced at once by the
    // array just allocated here.
    t = tracks[i].track;
    t.frames = frames;
    // Longer tracks are cut to what one array holds, and frameCount is set from the copied number
    // so that it cannot exceed the array.
    const size_t n = std::min<size_t>(tracks[i].frames.size(), static_cast<size_t>(pc->longSlotFrames));
    std::copy(tracks[i].frames.begin(), tracks[i].frames.begin() + static_cast<std::ptrdiff_t>(n), frames);
    t.frameCount = static_cast<uint16_t>(n);
  }
}

// Runs the search and the linking frame by frame over the block and its look-ahead, as far as peak
// lists exist. Both steps share the context's candidate buffer, which is refilled for each frame.
void TLLinkCandidates(TLPartialContext* pc, TLCandidateHistory* ring, int32_t ringCount) {
  TLAnalysisContext* ctx = pc->spectral;
  const TLAnalysisParams& a = g_TLAnalysis;
  Linker linker(pc);
  const int32_t last = std::min(ctx->endFrame + a.lookAheadFrames, ctx->firstFrame + ctx->peakFrames);
  TLFrameCandidate* candidates = pc->frameCandidates.data();
  for (int32_t m = ctx->firstFrame; m < last; ++m) {
    uint16_t* peakCount = nullptr;
    TLSpectralPeak* peaks = TLPeakList(ctx, m, &peakCount);
    uint16_t count = 0;
    // Without peaks, or with no notes wanted, the count stays 0. The linker is still called, so
    // open notes can run out and be judged.
    if (peaks != nullptr && ctx->settings.maxNotes > 0) {
      TLSearchFrameCandidates(ctx, peaks, peakCount, candidates, &count, m, ring, ringCount);
    }
    // Insertion sort by falling score, which keeps equal scores in the order they were found. The
    // strongest candidates choose their track first and get the free slots first.
    for (int i = 1; i < count; ++i) {
      for (int j = i; j > 0 && candidates[j].score > candidates[j - 1].score; --j) {
        std::swap(candidates[j], candidates[j - 1]);
      }
    }
    linker.Frame(m, candidates, count);
  }
  // Has to follow the last frame, because padding and overlap removal need the final length of the
  // tracks.
  linker.Finish();
}
