// CTransposer: the score walker that transposes one staff's chord symbols, chord diagrams
// and TAB chords by an interval.
#include "score/theory/chord_transposer.h"

#include "score/objects/item_decoders.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/theory/guitar_grids.h"
#include "score/walk/niff_writer_error.h"

namespace {

// The walker hands items out read-only; the transposer rewrites the items of the score
// document's stream it walks, which it owns for the time of the walk.
uint8_t* Writable(const uint8_t* item) { return const_cast<uint8_t*>(item); }

int TransposedKey(int key, const CInterval& interval) {
  CNoteDef note = ChordKeyToNote(key);
  AddInterval(note, interval, true);
  return NoteToChordKey(note);
}

}  // namespace

CTransposer::CTransposer(const CInterval& interval) : interval_(interval) {}

void CTransposer::Run(bool notesElsewhere) {
  notesElsewhere_ = notesElsewhere;
  Reset(TimeSigList());
  ReadItems(0);
}

void CTransposer::OnItemStart() { CGPReader::OnItemStart(); }

void CTransposer::OnClef(int shape, int lineOffset, int octave) {
  CGPReader::OnClef(shape, lineOffset, octave);
}

void CTransposer::OnKey(int code) { CGPReader::OnKey(code); }

void CTransposer::OnChord(const ChordRecord& chord) {
  CGPReader::OnChord(chord);
  const int staff = StaffNumber();
  const StaffDescriptor& descriptor = g_ScoreDocument.descriptors[staff];
  if (!IsPitchedStaff() || descriptor.tabStaff == 0) return;
  // The rewrite may reallocate the stream: keep the walk's places as offsets.
  const StaffStream& stream = g_ScoreDocument.staves[staff];
  NiffAssert(current_ == chord.item && current_ >= stream.bytes && current_ < stream.bytes + stream.length);
  const auto startAt = start_ - stream.bytes;
  const auto currentAt = current_ - stream.bytes;
  TransposeTabChord(Writable(chord.item), interval_, descriptor.lineCount, staff);
  start_ = stream.bytes + startAt;
  current_ = stream.bytes + currentAt;
  end_ = stream.bytes + stream.length;
}

void CTransposer::OnChordSymbol(const uint8_t* item) {
  if (!IsPitchedStaff()) return;
  const ChordSymbolCodes codes = DecodeChordSymbol(item);
  const int root = TransposedKey(codes.root, interval_);
  const int bass = TransposedKey(codes.bass, interval_);
  EncodeChordSymbol(Writable(item), root, codes.type, bass);
}

void CTransposer::OnChordGrid(const uint8_t* item) {
  if (!IsPitchedStaff()) return;
  TransposeChordItemGrid(Writable(item), interval_, StaffNumber());
}
