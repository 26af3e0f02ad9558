// Per-staff MIDI settings of a MusicXML part, General MIDI percussion names and the table of
// harmony chord kinds with their degrees.
#include "export/musicxml_parts.h"

#include <string_view>

#include "export/xml_writer.h"
#include "score/objects/item_decoders.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/staff/staff_abbreviation.h"
#include "score/theory/chord_symbols.h"
#include "score/walk/niff_writer_error.h"
#include "song/instrument_lookup.h"

namespace {

// Entry i names key 35 + i, so the order and the count of 47 are tied to the range test in
// GeneralMidiPercussionName. Key 42 reads entry 7, "Closed Hi-Hat"; key 81 reads entry 46, the
// last.
constexpr const char* kPercussionNames[47] = {"Acoustic Bass Drum",
                                              "Bass Drum 1",
                                              "Side Stick",
                                              "Acoustic Snare",
                                              "Hand Clap",
                                              "Electric Snare",
                                              "Low Floor Tom",
                                              "Closed Hi-Hat",
                                              "High Floor Tom",
                                              "Pedal Hi-Hat",
                                              "Low Tom",
                                              "Open Hi-Hat",
                                              "Low-Mid Tom",
                                              "Hi-Mid Tom",
                                              "Crash Cymbal 1",
                                              "High Tom",
                                              "Ride Cymbal 1",
                                              "Chinese Cymbal",
                                              "Ride Bell",
                                              "Tambourine",
                                              "Splash Cymbal",
                                              "Cowbell",
                                              "Crash Cymbal 2",
                                              "Vibraslap",
                                              "Ride Cymbal 2",
                                              "Hi Bongo",
                                              "Low Bongo",
                                              "Mute Hi Conga",
                                              "Open Hi Conga",
                                              "Low Conga",
                                              "High Timbale",
                                              "Low Timbale",
                                              "High Agogo",
                                              "Low Agogo",
                                              "Cabasa",
                                              "Maracas",
                                              "Short Whistle",
                                              "Long Whistle",
                                              "Short Guiro",
                                              "Long Guiro",
                                              "Claves",
                                              "Hi Wood Block",
                                              "Low Wood Block",
                                              "Mute Cuica",
                                              "Open Cuica",
                                              "Mute Triangle",
                                              "Open Triangle"};

// Instrument lookup results from this value up are handled as percussion and not as a program
// number, which must lie in 1..128.
constexpr int kPercussionEntries = 1000;
// Programs a TAB staff falls back on: nylon-string guitar, or fingered electric bass on 4 lines.
constexpr int kTabGuitarProgram = 25;
// GetPartMidiSettings chooses between the two fallbacks by line count alone, so a staff with
// notation whose name gives no program 1..128 gets one of them as well.
constexpr int kTabBassProgram = 34;

// `alteration` counts semitones: Add(9, -1) is written as degree-value 9, degree-alter -1 and
// degree-type "add", a flat ninth on top of the chord kind.
constexpr ChordKindDegree Add(int value, int alteration = 0) { return {value, alteration, "add"}; }
// For a degree the chord kind already contains: "9b5" is "dominant-ninth" with Alter(5, -1), which
// lowers its fifth instead of adding a second one.
constexpr ChordKindDegree Alter(int value, int alteration) { return {value, alteration, "alter"}; }
// Takes a degree out of the chord kind: "5" is "major" without its third, so the root and the
// fifth remain.
constexpr ChordKindDegree Subtract(int value) { return {value, 0, "subtract"}; }

// Longer suffixes stand before the shorter ones they begin with.
constexpr ChordKindRow kChordKinds[kChordKindRows] = {
    {0, nullptr, "major", {}},
    {4, u"5(no3rd)", "major", {Subtract(3)}},
    {4, u"5", "major", {Subtract(3)}},
    {4, u"5(omit3)", "major", {Subtract(3)}},
    {28, u"m9(maj7)", "major-minor", {Add(9)}},
    {2, u"m(maj7)", "minor", {Add(7)}},
    {3, u"m(add9)", "minor", {Add(9)}},
    {21, u"maj7#11", "major-seventh", {Add(11, 1)}},
    {36, u"13sus4", "suspended-fourth", {Add(7), Add(9), Add(13)}},
    {39, u"aug7b9", "dominant", {Add(7), Add(9, -1)}},
    {40, u"aug7#9", "dominant", {Add(7), Add(9, 1)}},
    {16, u"7b5#9", "dominant", {Alter(5, -1), Add(9, 1)}},
    {22, u"7sus4", "suspended-fourth", {Add(7)}},
    {29, u"9sus4", "suspended-fourth", {Add(7), Add(9)}},
    {35, u"maj13", "major-13th", {}},
    {5, u"sus2", "suspended-second", {}},
    {6, u"sus4", "suspended-fourth", {}},
    {11, u"m6/9", "minor-sixth", {Add(9)}},
    {17, u"7#11", "dominant", {Add(11, 1)}},
    {19, u"m7b5", "half-diminished", {}},
    {20, u"maj7", "major-seventh", {}},
    {25, u"maj9", "major-ninth", {}},
    {27, u"m9b5", "minor-ninth", {Alter(5, -1)}},
    {30, u"add9", "major", {Add(9)}},
    {38, u"aug7", "augmented", {Add(7)}},
    {41, u"aug9", "augmented", {Add(9)}},
    {44, u"+7b9", "augmented", {Add(7), Add(9, -1)}},
    {45, u"+7#9", "augmented", {Add(7), Add(9, 1)}},
    {48, u"dim7", "diminished-seventh", {}},
    {8, u"6/9", "major-sixth", {Add(9)}},
    {9, u"mb6", "minor", {Add(6, -1)}},
    {13, u"7b5", "dominant", {Alter(5, -1), Add(9, -1)}},
    {14, u"7b9", "dominant", {Add(9, -1)}},
    {15, u"7#9", "dominant", {Add(9, 1)}},
    {24, u"9b5", "dominant-ninth", {Alter(5, -1)}},
    {32, u"m11", "minor-11th", {}},
    {34, u"m13", "minor-13th", {Subtract(9), Subtract(11)}},
    {49, u"13b9", "dominant-13th", {Alter(9, -1)}},
    {37, u"aug", "augmented", {}},
    {47, u"dim", "diminished", {}},
    {10, u"m6", "minor-sixth", {}},
    {18, u"m7", "minor-seventh", {}},
    {26, u"m9", "minor-ninth", {}},
    {31, u"11", "dominant-11th", {}},
    {33, u"13", "dominant-13th", {Subtract(5), Subtract(11)}},
    {43, u"+7", "augmented", {Add(7)}},
    {46, u"+9", "augmented", {Add(9)}},
    {1, u"m", "minor", {}},
    {7, u"6", "major-sixth", {}},
    {12, u"7", "dominant", {}},
    {23, u"9", "dominant-ninth", {}},
    {42, u"+", "augmented", {}},
};

// Each char becomes one UTF-16 unit without any decoding, so only ASCII text may be passed. A null
// pointer may not be passed either, which is why WriteHarmony tests a degree's type before
// converting it.
std::u16string Ascii(const char* text) {
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

}  // namespace

// The instrument lookup on the staff's name decides the result together with the line count and
// the TAB flag. The channel counter belongs to the caller and carries over from staff to staff, so
// the channels depend on the order of the calls, and one counter has to serve the whole score.
MusicXmlPartMidi GetPartMidiSettings(const ScoreDocument& document, int staff, int* nextChannel) {
  MusicXmlPartMidi part;
  part.name = document.staffNames[staff];
  part.abbreviation = AbbreviateStaffName(document.staffNames[staff]);
  const StaffDescriptor& descriptor = document.descriptors[staff];
  // The lookup fills both through pointers. They start at zero, so whatever it leaves unset means
  // no transposition and no drum key.
  int8_t transposition = 0;
  uint8_t pitchMap[32] = {};
  const int32_t program =
      LookupGeneralMidiInstrument(document.staffNames[staff], &transposition, -1, pitchMap, nullptr, nullptr);
  const bool tab = descriptor.tabStaff != 0;
  part.transposition = transposition;
  // A TAB staff never becomes percussion, whatever its name or line count. For other staves either
  // condition is enough: a staff of one line is percussion even when its name gives a melodic
  // program.
  if (!tab && (program >= kPercussionEntries || descriptor.lineCount < 4)) {
    part.percussion = true;
    part.program = 1;
    part.channel = 10;
    part.transposition = 0;
    // Position 0 is not copied and keeps its default key 0. The return below comes before the
    // channel counter is touched, so a percussion staff uses up no melodic channel.
    for (int p = 1; p < 32; ++p) part.drumKeys[p] = pitchMap[p];
    return part;
  }
  // Zero, negative and percussion results all fall outside 1..128 and take a fallback. A TAB staff
  // with a drum kit's name and 4 lines gets program 34, with any other line count 25.
  part.program = program >= 1 && program <= 128
                     ? program
                     : (descriptor.lineCount == 4 ? kTabBassProgram : kTabGuitarProgram);
  // Only a TAB staff can get here with a percussion result. Its transposition belongs to the drum
  // entry and not to the fallback program chosen above, so it is dropped.
  if (program >= kPercussionEntries) part.transposition = 0;
  // Starting from 1, the first nine pitched parts get channels 1 to 9. The counter then jumps from
  // 9 to 11, so the tenth part gets 11 and the fourteenth 15. From there on the counter is above
  // 15 and each further part shares channel 16.
  part.channel = *nextChannel <= 15 ? *nextChannel : 16;
  *nextChannel += *nextChannel == 9 ? 2 : 1;
  return part;
}

const char* GeneralMidiPercussionName(int key) {
  return key >= 35 && key <= 81 ? kPercussionNames[key - 35] : nullptr;
}

// `row` is a position in the table and not a chord type: row 1 holds type 4.
const ChordKindRow& ChordKindTableRow(int row) {
  NiffAssert(row >= 0 && row < kChordKindRows);
  return kChordKinds[row];
}

// The first suffix that `suffixText` starts with wins, so the table's order is part of the result.
// "maj7" passes "maj7#11" and stops at "maj7"; if "m" stood earlier, it would match first and turn
// the chord into a minor one. `type` counts only when no suffix matches.
int FindChordKindRow(std::u16string_view suffixText, int type) {
  // Row 0 has a null suffix, which must not reach starts_with, so the search begins at row 1.
  for (int row = 1; row < kChordKindRows; ++row) {
    if (suffixText.starts_with(kChordKinds[row].suffix)) return row;
  }
  return type == 0 ? 0 : -1;
}

namespace {

// The chord's diagram as a "frame": six strings, five fret spaces (six when a string is held in
// the sixth), the base fret as the first fret, and a "frame-note" for each string played (open:
// fret 0; held: the absolute fret, counted from the base fret). Strings are numbered from the
// highest, the diagram's rightmost. A diagram with no string played has no frame (the element
// needs one note).
void WriteHarmonyFrame(XmlWriter& xml, const GuitarFrame& frame) {
  int frets = 5;
  bool played = false;
  for (int value : frame.strings) {
    // A string value of 7 means not played, 0 is open, and 1 to 6 are fret spaces of the diagram.
    // Only a 6 needs the sixth space.
    if (value == 6) frets = 6;
    played = played || value < 7;
  }
  if (!played) return;
  xml.StartElement("frame");
  xml.IntElement("frame-strings", 6);
  xml.IntElement("frame-frets", frets);
  if (frame.baseFret > 1) xml.IntElement("first-fret", frame.baseFret);
  // The array starts with the lowest string while MusicXML numbers from the highest: entry 5 is
  // written first as string 1, entry 0 last as string 6.
  for (int s = 5; s >= 0; --s) {
    const int value = frame.strings[s];
    if (value >= 7) continue;
    xml.StartElement("frame-note");
    xml.IntElement("string", 6 - s);
    // Diagram spaces count from the base fret, so with base fret 5 a value of 2 is fret 2 + 5 - 1
    // = 6. Open strings stay 0 wherever the diagram starts.
    xml.IntElement("fret", value == 0 || frame.baseFret <= 1 ? value : value + frame.baseFret - 1);
    xml.EndElement("frame-note");
  }
  xml.EndElement("frame");
}

}  // namespace

// The chord type is turned into its suffix text, and that text picks the table row that supplies
// the kind and its degrees. The elements go out in the order MusicXML prescribes: root, kind,
// bass, degrees, frame.
void WriteHarmony(XmlWriter& xml, const uint8_t* item) {
  const ChordSymbolCodes codes = DecodeChordSymbol(item);
  const int row = FindChordKindRow(ChordTypeSuffix(codes.type), codes.type);
  // Has to stand before the table is read, because FindChordKindRow returns -1 for an unknown
  // chord and -1 is no valid index.
  NiffAssert(row >= 0);
  char rootLetter = 'C', bassLetter = 'C';
  int rootAlteration = 0, bassAlteration = 0;
  GetChordKeyName(codes.root, &rootLetter, &rootAlteration);
  GetChordKeyName(codes.bass, &bassLetter, &bassAlteration);
  const ChordKindRow& kind = kChordKinds[row];
  xml.StartElement("harmony");
  xml.StartElement("root");
  xml.CharElement("root-step", rootLetter);
  if (rootAlteration != 0) xml.IntElement("root-alter", rootAlteration);
  xml.EndElement("root");
  xml.TextElement("kind", Ascii(kind.kind));
  // Only a chord over another bass gets a "bass" element. Letter and alteration are both compared,
  // so C over E has one and C over C has none.
  if (bassLetter != rootLetter || bassAlteration != rootAlteration) {
    xml.StartElement("bass");
    xml.CharElement("bass-step", bassLetter);
    if (bassAlteration != 0) xml.IntElement("bass-alter", bassAlteration);
    xml.EndElement("bass");
  }
  for (const ChordKindDegree& degree : kind.degrees) {
    // Unused places of the four have a null type from the default initializer. "13sus4" fills
    // three, so the loop stops at the fourth.
    if (degree.type == nullptr) break;
    xml.StartElement("degree");
    xml.IntElement("degree-value", degree.value);
    // Written even when it is 0, since MusicXML requires "degree-alter" in each degree, unlike
    // "root-alter" and "bass-alter", which may be left out.
    xml.IntElement("degree-alter", degree.alteration);
    xml.TextElement("degree-type", Ascii(degree.type));
    xml.EndElement("degree");
  }
  if (IsChordGridShown(item)) WriteHarmonyFrame(xml, DecodeGuitarFrame(item));
  xml.EndElement("harmony");
}
