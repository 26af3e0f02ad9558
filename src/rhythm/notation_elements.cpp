// INote and IRest: spelling a unit span as written values, describing them as text, and
// storing them into the track's notes when the bar is final.
#include "rhythm/notation_elements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "rhythm/current_track.h"
#include "rhythm/notation_part_copy.h"
#include "rhythm/rhythm_globals.h"
#include "rhythm/tolerant_float.h"
#include "song/note_helpers.h"

namespace {

// Writes `count` entries into a fixed list of `capacity` at `position`, moving later entries
// up; entries pushed past the capacity are freed and reported. Returns the new count.
int32_t InsertEntries(TLNotationPart* list, int32_t count, int32_t capacity, int32_t position,
                      const TLNotationPart* source, uint32_t sourceCount, uint32_t noteIndex,
                      const char* overflowKey) {
  // Built aside because new entries land where old ones still stand. Old entries move over as they
  // are; source entries are cloned, so their element can still release its own. Needs 0 <=
  // position <= count.
  std::vector<TLNotationPart> merged;
  merged.reserve(static_cast<size_t>(count) + sourceCount);
  for (int32_t i = 0; i < position; ++i) merged.push_back(list[i]);
  for (uint32_t i = 0; i < sourceCount; ++i) {
    TLNotationPart copy;
    NotationPartClone(copy, source[i]);
    merged.push_back(copy);
  }
  for (int32_t i = position; i < count; ++i) merged.push_back(list[i]);
  if (merged.size() > static_cast<size_t>(capacity)) {
    const size_t surplus = merged.size() - static_cast<size_t>(capacity);
    // The surplus falls off the end, so an insertion in the middle of a full list pushes out old
    // later entries first, not the new ones. They are released before the resize forgets them.
    for (size_t i = static_cast<size_t>(capacity); i < merged.size(); ++i) {
      NotationPartRelease(merged[i]);
    }
    merged.resize(static_cast<size_t>(capacity));
    RhythmReportDiagnostic(overflowKey, {static_cast<int64_t>(noteIndex), static_cast<int64_t>(surplus)});
  }
  for (size_t i = 0; i < merged.size(); ++i) list[i] = merged[i];
  return static_cast<int32_t>(merged.size());
}

// The tuplet bytes of a plain value.
constexpr uint8_t kNoTupletBytes[4] = {1, 1, 0, 0};

// Marks entries [from, to) as lying in bar `bar`, with the four tuplet bytes (normal, actual,
// position, unit value code).
void StampValues(TLNotationPart* values, uint32_t from, uint32_t to, uint32_t bar,
                 const uint8_t* tupletBytes) {
  for (uint32_t i = from; i < to; ++i) {
    values[i].bar = bar;
    values[i].tupletNormal = tupletBytes[0];
    values[i].tupletActual = tupletBytes[1];
    values[i].tupletPosition = tupletBytes[2];
    values[i].tupletUnit = tupletBytes[3];
  }
}

void ReleaseAll(TLNotationPart* values, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) NotationPartRelease(values[i]);
}

// Appends texts[code]; a code past the table shows as `marker`, "??", the code, "??", `suffix`.
template <size_t N>
void AppendCodeText(std::string& text, const char* const (&texts)[N], unsigned code, char marker,
                    const char* suffix = "") {
  if (code < N) {
    text += texts[code];
  } else {
    text += marker + ("??" + std::to_string(code) + "??") + suffix;
  }
}

// Appends " <start,length>  ".
void AppendSpanText(std::string& text, const UnitSpan& span) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, " <%d,%u>  ", span.start, span.length);
  text += buffer;
}

}  // namespace

void StampTupletPositions(TLNotationPart* values, uint32_t from, uint32_t to, uint8_t position) {
  for (uint32_t i = from; i < to; ++i) {
    // The position describes the run as a whole and is spread over its values: three values get 0,
    // 1, 1 for a run that starts the tuplet and 1, 1, 2 for one that ends it. This overwrites the
    // position byte from StampValues, so it has to run afterwards.
    switch (position) {
      case 0:
        values[i].tupletPosition = i == from ? 0 : 1;
        break;
      case 2:
        values[i].tupletPosition = i + 1 == to ? 2 : 1;
        break;
      default:
        values[i].tupletPosition = 1;
        break;
    }
  }
}

// ---- INote ----------------------------------------------------------------------------------

INote::INote(const NoteEdge& first, const NoteEdge& second) : m_first(first), m_second(second) {
  // Set before GenerateParts, whose overflow reports name the note.
  m_noteIndex = m_first.inner != 0 ? m_second.noteIndex : m_first.noteIndex;
  GenerateParts();
}

INote::INote(const NotationPartRef& ref) {
  m_first.time = ref.startHalf.Time();
  m_first.isStart = static_cast<int32_t>(ref.startHalf.isStart);
  m_first.inner = static_cast<int32_t>(ref.startHalf.inner);
  m_second.time = ref.endHalf.Time();
  m_second.isStart = static_cast<int32_t>(ref.endHalf.isStart);
  m_second.inner = static_cast<int32_t>(ref.endHalf.inner);
  for (NoteEdge* edge : {&m_first, &m_second}) {
    edge->barIndex = ref.barIndex;
    edge->noteIndex = ref.noteIndex;
    edge->content = ContentSnapshot::Plain(ref.barIndex);
  }
  // Closes the note whatever the inner flags of its edges say. The stored entry is cloned rather
  // than spelled again, and no part span is recorded, so FirstPartSpan and LastPartSpan fall back
  // to m_span.
  m_closed = 1;
  m_noteIndex = ref.noteIndex;
  if (ref.entry != nullptr) {
    NotationPartClone(m_parts[0], *ref.entry);
    m_partCount = 1;
  }
}

INote::~INote() { ReleaseAll(m_parts, m_partCount); }

bool INote::GetNoteIndex(uint32_t& index) const {
  index = m_noteIndex;
  return true;
}

bool INote::IsClosed() const {
  // m_closed counts only when an edge is inner; a note with two outer edges is complete by itself.
  if (m_first.inner != 0 || m_second.inner != 0) {
    return m_closed != 0;
  }
  return true;
}

void INote::GenerateParts() {
  const ContentSnapshot& a = m_first.content;
  const ContentSnapshot& b = m_second.content;
  const auto joint = [&]() {
    const int64_t length = m_second.span.End() - m_first.span.start;
    return UnitSpan{m_first.span.start, length > 0 ? static_cast<uint32_t>(length) : 0u};
  };
  if (a.IsTuplet() && b.IsTuplet()) {
    // Edges with the same tuplet span make a single run. It takes the content of b when b closes
    // the tuplet (position 2), so that the end gets marked; otherwise the content of a supplies
    // the position.
    if (a.ownSpan == b.ownSpan) {
      TupletRun(b.tupletBytes[2] == 2 ? b : a, joint());
    } else {
      TupletRun(a, m_first.span);
      TupletRun(b, m_second.span);
    }
  } else if (a.IsTuplet()) {
    TupletRun(a, m_first.span);
    PlainRun(b, m_second.span);
  } else if (b.IsTuplet()) {
    PlainRun(a, m_first.span);
    TupletRun(b, m_second.span);
  } else {
    // Two plain edges are spelled as one span, stamped with the bar of the second edge.
    PlainRun(b, joint());
  }
}

void INote::TupletRun(const ContentSnapshot& content, const UnitSpan& span) {
  SetSpan(span);
  const uint32_t before = m_partCount;
  // Spelled straight from the duration table, without the SplitNote call of PlainRun. The count
  // taken before limits the stamping to the new values, so an earlier run of the same note keeps
  // its own bar and tuplet bytes.
  AppendValueRun(GetMetreTemplate()->NoteValuesFor(span.length), span);
  StampValues(m_parts, before, m_partCount, content.barIndex, content.tupletBytes);
  StampTupletPositions(m_parts, before, m_partCount, content.tupletBytes[2]);
}

void INote::PlainRun(const ContentSnapshot& content, const UnitSpan& span) {
  SetSpan(span);
  const uint32_t before = m_partCount;
  GetMetreTemplate()->SplitNote(*this);
  StampValues(m_parts, before, m_partCount, content.barIndex, content.tupletBytes);
}

bool INote::AppendPart(const TLNotationPart& value) {
  // A full list keeps what it has. The false result lets AppendValueRun stop before it records a
  // span for a value that was not stored.
  if (m_partCount >= kTLMaxNotationParts) {
    RhythmReportDiagnostic("RH_notationoverflow", {static_cast<int64_t>(m_noteIndex), 1});
    return false;
  }
  NotationPartClone(m_parts[m_partCount], value);
  ++m_partCount;
  return true;
}

void INote::AppendValueRun(const NoteValueList& values, const UnitSpan& runSpan) {
  const uint32_t n = values.count;
  if (values.dropped != 0) {
    RhythmReportDiagnostic("RH_notationoverflow",
                           {static_cast<int64_t>(m_noteIndex), static_cast<int64_t>(values.dropped)});
  }
  if (n < 2) {
    if (n == 1 && AppendPart(values.entries[0])) {
      m_parts[m_partCount - 1].stem = 2;
      m_partSpans.push_back(runSpan);
    }
    return;
  }
  // Shares the run among the values by duration, since in a tuplet the written durations need not
  // add up to the span. A quarter and a sixteenth over <0,5> have shares 0.8 and 0.2 and get <0,4>
  // and <4,1>.
  double total = 0.0;
  for (uint32_t i = 0; i < n; ++i) {
    total += ValueDuration(values.entries[i].valueCode, values.entries[i].dots);
  }
  int64_t start = runSpan.start;
  for (uint32_t i = 0; i < n; ++i) {
    if (!AppendPart(values.entries[i])) {
      break;
    }
    m_parts[m_partCount - 1].stem = 2;
    const double share =
        total > 0.0 ? ValueDuration(values.entries[i].valueCode, values.entries[i].dots) / total : 0.0;
    // Rounds each length by itself, so the sum can differ from the run: two equal values over 3
    // units get 2 each.
    const auto length = static_cast<uint32_t>(share * runSpan.length + 0.5);
    m_partSpans.push_back(UnitSpan{static_cast<int32_t>(start), length});
    start += length;
  }
}

void INote::AddFullBars(const NoteValueList& values, uint32_t bar, const UnitSpan& span) {
  const uint32_t before = m_partCount;
  AppendValueRun(values, span);
  // Equal normal and actual bytes are what BeamParts, FirstPartIsTuplet and LastPartIsTuplet read
  // as plain.
  StampValues(m_parts, before, m_partCount, bar, kNoTupletBytes);
}

void INote::AppendContinuation(const INote& other) {
  for (uint32_t i = 0; i < other.m_partCount; ++i) {
    if (!AppendPart(other.m_parts[i])) break;
  }
  m_partSpans.insert(m_partSpans.end(), other.m_partSpans.begin(), other.m_partSpans.end());
}

void INote::MarkBeam(uint32_t part, bool onward) {
  if (part >= m_partCount) return;
  uint32_t& state = m_parts[part].beamOrBarCount;
  // The states are 0 none, 1 onward, 2 both ways and 3 back. Marking adds to what is there: 3
  // marked onward becomes 2. Larger numbers are not beam states and stay as they are.
  if (state > 3) return;
  bool hasOnward = state == 1 || state == 2;
  bool hasPrevious = state == 3 || state == 2;
  (onward ? hasOnward : hasPrevious) = true;
  state = hasOnward && hasPrevious ? 2 : hasOnward ? 1 : hasPrevious ? 3 : 0;
}

void INote::BeamParts() {
  if (m_partCount < 2) return;
  CMetreTemplate* metre = GetMetreTemplate();
  for (uint32_t i = 0; i + 1 < m_partCount; ++i) {
    const TLNotationPart& a = m_parts[i];
    const TLNotationPart& b = m_parts[i + 1];
    const bool tupletA = a.tupletNormal != a.tupletActual;
    const bool tupletB = b.tupletNormal != b.tupletActual;
    // Both parts must be eighths or shorter (code 4 or less) and both tuplet or both plain. Tuplet
    // pairs skip the beat test; plain pairs need recorded spans that lie within one beat.
    if (tupletA != tupletB || a.valueCode > 4 || b.valueCode >= 5) continue;
    if (!tupletA) {
      if (i + 1 >= m_partSpans.size()) continue;
      if (!metre->SameBeat(m_partSpans[i], m_partSpans[i + 1])) continue;
    }
    // Marking both ends lets a middle part collect both directions: three joined parts end as 1,
    // 2, 3.
    MarkBeam(i, true);
    MarkBeam(i + 1, false);
  }
}

void INote::DropTrailingBeam() {
  if (m_partCount == 0) return;
  uint32_t& state = m_parts[m_partCount - 1].beamOrBarCount;
  // Takes away just the onward direction: both ways becomes back, and onward alone becomes none.
  if (state == 2)
    state = 3;
  else if (state == 1)
    state = 0;
}

UnitSpan INote::FirstPartSpan() const { return m_partSpans.empty() ? m_span : m_partSpans.front(); }

UnitSpan INote::LastPartSpan() const { return m_partSpans.empty() ? m_span : m_partSpans.back(); }

bool INote::FirstPartIsTuplet() const {
  return m_partCount > 0 && m_parts[0].tupletNormal != m_parts[0].tupletActual;
}

bool INote::LastPartIsTuplet() const {
  return m_partCount > 0 && m_parts[m_partCount - 1].tupletNormal != m_parts[m_partCount - 1].tupletActual;
}

bool INote::StoreIntoTrack(uint64_t barRange) {
  const auto lastBar = static_cast<uint32_t>(barRange >> 32);
  TLNote* note = RhythmNote(m_noteIndex);
  if (note == nullptr) {
    return true;  // the note is gone: nothing to store
  }
  // Counts the leading parts up to the last bar and stops at the first one beyond it; that part
  // and those after it are not stored.
  uint32_t kept = 0;
  while (kept < m_partCount && m_parts[kept].bar <= lastBar) ++kept;
  const int32_t existing = std::clamp(note->notationCount, 0, kTLMaxNotationParts);
  int32_t position = existing;
  if (kept > 0) {
    // Keeps the list in bar order, with new parts after the old ones of the same bar: stored bars
    // 1, 1, 3 take a part of bar 2 at position 2.
    for (int32_t i = 0; i < existing; ++i) {
      if (note->notation[i].bar > m_parts[0].bar) {
        position = i;
        break;
      }
    }
  }
  note->notationCount = InsertEntries(note->notation, existing, kTLMaxNotationParts, position, m_parts, kept,
                                      m_noteIndex, "RH_notationoverflow");

  // Chord mates take a copy of the first note's whole list.
  const uint32_t count = RhythmNoteCount();
  // Goes on just for a note whose chordLink holds its own index, the first of the chord. The link
  // is a float, hence the cast.
  if (note->chordLink != static_cast<float>(m_noteIndex) || m_noteIndex + 1 >= count) {
    return true;
  }
  for (uint32_t j = m_noteIndex + 1; j < count; ++j) {
    TLNote* mate = RhythmNote(j);
    if (!NotePassesLevelFilter(mate, -1, -1.0f)) continue;
    // Ends the scan at the first note that starts at or after the end of the chord, which counts
    // on the notes being ordered by start.
    if (mate->chordStart >= note->chordEnd) break;
    if (mate->chordLink != static_cast<float>(m_noteIndex)) continue;
    // The old entries of the mate are released before they are overwritten. It then gets clones,
    // so the two notes do not share entries.
    ReleaseAll(mate->notation,
               static_cast<uint32_t>(std::clamp(mate->notationCount, 0, kTLMaxNotationParts)));
    for (int32_t i = 0; i < note->notationCount; ++i) {
      NotationPartClone(mate->notation[i], note->notation[i]);
    }
    mate->notationCount = note->notationCount;
  }
  return true;
}

std::string INote::Dump() const {
  static const char* const kValues[8] = {"128", "064", "032", "016", "008", "004", "002", "001"};
  static const char* const kDots[4] = {"   ", ".  ", ".. ", "..."};
  static const char* const kBeams[4] = {"", "<_", "_", "_>"};
  std::string text;
  for (uint32_t i = 0; i < m_partCount; ++i) {
    const TLNotationPart& part = m_parts[i];
    AppendCodeText(text, kValues, part.valueCode, '0');
    AppendCodeText(text, kDots, part.dots, '.');
    AppendCodeText(text, kBeams, part.beamOrBarCount, '_');
    if (i + 1 < m_partCount) text += "^";
    // Prints the span held by the note after each part, not the span of that part. A "^" after the
    // last part means that the note is still open.
    AppendSpanText(text, m_span);
  }
  if (!IsClosed()) text += "^";
  return text;
}

// ---- IRest ----------------------------------------------------------------------------------

IRest::IRest(const ContentSnapshot& content, const UnitSpan& span, uint32_t note, float time)
    : m_time(time), m_barIndex(content.barIndex), m_noteIndex(note) {
  SetSpan(span);
  const uint8_t* bytes = content.tupletBytes;
  if (content.IsTuplet()) {
    // Length 0 must not reach the template: entry 0 of its rest table is the bar rest, not an
    // empty list.
    if (m_span.length > 0) {
      AppendValues(GetMetreTemplate()->RestValuesFor(m_span.length));
    }
    StampValues(m_values, 0, m_count, m_barIndex, bytes);
    StampTupletPositions(m_values, 0, m_count, bytes[2]);
    return;
  }
  GetMetreTemplate()->SplitRest(*this);
  StampValues(m_values, 0, m_count, m_barIndex, bytes);
}

// barAndNote holds the bar in its lower 32 bits and the note index in the upper ones. A bar rest
// takes the template's entry for the full bar uncut; another rest goes through SplitRest.
IRest::IRest(const UnitSpan& span, uint64_t barAndNote, bool barRest, float time)
    : m_time(time),
      m_barIndex(static_cast<uint32_t>(barAndNote & 0xFFFFFFFFu)),
      m_noteIndex(static_cast<uint32_t>(barAndNote >> 32)),
      m_barRest(barRest ? 1 : 0) {
  SetSpan(span);
  if (barRest) {
    AppendValues(GetMetreTemplate()->FullBarRestEntry());
  } else {
    GetMetreTemplate()->SplitRest(*this);
  }
  StampPlain(0);
}

IRest::IRest(const NotationPartRef& ref)
    : m_time(ref.startHalf.Time()), m_barIndex(ref.barIndex), m_noteIndex(ref.noteIndex) {
  if (ref.entry != nullptr) {
    NotationPartClone(m_values[0], *ref.entry);
    m_count = 1;
    // In a stored rest this field counts bars, as StoreIntoTrack keeps it, so a nonzero number
    // marks a bar rest.
    m_barRest = ref.entry->beamOrBarCount != 0 ? 1 : 0;
  }
}

IRest::~IRest() { ReleaseAll(m_values, m_count); }

void IRest::StampPlain(uint32_t from) { StampValues(m_values, from, m_count, m_barIndex, kNoTupletBytes); }

void IRest::AppendValues(const RestValueList& values) {
  // Starts with what the template's list already lost and runs on past a full list, so that one
  // report gives the total.
  uint32_t dropped = values.dropped;
  for (uint32_t i = 0; i < values.count; ++i) {
    if (m_count >= kTLMaxRestParts) {
      ++dropped;
      continue;
    }
    NotationPartClone(m_values[m_count], values.entries[i]);
    m_values[m_count].stem = 0;
    ++m_count;
  }
  if (dropped != 0) {
    RhythmReportDiagnostic("RH_restoverflow",
                           {static_cast<int64_t>(m_noteIndex), static_cast<int64_t>(dropped)});
  }
}

bool IRest::GetNoteIndex(uint32_t& index) const {
  index = m_noteIndex;
  return true;
}

bool IRest::StoreIntoTrack(uint64_t /*barRange*/) {
  TLNote* note = RhythmNote(m_noteIndex);
  // A missing note, or one whose restCount is -1, takes no rests. Emptiness is tested next because
  // m_values[0] is read after it.
  if (note == nullptr || note->restCount == -1) {
    return false;
  }
  if (m_count == 0) {
    return true;
  }
  const int32_t existing = std::clamp(note->restCount, 0, kTLMaxRestParts);
  const uint32_t firstBar = m_values[0].bar;
  if (m_barRest != 0) {
    int32_t position = existing;
    for (int32_t i = 0; i < existing; ++i) {
      TLNotationPart& entry = note->rests[i];
      // The first bar rest met absorbs the new one: an entry for bar 5 with count 1 and a new rest
      // in bar 4 become bar 4 with count 2. The test comes before the bar comparison, so a bar
      // rest stored for a later bar is extended too.
      if (entry.beamOrBarCount != 0) {
        entry.bar = std::min(entry.bar, m_values[m_count - 1].bar);
        entry.beamOrBarCount += 1;
        return true;
      }
      if (entry.bar > firstBar) {
        position = i;
        break;
      }
    }
    const int32_t before = note->restCount;
    note->restCount = InsertEntries(note->rests, existing, kTLMaxRestParts, position, m_values, m_count,
                                    m_noteIndex, "RH_restoverflow");
    // The template leaves the count at 0, so adding 1 makes the new entry a bar rest that later
    // calls can extend. This is skipped when the list did not grow or the position lies outside
    // it.
    if (note->restCount > std::max(before, 0) && position < note->restCount) {
      note->rests[position].beamOrBarCount += 1;
    }
    return true;
  }
  // An ordinary rest is stored just when its time is no later than the start of the note, within
  // the tolerance.
  if (!CTolerantFloat(m_time).IsLessOrEqual(note->chordStart)) {
    return false;
  }
  int32_t position = existing;
  // As with notes, the new values go behind stored ones of the same bar and ahead of later bars.
  for (int32_t i = 0; i < existing; ++i) {
    if (note->rests[i].bar > firstBar) {
      position = i;
      break;
    }
  }
  note->restCount = InsertEntries(note->rests, existing, kTLMaxRestParts, position, m_values, m_count,
                                  m_noteIndex, "RH_restoverflow");
  return true;
}

std::string IRest::Dump() const {
  static const char* const kRests[8] = {"%128%", "%064%", "%032%", "%016%",
                                        "%008%", "%004%", "%002%", "%001%"};
  std::string text;
  for (uint32_t i = 0; i < m_count; ++i) {
    AppendCodeText(text, kRests, m_values[i].valueCode, '%', "#");
    AppendSpanText(text, m_span);
  }
  return text;
}
