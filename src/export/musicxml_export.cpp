#include "export/musicxml_export.h"

#include <cstdio>
#include <map>
#include <numeric>
#include <string>

#include "export/bar_index.h"
#include "export/export_error.h"
#include "export/score_walker.h"
#include "export/xml_writer.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "score/score_document.h"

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

// Writes one staff as the measures of its part.
class PartWriter : public WholeStaffReader {
 public:
  PartWriter(XmlWriter& xml, int staff, int divisions) : xml_(xml), staff_(staff), divisions_(divisions) {}

  void Write(const CBarIndex& index) {
    StartAtStaff(index, staff_);
    ReadItems(0);
    if (IsBarOpen()) OnBarline(0);
    if (measures_ == 0) {
      // A part needs one measure: an empty staff shows one bar of rest.
      OpenMeasure();
      FlushAttributes();
      WriteRestNote(Beat().timeSig, -1, 0, 0);
    }
    CloseMeasure(0);
  }

  void OnStaffEnd() override { SetStop(true); }

  void OnClef(int shape, int lineOffset, int octave) override {
    CGPReader::OnClef(shape, lineOffset, octave);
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
    const int fifths = code <= 7 ? code : -(code - 7);
    NiffAssert(fifths >= -7 && fifths <= 7);
    if (fifths == fifths_ && keyWritten_) return;
    fifths_ = fifths;
    keyPending_ = true;
    ResetAccidentals();
  }

  void OnTime(const FileExporting::CTimeSig& signature, uint8_t flag) override {
    CGPReader::OnTime(signature, flag);
    if (flag != 0) return;
    if (timeWritten_ && signature.SameForm(time_)) return;
    time_ = signature;
    timePending_ = true;
  }

  void OnTie(const uint8_t*) override { tieAllowed_ = true; }

  void OnSystemStartRepeat(int) override { leftRepeat_ = kLeftRepeatStyled; }

  void OnChord(const ChordRecord& chord) override {
    CGPReader::OnChord(chord);
    const ChordHeader& h = chord.header;
    const VoiceSlot& slot = Beat().voices[h.voice];
    const CBeatCounter start = slot.time;
    const CBeatCounter length = slot.pending;
    BeforeEvent(start);
    const StaffDescriptor& descriptor = g_ScoreDocument.descriptors[staff_];
    for (size_t i = 0; i < chord.heads.size(); ++i) {
      const NoteHeadRecord& head = chord.heads[i];
      xml_.StartElement("note");
      if (h.grace) xml_.MarkerElement("grace/");
      if (h.small && !h.grace) xml_.MarkerElement("cue/");
      if (i > 0) xml_.MarkerElement("chord/");
      const int place = head.string >= 0 ? head.string : head.position;
      const bool tieStop = openTies_[h.voice].erase(place) > 0;
      const bool tieStart = tieAllowed_ && !h.grace;
      WritePitch(head, descriptor, h.noteheadStyle != 0, tieStart, tieStop);
      if (!h.grace) xml_.IntElement("duration", Units(length));
      if (tieStop) xml_.MarkerElement("tie type=\"stop\"/");
      if (tieStart) {
        xml_.MarkerElement("tie type=\"start\"/");
        openTies_[h.voice][place] = true;
      }
      xml_.IntElement("voice", h.voice + 1);
      xml_.TextElement("type", Ascii(kTypeNames[h.durationCode]));
      for (int d = 0; d < h.dots; ++d) xml_.MarkerElement("dot/");
      if (lastAccidental_ != nullptr) xml_.TextElement("accidental", Ascii(lastAccidental_));
      if (!h.grace) WriteTimeModification(length, h.written);
      xml_.TextElement("stem", Ascii(h.stemDown ? "down" : "up"));
      if (tieStop || tieStart) {
        xml_.StartElement("notations");
        if (tieStop) xml_.MarkerElement("tied type=\"stop\"/");
        if (tieStart) xml_.MarkerElement("tied type=\"start\"/");
        xml_.EndElement("notations");
      }
      xml_.EndElement("note");
    }
    tieAllowed_ = false;
    written_ = start + length;
  }

  void OnRest(const RestRecord& rest) override {
    CGPReader::OnRest(rest);
    const VoiceSlot& slot = Beat().voices[rest.voice];
    const CBeatCounter start = slot.time;
    const CBeatCounter length = slot.pending;
    BeforeEvent(start);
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
    WriteRestNote(length, code, dots, rest.voice, rest.duration);
    written_ = start + length;
  }

  void OnBarline(int kind) override {
    CGPReader::OnBarline(kind);
    if (measures_ == 0 || !measureOpen_) OpenMeasure();
    CloseMeasure(kind);
    written_ = CBeatCounter();
    ResetAccidentals();
  }

 private:
  static std::u16string Ascii(const char* text) {
    return std::u16string(text, text + std::char_traits<char>::length(text));
  }

  int Units(const CBeatCounter& length) const {
    const CBeatCounter units = length * CBeatCounter(4 * static_cast<int64_t>(divisions_), 1);
    return static_cast<int>(units.Numerator() / units.Denominator());
  }

  void OpenMeasure() {
    ++measures_;
    xml_.StartElementWithNumber("measure number", measures_);
    measureOpen_ = true;
    if (leftRepeat_ != kNoLeftRepeat) {
      xml_.StartElementWithAttribute("barline location", "left");
      if (leftRepeat_ == kLeftRepeatStyled) xml_.TextElement("bar-style", Ascii("heavy-light"));
      xml_.EmptyElementWithAttribute("repeat direction", "forward");
      xml_.EndElement("barline");
      leftRepeat_ = kNoLeftRepeat;
    }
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
    if (style != nullptr) {
      xml_.StartElementWithAttribute("barline location", "right");
      xml_.TextElement("bar-style", Ascii(style));
      if (backward) xml_.EmptyElementWithAttribute("repeat direction", "backward");
      xml_.EndElement("barline");
    }
    xml_.EndElement("measure");
    measureOpen_ = false;
  }

  // The measure is open, the attributes are out and the cursor stands at `start`.
  void BeforeEvent(const CBeatCounter& start) {
    if (!measureOpen_) OpenMeasure();
    FlushAttributes();
    if (start != written_) {
      const bool back = start < written_;
      xml_.StartElement(back ? "backup" : "forward");
      xml_.IntElement("duration", Units(back ? written_ - start : start - written_));
      xml_.EndElement(back ? "backup" : "forward");
    }
  }

  void FlushAttributes() {
    if (!divisionsWritten_) {
      // Notes need a clef, a key and a time: a stream without them gets the defaults.
      if (clef_.sign.empty()) clef_ = {"G", 2, 0}, clefPending_ = true;
      if (!keyWritten_) keyPending_ = true;
      if (!timeWritten_) time_ = Beat().timeSig, timePending_ = true;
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
      xml_.StartElement("time");
      xml_.IntElement("beats", static_cast<int>(time_.Numerator()));
      xml_.IntElement("beat-type", static_cast<int>(time_.Denominator()));
      xml_.EndElement("time");
      timePending_ = false;
      timeWritten_ = true;
    }
    if (clefPending_) {
      xml_.StartElementWithNumber("clef number", 1);
      xml_.TextElement("sign", Ascii(clef_.sign.c_str()));
      if (clef_.line != 0) xml_.IntElement("line", clef_.line);
      if (clef_.octave != 0) xml_.IntElement("clef-octave-change", clef_.octave);
      xml_.EndElement("clef");
      clefPending_ = false;
    }
    const StaffDescriptor& descriptor = g_ScoreDocument.descriptors[staff_];
    if (!detailsWritten_ && descriptor.lineCount != 5) {
      xml_.StartElement("staff-details");
      xml_.IntElement("staff-lines", descriptor.lineCount);
      xml_.EndElement("staff-details");
    }
    detailsWritten_ = true;
    xml_.EndElement("attributes");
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

  void WritePitch(const NoteHeadRecord& head, const StaffDescriptor& descriptor, bool styled, bool tieStart,
                  bool tieStop) {
    lastAccidental_ = nullptr;
    const int p = head.position + 12;
    const int line = descriptor.tabStaff != 0 ? 4 : clef_.line;
    int d = 0;
    if (clef_.sign == "F" || descriptor.tabStaff != 0) {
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
    if (styled || clef_.sign == "percussion") {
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
                     const CBeatCounter& written = CBeatCounter()) {
    xml_.StartElement("note");
    xml_.MarkerElement("rest/");
    xml_.IntElement("duration", Units(length));
    if (voice >= 0) xml_.IntElement("voice", voice + 1);
    if (code >= 0) xml_.TextElement("type", Ascii(kTypeNames[code]));
    for (int d = 0; d < dots; ++d) xml_.MarkerElement("dot/");
    WriteTimeModification(length, written);
    xml_.EndElement("note");
  }

  struct Accidental {
    int alteration = 0;
    bool tiedOver = false;
    bool carried = false;
  };

  enum LeftRepeat { kNoLeftRepeat, kLeftRepeatStyled, kLeftRepeatPlain };

  XmlWriter& xml_;
  LeftRepeat leftRepeat_ = kNoLeftRepeat;
  int staff_;
  int divisions_;
  int measures_ = 0;
  bool measureOpen_ = false;
  CBeatCounter written_;
  bool divisionsWritten_ = false, detailsWritten_ = false;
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
};

void WriteDocument(XmlWriter& xml) {
  CBarIndex index;
  index.Build();
  xml.WriteRawLine("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>", "\r\n");
  xml.WriteRawLine(
      "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 2.0 Partwise//EN\" "
      "\"http://www.musicxml.org/dtds/partwise.dtd\">",
      "\r\n");
  xml.StartElementWithAttribute("score-partwise version", "2.0");
  xml.StartElement("identification");
  xml.StartElement("encoding");
  xml.TextElement("software", u"Quillmere Melograver");
  xml.TextElement("encoding-description", u"MusicXML 2.0");
  xml.EndElement("encoding");
  xml.EndElement("identification");
  xml.StartElement("part-list");
  int channel = 1;
  for (int staff = 1; staff < g_StaffCount; ++staff) {
    const std::u16string_view name(g_ScoreDocument.staffNames[staff]);
    const std::string id = std::to_string(staff);
    xml.StartElementWithAttribute("score-part id", id, "P");
    xml.TextElement("part-name", name);
    xml.StartElementWithAttribute("score-instrument id", id + "-I1", "P");
    xml.TextElement("instrument-name", name);
    xml.EndElement("score-instrument");
    xml.StartElementWithAttribute("midi-instrument id", id + "-I1", "P");
    xml.IntElement("midi-channel", channel <= 15 ? channel : 16);
    xml.IntElement("midi-program", 1);
    xml.EndElement("midi-instrument");
    xml.EndElement("score-part");
    channel += channel == 9 ? 2 : 1;
  }
  xml.EndElement("part-list");
  for (int staff = 1; staff < g_StaffCount; ++staff) {
    DivisionsCalculator calculator;
    const int divisions = calculator.Compute(index, staff);
    xml.StartElementWithNumber("part id", staff, "P");
    PartWriter part(xml, staff, divisions);
    part.Write(index);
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
