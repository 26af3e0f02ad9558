// Placing a chord of a voice: heads, accidentals, tuplet mark, ties, outline and room.
#include "scorebuild/chord_placement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "score/pages/score_pages.h"
#include "score/score_globals.h"
#include "score/theory/pitch_spelling.h"
#include "scorebuild/attached_objects.h"
#include "scorebuild/clef_choice.h"
#include "scorebuild/note_values.h"
#include "scorebuild/placed_symbols.h"
#include "scorebuild/scorebuild_globals.h"
#include "scorebuild/staff_geometry.h"
#include "song/note_helpers.h"
#include "song/song_globals.h"
#include "song/track_table.h"

namespace {

constexpr double kHeadWidth = 3.25;
constexpr double kSmallHeadWidth = 2.0;
// Two heads one position apart cannot share a column, so the chord is given this greater width.
constexpr double kSecondWidth = 5.55;
constexpr double kGraceSecondWidth = 3.0;
constexpr double kGraceRoom = 1.5;
constexpr double kFlagRoom = 2.5;
constexpr double kDotRoom = 1.75;
constexpr double kTieRoom = 5.0;
constexpr double kEndGap = 3.0;
constexpr double kLongArc = 15.0;
constexpr double kOpenArc = 3.0;
// The top bit of shapeB holds the side an arc curves to and the low seven bits its bend, which is
// why bends are limited to 127.
constexpr uint8_t kArcCurveBit = 0x80;

// The note's written pitch: part 0 rounded to a semitone, plus the transposition.
int32_t WrittenPitch(const TLNote& note, int32_t transposition) {
  if (note.partCount == 0) return transposition;
  const float rounded = std::floor(note.parts[0].pitch + 0.5f);
  // Written as a negated range test so that NaN fails it too; casting such a value to an integer
  // would be undefined.
  if (!(rounded > -1024.0f && rounded < 1024.0f)) return transposition;
  return static_cast<int32_t>(rounded) + transposition;
}

int32_t Resolution() { return g_PageLayout.resolution > 0 ? g_PageLayout.resolution : kCreateResolution; }

// The staff space in pixels at the layout's staff height.
int32_t StaffSpace(bool tab) {
  // A tab staff is divided into three spaces and others into four. At height 8 and resolution 254
  // that gives 27 and 20 pixels.
  const double s = g_ScoreBuildDriver.staffHeight;
  return static_cast<int32_t>((tab ? s / 3 : s * 0.25) * Resolution() / 25.4 + 0.5);
}

// Value codes 7 and 8 have no stem. PlaceChord adds the length to the chord's reach on the stem's
// side.
int32_t StemLength(int32_t shift, int32_t space) {
  if (shift == 0) return 7 * space;
  if (shift == 1) return 6 * space;
  if (shift == 2) return 5 * space;
  if (shift <= 6) return 3 * space;
  if (shift <= 8) return 0;
  return space;
}

bool AddAttachment(PlacedNote* note, uint16_t kind, int32_t reference) {
  // A full note drops the mark and reports false.
  if (note->attachmentCount >= kMaxItemAttachments) return false;
  ItemAttachment& mark = note->attachments[note->attachmentCount++];
  mark = ItemAttachment{};
  mark.kind = kind;
  mark.reference = reference;
  return true;
}

// Null when the list is full. After a success the new arc's index is arcCount - 1, which callers
// store as the reference, so it must be read before another arc is added.
PlacedArc* NewArc(PlacedItemLists* lists) {
  if (lists->arcCount >= kMaxPlacedArcs) return nullptr;
  PlacedArc* arc = &lists->arcs[lists->arcCount++];
  *arc = PlacedArc{};
  return arc;
}

// The placed note a tie into note `current` starts from: the last earlier note of the staff
// and voice at the same head position placed before this chord, else the last earlier note of
// the staff and voice; -1 when none.
int32_t TieSource(const PlacedItemLists& lists, int32_t chordFirst, int32_t current) {
  const PlacedNote& here = lists.notes[current];
  int32_t fallback = -1;
  // Starting below chordFirst keeps the heads of the chord being placed from being taken as their
  // own source.
  for (int32_t n = chordFirst - 1; n >= 0; --n) {
    const PlacedNote& other = lists.notes[n];
    if (other.staff != here.staff || other.voice != here.voice) continue;
    // Both fields are compared because a tab head fills in just the fret and any other head just
    // the position, the unused one being 0.
    if (other.position == here.position && other.fret == here.fret) return n;
    if (fallback < 0) fallback = n;
  }
  return fallback;
}

// Ends an arc at page x `x2`: a long arc is bent less; the side it curves to stays.
void EndArc(PlacedArc* arc, int16_t x2) {
  arc->x2 = x2;
  const int32_t span = arc->x2 - arc->x1;
  // The bend of a long arc falls as it grows: 768 / 256 pixels is 3, while arcs up to kLongArc get
  // 20.
  const int32_t bend = span > LayoutToPixel(kLongArc) ? std::min(768 / span, 127) : 20;
  arc->shapeB = static_cast<uint8_t>((arc->shapeB & kArcCurveBit) | bend);
}

// A short arc from `x1` to `x2` at height `y`, curving to the stem side's other side when `curve`.
PlacedArc* NewShortArc(PlacedItemLists* lists, int16_t x1, int16_t x2, int16_t y, bool curve) {
  PlacedArc* arc = NewArc(lists);
  if (arc == nullptr) return nullptr;
  arc->x1 = x1;
  arc->x2 = x2;
  arc->shapeA = 64;
  // At least 1, so that the division below is defined for an arc without width. A span of 32
  // pixels gives a bend of 8, and 1 pixel gives 256, cut to 127.
  const int32_t span = std::max(arc->x2 - arc->x1, 1);
  arc->shapeB = static_cast<uint8_t>(std::min(256 / span, 127) | (curve ? kArcCurveBit : 0));
  arc->y1 = arc->y2 = y;
  return arc;
}

int32_t ArcReference(const PlacedNote& note, uint16_t kind) {
  for (int32_t i = 0; i < note.attachmentCount; ++i) {
    if (note.attachments[i].kind == kind) return note.attachments[i].reference;
  }
  return -1;
}

// Stays all zero when there are no lists or the staff has no geometry entry.
struct StaffLines {
  int16_t top = 0, bottom = 0;
  int32_t spacing = 0;
  double stored = 0;
};

StaffLines LinesOf(const PlacedItemLists* lists, int16_t scoreStaff) {
  StaffLines lines;
  if (lists == nullptr) return lines;
  const int32_t g = FindStaffGeometry(lists->geometry, lists->geometryCount, 0, scoreStaff);
  if (g < 0) return lines;
  const StaffGeometryEntry& e = lists->geometry[g];
  lines.top = e.top;
  lines.bottom = e.bottom;
  lines.stored = e.spacing;
  // Spacing comes from the gaps between the lines: five lines over 40 pixels are 10 apart. A
  // single line has no gap to divide by and uses the stored spacing.
  lines.spacing = e.lineCount > 1 ? (e.bottom - e.top) / (e.lineCount - 1) : static_cast<int32_t>(e.spacing);
  return lines;
}

}  // namespace

// `a` is the accidental the head needs and `m` the one remembered at its position; equal values
// need no sign. Sharp after double sharp gives the natural-sharp sign, sharp after nothing a plain
// sharp.
uint16_t AccidentalKind(int32_t a, int32_t m) {
  switch (a) {
    case 0:
      return m != 0 ? kAttachNatural : 0;
    case 1:
      return m == 2 ? kAttachNaturalSharp : (m != 1 ? kAttachSharp : 0);
    case 2:
      return m != 2 ? kAttachDoubleSharp : 0;
    case -1:
      return m == -2 ? kAttachNaturalFlat : (m != -1 ? kAttachFlat : 0);
    case -2:
      return m != -2 ? kAttachDoubleFlat : 0;
    default:
      return 0;
  }
}

// Run it once the line's notes are placed: an arc whose end note is still to come would be drawn
// out to the line's end.
void EndOpenTies(PlacedItemLists* lists, int16_t lineEnd) {
  const int32_t notes = std::clamp(lists->noteCount, 0, kMaxPlacedNotes);
  const int32_t arcs = std::clamp(lists->arcCount, 0, kMaxPlacedArcs);
  // Ended arcs are gathered in a pass of their own, because the note that ends an arc comes after
  // the one that opened it.
  std::vector<bool> ended(static_cast<size_t>(arcs), false);
  for (int32_t n = 0; n < notes; ++n) {
    const PlacedNote& note = lists->notes[n];
    for (int32_t i = 0; i < note.attachmentCount && i < kMaxItemAttachments; ++i) {
      const int32_t arc = note.attachments[i].reference;
      if (note.attachments[i].kind == kAttachTieEnd && arc >= 0 && arc < arcs) ended[arc] = true;
    }
  }
  for (int32_t n = 0; n < notes; ++n) {
    const int32_t arc = ArcReference(lists->notes[n], kAttachTieOpen);
    // Arcs that already reach the line's end are left as they are.
    if (arc >= 0 && arc < arcs && !ended[arc] && lists->arcs[arc].x2 < lineEnd)
      EndArc(&lists->arcs[arc], lineEnd);
  }
}

// Returns the list's count when no further note qualifies, and callers test for that value. A
// negative `note` searches from the start, and a missing list counts as empty.
int32_t NextVoiceNote(int32_t note, int32_t track, int32_t staff, int32_t voice) {
  const TLNoteList* list = StaffNoteList(track, staff);
  if (list == nullptr) return 0;
  const int32_t count = static_cast<int32_t>(list->count);
  if (note >= count) return count;
  for (int32_t i = std::max(note + 1, 0); i < count; ++i) {
    const TLNote& other = list->notes[i];
    if (other.staff == staff && other.voice == voice && other.restCount != -1 &&
        NotePassesLevelFilter(&other, track, -1.0f))
      return i;
  }
  return count;
}

bool SmallNote(const TLNote* note) { return note != nullptr && (note->flagWord & 0x10000u) != 0; }

// False means that `emit` was asked for without lists or without space for the whole chord; a call
// with nothing to place returns true. Without `emit` no notes or arcs are stored, but the cursor,
// outlines, accidental memory and attached objects are still processed, so a measuring pass
// changes this state too.
bool PlaceChord(PlacedItemLists* lists, int32_t track, int32_t staff, int32_t voice, ScoreBuildState* state,
                double* rightEdge, const ChordPlacement& at, double* maximum, AccidentalMemory memory,
                int32_t transposition, bool emit, int32_t mode) {
  if (track < 0 || track >= kBuildTracks || staff < 0 || staff >= kBuildStaves || voice < 0 ||
      voice >= kBuildVoices) {
    return true;
  }
  if (mode == 0) state->hidden[track][staff] = 0;
  // Comes after the mode 0 step, and leaves the cursor, `rightEdge` and `maximum` untouched.
  if (mode == 2 && state->hidden[track][staff] != 0) return true;
  const TLNoteList* list = StaffNoteList(track, staff);
  const int32_t noteIndex = state->noteIndex[track][staff][voice];
  const int32_t partIndex = state->partIndex[track][staff][voice];
  // The indices are checked before either array is read; a voice that has run out of notes or
  // parts is no failure.
  if (list == nullptr || noteIndex < 0 || static_cast<uint32_t>(noteIndex) >= list->count || partIndex < 0 ||
      partIndex >= list->notes[noteIndex].notationCount || partIndex >= kTLMaxNotationParts) {
    return true;
  }
  const TLNote& note = list->notes[noteIndex];
  const TLNotationPart& part = note.notation[partIndex];
  std::vector<int32_t> chord = CollectChordNotes(noteIndex, track, staff);
  // A chord object holds 31 heads at most; the mates after them are left out.
  if (chord.size() > static_cast<size_t>(kMaxChordHeads)) chord.resize(kMaxChordHeads);
  // The space is checked for all heads at once, before the cursor or outlines change, so a refused
  // chord is never half placed.
  if (emit && (lists == nullptr || lists->noteCount + static_cast<int32_t>(chord.size()) > kMaxPlacedNotes)) {
    return false;
  }

  const bool tab = state->tabStaff[track] != 0;
  const bool small = SmallNote(&note);
  const bool stemDown = NotationStemDown(part);
  const bool beamed = (part.beamOrBarCount & 0xFF) != 0;
  const int32_t shift = part.valueCode;
  const int32_t key = state->key[track][staff];
  const ClefPair clef = state->clefs[track][staff].current;
  const auto headPosition = [&](int32_t n) {
    return PitchToHeadPosition(WrittenPitch(list->notes[n], transposition), key, clef.type, clef.shift);
  };

  double h = small ? kSmallHeadWidth : kHeadWidth;
  if (!tab) {
    // Looks for two heads one position apart. Tab heads are left out, as their positions are not
    // compared this way.
    bool second = false;
    for (size_t i = 0; i < chord.size() && !second; ++i) {
      for (size_t j = i + 1; j < chord.size() && !second; ++j)
        second = std::abs(headPosition(chord[i]) - headPosition(chord[j])) == 1;
    }
    if (second) h = small ? kGraceSecondWidth : kSecondWidth;
  }
  double& cursor = state->voiceCursor[track][staff][voice];
  // The chord starts 2 mm after at.x or at the voice's cursor, whichever is further right: x = 10
  // with the cursor at 15 gives 15.
  const double left = std::max(at.x + 2.0, cursor);
  cursor = left;
  // `maximum` takes this edge of the heads alone; the extra room found later goes into
  // `rightEdge`.
  double right = left + h;
  *maximum = std::max(*maximum, right);

  const int32_t space = StaffSpace(tab);
  const int32_t half = space / 2;
  const int16_t scoreStaff = state->scoreStaff[track][staff];
  const StaffLines lines = LinesOf(lists, scoreStaff);
  const int32_t headUnit = emit && lines.stored > 0 ? static_cast<int32_t>(lines.stored) : space;
  // Head widths in thirds of a staff space: with a space of 12 pixels, code 8 is 32 wide, code 7
  // is 20 and the others 16.
  const int32_t wide = shift == 8 ? 8 : (shift == 7 ? 5 : 4);
  const int16_t headPixels = static_cast<int16_t>(wide * headUnit / 3);
  const int16_t x1 = LayoutToPixel(left);
  const int16_t x2 = static_cast<int16_t>(x1 + headPixels);
  const int32_t stem = StemLength(shift, space);
  const bool tuplet = IsTupletMember(part);
  const bool lastPart = partIndex + 1 >= note.notationCount;
  const int32_t voices = StaffVoiceCount[track][staff];
  int32_t extentAbove = 0, extentBelow = 0;
  // Taken before any head is added, so it marks where this chord begins in the list for TieSource.
  const int32_t chordFirst = emit ? lists->noteCount : 0;

  for (size_t i = 0; i < chord.size(); ++i) {
    const TLNote& head = list->notes[chord[i]];
    const int32_t pitch = WrittenPitch(head, transposition);
    const int32_t p = PitchToHeadPosition(pitch, key, clef.type, clef.shift);
    const int32_t a = AccidentalForPitchInKey(pitch, key);

    // Positions grow upward. With half = 6, p = 21 and an upward stem of 36 the reach above is 2 *
    // 6 + 36 = 48; a head lower down gives a smaller or negative reach.
    const int32_t reachAbove = (p - 19) * half + (stemDown ? 0 : stem);
    const int32_t reachBelow = (13 - p) * half + (stemDown ? stem : 0);
    AddOutlineEntry(state->outlineAbove[track][staff], &state->outlineAboveCount[track][staff], x1, x2,
                    reachAbove);
    AddOutlineEntry(state->outlineBelow[track][staff], &state->outlineBelowCount[track][staff], x1, x2,
                    reachBelow);
    extentAbove = std::max(extentAbove, reachAbove);
    extentBelow = std::max(extentBelow, reachBelow);
    const bool below = stemDown ? p <= 18 : p <= 12;
    // The tuplet mark's distance from the head in staff spaces. On the stem's side it must clear
    // the stem: code 0 gives 7, code 3 gives 6 and code 5 gives 5. On the other side, or for codes
    // above 5, it is 2.
    const int32_t k = (below == stemDown && shift <= 5) ? (5 - shift) / 2 + 5 : 2;
    // One mark serves the whole chord, so the first head alone accounts for it.
    if (i == 0 && tuplet) {
      const double s = g_ScoreBuildDriver.staffHeight;
      const int32_t c = static_cast<int32_t>(0.66 * s * Resolution() / 25.4 * 0.5 + 0.5);
      if (below) {
        AddOutlineEntry(state->outlineBelow[track][staff], &state->outlineBelowCount[track][staff], x1, x2,
                        c + space * (k + 1) - half * (p - 19));
      } else {
        AddOutlineEntry(state->outlineAbove[track][staff], &state->outlineAboveCount[track][staff], x1, x2,
                        half * (p - 19) + c + space * k);
      }
    }

    if (emit) {
      const int32_t index = lists->noteCount++;
      PlacedNote& placed = lists->notes[index];
      std::memset(&placed, 0, sizeof placed);
      placed.left = x1;
      placed.right = x2;
      placed.voice = static_cast<int16_t>(voice);
      // Position 19 puts the head's top on the top line, and each step down adds half a spacing: p
      // = 15 with a spacing of 10 lies 20 pixels lower.
      placed.top = static_cast<int16_t>(lines.top + (19 - p) * lines.spacing / 2);
      placed.bottom = static_cast<int16_t>(placed.top + lines.spacing);
      if (tab) {
        placed.fret = static_cast<uint8_t>(p);
      } else {
        placed.position = static_cast<int16_t>(p);
      }
      placed.value = shift;
      placed.dots = part.dots;
      placed.staff = scoreStaff;
      placed.stemDown = stemDown ? 1 : 0;
      placed.stemUp = stemDown ? 0 : 1;
      placed.beamed = beamed ? 1 : 0;
      placed.beamStart = (part.beamOrBarCount & 0xFF) == 1 ? 1 : 0;
      for (int32_t slot = 0; slot < 4; ++slot) {
        placed.beamSlots[slot] = 3;
        placed.beamSlotOffsets[slot] = static_cast<int16_t>(4 * g_StaffUnit);
      }
      placed.staffTop = lines.top;
      placed.lineSpacing = static_cast<int16_t>(lines.spacing);
      placed.itemValue = (part.extraFlag & 1) != 0 ? -1.0f : 0.0f;

      // Positions outside the memory's 32 entries count as having no accidental remembered, so a
      // sharp or flat there is written each time.
      const uint16_t accidental = AccidentalKind(a, p >= 0 && p < 32 ? memory[p] : 0);
      if (accidental != 0) AddAttachment(&placed, accidental, 0);
      if (i == 0 && tuplet && part.tupletPosition == 0) {
        // The ratio is packed into the reference: 3 in the time of 2 gives 0x302, with the unit
        // above bit 15.
        AddAttachment(&placed, kAttachTuplet,
                      part.tupletActual << 8 | part.tupletNormal | part.tupletUnit << 16);
        // The mark keeps k spacings from the head but never falls inside the staff, since the
        // outer line is the nearest it may come.
        const int32_t y = below ? std::max<int32_t>(lines.bottom, placed.bottom + k * lines.spacing)
                                : std::min<int32_t>(lines.top, placed.top - k * lines.spacing);
        placed.top = placed.bottom = static_cast<int16_t>(y);
      }
      // With several voices the voice decides the side, 0 and 2 against the others; a single voice
      // follows its stem.
      const bool curve = voices > 1 ? (voice == 0 || voice == 2) : stemDown;
      // A later part of a note continues the part before it, so it is tied back to that one.
      if (partIndex > 0) {
        const int32_t from = lists->noteCount >= 2 ? TieSource(*lists, chordFirst, index) : -1;
        if (from < 0) {
          // The part before lies on the previous line: the tie comes in from the line's start,
          // an arc as long as the one that left the note there.
          const int16_t x1 =
              static_cast<int16_t>(std::max<int32_t>(placed.left - LayoutToPixel(kOpenArc), 0));
          if (NewShortArc(lists, x1, placed.left, placed.top, curve) != nullptr)
            AddAttachment(&placed, kAttachTieEnd, lists->arcCount - 1);
        } else if (const int32_t open = ArcReference(lists->notes[from], kAttachTieOpen);
                   open >= 0 && open < lists->arcCount) {
          // The arc the earlier part left open is reused and drawn up to this head. Its reference
          // then stands on both notes, which tells EndOpenTies that it has ended.
          EndArc(&lists->arcs[open], placed.left);
          AddAttachment(&placed, kAttachTieEnd, open);
        } else if (PlacedArc* arc = NewArc(lists)) {
          PlacedNote& previous = lists->notes[from];
          arc->x1 = previous.right;
          arc->x2 = placed.left;
          arc->shapeA = 64;
          // 148 is kArcCurveBit plus the usual bend of 20.
          arc->shapeB = previous.stemDown ? 148 : 20;
          arc->y1 = arc->y2 = previous.top;
          const int32_t reference = lists->arcCount - 1;
          AddAttachment(&previous, kAttachTieStart, reference);
          AddAttachment(&placed, kAttachTieEnd, reference);
        }
      }
      // More parts follow, so a short arc leaves the head. The next part's call draws it up to its
      // own head, or EndOpenTies takes it to the line's end.
      if (!lastPart) {
        const auto x2 = static_cast<int16_t>(placed.right + LayoutToPixel(kOpenArc));
        if (NewShortArc(lists, placed.right, x2, placed.top, curve) != nullptr)
          AddAttachment(&placed, kAttachTieOpen, lists->arcCount - 1);
      }
    }
    // Updated after the sign is chosen and also without `emit`, so that the next head at this
    // position is compared with this one.
    if (p >= 0 && p < 32) memory[p] = static_cast<int16_t>(a);
  }

  AttachedItem attached;
  attached.voice = voice;
  attached.columnX = at.columnX;
  attached.lineEnd = at.lineEnd;
  attached.extentAbove = extentAbove;
  attached.extentBelow = extentBelow;
  attached.left = x1;
  attached.right = x2;
  attached.hints = at.hints;
  // Must follow the loop over the heads, because marks above are stacked on the reach gathered
  // there, stem included.
  const double attachmentRoom = PlaceAttachedObjects(part, state, track, staff, attached, mode);
  const double room =
      small ? kGraceRoom : NotationPartSpacing(part, state->numerator, state->denominator, 0, at.spacingUnit);
  cursor = right + room;
  double extra = attachmentRoom;
  // The extras overlap instead of adding up: a flag's 2.5 with one dot's 1.75 stays 2.5, while two
  // dots raise it to 3.5.
  if (!beamed && !stemDown && shift <= 4) extra = std::max(extra, kFlagRoom);
  extra = std::max(extra, part.dots * kDotRoom);
  if (!lastPart) extra = std::max(extra, kTieRoom);
  if (extra > 0) {
    right += extra;
    // The cursor keeps the larger of spacing and extra: from a right edge of 20, room 4 and extra
    // 5 put it at 25, not 29.
    cursor = std::max(cursor, right);
  }
  *rightEdge = right;
  if (lastPart) {
    const int32_t count = static_cast<int32_t>(list->count);
    const int32_t next = NextVoiceNote(noteIndex, track, staff, voice);
    bool ends = next >= count;
    // The voice also ends here when its one remaining note has neither notation parts nor rests,
    // as nothing more would be drawn for it.
    if (!ends && NextVoiceNote(next, track, staff, voice) >= count) {
      const TLNote& only = list->notes[next];
      ends = only.notationCount <= 0 && only.restCount <= 0;
    }
    if (ends) cursor += kEndGap;
  }
  return true;
}
