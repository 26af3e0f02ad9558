// The records that bar contents (bar_content.h) and notation elements (notation_elements.h)
// share: the snapshot of a content's tuplet facts, one edge of a note inside a content, and
// `NotationPartRef`, which points at one notation entry stored in a track note so that a bar can
// be rebuilt from stored notation. The references read the current track's notes
// (current_track.h) under the caller's track lock.
#pragma once

#include <cstdint>

#include "rhythm/unit_span.h"
#include "song/track_types.h"

class BarContent;

// What an edge keeps of the content it was made in: the tuplet ratio, the content's own span,
// its bar and its four tuplet bytes (normal, actual, position, unit value code).
struct ContentSnapshot {
  uint32_t normal = 1;
  uint32_t actual = 1;
  UnitSpan ownSpan;
  uint32_t barIndex = 0;
  uint8_t tupletBytes[4] = {1, 1, 0, 0};

  bool IsTuplet() const { return normal != actual; }
  // Defined with the content (bar_content.cpp).
  static ContentSnapshot Of(const BarContent& content);
  static ContentSnapshot Plain(uint32_t barIndex);
};

// One end of a note inside a content.
struct NoteEdge {
  UnitSpan span;
  uint32_t barIndex = 0;
  uint32_t noteIndex = 0;
  float time = 0.0f;  // the note's start for a start edge, its end for an end edge
  int32_t isStart = 0;
  int32_t inner = 0;  // the note goes on beyond this edge (bar line, tuplet group end)
  ContentSnapshot content;

  NoteEdge() = default;
  // `barAndNote`: the bar index in the low 32 bits, the note index in the high 32 bits.
  NoteEdge(int32_t isStart, uint64_t barAndNote, UnitSpan span, const ContentSnapshot& content, int32_t inner,
           float time);
};

inline uint64_t PackBarAndNote(uint32_t bar, uint32_t note) {
  return static_cast<uint64_t>(bar) | (static_cast<uint64_t>(note) << 32);
}

// One half of a stored entry's note: a pointer to the note's start or end time.
struct NoteHalfRef {
  const float* time = nullptr;
  uint32_t isStart = 0;
  uint32_t inner = 0;

  float Time() const { return time != nullptr ? *time : 0.0f; }
};
void SetNoteHalfRef(NoteHalfRef& half, const float* time, uint32_t isStart, uint32_t inner);

// One stored note part or rest entry of a track note.
struct NotationPartRef {
  NoteHalfRef startHalf;
  NoteHalfRef endHalf;
  const TLNotationPart* entry = nullptr;
  uint32_t barIndex = 0;
  uint32_t noteIndex = 0;
  uint32_t isNote = 0;

  uint32_t EntryCount() const { return 1; }
};

// References to notation entry `entry` (a note part) or rest entry `entry` of note `note` of the
// current track. The caller checks both indexes.
NotationPartRef MakeNotePartRef(uint32_t note, uint32_t entry);
NotationPartRef MakeRestPartRef(uint32_t note, uint32_t entry);
