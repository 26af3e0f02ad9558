// The effect list of note analyses: adding, accumulating and removing entries, applying them to a
// working copy, and the pitch curves of slides and vibrato.
#include "song/note_effects.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "song/note_analysis.h"
#include "song/note_helpers.h"
#include "song/note_split.h"
#include "song/track_note_measures.h"
#include "song/unit_conversion.h"

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
// Sums closer to 0 than this remove their entry.
constexpr float kEffectVanishes = 0.001f;
// Limits of an accumulated pan, and of the gate quantile (eighths).
constexpr float kPanEffectLimit = 65534.0f;
constexpr float kGateLowest = 1.0f;
constexpr float kGateHighest = 7.0f;
// A vibrato's depth is scaled down below this frame level.
constexpr double kFullVibratoLevel = 4096.0;

// Types 1, 2, 3, 7, 8 and 9 are never applied to, nor accumulated on, a percussive analysis.
bool SkippedWhenPercussive(uint8_t type) {
  return type == kTLEffectVibrato || type == kTLEffectPitchCorrect || type == kTLEffectSlide ||
         type == kTLEffectStereo || type == kTLEffectTranspose || type == kTLEffectSnapToScale;
}

// Adds an entry at the end of the list. False means only that the list is full; true can also mean
// that a negative amount was accepted without storing anything, so a caller must not read it as
// proof of a new entry.
bool AppendEffect(TLNoteAnalysis* a, uint8_t type, int32_t mode, float amount, float second) {
  if (a->effectCount >= kTLMaxNoteEffects) {
    return false;
  }
  if ((type == kTLEffectVibrato || type == kTLEffectNone || type == kTLEffectStereo) && amount < 0.0f) {
    return true;
  }
  if (type == kTLEffectPan) {
    amount = std::clamp(amount, -kPanEffectLimit, kPanEffectLimit);
  }
  TLNoteEffect& entry = a->effects[a->effectCount++];
  entry.type = type;
  entry.amount = amount;
  entry.secondAmount = second;
  entry.mode = mode;
  return true;
}

// The frame's level averaged over [frame - w, frame + w] (clipped to the note), over 2w + 1.
double LocalMeanLevel(const TLNoteAnalysis* a, int32_t frame, int32_t halfWidth) {
  // The window is clipped at the note's edges but the divisor is not, so the mean falls off there.
  // With a half width of 2 and a level of 3000 throughout, the first frame sums 3 frames to 9000
  // and gets 9000 / 5 = 1800.
  const int32_t from = std::max(a->firstFrame, frame - halfWidth);
  const int32_t to = std::min(a->endFrame - 1, frame + halfWidth);
  double sum = 0.0;
  for (int32_t at = from; at <= to; ++at) {
    sum += TLSumHarmonicLevels(a, at, -1, 0, 0, nullptr);
  }
  return sum / (2.0 * halfWidth + 1.0);
}

// The single-precision pitch of a fundamental, as the curves start from it.
double CurvePitch(double fundamentalHz) {
  return static_cast<float>(FrequencyToPitchDouble(fundamentalHz, 440.0));
}

}  // namespace

// Decides what a pitch-only pass applies and whether a phase source is cloned. Transposing is not
// among these types: the list applies it through TLTransposePreEditFundamental and does not count
// it as a pitch change.
bool IsPitchEffectType(uint8_t type) {
  return type == kTLEffectVibrato || type == kTLEffectPitchCorrect || type == kTLEffectSlide ||
         type == kTLEffectSnapToScale;
}

// ---- The effect list ----------------------------------------------------------------------------

int32_t TLFindNoteEffect(const TLNoteAnalysis* analysis, uint8_t type) {
  if (analysis == nullptr) {
    return -1;
  }
  // The stored count is capped at the array size before it is used as a loop bound, here and in
  // the other list functions.
  const int32_t count = std::min<int32_t>(analysis->effectCount, kTLMaxNoteEffects);
  for (int32_t index = 0; index < count; ++index) {
    if (analysis->effects[index].type == type) {
      return index;
    }
  }
  return -1;
}

void TLDeleteNoteEffectAt(TLNoteAnalysis* analysis, int32_t index) {
  if (analysis == nullptr || index < 0 ||
      index >= std::min<int32_t>(analysis->effectCount, kTLMaxNoteEffects)) {
    return;
  }
  const int32_t count = std::min<int32_t>(analysis->effectCount, kTLMaxNoteEffects);
  // Later entries move down one place instead of the last one filling the gap, because
  // TLApplyNoteEffectList works in list order. Removing the second of three entries leaves the
  // first and the third, in that order.
  for (int32_t at = index; at + 1 < count; ++at) {
    analysis->effects[at] = analysis->effects[at + 1];
  }
  // The vacated last slot is reset, so no stale entry remains behind the new count.
  analysis->effects[count - 1] = TLNoteEffect{};
  analysis->effectCount = static_cast<uint8_t>(count - 1);
}

bool TLRemoveNoteEffect(TLNoteAnalysis* analysis, uint8_t type) {
  const int32_t index = TLFindNoteEffect(analysis, type);
  if (index < 0) {
    return false;
  }
  // Only the first entry of the type goes. Lists built through TLAddNoteEffect have one per type,
  // as it appends only when none is found or after deleting the old one.
  TLDeleteNoteEffectAt(analysis, index);
  return true;
}

bool TLHasPitchEffect(const TLNoteAnalysis* analysis) {
  if (analysis == nullptr) {
    return false;
  }
  const int32_t count = std::min<int32_t>(analysis->effectCount, kTLMaxNoteEffects);
  for (int32_t index = 0; index < count; ++index) {
    if (IsPitchEffectType(analysis->effects[index].type)) {
      return true;
    }
  }
  return false;
}

bool TLHasTransposeEffect(const TLNoteAnalysis* analysis) {
  return TLFindNoteEffect(analysis, kTLEffectTranspose) >= 0;
}

bool TLAddNoteEffect(TLNoteAnalysis* analysis, uint8_t type, int32_t mode, float amount, float secondAmount) {
  // The range test relies on vibrato having the lowest and gate the highest of the accepted type
  // values; a new type outside that span would be refused here.
  if (analysis == nullptr || type < kTLEffectVibrato || type > kTLEffectGate) {
    return false;
  }
  const int32_t index = TLFindNoteEffect(analysis, type);
  if (index < 0) {
    return AppendEffect(analysis, type, mode, amount, secondAmount);
  }
  // Reached only when an entry of the type exists, so it blocks accumulation. A first entry on a
  // percussive analysis is still stored, and TLApplyNoteEffectList then skips it.
  if (SkippedWhenPercussive(type) && IsPercussive(analysis)) {
    return false;
  }
  TLNoteEffect& entry = analysis->effects[index];
  switch (type) {
    case kTLEffectVibrato:
      // Only the depth accumulates; the stored rate and mode stay as they were first set. A depth
      // of 0.15 with -0.05 added stays as 0.10, while adding -0.15 removes the entry, as does any
      // sum that turns negative.
      entry.amount += amount;
      if (entry.amount < kEffectVanishes) {
        TLDeleteNoteEffectAt(analysis, index);
      }
      return true;
    case kTLEffectPitchCorrect:
    case kTLEffectSnapToScale:
      // The newest mode wins and moves to the end of the list.
      TLDeleteNoteEffectAt(analysis, index);
      // The deletion has just freed a slot, so this append cannot fail for lack of room.
      return AppendEffect(analysis, type, mode, amount, secondAmount);
    default:
      entry.amount += amount;
      // Amounts of opposite sign cancel: 300 and -300 remove the entry. The clamps below sit in
      // the else branches because after a deletion `entry` refers to the slot that a following
      // effect may have moved into.
      if (std::fabs(entry.amount) < kEffectVanishes) {
        TLDeleteNoteEffectAt(analysis, index);
      } else if (type == kTLEffectGate) {
        // A gate of 6 with 3 added would be 9 and is held at 7.
        entry.amount = std::clamp(entry.amount, kGateLowest, kGateHighest);
      } else if (type == kTLEffectPan) {
        entry.amount = std::clamp(entry.amount, -kPanEffectLimit, kPanEffectLimit);
      }
      return true;
  }
}

// ---- Pitch curves -------------------------------------------------------------------------------

double GlideUpCurve(double seconds, double durationSeconds, double fundamentalHz, double amount,
                    double secondAmount) {
  // An amount of 0 asks for a default rate that climbs 2 pitch steps over the whole note: 0.5 s
  // gives a rate of 4 per second. A note without duration gets rate 0 instead of a division by
  // zero.
  double rate = amount;
  if (rate == 0.0) {
    rate = durationSeconds > 0.0 ? 2.0 / durationSeconds : 0.0;
  }
  return PitchToFrequencyDouble(CurvePitch(fundamentalHz) + rate * seconds, 440.0);
}

double GlideDownCurve(double seconds, double durationSeconds, double fundamentalHz, double amount,
                      double secondAmount) {
  // Same default as in GlideUpCurve; only the sign below differs.
  double rate = amount;
  if (rate == 0.0) {
    rate = durationSeconds > 0.0 ? 2.0 / durationSeconds : 0.0;
  }
  return PitchToFrequencyDouble(CurvePitch(fundamentalHz) - rate * seconds, 440.0);
}

double VibratoCurve(double seconds, double durationSeconds, double fundamentalHz, double amount,
                    double secondAmount) {
  // Zero selects the defaults, 7 cycles per second here and a depth of 0.15 pitch steps below.
  const double rate = secondAmount == 0.0 ? 7.0 : secondAmount;
  const double depth = amount == 0.0 ? 0.15 : amount;
  // The swing is centred slightly below the note's pitch. A depth of 0.15 shifts the centre by
  // -0.04, so the pitch moves between -0.19 and +0.11 around the original.
  const double pitch = CurvePitch(fundamentalHz) + depth / -3.75 + std::sin(kTwoPi * rate * seconds) * depth;
  return PitchToFrequencyDouble(pitch, 440.0);
}

void TLApplyPitchCurve(TLNoteAnalysis* analysis, TLPitchCurve curve, int32_t frameStep,
                       double secondsPerFrame, float amount, float secondAmount) {
  if (analysis == nullptr || curve == nullptr || analysis->fundamental == nullptr) {
    return;
  }
  // A step below 1 would keep the frame loop from advancing.
  const int32_t step = frameStep < 1 ? 1 : frameStep;
  const double duration = (analysis->endFrame - analysis->firstFrame) * secondsPerFrame;
  // Vibrato is recognised by the function's address, so a wrapper around VibratoCurve would lose
  // the level scaling below.
  const bool vibrato = curve == VibratoCurve;
  // A quarter period of the vibrato, in frames.
  int32_t halfWidth = 1;
  if (vibrato && secondAmount != 0.0f && secondsPerFrame > 0.0) {
    // At 5 cycles per second and 0.01 s per frame this is 5 frames, which makes an averaging
    // window of 11.
    halfWidth = std::max(1, static_cast<int32_t>(std::lround(0.25 / secondAmount / secondsPerFrame)));
  }
  double seconds = 0.0;
  // Time runs from 0 at the note's first frame and advances in the loop header, so it stays in
  // step with the frames even when one is skipped by `continue`.
  for (int32_t frame = analysis->firstFrame; frame < analysis->endFrame;
       frame += step, seconds += step * secondsPerFrame) {
    const float fundamental = NoteFrequencyAt(analysis, frame);
    if (fundamental == 0.0f) {
      continue;
    }
    double passed = amount;
    if (vibrato) {
      // A quiet passage gets a shallower vibrato: a mean level of 1024 passes a quarter of the
      // depth, and 4096 or more passes all of it.
      passed = amount * std::min(1.0, LocalMeanLevel(analysis, frame, halfWidth) / kFullVibratoLevel);
    }
    const double value = curve(seconds, duration, fundamental, passed, secondAmount);
    // NaN fails every comparison and would pass through the clamp unchanged, so a value that is
    // not finite is replaced by the lowest note first.
    const double clamped =
        std::clamp(std::isfinite(value) ? value : kTLLowestNoteHz, kTLLowestNoteHz, kTLHighestNoteHz);
    TLSetNoteFrequency(analysis, frame, static_cast<float>(clamped), 1);
  }
}

// ---- Applying the list --------------------------------------------------------------------------

void TLApplyNoteEffectList(TLNoteAnalysis* analysis, uint8_t pitchOnly, int32_t frameStep, bool* changed,
                           double secondsPerFrame, double divisor) {
  if (analysis == nullptr || analysis->effectCount == 0) {
    return;
  }
  const bool percussive = IsPercussive(analysis);
  const int32_t step = frameStep < 1 ? 1 : frameStep;

  // The phase source: the analysis as it was before the pitch effects.
  TLNoteAnalysis* phaseSource = nullptr;
  // The copy must be taken before the loop, which edits the analysis in place, and is made only
  // when a rephasing can follow. Requiring `changed` here is also what allows the write through it
  // at the end without another null test.
  if (changed != nullptr && pitchOnly == 0 && !percussive && TLHasPitchEffect(analysis)) {
    // A failed clone may leave a partly built object. It is released and deleted, and the effects
    // are then applied without the rephasing.
    if (!TLCloneNoteAnalysis(analysis, &phaseSource, false, false) && phaseSource != nullptr) {
      TLReleaseNoteAnalysis(phaseSource);
      delete phaseSource;
      phaseSource = nullptr;
    }
  }

  bool pitchChanged = false;
  const int32_t count = std::min<int32_t>(analysis->effectCount, kTLMaxNoteEffects);
  for (int32_t index = 0; index < count; ++index) {
    // The entry is copied, so the values used in this pass do not depend on what the called
    // functions do to the analysis.
    const TLNoteEffect effect = analysis->effects[index];
    if (pitchOnly != 0 && !IsPitchEffectType(effect.type)) {
      continue;
    }
    if (percussive && SkippedWhenPercussive(effect.type)) {
      continue;
    }
    switch (effect.type) {
      case kTLEffectVibrato:
        TLApplyPitchCurve(analysis, VibratoCurve, step, secondsPerFrame, effect.amount, effect.secondAmount);
        pitchChanged = true;
        break;
      case kTLEffectPitchCorrect: {
        if (effect.mode == 0) {
          // The call stands left of `||` on purpose: with the operands swapped, an earlier pitch
          // change would short-circuit it and the effect would not be applied.
          pitchChanged = TLSetNotePitch(analysis, 0, step, 0.0f, 0.0f) || pitchChanged;
          break;
        }
        if (effect.mode != 1 && effect.mode != 2) {
          break;
        }
        const float mean = TLMeasureMeanFrequency(analysis, step, -1, -1, 0);
        if (!(mean > 0.0f)) {
          break;
        }
        // The note nearest to the mean, tuned to A = 440 Hz: a mean of 445 Hz gives a target of
        // 440 Hz.
        const double target = NoteNumberToFrequency(NearestNoteNumber(mean, 440.0), 440.0);
        if (effect.mode == 2) {
          pitchChanged = TLSetNotePitch(analysis, 0, step, static_cast<float>(target), 0.0f) || pitchChanged;
        } else {
          // Mode 1 hands over the natural logarithm of target / mean instead of the target itself:
          // 440 against 445 Hz gives about -0.0113.
          const auto ratio = static_cast<float>(std::log(target) - std::log(static_cast<double>(mean)));
          pitchChanged = TLSetNotePitch(analysis, 0, step, 0.0f, ratio) || pitchChanged;
        }
        break;
      }
      case kTLEffectSlide:
        // Mode 1 slides up and mode 0 down; an entry with another mode is passed over and does not
        // count as a pitch change.
        if (effect.mode == 1 || effect.mode == 0) {
          TLApplyPitchCurve(analysis, effect.mode == 1 ? GlideUpCurve : GlideDownCurve, step, secondsPerFrame,
                            effect.amount, effect.secondAmount);
          pitchChanged = true;
        }
        break;
      case kTLEffectVolume:
        // The mode carries the direction: amount 3 is applied as 3 with a nonzero mode and as -3
        // with mode 0. Pan below uses the same rule.
        TLApplyNoteGain(analysis, step, effect.mode != 0 ? effect.amount : -effect.amount);
        break;
      case kTLEffectPan: {
        // A stored entry may hold any amount (the add rules clamp only what they add): clamped
        // here, so the conversion stays defined and the pan moves the entry's way.
        const float amount =
            std::isfinite(effect.amount) ? std::clamp(effect.amount, -65534.0f, 65534.0f) : 0.0f;
        // The conversion truncates toward zero, so 12.7 and -12.7 become 12 and -12.
        const auto offset = static_cast<int32_t>(amount);
        TLShiftNotePan(analysis, effect.mode != 0 ? offset : -offset, step);
        break;
      }
      case kTLEffectStereo:
        TLApplyNoteStereoEffect(analysis, effect.amount, static_cast<float>(secondsPerFrame));
        break;
      case kTLEffectTranspose:
        TLTransposePreEditFundamental(analysis, effect.amount);
        break;
      case kTLEffectSnapToScale:
        pitchChanged =
            TLSetNotePitch(analysis, static_cast<uint16_t>(effect.mode), step, 0.0f, 0.0f) || pitchChanged;
        break;
      default:
        break;
    }
  }

  // Rephasing runs once, after the whole list, and so covers the combined result of the pitch
  // effects. `changed` is only ever set to true, so the caller has to initialise it, and it is
  // left alone when no phase source exists.
  if (phaseSource != nullptr) {
    if (pitchChanged) {
      TLRephaseNoteAnalysis(analysis, 1, phaseSource, nullptr, -1, secondsPerFrame,
                            divisor != 0.0 ? secondsPerFrame / divisor : 0.0, 0.0);
      *changed = true;
    }
    // The clone is freed whether or not the pitch changed: first what it holds, then the object
    // itself.
    TLReleaseNoteAnalysis(phaseSource);
    delete phaseSource;
  }
}

// Returns a new analysis that the caller owns and must free with TLReleaseNoteAnalysis followed by
// delete, or null when cloning fails. The source is not modified.
TLNoteAnalysis* TLCloneWithPitchEffects(const TLNoteAnalysis* analysis, double secondsPerFrame) {
  TLNoteAnalysis* copy = nullptr;
  if (!TLCloneNoteAnalysis(analysis, &copy, false, false)) {
    if (copy != nullptr) {
      TLReleaseNoteAnalysis(copy);
      delete copy;
    }
    return nullptr;
  }
  // Pitch effects only, on every frame. The null `changed` means no phase source is made, so the
  // copy gets the new frequencies without a rephasing.
  TLApplyNoteEffectList(copy, 1, 1, nullptr, secondsPerFrame, 0.0);
  return copy;
}
