// The notes and rests of a part: pitch, TAB string and fret, accidentals, ties, beams, tuplets,
// slurs, notations and lyrics.

#include <algorithm>
#include <iterator>
#include <map>

#include "export/musicxml_part_writer.h"
#include "score/score_globals.h"
#include "score/walk/niff_writer_error.h"

namespace musicxml_export_internal {

// The reader's own handling runs first; start and length are then read from the voice's slot. Each
// head becomes one note element, in the child order MusicXML prescribes. Ornament, slurs, tuplet
// marks and lyrics go with the first head only, so that they appear once per chord.
void PartWriter::OnChord(const ChordRecord& chord) {
  CGPReader::OnChord(chord);
  const ChordHeader& h = chord.header;
  const VoiceSlot& slot = Beat().voices[h.voice];
  const CBeatCounter start = slot.time;
  const CBeatCounter length = slot.pending;
  BeforeEvent(start, chord.item);
  const StaffDescriptor& descriptor = Document().descriptors[staff_];
  const bool tab = descriptor.tabStaff != 0;
  const int articulations = DecodeArticulations(chord.item);
  const char* beam = h.grace ? nullptr : BeamValue(chord);
  for (size_t i = 0; i < chord.heads.size(); ++i) {
    const NoteHeadRecord& head = chord.heads[i];
    xml_.StartElement("note");
    if (h.grace) xml_.MarkerElement("grace");
    if (h.small && !h.grace) xml_.MarkerElement("cue");
    // Marks a head as sounding with the previous one, so that its duration does not move the
    // cursor again.
    if (i > 0) xml_.MarkerElement("chord");
    // Ties are matched by string on a TAB staff and by staff position elsewhere, separately for
    // each voice.
    const int place = head.string >= 0 ? head.string : head.position;
    // The old tie is removed before a new one is stored below, so the middle note of three tied
    // ones gets both a stop and a start.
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
    // Unused positions hold -1. The id must match the one WritePartListEntry gives the same
    // instrument, such as P2-I3 for the third used position of staff 2.
    if (part_.midi.percussion && raw >= 0 && raw < 32 && part_.instruments[raw] > 0) {
      const std::string id = "P" + std::to_string(staff_) + "-I" + std::to_string(part_.instruments[raw]);
      xml_.EmptyElement("instrument", {{"id", id}});
    }
    xml_.IntElement("voice", PartVoice(part_, h.voice));
    xml_.TextElement("type", Ascii(kTypeNames[h.durationCode]));
    for (int d = 0; d < h.dots; ++d) xml_.MarkerElement("dot");
    // WritePitch above sets lastAccidental_ for this head, or clears it when no sign is to be
    // shown.
    if (lastAccidental_ != nullptr) xml_.TextElement("accidental", Ascii(lastAccidental_));
    if (!h.grace) WriteTimeModification(h.voice, length, h.written);
    xml_.TextElement("stem", Ascii(h.stemDown ? "down" : "up"));
    if (h.noteheadStyle == 1) xml_.TextElement("notehead", u"x");
    WriteStaffNumber();
    if (beam != nullptr) {
      // Duration code 4 gets one beam level and code 0 gets five.
      for (int level = 1; level <= 5 - h.durationCode; ++level) {
        xml_.TextElement("beam", Ascii(beam), {{"number", level}});
      }
    }
    WriteNotations(h, head, tab, articulations, tieStart, tieStop, i == 0);
    if (i == 0) WriteLyricsOfNote(chord.item);
    xml_.EndElement("note");
  }
  // The tie permission and the ornament hold for one chord; left set, they would pass to the next.
  tieAllowed_ = false;
  ornament_ = 0;
  written_ = start + length;
}

void PartWriter::OnRest(const RestRecord& rest) {
  const uint8_t* item = GetPosition();
  CGPReader::OnRest(rest);
  const VoiceSlot& slot = Beat().voices[rest.voice];
  const CBeatCounter start = slot.time;
  const CBeatCounter length = slot.pending;
  BeforeEvent(start, rest.padding ? nullptr : item);  // a padding rest has no item of its own
  // A bar of rest is a measure rest: a rest lasting the bar with no value of its own, the one way
  // MusicXML 2.0 has to say it (other programs centre it in the bar, in 3/4 or 5/8 as in 4/4,
  // where a rest typed "whole" would stand on beat 1 of a 4/4 bar).
  const bool barRest = rest.wholeBar || rest.multiBar;
  int code = -1;
  int dots = 0;
  if (!barRest && !rest.padding && rest.durationCode <= 8) {
    code = rest.durationCode;
    dots = rest.dots;
    // A value whose code and dots do not give the rest's duration would contradict it, so the type
    // is dropped.
    if (DecodeDuration(code, dots) != rest.duration) code = -1, dots = 0;  // a bar of rest
  } else if (!barRest) {
    // A padding rest has no value of its own, so one is searched for that equals its length
    // exactly, with up to two dots. If none fits, code stays -1 and the rest is written with its
    // duration alone.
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
    xml_.IntElement("voice", PartVoice(part_, rest.voice));
    WriteStaffNumber();
    xml_.EndElement("forward");
  } else {
    WriteRestNote(length, code, dots, rest.voiceless ? -1 : rest.voice, rest.duration,
                  rest.padding ? nullptr : item);
  }
  written_ = start + length;
}

// The value depends on the next chord of the same voice: three beamed chords in one group give
// begin, continue and end. Rests and other voices are passed over. A group start that nothing
// continues gets no beam, since a begin would have no end.
const char* PartWriter::BeamValue(const ChordRecord& chord) const {
  const ChordHeader& h = chord.header;
  if (!chord.beam.beamed || h.durationCode > 4) return nullptr;
  bool continues = false;
  bool found = false;
  // A beam may run on over a bar line; a system end, page mark or staff end ends it.
  ScanAfter(
      chord.item, StreamEnd(), Document().streamVersion,
      [&](const uint8_t* at) { return found || IsLayoutMark(at[0]); },
      [&](const uint8_t* at) {
        if (ScoreObjectKindOf(at[0]) != ScoreObjectKind::kChord) return;
        const ScoreObjectFields next = DecodeScoreObject(at, Document().streamVersion);
        if (next.voice != h.voice) return;
        found = true;
        continues = next.beamed && !next.beamStart && !next.grace;
      });
  if (chord.beam.groupStart) return continues ? "begin" : nullptr;
  return continues ? "continue" : "end";
}

void PartWriter::WriteNotations(const ChordHeader& h, const NoteHeadRecord& head, bool tab, int articulations,
                                bool tieStart, bool tieStop, bool first) {
  // The notations element is optional: it is written only once something below, or in WriteSlurs
  // and WriteTuplet, opens the section. A note without marks gets no empty element.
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
  // Bowing and string marks belong to the first head, but each TAB head needs the element for its
  // string and fret.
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
      // MusicXML counts strings from 1 at the top, while head.string counts the other way from 0:
      // on six lines, 0 becomes 6 and 5 becomes 1.
      xml_.IntElement("string", Document().descriptors[staff_].lineCount - head.string);
      xml_.IntElement("fret", head.fret);
    }
    xml_.EndElement("technical");
  }
  if (first && (articulations & 128) != 0) {
    open();
    xml_.MarkerElement("fermata");
  }
  // Slurs and tuplets are counted down by written values, which a grace note must not use up.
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

// An open slur is counted down by the written value of each later chord in its voice; the starting
// chord is not subtracted. A length of 1/2 over quarters starts on the first, leaves 1/4 after the
// second and stops on the third.
void PartWriter::WriteSlurs(const ChordHeader& h) {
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

// Called once for each chord or rest of the voice. The tuplet ends when its notes or its written
// value run out, whichever comes first: with 3/8 and three notes, a quarter and an eighth use up
// the value after two. The slot is then cleared for the voice's next tuplet.
void PartWriter::WriteTuplet(int voice, const CBeatCounter& written) {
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

void PartWriter::WriteLyricsOfNote(const uint8_t* item) {
  std::vector<const uint8_t*> lyrics;
  // Takes the lyrics collected ahead of this note and empties the list, so that the next note does
  // not get them again.
  lyrics.swap(leadingLyrics_);
  const int version = Document().streamVersion;
  ScanAfter(item, StreamEnd(), version, EndsNoteTexts, [&](const uint8_t* at) {
    if (ScoreObjectKindOf(at[0]) == ScoreObjectKind::kText && GetTextKind(at) == kLyricTextKind)
      lyrics.push_back(at);
  });
  // The order gives the verse number: the larger vertical offset comes first, and equal offsets
  // keep their stream order.
  std::stable_sort(lyrics.begin(), lyrics.end(), [&](const uint8_t* a, const uint8_t* b) {
    return TextOffsetY(a, version) > TextOffsetY(b, version);
  });
  for (size_t line = 0; line < lyrics.size() && line < std::size(hyphenated_); ++line) {
    std::u16string text = TextOfItem(lyrics[line], version);
    const bool hyphen = !text.empty() && text.back() == u'-';
    if (hyphen) text.pop_back();
    // A lone hyphen leaves no text. Skipping it keeps hyphenated_ as it was, so the word goes on
    // at the next syllable.
    if (text.empty()) continue;
    // Joins this syllable's hyphen with the one before it on the same line: "Ky-", "ri-", "e" give
    // begin, middle and end.
    const char* syllabic = hyphenated_[line] ? (hyphen ? "middle" : "end") : (hyphen ? "begin" : "single");
    hyphenated_[line] = hyphen;
    xml_.StartElement("lyric", {{"number", static_cast<int>(line) + 1}});
    xml_.TextElement("syllabic", Ascii(syllabic));
    xml_.TextElement("text", text);
    xml_.EndElement("lyric");
  }
}

// Both strings list the steps in the order a key signature adds them, so a step is altered when
// its index is below the number of signs. With two sharps, F at 0 and C at 1 are raised and G at 2
// is not.
int PartWriter::KeyAlteration(char step) const {
  const std::string sharps = "FCGDAEB", flats = "BEADGCF";
  if (fifths_ > 0) return sharps.find(step) < static_cast<size_t>(fifths_) ? 1 : 0;
  if (fifths_ < 0) return flats.find(step) < static_cast<size_t>(-fifths_) ? -1 : 0;
  return 0;
}

void PartWriter::ResetAccidentals() {
  // Alterations tied over the bar line stay for their tied note; all others follow the key.
  std::map<int, int> kept;
  for (const auto& [key, entry] : accidentals_) {
    if (entry.tiedOver) kept[key] = entry.alteration;
  }
  accidentals_.clear();
  // The entry is marked as carried and no longer as tied, so it is dropped at the following bar
  // line unless WritePitch ties it on again.
  for (const auto& [key, alteration] : kept) accidentals_[key] = {alteration, false, true};
}

// A TAB note has no staff position to give its step, so the spelling follows the key: pitch class
// 10 is B flat in flat keys and A sharp otherwise. Semitone 36 gives MIDI 60, written as C in
// octave 4. One alteration table serves both spellings, as both alter the same five pitch classes.
void PartWriter::WriteTabPitch(const NoteHeadRecord& head) {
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

void PartWriter::WritePitch(const NoteHeadRecord& head, const StaffDescriptor& descriptor, bool styled,
                            bool tieStart, bool tieStop) {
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
  // A negative d would index before the start of the step letters.
  NiffAssert(d >= 0);
  const char step = "CDEFGAB"[d % 7];
  const int octave = d / 7 + clef_.octave;
  // These heads name a place on the staff rather than a pitch, so they leave the accidental memory
  // untouched.
  if (styled || clef_.sign == "percussion" || part_.midi.percussion) {
    xml_.StartElement("unpitched");
    xml_.CharElement("display-step", step);
    xml_.IntElement("display-octave", octave);
    xml_.EndElement("unpitched");
    return;
  }
  // The key includes the octave, so a sharp on one F does not alter the F an octave higher.
  const int key = d;
  static constexpr int kAlterations[8] = {0, -2, -1, 0, 1, 2, -1, 1};
  static constexpr const char* kNames[8] = {nullptr, "double-flat",  "flat",         "natural",
                                            "sharp", "double-sharp", "natural-flat", "natural-sharp"};
  int alteration = KeyAlteration(step);
  auto found = accidentals_.find(key);
  if (head.accidental >= 1 && head.accidental <= 7) {
    alteration = kAlterations[head.accidental];
    lastAccidental_ = kNames[head.accidental];
    // Remembered for later notes at this position in the bar; the tie flag tells ResetAccidentals
    // whether it survives the bar line.
    accidentals_[key] = {alteration, tieStart, false};
  } else if (found != accidentals_.end() && !found->second.carried) {
    alteration = found->second.alteration;
    found->second.tiedOver = tieStart;
  } else if (found != accidentals_.end()) {
    // Carried over the bar line: it holds for the tied note only.
    if (tieStop) alteration = found->second.alteration;
    // Tied on again, the alteration must also pass the next bar line; otherwise it is used up, and
    // the next note here follows the key.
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

// Must run before WriteTuplet for the same note, because that call clears the slot on the tuplet's
// last note. A triplet eighth lasts 1/12 for a written 1/8, a factor of 2/3, hence 3 in the time
// of 2.
void PartWriter::WriteTimeModification(int voice, const CBeatCounter& length, const CBeatCounter& written) {
  if (!written.IsNonZero() || length == written) return;
  const TupletSlot* slot = voice >= 0 ? &tuplets_[voice & 3] : nullptr;
  // The tuplet's own count, and its span counted in units 1/u: u the finer of the unit and the
  // span, at most the finest the divisions give (six sixteenths in the time of four, not 3:2).
  // A note of no tuplet slot gives the reduced ratio of its durations and no normal type.
  const CBeatCounter factor = length / written;
  int64_t actual = factor.Denominator(), normal = factor.Numerator();
  const char* normalType = nullptr;
  if (slot != nullptr && (slot->pending || slot->open) && slot->count > 0 && slot->span.IsNonZero()) {
    const int64_t spanDenominator = slot->span.Denominator();
    const int64_t u = std::min(std::max(slot->unitDenominator, spanDenominator), int64_t{4} * divisions_);
    actual = slot->count;
    normal = slot->span.Numerator();
    // For six sixteenths in a quarter, with at least 4 divisions, u is 16 and the span 1/4 becomes
    // 4 units, giving 6 in the time of 4.
    if (u % spanDenominator == 0) normal *= u / spanDenominator;
    normalType = TypeNameOfDenominator(u);
  }
  xml_.StartElement("time-modification");
  xml_.IntElement("actual-notes", static_cast<int>(actual));
  xml_.IntElement("normal-notes", static_cast<int>(normal));
  if (normalType != nullptr) xml_.TextElement("normal-type", Ascii(normalType));
  xml_.EndElement("time-modification");
}

// A code of -1 leaves out the type and a voice of -1 the voice element. A rest without an item
// neither counts in a tuplet nor takes lyrics.
void PartWriter::WriteRestNote(const CBeatCounter& length, int code, int dots, int voice,
                               const CBeatCounter& written, const uint8_t* item) {
  xml_.StartElement("note");
  xml_.MarkerElement("rest");
  xml_.IntElement("duration", Units(length));
  if (voice >= 0) xml_.IntElement("voice", PartVoice(part_, voice));
  if (code >= 0) xml_.TextElement("type", Ascii(kTypeNames[code]));
  for (int d = 0; d < dots; ++d) xml_.MarkerElement("dot");
  WriteTimeModification(voice, length, written);
  WriteStaffNumber();
  if (item != nullptr && voice >= 0 && written.IsNonZero()) {
    // A rest counts as a note of its voice's tuplet.
    CXMLOptionalSection notations("notations");
    xml_.PushSection(notations);
    WriteTuplet(voice, written);
    xml_.PopSection();
  }
  if (item != nullptr) WriteLyricsOfNote(item);
  xml_.EndElement("note");
}

void PartWriter::WriteStaffNumber() {
  // The number is needed only where several staves share one part; PartVoice gets the same part
  // information for the voice.
  if (part_.partStaves > 1) xml_.IntElement("staff", part_.staffNumber);
}

}  // namespace musicxml_export_internal
