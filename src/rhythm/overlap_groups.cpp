// Sweeping a chord list for runs of overlapping chords and handing out those large enough to
// voice together, sorted by pitch.
#include "rhythm/overlap_groups.h"

#include <algorithm>

#include "rhythm/current_track.h"

namespace {

constexpr uint32_t kVoicesPerStaff = 4;

float HalfFrame() {
  const TLTrack* track = RhythmCurrentTrack();
  return track == nullptr ? 0.0f : static_cast<float>(track->framePeriod * 0.5);
}

// The window's reference chord: the earliest-ending one in start mode, the latest-starting one in
// end mode (the first of equals).
size_t ReferenceChord(const ChordCluster& window, bool byStart) {
  size_t best = 0;
  for (size_t i = 1; i < window.size(); ++i) {
    if (byStart ? window[i]->Start() > window[best]->Start() : window[i]->End() < window[best]->End())
      best = i;
  }
  return best;
}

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
  ChordCluster window;
  bool grew = false;
  bool produced = false;
  for (;;) {
    while (position < chords.size()) {
      RhythmChord* next = chords[position];
      if (next->Voice() == kVoiceReset) {
        ++position;
        continue;
      }
      if (!window.empty() &&
          !JoinsWindow(*window[ReferenceChord(window, byStart)], *next, byStart, halfFrame))
        break;
      window.push_back(next);
      latestEnd = std::max(latestEnd, next->End());
      highestPitch = std::max(highestPitch, ChordHighestPitch(*next));
      lowestPitch = std::min(lowestPitch, ChordLowestPitch(*next));
      grew = true;
      ++position;
    }
    if (grew) {
      grew = false;
      if (window.size() > resetAbove) {
        for (RhythmChord* chord : window) chord->ResetNotation();
      } else if (window.size() >= minimumSize) {
        ChordCluster cluster;
        for (RhythmChord* chord : window) {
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
    window.erase(window.begin() + static_cast<std::ptrdiff_t>(ReferenceChord(window, byStart)));
    if (window.empty() && (produced || position >= chords.size())) break;
  }
  return CTolerantFloat(byStart ? -1.0f : latestEnd);
}
