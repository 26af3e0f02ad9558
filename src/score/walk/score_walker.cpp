// CGPReader: walking a staff's packed stream item by item, keeping exact bar and voice time,
// and calling one hook per item kind; the padder that feeds a bar's padding rests back into the
// walk.
#include "score/walk/score_walker.h"

#include <cstdio>
#include <memory>

#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/walk/bar_padder.h"
#include "score/walk/niff_writer_error.h"

// ---- Set-up ---------------------------------------------------------------------------------

void CGPReader::Reset(const TimeSigList& timeSignatures) {
  pending_.Clear();
  // The new clock has position -1 and bar number 1. The queue must be loaded before its first
  // entry is applied: that entry belongs to the first bar, and each later bar takes the next one
  // in `NextBar`. The document, staff number and stream pointers are left alone.
  beat_ = BeatState();
  beat_.queue = TimeSigQueue(timeSignatures);
  ApplyNextSignature();
  stop_ = false;
  systemStarted_ = false;
  hasContent_ = false;
  barFull_ = false;
}

const ScoreDocument& CGPReader::Document() const {
  return document_ != nullptr ? *document_ : g_ScoreDocument;
}

void CGPReader::SetStaff(const uint8_t* start, int staff, const uint8_t* end) {
  NiffAssert(staff >= 0 && staff < Document().staffCount && staff < kScoreStreamCount);
  // When `start` lies outside the staff's stream the end stays null. `ReadItems` then has no
  // length limit and depends on a stop or an unreadable item to finish.
  if (end == nullptr) {
    const StaffStream& stream = Document().staves[staff];
    if (start >= stream.bytes && start < stream.bytes + stream.length) end = stream.bytes + stream.length;
  }
  start_ = start;
  current_ = start;
  end_ = end;
  staff_ = staff;
}

void CGPReader::SetStaff(int staff) {
  NiffAssert(staff >= 0 && staff < Document().staffCount && staff < kScoreStreamCount);
  const StaffStream& stream = Document().staves[staff];
  SetStaff(stream.bytes, staff, stream.bytes + stream.length);
}

// A rewrite can move the stream or change its length, so all three pointers are taken afresh.
// `start_` becomes the stream's beginning, even if the walk had started further on.
void CGPReader::RepointAt(int32_t offset) {
  const StaffStream& stream = Document().staves[staff_];
  start_ = stream.bytes;
  current_ = stream.bytes + offset;
  end_ = stream.bytes + stream.length;
}

// The stop flag and the read pointers are not taken: a pass must run even if its caller has
// stopped, and it needs its own `SetStaff` before reading. That call checks the staff number
// against the document copied here.
void CGPReader::TakeStateOf(const CGPReader& caller) {
  beat_ = caller.beat_;
  pending_ = caller.pending_;
  barFull_ = caller.barFull_;
  hasContent_ = caller.hasContent_;
  systemStarted_ = caller.systemStarted_;
  pitchedClef_ = caller.pitchedClef_;
  staff_ = caller.staff_;
  document_ = caller.document_;
  end_ = caller.end_;
}

// ---- The item loop --------------------------------------------------------------------------

void CGPReader::ReadItems(int skip) {
  // Each call begins at `start_`, not where an earlier call stopped.
  current_ = start_;
  const int version = Document().streamVersion;
  while (!stop_) {
    const size_t left = end_ != nullptr ? static_cast<size_t>(end_ - current_) : SIZE_MAX;
    const int length = current_ != nullptr && left > 0 ? ScoreObjectLengthIn(current_, left, version) : -1;
    // An item that can't be measured, or that would run past the end, stops the walk before a hook
    // can see it.
    if (length < 1 || static_cast<size_t>(length) > left) {
      stop_ = true;  // the stream ends here
      break;
    }
    // Skipped items are only measured: they get no item start, no hook and no effect on the clock.
    if (skip > 0) {
      --skip;
    } else {
      OnItemStart();
      if (stop_) break;
      // The low three bits are zero for the bar-line kind alone, so bar lines and layout marks
      // don't count as content. `IsBarOpen` relies on this flag.
      if ((current_[0] & 7) != 0) hasContent_ = true;
      Dispatch(current_);
    }
    // Stopping leaves `current_` on the item that caused it, which is what `GetPosition` then
    // returns.
    if (stop_) break;
    // Measured again: a hook may have rewritten the item.
    const size_t after = end_ != nullptr ? static_cast<size_t>(end_ - current_) : SIZE_MAX;
    const int advance = ScoreObjectLengthIn(current_, after, version);
    if (advance < 1 || static_cast<size_t>(advance) > after) {
      stop_ = true;
      break;
    }
    current_ += advance;
  }
}

void CGPReader::Dispatch(const uint8_t* item) {
  switch (ScoreObjectKindOf(item[0])) {
    case ScoreObjectKind::kBarLine:
      DispatchBarLine(item[0]);
      break;
    case ScoreObjectKind::kClef: {
      const StaffDescriptor& staff = Document().descriptors[staff_];
      const ClefCodes clef = DecodeClef(item, staff.lineCount);
      // Set before the hook runs, so that `OnClef` can already ask `IsPitchedStaff`.
      pitchedClef_ = IsPitchedClefShape(clef.shape) && (staff.tabStaff != 0 || staff.lineCount == 5);
      OnClef(clef.shape, clef.lineOffset, clef.octave);
      break;
    }
    case ScoreObjectKind::kKeySignature: {
      const int code = DecodeKeySignature(item);
      if ((code & kKeyHiddenFlag) == 0) OnKey(code);
      break;
    }
    case ScoreObjectKind::kTimeSignature: {
      const TimeSignatureItem time = DecodeTimeSignature(item);
      if (!time.hidden) OnTime(time.signature, time.extra ? 1 : 0);
      break;
    }
    case ScoreObjectKind::kChord: {
      // Once an event has overrun the bar, chords, rests and symbols are dropped until the next
      // bar line clears the flag. Clefs, keys, times and texts are still dispatched.
      if (barFull_) break;
      const ChordRecord chord = ReadChord(item);
      // In 4/4, a quarter note whose voice stands at 7/8 would end at 9/8, so it is dropped and
      // the bar marked full. A walker whose `KeepOpenBar` is true takes it all the same.
      if (FitsInBar(chord.header.voice, chord.header.simultaneous, chord.header.duration) || KeepOpenBar()) {
        OnChord(chord);
      } else {
        barFull_ = true;
      }
      break;
    }
    case ScoreObjectKind::kRest: {
      if (barFull_) break;
      const RestRecord rest = DecodeRest(item, beat_.timeSig);
      if (FitsInBar(rest.voice, rest.simultaneous, rest.duration) || KeepOpenBar()) {
        OnRest(rest);
      } else {
        barFull_ = true;
      }
      break;
    }
    case ScoreObjectKind::kSymbol:
      if (!barFull_) DispatchSymbol(item);
      break;
    case ScoreObjectKind::kText:
      DispatchText(item);
      break;
  }
}

namespace {

// The walker's bar kind of a kind-0 byte: the code >> 3 for bar lines and the coda gap (0..9),
// 10 system end, 11 page start, 12 staff end, 0 for any other byte.
int BarKindOf(uint8_t first) {
  // For example 0x10 gives 2 and 0x48 gives 9.
  if (first <= 0x48) return first >> 3;
  if (first == LayoutMarkSystemEnd) return 10;
  if (first == LayoutMarkPageStart) return 11;
  if (first == LayoutMarkStaffEnd) return 12;
  return 0;
}

}  // namespace

void CGPReader::DispatchBarLine(uint8_t first) {
  const int kind = BarKindOf(first);
  // A kind 2 before any event of the system opens a repeat and closes no bar. The flag set here
  // makes a second one in a row an ordinary bar line; events set it too, in `Advance`.
  if (kind == 2 && !systemStarted_) {
    OnSystemStartRepeat(2);
    systemStarted_ = true;
  } else if (kind <= 8) {
    OnBarline(kind);
  } else if (kind == 9) {
    OnCodaGap();
  } else if (kind == 12) {
    OnStaffEnd();
  } else if (kind == 11) {
    OnPageStart();
  } else if (kind == 10) {
    // An unfinished bar must be closed before `OnSystemEnd`, whose default stops the walk, after
    // which no events are posted. `hasContent_` may be cleared only afterwards, because
    // `IsBarOpen` reads it.
    if (IsBarOpen() && !KeepOpenBar()) CloseOpenBar();
    OnSystemEnd();
    hasContent_ = false;
    systemStarted_ = false;
  }
}

void CGPReader::DispatchSymbol(const uint8_t* item) {
  try {
    switch (GetSymbolKind(item)) {
      case 0:
        ReadTuplet(item);
        break;
      case 1:
        ReadSlur(item);
        break;
      case 2:
        OnTie(item);
        break;
      case 10:
        OnPedal(item[3]);
        break;
      case 12:
        OnOrnament(item[3]);
        break;
      default:
        break;
    }
  } catch (const CNiffWriterError& error) {
    // An invalid tuplet costs only its own symbol; other errors go on to whoever started the walk.
    if (error.subCode != kNiffSubCodeInvalidTuplet) throw;
  }
}

void CGPReader::DispatchText(const uint8_t* item) {
  const int subKind = GetTextKind(item);
  TextDescriptionKind kind;
  if (TextDescriptionKindOf(subKind, &kind)) {
    // The description lives only until the hook returns, so a hook that needs it later must keep a
    // copy.
    auto description = std::make_unique<CNiffDescriptionText>(kind);
    description->Read(item, GetTextContext(), 1);
    OnText(*description);
    return;
  }
  switch (subKind) {
    case 14:
      // One item can show both the symbol and the grid; the symbol then comes first.
      if (IsChordSymbolShown(item)) OnChordSymbol(item);
      if (IsChordGridShown(item)) OnChordGrid(item);
      break;
    case 16: {
      int first = 0;
      int second = 0;
      GetTextKindPair(item, &first, &second);
      OnSpecialText(first, second);
      break;
    }
    case 18:
    case 19: {
      const CNiffDescriptionHairpin hairpin(item, subKind == 18 ? 2 : 1);
      OnHairpin(hairpin);
      break;
    }
    default:
      break;
  }
}

ChordRecord CGPReader::ReadChord(const uint8_t* item) {
  ChordRecord chord;
  chord.item = item;
  chord.header = DecodeChordHeader(item);
  // Details make the decoders start look-aheads from this walker. The look-ahead passes leave
  // `WantsDetails` false, so their own chords are decoded without starting further passes.
  const bool details = WantsDetails();
  chord.beam = DecodeBeam(item, details ? this : nullptr);
  const StaffDescriptor& staff = Document().descriptors[staff_];
  chord.heads = DecodeChordHeads(item, staff.tabStaff != 0, staff.lineCount, details ? this : nullptr);
  return chord;
}

// ---- Default hooks --------------------------------------------------------------------------

void CGPReader::OnItemStart() {
  CNiffEventPreReadNewBlock event;
  PostEvent(event);
}

void CGPReader::OnBarline(int kind) {
  barFull_ = false;
  CNiffEventOnEndOfBar endOfBar;
  PostEvent(endOfBar);
  // Levelling first gives the padder the bar's true position. Its rests come back through `OnRest`
  // and are left pending, so a second levelling must commit them before the next bar. If the
  // voices reach 3/4 in 4/4, the padding supplies the last 1/4 and the position ends at 1.
  SyncVoice(-1, true);
  CBarPadderNiff padder(*this);
  // `Pad` receives the live clock by reference, and the rests it feeds back change that same clock
  // while it runs.
  padder.Pad(beat_, CBeatCounter(1, 128));
  SyncVoice(-1, true);
  NextBar();
}

void CGPReader::NextBar() {
  // The finished bar's length is added before the next signature replaces it: after a 3/4 bar the
  // next starts 3/4 later, even if it is in 4/4.
  beat_.barStart = beat_.barStart + beat_.timeSig;
  ++beat_.barNumber;
  ApplyNextSignature();
  for (VoiceSlot& voice : beat_.voices) voice = VoiceSlot();
  beat_.position = CBeatCounter();
}

void CGPReader::ApplyNextSignature() {
  // With no entries left, the last signature stays in force.
  if (beat_.queue.empty()) return;
  if (beat_.queue.front().signature.IsSet()) {
    beat_.timeSig = beat_.queue.front().signature;
    beat_.timeFlag = beat_.queue.front().flag;
  }
  // An entry that changes nothing is used up as well, since each entry stands for one bar.
  beat_.queue.pop_front();
}

void CGPReader::OnChord(const ChordRecord& chord) {
  // The chord's start places the voice but leaves its duration pending, so the note heads that
  // follow still see the position at which the chord begins.
  OnChordStart(chord);
  for (size_t i = 0; i < chord.heads.size(); ++i) OnNoteHead(chord, static_cast<int>(i));
}

void CGPReader::OnChordStart(const ChordRecord& chord) {
  const ChordHeader& h = chord.header;
  CNiffEventOnReadStem stem(h.voice, chord.beam.beamed, chord.beam.groupStart, chord.beam.count, h.duration,
                            h.grace);
  // The open symbols hear of the chord before the clock moves. `Advance` asks for the tuplet
  // factor after that, so it uses the tuplets still open once the event is handled.
  PostStemEvent(stem);
  PlaceVoice(h.voice, h.simultaneous);
  AdvanceByChord(chord);
}

void CGPReader::OnNoteHead(const ChordRecord& chord, int head) {
  const NoteHeadRecord& record = chord.heads[static_cast<size_t>(head)];
  const int place = record.string >= 0 ? record.string : record.position;
  CNiffEventOnReadNotehead event(chord.header.voice, record.position, place, chord.header.small,
                                 chord.header.grace);
  PostEvent(event);
  OnNoteHeadDone(chord, head);
}

void CGPReader::OnRest(const RestRecord& rest) {
  CNiffEventOnReadRest event(rest.voice, rest.duration);
  PostEvent(event);
  PlaceVoice(rest.voice, rest.simultaneous);
  AdvanceByRest(rest);
  // The number of bars of a multi-bar rest reaches the walker as a text label, after the rest
  // itself.
  if (rest.multiBar && rest.count >= 2) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", rest.count);
    CNiffDescriptionTextLabel label;
    label.SetText(std::u16string(digits, digits + std::char_traits<char>::length(digits)), 0);
    OnText(label);
  }
}

void CGPReader::AdvanceByChord(const ChordRecord& chord) {
  Advance(chord.header.voice, chord.header.duration, chord.header.durationCode);
}

void CGPReader::AdvanceByRest(const RestRecord& rest) {
  Advance(rest.voice, rest.duration, rest.durationCode);
}

void CGPReader::Advance(int voice, const CBeatCounter& duration, int aux) {
  // With a tuplet factor of 2/3, a written eighth takes 1/12 of a whole note.
  const CBeatCounter d = duration * TupletFactor(voice);
  // The voice's time isn't moved yet. The length waits in `pending` until the voice's next event
  // or a levelling commits it, so a simultaneous event can still start together with this one.
  beat_.voices[voice].pending.RaiseTo(d);
  beat_.currentVoice = voice;
  beat_.aux = aux;
  systemStarted_ = true;
}

void CGPReader::PostEvent(CNiffEvent& event) {
  // After a stop the open symbols must not change any more, even if the hook that stopped the walk
  // goes on posting.
  if (!stop_) pending_.Post(event);
}

void CGPReader::AddTupletState(const TupletRecord& tuplet) {
  pending_.Add(std::make_unique<CNiffSymbolStateTuplet>(tuplet));
}

void CGPReader::AddSlurState(const SlurRecord& slur) {
  pending_.Add(std::make_unique<CNiffSymbolStateSlur>(slur));
}

void CGPReader::ReadTuplet(const uint8_t* item) {
  try {
    const TupletRecord tuplet = DecodeTuplet(item, WantsDetails() ? this : nullptr);
    OnTuplet(tuplet);
  } catch (const CNiffWriterError& error) {
    // Sub-code 5 drops the tuplet quietly here; an invalid tuplet passes through and is caught in
    // `DispatchSymbol`.
    if (error.subCode != kNiffSubCodeIgnoredSymbol) throw;
  }
}

void CGPReader::ReadSlur(const uint8_t* item) { OnSlur(DecodeSlur(item, WantsDetails() ? this : nullptr)); }

void CGPReader::OnChordSymbol(const uint8_t* item) {
  CNiffDescriptionText chord(TextDescriptionKind::kGuitarChord);
  chord.Read(item, GetTextContext(), 1);
  OnText(chord);
}

void CGPReader::OnChordGrid(const uint8_t* item) {
  CNiffDescriptionText grid(TextDescriptionKind::kGuitarGrid);
  grid.Read(item, GetTextContext(), 1);
  OnText(grid);
}

// ---- Timing ---------------------------------------------------------------------------------

CBeatCounter CGPReader::LevelVoices(BeatClock& clock, int voice, bool commit) {
  auto commitVoice = [](VoiceSlot& slot) {
    slot.time = slot.time + slot.pending;
    slot.pending = CBeatCounter();
  };
  // Every voice moves to the latest time reached: voices at 3/4, 1/2, 0 and 0 all end up at 3/4.
  auto levelAll = [&]() {
    CBeatCounter latest;
    for (VoiceSlot& slot : clock.voices) {
      commitVoice(slot);
      latest.RaiseTo(slot.time);
    }
    for (VoiceSlot& slot : clock.voices) slot.time = latest;
  };
  if (voice < 0) {
    levelAll();
    NiffAssert(clock.voices[0].time == clock.voices[1].time);
    return clock.voices[0].time;
  }
  VoiceSlot& own = clock.voices[voice];
  if (commit) {
    commitVoice(own);
    // The voices have met when every other voice that has played in this bar ends where this
    // one now stands.
    bool met = true;
    bool others = false;
    for (int v = 0; v < 4; ++v) {
      if (v == voice) continue;
      // The other voices are compared by where their last event ends, as they may not have
      // committed it. An end of zero means the voice hasn't played in this bar and has no say. If
      // this voice stands at 1/2 and another is at 1/4 with 1/4 pending, they have met.
      const CBeatCounter end = clock.voices[v].time + clock.voices[v].pending;
      if (!end.IsNonZero()) continue;
      others = true;
      if (end != own.time) met = false;
    }
    // A voice playing alone doesn't pull the silent ones along; they stay at zero until a full
    // levelling.
    if (others && met) levelAll();
  }
  return own.time;
}

void CGPReader::SyncVoice(int voice, bool commit) {
  const CBeatCounter time = LevelVoices(beat_, voice, commit);
  // `SetTime` is called only when the position changes, or for a walk's first event, which moves
  // it from -1 to 0.
  if (!beat_.HasPosition() || time != beat_.position) SetTime(time);
}

void CGPReader::PlaceVoice(int voice, bool simultaneous) {
  // The voice starts where the previous event started: if that was a half note at 1/4, this voice
  // is set to 1/4, not 3/4. Anything it still had pending is dropped.
  if (simultaneous) {
    VoiceSlot& slot = beat_.voices[voice];
    slot.pending = CBeatCounter();
    slot.time = beat_.HasPosition() ? beat_.position : CBeatCounter();
  } else {
    SyncVoice(voice, true);
  }
}

bool CGPReader::VoicesMet() const {
  CBeatCounter first;
  for (const VoiceSlot& slot : beat_.voices) {
    const CBeatCounter end = slot.time + slot.pending;
    // Voices that haven't played are left out, as in `LevelVoices`.
    if (!end.IsNonZero()) continue;
    if (first.IsNonZero() && end != first) return false;
    first = end;
  }
  return true;
}

void CGPReader::OnClef(int shape, int lineOffset, int octave) {
  if (VoicesMet()) SyncVoice(-1, true);
}

bool CGPReader::FitsInBar(int voice, bool simultaneous, const CBeatCounter& duration) const {
  // The trial repeats the steps of `PlaceVoice` on a copy, so a rejected event leaves the real
  // clock untouched. The two must be changed together, or events would be judged at a place they
  // don't take.
  BeatClock clock = beat_;
  if (simultaneous) {
    clock.voices[voice].pending = CBeatCounter();
    clock.voices[voice].time = clock.HasPosition() ? clock.position : CBeatCounter();
  } else {
    clock.position = LevelVoices(clock, voice, true);
  }
  const CBeatCounter at = clock.HasPosition() ? clock.position : CBeatCounter();
  // An event that exactly fills the bar fits: in 3/4, a quarter at 1/2 passes, while a dotted
  // quarter there would reach 7/8 and doesn't.
  return at + duration * TupletFactor(voice) <= clock.timeSig;
}

bool CGPReader::IsBarOpen() const {
  if (!beat_.HasPosition() || !hasContent_) return false;
  for (int v = 0; v < 2; ++v) {
    if (beat_.voices[v].time + beat_.voices[v].pending > CBeatCounter()) return true;
  }
  return false;
}

CBeatCounter CGPReader::TupletFactor(int voice) const {
  const CNiffSymbolStateTuplet* tuplet = pending_.OpenTuplet(voice);
  return tuplet != nullptr ? tuplet->Factor() : CBeatCounter(1, 1);
}

// ---- Padding rests fed back into the walk ---------------------------------------------------------

namespace {

// A rest of `length` that the padder made up, in `voice` (the first voice when none, marked
// voiceless so that a writer names no voice for it).
RestRecord PaddingRest(const CBeatCounter& length, int voice, int restClass) {
  RestRecord rest;
  rest.padding = true;
  rest.voiceless = voice < 0;
  // The voice serves as an index into the clock's voices, so -1 can't be passed on.
  rest.voice = voice < 0 ? 0 : voice;
  rest.duration = length;
  rest.restClass = restClass;
  return rest;
}

// The NIFF rest class of a piece 1/2^k (k 0..7): 2 whole .. 9 128th.
int PieceClass(const CBeatCounter& piece) {
  // Adds one class for each halving: 1/8 has denominator 8, halved three times, which gives 5.
  // Pieces shorter than 1/128 would stay at 9.
  int restClass = 2;
  for (int64_t d = piece.Denominator(); d > 1 && restClass < 9; d >>= 1) ++restClass;
  return restClass;
}

}  // namespace

void CBarPadderNiff::PadPiece(const BeatClock& clock, const CBeatCounter& length, int voice, int aux) {
  // Goes straight to the virtual hook, so a writing walker emits the rest like one from the stream
  // and the clock advances with it. The fit test in `Dispatch` is not made.
  walker_.OnRest(PaddingRest(length, voice, PieceClass(length)));
}

void CBarPadderNiff::PadWholeBar(const BeatClock& clock, const CBeatCounter& length, int voice, int aux) {
  // A whole-bar rest has class 2 whatever the signature; in 3/4 its duration is still 3/4.
  RestRecord rest = PaddingRest(length, voice, 2);
  rest.wholeBar = true;
  walker_.OnRest(rest);
}
