// The directions of a part: words, dynamics, metronome marks, wedges, pedal, segno and coda.

#include <algorithm>
#include <cmath>

#include "export/musicxml_part_writer.h"
#include "score/playback/playback_dictionary.h"
#include "score/walk/niff_writer_error.h"

namespace musicxml_export_internal {

// Gathers the texts kept in `leading_` and those that follow `item`, then writes the note's
// directions: pedal and segno or coda first, then the wedge that ends, the wedge that starts, and
// last the texts. Lyrics found in `leading_` are set aside in `leadingLyrics_`.
void PartWriter::WriteTextsBeforeNote(const uint8_t* item) {
  std::vector<const uint8_t*> texts;
  for (const uint8_t* text : leading_) {
    (GetTextKind(text) == kLyricTextKind ? leadingLyrics_ : texts).push_back(text);
  }
  leading_.clear();
  ScanAfter(item, StreamEnd(), Document().streamVersion, EndsNoteTexts, [&](const uint8_t* at) {
    if (ScoreObjectKindOf(at[0]) == ScoreObjectKind::kText) texts.push_back(at);
  });
  int segnoCoda = 0;
  for (const uint8_t* text : texts) {
    const int kind = GetTextKind(text);
    // One mark a note: when several segno or coda texts stand here, the last one decides.
    if (kind == 9 || kind == 10) segnoCoda = DecodeSegnoCodaText(text).kind;
  }
  if (pedal_ != 0 || segnoCoda != 0) {
    // One direction type a mark: the pedal and the segno or coda each get their own.
    xml_.StartElement("direction");
    if (pedal_ != 0) {
      xml_.StartElement("direction-type");
      xml_.MarkerElement("pedal", {{"type", pedal_ == 1 ? "start" : "stop"}});
      xml_.EndElement("direction-type");
    }
    if (segnoCoda != 0) {
      xml_.StartElement("direction-type");
      xml_.MarkerElement(segnoCoda == 1 ? "segno" : "coda");
      xml_.EndElement("direction-type");
    }
    WriteStaffNumber();
    xml_.EndElement("direction");
    pedal_ = 0;
  }
  // A wedge opened at an earlier call ends here, and its stop must precede the next start, because
  // the wedges carry no number to tell them apart. The hairpin is kept until now since its stop
  // needs its kind and opening again.
  if (openHairpin_.has_value()) {
    WriteWedge(*openHairpin_, true);
    openHairpin_.reset();
  }
  if (pendingHairpin_.has_value()) {
    WriteWedge(*pendingHairpin_, false);
    openHairpin_ = pendingHairpin_;
    pendingHairpin_.reset();
  }
  for (const uint8_t* text : texts) WriteTextDirection(text);
}

// Called twice for a hairpin, once for each end. The closed end gets spread 0: for kind 2 that is
// the start, for kind 1 the stop.
void PartWriter::WriteWedge(const CNiffDescriptionHairpin& hairpin, bool stop) {
  NiffAssert(hairpin.Kind() == 1 || hairpin.Kind() == 2);
  const HairpinCodes& codes = hairpin.Codes();
  // The spread is the opening at the open end: a crescendo's stop, a diminuendo's start.
  const bool openEnd = stop == (hairpin.Kind() == 2);
  const char* type = stop ? "stop" : hairpin.Kind() == 2 ? "crescendo" : "diminuendo";
  xml_.StartElement("direction", {{"placement", "above"}});
  xml_.StartElement("direction-type");
  xml_.MarkerElement("wedge", {{"type", type},
                               {"spread", openEnd ? Tenths(Document(), codes.opening) : 0},
                               {"relative-y", Tenths(Document(), codes.startY) - 20},
                               {"relative-x", Tenths(Document(), codes.startX)}});
  xml_.EndElement("direction-type");
  xml_.IntElement("offset", 0);
  WriteStaffNumber();
  xml_.EndElement("direction");
}

// Chord symbols become harmony elements, and kinds not listed below are passed over, as are empty
// texts.
void PartWriter::WriteTextDirection(const uint8_t* item) {
  const int kind = GetTextKind(item);
  if (kind == 14) {
    if (IsChordSymbolShown(item)) WriteHarmony(xml_, item);
    return;
  }
  if (kind != 0 && kind != 4 && kind != 21 && kind != 22 && kind != 23) return;
  const std::u16string text = TextOfItem(item, Document().streamVersion);
  if (text.empty()) return;
  int32_t rate = 0, unit = 0;
  // A kind 23 text that does not parse as a metronome mark falls through and is written as plain
  // words.
  if (kind == 23 && ParseMetronomeMark(text.c_str(), &rate, &unit)) {
    WriteMetronome(rate, unit);
    return;
  }
  xml_.StartElement("direction",
                    {{"placement", TextOffsetY(item, Document().streamVersion) < 1 ? "below" : "above"}});
  xml_.StartElement("direction-type");
  if (kind == 4) {
    xml_.TextElement("rehearsal", text);
  } else if (kind == 21) {
    xml_.StartElement("dynamics");
    // The whole text must equal a known mark to become its element; anything else keeps its
    // wording in other-dynamics.
    const char* mark = nullptr;
    for (const char* m : kDynamicMarks) {
      if (text == Ascii(m)) mark = m;
    }
    if (mark != nullptr) {
      xml_.MarkerElement(mark);
    } else {
      xml_.TextElement("other-dynamics", text);
    }
    xml_.EndElement("dynamics");
  } else {
    xml_.TextElement("words", text);
  }
  xml_.EndElement("direction-type");
  const int loudness = kind == 21 ? SoundDynamics(text) : 0;
  WriteStaffNumber();
  // The DTD wants sound after staff, so it comes last; a loudness of 0 leaves it out.
  if (loudness > 0) xml_.EmptyElement("sound", {{"dynamics", loudness}});
  xml_.EndElement("direction");
}

// The printed mark keeps its own unit and rate, while the sound tempo is in quarters a minute: a
// half at 60 prints as 60 and sounds as 120. The tempo is held to at least 1.
void PartWriter::WriteMetronome(int32_t rate, int32_t unit) {
  static constexpr const char* kUnits[7] = {"whole", "half", "quarter", "eighth", "16th", "32nd", "64th"};
  // An unknown unit counts as a quarter, which also keeps the index into `kUnits` in range.
  const int32_t code = unit >= 0 && unit <= kUnitDottedThirtySecond ? unit : kUnitQuarter;
  const bool dotted = code >= kUnitDottedWhole;
  // Dotted codes follow the order of the plain ones, so taking off `kUnitDottedWhole` gives the
  // index of the undotted name.
  const int32_t base = dotted ? code - kUnitDottedWhole : code;
  const int tempo = std::max(1, static_cast<int>(std::lround(rate * MetronomeUnitQuarters(code))));
  xml_.StartElement("direction", {{"placement", "above"}});
  xml_.StartElement("direction-type");
  xml_.StartElement("metronome");
  xml_.TextElement("beat-unit", Ascii(kUnits[base]));
  if (dotted) xml_.MarkerElement("beat-unit-dot");
  xml_.IntElement("per-minute", rate);
  xml_.EndElement("metronome");
  xml_.EndElement("direction-type");
  WriteStaffNumber();
  xml_.EmptyElement("sound", {{"tempo", tempo}});
  xml_.EndElement("direction");
}

}  // namespace musicxml_export_internal
