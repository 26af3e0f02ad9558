// The look-ahead walkers: beam group counts, whether a beam continues, the next note, and how
// far a slur or tuplet reaches; the table through which the item decoders ask them.
#include "score/walk/look_ahead.h"

#include <memory>

// Each entry builds a walker on the stack from the caller, runs it once and returns its answer, so
// the caller's own walk and open symbols stay as they were. The decoders reach the walkers through
// this table.
const ItemLookAheads g_ItemLookAheads = {
    [](const CGPReader& caller, int position) { return CGPReaderTie(caller, position).Run(); },
    [](const CGPReader& caller, int voice) { return CGPReaderBeam(caller).CountGroup(voice); },
    [](const CGPReader& caller) { return CGPReaderTuplet(caller).Run(); },
    [](const CGPReader& caller) { return CGPReaderSlur(caller).Run(); },
};

// ---- Beam group ---------------------------------------------------------------------------------

CGPReaderBeam::CGPReaderBeam(const CGPReader& caller) : item_(caller.GetPosition()) { TakeStateOf(caller); }

// The walk begins with the caller's item itself, so the group's first chord is counted too. Chords
// flagged start, continue, continue, start give 3: the fourth opens another group and stops the
// walk.
int CGPReaderBeam::CountGroup(int voice) {
  voice_ = voice;
  count_ = 0;
  SetStaff(item_, StaffNumber(), StreamEnd());
  ReadItems();
  return count_;
}

// A group doesn't reach past its bar, so the count ends at the first bar line.
void CGPReaderBeam::OnBarline(int kind) {
  CGPReader::OnBarline(kind);
  SetStop(true);
}

void CGPReaderBeam::OnChordStart(const ChordRecord& chord) {
  CGPReader::OnChordStart(chord);
  // Grace chords and other voices may stand between the chords of a group; they neither count nor
  // end it.
  if (chord.header.grace || chord.header.voice != voice_) return;
  if (chord.beam.beamed && (count_ == 0 || !chord.beam.groupStart)) {
    ++count_;
  } else {
    SetStop(true);
  }
}

// ---- Next beam ----------------------------------------------------------------------------------

CGPReaderNextBeam::CGPReaderNextBeam(const CGPReader& caller) : item_(caller.GetPosition()) {
  TakeStateOf(caller);
}

bool CGPReaderNextBeam::ContinuesBeam(int voice) {
  voice_ = voice;
  continues_ = false;
  SetStaff(item_, StaffNumber(), StreamEnd());
  // Skips the caller's item, since the question is about the chord after it. If the walk ends
  // before the voice has another chord, the answer stays false.
  ReadItems(1);
  return continues_;
}

void CGPReaderNextBeam::OnChordStart(const ChordRecord& chord) {
  CGPReader::OnChordStart(chord);
  if (chord.header.voice != voice_) return;
  continues_ = chord.beam.beamed && !chord.beam.groupStart;
  SetStop(true);
}

// ---- Next note ----------------------------------------------------------------------------------

CGPReaderNextNote::CGPReaderNextNote(const CGPReader& caller) : item_(caller.GetPosition()) {
  TakeStateOf(caller);
}

CBeatCounter CGPReaderNextNote::Run() {
  SetStaff(item_, StaffNumber(), StreamEnd());
  ReadItems();
  return duration_;
}

// Takes the first chord of whatever voice, the caller's item included. With no chord before the
// walk ends, the duration stays zero and the voice -1.
void CGPReaderNextNote::OnChordStart(const ChordRecord& chord) {
  CGPReader::OnChordStart(chord);
  duration_ = chord.header.duration;
  voice_ = chord.header.voice;
  SetStop(true);
}

// ---- Read-ahead passes --------------------------------------------------------------------------

CGPReaderReadAhead::CGPReaderReadAhead(const CGPReader& caller) : item_(caller.GetPosition()) {
  TakeStateOf(caller);
}

void CGPReaderReadAhead::PostEvent(CNiffEvent& event) {
  // The base delivers the event first, so the handler has already seen it when it is asked whether
  // the symbol closed.
  CGPReader::PostEvent(event);
  if (attached_ && GetHandler().IsClosed()) SetStop(true);
}

void CGPReaderReadAhead::AttachHandler(CNiffSymbolState& state) {
  // Symbols opened later in the pass join the open list but are not followed.
  if (attached_) return;
  state.AttachHandler(&GetHandler());
  attached_ = true;
}

CBeatCounter CGPReaderSlur::Run() {
  SetStaff(item_, StaffNumber(), StreamEnd());
  ReadItems();
  return measure_.Measured();
}

// The base ignores slurs; this pass opens a state for each. The list owns the state, and the
// returned pointer serves to attach the handler.
void CGPReaderSlur::AddSlurState(const SlurRecord& slur) {
  CNiffSymbolState* state = Pending().Add(std::make_unique<CNiffSymbolStateSlur>(slur));
  AttachHandler(*state);
}

int CGPReaderTuplet::Run() {
  SetStaff(item_, StaffNumber(), StreamEnd());
  ReadItems();
  return counter_.Count();
}

void CGPReaderTuplet::AddTupletState(const TupletRecord& tuplet) {
  CNiffSymbolState* state = Pending().Add(std::make_unique<CNiffSymbolStateTuplet>(tuplet));
  AttachHandler(*state);
}
