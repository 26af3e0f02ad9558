// Assigning the current track's chords to the eight voices in start order, splitting chords
// that collide, and moving voices 4-7 to the lower staff.
#include "rhythm/voice_assignment.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "rhythm/current_track.h"
#include "rhythm/track_bars.h"
#include "song/note_helpers.h"

namespace {

// Gives the chords of a range their voices by walking them in start order and comparing each with
// the last chord of each voice. Notes are first gathered into chords by their links. A chord that
// overlaps no last chord ends them all; one that overlaps goes to the free voices, whole or in
// parts. Parts replace their chord in the list with the voice already set, so the walk passes over
// them. Notes must be sorted by start beforehand, and the move of voices 4-7 to the second staff
// is a separate step that runs after the assignment.
constexpr int kVoices = 8;
constexpr uint32_t kEmptyVoiceDistance = 10000;
constexpr uint8_t kMiddleC = 60;

const TLNote& NoteRef(uint32_t n) { return *RhythmNote(n); }

// The tolerance, in seconds, for sounding overlaps: one no longer than half a frame counts as
// none.
float HalfFrame() {
  const TLTrack* track = RhythmCurrentTrack();
  return track == nullptr ? 0.0f : static_cast<float>(track->framePeriod * 0.5);
}

bool StaffIsMonophonic(uint8_t staff) {
  const TLTrack* track = RhythmCurrentTrack();
  return track != nullptr && staff < kTLNoteListsPerTrack && track->lists[staff].monophonic != 0;
}

// The voice table of the walk: each voice's last chord and whether it may be shortened.
struct VoiceTable {
  // Null marks an empty voice: it collides with nothing and rates 10000 in the nearest-voice
  // search.
  std::array<RhythmChord*, kVoices> last{};
  // False only while the voice holds a reference chord, which must not be cut.
  std::array<bool, kVoices> shorten{};
  int32_t highestUsed = -1;

  VoiceTable() { shorten.fill(true); }
  void Give(RhythmChord& chord, int voice) {
    chord.SetVoice(static_cast<uint8_t>(voice), true);
    highestUsed = std::max(highestUsed, voice);
  }
};

// Ends the chord at `seconds` when it sounds past it.
void ShortenTo(RhythmChord* chord, float seconds) {
  if (chord != nullptr && chord->End() > seconds) chord->SetEnd(seconds);
}

// The free voice whose last chord is nearest by `distance` (an empty voice counts 10000); on an
// equal distance the earlier voice, unless `preferOther(current, other)` says otherwise for two
// voices that both hold a chord.
template <typename Distance, typename PreferOther = bool (*)(int, int)>
int NearestFreeVoice(
    const std::vector<int>& free, const VoiceTable& voices, Distance distance,
    PreferOther preferOther = [](int, int) { return false; }) {
  // `free` must hold at least one voice.
  int best = free.front();
  uint32_t bestDistance = UINT32_MAX;
  for (int v : free) {
    // A voice with a chord beats an empty one at any distance under 10000: with voice 0 empty and
    // voice 2 at distance 5, voice 2 wins. When all are empty, the first in `free` is kept.
    const uint32_t d = voices.last[v] ? distance(*voices.last[v]) : kEmptyVoiceDistance;
    if (d < bestDistance) {
      bestDistance = d;
      best = v;
    } else if (d == bestDistance && d != kEmptyVoiceDistance && voices.last[best] != nullptr &&
               preferOther(best, v)) {
      best = v;
    }
  }
  return best;
}

enum class Placement { kNearest, kSpread, kSpreadBetweenReferences };

// Places chord `*at` whole in the free voice nearest in pitch, or spreads its notes over the free
// voices; advances `at` past the chord's place in the walk.
void PlaceChordInVoices(RhythmChordList::Order::iterator& at, std::vector<int>& free, VoiceTable& voices,
                        RhythmChordList& chords, Placement mode, const TranscriptionStyle& style,
                        bool tieRule) {
  RhythmChord& chord = **at;
  if (mode == Placement::kNearest) {
    const int best = NearestFreeVoice(
        free, voices, [&](const RhythmChord& last) { return last.PitchDistanceToChord(chord); });
    voices.Give(chord, best);
    // The old last chord has to be cut before the table entry is overwritten, or it would sound on
    // into the new chord of the same voice.
    ShortenTo(voices.last[best], chord.Start());
    voices.last[best] = &chord;
    // Leaves only the chosen voice in `free`, which is how the caller learns where the chord went.
    free.assign(1, best);
    ++at;
    return;
  }

  const uint8_t lowSplit = style.program == kWideSpanProgram ? 60 : 53;
  std::array<std::vector<uint32_t>, kVoices> taken;
  // Copied because the notes are handed to new chords after this one has left the walk order.
  const std::vector<uint32_t> members(chord.Members().begin(), chord.Members().end());
  bool samePitch = true;
  for (uint32_t m : members)
    samePitch = samePitch && RoundedPitch(NoteRef(m)) == RoundedPitch(NoteRef(members[0]));
  // Four notes spread over two voices, two of them at or above middle C and two below: a
  // musician writes the upper pair in the upper voice and the lower pair in the lower, however
  // the gaps between them fall (a tenor an octave below the soprano is still a tenor).
  const auto atOrAboveMiddleC = [](uint32_t n) { return RoundedPitch(NoteRef(n)) >= kMiddleC; };
  const bool pairsByMiddleC = mode == Placement::kSpreadBetweenReferences && free.size() == 2 &&
                              members.size() == 4 &&
                              std::count_if(members.begin(), members.end(), atOrAboveMiddleC) == 2;
  int firstVoice = -1;
  bool allInFirst = true;
  for (size_t i = 0; i < members.size(); ++i) {
    const uint32_t n = members[i];
    if (pairsByMiddleC) {
      // The pair arrives as upper voice, then lower, so free[0] takes the notes from middle C up.
      taken[atOrAboveMiddleC(n) ? free[0] : free[1]].push_back(n);
      continue;
    }
    // With the tie rule off, a low note prefers the lower of two equally near voices.
    const bool preferLower = RoundedPitch(NoteRef(n)) < lowSplit;
    auto tie = [&](int current, int other) {
      const uint8_t a = voices.last[current]->Pitch();
      const uint8_t b = voices.last[other]->Pitch();
      // Voices at pitches 58 and 46 that rate equally near a note of pitch 52 show the rule: 52 is
      // under the split of 53, so the voice at 46 wins. A note at or above the split takes the
      // higher voice.
      return !tieRule && (preferLower ? b < a : b > a);
    };
    int best = NearestFreeVoice(
        free, voices, [&](const RhythmChord& last) { return last.PitchDistanceTo(n); }, tie);
    if (i == 0) firstVoice = best;
    const bool last = i + 1 == members.size() && members.size() > 1;
    // Keeps a spread from ending with every note in one voice: the last note is moved to the first
    // other free voice. Between references this is needed only for equal pitches, since otherwise
    // the highest and lowest notes are each drawn to their own reference. With a single free voice
    // the notes stay together.
    if (allInFirst && last && best == firstVoice && (mode == Placement::kSpread || samePitch)) {
      for (int v : free) {
        if (v != firstVoice) {
          best = v;
          break;
        }
      }
    }
    allInFirst = allInFirst && best == firstVoice;
    taken[best].push_back(n);
  }
  // The chord is still read below for its track, so erasing must take it out of the order only and
  // leave the object owned by the list.
  at = chords.Erase(at);
  free.clear();
  for (int v = 0; v < kVoices; ++v) {
    if (taken[v].empty()) continue;
    RhythmChord* part = chords.Make(chord.Track());
    for (uint32_t n : taken[v]) part->AddNote(n);
    voices.Give(*part, v);
    // A reference chord holds one of the very notes being placed, so cutting it at the part's
    // start could cut that note; the flag prevents this.
    if (voices.shorten[v]) ShortenTo(voices.last[v], part->Start());
    chords.Insert(part);
    voices.last[v] = part;
    free.push_back(v);
  }
}

// Spreads the chord between reference chords of its highest and lowest notes standing as the
// last chords of voices `upper` and `lower`.
void SpreadBetweenReferences(RhythmChordList::Order::iterator& at, int upper, int lower, VoiceTable& voices,
                             RhythmChordList& chords, const TranscriptionStyle& style, bool tieRule) {
  RhythmChord& chord = **at;
  // Both notes' fields are saved before either AddNote, so the right values come back even when
  // the highest and lowest are the same note.
  const auto [highest, lowest] = chord.PitchExtremes();
  // The reference chords only lend their pitch: build them without touching the notes' links.
  const float highLink = NoteRef(highest).chordLink;
  const int32_t highRests = NoteRef(highest).restCount;
  const float lowLink = NoteRef(lowest).chordLink;
  const int32_t lowRests = NoteRef(lowest).restCount;
  RhythmChord* high = chords.Make(chord.Track());
  high->AddNote(highest);
  RhythmChord* low = chords.Make(chord.Track());
  low->AddNote(lowest);
  RhythmNote(highest)->chordLink = highLink;
  RhythmNote(highest)->restCount = highRests;
  RhythmNote(lowest)->chordLink = lowLink;
  RhythmNote(lowest)->restCount = lowRests;
  // Overwrites whatever the two voices held, so callers must already have ended those chords. The
  // references are never inserted in the order and the walk does not meet them.
  voices.last[upper] = high;
  voices.last[lower] = low;
  voices.shorten[upper] = voices.shorten[lower] = false;
  std::vector<int> pair{upper, lower};
  PlaceChordInVoices(at, pair, voices, chords, Placement::kSpreadBetweenReferences, style, tieRule);
  voices.shorten[upper] = voices.shorten[lower] = true;
  // A voice that received no part still points at its reference; clearing it stops later chords
  // from colliding with a chord that is not in the music.
  if (voices.last[upper] == high) voices.last[upper] = nullptr;
  if (voices.last[lower] == low) voices.last[lower] = nullptr;
}

// `bar` is both the starting point of the search and its result, so the caller keeps one variable
// through the walk. Without a track the length is 2 seconds.
float BarLengthAt(uint32_t& bar, float seconds) {
  const TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr) return 2.0f;
  bar = BarHoldingTime(*track, bar, seconds, BarLineSide::kOpensNextBar);
  return TrackBarLength(*track, bar);
}

// Whether a 3-4 note chord may stay whole, or a 2-note chord need not be split (separation 0).
bool SplitUncollidedChord(const RhythmChord& chord, uint8_t high, uint8_t low, float barSeconds,
                          const CTimeSignature& metre) {
  // True asks for a split. Callers pass chords of two notes or more; five or more always give
  // true.
  const int span = high - low;
  const uint32_t count = chord.MemberCount();
  if (count == 3 || count == 4) {
    const float beat = barSeconds / static_cast<float>(std::max(1, metre.BeatsPerBar()));
    // With a span of 7 to 12 semitones the chord straddles when it has notes on both sides of
    // middle C: 55 to 64 does, 60 to 69 does not. A span up to 6 straddles from a top note of 56,
    // and a wider span than 12 always does.
    const bool straddles = span >= 7 && span <= 12 ? !(high < 60 || low > 59)
                           : span <= 6             ? !(high < 56 || low > 59)
                                                   : true;
    // Staying whole takes both conditions: no straddling and a length over two thirds of a beat,
    // so over 0.33 s at a beat of 0.5 s.
    return !(chord.End() - chord.Start() > beat * 2.0f / 3.0f && !straddles);
  }
  // A close pair such as 57 and 60 is split, while 65 and 67 stays whole because its lower note is
  // above 64.
  if (count == 2 && span <= 4) return high >= 56 && low <= 64;
  return true;
}

}  // namespace

// Must run before the chords are prepared: the bar counter there only moves forward, and the
// search for linked notes stops at the first one that no longer overlaps.
void SortNotesByStart(RhythmNoteSet& notes) { SortRhythmNotesByTime(notes, false); }

// The list owns every chord made, references and replaced chords included, until it is destroyed.
// Growing it moves only the owning pointers, so the returned pointer stays valid. The chord joins
// the walk only through Insert.
RhythmChord* RhythmChordList::Make(uint32_t track) {
  m_owned.push_back(std::make_unique<RhythmChord>(track));
  return m_owned.back().get();
}

void PrepareRangeChords(RhythmChordList& chords, const RhythmNoteSet& notes, size_t first, size_t end,
                        const TranscriptionStyle& style) {
  const TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr) return;
  end = std::min(end, notes.size());
  const uint32_t barLines = std::min(track->barCount, kTLMaxBars);
  uint32_t bar = 0;
  for (size_t i = first; i < end; ++i) {
    TLNote& note = *RhythmNote(notes[i]);
    // Clears what an earlier run left, including the -1 that marks a note as taken by another
    // chord. The whole range must be reset before chords are built, because that loop sets the
    // mark on notes ahead of it.
    note.staff = 0;
    note.voice = kVoiceNone;
    if (note.restCount == -1) note.restCount = 0;
    while (bar < barLines && track->barTimes[bar] <= note.chordStart) ++bar;
    // The bar is the number of bar lines at or before the note's start: with lines at 2.0 and 4.0
    // s, a note at 1.9 gets 0 and one at exactly 2.0 gets 1.
    note.notation[0].bar = bar;
  }
  const uint32_t trackIndex = static_cast<uint32_t>(RhythmTrackIndex(-1));
  const float halfFrame = HalfFrame();
  for (size_t i = first; i < end; ++i) {
    const uint32_t n = notes[i];
    TLNote& head = *RhythmNote(n);
    if (head.notationCount == -1 || head.restCount == -1) continue;
    // The staff was just reset to 0, so this asks whether the first list is monophonic; if it is,
    // links are ignored and each note is a chord of its own.
    const bool linked = head.chordLink != -1.0f && !StaffIsMonophonic(head.staff);
    RhythmChord* chord = chords.Make(trackIndex);
    chord->AddNote(n);
    if (linked) {
      for (size_t j = i + 1; j < end; ++j) {
        TLNote& mate = *RhythmNote(notes[j]);
        const float overlap =
            std::min(head.chordEnd, mate.chordEnd) - std::max(head.chordStart, mate.chordStart);
        if (overlap <= halfFrame) break;
        if (mate.chordLink == static_cast<float>(n)) {
          chord->AddNote(notes[j]);
          // Set after AddNote so that the mark stands; it keeps this note from heading a second
          // chord when the loop reaches it.
          mate.restCount = -1;
        }
      }
    }
    if (style.separationMode != 2 || chord->MemberCount() < 2) {
      chords.Insert(chord);
      continue;
    }
    // Mode 2 cuts the chord from the top into parts of at most two notes no more than an octave
    // apart: 76, 72, 60, 55 gives 76 with 72 and 60 with 55, while 76 and 60 alone would be
    // separated. Only the parts enter the order, not the whole chord.
    std::vector<uint32_t> byPitch(chord->Members().begin(), chord->Members().end());
    std::stable_sort(byPitch.begin(), byPitch.end(), [](uint32_t a, uint32_t b) {
      return RoundedPitch(NoteRef(a)) > RoundedPitch(NoteRef(b));
    });
    RhythmChord* part = nullptr;
    for (uint32_t member : byPitch) {
      if (part == nullptr || part->MemberCount() >= 2 || RoundedPitch(NoteRef(member)) + 12 < part->Pitch()) {
        if (part != nullptr) chords.Insert(part);
        part = chords.Make(trackIndex);
      }
      part->AddNote(member);
    }
    chords.Insert(part);
  }
}

bool ChordsOverlap(const RhythmChord& a, const RhythmChord& b, float barSeconds) {
  const TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr) return false;
  const CTimeSignature metre = TrackTimeSignature(*track);
  // A 4/4 bar of 2 s gives 0.0625 s. Chords starting closer than this less 5 ms count as
  // overlapping even if the first has already ended, and so does any `b` that starts before `a`,
  // so pass the earlier chord first.
  const float thirtySecond =
      barSeconds * static_cast<float>(metre.GetDenominator()) / static_cast<float>(metre.GetNumerator() * 32);
  if (b.Start() < a.Start() + thirtySecond - 0.005f) return true;
  const float overlap = std::min(a.End(), b.End()) - b.Start();
  if (overlap <= HalfFrame()) return false;
  const float quarterBeat = barSeconds / static_cast<float>(std::max(1, metre.BeatsPerBar())) / 4.0f;
  const float halfShorter = std::min(a.End() - a.Start(), b.End() - b.Start()) / 2.0f;
  // With a quarter beat of 0.125 s and a shorter chord of 0.2 s, an overlap of 0.1 s is enough;
  // shorter ones are left for the caller to trim.
  return overlap >= std::min(quarterBeat, halfShorter);
}

bool ChordsInterleave(const RhythmChord& a, const RhythmChord& b, float barSeconds) {
  const bool ordered = !(b.Start() < a.Start());
  if (!(ordered ? ChordsOverlap(a, b, barSeconds) : ChordsOverlap(b, a, barSeconds))) return false;
  // Looks only for a note of `b` strictly between notes of `a`, so the arguments are not
  // interchangeable: 64 against 60 and 72 interleaves, but not the reverse. Equal pitches count as
  // neither above nor below.
  for (uint32_t n : b.Members()) {
    const uint8_t pitch = RoundedPitch(NoteRef(n));
    bool above = false;
    bool below = false;
    for (uint32_t m : a.Members()) {
      const uint8_t other = RoundedPitch(NoteRef(m));
      above = above || other > pitch;
      below = below || other < pitch;
    }
    if (above && below) return true;
  }
  return false;
}

bool ChordNeedsSplit(const RhythmChordList& chords, RhythmChordList::Order::const_iterator at,
                     uint32_t highest, uint32_t lowest, const TranscriptionStyle& style, bool initial,
                     float barSeconds) {
  if (style.separationMode == 1) return initial;
  const RhythmChord& chord = **at;
  const int limit = style.program == kWideSpanProgram ? 16 : 12;
  // From 60 to 73 is 13 semitones and forces a split, except for the wide-span program, whose
  // limit is 16.
  if (style.separationMode == 0 && RoundedPitch(NoteRef(highest)) - RoundedPitch(NoteRef(lowest)) > limit) {
    return true;
  }
  bool answer = initial;
  for (auto next = std::next(at); next != chords.Chords().end() && (*next)->Start() <= chord.End(); ++next) {
    // Each overlapping later chord replaces the answer, so the last one decides and can turn an
    // initial true into false. The loop depends on the order being sorted by start.
    if (ChordsOverlap(chord, **next, barSeconds)) answer = ChordsInterleave(chord, **next, barSeconds);
  }
  return answer;
}

int32_t AssignVoicesInRange(const RhythmNoteSet& notes, size_t first, size_t end,
                            const TranscriptionStyle& style, const CTimeSignature& metre) {
  if (notes.empty()) return 0;
  RhythmChordList chords;
  PrepareRangeChords(chords, notes, first, end, style);
  VoiceTable voices;
  uint32_t bar = 0;
  auto& order = chords.Chords();
  for (auto at = order.begin(); at != order.end();) {
    RhythmChord& chord = **at;
    if (chord.Voice() != kVoiceNone) {
      ++at;
      continue;
    }
    const float barSeconds = BarLengthAt(bar, chord.Start());
    bool collides = false;
    for (RhythmChord* last : voices.last)
      collides = collides || (last != nullptr && ChordsOverlap(*last, chord, barSeconds));

    if (collides) {
      std::vector<int> free;
      int withChord = 0;
      int firstEmpty = -1;
      int secondEmpty = -1;
      int onlyWithChord = -1;
      for (int v = 0; v < kVoices; ++v) {
        RhythmChord* last = voices.last[v];
        // A voice is free when its last chord does not overlap this one, even if it still holds
        // that chord.
        if (last != nullptr && ChordsOverlap(*last, chord, barSeconds)) continue;
        free.push_back(v);
        if (last != nullptr) {
          ++withChord;
          onlyWithChord = v;
        } else if (firstEmpty < 0) {
          firstEmpty = v;
        } else if (secondEmpty < 0) {
          secondEmpty = v;
        }
      }
      // With all eight voices busy the chord gets no voice, and the table stays as it was.
      if (free.empty()) {
        chord.ResetNotation();
        ++at;
        continue;
      }
      const auto [highest, lowest] = chord.PitchExtremes();
      if (style.separationMode == 1 || style.separationMode == 3) {
        PlaceChordInVoices(at, free, voices, chords, Placement::kNearest, style, true);
        continue;
      }
      bool split = false;
      // Here the new chord is the outer one: a held 64 inside a new 60 and 67 asks for a split.
      for (RhythmChord* last : voices.last)
        split = split || (last != nullptr && ChordsInterleave(chord, *last, barSeconds));
      split = split || ChordNeedsSplit(chords, at, highest, lowest, style, false, barSeconds);
      if (!split) {
        const Placement mode =
            style.separationMode == 0 && withChord > 1 ? Placement::kSpread : Placement::kNearest;
        PlaceChordInVoices(at, free, voices, chords, mode, style, true);
      } else if (withChord >= 2) {
        PlaceChordInVoices(at, free, voices, chords, Placement::kSpread, style, true);
      } else if (free.size() > 1) {
        if (withChord == 1) {
          ShortenTo(voices.last[onlyWithChord], chord.Start());
          voices.last[onlyWithChord] = nullptr;
          // At most one free voice holds a chord here and at least two are free, so firstEmpty is
          // set. If it is the only empty one, the voice just ended serves as the second: with 1
          // empty and 4 occupied, the pair is 1 and 4.
          if (secondEmpty < 0) secondEmpty = onlyWithChord;
        }
        SpreadBetweenReferences(at, firstEmpty, secondEmpty, voices, chords, style, true);
      } else {
        chord.ResetNotation();
        ++at;
      }
      continue;
    }

    if (chord.MemberCount() > 1) {
      // Nothing collides, so the remaining tails are short enough to cut at the new chord's start.
      for (RhythmChord* last : voices.last) ShortenTo(last, chord.Start());
      bool split = false;
      if (style.separationMode == 0) {
        const auto [highest, lowest] = chord.PitchExtremes();
        const bool initial = SplitUncollidedChord(chord, RoundedPitch(NoteRef(highest)),
                                                  RoundedPitch(NoteRef(lowest)), barSeconds, metre);
        split = ChordNeedsSplit(chords, at, highest, lowest, style, initial, barSeconds);
      }
      const float start = chord.Start();
      std::array<bool, kVoices> took{};
      if (split) {
        // A split can arise here only in mode 0, so the tie rule is off and equal distances are
        // settled by pitch.
        SpreadBetweenReferences(at, 0, 1, voices, chords, style, style.separationMode != 0);
        took[0] = voices.last[0] != nullptr;
        took[1] = voices.last[1] != nullptr;
      } else {
        std::vector<int> all{0, 1, 2, 3, 4, 5, 6, 7};
        PlaceChordInVoices(at, all, voices, chords, Placement::kNearest, style, true);
        // The placement has reduced `all` to the voice it chose.
        took[all.front()] = true;
      }
      for (int v = 0; v < kVoices; ++v) {
        if (took[v]) continue;
        ShortenTo(voices.last[v], start);
        // Voices the chord did not take are emptied, so later chords are compared with this one
        // alone.
        voices.last[v] = nullptr;
      }
      continue;
    }

    for (RhythmChord*& last : voices.last) {
      ShortenTo(last, chord.Start());
      last = nullptr;
    }
    // A lone note that collides with nothing restarts the texture in voice 0, whichever voice came
    // before.
    voices.Give(chord, 0);
    voices.last[0] = &chord;
    ++at;
  }
  // One more than the highest voice number given, not a count of voices in use: voices 0 and 3
  // alone give 4. It is 0 when none was given.
  return voices.highestUsed + 1;
}

void SplitVoicesToStaves(const RhythmNoteSet& notes, size_t first, size_t end) {
  TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr) return;
  // Starts from one staff and goes to two at the first note found in voices 4-7.
  track->listCount = 1;
  end = std::min(end, notes.size());
  for (size_t i = first; i < end; ++i) {
    TLNote* note = RhythmNote(notes[i]);
    if (note == nullptr || !NotePassesLevelFilter(note, -1, -1.0f)) continue;
    note->staff = 0;
    if (note->voice >= 4 && note->voice <= 7) {
      note->staff = 1;
      // Voice 5 becomes voice 1 of the second staff. Run this once per assignment: on a second
      // pass no voice would be 4 or more, and the notes would all return to staff 0.
      note->voice = static_cast<uint8_t>(note->voice - 4);
      track->listCount = 2;
    }
  }
}
