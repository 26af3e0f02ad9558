// The new-recording dialog's model: the metre and tempo it opens with, the smallest note value it
// shows, the refusals of an invalid metre or tempo, and what recording and cancelling leave.
#include "dialogs/new_song_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/playback.h"
#include "audio/smf_reader.h"
#include "dialogs/dialogs_globals.h"
#include "dialogs/instrument_chooser.h"
#include "export/track_midi_export.h"
#include "platform/hooks.h"
#include "platform/messages/message_tables.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "song/song_globals.h"
#include "song/track_fixture.h"

namespace {

// The tests in this class add no tracks. The dialog still keeps its signature in entry 0 of the
// track table, which is usable while the track count is 0.
class NewSongDialogTest : public song_test::TrackStoreTest {
 protected:
  // The last argument is the symbol flag: with 1, 4/4 opens as common time and 2/2 as cut time,
  // while 2/4 ignores it.
  static void SetSignature(uint16_t top, uint16_t bottom, uint8_t common) {
    g_TLTracks[0].timeSigNumerator = top;
    g_TLTracks[0].timeSigDenominator = bottom;
    g_TLTracks[0].timeSigType = common;
  }
  // Takes the expected text from the message table by its key, so these checks don't depend on the
  // wording.
  static std::u16string Text(const char* key) {
    TCHAR text[256];
    Msg_LookupKey(key, text, 256);
    return text;
  }
  static std::u16string MinNote(int denominator) {
    return u"Shortest note value allowed: 1/" + Str_Utf8ToUtf16(std::to_string(denominator));
  }
  // Opens with a fixed tempo (metronome state 2) unless a test says otherwise.
  static NewSongDialog Open(int32_t tempo = 120, uint8_t state = 2) {
    // Both globals must be written before the load, which derives the tempo choice from them.
    g_TLMetronomeTempo = tempo;
    g_TLMetronomeState = state;
    NewSongDialog dialog;
    NewSong_Load(&dialog);
    return dialog;
  }
};

// Each part of the signature is corrected by itself: 5/4 keeps its 4 and becomes 2/4, while 7/16
// loses both parts and becomes 2/2. The choice is made from the signature as found, so the
// corrected 2/4 still opens as custom and not as k24. Loading writes the correction back to the
// track.
TEST_F(NewSongDialogTest, OpensWithTheMetreOfTheTrackAndCorrectsAnInvalidOne) {
  struct Case {
    uint16_t top, bottom;
    uint8_t common;
    NewSongMetre metre;
    uint16_t topAfter, bottomAfter;
    // The beat code falls by one each time the bottom doubles: 6 for halves, 5 for quarters and 4
    // for eighths.
    int32_t sigTop, beatCode;
  };
  const std::vector<Case> cases = {
      {2, 4, 1, NewSongMetre::k24, 2, 4, 2, 5},      {2, 2, 0, NewSongMetre::k22, 2, 2, 2, 6},
      {2, 2, 1, NewSongMetre::kCut22, 2, 2, 2, 6},   {3, 4, 0, NewSongMetre::k34, 3, 4, 3, 5},
      {4, 4, 0, NewSongMetre::k44, 4, 4, 4, 5},      {4, 4, 1, NewSongMetre::kCommon44, 4, 4, 4, 5},
      {6, 8, 0, NewSongMetre::k68, 6, 8, 6, 4},      {9, 8, 0, NewSongMetre::kCustom, 9, 8, 9, 4},
      {5, 4, 0, NewSongMetre::kCustom, 2, 4, 2, 5},   // 5 is no valid top
      {7, 16, 0, NewSongMetre::kCustom, 2, 2, 2, 6},  // neither part valid
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.top) + "/" + std::to_string(c.bottom));
    SetSignature(c.top, c.bottom, c.common);
    const NewSongDialog dialog = Open();
    EXPECT_EQ(dialog.metre, c.metre);
    EXPECT_EQ(dialog.sigEnabled, c.metre == NewSongMetre::kCustom);
    EXPECT_EQ(g_TLTracks[0].timeSigNumerator, c.topAfter);
    EXPECT_EQ(g_TLTracks[0].timeSigDenominator, c.bottomAfter);
    EXPECT_EQ(dialog.sigTopTitle, Str_Utf8ToUtf16(std::to_string(c.topAfter)));
    EXPECT_EQ(NewSongSigTop, c.sigTop);
    EXPECT_EQ(NewSongBeatCode, c.beatCode);
  }
}

// State 2 picks a fixed tempo, matched exactly against 120, 100 and 60, with anything else being
// custom. States 1 and 0 both take the tempo from the performance, with and without the metronome
// after the first track. If that is not allowed, state 0 falls back to matching the tempo, so 100
// opens as moderato.
TEST_F(NewSongDialogTest, OpensWithTheTempoOfTheMetronomeSettings) {
  struct Case {
    const char* what;
    int32_t tempo;
    uint8_t state;
    uint8_t allowPerformance;
    NewSongTempoChoice choice;
    bool afterFirst;
  };
  const std::vector<Case> cases = {
      {"allegro", 120, 2, 1, NewSongTempoChoice::kAllegro, false},
      {"moderato", 100, 2, 1, NewSongTempoChoice::kModerato, false},
      {"adagio", 60, 2, 1, NewSongTempoChoice::kAdagio, false},
      {"custom", 77, 2, 1, NewSongTempoChoice::kCustom, false},
      {"from the performance, metronome after the first", 77, 1, 1, NewSongTempoChoice::kFromPerformance,
       true},
      {"from the performance", 100, 0, 1, NewSongTempoChoice::kFromPerformance, false},
      {"performance not allowed: the tempo", 100, 0, 0, NewSongTempoChoice::kModerato, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewSongAllowPerformanceTempo = c.allowPerformance;
    const NewSongDialog dialog = Open(c.tempo, c.state);
    EXPECT_EQ(dialog.tempo, c.choice);
    EXPECT_EQ(dialog.useMetronomeAfterFirst, c.afterFirst);
    EXPECT_EQ(dialog.fromPerformanceEnabled, c.allowPerformance != 0);
    EXPECT_EQ(dialog.customTempoEnabled, c.choice == NewSongTempoChoice::kCustom);
    EXPECT_EQ(dialog.playMetronomeEnabled, c.choice != NewSongTempoChoice::kFromPerformance);
    // The field shows the stored tempo under every choice, also when the tempo comes from the
    // performance.
    EXPECT_EQ(dialog.customTempoText, Str_Utf8ToUtf16(std::to_string(c.tempo)));
    // The tempos in this table lie below 180, so only the limit at 90 matters: 60 and 77 give
    // 1/32, 100 and 120 give 1/16.
    EXPECT_EQ(dialog.minNoteDuration, c.choice == NewSongTempoChoice::kFromPerformance
                                          ? Text("MGS_TLminnoteauto")
                                          : MinNote(c.tempo < 90 ? 32 : 16));
  }
}

// The rows sit on both sides of each limit: 30 to 89 allows 1/32, 90 to 179 allows 1/16 and 180 to
// 240 allows 1/8. Text is read as a leading number, so " 120bpm" counts as 120 and "fast" as no
// number.
TEST_F(NewSongDialogTest, ACustomTempoIsValidFrom30To240AndSetsTheSmallestNoteValue) {
  struct Case {
    const char16_t* text;
    int32_t tempo;
    int minNote;  // 0: the bad-tempo text
  };
  const std::vector<Case> cases = {
      {u"29", 0, 0},    {u"30", 30, 32},  {u"89", 89, 32}, {u"90", 90, 16}, {u"179", 179, 16},
      {u"180", 180, 8}, {u"240", 240, 8}, {u"241", 0, 0},  {u"fast", 0, 0}, {u" 120bpm", 120, 16},
  };
  // One dialog serves all rows, so a bad text must also clear the tempo before it: after 240,
  // typing 241 leaves 0 and not 240.
  NewSongDialog dialog = Open();
  NewSong_ChooseTempo(&dialog, NewSongTempoChoice::kCustom);
  for (const Case& c : cases) {
    SCOPED_TRACE(Str_Utf16ToUtf8(c.text));
    NewSong_SetCustomTempoText(&dialog, c.text);
    EXPECT_EQ(NewSongTempo, c.tempo);
    EXPECT_EQ(dialog.minNoteDuration, c.minNote == 0 ? Text("MGS_TLbadtempo") : MinNote(c.minNote));
  }
}

// Recording writes the metre to the track and the choice to the metronome globals. A tempo from
// the performance leaves the metronome tempo at the 120 it opened with and stores 1 or 0 as the
// state, by the box. The unusable 999 does no harm there, because the custom text counts only for
// a custom tempo.
TEST_F(NewSongDialogTest, RecordingSetsTheTrackAndTheMetronome) {
  struct Case {
    const char* what;
    NewSongMetre metre;
    const char16_t *top, *bottom;
    NewSongTempoChoice tempo;
    const char16_t* custom;
    bool afterFirst;
    uint16_t sigTop, sigBottom;
    uint8_t common;
    int32_t metronomeTempo;
    uint8_t state;
  };
  const std::vector<Case> cases = {
      {"cut time, adagio", NewSongMetre::kCut22, u"", u"", NewSongTempoChoice::kAdagio, u"", false, 2, 2, 1,
       60, 2},
      {"2/2 without the symbol", NewSongMetre::k22, u"", u"", NewSongTempoChoice::kAllegro, u"", false, 2, 2,
       0, 120, 2},
      {"custom 9/8 at 200", NewSongMetre::kCustom, u"9", u"8", NewSongTempoChoice::kCustom, u"200", false, 9,
       8, 0, 200, 2},
      {"6/8 from the performance with the metronome after", NewSongMetre::k68, u"", u"",
       NewSongTempoChoice::kFromPerformance, u"", true, 6, 8, 0, 120, 1},
      {"from the performance with a bad custom text", NewSongMetre::k34, u"", u"",
       NewSongTempoChoice::kFromPerformance, u"999", false, 3, 4, 0, 120, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetSignature(4, 4, 0);
    // Opens in state 1, so the rows expecting 2 or 0 prove that recording wrote the state.
    NewSongDialog dialog = Open(120, 1);
    NewSong_ChooseMetre(&dialog, c.metre);
    // The top and bottom are chosen after the custom metre, the only one for which the dialog
    // enables them.
    if (c.metre == NewSongMetre::kCustom) {
      NewSong_ChooseSigTop(&dialog, c.top);
      NewSong_ChooseSigBottom(&dialog, c.bottom);
    }
    // Put into the field directly, without NewSong_SetCustomTempoText, so the 200 has to be picked
    // up from the field by the calls that follow.
    if (c.custom[0] != 0) dialog.customTempoText = c.custom;
    NewSong_ChooseTempo(&dialog, c.tempo);
    NewSong_SetUseMetronomeAfterFirst(&dialog, c.afterFirst);
    ASSERT_TRUE(NewSong_Record(&dialog));
    EXPECT_EQ(g_TLTracks[0].timeSigNumerator, c.sigTop);
    EXPECT_EQ(g_TLTracks[0].timeSigDenominator, c.sigBottom);
    EXPECT_EQ(g_TLTracks[0].timeSigType, c.common);
    EXPECT_EQ(g_TLMetronomeTempo, c.metronomeTempo);
    EXPECT_EQ(g_TLMetronomeState, c.state);
    // A successful recording leaves 2 here; a refused one leaves 0.
    EXPECT_EQ(NewSongResult, 2);
    EXPECT_TRUE(AlertMessages().empty());
  }
}

// An invalid metre or tempo is refused with "ER_TLbadtempots" at both buttons; the dialog keeps
// its state and the engine is left as it was.
TEST_F(NewSongDialogTest, RefusesAnInvalidMetreOrTempo) {
  struct Case {
    const char* what;
    const char16_t *top, *bottom, *tempo;
  };
  const std::vector<Case> cases = {
      {"top 5", u"5", u"4", u"120"},     {"bottom 16", u"3", u"16", u"120"}, {"tempo 29", u"3", u"4", u"29"},
      {"tempo 241", u"3", u"4", u"241"}, {"no tempo", u"3", u"4", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the alerts and the result of the previous row, since exactly two alerts and a result
    // of 0 are expected below.
    melo_test::ResetEngine();
    SetSignature(4, 4, 0);
    NewSongDialog dialog = Open(100, 2);
    NewSong_ChooseMetre(&dialog, NewSongMetre::kCustom);
    NewSong_ChooseSigTop(&dialog, c.top);
    NewSong_ChooseSigBottom(&dialog, c.bottom);
    NewSong_ChooseTempo(&dialog, NewSongTempoChoice::kCustom);
    NewSong_SetCustomTempoText(&dialog, c.tempo);
    EXPECT_FALSE(NewSong_PlayMetronome(&dialog));
    EXPECT_FALSE(NewSong_Record(&dialog));
    // One alert comes from each button, so the first refusal doesn't silence the second.
    EXPECT_EQ(AlertMessages(), (std::vector<std::u16string>(2, Text("ER_TLbadtempots"))));
    EXPECT_EQ(g_TLTracks[0].timeSigNumerator, 4);
    EXPECT_EQ(g_TLTracks[0].timeSigDenominator, 4);
    EXPECT_EQ(g_TLMetronomeTempo, 100);
    EXPECT_EQ(g_TLMetronomeState, 2);
    EXPECT_EQ(NewSongResult, 0);
  }
}

// The metronome borrows the dialog's cut time and allegro while it starts. Afterwards the 4/4 and
// the tempo of 100 are back, but the symbol flag stays at the 1 that cut time set.
TEST_F(NewSongDialogTest, TheMetronomeButtonKeepsTheSignatureButTheSymbol) {
  SetSignature(4, 4, 0);
  NewSongDialog dialog = Open(100, 2);
  NewSong_ChooseMetre(&dialog, NewSongMetre::kCut22);
  NewSong_ChooseTempo(&dialog, NewSongTempoChoice::kAllegro);
  EXPECT_TRUE(NewSong_PlayMetronome(&dialog));
  EXPECT_EQ(g_TLTracks[0].timeSigNumerator, 4);
  EXPECT_EQ(g_TLTracks[0].timeSigDenominator, 4);
  EXPECT_EQ(g_TLTracks[0].timeSigType, 1);
  EXPECT_EQ(g_TLMetronomeTempo, 100);
}

// "Hear the Metronome" in a song without tracks plays two bars of the metronome alone, at the
// dialog's metre and tempo, through the tracks' MIDI playback (its file read back here).
TEST_F(NewSongDialogTest, TheMetronomePlaysTwoBarsAtTheDialogsMetreAndTempo) {
  ASSERT_EQ(g_TLTrackCount, 0u);
  // Playback gets its MIDI file through this hook, so the real exporter is installed to have a
  // file to read back.
  g_Hooks.exportTracksMidi = ExportTracksMidi;
  SetSignature(4, 4, 0);
  NewSongDialog dialog = Open(100, 2);
  NewSong_ChooseMetre(&dialog, NewSongMetre::k34);
  NewSong_ChooseTempo(&dialog, NewSongTempoChoice::kAllegro);
  EXPECT_TRUE(NewSong_PlayMetronome(&dialog));
  EXPECT_TRUE(TLIsMidiPlaying(false));
  TCHAR path[1024];
  TLMidiPlaybackPath(path);
  SmfFile file;
  ASSERT_EQ(SmfReadFile(path, &file, false), SmfStatus::kOk);
  uint32_t microseconds = 0;
  int top = 0, clicks = 0;
  for (const SmfTrack& track : file.tracks) {
    for (const SmfEvent& event : track.events) {
      const uint8_t* data = SmfPayload(file, event);
      // A tempo event holds the microseconds per quarter note in three bytes, highest first. The
      // length is checked before they are read.
      if (event.status == 0xFF && event.data1 == kSmfMetaTempo && event.length == 3)
        microseconds = static_cast<uint32_t>(data[0] << 16 | data[1] << 8 | data[2]);
      // The first byte of a time signature event is its numerator; the others are not needed here.
      if (event.status == 0xFF && event.data1 == kSmfMetaTimeSignature && event.length == 4) top = data[0];
      // 0x99 is a note-on on channel 10, the percussion channel. A velocity of 0 means note-off by
      // MIDI convention, so only sounding clicks are counted.
      clicks += event.status == 0x99 && event.data2 > 0;
    }
  }
  // 60,000,000 microseconds divided by 120 beats gives 500,000. The stored tempo of 100 would give
  // 600,000, so this also shows that the dialog's tempo was used.
  EXPECT_EQ(microseconds, 500000u);  // allegro: 120 a minute
  EXPECT_EQ(top, 3);
  // Two bars of three beats make six clicks, with no other percussion notes in the file.
  EXPECT_EQ(clicks, 2 * 3);
  // Ends the playback started above, so it doesn't run on into later tests.
  TLStopMidiPlayback();
  // The track's signature and the metronome tempo are as they were.
  EXPECT_EQ(g_TLTracks[0].timeSigNumerator, 4);
  EXPECT_EQ(g_TLMetronomeTempo, 100);
}

TEST_F(NewSongDialogTest, TheRecordButtonIsTitledByTheChoosersMode) {
  const std::vector<std::pair<int, std::u16string>> cases = {
      {kInstModeRecordTrack, u"Record"}, {kInstModeEmptyTrack, u"Create"}, {kInstModeOpenTrack, u"Open"}};
  for (const auto& [mode, title] : cases) {
    // The title is settled while loading, so the mode is set before each new opening.
    InstDialogMode = mode;
    EXPECT_EQ(Open().recordTitle, title);
  }
}

}  // namespace
