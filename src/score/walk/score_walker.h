// The score walker: `CGPReader` walks one staff's packed object stream item by item and calls
// one virtual hook per item kind, keeping the musical time of the walk exactly (whole-note
// fractions, beat_counter.h): the bar, its time signature, the position inside it, and four
// voices with their own times. It keeps the open spanning symbols (symbol_states.h) and posts
// events to them.
//
// Subclasses override hooks to do one job each (bar indexing, look-ahead questions, NIFF and
// MusicXML writing, transposition); `CBarPadderNiff` pads a bar with rests fed back into the walk. A walk:
// construct, `Reset` with the staff's or bar's time-signature list, `SetStaff`, `ReadItems`; a hook stops the
// walk early with `SetStop`. The base stops at the first system end, page start or staff end; walkers that
// read a whole staff override `OnSystemEnd` and `OnPageStart`.
//
// The walker reads the stream and never owns or changes it. Streams of the score document have
// been checked by the score reader; the walker still stops at its stream's end. Failures are
// `CNiffWriterError` exceptions (niff_writer_error.h); invalid tuplets are skipped.
//
// Reads the document it walks (`SetDocument`; the open score, `g_ScoreDocument`, unless set): its
// staff count, line counts, TAB flags and stream version. The item decoders it calls read
// `g_ScoreStreamVersion`.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "score/objects/item_decoders.h"
#include "score/objects/text_descriptions.h"
#include "score/theory/beat_counter.h"
#include "score/walk/bar_padder.h"
#include "score/walk/beat_clock.h"
#include "score/walk/symbol_states.h"

struct ScoreDocument;
struct SystemIndexEntry;
class CBarIndex;

// One coming bar's time signature; 0/1 means no change.
struct TimeSigEntry {
  FileExporting::CTimeSig signature = FileExporting::CTimeSig(0, 1);
  uint8_t flag = 0;
};
using TimeSigList = std::deque<TimeSigEntry>;

// The coming bars' signatures, shared by a walker and its copies (look-aheads copy a walker at
// every beamed chord), each copy with its own read place.
class TimeSigQueue {
 public:
  TimeSigQueue() = default;
  explicit TimeSigQueue(const TimeSigList& list)
      : entries_(std::make_shared<const std::vector<TimeSigEntry>>(list.begin(), list.end())) {}
  bool empty() const { return entries_ == nullptr || next_ >= entries_->size(); }
  size_t size() const { return empty() ? 0 : entries_->size() - next_; }
  const TimeSigEntry& front() const { return (*entries_)[next_]; }
  void pop_front() { ++next_; }

 private:
  std::shared_ptr<const std::vector<TimeSigEntry>> entries_;
  size_t next_ = 0;
};

struct BeatState : BeatClock {
  TimeSigQueue queue;
};

// A chord as the hooks see it.
struct ChordRecord {
  const uint8_t* item = nullptr;
  ChordHeader header;
  BeamInfo beam;                      // group count with details only
  std::vector<NoteHeadRecord> heads;  // highest first
};

class CGPReader {
 public:
  CGPReader() = default;
  // A copy walks on from the same state as a plain walker (look-aheads): beat state, flags,
  // stream pointers, staff number and a deep copy of the open symbols.
  CGPReader(const CGPReader& other) = default;
  CGPReader& operator=(const CGPReader&) = delete;
  virtual ~CGPReader() = default;

  // ---- Hooks, in the order of their slots ----
  // Empties the open symbols, resets the beat state, loads `timeSignatures` (one entry per
  // coming bar) and applies its first entry; clears the stop, system-started and content flags.
  virtual void Reset(const TimeSigList& timeSignatures);
  virtual void OnItemStart();
  // Kind 0-8: the bar line code >> 3. Closes the bar: levels the voices, pads it with rests,
  // moves on to the next bar.
  virtual void OnBarline(int kind);
  virtual void OnSystemStartRepeat(int kind) {}
  // The gap the score leaves before a coda section (bar kind 9): no bar ends there.
  virtual void OnCodaGap() {}
  virtual void OnStaffEnd() { stop_ = true; }
  virtual void OnNoteHead(const ChordRecord& chord, int head);
  virtual void OnTuplet(const TupletRecord& tuplet) { AddTupletState(tuplet); }
  virtual void OnSlur(const SlurRecord& slur) {}
  virtual void OnTie(const uint8_t* item) {}
  virtual void OnOrnament(int code) {}
  virtual void OnPedal(int code) {}
  virtual void OnSymbolReserved1() {}
  virtual void OnSymbolReserved2() {}
  virtual void OnHairpin(const CNiffDescriptionHairpin& hairpin) {}
  // Levels the voices where they have met (every voice that has played ends at one time); inside
  // a bar whose voices stand apart a clef moves none of them, and each goes on from where it
  // stands.
  virtual void OnClef(int shape, int lineOffset, int octave);
  // 0-7 sharps, 8-14 for 1-7 flats.
  virtual void OnKey(int code) { SyncVoice(-1, true); }
  virtual void OnTime(const FileExporting::CTimeSig& signature, uint8_t flag) { SyncVoice(-1, true); }
  virtual void OnSystemEnd() { stop_ = true; }
  virtual void OnPageStart() { stop_ = true; }
  virtual void OnChord(const ChordRecord& chord);
  virtual void OnChordStart(const ChordRecord& chord);
  virtual void OnRest(const RestRecord& rest);
  virtual void OnText(CNiffDescriptionText& text) {}
  virtual void OnSpecialText(int first, int second) {}
  // Commits voice `voice` (all four and levels them for -1) and moves the position to its time.
  virtual void SyncVoice(int voice, bool commit);
  virtual void AdvanceByChord(const ChordRecord& chord);
  virtual void AdvanceByRest(const RestRecord& rest);
  virtual void OnNoteHeadDone(const ChordRecord& chord, int head) {}
  virtual void SetTime(const CBeatCounter& time) { beat_.position = time; }
  // Offers the event to the open symbols (not once stopped).
  virtual void PostEvent(CNiffEvent& event);
  virtual void PostStemEvent(CNiffEventOnReadStem& event) { PostEvent(event); }
  virtual void AddTupletState(const TupletRecord& tuplet);
  virtual void AddSlurState(const SlurRecord& slur);
  // True: the decoders also run their look-aheads for beams, ties and tuplets.
  virtual bool WantsDetails() const { return false; }
  virtual void* GetTextContext() { return nullptr; }
  virtual void ReadTuplet(const uint8_t* item);
  virtual void ReadSlur(const uint8_t* item);
  virtual void OnChordSymbol(const uint8_t* item);
  virtual void OnChordGrid(const uint8_t* item);
  virtual void CloseOpenBar() { OnBarline(0); }
  virtual bool KeepOpenBar() const { return false; }

  // ---- Set-up and queries ----
  // The score document whose streams the walk reads (the open score until set). Set it before
  // `SetStaff`; a look-ahead pass takes its caller's.
  void SetDocument(const ScoreDocument& document) { document_ = &document; }
  const ScoreDocument& Document() const;
  // Points the walker at a stream: `start` is the first item to read, `end` one past the
  // stream's last byte (null: the end of staff `staff`'s stream in the score document when
  // `start` lies in it). Throws unless 0 <= staff < the document's staff slot count.
  void SetStaff(const uint8_t* start, int staff, const uint8_t* end = nullptr);
  // The start of staff `staff`'s stream in the score document.
  void SetStaff(int staff);
  // The item loop: skips `skip` items, then dispatches each until stopped. A stream that ends
  // without its staff-end mark stops the walk there.
  void ReadItems(int skip = 0);
  // Reset with the staff's time signatures from `index`, then `SetStaff` in the document the
  // index was built from. StartAtStaff, StartAtBar and StartAtSystem are defined with the bar
  // index they read (bar_index.cpp).
  void StartAtStaff(const CBarIndex& index, int staff);
  // Reset with the system's signatures, position and signature from `entry`, then `SetStaff` at
  // the system's first item (in the walk's document: the one the entry's index was built from). The caller
  // reads on.
  void StartAtBar(const SystemIndexEntry& entry);
  // A staff without bars in a system: `StartAtBar`, reads the system's items (its clef, key, time
  // and texts) up to the system end, then closes `bars` empty bars, each an item start and a plain
  // barline, which the bar padding fills with whole-bar rests.
  void StartAtSystem(const SystemIndexEntry& entry, int bars);

  void SetStop(bool stop) { stop_ = stop; }
  bool IsStopped() const { return stop_; }
  const uint8_t* GetPosition() const { return current_; }
  const uint8_t* StreamEnd() const { return end_; }
  int StaffNumber() const { return staff_; }
  bool IsPitchedStaff() const { return pitchedClef_; }
  bool IsBarFull() const { return barFull_; }
  bool HasContent() const { return hasContent_; }
  bool IsSystemStarted() const { return systemStarted_; }
  const BeatState& Beat() const { return beat_; }
  const CNiffSymbolList& PendingSymbols() const { return pending_; }
  // The bar holds an event: a position, content, and voice 1 or 2 past the bar start.
  bool IsBarOpen() const;
  // span / ratio of the voice's open tuplet; 1 without one.
  CBeatCounter TupletFactor(int voice) const;

  // Levels the clock's voices as `SyncVoice` does and gives the time the position must take.
  static CBeatCounter LevelVoices(BeatClock& clock, int voice, bool commit);

 protected:
  // Takes the caller's beat state, open symbols, flags, stream end and staff number (the start
  // of a look-ahead pass); the pass then points itself at the item with `SetStaff`.
  void TakeStateOf(const CGPReader& caller);
  CNiffSymbolList& Pending() { return pending_; }
  BeatState& MutableBeat() { return beat_; }
  void NextBar();
  // Points the walk at `offset` of its staff's stream in the score document, after a hook has
  // rewritten the stream (`EncodeTabChord`); the loop goes on with the item there.
  void RepointAt(int32_t offset);
  // Takes the next entry of the signature queue (an entry of 0/1 changes nothing).
  void ApplyNextSignature();

  // The stream being read; a subclass that rewrites items may move them.
  const uint8_t* start_ = nullptr;
  const uint8_t* current_ = nullptr;
  const uint8_t* end_ = nullptr;

 private:
  void Dispatch(const uint8_t* item);
  void DispatchBarLine(uint8_t first);
  void DispatchSymbol(const uint8_t* item);
  void DispatchText(const uint8_t* item);
  ChordRecord ReadChord(const uint8_t* item);
  // Places the voice of an event: starts it with the previous event, or commits it.
  void PlaceVoice(int voice, bool simultaneous);
  // Every voice that has played in the bar ends at one time (true when none has played).
  bool VoicesMet() const;
  // The event fits the bar after its voice is placed (tried on a copy of the clock).
  bool FitsInBar(int voice, bool simultaneous, const CBeatCounter& duration) const;
  void Advance(int voice, const CBeatCounter& duration, int aux);

  BeatState beat_;
  bool stop_ = false;
  bool systemStarted_ = false;
  bool pitchedClef_ = false;
  CNiffSymbolList pending_;
  int staff_ = 0;
  const ScoreDocument* document_ = nullptr;  // null: the open score
  bool barFull_ = false;
  bool hasContent_ = false;
};

// Feeds the rests back into a walker as rests of the bar's last voice.
class CBarPadderNiff : public CBarPadder {
 public:
  explicit CBarPadderNiff(CGPReader& walker) : walker_(walker) {}

 protected:
  void PadPiece(const BeatClock& clock, const CBeatCounter& length, int voice, int aux) override;
  void PadWholeBar(const BeatClock& clock, const CBeatCounter& length, int voice, int aux) override;

 private:
  CGPReader& walker_;
};
