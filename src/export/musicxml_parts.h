// The MusicXML export's part data: the MIDI settings of a staff's part (General MIDI program,
// channel, transposition, percussion map), the General MIDI percussion key names and the chord
// kinds of chord symbols ("harmony").
#pragma once

#include <cstdint>
#include <string>

class XmlWriter;
struct ScoreDocument;

struct MusicXmlPartMidi {
  std::u16string name;
  std::u16string abbreviation;
  int program = 1;  // General MIDI program, 1..128
  int channel = 1;  // 1..16
  int transposition = 0;
  bool percussion = false;
  uint8_t drumKeys[32] = {};  // percussion: the General MIDI key of each staff position
};

// The part-list data of staff `staff` of `document`. Pitched parts take the running channel `*nextChannel`
// (from 1; 16 once it passes 15) and advance it, passing over channel 10; a percussion part
// (a drum kit name, or a staff of fewer than 4 lines that is not a TAB staff) plays on channel
// 10 with program 1.
MusicXmlPartMidi GetPartMidiSettings(const ScoreDocument& document, int staff, int* nextChannel);

// The General MIDI percussion name of key 35..81 ("Acoustic Bass Drum" .. "Open Triangle");
// null for other keys.
const char* GeneralMidiPercussionName(int key);

// One row of the chord-kind table.
struct ChordKindDegree {
  int value = 0;
  int alteration = 0;
  const char* type = nullptr;  // "add", "alter" or "subtract"; null ends the list
};
struct ChordKindRow {
  int type = 0;
  const char16_t* suffix = nullptr;  // null for row 0
  const char* kind = nullptr;
  ChordKindDegree degrees[4];
};
inline constexpr int kChordKindRows = 52;
const ChordKindRow& ChordKindTableRow(int row);
// The row whose suffix begins `suffixText` (rows 1..51 in order, the first match); row 0 when
// none matches and `type` is 0; -1 when none matches otherwise.
int FindChordKindRow(std::u16string_view suffixText, int type);

// Writes the "harmony" element of the chord symbol item `item` (a chord text whose symbol is
// shown), with the chord's diagram as its "frame" when the diagram is shown too. Throws the export
// error for a chord type the table cannot name.
void WriteHarmony(XmlWriter& xml, const uint8_t* item);
