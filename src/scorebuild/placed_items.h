// The placed items of one system of a score being created: what the staff notation builder
// places (in page pixels) and the notation assembly turns into score objects. One definition of
// each record serves both sides.
#pragma once

#include <cstdint>

inline constexpr int kMaxItemAttachments = 10;
inline constexpr int kMaxPlacedSymbols = 1024;
inline constexpr int kMaxPlacedNotes = 4096;
inline constexpr int kMaxPlacedArcs = 512;
inline constexpr int kMaxStaffGeometry = 64;

// A mark or text that belongs to a note or symbol: its box, its kind (0x10-0x1f texts, 0x80-0x86
// accidentals, 0x90-0x9f articulations, 0xa0-0xa8 hairpin and arc ends, 0xb0 chord symbol, 0xc0
// tuplet, 0xd0-0xd7 symbols) and a reference into the list the kind names (for a tuplet:
// actual << 8 | normal | unit shift << 16).
struct ItemAttachment {
  int16_t x1, x2, y1, y2;
  uint16_t kind;
  int32_t reference;
};

inline constexpr uint16_t kAttachTuplet = 0xc0;

// One non-note item: clef, key or time signature digit, bar line, rest or bar rest.
//
// A single record for builder and assembly. The builder's "box flag" of a rest is the item value
// (-1 when the rest's layout flag bit 0 is set), and the rest flag (the rest begins together with
// the preceding item) is set by the staff line geometry before the assembly reads it.
struct PlacedSymbol {
  uint16_t type;   // symbol code (placed_symbols.h)
  int32_t value;   // count or sub-code by type
  int16_t y1, y2;  // first and last staff step covered
  int16_t left, right;
  int16_t consumed;  // 0 when placed; the assembly marks taken items
  uint16_t voice;
  uint8_t restFlag;
  int16_t staff;
  int16_t staffTop;     // rests: y of the staff's top line
  int16_t lineSpacing;  // rests: pixels between staff lines
  ItemAttachment attachments[kMaxItemAttachments];
  int16_t attachmentCount;
  float itemValue;
  uint8_t noRoom;
};

// One note head.
struct PlacedNote {
  int16_t left, right;
  int16_t voice;
  int16_t top, bottom;
  int16_t position;  // staff position of the head byte (on a TAB staff the string)
  int32_t value;     // value shift
  int16_t dots;
  ItemAttachment attachments[kMaxItemAttachments];
  int16_t attachmentCount;
  int16_t consumed;
  int16_t staff;
  uint8_t stemDown;
  uint8_t stemUp;
  uint8_t beamed;
  uint8_t beamStart;
  uint8_t beamSlots[4];
  int16_t beamSlotOffsets[4];
  int16_t staffTop;  // the staff's top line y; the assembly's link mark
  int16_t lineSpacing;
  int8_t crossStaff;
  uint8_t fret;
  uint8_t small;
  uint8_t grace;
  uint8_t headShape;
  float itemValue;
};

// A slur or tie arc; shape byte a = 255 marks an arc that attachments must not use.
struct PlacedArc {
  int16_t x1, y1, x2, y2;
  uint8_t shapeA, shapeB;
};

// Where one staff of one system lies on the page (pixels).
struct StaffGeometryEntry {
  int16_t left, right;
  int16_t top, bottom;  // y of the top and of the bottom line
  int16_t lineCount;    // 1 to 6
  int16_t builderOne, builderZero;
  int16_t system;       // index of the system on the page
  int16_t staffNumber;  // within the system, from 1
  int16_t middle;       // (left + right) / 2
  int16_t builderY[2];
  uint16_t kind;   // 0 ordinary, 1 tablature, 2 fewer than four lines
  double spacing;  // the builder's line spacing in pixels (whole number)
};

inline constexpr uint16_t kStaffKindOrdinary = 0;
inline constexpr uint16_t kStaffKindTab = 1;
inline constexpr uint16_t kStaffKindFewLines = 2;

inline constexpr int kMaxPlacedHairpins = 768;
inline constexpr int kMaxPlacedTexts = 1280;
inline constexpr int kMaxPlacedLongTexts = 256;
inline constexpr int kMaxPlacedChordSymbols = 128;
inline constexpr int kShortTextUnits = 16;
inline constexpr int kLongTextUnits = 256;
// An attachment reference with this bit names the long-text list.
inline constexpr int32_t kLongTextReference = 0x1000;
// A text's kind byte once an object has taken it.
inline constexpr uint8_t kTextTaken = 255;

// A crescendo or diminuendo wedge; flag bit 0 lets attachments use it.
struct PlacedHairpin {
  int16_t x1, y1, x2, y2;
  int32_t referenceY;
  int8_t opening;
  uint8_t flags;
};

// A text of the short or long list (NUL-terminated UTF-16); the kind byte is its style as well.
template <int Units>
struct PlacedTextOf {
  char16_t text[Units];
  uint8_t style;
  uint8_t kind;
  int16_t x1, y1, x2, y2;
  int16_t baseline;
  uint8_t extraStyle;  // repeat endings
};
using PlacedText = PlacedTextOf<kShortTextUnits>;
using PlacedLongText = PlacedTextOf<kLongTextUnits>;

// A chord symbol with an optional guitar grid (root 255: no grid).
struct PlacedChordSymbol {
  uint8_t root;
  uint8_t grid[6];
  char16_t name[kShortTextUnits];
  int16_t x1, y1, x2, y2;
};

// The placed items of one system. An emitter that finds its list full places nothing and
// reports failure.
struct PlacedItemLists {
  PlacedSymbol symbols[kMaxPlacedSymbols];
  int32_t symbolCount;
  PlacedNote notes[kMaxPlacedNotes];
  int32_t noteCount;
  PlacedArc arcs[kMaxPlacedArcs];
  int32_t arcCount;
  StaffGeometryEntry geometry[kMaxStaffGeometry];
  int32_t geometryCount;
  PlacedHairpin hairpins[kMaxPlacedHairpins];
  int32_t hairpinCount;
  PlacedText texts[kMaxPlacedTexts];
  int32_t textCount;
  PlacedLongText longTexts[kMaxPlacedLongTexts];
  int32_t longTextCount;
  PlacedChordSymbol chordSymbols[kMaxPlacedChordSymbols];
  int32_t chordSymbolCount;
};
