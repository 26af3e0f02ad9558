// Bar contents and notation element lists. While a bar is filled, each staff and voice keeps a
// `BarContent`: the plain bar or an open tuplet group inside it. A content converts note times
// into spans of its own units, carries the tuplet facts every element made in it must hold, and
// collects elements in a `NotationElementList`, which pairs the start edge of a note with its
// end edge into one `INote` and takes the `IRest`s made for gaps. The edges and the snapshot of
// a content that they carry are records of their own (note_edge.h).
//
// All work on the current track's notes (song_globals.h) under the caller's track lock; times
// are the notes' rhythm pair (chordStart, chordEnd).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "rhythm/note_edge.h"
#include "rhythm/unit_span.h"
#include "song/track_types.h"

class INotation;

// Pairs note edges into `INote`s and holds completed elements. The list owns its items until
// they move out (`MoveItemsTo`); items still held when it is destroyed are deleted with it.
class NotationElementList {
 public:
  NotationElementList() = default;
  ~NotationElementList();
  NotationElementList(const NotationElementList&) = delete;
  NotationElementList& operator=(const NotationElementList&) = delete;

  void AddEdge(const NoteEdge& edge, const BarContent& content);
  void FlushPending(const UnitSpan& span);
  void MoveItemsTo(std::vector<INotation*>& target);
  void Push(INotation* element) { m_items.push_back(element); }
  bool IsEmpty() const { return m_items.empty(); }
  bool HasNoPending() const { return m_pending.empty(); }
  const std::vector<INotation*>& Items() const { return m_items; }

 private:
  std::vector<INotation*> m_items;
  std::map<uint32_t, NoteEdge> m_pending;
};

class BarContent {
 public:
  // Plain and empty: ratio 1:1, no times, closed.
  explicit BarContent(uint32_t barIndex);
  // Plain, over the bar from `startTime` to `endTime` seconds in `units` units.
  BarContent(uint32_t barIndex, double startTime, double endTime, uint32_t units);
  // A tuplet group: `normal` values in the time of which `actual` are played.
  BarContent(uint32_t barIndex, uint32_t normal, uint32_t actual, UnitSpan ownSpan, double startTime,
             double endTime, uint32_t units, uint32_t groupUnits);
  BarContent(const BarContent&) = delete;
  BarContent& operator=(const BarContent&) = delete;

  UnitSpan NoteSpan(uint32_t note);
  void AddNoteEdge(uint32_t note, bool isStart);
  void CloseGroup(bool asRest, uint32_t note, float time);
  bool HoldsNote(uint32_t note) const;

  bool IsClosed() const { return m_closed != 0; }
  bool IsTuplet() const { return m_normal != m_actual; }
  double Ratio() const { return m_normal == 0 ? 0.0 : static_cast<double>(m_actual) / m_normal; }
  UnitSpan CurrentSpan() const { return m_currentSpan; }
  void SetCurrentSpan(const UnitSpan& span) { m_currentSpan = span; }
  UnitSpan OwnSpan() const { return m_ownSpan; }
  uint32_t BarIndex() const { return m_barIndex; }
  const uint8_t* TupletBytes() const { return m_tupletBytes; }
  uint32_t Normal() const { return m_normal; }
  uint32_t Actual() const { return m_actual; }
  uint32_t Units() const { return m_units; }
  uint32_t GroupUnits() const { return m_groupUnits; }
  NotationElementList& Elements() { return m_list; }

 private:
  void SetTupletBytes();
  void SetPositionFor(const UnitSpan& span);

  uint32_t m_normal = 1;
  uint32_t m_actual = 1;
  UnitSpan m_ownSpan;
  double m_startTime = 0.0;
  double m_endTime = 0.0;
  uint32_t m_units = 0;
  uint32_t m_groupUnits = 0;
  double m_secondsPerUnit = 0.0;
  uint32_t m_closed = 1;
  NotationElementList m_list;
  UnitSpan m_currentSpan;
  UnitSpan m_previousSpan;
  uint32_t m_barIndex = 0;
  uint32_t m_lastNote = 0;
  uint8_t m_tupletBytes[4] = {1, 1, 0, 0};
};

// The element list of one voice in one bar, for notes still open at the bar's end.
class VoiceContent {
 public:
  VoiceContent(uint32_t barIndex, uint32_t unitsPerBar) : m_barIndex(barIndex), m_unitsPerBar(unitsPerBar) {}
  // Without keep-open, ends note `note`'s part in this bar at the bar line, tied onward.
  void CloseNoteAtBarEnd(bool keepOpen, uint32_t note, float time);
  NotationElementList& Elements() { return m_list; }

 private:
  uint32_t m_barIndex;
  uint32_t m_unitsPerBar;
  NotationElementList m_list;
};
