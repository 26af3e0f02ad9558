// The part list: each staff's part information (General MIDI program, channel, drum-kit
// instruments), which staves make one part (a keyboard's two), and the score-part element of each
// part, braced in a part group when it has several staves.

#include <algorithm>
#include <iterator>
#include <string>

#include "export/musicxml_part_writer.h"
#include "score/walk/niff_writer_error.h"
#include "song/instrument_lookup.h"

namespace musicxml_export_internal {

namespace {

// The staff positions a percussion part uses, numbered upwards from 1 (-1 unused).
class CGPReaderDrumSoundEnumerator : public WholeStaffReader {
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

}  // namespace

PartInfo MakePartInfo(const CBarIndex& index, int staff, int* nextChannel) {
  PartInfo part;
  part.staff = staff;
  int bars = 0;
  for (int system = 0; system < index.SystemCount(); ++system) {
    int most = 0;
    for (int other = 1; other < index.Document().staffCount; ++other) {
      const SystemIndexEntry* entry = index.Entry(system, other);
      if (entry != nullptr) most = std::max(most, entry->barCount);
    }
    bars += most;
    part.barsThroughSystem.push_back(bars);
  }
  part.midi = GetPartMidiSettings(index.Document(), staff, nextChannel);
  std::fill(std::begin(part.instruments), std::end(part.instruments), -1);
  if (part.midi.percussion) CGPReaderDrumSoundEnumerator().Enumerate(index, staff, part.instruments);
  return part;
}

int PartStaffCount(const ScoreDocument& document, int staff) {
  const int next = staff + 1;
  if (staff < 1 || next >= document.staffCount || next >= kScoreStreamCount) return 1;
  const auto fiveLines = [&document](int s) {
    return document.descriptors[s].lineCount == 5 && document.descriptors[s].tabStaff == 0;
  };
  const auto nameOf = [&document](int s) {
    const TCHAR* units = document.staffNames[s];
    size_t length = 0;
    while (length < kStaffNameUnits && units[length] != 0) ++length;
    return std::u16string(units, length);
  };
  const std::u16string name = nameOf(staff);
  if (name.empty() || name != nameOf(next) || !fiveLines(staff) || !fiveLines(next)) return 1;
  InstrumentClefInfo clefs{};
  LookupGeneralMidiInstrument(name.c_str(), nullptr, -1, nullptr, &clefs, nullptr);
  return WritesGrandStaff(clefs) ? 2 : 1;
}

void WritePartListEntry(XmlWriter& xml, const PartInfo& part) {
  const std::string id = std::to_string(part.staff);
  const MusicXmlPartMidi& midi = part.midi;
  // The staves of one instrument are one part, braced as a group.
  const bool group = part.partStaves > 1;
  if (group) {
    xml.StartElement("part-group", {{"type", "start"}, {"number", 1}});
    xml.TextElement("group-symbol", u"brace");
    xml.EndElement("part-group");
  }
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
    // MusicXML numbers MIDI notes from 1 (1-128), as it numbers programs: the General MIDI key
    // written as it stands would make every reader sound the drum one key lower.
    if (midi.percussion) xml.IntElement("midi-unpitched", instrument.key + 1);
    xml.EndElement("midi-instrument");
  }
  xml.EndElement("score-part");
  if (group) xml.EmptyElement("part-group", {{"type", "stop"}, {"number", 1}});
}

}  // namespace musicxml_export_internal
