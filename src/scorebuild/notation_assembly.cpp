// Notation assembly: placed items to packed score objects.
#include "scorebuild/notation_assembly.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files/preferences.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/theory/chord_symbols.h"
#include "score/view/score_view.h"
#include "scorebuild/chord_placement.h"
#include "scorebuild/head_order.h"
#include "scorebuild/score_build_state.h"
#include "scorebuild/scorebuild_globals.h"
#include "scorebuild/staff_geometry.h"
#include "scorebuild/stream_services.h"

// Turns the placed notes, symbols and texts of one system into packed byte objects in the scratch
// streams, and records the matching boxes and values in `g_WorkPageLayout`. AssembleSystemObjects
// walks each staff from left to right and hands the next free item to WriteSymbol or BuildChord,
// which put marks ahead of the object they belong to and most texts after it. Items are marked
// consumed and texts taken as they are used, so the lists are changed by the walk and cannot be
// assembled a second time. A stream that cannot grow sets `failed` in the shared Assembly, which
// stops the walk. The clef of each stream outlives the call, and page texts and the end marks come
// last.
PageLayout g_WorkPageLayout;

namespace {

// Above every limit the walks test (`>= 6`, `<= kLastFree`), so an item given this value is out of
// all later searches.
constexpr int16_t kConsumed = 10;
constexpr int16_t kLastFree = 5;  // markers above this are taken
// Written into a note's `staffTop` in place of its coordinate, which keeps the note out of the
// mate search and out of the groups NotesJoinable measures. BuildChord puts 0 there when it goes
// on to the linked chord, not the former coordinate.
constexpr int16_t kLinkMark = -1000;
// The least growth Room asks for, so that objects of a few bytes do not each cause a growth.
constexpr int32_t kStreamStep = 16384;
// Arcs that can be open at once on one staff. With all four slots in use WriteArcMarker writes no
// marker for a further arc.
constexpr int kArcSlots = 4;
// Limit of the notes remembered for fingerings, chord symbols and texts. A mate past it is still
// consumed and its marks are still written.
constexpr int kMaxChordNotes = 64;
// Ten digits at two per byte fill the five payload bytes of a fingering object.
constexpr int kMaxFingerings = 10;

// Per stream: the clef in force (the repeat clef writes it again).
struct StreamClef {
  // A symbol type from 1 to 11, written as `code * 8 - 7`; the starting 2 would give the byte 9.
  uint8_t code = 2;
  uint8_t second = 0;
};
// Kept between calls because a type 15 symbol may have to repeat a clef that was written in an
// earlier system.
StreamClef g_streamClefs[kScoreStreamCount];

// An arc whose start marker is in the stream but whose chord count is not yet known. The marker
// carries two 0xFF bytes as placeholders, which CloseArc fills in at the arc's end.
struct ArcSlot {
  int32_t countOffset = -1;  // offset of the marker's first 0xFF byte; -1 free
  int32_t arc = -1;
  // Chords counted since the marker, without the one that carries it. An arc from the first to the
  // third chord reaches 2, and CloseArc stores 2 - 1 = 1, the chords strictly between its ends.
  int32_t chords = 0;
};

// The beamed group running in one voice. Whether it is a tuplet shows only after its notes are
// counted and a number text is met, so its place in the stream is remembered for a later
// insertion.
struct TupletGroup {
  // Stream offset taken before the first chord's marks are written, so an inserted tuplet object
  // precedes them too; -1 when no group is open.
  int32_t position = -1;
  int32_t boxIndex = 0;
  int32_t noteCount = 0;
  // Sum of the DottedValueUnits of the notes counted so far.
  int32_t length = 0;
  // Reference of the number text WriteText has set aside for this group, or -1.
  int32_t waitingText = -1;
};

// An arc marker already written for the chord in hand, kept so that an arc of another note ending
// near the same x can share it.
struct SpanMarker {
  int32_t offset;
  int32_t arcX2;
};

// The walk's state for one system.
struct Assembly {
  PlacedItemLists* lists = nullptr;
  int32_t first = 0;
  int32_t geometryCount = 0;
  // Stays set once a growth has failed; nothing clears it during the walk.
  bool failed = false;
  int32_t barStartOffset[kScoreStreamCount] = {};
  int32_t barStartBox[kScoreStreamCount] = {};
  ArcSlot arcs[kArcSlots];
  TupletGroup tuplets[4];
  // Geometry of the staff in hand.
  int32_t entry = -1;
  // At least 1, even when the global unit is 0, because the reach limits in BuildChord and
  // NotesJoinable are multiples of it.
  int32_t unit = 1;
  float half = 0;
  int32_t staffType = 0;
  // The y halfway between staff top and bottom. Heights of texts and chord symbols are stored as
  // distances from it, positive upwards.
  int32_t middle = 0;
};

// Scale for positions on the page, used by page texts and the origin mark; PixelsToOffset is the
// scale for distances from an item or a staff.
double PixelsToFifths(double pixels) { return pixels * g_ScoreMetrics.halfUnitScale; }
double PixelsToOffset(double pixels) { return pixels * g_ScoreMetrics.fifthUnitScale; }
// Cuts towards zero where OffsetRounded goes to the nearest: a scaled -2.7 gives -2 here and -3
// there. The writers choose between them field by field, so exchanging them shifts stored
// positions.
int32_t OffsetTruncated(double pixels) { return static_cast<int32_t>(PixelsToOffset(pixels)); }
int32_t OffsetRounded(double pixels) { return static_cast<int32_t>(std::lround(PixelsToOffset(pixels))); }

// Decides the width of length fields and the coding of texts; both change at version 3 and must
// change together.
int Version() { return g_ScoreStreamVersion; }

StaffStream& Scratch(int k) { return g_ScoreDocument.scratch[k]; }

// Makes room for `count` more bytes in scratch stream `k`.
bool Room(Assembly& a, int k, int32_t count) {
  StaffStream& s = Scratch(k);
  // The spare bytes are demanded on top of `count`, so a stream that could just hold the object is
  // grown as well. A stream without a buffer counts as having no room.
  if (s.bytes != nullptr && s.capacity - s.length >= count + kStreamSpareBytes) return true;
  if (!GrowScratchStaffStream(k, std::max(kStreamStep, count + kStreamSpareBytes))) {
    a.failed = true;
    return false;
  }
  return true;
}

// Writes all of the bytes or none, so an object passed in one call is not left half written when a
// growth fails.
bool Put(Assembly& a, int k, const uint8_t* bytes, int32_t count) {
  if (!Room(a, k, count)) return false;
  StaffStream& s = Scratch(k);
  std::memcpy(s.bytes + s.length, bytes, static_cast<size_t>(count));
  s.length += count;
  return true;
}

bool Put(Assembly& a, int k, std::initializer_list<uint8_t> bytes) {
  return Put(a, k, bytes.begin(), static_cast<int32_t>(bytes.size()));
}

// The length field of a kind-7 object for this stream version.
void PutLengthField(std::string& out, int32_t length) {
  out.push_back(static_cast<char>(length & 0xFF));
  // From version 3 the field has two bytes, low byte first: 300 is stored as 2C 01.
  if (Version() >= 3) out.push_back(static_cast<char>((length >> 8) & 0xFF));
}

// The largest number the length field can hold, which covers the whole payload and not just the
// text in it.
int32_t MaxTextLength() { return Version() >= 3 ? 65535 : 255; }

// The string serves as a byte buffer. Its size is passed on, so zero bytes inside an object are
// kept.
bool PutString(Assembly& a, int k, const std::string& bytes) {
  return Put(a, k, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
}

// Appends a box to the object list; a full list keeps replacing its last entry.
void AppendBox(int32_t left, int32_t right, int32_t top, int32_t bottom, float value) {
  PageLayout& l = g_WorkPageLayout;
  const int32_t at = std::min<int32_t>(l.itemCount, kPageMaxItems - 1);
  l.objectBoxes[at][0] = left;
  l.objectBoxes[at][1] = right;
  l.objectBoxes[at][2] = top;
  l.objectBoxes[at][3] = bottom;
  l.itemValues[at] = value;
  // Once the list is full the count stays at kPageMaxItems.
  l.itemCount = static_cast<int16_t>(at + 1);
}

// An array filled to its end without a terminator counts as `capacity` units.
int32_t TextUnits(const char16_t* text, int32_t capacity) {
  int32_t n = 0;
  while (n < capacity && text[n] != 0) ++n;
  return n;
}

// A text of either list, by attachment reference.
struct TextView {
  const char16_t* text = nullptr;
  int32_t units = 0;
  // Points into the list entry, so that a writer can mark the text taken through the view. The
  // coordinates are copies.
  uint8_t* kind = nullptr;
  uint8_t style = 0;
  uint8_t extraStyle = 0;
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, baseline = 0;
};

bool TextOf(PlacedItemLists* lists, int32_t reference, TextView* view) {
  // The long-text bit of a reference picks the list and the bits below it are the index within
  // that list.
  const int32_t index = reference & (kLongTextReference - 1);
  const auto fill = [view](auto& t, int32_t capacity) {
    view->text = t.text;
    view->units = TextUnits(t.text, capacity);
    view->kind = &t.kind;
    view->style = t.style;
    view->extraStyle = t.extraStyle;
    view->x1 = t.x1;
    view->y1 = t.y1;
    view->x2 = t.x2;
    view->y2 = t.y2;
    view->baseline = t.baseline;
  };
  if (reference < 0) return false;
  if ((reference & kLongTextReference) != 0) {
    // The index is checked against the filled count and against the array size. On failure `view`
    // is left as it was.
    if (index >= lists->longTextCount || index >= kMaxPlacedLongTexts) return false;
    fill(lists->longTexts[index], kLongTextUnits);
  } else {
    if (index >= lists->textCount || index >= kMaxPlacedTexts) return false;
    fill(lists->texts[index], kShortTextUnits);
  }
  return true;
}

// The text's bytes: UTF-16 little-endian from version 3, else one narrow byte per unit. At most
// `maxBytes` are given; a cut never splits a unit.
std::string TextBytes(const char16_t* text, int32_t units, int32_t maxBytes) {
  std::string out;
  const int32_t per = Version() >= 3 ? 2 : 1;
  // For a limit of 65533 bytes and two bytes per unit, 65533 / 2 gives 32766 units, or 65532
  // bytes.
  const int32_t take = std::min(units, std::max(maxBytes, 0) / per);
  for (int32_t i = 0; i < take; ++i) {
    if (per == 2) {
      out.push_back(static_cast<char>(text[i] & 0xFF));
      out.push_back(static_cast<char>(text[i] >> 8));
    } else {
      // Units above 0xFF become a question mark instead of being dropped, so the byte count still
      // equals the unit count.
      out.push_back(static_cast<char>(text[i] < 0x100 ? text[i] : '?'));
    }
  }
  return out;
}

// ---- Staff geometry of the item in hand -----------------------------------------------------

bool PrepareStaff(Assembly& a, int32_t staff) {
  const StaffGeometryEntry* g = a.lists->geometry;
  a.entry = FindStaffGeometry(g, a.geometryCount, a.first, staff);
  if (a.entry < 0) {
    // Without geometry for the staff the item can still be written: heights are then measured from
    // y 0, and the unit is whatever the global holds.
    a.unit = std::max(g_StaffUnit, 1);
    a.half = 0;
    a.staffType = 0;
    a.middle = 0;
    return false;
  }
  PrepareStaffUnits(g, a.entry);
  a.unit = std::max(g_StaffUnit, 1);
  a.half = static_cast<float>(StaffLineSpacing(g, a.geometryCount, a.entry) / 2);
  a.staffType = g[a.entry].kind;
  a.middle = (g[a.entry].top + g[a.entry].bottom) / 2;
  return true;
}

// ---- Span markers of arcs -------------------------------------------------------------------

void CloseArc(Assembly& a, int k, int32_t arc) {
  for (ArcSlot& slot : a.arcs) {
    if (slot.countOffset < 0 || slot.arc != arc) continue;
    // An arc closed before another chord was counted keeps its 0xFF placeholders. The slot is
    // freed either way.
    if (slot.chords > 0) {
      uint8_t* bytes = Scratch(k).bytes;
      bytes[slot.countOffset] = static_cast<uint8_t>(std::max(slot.chords - 1, 0));
      bytes[slot.countOffset + 1] = 0;
    }
    slot = ArcSlot{};
    return;
  }
}

// BuildChord calls this once per chord and before NoteMarks. An arc ending on the chord therefore
// includes it in its count, while one starting on it begins at 0.
void CountChordInArcs(Assembly& a) {
  for (ArcSlot& slot : a.arcs)
    if (slot.countOffset >= 0) ++slot.chords;
}

// The chord being built.
struct ChordWork {
  uint8_t header[5] = {};
  uint8_t heads[kMaxChordHeads] = {};
  int32_t headCount = 0;
  // Indexes into the note list, first note first, used after the heads are gathered to collect
  // fingerings and texts.
  int32_t notes[kMaxChordNotes] = {};
  int32_t noteCount = 0;
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  float value = 0;
  // Notes with stems down and up. The majority decides the stem bit of the chord, and a tie counts
  // as down.
  int32_t down = 0, up = 0;
  // Holds a single code, so the last such mark among the chord's notes wins, whereas
  // `articulationBits` gathers the marks of all of them.
  int32_t articulationCode = 0;
  int32_t articulationBits = 0;
  SpanMarker markers[kMaxItemAttachments * kMaxChordNotes];
  int32_t markerCount = 0;
};

void WriteArcMarker(Assembly& a, int k, uint16_t kind, int32_t arcIndex, PlacedNote* item, ChordWork* chord) {
  PlacedItemLists* lists = a.lists;
  const PlacedArc& arc = lists->arcs[arcIndex];
  const int32_t width = item->right - item->left;
  if (chord != nullptr) {
    for (int32_t m = 0; m < chord->markerCount; ++m) {
      // Arcs of one chord whose right ends differ by no more than the note's width share a marker.
      // The one already written is changed to 0x8E and no second object or box is added.
      if (std::abs(chord->markers[m].arcX2 - arc.x2) <= width) {
        Scratch(k).bytes[chord->markers[m].offset] = 0x8E;
        return;
      }
    }
  }
  ArcSlot* slot = nullptr;
  for (ArcSlot& s : a.arcs)
    if (s.countOffset < 0) {
      slot = &s;
      break;
    }
  // Tested before anything is written, because a marker without a slot would have no one to fill
  // in its count.
  if (slot == nullptr) return;
  uint8_t marker = 0xF6;
  if (kind == 0xa2 || kind == 0xa4) {
    // A note of value 7 or 8 that starts an arc takes over the stem direction of the note of
    // smaller value that ends it. For a chord's first note this happens before its stem is counted
    // and before mates are compared with it, so it affects both.
    if (kind == 0xa2 && (item->value == 7 || item->value == 8)) {
      for (int32_t i = 0; i < lists->noteCount; ++i) {
        const PlacedNote& p = lists->notes[i];
        if (p.staff != item->staff || p.value >= 7) continue;
        for (int16_t j = 0; j < p.attachmentCount && j < kMaxItemAttachments; ++j) {
          if (p.attachments[j].kind == 0xa7 && p.attachments[j].reference == arcIndex) {
            item->stemDown = p.stemDown;
            item->stemUp = static_cast<uint8_t>(1 - p.stemDown);
          }
        }
      }
    }
    // Compares the arc's starting height with a point half a line spacing below the note's top.
    // With a spacing of 8, a top of 100 and an arc at 118 the distance is 14, within 16, which
    // gives 0x8E; an arc at 122 gives 18 and 0xF6.
    const int32_t d = std::abs(item->top + item->lineSpacing / 2 - arc.y1);
    marker = d <= 2 * item->lineSpacing ? 0x8E : 0xF6;
  }
  const int32_t offset = Scratch(k).length;
  if (!Put(a, k, {marker, 0xFF, 0xFF, arc.shapeA, arc.shapeB})) return;
  slot->countOffset = offset + 1;
  slot->arc = arcIndex;
  // Kind 0xa2 counts from the next chord on. The other kinds start at 1 because they are closed at
  // the end of this method, where 1 - 1 turns the placeholders into 0.
  slot->chords = kind == 0xa2 ? 0 : 1;
  if (chord != nullptr && chord->markerCount < static_cast<int32_t>(std::size(chord->markers))) {
    chord->markers[chord->markerCount++] = {offset, arc.x2};
  }
  AppendBox(arc.x1, arc.x2, arc.y1, arc.y2, 0);
  if (kind != 0xa2) CloseArc(a, k, arcIndex);
}

// ---- Attachment objects -----------------------------------------------------------------------

bool ArcUsable(const PlacedItemLists* lists, int32_t reference) {
  // A `shapeA` of 255 rules an arc out, so neither its start nor its end is acted on.
  return reference >= 0 && reference < lists->arcCount && reference < kMaxPlacedArcs &&
         lists->arcs[reference].shapeA != 255;
}
bool HairpinUsable(const PlacedItemLists* lists, int32_t reference) {
  return reference >= 0 && reference < lists->hairpinCount && reference < kMaxPlacedHairpins &&
         (lists->hairpins[reference].flags & 1) != 0;
}

// The next mark attachment of group 0 or 1 from `*position`; -1 when none is left.
int32_t NextMarkAttachment(const PlacedItemLists* lists, const ItemAttachment* list, int16_t count,
                           int32_t group, int32_t* position, int32_t* reference) {
  // Resumes at `*position` and leaves it one past the attachment returned, which is how NoteMarks
  // finds the entry again at `position - 1`.
  for (int32_t i = *position; i < count && i < kMaxItemAttachments; ++i) {
    const uint16_t kind = list[i].kind;
    const int32_t ref = list[i].reference;
    bool take = false;
    if (group == 0) {
      // Group 0 holds the kinds 0xa5 to 0xa8. Of these NoteMarks acts on 0xa7 and passes over the
      // rest.
      take = ((kind == 0xa5 || kind == 0xa6) && HairpinUsable(lists, ref)) ||
             ((kind == 0xa7 || kind == 0xa8) && ArcUsable(lists, ref));
    } else {
      // Kind 0xb0 is returned here but ignored by NoteMarks, since BuildChord writes chord symbols
      // after the chord object.
      take = (kind >= 0x90 && kind <= 0x9f) || kind == 0xb0 || kind == 0xc0 ||
             (kind >= 0xd0 && kind <= 0xd7) ||
             ((kind == 0xa0 || kind == 0xa1) && HairpinUsable(lists, ref)) ||
             (kind >= 0xa2 && kind <= 0xa4 && ArcUsable(lists, ref));
    }
    if (take) {
      *reference = ref;
      *position = i + 1;
      return kind;
    }
  }
  *position = count;
  return -1;
}

void WriteHairpin(Assembly& a, int k, uint16_t kind, int32_t reference, int32_t itemLeft) {
  const PlacedHairpin& h = a.lists->hairpins[reference];
  const uint16_t start = IntToSignMagnitude16(OffsetTruncated(h.x1 - itemLeft));
  const uint8_t y1 = IntToSignMagnitude8(OffsetTruncated(h.y1 - h.referenceY));
  int32_t lengthPixels = h.x2 - h.x1;
  // A hairpin whose right end lies left of its start gets a length of 10 pixels.
  if (lengthPixels < 0) lengthPixels = 10;
  const int32_t length = std::clamp(OffsetTruncated(lengthPixels), 0, 65535);
  const uint8_t y2 = IntToSignMagnitude8(OffsetTruncated(h.y2 - h.referenceY));
  int32_t opening = std::clamp(OffsetTruncated(h.opening), 0, 255);
  // An opening that scales down to 0 is stored as 1.
  if (opening == 0) opening = 1;
  std::string bytes;
  bytes.push_back(static_cast<char>(kind == 0xa0 ? 0x97 : 0x9F));
  // Seven payload bytes: two for the start, one for each height, two for the length and one for
  // the opening.
  PutLengthField(bytes, 7);
  bytes.push_back(static_cast<char>(start & 0xFF));
  bytes.push_back(static_cast<char>(start >> 8));
  bytes.push_back(static_cast<char>(y1));
  bytes.push_back(static_cast<char>(length & 0xFF));
  bytes.push_back(static_cast<char>(length >> 8));
  bytes.push_back(static_cast<char>(y2));
  bytes.push_back(static_cast<char>(opening));
  if (!PutString(a, k, bytes)) return;
  AppendBox(h.x1, h.x2, h.y1 - h.opening, h.y2 + h.opening, 0);
}

void WriteTuplet(Assembly& a, int k, int32_t reference, int32_t voice, int32_t left, int32_t right,
                 int32_t top, int32_t bottom) {
  // The reference packs three numbers. In 0x00020302 the normal count is 2, the actual count 3 and
  // the shift 2, so `v` is 2 << 2 = 8; for voice 1 with a bracket the object is 86 08 40 83 03.
  const int32_t normal = reference & 0xFF;
  const int32_t actual = (reference >> 8) & 0xFF;
  const int32_t shift = std::clamp(reference >> 16, 0, 15);
  const int32_t v = normal << shift;
  static const TCHAR kBracketKey[] = u"Bracket tuplets";
  const bool bracket = Reg_GetBool(0, kBracketKey, true, 0);
  if (!Put(a, k,
           {0x86, static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((voice << 6) | ((v >> 8) & 0x3F)),
            static_cast<uint8_t>(bracket ? actual + 0x80 : actual), static_cast<uint8_t>((1 << shift) - 1)}))
    return;
  AppendBox(left, right, top, bottom, 0);
}

void MarkTextTaken(PlacedItemLists* lists, int32_t reference) {
  TextView t;
  if (TextOf(lists, reference, &t)) *t.kind = kTextTaken;
}

void EmitSymbolAttachment(Assembly& a, int k, uint16_t kind, int32_t reference, const ItemAttachment& at) {
  // Kinds 0xd0 to 0xd2 become codes 0 to 2 under 0xD6, and 0xd3 to 0xd7 become codes 0 to 4 under
  // 0xE6.
  const bool segno = kind <= 0xd2;
  const uint8_t first = segno ? 0xD6 : 0xE6;
  const uint8_t code = static_cast<uint8_t>(segno ? kind - 0xd0 : kind - 0xd3);
  if (!Put(a, k, {first, 0, 0, code, 0})) return;
  AppendBox(at.x1, at.x2, at.y1, at.y2, 0);
  // A reference other than -1 names a text, which is marked taken so that the text writers do not
  // output it beside the symbol.
  if (reference != -1) MarkTextTaken(a.lists, reference);
}

void WriteChordSymbol(Assembly& a, int k, int32_t reference, int32_t itemLeft) {
  if (reference < 0 || reference >= a.lists->chordSymbolCount || reference >= kMaxPlacedChordSymbols) return;
  const PlacedChordSymbol& s = a.lists->chordSymbols[reference];
  const int32_t nameUnits = TextUnits(s.name, kShortTextUnits);
  // Bit 1 of the first packed byte says that a name follows; bit 0, set further down, says that
  // the grid is filled.
  const int32_t nm = nameUnits > 0 ? 2 : 0;
  uint8_t g0 = static_cast<uint8_t>(nm), g1 = 0, g2 = 0;
  if (s.root != 255) {
    const uint8_t* b = s.grid;
    // The three bytes form one 24-bit word, low byte first: flags in bits 0 and 1, the root from
    // bit 2, then six grid entries of three bits each from bit 6. Root 3 with a name and six
    // entries of 1 gives 4F 92 24.
    g0 = static_cast<uint8_t>((nm | 1 | s.root << 2) + (b[0] << 6));
    g1 = static_cast<uint8_t>((b[3] << 7) + (b[2] << 4) + (b[1] << 1) + (b[0] >> 2));
    g2 = static_cast<uint8_t>((b[5] << 5) + (b[4] << 2) + (b[3] >> 1));
  }
  uint8_t name[2] = {0, 0};
  if (nameUnits > 0) ChordNameBytes(s.name, name);
  std::string bytes;
  bytes.push_back(0x77);
  PutLengthField(bytes, 7);
  bytes.push_back(static_cast<char>(IntToSignMagnitude8(OffsetRounded(s.x1 - itemLeft))));
  bytes.push_back(static_cast<char>(IntToSignMagnitude8(OffsetRounded(a.middle - s.y2))));
  bytes.push_back(static_cast<char>(g0));
  bytes.push_back(static_cast<char>(g1));
  bytes.push_back(static_cast<char>(g2));
  bytes.push_back(static_cast<char>(name[0]));
  bytes.push_back(static_cast<char>(name[1]));
  if (!PutString(a, k, bytes)) return;
  AppendBox(s.x1, s.x2, s.y1, s.y2, 0);
}

// ---- Texts ------------------------------------------------------------------------------------

uint8_t NoteTextCode(uint8_t kind) {
  // A text on a note is classed by its own kind, not by the attachment's. Kind 16 becomes 0x1f,
  // for which TextFirstByte has no object, because WriteFingering gathers those texts.
  switch (kind) {
    case 6:
      return 0x14;
    case 7:
      return 0x15;
    case 8:
      return 0x16;
    case 9:
      return 0x18;
    case 10:
      return 0x10;
    case 11:
      return 0x11;
    case 13:
      return 0x13;
    case 15:
      return 0x17;
    case 16:
      return 0x1f;
    case 19:
      return 0x19;
    case 20:
      return 0x1a;
    case 21:
      return 0x1b;
    case 23:
      return 0x1c;
    default:
      return kind;
  }
}

uint8_t TextFirstByte(uint8_t code, bool onNote) {
  switch (code) {
    case 0x13:
      return 0x0F;
    case 0x14:
      return 0xAF;
    case 0x15:
      return 0xB7;
    case 0x16:
      return 0xBF;
    case 0x17:
      // This code gives an object on a note only. The 0 returned for a rest makes WriteText leave
      // the text unwritten and still free.
      return onNote ? 0xC7 : 0;
    case 0x18:
      return 0x07;
    case 0x19:
      return 0x4F;
    case 0x1a:
      return 0x57;
    case 0x1b:
      return 0x67;
    case 0x1c:
      return 0x27;
    default:
      return 0;
  }
}

// The next text attachment (kinds 0x10-0x1f) whose text is free; its code, or -1.
int32_t NextTextAttachment(PlacedItemLists* lists, const ItemAttachment* list, int16_t count, bool onNote,
                           int32_t* position, int32_t* reference) {
  for (int32_t i = *position; i < count && i < kMaxItemAttachments; ++i) {
    const uint16_t kind = list[i].kind;
    if (kind < 0x10 || kind > 0x1f) continue;
    TextView t;
    if (!TextOf(lists, list[i].reference, &t) || *t.kind == kTextTaken) continue;
    // A text beginning with either of these units is skipped without being marked taken.
    if (t.units > 0 && (t.text[0] == 0xFFFE || t.text[0] == 0xFFFF)) continue;
    *reference = list[i].reference;
    *position = i + 1;
    return onNote ? NoteTextCode(*t.kind) : kind;
  }
  *position = count;
  return -1;
}

void WriteText(Assembly& a, int k, int32_t code, int32_t reference, int32_t itemLeft, int32_t voice,
               bool onNote) {
  TextView t;
  if (!TextOf(a.lists, reference, &t)) return;
  if (code == 0x11) {
    // A number text is not written where it stands. It waits for the voice's beamed group to end,
    // when InsertTupletFromText compares it with the notes counted.
    a.tuplets[voice & 3].waitingText = reference;
    *t.kind = kTextTaken;
    return;
  }
  if (code == 0x10) {
    uint8_t name[2];
    std::u16string copy(t.text, static_cast<size_t>(t.units));
    ChordNameBytes(copy.c_str(), name);
    std::string bytes;
    bytes.push_back(0x77);
    PutLengthField(bytes, 7);
    bytes.push_back(static_cast<char>(IntToSignMagnitude8(OffsetTruncated(t.x1 - itemLeft))));
    bytes.push_back(static_cast<char>(IntToSignMagnitude8(OffsetRounded(a.middle - t.baseline))));
    // The value 2 is the name flag alone: a chord name read from a text has no grid, so the two
    // bytes after it stay 0. The layout is that of WriteChordSymbol.
    bytes.push_back(2);
    bytes.push_back(0);
    bytes.push_back(0);
    bytes.push_back(static_cast<char>(name[0]));
    bytes.push_back(static_cast<char>(name[1]));
    *t.kind = kTextTaken;
    if (!PutString(a, k, bytes)) return;
    AppendBox(t.x1, t.x2, t.y1, t.y2, 0);
    return;
  }
  const uint8_t first = TextFirstByte(static_cast<uint8_t>(code), onNote);
  if (first == 0) return;
  // Payload bytes ahead of the text: its x and y, and for 0x67 the extra style as well. They count
  // towards the length field.
  const int32_t extra = first == 0x67 ? 3 : 2;
  // A text that would not fit its length field is cut, never written past it.
  const std::string text = TextBytes(t.text, t.units, MaxTextLength() - extra);
  std::string bytes;
  bytes.push_back(static_cast<char>(first));
  PutLengthField(bytes, static_cast<int32_t>(text.size()) + extra);
  bytes.push_back(static_cast<char>(IntToSignMagnitude8(OffsetTruncated(t.x1 - itemLeft))));
  bytes.push_back(static_cast<char>(IntToSignMagnitude8(OffsetTruncated(a.middle - t.baseline))));
  if (first == 0x67) bytes.push_back(static_cast<char>(t.extraStyle));
  bytes += text;
  *t.kind = kTextTaken;
  if (!PutString(a, k, bytes)) return;
  AppendBox(t.x1, t.x2, t.y1, t.y2, 0);
}

// ---- Tuplets from texts -----------------------------------------------------------------------

int32_t TupletNormalCount(char16_t unit) {
  static const int32_t kNormal[] = {3, 2, 6, 4, 4, 4, 12, 8, 8, 8, 8, 8, 8, 8};
  // The table starts at the character for 2, so `3` gives 2 and `6` gives 4. Counts from 10 to 15
  // are the characters that follow `9` in code order, up to `?`.
  if (unit >= u'2' && unit <= u'?') return kNormal[unit - u'2'];
  return unit - u'0';
}

// Runs where a beamed group can have ended: at the start of another one, at a note of value 5 or
// more, and at a barline. A tuplet object goes in front of the group only if a text is waiting and
// its first character equals the number of notes counted.
void InsertTupletFromText(Assembly& a, int k, int32_t voice) {
  TupletGroup& g = a.tuplets[voice & 3];
  TextView t;
  if (g.position >= 0 && g.waitingText >= 0 && TextOf(a.lists, g.waitingText, &t) && t.units > 0 &&
      t.text[0] == u'0' + g.noteCount && Room(a, k, 5)) {
    StaffStream& s = Scratch(k);
    const int32_t at = g.position;
    // The object belongs before chords already written, so everything from the group's start moves
    // up by five bytes.
    std::memmove(s.bytes + at + 5, s.bytes + at, static_cast<size_t>(s.length - at));
    s.length += 5;
    if (at < a.barStartOffset[k]) a.barStartOffset[k] += 5;
    // Groups of other voices that begin later in the stream move with the bytes. One starting at
    // the same offset keeps it, so its own tuplet would land in front of this one.
    for (TupletGroup& other : a.tuplets)
      if (&other != &g && other.position > at) other.position += 5;
    PageLayout& l = g_WorkPageLayout;
    // Caps the count one below the limit to keep a free entry for the insertion; a full list loses
    // its last box.
    const int32_t count = std::min<int32_t>(l.itemCount, kPageMaxItems - 1);
    const int32_t box = std::clamp(g.boxIndex, 0, count);
    // The box goes in at the matching index, which keeps boxes in the order of the objects in the
    // stream.
    std::memmove(&l.objectBoxes[box + 1], &l.objectBoxes[box], sizeof l.objectBoxes[0] * (count - box));
    std::memmove(&l.itemValues[box + 1], &l.itemValues[box], sizeof l.itemValues[0] * (count - box));
    l.objectBoxes[box][0] = t.x1;
    l.objectBoxes[box][1] = t.x2;
    l.objectBoxes[box][2] = t.y1;
    l.objectBoxes[box][3] = t.y2;
    l.itemValues[box] = 0;
    l.itemCount = static_cast<int16_t>(count + 1);
    if (box < a.barStartBox[k]) ++a.barStartBox[k];
    const int32_t length = g.length;
    s.bytes[at] = 0x86;
    s.bytes[at + 1] = static_cast<uint8_t>(length & 0xFF);
    // The voice takes the top two bits and the length has the 14 bits below them, shared with the
    // byte before.
    s.bytes[at + 2] = static_cast<uint8_t>((voice << 6) | ((length >> 8) & 0x3F));
    s.bytes[at + 3] = static_cast<uint8_t>(t.text[0] - u'0');
    s.bytes[at + 4] = static_cast<uint8_t>(TupletNormalCount(t.text[0]));
  }
  // Cleared whether or not an object was inserted, so a number text that did not match cannot be
  // applied to a later group.
  g.position = -1;
  g.waitingText = -1;
}

// ---- Fingerings ---------------------------------------------------------------------------------

void WriteFingering(Assembly& a, int k, ChordWork& chord) {
  // Collects the kind 16 texts of all the chord's notes into one object. It must run before
  // BuildChord's text loop, which would otherwise come to these texts while they are free.
  PlacedItemLists* lists = a.lists;
  uint8_t digits[kMaxFingerings];
  int32_t middles[kMaxFingerings];
  int32_t held = 0;
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  for (int32_t n = 0; n < chord.noteCount; ++n) {
    const PlacedNote& note = lists->notes[chord.notes[n]];
    for (int16_t i = 0; i < note.attachmentCount && i < kMaxItemAttachments; ++i) {
      const int32_t ref = note.attachments[i].reference;
      if (note.attachments[i].kind < 0x10 || note.attachments[i].kind > 0x1f) continue;
      if ((ref & kLongTextReference) != 0) continue;
      TextView t;
      if (!TextOf(lists, ref, &t) || *t.kind != 16 || t.units == 0) continue;
      if (held == kMaxFingerings) continue;
      // The text `10` is the one two-digit finger; for the others the first character's distance
      // from `0`, cut to four bits, is taken.
      const int32_t f =
          (t.units >= 2 && t.text[0] == u'1' && t.text[1] == u'0') ? 10 : (t.text[0] - u'0') & 0x0F;
      if (held == 0) {
        left = t.x1, right = t.x2, top = t.y1, bottom = t.y2;
      } else {
        left = std::min<int32_t>(left, t.x1), right = std::max<int32_t>(right, t.x2);
        top = std::min<int32_t>(top, t.y1), bottom = std::max<int32_t>(bottom, t.y2);
      }
      digits[held] = static_cast<uint8_t>(f);
      middles[held] = (t.y1 + t.y2) / 2;
      ++held;
      *t.kind = kTextTaken;
    }
  }
  if (held == 0) return;
  // Lowest on the page first.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int32_t i = 0; i + 1 < held; ++i) {
      // Larger y is lower on the page, so the larger middle moves to the front. Equal middles are
      // not exchanged, which keeps their order and lets the loop end.
      if (middles[i] >= middles[i + 1]) continue;
      std::swap(middles[i], middles[i + 1]);
      std::swap(digits[i], digits[i + 1]);
      swapped = true;
    }
  }
  uint8_t payload[5] = {};
  for (int32_t i = 0; i < held; ++i)
    payload[i / 2] |= static_cast<uint8_t>((i & 1) ? digits[i] << 4 : digits[i]);
  std::string bytes;
  bytes.push_back(0x7F);
  PutLengthField(bytes, 5);
  bytes.append(reinterpret_cast<const char*>(payload), 5);
  if (!PutString(a, k, bytes)) return;
  AppendBox(left, right, top, bottom, 0);
}

// ---- Chords -----------------------------------------------------------------------------------

int32_t ArticulationBit(uint16_t kind) {
  // Each bit is one mark of the chord's fourth header byte; 0x99 and 0x9A share a bit.
  switch (kind) {
    case 0x98:
      return 0x01;
    case 0x99:
    case 0x9A:
      return 0x02;
    case 0x9B:
      return 0x04;
    case 0x9C:
      return 0x08;
    case 0x9D:
      return 0x10;
    case 0x9E:
      return 0x20;
    case 0x9F:
      return 0x40;
    default:
      return 0;
  }
}

// Called for 0x90 to 0x97 only. The result has to fit the three bits BuildChord gives it in the
// header.
int32_t ArticulationCode(uint16_t kind) {
  if (kind == 0x90 || kind == 0x91) return 1;
  if (kind >= 0x92 && kind <= 0x95) return kind - 0x90;
  return 6;  // 0x96, 0x97
}

// The mark attachments of a note, groups 0 and 1, written before the chord.
void NoteMarks(Assembly& a, int k, int32_t index, ChordWork& chord) {
  PlacedNote& note = a.lists->notes[index];
  // Group 0 goes first so that an arc ending on this note frees its slot before another one
  // starting here looks for one.
  for (int32_t group = 0; group < 2; ++group) {
    int32_t position = 0, reference = 0;
    for (;;) {
      const int32_t kind =
          NextMarkAttachment(a.lists, note.attachments, note.attachmentCount, group, &position, &reference);
      if (kind < 0) break;
      const ItemAttachment& at = note.attachments[position - 1];
      if (kind >= 0x90 && kind <= 0x97) {
        chord.articulationCode = ArticulationCode(static_cast<uint16_t>(kind));
      } else if (kind >= 0x98 && kind <= 0x9f) {
        chord.articulationBits |= ArticulationBit(static_cast<uint16_t>(kind));
      } else if (kind == 0xa0 || kind == 0xa1) {
        WriteHairpin(a, k, static_cast<uint16_t>(kind), reference, note.left);
      } else if (kind >= 0xa2 && kind <= 0xa4) {
        WriteArcMarker(a, k, static_cast<uint16_t>(kind), reference, &note, &chord);
      } else if (kind == 0xa7) {
        CloseArc(a, k, reference);
      } else if (kind == kAttachTuplet) {
        WriteTuplet(a, k, reference, note.voice, note.left, note.right, note.top, note.bottom);
      } else if (kind >= 0xd0 && kind <= 0xd7) {
        EmitSymbolAttachment(a, k, static_cast<uint16_t>(kind), reference, at);
      }
    }
  }
}

uint8_t HeadByte(const Assembly& a, const PlacedNote* notes, int32_t index) {
  const PlacedNote& n = notes[index];
  // On a TAB staff the position fills the top three bits and the fret the low five: position 2
  // with fret 7 gives 0x47.
  if (a.staffType == kStaffKindTab) return static_cast<uint8_t>((n.position << 5) + n.fret);
  // The position is in the low five bits and the accidental code above them: position 14 with code
  // 2 gives 14 + 64 = 78.
  return static_cast<uint8_t>(n.position + NoteAccidentalCode(notes, index) * 32);
}

int32_t Centre(const PlacedNote& n) { return (n.left + n.right) / 2; }

// Whether a mate's head byte gives the chord a new head: a second head on one position is kept
// only inside the staff (11-21) and never a third; on a TAB staff one head per string.
bool HeadIsNew(const Assembly& a, const ChordWork& chord, uint8_t head) {
  int32_t same = 0;
  for (int32_t i = 0; i < chord.headCount; ++i) {
    const bool match = a.staffType == kStaffKindTab ? (chord.heads[i] >> 5) == (head >> 5)
                                                    : (chord.heads[i] & 0x1F) == (head & 0x1F);
    if (match) ++same;
  }
  if (same == 0) return true;
  if (a.staffType == kStaffKindTab) return false;
  // Two heads at position 15 are both kept, while at position 9 the second one is dropped.
  const int32_t position = head & 0x1F;
  return position >= 11 && position <= 21 && same < 2;
}

void TupletGroupsForNote(Assembly& a, int k, const PlacedNote& n) {
  const int32_t v = n.voice & 3;
  TupletGroup& g = a.tuplets[v];
  // A note of value 5 or more ends the voice's group. An unbeamed note of smaller value leaves it
  // open and uncounted.
  if (n.value >= 5) {
    InsertTupletFromText(a, k, v);
  } else if (n.beamed) {
    if (!n.beamStart) {
      if (g.position >= 0) {
        ++g.noteCount;
        g.length += DottedValueUnits(n.value, n.dots);
      }
    } else {
      InsertTupletFromText(a, k, v);
      g.position = Scratch(k).length;
      g.boxIndex = g_WorkPageLayout.itemCount;
      g.noteCount = 1;
      g.length = DottedValueUnits(n.value, n.dots);
    }
  }
}

// Builds the chord that starts at note `start` and then, as long as a neighbour is linked to it,
// the chords after it. Each round gathers mates into the head list, writes the marks as it meets
// them, and completes the header only when all heads are known.
void BuildChord(Assembly& a, int32_t staff, int k, int32_t start) {
  PlacedItemLists* lists = a.lists;
  PlacedNote* notes = lists->notes;
  int32_t n0 = start;
  // The link that led to this chord, as NotesJoinable returned it: 0 for none, 1 for notes that
  // are near without overlapping, 2 otherwise.
  int32_t incoming = 0;
  while (n0 >= 0 && !a.failed) {
    PrepareStaff(a, staff);
    PlacedNote& first = notes[n0];
    TupletGroupsForNote(a, k, first);
    CountChordInArcs(a);
    ChordWork chord;
    chord.left = first.left, chord.right = first.right, chord.top = first.top, chord.bottom = first.bottom;
    chord.value = first.itemValue;
    NoteMarks(a, k, n0, chord);
    chord.header[0] = 0x0C;
    // Dots in bits 6 and 7, the value in bits 2 to 5, and bit 0 for a chord reached by a link. One
    // dot with value 4 and no link gives 0x50.
    chord.header[1] =
        static_cast<uint8_t>((first.dots & 3) << 6 | (first.value & 0x0F) << 2 | (incoming ? 1 : 0));
    chord.header[2] = static_cast<uint8_t>((first.crossStaff == 1 ? 0x10 : 0) |
                                           (first.crossStaff == -1 ? 0x08 : 0) | (incoming == 1 ? 0x04 : 0));
    chord.header[3] = static_cast<uint8_t>(first.small ? 0x80 : 0);
    chord.header[4] =
        static_cast<uint8_t>((first.beamStart ? 0x80 : 0) | (first.beamed ? 0x40 : 0) |
                             (first.voice & 3) << 3 | (first.grace ? 0x04 : 0) | (first.headShape & 3));
    chord.heads[chord.headCount++] = HeadByte(a, notes, n0);
    // Must come before the mate search, which would otherwise find the first note as its own
    // nearest candidate.
    first.consumed = kConsumed;
    (first.stemDown ? chord.down : chord.up)++;
    chord.notes[chord.noteCount++] = n0;
    int32_t link = 0;
    // Mates.
    for (;;) {
      int32_t candidate = -1, best = 16384;
      for (int32_t i = 0; i < lists->noteCount; ++i) {
        const PlacedNote& c = notes[i];
        if (c.staff != staff || c.staffTop == kLinkMark || c.consumed >= 6) continue;
        // Takes the leftmost candidate by a point a quarter of its width in. An opposite stem
        // costs two units, so at nearly equal places the note with the same stem direction comes
        // first.
        const int32_t key = (c.stemDown == first.stemDown ? 0 : 2 * a.unit) + (Centre(c) + c.left) / 2;
        if (key < best) best = key, candidate = i;
      }
      if (candidate < 0) break;
      // A candidate out of reach ends the chord without a link, and the note is left for the walk
      // in AssembleSystemObjects.
      if (NotesJoinable(notes, lists->noteCount, lists->symbols, lists->symbolCount, n0, candidate, a.unit,
                        0) == 0)
        break;
      PlacedNote& c = notes[candidate];
      // Values may differ only when both are below 6; stem, voice, size and staff crossing must
      // agree.
      bool mate = (c.value == first.value || (c.value < 6 && first.value < 6)) && c.small == first.small &&
                  c.crossStaff == first.crossStaff && c.stemDown == first.stemDown && c.voice == first.voice;
      if (mate && a.staffType != kStaffKindTab) {
        // Off a TAB staff a mate must also stand close: equal values above 6 with a gap of up to
        // two units, or nearly the same edges, or a left edge before the first note's centre.
        mate = (c.value > 6 && first.value > 6 && c.value == first.value &&
                c.left - first.right <= 2 * a.unit) ||
               (std::abs(first.left - c.left) <= 2 * a.unit &&
                NotesOverlapWithin(notes, n0, candidate, a.half)) ||
               c.left < Centre(first);
      }
      if (!mate) {
        // The neighbour is reachable but belongs to another chord. Asking again in mode 1 adds a
        // test for other notes in between before the link is accepted.
        link = NotesJoinable(notes, lists->noteCount, lists->symbols, lists->symbolCount, n0, candidate,
                             a.unit, 1);
        if (link != 0) c.staffTop = kLinkMark;
        break;
      }
      const uint8_t head = HeadByte(a, notes, candidate);
      // A full chord leaves the mate for a chord of its own.
      const bool newHead = HeadIsNew(a, chord, head);
      if (newHead && chord.headCount >= kMaxChordHeads) break;
      // A mate of smaller value than the first note puts its own value into bits 2 to 5; the dots
      // and the link bit stay.
      if (c.value < first.value)
        chord.header[1] = static_cast<uint8_t>((chord.header[1] & ~0x3C) | (c.value & 0x0F) << 2);
      chord.left = std::min(chord.left, static_cast<int32_t>(c.left));
      chord.right = std::max(chord.right, static_cast<int32_t>(c.right));
      chord.top = std::min(chord.top, static_cast<int32_t>(c.top));
      chord.bottom = std::max(chord.bottom, static_cast<int32_t>(c.bottom));
      chord.value = c.itemValue;
      // A repeated head adds no byte, but its note is consumed all the same, so it cannot come
      // back as a chord of its own.
      if (newHead) chord.heads[chord.headCount++] = head;
      c.consumed = kConsumed;
      (c.stemDown ? chord.down : chord.up)++;
      NoteMarks(a, k, candidate, chord);
      if (chord.noteCount < kMaxChordNotes) chord.notes[chord.noteCount++] = candidate;
    }
    // Three heads give 4 | 3 << 3 = 0x1C. The count is also what tells how many head bytes follow
    // the five header bytes.
    chord.header[0] = static_cast<uint8_t>(4 | chord.headCount << 3);
    chord.header[4] = static_cast<uint8_t>((chord.header[4] & ~0x20) | (chord.down >= chord.up ? 0x20 : 0));
    chord.header[2] = static_cast<uint8_t>((chord.header[2] & 0x1F) | (chord.articulationCode & 7) << 5);
    chord.header[3] = static_cast<uint8_t>((chord.header[3] & 0x80) | (chord.articulationBits & 0x7F));
    uint8_t object[5 + kMaxChordHeads];
    std::memcpy(object, chord.header, 5);
    std::memcpy(object + 5, chord.heads, static_cast<size_t>(chord.headCount));
    SortChordNoteBytes(object, 5, 4 + chord.headCount, a.staffType);
    // Fingerings stand ahead of the chord in the stream, like the marks; chord symbols and the
    // other texts follow it.
    WriteFingering(a, k, chord);
    if (!Put(a, k, object, 5 + chord.headCount)) return;
    AppendBox(chord.left, chord.right, chord.top, chord.bottom, chord.value);
    for (int32_t i = 0; i < chord.noteCount; ++i) {
      PlacedNote& note = notes[chord.notes[i]];
      int32_t position = 0, reference = 0;
      for (int16_t j = 0; j < note.attachmentCount && j < kMaxItemAttachments; ++j)
        if (note.attachments[j].kind == 0xb0)
          WriteChordSymbol(a, k, note.attachments[j].reference, note.left);
      for (;;) {
        const int32_t code =
            NextTextAttachment(lists, note.attachments, note.attachmentCount, true, &position, &reference);
        if (code < 0) break;
        WriteText(a, k, code, reference, note.left, note.voice, true);
      }
    }
    // Chaining into the next chord of a beamed group.
    n0 = -1;
    if (link != 0) {
      for (int32_t i = 0; i < lists->noteCount; ++i)
        if (notes[i].staffTop == kLinkMark && notes[i].staff == staff) notes[i].staffTop = 0;
      int32_t leftMost = 1 << 30;
      // The next chord starts at the leftmost free note of the staff, which need not be the note
      // that gave the link. With none left `n0` stays -1 and the chain ends.
      for (int32_t i = 0; i < lists->noteCount; ++i) {
        const PlacedNote& c = notes[i];
        if (c.staff == staff && c.consumed < 6 && c.left < leftMost) leftMost = c.left, n0 = i;
      }
      incoming = link;
    }
  }
}

// ---- Symbols ----------------------------------------------------------------------------------

int32_t Log2Exact(int32_t v) {
  // Gives 3 for 8, and -1 for 6 or 0, which are not powers of two.
  int32_t l = 0;
  while ((1 << l) < v) ++l;
  return (1 << l) == v ? l : -1;
}

// The first substring of `digits`, longest first and leftmost first, whose value passes `ok`.
int32_t FindNumber(const std::string& digits, bool (*ok)(int32_t)) {
  // For the numerator digits 412 the whole number and then 41 exceed 31, so 12 is taken.
  for (size_t length = digits.size(); length >= 1; --length) {
    for (size_t at = 0; at + length <= digits.size(); ++at) {
      const int32_t value = std::atoi(digits.substr(at, length).c_str());
      if (ok(value)) return value;
    }
  }
  return -1;
}

void WriteTimeDigits(Assembly& a, int k, int32_t staff, int32_t chosen, int32_t T, int32_t h, int32_t L) {
  PlacedItemLists* lists = a.lists;
  std::string upper, lower;
  int32_t upperLeft = -1 << 30, lowerLeft = -1 << 30;
  int32_t left = lists->symbols[chosen].left, right = lists->symbols[chosen].right;
  int32_t previousLeft = lists->symbols[chosen].left;
  uint8_t noRoom = lists->symbols[chosen].noRoom;
  for (int32_t i = chosen; i < lists->symbolCount; ++i) {
    PlacedSymbol& s = lists->symbols[i];
    if (s.staff != staff) continue;
    // Digits are taken in list order from the chosen one. The first other symbol of the staff, a
    // gap of more than one and a half widths, or a third digit in either row ends the number.
    if (s.type < 32 || s.type > 41) break;
    const int32_t width = s.right - s.left;
    if (i != chosen && std::abs(s.left - previousLeft) > 1.5 * width) break;
    if (upper.size() >= 3 || lower.size() >= 3) break;
    const char digit = static_cast<char>('0' + s.type - 32);
    // Position 4 is the upper row and 8 the lower. A digit left of the previous one in its row is
    // not added, but it is consumed like the others.
    if (s.y1 == 4 && s.left >= upperLeft) {
      upper.push_back(digit);
      upperLeft = s.left;
    } else if (s.y1 == 8 && s.left >= lowerLeft) {
      lower.push_back(digit);
      lowerLeft = s.left;
    }
    s.consumed = kConsumed;
    left = std::min<int32_t>(left, s.left);
    right = std::max<int32_t>(right, s.right);
    previousLeft = s.left;
  }
  // The digits are already consumed here, so an incomplete signature leaves no object and is not
  // tried again.
  if (upper.empty() || lower.empty()) return;
  const int32_t numerator = FindNumber(upper, [](int32_t v) { return v >= 1 && v <= 31; });
  const int32_t denominator =
      FindNumber(lower, [](int32_t v) { return v >= 1 && v <= 128 && Log2Exact(v) >= 0; });
  if (numerator < 0 || denominator < 0) return;
  // 12 over 8 gives 12 << 3 | 3 = 0x63 and then 7 - 3 = 4, or 0x0C with the no-room bit. The limit
  // of 31 keeps the numerator within its five bits.
  if (!Put(a, k,
           {static_cast<uint8_t>(numerator << 3 | 3),
            static_cast<uint8_t>((7 - Log2Exact(denominator)) + (noRoom ? 8 : 0))}))
    return;
  AppendBox(left, right, T + 4 * h, T + (2 * L + 2) * h, 0);
}

void WriteRestMarksAfter(Assembly& a, int k, PlacedSymbol& s, int32_t restOffset, bool barRest) {
  for (int16_t i = 0; i < s.attachmentCount && i < kMaxItemAttachments; ++i) {
    const uint16_t kind = s.attachments[i].kind;
    if (barRest || kind < 0x90 || kind > 0x94) continue;
    // The rest is already in the stream, so its second byte is patched in place. When several of
    // these marks are attached the last one decides.
    const uint8_t bits = kind == 0x92 ? 8 : kind == 0x93 ? 12 : 4;
    Scratch(k).bytes[restOffset + 1] =
        static_cast<uint8_t>((Scratch(k).bytes[restOffset + 1] & ~0x0C) | bits);
  }
  for (int16_t i = 0; i < s.attachmentCount && i < kMaxItemAttachments; ++i)
    if (s.attachments[i].kind == 0xb0) WriteChordSymbol(a, k, s.attachments[i].reference, s.left);
  int32_t position = 0, reference = 0;
  for (;;) {
    const int32_t code =
        NextTextAttachment(a.lists, s.attachments, s.attachmentCount, false, &position, &reference);
    if (code < 0) break;
    WriteText(a, k, code, reference, s.left, s.voice, false);
  }
}

// Writes what must stand ahead of the rest: symbols and tuplets. It adds bytes, so the offset of
// the rest object may be taken only after it has run.
void WriteRestMarksBefore(Assembly& a, int k, PlacedSymbol& s) {
  for (int16_t i = 0; i < s.attachmentCount && i < kMaxItemAttachments; ++i) {
    const ItemAttachment& at = s.attachments[i];
    if (at.kind >= 0xd0 && at.kind <= 0xd7) EmitSymbolAttachment(a, k, at.kind, at.reference, at);
    if (at.kind == kAttachTuplet) {
      // The box is a flat line one line spacing above the staff.
      const int32_t y = s.staffTop - s.lineSpacing;
      WriteTuplet(a, k, at.reference, s.voice, s.left, s.right, y, y);
    }
  }
}

void WriteSymbol(Assembly& a, int32_t staff, int k, int32_t index) {
  PlacedItemLists* lists = a.lists;
  PlacedSymbol& s = lists->symbols[index];
  // Consumed before the type is looked at, so that a type without an object here still leaves the
  // walk instead of being chosen forever.
  s.consumed = kConsumed;
  int32_t Y1 = s.y1, Y2 = s.y2, T = 0, h = 0, L = 5;
  const StaffGeometryEntry* g = lists->geometry;
  if (PrepareStaff(a, staff)) {
    h = static_cast<int32_t>(StaffLineSpacing(g, a.geometryCount, a.entry) / 2);
    // `y1` and `y2` of a symbol are staff positions and become page pixels here; without geometry
    // they are used as they stand.
    Y1 = StaffPositionY(g, a.geometryCount, a.entry, s.left, s.y1);
    Y2 = StaffPositionY(g, a.geometryCount, a.entry, s.left, s.y2);
    const double half = StaffLineSpacing(g, a.geometryCount, a.entry) / 2;
    T = g[a.entry].top + g[a.entry].builderOne + TopLineOffset(g, a.entry, s.left) -
        static_cast<int32_t>(4 * half);
    L = g[a.entry].lineCount;
  }
  const uint16_t type = s.type;
  if (type >= 1 && type <= 11) {
    // Remembered for a later type 15, which writes the clef in force once more.
    g_streamClefs[k] = {static_cast<uint8_t>(type), static_cast<uint8_t>(s.value & 0xFF)};
    if (Put(a, k, {static_cast<uint8_t>(type * 8 - 7), static_cast<uint8_t>(s.value & 0xFF)}))
      AppendBox(s.left, s.right, Y1, Y2, 0);
  } else if (type == 15) {
    const StreamClef c = g_streamClefs[k];
    if (Put(a, k, {static_cast<uint8_t>(c.code * 8 - 7), c.second})) AppendBox(s.left, s.right, Y1, Y2, 0);
  } else if (type >= 16 && type <= 18) {
    // The value goes into the high nibble: 3 gives 0x32 for type 16 and 0x3A for type 17.
    const uint8_t byte = type == 18   ? 2
                         : type == 16 ? static_cast<uint8_t>(s.value << 4 | 2)
                                      : static_cast<uint8_t>(s.value << 4 | 10);
    if (Put(a, k, {byte})) AppendBox(s.left, s.right, T, T + 16 * h, 0);
  } else if (type >= 32 && type <= 41) {
    WriteTimeDigits(a, k, staff, index, T, h, L);
  } else if (type == 42 || type == 43) {
    // These bytes follow the packing of WriteTimeDigits with bit 5 added: 0x23 is 4 << 3 | 3 and
    // 0x25 holds 7 - 2, so type 42 stands for four over four, and type 43 for two over two.
    const uint8_t b0 = type == 42 ? 0x23 : 0x13;
    const uint8_t b1 = type == 42 ? static_cast<uint8_t>(0x25 | (s.noRoom ? 8 : 0)) : 0x26;
    if (Put(a, k, {b0, b1})) AppendBox(s.left, s.right, T + 4 * h, T + (2 * L + 2) * h, 0);
  } else if (type >= 48 && type <= 57) {
    // Ends the groups of all four voices before the barline byte is written, so a tuplet is
    // settled within its bar.
    for (int32_t v = 0; v < 4; ++v) InsertTupletFromText(a, k, v);
    if (!Put(a, k, {static_cast<uint8_t>((type - 48) << 3)})) return;
    a.barStartOffset[k] = Scratch(k).length;
    AppendBox(s.left, s.right, Y1, Y2, 0);
    a.barStartBox[k] = g_WorkPageLayout.itemCount;
    // A second object follows each barline, with an empty box one pixel to the right of it.
    if (!Put(a, k, {3, 0x80})) return;
    const int32_t topLine = a.entry >= 0 ? g[a.entry].top : 0;
    AppendBox(s.right + 1, s.right + 1, topLine, topLine, 0);
  } else if (type >= 64 && type <= 71) {
    WriteRestMarksBefore(a, k, s);
    // Taken after the marks before the rest, so that WriteRestMarksAfter patches the rest and not
    // one of them.
    const int32_t at = Scratch(k).length;
    if (!Put(a, k,
             {static_cast<uint8_t>((type - 64) << 4 | 5 | (s.restFlag ? 0x80 : 0)),
              static_cast<uint8_t>((s.voice & 3) << 6 | (s.noRoom ? 0x20 : 0) | (s.value & 0x1F))}))
      return;
    AppendBox(s.left, s.right, Y1, Y2, s.itemValue);
    WriteRestMarksAfter(a, k, s, at, false);
  } else if (type == 74) {
    WriteRestMarksBefore(a, k, s);
    // The value is split: its low four bits go above 0x0D and the next six into the second byte.
    // 20 in voice 0 gives 4D 01.
    if (!Put(a, k,
             {static_cast<uint8_t>((s.value << 4) | 0x0D),
              static_cast<uint8_t>((s.voice & 3) << 6 | ((s.value >> 4) & 0x3F))}))
      return;
    AppendBox((s.left + s.right) / 2, s.right, Y1, Y2, s.itemValue);
    WriteRestMarksAfter(a, k, s, Scratch(k).length - 2, true);
  }
}

// Records where the system and this staff begin: the x shared by all staves of the system, then
// the staff's top, each as two bytes. Its box lies left of the page, at x -100.
void WriteOriginMark(Assembly& a, int k, int32_t staff, int32_t xOrigin) {
  const StaffGeometryEntry* g = a.lists->geometry;
  const int32_t e = FindStaffGeometry(g, a.geometryCount, a.first, staff);
  if (e < 0) return;
  const int32_t top = static_cast<int32_t>(PixelsToFifths(g[e].top));
  std::string bytes;
  bytes.push_back(static_cast<char>(0x87));
  PutLengthField(bytes, 4);
  bytes.push_back(static_cast<char>(xOrigin & 0xFF));
  bytes.push_back(static_cast<char>((xOrigin >> 8) & 0xFF));
  bytes.push_back(static_cast<char>(top & 0xFF));
  bytes.push_back(static_cast<char>((top >> 8) & 0xFF));
  if (PutString(a, k, bytes)) AppendBox(-100, -99, g[e].top, g[e].bottom, 0);
}

}  // namespace

void ChordNameBytes(const char16_t* text, uint8_t out[2]) {
  out[0] = out[1] = 0;
  std::u16string copy(text);
  int length = 0;
  const int root = ParseChordRoot(copy.c_str(), &length);
  // A text without a readable root leaves both bytes 0.
  if (root < 0) return;
  size_t at = static_cast<size_t>(length);
  int type = ParseChordType(copy.c_str() + at, &length);
  // An unknown type counts as type 0 of no length, so the bass is looked for directly behind the
  // root.
  if (type < 0) {
    type = 0;
    length = 0;
  }
  at += static_cast<size_t>(length);
  int bass = at <= copy.size() ? ParseChordBass(copy.data() + at, &length) : -1;
  if (bass < 0) bass = root;
  // The type is split between the bytes: its low three bits stand above the root, the rest below
  // the bass. Root 2, type 10 and bass 7 give 0x42 and 0x39.
  out[0] = static_cast<uint8_t>((type << 5) + root);
  out[1] = static_cast<uint8_t>((type >> 3) + bass * 8);
}

int32_t NotesJoinable(const PlacedNote* notes, int32_t noteCount, const PlacedSymbol* symbols,
                      int32_t symbolCount, int32_t current, int32_t candidate, int32_t unit, int32_t mode) {
  const PlacedNote& X = notes[current];
  const PlacedNote& Y = notes[candidate];
  const int32_t width = X.right - X.left;
  const int32_t half = width / 2;
  const int32_t Sx = X.stemDown, Sy = Y.stemDown;
  const int32_t Xv = X.value, Yv = Y.value;
  // The margin by which the gap between the notes may be bridged. The rules below widen it to half
  // a head, take it away, or make it negative so that a real overlap is required.
  int32_t J = 0;
  bool strong = false;
  bool skipToSmall = false;
  if (Sx != Sy && Xv > 6) {
    J = half;
    strong = true;
  } else if (Sx != Sy && Yv < 7) {
    J = half;
    skipToSmall = true;
  } else {
    if (Xv > 4) {
      J = half;
      strong = true;
    } else if (!X.beamed || X.beamStart) {
      J = 0;
    } else {
      J = half;
    }
  }
  if (!skipToSmall) {
    if (Yv <= 4) {
      // A note inside a beam gets no margin.
      if (Y.beamed && !Y.beamStart) J = 0;
      if (!strong && Y.beamed && X.beamed) J = 0;
    }
    if (Y.position == X.position) J = std::min(J, 0);
  }
  if (X.small || Y.small) J = std::min(J, 0);
  if (X.crossStaff != Y.crossStaff && Sx != Sy) {
    // Notes of opposite stems on different sides of a staff crossing must overlap by more than
    // half a width to pass the reach test.
    if ((Sx == 0 && X.crossStaff == 1) || (Sy == 0 && Y.crossStaff == 1) || (Sx == 1 && X.crossStaff == -1) ||
        (Sy == 1 && Y.crossStaff == -1))
      J = -half;
  }
  if (J > 0) {
    for (int32_t i = 0; i < symbolCount; ++i) {
      const PlacedSymbol& b = symbols[i];
      // A free symbol of type 48 standing between the notes removes the margin, so they are not
      // joined across it.
      if (b.type == 48 && b.staff == X.staff && b.consumed <= kLastFree && b.right >= X.right &&
          b.left <= Y.left) {
        J = 0;
        break;
      }
    }
  }
  if (Xv > 6 || Sx != Sy || Yv >= 7) {
    // Each note is widened to the range of the free notes that overlap it and share its value,
    // stem and beam state, so the comparison below is between groups of heads rather than single
    // ones.
    int32_t xLow = X.position, xHigh = X.position, yLow = Y.position, yHigh = Y.position;
    for (int32_t i = 0; i < candidate && i < noteCount; ++i) {
      const PlacedNote& P = notes[i];
      if (i == current || P.staffTop == kLinkMark || P.staff != X.staff || P.consumed > kLastFree) continue;
      if (P.left < X.right && X.left < P.right && P.value == Xv && P.stemDown == Sx && P.beamed == X.beamed &&
          P.beamStart == X.beamStart) {
        xLow = std::min<int32_t>(xLow, P.position);
        xHigh = std::max<int32_t>(xHigh, P.position);
      }
      if (P.left < Y.right && Y.left < P.right && P.value == Yv && P.stemDown == Sy && P.beamed == Y.beamed &&
          P.beamStart == Y.beamStart) {
        yLow = std::min<int32_t>(yLow, P.position);
        yHigh = std::max<int32_t>(yHigh, P.position);
      }
    }
    // Two positions must separate the groups for one to count as above the other; then the margin
    // is dropped.
    const bool xAbove = xLow - 2 >= yHigh;
    const bool yAbove = yLow >= xHigh + 2;
    const bool xAboveHolds = Sx == 1 ? (xAbove && Xv > 6) : xAbove;
    const bool yAboveHolds = Sx == 0 ? (yAbove && Xv > 6) : yAbove;
    if (Yv >= 7 || Sy == 1) {
      if (xAboveHolds) {
        J = std::min(J, 0);
      } else if ((Sy == 0 || Yv >= 7) && yAboveHolds) {
        J = std::min(J, 0);
      }
    } else if (yAboveHolds) {
      J = std::min(J, 0);
    }
  }
  if (Xv > 6 && Yv > 6 && Xv == Yv && J < width / 4) J = width / 4;
  // With X from 100 to 112 and a margin of 6, a Y starting at 115 is within 118 and gives 1. Were
  // it to start at 110, the notes would overlap and give 2.
  if (Y.left < X.right + J && X.left - J < Y.right) return (X.left < Y.right && Y.left < X.right) ? 2 : 1;
  // Beyond the margin, notes can still join when their left edges nearly coincide: within a
  // quarter of the narrower width and three units.
  const int32_t limit = std::min(width / 4, std::min((Y.right - Y.left) / 4, 3 * unit));
  if (std::abs(X.left - Y.left) > limit) return 0;
  if (mode == 1 && Sx != Sy) {
    for (int32_t i = 0; i < noteCount; ++i) {
      // In mode 1 a free note that starts inside Y's width stands in the way and refuses the link.
      const PlacedNote& P = notes[i];
      if (P.staff == Y.staff && P.consumed <= kLastFree && P.left > Y.left && P.left < Y.right) return 0;
    }
  }
  if (X.beamed) {
    if (Y.beamed && Y.beamStart == X.beamStart) return 2;
    if (!X.beamStart) return 0;
  }
  return (!Y.beamed || !Y.beamStart) ? 2 : 0;
}

bool NotesOverlapWithin(const PlacedNote* notes, int32_t current, int32_t candidate, float halfSpace) {
  const PlacedNote& X = notes[current];
  const PlacedNote& Y = notes[candidate];
  // Values above 6 pass without a distance test. For the others both edges must differ by less
  // than `halfSpace`, so with a half of 0 none of them pass.
  if (X.value > 6 || Y.value > 6) return true;
  return !(std::abs(X.left - Y.left) >= halfSpace || std::abs(X.right - Y.right) >= halfSpace);
}

bool WritePageTexts(PlacedItemLists* lists) {
  Assembly a;
  a.lists = lists;
  // Asks for room by rough size per text before any is written; Room still checks each object.
  if (!GrowScratchStaffStream(0, 80 * lists->textCount + 600 * lists->longTextCount + 16)) return false;
  const auto write = [&a](int32_t reference) {
    TextView t;
    if (!TextOf(a.lists, reference, &t) || *t.kind == kTextTaken) return;
    uint8_t first = 0;
    // Only these kinds belong to the page itself. Any other kind is left free and unwritten.
    switch (*t.kind) {
      case 1:
        first = 0x2F;
        break;
      case 2:
        first = 0x37;
        break;
      case 3:
        first = 0x3F;
        break;
      case 4:
        first = 0x47;
        break;
      case 17:
        first = 0xCF;
        break;
      case 18:
        first = 0x8F;
        break;
      default:
        return;
    }
    int32_t units = t.units;
    if (Version() < 3) units = std::min(units, 224);
    // The four bytes taken off are the x and y, which count in the length field. They are page
    // positions, not offsets from an item.
    const std::string text = TextBytes(t.text, units, MaxTextLength() - 4);
    std::string bytes;
    bytes.push_back(static_cast<char>(first));
    PutLengthField(bytes, static_cast<int32_t>(text.size()) + 4);
    const int32_t x = static_cast<int32_t>(PixelsToFifths(t.x1));
    const int32_t y = static_cast<int32_t>(PixelsToFifths(t.baseline));
    bytes.push_back(static_cast<char>(x & 0xFF));
    bytes.push_back(static_cast<char>((x >> 8) & 0xFF));
    bytes.push_back(static_cast<char>(y & 0xFF));
    bytes.push_back(static_cast<char>((y >> 8) & 0xFF));
    bytes += text;
    *t.kind = kTextTaken;
    if (PutString(a, 0, bytes)) AppendBox(t.x1, t.x2, t.y1, t.y2, 0);
  };
  for (int32_t i = 0; i < lists->textCount && i < kMaxPlacedTexts; ++i) write(i);
  for (int32_t i = 0; i < lists->longTextCount && i < kMaxPlacedLongTexts; ++i) write(i | kLongTextReference);
  return !a.failed;
}

int32_t AssembleSystemObjects(PlacedItemLists* lists, int32_t firstGeometry, int32_t endGeometry) {
  Assembly a;
  a.lists = lists;
  a.first = firstGeometry;
  // Entries from here on are outside the system's range and are not searched for its staves.
  a.geometryCount = std::min(endGeometry, std::min<int32_t>(lists->geometryCount, kMaxStaffGeometry));
  const int32_t n = std::clamp(AssemblyStreamCount(), 1, kScoreStreamCount);
  for (int k = 1; k < n; ++k) {
    if (!GrowScratchStaffStream(k, kStreamStep)) return 0;
    a.barStartOffset[k] = Scratch(k).length;
    a.barStartBox[k] = g_WorkPageLayout.itemCount;
  }
  int32_t xOrigin = 1 << 30;
  for (int32_t i = firstGeometry; i >= 0 && i < a.geometryCount; ++i) {
    // The entries of a system stand together, so the first one of another system ends the search
    // for the leftmost edge.
    if (lists->geometry[i].system != lists->geometry[firstGeometry].system) break;
    xOrigin = std::min<int32_t>(xOrigin, static_cast<int32_t>(PixelsToFifths(lists->geometry[i].left)));
  }
  if (xOrigin == 1 << 30) xOrigin = 0;
  for (int k = 1; k < n && !a.failed; ++k) {
    // Stream 0 is the base staff, so staff numbers run one behind stream numbers.
    const int32_t staff = k - 1;
    // Arcs and beamed groups do not carry over to another staff: their offsets are valid in one
    // stream only.
    for (ArcSlot& s : a.arcs) s = ArcSlot{};
    for (TupletGroup& g : a.tuplets) g = TupletGroup{};
    bool firstItem = true;
    for (;;) {
      int32_t note = -1, noteKey = 8192;
      for (int32_t i = 0; i < lists->noteCount; ++i) {
        const PlacedNote& p = lists->notes[i];
        if (p.staff != staff || p.consumed >= 6) continue;
        // The same quarter-width point as in BuildChord, so both pick the leftmost note alike.
        const int32_t key = (Centre(p) + p.left) / 2;
        if (key < noteKey) noteKey = key, note = i;
      }
      int32_t symbol = -1, symbolLeft = 8192;
      for (int32_t i = 0; i < lists->symbolCount; ++i) {
        const PlacedSymbol& s = lists->symbols[i];
        if (s.staff != staff || s.consumed >= 6 || s.left >= 8192) continue;
        // A symbol goes before the note only if its centre is not right of the note's left edge.
        // For a note at 200, a symbol from 190 to 206 is written first, and one from 196 to 212
        // waits.
        if (note >= 0 && (s.left + s.right) / 2 > lists->notes[note].left) continue;
        if (s.left < symbolLeft) symbolLeft = s.left, symbol = i;
      }
      if (note < 0 && symbol < 0) break;
      // Put off until there is something to write, so a staff without items gets no origin mark.
      if (firstItem) {
        WriteOriginMark(a, k, staff, xOrigin);
        firstItem = false;
      }
      if (symbol >= 0) {
        WriteSymbol(a, staff, k, symbol);
      } else {
        BuildChord(a, staff, k, note);
      }
      if (a.failed) return 0;
    }
  }
  if (a.failed) return 0;
  WritePageTexts(lists);
  // Every stream, the base staff's included, ends the system, so all streams keep one skeleton.
  for (int k = 0; k < kScoreStreamCount; ++k) {
    // Streams from `n` on were not grown above and need room before their mark can be written.
    if (k < n || GrowScratchStaffStream(k, 32)) {
      StaffStream& s = Scratch(k);
      if (s.capacity - s.length < 1 && !GrowScratchStaffStream(k, 32)) continue;
      s.bytes[s.length++] = LayoutMarkSystemEnd;
    }
  }
  return 1;
}

void ResetNotationAssemblyForTests() {
  // Puts every stream back to its starting clef, which otherwise would carry over from one test to
  // the next.
  for (StreamClef& c : g_streamClefs) c = StreamClef{};
}
