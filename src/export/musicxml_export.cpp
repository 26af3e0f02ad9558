// Partwise MusicXML export of a score document (the open one unless another is given): divisions per part,
// work texts, the part list and the measures of every part (a keyboard's two staves as one part),
// written through XmlWriter.
#include "export/musicxml_export.h"

#include <cstdio>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "export/musicxml_part_writer.h"
#include "export/xml_writer.h"
#include "platform/files/files.h"
#include "platform/messages/messages.h"
#include "platform/text/text.h"
#include "score/files/score_file.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"
#include "score/walk/bar_index.h"
#include "score/walk/niff_writer_error.h"

using namespace musicxml_export_internal;

namespace {

class CGPReaderDivisionsCalculator : public WholeStaffReader {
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

// The texts of kinds 5..8 before the first page's end of staff 1 of `document`: title, composer,
// lyricist, copyright.
void FindWorkTexts(const ScoreDocument& document, std::u16string texts[4]) {
  if (document.staffCount < 2) return;
  const int version = document.streamVersion;
  const StaffStream& stream = document.staves[1];
  if (stream.length <= 0) return;
  const uint8_t* end = stream.bytes + stream.length;
  bool found[4] = {};
  auto visit = [&](const uint8_t* at) {
    if (ScoreObjectKindOf(at[0]) != ScoreObjectKind::kText) return;
    const int kind = GetTextKind(at);
    if (kind < 5 || kind > 8 || found[kind - 5]) return;
    found[kind - 5] = true;
    texts[kind - 5] = TextOfItem(at, version);
  };
  auto pageStart = [](const uint8_t* at) { return at[0] == LayoutMarkPageStart; };
  if (!pageStart(stream.bytes)) {
    visit(stream.bytes);
    ScanAfter(stream.bytes, end, version, pageStart, visit);
  }
}

// Every chord of a staff that is not a TAB staff must last what its value code and dots say, in
// ticks of 1024 a whole note; a staff that fails gets no part, and the export fails.
void CheckChordDurations(const ScoreDocument& document, int staff) {
  if (document.descriptors[staff].tabStaff != 0) return;
  const StaffStream& stream = document.staves[staff];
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
      stream.bytes, end, document.streamVersion, [](const uint8_t*) { return false; }, check);
}

// The measures of a part. The staves of a part of several staves are written apart, each into
// its own text, and then put together measure by measure: the first staff's measure, then each
// further staff's content after a backup to the measure's start, then the first staff's right
// barline and end tag. Their measures agree in number, since every staff pads each system to the
// bars of its longest staff.
void WritePart(XmlWriter& xml, const CBarIndex& index, const std::vector<PartInfo>& staves) {
  int divisions = 1;
  for (const PartInfo& staff : staves) {
    CheckChordDurations(index.Document(), staff.staff);
    CGPReaderDivisionsCalculator calculator;
    divisions = std::lcm(divisions, calculator.Compute(index, staff.staff));
  }
  if (staves.size() == 1) {
    PartWriter writer(xml, staves.front(), divisions);
    writer.Write(index);
    return;
  }
  struct Written {
    std::string text;
    std::vector<MeasureSpan> measures;
  };
  std::vector<Written> written(staves.size());
  for (size_t k = 0; k < staves.size(); ++k) {
    XmlWriter piece(&written[k].text, xml.Depth());
    PartWriter writer(piece, staves[k], divisions);
    writer.Write(index);
    NiffAssert(!piece.Failed() && piece.Depth() == xml.Depth());
    written[k].measures = writer.Measures();
    NiffAssert(written[k].measures.size() == written.front().measures.size());
  }
  const auto put = [&xml](const std::string& text, size_t from, size_t to) {
    NiffAssert(from <= to && to <= text.size());
    xml.WriteRawLine(std::string_view(text).substr(from, to - from), "");
  };
  const std::string indent(static_cast<size_t>(xml.Depth()) + 1, ' ');
  for (size_t m = 0; m < written.front().measures.size(); ++m) {
    const MeasureSpan& first = written.front().measures[m];
    put(written.front().text, first.open, first.bodyEnd);
    int at = first.endDivisions;
    for (size_t k = 1; k < written.size(); ++k) {
      const MeasureSpan& lower = written[k].measures[m];
      if (at > 0) {
        xml.WriteRawLine(indent + "<backup>\r\n" + indent + " <duration>" + std::to_string(at) +
                             "</duration>\r\n" + indent + "</backup>",
                         "\r\n");
      }
      put(written[k].text, lower.body, lower.bodyEnd);
      at = lower.endDivisions;
    }
    put(written.front().text, first.bodyEnd, first.close);
  }
}

void WriteDocument(XmlWriter& xml, const ScoreDocument& document) {
  CBarIndex index;
  index.Build(document);
  xml.WriteRawLine("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>", "\r\n");
  xml.WriteRawLine(
      "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 2.0 Partwise//EN\" "
      "\"http://www.musicxml.org/dtds/partwise.dtd\">",
      "\r\n");
  xml.StartElement("score-partwise", {{"version", "2.0"}});
  std::u16string work[4];
  FindWorkTexts(document, work);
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
  if (document.staffHeight > 0) {
    xml.StartElement("defaults");
    xml.StartElement("scaling");
    xml.IntElement("millimeters", document.staffHeight);
    xml.IntElement("tenths", 400);
    xml.EndElement("scaling");
    xml.StartElement("page-layout");
    xml.IntElement("page-height", Tenths(document, document.pageHeight));
    xml.IntElement("page-width", Tenths(document, document.pageWidth));
    xml.EndElement("page-layout");
    xml.EndElement("defaults");
  }
  // One entry per part, each holding the information of its staves; the staves of one part
  // share its first staff's MIDI channel.
  std::vector<std::vector<PartInfo>> parts;
  int channel = 1;
  for (int staff = 1; staff < document.staffCount;) {
    const int staves = PartStaffCount(document, staff);
    std::vector<PartInfo>& part = parts.emplace_back();
    for (int k = 0; k < staves; ++k) {
      int shared = channel;
      part.push_back(MakePartInfo(index, staff + k, k == 0 ? &channel : &shared));
      part.back().partStaves = staves;
      part.back().staffNumber = k + 1;
    }
    staff += staves;
  }
  xml.StartElement("part-list");
  for (const std::vector<PartInfo>& part : parts) WritePartListEntry(xml, part.front());
  xml.EndElement("part-list");
  for (const std::vector<PartInfo>& part : parts) {
    xml.StartElement("part", {{"id", "P" + std::to_string(part.front().staff)}});
    WritePart(xml, index, part);
    xml.EndElement("part");
  }
  xml.EndElement("score-partwise");
}

}  // namespace

int ComputeMusicXmlDivisions(int staff) {
  CBarIndex index;
  index.Build();
  CGPReaderDivisionsCalculator calculator;
  return calculator.Compute(index, staff);
}

bool ExportMusicXml(const TCHAR* path) {
  // The current page's edits are in its data file before the score is walked.
  WritePageData(false, nullptr);
  if (!ExportMusicXml(g_ScoreDocument, path)) return false;
  NoteScoreExportedTo(path, kScoreSaveTypeMusicXml);
  return true;
}

void NoteScoreExportedTo(const TCHAR* path, int saveType) {
  // The file becomes the score's name of its type and its title, not its score file: a later
  // Save writes the score file it was read from or asks for one, never over the exported file.
  CopyPathWithoutExtension(g_ScoreDocument.name, path);
  std::u16string base(path);
  const std::size_t dot = base.find_last_of(u'.');
  if (dot != std::u16string::npos &&
      (base.find_last_of(u'/') == std::u16string::npos || dot > base.find_last_of(u'/')))
    base.resize(dot);
  if (saveType >= 0 && saveType < kScoreSaveTypeCount)
    Str_CopyPadded(g_ScoreSaveBaseNames[saveType], base.c_str(), kScorePathUnits);
  SetScoreSavedState();
  MarkPagesSavedAndWriteIndex();
}

bool ExportMusicXml(const ScoreDocument& document, const TCHAR* path) {
  std::u16string temporary;
  FILE* file = File_OpenReplacement(path, &temporary, true, 0);
  if (file == nullptr) return false;
  bool written = false;
  try {
    XmlWriter xml(file);
    WriteDocument(xml, document);
    written = !xml.Failed() && xml.Depth() == 0;
  } catch (const CNiffWriterError&) {
    written = false;
  }
  written = File_CommitReplacement(file, temporary, path, written);
  if (!written) Msg_Report(0, "ER_exportmxml");
  return written;
}
