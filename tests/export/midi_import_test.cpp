// MIDI file import: fixture files of format 0 and 1 (running status, tempo and signature changes,
// overlapping notes on one pitch, a note left on, system-exclusive and unknown meta events, a
// large chord of notes without length) give the expected tracks, notes, tempo and bar grid; every
// refused file, truncations included, leaves the song as it was.
#include "audio/midi_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/input_session.h"
#include "audio/smf_fixture.h"
#include "export_test_support.h"
#include "song/document_record.h"
#include "song/general_midi.h"
#include "song/song_globals.h"

namespace {

using export_test::AlertTexts;
using export_test::KeyText;
using export_test::MidiTest;
using export_test::Snap;
using export_test::Wide;
using export_test::WriteFile;
using smf_test::Events;
using smf_test::File;

// 100.4 beats per minute.
constexpr uint32_t kTempo1004 = 597610;
constexpr double kQuarter1004 = 60.0 / 100.4;

// Format 1, 480 ticks per quarter note: a conductor with 100.4 BPM and 3/4; a violin chunk with
// two notes, the second in running status; a chunk without a program; a chunk of controllers only.
std::vector<uint8_t> FormatOneFile() {
  Events conductor;
  conductor.Tempo(0, kTempo1004).TimeSignature(0, 3, 2).On(0, 50, 50).End(0);
  Events violin;
  violin.At(0, {0xC0, 40}).On(0, 60, 100).Off(480, 60).On(0, 64, 100).Raw({0x83, 0x60, 64, 0}).End();
  Events piano;
  piano.On(960, 72, 64, 5).Off(480, 72, 5).End();
  Events controllers;
  controllers.At(0, {0xB0, 7, 100}).End();
  return File(1, 4).Track(conductor).Track(violin).Track(piano).Track(controllers).Bytes();
}

class MidiImport : public MidiTest {
 protected:
  static TLMidiImportResult Import(const std::vector<uint8_t>& bytes) {
    return TLOpenMidiFile(Wide(WriteFile("song.mid", bytes)).c_str());
  }
  static const TLNoteList& Notes(int32_t track) { return g_TLTracks[track].lists[0]; }
  // A song that a refused import must leave alone.
  static void MakeOldSong() {
    const int32_t t = AddTrack(u"Old");
    AddNote(t, 0.5f, 1.0f, 67.0f);
  }
  static void ExpectOldSong() {
    ASSERT_EQ(g_TLTrackCount, 1u);
    EXPECT_EQ(std::u16string(g_TLTracks[0].name), u"Old");
    ASSERT_EQ(Notes(0).count, 1u);
    EXPECT_FLOAT_EQ(Notes(0).notes[0].parts[0].pitch, 67.0f);
  }
};

TEST_F(MidiImport, FormatOneGivesOneTrackPerNoteChunkWithTempoSignatureAndNames) {
  const TLMidiImportResult result = Import(FormatOneFile());
  EXPECT_TRUE(result.imported);
  EXPECT_EQ(result.errorKey, nullptr);
  EXPECT_TRUE(AlertTexts().empty());
  ASSERT_EQ(g_TLTrackCount, 2u);  // the controller-only chunk leaves no track
  EXPECT_EQ(g_TLCurrentTrack, 0);
  EXPECT_EQ(g_TLSongTempo, 100);
  EXPECT_EQ(std::u16string(g_TLTracks[0].name), std::u16string(GetGeneralMidiProgramName(41)));
  EXPECT_EQ(std::u16string(g_TLTracks[1].name), std::u16string(GetGeneralMidiProgramName(1)));
  EXPECT_NE(std::u16string(g_TLTracks[0].name), u"Unknown");
  for (uint32_t t = 0; t < 2; ++t) {
    const TLTrack& track = g_TLTracks[t];
    EXPECT_EQ(track.timeSigNumerator, 3);
    EXPECT_EQ(track.timeSigDenominator, 4);
    EXPECT_EQ(track.flags & 0x09, 0x09);
    const double bar = 3 * kQuarter1004;
    EXPECT_EQ(track.barCount, static_cast<uint32_t>(3 * kQuarter1004 / bar) + 1);
    EXPECT_FLOAT_EQ(track.barTimes[0], Snap(bar));
    EXPECT_GE(TLGetTrackDuration(static_cast<int32_t>(t)), 3 * kQuarter1004);
  }
  // Notes at the file's own times: a quarter note lasts 60 / 100.4 s.
  ASSERT_EQ(Notes(0).count, 2u);
  EXPECT_FLOAT_EQ(Notes(0).notes[0].start, 0.0f);
  EXPECT_FLOAT_EQ(Notes(0).notes[0].end, Snap(kQuarter1004));
  EXPECT_FLOAT_EQ(Notes(0).notes[1].start, Snap(kQuarter1004));
  EXPECT_FLOAT_EQ(Notes(0).notes[1].end, Snap(2 * kQuarter1004));
  EXPECT_FLOAT_EQ(Notes(0).notes[1].parts[0].pitch, 64.0f);
  ASSERT_EQ(Notes(1).count, 1u);  // the note of the conductor chunk is not recorded
  EXPECT_FLOAT_EQ(Notes(1).notes[0].start, Snap(2 * kQuarter1004));
  EXPECT_FLOAT_EQ(Notes(1).notes[0].parts[0].pitch, 72.0f);
  EXPECT_EQ(std::u16string(g_TLProjectName), u"song");
}

// A file of one chunk holds its tempo, its metre and its notes together: format 0, and the
// format 1 file of one chunk that many programs write (read as format 0: its notes are the song).
TEST_F(MidiImport, OneChunkOfFormatZeroOrOneIsOneTrackInSixEight) {
  for (uint16_t format : {0, 1}) {
    SCOPED_TRACE(format);
    Events events;
    events.Tempo(0, 500000)
        .TimeSignature(0, 6, 3)
        .On(0, 48, 90, 1)
        .On(0, 60, 90, 9)
        .Off(240, 48, 1)
        .Off(240, 60, 9);
    events.End();
    ASSERT_TRUE(Import(File(format, 1, 240).Track(events).Bytes()).imported);
    ASSERT_EQ(g_TLTrackCount, 1u);
    EXPECT_EQ(g_TLTracks[0].timeSigNumerator, 6);
    EXPECT_EQ(g_TLTracks[0].timeSigDenominator, 8);
    EXPECT_EQ(g_TLSongTempo, 120);
    ASSERT_EQ(Notes(0).count, 2u);
    EXPECT_FLOAT_EQ(Notes(0).notes[0].end, Snap(0.5));
    EXPECT_FLOAT_EQ(Notes(0).notes[1].end, Snap(1.0));
    EXPECT_FLOAT_EQ(g_TLTracks[0].barTimes[0], Snap(6 * 0.25));  // a bar of six eighths at 120
  }
}

TEST_F(MidiImport, LaterTempoAndSignatureChangesAreIgnoredWithOneWarningEach) {
  Events conductor;
  conductor.Tempo(0, 500000).TimeSignature(0, 4, 2).Tempo(480, 250000).Tempo(480, 1000000);
  conductor.TimeSignature(0, 3, 2).TimeSignature(480, 2, 2).End();
  Events notes;
  notes.On(0, 60, 100).Off(1920, 60).End();
  ASSERT_TRUE(Import(File(1, 2).Track(conductor).Track(notes).Bytes()).imported);
  EXPECT_EQ(AlertTexts(), (std::vector<std::u16string>{KeyText("ER_TLMIDITempoChange"),
                                                       KeyText("ER_TLMIDITimeSigChange")}));
  EXPECT_EQ(g_TLSongTempo, 120);
  EXPECT_EQ(g_TLTracks[0].timeSigNumerator, 4);
  EXPECT_FLOAT_EQ(Notes(0).notes[0].end, Snap(2.0));  // four quarters at the first tempo
}

// 3,100 bars of 4/4 at 120: the bar grid holds at most 3,072 bar lines and is cut there.
TEST_F(MidiImport, ALongSongKeepsItsBarGridWithinItsLimit) {
  Events notes;
  notes.On(3100u * 4u * 480u, 60, 100).Off(480, 60).End();
  ASSERT_TRUE(Import(File(1, 2).Track(Events().End()).Track(notes).Bytes()).imported);
  EXPECT_EQ(g_TLTracks[0].barCount, kTLMaxBars);
  // The rhythm recalculation after the import lays the end of the grid again, bar lengths
  // snapped to analysis frames.
  EXPECT_NEAR(g_TLTracks[0].barTimes[kTLMaxBars - 1], Snap(kTLMaxBars * 2.0), 2 * g_TLTracks[0].framePeriod);
  ASSERT_EQ(Notes(0).count, 1u);
  EXPECT_FLOAT_EQ(Notes(0).notes[0].start, Snap(3100 * 2.0));
}

TEST_F(MidiImport, OverlappingNotesOnOnePitchAndANoteLeftOn) {
  Events events;
  events.On(0, 60, 100).On(240, 60, 100).Off(240, 60).Off(480, 60);  // 60 twice, ended by the first off
  events.On(0, 62, 100).On(480, 65, 100).Off(480, 65).End();         // 62 is never released
  Events conductor;
  conductor.End();
  ASSERT_TRUE(Import(File(1, 2).Track(conductor).Track(events).Bytes()).imported);
  ASSERT_EQ(Notes(0).count, 3u);
  const TLNote* notes = Notes(0).notes;
  EXPECT_FLOAT_EQ(notes[0].parts[0].pitch, 60.0f);
  EXPECT_FLOAT_EQ(notes[0].start, 0.0f);
  EXPECT_FLOAT_EQ(notes[0].end, Snap(0.5));
  // The note left on reaches the last event of its chunk.
  const TLNote& held = notes[1].parts[0].pitch == 62.0f ? notes[1] : notes[2];
  EXPECT_FLOAT_EQ(held.start, Snap(1.0));
  EXPECT_FLOAT_EQ(held.end, Snap(2.0));
}

// A chord of 24 notes that start and end at the same tick (each made as long as the shortest
// note), then a chord of four with one member a little late and one held longer, then a legato
// line: every note keeps its time and pitch, and the transcription groups and voices them as it
// always has.
TEST_F(MidiImport, ALargeChordOfNotesWithoutLength) {
  Events events;
  events.At(0, {0xC0, 0});
  for (uint8_t key = 48; key < 72; ++key) events.On(0, key, 90).Off(0, key);
  events.On(960, 60, 90).On(0, 64, 90).On(0, 67, 90).On(10, 72, 90);
  events.Off(470, 60).Off(0, 64).Off(0, 67).Off(0, 72);
  events.On(0, 74, 80).On(240, 76, 80).Off(240, 74).On(240, 77, 80).Off(240, 76).Off(480, 77).End();
  Events conductor;
  conductor.Tempo(0, 500000).TimeSignature(0, 4, 2).End();
  ASSERT_TRUE(Import(File(1, 2).Track(conductor).Track(events).Bytes()).imported);
  struct Imported {
    int pitch;
    float start, end, chordStart, chordEnd;
    int chordLink, restCount, voice, staff;
  };
  // The 24 notes of the first chord lie on two staves, each with its own first note (48 below,
  // 60 above): each lasts the shortest note's 0.15 s and is written as an eighth note.
  std::vector<Imported> expected;
  for (int key = 48; key < 72; ++key) {
    const int first = key < 60 ? 0 : 12;
    expected.push_back(
        {key, 0.0f, 0.149333f, 0.0f, 0.250667f, first, key - 48 == first ? 0 : -1, 0, key < 60 ? 1 : 0});
  }
  // Then the chord of four (its late member takes the chord's start), and the legato line.
  const std::vector<Imported> later = {
      {60, 1.002667f, 1.504f, 1.002667f, 1.504f, 24, 2, 0, 0},
      {64, 1.002667f, 1.504f, 1.002667f, 1.504f, 24, -1, 0, 0},
      {67, 1.002667f, 1.504f, 1.002667f, 1.504f, 24, -1, 0, 0},
      {72, 1.013333f, 1.504f, 1.002667f, 1.504f, 24, -1, 0, 0},
      {74, 1.504f, 2.005333f, 1.504f, 1.754667f, 28, 0, 0, 0},
      {76, 1.749333f, 2.496f, 1.754667f, 2.254667f, 29, 0, 0, 0},
      {77, 2.250667f, 2.997333f, 2.254667f, 3.002667f, 30, 0, 0, 0},
  };
  expected.insert(expected.end(), later.begin(), later.end());
  const TLNoteList& list = Notes(0);
  ASSERT_EQ(list.count, expected.size());
  for (uint32_t n = 0; n < list.count; ++n) {
    SCOPED_TRACE(n);
    const TLNote& note = list.notes[n];
    const Imported& e = expected[n];
    EXPECT_EQ(note.parts[0].pitch, static_cast<float>(e.pitch));
    EXPECT_NEAR(note.start, e.start, 1e-5);
    EXPECT_NEAR(note.end, e.end, 1e-5);
    EXPECT_NEAR(note.chordStart, e.chordStart, 1e-5);
    EXPECT_NEAR(note.chordEnd, e.chordEnd, 1e-5);
    EXPECT_EQ(note.chordLink, static_cast<float>(e.chordLink));
    EXPECT_EQ(note.restCount, e.restCount);
    EXPECT_EQ(note.voice, e.voice);
    EXPECT_EQ(note.staff, e.staff);
  }
}

TEST_F(MidiImport, SystemExclusiveAndUnknownMetaEventsAreSkipped) {
  Events events;
  events.At(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}).At(0, {0xFF, 0x7F, 0x02, 0x00, 0x41});
  events.At(0, {0xFF, 0x05, 0x03, 'l', 'a', 'a'}).On(0, 69, 100).At(0, {0xF7, 0x01, 0xF7}).Off(480, 69).End();
  ASSERT_TRUE(Import(File(1, 2).Track(Events().End()).Track(events).Bytes()).imported);
  ASSERT_EQ(Notes(0).count, 1u);
  EXPECT_FLOAT_EQ(Notes(0).notes[0].parts[0].pitch, 69.0f);
  EXPECT_FLOAT_EQ(Notes(0).notes[0].end, Snap(0.5));
}

TEST_F(MidiImport, AConductorAloneGivesAnEmptySong) {
  MakeOldSong();
  ASSERT_TRUE(Import(File(1, 1).Track(Events().Tempo(0, 500000).End()).Bytes()).imported);
  EXPECT_EQ(g_TLTrackCount, 0u);
  EXPECT_EQ(g_TLCurrentTrack, -1);
}

TEST_F(MidiImport, MoreChunksThanTracksImportsTheFirstOnes) {
  File file(1, static_cast<uint16_t>(TLMaxTracks() + 3));
  file.Track(Events().End());
  for (uint32_t i = 0; i < TLMaxTracks() + 2; ++i) {
    file.Track(
        Events().On(0, static_cast<uint8_t>(30 + i), 100).Off(480, static_cast<uint8_t>(30 + i)).End());
  }
  ASSERT_TRUE(Import(file.Bytes()).imported);
  // A new track is refused at one track fewer than the table holds.
  ASSERT_EQ(g_TLTrackCount, TLMaxTracks() - 1);
  for (uint32_t t = 0; t < TLMaxTracks() - 1; ++t) {
    ASSERT_EQ(Notes(static_cast<int32_t>(t)).count, 1u);
    EXPECT_FLOAT_EQ(Notes(static_cast<int32_t>(t)).notes[0].parts[0].pitch, 30.0f + t);
  }
  EXPECT_TRUE(AlertTexts().empty());
}

TEST_F(MidiImport, RefusedFilesShowTheirMessageAndChangeNothing) {
  const Events notes = Events().On(0, 60, 100).Off(480, 60).End();
  std::vector<uint8_t> badKey = File(1, 2).Track(Events().End()).Track(notes).Bytes();
  badKey[badKey.size() - 8] = 0x80;  // the note-off's key
  struct Case {
    const char* defect;
    std::vector<uint8_t> bytes;
    const char* key;
  };
  const Case cases[] = {
      {"not a MIDI file", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, "ER_notmidi"},
      {"format 2", File(2, 1).Track(notes).Bytes(), "ER_TLbadmiditype"},
      {"5/4", File(1, 2).Track(Events().TimeSignature(0, 5, 2).End()).Track(notes).Bytes(),
       "ER_TLBadTimeSig"},
      {"3/16", File(1, 2).Track(Events().TimeSignature(0, 3, 4).End()).Track(notes).Bytes(),
       "ER_TLBadTimeSig"},
      {"key above 127", badKey, "ER_badmidi"},
      {"tempo of 0", File(1, 2).Track(Events().Tempo(0, 0).End()).Track(notes).Bytes(), "ER_badmidi"},
      {"four hours long",
       File(1, 2).Track(Events().End()).Track(Events().On(0x0FFFFFFF, 60, 1).End()).Bytes(),
       "ER_TLMIDITooLong"},
  };
  for (const Case& c : cases) {
    ResetAll();
    MakeOldSong();
    const TLMidiImportResult result = Import(c.bytes);
    EXPECT_FALSE(result.imported) << c.defect;
    EXPECT_STREQ(result.errorKey, c.key) << c.defect;
    EXPECT_EQ(AlertTexts(), std::vector<std::u16string>{KeyText(c.key)}) << c.defect;
    ExpectOldSong();
  }
}

TEST_F(MidiImport, NoImportWhileARecordingRuns) {
  MakeOldSong();
  g_TLInputSession.recording = 1;
  const TLMidiImportResult result = Import(FormatOneFile());
  g_TLInputSession.recording = 0;
  EXPECT_FALSE(result.imported);
  EXPECT_STREQ(result.errorKey, "ER_TLcapturing");
  ExpectOldSong();
}

TEST_F(MidiImport, ATruncatedFileFailsCleanlyAtEveryByte) {
  const std::vector<uint8_t> whole = FormatOneFile();
  for (size_t size = 0; size < whole.size(); ++size) {
    ResetAll();
    MakeOldSong();
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    const TLMidiImportResult result = Import(cut);
    EXPECT_FALSE(result.imported) << size;
    EXPECT_TRUE(std::string(result.errorKey) == "ER_badmidi" || std::string(result.errorKey) == "ER_notmidi")
        << size;
    ExpectOldSong();
  }
}

TEST_F(MidiImport, AMissingFileIsReportedByTheFileLibrary) {
  const TLMidiImportResult result = TLOpenMidiFile(u"/nonexistent/song.mid");
  EXPECT_FALSE(result.imported);
  EXPECT_STREQ(result.errorKey, "ER_noopen_");
  ASSERT_EQ(AlertTexts().size(), 1u);
  EXPECT_EQ(AlertTexts()[0].rfind(KeyText("ER_noopen_"), 0), 0u);
}

TEST(MidiTicks, SecondsOfTicks) {
  EXPECT_DOUBLE_EQ(TLMidiTicksToSeconds(480, 0, 480, 100.4), 60.0 / 100.4);
  EXPECT_DOUBLE_EQ(TLMidiTicksToSeconds(960, 0, 480, 120.0), 1.0);
  EXPECT_DOUBLE_EQ(TLMidiTicksToSeconds(1000, 25 * 40, 0, 120.0), 1.0);  // SMPTE ignores the tempo
}

}  // namespace
