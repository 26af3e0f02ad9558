// Per-bar voice grouping: revoicing clusters of simultaneous chords from the voice order
// tables and placing the single chords between them.
#include "rhythm/voice_grouping.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "rhythm/bar_grid_status.h"
#include "rhythm/current_track.h"
#include "rhythm/track_bars.h"
#include "song/note_helpers.h"

namespace {

// Serves as a sentinel as well as a bound: a cost equal to it means that no neighbouring voice
// continues the chord, and the search for the cheapest voice starts from it, so such a cost cannot
// win.
constexpr float kNoContinuation = 10000.0f;
// Stands for "no previous chord"; test for it before doing pitch arithmetic, since 255 would
// otherwise pass for a very high note.
constexpr uint8_t kUnknownPitch = 255;

// Tolerance for comparing times that come from frames; without a current track it is 0 and the
// comparisons become exact.
float HalfFrame() {
  const TLTrack* track = RhythmCurrentTrack();
  return track == nullptr ? 0.0f : static_cast<float>(track->framePeriod * 0.5);
}

CTimeSignature CurrentMetre() {
  const TLTrack* track = RhythmCurrentTrack();
  return track == nullptr ? CTimeSignature(4, 4) : TrackTimeSignature(*track);
}

// One beat as a fraction of the bar, 0.25 in 4/4, to be compared with gaps that were divided by
// the bar length. The max keeps the divisor at 1 or more.
float BeatShare() { return 1.0f / static_cast<float>(std::max(1, CurrentMetre().BeatsPerBar())); }

// Reads the bar number that range preparation left in the first notation part, so it is valid only
// after that step. The chord's first member speaks for the whole chord.
uint32_t ScratchBar(const RhythmChord& chord) {
  const TLNote* note = RhythmNote(chord.FirstMember());
  return note == nullptr ? 0 : note->notation[0].bar;
}

// Measured in the bar of the cluster's first chord. Callers that divide by a bar length check that
// it is above 0 first.
float ClusterBarLength(const ChordCluster& cluster) {
  if (cluster.empty()) return 0.0f;
  return GroupBarLength(cluster, ScratchBar(*cluster.front())).Value();
}

bool LowerVoice(uint8_t voice) { return voice >= 4 && voice <= 7; }

// What one voicing of the range works with.
struct GroupingContext {
  // A reference, like style: the context must not outlive the call that built it.
  const RhythmNoteSet& notes;  // N: the range's notes by start
  NotesByEnd notesByEnd;       // the range's shown notes by end
  const TranscriptionStyle& style;
  CTimeSignature metre;
  bool finalPass;
};

// True as soon as one chord carries a voice from 4 to 7 or either cost function finds a
// continuation. The answer steers both the choice of table and the pruning limits.
bool TouchesLowerStaff(const ChordCluster& cluster, const GroupingContext& context) {
  const float bar = ClusterBarLength(cluster);
  for (const RhythmChord* chord : cluster) {
    if (LowerVoice(chord->Voice())) return true;
    if (PreviousVoiceCost(context.notesByEnd, *chord, kVoiceNone, bar, context.metre, context.style, false) !=
            kNoContinuation ||
        NextVoiceCost(context.notes, *chord, kVoiceNone, bar, context.metre, context.style, false, false) !=
            kNoContinuation) {
      return true;
    }
  }
  return false;
}

// Staff mode 0 gives the two-staff table unless the track has a single staff. Mode 2 depends on
// the cluster: two chords that don't touch the lower staff get the one-staff table, three chords
// get the two-staff one. Other modes get the one-staff table.
VoicePatternTable TableFor(const ChordCluster& cluster, bool touchesLower, const TranscriptionStyle& style) {
  const uint8_t mode = style.staffMode;
  const bool oneStaff =
      RhythmStaffCount() == 1 || (mode != 0 && (mode != 2 || (cluster.size() < 3 && !touchesLower)));
  return oneStaff ? VoicePatternTable::kOneStaffPlain : VoicePatternTable::kTwoStaffPlain;
}

// Largest cluster for which a row is looked up; callers treat a larger one as having no row.
uint32_t TableLimit(VoicePatternTable table) {
  return table == VoicePatternTable::kOneStaffPlain || table == VoicePatternTable::kOneStaffCrossing ? 4 : 8;
}

// The corrections of a chosen row against the voices the chords already carry.
void CorrectCodes(std::vector<uint8_t>& codes, const ChordCluster& cluster) {
  auto is = [&](std::initializer_list<uint8_t> row) {
    return codes.size() == row.size() && std::equal(row.begin(), row.end(), codes.begin());
  };
  // Lowers a code only if the chord doesn't already carry that voice, so a second voice set by an
  // earlier pass survives the correction.
  auto lower = [&](size_t i, uint8_t from, uint8_t to) {
    if (codes[i] == from && cluster[i]->Voice() != from) codes[i] = to;
  };
  const std::vector<uint8_t> original = codes;
  switch (codes.size()) {
    case 1:
      lower(0, 1, 0);
      lower(0, 5, 4);
      break;
    case 2:
      // Two unvoiced chords coded {1, 5} end as {0, 4}: both tests apply and each staff starts
      // from its first voice. If the first chord already has voice 1, the result is {1, 4}.
      if (original[0] == 1 && (original[1] == 4 || original[1] == 5)) lower(0, 1, 0);
      if ((original[0] == 0 || original[0] == 1) && original[1] == 5) lower(1, 5, 4);
      break;
    case 3:
      if (is({0, 1, 5})) lower(2, 5, 4);
      if (is({1, 4, 5})) lower(0, 1, 0);
      break;
    case 4:
      if (is({0, 2, 1, 5})) lower(3, 5, 4);
      if (is({1, 4, 6, 5})) lower(0, 1, 0);
      break;
    default:
      break;
  }
}

// A row is a string with one digit per chord, so "0215" gives {0, 2, 1, 5}. A row of -1 or past
// the table gives an empty list, which callers take as "no voicing found".
std::vector<uint8_t> RowCodes(VoicePatternTable table, size_t n, int32_t row) {
  const std::vector<std::string_view> rows = VoicePatternRows(table, static_cast<uint32_t>(n));
  std::vector<uint8_t> codes;
  if (row < 0 || static_cast<size_t>(row) >= rows.size()) return codes;
  for (char digit : rows[static_cast<size_t>(row)]) codes.push_back(static_cast<uint8_t>(digit - '0'));
  return codes;
}

void ResetUnvoiced(const ChordCluster& cluster) {
  for (RhythmChord* chord : cluster) {
    if (chord->Voice() == kVoiceNone) chord->ResetNotation();
  }
}

bool AnyUnvoiced(const ChordCluster& cluster) {
  return std::any_of(cluster.begin(), cluster.end(),
                     [](const RhythmChord* chord) { return chord->Voice() == kVoiceNone; });
}

// Note sets of the chords of one or two clusters, by start and by end.
void GatherNotes(const std::vector<const ChordCluster*>& clusters, NotesByStart& byStart, NotesByEnd& byEnd) {
  for (const ChordCluster* cluster : clusters) {
    for (const RhythmChord* chord : *cluster) {
      for (uint32_t member : chord->Members()) {
        byStart.push_back(member);
        byEnd.push_back(member);
      }
    }
  }
  // Sorting has to come before unique, which drops only adjacent repeats; a chord that belongs to
  // two clusters adds its notes twice.
  SortNotesByStart(byStart);
  byStart.erase(std::unique(byStart.begin(), byStart.end()), byStart.end());
  SortNotesByEnd(byEnd);
  byEnd.erase(std::unique(byEnd.begin(), byEnd.end()), byEnd.end());
}

// One pass of the cluster grouping over `chords` with clusters of at least `size` chords.
void ClusterPass(const ChordSequence& chords, bool byStart, uint32_t size, bool lastPass,
                 const GroupingContext& context) {
  const TranscriptionStyle& style = context.style;
  const float halfFrame = HalfFrame();
  // The last voiced cluster, kept so that the next one can be voiced as its continuation. It
  // outlives one round of collecting, so continuation also works across rounds.
  ChordCluster carried;
  size_t position = 0;
  while (position < chords.size()) {
    std::vector<ChordCluster> clusters;
    uint8_t high = 0;
    uint8_t low = 0;
    // While a cluster is carried, even a single chord is collected, because it may continue the
    // carried one. The loop relies on this call to advance position.
    CollectOverlapGroups(carried.empty() ? size : 1, chords, position, style, byStart, clusters, high, low);
    for (ChordCluster& cluster : clusters) {
      // A carried cluster counts only for one of at most its own size: after three chords, a
      // cluster of four is voiced afresh. The last pass ignores continuation altogether.
      if (lastPass || carried.size() < cluster.size()) carried.clear();
      std::vector<bool> marked(cluster.size(), false);
      bool anyMarked = false;
      if (!carried.empty()) {
        const float bar = ClusterBarLength(cluster);
        for (size_t i = 0; i < cluster.size() && bar > 0.0f; ++i) {
          const RhythmChord& b = *cluster[i];
          for (const RhythmChord* a : carried) {
            const RhythmChord& earlier = a->Start() <= b.Start() ? *a : b;
            const float later = std::max(a->Start(), b.Start());
            // A chord continues the carried cluster if the gap is under a beat and it lies at most
            // 7 semitones above a carried chord. In a 4/4 bar of 2 s with a half frame of 0.01 s,
            // a gap of 0.4 s gives 0.205 and passes, while 0.5 s gives 0.255 and fails.
            // Overlapping chords give a negative gap and pass the time test; there is no limit
            // downwards.
            if ((later - earlier.End() + halfFrame) / bar < BeatShare() && a->Pitch() + 7 >= b.Pitch()) {
              marked[i] = true;
              anyMarked = true;
            }
          }
        }
        // Nothing continues, so the cluster stands on its own. If it was collected only because
        // the minimum had dropped to 1, it is left for a pass with a smaller size.
        if (!anyMarked) {
          carried.clear();
          if (cluster.size() < size) continue;
        }
      }
      // Must be found before pruning, which can remove the very chord that carries a lower voice.
      const bool touches = TouchesLowerStaff(cluster, context);
      ChordCluster full;
      std::vector<RhythmChord*> before = cluster;
      const int32_t pruned = PruneCluster(cluster, touches, style, full);
      if (pruned > 0) {
        // Pruning shifts positions, so the marks are rebuilt by looking up each remaining chord in
        // the order from before.
        std::vector<bool> kept;
        for (RhythmChord* chord : cluster) {
          kept.push_back(
              marked[static_cast<size_t>(std::find(before.begin(), before.end(), chord) - before.begin())]);
        }
        marked = kept;
      }
      // Nothing is left to voice, but the cluster still becomes the reference for the next one,
      // including any chords that pruning took out.
      if (!AnyUnvoiced(cluster)) {
        carried = full.empty() ? cluster : full;
        continue;
      }
      VoicePatternTable table = TableFor(cluster, touches, style);
      int32_t row = -1;
      if (cluster.size() <= TableLimit(table)) {
        NotesByStart starts;
        NotesByEnd ends;
        // The sets stay empty for a cluster that stands alone; a continuing one is weighed with
        // the notes of both clusters.
        if (anyMarked) GatherNotes({&carried, &cluster}, starts, ends);
        row = ChooseVoicePattern(cluster, ClusterBarLength(cluster), starts, ends, table, context.metre,
                                 style, pruned, context.finalPass);
      }
      std::vector<uint8_t> codes = RowCodes(table, cluster.size(), row);
      // The cluster was too large for the table or no row was chosen. Voices set earlier stay, and
      // the chain of carried clusters ends here.
      if (codes.empty()) {
        ResetUnvoiced(cluster);
        carried.clear();
        continue;
      }
      if (lastPass && (style.tidyMode == 0 || style.tidyMode == 2)) CorrectCodes(codes, cluster);
      for (size_t i = 0; i < cluster.size(); ++i) {
        // In a continuing cluster only the marked chords take their code; the rest wait for a
        // later pass. The exception below is a pair coded 0 and 1 with the second chord marked:
        // the first takes its 0 too, so the pair isn't left with only its second voice set.
        bool apply = !anyMarked || marked[i];
        if (anyMarked && i == 0 && cluster.size() == 2 && codes[0] == 0 && codes[1] == 1 && marked[1])
          apply = true;
        if (apply) cluster[i]->SetVoice(codes[i], true);
      }
      carried = full.empty() ? cluster : full;
    }
  }
}

// Bar groups of a chord sequence: runs of chords whose scratch bar lies within the bars the
// group's chords reach.
template <typename Visit>
void ForEachBarGroup(const ChordSequence& chords, Visit visit) {
  const float halfFrame = HalfFrame();
  const uint32_t last = LastBarIndex();
  size_t at = 0;
  while (at < chords.size()) {
    // The group's limit grows as chords are added: a chord that starts in bar 3 and ends well
    // inside bar 5 moves it to 5, so chords of bars 4 and 5 join. The first chord is in its own
    // bar by definition, so a group holds at least one chord and the loop advances.
    uint32_t bar = ScratchBar(*chords[at]);
    ChordSequence group;
    while (at < chords.size() && ScratchBar(*chords[at]) <= bar) {
      RhythmChord* chord = chords[at++];
      group.push_back(chord);
      while (bar < last && chord->End() - halfFrame > BarEndTime(bar)) ++bar;
    }
    visit(group);
  }
}

// Where a bar group uses voice 1 without voice 0, or 5 without 4, those chords lose their voice
// and get a staff code in its place, which keeps the staff that the voice implied. A first voice
// anywhere in the group leaves that staff as it is.
void PromoteLoneSecondVoices(const ChordSequence& chords) {
  ForEachBarGroup(chords, [](const ChordSequence& group) {
    for (uint8_t staff = 0; staff < 2; ++staff) {
      const uint8_t first = staff == 0 ? 0 : 4;
      const uint8_t second = staff == 0 ? 1 : 5;
      bool hasFirst = false;
      ChordSequence seconds;
      for (RhythmChord* chord : group) {
        const uint8_t voice = chord->Voice();
        if (voice == first) hasFirst = true;
        if (voice == second && !hasFirst) seconds.push_back(chord);
      }
      if (hasFirst) continue;
      for (RhythmChord* chord : seconds) {
        chord->SetStaffCode(staff == 0 ? kStaffForceUpper : kStaffForceLower);
        chord->SetVoice(kVoiceNone, false);
      }
    }
  });
}

void AssignVoicesByClusters(const ChordSequence& byStart, const GroupingContext& context) {
  // The stable sort keeps start order among chords that compare equal.
  ChordSequence byEnd = byStart;
  std::stable_sort(byEnd.begin(), byEnd.end(), RhythmChordByEndLatestFirst());
  // Large clusters come first, so that smaller ones are fitted around voices already set. Each
  // size runs over both orders before the next smaller size.
  for (uint32_t size : {4u, 3u, 2u}) {
    ClusterPass(byStart, false, size, false, context);
    ClusterPass(byEnd, true, size, false, context);
  }
  // Has to precede the final pass, which accepts single chords and so gives the chords cleared
  // here a new voice.
  PromoteLoneSecondVoices(byStart);
  ClusterPass(byStart, false, 1, true, context);
}

// The pitch-split grouping's memory of the last chord per voice code 0, 1, 4 and 5 in a round.
struct VoiceState {
  static constexpr std::array<uint8_t, 4> kCodes{0, 1, 4, 5};
  std::array<uint8_t, 4> pitch{};
  std::array<float, 4> end{};
  void Reset() {
    pitch.fill(kUnknownPitch);
    // A negative end marks a code that no chord has used in this round; the search for the nearest
    // voice skips it.
    end.fill(-1.0f);
  }
  // Keeps the chord that ends last for a code, and the first one noted if ends are equal. Codes 2,
  // 3, 6 and 7 are ignored.
  void Note(uint8_t code, const RhythmChord& chord) {
    for (size_t i = 0; i < kCodes.size(); ++i) {
      if (kCodes[i] == code && chord.End() > end[i]) {
        pitch[i] = chord.Pitch();
        end[i] = chord.End();
      }
    }
  }
};

// The line the single chords of a round follow.
struct LineReference {
  uint8_t high = 0;
  uint8_t low = 255;
  float end = 0.0f;
  uint8_t code = kVoiceNone;
  uint32_t bar = 0;
};

bool StartsBeforeEnd(const ChordSequence& chords, size_t at) {
  return at + 1 < chords.size() && chords[at + 1]->Start() < chords[at]->End();
}

// Decides whether the chord leaves the line and so ends the run of single chords. It also moves
// the line's bar forward when the chord passes the tests to the end, so call it once per chord, in
// order.
bool BreaksLine(const ChordSequence& chords, size_t at, LineReference& line,
                const TranscriptionStyle& style) {
  const RhythmChord& chord = *chords[at];
  if (line.code == kVoiceNone) return true;
  const float bar = GroupBarLength({chords[at]}, ScratchBar(chord)).Value();
  // The zero test comes first to protect the division. The distance counts both ways: in a 2 s bar
  // of 4/4, a start 0.5 s before or after the line's end breaks it.
  if (bar <= 0.0f || HalfFrame() + std::fabs(chord.Start() - line.end) / bar >= BeatShare()) return true;
  if (StartsBeforeEnd(chords, at)) return true;
  // With this tidy mode, a line on the first voice of a staff may leap and cross bars freely;
  // ChooseStaffByPitch deals with leaps instead.
  if (style.tidyMode == 0 && (line.code == 0 || line.code == 4)) return false;
  const int pitch = chord.Pitch();
  // A line whose last chord spans 60 to 64 accepts pitches from 53 to 71.
  if (pitch > line.high + 7 || (line.low >= 7 && pitch < line.low - 7)) return true;
  const uint32_t chordBar = ScratchBar(chord);
  // On entering a later bar, the line breaks if no chord there overlaps the one before it; it runs
  // on only if the bar has an overlap further along.
  if (chordBar > line.bar) {
    bool single = true;
    for (size_t i = at + 1; i < chords.size() && ScratchBar(*chords[i]) == chordBar; ++i) {
      if (chords[i]->Start() < chords[i - 1]->End()) {
        single = false;
        break;
      }
    }
    if (single) return true;
  }
  line.bar = chordBar;
  return false;
}

// The next chord counts as a hint only if it doesn't overlap the one after it; the last chord of
// the sequence has nothing to overlap and counts.
const RhythmChord* CountingNext(const ChordSequence& chords, size_t at) {
  if (at + 1 >= chords.size()) return nullptr;
  if (at + 2 < chords.size() && chords[at + 2]->Start() < chords[at + 1]->End()) return nullptr;
  return chords[at + 1];
}

// The pitch range is replaced, not widened, so a line can drift step by step. The bar is left
// alone because BreaksLine keeps it.
void TakeLine(LineReference& line, const RhythmChord& chord, uint8_t code) {
  line.high = ChordHighestPitch(chord);
  line.low = ChordLowestPitch(chord);
  line.end = chord.End();
  line.code = code;
}

void VoiceCluster(ChordCluster& cluster, const GroupingContext& context, const NotesByStart& starts,
                  const NotesByEnd& ends, VoiceState& state, uint32_t& referenceBar) {
  const TranscriptionStyle& style = context.style;
  // Four voices per staff is the limit: with two staves, a ninth chord leaves the cluster's
  // unvoiced chords without a voice.
  if (cluster.size() > 4 * RhythmStaffCount()) {
    ResetUnvoiced(cluster);
    return;
  }
  ChordCluster full;
  const int32_t pruned = PruneCluster(cluster, true, style, full);
  if (!AnyUnvoiced(cluster)) return;
  VoicePatternTable table = TableFor(cluster, true, style);
  const int32_t row = cluster.size() <= TableLimit(table)
                          ? ChooseVoicePattern(cluster, ClusterBarLength(cluster), starts, ends, table,
                                               context.metre, style, pruned, context.finalPass)
                          : -1;
  std::vector<uint8_t> codes = RowCodes(table, cluster.size(), row);
  if (codes.empty()) {
    ResetUnvoiced(cluster);
    return;
  }
  if (context.finalPass && (style.tidyMode == 0 || style.tidyMode == 2)) CorrectCodes(codes, cluster);
  // Unlike the cluster passes, this gives the chosen code to every chord left after pruning. The
  // state and the reference bar then tell the following single chords what to join.
  for (size_t i = 0; i < cluster.size(); ++i) {
    cluster[i]->SetVoice(codes[i], true);
    state.Note(codes[i], *cluster[i]);
    referenceBar = ScratchBar(*cluster[i]);
  }
}

// Compares sorted times, so the order of chords within a cluster doesn't matter: starts {1.0, 1.5}
// come before {1.0, 2.0}, and equal starts are decided by the ends.
bool EarlierLists(const ChordCluster& a, const ChordCluster& b) {
  auto sortedTimes = [](const ChordCluster& cluster, bool starts) {
    std::vector<float> times;
    for (const RhythmChord* chord : cluster) times.push_back(starts ? chord->Start() : chord->End());
    std::sort(times.begin(), times.end());
    return times;
  };
  const std::vector<float> startsA = sortedTimes(a, true);
  const std::vector<float> startsB = sortedTimes(b, true);
  if (startsA != startsB) return startsA < startsB;
  return sortedTimes(a, false) < sortedTimes(b, false);
}

void AssignVoicesByPitch(const ChordSequence& chords, const GroupingContext& context) {
  const TranscriptionStyle& style = context.style;
  const bool method1 = style.groupingMethod == 1;
  const float beatShare = BeatShare();
  VoiceState state;
  size_t position = 0;
  while (position < chords.size()) {
    // A round voices the clusters collected from position, then single chords until the line
    // breaks. The breaking chord opens the next round, where it can become part of a cluster.
    LineReference line;
    line.bar = ScratchBar(*chords[position]);
    state.Reset();
    std::vector<ChordCluster> clusters;
    const float latestEnd =
        CollectOverlapGroups(2, chords, position, style, false, clusters, line.high, line.low).Value();
    // Larger clusters are voiced first, so a smaller one that shares chords with them finds those
    // voices set.
    std::stable_sort(clusters.begin(), clusters.end(), [](const ChordCluster& a, const ChordCluster& b) {
      return a.size() != b.size() ? a.size() > b.size() : EarlierLists(a, b);
    });
    NotesByStart gatheredStarts;
    NotesByEnd gatheredEnds;
    // Method 1 weighs only the notes of this round's clusters. They are gathered before the loop
    // because VoiceCluster prunes the clusters in place.
    if (method1) {
      std::vector<const ChordCluster*> all;
      for (const ChordCluster& cluster : clusters) all.push_back(&cluster);
      GatherNotes(all, gatheredStarts, gatheredEnds);
    }
    for (ChordCluster& cluster : clusters) {
      VoiceCluster(cluster, context, method1 ? gatheredStarts : context.notes,
                   method1 ? gatheredEnds : context.notesByEnd, state, line.bar);
    }
    if (position >= chords.size()) break;
    // The single chords that follow.
    line.end = latestEnd;
    const RhythmChord& first = *chords[position];
    uint8_t previousPitch = kUnknownPitch;
    if (method1) {
      previousPitch = state.pitch[0];
      line.code = 0;
    } else {
      const float bar = GroupBarLength({chords[position]}, ScratchBar(first)).Value();
      uint32_t bestDistance = UINT32_MAX;
      // Joins the voice nearest in pitch among those that ended within a beat: for pitch 62, voice
      // 0 at 67 beats voice 4 at 55, 5 against 7. On a tie the lower code wins. If none qualifies,
      // the code stays kVoiceNone and BreaksLine stops the loop at its first chord.
      for (size_t i = 0; i < VoiceState::kCodes.size() && bar > 0.0f; ++i) {
        if (state.end[i] < 0.0f) continue;
        if (HalfFrame() + std::fabs(first.Start() - state.end[i]) / bar >= beatShare) continue;
        const uint32_t distance = static_cast<uint32_t>(std::abs(first.Pitch() - state.pitch[i]));
        if (distance < bestDistance) {
          bestDistance = distance;
          previousPitch = state.pitch[i];
          line.code = VoiceState::kCodes[i];
        }
      }
    }
    for (; position < chords.size(); ++position) {
      if (BreaksLine(chords, position, line, style)) break;
      RhythmChord& chord = *chords[position];
      uint8_t code = line.code;
      // Only method 0 chooses the staff by pitch: 70 and above goes up, 51 and below goes down,
      // and the range between weighs the previous and next pitch. Other methods keep the line's
      // code.
      if (style.groupingMethod == 0) {
        if (chord.Pitch() >= 70) {
          code = 0;
        } else if (chord.Pitch() <= 51) {
          code = 4;
        } else {
          code =
              ChooseStaffByPitch(code, previousPitch, chord.Pitch(), CountingNext(chords, position), style);
        }
      }
      chord.SetVoice(code, true);
      TakeLine(line, chord, code);
      previousPitch = chord.Pitch();
    }
  }
  // Chords still without a voice.
  for (RhythmChord* chord : chords) {
    if (chord->Voice() != kVoiceNone) continue;
    if (method1) {
      chord->SetVoice(0, true);
      continue;
    }
    const float bar = GroupBarLength({chord}, ScratchBar(*chord)).Value();
    uint8_t best = kVoiceNone;
    float bestCost = kNoContinuation;
    // A voice is taken only if its cost is below kNoContinuation; otherwise the chord stays
    // unvoiced. Second voices 1 and 5 are folded to 0 and 4 when applied.
    for (uint8_t code : VoiceState::kCodes) {
      const float cost = NextVoiceCost(context.notes, *chord, code, bar, context.metre, style, true, true);
      if (cost < bestCost) {
        bestCost = cost;
        best = code;
      }
    }
    if (best == kVoiceNone) continue;
    chord->SetVoice(best == 1 ? 0 : best == 5 ? 4 : best, true);
  }
  if (style.groupingMethod != 0 || chords.empty()) return;
  LineReference line;
  line.bar = ScratchBar(*chords.front());
  // True only if the chord just before was voiced by this loop. Only then does the line describe a
  // direct predecessor, and only then is the index at - 1 used below.
  bool previousCoded = false;
  for (size_t at = 0; at < chords.size(); ++at) {
    RhythmChord& chord = *chords[at];
    if (chord.Voice() != kVoiceNone) {
      previousCoded = false;
      continue;
    }
    const uint8_t pitch = chord.Pitch();
    uint8_t code = 0;
    if (pitch >= 70) {
      code = 0;
    } else if (pitch <= 51) {
      code = 4;
    } else if (!previousCoded || BreaksLine(chords, at, line, style)) {
      code = pitch < 55 ? 4 : 0;
    } else {
      code = line.code;
    }
    const uint8_t previousPitch = previousCoded ? chords[at - 1]->Pitch() : kUnknownPitch;
    // Here very high and very low chords go through the leap tests as well, unlike in the loop
    // over single chords above.
    code = ChooseStaffByPitch(code, previousPitch, pitch, CountingNext(chords, at), style);
    chord.SetVoice(code, true);
    TakeLine(line, chord, code);
    previousCoded = true;
  }
}

}  // namespace

int32_t PruneCluster(ChordCluster& cluster, bool touchesLowerStaff, const TranscriptionStyle& style,
                     ChordCluster& full) {
  full.clear();
  // The highest slot within a staff, voice & 3, that a cluster of this size may hold. With five or
  // more chords the limit is at least 3, so this test removes nothing.
  auto limit = [&](size_t size) -> int {
    if (size <= 3) return 1;
    if (size == 4) return 2;
    return touchesLowerStaff ? 8 : 3;
  };
  int32_t removed = 0;
  for (size_t i = 0; i < cluster.size();) {
    const uint8_t voice = cluster[i]->Voice();
    bool remove = false;
    if (voice != kVoiceNone && voice <= 7) {
      // The limit follows the shrinking cluster. With voices 3, 2 and two unvoiced chords, 3 goes
      // first because it exceeds 2; the limit for three chords is then 1, so voice 2 goes too and
      // the result is 2.
      remove = (voice & 3) > limit(cluster.size());
      if (!touchesLowerStaff && LowerVoice(voice) && cluster.size() <= 2 && style.staffMode == 2)
        remove = true;
    }
    if (!remove) {
      ++i;
      continue;
    }
    // Copied just before the first removal, so it holds the whole cluster; if it stays empty,
    // nothing was pruned.
    if (full.empty()) full = cluster;
    cluster.erase(cluster.begin() + static_cast<std::ptrdiff_t>(i));
    ++removed;
  }
  return removed;
}

uint8_t ChooseStaffByPitch(uint8_t code, uint8_t previousPitch, uint8_t pitch, const RhythmChord* next,
                           const TranscriptionStyle& style) {
  if (style.tidyMode != 0) return code;
  // Without this check, 255 would count as a real pitch and pitch + 9 < previousPitch would send
  // practically any upper chord to the lower staff.
  const bool known = previousPitch != kUnknownPitch;
  if (code == 4 || code == 5) {
    // Two chords in a row at 66 or above, or a leap of more than 9 semitones, move the line up:
    // after 50, pitch 60 moves and 59 stays. The opposite direction mirrors this with 54.
    if ((next != nullptr && next->Pitch() >= 66 && pitch >= 66) || (known && pitch > previousPitch + 9))
      code = 0;
  } else if (code == 0 || code == 1) {
    if ((next != nullptr && next->Pitch() <= 54 && pitch <= 54) || (known && pitch + 9 < previousPitch))
      code = 4;
  }
  if (code == 5) code = 4;
  if (code == 1) code = 0;
  return code;
}

namespace {

// Middle C: a single line on a grand staff whose mean pitch lies below it is written on the
// lower staff, any other on the upper one.
constexpr int32_t kGrandStaffMiddle = 60;

// A keyboard keeps both staves of its grand staff (but for a single line that one clef holds,
// which takes one staff), and a single line on it (staff mode 3) is not split between them by the pitch of
// each chord: a melody that leaps down a seventh, or dips below G3, would otherwise cross to the bass staff
// and back in the middle of a phrase.
void KeepGrandStaff(const RhythmNoteSet& notes, size_t first, size_t end, const TranscriptionStyle& style) {
  TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr) return;
  if (style.oneStaffLine) {
    // A single line that one clef holds: one staff, whatever staff its voices were grouped for.
    track->listCount = 1;
    for (size_t i = first; i < end; ++i) {
      if (TLNote* note = RhythmNote(notes[i])) note->staff = 0;
    }
    return;
  }
  // Overrides the staff count that SplitVoicesToStaves has just set, so an empty staff is kept as
  // well.
  track->listCount = 2;
  if (style.staffMode != 3) return;
  std::vector<TLNote*> line;
  int64_t pitchSum = 0;
  for (size_t i = first; i < end; ++i) {
    TLNote* note = RhythmNote(notes[i]);
    if (note == nullptr || note->voice > 3 || !NotePassesLevelFilter(note, -1, -1.0f)) continue;
    line.push_back(note);
    pitchSum += RoundedPitch(*note);
  }
  if (line.empty()) return;
  // Compares the mean without dividing: pitches 59 and 60 sum to 119, below 120, and go to the
  // lower staff; 60 and 60 stay on the upper one.
  const bool low = pitchSum < static_cast<int64_t>(kGrandStaffMiddle) * static_cast<int64_t>(line.size());
  for (TLNote* note : line) note->staff = low ? 1 : 0;
}

}  // namespace

void AssignVoicesPerBar(const RhythmNoteSet& notes, size_t first, size_t end, RhythmChordList& chords,
                        const TranscriptionStyle& style, bool finalPass) {
  end = std::min(end, notes.size());
  if (RhythmNoteCount() == 0 || first >= end) return;
  // The context refers to the whole note set, while notesByEnd receives only the notes of [first,
  // end) that pass the level filter. It must be filled and sorted before the voicing starts.
  GroupingContext context{notes, {}, style, CurrentMetre(), finalPass};
  for (size_t i = first; i < end; ++i) {
    if (NotePassesLevelFilter(RhythmNote(notes[i]), -1, -1.0f)) context.notesByEnd.push_back(notes[i]);
  }
  SortNotesByEnd(context.notesByEnd);
  const ChordSequence byStart(chords.Chords().begin(), chords.Chords().end());
  if (style.groupingMethod == 2) {
    AssignVoicesByClusters(byStart, context);
  } else {
    AssignVoicesByPitch(byStart, context);
  }
  // Voicing works with codes 0 to 7; only here do 4 to 7 become staff 1. KeepGrandStaff has to
  // follow, because it overwrites the staves and the staff count set here.
  SplitVoicesToStaves(notes, first, end);
  if (style.grandStaff) KeepGrandStaff(notes, first, end, style);
}

void MergeSplitChords(RhythmChordList& chords) {
  const ChordSequence byStart(chords.Chords().begin(), chords.Chords().end());
  const uint32_t track = static_cast<uint32_t>(std::max(0, RhythmTrackIndex(-1)));
  std::vector<std::pair<RhythmChord*, RhythmChord*>> replacements;
  // Works per bar group and staff: chords with the same span are collected into one entry of
  // lines, and any other overlap marks the staff as having several voices and leaves it untouched.
  // Two chords from 1.0 to 1.5 merge and a third at 1.5 opens a new entry, but one at 1.25 rules
  // out merging for that staff.
  ForEachBarGroup(byStart, [&](const ChordSequence& group) {
    for (uint8_t staff = 0; staff < 2; ++staff) {
      std::vector<ChordSequence> lines;
      bool single = true;
      bool merged = false;
      for (RhythmChord* chord : group) {
        if (chord->Voice() > 7 || chord->Staff() != staff) continue;
        if (!lines.empty()) {
          const RhythmChord& previous = *lines.back().front();
          if (CTolerantFloat(chord->Start()).IsEqual(previous.Start()) &&
              CTolerantFloat(chord->End()).IsEqual(previous.End())) {
            lines.back().push_back(chord);
            merged = true;
            continue;
          }
          if (chord->Start() < previous.End()) {
            single = false;
            break;
          }
        }
        lines.push_back({chord});
      }
      // Without a merge the voices stay as they are; with one, every entry of this staff becomes
      // voice 0, including chords that had no partner.
      if (!single || !merged) continue;
      for (ChordSequence& members : lines) {
        if (members.size() < 2) {
          members.front()->SetVoice(0, false);
          continue;
        }
        RhythmChord* joined = chords.Make(track);
        for (RhythmChord* part : members) {
          for (uint32_t note : part->Members()) joined->AddNote(note);
        }
        joined->SetVoice(0, false);
        for (RhythmChord* part : members) replacements.push_back({part, joined});
      }
    }
  });
  // Applied after the groups have been visited. A joined chord appears once per part, and
  // inserting the same pointer again changes nothing in the set.
  for (const auto& [part, joined] : replacements) {
    chords.Chords().erase(part);
    chords.Insert(joined);
  }
}
