// CBarFiller: turns the current track's notes in one bar into notes, ties, rests, tuplet
// groups and beams, voice by voice.
#include "rhythm/bar_filler.h"

#include <cmath>

#include "rhythm/current_track.h"
#include "rhythm/metre_template.h"
#include "song/note_helpers.h"

namespace {

// Walks the track's notes in index order and treats each start and each end that falls inside the
// bar as one edge. Per edge, `HandleEdge` may make new content for the note's voice, settles what
// lies between the old and the new content, then places the edge itself. Finished elements gather
// in `m_completed` and pass to the bar after each edge. When the walk ends, `CloseBar` finishes
// whatever its voices left open, and only then are beams set, since they need the bar's whole
// element list. The per-voice `previous` and `current` contents carry the state from edge to edge,
// so edges must arrive in time order.
constexpr uint8_t kTupletMark = 0x10;

// Contents that touch or overlap give a length of 0, because the unsigned length would otherwise
// wrap. With `previous` ending at 24 and `current` starting at 36, the gap is {24, 12}.
UnitSpan GapBetween(const BarContent& previous, const BarContent& current, bool& exists) {
  const int64_t from = previous.OwnSpan().End();
  const int64_t to = current.OwnSpan().start;
  exists = to > from;
  return UnitSpan{static_cast<int32_t>(from), exists ? static_cast<uint32_t>(to - from) : 0u};
}

float EdgeTime(const TLNote& note, bool isStart) { return isStart ? note.chordStart : note.chordEnd; }

// A note starts within its beat by at least this share of the beat to open a group there.
constexpr double kWithinBeat = 0.1;

}  // namespace

// A tuplet group spans a beat: a note that starts within a beat, after the voice fell silent at or
// before the beat's start, opens its group at the beat, the silence before it a rest in the
// group. Otherwise (a note sounding into the beat) the group starts at the note.
double CBarFiller::GroupStart(double noteStart, double beat, int64_t voiceEndUnits) const {
  const double intoBar = (noteStart - m_start) / beat;
  // The added tenth lets a slightly early note count to the coming beat. With the bar at 10.0 s
  // and beats of 0.5 s, a note at 10.975 is 1.95 beats in, floor(2.05) gives beat 2 at 11.0, and
  // the next test returns the note's own start. A note at 10.75 gets beat start 10.5 and goes on
  // to the silence test.
  const double beatStart = m_start + std::floor(intoBar + kWithinBeat) * beat;
  if (noteStart - beatStart < kWithinBeat * beat) return noteStart;
  const double silentFrom = m_start + static_cast<double>(voiceEndUnits) * m_secondsPerUnit;
  // The half unit of tolerance is there because the voice's end is a whole number of units, while
  // the beat start is an exact time.
  return silentFrom <= beatStart + 0.5 * m_secondsPerUnit ? beatStart : noteStart;
}

CBarFiller::CBarFiller(const CTimeSignature& metre, const BarTimes& times, int32_t unitsPerWhole)
    : m_metre(metre), m_times(times), m_start(times.start), m_end(times.end) {
  const int32_t denominator = metre.GetDenominator();
  if (denominator > 0 && unitsPerWhole > 0 && metre.GetNumerator() > 0) {
    // The integer division comes first, so units per beat value are whole: 96 per whole note in
    // 3/4 gives 24 * 3 = 72.
    m_unitsPerBar =
        static_cast<uint32_t>(unitsPerWhole / denominator) * static_cast<uint32_t>(metre.GetNumerator());
  }
  if (m_unitsPerBar > 0 && times.Duration() > 0.0) {
    m_secondsPerUnit = times.Duration() / m_unitsPerBar;
  } else {
    // `Fill` returns at once on 0 units, which also keeps `MakeContent` from dividing by a
    // `m_secondsPerUnit` that is still 0.
    m_unitsPerBar = 0;  // nothing can be placed in this bar
  }
  for (auto& staff : m_voices) {
    for (Voice& voice : staff) {
      // Both contents exist from the start because `ChangeContent` and `MakeContent` dereference
      // them without a null check, even at a voice's first edge.
      voice.previous = std::make_unique<BarContent>(times.bar);
      voice.current = std::make_unique<BarContent>(times.bar);
      voice.voice = std::make_unique<VoiceContent>(times.bar, m_unitsPerBar);
    }
  }
}

CBarFiller::~CBarFiller() {
  // Only elements that were never handed to a bar are left here; `TakeElements` empties the list
  // when ownership passes on.
  for (INotation* element : m_completed) delete element;
}

CBarFiller::Voice& CBarFiller::VoiceOf(uint32_t note) {
  const TLNote* record = RhythmNote(note);
  // The walk admits only notes of staff 0 or 1 and voice 0 to 3.
  return m_voices[record->staff & 1u][record->voice & 3u];
}

void CBarFiller::MoveItems(NotationElementList& list) { list.MoveItemsTo(m_completed); }

void CBarFiller::TakeElements(CBuilderBar& bar) {
  // `Append` wraps the raw pointer in the bar's own `unique_ptr`, so the list must be cleared
  // afterwards or the destructor would delete the elements a second time.
  for (INotation* element : m_completed) bar.Append(element);
  m_completed.clear();
}

void CBarFiller::HandleEdge(uint32_t note, bool isStart) {
  // `MakeContent` has to run before the contents are rotated, as it reads the old `current` to see
  // where the voice last ended. A null result means the open group also takes this edge, so
  // nothing changes hands and only `PlaceEdge` runs.
  std::unique_ptr<BarContent> made = MakeContent(note, isStart);
  if (made != nullptr) {
    Voice& voice = VoiceOf(note);
    voice.previous = std::move(voice.current);
    voice.current = std::move(made);
    ChangeContent(note, isStart);
  }
  PlaceEdge(note, isStart);
}

std::unique_ptr<BarContent> CBarFiller::MakeContent(uint32_t note, bool isStart) {
  const TLNote& record = *RhythmNote(note);
  Voice& voice = VoiceOf(note);
  const int32_t beats = m_metre.BeatsPerBar();
  if ((record.tupletFlags & kTupletMark) != 0 && beats > 0) {
    if (voice.current->IsTuplet() && voice.current->HoldsNote(note)) {
      return nullptr;
    }
    const bool compound = m_metre.IsCompound();
    // Compound metres write 2 in the time of 3 (a duplet), the others 3 in the time of 2 (a
    // triplet).
    const uint32_t normal = compound ? 3 : 2;
    const uint32_t actual = compound ? 2 : 3;
    const double duration = m_times.Duration();
    const double beat = duration / beats;
    const double start = GroupStart(record.chordStart, beat, voice.current->OwnSpan().End());
    UnitSpan own;
    const double startUnits = (start - m_start) / m_secondsPerUnit + 0.5;
    // Adding 0.5 and truncating rounds to the nearest unit. A note that began before the bar gives
    // a negative value, which is clamped to the bar's first unit.
    own.start = startUnits > 0.0 ? static_cast<int32_t>(startUnits) : 0;
    own.length = static_cast<uint32_t>(beat / m_secondsPerUnit + 0.5);
    // `g` is the units in one beat, and `groupUnits` the sum of the group's written values before
    // the tuplet ratio shrinks them. With 4 beats, 96 units and a 2 s bar, `g` is 0.5 * 96 / 2 =
    // 24, and a triplet is written as 24 * 3 / 2 = 36 units.
    const double g = beat * m_unitsPerBar / duration;
    const auto units = static_cast<uint32_t>(g + 0.5);
    const auto groupUnits = static_cast<uint32_t>(g * actual / normal + 0.5);
    return std::make_unique<BarContent>(m_times.bar, normal, actual, own, start, start + beat, units,
                                        groupUnits);
  }
  // Plain content takes its edge here, so that its span is ready for `ChangeContent`; a tuplet
  // group gets its edge later, in `PlaceEdge`. Each edge of an unmarked note therefore makes a
  // fresh plain content.
  auto plain = std::make_unique<BarContent>(m_times.bar, m_start, m_end, m_unitsPerBar);
  plain->AddNoteEdge(note, isStart);
  return plain;
}

void CBarFiller::ChangeContent(uint32_t note, bool isStart) {
  Voice& voice = VoiceOf(note);
  BarContent& previous = *voice.previous;
  BarContent& current = *voice.current;
  NotationElementList& list = voice.voice->Elements();
  const float x = EdgeTime(*RhythmNote(note), isStart);
  bool hasGap = false;
  const UnitSpan gap = GapBetween(previous, current, hasGap);
  const uint64_t barAndNote = PackBarAndNote(m_times.bar, note);
  const ContentSnapshot plain = ContentSnapshot::Plain(m_times.bar);

  // The group being left is closed first, so its elements enter `m_completed` ahead of the rest or
  // stretch that follows them in time.
  if (previous.IsTuplet() && !previous.IsClosed()) {
    previous.CloseGroup(isStart, note, x);
    MoveItems(previous.Elements());
  }
  // Before a start edge the gap was silent and becomes a rest. Past this block the edge is an end,
  // so the note was sounding through the gap and the gap belongs to it.
  if (isStart) {
    if (hasGap) {
      m_completed.push_back(new IRest(gap, barAndNote, false, x));
    }
    return;
  }
  // Start and end edge share the same span, which makes a note element covering exactly the gap.
  const auto stretchNote = [&]() {
    const NoteEdge start(1, barAndNote, gap, plain, 1, x);
    const NoteEdge end(0, barAndNote, gap, plain, 1, x);
    m_completed.push_back(new INote(start, end));
  };
  if (previous.IsTuplet() && current.IsTuplet()) {
    if (hasGap) stretchNote();
  } else if (previous.IsTuplet()) {
    // From a group into plain content, the voice list needs an open start edge at the gap for the
    // end edge that `PlaceEdge` adds next.
    if (hasGap || list.HasNoPending()) {
      list.AddEdge(NoteEdge(1, barAndNote, gap, plain, 1, x), current);
    }
  } else if (current.IsTuplet()) {
    // From plain content into a group, a pending start is ended where the group begins. Without
    // one, the gap gets its own note element.
    if (list.HasNoPending()) {
      if (hasGap) stretchNote();
    } else {
      list.FlushPending(UnitSpan{current.OwnSpan().start, 0});
    }
    MoveItems(list);
  } else if (list.HasNoPending()) {
    // An end edge with no pending start, such as that of a note held over from an earlier bar,
    // gets a start edge at unit 0, so the part inside this bar runs from the bar line.
    ContentSnapshot snapshot = ContentSnapshot::Of(current);
    snapshot.tupletBytes[2] = 0;
    list.AddEdge(NoteEdge(1, barAndNote, UnitSpan{0, 0}, snapshot, 1, x), current);
  }
}

void CBarFiller::PlaceEdge(uint32_t note, bool isStart) {
  Voice& voice = VoiceOf(note);
  BarContent& current = *voice.current;
  // Group edges go into the group's own element list, plain edges into the voice's list;
  // `ChangeContent` links the two when a voice switches between them.
  if (current.IsTuplet()) {
    current.AddNoteEdge(note, isStart);
    MoveItems(current.Elements());
    return;
  }
  const NoteEdge edge(isStart ? 1 : 0, PackBarAndNote(m_times.bar, note), current.CurrentSpan(),
                      ContentSnapshot::Of(current), 0, EdgeTime(*RhythmNote(note), isStart));
  NotationElementList& list = voice.voice->Elements();
  list.AddEdge(edge, current);
  MoveItems(list);
}

void CBarFiller::CloseBar(const VoiceMap& voices) {
  const uint32_t count = RhythmNoteCount();
  for (const auto& [key, state] : voices) {
    const auto [staff, voiceIndex] = key;
    const auto [last, sounding] = state;
    Voice& voice = m_voices[staff & 1u][voiceIndex & 3u];
    uint32_t next = count;
    float nextStart = static_cast<float>(m_end);
    // The search may run past this bar, since a rest or group closed here refers to the voice's
    // next note wherever it starts. If none is found, `next` stays at the note count and the bar
    // end serves as the time.
    for (uint32_t n = last + 1; n < count; ++n) {
      const TLNote* record = RhythmNote(n);
      if (record->staff == staff && record->voice == voiceIndex && record->restCount != -1) {
        next = n;
        nextStart = record->chordStart;
        break;
      }
    }
    BarContent& current = *voice.current;
    if (current.IsTuplet()) {
      if (!current.IsClosed()) {
        // `!sounding` stands where `ChangeContent` passes `isStart`: true when the voice is silent
        // up to the closing time.
        current.CloseGroup(!sounding, next, nextStart);
        MoveItems(current.Elements());
      }
      const int64_t groupEnd = current.OwnSpan().End();
      // A note that outlasts its group fills the remaining bar with one plain element: a group
      // ending at 72 of 96 units gives {72, 24}.
      if (sounding && groupEnd < static_cast<int64_t>(m_unitsPerBar)) {
        const UnitSpan stretch{static_cast<int32_t>(groupEnd),
                               static_cast<uint32_t>(m_unitsPerBar - groupEnd)};
        const ContentSnapshot plain = ContentSnapshot::Plain(m_times.bar);
        const float time = RhythmNote(last)->chordStart;
        const uint64_t barAndNote = PackBarAndNote(m_times.bar, last);
        m_completed.push_back(new INote(NoteEdge(1, barAndNote, stretch, plain, 1, time),
                                        NoteEdge(0, barAndNote, stretch, plain, 1, time)));
      }
    } else {
      voice.voice->CloseNoteAtBarEnd(!sounding, last, nextStart);
      MoveItems(voice.voice->Elements());
    }
    const int64_t contentEnd = current.OwnSpan().End();
    // The trailing rest is tied to the following note's index, through which its staff and voice
    // are later looked up, so no rest is made when the voice has no further note.
    if (!sounding && next < count && contentEnd < static_cast<int64_t>(m_unitsPerBar)) {
      const UnitSpan trailing{static_cast<int32_t>(contentEnd),
                              static_cast<uint32_t>(m_unitsPerBar - contentEnd)};
      m_completed.push_back(
          new IRest(trailing, PackBarAndNote(m_times.bar, next), false, static_cast<float>(m_end)));
    }
  }
}

bool CanBeamNeighbours(const INote& x, const INote& y) {
  uint32_t xi = 0;
  uint32_t yi = 0;
  x.GetNoteIndex(xi);
  y.GetNoteIndex(yi);
  const TLNote* xn = RhythmNote(xi);
  const TLNote* yn = RhythmNote(yi);
  if (xn == nullptr || yn == nullptr || xn->staff != yn->staff || xn->voice != yn->voice) {
    return false;
  }
  // A note without parts has no first or last part to ask about, so this test must precede the
  // part queries below.
  if (x.PartCount() == 0 || y.PartCount() == 0) return false;
  if (x.GetSpan().End() != y.GetSpan().start) return false;
  if (x.LastPartIsTuplet() != y.FirstPartIsTuplet()) return false;
  return x.LastPartIsShort() && y.FirstPartIsShort();
}

void CBarFiller::Fill(CBuilderBar& bar) {
  if (m_unitsPerBar == 0) {
    return;
  }
  VoiceMap voices;
  bool handled = false;
  const uint32_t count = RhythmNoteCount();
  for (uint32_t n = 0; n < count; ++n) {
    const TLNote& note = *RhythmNote(n);
    if (static_cast<double>(note.chordEnd) <= m_start) continue;
    // Stopping here relies on the notes being sorted by start time.
    if (static_cast<double>(note.chordStart) >= m_end) break;
    if (!NotePassesLevelFilter(&note, -1, -1.0f) || note.voice > 3 || note.staff > 1 ||
        note.restCount == -1) {
      continue;
    }
    const double start = note.chordStart;
    const double end = note.chordEnd;
    // Starts count from the bar's start up to but not including its end, ends the other way round.
    // In a bar from 10 to 12 s, a note from 11.5 to 12 gives both edges here, while one starting
    // at 12 belongs to the next bar. A note sounding through the whole bar gives no edge.
    if (m_start <= start && start < m_end) {
      HandleEdge(n, true);
      TakeElements(bar);
      // The end edge below overwrites this entry, so the flag stays true only for a note that
      // sounds beyond the bar.
      voices[{note.staff, note.voice}] = {n, true};
      handled = true;
    }
    if (m_start < end && end <= m_end) {
      HandleEdge(n, false);
      TakeElements(bar);
      voices[{note.staff, note.voice}] = {n, false};
      handled = true;
    }
  }
  if (!handled) {
    return;
  }
  CloseBar(voices);
  TakeElements(bar);

  // Beams: inside each note, then from each note to the next one of its voice.
  std::vector<INote*> notes;
  for (const auto& element : bar.Elements()) {
    if (element->IsNote()) notes.push_back(static_cast<INote*>(element.get()));
  }
  for (INote* note : notes) {
    if (note->PartCount() >= 2) note->BeamParts();
  }
  CMetreTemplate* metre = GetMetreTemplate();
  for (size_t i = 0; i < notes.size(); ++i) {
    uint32_t xi = 0;
    notes[i]->GetNoteIndex(xi);
    const TLNote* xn = RhythmNote(xi);
    for (size_t j = i + 1; j < notes.size() && xn != nullptr; ++j) {
      uint32_t yi = 0;
      notes[j]->GetNoteIndex(yi);
      const TLNote* yn = RhythmNote(yi);
      // Voices are interleaved in the list, so elements of other voices are skipped, not taken as
      // the end of the beam.
      if (yn == nullptr || yn->staff != xn->staff || yn->voice != xn->voice) continue;
      if (!CanBeamNeighbours(*notes[i], *notes[j])) break;
      metre->JoinBeamAcrossNotes(*notes[i], *notes[j]);
    }
  }
  if (!notes.empty()) notes.back()->DropTrailingBeam();
}

CBuilderBar::CBuilderBar(CBarFiller& filler, uint32_t barIndex)
    : m_unitsPerBar(filler.UnitsPerBar()),
      m_barIndex(barIndex),
      m_startTime(filler.BarStart()),
      m_endTime(filler.BarEnd()) {
  // Runs last because `Fill` appends to this bar. The elements are tagged with the bar index in
  // the filler's own times, so `barIndex` must be that same bar.
  filler.Fill(*this);
}
