// The unfolding walk, the prescan of the marks and the walk state at a position.
#include "export/repeat_unfolding.h"

#include "export/performance_rules.h"
#include "platform/text/wide_format.h"
#include "score/objects/text_item_reader.h"
#include "score/playback/playback_state.h"
#include "score/score_object.h"
#include "score/walk/score_walk.h"

namespace {

// Start repeats met when this many levels are open add none; the walk goes on with the innermost
// level it has.
constexpr size_t kMaxLevels = 8;

bool ContainsNoCase(const std::u16string& text, const char16_t* word) {
  return Str_Find(text.c_str(), word, false, false, nullptr);
}

bool EqualsNoCase(const std::u16string& text, const char16_t* word) {
  return Str_ICompare(text.c_str(), word) == 0;
}

// The first mark of `kind` other than `self` whose text does (`withTo`) or does not contain "To"
// (codas), or is empty (segnos).
const RepeatMark* FindSign(const RepeatMarks& marks, int kind, const RepeatMark* self) {
  for (const RepeatMark& m : marks.Marks()) {
    if (&m == self || m.kind != kind) continue;
    if (kind == kMarkSegno && m.text.empty()) return &m;
    // The empty text that `MarkRegistration` gives a coda gap passes this test, so a gap can serve
    // as the coda sign.
    if (kind == kMarkCoda && !ContainsNoCase(m.text, u"To")) return &m;
  }
  return nullptr;
}

}  // namespace

// Keys are counted by page, system and bar rather than by stream offset, so a mark registered on
// one staff is found by the walk of another.
int RepeatMarks::FindRepeatMark(const WalkKeys& keys) const {
  for (size_t i = 0; i < m_marks.size(); ++i) {
    if (m_marks[i].keys == keys) return static_cast<int>(i);
  }
  return -1;
}

void RepeatMarks::Add(int kind, const std::u16string& text, int span, const WalkKeys& keys) {
  // One mark per bar: the first registered wins, and later ones for the same keys, from this staff
  // or another, are dropped silently, as are marks beyond the capacity.
  if (m_marks.size() >= kCapacity || FindRepeatMark(keys) >= 0) return;
  // Only the mark registered last is compared, so endings "1.", "2.", "1." in different bars are
  // all kept, while "1." directly after "1." is taken as the same ending.
  if (kind == kMarkEnding && !m_marks.empty() && EqualsNoCase(text, m_marks.back().text.c_str())) return;
  RepeatMark m;
  m.kind = kind;
  m.text = text;
  m.span = span;
  m.keys = keys;
  m_marks.push_back(std::move(m));
}

ScoreWalk::ScoreWalk(const ScoreDocument& doc, int staff, int32_t start, int32_t end, RepeatMarks* marks)
    : m_doc(doc), m_staff(staff), m_marks(marks) {
  m_cursor.stream = staff;
  m_cursor.position = start;
  const int32_t length = staff >= 0 && staff < kScoreStreamCount ? doc.staves[staff].length : 0;
  m_cursor.end = end < 0 || end > length ? length : end;
  // A start inside the stream needs the clef, key, time signature and bar keys in force there.
  // They come from a second walk from offset 0, which has no start of its own to look up and so
  // goes no deeper.
  if (start > 0) GetWalkStateAt(doc, staff, start, &m_cursor, &m_state);
  // The call above replaced the whole cursor, its end included, so the limit is set again.
  m_cursor.end = end < 0 || end > length ? length : end;
}

// Null means nothing readable: a bad stream, the end, or an object that does not fit before the
// end. `length` is set only on success.
const uint8_t* ScoreWalk::ObjectAt(const WalkPosition& c, int* length) const {
  if (c.stream < 0 || c.stream >= kScoreStreamCount || c.position < 0) return nullptr;
  const StaffStream& s = m_doc.staves[c.stream];
  const int32_t end = c.end < s.length ? c.end : s.length;
  if (c.position >= end) return nullptr;
  const uint8_t* o = s.bytes + c.position;
  const int n = ScoreObjectLengthIn(o, static_cast<size_t>(end - c.position), m_doc.streamVersion);
  if (n < 1 || n > end - c.position) return nullptr;
  *length = n;
  return o;
}

void ScoreWalk::OpenLevel(const WalkPlace& at) {
  RepeatLevel level;
  level.start = at;
  m_levels.push_back(level);
}

// Reads one object at a time and lets barlines and system marks move the cursor, so bars come out
// in playing order. Without marks nothing jumps, and the stream is read straight through.
void ScoreWalk::Run() {
  m_levels.clear();
  // The outermost level starts where the walk does, so an end repeat with no start repeat before
  // it has a place to return to.
  OpenLevel(Here());
  if (m_marks != nullptr) {
    // The marks are shared by the walks of several staves, so jumps used up by an earlier walk
    // must be made available again.
    for (RepeatMark& m : m_marks->Marks()) m.uses = 0;
    ApplyRepeatMark(true);
  }
  OnBarStart();
  while (!m_ended && m_bars < kMaxBars) {
    // While borrowing, the position is an offset in another staff's stream and cannot be compared
    // with the stop. Testing before the read keeps the object at the stop out of the state.
    if (m_stopAt >= 0 && !m_cursor.borrowing && m_cursor.position >= m_stopAt) {
      m_reachedStop = true;
      break;
    }
    int length = 0;
    const uint8_t* o = ObjectAt(m_cursor, &length);
    if (o == nullptr) {
      if (!m_cursor.borrowing) break;
      if (m_content) EndBar();
      ReturnFromBorrowing();
      continue;
    }
    // Advanced before the object is handled, so that places saved from here on lie after it and a
    // jump is not overwritten.
    m_cursor.position += length;
    const ScoreObjectKind kind = ScoreObjectKindOf(o[0]);
    if (kind == ScoreObjectKind::kBarLine) {
      if (o[0] == LayoutMarkStaffEnd || o[0] == LayoutMarkSystemEnd) {
        // A bar that has notes or rests but no barline before the mark is closed here.
        if (m_content) EndBar();
        if (m_cursor.borrowing) {
          // Back on its own staff the cursor stands at that staff's own system mark, which is read
          // next and counts the system once.
          ReturnFromBorrowing();
          continue;
        }
        if (o[0] == LayoutMarkStaffEnd) break;
        ++m_cursor.keys.system;
        m_cursor.keys.bar = 0;
        m_noteInSystem = m_barEndInSystem = false;
        AfterSystemMark();
      } else if (o[0] == LayoutMarkPageStart) {
        if (m_cursor.borrowing) continue;
        ++m_cursor.keys.page;
        m_cursor.keys.system = 0;
        m_cursor.keys.bar = 0;
        AfterSystemMark();
      } else if (IsBarLineObject(o[0])) {
        HandleBarline(o[0]);
      }
      continue;
    }
    switch (kind) {
      case ScoreObjectKind::kClef:
        // Clefs and keys of a borrowed staff are not this staff's. Time signatures are taken even
        // then.
        if (m_cursor.borrowing) continue;
        m_state.clef = (o[0] >> 3) & 0x0F;
        m_state.clefOctave = o[1] & 7;
        break;
      case ScoreObjectKind::kKeySignature:
        if (m_cursor.borrowing || (o[0] & 0x80) != 0) continue;
        m_state.keySharps = (o[0] & 8) != 0;
        m_state.keyCount = (o[0] >> 4) & 7;
        break;
      case ScoreObjectKind::kTimeSignature:
        if ((o[1] & 0x80) != 0) continue;
        m_state.numerator = o[0] >> 3;
        m_state.code = o[1] & 7;
        m_state.invisible = (o[1] & 8) != 0;
        break;
      case ScoreObjectKind::kChord:
      case ScoreObjectKind::kRest: {
        // A "To" coda mark left this jump waiting. The flag is cleared first, so if the coda has
        // no known place on this staff the walk plays on and does not try again.
        if (m_marks != nullptr && !m_levels.empty() && m_levels.back().toCoda) {
          m_levels.back().toCoda = false;
          const RepeatMark* sign = FindSign(*m_marks, kMarkCoda, nullptr);
          if (sign != nullptr && sign->places[m_staff].known) {
            MoveTo(sign->places[m_staff]);
            OnBarStart();
            continue;
          }
        }
        m_content = m_noteInSystem = true;
        // A rest of 4 bars passes on 3, since the barline after it ends the fourth.
        if (kind == ScoreObjectKind::kRest && IsBarRest(o))
          AddExtraBars(BarRestCount(o) > 1 ? BarRestCount(o) - 1 : 0);
        break;
      }
      default:
        break;
    }
    OnItem(o, length);
  }
}

// Time advances by the time signature, not by what the bar holds. `OnBarEnd` runs before the tick
// moves, so it still sees the bar's start. With 3 extra bars the tick grows by four bars, but
// `m_bars` by one.
void ScoreWalk::EndBar() {
  const int32_t bar = BarTicks(m_state.numerator, m_state.code);
  const int32_t extra = bar * m_extraBars;
  OnBarEnd(bar, extra);
  m_barStartTick += bar + extra;
  m_extraBars = 0;
  m_content = false;
  ++m_bars;
}

void ScoreWalk::HandleBarline(uint8_t code) {
  const int sub = code >> 3;
  // A coda gap, and a start repeat before anything of its system, end no bar.
  const bool startOfSystem = sub == 2 && !m_noteInSystem && !m_barEndInSystem;
  const bool ends = sub != 9 && !startOfSystem;
  // A coda gap gets a new bar key although it ends no bar, which lets it be registered as a mark
  // of its own. A start repeat at a system's start leaves the key alone, as the bar after it is
  // still the system's first.
  if (!startOfSystem) ++m_cursor.keys.bar;
  if (!ends) {
    if (startOfSystem && m_marks != nullptr && m_levels.size() < kMaxLevels) OpenLevel(Here());
    OnBarline(code, false);
    return;
  }
  EndBar();
  m_barEndInSystem = true;
  if (m_marks != nullptr) {
    // Endings go first: if one sends the walk back to the level's start, the repeat sign on this
    // barline must not act as well.
    bool moved = !m_levels.empty() && EndingRule();
    if (!moved && (sub == 3 || sub == 4)) {
      // First arrival at an end repeat clears `pending` and goes back; the second finds it
      // cleared, closes the level and plays on. A barline of sub 4 also opens the next repeat, but
      // only on that second arrival.
      if (!m_levels.empty() && m_levels.back().pending) {
        RepeatLevel& level = m_levels.back();
        level.pending = false;
        level.toCoda = false;
        const WalkPlace start = level.start;
        MoveTo(start);
        moved = true;
      } else {
        if (!m_levels.empty()) m_levels.pop_back();
        if (sub == 4 && m_levels.size() < kMaxLevels) OpenLevel(Here());
      }
    } else if (!moved && sub == 2 && m_levels.size() < kMaxLevels) {
      OpenLevel(Here());
    }
    // A jump lands in a bar that may carry a mark itself. The second call lets that mark set up
    // the level without causing another jump.
    if (ApplyRepeatMark(false) && !m_ended) ApplyRepeatMark(true);
  }
  // Called after any jump, so an override sees the cursor where playing continues, with the new
  // bar's keys.
  OnBarline(code, true);
  OnBarStart();
}

void ScoreWalk::AfterSystemMark() {
  int length = 0;
  const uint8_t* next = ObjectAt(m_cursor, &length);
  // A system end followed by a page start is left to the page start, so the first bar of the new
  // page is announced once, under its final keys.
  if (next == nullptr || next[0] == LayoutMarkPageStart || next[0] == LayoutMarkStaffEnd) return;
  if (next[0] == LayoutMarkSystemEnd) {
    // The staff is empty in this system: its bars are read from a staff that has some.
    int other = 0;
    int32_t at = 0;
    if (!FindBarOnOtherStaff(m_doc, m_cursor.stream, m_cursor.position, &other, &at)) return;
    // This is the position of the staff's own system mark. `ReturnFromBorrowing` restores it, and
    // reading that mark then moves the keys on to the next system.
    m_cursor.returnPosition = m_cursor.position;
    m_cursor.returnEnd = m_cursor.end;
    m_cursor.stream = other;
    m_cursor.position = at;
    m_cursor.end = m_doc.staves[other].length;
    m_cursor.borrowing = true;
  }
  if (m_marks != nullptr && ApplyRepeatMark(false) && !m_ended) ApplyRepeatMark(true);
  OnBarStart();
}

void ScoreWalk::ReturnFromBorrowing() {
  m_cursor.stream = m_staff;
  m_cursor.position = m_cursor.returnPosition;
  m_cursor.end = m_cursor.returnEnd;
  m_cursor.borrowing = false;
  m_cursor.returnPosition = -1;
}

// Restores position, keys and state together, but not the running tick, so time keeps growing
// through repeats.
void ScoreWalk::MoveTo(const WalkPlace& place) {
  m_cursor = place.cursor;
  m_state = place.state;
  m_content = false;
  // After a jump a start repeat is treated as an ordinary barline. That is why `MarkPlaces`
  // prefers a place behind a start repeat at a system's start.
  m_noteInSystem = m_barEndInSystem = true;
  // Marks that keep sending the walk round end it here.
  if (++m_moves > kMaxBars) m_ended = true;
  OnMove();
}

// Counts the bars of the ending being played, number `pass` + 1; a negative `barCounter` means
// none is. True when the walk went back for the next pass.
bool ScoreWalk::EndingRule() {
  RepeatLevel& level = m_levels.back();
  const int n = level.pass + 1;
  if (level.barCounter < 0 || n > 9 || level.endingSpans[n] <= 0) return false;
  ++level.barCounter;
  // The first real item after the barline, and the mark of its bar.
  WalkPosition c = m_cursor;
  for (int length = 0;;) {
    const uint8_t* o = ObjectAt(c, &length);
    if (o == nullptr || o[0] == LayoutMarkStaffEnd) break;
    const ScoreObjectKind kind = ScoreObjectKindOf(o[0]);
    const bool passed = kind == ScoreObjectKind::kBarLine ||
                        (kind == ScoreObjectKind::kTimeSignature && (o[1] & 0x80) != 0) ||
                        (kind == ScoreObjectKind::kKeySignature && (o[0] & 0x80) != 0);
    if (!passed) break;
    // Keys must change here just as they do in `Run`, or the mark of the following bar would not
    // be found across a system or page break.
    if (o[0] == LayoutMarkSystemEnd) {
      ++c.keys.system;
      c.keys.bar = 0;
    } else if (o[0] == LayoutMarkPageStart) {
      ++c.keys.page;
      c.keys.system = 0;
      c.keys.bar = 0;
    }
    c.position += length;
  }
  const int found = m_marks->FindRepeatMark(c.keys);
  const bool endingMark = found >= 0 && m_marks->Marks()[found].kind == kMarkEnding;
  // The ending is over after its span of bars, or earlier if another ending begins. Span 2: the
  // first barline counts 1 and plays on, the second counts 2 and closes it.
  if (level.barCounter < level.endingSpans[n] && !endingMark) return false;
  const WalkPlace after{c, m_state, true};
  level.endingEnds[n] = after;
  if (endingMark) {
    ++level.pass;
    level.toCoda = false;
    level.barCounter = -1;
    const WalkPlace start = level.start;
    MoveTo(start);
    return true;
  }
  // No further ending follows, so the whole repeat is done. The level starts afresh behind it, and
  // a later end repeat returns to here.
  level = RepeatLevel();
  level.start = after;
  return false;
}

// True when the walk jumped or ended. With `levelOnly` the mark only updates the level, which is
// how the bar just landed in is treated.
bool ScoreWalk::ApplyRepeatMark(bool levelOnly) {
  if (m_marks == nullptr || m_levels.empty()) return false;
  const int index = m_marks->FindRepeatMark(m_cursor.keys);
  if (index < 0) return false;
  RepeatMark& mark = m_marks->Marks()[index];
  RepeatLevel& level = m_levels.back();
  switch (mark.kind) {
    case kMarkEnding: {
      int32_t numbers[8];
      const int count = Str_ReadNumbers(mark.text.c_str(), numbers, 8);
      for (int i = 0; i < count; ++i) {
        const int32_t number = numbers[i];
        // One bracket can serve several passes: a text with 1 and 2 sets this bar as the start of
        // both. Numbers already played are left out, so their recorded ends survive.
        if (number < 1 || number > 9 || number <= level.pass) continue;
        level.endingStarts[number] = Here();
        level.endingEnds[number].known = false;
        level.endingSpans[number] = mark.span;
      }
      const int n = level.pass + 1;
      if (n <= 9 && level.endingStarts[n].known) {
        const WalkPosition& start = level.endingStarts[n].cursor;
        const bool here = start.stream == m_cursor.stream && start.position == m_cursor.position;
        // Starts the bar count that `EndingRule` keeps at each barline.
        level.barCounter = 0;
        if (here || levelOnly) return false;
        const WalkPlace target = level.endingStarts[n];
        MoveTo(target);
        return true;
      }
      // The coming ending has not been met yet, so the walk skips the one just played. On the
      // second pass at "1." `pass` is 1 and ending 2 is unknown: it moves to the end of ending 1,
      // where "2." then registers itself.
      if (level.pass > 0 && level.pass <= 9 && level.endingEnds[level.pass].known) {
        level.barCounter = -1;
        if (levelOnly) return false;
        const WalkPlace target = level.endingEnds[level.pass];
        MoveTo(target);
        return true;
      }
      return false;
    }
    case kMarkSegno: {
      // Without text the mark is the sign itself, a target only.
      if (mark.text.empty()) return false;
      const bool fine = EqualsNoCase(mark.text, u"fine");
      // "fine" is passed over until a jump whose text contains the word has armed it.
      if (fine && !level.fineArmed) return false;
      const RepeatMark* sign = FindSign(*m_marks, kMarkSegno, &mark);
      if (sign == nullptr || !sign->places[m_staff].known || mark.uses > 0) return false;
      if (fine) {
        if (levelOnly) return false;
        m_ended = true;
        return true;
      }
      // Text that contains both words arms the coda only.
      if (ContainsNoCase(mark.text, u"coda")) {
        level.codaArmed = true;
      } else if (ContainsNoCase(mark.text, u"fine")) {
        level.fineArmed = true;
      }
      if (levelOnly) return false;
      ++mark.uses;
      const WalkPlace target = sign->places[m_staff];
      const bool coda = level.codaArmed, fineArmed = level.fineArmed;
      MoveTo(target);
      if (!m_levels.empty()) {
        m_levels.back().codaArmed = m_levels.back().codaArmed || coda;
        m_levels.back().fineArmed = m_levels.back().fineArmed || fineArmed;
      }
      return true;
    }
    case kMarkCoda: {
      // Coda marks are ignored until the level's repeat has been taken, unless a jump has armed
      // the coda.
      if (level.pending && !level.codaArmed) return false;
      if (!ContainsNoCase(mark.text, u"To")) {
        if (levelOnly) return false;
        // The coda was reached by playing on, not by a jump, so the piece ends before it.
        m_ended = true;
        return true;
      }
      const RepeatMark* sign = FindSign(*m_marks, kMarkCoda, &mark);
      if (sign == nullptr) return false;
      if (level.codaArmed && sign->places[m_staff].known && mark.uses == 0) {
        if (levelOnly) return false;
        ++mark.uses;
        const WalkPlace target = sign->places[m_staff];
        MoveTo(target);
        return true;
      }
      // The jump is left to `Run`, which makes it at the next chord or rest. Going back for a
      // repeat or another ending cancels it.
      level.toCoda = true;
      return false;
    }
    default:
      return false;
  }
}

namespace {

// Pass 1: the marks in stream order with their keys.
class MarkRegistration : public ScoreWalk {
 public:
  // The base class gets no marks, so this walk follows stream order while the list is being
  // filled.
  MarkRegistration(const ScoreDocument& doc, int staff, int32_t start, int32_t end, RepeatMarks* marks)
      : ScoreWalk(doc, staff, start, end, nullptr), m_found(marks) {}

 protected:
  void OnBarline(uint8_t code, bool) override {
    if ((code >> 3) == 9) m_found->Add(kMarkCoda, u"", 0, Cursor().keys);
  }
  void OnItem(const uint8_t* item, int) override {
    if (ScoreObjectKindOf(item[0]) != ScoreObjectKind::kText) return;
    const int style = item[0] >> 3;
    if (style != kMarkCoda && style != kMarkSegno && style != kMarkEnding) return;
    TCHAR text[256];
    ReadTextItem(item, m_doc.streamVersion, text, true, true);
    int span = 0;
    if (style == kMarkEnding) {
      const int at = TextFieldOffset(m_doc.streamVersion) + 2;
      // The span byte is read only if the item is long enough to hold it. Otherwise the span is 0,
      // and `EndingRule` does not count such an ending.
      if (ScoreObjectLengthIn(item, 3, m_doc.streamVersion) > at) span = item[at];
    }
    m_found->Add(style, text, span, Cursor().keys);
  }

 private:
  RepeatMarks* m_found;
};

// Pass 2: each staff's place at the start of each mark's bar.
class MarkPlaces : public ScoreWalk {
 public:
  MarkPlaces(const ScoreDocument& doc, int staff, int32_t start, int32_t end, RepeatMarks* marks)
      : ScoreWalk(doc, staff, start, end, nullptr), m_found(marks) {}

 protected:
  void OnBarStart() override { Fill(false); }
  void OnBarline(uint8_t code, bool endsBar) override {
    // A start repeat at a system's start: its bar is better entered after it.
    if (!endsBar) Fill((code >> 3) == 2);
  }

 private:
  void Fill(bool replace) {
    const int index = m_found->FindRepeatMark(Cursor().keys);
    if (index < 0) return;
    WalkPlace& place = m_found->Marks()[index].places[m_staff];
    // The first arrival in the bar is kept unless a better place replaces it.
    if (place.known && !replace) return;
    place = {Cursor(), State(), true};
  }
  RepeatMarks* m_found;
};

class StateAtPosition : public ScoreWalk {
 public:
  StateAtPosition(const ScoreDocument& doc, int staff, int32_t position)
      : ScoreWalk(doc, staff, 0, -1, nullptr) {
    StopAt(position);
  }
  using ScoreWalk::ReachedStop;
};

}  // namespace

void CollectRepeatMarks(const ScoreDocument& doc, const int32_t* starts, const int32_t* ends,
                        RepeatMarks* marks) {
  // Slot 0 is not walked. Without `starts` or `ends` each staff is read from its beginning or to
  // its end.
  const int slots = doc.staffCount < kScoreStreamCount ? doc.staffCount : kScoreStreamCount;
  for (int slot = 1; slot < slots; ++slot) {
    MarkRegistration walk(doc, slot, starts != nullptr ? starts[slot] : 0, ends != nullptr ? ends[slot] : -1,
                          marks);
    walk.Run();
  }
  // A second loop, because a mark found on one staff needs a place on every staff walked,
  // including those read before it was registered.
  for (int slot = 1; slot < slots; ++slot) {
    MarkPlaces walk(doc, slot, starts != nullptr ? starts[slot] : 0, ends != nullptr ? ends[slot] : -1,
                    marks);
    walk.Run();
  }
}

bool GetWalkStateAt(const ScoreDocument& doc, int staff, int32_t position, WalkPosition* cursor,
                    WalkState* state) {
  StateAtPosition walk(doc, staff, position);
  walk.Run();
  *cursor = walk.Cursor();
  *state = walk.State();
  // False when the stream ran out first; the outputs then hold the state where the walk stopped.
  return walk.ReachedStop();
}
