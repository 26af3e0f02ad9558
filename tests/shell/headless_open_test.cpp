// The headless open road of the command line: the summary of the song
// after an open (audio, a project, a MIDI file), the failures (each with the message the user sees), and a
// whole run of the command line with the start-up's folders and crash marker.
#include "shell/headless_open.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/analysis_globals.h"
#include "analysis/analysis_workers.h"
#include "audio/audio_test_support.h"
#include "audio/smf_fixture.h"
#include "common/captured_stream.h"
#include "platform/files/folders.h"
#include "shell/command_line_run.h"
#include "shell/settings.h"
#include "shell/shell_globals.h"
#include "song/project_file.h"
#include "song/song_globals.h"

namespace {

using namespace audio_test;

const std::string kExample = std::string(MELO_SOURCE_DIR "/examples/little-tune.wav");
const std::string kScoreExample = std::string(MELO_SOURCE_DIR "/examples/little-score.opt");

// The open road as the program runs it: the notes are searched (the example is short).
class HeadlessOpenTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    g_TLMaxNotesMode = 12;
  }
};

using Captured = melo_test::CapturedStream;

TEST_F(HeadlessOpenTest, SummaryLines) {
  struct Case {
    SongSummary summary;
    const char* line;
  };
  const std::vector<Case> cases = {
      {{1, 88200, 44100, 0, {}, {}, {}}, "x.wav: 1 track, 88200 frames (2.00 s at 44100 Hz), 0 notes"},
      {{2, 1, 48000, 1, {}, {"A4"}, {}}, "x.wav: 2 tracks, 1 frame (0.00 s at 48000 Hz), 1 note: A4"},
      {{1, 2, 48000, 20, {}, {"C4", "F#5"}, {}},
       "x.wav: 1 track, 2 frames (0.00 s at 48000 Hz), 20 notes: C4 F#5 ..."},
      {{0, 0, 0, 0, {}, {}, {}}, "x.wav: 0 tracks, 0 frames, 0 notes"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shell_SummaryLine("x.wav", c.summary), c.line);
  // Each track of notes adds the bar grid the rhythm transcription laid.
  HeadlessOpenResult opened;
  opened.opened = true;
  opened.summary = {2, 96000, 48000, 9, {{0, 89.94f, 3, 4, 2}, {1, 120.0f, 4, 4, 1}}, {}, {}};
  EXPECT_EQ(Shell_OpenedLine("x.mid", opened),
            "x.mid: 2 tracks, 96000 frames (2.00 s at 48000 Hz), 9 notes\n"
            "  track 1: 89.9 bpm, 3/4, 2 bars\n"
            "  track 2: 120.0 bpm, 4/4, 1 bar");
  // Then the instrument of each track whose notes carry one.
  opened.summary.instrumentLines = {"  track 1: instrument Piano, 9 of 9 notes"};
  EXPECT_EQ(Shell_OpenedLine("x.wav", opened),
            "x.wav: 2 tracks, 96000 frames (2.00 s at 48000 Hz), 9 notes\n"
            "  track 1: 89.9 bpm, 3/4, 2 bars\n"
            "  track 2: 120.0 bpm, 4/4, 1 bar\n"
            "  track 1: instrument Piano, 9 of 9 notes");
}

// The bundled example opens into one track with the file's exact length; a FLAC copy of it
// takes the conversion road to the same song.
TEST_F(HeadlessOpenTest, TheExampleOpensIntoOneTrack) {
  HeadlessOpenResult result = Shell_OpenFileHeadless(kExample);
  ASSERT_TRUE(result.opened);
  EXPECT_TRUE(AlertTexts().empty());
  EXPECT_EQ(result.summary.tracks, 1u);
  EXPECT_EQ(result.summary.sampleFrames, 88200u);
  EXPECT_EQ(result.summary.sampleRate, 44100u);
  EXPECT_EQ(result.summary.notes, 4u);
  EXPECT_EQ(result.summary.noteNames, (std::vector<std::string>{"C4", "E4", "G4", "C5"}));
  EXPECT_EQ(g_TLTrackCount, 1u);

  // Opening another file replaces the song rather than adding to it.
  const fs::path stereo = WriteFile(
      "stereo.wav", PcmWave(2, 48000, 16, 24000, [](uint32_t f, uint16_t) { return int32_t(f % 300); }));
  result = Shell_OpenFileHeadless(stereo.string());
  ASSERT_TRUE(result.opened);
  EXPECT_EQ(result.summary.tracks, 1u);
  EXPECT_EQ(result.summary.sampleFrames, 24000u);
  EXPECT_EQ(result.summary.sampleRate, 48000u);
}

// A project opens into the song: the example saved as a project and opened again.
TEST_F(HeadlessOpenTest, AProjectOpensIntoTheSong) {
  ASSERT_TRUE(Shell_OpenFileHeadless(kExample).opened);
  const fs::path project = Folder() / "tune.qtl";
  ASSERT_TRUE(TLSaveProject(Wide(project).c_str(), true, false, false, -1));
  TLResetSongForTests();
  const HeadlessOpenResult result = Shell_OpenFileHeadless(project.string());
  ASSERT_TRUE(result.opened);
  EXPECT_TRUE(AlertTexts().empty());
  EXPECT_EQ(result.summary.tracks, 1u);
  EXPECT_EQ(result.summary.sampleRate, 44100u);
  EXPECT_EQ(result.summary.notes, 4u);
  EXPECT_EQ(result.summary.noteNames, (std::vector<std::string>{"C4", "E4", "G4", "C5"}));
}

// A score file opens into the score document and is summed up by staves, pages and bars, and by
// what a walk of each staff finds (its bar rest does not fit behind the quarter) and the pages
// drawn; the song is left alone.
TEST_F(HeadlessOpenTest, AScoreFileOpensIntoTheScore) {
  const HeadlessOpenResult result = Shell_OpenFileHeadless(kScoreExample);
  ASSERT_TRUE(result.opened);
  EXPECT_TRUE(AlertTexts().empty());
  EXPECT_TRUE(result.score);
  EXPECT_EQ(Shell_OpenedLine("little-score.opt", result),
            "little-score.opt: score: 1 staff, 1 page, 4 bars, version 5; Oboe (Ob.): C major; walk: staff 1 "
            "4 bars 11 notes; 16 quarters; MIDI: 1 track, 11 notes; drawn: 1 page");
  EXPECT_EQ(g_TLTrackCount, 0u);
}

// A MIDI file opens into one track per note chunk (the conductor chunk makes none), replacing
// the song; a later tempo change only warns, and the file still opens.
TEST_F(HeadlessOpenTest, AMidiFileOpensIntoTracksOfNotes) {
  ASSERT_TRUE(Shell_OpenFileHeadless(kExample).opened);
  smf_test::Events conductor;
  conductor.Tempo(0, 500000).TimeSignature(0, 4, 2).Tempo(960, 400000).End();
  smf_test::Events melody;
  melody.On(0, 60, 100).Off(480, 60).On(0, 64, 90).Off(480, 64).End();
  smf_test::Events bass;
  bass.On(0, 36, 80, 1).Off(960, 36, 1).End();
  const fs::path file =
      WriteFile("song.mid", smf_test::File(1, 3, 480).Track(conductor).Track(melody).Track(bass).Bytes());

  const HeadlessOpenResult result = Shell_OpenFileHeadless(file.string());
  ASSERT_TRUE(result.opened);
  EXPECT_EQ(AlertTexts(), std::vector<std::u16string>{KeyText("ER_TLMIDITempoChange")});
  EXPECT_EQ(result.summary.tracks, 2u);
  EXPECT_EQ(result.summary.notes, 3u);
  EXPECT_EQ(g_TLTrackCount, 2u);
  EXPECT_GT(result.summary.sampleFrames, 0u);
}

// Every failure is the user's news: a message box naming the reason (or, for a type that is not
// opened, the failure text), never a summary.
TEST_F(HeadlessOpenTest, FailuresSayWhy) {
  fs::create_directories(Folder() / "folder.wav");
  fs::create_directories(Folder() / "folder.qtl");
  WriteFile("text.wav", {'h', 'e', 'l', 'l', 'o', '\n'});
  WriteFile("rate0.wav", PcmWave(1, 0, 16, 4800, [](uint32_t, uint16_t) { return 0; }));
  WriteFile("text.qtl", {'h', 'e', 'l', 'l', 'o', '\n'});
  WriteFile("text.flac", {'h', 'e', 'l', 'l', 'o', '\n'});
  WriteFile("notes.txt", {'h', 'i'});
  WriteFile("text.opt", {'h', 'e', 'l', 'l', 'o', '\n'});
  fs::create_directories(Folder() / "folder.opt");
  WriteFile("text.mid", {'h', 'e', 'l', 'l', 'o', '\n'});
  WriteFile("cut.mid", smf_test::File(0, 1, 480).Chunk("MTrk", {0x00, 0x90, 60, 100}, 40).Bytes());
  const std::u16string noOpen = KeyText("ER_noopen_");
  struct Case {
    std::string name;
    std::u16string alert;  // empty: no message box, the failure text instead
  };
  const std::vector<Case> cases = {
      {"missing.wav", noOpen + Wide(Folder() / "missing.wav") + u": No such file or directory (2)"},
      {"missing", noOpen + Wide(Folder() / "missing") + u": No such file or directory (2)"},
      {"folder.wav", noOpen + Wide(Folder() / "folder.wav") + u": Is a directory (21)"},
      {"folder.qtl", noOpen + Wide(Folder() / "folder.qtl") + u": Is a directory (21)"},
      {"text.wav", KeyText("ER_TLwaveunsupported")},
      {"rate0.wav", KeyText("ER_TLwaveunsupported")},
      {"text.qtl", KeyText("ER_TLQTLOpenError")},
      {"text.flac", KeyText("ER_TLOpeningErrOnMac")},
      {"text.opt", KeyText("ER_badopt")},
      {"folder.opt", noOpen + Wide(Folder() / "folder.opt") + u": Is a directory (21)"},
      {"text.mid", KeyText("ER_notmidi")},
      {"cut.mid", KeyText("ER_badmidi")},
      {"notes.txt", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::ui::UI_ResetForTests();
    const HeadlessOpenResult result = Shell_OpenFileHeadless((Folder() / c.name).string());
    EXPECT_FALSE(result.opened);
    if (c.alert.empty()) {
      EXPECT_TRUE(AlertTexts().empty());
      EXPECT_NE(result.failure.find("not a type of file"), std::string::npos);
    } else {
      EXPECT_EQ(AlertTexts(), std::vector<std::u16string>{c.alert});
      EXPECT_EQ(result.failure, "");
    }
  }
}

// A whole run: start-up makes the folder tree and the crash marker, each file gets its summary
// or its messages, and one file that fails makes the exit status 1.
TEST_F(HeadlessOpenTest, ACommandLineRunStartsUpAndReportsEveryFile) {
  const std::string missing = (Folder() / "missing.wav").string();
  const std::vector<const char*> argv = {"melograver", "--headless", kExample.c_str(), missing.c_str()};
  // A first start warns on a machine (or a CPU set) of fewer than 4 cores, which this run's
  // messages leave out: the settings say it was shown (its own cases are in start_up_test).
  LowCoresWarningFlag = 0;
  ASSERT_EQ(TLSaveGlobalSettings(), 0);
  Captured out;
  Captured err;
  EXPECT_EQ(Shell_RunCommandLine(static_cast<int>(argv.size()), argv.data(), out.stream(), err.stream()), 1);
  EXPECT_EQ(out.Text(),
            kExample +
                ": 1 track, 88200 frames (2.00 s at 44100 Hz), 4 notes: C4 E4 G4 C5\n  track 1: 122.3 bpm, "
                "4/4, 1 bar\n  track 1: instrument Guitar, 4 of 4 notes\n"
                "  score made: 1 staff, 1 page, 1 bar, version 5; staff height 6.000 mm; walk: staff 1 1 "
                "bar 4 notes; 4 quarters\n");
  EXPECT_EQ(err.Text(), "Melograver Error: Could not open the file " + missing +
                            ": No such file or directory (2)\nmelograver: " + missing + ": not opened\n");
  TCHAR marker[kFolderPathUnits];
  File_SharedPath(marker, u"crash_check.log");
  EXPECT_TRUE(fs::is_regular_file(Str_Utf16ToUtf8(marker)));
  TCHAR zuriva[kFolderPathUnits];
  File_ZurivaPath(zuriva, nullptr);
  EXPECT_TRUE(fs::is_directory(Str_Utf16ToUtf8(zuriva)));
  EXPECT_EQ(g_TLTrackCount, 0u) << "the run leaves no song behind";

  const std::vector<const char*> good = {"melograver", "--headless", kExample.c_str(), kScoreExample.c_str()};
  Captured out2;
  Captured err2;
  EXPECT_EQ(Shell_RunCommandLine(static_cast<int>(good.size()), good.data(), out2.stream(), err2.stream()),
            0);
  EXPECT_EQ(
      out2.Text(),
      kExample + ": 1 track, 88200 frames (2.00 s at 44100 Hz), 4 notes: C4 E4 G4 C5\n" +
          std::string("  track 1: 122.3 bpm, 4/4, 1 bar\n  track 1: instrument Guitar, 4 of 4 notes\n") +
          "  score made: 1 staff, 1 page, 1 bar, version 5; staff height 6.000 mm; walk: "
          "staff 1 1 bar 4 notes; 4 quarters\n" +
          kScoreExample +
          ": score: 1 staff, 1 page, 4 bars, version 5; Oboe (Ob.): C major; walk: staff "
          "1 4 bars 11 notes; 16 quarters; MIDI: 1 track, 11 notes; drawn: 1 page\n");
  EXPECT_EQ(err2.Text(), "");
}

}  // namespace
