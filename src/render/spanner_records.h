// The records of the collection of spanning notation over one page walk: the beam collector's
// eight beam voices, the pending spanner table (4 voices x 8 slots) and the tuplet counters (one
// per voice). No global record: the staff renderer owns them inside its walk memory
// (staff_draw_context.h). Main task only.
#pragma once

#include <cstdint>

inline constexpr int kBeamVoices = 8;
inline constexpr int kBeamVoiceEntries = 1024;
inline constexpr int kSpannerVoices = 4;
inline constexpr int kSpannerSlots = 8;

// One beam voice: its stems, and the marks that belong at the beam side.
struct BeamVoice {
  double stemX[kBeamVoiceEntries];
  double stemEndY[kBeamVoiceEntries];     // y of the far end of the stem the chord drew
  std::uint8_t flags[kBeamVoiceEntries];  // beam count 1-5
  std::uint8_t colour[kBeamVoiceEntries];
  std::int32_t objectNumber[kBeamVoiceEntries];
  std::uint8_t stemDown[kBeamVoiceEntries];  // 1 down, 0 up
  double markX[kBeamVoiceEntries];
  double markY[kBeamVoiceEntries];
  std::int32_t markCode[kBeamVoiceEntries];  // articulation code << 8, or a byte-3 bit
  int count = 0;
  int markCount = 0;
  bool newGroup = false;  // byte 4 bit 7 of the last chord
};

struct BeamCollector {
  BeamVoice voices[kBeamVoices];
};

// Slot types of the pending spanner table.
enum SpannerType : int {
  kSpannerFree = -1,
  kSpannerSlur = 1,
  kSpannerTie = 2,
  kSpannerPedal = 10,
  kSpannerOrnament = 12,
  kSpannerCrescendo = 274,
  kSpannerDiminuendo = 275,
};

struct SpannerSlot {
  int type = kSpannerFree;
  bool started = false;
  std::int32_t offset = 0;             // of the symbol in its stream
  std::int32_t startChordOffset = -1;  // of the chord or rest it starts at
  double startX = 0, startY = 0, endX = 0, endY = 0;
  int objectNumber = 0;  // the symbol's, for a stored position
  int boxNumber = -1;    // its object box
  int colour = 7;
  std::uint8_t byte3 = 0, byte4 = 0;  // placement flags; for hairpins the x offset and length
  double hairpinXOffset = 0, hairpinLength = 0;
  double hairpinStartY = 0, hairpinEndY = 0, hairpinHalfOpening = 0;
  std::int32_t progress = 0;  // ticks
  std::int32_t count = 0;     // ticks
};

struct SpannerTable {
  SpannerSlot slots[kSpannerVoices][kSpannerSlots];
};

struct TupletCounter {
  double firstX = -100;        // -100: not set yet
  std::uint8_t number = 0;     // count in bits 0-6, bracket flag in bit 7
  std::int32_t remaining = 0;  // ticks; the counter runs while number != 0
  std::int32_t ratio = 0;      // the actual length (ticks)
  std::int32_t written = 0;    // the written length it covers (ticks)
  int objectNumber = -1;
  int boxNumber = -1;
  int colour = 7;
  double lastX = 0;  // x of the last note counted
  bool running = false;
};

struct SpannerCollections {
  BeamCollector beams;
  SpannerTable spanners;
  TupletCounter tuplets[kSpannerVoices];
};

// Empties all three collections (the start of a page walk).
void ResetSpannerCollections(SpannerCollections* collections);
