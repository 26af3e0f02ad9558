// The walk of one staff stream in performance order: repeat barlines, numbered endings, segno,
// D.S., coda and fine unfolded, and systems where the staff is empty read from another staff
// (its bars and signatures only). The marks of the score (codas, segnos, repeat endings) are
// collected once per export by a prescan; every walk (prescan, conductor, staff tracks) follows
// the same rules so that all tracks unfold alike. Main thread; state belongs to one export call.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "score/score_document.h"

// Where a walk stands: page (from 1), system within the page, bar within the system.
struct WalkKeys {
  int32_t page = 1;
  int32_t system = 0;
  int32_t bar = 0;
  bool operator==(const WalkKeys&) const = default;
};

// The signatures, clef, tempo and rhythm style a walk carries.
struct WalkState {
  int numerator = 4;
  int code = 5;
  bool invisible = false;
  int clef = 1;
  int clefOctave = 0;
  bool keySharps = false;
  int keyCount = 0;
  int64_t tempo = 100;
  int rhythmStyle = 0;
};

// `WalkPosition`, the place of a walk: the stream in use and its position and end, the keys, and
// while a system is read from another staff, where to return in the walk's own staff.
struct WalkPosition {
  int stream = 1;
  int32_t position = 0;  // -1: the walk ends
  int32_t end = 0;
  WalkKeys keys;
  bool borrowing = false;
  int32_t returnPosition = -1;
  int32_t returnEnd = 0;
};

struct WalkPlace {
  WalkPosition cursor;
  WalkState state;
  bool known = false;
};

// Mark kinds (the text styles that give them).
inline constexpr int kMarkCoda = 9;
inline constexpr int kMarkSegno = 10;
inline constexpr int kMarkEnding = 12;

struct RepeatMark {
  int kind = 0;
  std::u16string text;
  int span = 0;  // endings: bars covered
  WalkKeys keys;
  std::array<WalkPlace, kScoreStreamCount> places;  // per staff: the start of the mark's bar
  int uses = 0;
};

class RepeatMarks {
 public:
  static constexpr size_t kCapacity = 256;
  // `FindRepeatMark`: index of the first mark with these keys, or -1.
  int FindRepeatMark(const WalkKeys& keys) const;
  // Adds a mark unless one has these keys or the table is full; an ending whose text equals the
  // text of the mark added just before it is not added either.
  void Add(int kind, const std::u16string& text, int span, const WalkKeys& keys);
  std::vector<RepeatMark>& Marks() { return m_marks; }
  const std::vector<RepeatMark>& Marks() const { return m_marks; }

 private:
  std::vector<RepeatMark> m_marks;
};

// One open repeat of a walk.
struct RepeatLevel {
  bool pending = true;
  WalkPlace start;
  WalkPlace endingStarts[10];  // pass number 1..9
  WalkPlace endingEnds[10];
  int endingSpans[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int barCounter = -1;  // bars into the current ending; -1 outside one
  int pass = 0;
  bool toCoda = false;
  bool codaArmed = false;
  bool fineArmed = false;
};

// The walk. Subclasses see the items through the hooks; the walk itself keeps the keys, the
// signatures, clef and key (`State()`), and the ticks of the bar starts.
class ScoreWalk {
 public:
  // `marks` null: the stream is read straight through, repeats not unfolded.
  ScoreWalk(const ScoreDocument& doc, int staff, int32_t start, int32_t end, RepeatMarks* marks);
  virtual ~ScoreWalk() = default;
  // Walks to the end. Walks stop after `kMaxBars` bars whatever the marks say, so that no
  // combination of jumps plays for ever.
  void Run();
  static constexpr int64_t kMaxBars = 1 << 18;

  const WalkState& State() const { return m_state; }
  const WalkPosition& Cursor() const { return m_cursor; }
  int64_t BarStartTick() const { return m_barStartTick; }
  bool Borrowing() const { return m_cursor.borrowing; }

 protected:
  // Clefs, keys and time signatures after the walk took them; chords, rests, symbols, texts.
  virtual void OnItem(const uint8_t* item, int length) {}
  // The bar that ends now: its written length and the ticks of extra bars after it.
  virtual void OnBarEnd(int32_t barTicks, int32_t extraTicks) {}
  // Every barline item (also those that end no bar), after the walk handled it.
  virtual void OnBarline(uint8_t code, bool endsBar) {}
  // A bar begins (after a barline that ends a bar, a system start, or a move).
  virtual void OnBarStart() {}
  // Before anything is read at a new place after a jump (the state is that of the target).
  virtual void OnMove() {}

  // Extra bars of silence after the current bar (multi-bar rests).
  void AddExtraBars(int32_t bars) { m_extraBars += bars; }
  WalkState& MutableState() { return m_state; }
  // Ends the walk before the next item.
  void Stop() { m_ended = true; }
  // Stops before the first item at or after `position` of the walk's own staff.
  void StopAt(int32_t position) { m_stopAt = position; }
  bool ReachedStop() const { return m_reachedStop; }
  const ScoreDocument& m_doc;
  const int m_staff;

 private:
  const uint8_t* ObjectAt(const WalkPosition& c, int* length) const;
  void EndBar();
  void HandleBarline(uint8_t code);
  void AfterSystemMark();
  void ReturnFromBorrowing();
  bool ApplyRepeatMark(bool levelOnly);  // true when the walk moved or ends
  void MoveTo(const WalkPlace& place);
  WalkPlace Here() const { return {m_cursor, m_state, true}; }
  void OpenLevel(const WalkPlace& at);
  bool EndingRule();  // true when it moved the walk back

  RepeatMarks* m_marks;
  WalkPosition m_cursor;
  WalkState m_state;
  std::vector<RepeatLevel> m_levels;
  int64_t m_barStartTick = 0;
  int64_t m_bars = 0;
  int32_t m_extraBars = 0;
  bool m_content = false;         // chords or rests since the last bar end
  bool m_noteInSystem = false;    // a chord or rest in this system
  bool m_barEndInSystem = false;  // a bar ended in this system
  bool m_ended = false;
  int32_t m_stopAt = -1;
  bool m_reachedStop = false;
  int64_t m_moves = 0;
};

// Pass 1 and 2 of the prescan: the marks of every staff slot from `starts` to `ends` (null:
// whole streams), with each staff's place at the start of each mark's bar.
void CollectRepeatMarks(const ScoreDocument& doc, const int32_t* starts, const int32_t* ends,
                        RepeatMarks* marks);

// The keys and state at `position` of staff `staff`, read straight from the stream's start
// (systems where the staff is empty read from another staff). False when the position was not
// reached.
bool GetWalkStateAt(const ScoreDocument& doc, int staff, int32_t position, WalkPosition* cursor,
                    WalkState* state);
