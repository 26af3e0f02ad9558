// Spanning symbols while a staff is walked: beams, tuplets, slurs, ties and hairpins.
//
// Each open symbol is a `CNiffSymbolState` in the walker's `CNiffSymbolList`. The walker posts
// `CNiffEvent`s to the list (a new item begins, a bar ends, a stem, note head or rest is read);
// each state counts the nodes (notes) it covers and answers keep or close. A closed state leaves
// the list at once and tells its handler. Look-ahead passes attach their own handler to learn
// when a state closes, how many nodes it took or how much time it covered.
//
// The chunks a state writes into a NIFF file at each node belong to the NIFF writer; the read
// side here is what every walker needs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "score/objects/item_decoders.h"
#include "score/theory/beat_counter.h"

class CNiffSymbolState;

// ---- Handlers -----------------------------------------------------------------------------------

class CNiffSymbolEventHandler {
 public:
  virtual ~CNiffSymbolEventHandler() = default;
  virtual void OnClosed() { closed_ = true; }
  virtual void OnNode() {}
  virtual void OnElapsed(const CBeatCounter& elapsed) {}
  bool IsClosed() const { return closed_; }

 protected:
  bool closed_ = false;
};

// Keeps the time that passed until its state closed (the last value reported).
class CNiffSymbolMeasure : public CNiffSymbolEventHandler {
 public:
  void OnElapsed(const CBeatCounter& elapsed) override { measured_ = elapsed; }
  const CBeatCounter& Measured() const { return measured_; }

 private:
  CBeatCounter measured_;
};

// Counts the nodes its state passes while it is open.
class CNiffNodeCounter : public CNiffSymbolEventHandler {
 public:
  void OnNode() override {
    if (!closed_) ++count_;
  }
  int Count() const { return count_; }

 private:
  int count_ = 0;
};

// ---- Events -------------------------------------------------------------------------------------

class CNiffEvent {
 public:
  virtual ~CNiffEvent() = default;
  // Keep (true) or close (false).
  virtual bool Dispatch(CNiffSymbolState& state) { return Deliver(state); }
  virtual int GetVoice() const { return -1; }

 protected:
  virtual bool Deliver(CNiffSymbolState& state) = 0;
};

class CNiffEventPreReadNewBlock : public CNiffEvent {
 protected:
  bool Deliver(CNiffSymbolState& state) override;
};

class CNiffEventOnEndOfBar : public CNiffEvent {
 protected:
  bool Deliver(CNiffSymbolState& state) override;
};

// An event of one voice: only states that accept the voice see it.
class CNiffEventOnSpecificVoice : public CNiffEvent {
 public:
  explicit CNiffEventOnSpecificVoice(int voice) : voice_(voice < 0 ? 0 : voice) {}
  bool Dispatch(CNiffSymbolState& state) override;
  int GetVoice() const override { return voice_; }

 private:
  int voice_;
};

class CNiffEventOnReadStem : public CNiffEventOnSpecificVoice {
 public:
  CNiffEventOnReadStem(int voice, bool beamedChord, bool startsGroup, int groupCount,
                       const CBeatCounter& length, bool graceChord)
      : CNiffEventOnSpecificVoice(voice),
        beamed(beamedChord),
        groupStart(startsGroup),
        beamCount(groupCount),
        duration(length),
        grace(graceChord) {}
  bool beamed;
  bool groupStart;
  int beamCount;
  CBeatCounter duration;  // 0 for a grace chord
  bool grace;

 protected:
  bool Deliver(CNiffSymbolState& state) override;
};

class CNiffEventOnReadNotehead : public CNiffEventOnSpecificVoice {
 public:
  CNiffEventOnReadNotehead(int voice, int headPosition, int positionOrString, bool smallNote, bool graceNote)
      : CNiffEventOnSpecificVoice(voice),
        position(headPosition),
        place(positionOrString),
        small(smallNote),
        grace(graceNote) {}
  int position;
  int place;  // the position, or the string of a TAB head
  bool small;
  bool grace;

 protected:
  bool Deliver(CNiffSymbolState& state) override;
};

class CNiffEventOnReadRest : public CNiffEventOnSpecificVoice {
 public:
  CNiffEventOnReadRest(int voice, const CBeatCounter& length)
      : CNiffEventOnSpecificVoice(voice), duration(length) {}
  CBeatCounter duration;

 protected:
  bool Deliver(CNiffSymbolState& state) override;
};

// ---- States -------------------------------------------------------------------------------------

enum class SymbolKind : int { kBeam = 0, kTuplet = 1, kSlur = 2, kTie = 3, kHairpin = 4 };

class CNiffSymbolState {
 public:
  explicit CNiffSymbolState(int nodeTotal);
  CNiffSymbolState(const CNiffSymbolState& other);
  CNiffSymbolState& operator=(const CNiffSymbolState&) = delete;
  // Tells the handler that the state closed.
  virtual ~CNiffSymbolState();

  // A heap copy with ID, total and count; it reports to its own default handler.
  virtual std::unique_ptr<CNiffSymbolState> Clone() const = 0;
  virtual int GetVoice() const { return -1; }
  virtual bool AcceptsVoice(int voice) const { return voice == GetVoice(); }
  virtual SymbolKind GetKind() const = 0;
  virtual bool OnPreReadNewBlock() { return true; }
  virtual bool OnEndOfBar() { return true; }
  virtual bool OnReadStem(const CNiffEventOnReadStem& event) { return true; }
  virtual bool OnReadNotehead(const CNiffEventOnReadNotehead& event) { return true; }
  virtual bool OnReadRest(const CNiffEventOnReadRest& event) { return true; }
  // One node passed: the handler hears of it; true while the state is not complete.
  virtual bool Advance();
  virtual bool IsComplete() const { return nodeCount_ >= nodeTotal_; }

  void AttachHandler(CNiffSymbolEventHandler* handler) {
    handler_ = handler != nullptr ? handler : &ownHandler_;
  }
  CNiffSymbolEventHandler* Handler() const { return handler_; }
  int32_t Id() const { return id_; }
  void SetId(int32_t id) { id_ = id; }
  int NodeTotal() const { return nodeTotal_; }
  int NodeCount() const { return nodeCount_; }

 private:
  int32_t id_ = 0;
  uint8_t nodeTotal_;
  uint8_t nodeCount_ = 0;
  CNiffSymbolEventHandler ownHandler_;
  CNiffSymbolEventHandler* handler_;
};

class CNiffSymbolStateBeam : public CNiffSymbolState {
 public:
  // Throws 1/1 for fewer than two chords.
  CNiffSymbolStateBeam(int voice, int chordCount);
  std::unique_ptr<CNiffSymbolState> Clone() const override;
  int GetVoice() const override { return voice_; }
  SymbolKind GetKind() const override { return SymbolKind::kBeam; }
  bool OnReadStem(const CNiffEventOnReadStem& event) override;

 private:
  int voice_;
};

class CNiffSymbolStateTuplet : public CNiffSymbolState {
 public:
  explicit CNiffSymbolStateTuplet(const TupletRecord& tuplet);
  std::unique_ptr<CNiffSymbolState> Clone() const override;
  int GetVoice() const override { return tuplet_.voice; }
  SymbolKind GetKind() const override { return SymbolKind::kTuplet; }
  bool OnPreReadNewBlock() override;
  bool OnEndOfBar() override { return false; }  // a tuplet ends at a barline
  bool OnReadStem(const CNiffEventOnReadStem& event) override;
  bool OnReadRest(const CNiffEventOnReadRest& event) override;
  const TupletRecord& Tuplet() const { return tuplet_; }
  const CBeatCounter& Factor() const { return factor_; }
  const CBeatCounter& RemainingSpan() const { return remaining_; }
  // A stem or rest read since the last new block gave it time still to take (its node).
  bool HasPendingTime() const { return pending_.IsNonZero(); }

 private:
  void Take(const CBeatCounter& duration);
  TupletRecord tuplet_;
  CBeatCounter factor_;
  CBeatCounter remaining_;
  CBeatCounter pending_;
};

// Slurs and hairpins: two nodes, the first and the last event of the length they cover.
class CNiffSymbolStateSpan : public CNiffSymbolState {
 public:
  explicit CNiffSymbolStateSpan(const CBeatCounter& length);
  bool OnPreReadNewBlock() override;
  bool OnReadStem(const CNiffEventOnReadStem& event) override;
  bool OnReadRest(const CNiffEventOnReadRest& event) override;
  bool NodeFlag() const { return nodeFlag_; }

 private:
  void Take(const CBeatCounter& duration);
  CBeatCounter length_;
  CBeatCounter remaining_;
  bool nodeFlag_ = false;
};

class CNiffSymbolStateSlur : public CNiffSymbolStateSpan {
 public:
  explicit CNiffSymbolStateSlur(const SlurRecord& slur) : CNiffSymbolStateSpan(slur.length), slur_(slur) {}
  std::unique_ptr<CNiffSymbolState> Clone() const override;
  int GetVoice() const override { return slur_.voice; }
  SymbolKind GetKind() const override { return SymbolKind::kSlur; }

 private:
  SlurRecord slur_;
};

class CNiffSymbolStateHairpin : public CNiffSymbolStateSpan {
 public:
  // The hairpin's length (a whole note for every hairpin item) and kind (2 crescendo,
  // 1 diminuendo).
  CNiffSymbolStateHairpin(const CBeatCounter& length, int kind) : CNiffSymbolStateSpan(length), kind_(kind) {}
  std::unique_ptr<CNiffSymbolState> Clone() const override;
  int GetVoice() const override { return 0; }
  SymbolKind GetKind() const override { return SymbolKind::kHairpin; }
  int Kind() const { return kind_; }

 private:
  int kind_;
};

class CNiffSymbolStateTie : public CNiffSymbolState {
 public:
  CNiffSymbolStateTie(int voice, int position);
  std::unique_ptr<CNiffSymbolState> Clone() const override;
  int GetVoice() const override { return voice_; }
  bool AcceptsVoice(int voice) const override { return voice == -1 || voice_ == -1 || voice == voice_; }
  SymbolKind GetKind() const override { return SymbolKind::kTie; }
  bool OnPreReadNewBlock() override;
  bool OnReadStem(const CNiffEventOnReadStem& event) override;
  bool OnReadNotehead(const CNiffEventOnReadNotehead& event) override;
  bool OnReadRest(const CNiffEventOnReadRest& event) override { return false; }
  int GetPosition() const { return position_; }
  bool Tied() const { return tied_; }

 private:
  int voice_;
  int position_;
  uint8_t stemCounter_ = 0;
  bool tied_ = false;
};

// ---- The pending list ---------------------------------------------------------------------------

// The open states of a walk, in insertion order, with one ID counter per kind (IDs of a kind are
// unique over the list's life; emptying the list keeps the counters).
class CNiffSymbolList {
 public:
  CNiffSymbolList() = default;
  CNiffSymbolList(const CNiffSymbolList& other) { *this = other; }
  // Deep copy: every state cloned (reporting to its own handler); counters copied.
  CNiffSymbolList& operator=(const CNiffSymbolList& other);

  // Takes the state, gives it the next ID of its kind; returns it.
  CNiffSymbolState* Add(std::unique_ptr<CNiffSymbolState> state);
  // Offers the event to every state in insertion order; closed states leave at once.
  void Post(CNiffEvent& event);
  void Clear() { states_.clear(); }
  size_t Count() const { return states_.size(); }
  CNiffSymbolState* At(size_t index) const { return states_[index].get(); }
  // The open tuplet of `voice` (the last one added), or null.
  const CNiffSymbolStateTuplet* OpenTuplet(int voice) const;

 private:
  std::vector<std::unique_ptr<CNiffSymbolState>> states_;
  int32_t nextId_[5] = {0, 0, 0, 0, 0};
};
