// Sweeping a chord list for runs of overlapping chords and handing out those large enough to
// voice together, sorted by pitch.
#include "rhythm/overlap_groups.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "rhythm/current_track.h"

namespace {

constexpr uint32_t kVoicesPerStaff = 4;

float HalfFrame() {
  const TLTrack* track = RhythmCurrentTrack();
  return track == nullptr ? 0.0f : static_cast<float>(track->framePeriod * 0.5);
}

// The sweep's window: its chords in the order they joined, and its reference chord, the
// latest-starting one in start mode and the earliest-ending one in end mode (the first to join
// of equals). The chords are also kept ranked for the reference, so a window of many chords
// finds and drops it without a walk over them all; while a chord's time is not a number, the
// reference is found by that walk.
class SweepWindow {
 public:
  explicit SweepWindow(bool byStart) : m_byStart(byStart), m_ranked(Ranking{byStart}) {}

  bool empty() const { return m_chords.empty(); }
  size_t size() const { return m_chords.size(); }
  const std::map<uint64_t, RhythmChord*>& Chords() const { return m_chords; }

  void Add(RhythmChord* chord) {
    const uint64_t joined = m_joined++;
    m_chords.emplace(joined, chord);
    const float time = TimeOf(*chord);
    if (std::isnan(time)) {
      ++m_unranked;
    } else {
      m_ranked.insert({time, joined});
    }
  }

  RhythmChord* Reference() const { return m_chords.at(ReferenceKey()); }

  void DropReference() {
    const uint64_t joined = ReferenceKey();
    const float time = TimeOf(*m_chords.at(joined));
    if (std::isnan(time)) {
      --m_unranked;
    } else {
      m_ranked.erase({time, joined});
    }
    m_chords.erase(joined);
  }

 private:
  struct Ranking {
    bool byStart;
    bool operator()(const std::pair<float, uint64_t>& a, const std::pair<float, uint64_t>& b) const {
      if (a.first != b.first) return byStart ? a.first > b.first : a.first < b.first;
      return a.second < b.second;
    }
  };

  float TimeOf(const RhythmChord& chord) const { return m_byStart ? chord.Start() : chord.End(); }

  uint64_t ReferenceKey() const {
    if (m_unranked == 0) return m_ranked.begin()->second;
    auto best = m_chords.begin();
    for (auto at = std::next(best); at != m_chords.end(); ++at) {
      if (m_byStart ? at->second->Start() > best->second->Start() : at->second->End() < best->second->End())
        best = at;
    }
    return best->first;
  }

  bool m_byStart;
  std::map<uint64_t, RhythmChord*> m_chords;
  std::set<std::pair<float, uint64_t>, Ranking> m_ranked;
  size_t m_unranked = 0;
  uint64_t m_joined = 0;
};

bool JoinsWindow(const RhythmChord& reference, const RhythmChord& next, bool byStart, float halfFrame) {
  return byStart ? reference.Start() < next.End() : next.Start() < reference.End() - halfFrame;
}

}  // namespace

uint8_t ChordHighestPitch(const RhythmChord& chord) {
  const TLNote* note = RhythmNote(chord.PitchExtremes().first);
  return note == nullptr ? chord.Pitch() : RoundedPitch(*note);
}

uint8_t ChordLowestPitch(const RhythmChord& chord) {
  const TLNote* note = RhythmNote(chord.PitchExtremes().second);
  return note == nullptr ? chord.Pitch() : RoundedPitch(*note);
}

void SortClusterByPitch(ChordCluster& cluster) {
  std::stable_sort(cluster.begin(), cluster.end(),
                   [](const RhythmChord* a, const RhythmChord* b) { return a->Pitch() > b->Pitch(); });
}

CTolerantFloat CollectOverlapGroups(uint32_t minimumSize, const ChordSequence& chords, size_t& position,
                                    const TranscriptionStyle& style, bool byStart,
                                    std::vector<ChordCluster>& groups, uint8_t& highestPitch,
                                    uint8_t& lowestPitch) {
  highestPitch = 0;
  lowestPitch = 255;
  float latestEnd = -1.0f;
  const float halfFrame = HalfFrame();
  const size_t resetAbove = kVoicesPerStaff * RhythmStaffCount();
  SweepWindow window(byStart);
  bool grew = false;
  bool produced = false;
  for (;;) {
    while (position < chords.size()) {
      RhythmChord* next = chords[position];
      if (next->Voice() == kVoiceReset) {
        ++position;
        continue;
      }
      if (!window.empty() && !JoinsWindow(*window.Reference(), *next, byStart, halfFrame)) break;
      window.Add(next);
      latestEnd = std::max(latestEnd, next->End());
      highestPitch = std::max(highestPitch, ChordHighestPitch(*next));
      lowestPitch = std::min(lowestPitch, ChordLowestPitch(*next));
      grew = true;
      ++position;
    }
    if (grew) {
      grew = false;
      if (window.size() > resetAbove) {
        for (const auto& [joined, chord] : window.Chords()) chord->ResetNotation();
      } else if (window.size() >= minimumSize) {
        ChordCluster cluster;
        for (const auto& [joined, chord] : window.Chords()) {
          if (chord->Voice() != kVoiceReset) cluster.push_back(chord);
        }
        if (cluster.size() >= minimumSize) {
          SortClusterByPitch(cluster);
          groups.push_back(std::move(cluster));
          produced = true;
          if (style.groupingMethod == 2) minimumSize = 1;
        }
      }
    }
    if (window.empty()) break;  // only when the list was empty from the position on
    window.DropReference();
    if (window.empty() && (produced || position >= chords.size())) break;
  }
  return CTolerantFloat(byStart ? -1.0f : latestEnd);
}
