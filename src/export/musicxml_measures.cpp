// The part writer's walk of a staff: measures, prints, barlines with repeats and endings,
// padding to the longest staff of each system, and the reader callbacks that collect what the
// next note takes.

#include <cstdlib>

#include "export/musicxml_part_writer.h"
#include "score/score_globals.h"

namespace musicxml_export_internal {

// ReadItems drives the walk, and the callbacks below open and close measures as bar lines, chords
// and rests arrive. No bar line precedes the first bar, so its ending is looked for here; a last
// bar still open when the stream ends is closed as kind 0. The final CloseMeasure does nothing
// unless the fallback above it opened a measure.
void PartWriter::Write(const CBarIndex& index) {
  StartAtStaff(index, staff_);
  const StaffStream& stream = Document().staves[staff_];
  if (stream.length > 0) ScanEnding(stream.bytes, true);
  ReadItems(0);
  if (IsBarOpen()) OnBarline(0);
  if (!part_.barsThroughSystem.empty()) PadMeasures(part_.barsThroughSystem.back());
  if (measures_ == 0) {
    // A part needs one measure: an empty staff shows one bar of rest.
    OpenMeasure();
    FlushAttributes();
    WriteRestNote(Beat().timeSig, -1, 0, 0);
  }
  CloseMeasure(0);
}

// barsThroughSystem holds running totals: with totals 4 and 9, a staff that has three bars in the
// first system gets one bar of rest before its second system begins. Key, time and clef are forced
// again only when another system follows.
void PartWriter::OnSystemEnd() {
  if (system_ < part_.barsThroughSystem.size()) PadMeasures(part_.barsThroughSystem[system_]);
  ++system_;
  newSystem_ = system_ < part_.barsThroughSystem.size();
  if (newSystem_) keyForced_ = timeForced_ = clefForced_ = true;
}

void PartWriter::OnOrnament(int code) {
  constexpr int kOrnamentCodes[5] = {7, 2, 1, 5, 6};
  ornament_ = code >= 0 && code < 5 ? kOrnamentCodes[code] : 0;
}

// A record is ignored while its voice still has a tuplet waiting or running. A ratio of 3 over 8
// leaves 3/8 of written value to use up, with count 3 and unit denominator 8. The slot stays
// pending until WriteTuplet marks its first note.
void PartWriter::OnTuplet(const TupletRecord& tuplet) {
  CGPReader::OnTuplet(tuplet);
  TupletSlot& slot = tuplets_[tuplet.voice & 3];
  if (slot.open || slot.pending) return;
  slot.pending = true;
  slot.remaining = CBeatCounter(tuplet.ratio.Numerator(), tuplet.ratio.Denominator());
  slot.notes = tuplet.noteCount > 0 ? tuplet.noteCount : tuplet.count;
  slot.count = static_cast<int>(tuplet.ratio.Numerator());
  slot.unitDenominator = tuplet.ratio.Denominator();
  slot.span = tuplet.span;
}

// The slot's index plus one is the number that links the slur's start and stop elements, so a slot
// stays taken until the stop is written. When no slot is free the slur is left out.
void PartWriter::OnSlur(const SlurRecord& slur) {
  for (SlurSlot& slot : slurs_) {
    if (slot.used) continue;
    slot = {true, false, slur.voice & 3, slur.length};
    slurPending_ = true;
    return;
  }
}

void PartWriter::OnHairpin(const CNiffDescriptionHairpin& hairpin) {
  if (!pendingHairpin_.has_value() && std::abs(hairpin.Codes().startX) < 256 * 5) pendingHairpin_ = hairpin;
}

void PartWriter::OnText(CNiffDescriptionText& text) {
  // Texts at the start of a bar, before its first note, go with that note.
  if (!sinceEvent_ && text.Item() != nullptr) leading_.push_back(text.Item());
}

void PartWriter::OnChordSymbol(const uint8_t* item) {
  if (!sinceEvent_) leading_.push_back(item);
}

void PartWriter::OnBarline(int kind) {
  CGPReader::OnBarline(kind);
  sinceEvent_ = false;
  // A bar without any event has not been opened yet; it still has to count as a measure.
  if (measures_ == 0 || !measureOpen_) OpenMeasure();
  CloseMeasure(kind);
  // CloseMeasure stores the bar's end from written_, so the cursor may go back to zero only after
  // it.
  written_ = CBeatCounter();
  ResetAccidentals();
  if (GetPosition() != nullptr && StreamEnd() != nullptr && GetPosition() < StreamEnd())
    ScanEnding(GetPosition(), false);
}

// Lengths are fractions of a whole note: with 2 divisions a quarter gives 1/4 * 8 = 2 units. A
// length that is not whole in these units is cut towards zero.
int PartWriter::Units(const CBeatCounter& length) const {
  const CBeatCounter units = length * CBeatCounter(4 * static_cast<int64_t>(divisions_), 1);
  return static_cast<int>(units.Numerator() / units.Denominator());
}

// Looks ahead through one bar for its ending text, so that OpenMeasure can write the start on the
// left barline. The first one found wins, and none is taken while endingNumber_ still names a
// running ending. At the stream's start the first item is visited separately, since the scan
// covers only what follows it.
void PartWriter::ScanEnding(const uint8_t* item, bool atStart) {
  const uint8_t* end = StreamEnd();
  if (end == nullptr) return;
  auto visit = [&](const uint8_t* at) {
    if (ScoreObjectKindOf(at[0]) == ScoreObjectKind::kText && GetTextKind(at) == 12 && endingNumber_ == 0) {
      const RepeatEnding ending = DecodeRepeatEnding(at);
      endingNumber_ = ending.number;
      endingBars_ = ending.barSpan > 0 ? ending.barSpan : 1;
      endingDue_ = true;
    }
  };
  auto isBar = [](const uint8_t* at) { return IsBarLineObject(at[0]) || IsLayoutMark(at[0]); };
  if (atStart && !isBar(item)) visit(item);
  if (atStart && isBar(item)) return;
  ScanAfter(item, end, Document().streamVersion, isBar, visit);
}

void PartWriter::PadMeasures(int bars) {
  while (measures_ < bars) {
    OpenMeasure();
    FlushAttributes();
    WriteRestNote(Beat().timeSig, -1, 0, -1);  // a measure rest: a bar the staff has no voice in
    CloseMeasure(0);
  }
  written_ = CBeatCounter();
}

// The span records output offsets around the measure and its body; body is taken after the print
// and left barline, so both lie outside it. The repeat and ending flags were left by the previous
// CloseMeasure and ScanEnding and are used up here.
void PartWriter::OpenMeasure() {
  ++measures_;
  span_ = MeasureSpan{};
  span_.open = xml_.Written();
  xml_.StartElement("measure", {{"number", measures_}});
  measureOpen_ = true;
  WritePrint();
  if (leftRepeat_ != kNoLeftRepeat || endingDue_) {
    xml_.StartElement("barline", {{"location", "left"}});
    if (leftRepeat_ == kLeftRepeatStyled) xml_.TextElement("bar-style", Ascii("heavy-light"));
    if (endingDue_) {
      xml_.EmptyElement("ending", {{"type", "start"}, {"number", endingNumber_}});
      endingDue_ = false;
      endingOpen_ = true;
    }
    if (leftRepeat_ != kNoLeftRepeat) xml_.EmptyElement("repeat", {{"direction", "forward"}});
    xml_.EndElement("barline");
    leftRepeat_ = kNoLeftRepeat;
  }
  span_.body = xml_.Written();
}

void PartWriter::WritePrint() {
  if (codaGap_) {
    if (newSystem_) {
      xml_.StartElement("print", {{"new-system", "yes"}});
    } else {
      xml_.StartElement("print");
    }
    xml_.StartElement("measure-layout");
    xml_.IntElement("measure-distance", Tenths(Document(), kCodaGapLength));
    xml_.EndElement("measure-layout");
    xml_.EndElement("print");
  } else if (newSystem_) {
    xml_.MarkerElement("print", {{"new-system", "yes"}});
  }
  newSystem_ = false;
  codaGap_ = false;
}

void PartWriter::CloseMeasure(int kind) {
  if (!measureOpen_) return;
  span_.bodyEnd = xml_.Written();
  span_.endDivisions = Units(written_);
  const char* style = nullptr;
  switch (kind) {
    case 1:
    case 6:
    case 8:
      style = "light-light";
      break;
    case 2:
      style = "heavy-light";
      break;
    case 3:
    case 5:
    case 7:
      style = "light-heavy";
      break;
    case 4:
      style = "heavy-heavy";
      break;
    default:
      break;
  }
  // A start repeat belongs to the next measure's left side; both repeats end this one and
  // start the next.
  if (kind == 2) {
    style = nullptr;
    leftRepeat_ = kLeftRepeatStyled;
  }
  if (kind == 4) leftRepeat_ = kLeftRepeatPlain;
  const bool backward = kind == 3 || kind == 4;
  // The bar count goes down only while an ending is open: a two-bar ending goes from 2 to 1 at its
  // first bar's close and stops at the second.
  const bool endingEnds = endingOpen_ && --endingBars_ <= 0;
  if (style != nullptr || endingEnds) {
    xml_.StartElement("barline", {{"location", "right"}});
    if (style != nullptr) xml_.TextElement("bar-style", Ascii(style));
    if (endingEnds) {
      xml_.EmptyElement("ending",
                        {{"type", endingNumber_ == 1 ? "stop" : "discontinue"}, {"number", endingNumber_}});
      endingOpen_ = false;
      // Zero lets ScanEnding, which OnBarline calls after this close, pick up the next ending.
      endingNumber_ = 0;
    }
    if (backward) xml_.EmptyElement("repeat", {{"direction", "backward"}});
    xml_.EndElement("barline");
  }
  xml_.EndElement("measure");
  span_.close = xml_.Written();
  spans_.push_back(span_);
  measureOpen_ = false;
}

// written_ is where the file's time cursor stands in the bar. If one voice has filled a 4/4 bar at
// 2 divisions and the next event starts at 0, a backup of 8 is written. Texts follow the move, so
// that they stand at the event's own time.
void PartWriter::BeforeEvent(const CBeatCounter& start, const uint8_t* item) {
  if (!measureOpen_) OpenMeasure();
  // A clef changed inside the bar stands where the event after it starts: the cursor goes there
  // first. Other attributes, and the part's first ones with its divisions, come before any move.
  const bool clefOnly = clefPending_ && divisionsWritten_ && !keyPending_ && !timePending_;
  if (!clefOnly) FlushAttributes();
  if (start != written_) {
    const bool back = start < written_;
    xml_.StartElement(back ? "backup" : "forward");
    xml_.IntElement("duration", Units(back ? written_ - start : start - written_));
    xml_.EndElement(back ? "backup" : "forward");
    written_ = start;
  }
  if (clefOnly) FlushAttributes();
  if (item != nullptr) WriteTextsBeforeNote(item);
  sinceEvent_ = true;
}

}  // namespace musicxml_export_internal
