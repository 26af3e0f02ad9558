#include "export/musicxml_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "export/musicxml_parts.h"
#include "export/playback_dictionary.h"
#include "export/xml_writer.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "score/bar_index.h"
#include "score/niff_writer_error.h"
#include "score/score_document.h"
#include "score/score_object.h"
#include "score/score_walker.h"

namespace {

constexpr const char* kTypeNames[9] = {"128th",   "64th", "32nd",  "16th", "eighth",
                                       "quarter", "half", "whole", "breve"};

// Everything a walk of the staff reads as a whole, not stopping at system ends or page marks.
class WholeStaffReader : public CGPReader {
 public:
  void OnSystemEnd() override {}
  void OnPageStart() override {}
};

class DivisionsCalculator : public WholeStaffReader {
 public:
  int Compute(const CBarIndex& index, int staff) {
    StartAtStaff(index, staff);
    ReadItems(0);
    const int64_t divisions = std::lcm(lcm_, int64_t{4}) / 4;
    return divisions < 1 ? 1 : static_cast<int>(divisions);
  }

  void AdvanceByChord(const ChordRecord& chord) override {
    if (!chord.header.grace) Take(chord.header.written, chord.header.voice);
    CGPReader::AdvanceByChord(chord);
  }
  void AdvanceByRest(const RestRecord& rest) override {
    Take(rest.duration, rest.voice);
    CGPReader::AdvanceByRest(rest);
  }

 private:
  void Take(const CBeatCounter& written, int voice) {
    const CBeatCounter d = written * TupletFactor(voice);
    NiffAssert(d.Denominator() > 0 && d.Denominator() < (int64_t{1} << 30));
    lcm_ = std::lcm(lcm_, d.Denominator());
    NiffAssert(lcm_ < (int64_t{1} << 30));
  }
  int64_t lcm_ = 1;
};

struct ClefState {
  std::string sign;
  int line = 0;
  int octave = 0;
  bool operator==(const ClefState&) const = default;
};

// The text of a text item: its characters after the sub-kind's placement fields.
std::u16string TextOfItem(const uint8_t* item) {
  const ScoreObjectFields fields = DecodeScoreObject(item, g_ScoreStreamVersion);
  const TextGroup group = TextGroupOf(fields.code);
  size_t from = group == TextGroup::kPage ? 4 : group == TextGroup::kOffset ? 2 : 0;
  if (fields.code == 12) from = 3;  // a repeat ending keeps its bar span before the text
  std::u16string text;
  if (g_ScoreStreamVersion >= 3) {
    for (size_t i = from; i + 1 < fields.body.size(); i += 2)
      text.push_back(static_cast<char16_t>(fields.body[i] | fields.body[i + 1] << 8));
  } else {
    for (size_t i = from; i < fields.body.size(); ++i) text.push_back(static_cast<char16_t>(fields.body[i]));
  }
  while (!text.empty() && text.back() == 0) text.pop_back();
  return text;
}

// The vertical placement of an offset-group text: up is positive, and the score draws a text
// whose placement is below 1 under the staff.
int TextOffsetY(const uint8_t* item) {
  const ScoreObjectFields fields = DecodeScoreObject(item, g_ScoreStreamVersion);
  if (fields.body.size() < 2) return 0;
  const int magnitude = fields.body[1] & 0x7F;
  return (fields.body[1] & 0x80) != 0 ? -magnitude : magnitude;
}

// Calls `visit` with each item after `item` up to (not including) the first item for which
// `stop` holds, or the stream's end.
template <typename Stop, typename Visit>
void ScanAfter(const uint8_t* item, const uint8_t* end, Stop stop, Visit visit) {
  const int version = g_ScoreStreamVersion;
  const uint8_t* at = item;
  int length = ScoreObjectLengthIn(at, static_cast<size_t>(end - at), version);
  while (length > 0 && at + length < end) {
    at += length;
    length = ScoreObjectLengthIn(at, static_cast<size_t>(end - at), version);
    if (length < 1 || at + length > end || stop(at)) return;
    visit(at);
  }
}

// Timed items and bar lines end the texts that belong to a note.
bool EndsNoteTexts(const uint8_t* item) {
  const ScoreObjectKind kind = ScoreObjectKindOf(item[0]);
  return kind != ScoreObjectKind::kSymbol && kind != ScoreObjectKind::kText;
}

std::u16string Ascii(const char* text) {
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Tenths of the score's staff size for a length in score units.
int Tenths(int length) {
  const int size = g_ScoreDocument.staffHeight;
  return size > 0 ? static_cast<int>(static_cast<int64_t>(length) * 40 / size) : 0;
}

constexpr const char* kDynamicMarks[] = {"pppppp", "ppppp", "pppp", "ppp", "pp",  "p",  "mp",   "mf",
                                         "ffffff", "fffff", "ffff", "fff", "ff",  "f",  "sfpp", "sfp",
                                         "sffz",   "sfz",   "sf",   "fp",  "rfz", "rf", "fz"};

// The playback loudness of the marks pppp to ffff, in percent of forte's 90 MIDI velocity; 0 for
// any other text.
int SoundDynamics(const std::u16string& text) {
  static constexpr const char* kMarks[10] = {"pppp", "ppp", "pp", "p", "mp", "mf", "f", "ff", "fff", "ffff"};
  static constexpr int kLoudness[10] = {11, 26, 40, 54, 69, 83, 98, 112, 127, 141};
  for (int i = 0; i < 10; ++i) {
    if (text == Ascii(kMarks[i])) return kLoudness[i];
  }
  return 0;
}

// The width of the gap before a coda section, in score units.
constexpr int kCodaGapLength = 100;

constexpr int kLyricTextKind = 1;

// Staff positions as items store them: 12 is a five-line staff's bottom line.
constexpr int kRawBottomLine = 12;

// The staff positions a percussion part uses, numbered upwards from 1 (-1 unused).
class DrumSoundEnumerator : public WholeStaffReader {
 public:
  void Enumerate(const CBarIndex& index, int staff, int numbers[32]) {
    StartAtStaff(index, staff);
    ReadItems(0);
    int next = 1;
    for (int p = 0; p < 32; ++p) numbers[p] = seen_[p] ? next++ : -1;
  }
  void OnNoteHead(const ChordRecord& chord, int head) override {
    CGPReader::OnNoteHead(chord, head);
    const int p = chord.heads[static_cast<size_t>(head)].position + kRawBottomLine;
    NiffAssert(p >= 0 && p < 32);
    seen_[p] = true;
  }

 private:
  bool seen_[32] = {};
};

struct PartInfo {
  int staff = 0;
  MusicXmlPartMidi midi;
  int instruments[32];  // percussion: instrument number per staff position
  // Per system, the bars of the score up to its end (the most any staff has in each system).
  std::vector<int> barsThroughSystem;
};

// Writes one staff as the measures of its part.
class PartWriter : public WholeStaffReader {
 public:
  PartWriter(XmlWriter& xml, const PartInfo& part, int divisions)
      : xml_(xml), part_(part), staff_(part.staff), divisions_(divisions) {}

  void Write(const CBarIndex& index) {
    StartAtStaff(index, staff_);
    const StaffStream& stream = g_ScoreDocument.staves[staff_];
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

  void OnStaffEnd() override { SetStop(true); }

  // Every part has as many measures in a system as the staff with the most bars there; the
  // next system starts on a new line.
  void OnSystemEnd() override {
    if (system_ < part_.barsThroughSystem.size()) PadMeasures(part_.barsThroughSystem[system_]);
    ++system_;
    newSystem_ = system_ < part_.barsThroughSystem.size();
  }

  void OnClef(int shape, int lineOffset, int octave) override {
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
    constexpr int kOctaves[5] = {0, 1, -1, 2, -2};
    clef.octave = octave >= 0 && octave < 5 ? kOctaves[octave] : 0;
    if (clef == clef_ && !clefPending_) return;
    clef_ = clef;
    clefPending_ = true;
  }

  void OnKey(int code) override {
    CGPReader::OnKey(code);
    sinceEvent_ = false;
    const int fifths = code <= 7 ? code : -(code - 7);
    NiffAssert(fifths >= -7 && fifths <= 7);
    if (fifths == fifths_ && keyWritten_) return;
    fifths_ = fifths;
    keyPending_ = true;
    ResetAccidentals();
  }

  void OnTime(const FileExporting::CTimeSig& signature, uint8_t flag) override {
    CGPReader::OnTime(signature, flag);
    sinceEvent_ = false;
    if (flag != 0) return;
    const uint8_t* item = GetPosition();
    const bool symbol = item != nullptr && ScoreObjectKindOf(item[0]) == ScoreObjectKind::kTimeSignature &&
                        (item[1] & 0x20) != 0;
    if (timeWritten_ && signature.SameForm(time_) && symbol == timeSymbol_) return;
    time_ = signature;
    timeSymbol_ = symbol;
    timePending_ = true;
  }

  void OnTie(const uint8_t*) override { tieAllowed_ = true; }
  void OnPedal(int code) override { pedal_ = code == 1 ? 2 : 1; }
  void OnOrnament(int code) override {
    constexpr int kOrnamentCodes[5] = {7, 2, 1, 5, 6};
    ornament_ = code >= 0 && code < 5 ? kOrnamentCodes[code] : 0;
  }

  void OnTuplet(const TupletRecord& tuplet) override {
    CGPReader::OnTuplet(tuplet);
    TupletSlot& slot = tuplets_[tuplet.voice & 3];
    if (slot.open || slot.pending) return;
    slot.pending = true;
    slot.remaining = CBeatCounter(tuplet.ratio.Numerator(), tuplet.ratio.Denominator());
    slot.notes = tuplet.noteCount > 0 ? tuplet.noteCount : tuplet.count;
  }

  void OnSlur(const SlurRecord& slur) override {
    for (SlurSlot& slot : slurs_) {
      if (slot.used) continue;
      slot = {true, false, slur.voice & 3, slur.length};
      slurPending_ = true;
      return;
    }
  }

  void OnHairpin(const CNiffDescriptionHairpin& hairpin) override {
    if (!pendingHairpin_.has_value() && std::abs(hairpin.Codes().startX) < 256 * 5) pendingHairpin_ = hairpin;
  }

  void OnText(CNiffDescriptionText& text) override {
    // Texts at the start of a bar, before its first note, go with that note.
    if (!sinceEvent_ && text.Item() != nullptr) leading_.push_back(text.Item());
  }
  void OnChordSymbol(const uint8_t* item) override {
    if (!sinceEvent_) leading_.push_back(item);
  }
  // Chord diagrams are not exported (the chord symbol of the same item is, once).
  void OnChordGrid(const uint8_t*) override {}

  void OnSystemStartRepeat(int) override { leftRepeat_ = kLeftRepeatStyled; }

  // The gap the score leaves before a coda section sets the next measure apart.
  void OnCodaGap() override { codaGap_ = true; }

  void OnChord(const ChordRecord& chord) override {
    CGPReader::OnChord(chord);
    const ChordHeader& h = chord.header;
    const VoiceSlot& slot = Beat().voices[h.voice];
    const CBeatCounter start = slot.time;
    const CBeatCounter length = slot.pending;
    BeforeEvent(start, chord.item);
    const StaffDescriptor& descriptor = g_ScoreDocument.descriptors[staff_];
    const bool tab = descriptor.tabStaff != 0;
    const int articulations = DecodeArticulations(chord.item);
    const char* beam = h.grace ? nullptr : BeamValue(chord);
    for (size_t i = 0; i < chord.heads.size(); ++i) {
      const NoteHeadRecord& head = chord.heads[i];
      xml_.StartElement("note");
      if (h.grace) xml_.MarkerElement("grace");
      if (h.small && !h.grace) xml_.MarkerElement("cue");
      if (i > 0) xml_.MarkerElement("chord");
      const int place = head.string >= 0 ? head.string : head.position;
      const bool tieStop = openTies_[h.voice].erase(place) > 0;
      const bool tieStart = tieAllowed_ && !h.grace;
      WritePitch(head, descriptor, h.noteheadStyle != 0, tieStart, tieStop);
      if (!h.grace) xml_.IntElement("duration", Units(length));
      const bool cue = h.small && !h.grace;  // cue notes take no tie elements
      if (tieStop && !cue) xml_.MarkerElement("tie", {{"type", "stop"}});
      if (tieStart) {
        if (!cue) xml_.MarkerElement("tie", {{"type", "start"}});
        openTies_[h.voice][place] = true;
      }
      const int raw = head.position + kRawBottomLine;
      if (part_.midi.percussion && raw >= 0 && raw < 32 && part_.instruments[raw] > 0) {
        const std::string id = "P" + std::to_string(staff_) + "-I" + std::to_string(part_.instruments[raw]);
        xml_.EmptyElement("instrument", {{"id", id}});
      }
      xml_.IntElement("voice", h.voice + 1);
      xml_.TextElement("type", Ascii(kTypeNames[h.durationCode]));
      for (int d = 0; d < h.dots; ++d) xml_.MarkerElement("dot");
      if (lastAccidental_ != nullptr) xml_.TextElement("accidental", Ascii(lastAccidental_));
      if (!h.grace) WriteTimeModification(length, h.written);
      xml_.TextElement("stem", Ascii(h.stemDown ? "down" : "up"));
      if (h.noteheadStyle == 1) xml_.TextElement("notehead", u"x");
      if (beam != nullptr) {
        for (int level = 1; level <= 5 - h.durationCode; ++level) {
          xml_.TextElement("beam", Ascii(beam), {{"number", level}});
        }
      }
      WriteNotations(h, head, tab, articulations, tieStart, tieStop, i == 0);
      if (i == 0) WriteLyrics(chord.item);
      xml_.EndElement("note");
    }
    tieAllowed_ = false;
    ornament_ = 0;
    written_ = start + length;
  }

  void OnRest(const RestRecord& rest) override {
    const uint8_t* item = GetPosition();
    CGPReader::OnRest(rest);
    const VoiceSlot& slot = Beat().voices[rest.voice];
    const CBeatCounter start = slot.time;
    const CBeatCounter length = slot.pending;
    BeforeEvent(start, rest.padding ? nullptr : item);  // a padding rest has no item of its own
    int code = -1;
    int dots = 0;
    if (!rest.padding && !rest.multiBar && rest.durationCode <= 8) {
      code = rest.durationCode;
      dots = rest.dots;
      if (DecodeDuration(code, dots) != rest.duration) code = 7, dots = 0;  // a whole-bar rest
    } else {
      for (int c = 8; c >= 0 && code < 0; --c) {
        for (int d = 0; d <= 2 && code < 0; ++d) {
          if (DecodeDuration(c, d) == length) code = c, dots = d;
        }
      }
    }
    const bool hidden = !rest.padding && !rest.multiBar && item != nullptr &&
                        ScoreObjectKindOf(item[0]) == ScoreObjectKind::kRest && (item[1] & 0x20) != 0;
    if (hidden) {
      // A hidden rest only moves the voice on.
      xml_.StartElement("forward");
      xml_.IntElement("duration", Units(length));
      xml_.IntElement("voice", rest.voice + 1);
      xml_.EndElement("forward");
    } else {
      WriteRestNote(length, code, dots, rest.voice, rest.duration, rest.padding ? nullptr : item);
    }
    written_ = start + length;
  }

  void OnBarline(int kind) override {
    CGPReader::OnBarline(kind);
    sinceEvent_ = false;
    if (measures_ == 0 || !measureOpen_) OpenMeasure();
    CloseMeasure(kind);
    written_ = CBeatCounter();
    ResetAccidentals();
    if (GetPosition() != nullptr && StreamEnd() != nullptr && GetPosition() < StreamEnd())
      ScanEnding(GetPosition(), false);
  }

 private:
  struct TupletSlot {
    bool pending = false;
    bool open = false;
    CBeatCounter remaining;
    int notes = 0;
  };
  struct SlurSlot {
    bool used = false;
    bool open = false;
    int voice = 0;
    CBeatCounter remaining;
  };

  int Units(const CBeatCounter& length) const {
    const CBeatCounter units = length * CBeatCounter(4 * static_cast<int64_t>(divisions_), 1);
    return static_cast<int>(units.Numerator() / units.Denominator());
  }

  // A repeat ending among the items of the bar that begins after `item` (`atStart`: `item` is
  // the bar's first item) starts in the next measure.
  void ScanEnding(const uint8_t* item, bool atStart) {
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
    ScanAfter(item, end, isBar, visit);
  }

  // Empty measures, each a whole-bar rest, until the part has `bars` measures.
  void PadMeasures(int bars) {
    while (measures_ < bars) {
      OpenMeasure();
      FlushAttributes();
      WriteRestNote(Beat().timeSig, 7, 0, 0);
      CloseMeasure(0);
    }
    written_ = CBeatCounter();
  }

  void OpenMeasure() {
    ++measures_;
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
  }

  // A measure that starts a system, or stands after a coda gap at the distance of the gap.
  void WritePrint() {
    if (codaGap_) {
      if (newSystem_) {
        xml_.StartElement("print", {{"new-system", "yes"}});
      } else {
        xml_.StartElement("print");
      }
      xml_.StartElement("measure-layout");
      xml_.IntElement("measure-distance", Tenths(kCodaGapLength));
      xml_.EndElement("measure-layout");
      xml_.EndElement("print");
    } else if (newSystem_) {
      xml_.MarkerElement("print", {{"new-system", "yes"}});
    }
    newSystem_ = false;
    codaGap_ = false;
  }

  void CloseMeasure(int kind) {
    if (!measureOpen_) return;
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
    const bool endingEnds = endingOpen_ && --endingBars_ <= 0;
    if (style != nullptr || endingEnds) {
      xml_.StartElement("barline", {{"location", "right"}});
      if (style != nullptr) xml_.TextElement("bar-style", Ascii(style));
      if (endingEnds) {
        xml_.EmptyElement("ending",
                          {{"type", endingNumber_ == 1 ? "stop" : "discontinue"}, {"number", endingNumber_}});
        endingOpen_ = false;
        endingNumber_ = 0;
      }
      if (backward) xml_.EmptyElement("repeat", {{"direction", "backward"}});
      xml_.EndElement("barline");
    }
    xml_.EndElement("measure");
    measureOpen_ = false;
  }

  // The measure is open, the attributes are out, the cursor stands at `start` and the
  // directions that go before the event at `item` are written.
  void BeforeEvent(const CBeatCounter& start, const uint8_t* item) {
    if (!measureOpen_) OpenMeasure();
    FlushAttributes();
    if (start != written_) {
      const bool back = start < written_;
      xml_.StartElement(back ? "backup" : "forward");
      xml_.IntElement("duration", Units(back ? written_ - start : start - written_));
      xml_.EndElement(back ? "backup" : "forward");
      written_ = start;
    }
    if (item != nullptr) WriteDirections(item);
    sinceEvent_ = true;
  }

  // Pedal, segno and coda, the hairpin changes, and the texts that follow the event's item.
  void WriteDirections(const uint8_t* item) {
    std::vector<const uint8_t*> texts;
    for (const uint8_t* text : leading_) {
      (GetTextKind(text) == kLyricTextKind ? leadingLyrics_ : texts).push_back(text);
    }
    leading_.clear();
    ScanAfter(item, StreamEnd(), EndsNoteTexts, [&](const uint8_t* at) {
      if (ScoreObjectKindOf(at[0]) == ScoreObjectKind::kText) texts.push_back(at);
    });
    int segnoCoda = 0;
    for (const uint8_t* text : texts) {
      const int kind = GetTextKind(text);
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
      xml_.EndElement("direction");
      pedal_ = 0;
    }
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

  void WriteWedge(const CNiffDescriptionHairpin& hairpin, bool stop) {
    NiffAssert(hairpin.Kind() == 1 || hairpin.Kind() == 2);
    const HairpinCodes& codes = hairpin.Codes();
    // The spread is the opening at the open end: a crescendo's stop, a diminuendo's start.
    const bool openEnd = stop == (hairpin.Kind() == 2);
    const char* type = stop ? "stop" : hairpin.Kind() == 2 ? "crescendo" : "diminuendo";
    xml_.StartElement("direction", {{"placement", "above"}});
    xml_.StartElement("direction-type");
    xml_.MarkerElement("wedge", {{"type", type},
                                 {"spread", openEnd ? Tenths(codes.opening) : 0},
                                 {"relative-y", Tenths(codes.startY) - 20},
                                 {"relative-x", Tenths(codes.startX)}});
    xml_.EndElement("direction-type");
    xml_.IntElement("offset", 0);
    xml_.EndElement("direction");
  }

  void WriteTextDirection(const uint8_t* item) {
    const int kind = GetTextKind(item);
    if (kind == 14) {
      if (IsChordSymbolShown(item)) WriteHarmony(xml_, item);
      return;
    }
    if (kind != 0 && kind != 4 && kind != 21 && kind != 22 && kind != 23) return;
    const std::u16string text = TextOfItem(item);
    if (text.empty()) return;
    int32_t rate = 0, unit = 0;
    if (kind == 23 && ParseMetronomeMark(text.c_str(), &rate, &unit)) {
      WriteMetronome(rate, unit);
      return;
    }
    xml_.StartElement("direction", {{"placement", TextOffsetY(item) < 1 ? "below" : "above"}});
    xml_.StartElement("direction-type");
    if (kind == 4) {
      xml_.TextElement("rehearsal", text);
    } else if (kind == 21) {
      xml_.StartElement("dynamics");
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
    if (loudness > 0) xml_.EmptyElement("sound", {{"dynamics", loudness}});
    xml_.EndElement("direction");
  }

  // A metronome mark: its beat unit (dotted units with "beat-unit-dot"), the rate, and the
  // tempo in quarter notes a minute for playback (at least 1).
  void WriteMetronome(int32_t rate, int32_t unit) {
    static constexpr const char* kUnits[7] = {"whole", "half", "quarter", "eighth", "16th", "32nd", "64th"};
    const int32_t code = unit >= 0 && unit <= kUnitDottedThirtySecond ? unit : kUnitQuarter;
    const bool dotted = code >= kUnitDottedWhole;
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
    xml_.EmptyElement("sound", {{"tempo", tempo}});
    xml_.EndElement("direction");
  }

  // "begin", "continue" or "end" for a beamed chord; null when it is not beamed.
  const char* BeamValue(const ChordRecord& chord) const {
    const ChordHeader& h = chord.header;
    if (!chord.beam.beamed || h.durationCode > 4) return nullptr;
    bool continues = false;
    bool found = false;
    ScanAfter(
        chord.item, StreamEnd(),
        [&](const uint8_t* at) { return found || IsBarLineObject(at[0]) || IsLayoutMark(at[0]); },
        [&](const uint8_t* at) {
          if (ScoreObjectKindOf(at[0]) != ScoreObjectKind::kChord) return;
          const ScoreObjectFields next = DecodeScoreObject(at, g_ScoreStreamVersion);
          if (next.voice != h.voice) return;
          found = true;
          continues = next.beamed && !next.beamStart && !next.grace;
        });
    if (chord.beam.groupStart) return continues ? "begin" : nullptr;
    return continues ? "continue" : "end";
  }

  void WriteNotations(const ChordHeader& h, const NoteHeadRecord& head, bool tab, int articulations,
                      bool tieStart, bool tieStop, bool first) {
    CXMLOptionalSection notations("notations");
    xml_.PushSection(notations);
    auto open = [&] { xml_.OpenCurrentSection(); };
    if (first && ornament_ != 0) {
      const char* name = nullptr;
      switch (ornament_) {
        case 1:
          name = "mordent";
          break;
        case 2:
          name = "inverted-mordent";
          break;
        case 5:
          name = "turn";
          break;
        case 6:
          name = "inverted-turn";
          break;
        case 7:
          name = "trill-mark";
          break;
        default:
          break;
      }
      if (name != nullptr) {
        open();
        xml_.StartElement("ornaments");
        xml_.MarkerElement(name);
        xml_.EndElement("ornaments");
      }
    }
    struct Bit {
      int mask;
      const char* name;
    };
    constexpr Bit kArticulations[] = {
        {1, "strong-accent"}, {2, "accent"}, {4, "tenuto"}, {8, "staccato"}, {2048, "staccatissimo"}};
    constexpr Bit kTechnical[] = {{16, "down-bow"}, {32, "up-bow"}, {64, "open-string"}, {1024, "stopped"}};
    if (first) WriteBits(kArticulations, articulations, "articulations");
    const bool tabHead = tab && head.string >= 0;
    bool technical = tabHead;
    for (const Bit& bit : kTechnical) technical = technical || (first && (articulations & bit.mask) != 0);
    if (technical) {
      open();
      xml_.StartElement("technical");
      if (first) {
        for (const Bit& bit : kTechnical) {
          if ((articulations & bit.mask) != 0) xml_.MarkerElement(bit.name);
        }
      }
      if (tabHead) {
        xml_.IntElement("string", g_ScoreDocument.descriptors[staff_].lineCount - head.string);
        xml_.IntElement("fret", head.fret);
      }
      xml_.EndElement("technical");
    }
    if (first && (articulations & 128) != 0) {
      open();
      xml_.MarkerElement("fermata");
    }
    if (!h.grace) {
      if (first) WriteSlurs(h);
      if (tieStop) {
        open();
        xml_.MarkerElement("tied", {{"type", "stop"}});
      }
      if (tieStart) {
        open();
        xml_.MarkerElement("tied", {{"type", "start"}});
      }
      if (first) WriteTuplet(h.voice, h.written);
    }
    xml_.PopSection();
  }

  template <size_t N, typename B>
  void WriteBits(const B (&bits)[N], int value, const char* section) {
    bool any = false;
    for (const B& bit : bits) any = any || (value & bit.mask) != 0;
    if (!any) return;
    xml_.OpenCurrentSection();
    xml_.StartElement(section);
    for (const B& bit : bits) {
      if ((value & bit.mask) != 0) xml_.MarkerElement(bit.name);
    }
    xml_.EndElement(section);
  }

  void WriteSlurs(const ChordHeader& h) {
    for (size_t n = 0; n < std::size(slurs_); ++n) {
      SlurSlot& slot = slurs_[n];
      if (!slot.used || slot.voice != h.voice) continue;
      if (slot.open) {
        if (h.written < slot.remaining) {
          slot.remaining = slot.remaining - h.written;
          continue;
        }
        xml_.OpenCurrentSection();
        xml_.EmptyElement("slur", {{"type", "stop"}, {"number", static_cast<int>(n) + 1}});
        slot = SlurSlot();
        slurPending_ = false;
      } else if (slurPending_) {
        xml_.OpenCurrentSection();
        xml_.EmptyElement("slur", {{"type", "start"}, {"number", static_cast<int>(n) + 1}});
        slot.open = true;
        slurPending_ = false;
      }
    }
  }

  void WriteTuplet(int voice, const CBeatCounter& written) {
    TupletSlot& slot = tuplets_[voice];
    if (slot.pending) {
      xml_.OpenCurrentSection();
      xml_.EmptyElement("tuplet", {{"type", "start"}, {"number", voice + 1}});
      slot.pending = false;
      slot.open = true;
    }
    if (!slot.open) return;
    slot.remaining = slot.remaining - written;
    --slot.notes;
    if (slot.notes <= 0 || !(CBeatCounter() < slot.remaining)) {
      xml_.OpenCurrentSection();
      xml_.EmptyElement("tuplet", {{"type", "stop"}, {"number", voice + 1}});
      slot = TupletSlot();
    }
  }

  // The lyrics of the event at `item`, the highest placed first, with their syllables: those that follow
  // it, and those that stood before it at the start of its bar (sung on the bar's first note).
  void WriteLyrics(const uint8_t* item) {
    std::vector<const uint8_t*> lyrics;
    lyrics.swap(leadingLyrics_);
    ScanAfter(item, StreamEnd(), EndsNoteTexts, [&](const uint8_t* at) {
      if (ScoreObjectKindOf(at[0]) == ScoreObjectKind::kText && GetTextKind(at) == kLyricTextKind)
        lyrics.push_back(at);
    });
    std::stable_sort(lyrics.begin(), lyrics.end(),
                     [](const uint8_t* a, const uint8_t* b) { return TextOffsetY(a) > TextOffsetY(b); });
    for (size_t line = 0; line < lyrics.size() && line < std::size(hyphenated_); ++line) {
      std::u16string text = TextOfItem(lyrics[line]);
      const bool hyphen = !text.empty() && text.back() == u'-';
      if (hyphen) text.pop_back();
      if (text.empty()) continue;
      const char* syllabic = hyphenated_[line] ? (hyphen ? "middle" : "end") : (hyphen ? "begin" : "single");
      hyphenated_[line] = hyphen;
      xml_.StartElement("lyric", {{"number", static_cast<int>(line) + 1}});
      xml_.TextElement("syllabic", Ascii(syllabic));
      xml_.TextElement("text", text);
      xml_.EndElement("lyric");
    }
  }

  void FlushAttributes() {
    if (!divisionsWritten_) {
      // Notes need a clef, a key and a time: a stream without them gets the defaults.
      if (clef_.sign.empty()) clef_ = {"G", 2, 0}, clefPending_ = true;
      if (!keyWritten_) keyPending_ = true;
      // A time already taken (a pickup's invisible bar length after it is not) stands.
      if (!timeWritten_ && !timePending_) time_ = Beat().timeSig, timePending_ = true;
    }
    if (divisionsWritten_ && !keyPending_ && !timePending_ && !clefPending_) return;
    xml_.StartElement("attributes");
    if (!divisionsWritten_) xml_.IntElement("divisions", divisions_);
    divisionsWritten_ = true;
    if (keyPending_) {
      xml_.StartElement("key");
      xml_.IntElement("fifths", fifths_);
      xml_.EndElement("key");
      keyPending_ = false;
      keyWritten_ = true;
    }
    if (timePending_) {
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
    if (clefPending_) {
      xml_.StartElement("clef", {{"number", 1}});
      xml_.TextElement("sign", Ascii(clef_.sign.c_str()));
      if (clef_.line != 0) xml_.IntElement("line", clef_.line);
      if (clef_.octave != 0) xml_.IntElement("clef-octave-change", clef_.octave);
      xml_.EndElement("clef");
      clefPending_ = false;
    }
    const StaffDescriptor& descriptor = g_ScoreDocument.descriptors[staff_];
    const bool editorial = descriptor.reducedSize != 0;  // a staff drawn small
    if (!detailsWritten_ && (descriptor.lineCount != 5 || descriptor.tabStaff != 0 || editorial)) {
      xml_.StartElement("staff-details");
      if (editorial) xml_.TextElement("staff-type", u"editorial");
      if (descriptor.lineCount != 5 || descriptor.tabStaff != 0)
        xml_.IntElement("staff-lines", descriptor.lineCount);
      if (descriptor.tabStaff != 0) WriteTuning(descriptor.lineCount);
      xml_.EndElement("staff-details");
    }
    detailsWritten_ = true;
    if (!transposeWritten_ && part_.midi.transposition != 0) {
      xml_.StartElement("transpose");
      xml_.IntElement("chromatic", part_.midi.transposition);
      xml_.EndElement("transpose");
    }
    transposeWritten_ = true;
    xml_.EndElement("attributes");
  }

  // Open strings from the lowest line: E2 A2 D3 G3 B3 E4 on 6 lines, else E1 A1 D2 G2 ...
  void WriteTuning(int lines) {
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

  int KeyAlteration(char step) const {
    const std::string sharps = "FCGDAEB", flats = "BEADGCF";
    if (fifths_ > 0) return sharps.find(step) < static_cast<size_t>(fifths_) ? 1 : 0;
    if (fifths_ < 0) return flats.find(step) < static_cast<size_t>(-fifths_) ? -1 : 0;
    return 0;
  }

  void ResetAccidentals() {
    // Alterations tied over the bar line stay for their tied note; all others follow the key.
    std::map<int, int> kept;
    for (const auto& [key, entry] : accidentals_) {
      if (entry.tiedOver) kept[key] = entry.alteration;
    }
    accidentals_.clear();
    for (const auto& [key, alteration] : kept) accidentals_[key] = {alteration, false, true};
  }

  // A TAB head sounds its string's open pitch plus the fret: spelt with sharps, or with flats
  // in flat keys.
  void WriteTabPitch(const NoteHeadRecord& head) {
    static constexpr char kSharpSteps[12] = {'C', 'C', 'D', 'D', 'E', 'F', 'F', 'G', 'G', 'A', 'A', 'B'};
    static constexpr char kFlatSteps[12] = {'C', 'D', 'D', 'E', 'E', 'F', 'G', 'G', 'A', 'A', 'B', 'B'};
    static constexpr int kSharpAlter[12] = {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};
    const int midi = 24 + head.semitone;
    const int pc = midi % 12;
    const bool flats = fifths_ < 0;
    xml_.StartElement("pitch");
    xml_.CharElement("step", flats ? kFlatSteps[pc] : kSharpSteps[pc]);
    const int alteration = kSharpAlter[pc] == 0 ? 0 : flats ? -1 : 1;
    if (alteration != 0) xml_.IntElement("alter", alteration);
    xml_.IntElement("octave", midi / 12 - 1);
    xml_.EndElement("pitch");
  }

  void WritePitch(const NoteHeadRecord& head, const StaffDescriptor& descriptor, bool styled, bool tieStart,
                  bool tieStop) {
    lastAccidental_ = nullptr;
    if (descriptor.tabStaff != 0 && head.string >= 0) {
      WriteTabPitch(head);
      return;
    }
    const int p = head.position + kRawBottomLine;
    const int line = clef_.line;
    int d = 0;
    if (clef_.sign == "F") {
      d = p - 2 * line + 14;
    } else if (clef_.sign == "C") {
      d = p - 2 * line + 18;
    } else {
      const int b = line == 0 ? 0 : 4 - 2 * line;
      const int lines = descriptor.lineCount;
      if (lines >= 4)
        d = p + b + 18;
      else if (lines == 1)
        d = p + b + 14;
      else if (lines == 2)
        d = (p + b - 13) / 2 + 19 + 11;
      else
        d = (p + b - 10) / 2 + 19 + 11;
    }
    NiffAssert(d >= 0);
    const char step = "CDEFGAB"[d % 7];
    const int octave = d / 7 + clef_.octave;
    if (styled || clef_.sign == "percussion" || part_.midi.percussion) {
      xml_.StartElement("unpitched");
      xml_.CharElement("display-step", step);
      xml_.IntElement("display-octave", octave);
      xml_.EndElement("unpitched");
      return;
    }
    const int key = d;
    static constexpr int kAlterations[8] = {0, -2, -1, 0, 1, 2, -1, 1};
    static constexpr const char* kNames[8] = {nullptr, "double-flat",  "flat",         "natural",
                                              "sharp", "double-sharp", "natural-flat", "natural-sharp"};
    int alteration = KeyAlteration(step);
    auto found = accidentals_.find(key);
    if (head.accidental >= 1 && head.accidental <= 7) {
      alteration = kAlterations[head.accidental];
      lastAccidental_ = kNames[head.accidental];
      accidentals_[key] = {alteration, tieStart, false};
    } else if (found != accidentals_.end() && !found->second.carried) {
      alteration = found->second.alteration;
      found->second.tiedOver = tieStart;
    } else if (found != accidentals_.end()) {
      // Carried over the bar line: it holds for the tied note only.
      if (tieStop) alteration = found->second.alteration;
      if (tieStart) {
        found->second = {alteration, true, false};
      } else {
        accidentals_.erase(found);
      }
    }
    xml_.StartElement("pitch");
    xml_.CharElement("step", step);
    if (alteration != 0) xml_.IntElement("alter", alteration);
    xml_.IntElement("octave", octave);
    xml_.EndElement("pitch");
  }

  // Notes of a tuplet: how many of them take the time of how many written ones.
  void WriteTimeModification(const CBeatCounter& length, const CBeatCounter& written) {
    if (!written.IsNonZero() || length == written) return;
    const CBeatCounter factor = length / written;
    xml_.StartElement("time-modification");
    xml_.IntElement("actual-notes", static_cast<int>(factor.Denominator()));
    xml_.IntElement("normal-notes", static_cast<int>(factor.Numerator()));
    xml_.EndElement("time-modification");
  }

  void WriteRestNote(const CBeatCounter& length, int code, int dots, int voice,
                     const CBeatCounter& written = CBeatCounter(), const uint8_t* item = nullptr) {
    xml_.StartElement("note");
    xml_.MarkerElement("rest");
    xml_.IntElement("duration", Units(length));
    if (voice >= 0) xml_.IntElement("voice", voice + 1);
    if (code >= 0) xml_.TextElement("type", Ascii(kTypeNames[code]));
    for (int d = 0; d < dots; ++d) xml_.MarkerElement("dot");
    WriteTimeModification(length, written);
    if (item != nullptr && voice >= 0 && written.IsNonZero()) {
      // A rest counts as a note of its voice's tuplet.
      CXMLOptionalSection notations("notations");
      xml_.PushSection(notations);
      WriteTuplet(voice, written);
      xml_.PopSection();
    }
    if (item != nullptr) WriteLyrics(item);
    xml_.EndElement("note");
  }

  struct Accidental {
    int alteration = 0;
    bool tiedOver = false;
    bool carried = false;
  };

  enum LeftRepeat { kNoLeftRepeat, kLeftRepeatStyled, kLeftRepeatPlain };

  XmlWriter& xml_;
  const PartInfo& part_;
  LeftRepeat leftRepeat_ = kNoLeftRepeat;
  int staff_;
  int divisions_;
  int measures_ = 0;
  bool measureOpen_ = false;
  CBeatCounter written_;
  bool divisionsWritten_ = false, detailsWritten_ = false, transposeWritten_ = false;
  bool keyPending_ = false, keyWritten_ = false;
  bool timePending_ = false, timeWritten_ = false;
  bool clefPending_ = false;
  int fifths_ = 0;
  FileExporting::CTimeSig time_;
  ClefState clef_;
  bool tieAllowed_ = false;
  std::map<int, bool> openTies_[4];
  std::map<int, Accidental> accidentals_;
  const char* lastAccidental_ = nullptr;
  int pedal_ = 0;
  int ornament_ = 0;
  TupletSlot tuplets_[4];
  SlurSlot slurs_[10];
  bool slurPending_ = false;
  std::optional<CNiffDescriptionHairpin> pendingHairpin_, openHairpin_;
  bool hyphenated_[8] = {};
  bool sinceEvent_ = false;
  std::vector<const uint8_t*> leading_;
  std::vector<const uint8_t*> leadingLyrics_;  // taken by the next note or rest that shows
  int endingNumber_ = 0, endingBars_ = 0;
  bool endingDue_ = false, endingOpen_ = false;
  size_t system_ = 0;
  bool newSystem_ = false;
  bool codaGap_ = false;
  bool timeSymbol_ = false;
};

// The texts of kinds 5..8 before the first page's end of staff 1: title, composer, lyricist,
// copyright.
void FindWorkTexts(std::u16string texts[4]) {
  if (g_StaffCount < 2) return;
  const StaffStream& stream = g_ScoreDocument.staves[1];
  if (stream.length <= 0) return;
  const uint8_t* end = stream.bytes + stream.length;
  bool found[4] = {};
  auto visit = [&](const uint8_t* at) {
    if (ScoreObjectKindOf(at[0]) != ScoreObjectKind::kText) return;
    const int kind = GetTextKind(at);
    if (kind < 5 || kind > 8 || found[kind - 5]) return;
    found[kind - 5] = true;
    texts[kind - 5] = TextOfItem(at);
  };
  auto pageStart = [](const uint8_t* at) { return at[0] == LayoutMarkPageStart; };
  if (!pageStart(stream.bytes)) {
    visit(stream.bytes);
    ScanAfter(stream.bytes, end, pageStart, visit);
  }
}

// Every chord of a staff that is not a TAB staff must last what its value code and dots say, in
// ticks of 1024 a whole note; a staff that fails gets no part, and the export fails.
void CheckChordDurations(int staff) {
  if (g_ScoreDocument.descriptors[staff].tabStaff != 0) return;
  const StaffStream& stream = g_ScoreDocument.staves[staff];
  if (stream.length <= 0) return;
  const uint8_t* end = stream.bytes + stream.length;
  auto check = [](const uint8_t* at) {
    if (ScoreObjectKindOf(at[0]) != ScoreObjectKind::kChord) return;
    const ChordHeader header = DecodeChordHeader(at);
    NiffAssert(header.durationCode <= 8);
    int64_t ticks = int64_t{8} << header.durationCode;
    for (int64_t dot = ticks / 2, d = 0; d < header.dots; ++d, dot /= 2) ticks += dot;
    NiffAssert(header.written * CBeatCounter(1024, 1) == CBeatCounter(ticks, 1));
  };
  check(stream.bytes);
  ScanAfter(
      stream.bytes, end, [](const uint8_t*) { return false; }, check);
}

PartInfo MakePartInfo(const CBarIndex& index, int staff, int* nextChannel) {
  PartInfo part;
  part.staff = staff;
  int bars = 0;
  for (int system = 0; system < index.SystemCount(); ++system) {
    int most = 0;
    for (int other = 1; other < g_StaffCount; ++other) {
      const SystemIndexEntry* entry = index.Entry(system, other);
      if (entry != nullptr) most = std::max(most, entry->barCount);
    }
    bars += most;
    part.barsThroughSystem.push_back(bars);
  }
  part.midi = GetPartMidiSettings(staff, nextChannel);
  std::fill(std::begin(part.instruments), std::end(part.instruments), -1);
  if (part.midi.percussion) DrumSoundEnumerator().Enumerate(index, staff, part.instruments);
  return part;
}

void WritePartListEntry(XmlWriter& xml, const PartInfo& part) {
  const std::string id = std::to_string(part.staff);
  const MusicXmlPartMidi& midi = part.midi;
  xml.StartElement("score-part", {{"id", "P" + id}});
  xml.TextElement("part-name", midi.name);
  if (!midi.abbreviation.empty()) xml.TextElement("part-abbreviation", midi.abbreviation);
  struct Instrument {
    int number;
    int key;  // percussion: the General MIDI key
  };
  std::vector<Instrument> instruments;
  if (midi.percussion) {
    for (int p = 0; p < 32; ++p) {
      if (part.instruments[p] > 0) instruments.push_back({part.instruments[p], midi.drumKeys[p]});
    }
  } else {
    instruments.push_back({1, 0});
  }
  auto instrumentId = [&](int number) { return "P" + id + "-I" + std::to_string(number); };
  for (const Instrument& instrument : instruments) {
    xml.StartElement("score-instrument", {{"id", instrumentId(instrument.number)}});
    const char* drum = midi.percussion ? GeneralMidiPercussionName(instrument.key) : nullptr;
    xml.TextElement("instrument-name", drum != nullptr ? Ascii(drum) : midi.name);
    xml.EndElement("score-instrument");
  }
  for (const Instrument& instrument : instruments) {
    xml.StartElement("midi-instrument", {{"id", instrumentId(instrument.number)}});
    xml.IntElement("midi-channel", midi.channel);
    xml.IntElement("midi-program", midi.program);
    if (midi.percussion) xml.IntElement("midi-unpitched", instrument.key + 1);
    xml.EndElement("midi-instrument");
  }
  xml.EndElement("score-part");
}

void WriteDocument(XmlWriter& xml) {
  CBarIndex index;
  index.Build();
  xml.WriteRawLine("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>", "\r\n");
  xml.WriteRawLine(
      "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 2.0 Partwise//EN\" "
      "\"http://www.musicxml.org/dtds/partwise.dtd\">",
      "\r\n");
  xml.StartElement("score-partwise", {{"version", "2.0"}});
  std::u16string work[4];
  FindWorkTexts(work);
  xml.StartElement("work");
  xml.TextElement("work-title", work[0]);
  xml.EndElement("work");
  xml.StartElement("identification");
  xml.TextElement("creator", work[1], {{"type", "composer"}});
  xml.TextElement("creator", work[2], {{"type", "poet"}});
  xml.TextElement("rights", work[3]);
  xml.StartElement("encoding");
  xml.TextElement("software", u"Quillmere Melograver");
  xml.TextElement("encoding-description", u"MusicXML 2.0");
  xml.EndElement("encoding");
  xml.EndElement("identification");
  if (g_ScoreDocument.staffHeight > 0) {
    xml.StartElement("defaults");
    xml.StartElement("scaling");
    xml.IntElement("millimeters", g_ScoreDocument.staffHeight);
    xml.IntElement("tenths", 400);
    xml.EndElement("scaling");
    xml.StartElement("page-layout");
    xml.IntElement("page-height", Tenths(g_ScoreDocument.pageHeight));
    xml.IntElement("page-width", Tenths(g_ScoreDocument.pageWidth));
    xml.EndElement("page-layout");
    xml.EndElement("defaults");
  }
  std::vector<PartInfo> parts;
  int channel = 1;
  for (int staff = 1; staff < g_StaffCount; ++staff) parts.push_back(MakePartInfo(index, staff, &channel));
  xml.StartElement("part-list");
  for (const PartInfo& part : parts) WritePartListEntry(xml, part);
  xml.EndElement("part-list");
  for (const PartInfo& part : parts) {
    CheckChordDurations(part.staff);
    DivisionsCalculator calculator;
    const int divisions = calculator.Compute(index, part.staff);
    xml.StartElement("part", {{"id", "P" + std::to_string(part.staff)}});
    PartWriter writer(xml, part, divisions);
    writer.Write(index);
    xml.EndElement("part");
  }
  xml.EndElement("score-partwise");
}

}  // namespace

int ComputeMusicXmlDivisions(int staff) {
  CBarIndex index;
  index.Build();
  DivisionsCalculator calculator;
  return calculator.Compute(index, staff);
}

bool ExportMusicXml(const TCHAR* path) {
  const std::u16string temporary = File_TemporaryPath(path);
  if (temporary.empty()) return false;
  FILE* file = File_Open(temporary.c_str(), kFileReasonWrite, true, 0);
  if (file == nullptr) return false;
  bool written = false;
  try {
    XmlWriter xml(file);
    WriteDocument(xml);
    written = !xml.Failed() && xml.Depth() == 0;
  } catch (const CNiffWriterError&) {
    written = false;
  }
  if (File_Close(file) != nullptr) written = false;
  if (written) written = File_RenameOver(temporary.c_str(), path);
  if (!written) {
    File_Delete(temporary.c_str());
    Msg_Report(0, "ER_exportmxml");
  }
  return written;
}
