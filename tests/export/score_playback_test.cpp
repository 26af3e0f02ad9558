// Score playback: a score with repeats written as "Temp0001" and played by FluidSynth into a WAV
// file, whose onsets follow the note-ons of the unfolded repeats; pausing and resuming from the
// play map on a manual clock; the follow display's stop at the end of the map; the missing-device
// report; and a track playback stopped by the score's play command.
#include "export/score_playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/audio_globals.h"
#include "audio/audio_test_support.h"
#include "audio/playback.h"
#include "audio/smf_reader.h"
#include "common/score_fixture.h"
#include "common/test_support.h"
#include "common/written_files.h"
#include "export/export_globals.h"
#include "export/score_midi_export.h"
#include "export/score_midi_test_support.h"
#include "host/clock.h"
#include "host/ui.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/media/midi_player.h"
#include "platform/media/sound_files.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "platform/windows/window_table.h"
#include "score/files/score_closing.h"
#include "score/files/score_undo_slot.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/view/score_view.h"

namespace {

namespace fs = std::filesystem;
using score_test::ScoreFixture;

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

fs::path SharedFile(const char16_t* name) {
  TCHAR path[1024];
  File_SharedPath(path, name);
  return fs::path(Str_Utf16ToUtf8(path));
}

// Quarters with a rest after each, in 2/4 bars, the first two bars repeated: E4, B4, E4, B4, E5.
const char* kRepeatedScore = "clef:treble time:2/4 |: q:12 r:q | q:16 r:q :| q:19 r:q |]";

// The note-on times (seconds) and keys of the played file: 256 ticks a quarter, one tempo.
struct NoteOn {
  double seconds;
  int key;
};
std::vector<NoteOn> NoteOnsOf(const fs::path& midi) {
  SmfFile file;
  const std::u16string path = audio_test::Wide(midi);
  EXPECT_EQ(SmfReadFile(path.c_str(), &file, false), SmfStatus::kOk);
  double microsPerQuarter = 500000;
  for (const SmfEvent& e : file.tracks.at(0).events) {
    if (e.status == 0xFF && e.data1 == 0x51 && e.length == 3) {
      const uint8_t* b = &file.bytes[e.offset];
      microsPerQuarter = (b[0] << 16) | (b[1] << 8) | b[2];
    }
  }
  std::vector<NoteOn> ons;
  for (size_t t = 1; t < file.tracks.size(); ++t) {
    for (const SmfEvent& e : file.tracks[t].events) {
      if ((e.status & 0xF0) == 0x90 && e.data2 > 0)
        ons.push_back({static_cast<double>(e.tick) / file.division * microsPerQuarter / 1e6, e.data1});
    }
  }
  std::sort(ons.begin(), ons.end(), [](const NoteOn& a, const NoteOn& b) { return a.seconds < b.seconds; });
  return ons;
}

// Onsets of a WAV file: 10 ms frames whose energy rises above four times the quietest of the three
// frames before and above 1 % of the loudest frame; 150 ms apart at least.
std::vector<double> OnsetsOf(const fs::path& wav) {
  SoundFileReader reader;
  EXPECT_TRUE(reader.Open(wav.string()));
  const int channels = reader.Info().channels;
  const int hop = reader.Info().sampleRate / 100;
  std::vector<float> block(static_cast<size_t>(hop * channels));
  std::vector<double> energy;
  while (reader.ReadFloat(block.data(), hop) == hop) {
    double sum = 0;
    for (float v : block) sum += static_cast<double>(v) * v;
    energy.push_back(sum);
  }
  const double loudest = energy.empty() ? 0 : *std::max_element(energy.begin(), energy.end());
  std::vector<double> onsets;
  for (size_t i = 0; i < energy.size(); ++i) {
    double before = 1e-12;
    if (i >= 3) before = std::max(before, std::min({energy[i - 1], energy[i - 2], energy[i - 3]}));
    const bool rise = energy[i] > 4 * before && energy[i] > 0.01 * loudest;
    const double t = static_cast<double>(i) / 100.0;
    if (rise && (onsets.empty() || t - onsets.back() >= 0.15)) onsets.push_back(t);
  }
  return onsets;
}

class ScorePlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    melo_test::ResetEngine();
    File_InitFolderPaths();
    File_CreateSharedFolders(false);
    host::Clock_InstallManual(0);
    wav_ = melo_test::TestHome() / "score_playback.wav";
    fs::remove(wav_);
  }
  void TearDown() override {
    MidiPlayer_Release();
    ::MidiPlayer_SetOutput(MidiOutput::kNull);
    MidiPlayer_SetSoundFont({});
    host::Clock_UseReal();
    melo_test::ResetEngine();
  }
  static void Advance(double seconds) { host::Clock_Advance(static_cast<int64_t>(seconds * 1e6)); }
  fs::path wav_;
};

TEST_F(ScorePlayback, TheRenderedAudioFollowsTheUnfoldedRepeats) {
  if (!fs::exists(kSoundFont)) GTEST_SKIP() << "no TimGM6mb SoundFont";
  MidiPlayer_SetSoundFont(kSoundFont);
  ::MidiPlayer_SetOutput(MidiOutput::kFile, wav_.string());
  // A link planted beside the file is never written through.
  const fs::path victim = melo_test::TestHome() / "victim";
  std::ofstream(victim) << "victim";
  fs::remove(fs::path(wav_.string() + ".tmp"));
  fs::create_symlink(victim, wav_.string() + ".tmp");
  ScoreFixture().Staff(u"Melody", kRepeatedScore).Apply();
  PlayPauseScore();
  ASSERT_TRUE(IsScorePlaying(false));
  EXPECT_EQ(MidiPlayerUse, kMidiPlayerScore);
  EXPECT_EQ(g_ScorePlayback.button, 2);
  ASSERT_TRUE(fs::exists(SharedFile(u"Temp0001")));
  ASSERT_TRUE(fs::exists(wav_));
  EXPECT_EQ(fs::file_size(victim), 6u);
  EXPECT_TRUE(fs::is_symlink(wav_.string() + ".tmp"));
  EXPECT_TRUE(melo_test::TemporariesIn(wav_.parent_path()).empty());
  EXPECT_EQ(audio_test::CountAlertsWith("ER_TLnosounddevice"), 0);

  const std::vector<NoteOn> ons = NoteOnsOf(SharedFile(u"Temp0001"));
  std::vector<int> keys;
  for (const NoteOn& on : ons) keys.push_back(on.key);
  EXPECT_EQ(keys, (std::vector<int>{64, 71, 64, 71, 76}));
  const std::vector<double> onsets = OnsetsOf(wav_);
  ASSERT_EQ(onsets.size(), ons.size());
  for (size_t i = 0; i < ons.size(); ++i) EXPECT_NEAR(onsets[i], ons[i].seconds, 0.03) << "note " << i;

  // The play lasts the music's time on the clock; the first follow tick after it stops the
  // playback and deletes the temporary file.
  g_OutputWindow = Window_Create(WindowSpec{});
  Advance(1.0);
  ScorePlaybackFollowTick(nullptr, 0);
  EXPECT_TRUE(IsScorePlaying(false));
  EXPECT_EQ(g_ScorePlayback.shownSystem, 0);
  Advance(ons.back().seconds + 2.0);
  ScorePlaybackFollowTick(nullptr, 0);
  EXPECT_FALSE(IsScorePlaying(true));
  EXPECT_EQ(MidiPlayerUse, kMidiPlayerIdle);
  EXPECT_EQ(g_ScorePlayback.button, 0);
  EXPECT_FALSE(fs::exists(SharedFile(u"Temp0001")));
}

// Play, pause at 1.3 s (inside the second bar), resume: the new file starts at the play-map entry
// after the pause, the bar after the one the pause fell in (the third bar, E5), and a stop forgets
// the position.
TEST_F(ScorePlayback, PauseAndResumeStartAtTheBarAfterThePause) {
  ::MidiPlayer_SetOutput(MidiOutput::kNull);
  ScoreFixture().Staff(u"Melody", kRepeatedScore).Apply();
  PlayPauseScore();
  ASSERT_TRUE(IsScorePlaying(false));
  Advance(1.3);
  PlayPauseScore();
  float paused = -1;
  ASSERT_TRUE(GetScorePausePosition(&paused));
  EXPECT_FLOAT_EQ(paused, 1.31f);
  EXPECT_FALSE(IsScorePlaying(false));
  EXPECT_TRUE(IsScorePlaying(true));
  EXPECT_EQ(g_ScorePlayback.button, 1);
  EXPECT_FALSE(fs::exists(SharedFile(u"Temp0001")));

  PlayPauseScore();
  ASSERT_TRUE(IsScorePlaying(false));
  EXPECT_FALSE(GetScorePausePosition(&paused));
  const std::vector<NoteOn> ons = NoteOnsOf(SharedFile(u"Temp0001"));
  ASSERT_FALSE(ons.empty());
  EXPECT_EQ(ons.front().key, 76);
  EXPECT_EQ(g_ScorePlaybackStartBar, 2);

  StopScorePlayback();
  EXPECT_FALSE(IsScorePlaying(true));
  EXPECT_EQ(g_ScorePlayback.button, 0);
}

// With a caret the play starts at the caret's object, its bar counted from the page start.
TEST_F(ScorePlayback, ACaretStartsThePlayAtItsObject) {
  ::MidiPlayer_SetOutput(MidiOutput::kNull);
  ScoreFixture().Staff(u"Melody", kRepeatedScore).Apply();
  const StaffStream& staff = g_ScoreDocument.staves[1];
  int32_t second = -1;  // the B4 chord (position 16)
  ForEachScoreObject(staff.bytes, static_cast<size_t>(staff.length), g_ScoreStreamVersion, 0,
                     [&](size_t at, const uint8_t* o, int) {
                       if (ScoreObjectKindOf(o[0]) == ScoreObjectKind::kChord && o[5] == 16)
                         second = static_cast<int32_t>(at);
                       return second < 0;
                     });
  ASSERT_GE(second, 0);
  g_ScorePageBoxes.count = 1;
  g_ScorePageBoxes.boxes[0] = ObjectBox{0, 0, 0, 0, 1, second, 0};
  g_ScoreCaretState.caret = 0;
  PlayPauseScore();
  ASSERT_TRUE(IsScorePlaying(false));
  EXPECT_EQ(g_ScorePlaybackStartSystem, 0);
  EXPECT_EQ(g_ScorePlaybackStartBar, 1);  // the opening start repeat ends no bar
  EXPECT_EQ(g_ScorePlayback.staffPlayFlags[1], 1);
  const std::vector<NoteOn> ons = NoteOnsOf(SharedFile(u"Temp0001"));
  ASSERT_FALSE(ons.empty());
  EXPECT_EQ(ons.front().key, 71);
}

// Playback that crosses a page: the follow tick whose play-map entry lies on the next page makes
// that page current; the bars of the first page are shown as they sound.
TEST_F(ScorePlayback, TheFollowDisplayTurnsToThePageThatSounds) {
  ::MidiPlayer_SetOutput(MidiOutput::kNull);
  ScoreFixture()
      .Staff(u"Melody", "clef:treble time:2/4 q:12 r:q | q:14 r:q | / // q:16 r:q | q:19 r:q |]")
      .Apply();
  ASSERT_EQ(g_ScorePageCount, 2);
  g_OutputWindow = Window_Create(WindowSpec{});
  PlayPauseScore();
  ASSERT_TRUE(IsScorePlaying(false));
  Advance(0.5);  // the first bar (1.2 s a bar)
  ScorePlaybackFollowTick(nullptr, 0);
  EXPECT_EQ(g_ScoreCurrentPage, 1);
  EXPECT_EQ(g_ScorePlayback.shownSystem, 0);
  EXPECT_EQ(g_ScorePlayback.shownBar, 1);
  Advance(1.2);  // the second bar
  ScorePlaybackFollowTick(nullptr, 0);
  EXPECT_EQ(g_ScorePlayback.shownBar, 2);
  Advance(1.2);  // the third bar, on page 2
  ScorePlaybackFollowTick(nullptr, 0);
  EXPECT_EQ(g_ScoreCurrentPage, 2);
  EXPECT_TRUE(IsScorePlaying(false));
}

// Without a device the play reports once and nothing waits; the play still runs on the clock.
TEST_F(ScorePlayback, WithoutADeviceThePlayReportsOnce) {
  ::MidiPlayer_SetOutput(MidiOutput::kNull);
  ScoreFixture().Staff(u"Melody", kRepeatedScore).Apply();
  host::ui::UI_ResetForTests();
  PlayPauseScore();
  EXPECT_EQ(audio_test::CountAlertsWith("ER_TLnosounddevice"), 1);
  EXPECT_TRUE(IsScorePlaying(false));
}

// The score's play command while tracks play or are paused only stops them (a paused playback
// too, else the score could never start); one without pages does nothing.
TEST_F(ScorePlayback, APlayWhileTracksPlayOnlyStopsThem) {
  ::MidiPlayer_SetOutput(MidiOutput::kNull);
  PlayPauseScore();  // no score yet
  EXPECT_FALSE(IsScorePlaying(true));
  ScoreFixture().Staff(u"Melody", kRepeatedScore).Apply();
  g_TLPlayback.midiPausePosition = 2.0f;  // tracks paused
  PlayPauseScore();
  EXPECT_FALSE(TLIsPlaying(true));
  EXPECT_FALSE(IsScorePlaying(true));
  PlayPauseScore();
  EXPECT_TRUE(IsScorePlaying(false));
}

// The score that plays or is paused stops when it goes: closed, discarded, replaced, or its page
// deleted; the next score's follow display never turns pages for it.
TEST_F(ScorePlayback, AScoreThatGoesStopsItsPlay) {
  ::MidiPlayer_SetOutput(MidiOutput::kNull);
  g_Hooks.isScorePlaying = IsScorePlaying;  // as the shell installs them
  g_Hooks.stopScorePlayback = StopScorePlayback;
  struct Case {
    const char* what;
    bool paused;
    void (*removal)();
  };
  const Case cases[] = {
      {"closing", false, [] { CloseScoreDocument(); }},
      {"discarding a paused score", true, [] { DiscardScore(nullptr, true, false); }},
      {"deleting the page that plays", false, [] { DeleteCurrentPage(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScoreFixture()
        .Staff(u"Melody", "clef:treble time:2/4 q:12 r:q | q:14 r:q | / // q:16 r:q | q:19 r:q |]")
        .Apply();
    ASSERT_EQ(g_ScorePageCount, 2);
    PlayPauseScore();
    ASSERT_TRUE(IsScorePlaying(false));
    if (c.paused) {
      Advance(0.5);
      PlayPauseScore();
      ASSERT_TRUE(IsScorePlaying(true));
    }
    c.removal();
    EXPECT_FALSE(IsScorePlaying(true));
    EXPECT_EQ(g_ScorePlayback.button, 0);
  }
}

}  // namespace
