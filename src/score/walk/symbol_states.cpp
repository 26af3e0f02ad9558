// Event delivery to the open spanning symbols of a walk, and the symbol states that count
// their nodes and close themselves.
#include "score/walk/symbol_states.h"

#include "score/walk/niff_writer_error.h"

// ---- Events -------------------------------------------------------------------------------------

bool CNiffEventPreReadNewBlock::Deliver(CNiffSymbolState& state) { return state.OnPreReadNewBlock(); }
bool CNiffEventOnEndOfBar::Deliver(CNiffSymbolState& state) { return state.OnEndOfBar(); }
// A state that does not accept the voice answers keep, so events of other voices can never close
// it.
bool CNiffEventOnSpecificVoice::Dispatch(CNiffSymbolState& state) {
  return state.AcceptsVoice(voice_) ? Deliver(state) : true;
}
bool CNiffEventOnReadStem::Deliver(CNiffSymbolState& state) { return state.OnReadStem(*this); }
bool CNiffEventOnReadNotehead::Deliver(CNiffSymbolState& state) { return state.OnReadNotehead(*this); }
bool CNiffEventOnReadRest::Deliver(CNiffSymbolState& state) { return state.OnReadRest(*this); }

// ---- Base state ---------------------------------------------------------------------------------

CNiffSymbolState::CNiffSymbolState(int nodeTotal)
    : nodeTotal_(static_cast<uint8_t>(nodeTotal)), handler_(&ownHandler_) {
  // Tests the int and not the stored byte, because 256 would already have wrapped to 0 there.
  NiffAssert(nodeTotal > 0 && nodeTotal <= 255);
}

// The handler pointer must be set anew: copied as it is, it would point into the other state or at
// a handler attached to it.
CNiffSymbolState::CNiffSymbolState(const CNiffSymbolState& other)
    : id_(other.id_), nodeTotal_(other.nodeTotal_), nodeCount_(other.nodeCount_), handler_(&ownHandler_) {}

// Runs however the state goes, also when the list is cleared, so an attached handler must outlive
// its state.
CNiffSymbolState::~CNiffSymbolState() { handler_->OnClosed(); }

// The handler hears of the node before the count rises, so NodeCount() is still the node's index
// from 0. With a total of 2, the first call returns true and the second false; a further call
// fails the assertion.
bool CNiffSymbolState::Advance() {
  NiffAssert(!IsComplete());
  handler_->OnNode();
  ++nodeCount_;
  return !IsComplete();
}

// ---- Beam ---------------------------------------------------------------------------------------

namespace {

// Called while the base is being initialised, so a group of one chord fails with 1/1; the base's
// own check would accept it.
int CheckedBeamCount(int chordCount) {
  NiffAssert(chordCount > 1, CNiffWriterError(1, 1));
  return chordCount;
}

}  // namespace

CNiffSymbolStateBeam::CNiffSymbolStateBeam(int voice, int chordCount)
    : CNiffSymbolState(CheckedBeamCount(chordCount)), voice_(voice) {}

std::unique_ptr<CNiffSymbolState> CNiffSymbolStateBeam::Clone() const {
  return std::make_unique<CNiffSymbolStateBeam>(*this);
}

bool CNiffSymbolStateBeam::OnReadStem(const CNiffEventOnReadStem& event) {
  if (event.grace) return true;
  NiffAssert(NodeTotal() - NodeCount() - 1 >= 0);
  const bool open = Advance();
  // Checked only while more chords are due; the chord that completes the group closes the beam
  // whatever its flag says.
  if (open) NiffAssert(event.beamed);
  return open;
}

// ---- Tuplet -------------------------------------------------------------------------------------

CNiffSymbolStateTuplet::CNiffSymbolStateTuplet(const TupletRecord& tuplet)
    : CNiffSymbolState(tuplet.noteCount),
      tuplet_(tuplet),
      factor_(tuplet.Factor()),
      remaining_(tuplet.span) {}

std::unique_ptr<CNiffSymbolState> CNiffSymbolStateTuplet::Clone() const {
  return std::make_unique<CNiffSymbolStateTuplet>(*this);
}

void CNiffSymbolStateTuplet::Take(const CBeatCounter& duration) {
  // Grace chords have zero duration and leave the pending time alone.
  if (duration.IsNonZero()) pending_ = duration * factor_;
}

bool CNiffSymbolStateTuplet::OnReadStem(const CNiffEventOnReadStem& event) {
  Take(event.duration);
  return true;
}

bool CNiffSymbolStateTuplet::OnReadRest(const CNiffEventOnReadRest& event) {
  Take(event.duration);
  return true;
}

// Time decides when the tuplet closes, not the node count. With a span of 1/4 and a factor of 2/3,
// a quarter takes 1/6 and an eighth the last 1/12, so it closes after two nodes even if noteCount
// is 3.
bool CNiffSymbolStateTuplet::OnPreReadNewBlock() {
  if (!pending_.IsNonZero()) return true;
  remaining_ = remaining_ - pending_;
  const bool keep = remaining_ > CBeatCounter();
  // The result is ignored, but the call still counts the node and tells the handler.
  Advance();
  pending_ = CBeatCounter();
  return keep;
}

// ---- Slur and hairpin ---------------------------------------------------------------------------

CNiffSymbolStateSpan::CNiffSymbolStateSpan(const CBeatCounter& length)
    : CNiffSymbolState(2), length_(length), remaining_(length) {}

void CNiffSymbolStateSpan::Take(const CBeatCounter& duration) {
  if (!duration.IsNonZero()) return;
  if (remaining_ == length_) nodeFlag_ = true;  // the first node
  remaining_ = remaining_ - duration;
  // An event that runs past the end is not reported, so a measuring handler keeps the last time
  // that fitted: with length 1/2, a 1/4 and then a 1/2 leave it at 1/4.
  if (remaining_ >= CBeatCounter()) Handler()->OnElapsed(length_ - remaining_);
  if (remaining_ <= CBeatCounter()) nodeFlag_ = true;  // the last node
}

bool CNiffSymbolStateSpan::OnReadStem(const CNiffEventOnReadStem& event) {
  Take(event.duration);
  return true;
}

bool CNiffSymbolStateSpan::OnReadRest(const CNiffEventOnReadRest& event) {
  Take(event.duration);
  return true;
}

// Nodes are counted when the next item begins, after the flagged event is fully read. For a length
// of 3/4 over three quarters, the first and third set the flag, and the block after the third
// closes the span.
bool CNiffSymbolStateSpan::OnPreReadNewBlock() {
  if (!nodeFlag_) return true;
  nodeFlag_ = false;
  return Advance();
}

std::unique_ptr<CNiffSymbolState> CNiffSymbolStateSlur::Clone() const {
  return std::make_unique<CNiffSymbolStateSlur>(*this);
}

std::unique_ptr<CNiffSymbolState> CNiffSymbolStateHairpin::Clone() const {
  return std::make_unique<CNiffSymbolStateHairpin>(*this);
}

// ---- Tie ----------------------------------------------------------------------------------------

CNiffSymbolStateTie::CNiffSymbolStateTie(int voice, int position)
    : CNiffSymbolState(2), voice_(voice), position_(position) {}

std::unique_ptr<CNiffSymbolState> CNiffSymbolStateTie::Clone() const {
  return std::make_unique<CNiffSymbolStateTie>(*this);
}

bool CNiffSymbolStateTie::OnReadStem(const CNiffEventOnReadStem& event) {
  // A second stem closes the tie whether or not a head matched.
  if (stemCounter_ > 0) return false;
  stemCounter_ = 1;  // the first chord after the tie's own chord
  return true;
}

bool CNiffSymbolStateTie::OnReadNotehead(const CNiffEventOnReadNotehead& event) {
  // Compares place, so TAB heads match by string; grace heads never match.
  if (event.place == position_ && !event.grace) tied_ = true;
  return true;
}

bool CNiffSymbolStateTie::OnPreReadNewBlock() {
  if (!tied_) return true;
  tied_ = false;
  return Advance();
}

// ---- List ---------------------------------------------------------------------------------------

CNiffSymbolList& CNiffSymbolList::operator=(const CNiffSymbolList& other) {
  // Without this test, self-assignment would destroy the states it is about to clone.
  if (this == &other) return *this;
  states_.clear();
  states_.reserve(other.states_.size());
  for (const auto& state : other.states_) states_.push_back(state->Clone());
  // Clones keep their IDs, so the counters must come along or new states would repeat them.
  for (int k = 0; k < 5; ++k) nextId_[k] = other.nextId_[k];
  return *this;
}

CNiffSymbolState* CNiffSymbolList::Add(std::unique_ptr<CNiffSymbolState> state) {
  const int kind = static_cast<int>(state->GetKind());
  state->SetId(nextId_[kind]++);
  states_.push_back(std::move(state));
  // The pointer survives growth of the vector, since each state has its own heap allocation, but
  // not the closing of the state.
  return states_.back().get();
}

void CNiffSymbolList::Post(CNiffEvent& event) {
  for (size_t i = 0; i < states_.size();) {
    if (event.Dispatch(*states_[i])) {
      ++i;
    } else {
      // The index stays put because the next state slides into this slot: if the second of three
      // closes, the third is visited next at index 1.
      states_.erase(states_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

const CNiffSymbolStateTuplet* CNiffSymbolList::OpenTuplet(int voice) const {
  // Counts down with the test before the decrement, so the unsigned index stops at 0 and an empty
  // list is skipped.
  for (size_t i = states_.size(); i-- > 0;) {
    if (states_[i]->GetKind() == SymbolKind::kTuplet && states_[i]->GetVoice() == voice)
      return static_cast<const CNiffSymbolStateTuplet*>(states_[i].get());
  }
  return nullptr;
}
