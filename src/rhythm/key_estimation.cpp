// Estimating the song's key from a pitch-class histogram against major and relative minor
// scales, and each track's key from its interval.
#include "rhythm/key_estimation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "song/key_signature.h"
#include "song/note_analysis.h"
#include "song/note_helpers.h"
#include "song/song_globals.h"

namespace {

constexpr int kMajorScale[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kMinorScale[7] = {0, 2, 3, 5, 7, 8, 11};
// Degree weights from the tonic, semitones 0..11.
constexpr int kMajorDegreeWeight[12] = {4, 0, 2, 0, 2, 1, 0, 3, 0, 1, 0, 3};
constexpr int kMinorDegreeWeight[12] = {4, 0, 2, 2, 0, 1, 0, 3, 1, 0, 0, 3};

int Mod12(int x) { return ((x % 12) + 12) % 12; }

bool InScale(const int (&scale)[7], int tonic, int pitchClass) {
  for (int degree : scale) {
    if (Mod12(tonic + degree) == pitchClass) return true;
  }
  return false;
}

int KeyOf(int m) { return m > 5 ? m - 12 : m; }

struct Candidate {
  int m;
  double score;
};

// Marks the notes that share a chord with another note: a note linked to an earlier note that
// heads its own chord, and that head.
std::vector<uint8_t> NotesWithChordMates(const TLNoteList& list) {
  std::vector<uint8_t> mated(list.count, 0);
  for (uint32_t n = 0; n < list.count; ++n) {
    const float link = list.notes[n].chordLink;
    if (!(link >= 0.0f && link < static_cast<float>(n))) continue;
    const auto head = static_cast<uint32_t>(link);
    if (static_cast<float>(head) != link || list.notes[head].chordLink != link) continue;
    mated[n] = 1;
    mated[head] = 1;
  }
  return mated;
}

void CountTrack(uint32_t t, double windowStart, double windowEnd, std::array<double, 12>& bins) {
  const TLTrack& track = g_TLTracks[t];
  const TLNoteList& list = track.lists[0];
  if (list.notes == nullptr) return;
  const uint32_t limit = windowEnd < 0.0 ? 50u : (1u << 30);
  const uint32_t count = std::min(list.count, limit);
  const std::vector<uint8_t> mated = NotesWithChordMates(list);
  for (uint32_t n = 0; n < count; ++n) {
    const TLNote& note = list.notes[n];
    // A note counts with its own span, not its chord's (the latest start and earliest end of
    // the chord). The rhythm end of a lone note is its own end as the legato trimming left it;
    // in a chord it is the chord's, so there the shown end is the note's own.
    const float ownEnd = mated[n] != 0 ? note.end : note.chordEnd;
    if (windowEnd >= 0.0 && note.start > windowEnd) break;
    if (windowStart >= 0.0 && note.end < windowStart) continue;
    if (!NotePassesLevelFilter(&note, static_cast<int32_t>(t), -1.0f) || NoteIsPercussive(&note)) {
      continue;
    }
    double weight = 1.0;
    const TLNoteAnalysis* analysis = note.partCount > 0 ? note.parts[0].analysis : nullptr;
    if (analysis != nullptr && (track.flags & 0x10) == 0 && (analysis->flags & 0x10) != 0) {
      const double duration = std::clamp<double>(ownEnd - note.start, 0.0, 0.5);
      weight = duration * std::max(1, note.parts[0].level);
    }
    const float rounded = note.parts[0].pitch + 0.5f;
    if (!(rounded > -32768.0f && rounded < 32768.0f)) continue;  // no usable pitch
    const auto number = static_cast<uint8_t>(static_cast<int32_t>(rounded));
    bins[number % 12] += weight;
  }
}

}  // namespace

int8_t EstimateSongKey(uint16_t* masks, int32_t track, int32_t* tonic, int32_t* major, double windowStart,
                       double windowEnd) {
  std::array<double, 12> bins{};
  for (uint32_t t = 0; t < g_TLTrackCount && t < TLMaxTracks(); ++t) {
    if ((g_TLTracks[t].flags & 0x80) != 0) continue;
    if (track != -1 && static_cast<int32_t>(t) != track) continue;
    CountTrack(t, windowStart, windowEnd, bins);
  }

  // Present classes: the strongest, above 2 % of the total, at most seven. One note of a class
  // in a short tune counts, though quieter and shorter than the rest: a B natural among C, D, E,
  // F and G is what tells C major from F major.
  std::array<int, 12> order;
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return bins[a] > bins[b]; });
  const double total = std::accumulate(bins.begin(), bins.end(), 0.0);
  const double threshold = total * 0.02;
  int present = 0;
  while (present < 12 && present < 7 && bins[order[present]] > threshold) ++present;

  if (masks != nullptr) masks[0] = masks[1] = 0;
  int resultKey = 0;
  bool resultMajor = true;
  if (present > 0) {
    std::vector<Candidate> majors;
    std::vector<Candidate> minors;
    int n = present;
    for (;;) {
      majors.clear();
      minors.clear();
      for (int m = 0; m < 12; ++m) {
        const int t = Mod12(7 * m);
        bool isMajor = true;
        bool isMinor = true;
        for (int i = 0; i < n; ++i) {
          isMajor = isMajor && InScale(kMajorScale, t, order[i]);
          isMinor = isMinor && InScale(kMinorScale, t + 9, order[i]);
        }
        if (isMajor) majors.push_back({m, 0.0});
        if (isMinor) minors.push_back({m, 0.0});
      }
      if (!majors.empty() || !minors.empty() || n <= 1) break;
      --n;
    }
    const auto weightOf = [&](int pitchClass) {
      for (int i = 0; i < n; ++i) {
        if (order[i] == pitchClass) return bins[pitchClass];
      }
      return -1.0;  // not present
    };
    for (const Candidate& c : majors) {
      const int t = Mod12(7 * c.m);
      const double relative = weightOf(Mod12(t + 9));
      if (relative < 0.0) break;
      const bool listed =
          std::any_of(minors.begin(), minors.end(), [&](const Candidate& x) { return x.m == c.m; });
      if (relative > std::max(weightOf(t), 0.0) && !listed) minors.push_back({c.m, 0.0});
    }
    std::sort(minors.begin(), minors.end(), [](const Candidate& a, const Candidate& b) { return a.m < b.m; });
    for (Candidate& c : majors) {
      const int t = Mod12(7 * c.m);
      for (int i = 0; i < n; ++i) c.score += bins[order[i]] * kMajorDegreeWeight[Mod12(order[i] - t)];
    }
    for (Candidate& c : minors) {
      const int r = Mod12(7 * c.m + 9);
      for (int i = 0; i < n; ++i) c.score += bins[order[i]] * kMinorDegreeWeight[Mod12(order[i] - r)];
    }
    double best = 0.0;
    for (const Candidate& c : majors) {
      const int key = KeyOf(c.m);
      if (c.score > best || (c.score == best && (std::abs(key) < std::abs(resultKey) ||
                                                 (std::abs(key) == std::abs(resultKey) && key >= 0)))) {
        best = c.score;
        resultKey = key;
      }
    }
    for (const Candidate& c : minors) {
      const int key = KeyOf(c.m);
      if (c.score > best ||
          (c.score == best && (std::abs(key) < std::abs(resultKey) ||
                               (std::abs(key) == std::abs(resultKey) && resultKey < 0 && key >= 0)))) {
        best = c.score;
        resultKey = key;
        resultMajor = false;
      }
    }
    if (masks != nullptr) {
      const double limit = best * 2.0 / 3.0;
      for (const Candidate& c : majors) {
        if (c.score > limit) masks[0] |= static_cast<uint16_t>(1u << (KeyOf(c.m) + 6));
      }
      for (const Candidate& c : minors) {
        if (c.score > limit) masks[1] |= static_cast<uint16_t>(1u << (KeyOf(c.m) + 6));
      }
    }
  }
  if (tonic != nullptr) *tonic = Mod12(7 * resultKey + 3 * (resultMajor ? 1 : 0) + 57);
  if (major != nullptr) *major = resultMajor ? 1 : 0;
  return static_cast<int8_t>(resultKey);
}

void EstimateTrackKeys(const int8_t* intervals, int8_t* keys, int32_t track, double windowStart,
                       double windowEnd) {
  if (keys == nullptr) return;
  const int8_t songKey = EstimateSongKey(nullptr, -1, nullptr, nullptr, windowStart, windowEnd);
  if (track != -1) {
    if (track < 0 || static_cast<uint32_t>(track) >= TLMaxTracks()) return;
    keys[0] = static_cast<int8_t>(
        TransposeKeySignature(songKey, intervals != nullptr ? intervals[track] : 0, false));
    return;
  }
  for (uint32_t t = 0; t < g_TLTrackCount && t < TLMaxTracks(); ++t) {
    if ((g_TLTracks[t].flags & 0x80) != 0) continue;
    keys[t] =
        static_cast<int8_t>(TransposeKeySignature(songKey, intervals != nullptr ? intervals[t] : 0, false));
  }
}
