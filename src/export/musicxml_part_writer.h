// Shared by the MusicXML export files: the staff readers, the small text and placement helpers
// and the part writer that writes one staff as the measures of its part. Private to the export.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "export/musicxml_parts.h"
#include "export/xml_writer.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/walk/bar_index.h"
#include "score/walk/score_walker.h"

namespace musicxml_export_internal {

inline constexpr const char* kTypeNames[9] = {"128th",   "64th", "32nd",  "16th", "eighth",
                                              "quarter", "half", "whole", "breve"};

// The type name of a note value 1/`denominator` (1 whole .. 128 128th); null for any other.
inline const char* TypeNameOfDenominator(int64_t denominator) {
  for (int code = 7; code >= 0; --code) {
    if (denominator == (int64_t{1} << (7 - code))) return kTypeNames[code];
  }
  return nullptr;
}

// Everything a walk of the staff reads as a whole, not stopping at system ends or page marks.
class WholeStaffReader : public CGPReader {
 public:
  void OnSystemEnd() override {}
  void OnPageStart() override {}
};

struct ClefState {
  std::string sign;
  int line = 0;
  int octave = 0;
  bool operator==(const ClefState&) const = default;
};

// The text of a text item of a stream of version `version`: its characters after the sub-kind's
// placement fields.
inline std::u16string TextOfItem(const uint8_t* item, int version) {
  const ScoreObjectFields fields = DecodeScoreObject(item, version);
  const TextGroup group = TextGroupOf(fields.code);
  size_t from = group == TextGroup::kPage ? 4 : group == TextGroup::kOffset ? 2 : 0;
  if (fields.code == 12) from = 3;  // a repeat ending keeps its bar span before the text
  std::u16string text = ScoreTextUnits(fields.body.data(), static_cast<int>(fields.body.size()),
                                       static_cast<int>(from), version);
  while (!text.empty() && text.back() == 0) text.pop_back();
  return text;
}

// The vertical placement of an offset-group text: up is positive, and the score draws a text
// whose placement is below 1 under the staff.
inline int TextOffsetY(const uint8_t* item, int version) {
  const ScoreObjectFields fields = DecodeScoreObject(item, version);
  if (fields.body.size() < 2) return 0;
  const int magnitude = fields.body[1] & 0x7F;
  return (fields.body[1] & 0x80) != 0 ? -magnitude : magnitude;
}

// Calls `visit` with each item after `item` up to (not including) the first item for which
// `stop` holds, or the stream's end, in a stream of version `version`.
template <typename Stop, typename Visit>
inline void ScanAfter(const uint8_t* item, const uint8_t* end, int version, Stop stop, Visit visit) {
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
inline bool EndsNoteTexts(const uint8_t* item) {
  const ScoreObjectKind kind = ScoreObjectKindOf(item[0]);
  return kind != ScoreObjectKind::kSymbol && kind != ScoreObjectKind::kText;
}

inline std::u16string Ascii(const char* text) {
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Tenths of the document's staff size for a length in score units.
inline int Tenths(const ScoreDocument& document, int length) {
  const int size = document.staffHeight;
  return size > 0 ? static_cast<int>(static_cast<int64_t>(length) * 40 / size) : 0;
}

inline constexpr const char* kDynamicMarks[] = {"pppppp", "ppppp", "pppp", "ppp", "pp",  "p",  "mp",   "mf",
                                                "ffffff", "fffff", "ffff", "fff", "ff",  "f",  "sfpp", "sfp",
                                                "sffz",   "sfz",   "sf",   "fp",  "rfz", "rf", "fz"};

// The playback loudness of the marks pppp to ffff, in percent of forte's 90 MIDI velocity; 0 for
// any other text.
inline int SoundDynamics(const std::u16string& text) {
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

struct PartInfo {
  int staff = 0;
  // The staves of one instrument (a piano's two) make one part: the part's staff count (1 for a
  // part of its own staff), and this staff's number in it (1 the top one). The part takes its
  // id, name and MIDI settings from its first staff.
  int partStaves = 1;
  int staffNumber = 1;
  MusicXmlPartMidi midi;
  int instruments[32];  // percussion: instrument number per staff position
  // Per system, the bars of the score up to its end (the most any staff has in each system).
  std::vector<int> barsThroughSystem;
};

// Where each measure a part writer wrote lies in its output (byte offsets), so that the measures of
// the staves of one part can be put together: its start tag, the start of its content (after its
// print and left barline), the end of its content (before its right barline) and the end of its
// end tag; and the time at the end of its content, in divisions.
struct MeasureSpan {
  size_t open = 0;
  size_t body = 0;
  size_t bodyEnd = 0;
  size_t close = 0;
  int endDivisions = 0;
};

// Writes one staff as the measures of its part.
class PartWriter : public WholeStaffReader {
 public:
  // Writes from the document `Write`'s index was built from.
  PartWriter(XmlWriter& xml, const PartInfo& part, int divisions)
      : xml_(xml), part_(part), staff_(part.staff), divisions_(divisions) {}

  void Write(const CBarIndex& index);

  // The measures written, in order.
  const std::vector<MeasureSpan>& Measures() const { return spans_; }

  void OnStaffEnd() override { SetStop(true); }

  // Every part has as many measures in a system as the staff with the most bars there; the
  // next system starts on a new line.
  void OnSystemEnd() override;

  void OnClef(int shape, int lineOffset, int octave) override;

  void OnKey(int code) override;

  void OnTime(const FileExporting::CTimeSig& signature, uint8_t flag) override;

  void OnTie(const uint8_t*) override { tieAllowed_ = true; }
  void OnPedal(int code) override { pedal_ = code == 1 ? 2 : 1; }
  void OnOrnament(int code) override;

  void OnTuplet(const TupletRecord& tuplet) override;

  void OnSlur(const SlurRecord& slur) override;

  void OnHairpin(const CNiffDescriptionHairpin& hairpin) override;

  void OnText(CNiffDescriptionText& text) override;
  void OnChordSymbol(const uint8_t* item) override;
  // Chord diagrams are not exported (the chord symbol of the same item is, once).
  void OnChordGrid(const uint8_t*) override {}

  void OnSystemStartRepeat(int) override { leftRepeat_ = kLeftRepeatStyled; }

  // The gap the score leaves before a coda section sets the next measure apart.
  void OnCodaGap() override { codaGap_ = true; }

  void OnChord(const ChordRecord& chord) override;

  void OnRest(const RestRecord& rest) override;

  void OnBarline(int kind) override;

 private:
  struct TupletSlot {
    bool pending = false;
    bool open = false;
    CBeatCounter remaining;
    int notes = 0;
    int count = 0;  // notes of the unit that take the span
    int64_t unitDenominator = 0;
    CBeatCounter span;
  };
  struct SlurSlot {
    bool used = false;
    bool open = false;
    int voice = 0;
    CBeatCounter remaining;
  };

  int Units(const CBeatCounter& length) const;

  // A repeat ending among the items of the bar that begins after `item` (`atStart`: `item` is
  // the bar's first item) starts in the next measure.
  void ScanEnding(const uint8_t* item, bool atStart);

  // Empty measures, each a whole-bar rest, until the part has `bars` measures.
  void PadMeasures(int bars);

  void OpenMeasure();

  // A measure that starts a system, or stands after a coda gap at the distance of the gap.
  void WritePrint();

  void CloseMeasure(int kind);

  // The measure is open, the attributes are out, the cursor stands at `start` and the
  // directions that go before the event at `item` are written.
  void BeforeEvent(const CBeatCounter& start, const uint8_t* item);

  // Pedal, segno and coda, the hairpin changes, and the texts that follow the event's item.
  void WriteTextsBeforeNote(const uint8_t* item);

  void WriteWedge(const CNiffDescriptionHairpin& hairpin, bool stop);

  void WriteTextDirection(const uint8_t* item);

  // A metronome mark: its beat unit (dotted units with "beat-unit-dot"), the rate, and the
  // tempo in quarter notes a minute for playback (at least 1).
  void WriteMetronome(int32_t rate, int32_t unit);

  // "begin", "continue" or "end" for a beamed chord; null when it is not beamed.
  const char* BeamValue(const ChordRecord& chord) const;

  void WriteNotations(const ChordHeader& h, const NoteHeadRecord& head, bool tab, int articulations,
                      bool tieStart, bool tieStop, bool first);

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

  void WriteSlurs(const ChordHeader& h);

  void WriteTuplet(int voice, const CBeatCounter& written);

  // The lyrics of the event at `item`, the highest placed first, with their syllables: those that follow
  // it, and those that stood before it at the start of its bar (sung on the bar's first note).
  void WriteLyricsOfNote(const uint8_t* item);

  void FlushAttributes();

  // Open strings from the lowest line: E2 A2 D3 G3 B3 E4 on 6 lines, else E1 A1 D2 G2 ...
  void WriteTuning(int lines);

  int KeyAlteration(char step) const;

  void ResetAccidentals();

  // A TAB head sounds its string's open pitch plus the fret: spelt with sharps, or with flats
  // in flat keys.
  void WriteTabPitch(const NoteHeadRecord& head);

  void WritePitch(const NoteHeadRecord& head, const StaffDescriptor& descriptor, bool styled, bool tieStart,
                  bool tieStop);

  // The staff of a note or direction in a part of several staves (nothing in a part of one
  // staff).
  void WriteStaffNumber();

  // Notes of a tuplet of `voice`: how many of them take the time of how many of which type.
  void WriteTimeModification(int voice, const CBeatCounter& length, const CBeatCounter& written);

  void WriteRestNote(const CBeatCounter& length, int code, int dots, int voice,
                     const CBeatCounter& written = CBeatCounter(), const uint8_t* item = nullptr);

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
  // A new system restates its key, time and clef: their first items there are written even when
  // they equal the ones in force.
  bool keyForced_ = false, timeForced_ = false, clefForced_ = false;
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
  std::vector<MeasureSpan> spans_;
  MeasureSpan span_;
};

// The part-list entry of each staff (of the document `index` was built from): its part
// information and its score-part element.
PartInfo MakePartInfo(const CBarIndex& index, int staff, int* nextChannel);
void WritePartListEntry(XmlWriter& xml, const PartInfo& part);

// The staves from `staff` on that make one part: 2 when the staff and the next one carry the same
// name, that name is a keyboard instrument's (clefs "TREBLE&BASS": a piano, an organ, a harp)
// and both are five-line staves that are not TAB staves; 1 otherwise.
int PartStaffCount(const ScoreDocument& document, int staff);

// A staff's voice number in its part: voices 1-4 on the first staff of a part, 5-8 on the
// second.
inline int PartVoice(const PartInfo& part, int voice) { return voice + 1 + 4 * (part.staffNumber - 1); }

}  // namespace musicxml_export_internal
