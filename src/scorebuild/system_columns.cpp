// The column machinery of a system: the next column, its start x, the bar table, the system-full
// test and the snapshot copy.
#include "scorebuild/system_columns.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/messages/message_box.h"
#include "score/theory/pitch_spelling.h"
#include "scorebuild/clef_choice.h"
#include "scorebuild/note_values.h"
#include "scorebuild/placed_symbols.h"
#include "song/key_accidentals.h"
#include "song/song_globals.h"

namespace {

// Lays out a system column by column on a ScoreBuildState. NextColumnItems picks the voices due
// next, PlaceColumnAttributes sets clef changes before them, and ColumnStartX finds an x clear of
// what stands to the left and stores it in their cursors. The cursors and right edges, held per
// track, staff and voice, carry the layout from one step to the next. RecordBarLine logs bar
// lines; once x reaches the width, SystemFullTest restores a snapshot through CopyBuildState and
// cuts the item lists back to match, so the snapshots must be kept up to date by the caller.
constexpr double kAccidentalRoom = 3.8;
constexpr double kWideAccidentalRoom = 5.3;
constexpr double kCrowdedAccidentalRoom = 1.5;
constexpr int32_t kCrowdedPositions = 3;
constexpr int32_t kBarlineStartRepeat = 50;
constexpr int32_t kBarlineBothRepeats = 52;
constexpr int32_t kBarlineEndRepeat = 51;

// Null means the staff has no list or the voice has run past its last note. The sign is tested
// before the cast, since a negative index would turn into a huge unsigned one.
const TLNote* VoiceNote(const ScoreBuildState& state, int32_t t, int32_t s, int32_t v) {
  const TLNoteList* list = StaffNoteList(t, s);
  const int32_t note = state.noteIndex[t][s][v];
  if (list == nullptr || note < 0 || static_cast<uint32_t>(note) >= list->count) return nullptr;
  return &list->notes[note];
}

// The next item of a voice: its current rest, else its current notation part; null when none.
const TLNotationPart* NextItem(const ScoreBuildState& state, const TLNote& note, int32_t t, int32_t s,
                               int32_t v, bool* isRest) {
  const int32_t rest = state.restIndex[t][s][v];
  const int32_t part = state.partIndex[t][s][v];
  *isRest = false;
  // A rest comes before a notation part when both are pending. The index is held to the array size
  // as well as to the count, so an oversized count cannot read past the array.
  if (note.restCount != -1 && rest >= 0 && rest < note.restCount && rest < kTLMaxRestParts) {
    *isRest = true;
    return &note.rests[rest];
  }
  if (note.notationCount != -1 && part >= 0 && part < note.notationCount && part < kTLMaxNotationParts) {
    return &note.notation[part];
  }
  return nullptr;
}

// The width of the accidental an alteration `a` needs at a position whose memory holds `m`.
double AccidentalWidth(int32_t a, int32_t m) {
  const uint16_t kind = AccidentalKind(a, m);
  if (kind == 0) return 0;
  const bool wide = kind == kAttachDoubleFlat || kind == kAttachNaturalSharp || kind == kAttachNaturalFlat;
  return wide ? kWideAccidentalRoom : kAccidentalRoom;
}

// Positions outside 0 to 31 have no memory and read as 0, as if nothing had altered them.
int32_t MemoryAt(const AccidentalMemory memory, int32_t position) {
  return position >= 0 && position < 32 ? memory[position] : 0;
}

int32_t VoicesOf(int32_t t, int32_t s) { return std::min<int32_t>(StaffVoiceCount[t][s], kBuildVoices); }

// Places `place` on every staff with voices at the largest cursor of its voices (after their
// largest right edge); the voices take the cursor and right edge it leaves.
template <typename Place>
void AtEveryStaff(ScoreBuildState* state, Place&& place) {
  const int32_t tracks = BuildTracksInUse();
  for (int32_t t = 0; t < tracks; ++t) {
    for (int32_t s = 0; s < kBuildStaves; ++s) {
      const int32_t voices = VoicesOf(t, s);
      if (voices == 0) continue;
      double cursor = 0, right = 0;
      for (int32_t v = 0; v < voices; ++v) {
        cursor = std::max(cursor, state->voiceCursor[t][s][v]);
        right = std::max(right, state->rightEdge[t][s][v]);
      }
      place(t, s, &cursor, &right);
      // All voices of the staff take the same values, so no voice can start underneath the sign
      // that was just placed.
      for (int32_t v = 0; v < voices; ++v) {
        state->voiceCursor[t][s][v] = cursor;
        state->rightEdge[t][s][v] = right;
      }
    }
  }
}

}  // namespace

bool CommonTimeSymbolAllowed() {
  if (g_TLTrackCount == 0) return false;
  const uint32_t current = static_cast<uint32_t>(g_TLCurrentTrack);
  // A current track that is negative or past the end falls back to track 0, which exists because
  // the count was checked first.
  const uint32_t track = g_TLCurrentTrack >= 0 && current < g_TLTrackCount ? current : 0;
  return g_TLTracks[track].timeSigType != 0;
}

// The memory is indexed by staff position, so a clef change would leave each accidental on the
// wrong line. The key's own entries are rebuilt for the new clef, and only what the bar altered is
// carried across.
void MoveAccidentalMemory(AccidentalMemory memory, int32_t key, ClefPair from, ClefPair to) {
  const int32_t sharps = std::clamp(key, -7, 7);
  AccidentalMemory keyBefore = {};
  // Clef types start at 1, with 0 meaning none, while the table builder is given an index from 0.
  BuildKeyAccidentalTable(keyBefore, sharps > 0, std::abs(sharps), from.type - 1);
  AccidentalMemory moved = {};
  BuildKeyAccidentalTable(moved, sharps > 0, std::abs(sharps), to.type - 1);
  // One written note moves by the same number of steps under the new clef whatever its pitch.
  const int32_t steps = MidiPitchToStaffPosition(60, 0, to.type, to.shift) -
                        MidiPitchToStaffPosition(60, 0, from.type, from.shift);
  for (int32_t p = 1; p < 32; ++p) {
    const int32_t q = p + steps;
    // Entries equal to the old key table are skipped because the new table already holds the key.
    // With two steps of shift, an altered entry at 10 goes to 12, and one at 31 would land on 33
    // and is dropped.
    if (memory[p] != keyBefore[p] && q >= 1 && q < 32) moved[q] = memory[p];
  }
  // Entry 0 is left as it was; the loop above does not move it either.
  std::copy(std::begin(moved) + 1, std::end(moved), memory + 1);
}

void PlaceColumnAttributes(PlacedItemLists* lists, ScoreBuildState* state, BarAccidentals* memory,
                           const std::vector<ColumnItem>& items, bool emit, int32_t mode) {
  bool done[kBuildTracks][kBuildStaves] = {};
  for (const ColumnItem& item : items) {
    const int32_t t = static_cast<int32_t>(item.track);
    const int32_t s = item.staff;
    // One decision per staff and column: several voices of a staff can be in the column, but the
    // clef belongs to the staff.
    if (done[t][s]) continue;
    const int32_t voices = VoicesOf(t, s);
    bool inside = false;
    // A voice beyond its first part is in the middle of a note, and a clef change is then put off
    // for the whole staff.
    for (int32_t v = 0; v < voices; ++v) inside = inside || state->partIndex[t][s][v] != 0;
    const TLNote* note = VoiceNote(*state, t, s, item.voice);
    bool isRest = false;
    // The staff is not marked done here, so another of its voices in the same column can still
    // supply the note that decides the clef.
    if (inside || note == nullptr || NextItem(*state, *note, t, s, item.voice, &isRest) == nullptr || isRest)
      continue;
    done[t][s] = true;
    const ClefPair clef =
        ClefForNote(&state->clefs[t][s], state->key[t][s], t, s, state->transposition[t],
                    state->noteIndex[t][s][item.voice], 0, state->program[t], &state->clefWindowEnd[t][s]);
    if (clef.type == 0 || SameClef(clef, state->clefs[t][s].current)) continue;
    // Copied before PlaceClef, which receives the state and may change the current clef. The
    // comparison after the call uses it to move the memory only if the clef really changed.
    const ClefPair before = state->clefs[t][s].current;
    double cursor = 0, right = 0;
    for (int32_t v = 0; v < voices; ++v) {
      cursor = std::max(cursor, state->voiceCursor[t][s][v]);
      right = std::max(right, state->rightEdge[t][s][v]);
    }
    PlaceClef(lists, &cursor, &right, clef, false, emit, state, t, s, mode);
    if (memory != nullptr && !SameClef(before, state->clefs[t][s].current))
      MoveAccidentalMemory(memory->staff[t][s], state->key[t][s], before, state->clefs[t][s].current);
    for (int32_t v = 0; v < voices; ++v) {
      state->voiceCursor[t][s][v] = cursor;
      state->rightEdge[t][s][v] = right;
    }
  }
}

void PlacePendingTimeSignatures(PlacedItemLists* lists, ScoreBuildState* state, uint8_t* pending, bool emit,
                                int32_t mode) {
  // Nothing is placed before the system's first bar line; the request stays pending.
  if (*pending == 0 || state->passedBarLine == 0) return;
  const int32_t tracks = BuildTracksInUse();
  for (int32_t t = 0; t < tracks; ++t) {
    for (int32_t s = 0; s < kBuildStaves; ++s) {
      for (int32_t v = 0; v < VoicesOf(t, s); ++v) {
        const TLNote* note = VoiceNote(*state, t, s, v);
        if (note == nullptr) continue;
        // One voice that is not at tick 0 holds back the signature on all staves. Returning
        // without clearing `pending` lets a later call try again.
        if (state->tickPosition[t][s][v] != 0) return;
        bool isRest = false;
        const TLNotationPart* item = NextItem(*state, *note, t, s, v, &isRest);
        // A voice part-way through a tuplet also holds it back, even at tick 0, so that the
        // signature does not split the group.
        if (item != nullptr && IsTupletMember(*item) && item->tupletPosition != 0) return;
      }
    }
  }
  const bool symbol = CommonTimeSymbolAllowed();
  AtEveryStaff(state, [&](int32_t t, int32_t s, double* cursor, double* right) {
    PlaceTimeSignature(lists, cursor, right, state->numerator, state->denominator, symbol, true, false, emit,
                       state, t, s, mode);
  });
  *pending = 0;
}

// Shows a signature derived from one bar's length, for a bar that departs from the signature in
// force. The state's numerator and denominator are not assigned here, and `pending` is set so that
// PlacePendingTimeSignatures later puts the regular signature back.
void PlaceBarLengthTimeSignatures(PlacedItemLists* lists, ScoreBuildState* state, uint32_t barLength,
                                  uint8_t* pending, bool emit, int32_t mode) {
  int32_t numerator = 0, denominator = 0;
  BarLengthToTimeSignature(barLength, state->denominator, &numerator, &denominator);
  const bool symbol = CommonTimeSymbolAllowed();
  AtEveryStaff(state, [&](int32_t t, int32_t s, double* cursor, double* right) {
    PlaceTimeSignature(lists, cursor, right, numerator, denominator, symbol, true, true, emit, state, t, s,
                       mode);
  });
  *pending = 1;
}

// Loops and state copies share this count, so tracks past kBuildTracks take no part in the layout.
int32_t BuildTracksInUse() { return static_cast<int32_t>(std::min<uint32_t>(g_TLTrackCount, kBuildTracks)); }

// Collects the voices that start together at the earliest point still open. `bar` goes in as the
// bar wanted, or kNoBar to take it from the first item met, and comes out lowered if some voice is
// still in an earlier bar. With no items the two maxima are left unwritten.
std::vector<ColumnItem> NextColumnItems(const ScoreBuildState& state, uint32_t* bar, double* cursorMaximum,
                                        double* rightMaximum) {
  std::vector<ColumnItem> items;
  uint32_t m = kNoBar;  // the column's tick; all ones: no column yet
  bool grace = false;
  const auto start = [&](const ColumnItem& item, uint32_t tick, const TLNote* note) {
    items.assign(1, item);
    // This tick stays that of the voice that opened the column, so the tolerance is measured from
    // one fixed point and does not creep as voices join.
    m = tick;
    grace = SmallNote(note);
    *cursorMaximum = state.voiceCursor[item.track][item.staff][item.voice];
    *rightMaximum = state.rightEdge[item.track][item.staff][item.voice];
  };
  const int32_t tracks = BuildTracksInUse();
  for (int32_t t = 0; t < tracks; ++t) {
    for (int32_t s = 0; s < kBuildStaves; ++s) {
      const int32_t voices = std::min<int32_t>(StaffVoiceCount[t][s], kBuildVoices);
      for (int32_t v = 0; v < voices; ++v) {
        const uint32_t o = state.tickPosition[t][s][v];
        const TLNote* note = VoiceNote(state, t, s, v);
        if (note == nullptr && o != 0) continue;  // all its notes are used
        bool isRest = false;
        const TLNotationPart* item = note != nullptr ? NextItem(state, *note, t, s, v, &isRest) : nullptr;
        if (item != nullptr) {
          uint32_t itemBar = item->bar;
          // A rest over several bars is one item whose bar advances as it is used up: starting in
          // bar 5 with two bars spent, it counts as bar 7.
          if (isRest && item->beamOrBarCount > 1) itemBar += static_cast<uint32_t>(state.barsSpent[t][s][v]);
          if (*bar == kNoBar) *bar = itemBar;
          if (itemBar > *bar) continue;
          // What was gathered so far belongs to a later bar and is discarded. With no column tick
          // left, this voice opens the new column just below.
          if (itemBar < *bar) {
            *bar = itemBar;
            items.clear();
            m = kNoBar;
          }
        }
        const ColumnItem here{static_cast<uint32_t>(t), static_cast<uint8_t>(s), static_cast<uint8_t>(v)};
        if (m != kNoBar && o > m + kColumnTolerance) continue;
        // A voice earlier by more than the tolerance replaces the column; one within the tolerance
        // either way goes on to the small-note tests and may join.
        if (m == kNoBar || o + kColumnTolerance < m) {
          start(here, o, note);
          continue;
        }
        // Small notes get a column of their own ahead of ordinary ones at the same tick: an
        // ordinary note waits while the column is small, and a small note arriving in an ordinary
        // column restarts it.
        if (grace ? !SmallNote(note) : false) continue;
        if (!grace && SmallNote(note)) {
          start(here, o, note);
          continue;
        }
        items.push_back(here);
        *cursorMaximum = std::max(*cursorMaximum, state.voiceCursor[t][s][v]);
        *rightMaximum = std::max(*rightMaximum, state.rightEdge[t][s][v]);
      }
    }
  }
  return items;
}

double AccidentalRoom(const TLNote& note, int32_t key, ClefPair clef, int32_t transposition,
                      const AccidentalMemory memory) {
  const int32_t count = std::min<int32_t>(note.partCount, kTLMaxNoteParts);
  int32_t positions[kTLMaxNoteParts];
  int32_t alterations[kTLMaxNoteParts];
  for (int32_t i = 0; i < count; ++i) {
    // Rounds to the nearest semitone, halves upwards: 60.4 gives 60 and 60.5 gives 61. A value
    // outside the limits below, or one that is not a number, becomes 0, because casting it to an
    // integer would be undefined.
    const float rounded = std::floor(note.parts[i].pitch + 0.5f);
    const int32_t pitch =
        (rounded > -1024.0f && rounded < 1024.0f ? static_cast<int32_t>(rounded) : 0) + transposition;
    alterations[i] = AccidentalForPitchInKey(pitch, key);
    positions[i] = PitchToHeadPosition(pitch, key, clef.type, clef.shift);
  }
  double room = 0;
  for (int32_t i = 0; i < count; ++i) {
    double width = AccidentalWidth(alterations[i], MemoryAt(memory, positions[i]));
    // The sign already in force at this position covers the head, so it asks for no room.
    if (width == 0) continue;
    // Another accidental within three positions would collide, so one of them must stand further
    // left. The extra is added once however many heads are close: two ordinary accidentals two
    // positions apart need 3.8 + 1.5 = 5.3.
    for (int32_t j = i + 1; j < count; ++j) {
      if (std::abs(positions[j] - positions[i]) <= kCrowdedPositions &&
          alterations[j] != MemoryAt(memory, positions[j])) {
        width += kCrowdedAccidentalRoom;
        break;
      }
    }
    room = std::max(room, width);
  }
  return room;
}

// Gives the whole column a single x, the smallest that satisfies each of its voices, and writes it
// to their cursors. Right edges are not set here.
double ColumnStartX(ScoreBuildState* state, PlacedItemLists* lists, const BarAccidentals& memory, double x,
                    const std::vector<ColumnItem>& items, int32_t mode, double earlierRight) {
  double start = 0;
  for (const ColumnItem& item : items) {
    const int32_t t = static_cast<int32_t>(item.track);
    const int32_t s = item.staff;
    const int32_t v = item.voice;
    // References, so that whatever PlaceRest changes for a note without parts is already in the
    // values compared further down.
    double& cursor = state->voiceCursor[t][s][v];
    double& right = state->rightEdge[t][s][v];
    const TLNote* note = VoiceNote(*state, t, s, v);
    // Such a note has nothing for NextItem to return, so an empty part stands in for its rest. The
    // tick test limits this to the start of the bar.
    if (note != nullptr && note->notationCount == 0 && note->restCount == 0 &&
        state->tickPosition[t][s][v] == 0) {
      const TLNotationPart empty{};
      RestPlacement rest;
      rest.x = x;
      rest.voice = v;
      rest.part = &empty;
      double maximum = 0;
      double trailing = 0;
      PlaceRest(lists, &cursor, &right, &maximum, state, t, s, rest, false, mode, &trailing);
    }
    double room = 0;
    bool isRest = false;
    const TLNotationPart* next = note != nullptr ? NextItem(*state, *note, t, s, v, &isRest) : nullptr;
    // Rests and tablature staves carry no accidentals and reserve no room.
    if (next != nullptr && !isRest && state->tabStaff[t] == 0) {
      room = AccidentalRoom(*note, state->key[t][s], state->clefs[t][s].current, state->transposition[t],
                            memory.staff[t][s]);
    }
    // With a right edge of 40, room 3.8, cursor 42 and an earlier right edge of 41, the candidates
    // are 43.8, 42 and 44.8, and 44.8 wins. An earlier edge of 0 or less means there is none.
    start = std::max({start, right + room, cursor, earlierRight > 0 ? earlierRight + room : 0.0});
  }
  // Zero means there were no items or nothing asked for space, and the cursors keep their values.
  if (start != 0) {
    for (const ColumnItem& item : items) state->voiceCursor[item.track][item.staff][item.voice] = start;
  }
  return start;
}

bool RecordBarLine(ScoreBuildState* state, double x, int32_t code) {
  // The bar arrays are full. The message is shown only while its flag is clear, but each further
  // call still returns false, so the caller must stop on that.
  if (state->barIndex >= static_cast<uint32_t>(kBuildBars)) {
    if (!g_ScoreBuildDriver.barLimitReported) {
      g_ScoreBuildDriver.barLimitReported = true;
      ShowMessageBox(u"The score is too long: it stops after bar 3072.", nullptr, kMBOk | kMBIconInformation);
    }
    return false;
  }
  state->barX[state->barIndex] = x;
  state->barCode[state->barIndex] = code;
  ++state->barIndex;
  // From here on SystemFullTest goes back to the bar line snapshot instead of the column one.
  state->passedBarLine = 1;
  return true;
}

// When x has reached the width, takes the layout back to where the system can break: the bar line
// snapshot if a bar line has been passed, otherwise the column snapshot, which breaks inside the
// bar. True means the state has been rolled back and the caller's own progress must follow
// `carryOut`.
bool SystemFullTest(PlacedItemLists* lists, ScoreBuildState* state, const SystemSnapshots& snapshots,
                    double x, double width, uint8_t* scratch, int32_t* carryOut, bool keep, bool emit,
                    int32_t mode) {
  if (x < width) return false;
  // Has to be read before the copy, which overwrites passedBarLine with the snapshot's value.
  const bool beforeBarLine = state->passedBarLine == 0;
  CopyBuildState(state, beforeBarLine ? *snapshots.column : *snapshots.barLine);
  // Clears two bytes for each track in use, so a buffer passed here must hold at least that many.
  if (scratch != nullptr) std::memset(scratch, 0, 2 * static_cast<size_t>(BuildTracksInUse()));
  *carryOut = beforeBarLine ? snapshots.carryColumn : snapshots.carryBarLine;
  if (beforeBarLine) {
    // The counts are cut only when items are really being emitted; items past the restored count
    // are simply overwritten later.
    if (emit) {
      lists->noteCount = snapshots.noteCount;
      lists->symbolCount = snapshots.symbolCount;
    }
    return true;
  }
  const int32_t tracks = BuildTracksInUse();
  if (emit) {
    lists->noteCount = snapshots.barNoteCount;
    lists->symbolCount = snapshots.barSymbolCount;
    // The bar line each shown staff received at that bar line goes: the closing one replaces it.
    for (int32_t t = 0; t < tracks; ++t) {
      for (int32_t s = 0; s < kBuildStaves; ++s) {
        // The condition must match the one that decides which staves receive a bar line, since one
        // symbol is taken off the end per staff. A mismatch would remove other symbols.
        if (StaffVoiceCount[t][s] != 0 && state->hidden[t][s] == 0 && lists->symbolCount > 0)
          --lists->symbolCount;
      }
    }
  }
  if (keep) return true;
  // Read after the restore, so both the index and the code are the snapshot's. At the array limit
  // there is no entry and the ordinary code is used.
  int32_t code = state->barIndex < static_cast<uint32_t>(kBuildBars) ? state->barCode[state->barIndex] : 0;
  if (code == 0) code = kBarCodeOrdinary;
  // A repeat that starts here belongs to the music after the break, so the closing line drops it:
  // 50 becomes an ordinary line, and 52, which closes and opens, keeps only its closing half, 51.
  if (code == kBarlineStartRepeat) code = kBarCodeOrdinary;
  if (code == kBarlineBothRepeats) code = kBarlineEndRepeat;
  for (int32_t t = 0; t < tracks; ++t) {
    for (int32_t s = 0; s < kBuildStaves; ++s) {
      const int32_t voices = std::min<int32_t>(StaffVoiceCount[t][s], kBuildVoices);
      if (voices == 0 || state->hidden[t][s] != 0) continue;
      // One unit inside the width, so the line starts within the system. The advanced cursor is a
      // local that is thrown away; only the right edge goes back to the voices.
      double cursor = width - 1;
      double right = 0;
      PlaceBarline(lists, &cursor, &right, code, emit, state, t, s, mode);
      for (int32_t v = 0; v < voices; ++v) state->rightEdge[t][s][v] = right;
    }
  }
  return true;
}

// Copies field by field and only the parts in use, as the state is large. A field added to
// ScoreBuildState must be added here too, or a rollback would leave its newer value in place.
void CopyBuildState(ScoreBuildState* destination, const ScoreBuildState& source) {
  const int32_t tracks = BuildTracksInUse();
  const auto copy = [&](auto& to, const auto& from) {
    // Takes the size of one track's row times the tracks in use; rows beyond that keep what the
    // destination had. The elements must be plain data for memcpy.
    std::memcpy(&to, &from, sizeof(from[0]) * static_cast<size_t>(tracks));
  };
  copy(destination->noteIndex, source.noteIndex);
  copy(destination->partIndex, source.partIndex);
  copy(destination->restIndex, source.restIndex);
  copy(destination->barsSpent, source.barsSpent);
  copy(destination->voiceCursor, source.voiceCursor);
  copy(destination->rightEdge, source.rightEdge);
  copy(destination->tickPosition, source.tickPosition);
  copy(destination->savedTickPosition, source.savedTickPosition);
  copy(destination->lineCount, source.lineCount);
  copy(destination->tabStaff, source.tabStaff);
  copy(destination->reducedSize, source.reducedSize);
  copy(destination->staffName, source.staffName);
  copy(destination->transposition, source.transposition);
  copy(destination->program, source.program);
  copy(destination->hidden, source.hidden);
  copy(destination->scoreStaff, source.scoreStaff);
  copy(destination->clefs, source.clefs);
  copy(destination->key, source.key);
  copy(destination->clefWindowEnd, source.clefWindowEnd);
  copy(destination->slurs, source.slurs);
  copy(destination->pendingHairpins, source.pendingHairpins);
  copy(destination->outlineAboveCount, source.outlineAboveCount);
  copy(destination->outlineBelowCount, source.outlineBelowCount);
  for (int32_t t = 0; t < tracks; ++t) {
    for (int32_t s = 0; s < kBuildStaves; ++s) {
      const auto entries = [](int32_t count) {
        // Only the filled entries are copied, and the clamp keeps a bad count from running past
        // the array. Entries after the count are stale in the destination and must not be read.
        return sizeof(OutlineEntry) * static_cast<size_t>(std::clamp(count, 0, kMaxOutlineEntries));
      };
      std::memcpy(destination->outlineAbove[t][s], source.outlineAbove[t][s],
                  entries(source.outlineAboveCount[t][s]));
      std::memcpy(destination->outlineBelow[t][s], source.outlineBelow[t][s],
                  entries(source.outlineBelowCount[t][s]));
    }
  }
  // The bars laid out so far, and the entry of the bar in progress.
  const size_t bars = std::min<size_t>(static_cast<size_t>(source.barIndex) + 1, kBuildBars);
  std::memcpy(destination->barCode, source.barCode, sizeof(source.barCode[0]) * bars);
  std::memcpy(destination->barX, source.barX, sizeof(source.barX[0]) * bars);
  destination->barIndex = source.barIndex;
  destination->numerator = source.numerator;
  destination->denominator = source.denominator;
  destination->passedBarLine = source.passedBarLine;
  destination->barsInSystem = source.barsInSystem;
  destination->notLastAttempt = source.notLastAttempt;
  destination->outlineBase = source.outlineBase;
}

double AlignVoiceCursors(ScoreBuildState* state) {
  const int32_t tracks = BuildTracksInUse();
  double cursor = 0;
  double right = 0;
  // Visits each voice by reference and is run twice: the maxima must be complete before any voice
  // is written, or the first voices would get too small a value.
  const auto each = [&](auto&& visit) {
    for (int32_t t = 0; t < tracks; ++t) {
      for (int32_t s = 0; s < kBuildStaves; ++s) {
        const int32_t voices = std::min<int32_t>(StaffVoiceCount[t][s], kBuildVoices);
        for (int32_t v = 0; v < voices; ++v) visit(state->voiceCursor[t][s][v], state->rightEdge[t][s][v]);
      }
    }
  };
  each([&](double& c, double& r) {
    cursor = std::max(cursor, c);
    right = std::max(right, r);
  });
  each([&](double& c, double& r) {
    c = cursor;
    r = right;
  });
  // Without any voices this is 0, the starting value, which also raises negative cursors to 0.
  return cursor;
}

// Picks the voice whose current note comes first in the staff's list, or 255 when no voice
// qualifies or the staff is out of range. Callers must test for 255 before using it as an index.
uint8_t NextVoiceInStaff(const ScoreBuildState& state, int32_t track, int32_t staff) {
  if (track < 0 || track >= kBuildTracks || staff < 0 || staff >= kBuildStaves) return 255;
  const int32_t voices = std::min<int32_t>(StaffVoiceCount[track][staff], kBuildVoices);
  uint8_t best = 255;
  for (int32_t v = 0; v < voices; ++v) {
    const TLNote* note = VoiceNote(state, track, staff, v);
    if (note == nullptr) continue;
    const int32_t rest = state.restIndex[track][staff][v];
    const bool inBarRest = rest >= 0 && rest < note->restCount && rest < kTLMaxRestParts &&
                           note->rests[rest].beamOrBarCount != 0;
    // A voice standing at a rest with a nonzero bar count is passed over, even if its note comes
    // earliest.
    if (inBarRest) continue;
    // The strict comparison lets the lower voice win a tie: note indices 7, 5 and 5 give voice 1.
    // Testing for 255 first keeps it from being used as an index.
    if (best == 255 || state.noteIndex[track][staff][v] < state.noteIndex[track][staff][best]) {
      best = static_cast<uint8_t>(v);
    }
  }
  return best;
}

// Finds how far apart two outlines must be for the first to clear the second, beyond the distance
// `base` already provides. The result is never negative.
int16_t OutlineDistance(const OutlineEntry* first, int32_t firstCount, const OutlineEntry* second,
                        int32_t secondCount, int32_t base, int32_t tolerance) {
  const auto within = [](int32_t value, int32_t from, int32_t to) { return value >= from && value <= to; };
  int32_t distance = 0;
  for (int32_t i = 0; i < firstCount; ++i) {
    const OutlineEntry& u = first[i];
    // An entry of the first outline counts even with nothing opposite it. With extent 12 and base
    // 4 it asks for 8; overlapping an entry of extent 9, it asks for 12 + 9 - 4 = 17.
    distance = std::max(distance, u.extent - base);
    for (int32_t j = 0; j < secondCount; ++j) {
      const OutlineEntry& d = second[j];
      // The first two tests catch an end of `u` inside the widened `d`; the third is needed when
      // `u` spans `d` completely and neither of its ends falls within.
      const bool overlap = within(u.x1, d.x1 - tolerance, d.x2 + tolerance) ||
                           within(u.x2, d.x1 - tolerance, d.x2 + tolerance) ||
                           (d.x1 >= u.x1 - tolerance && d.x2 <= u.x2 + tolerance);
      if (overlap) distance = std::max(distance, u.extent + d.extent - base);
    }
  }
  // Capped at the largest int16_t, since a bigger distance would wrap to a negative one in the
  // cast.
  return static_cast<int16_t>(std::min(distance, 32767));
}
