// The voice order tables per group size and the choice of a row by how well each chord
// continues its voice.
#include "rhythm/voice_patterns.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "rhythm/bar_grid_status.h"
#include "rhythm/current_track.h"

namespace {

// Rows of n digits separated by spaces; index 0 unused.
constexpr std::string_view kOneStaffPlain[] = {"", "0 1", "01", "021", "0231"};
// A group of one has nothing to cross, so size 1 is empty here and a single chord can only get a
// plain row.
constexpr std::string_view kOneStaffCrossing[] = {"", "", "10", "201 012 210 102", "0213 2031 2013 0321"};
// Digits 0-3 are upper-staff voices and 4-7 lower-staff ones; in these plain rows the upper digits
// come before the lower ones. The order of rows within a size matters: on equal cost
// ChooseVoicePattern normally keeps the earlier row, so moving a row changes results.
constexpr std::string_view kTwoStaffPlain[] = {
    "",
    "0 4 1 5",
    "01 04 05 14 15 45",
    "014 015 045 145",
    "0145 0214 0465 0215 1465",
    "02145 01465 02314 04675 02315 14675",
    "021465 023145 014675",
    "0231465 0214675",
    "02314675",
};
// Where a size runs over several literals, the space before each closing quote must stay: the
// joined text is cut at a fixed step of n + 1 characters, and one lost space would shift the rows
// after it.
constexpr std::string_view kTwoStaffCrossing[] = {
    "",
    "",
    "10 54",
    "104 105 054 154 041 051 405 415 201 230",
    "1045 0154 0415 2014 0124 0241 0645 0456 4065 1054 2041 4056 2015 2301",
    "20145 01245 02154 02415 10465 01645 01456 04165 20314 03214 02134 02341 06475 04765 04657 40675 20154 "
    "01254 20415 10645 10456 04156 20134 20341 03241 06457 40765 40657 23015",
    "201465 012465 021645 021456 024165 203145 032145 021345 023154 023415 104675 016475 014765 014657 "
    "041675 "
    "201645 201456 012645 012456 204165 024156 201345 203154 032154 021354 203415 032415 106475 104765 "
    "104657 "
    "016457 041765 041657 201354 106457 204156",
    "2031465 0213465 0321465 0231645 0231456 0234165 2014675 0124675 0216475 0214657 0214765 0241675 2013465 "
    "2031645 2031456 0321645 0321456 0213645 0213456 2034165 0324165 0234156 2016475 2014765 2014657 0126475 "
    "0124765 0124657 0216457 2041675 0241765 0241657 2013645 2013456 2034156 0324156 2016457 0126457 2041765 "
    "2041657",
    "20314675 02134675 03214675 02316475 02314657 02314765 02341675 20134675 20316475 20314657 20314765 "
    "02136475 02134657 02134765 02316457 03214765 20341675 03241675 02341765 02341657 20136475 20134657 "
    "20134765 20316457 02136457 03216457 20341765 20341657 03241765 03241657 20136457",
};

// Far above a real interval cost (120 semitones cost 10), so a comparison with this value tells
// whether a voice continues at all.
constexpr float kNoContinuation = 10000.0f;

float HalfFrame() {
  const TLTrack* track = RhythmCurrentTrack();
  return track == nullptr ? 0.0f : static_cast<float>(track->framePeriod * 0.5);
}

const TLNote& NoteRef(uint32_t n) { return *RhythmNote(n); }

bool LowerStaffVoice(uint8_t voice) { return voice >= 4 && voice <= 7; }

// The extra 1 makes an upper voice win when nothing continues: for two chords, row 01 then costs
// 20000 and row 04 costs 20001.
float DefaultCost(uint8_t voice, const TranscriptionStyle& style, bool smallGroup) {
  return voice >= 4 && voice <= 254 && style.staffMode == 2 && smallGroup ? 10001.0f : kNoContinuation;
}

VoicePatternTable CrossingTwin(VoicePatternTable table) {
  switch (table) {
    case VoicePatternTable::kOneStaffPlain:
      return VoicePatternTable::kOneStaffCrossing;
    case VoicePatternTable::kTwoStaffPlain:
      return VoicePatternTable::kTwoStaffCrossing;
    default:
      return table;
  }
}

VoicePatternTable PlainTwin(VoicePatternTable table) {
  switch (table) {
    case VoicePatternTable::kOneStaffCrossing:
      return VoicePatternTable::kOneStaffPlain;
    case VoicePatternTable::kTwoStaffCrossing:
      return VoicePatternTable::kTwoStaffPlain;
    default:
      return table;
  }
}

uint8_t HighestPitch(const RhythmChord& chord) { return RoundedPitch(NoteRef(chord.PitchExtremes().first)); }
uint8_t LowestPitch(const RhythmChord& chord) { return RoundedPitch(NoteRef(chord.PitchExtremes().second)); }

// Whether two chords that the row puts on one staff hold notes more than a span apart.
bool RowTooWide(const std::vector<RhythmChord*>& group, std::string_view row,
                const TranscriptionStyle& style) {
  // An extent equal to the span still fits. With the span of 12, chords reaching from 60 up to 72
  // pass, and from 59 up to 72 they do not.
  const int span = style.program == kWideSpanProgram ? 16 : 12;
  for (size_t i = 0; i < group.size(); ++i) {
    for (size_t j = i + 1; j < group.size(); ++j) {
      // Only chords on the same staff are compared; digits from 4 up mean the lower staff. The
      // extent covers the notes of both chords, so a group of one has no pair and is not too wide.
      if ((row[i] >= '4') != (row[j] >= '4')) continue;
      const int high = std::max(HighestPitch(*group[i]), HighestPitch(*group[j]));
      const int low = std::min(LowestPitch(*group[i]), LowestPitch(*group[j]));
      if (high - low > span) return true;
    }
  }
  return false;
}

// Whether a row is ruled out by the voices and staff codes the chords already carry, or by a
// forbidden shape.
bool RowAllowed(const std::vector<RhythmChord*>& group, std::string_view row,
                const TranscriptionStyle& style) {
  const size_t n = group.size();
  if (style.tidyMode == 0) {
    // Rows 0215 and 02315 put a single chord on the lower staff. They are open only when the outer
    // chords already carry voices 0 and 5. The group must not be empty here, which
    // ChooseVoicePattern ensures by returning early.
    const bool keepsOuterVoices = group.front()->Voice() == 0 && group.back()->Voice() == 5;
    if ((n == 4 && row == "1465") || (n == 5 && row == "14675")) return false;
    if (((n == 4 && row == "0215") || (n == 5 && row == "02315")) && !keepsOuterVoices) return false;
  }
  for (size_t i = 0; i < n; ++i) {
    const uint8_t voice = static_cast<uint8_t>(row[i] - '0');
    // A voice already given is binding: a row that would change it is dropped, whatever its cost.
    // Chords without a voice are bound only by a forced staff.
    const uint8_t current = group[i]->Voice();
    if (current != kVoiceNone && current != voice) return false;
    if (group[i]->Staff() == kStaffForceLower && voice < 4) return false;
    if (group[i]->Staff() == kStaffForceUpper && voice > 3) return false;
  }
  return true;
}

// The tie rule between two rows of equal cost for odd groups on a grand staff: true when `row`
// replaces `best`.
bool ReplacesOnTie(const std::vector<RhythmChord*>& group, std::string_view row, std::string_view best) {
  // In each pair the first row puts the middle chord on the upper staff and the second row puts it
  // on the lower one. The pairs cover sizes 3, 5 and 7.
  static constexpr std::string_view kPairs[][2] = {
      {"014", "045"}, {"02145", "01465"}, {"0231465", "0214675"}};
  const size_t n = group.size();
  const RhythmChord& top = *group.front();
  const RhythmChord& middle = *group[n / 2];
  const RhythmChord& bottom = *group.back();
  // The middle chord joins the outer chord with which it spans less, and the upper one when both
  // spans are equal. Single notes 72, 67 and 48 give g1 = 5 and g2 = 19, so 014 replaces 045.
  const int g1 = HighestPitch(top) - LowestPitch(middle);
  const int g2 = HighestPitch(middle) - LowestPitch(bottom);
  for (const auto& pair : kPairs) {
    if (row == pair[0] && best == pair[1]) return g2 >= g1;
    if (row == pair[1] && best == pair[0]) return g2 < g1;
  }
  return false;
}

// A binary search, so `notes` must already be sorted by the same order as `less`. The result is
// the note's own position when it is in the list.
template <typename Notes, typename Less>
size_t FindNote(const Notes& notes, uint32_t note, Less less) {
  return static_cast<size_t>(std::lower_bound(notes.begin(), notes.end(), note, less) - notes.begin());
}

// Breaking equal times by index gives each note one definite place, which FindNote needs to land
// on the note itself and not on another of the same time.
bool ByStart(uint32_t a, uint32_t b) {
  const float sa = NoteRef(a).chordStart;
  const float sb = NoteRef(b).chordStart;
  return sa != sb ? sa < sb : a < b;
}

bool ByEnd(uint32_t a, uint32_t b) {
  const float ea = NoteRef(a).chordEnd;
  const float eb = NoteRef(b).chordEnd;
  return ea != eb ? ea < eb : a < b;
}

// One beat as a part of the bar, 0.25 for four beats; the lower limit of 1 avoids a division by
// zero.
float BeatShare(const CTimeSignature& metre) {
  return 1.0f / static_cast<float>(std::max(1, metre.BeatsPerBar()));
}

// The position of the first note whose start is not (tolerantly) earlier than `at`.
size_t FirstNoteFrom(float at, const NotesByStart& notes) {
  const auto first = std::partition_point(notes.begin(), notes.end(), [&](uint32_t n) {
    return CTolerantFloat(NoteRef(n).chordStart).IsLess(at);
  });
  return static_cast<size_t>(first - notes.begin());
}

}  // namespace

std::vector<std::string_view> VoicePatternRows(VoicePatternTable table, uint32_t n) {
  std::string_view text;
  switch (table) {
    case VoicePatternTable::kOneStaffPlain:
      if (n >= 1 && n <= 4) text = kOneStaffPlain[n];
      break;
    case VoicePatternTable::kOneStaffCrossing:
      if (n >= 1 && n <= 4) text = kOneStaffCrossing[n];
      break;
    case VoicePatternTable::kTwoStaffPlain:
      if (n >= 1 && n <= 8) text = kTwoStaffPlain[n];
      break;
    case VoicePatternTable::kTwoStaffCrossing:
      if (n >= 1 && n <= 8) text = kTwoStaffCrossing[n];
      break;
  }
  std::vector<std::string_view> rows;
  // The step skips the separating space: for n = 3 rows begin at 0, 4, 8 and so on. The last row
  // has no space after it, so the test asks only for n characters. The views point into the
  // constant tables and stay valid.
  for (size_t at = 0; at + n <= text.size(); at += n + 1) rows.push_back(text.substr(at, n));
  return rows;
}

void SortNotesByEnd(NotesByEnd& notes) { SortRhythmNotesByTime(notes, true); }

// The cost per semitone doubles beyond an octave, which makes a jump there: 12 semitones cost 0.5,
// but 13 cost about 1.08.
float IntervalCost(int semitones) {
  const float i = static_cast<float>(std::abs(semitones));
  return std::abs(semitones) <= 12 ? i / 24.0f : i / 12.0f;
}

float PreviousVoiceCost(const NotesByEnd& byEnd, const RhythmChord& chord, uint8_t voice, float barSeconds,
                        const CTimeSignature& metre, const TranscriptionStyle& style, bool smallGroup) {
  const float fallback = DefaultCost(voice, style, smallGroup);
  if (chord.MemberCount() == 0 || barSeconds <= 0.0f) return fallback;
  const float half = HalfFrame();
  // Walks back from the chord's own place in the end order, so the first note found in `voice` is
  // the one that ended last before the chord. Notes still sounding more than half a frame after
  // the chord's start are passed over.
  for (size_t i = FindNote(byEnd, chord.FirstMember(), ByEnd); i-- > 0;) {
    const TLNote& note = NoteRef(byEnd[i]);
    // The ends only get earlier from here on, so nothing further back than 5 seconds can count and
    // the walk may stop.
    if (note.chordEnd <= chord.Start() - 5.0f) return fallback;
    if (note.chordEnd > chord.Start() + half) continue;
    // Without a voice the question is only whether a lower-staff voice sounded shortly before: 0
    // if so, else the fallback.
    if (voice == kVoiceNone) {
      if (LowerStaffVoice(note.voice)) return 0.0f;
      continue;
    }
    if (note.voice != voice) continue;
    // A lower voice lying more than 7 semitones below the chord does not count as its continuation
    // in a small group: for a chord at 60, a note at 52 is refused and one at 53 is accepted.
    if (voice >= 4 && style.staffMode == 2 && smallGroup && RoundedPitch(note) + 7 < chord.Pitch())
      return fallback;
    // A rest of a beat or more breaks the voice. In a 2-second bar of four beats, a gap of 0.5
    // seconds gives at least 0.25 and ends the continuation.
    if ((chord.Start() - note.chordEnd + half) / barSeconds >= BeatShare(metre)) return kNoContinuation;
    return IntervalCost(RoundedPitch(note) - chord.Pitch());
  }
  return fallback;
}

float NextVoiceCost(const NotesByStart& byStart, const RhythmChord& chord, uint8_t voice, float barSeconds,
                    const CTimeSignature& metre, const TranscriptionStyle& style, bool smallGroup,
                    bool pitchGuard) {
  const float fallback = pitchGuard ? kNoContinuation : DefaultCost(voice, style, smallGroup);
  if (chord.MemberCount() == 0 || barSeconds <= 0.0f) return fallback;
  const float half = HalfFrame();
  size_t i = FindNote(byStart, chord.FirstMember(), ByStart);
  for (++i; i < byStart.size(); ++i) {
    const TLNote& note = NoteRef(byStart[i]);
    if (note.chordStart >= chord.End() + 5.0f) return fallback;
    // Also passes over the chord's other members and notes that overlap it by more than half a
    // frame.
    if (note.chordStart < chord.End() - half) continue;
    if (voice == kVoiceNone) {
      if (LowerStaffVoice(note.voice)) return 0.0f;
      continue;
    }
    if (note.voice != voice) continue;
    const int interval = RoundedPitch(note) - chord.Pitch();
    if (pitchGuard && std::abs(interval) > 7) return fallback;
    if (voice >= 4 && style.staffMode == 2 && smallGroup && RoundedPitch(note) + 7 < chord.Pitch()) {
      // Reached only without the pitch guard, which has already returned for such a drop. The
      // result is 10002, one worse than finding no note at all.
      return fallback + 1.0f;
    }
    // Half a frame is taken off the gap and the test is strict, so a note exactly one beat later
    // still continues the voice, unlike in PreviousVoiceCost.
    if ((note.chordStart - (chord.End() + half)) / barSeconds > BeatShare(metre)) return kNoContinuation;
    return IntervalCost(interval);
  }
  return fallback;
}

int32_t ChooseVoicePattern(const std::vector<RhythmChord*>& group, float barSeconds,
                           const NotesByStart& byStart, const NotesByEnd& byEnd, VoicePatternTable& table,
                           const CTimeSignature& metre, const TranscriptionStyle& style, int32_t extraCount,
                           bool pairRule) {
  const uint32_t n = static_cast<uint32_t>(group.size());
  if (n == 0) return -1;
  const bool smallGroup = static_cast<int32_t>(n) + extraCount < 3;

  struct Outcome {
    int32_t best = -1;
    float bestCost = 0.0f;
    int32_t fallback = -1;
    float fallbackCost = 0.0f;
    bool answered = false;
  };
  auto pass = [&](VoicePatternTable current, bool skipFallback) {
    Outcome out;
    const std::vector<std::string_view> rows = VoicePatternRows(current, n);
    for (size_t r = 0; r < rows.size(); ++r) {
      const std::string_view row = rows[r];
      if (!RowAllowed(group, row, style)) continue;
      // With no notes to compare against, the first allowed row is taken without scoring.
      if (style.groupingMethod == 2 && byStart.empty()) {
        out.best = static_cast<int32_t>(r);
        out.answered = true;
        return out;
      }
      float cost = 0.0f;
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t voice = static_cast<uint8_t>(row[i] - '0');
        const float p = PreviousVoiceCost(byEnd, *group[i], voice, barSeconds, metre, style, smallGroup);
        const float q = NextVoiceCost(byStart, *group[i], voice, barSeconds, metre, style, smallGroup, false);
        // Both sides are averaged when both continue, otherwise the continuing side counts alone:
        // 0.25 and 0.5 give 0.375, while 10000 and 0.5 give 0.5. With neither, the next side's
        // value is added, including its penalty.
        if (p < kNoContinuation && q < kNoContinuation) {
          cost += (p + q) / 2.0f;
        } else {
          cost += p < kNoContinuation ? p : q;
        }
      }
      if (style.groupingMethod != 0 || !RowTooWide(group, row, style)) {
        // Row 04 wins here regardless of cost, even over a cheaper 01 scored before it. Its chords
        // stand on different staves, so the width test cannot exclude it.
        if (pairRule && style.groupingMethod == 0 && extraCount == 0 && n == 2 && row == "04") {
          out.best = static_cast<int32_t>(r);
          out.answered = true;
          return out;
        }
        const bool tie = out.best >= 0 && cost == out.bestCost && style.groupingMethod == 0 && n % 2 == 1 &&
                         ReplacesOnTie(group, row, rows[out.best]);
        if (out.best < 0 || cost < out.bestCost || tie) {
          out.best = static_cast<int32_t>(r);
          out.bestCost = cost;
        }
      } else if (!skipFallback && (out.fallback < 0 || cost < out.fallbackCost)) {
        // Rows that are too wide are not discarded: the cheapest is remembered in case no row
        // fits.
        out.fallback = static_cast<int32_t>(r);
        out.fallbackCost = cost;
      }
    }
    return out;
  };

  // The search starts from the plain table even if the caller passes a crossing one. The order of
  // preference is a fitting plain row, a fitting crossing row, a plain row that is too wide, then
  // a crossing row that is too wide.
  const VoicePatternTable plain = PlainTwin(table);
  table = plain;
  const Outcome first = pass(plain, false);
  if (first.best >= 0) return first.best;
  if (n == 1) return first.fallback;
  table = CrossingTwin(plain);
  const Outcome second = pass(table, first.fallback >= 0);
  if (second.best >= 0) return second.best;
  if (first.fallback >= 0) {
    // The returned index is only meaningful together with `table`, so it must be set back before a
    // plain row is returned.
    table = plain;
    return first.fallback;
  }
  return second.fallback;
}

CTolerantFloat GroupBarLength(const std::vector<RhythmChord*>& group, uint32_t bar) {
  float earliest = group.empty() ? 0.0f : group.front()->Start();
  for (const RhythmChord* chord : group) {
    // The tolerance keeps starts that are practically equal from replacing each other.
    if (chord->Start() < earliest - CTolerantFloat::kTolerance) earliest = chord->Start();
  }
  const CTolerantFloat start(earliest);
  // `bar` is only a starting guess; the search moves forward, then back. A start beyond the last
  // bar line gets the last bar, and one before the first gets bar 0.
  const uint32_t last = LastBarIndex();
  while (bar < last && start.IsGreaterOrEqual(BarEndTime(bar))) ++bar;
  while (bar > 0 && start.IsLess(BarStartTime(bar))) --bar;
  return CTolerantFloat(BarEndTime(bar)).Minus(BarStartTime(bar));
}

uint32_t LastBarIndex() {
  const TLTrack* track = RhythmCurrentTrack();
  // The zero check must come before the subtraction, which would wrap around in unsigned
  // arithmetic.
  if (track == nullptr || track->barCount == 0) return 0;
  return std::min(track->barCount, kTLMaxBars) - 1;
}

size_t FirstNoteOfBar(uint32_t bar, const NotesByStart& notes) {
  return FirstNoteFrom(BarStartTime(bar), notes);
}

size_t FirstNoteAfterBar(uint32_t bar, const NotesByStart& notes) {
  // A note on the closing bar line already counts as after the bar, so this position and
  // FirstNoteOfBar enclose the bar's notes as a half-open range. With no later note it is the size
  // of the set.
  return FirstNoteFrom(BarEndTime(bar), notes);
}
