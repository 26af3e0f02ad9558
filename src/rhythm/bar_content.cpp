// Bar contents with their tuplet state and unit conversion (and the snapshot of a content that
// its note edges carry), and the element list that pairs start and end edges into notes.
#include "rhythm/bar_content.h"

#include <algorithm>
#include <cmath>

#include "rhythm/current_track.h"
#include "rhythm/metre_template.h"
#include "rhythm/notation_elements.h"
#include "rhythm/tolerant_float.h"

// Turns the rhythm times of notes into unit spans of a bar or tuplet group and builds notes and
// rests from them. `AddNoteEdge` measures the note through `NoteSpan`, fills a gap before it with
// a rest when in a tuplet, and hands the edge to the content's element list. The list keeps a
// start edge by note index until its end edge arrives, then holds the finished `INote` until
// `MoveItemsTo` takes it. The current and previous spans are shared state that each measurement in
// a tuplet shifts, so edges must come in playing order. `CloseGroup` fills what is left of an
// unfinished tuplet.
ContentSnapshot ContentSnapshot::Of(const BarContent& content) {
  ContentSnapshot snapshot;
  snapshot.normal = content.Normal();
  snapshot.actual = content.Actual();
  snapshot.ownSpan = content.OwnSpan();
  snapshot.barIndex = content.BarIndex();
  std::copy(content.TupletBytes(), content.TupletBytes() + 4, snapshot.tupletBytes);
  return snapshot;
}

// ---- NotationElementList --------------------------------------------------------------------

NotationElementList::~NotationElementList() {
  // Pending starts are held by value, so they vanish here without becoming notes; `FlushPending`
  // has to run first if they are wanted.
  for (INotation* item : m_items) delete item;
}

void NotationElementList::AddEdge(const NoteEdge& edge, const BarContent& content) {
  if (edge.isStart != 0) {
    // A second start for the same note index replaces the first.
    m_pending[edge.noteIndex] = edge;
    return;
  }
  auto pending = m_pending.find(edge.noteIndex);
  if (pending != m_pending.end()) {
    m_items.push_back(new INote(pending->second, edge));
    m_pending.erase(pending);
    return;
  }
  // In a tuplet, an end without a start still makes a note: a zero-length start at unit 0 is made
  // up, with the end edge's time and the first-position mark (byte 2 = 0).
  if (content.IsTuplet()) {
    ContentSnapshot snapshot = ContentSnapshot::Of(content);
    snapshot.tupletBytes[2] = 0;
    const NoteEdge start(1, PackBarAndNote(content.BarIndex(), edge.noteIndex), UnitSpan{0, 0}, snapshot, 1,
                         edge.time);
    m_items.push_back(new INote(start, edge));
  }
  // An end edge without its start in a plain content is dropped.
}

// Ends each note still waiting, in ascending note index. The end edge reuses the start's bar,
// content snapshot and time; only the span comes from the caller.
void NotationElementList::FlushPending(const UnitSpan& span) {
  for (auto& [note, start] : m_pending) {
    const NoteEdge end(0, PackBarAndNote(start.barIndex, note), span, start.content, 1, start.time);
    m_items.push_back(new INote(start, end));
  }
  m_pending.clear();
}

void NotationElementList::MoveItemsTo(std::vector<INotation*>& target) {
  target.insert(target.end(), m_items.begin(), m_items.end());
  // Clearing hands over ownership: pointers left here would be deleted again by the destructor.
  // Pending starts stay behind.
  m_items.clear();
}

// ---- BarContent -----------------------------------------------------------------------------

BarContent::BarContent(uint32_t barIndex) : m_barIndex(barIndex) { SetTupletBytes(); }

BarContent::BarContent(uint32_t barIndex, double startTime, double endTime, uint32_t units)
    : m_startTime(startTime),
      m_endTime(endTime),
      m_units(units),
      m_groupUnits(units),
      m_secondsPerUnit(units != 0 ? (endTime - startTime) / units : 0.0),
      m_barIndex(barIndex) {
  SetTupletBytes();
}

BarContent::BarContent(uint32_t barIndex, uint32_t normal, uint32_t actual, UnitSpan ownSpan,
                       double startTime, double endTime, uint32_t units, uint32_t groupUnits)
    : m_normal(normal),
      m_actual(actual),
      m_ownSpan(ownSpan),
      m_startTime(startTime),
      m_endTime(endTime),
      m_units(units),
      m_groupUnits(groupUnits),
      m_secondsPerUnit(groupUnits != 0 ? (endTime - startTime) / groupUnits : 0.0),
      m_closed(0),
      m_barIndex(barIndex) {
  SetTupletBytes();
}

void BarContent::SetTupletBytes() {
  m_tupletBytes[0] = static_cast<uint8_t>(m_normal);
  m_tupletBytes[1] = static_cast<uint8_t>(m_actual);
  m_tupletBytes[2] = 0;
  m_tupletBytes[3] = 0;
  if (IsTuplet() && m_actual != 0) {
    // Length of one played value, rounded to whole units: 16 group units with 3 played give 5.33,
    // so 5. Byte 3 stays 0 when the template has no value for that length.
    const auto unitLength = static_cast<uint32_t>(static_cast<double>(m_groupUnits) / m_actual + 0.5);
    const NoteValueList values = GetMetreTemplate()->NoteValuesFor(unitLength);
    if (values.count > 0) {
      m_tupletBytes[3] = values.entries[0].valueCode;
    }
  }
}

// Start is tested first, so a span filling the whole group counts as first (0), not last (2).
void BarContent::SetPositionFor(const UnitSpan& span) {
  if (span.start == 0) {
    m_tupletBytes[2] = 0;
  } else if (span.End() == static_cast<int64_t>(m_groupUnits)) {
    m_tupletBytes[2] = 2;
  } else {
    m_tupletBytes[2] = 1;
  }
}

// Clips the note to the content, then rounds start and length to the nearest unit. With a content
// from 2.0 to 4.0 s in 16 units (0.125 s each), a note from 2.5 to 3.0 s gives start 4, length 4.
// A note outside the content gets length 0. In a tuplet each call also moves the current span to
// the previous one, so an extra call changes the gap test in `AddNoteEdge`.
UnitSpan BarContent::NoteSpan(uint32_t note) {
  UnitSpan span;
  const TLNote* record = RhythmNote(note);
  if (record != nullptr && m_secondsPerUnit > 0.0) {
    const float contentStart = static_cast<float>(m_startTime);
    const float contentEnd = static_cast<float>(m_endTime);
    const float s = std::max(contentStart, record->chordStart);
    const float e = std::min(contentEnd, record->chordEnd);
    const long double start = (static_cast<double>(s) - m_startTime) / m_secondsPerUnit + 0.5L;
    const float difference = e - s;
    const long double length = difference / m_secondsPerUnit + 0.5L;
    span.start = start > 0 ? static_cast<int32_t>(start) : 0;
    span.length = length > 0 ? static_cast<uint32_t>(length) : 0;
  }
  if (IsTuplet()) {
    m_previousSpan = m_currentSpan;
    m_currentSpan = span;
  } else {
    m_ownSpan = span;
    m_currentSpan = span;
  }
  return span;
}

void BarContent::AddNoteEdge(uint32_t note, bool isStart) {
  m_lastNote = note;
  NoteSpan(note);
  if (!IsTuplet()) {
    return;
  }
  const TLNote* record = RhythmNote(note);
  const float start = record != nullptr ? record->chordStart : 0.0f;
  const float end = record != nullptr ? record->chordEnd : 0.0f;
  // A previous span ending at unit 4 and a note starting at 8 leave the gap {4, 4}, which becomes
  // a rest. Chord notes starting together leave none.
  if (isStart && m_currentSpan.start > m_previousSpan.End()) {
    const UnitSpan saved = m_currentSpan;
    const UnitSpan gap{static_cast<int32_t>(m_previousSpan.End()),
                       static_cast<uint32_t>(m_currentSpan.start - m_previousSpan.End())};
    // The snapshot copies the position byte, so it must be set for the gap before the rest is
    // made, and set again for the note afterwards.
    SetPositionFor(gap);
    m_currentSpan = gap;
    m_list.Push(new IRest(ContentSnapshot::Of(*this), m_currentSpan, note, start));
    m_currentSpan = saved;
  }
  SetPositionFor(m_currentSpan);
  const NoteEdge edge(isStart ? 1 : 0, PackBarAndNote(m_barIndex, note), m_currentSpan,
                      ContentSnapshot::Of(*this), m_currentSpan.length == 0 ? 1 : 0, isStart ? start : end);
  m_list.AddEdge(edge, *this);
  // Only an end edge landing exactly on the group's end closes it; any other edge leaves or makes
  // it open.
  m_closed = (!isStart && m_currentSpan.End() == static_cast<int64_t>(m_groupUnits)) ? 1 : 0;
}

void BarContent::CloseGroup(bool asRest, uint32_t note, float time) {
  if (!IsTuplet() || m_closed != 0) {
    return;
  }
  m_previousSpan = m_currentSpan;
  // Capping at the group's size keeps the unsigned length below from wrapping. With 16 units and a
  // last span ending at 12, the rest of the group is {12, 4}.
  const int64_t from = std::min<int64_t>(m_previousSpan.End(), m_groupUnits);
  m_currentSpan = UnitSpan{static_cast<int32_t>(from), static_cast<uint32_t>(m_groupUnits - from)};
  SetPositionFor(m_currentSpan);
  if (asRest) {
    // An invalid note index yields no rest, yet the group is still closed below.
    if (note < RhythmNoteCount()) {
      m_list.Push(new IRest(ContentSnapshot::Of(*this), m_currentSpan, note, time));
    }
  } else {
    // Extends the last note over the remainder: the end edge pairs with its pending start, or
    // `AddEdge` makes one up because this is a tuplet.
    const NoteEdge edge(0, PackBarAndNote(m_barIndex, m_lastNote), m_currentSpan, ContentSnapshot::Of(*this),
                        1, time);
    m_list.AddEdge(edge, *this);
  }
  SetPositionFor(m_currentSpan);
  m_closed = 1;
}

// Unlike `NoteSpan`, which clips, this needs the whole note inside the content, within the float
// tolerance.
bool BarContent::HoldsNote(uint32_t note) const {
  const TLNote* record = RhythmNote(note);
  if (record == nullptr) {
    return false;
  }
  return CTolerantFloat(record->chordStart).IsGreaterOrEqual(static_cast<float>(m_startTime)) &&
         CTolerantFloat(record->chordEnd).IsLessOrEqual(static_cast<float>(m_endTime));
}

// ---- VoiceContent -------------------------------------------------------------------------------

void VoiceContent::CloseNoteAtBarEnd(bool keepOpen, uint32_t note, float time) {
  if (keepOpen) {
    return;
  }
  // A plain content makes `AddEdge` drop the edge when the note has no pending start in this
  // voice, rather than invent one.
  const BarContent plain(m_barIndex);
  const NoteEdge edge(0, PackBarAndNote(m_barIndex, note), UnitSpan{static_cast<int32_t>(m_unitsPerBar), 0},
                      ContentSnapshot::Plain(m_barIndex), 1, time);
  m_list.AddEdge(edge, plain);
}
