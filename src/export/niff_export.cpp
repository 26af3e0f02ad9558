// NIFF export: the string list, the strings pass, the set-up section, the data section and the
// staff writer `CGPReaderWriter` with the chunks of the spanning symbols.
#include "export/niff_export.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>

#include "export/musicxml_export.h"
#include "export/musicxml_part_writer.h"
#include "export/niff_storage.h"
#include "platform/files/byte_reader.h"
#include "platform/files/files.h"
#include "platform/messages/message_box.h"
#include "platform/messages/messages.h"
#include "platform/text/text.h"
#include "score/files/score_file.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/staff/staff_abbreviation.h"
#include "score/staff/staff_instrument.h"
#include "score/walk/bar_index.h"
#include "score/walk/niff_writer_error.h"

using musicxml_export_internal::TextOfItem;

namespace {

// ---- Texts --------------------------------------------------------------------------------------

// Drops format codes (0x13 or 0x15 up to the next 0x14 or 0x16) and control characters, and stops
// at a NUL.
std::u16string FilterText(const std::u16string& raw) {
  std::u16string text;
  bool inCode = false;
  for (const char16_t c : raw) {
    // Tested before the code state, so a NUL ends the text even inside an open format code.
    if (c == 0) break;
    if (inCode) {
      // Either end mark closes either start mark. A code that is never closed swallows the rest of
      // the text.
      inCode = c != 0x14 && c != 0x16;
      continue;
    }
    // The start marks are below 32 themselves, so they must be recognised before the control
    // character test, which would drop just the mark and let the code's contents through. "A",
    // 0x13, "x", 0x14, "B" comes out as "AB".
    if (c == 0x13 || c == 0x15) {
      inCode = true;
    } else if (c >= 32 && (c < 127 || c > 159)) {
      text.push_back(c);
    }
  }
  return text;
}

// Indexed by the root and bass codes 0..16 of a chord symbol, with "@" standing for a flat.
// NiffTextOf asserts the range before it reads the table.
constexpr const char* kChordRoots[17] = {"C",  "C#", "D@", "D",  "D#", "E@", "E",  "F", "F#",
                                         "G@", "G",  "G#", "A@", "A",  "A#", "B@", "B"};
// Indexed by the chord type code, so an entry's place is its meaning and must not change. The
// codes are those in the type column of the MusicXML chord table: 49 is "13@9" here and "13b9"
// there.
constexpr const char* kChordSuffixes[50] = {"",
                                            "m",
                                            "m\\(maj7\\)",
                                            "m\\(add9\\)",
                                            "5",
                                            "sus2",
                                            "sus4",
                                            "6",
                                            "6/9",
                                            "m@6",
                                            "m6",
                                            "m6/9",
                                            "7",
                                            "7@5",
                                            "7@9",
                                            "7#9",
                                            "7@5#9",
                                            "7#11",
                                            "m7",
                                            "m7@5",
                                            "maj7",
                                            "maj7#11",
                                            "7sus4",
                                            "9",
                                            "9@5",
                                            "maj9",
                                            "m9",
                                            "m9@5",
                                            "m9\\(maj7\\)",
                                            "9sus4",
                                            "add9",
                                            "11",
                                            "m11",
                                            "13",
                                            "m13",
                                            "maj13",
                                            "13sus4",
                                            "aug",
                                            "aug7",
                                            "aug7@9",
                                            "aug7#9",
                                            "aug9",
                                            "+",
                                            "+7",
                                            "+7@9",
                                            "+7#9",
                                            "+9",
                                            "dim",
                                            "dim7",
                                            "13@9"};

// Decides both how a text's placement is stored and what it refers to. These kinds keep two 16-bit
// coordinates on the page; the others keep two signed bytes relative to their place in the music.
bool IsAbsoluteKind(TextDescriptionKind kind) {
  switch (kind) {
    case TextDescriptionKind::kGeneral:
    case TextDescriptionKind::kTitle:
    case TextDescriptionKind::kComposer:
    case TextDescriptionKind::kLyricist:
    case TextDescriptionKind::kPageNumber:
    case TextDescriptionKind::kSubtitle:
      return true;
    default:
      return false;
  }
}

// ---- The strings pass -----------------------------------------------------------------------------

class CGPReaderStrings : public CGPReader {
 public:
  CGPReaderStrings(NiffStringList& strings, int version) : strings_(strings), version_(version) {}
  // Must add exactly the texts for which CGPReaderWriter::OnText later takes an entry. Both call
  // NiffTextOf and skip empty results, so a change in one pass needs the same change in the other.
  void OnText(CNiffDescriptionText& text) override {
    const std::u16string plain = NiffTextOf(text, version_);
    if (!plain.empty()) strings_.Add(plain);
  }

 private:
  NiffStringList& strings_;
  int version_;
};

// ---- The staff writer ---------------------------------------------------------------------------------

struct NiffGeometry {
  int64_t pageWidth = 0, pageHeight = 0;
  int64_t staffWidth = 0, staffHeight = 0;
  // The system and staff origins are filled in while writing. The system's is its position on the
  // page, the staff's is relative to the system.
  int64_t systemX = 0, systemY = 0;
  int64_t staffX = 0, staffY = 0;
};

// The array reference accepts only literals of four characters plus the NUL, so a code of another
// length does not compile; this is why "tie " carries a space. Callers that need the result call
// NIFFIOStoreChunk themselves, as StartPage does.
void Chunk(const char (&code)[5], const NiffFields& fields = NiffFields()) {
  NIFFIOStoreChunk(NiffCodeOf(code), fields);
}
// A tag belongs to the chunk stored just before it, so tags must follow their chunk before another
// one is started.
void Tag(int tag, const NiffFields& fields = NiffFields()) { NIFFIOStoreTag(tag, fields); }

// Limits the value instead of letting it wrap: 40000 becomes 32767, where a plain cast would give
// -25536.
int16_t Clamp16(int64_t value) {
  return static_cast<int16_t>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

// A lyric waiting for the next timed item: its string offset, line and placement.
struct WaitingLyric {
  int32_t offset = 0;
  int line = 0;
  int x = 0, y = 0;
};

// Turns the reader's hooks into NIFF chunks for one staff of one system at a time. The caller
// opens page, system and staff in that order, runs a walk, then calls Finish and closes them
// again. Slurs, hairpins, ties and beams are kept as pending states when they are met; the stems,
// rests and heads written afterwards add their node chunks. One writer serves the whole document,
// so its string cursor runs on from staff to staff.
class CGPReaderWriter : public CGPReader {
 public:
  CGPReaderWriter(const NiffGeometry& geometry, NiffStringList& strings, int version)
      : geometry_(geometry), strings_(strings), version_(version) {}

  // ---- Page, system and staff lists ----
  void StartPage() {
    if (!NIFFIOStartPage()) RaiseNiffWriterError("NIFFIOStartPage() failed");
    if (!NIFFIOStoreChunk(NiffCodeOf("pghd"), NiffFields()))
      RaiseNiffWriterError("NIFFIOchunkPageHeader() failed");
    Tag(48, NiffFields().Short(Clamp16(geometry_.pageWidth)));
    Tag(17, NiffFields().Short(Clamp16(geometry_.pageHeight)));
  }
  void EndPage() {
    if (!NIFFIOEndPage()) RaiseNiffWriterError("NIFFIOEndPage() failed");
  }
  void StartSystem(int64_t x, int64_t y) {
    // Kept for StartStaff, which subtracts this origin, so a system has to be started before its
    // staves.
    geometry_.systemX = x;
    geometry_.systemY = y;
    if (!NIFFIOStartSystem()) RaiseNiffWriterError("NIFFIOStartSystem() failed");
    if (!NIFFIOStoreChunk(NiffCodeOf("syhd"), NiffFields()))
      RaiseNiffWriterError("NIFFIOchunkSystemHeader() failed");
    Tag(1, NiffFields().Short(Clamp16(x)).Short(Clamp16(y)));
  }
  void EndSystem() { NIFFIOEndSystem(); }
  // The staff's placement tag holds its offset from the system's origin.
  void StartStaff(int64_t x, int64_t y, int staff, int lineCount, bool tab, bool small) {
    // With the system at (100, 500), a staff at (100, 620) is stored as (0, 120).
    geometry_.staffX = x - geometry_.systemX;
    geometry_.staffY = y - geometry_.systemY;
    if (!NIFFIOStartStaff()) RaiseNiffWriterError("NIFFIOStartStaff() failed");
    if (!NIFFIOStoreChunk(NiffCodeOf("sthd"), NiffFields()))
      RaiseNiffWriterError("NIFFIOchunkStaffHeader() failed");
    // Staves count from 1 in the document and from 0 in the file. The number must equal the one
    // WriteNiffParts gives the same staff.
    Tag(32, NiffFields().Short(staff - 1));
    Tag(29, NiffFields().Byte(lineCount));
    if (tab) Tag(16);
    Tag(1, NiffFields().Short(Clamp16(geometry_.staffX)).Short(Clamp16(geometry_.staffY)));
    Tag(48, NiffFields().Short(Clamp16(geometry_.staffWidth)));
    // A staff of reduced size gets two thirds of the height in whole units: 60 becomes 40.
    Tag(17, NiffFields().Short(Clamp16(small ? geometry_.staffHeight * 2 / 3 : geometry_.staffHeight)));
  }
  void EndStaff() { NIFFIOEndStaff(); }
  // ---- Walker hooks ----
  void Reset(const TimeSigList& signatures) override {
    CGPReader::Reset(signatures);
    // A new walk starts without a time signature written, a tie pending or a lyric waiting.
    // Waiting lyrics are discarded here and not written, so the walk before must have flushed
    // them.
    timeWritten_ = false;
    tiePending_ = false;
    lyrics_.clear();
  }
  // A walk ends with the system or the page, because what it writes goes into a single staff list
  // that the caller then closes.
  void OnSystemEnd() override { SetStop(true); }
  void OnPageStart() override { SetStop(true); }
  void OnBarline(int kind) override {
    // Lyrics still waiting belong to the bar that ends here, so they go out before the bar line.
    // The base call comes next, so that the time slice written after the lines uses the beat state
    // it leaves.
    FlushLyrics();
    CGPReader::OnBarline(kind);
    OnSystemStartRepeat(kind);
    // Lets the next bar write a time signature again; OnTime writes at most one between two bar
    // lines.
    timeWritten_ = false;
  }
  // Also writes the ordinary bar lines, through OnBarline. Each kind is spelt from left to right:
  // kind 3 is repeat, thin, thick, and kind 2 is its mirror image. A kind without a case of its
  // own becomes one thin line.
  void OnSystemStartRepeat(int kind) override {
    auto thin = [] { Chunk("barl", NiffFields().Byte(1).Byte(1).Short(1)); };
    auto thick = [] { Chunk("barl", NiffFields().Byte(2).Byte(1).Short(1)); };
    auto repeat = [] { Chunk("rept", NiffFields().Short(10).Byte(0)); };
    switch (kind) {
      case 2:
        thick(), thin(), repeat();
        break;
      case 3:
        repeat(), thin(), thick();
        break;
      case 4:
        repeat(), thick(), thick(), repeat();
        break;
      case 6:
      case 8:
        thin(), thin();
        break;
      case 7:
        thin(), thick();
        break;
      default:
        thin();
        break;
    }
    // Opens the new bar with a measure start slice at the bar's start time. It follows the lines,
    // so they stay with the bar before.
    Chunk("tmsl", NiffFields().Byte(1).Rational(Beat().barStart.Pack()));
  }
  void OnNoteHead(const ChordRecord& chord, int head) override {
    const NoteHeadRecord& h = chord.heads[static_cast<std::size_t>(head)];
    // A tie item applies to the next chord, and each head of it with the tied flag starts its own
    // state. The state is keyed by voice and by string or position, the same keys OutputHead
    // compares, and is added before the base call so that it is already pending while this head is
    // handled.
    if (tiePending_ && h.tied) {
      const int place = h.string >= 0 ? h.string : h.position;
      Pending().Add(
          std::make_unique<CNiffSymbolStateTie>(chord.header.voice < 0 ? 0 : chord.header.voice, place));
    }
    CGPReader::OnNoteHead(chord, head);
  }
  void OnSlur(const SlurRecord& slur) override { AddSlurState(slur); }
  void OnHairpin(const CNiffDescriptionHairpin& hairpin) override {
    Pending().Add(std::make_unique<CNiffSymbolStateHairpin>(hairpin.Length(), hairpin.Kind()));
  }
  // Stays set until the next chord has been read; a rest in between does not clear it.
  void OnTie(const uint8_t*) override { tiePending_ = true; }
  void OnClef(int shape, int lineOffset, int octave) override {
    FlushLyrics();
    CGPReader::OnClef(shape, lineOffset, octave);
    Chunk("clef", NiffFields().Byte(shape).Byte(lineOffset).Byte(octave));
  }
  void OnKey(int code) override {
    FlushLyrics();
    CGPReader::OnKey(code);
    // A code with bit 0x40 set still reaches the base reader but writes no key chunk.
    if ((code & 0x40) == 0) Chunk("keys", NiffFields().Byte(code));
  }
  void OnTime(const FileExporting::CTimeSig& signature, uint8_t flag) override {
    FlushLyrics();
    CGPReader::OnTime(signature, flag);
    // The base reader has taken the signature by now, so a second one in the same bar still counts
    // for it, though only the first is written.
    if (timeWritten_) return;
    const uint32_t packed = signature.Pack();
    // The two numbers are the low bytes of the packed value's halves: 0x00040003 gives 3 and 4.
    Chunk("time",
          NiffFields().Byte(static_cast<int>(packed & 0xFF)).Byte(static_cast<int>((packed >> 16) & 0xFF)));
    if (flag != 0) Tag(19);
    timeWritten_ = true;
  }
  void OnChord(const ChordRecord& chord) override {
    CGPReader::OnChord(chord);
    // Cleared only after the base call, so that all the tied heads of one chord see the flag.
    tiePending_ = false;
  }
  void OnChordStart(const ChordRecord& chord) override {
    FlushLyrics();
    // True when bit 6 of the item's fifth byte is set and bit 7 is clear. The flag holds only
    // during the base call below, for PostStemEvent to read, and is reset at once so that no later
    // stem picks it up.
    chordInBeam_ = ((chord.item[4] >> 6) & 1) != 0 && ((chord.item[4] >> 7) & 1) == 0;
    CGPReader::OnChordStart(chord);
    chordInBeam_ = false;
    const int bits = DecodeArticulations(chord.item);
    // Bit i of the mask is written as articulation code i + 1, so bit 0 gives 1 and bit 11 gives
    // 12. A chord with several marks gets one chunk for each.
    for (int i = 0; i < 12; ++i)
      if ((bits >> i) & 1) Chunk("artc", NiffFields().Short(i + 1));
  }
  void OnRest(const RestRecord& rest) override {
    FlushLyrics();
    CGPReader::OnRest(rest);
  }
  // Takes the text's offset from the string list by position and not by searching. An empty text
  // takes no entry, just as it added none in the strings pass.
  void OnText(CNiffDescriptionText& text) override {
    const std::u16string plain = NiffTextOf(text, version_);
    int32_t offset = 0;
    if (!plain.empty()) {
      const NiffStringList::Entry* entry = strings_.Next();
      // If the two passes ever visit texts in a different order, this stops at the first text that
      // differs, before a wrong offset is written.
      NiffAssert(entry != nullptr && entry->text == plain);
      offset = entry->offset;
    }
    WriteText(text, plain, offset);
  }
  // Writes the stem, then its tags, then the nodes of the pending beams, slurs, hairpins and
  // tuplets. OutputStem has to stay last: it stores chunks of its own, and a stem tag after them
  // would attach to the wrong chunk.
  void AdvanceByChord(const ChordRecord& chord) override {
    CGPReader::AdvanceByChord(chord);
    Chunk("stem");
    if (chord.header.voice != -1) Tag(47, NiffFields().Short(chord.header.voice));
    Tag(22, NiffFields().Byte(0).Byte(chord.header.stemDown ? 2 : 1).Byte(0));
    if (chord.header.small)
      chord.header.grace ? Tag(14, NiffFields().Rational(CBeatCounter(0, 1).Pack())) : Tag(38);
    OutputStem(chord);
  }
  // Follows the same order as a chord: the rest chunk, its voice tag, one "augd" chunk for each
  // dot, and last the nodes of the spans that pass over the rest.
  void AdvanceByRest(const RestRecord& rest) override {
    CGPReader::AdvanceByRest(rest);
    Chunk("rest", NiffFields().Byte(rest.restClass).Byte(0).Rational(rest.duration.Pack()));
    if (rest.voice != -1) Tag(47, NiffFields().Short(rest.voice));
    for (int dot = 0; dot < rest.dots; ++dot) Chunk("augd");
    OutputRest(rest);
  }
  void OnNoteHeadDone(const ChordRecord& chord, int head) override {
    // A copy, because WriteNote rewrites the accidental fields while the chord is const. String
    // and position stay as they were, so OutputHead can still match ties by them.
    NoteHeadRecord h = chord.heads[static_cast<std::size_t>(head)];
    WriteNote(chord, h);
    OutputHead(chord, h);
  }
  void SetTime(const CBeatCounter& time) override {
    Chunk("tmsl", NiffFields().Byte(2).Rational(time.Pack()));
    CGPReader::SetTime(time);
  }
  void PostStemEvent(CNiffEventOnReadStem& event) override {
    // A chord inside a beam group is beamed. (Counted from itself, as the item decoder counts
    // with details, the group's last chord is a group of one and loses its beam bit; the open
    // beam would then refuse it.)
    if (chordInBeam_) event.beamed = true;
    CGPReader::PostStemEvent(event);
    if (!event.groupStart) return;
    const int voice = event.GetVoice();
    for (std::size_t i = 0; i < Pending().Count(); ++i) {
      // A voice can have only one beam open. A second group starting before the first is complete
      // would leave two states that both accept the same stems.
      const CNiffSymbolState* state = Pending().At(i);
      NiffAssert(!(state->GetKind() == SymbolKind::kBeam && state->GetVoice() == voice));
    }
    Pending().Add(std::make_unique<CNiffSymbolStateBeam>(voice, event.beamCount));
  }
  bool WantsDetails() const override { return true; }
  void* GetTextContext() override { return nullptr; }

  // Writes the page-level texts of the layout stream into the staff list open now.
  void WritePageTexts(const uint8_t* pageStart) {
    Reset(TimeSigList());
    // Stream 0 holds the page's layout texts and the staves start at 1. This needs an open staff
    // list, so WriteData calls it after StartStaff.
    SetStaff(pageStart, 0);
    ReadItems();
    FlushLyrics();
  }

  // Writes the lyrics that no timed item, bar line or signature came after. It must run before
  // EndStaff, while the staff list is still open.
  void Finish() { FlushLyrics(); }

 private:
  void WriteText(const CNiffDescriptionText& text, const std::u16string& plain, int32_t offset) {
    const TextDescriptionKind kind = text.Kind();
    const uint8_t* item = text.Item();
    int x = 0, y = 0;
    const bool absolute = IsAbsoluteKind(kind);
    // The two guitar kinds are left out because their items hold chord data where other texts hold
    // a placement.
    if (item != nullptr && kind != TextDescriptionKind::kGuitarChord &&
        kind != TextDescriptionKind::kGuitarGrid) {
      const ScoreObjectFields fields = DecodeScoreObject(item, version_);
      if (absolute && fields.body.size() >= 4) {
        ByteReader place(fields.body.data(), 4);
        // The first 16-bit value is x and the second y, so the order of the two reads matters. A
        // body shorter than its placement leaves both at 0.
        x = 2 * place.U16();
        y = 2 * place.U16();
      } else if (!absolute && fields.body.size() >= 2) {
        // Each byte is a sign in bit 7 and a size in the low seven bits, in steps of 5 units: 0x83
        // is -3 and gives -15, 0x03 gives 15.
        x = (fields.body[0] & 0x7F) * 5 * ((fields.body[0] & 0x80) != 0 ? -1 : 1);
        y = (fields.body[1] & 0x7F) * 5 * ((fields.body[1] & 0x80) != 0 ? -1 : 1);
      }
    }
    const int dynamic = NiffDynamicCode(text, version_);
    switch (kind) {
      case TextDescriptionKind::kLyric:
        // Only queued here: the verse number depends on the other lyrics waiting for the same
        // note, so FlushLyrics writes the chunk.
        lyrics_.push_back({offset, 0, x, y});
        return;
      case TextDescriptionKind::kGuitarChord:
        if (!plain.empty()) Chunk("chrd", NiffFields().Long(offset));
        return;
      case TextDescriptionKind::kGuitarGrid:
        Chunk("gtgr", NiffFields().Byte(6).Byte(6).Long(offset));
        return;
      default:
        break;
    }
    if (dynamic != 0) {
      // A dynamic word is written as its code, placed like the other relative texts.
      Chunk("dynm", NiffFields().Byte(dynamic));
    } else {
      // An empty text took no entry from the string list, so `offset` does not point to a string
      // of its own.
      if (plain.empty()) return;
      Chunk("text", NiffFields().Long(offset));
      if (kind == TextDescriptionKind::kLabel) return;
    }
    if (absolute) {
      Tag(3, NiffFields().Code(NiffCodeOf("pghd")));
      Tag(1, NiffFields().Short(Clamp16(x)).Short(Clamp16(y)));
    } else {
      Tag(3, NiffFields().Code(NiffCodeOf("tmsl")));
      // Relative texts store upward as positive and the tag takes the opposite sign: a stored 15
      // above is written as -15. Page texts keep their sign.
      Tag(1, NiffFields().Short(Clamp16(x)).Short(Clamp16(-y)));
    }
  }

  // The waiting lyrics in line order (the higher text first), before the next timed item.
  void FlushLyrics() {
    std::stable_sort(lyrics_.begin(), lyrics_.end(),
                     [](const WaitingLyric& a, const WaitingLyric& b) { return a.y > b.y; });
    for (std::size_t line = 0; line < lyrics_.size(); ++line) {
      const WaitingLyric& lyric = lyrics_[line];
      Chunk("lyrc", NiffFields().Long(lyric.offset).Byte(static_cast<int>(line)));
      Tag(3, NiffFields().Code(NiffCodeOf("tmsl")));
      Tag(1, NiffFields().Short(Clamp16(lyric.x)).Short(Clamp16(-lyric.y)));
    }
    // Emptying the list makes a second flush harmless, and the hooks rely on that by flushing
    // without checking whether anything waits.
    lyrics_.clear();
  }

  void WriteNote(const ChordRecord& chord, NoteHeadRecord& h) {
    // Codes 6 and 7 are written as two accidental chunks each: 7 becomes 3 followed by 4, 6
    // becomes 3 followed by 2.
    if (h.accidental == 7) {
      h.accidental = 3;
      h.secondary = 4;
    } else if (h.accidental == 6) {
      h.accidental = 3;
      h.secondary = 2;
    }
    const bool tabHead = h.string >= 0;
    // Converts the position into a step for the staff's line count. A TAB head uses twice its
    // string, as lines are two steps apart: string 2 is step 4. Position 6 becomes 2 on one line,
    // (6 - 1) / 2 = 2 on two lines and (6 + 2) / 2 = 4 on three; other line counts keep the
    // position.
    const int lines = Document().descriptors[StaffNumber()].lineCount;
    int step = h.position;
    if (tabHead) {
      step = 2 * h.string;
    } else if (lines == 1) {
      step = h.position - 4;
    } else if (lines == 2) {
      step = (h.position - 1) / 2;
    } else if (lines == 3) {
      step = (h.position + 2) / 2;
    }
    Chunk("note",
          NiffFields().Byte(chord.header.noteheadShape).Byte(step).Rational(chord.header.written.Pack()));
    if (chord.header.small)
      chord.header.grace ? Tag(14, NiffFields().Rational(CBeatCounter(0, 1).Pack())) : Tag(38);
    if (tabHead) Chunk("gttb", NiffFields().Byte(h.fret).Byte(2 * h.string));
    // The chord's first head decides for all of them: when it lies on a string, the chord is
    // tablature and its heads get no accidentals.
    if (chord.heads.empty() || chord.heads.front().string < 0) {
      if (h.accidental != 0) Chunk("acdl", NiffFields().Byte(h.accidental));
      if (h.secondary != 0) Chunk("acdl", NiffFields().Byte(h.secondary));
    }
    for (int dot = 0; dot < chord.header.dots; ++dot) Chunk("augd");
  }

  // Tag 18 (the state's ID) and, at its first node, tag 28 (its node total).
  static void WriteTagRef(const CNiffSymbolState& state) {
    Tag(18, NiffFields().Short(state.Id()));
    if (state.NodeCount() == 0) Tag(28, NiffFields().Short(state.NodeTotal()));
  }

  // The states that accept the voice write their chunks for a stem or a rest just written.
  void OutputStemOrRest(int voice, bool grace, bool rest) {
    // A missing voice counts as voice 0, as in OnNoteHead and OutputHead, so that states and
    // events of such items meet.
    const int accepted = voice < 0 ? 0 : voice;
    for (std::size_t i = 0; i < Pending().Count(); ++i) {
      const CNiffSymbolState& state = *Pending().At(i);
      if (!state.AcceptsVoice(accepted)) continue;
      switch (state.GetKind()) {
        case SymbolKind::kBeam:
          // Rests and grace notes do not count as nodes of a beam. The break leaves only the
          // switch, so the other pending states still get their turn.
          if (rest || grace) break;
          // The bytes are the nodes already written and the nodes still to come: in a beam of
          // three they run 0 and 2, 1 and 1, 2 and 0.
          Chunk("beam", NiffFields().Byte(state.NodeCount()).Byte(state.NodeTotal() - state.NodeCount() - 1));
          WriteTagRef(state);
          break;
        case SymbolKind::kSlur:
        case SymbolKind::kHairpin: {
          // The kind is what makes the casts here valid: slur and hairpin states share the span
          // type, and the hairpin cast below is reached only for kHairpin.
          const auto& span = static_cast<const CNiffSymbolStateSpan&>(state);
          // An event under a slur or hairpin writes a node only when the state has its flag set;
          // otherwise the span passes over it silently.
          if (!span.NodeFlag()) break;
          if (state.GetKind() == SymbolKind::kSlur) {
            Chunk("slur");
          } else {
            Chunk("hrpn", NiffFields().Byte(static_cast<const CNiffSymbolStateHairpin&>(state).Kind()));
          }
          if (state.NodeCount() == 0) Tag(44, NiffFields().Byte(1));
          WriteTagRef(state);
          break;
        }
        case SymbolKind::kTuplet: {
          const auto& tuplet = static_cast<const CNiffSymbolStateTuplet&>(state);
          if (!tuplet.HasPendingTime()) break;
          Chunk("tupl");
          if (state.NodeCount() == 0) {
            const TupletRecord& record = tuplet.Tuplet();
            // Ratio, span and bracket style are given once, with the first node. Later nodes carry
            // just the ID that links them to it.
            Tag(45, NiffFields()
                        .Rational(record.ratio.Pack())
                        .Rational(record.span.Pack())
                        .Byte(record.bracket ? 7 : 1));
          }
          WriteTagRef(state);
          break;
        }
        case SymbolKind::kTie:
          // Ties join single heads and not whole stems, so OutputHead writes them.
          break;
      }
    }
  }
  void OutputStem(const ChordRecord& chord) {
    OutputStemOrRest(chord.header.voice, chord.header.grace, false);
  }
  void OutputRest(const RestRecord& rest) { OutputStemOrRest(rest.voice, false, true); }
  void OutputHead(const ChordRecord& chord, const NoteHeadRecord& h) {
    const int voice = chord.header.voice < 0 ? 0 : chord.header.voice;
    const int place = h.string >= 0 ? h.string : h.position;
    for (std::size_t i = 0; i < Pending().Count(); ++i) {
      const CNiffSymbolState& state = *Pending().At(i);
      if (state.GetKind() != SymbolKind::kTie || !state.AcceptsVoice(voice)) continue;
      const auto& tie = static_cast<const CNiffSymbolStateTie&>(state);
      // Several ties can be pending in one voice, one for each tied head, so the place must match
      // too. Heads of small chords write no tie node.
      if (tie.GetPosition() != place || chord.header.small) continue;
      NiffAssert(tie.Tied());
      Chunk("tie ");
      if (state.NodeCount() == 0) Tag(44, NiffFields().Byte(2));
      WriteTagRef(state);
    }
  }

  NiffGeometry geometry_;
  // Shared with the set-up section, which leaves the cursor at the first text after the staff
  // names.
  NiffStringList& strings_;
  int version_;
  bool timeWritten_ = false;
  bool tiePending_ = false;
  bool chordInBeam_ = false;  // the chord being read continues a beam group
  std::vector<WaitingLyric> lyrics_;
};

// ---- The sections ---------------------------------------------------------------------------------

std::u16string StaffName(const ScoreDocument& document, int staff) {
  const TCHAR* name = document.staffNames[staff];
  std::u16string raw;
  // The limit is tested before the character, since a name may fill its whole array without a
  // closing NUL.
  for (int i = 0; i < kStaffNameUnits && name[i] != 0; ++i) raw.push_back(name[i]);
  return FilterText(raw);
}

// Adds two entries for each staff first, name and abbreviation, then the texts in the order the
// data section will meet them. The page, system and staff loops repeat the conditions of WriteData
// and have to be changed together with it.
void CollectStrings(const ScoreDocument& document, const CBarIndex& index, NiffStringList& strings) {
  for (int staff = 1; staff < document.staffCount; ++staff) {
    const std::u16string name = StaffName(document, staff);
    strings.Add(name);
    const TCHAR* abbreviation = AbbreviateStaffName(name.c_str());
    // A missing abbreviation is still added as an empty string, because WriteNiffParts takes two
    // entries for each staff without looking at their contents.
    strings.Add(FilterText(abbreviation != nullptr ? std::u16string(abbreviation) : std::u16string()));
  }
  CGPReaderStrings walker(strings, document.streamVersion);
  walker.SetDocument(document);
  const std::vector<const uint8_t*>& pages = index.PageStarts();
  // The walks of the data section in its order, so that each text meets its own entry: a page's
  // layout texts at the page's first staff with bars (none on a page without bars), and every
  // staff of every system with bars, a staff without bars there for its own items (clef, key,
  // texts).
  for (std::size_t page = 0; page < pages.size(); ++page) {
    bool pageTexts = false;
    for (int system = 0; system < index.SystemCount(); ++system) {
      if (index.Entry(system, 1, static_cast<int>(page)) == nullptr ||
          index.FirstStaffWithContent(system) < 0)
        continue;
      for (int staff = 1; staff < document.staffCount; ++staff) {
        const SystemIndexEntry* entry = index.Entry(system, staff);
        if (entry == nullptr) continue;  // refused by the data section
        if (entry->length.IsNonZero() && !pageTexts) {
          // The same three calls as in CGPReaderWriter::WritePageTexts, made at the same moment:
          // before the items of the page's first staff with bars.
          walker.Reset(TimeSigList());
          walker.SetStaff(pages[page], 0);
          walker.ReadItems();
          pageTexts = true;
        }
        walker.StartAtBar(*entry);
        walker.ReadItems();
      }
    }
  }
}

// The storage over the open file and the beginning of the set-up section, up to the start of the
// parts list. Each failed step is reported and writing goes on, except a storage that could not be
// created: there is nothing to write into (false).
bool WriteNiffSetup(FILE* file) {
  if (!NIFFIOStorageNewSTDC(file)) {
    RaiseNiffWriterError("Can't create new NIFFIOStorage");
    return false;
  }
  if (!NIFFIOStoreFormNiff()) RaiseNiffWriterError("NIFFIOStoreFormNiff failed");
  if (!NIFFIOStartSetupSection()) RaiseNiffWriterError("NIFFIOStartSetupSection failed");
  // The chunk length table has to come early, because it tells a NIFF reader where the fixed
  // fields of a chunk end and its tags begin.
  if (!NIFFIOStoreDefaultCLT()) RaiseNiffWriterError("NIFFIOStoreDefaultCLT failed");
  if (!NIFFIOStoreListSetupSection()) RaiseNiffWriterError("NIFFIOStoreListSetupSection failed");
  if (!NIFFIOStartParts()) RaiseNiffWriterError("NIFFIOStartParts failed");
  return true;
}

// The parts list (one part per staff) and the string table, after `WriteNiffSetup`.
void WriteNiffParts(const ScoreDocument& document, NiffStringList& strings) {
  strings.Rewind();
  for (int staff = 1; staff < document.staffCount; ++staff) {
    // Name, then abbreviation: the order in which CollectStrings added them.
    const NiffStringList::Entry* name = strings.Next();
    const NiffStringList::Entry* abbreviation = strings.Next();
    NiffAssert(name != nullptr && abbreviation != nullptr);
    int8_t transposition = 0;
    LookupScoreStaffInstrument(document.staffNames[staff], &transposition, staff, nullptr, nullptr, nullptr);
    NiffFields part;
    part.Short(staff - 1)
        .Long(name->offset)
        .Long(abbreviation->offset)
        .Short(1)
        .Byte(-1)
        .Byte(-1)
        .Byte(transposition);
    if (!NIFFIOStoreChunk(NiffCodeOf("part"), part)) RaiseNiffWriterError("NIFFIOchunkPart failed");
  }
  // The cursor now stands behind the name pairs: with two staves, four entries are used and the
  // fifth is the first text. Saving it here and restoring it below makes the data section start at
  // that entry, whatever happens to the cursor while the table is written.
  strings.SaveCursor();
  if (!NIFFIOEndParts()) RaiseNiffWriterError("NIFFIOEndParts() failed");
  if (!NIFFIOStringTable()) RaiseNiffWriterError("NIFFIOStringTable failed");
  if (!strings.WriteTable()) RaiseNiffWriterError("Couldn't write strings");
  NIFFIOEndSetupSection();
  NIFFIOStartDataSection();
  strings.RestoreCursor();
}

void WriteData(const ScoreDocument& document, const CBarIndex& index, NiffStringList& strings) {
  NiffGeometry geometry;
  geometry.pageWidth = document.pageWidth;
  geometry.pageHeight = document.pageHeight;
  geometry.staffWidth = document.widestStaff;
  geometry.staffHeight = document.staffHeight;
  CGPReaderWriter writer(geometry, strings, document.streamVersion);
  writer.SetDocument(document);
  const std::vector<const uint8_t*>& pages = index.PageStarts();
  for (std::size_t page = 0; page < pages.size(); ++page) {
    writer.StartPage();
    bool pageTextsWritten = false;
    // A staff without bars in a system has no position of its own to use and takes that of the
    // last staff that had bars. Both values start again at 0 on each page.
    int64_t lastX = 0, lastY = 0;
    for (int system = 0; system < index.SystemCount(); ++system) {
      if (index.Entry(system, 1, static_cast<int>(page)) == nullptr) continue;
      const int first = index.FirstStaffWithContent(system);
      if (first < 0) continue;
      // The first staff with bars sets the system's origin, so that staff itself is stored at
      // offset (0, 0).
      const SystemIndexEntry* origin = index.Entry(system, first);
      writer.StartSystem(origin->originX, origin->originY);
      int systemBars = 0;
      for (int staff = 1; staff < document.staffCount; ++staff) {
        const SystemIndexEntry* entry = index.Entry(system, staff);
        // The largest bar count of any staff in the system. It is handed to StartAtSystem for the
        // staves that have no bars there.
        if (entry != nullptr && entry->barCount > systemBars) systemBars = entry->barCount;
      }
      for (int staff = 1; staff < document.staffCount; ++staff) {
        const SystemIndexEntry* entry = index.Entry(system, staff);
        NiffAssert(entry != nullptr);  // every staff has every system
        const StaffDescriptor& descriptor = document.descriptors[staff];
        const bool content = entry->length.IsNonZero();
        if (content) {
          lastX = entry->originX;
          lastY = entry->originY;
        }
        writer.StartStaff(lastX, lastY, staff, descriptor.lineCount, descriptor.tabStaff != 0,
                          descriptor.reducedSize != 0);
        if (content) {
          // Page texts need an open staff list, so they go into the page's first staff with bars,
          // ahead of its own items.
          if (!pageTextsWritten) {
            writer.WritePageTexts(pages[page]);
            pageTextsWritten = true;
          }
          writer.StartAtBar(*entry);
          writer.ReadItems();
        } else {
          writer.StartAtSystem(*entry, systemBars);
        }
        writer.Finish();
        writer.EndStaff();
      }
      writer.EndSystem();
    }
    writer.EndPage();
  }
}

}  // namespace

// ---- The string list ------------------------------------------------------------------------------------

void NiffStringList::Add(const std::u16string& text) {
  entries_.push_back({text, total_});
  // Offsets count one extra unit for each string's terminator: after "Flute" at 0 the next string
  // starts at 6.
  total_ += static_cast<int32_t>(text.size()) + 1;
}

// Returns entries in the order they were added, and null past the end, which the callers assert
// against. The pointer leads into the list, so it must not be kept across an Add.
const NiffStringList::Entry* NiffStringList::Next() {
  if (cursor_ >= entries_.size()) return nullptr;
  return &entries_[cursor_++];
}

int32_t NiffStringList::PeekOffset() const {
  return cursor_ < entries_.size() ? entries_[cursor_].offset : 0;
}

bool NiffStringList::WriteTable() {
  for (Entry& entry : entries_) {
    // The entry's offset is passed by address along with the UTF-8 text. The first string that
    // fails ends the table, and WriteNiffParts reports it.
    if (!NIFFIOStoreString(Str_Utf16ToUtf8(entry.text), &entry.offset)) return false;
  }
  return true;
}

int NiffDynamicCode(const CNiffDescriptionText& text, int version) {
  if (text.Kind() != TextDescriptionKind::kDynamic || text.Item() == nullptr) return 0;
  static constexpr const char16_t* kWords[] = {u"pppp", u"ppp", u"pp",  u"p",     u"mp",        u"mf",
                                               u"f",    u"ff",  u"fff", u"ffff",  u"sp",        u"sf",
                                               u"sfz",  u"fz",  u"fp",  u"cresc", u"crescendo", u"dim"};
  const std::u16string plain = FilterText(TextOfItem(text.Item(), version));
  // A word's code is its place in the list plus one: "pppp" is 1 and "mf" is 6. The whole text has
  // to match, so "p dolce" gives 0 and is exported as ordinary text.
  for (int code = 1; code <= static_cast<int>(std::size(kWords)); ++code)
    if (plain == kWords[code - 1]) return code;
  return 0;
}

// Both the strings pass and the staff writer call this, so it must return the same text each time
// for the same item. An empty result means that the item takes no place in the string list.
std::u16string NiffTextOf(const CNiffDescriptionText& text, int version) {
  const uint8_t* item = text.Item();
  switch (text.Kind()) {
    case TextDescriptionKind::kDynamic:
      // A dynamic word with a code returns nothing here, because WriteText stores the code in a
      // "dynm" chunk instead of a string.
      return item != nullptr && NiffDynamicCode(text, version) == 0 ? FilterText(TextOfItem(item, version))
                                                                    : u"";
    case TextDescriptionKind::kLabel:
      return text.Text();
    case TextDescriptionKind::kGuitarChord: {
      if (item == nullptr || !IsChordSymbolShown(item)) return u"";
      const ChordSymbolCodes codes = DecodeChordSymbol(item);
      NiffAssert(codes.root >= 0 && codes.root <= 16 && codes.type >= 0 && codes.type <= 49 &&
                 codes.bass >= 0 && codes.bass <= 16);
      // Root 0, type 12 and bass 6 give "C7/E". The bass is added only when its code differs from
      // the root's.
      std::string name = std::string(kChordRoots[codes.root]) + kChordSuffixes[codes.type];
      if (codes.bass != codes.root) name += std::string("/") + kChordRoots[codes.bass];
      return std::u16string(name.begin(), name.end());
    }
    case TextDescriptionKind::kGuitarGrid: {
      if (item == nullptr) return u"";
      const GuitarFrame frame = DecodeGuitarFrame(item);
      std::u16string grid;
      for (const int fret : frame.strings)
        grid.push_back(fret == 7   ? u'x'
                       : fret == 0 ? u'0'
                                   : static_cast<char16_t>(48 + frame.baseFret + fret));
      return grid;
    }
    case TextDescriptionKind::kMetronome:
      // From version 3 on the units are passed through as they stand, including values below 32,
      // which FilterText would drop.
      return item != nullptr
                 ? (version >= 3 ? TextOfItem(item, version) : FilterText(TextOfItem(item, version)))
                 : u"";
    default:
      return item != nullptr ? FilterText(TextOfItem(item, version)) : u"";
  }
}

// Reports the message and throws nothing itself, unlike the checks that end the export with
// CNiffWriterError. The callers carry on with their next step.
void RaiseNiffWriterError(const char* message) {
  const std::u16string text = Str_Utf8ToUtf16(message);
  ReportError(0, text.c_str(), 0);
}

bool ExportNiff(const TCHAR* path) {
  // The current page's layout goes to its data file first, so that the document is complete.
  if (g_ScoreDocument.currentPage > 0) WritePageData(false, nullptr);
  if (!ExportNiff(g_ScoreDocument, path)) return false;
  // Reached only after a successful export, so a failed one is not recorded as the score's
  // exported file.
  NoteScoreExportedTo(path, kScoreSaveTypeNiff);
  return true;
}

// Works in two passes over one index: the first collects the strings, the second writes the data
// and takes the strings in the same order. The output goes to a replacement file, which is
// committed only if the storage finished and no check failed.
bool ExportNiff(const ScoreDocument& document, const TCHAR* path) {
  std::u16string temporary;
  FILE* file = File_OpenReplacement(path, &temporary, true, 0);
  if (file == nullptr) return false;
  bool written = false;
  bool consistent = true;
  try {
    CBarIndex index;
    index.Build(document);
    NiffStringList strings;
    CollectStrings(document, index, strings);
    if (WriteNiffSetup(file)) {
      WriteNiffParts(document, strings);
      WriteData(document, index, strings);
      NIFFIOEndDataSection();
      NIFFIOEndForm();
      // The only place where `written` becomes true, so a storage that could not be created or a
      // walk broken off by an exception counts as a failure.
      written = NIFFIOStorageFinish();
    }
  } catch (const CNiffWriterError&) {
    consistent = false;
  } catch (const std::exception&) {
    written = false;
  }
  // Runs on every way out of the try block, and before the file it writes to is handed to
  // File_CommitReplacement.
  NIFFIOStorageFree();
  // From here on `written` tells whether the commit itself succeeded, so a failure to put the file
  // in place is reported and returned like a failed export.
  written = File_CommitReplacement(file, temporary, path, written && consistent);
  // A form too large for RIFF's sizes is refused as an inconsistent score is.
  if (!written && file != nullptr) Msg_Report(0, "ER_exportniff");
  return written;
}
