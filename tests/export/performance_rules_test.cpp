// The performance rules on exported files (lengths, grace notes, swing, velocities, hairpins,
// ties, tuplets, pitches), the playback state at a position and the bar-time table.
#include "export/performance_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/smf_reader.h"
#include "common/score_fixture.h"
#include "common/test_support.h"
#include "export/export_globals.h"
#include "export/score_midi_export.h"
#include "export/score_midi_test_support.h"
#include "score/pages/score_pages.h"
#include "score/playback/playback_state.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/view/score_view.h"

namespace {

using namespace score_midi_test;
using score_test::ScoreFixture;

class Performance : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.optimise = false;
    options_.reverbOn = false;
    SetPerformanceRandom({});
  }
  void TearDown() override { SetPerformanceRandom({}); }
  std::vector<Note> Notes(const std::string& staff, bool playback = false) {
    ScoreFixture().Staff(u"Melody", staff).Apply();
    const std::string path = (melo_test::TestHome() / "perf.mid").string();
    const std::u16string wide(path.begin(), path.end());
    EXPECT_TRUE(ExportScoreMidiWith(options_, wide.c_str(), nullptr, nullptr, nullptr, playback, nullptr));
    SmfFile file;
    EXPECT_EQ(SmfReadFile(wide.c_str(), &file, false), SmfStatus::kOk);
    return file.tracks.size() > 1 ? NotesOf(file, 1) : std::vector<Note>{};
  }
  static std::vector<std::pair<uint64_t, uint64_t>> Spans(const std::vector<Note>& notes) {
    std::vector<std::pair<uint64_t, uint64_t>> out;
    for (const Note& n : notes) out.emplace_back(n.on, n.off);
    return out;
  }
  static std::vector<int> Velocities(const std::vector<Note>& notes) {
    std::vector<int> out;
    for (const Note& n : notes) out.push_back(n.velocity);
    return out;
  }
  ScoreMidiOptions options_;
};

using SpanList = std::vector<std::pair<uint64_t, uint64_t>>;

TEST_F(Performance, LengthsGraceNotesSwingTupletsAndTies) {
  // A staccato quarter sounds half; a plain quarter for playback loses a tenth (25 ticks).
  EXPECT_EQ(Spans(Notes("clef:treble time:1/4 " + ChordWord({5, 0, {12}, 1}) + " |]")), (SpanList{{0, 128}}));
  EXPECT_EQ(Spans(Notes("clef:treble time:1/4 q:12 |]", true)), (SpanList{{0, 231}}));
  EXPECT_EQ(Spans(Notes("clef:treble time:1/4 q:12 |]")), (SpanList{{0, 256}}));
  // A grace eighth takes its time from the start of the quarter after it.
  EXPECT_EQ(Spans(Notes("clef:treble time:1/4 " + ChordWord({4, 0, {12}, 0, 0, 0, true}) + " q:14 |]")),
            (SpanList{{0, 128}, {128, 256}}));
  // Swing (style 2, 26 ticks): the on-beat eighth grows, the off-beat one starts late.
  options_.rhythmStyle = 2;
  EXPECT_EQ(Spans(Notes("clef:treble time:1/4 e:12 e:14 |]")), (SpanList{{0, 154}, {154, 256}}));
  options_.rhythmStyle = 0;
  // A triplet of eighths (written 384 ticks, sounding 256).
  const std::string triplet = SymbolWord(0, 32, 0, 3, 15);
  EXPECT_EQ(Spans(Notes("clef:treble time:1/4 e:12 " + triplet + " e:14 e:15 | q:16 |]")),
            (SpanList{{0, 85}, {85, 171}, {171, 256}, {256, 512}}));
  // A tuplet with no written length is skipped: the eighths keep their values.
  const std::string empty = SymbolWord(0, 32, 0, 0, 15);
  EXPECT_EQ(Spans(Notes("clef:treble time:3/8 e:12 " + empty + " e:14 e:15 |]")),
            (SpanList{{0, 128}, {128, 256}, {256, 384}}));
  // A tie across the bar line: one note on, the note off in the later bar.
  EXPECT_EQ(Spans(Notes("clef:treble time:1/4 tie q:12 | q:12 | q:14 |]")), (SpanList{{0, 512}, {512, 768}}));
  // Tied to a different chord: the held note ends a tick before the new chord ends.
  EXPECT_EQ(Spans(Notes("clef:treble time:1/4 tie q:12 | q:14 |]")), (SpanList{{0, 511}, {256, 512}}));
}

// In performance mode an item's performed duration (seconds, from the page's item table) replaces
// its written value, at the default tempo of 100: 0.3 s is 128 ticks.
TEST_F(Performance, PerformedDurationsReplaceWrittenValuesInPerformanceMode) {
  ScoreFixture().Staff(u"Melody", "clef:treble time:2/4 q:12 q:14 |]").Apply();
  const StaffStream& staff = g_ScoreDocument.staves[1];
  int32_t first = -1;
  ForEachScoreObject(staff.bytes, static_cast<size_t>(staff.length), g_ScoreStreamVersion, 0,
                     [&](size_t at, const uint8_t* o, int) {
                       if (ScoreObjectKindOf(o[0]) == ScoreObjectKind::kChord)
                         first = static_cast<int32_t>(at);
                       return first < 0;
                     });
  ASSERT_GE(first, 0);
  g_ScorePageBoxes.count = 1;
  g_ScorePageBoxes.boxes[0] = ObjectBox{0, 0, 0, 0, 1, first, 0};
  g_PageLayout.itemCount = 1;
  g_PageLayout.itemValues[0] = 0.3f;
  const struct {
    bool performance;
    int page, staffSlot;
    int32_t position;
    float seconds;
    int32_t ticks;
  } cases[] = {
      {true, 1, 1, first, 0.3f, 128},   // replaced
      {false, 1, 1, first, 0.3f, 256},  // not in performance mode
      {true, 2, 1, first, 0.3f, 256},   // not the current page
      {true, 1, 2, first, 0.3f, 256},   // another staff
      {true, 1, 1, first, 0.0f, 256},   // no performed duration
  };
  for (const auto& c : cases) {
    g_ScoreViewFacts.performanceMode = c.performance;
    g_PageLayout.itemValues[0] = c.seconds;
    int32_t ticks = 256;
    GetPerformanceDuration(c.page, c.staffSlot, c.position, &ticks);
    EXPECT_EQ(ticks, c.ticks) << c.performance << " " << c.page << " " << c.staffSlot << " " << c.seconds;
  }
  g_ScoreViewFacts.performanceMode = true;
  g_PageLayout.itemValues[0] = 0.3f;
  const std::string path = (melo_test::TestHome() / "performed.mid").string();
  const std::u16string wide(path.begin(), path.end());
  ASSERT_TRUE(ExportScoreMidiWith(options_, wide.c_str(), nullptr, nullptr, nullptr, true, nullptr));
  SmfFile file;
  ASSERT_EQ(SmfReadFile(wide.c_str(), &file, false), SmfStatus::kOk);
  const std::vector<Note> notes = NotesOf(file, 1);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1].on, 128u);  // the second chord follows the performed first one
  g_ScoreViewFacts.performanceMode = false;
}

TEST_F(Performance, PitchesFromClefKeyAndAccidentals) {
  // Treble: position 12 is E4. One sharp: F (position 13) is F#; a natural holds to the bar end.
  EXPECT_EQ(KeysOf(Notes("clef:treble key:+1 time:3/4 q:12 q:13 q:13/1 | q:13 q:13 |]")),
            (std::vector<int>{64, 66, 65, 66, 66}));
  EXPECT_EQ(KeysOf(Notes("clef:treble key:+1 time:3/4 q:13/1 q:13 q:13/2 |]")),
            (std::vector<int>{65, 65, 66}));
  EXPECT_EQ(KeysOf(Notes("clef:bass q:12 q:16 |]")), (std::vector<int>{43, 50}));
  EXPECT_EQ(KeysOf(Notes("clef:treble8 q:12 |]")), (std::vector<int>{52}));
  EXPECT_EQ(KeysOf(Notes("clef:alto q:12 |]")), (std::vector<int>{53}));
  EXPECT_EQ(WhiteKeyOf(5, 1, 0), 52);  // below the staff: E4 down seven steps
  EXPECT_EQ(WhiteKeyOf(19, 7, 2), 55 + 12);
}

TEST_F(Performance, VelocitiesFromDynamicsHairpinsAndEspressivo) {
  // A crescendo hairpin after the first chord: +5 a slice up to 96.
  std::string staff = "clef:treble time:1/4 q:12 cresc";
  for (int i = 0; i < 8; ++i) staff += " | q:12";
  EXPECT_EQ(Velocities(Notes(staff + " |]")), (std::vector<int>{66, 71, 76, 81, 86, 91, 96, 96, 96}));
  // An Expression "f" (77 %) at a chord: every chord that started at that tick takes 97.
  EXPECT_EQ(
      Velocities(Notes("clef:treble " + ChordWord({5, 0, {12}}) + " " +
                       ChordWord({5, 0, {20}, 0, 0, 1, false, true}) + " " + Expression(u"f") + " q:14 |]")),
      (std::vector<int>{97, 97, 97}));
  // Accents and marcato add to the dynamic.
  EXPECT_EQ(Velocities(Notes("clef:treble " + ChordWord({5, 0, {12}, 0, 1}) + " " +
                             ChordWord({5, 0, {12}, 0, 2}) + " |]")),
            (std::vector<int>{91, 110}));
  // Mechanical (-1): no chance; level 0: -2..+2 from the random source, +3 on the downbeat.
  options_.optimise = true;
  options_.espressivo = -1;
  SetPerformanceRandom([] { return 7; });
  EXPECT_EQ(Velocities(Notes("clef:treble time:2/4 q:12 q:12 |]")), (std::vector<int>{66, 66}));
  options_.espressivo = 0;
  EXPECT_EQ(Velocities(Notes("clef:treble time:2/4 q:12 q:12 |]")), (std::vector<int>{66 + 2 + 3, 66 + 2}));
  SetPerformanceRandom([] { return 0; });
  EXPECT_EQ(Velocities(Notes("clef:treble time:2/4 q:12 q:12 |]")), (std::vector<int>{66 - 2 + 3, 66 - 2}));
}

TEST_F(Performance, PhraseLevelsFollowTheIntervals) {
  PhraseShaper phrase(1);
  EXPECT_EQ(phrase.NextPhraseLevel(60), 115);
  EXPECT_EQ(phrase.NextPhraseLevel(72), 128 + (115 - 128) * 4 / 32 + 35 / 2);  // an octave up, half a step
  EXPECT_EQ(phrase.NextPhraseLevel(71), 128 + (144 - 128) * 4 / 32 - 6 / 2);
  EXPECT_EQ(phrase.NextPhraseLevel(-1), 127);
  EXPECT_EQ(phrase.NextPhraseLevel(50), 115);  // a new phrase
  // Molto espressivo takes two steps and stays within 91..179.
  PhraseShaper molto(3);
  molto.NextPhraseLevel(60);
  EXPECT_EQ(molto.NextPhraseLevel(72), 179);
  EXPECT_EQ(molto.NextPhraseLevel(48), 91);
  EXPECT_EQ(ArticulationLengthCut(256, kArticStaccatissimo, false, false), 256 - 71);
  EXPECT_EQ(ArticulationLengthCut(256, kArticUpBow, false, false), 256 - 208);
  EXPECT_EQ(ArticulationLengthCut(256, 0, true, true), 2);
  EXPECT_EQ(ArticulationLengthCut(1024, 0, true, false), 50);
}

// ---- The playback state -------------------------------------------------------------------

ScorePlaybackState StateAt(const std::vector<int32_t>& positions) {
  std::vector<int32_t> all(kScoreStreamCount, 0);
  for (size_t i = 0; i < positions.size(); ++i) all[i + 1] = positions[i];
  ScorePlaybackState state;
  GetPlaybackStateAt(nullptr, all.data(), &state);
  return state;
}

int32_t EndOf(int staff) { return g_ScoreDocument.staves[staff].length; }

TEST(PlaybackState, SignaturesTempoDynamicsAndClefs) {
  EXPECT_DOUBLE_EQ(BeatTempoToQuarterTempo(100, 2, 6), 200);
  EXPECT_DOUBLE_EQ(BeatTempoToQuarterTempo(100, 6, 4), 150);
  EXPECT_DOUBLE_EQ(BeatTempoToQuarterTempo(100, 3, 4), 50);

  ScoreFixture().Staff(u"One", "q:12 |]").Apply();
  ScorePlaybackState s = StateAt({EndOf(1)});
  EXPECT_EQ(s.numerator, 4);
  EXPECT_EQ(s.code, 5);
  EXPECT_EQ(s.tempo, 100);
  EXPECT_EQ(s.staves[1].clef, 1);
  EXPECT_EQ(s.staves[1].dynamic, 66);

  ScoreFixture().Staff(u"One", "time:6/8 q:12 |]").Apply();
  EXPECT_EQ(StateAt({0}).tempo, 150);  // the first signature after the position

  ScoreFixture()
      .Staff(u"One", Tempo(u"\x04 = 80") + " q:12 | " + Tempo(u"Più mosso") + " q:12 | q:12 |]")
      .Apply();
  EXPECT_EQ(StateAt({EndOf(1) - 4}).tempo, 88);

  ScoreFixture().Staff(u"One", "q:12 cresc | q:12 |]").Apply();
  EXPECT_EQ(StateAt({EndOf(1)}).staves[1].dynamic, 96);

  ScoreFixture().Staff(u"One", "time:3/4 q:12 | time:2/4i q:12 |]").Apply();
  s = StateAt({EndOf(1)});
  EXPECT_EQ(s.numerator, 3);

  // Clef codes take bits 3-6: the percussion clef is code 10, never 2.
  ScoreFixture().Staff(u"One", "clef:perc q:12 |]").Staff(u"Two", "clef:bass q:12 |]").Apply();
  s = StateAt({EndOf(1), EndOf(2)});
  EXPECT_EQ(s.staves[1].clef, 10);
  EXPECT_EQ(s.staves[2].clef, 7);

  // Expression words before the position: dynamics, note lengths and programs.
  ScoreFixture()
      .Staff(u"One", "q:12 " + Expression(u"pp") + " | q:12 " + Expression(u"stacc.") + " | " +
                         Expression(u"pizz.") + " q:12 |]")
      .Apply();
  s = StateAt({EndOf(1)});
  EXPECT_EQ(s.staves[1].dynamic, 40 * 127 / 100);
  EXPECT_EQ(s.staves[1].lengthPercent, 50);
  EXPECT_EQ(s.staves[1].program, 45);
}

TEST(PlaybackState, BarStartTicksMeasureTheSystemOnAnotherStaff) {
  // Staff one is empty in its second system; staff two has 3/4, then 2/4 there.
  ScoreFixture()
      .Staff(u"One", "time:3/4 h:.12 | / / h:.12 | / //")
      .Staff(u"Two", "time:3/4 h:.12 | / |: q:12 q:12 q:12 | time:2/4 q:12 q:12 | / h:.12 | / //")
      .Apply();
  int numerator = 3, code = 5;
  bool invisible = true;
  int32_t atSecond = 0;
  ForEachScoreObject(g_ScoreDocument.staves[1].bytes, static_cast<size_t>(EndOf(1)), 5, 0,
                     [&](size_t at, const uint8_t* o, int) {
                       if (o[0] != LayoutMarkSystemEnd) return true;
                       atSecond = static_cast<int32_t>(at) + 1;
                       return false;
                     });
  // The start repeat before the system's first note is no bar: 3/4 (768) then 2/4 (512).
  EXPECT_EQ(GetBarStartTicks(nullptr, 1, atSecond, true, &numerator, &code, &invisible), 768 + 512);
  EXPECT_EQ(numerator, 2);
  EXPECT_FALSE(invisible);
  // Playback from bar 1 of this system (the page's second): only the second bar counts.
  numerator = 3;
  g_ScorePlaybackStartSystem = 1;
  g_ScorePlaybackStartBar = 1;
  EXPECT_EQ(GetBarStartTicks(nullptr, 1, atSecond, true, &numerator, &code, &invisible), 512);
  g_ScorePlaybackStartSystem = 0;
  g_ScorePlaybackStartBar = 0;
  // Counting the system end at the position too gives the third system (one bar of 3/4).
  numerator = 3;
  EXPECT_EQ(GetBarStartTicks(nullptr, 1, atSecond, false, &numerator, &code, &invisible), 768);
  // No other staff has content in the fourth system.
  EXPECT_EQ(GetBarStartTicks(nullptr, 1, EndOf(1) - 1, false, &numerator, &code, &invisible), 0);
}

TEST(BarTimes, PlaybackFillsTheBarTimeTable) {
  ScoreFixture()
      .Staff(u"One", "clef:treble time:4/4 " + Tempo(u"\x04 = 120") + " w:12 | w:12 | w:12 |]")
      .Apply();
  ScoreMidiOptions options;
  const std::string path = (melo_test::TestHome() / "play.mid").string();
  const std::u16string wide(path.begin(), path.end());
  ASSERT_TRUE(ExportScoreMidiWith(options, wide.c_str(), nullptr, nullptr, nullptr, true, nullptr));
  const std::vector<BarTimeEntry>& times = ScoreBarTimes();
  ASSERT_EQ(times.size(), 3u);
  EXPECT_DOUBLE_EQ(times[0].endSeconds, 2.0);
  EXPECT_DOUBLE_EQ(times[2].endSeconds, 6.0);
  EXPECT_EQ(times[1].bar, 2);
  // A file export empties it and adds nothing.
  ASSERT_TRUE(ExportScoreMidiWith(options, wide.c_str(), nullptr, nullptr, nullptr, false, nullptr));
  EXPECT_TRUE(ScoreBarTimes().empty());
}

TEST(ScoreMidiFile, AFailedWriteIsReportedAndLeavesNoFile) {
  ScoreFixture().Staff(u"One", "clef:treble q:12 |]").Apply();
  ScoreMidiOptions options;
  const std::filesystem::path missing = melo_test::TestHome() / "no-such-folder" / "out.mid";
  const std::string narrow = missing.string();
  const std::u16string wide(narrow.begin(), narrow.end());
  EXPECT_FALSE(ExportScoreMidiWith(options, wide.c_str(), nullptr, nullptr, nullptr, false, nullptr));
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
