// Bar voice timing.
#include "score/walk/voice_timing.h"

#include <algorithm>

namespace {

uint8_t g_voiceActive[4] = {};

bool IsPowerOfTwoCount(int32_t count) {
  for (int32_t p = 2; p <= 256; p *= 2) {
    if (count == p) return true;
  }
  return false;
}

}  // namespace

void AlignVoiceTimes(int32_t times[4], const int32_t chordLengths[4], const int32_t restLengths[4],
                     int32_t extra[4]) {
  if (std::all_of(times, times + 4, [](int32_t t) { return t <= 0; }))
    std::fill(g_voiceActive, g_voiceActive + 4, 0);
  uint8_t before[4];
  std::copy(g_voiceActive, g_voiceActive + 4, before);

  // The time of the sounding voices: the latest active voice that begins a chord here, else the
  // latest of all (voice 0 counted from 0).
  int32_t target = 0;
  for (int v = 0; v < 4; ++v) {
    if (chordLengths[v] > 0 && before[v] != 0 && (v != 0 || times[0] >= 0))
      target = std::max(target, times[v]);
  }
  if (target == 0) {
    target = std::max(times[0], 0);
    for (int v = 1; v < 4; ++v) target = std::max(target, times[v]);
  }

  for (int v = 0; v < 4; ++v) {
    if ((chordLengths[v] == 0 && restLengths[v] == 0) || before[v] != 0) continue;
    bool otherActive = false;
    for (int w = 0; w < 4; ++w) otherActive = otherActive || (w != v && before[w] != 0);
    if (!otherActive) continue;
    times[v] = target;
    if (extra != nullptr && extra[v] < 0) extra[v] = 0;
  }

  // New flags: a voice is active while it sounds or rests; an idle voice that has run past an
  // active one stays marked (set at the end, so such late marks do not count for later voices).
  bool lateMark[4] = {};
  for (int v = 0; v < 4; ++v) {
    if (chordLengths[v] > 0 || restLengths[v] > 0) {
      g_voiceActive[v] = 1;
      continue;
    }
    g_voiceActive[v] = 0;
    for (int w = 0; w < 4 && !lateMark[v]; ++w) {
      if (w == v) continue;
      const bool active = w < v ? g_voiceActive[w] != 0 : before[w] != 0;
      lateMark[v] = active && times[v] > times[w];
    }
  }
  for (int v = 0; v < 4; ++v) {
    if (lateMark[v]) g_voiceActive[v] = 1;
  }
}

void SnapVoiceTimes(int32_t times[4], int32_t barLength) {
  if (std::any_of(times, times + 4, [barLength](int32_t t) { return t > barLength; })) return;
  int full = -1;
  if (times[0] == barLength) {
    full = 0;
  } else if (times[1] == barLength) {
    full = 1;
  }
  if (full < 0) return;
  for (int v = 0; v < 4; ++v) {
    if (v != full && times[v] > 0) times[v] = barLength;
  }
}

int32_t TupletScaledValue(int32_t count, int32_t written) {
  if (IsPowerOfTwoCount(count)) return written * 3 / 2;
  int32_t power = 1;
  while (power * 2 < count && power < 128) power *= 2;
  if (count <= 1) return written;  // not a tuplet: nothing to scale
  return static_cast<int32_t>(static_cast<int64_t>(written) * power / count);
}

void VoiceActivityFlags(uint8_t flags[4]) { std::copy(g_voiceActive, g_voiceActive + 4, flags); }

void ResetVoiceTimingForTests() { std::fill(g_voiceActive, g_voiceActive + 4, 0); }
