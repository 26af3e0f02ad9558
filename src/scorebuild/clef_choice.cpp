// Clef choice of the staves of a score being created.
//
// The window of bars a clef is chosen for is counted in chords per bar of the staff: a chord is
// a note that heads its chord or has no chord mates, shown by the level filter, transcribed and
// in voices 0 to 3, with a notation part in that bar.
#include "scorebuild/clef_choice.h"

#include <algorithm>
#include <cstdlib>

#include "score/theory/pitch_spelling.h"
#include "song/note_helpers.h"
#include "song/song_globals.h"
#include "song/track_table.h"

namespace {

constexpr int32_t kClefTypes = 9;   // 0 none, 1..8
constexpr int32_t kClefShifts = 5;  // 0..4
constexpr int32_t kStaffMiddle = 16;
constexpr uint32_t kNoWindow = 0xFFFFFFFFu;
// The staff positions a clef holds with at most three ledger lines below or above its staff (the
// lines lie at 12 to 20, the ledger lines two steps apart beyond them): a note further out reads
// badly, and a passage made mostly of such notes takes another clef.
constexpr int32_t kLowestWithinLedgers = 5;
constexpr int32_t kHighestWithinLedgers = 27;
// A clef change is judged over at least this many bars from the start of a window, so that a
// single bar never moves a staff out of its clef.
constexpr uint32_t kPassageBars = 2;
// The lowest written pitch a home clef counts as high: middle C.
constexpr int32_t kMiddleC = 60;
constexpr uint32_t kLastBar = 0xFFFFFFFEu;

const TLNote* StaffNote(int32_t track, int32_t staff, int32_t note) {
  const TLNoteList* list = StaffNoteList(track, staff);
  if (list == nullptr || note < 0 || static_cast<uint32_t>(note) >= list->count) return nullptr;
  return &list->notes[note];
}

bool Shown(const TLNote& note, int32_t track) { return NotePassesLevelFilter(&note, track, -1.0f); }

bool HeadsChord(const TLNote& note, int32_t index) {
  return note.chordLink == -1.0f || static_cast<int32_t>(note.chordLink) == index;
}

// The note's MIDI pitch (part 0 rounded), as the track store gives it.
int32_t NotePitch(const TLNote& note) {
  if (note.partCount == 0) return 0;
  const float rounded = note.parts[0].pitch + 0.5f;
  if (!(rounded > -2147483648.0f && rounded < 2147483647.0f)) return 0;
  return static_cast<int32_t>(rounded) & 0xFF;
}

int32_t Position(int32_t writtenPitch, int32_t key, ClefPair clef) {
  return MidiPitchToStaffPosition(writtenPitch, key, clef.type, clef.shift);
}

bool Fits(int32_t position) { return position >= 1 && position <= 31; }

bool Fits(int32_t track, int32_t staff, const std::vector<int32_t>& chord, ClefPair clef, int32_t key,
          int32_t transposition) {
  if (clef.type == 0) return false;
  for (int32_t index : chord) {
    const TLNote* n = StaffNote(track, staff, index);
    if (n != nullptr && !Fits(Position(NotePitch(*n) + transposition, key, clef))) return false;
  }
  return true;
}

// The integer mean staff position of the notes under the clef (0 for none).
int32_t MeanPosition(int32_t track, int32_t staff, const std::vector<int32_t>& notes, ClefPair clef,
                     int32_t key, int32_t transposition) {
  if (notes.empty()) return 0;
  int32_t sum = 0;
  for (int32_t index : notes) {
    const TLNote* n = StaffNote(track, staff, index);
    if (n != nullptr) sum += Position(NotePitch(*n) + transposition, key, clef);
  }
  return sum / static_cast<int32_t>(notes.size());
}

// Among the candidates whose total is the largest: the current clef at once, else the one whose
// mean position over `notes` is nearest the middle (the first on ties). Type 0 when no pitched
// candidate reaches the largest total.
ClefPair PickCandidate(const int32_t totals[kClefTypes][kClefShifts], int32_t largest,
                       const StaffClefState& state, int32_t track, int32_t staff,
                       const std::vector<int32_t>& notes, int32_t key, int32_t transposition) {
  ClefPair kept;
  int32_t bestDistance = -1;
  for (int32_t type = 1; type < kClefTypes; ++type) {
    for (int32_t shift = 0; shift < kClefShifts; ++shift) {
      if (totals[type][shift] != largest) continue;
      const ClefPair candidate{type, shift};
      if (SameClef(candidate, state.current)) return candidate;
      const int32_t distance =
          std::abs(MeanPosition(track, staff, notes, candidate, key, transposition) - kStaffMiddle);
      if (bestDistance < 0 || distance < bestDistance) {
        bestDistance = distance;
        kept = candidate;
      }
    }
  }
  return kept;
}

void AddSuggestion(int32_t totals[kClefTypes][kClefShifts], ClefPair clef, int32_t weight) {
  if (clef.type < 0 || clef.type >= kClefTypes || clef.shift < 0 || clef.shift >= kClefShifts) return;
  totals[clef.type][clef.shift] += weight;
}

// The bars of the staff's chords: per bar index, the chords with a part there.
struct BarChords {
  std::vector<uint32_t> bars;   // bars holding a part of a walked note, ascending, once each
  std::vector<int32_t> chords;  // chords per entry of `bars`
};

// While the note lists are merged both staves of a track read list 0, and a note belongs to the
// staff its staff byte names (1 the lower staff, anything else the upper one, as the voice count
// takes them); each staff's clef is chosen from its own notes only, so the left hand's low notes
// never pull the right hand's staff into the bass clef.
bool OnStaff(const TLNote& note, int32_t staff) {
  if (g_TLMergedNoteLists == 0) return true;
  return (note.staff == 1 ? 1 : 0) == staff;
}

bool Walked(const TLNote& note, int32_t track, int32_t staff) {
  return Shown(note, track) && OnStaff(note, staff) && note.notationCount > 0 && note.voice <= 3;
}

BarChords CountChords(int32_t track, int32_t staff) {
  BarChords counts;
  const TLNoteList* list = StaffNoteList(track, staff);
  if (list == nullptr) return counts;
  std::vector<std::pair<uint32_t, int32_t>> perBar;  // bar, chord heads there
  for (uint32_t i = 0; i < list->count; ++i) {
    const TLNote& note = list->notes[i];
    if (!Walked(note, track, staff)) continue;
    const int32_t parts = std::min(note.notationCount, kTLMaxNotationParts);
    const bool head = HeadsChord(note, static_cast<int32_t>(i));
    uint32_t lastBar = kNoWindow;
    for (int32_t p = 0; p < parts; ++p) {
      const uint32_t bar = note.notation[p].bar;
      if (bar == lastBar) continue;
      lastBar = bar;
      perBar.emplace_back(bar, head ? 1 : 0);
    }
  }
  std::sort(perBar.begin(), perBar.end());
  for (const auto& [bar, chords] : perBar) {
    if (counts.bars.empty() || counts.bars.back() != bar) {
      counts.bars.push_back(bar);
      counts.chords.push_back(0);
    }
    counts.chords.back() += chords;
  }
  return counts;
}

// The bar tables of one staff, made once for a run of layouts over unchanged note lists.
struct StaffBarIndex {
  const TLNote* notes = nullptr;  // the list it was made from, with its count
  uint32_t count = 0;
  BarChords chords;
  std::vector<std::pair<uint32_t, int32_t>> barNotes;  // (bar, note) per part of a walked note, sorted, once
};

struct ClefBarIndex {
  bool built = false;
  std::vector<StaffBarIndex> staves;  // track x 2 + staff
};
ClefBarIndex g_ClefBarIndex;

// The staff's tables when the index holds them for the list as it stands; null otherwise, and the
// caller scans the list.
const StaffBarIndex* IndexOf(int32_t track, int32_t staff) {
  if (!g_ClefBarIndex.built || track < 0 || staff < 0 || staff > 1) return nullptr;
  const size_t slot = static_cast<size_t>(track) * 2 + static_cast<size_t>(staff);
  if (slot >= g_ClefBarIndex.staves.size()) return nullptr;
  const StaffBarIndex& index = g_ClefBarIndex.staves[slot];
  const TLNoteList* list = StaffNoteList(track, staff);
  if (list == nullptr || list->notes != index.notes || list->count != index.count) return nullptr;
  return &index;
}

// The notes of the staff walked in bars [first, last], each once, in list order.
std::vector<int32_t> NotesInBars(int32_t track, int32_t staff, uint32_t first, uint32_t last) {
  std::vector<int32_t> notes;
  if (const StaffBarIndex* index = IndexOf(track, staff)) {
    const auto begin = std::lower_bound(index->barNotes.begin(), index->barNotes.end(),
                                        std::pair<uint32_t, int32_t>{first, INT32_MIN});
    for (auto at = begin; at != index->barNotes.end() && at->first <= last; ++at) notes.push_back(at->second);
    std::sort(notes.begin(), notes.end());
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    return notes;
  }
  const TLNoteList* list = StaffNoteList(track, staff);
  if (list == nullptr) return notes;
  for (uint32_t i = 0; i < list->count; ++i) {
    const TLNote& note = list->notes[i];
    if (!Walked(note, track, staff)) continue;
    const int32_t parts = std::min(note.notationCount, kTLMaxNotationParts);
    for (int32_t p = 0; p < parts; ++p) {
      if (note.notation[p].bar >= first && note.notation[p].bar <= last) {
        notes.push_back(static_cast<int32_t>(i));
        break;
      }
    }
  }
  return notes;
}

ClefPair TrebleWhenNone(ClefPair clef) { return clef.type == 0 ? ClefPair{kClefTreble, 0} : clef; }

ClefPair BestOrExtreme(int32_t track, int32_t staff, const StaffClefState& state, int32_t key,
                       int32_t transposition, int32_t note, int32_t program,
                       const std::vector<int32_t>& chord) {
  // A chord the clef shown cannot hold goes home when home holds it.
  if (state.home.type != 0 && Fits(track, staff, chord, state.home, key, transposition)) return state.home;
  int32_t weight = 0;
  const ClefPair best =
      TrebleWhenNone(BestClefForChord(track, staff, state, key, transposition, note, program, &weight));
  if (Fits(track, staff, chord, best, key, transposition)) return best;
  return ExtremeClefForChord(track, staff, key, transposition, note);
}

ClefPair ConfirmClef(const StaffClefState& state, ClefPair proposal, int32_t key, int32_t track,
                     int32_t staff, int32_t transposition, int32_t note, int32_t program) {
  const std::vector<int32_t> chord = CollectChordNotes(note, track, staff);
  if (Fits(track, staff, chord, state.window, key, transposition)) {
    if (state.current.type == 0) return state.window;
    return SameClef(proposal, state.current) ? state.current : proposal;
  }
  return BestOrExtreme(track, staff, state, key, transposition, note, program, chord);
}

ClefPair DecideClefChange(const StaffClefState& state, int32_t key, int32_t track, int32_t staff,
                          int32_t transposition, int32_t note, int32_t program) {
  const std::vector<int32_t> chord = CollectChordNotes(note, track, staff);
  const bool fitsWindow = Fits(track, staff, chord, state.window, key, transposition);
  const bool fitsCurrent = Fits(track, staff, chord, state.current, key, transposition);
  if (fitsWindow && fitsCurrent) {
    if (chord.empty()) return state.window;
    float sum = 0;
    for (int32_t index : chord) {
      const TLNote* n = StaffNote(track, staff, index);
      if (n != nullptr) sum += static_cast<float>(NotePitch(*n));
    }
    const int32_t mean = static_cast<int32_t>(sum / static_cast<float>(chord.size()) + 0.5f) + transposition;
    const int32_t windowDistance = std::abs(Position(mean, key, state.window) - kStaffMiddle);
    const int32_t currentDistance = std::abs(Position(mean, key, state.current) - kStaffMiddle);
    return windowDistance < currentDistance ? state.window : state.current;
  }
  if (fitsWindow) return state.window;
  if (fitsCurrent) return state.current;
  return BestOrExtreme(track, staff, state, key, transposition, note, program, chord);
}

// How many of the notes lie beyond three ledger lines of the clef's staff.
size_t NotesBeyondLedgers(int32_t track, int32_t staff, const std::vector<int32_t>& notes, ClefPair clef,
                          int32_t key, int32_t transposition) {
  return static_cast<size_t>(std::count_if(notes.begin(), notes.end(), [&](int32_t index) {
    const int32_t position = Position(NotePitch(*StaffNote(track, staff, index)) + transposition, key, clef);
    return position < kLowestWithinLedgers || position > kHighestWithinLedgers;
  }));
}

// A one-clef instrument whose clef places notes on the staff (not a percussion or keyboard code).
bool OwnPitchedClef(const StaffClefState& state) {
  return state.instrumentSecond.type == 0 && state.instrumentFirst.type >= 1 &&
         state.instrumentFirst.type <= kClefBass;
}

// The staff's home clef: a one-clef instrument's own clef while at most a quarter of the staff's
// written notes lie beyond its ledger lines (and for a staff with no notes); else treble when at
// least half of them lie at or above middle C, else bass (treble for a staff with no notes).
ClefPair HomeClef(const StaffClefState& state, int32_t key, int32_t track, int32_t staff,
                  int32_t transposition) {
  const std::vector<int32_t> notes = NotesInBars(track, staff, 0, kLastBar);
  if (OwnPitchedClef(state) &&
      4 * NotesBeyondLedgers(track, staff, notes, state.instrumentFirst, key, transposition) <=
          notes.size()) {
    return state.instrumentFirst;
  }
  size_t high = 0;
  for (int32_t index : notes) {
    if (NotePitch(*StaffNote(track, staff, index)) + transposition >= kMiddleC) ++high;
  }
  return 2 * high >= notes.size() ? ClefPair{kClefTreble, 0} : ClefPair{kClefBass, 0};
}

// The clefs a passage may move to: treble, bass, the instrument's own C clefs (a keyboard or a
// harp names none) and the staff's home clef (a one-clef instrument's own octave clef).
std::vector<ClefPair> Candidates(const StaffClefState& state) {
  std::vector<ClefPair> clefs{ClefPair{kClefTreble, 0}, ClefPair{kClefBass, 0}};
  for (const ClefPair own : {state.instrumentFirst, state.instrumentSecond}) {
    if ((own.type == kClefAlto || own.type == kClefTenor) && own.shift == 0) clefs.push_back(own);
  }
  if (std::none_of(clefs.begin(), clefs.end(), [&](ClefPair c) { return SameClef(c, state.home); }))
    clefs.push_back(state.home);
  return clefs;
}

}  // namespace

uint64_t PackClefPair(ClefPair pair) {
  return static_cast<uint32_t>(pair.type) | static_cast<uint64_t>(static_cast<uint32_t>(pair.shift)) << 32;
}

const TLNoteList* StaffNoteList(int32_t track, int32_t staff) {
  if (track < 0 || staff < 0) return nullptr;
  // With merged note lists both staves read list 0, told apart by each note's staff byte.
  return TLGetNoteList(static_cast<uint32_t>(track), static_cast<uint32_t>(staff));
}

bool SameClef(ClefPair a, ClefPair b) { return a.type == b.type && a.shift == b.shift; }

void GetInstrumentClefs(StaffClefState* state, const InstrumentClefInfo& info) {
  *state = StaffClefState{};
  state->instrumentFirst =
      info.count >= 1 ? ClefPair{info.clefs[0], info.octaves[0]} : ClefPair{kClefTreble, 0};
  if (info.count >= 2) state->instrumentSecond = ClefPair{info.clefs[1], info.octaves[1]};
}

std::vector<int32_t> CollectChordNotes(int32_t note, int32_t track, int32_t staff) {
  std::vector<int32_t> chord;
  const TLNote* first = StaffNote(track, staff, note);
  if (first == nullptr) return chord;
  chord.push_back(note);
  if (first->chordLink == -1.0f) return chord;
  const TLNoteList* list = StaffNoteList(track, staff);
  for (uint32_t i = static_cast<uint32_t>(note) + 1; i < list->count; ++i) {
    const TLNote& other = list->notes[i];
    if (!Shown(other, track) || !OnStaff(other, staff)) continue;
    if (other.start >= first->end) break;
    if (other.chordLink == first->chordLink) chord.push_back(static_cast<int32_t>(i));
  }
  return chord;
}

bool ChordFitsClef(int32_t track, int32_t staff, ClefPair clef, int32_t key, int32_t transposition,
                   int32_t note) {
  return Fits(track, staff, CollectChordNotes(note, track, staff), clef, key, transposition);
}

ClefPair ClefScoreForPitch(int32_t staff, const StaffClefState& state, int32_t pitch, int32_t program,
                           int32_t* weight) {
  const int32_t p = static_cast<int8_t>(pitch);  // the written pitch as a signed byte
  const ClefPair first = state.instrumentFirst;
  const ClefPair second = state.instrumentSecond;
  const ClefPair none{};
  const ClefPair treble{kClefTreble, 0};
  const ClefPair bass{kClefBass, 0};
  const auto give = [weight](ClefPair clef, int32_t w) {
    *weight = w;
    return clef;
  };
  if (first.shift == 2) return p <= 48 ? give(bass, 1) : give(ClefPair{kClefTreble, 2}, 1);
  if (first.shift != 0) return give(none, 1);
  switch (first.type) {
    case kClefTreble:
      if (second.type == 0) return give(p <= 48 ? bass : treble, 1);
      if (second.type == kClefBass && program == 61) {
        if (p < 50) return give(bass, 2);
        return p <= 54 ? give(treble, 1) : give(treble, 20);
      }
      return give(none, 1);
    case kClefAlto: {
      const ClefPair alto{kClefAlto, 0};
      if (p < 35) return give(bass, 1);
      if (p <= 71) return give(alto, 20);
      if (p <= 74) return give(alto, 2);
      return p <= 79 ? give(treble, 2) : give(treble, 20);
    }
    case kClefBass: {
      if (second.type == 0) return give(p < 74 ? bass : treble, 1);
      if (second.type != kClefTenor) return give(none, 1);
      const ClefPair tenor{kClefTenor, 0};
      if (p < 48) return give(bass, 20);
      if (p <= 54) return give(bass, 2);
      if (p <= 60) return give(bass, 1);
      if (p <= 64) return give(tenor, 1);
      if (p <= 71) return give(tenor, 2);
      return p <= 74 ? give(treble, 2) : give(treble, 20);
    }
    case kClefKeyboard:
      if (p >= 72) return give(treble, 20);
      if (p >= 66) return give(treble, 2);
      if (p >= 55) return give(staff == 0 ? treble : bass, 1);
      return p >= 52 ? give(bass, 2) : give(bass, 20);
    default:
      return give(none, 1);
  }
}

ClefPair BestClefForChord(int32_t track, int32_t staff, const StaffClefState& state, int32_t key,
                          int32_t transposition, int32_t note, int32_t program, int32_t* weight) {
  const std::vector<int32_t> chord = CollectChordNotes(note, track, staff);
  *weight = 0;
  if (chord.empty()) return ClefPair{kClefTreble, 0};
  int32_t totals[kClefTypes][kClefShifts] = {};
  int32_t single[kClefTypes][kClefShifts] = {};
  ClefPair only;
  for (int32_t index : chord) {
    const TLNote* n = StaffNote(track, staff, index);
    int32_t w = 0;
    const ClefPair suggestion = ClefScoreForPitch(staff, state, NotePitch(*n) + transposition, program, &w);
    only = suggestion;
    AddSuggestion(totals, suggestion, w);
    if (suggestion.type >= 0 && suggestion.type < kClefTypes && suggestion.shift >= 0 &&
        suggestion.shift < kClefShifts) {
      single[suggestion.type][suggestion.shift] = std::max(single[suggestion.type][suggestion.shift], w);
    }
    if (chord.size() == 1) *weight = w;
  }
  if (chord.size() == 1) return only;
  int32_t largest = 0;
  for (const auto& row : totals) largest = std::max(largest, *std::max_element(row, row + kClefShifts));
  const ClefPair kept = PickCandidate(totals, largest, state, track, staff, chord, key, transposition);
  *weight = kept.type == 0 ? single[0][0] : single[kept.type][kept.shift];
  return kept;
}

ClefPair ExtremeClefForChord(int32_t track, int32_t staff, int32_t key, int32_t transposition, int32_t note) {
  const std::vector<int32_t> chord = CollectChordNotes(note, track, staff);
  for (const ClefPair clef : {ClefPair{kClefBass, 1}, ClefPair{kClefTreble, 2}, ClefPair{kClefBass, 3}}) {
    if (Fits(track, staff, chord, clef, key, transposition)) return clef;
  }
  return ClefPair{kClefTreble, 4};
}

uint32_t ClefWindowEnd(int32_t track, int32_t staff, int32_t note, int32_t part) {
  const TLNote* n = StaffNote(track, staff, note);
  if (n == nullptr || part < 0 || part >= std::min(n->notationCount, kTLMaxNotationParts)) return 0;
  const uint32_t start = n->notation[part].bar;
  const StaffBarIndex* index = IndexOf(track, staff);
  BarChords scanned;
  if (index == nullptr) scanned = CountChords(track, staff);
  const BarChords& counts = index != nullptr ? index->chords : scanned;
  const auto at = std::lower_bound(counts.bars.begin(), counts.bars.end(), start);
  size_t i = static_cast<size_t>(at - counts.bars.begin());
  int32_t chords = i < counts.bars.size() && counts.bars[i] == start ? counts.chords[i] : 0;
  if (i < counts.bars.size() && counts.bars[i] == start) ++i;  // i: the next bar with content
  uint32_t last = start;
  if (i >= counts.bars.size()) return last;  // the music ends in this bar
  if (chords >= 4) {
    if (counts.bars[i] == last + 1 && counts.chords[i] <= 3) last = counts.bars[i];
    return last;
  }
  for (; chords <= 3 && i < counts.bars.size() && counts.bars[i] == last + 1; ++i) {
    last = counts.bars[i];
    chords += counts.chords[i];
  }
  return last;
}

void ChooseWindowClef(StaffClefState* state, int32_t key, int32_t track, int32_t staff, int32_t transposition,
                      int32_t note, int32_t part, uint32_t endBar) {
  const TLNote* n = StaffNote(track, staff, note);
  if (n == nullptr || part < 0 || part >= std::min(n->notationCount, kTLMaxNotationParts)) return;
  if (state->home.type == 0) state->home = HomeClef(*state, key, track, staff, transposition);
  const ClefPair home = state->home;
  const uint32_t bar = n->notation[part].bar;
  const std::vector<int32_t> passage =
      NotesInBars(track, staff, bar, std::max(endBar, bar + kPassageBars - 1));
  const std::vector<ClefPair> candidates = Candidates(*state);
  const bool currentIsCandidate = std::any_of(candidates.begin(), candidates.end(),
                                              [&](ClefPair c) { return SameClef(c, state->current); });
  ClefPair chosen = state->current.type != 0 && currentIsCandidate ? state->current : home;
  if (!passage.empty()) {
    const size_t count = passage.size();
    // Back home once the passage lies mostly within its ledger lines again; away from the clef
    // shown only when most of the passage lies beyond them.
    if (!SameClef(chosen, home) &&
        4 * NotesBeyondLedgers(track, staff, passage, home, key, transposition) <= count) {
      chosen = home;
    } else if (2 * NotesBeyondLedgers(track, staff, passage, chosen, key, transposition) > count) {
      size_t fewest = count + 1;
      int32_t nearest = 0;
      for (const ClefPair candidate : candidates) {
        const size_t beyond = NotesBeyondLedgers(track, staff, passage, candidate, key, transposition);
        const int32_t distance =
            std::abs(MeanPosition(track, staff, passage, candidate, key, transposition) - kStaffMiddle);
        if (beyond < fewest || (beyond == fewest && distance < nearest)) {
          fewest = beyond;
          nearest = distance;
          chosen = candidate;
        }
      }
    }
  }
  state->window = chosen;
}

ClefPair ClefForNote(StaffClefState* state, int32_t key, int32_t track, int32_t staff, int32_t transposition,
                     int32_t note, int32_t part, int32_t program, uint32_t* windowEnd) {
  const TLNote* n = StaffNote(track, staff, note);
  if (n == nullptr || n->notationCount < 0 || part < 0 ||
      part >= std::min(n->notationCount, kTLMaxNotationParts)) {
    if (state->current.type != 0) return state->current;
    if (state->instrumentFirst.type == kClefKeyboard)
      return ClefPair{staff == 0 ? kClefTreble : kClefBass, 0};
    return state->instrumentFirst;
  }
  const uint32_t bar = n->notation[part].bar;
  ClefPair proposal = state->current;
  if (*windowEnd == kNoWindow || *windowEnd < bar) {
    *windowEnd = ClefWindowEnd(track, staff, note, part);
    if (state->instrumentFirst.type == kClefKeyboard || state->instrumentSecond.type != 0 ||
        OwnPitchedClef(*state)) {
      ChooseWindowClef(state, key, track, staff, transposition, note, part, *windowEnd);
    } else if (state->window.type == 0) {
      state->window = state->instrumentFirst;
    }
    proposal = state->window;
  } else if (state->current.type != 0 &&
             ChordFitsClef(track, staff, state->current, key, transposition, note)) {
    // Inside a window the clef shown stays for every chord its staff holds: a clef changes at the
    // start of a window, never in the middle of a bar for one note.
    return state->current;
  }
  // A clef changes only at the first part of a chord's first note.
  if ((part > 0 && state->current.type != 0) || !HeadsChord(*n, note)) return state->current;
  if (state->current.type == 0 || SameClef(proposal, state->window)) {
    return ConfirmClef(*state, proposal, key, track, staff, transposition, note, program);
  }
  return DecideClefChange(*state, key, track, staff, transposition, note, program);
}

uint32_t TrackNoteTotal(int32_t track) {
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return 0;
  const TLTrack& t = g_TLTracks[track];
  uint32_t total = 0;
  for (int32_t s = 0; s < std::min<int32_t>(t.listCount, kTLNoteListsPerTrack); ++s)
    total += t.lists[s].count;
  return total;
}

void BuildClefBarIndex() {
  ClearClefBarIndex();
  const int32_t tracks = static_cast<int32_t>(std::min<uint32_t>(g_TLTrackCount, TLMaxTracks()));
  g_ClefBarIndex.staves.resize(static_cast<size_t>(tracks) * 2);
  for (int32_t t = 0; t < tracks; ++t) {
    for (int32_t s = 0; s < 2; ++s) {
      const TLNoteList* list = StaffNoteList(t, s);
      if (list == nullptr) continue;
      StaffBarIndex& index = g_ClefBarIndex.staves[static_cast<size_t>(t) * 2 + static_cast<size_t>(s)];
      index.notes = list->notes;
      index.count = list->count;
      index.chords = CountChords(t, s);
      for (uint32_t i = 0; i < list->count; ++i) {
        const TLNote& note = list->notes[i];
        if (!Walked(note, t, s)) continue;
        const int32_t parts = std::min(note.notationCount, kTLMaxNotationParts);
        for (int32_t p = 0; p < parts; ++p)
          index.barNotes.emplace_back(note.notation[p].bar, static_cast<int32_t>(i));
      }
      std::sort(index.barNotes.begin(), index.barNotes.end());
      index.barNotes.erase(std::unique(index.barNotes.begin(), index.barNotes.end()), index.barNotes.end());
    }
  }
  g_ClefBarIndex.built = true;
}

void ClearClefBarIndex() { g_ClefBarIndex = ClefBarIndex{}; }
