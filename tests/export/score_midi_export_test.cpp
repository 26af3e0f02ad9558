// The score MIDI export: unfolding of repeats, endings, segno, coda and fine checked on the
// note-on order of the file; the file's bytes (header, conductor, channels); the performance rules
// (lengths, grace notes, swing, velocities, ties, tuplets); the playback state at a position.
#include "export/score_midi_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio_test_support.h"
#include "audio/smf_reader.h"
#include "common/score_fixture.h"
#include "common/test_support.h"
#include "export/midi_conductor.h"
#include "export/performance_rules.h"
#include "export/score_midi_test_support.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "score/playback/playback_state.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"

namespace {

using namespace score_midi_test;
using score_test::ScoreFixture;

std::u16string PathOf(const char* name) {
  const std::string path = (melo_test::TestHome() / name).string();
  return std::u16string(path.begin(), path.end());
}

class ScoreMidi : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.optimise = false;  // plain lengths unless a test asks
    options_.reverbOn = false;
    SetPerformanceRandom({});
  }
  void TearDown() override { SetPerformanceRandom({}); }
  SmfFile Export(bool playback = false) {
    const std::u16string path = PathOf("score.mid");
    EXPECT_TRUE(ExportScoreMidiWith(options_, path.c_str(), nullptr, nullptr, nullptr, playback, nullptr));
    SmfFile file;
    EXPECT_EQ(SmfReadFile(path.c_str(), &file, false), SmfStatus::kOk);
    return file;
  }
  std::vector<int> Keys() { return KeysOf(NotesOf(Export(), 1)); }
  ScoreMidiOptions options_;
};

// Sections: P 64 (position 12 of a treble staff), Q 67, R 69, S 71, T 72, U 74, V 76; one
// quarter each, in bars of 1/4.
const std::string P = "q:12", Q = "q:14", R = "q:15", S = "q:16", T = "q:17", U = "q:18", V = "q:19";

struct UnfoldCase {
  const char* name;
  std::string staff;
  std::vector<int> keys;
};

TEST_F(ScoreMidi, UnfoldingFollowsRepeatsEndingsSegnoCodaAndFine) {
  const std::string head = "clef:treble time:1/4 ";
  const UnfoldCase cases[] = {
      {"end repeat without a start", P + " | " + Q + " :| " + S + " |]", {64, 67, 64, 67, 71}},
      {"P P Q Q", "|: " + P + " :|: " + Q + " :| |]", {64, 64, 67, 67}},
      {"P Q P R",
       "|: " + P + " | " + Ending(u"1.", 1) + " " + Q + " :| " + Ending(u"2.", 1) + " " + R + " |]",
       {64, 67, 64, 69}},
      {"P Q P Q P R",
       "|: " + P + " | " + P + " | " + Ending(u"1., 2.", 1) + " " + Q + " :| " + Ending(u"3.", 1) + " " + R +
           " |]",
       {64, 64, 67, 64, 64, 67, 64, 64, 69}},
      {"P Q R Q S",
       P + " | " + Segno() + " " + Q + " | " + Coda(u"To Coda") + " " + R + " | " + Segno(u"D.S. al Coda") +
           " | " + Coda(u"Coda") + " " + S + " |]",
       {64, 67, 69, 67, 71}},
      {"P Q R Q fine",
       P + " | " + Segno() + " " + Q + " | " + Segno(u"Fine") + " " + R + " | " + Segno(u"D.S. al Fine") +
           " |]",
       {64, 67, 69, 67}},
      {"nested repeats with D.S. al coda",
       P + " |: " + Q + " |: " + R + " :| " + S + " :| " + Segno() + " " + T + " | " + Coda(u"To Coda") +
           " " + U + " | " + Segno(u"D.S. al Coda") + " | " + Coda(u"Coda") + " " + V + " |]",
       {64, 67, 69, 69, 71, 67, 69, 69, 71, 72, 74, 72, 76}},
      {"a coda sign is passed without a jump", P + " | " + Coda(u"Coda") + " " + Q + " |]", {64, 67}},
  };
  for (const UnfoldCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScoreFixture().Staff(u"Melody", head + c.staff).Apply();
    EXPECT_EQ(Keys(), c.keys);
  }
  // With repeats ignored (and no file optimisation) the streams are read straight through.
  options_.ignoreRepeats = true;
  options_.optimise = false;
  ScoreFixture().Staff(u"Melody", head + "|: " + P + " :|: " + Q + " :| |]").Apply();
  EXPECT_EQ(Keys(), (std::vector<int>{64, 67}));
}

TEST_F(ScoreMidi, UnfoldedNotesFollowEachOtherBarByBar) {
  ScoreFixture().Staff(u"Melody", "clef:treble time:1/4 |: " + P + " :|: " + Q + " :| |]").Apply();
  const std::vector<Note> notes = NotesOf(Export(), 1);
  ASSERT_EQ(notes.size(), 4u);
  for (size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(notes[i].on, 256 * i);
    EXPECT_EQ(notes[i].off, 256 * i + 256);
  }
}

TEST_F(ScoreMidi, AStaffEmptyInASystemLastsAsLongAsTheOtherStaves) {
  // Staff one has nothing in the second system, where staff two has two bars of 1/4: staff one's
  // next note comes after them.
  ScoreFixture()
      .Staff(u"One", "clef:treble time:1/4 q:12 | / / q:14 | / //")
      .Staff(u"Two", "clef:treble time:1/4 q:20 | / q:20 | q:20 | / q:20 | / //")
      .Apply();
  const SmfFile file = Export();
  const std::vector<Note> one = NotesOf(file, 1);
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[1].on, 768u);
  EXPECT_EQ(one[1].key, 67);
  EXPECT_EQ(NotesOf(file, 2).back().on, 768u);
}

// ---- File bytes ----------------------------------------------------------------------------

std::vector<uint8_t> MetaPayload(const SmfFile& file, size_t track, uint8_t type, size_t nth = 0) {
  for (const SmfEvent& e : file.tracks.at(track).events) {
    if (e.status == 0xFF && e.data1 == type && nth-- == 0) {
      const uint8_t* p = SmfPayload(file, e);
      return {p, p + e.length};
    }
  }
  return {};
}

int CountMeta(const SmfFile& file, size_t track, uint8_t type) {
  int n = 0;
  for (const SmfEvent& e : file.tracks.at(track).events) n += e.status == 0xFF && e.data1 == type ? 1 : 0;
  return n;
}

TEST_F(ScoreMidi, HeaderAndConductorTrack) {
  // An empty score: the conductor track alone.
  ScoreFixture().Staff(u"Melody", "clef:treble r:q |]").Apply();
  std::u16string path = PathOf("empty.mid");
  ASSERT_TRUE(ExportScoreMidiWith(options_, path.c_str(), nullptr, nullptr, nullptr, false, nullptr));
  std::vector<uint8_t> bytes = audio_test::ReadFile(melo_test::TestHome() / "empty.mid");
  ASSERT_GE(bytes.size(), 14u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 14),
            (std::vector<uint8_t>{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 1, 0}));
  // The conductor starts with General MIDI on, master volume and balance at delta 0.
  const std::vector<uint8_t> start = {0, 0xF0, 5,    0x7E, 0x7F, 9,    1,    0xF7, 0, 0xF0,
                                      7, 0x7F, 0x7F, 4,    1,    0x7F, 0x7F, 0xF7, 0, 0xF0,
                                      7, 0x7F, 0x7F, 4,    2,    0,    0x40, 0xF7};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 22, bytes.begin() + 22 + static_cast<long>(start.size())),
            start);

  // 4/4: no time signature; 3/4: FF 58 04 03 02 18 08; the default tempo 100 converted.
  ScoreFixture().Staff(u"Melody", "clef:treble time:4/4 q:12 |]").Apply();
  SmfFile file = Export();
  EXPECT_EQ(CountMeta(file, 0, 0x58), 0);
  EXPECT_EQ(MetaPayload(file, 0, 0x51), (std::vector<uint8_t>{0x09, 0x27, 0xC0}));  // 600,000 us
  ScoreFixture()
      .Staff(u"Melody", "clef:treble time:3/4 h:.12 |] / //")
      .Base("page:Words_by_Someone@100,100 / //")
      .Apply();
  // The base staff holds the page texts; the fixture's "page:" word is style 5 (Title).
  file = Export();
  EXPECT_EQ(MetaPayload(file, 0, 0x58), (std::vector<uint8_t>{3, 2, 0x18, 8}));
  EXPECT_EQ(CountMeta(file, 0, 0x58), 1);
  EXPECT_EQ(MetaPayload(file, 0, 0x03), (std::vector<uint8_t>{'W', 'o', 'r', 'd', 's', ' ', 'b', 'y', ' ',
                                                              'S', 'o', 'm', 'e', 'o', 'n', 'e'}));
  EXPECT_EQ(MetaPayload(file, 0, 0x02).size(), std::string("Made with Melograver").size());
}

TEST_F(ScoreMidi, LyricistTextGoesToTheConductor) {
  ScoreFixture()
      .Staff(u"Melody", "clef:treble q:12 |] / //")
      .Base(TextWord(7, u"Ann Poet", {100, 0, 100, 0}) + " / //")
      .Apply();
  const SmfFile file = Export();
  EXPECT_EQ(MetaPayload(file, 0, 0x01), (std::vector<uint8_t>{'A', 'n', 'n', ' ', 'P', 'o', 'e', 't'}));
}

int ChannelOf(const SmfFile& file, size_t track) {
  for (const SmfEvent& e : file.tracks.at(track).events) {
    if ((e.status & 0xF0) == 0xC0) return (e.status & 15) + 1;
  }
  return 0;
}

TEST_F(ScoreMidi, ChannelsSkipTheDrumChannelAndPercussionTakesIt) {
  ScoreFixture f;
  f.Staff(u"Flute", "clef:treble q:12 |]")
      .Staff(u"Violin", "clef:treble q:12 |]")
      .Staff(u"Drums", "q:12 |]", 1);
  f.Apply();
  SmfFile file = Export();
  ASSERT_EQ(file.tracks.size(), 4u);
  EXPECT_EQ(ChannelOf(file, 1), 1);
  EXPECT_EQ(ChannelOf(file, 2), 2);
  EXPECT_EQ(ChannelOf(file, 3), 10);
  for (const SmfEvent& e : file.tracks[3].events) {
    if ((e.status & 0xF0) == 0xC0) {
      EXPECT_EQ(e.data1, 0);  // C9 00
    }
  }
  // Eleven melodic staves: channels 1-9, 11, 12.
  ScoreFixture many;
  for (int i = 0; i < 11; ++i) many.Staff(u"Flute", "clef:treble q:12 |]");
  many.Apply();
  file = Export();
  ASSERT_EQ(file.tracks.size(), 12u);
  std::vector<int> channels;
  for (size_t t = 1; t < file.tracks.size(); ++t) channels.push_back(ChannelOf(file, t));
  EXPECT_EQ(channels, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12}));
}

// A five-line staff named as a drum kit plays on the drum channel, each staff position the
// kit's own key: the percussion entry for five-line staves applies to it.
TEST_F(ScoreMidi, AFiveLineDrumKitStaffPlaysTheKitsKeys) {
  File_InitFolderPaths();  // the instrument list lies in the resources folder
  ScoreFixture()
      .Staff(u"Flute", "clef:treble q:12 q:12 q:12 q:12 |]")
      .Staff(u"Drums", "clef:perc time:4/4 q:20 q:16 q:12 q:11 |]")
      .Apply();
  SmfFile file = Export();
  ASSERT_EQ(file.tracks.size(), 3u);
  EXPECT_EQ(ChannelOf(file, 2), 10);
  EXPECT_EQ(KeysOf(NotesOf(file, 2)), (std::vector<int>{51, 43, 35, 44}));
}

TEST_F(ScoreMidi, OneVoicePerTrack) {
  ScoreFixture()
      .Staff(u"Piano", "clef:treble " + ChordWord({5, 0, {12}, 0, 0, 0}) + " " +
                           ChordWord({5, 0, {20}, 0, 0, 2, false, true}) + " |]")
      .Apply();
  options_.oneVoicePerTrack = true;
  SmfFile file = Export();
  ASSERT_EQ(file.tracks.size(), 3u);
  EXPECT_EQ(KeysOf(NotesOf(file, 1)), (std::vector<int>{64}));
  EXPECT_EQ(KeysOf(NotesOf(file, 2)), (std::vector<int>{77}));
  EXPECT_NE(ChannelOf(file, 1), ChannelOf(file, 2));
  // For playback a staff is one track.
  file = Export(true);
  EXPECT_EQ(file.tracks.size(), 2u);
}

TEST_F(ScoreMidi, NotesPastTheBarEndAtTheBarLine) {
  // 2/4: a half note from tick 256 reaches past the bar (ends at 512); a quarter placed at 512 is
  // not written, nor its note off. The next bar's note comes a bar after the bar start.
  ScoreFixture().Staff(u"Melody", "clef:treble time:2/4 q:12 h:14 q:15 | q:16 |]").Apply();
  const std::vector<Note> notes = NotesOf(Export(), 1);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[1].key, 67);
  EXPECT_EQ(notes[1].off, 512u);
  EXPECT_EQ(notes[2].key, 71);
  EXPECT_EQ(notes[2].on, 512u);
}

TEST_F(ScoreMidi, DeltaAfterAnEarlyLastEventCarriesTheRestOfTheBar) {
  // The last event of bar 1 is the note off of a dotted 32nd at 48.
  ScoreFixture().Staff(u"Melody", "clef:treble time:4/4 t:.12 | e:14 |]").Apply();
  const std::u16string path = PathOf("score.mid");
  ASSERT_TRUE(ExportScoreMidiWith(options_, path.c_str(), nullptr, nullptr, nullptr, false, nullptr));
  SmfFile file;
  ASSERT_EQ(SmfReadFile(path.c_str(), &file, false), SmfStatus::kOk);
  const std::vector<Note> notes = NotesOf(file, 1);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].off, 48u);
  EXPECT_EQ(notes[1].on, 1024u);  // delta 1024 - 48 after the note off
}

TEST_F(ScoreMidi, ClocksPerClickAndTempo) {
  EXPECT_EQ(MidiClocksPerClick(4, 5), 24u);
  EXPECT_EQ(MidiClocksPerClick(2, 6), 48u);
  EXPECT_EQ(MidiClocksPerClick(6, 4), 36u);
  EXPECT_EQ(MidiClocksPerClick(5, 4), 24u);
  EXPECT_EQ(MidiClocksPerClick(12, 3), 18u);
  EXPECT_EQ(TempoToMicroseconds(120), 500000u);
  EXPECT_EQ(TempoToMicroseconds(0), 60000000u);  // never a division by zero
}

TEST_F(ScoreMidi, ChainedSlowingWordsStopAtOneBeatPerMinute) {
  std::string staff = "clef:treble time:1/4 " + Tempo(u"\x04 = 10") + " q:12 |";
  for (int i = 0; i < 12; ++i) staff += " " + Tempo(u"Meno mosso") + " q:12 |";
  ScoreFixture().Staff(u"Melody", staff + "]").Apply();
  const SmfFile file = Export();
  const int tempos = CountMeta(file, 0, 0x51);
  ASSERT_EQ(tempos, 13);
  // 10, 9, 8 ... 2, 1, 1, 1: never 0; below 3.58 the three bytes hold their largest value.
  EXPECT_EQ(MetaPayload(file, 0, 0x51, 1), (std::vector<uint8_t>{0x65, 0xB9, 0xAB}));  // 9: 6,666,667 us
  EXPECT_EQ(MetaPayload(file, 0, 0x51, 12), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
}

// A file of the open score becomes its MIDI file: its name titles the score and is the score's
// MIDI base name, and the pages are saved; the score file's own path stays. The playback's
// temporary file and a file of another document change none of it.
TEST_F(ScoreMidi, AFileOfTheOpenScoreBecomesItsMidiFile) {
  ScoreFixture().Staff(u"Melody", "clef:treble time:4/4 q:16 q:17 h:18 | / //").Apply();
  const std::u16string scorePath = u"/somewhere/Evening.opt";
  std::copy(scorePath.begin(), scorePath.end() + 1, g_ScoreDocument.path);
  const std::u16string name(g_ScoreDocument.name);
  const int refreshes = g_ScoreViewFacts.savedStateRefreshes;

  ASSERT_TRUE(
      ExportScoreMidiWith(options_, PathOf("Temp0001").c_str(), nullptr, nullptr, nullptr, true, nullptr));
  ASSERT_TRUE(ExportScoreMidiWith(options_, PathOf("held.mid").c_str(), nullptr, nullptr, nullptr, false,
                                  &g_ScoreDocument));
  EXPECT_EQ(std::u16string(g_ScoreDocument.name), name);
  EXPECT_EQ(std::u16string(g_ScoreSaveBaseNames[kScoreSaveTypeMidi]), u"");
  EXPECT_EQ(g_ScoreViewFacts.savedStateRefreshes, refreshes);

  const std::u16string path = PathOf("Evening tune.mid");
  ASSERT_TRUE(ExportScoreMidi(path.c_str()));
  EXPECT_EQ(std::u16string(g_ScoreSaveBaseNames[kScoreSaveTypeMidi]), path.substr(0, path.size() - 4));
  const std::u16string title(g_ScoreDocument.name);
  EXPECT_EQ(title.substr(title.rfind(u'/') + 1), u"Evening tune");
  EXPECT_EQ(g_ScoreViewFacts.savedStateRefreshes, refreshes + 1);
  EXPECT_EQ(std::u16string(g_ScoreDocument.path), scorePath);
}

}  // namespace
