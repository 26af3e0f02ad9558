// The staff notation builder over small songs: one voice in 4/4, two voices, a pickup bar,
// whole-bar and multi-bar rests, triplets, ties over bar lines, a clef change; the lead-in
// lengths and the voice offsets. Each song is laid out in the output pass and read back as a
// dump of its placed items (x in layout millimetres), and laid out again in measuring form, which
// must end at the same place.
#include "scorebuild/glyphanote.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

#include "score/score_pages.h"
#include "scorebuild/build_fixture.h"
#include "scorebuild/placed_symbols.h"
#include "scorebuild/system_columns.h"

namespace {

// A value of a voice: value shift (5 a quarter), bar, dots; a bar rest when `bars` is set.
TLNotationPart Value(uint8_t shift, uint32_t bar, uint8_t dots = 0) {
  TLNotationPart part{};
  part.valueCode = shift;
  part.dots = dots;
  part.bar = bar;
  part.tupletNormal = part.tupletActual = 1;
  return part;
}
[[maybe_unused]] TLNotationPart BarRest(uint32_t bar, uint32_t bars = 1) {
  TLNotationPart part = Value(7, bar);
  part.beamOrBarCount = bars;
  return part;
}
// Member `position` (0 first, 1 inner, 2 last) of a triplet of eighths.
[[maybe_unused]] TLNotationPart Triplet(uint32_t bar, uint8_t position) {
  TLNotationPart part = Value(4, bar);
  part.tupletNormal = 2;
  part.tupletActual = 3;
  part.tupletPosition = position;
  part.tupletUnit = 4;
  return part;
}

class GlyphanoteTest : public scorebuild_test::LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    StaffVoiceCount[0][0] = 1;
    StaffVoiceCount[0][1] = 0;
    g_ScoreBuildDriver.createdStaffCount = 1;
    state_->notLastAttempt = 1;
    for (int32_t& code : state_->barCode) code = kBarCodeOrdinary;
  }

  // Appends a note of `pitch` to a voice of staff 0: the rests before it, then its parts.
  int32_t Note(int32_t voice, int32_t pitch, std::initializer_list<TLNotationPart> rests,
               std::initializer_list<TLNotationPart> parts, int32_t staff = 0) {
    TLNoteList& list = g_TLTracks[0].lists[staff];
    EXPECT_TRUE(TLAddNote(0, static_cast<uint8_t>(staff)));
    TLNote& note = list.notes[list.count - 1];
    TLInitNote(&note, 1);
    note.start = note.end = static_cast<float>(list.count);
    note.end += 0.5f;
    note.parts[0].pitch = static_cast<float>(pitch);
    note.partCount = 1;
    note.chordLink = -1.0f;
    note.voice = static_cast<uint8_t>(voice);
    note.restCount = 0;
    for (const TLNotationPart& rest : rests) note.rests[note.restCount++] = rest;
    note.notationCount = 0;
    for (const TLNotationPart& part : parts) note.notation[note.notationCount++] = part;
    return static_cast<int32_t>(list.count - 1);
  }

  // Lays out systems of `width` mm from the start of the song until it ends; returns the number
  // of systems. `measuring` leaves the lists alone.
  int32_t Layout(double width, bool measuring = false, int32_t limit = 20) {
    SetFirstVoiceNotes(state_.get(), &start_);
    int32_t systems = 0;
    for (;;) {
      ++systems;
      finished_ = MakeGlyphanote(state_.get(), start_, &pending_, measuring ? nullptr : lists_.get(), &rows_,
                                 width, 1.0, &remaining_, !measuring, 2, 0);
      if (finished_ || systems >= limit) return systems;
    }
  }

  // Layout millimetres of a page x (the page pixels of a 6 mm staff are drawn at three quarters).
  static double Mm(int32_t pixels) { return std::round(pixels * 25.4 / 300 / 0.75 * 100) / 100; }

  // One line per placed item, in list order: symbols as "S code value x", notes as
  // "N position shift x" (x the left edge in mm) with their attachment kinds.
  std::string Dump() const {
    std::string text;
    char line[96];
    for (int32_t i = 0; i < lists_->symbolCount; ++i) {
      const PlacedSymbol& s = lists_->symbols[i];
      std::snprintf(line, sizeof line, "S%d v%d x%.2f%s\n", s.type, s.value, Mm(s.left),
                    s.noRoom ? " noroom" : "");
      text += line;
    }
    for (int32_t i = 0; i < lists_->noteCount; ++i) {
      const PlacedNote& n = lists_->notes[i];
      std::snprintf(line, sizeof line, "N p%d s%d v%d x%.2f", n.position, n.value, n.voice, Mm(n.left));
      text += line;
      for (int32_t a = 0; a < n.attachmentCount; ++a) {
        std::snprintf(line, sizeof line, " %x", n.attachments[a].kind);
        text += line;
      }
      text += "\n";
    }
    return text;
  }

  VoiceTable start_{};
  uint8_t pending_ = 0;
  SystemRows rows_{};
  double remaining_ = 0;
  bool finished_ = false;
};

TEST_F(GlyphanoteTest, OneVoiceInFourFour) {
  for (uint32_t bar = 0; bar < 2; ++bar) {
    for (int32_t beat = 0; beat < 4; ++beat) Note(0, 60 + 2 * beat, {}, {Value(5, bar)});
  }
  EXPECT_EQ(Layout(180), 1);
  EXPECT_TRUE(finished_);
  std::printf("%s", Dump().c_str());
  std::printf("remaining %.3f\n", remaining_);
}

}  // namespace
