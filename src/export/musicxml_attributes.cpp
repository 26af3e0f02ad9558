// The attributes of a part: divisions, key, time, clef, TAB tuning and transposition.

#include "export/musicxml_part_writer.h"
#include "score/score_globals.h"
#include "score/walk/niff_writer_error.h"

namespace musicxml_export_internal {

// Only notes the clef as pending; `FlushAttributes` writes it later, so of several clefs in a row
// the last one stands.
void PartWriter::OnClef(int shape, int lineOffset, int octave) {
  CGPReader::OnClef(shape, lineOffset, octave);
  sinceEvent_ = false;
  ClefState clef;
  switch (shape) {
    case kNiffClefG:
      clef.sign = "G";
      break;
    case kNiffClefF:
      clef.sign = "F";
      break;
    case kNiffClefC:
      clef.sign = "C";
      break;
    case kNiffClefTab:
      clef.sign = "TAB";
      break;
    default:
      clef.sign = "percussion";
      break;
  }
  if (clef.sign != "percussion") clef.line = lineOffset / 2 + 1;
  // Indexed by the octave code: 1 is an octave up, 2 an octave down, 3 and 4 two octaves up and
  // down; a code outside the table means no change.
  constexpr int kOctaves[5] = {0, 1, -1, 2, -2};
  clef.octave = octave >= 0 && octave < 5 ? kOctaves[octave] : 0;
  // A repeated clef is dropped only while nothing is pending. Otherwise `clef_` may hold a clef
  // not yet written, and the new one has to replace it.
  if (clef == clef_ && !clefPending_ && !clefForced_) return;
  clefForced_ = false;
  clef_ = clef;
  clefPending_ = true;
}

void PartWriter::OnKey(int code) {
  CGPReader::OnKey(code);
  sinceEvent_ = false;
  // Codes 0 to 7 count sharps, 8 to 14 flats: 10 gives -3, 14 gives -7, and 15 would give -8 and
  // trip the assertion.
  const int fifths = code <= 7 ? code : -(code - 7);
  NiffAssert(fifths >= -7 && fifths <= 7);
  if (fifths == fifths_ && keyWritten_ && !keyForced_) return;
  keyForced_ = false;
  fifths_ = fifths;
  keyPending_ = true;
  // Reached only when the key is taken: a repeat that returns above leaves the accidental state as
  // it was.
  ResetAccidentals();
}

void PartWriter::OnTime(const FileExporting::CTimeSig& signature, uint8_t flag) {
  CGPReader::OnTime(signature, flag);
  sinceEvent_ = false;
  // A signature with a nonzero flag reaches the base reader, which has already had it above, but
  // never `time_`, so it is not printed.
  if (flag != 0) return;
  const uint8_t* item = GetPosition();
  // The symbol bit belongs to a time signature item, so the kind is checked before the bit is
  // read; with no item, or one of another kind, the metre is written as plain numbers.
  const bool symbol = item != nullptr && ScoreObjectKindOf(item[0]) == ScoreObjectKind::kTimeSignature &&
                      (item[1] & 0x20) != 0;
  if (timeWritten_ && signature.SameForm(time_) && symbol == timeSymbol_ && !timeForced_) return;
  timeForced_ = false;
  time_ = signature;
  timeSymbol_ = symbol;
  timePending_ = true;
}

// Writes what the handlers left pending as one attributes element, its children in the order the
// MusicXML DTD fixes: divisions, key, time, staves, part-symbol, clef, staff-details, transpose.
// The first call always writes the element; later ones do so only for a pending key, time or clef.
void PartWriter::FlushAttributes() {
  if (!divisionsWritten_) {
    // Notes need a clef, a key and a time: a stream without them gets the defaults.
    if (clef_.sign.empty()) clef_ = {"G", 2, 0}, clefPending_ = true;
    if (!keyWritten_) keyPending_ = true;
    // A time already taken (a pickup's invisible bar length after it is not) stands.
    if (!timeWritten_ && !timePending_) time_ = Beat().timeSig, timePending_ = true;
  }
  // The lower staves of a part share the divisions, key, time and transposition its first staff
  // writes.
  const bool lowerStaff = part_.staffNumber > 1;
  // Marking both as written as well as not pending keeps a lower staff to its clef: after the
  // first call, only a clef change opens another attributes element there.
  if (lowerStaff) keyPending_ = timePending_ = false, keyWritten_ = timeWritten_ = true;
  if (divisionsWritten_ && !keyPending_ && !timePending_ && !clefPending_) return;
  xml_.StartElement("attributes");
  // Taken before `divisionsWritten_` is set below, since the staves count further down still has
  // to know that this is the first call.
  const bool partStart = !divisionsWritten_;
  if (!divisionsWritten_ && !lowerStaff) xml_.IntElement("divisions", divisions_);
  divisionsWritten_ = true;
  if (keyPending_) {
    xml_.StartElement("key");
    xml_.IntElement("fifths", fifths_);
    xml_.EndElement("key");
    keyPending_ = false;
    keyWritten_ = true;
  }
  if (timePending_) {
    // The symbol counts only for 4/4 and 2/2; a 3/4 that carries the bit gets a plain time
    // element.
    const bool common = timeSymbol_ && time_.Numerator() == 4 && time_.Denominator() == 4;
    const bool cut = timeSymbol_ && time_.Numerator() == 2 && time_.Denominator() == 2;
    if (common || cut) {
      xml_.StartElement("time", {{"symbol", common ? "common" : "cut"}});
    } else {
      xml_.StartElement("time");
    }
    xml_.IntElement("beats", static_cast<int>(time_.Numerator()));
    xml_.IntElement("beat-type", static_cast<int>(time_.Denominator()));
    xml_.EndElement("time");
    timePending_ = false;
    timeWritten_ = true;
  }
  if (partStart && !lowerStaff && part_.partStaves > 1) {
    xml_.IntElement("staves", part_.partStaves);
    xml_.TextElement("part-symbol", u"brace");
  }
  if (clefPending_) {
    xml_.StartElement("clef", {{"number", part_.staffNumber}});
    xml_.TextElement("sign", Ascii(clef_.sign.c_str()));
    if (clef_.line != 0) xml_.IntElement("line", clef_.line);
    if (clef_.octave != 0) xml_.IntElement("clef-octave-change", clef_.octave);
    xml_.EndElement("clef");
    clefPending_ = false;
  }
  const StaffDescriptor& descriptor = Document().descriptors[staff_];
  const bool editorial = descriptor.reducedSize != 0;  // a staff drawn small
  if (!detailsWritten_ && (descriptor.lineCount != 5 || descriptor.tabStaff != 0 || editorial)) {
    if (part_.partStaves > 1) {
      xml_.StartElement("staff-details", {{"number", part_.staffNumber}});
    } else {
      xml_.StartElement("staff-details");
    }
    if (editorial) xml_.TextElement("staff-type", u"editorial");
    if (descriptor.lineCount != 5 || descriptor.tabStaff != 0)
      xml_.IntElement("staff-lines", descriptor.lineCount);
    if (descriptor.tabStaff != 0) WriteTuning(descriptor.lineCount);
    xml_.EndElement("staff-details");
  }
  // Set even when nothing was written: the staff's details are decided once, at the first element,
  // and a later clef change does not bring them up again. `transposeWritten_` works the same way.
  detailsWritten_ = true;
  if (!transposeWritten_ && !lowerStaff && part_.midi.transposition != 0) {
    xml_.StartElement("transpose");
    xml_.IntElement("chromatic", part_.midi.transposition);
    xml_.EndElement("transpose");
  }
  transposeWritten_ = true;
  xml_.EndElement("attributes");
}

// Tunings run from the bottom line up. Six lines take the guitar table, E2 to E4; any other count
// takes the bass table, so four lines give E1 A1 D2 G2 and five add C3. The loop stops at six, the
// length of the tables.
void PartWriter::WriteTuning(int lines) {
  static constexpr char kSteps6[6] = {'E', 'A', 'D', 'G', 'B', 'E'};
  static constexpr int kOctaves6[6] = {2, 2, 3, 3, 3, 4};
  static constexpr char kStepsBass[6] = {'E', 'A', 'D', 'G', 'C', 'F'};
  static constexpr int kOctavesBass[6] = {1, 1, 2, 2, 3, 3};
  for (int line = 1; line <= lines && line <= 6; ++line) {
    xml_.StartElement("staff-tuning", {{"line", line}});
    xml_.CharElement("tuning-step", lines == 6 ? kSteps6[line - 1] : kStepsBass[line - 1]);
    xml_.IntElement("tuning-octave", lines == 6 ? kOctaves6[line - 1] : kOctavesBass[line - 1]);
    xml_.EndElement("staff-tuning");
  }
}

}  // namespace musicxml_export_internal
