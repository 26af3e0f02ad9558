// Look-ahead passes: small walkers that answer one question about what follows an item, by
// walking on from it with a copy of the caller's state and stopping as soon as the answer is
// known. Each is made on the stack for one question; nothing survives it but the answer.
#pragma once

#include "score/walk/score_walker.h"
#include "score/walk/symbol_states.h"

// The number of chords of the beam group that starts at the caller's item.
class CGPReaderBeam : public CGPReader {
 public:
  explicit CGPReaderBeam(const CGPReader& caller);
  int CountGroup(int voice);
  void OnBarline(int kind) override;
  void OnChordStart(const ChordRecord& chord) override;

 private:
  const uint8_t* item_;
  int count_ = 0;
  int voice_ = 0;
};

// Whether the next chord of a voice after the caller's item continues its beam.
class CGPReaderNextBeam : public CGPReader {
 public:
  explicit CGPReaderNextBeam(const CGPReader& caller);
  bool ContinuesBeam(int voice);
  void OnChordStart(const ChordRecord& chord) override;

 private:
  const uint8_t* item_;
  int voice_ = 0;
  bool continues_ = false;
};

// The written duration (0 for a grace chord) and voice of the first chord from the caller's
// item on.
class CGPReaderNextNote : public CGPReader {
 public:
  explicit CGPReaderNextNote(const CGPReader& caller);
  CBeatCounter Run();
  int Voice() const { return voice_; }
  void OnChordStart(const ChordRecord& chord) override;

 private:
  const uint8_t* item_;
  CBeatCounter duration_;
  int voice_ = -1;
};

// Whether a head at `position` is tied onward. Every head asked about counts as tied, so no walk
// is made.
class CGPReaderTie {
 public:
  CGPReaderTie(const CGPReader& caller, int position) {}
  bool Run() const { return true; }
};

// A pass that follows the first spanning symbol it opens with its own handler and stops when
// the handler learns that the symbol closed.
class CGPReaderReadAhead : public CGPReader {
 public:
  void PostEvent(CNiffEvent& event) override;
  // Attaches the pass's handler to `state`, once per pass.
  virtual void AttachHandler(CNiffSymbolState& state);
  virtual CNiffSymbolEventHandler& GetHandler() = 0;

 protected:
  explicit CGPReaderReadAhead(const CGPReader& caller);
  const uint8_t* item_;

 private:
  bool attached_ = false;
};

// The time the slur that starts at the caller's item covers.
class CGPReaderSlur : public CGPReaderReadAhead {
 public:
  explicit CGPReaderSlur(const CGPReader& caller) : CGPReaderReadAhead(caller) {}
  ~CGPReaderSlur() override { Pending().Clear(); }
  CBeatCounter Run();
  void OnSlur(const SlurRecord& slur) override { AddSlurState(slur); }
  void AddSlurState(const SlurRecord& slur) override;
  void ReadSlur(const uint8_t* item) override { OnSlur(DecodeSlur(item)); }
  CNiffSymbolEventHandler& GetHandler() override { return measure_; }

 private:
  CNiffSymbolMeasure measure_;
};

// The number of notes the tuplet that starts at the caller's item covers.
class CGPReaderTuplet : public CGPReaderReadAhead {
 public:
  explicit CGPReaderTuplet(const CGPReader& caller) : CGPReaderReadAhead(caller) {}
  ~CGPReaderTuplet() override { Pending().Clear(); }
  int Run();
  void AddTupletState(const TupletRecord& tuplet) override;
  CNiffSymbolEventHandler& GetHandler() override { return counter_; }

 private:
  CNiffNodeCounter counter_;
};
