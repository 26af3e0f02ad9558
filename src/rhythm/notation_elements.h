// Notation elements: the notes (`INote`) and rests (`IRest`) of one bar, per staff and voice.
// Each element covers a span of metre-template units and spells it as written values
// (`TLNotationPart`); when its bar is final it stores them into the notation fields of the
// track's notes, the form that score creation, the score preview and project files read.
//
// Capacities: an element holds at most 64 note values or 16 rest values, a note at most 64
// notation entries and 16 rest entries. Values beyond them are dropped with the diagnostic
// "RH_notationoverflow" (rhythm_globals.h). Every value an element holds owns its attached
// arrays: copies in and out are deep (notation_part_copy.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rhythm/metre_template.h"
#include "rhythm/note_edge.h"
#include "rhythm/unit_span.h"
#include "song/track_types.h"

class INotation {
 public:
  virtual ~INotation() = default;
  INotation() = default;
  INotation(const INotation&) = delete;
  INotation& operator=(const INotation&) = delete;

  // The note the element belongs to (an `IRest`: the note it precedes). Always true.
  virtual bool GetNoteIndex(uint32_t& index) const = 0;
  // Stores the element's values into its note. `barRange`: first bar in the low 32 bits, last
  // bar in the high 32 bits.
  virtual bool StoreIntoTrack(uint64_t barRange) = 0;
  virtual UnitSpan GetSpan() const { return m_span; }
  virtual bool IsNote() const = 0;
  virtual bool IsTiedFromPrevious() const = 0;
  virtual bool IsTiedOnward() const = 0;
  virtual bool IsClosed() const = 0;
  virtual std::string Dump() const = 0;

  void SetSpan(const UnitSpan& span) { m_span = span; }

 protected:
  UnitSpan m_span;
};

class INote : public INotation {
 public:
  // The note between two edges; generates its values at once.
  INote(const NoteEdge& first, const NoteEdge& second);
  // One stored note part, closed.
  explicit INote(const NotationPartRef& ref);
  ~INote() override;

  bool GetNoteIndex(uint32_t& index) const override;
  bool StoreIntoTrack(uint64_t barRange) override;
  bool IsNote() const override { return true; }
  bool IsTiedFromPrevious() const override { return m_first.inner != 0; }
  bool IsTiedOnward() const override { return m_second.inner != 0; }
  bool IsClosed() const override;
  std::string Dump() const override;

  // Appends written values with one part span each (their lengths shared out in proportion to
  // the values' durations over `runSpan`).
  void AppendValueRun(const NoteValueList& values, const UnitSpan& runSpan);
  // Appends the values of whole bars a held note passes through, stamped with `bar`.
  void AddFullBars(const NoteValueList& values, uint32_t bar, const UnitSpan& span);
  // Appends the other note's values and part spans (deep copies).
  void AppendContinuation(const INote& other);
  void SetClosed() { m_closed = 1; }
  void BeamParts();
  void MarkBeam(uint32_t part, bool onward);
  void DropTrailingBeam();

  uint32_t PartCount() const { return m_partCount; }
  const TLNotationPart& Part(uint32_t i) const { return m_parts[i]; }
  TLNotationPart& Part(uint32_t i) { return m_parts[i]; }
  const std::vector<UnitSpan>& PartSpans() const { return m_partSpans; }
  // The span of the first or last part; the element's span when the parts have none.
  UnitSpan FirstPartSpan() const;
  UnitSpan LastPartSpan() const;
  bool FirstPartIsShort() const { return m_partCount > 0 && m_parts[0].valueCode < 5; }
  bool LastPartIsShort() const { return m_partCount > 0 && m_parts[m_partCount - 1].valueCode < 5; }
  bool FirstPartIsTuplet() const;
  bool LastPartIsTuplet() const;
  const NoteEdge& FirstEdge() const { return m_first; }
  const NoteEdge& SecondEdge() const { return m_second; }

 private:
  void GenerateParts();
  void TupletRun(const ContentSnapshot& content, const UnitSpan& span);
  void PlainRun(const ContentSnapshot& content, const UnitSpan& span);
  bool AppendPart(const TLNotationPart& value);

  NoteEdge m_first;
  NoteEdge m_second;
  uint32_t m_closed = 0;
  TLNotationPart m_parts[kTLMaxNotationParts] = {};
  uint32_t m_partCount = 0;
  std::vector<UnitSpan> m_partSpans;
  uint32_t m_noteIndex = 0;
};

class IRest : public INotation {
 public:
  // A rest over `span`, the current span of the content that `content` snapshots, before note
  // `note`, ending at `time`.
  IRest(const ContentSnapshot& content, const UnitSpan& span, uint32_t note, float time);
  // A rest over `span` (bar index in the low, note index in the high 32 bits of `barAndNote`);
  // with `barRest` one whole-bar rest.
  IRest(const UnitSpan& span, uint64_t barAndNote, bool barRest, float time);
  // One stored rest entry.
  explicit IRest(const NotationPartRef& ref);
  ~IRest() override;

  bool GetNoteIndex(uint32_t& index) const override;
  bool StoreIntoTrack(uint64_t barRange) override;
  bool IsNote() const override { return false; }
  bool IsTiedFromPrevious() const override { return false; }
  bool IsTiedOnward() const override { return false; }
  bool IsClosed() const override { return true; }
  std::string Dump() const override;

  // Appends rest values (bounded by the capacity).
  void AppendValues(const RestValueList& values);

  uint32_t ValueCount() const { return m_count; }
  const TLNotationPart& Value(uint32_t i) const { return m_values[i]; }
  float Time() const { return m_time; }
  uint32_t BarIndex() const { return m_barIndex; }
  bool IsBarRest() const { return m_barRest != 0; }

 private:
  void StampPlain(uint32_t from);

  float m_time = 0.0f;
  uint32_t m_barIndex = 0;
  uint32_t m_noteIndex = 0;
  TLNotationPart m_values[kTLMaxRestParts] = {};
  uint32_t m_count = 0;
  uint32_t m_barRest = 0;
};

// Position byte of new tuplet values k.. after a run in a group whose position is `position`.
void StampTupletPositions(TLNotationPart* values, uint32_t from, uint32_t to, uint8_t position);
