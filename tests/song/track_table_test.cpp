// The track table: adding, inserting, removing and moving tracks with their marks, working files
// and wave-source links, and the working-file names.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/text/text.h"
#include "song/song_globals.h"
#include "song/track_fixture.h"

namespace {

using song_test::TrackStoreTest;

// Channel 0 gives the plain file type without a digit. The UTF-16 path goes through UTF-8 on its
// way to the standard library.
std::filesystem::path TrackFilePath(uint32_t number, const char16_t* type) {
  TCHAR path[kFolderPathUnits];
  EXPECT_TRUE(TLGetTrackFilePath(path, kFolderPathUnits, number, type, 0));
  return std::filesystem::path(Str_Utf16ToUtf8(path));
}

// Writes both working files of a track number holding `content`.
void WriteTrackFiles(uint32_t number, const std::string& content) {
  // Opening a stream this way empties an existing file, so content left by an earlier round cannot
  // mix in. Each stream closes at the end of its statement, before anything moves or reads the
  // file.
  for (const char16_t* type : {u"fw", u"ssk"}) {
    std::ofstream(TrackFilePath(number, type)) << content;
  }
}

// A missing file reads as an empty string, so a comparison with expected content fails instead of
// throwing.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TrackTableTest : public TrackStoreTest {};

TEST_F(TrackTableTest, WorkingFileNames) {
  struct Case {
    uint32_t number;
    const char16_t* type;
    uint8_t channel;
    std::u16string expected;
  };
  // The number becomes four lower-case hexadecimal digits, so 10 is 000a. A number too large for
  // four digits is held at ffff: 0x12345 does not turn into 2345, which would be another track's
  // name. Channel 0 adds nothing to the type, channel 2 adds its digit.
  const Case cases[] = {
      {3, u"fw", 0, u"0003.fw"},    {3, u"ssk", 0, u"0003.ssk"},    {3, u"fw", 2, u"0003.fw2"},
      {10, u"ssk", 0, u"000a.ssk"}, {0xFEEE, u"fw", 0, u"feee.fw"}, {0x12345, u"fw", 0, u"ffff.fw"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::u16string(TLGetTrackFileName(c.number, c.type, c.channel)), c.expected) << c.number;
  }
  // Four digits and the terminator.
  TCHAR number[5];
  TLFormatTrackNumber(number, 255);
  EXPECT_EQ(std::u16string(number), u"00ff");
}

TEST_F(TrackTableTest, AppendsUpToTheLimitThenRefusesWithTheMessage) {
  // The application holds 33 tracks, although the track arrays have room for the worker's 384.
  ASSERT_EQ(TLMaxTracks(), 33u);
  for (uint32_t track = 0; track < 33u; ++track) {
    ASSERT_EQ(TLAddTrack(track, 1, 1, 1, 0, 0, -1), track);
  }
  EXPECT_TRUE(AlertMessages().empty());
  // The refusal leaves the table as it was, and the comparison of the whole list also shows that
  // exactly one alert came up.
  EXPECT_EQ(TLAddTrack(33, 1, 1, 1, 0, 0, -1), kTLTrackRefused);
  EXPECT_EQ(g_TLTrackCount, 33u);
  EXPECT_EQ(AlertMessages(), std::vector<std::u16string>{u"TLAddTrack() - Too many tracks"});
}

TEST_F(TrackTableTest, PositionPastTheEndIsRefused) {
  AddTracks(2);
  // With two tracks the positions 0 to 2 are valid, 2 meaning an append. Position 3 would leave a
  // gap.
  EXPECT_EQ(TLAddTrack(3, 1, 1, 1, 1, 0, -1), kTLTrackRefused);
  EXPECT_EQ(g_TLTrackCount, 2u);
  EXPECT_EQ(AlertMessages(), std::vector<std::u16string>{u"TLAddTrack() - Track position past end"});
}

TEST_F(TrackTableTest, NewTrackIsInitialisedFromTheSettingsAndTheTemplate) {
  // The size of the literal includes its terminator, so the name is complete after the copy.
  std::memcpy(g_TLDefaultInstrument, u"Cello", sizeof(u"Cello"));
  AddTracks(1);
  TLTrack& first = g_TLTracks[0];
  first.timeSigNumerator = 6;
  first.timeSigDenominator = 8;
  first.timeSigType = 2;
  first.framePeriod = 0.01;
  first.frameLength = 1024;
  first.waveFormat.sampleRate = 44100;
  // The second argument is the number of lists and the last one the template track; -1, as in
  // AddTracks, means no template.
  ASSERT_EQ(TLAddTrack(1, 2, 1, 1, 0, 0, 0), 1u);
  const TLTrack& added = g_TLTracks[1];
  EXPECT_EQ(std::u16string(added.instrumentName), u"Cello");
  EXPECT_EQ(added.listCount, 2);
  EXPECT_EQ(added.timeSigNumerator, 6);
  EXPECT_EQ(added.timeSigDenominator, 8);
  EXPECT_EQ(added.timeSigType, 2);
  EXPECT_EQ(added.framePeriod, 0.01);
  EXPECT_EQ(added.frameLength, 1024u);
  EXPECT_EQ(added.waveFormat.sampleRate, 44100u);
  EXPECT_EQ(added.separatedInstrument, -1);
  // The link is not taken from the template: a new track is its own wave source.
  EXPECT_EQ(added.waveSourceTrack, 1);
  EXPECT_EQ(added.instrumentCount, 0);
}

TEST_F(TrackTableTest, MetronomeStateGivesTheGridFlags) {
  struct Case {
    uint8_t state;
    uint8_t firstFlags;
    uint8_t secondFlags;
  };
  // State 1 is the one that treats the tracks differently, the first getting 0x08 and the second
  // 0x09. A state outside the known ones, such as 7, sets no flag.
  const Case cases[] = {{0, 0x00, 0x00}, {1, 0x08, 0x09}, {2, 0x01, 0x01}, {7, 0x00, 0x00}};
  for (const Case& c : cases) {
    // AddTracks numbers from 0, so the table has to be emptied before each row. The state is set
    // after the reset and before the tracks are made, because a track takes its flags when it is
    // added.
    TLResetSongForTests();
    g_TLMetronomeState = c.state;
    AddTracks(2);
    EXPECT_EQ(g_TLTracks[0].flags, c.firstFlags) << int(c.state);
    EXPECT_EQ(g_TLTracks[1].flags, c.secondFlags) << int(c.state);
  }
}

TEST_F(TrackTableTest, InsertingShiftsRecordsMarksFilesAndLinks) {
  AddTracks(3);
  g_TLTracks[0].waveSourceTrack = 0;
  g_TLTracks[1].waveSourceTrack = 0;    // below the insertion point: unchanged
  g_TLTracks[2].waveSourceTrack = 255;  // none stays none
  g_TLTracks[1].timeSigNumerator = 5;
  g_TLTrackMarks[1] = 1;
  WriteTrackFiles(1, "one");
  WriteTrackFiles(2, "two");

  // The fifth argument asks for an insertion: old track 1 becomes 2 and old track 2 becomes 3,
  // together with marks and files, while track 0 stays.
  ASSERT_EQ(TLAddTrack(1, 1, 1, 1, 1, 0, 0), 1u);
  EXPECT_EQ(g_TLTrackCount, 4u);
  EXPECT_EQ(g_TLTracks[2].timeSigNumerator, 5);
  // The mark moves with its track and is not left behind on the new one.
  EXPECT_EQ(g_TLTrackMarks[1], 0);
  EXPECT_EQ(g_TLTrackMarks[2], 1);
  EXPECT_EQ(g_TLTracks[1].waveSourceTrack, 1);
  EXPECT_EQ(g_TLTracks[0].waveSourceTrack, 0);
  // This is old track 1. Its link to track 0 stays right, because track 0 did not move.
  EXPECT_EQ(g_TLTracks[2].waveSourceTrack, 0);
  EXPECT_EQ(g_TLTracks[3].waveSourceTrack, 255);
  // Both contents survive only if the highest file is renamed first; otherwise "one" would land on
  // 0002 while "two" was still there.
  EXPECT_EQ(ReadFile(TrackFilePath(2, u"fw")), "one");
  EXPECT_EQ(ReadFile(TrackFilePath(3, u"ssk")), "two");
  EXPECT_FALSE(std::filesystem::exists(TrackFilePath(1, u"fw")));
}

TEST_F(TrackTableTest, InsertedTrackDoesNotShareTheNotesOfTheShiftedOne) {
  AddTracks(1);
  AddNote(0, 1.0f, 2.0f, 7);
  ASSERT_EQ(TLAddTrack(0, 1, 1, 1, 1, 0, 0), 0u);
  // The records are shifted as a whole, note pointers included, so the new record must start with
  // null pointers. Otherwise two tracks would own one array, and changing or freeing it through
  // one would hit the other.
  EXPECT_EQ(g_TLTracks[0].lists[0].notes, nullptr);
  // The second list is checked although the track was made with one, since a stale pointer could
  // remain in an unused list too.
  EXPECT_EQ(g_TLTracks[0].lists[1].notes, nullptr);
  ASSERT_EQ(g_TLTracks[1].lists[0].count, 1u);
  EXPECT_EQ(NoteAt(1, 0).exportScratch, 7u);
}

TEST_F(TrackTableTest, RemovingWithAndWithoutCompaction) {
  for (const bool compact : {false, true}) {
    TLResetSongForTests();
    AddTracks(4);
    // Tracks 0 and 2 use the audio of the track to be removed, and track 3 uses its own, so each
    // way a link can change is covered.
    g_TLTracks[0].waveSourceTrack = 1;
    g_TLTracks[2].waveSourceTrack = 1;
    g_TLTracks[3].waveSourceTrack = 3;
    g_TLTrackMarks[3] = 1;
    AddNote(1, 0.0f, 1.0f, 1);
    AddNote(3, 0.0f, 1.0f, 33);
    WriteTrackFiles(1, "gone");
    WriteTrackFiles(3, "three");

    TLRemoveTrack(1, compact ? 1 : 0);
    // The number may be free or taken by another track, but the old content must be gone. The file
    // is read only if it exists.
    EXPECT_FALSE(std::filesystem::exists(TrackFilePath(1, u"fw")) &&
                 ReadFile(TrackFilePath(1, u"fw")) == "gone");
    if (!compact) {
      // Without compaction the slot stays in the table as an empty track, so the numbers of the
      // others and their links remain valid.
      EXPECT_EQ(g_TLTrackCount, 4u);
      EXPECT_EQ(g_TLTracks[1].waveSourceTrack, 255);
      EXPECT_EQ(g_TLTracks[1].lists[0].count, 0u);
      EXPECT_EQ(g_TLTracks[0].waveSourceTrack, 1);  // only the removed track's own link changes
      EXPECT_EQ(g_TLTracks[3].waveSourceTrack, 3);
    } else {
      EXPECT_EQ(g_TLTrackCount, 3u);
      EXPECT_EQ(g_TLTracks[0].waveSourceTrack, 255);  // pointed at the removed track
      // This is old track 2, which also used the removed track; 255 means no source.
      EXPECT_EQ(g_TLTracks[1].waveSourceTrack, 255);
      EXPECT_EQ(g_TLTracks[2].waveSourceTrack, 2);  // above it: lowered
      EXPECT_EQ(g_TLTrackMarks[2], 1);
      EXPECT_EQ(g_TLTrackMarks[3], 0);
      // Tag 33 shows that the notes came along from slot 3 to slot 2.
      EXPECT_EQ(NoteAt(2, 0).exportScratch, 33u);
      EXPECT_EQ(g_TLTracks[3].lists[0].notes, nullptr);  // the vacated slot owns nothing
      EXPECT_EQ(ReadFile(TrackFilePath(2, u"fw")), "three");
    }
  }
  EXPECT_TRUE(AlertMessages().empty());
  TLRemoveTrack(7, 1);
  EXPECT_EQ(AlertMessages(), std::vector<std::u16string>{u"TLRemoveTrack() - Track does not exist"});
}

TEST_F(TrackTableTest, MovingATrackCarriesItsMarkFilesLinksAndCurrency) {
  AddTracks(4);
  for (uint32_t track = 0; track < 4; ++track) {
    // The numerators 10 to 13 serve as labels that show where each record went.
    g_TLTracks[track].timeSigNumerator = static_cast<uint16_t>(10 + track);
    g_TLTracks[track].waveSourceTrack = static_cast<uint8_t>(track);
    WriteTrackFiles(track, "t" + std::to_string(track));
  }
  g_TLTracks[3].waveSourceTrack = 0;  // shares track 0's audio
  g_TLTrackMarks[0] = 1;
  g_TLCurrentTrack = 2;

  // The tracks in between close the gap, so 1 and 2 each move down one place and track 3 is not
  // touched.
  TLMoveTrack(0, 2);  // 0 1 2 3 -> 1 2 0 3
  EXPECT_EQ(g_TLTracks[0].timeSigNumerator, 11);
  EXPECT_EQ(g_TLTracks[1].timeSigNumerator, 12);
  EXPECT_EQ(g_TLTracks[2].timeSigNumerator, 10);
  EXPECT_EQ(g_TLTrackMarks[2], 1);
  EXPECT_EQ(g_TLTrackMarks[0], 0);
  EXPECT_EQ(g_TLCurrentTrack, 1);  // the current record moved down one place
  // Each of these tracks linked to itself, and still does under its new number.
  for (uint32_t track = 0; track < 3; ++track) {
    EXPECT_EQ(g_TLTracks[track].waveSourceTrack, track);
  }
  // Track 3 did not move, but its source did: the link follows track 0 to place 2.
  EXPECT_EQ(g_TLTracks[3].waveSourceTrack, 2);
  EXPECT_EQ(ReadFile(TrackFilePath(0, u"fw")), "t1");
  EXPECT_EQ(ReadFile(TrackFilePath(2, u"ssk")), "t0");
  // Nothing may remain under the spare number once the move is complete.
  EXPECT_FALSE(std::filesystem::exists(TrackFilePath(kTLSpareTrackNumber, u"fw")));

  // The order was 1 2 0 3 and becomes 2 1 0 3, so the record labelled 12 and the files "t2" arrive
  // at place 0.
  TLMoveTrack(1, 0);  // the current track itself moves
  EXPECT_EQ(g_TLCurrentTrack, 0);
  EXPECT_EQ(g_TLTracks[0].timeSigNumerator, 12);
  EXPECT_EQ(ReadFile(TrackFilePath(0, u"fw")), "t2");
}

TEST_F(TrackTableTest, RemoveAllTracksDeletesFilesOnlyWhenNothingIsKept) {
  struct Case {
    uint8_t keepFiles;
    uint8_t keepAnalyses;
    bool filesRemain;
  };
  // Either flag alone is enough to keep the files.
  const Case cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}};
  for (const Case& c : cases) {
    TLResetSongForTests();
    AddTracks(2);
    AddNote(1, 0.0f, 1.0f, 1);
    g_TLTrackMarks[1] = 1;
    WriteTrackFiles(1, "x");
    TLRemoveAllTracks(c.keepFiles, c.keepAnalyses);
    EXPECT_EQ(g_TLTrackCount, 0u);
    EXPECT_EQ(g_TLTrackMarks[1], 0);
    // The notes are released in every case; the flags concern only the files on disk.
    EXPECT_EQ(g_TLTracks[1].lists[0].notes, nullptr);
    EXPECT_EQ(std::filesystem::exists(TrackFilePath(1, u"fw")), c.filesRemain);
    EXPECT_EQ(g_TLCurrentTrack, 0);  // left as it was
  }
}

}  // namespace

namespace {

// The setters other subsystems change track records through: -1 is the current track, a track
// that does not exist is left alone, and each waits for the track lock.
// Emptying a track's audio always clears its frames and partial window; the working files go
// unless kept, and the format becomes PCM 48000 Hz mono 16-bit only when asked. A negative or
// missing track is left alone (-1 is not the current track here).
TEST_F(TrackTableTest, EmptyingATrackKeepsFilesAndFormatOnlyAsAsked) {
  struct Case {
    int32_t track;
    uint8_t resetFormat;
    uint8_t keepFiles;
    bool emptied;
  };
  const Case cases[] = {{0, 0, 0, true}, {0, 1, 0, true},   {0, 0, 1, true},
                        {0, 1, 1, true}, {-1, 1, 0, false}, {1, 1, 0, false}};
  // The figures agree with each other: two channels of 16 bits make 4 bytes a sample frame, and
  // 44100 of these make 176400 bytes a second. Rate and channels differ from the reset format, so
  // a reset can be seen in both.
  const TLWaveFormat stereo{1, 2, 44100, 176400, 4, 16, 0, {0, 0}};
  AddTracks(1);
  for (const Case& c : cases) {
    // The row before may have emptied the track, so its format, frames, window and files are all
    // set again.
    TLSetTrackWaveFormat(0, stereo);
    TLSetTrackFrameCount(0, 500);
    TLSetTrackPartialWindow(0, 3, 7);
    WriteTrackFiles(0, "audio");
    TLResetTrackWaveFormat(c.track, c.resetFormat, c.keepFiles);
    const TLTrack& track = g_TLTracks[0];
    // A track that was not emptied keeps its format even though the row asked for a reset.
    const bool formatReset = c.emptied && c.resetFormat != 0;
    const bool filesKept = !c.emptied || c.keepFiles != 0;
    SCOPED_TRACE(testing::Message() << "track " << c.track << " reset " << int{c.resetFormat} << " keep "
                                    << int{c.keepFiles});
    EXPECT_EQ(track.frameCount, c.emptied ? 0u : 500u);
    EXPECT_EQ(track.partialFirstFrame, c.emptied ? 0 : 3);
    EXPECT_EQ(track.partialFrameCount, c.emptied ? 0 : 7);
    EXPECT_EQ(track.waveFormat.sampleRate, formatReset ? 48000u : 44100u);
    EXPECT_EQ(track.waveFormat.channels, formatReset ? 1 : 2);
    EXPECT_EQ(track.waveFormat.bitsPerSample, 16);
    EXPECT_EQ(std::filesystem::exists(TrackFilePath(0, u"fw")), filesKept);
    EXPECT_EQ(std::filesystem::exists(TrackFilePath(0, u"ssk")), filesKept);
  }
  // Emptying does not remove the track from the table.
  EXPECT_EQ(g_TLTrackCount, 1u);
}

TEST_F(TrackTableTest, RecordSettersChangeOnlyAnExistingTrackUnderTheLock) {
  AddTracks(2);
  // Track 1 is current so that a write through -1 can be told from one to track 0.
  g_TLCurrentTrack = 1;
  const TLWaveFormat format{1, 2, 44100, 176400, 4, 16, 0, {0, 0}};
  TLSetTrackWaveFormat(-1, format);
  TLSetTrackFrameCount(0, 77);
  TLSetTrackPartialWindow(0, 5, 9);
  TLSetTrackFlagBits(0, kTLTrackFlagSequence);
  TLSetTrackName(0, u"Cello");
  EXPECT_EQ(g_TLTracks[1].waveFormat.sampleRate, 44100u);
  EXPECT_EQ(g_TLTracks[1].waveFormat.channels, 2);
  EXPECT_EQ(g_TLTracks[0].frameCount, 77u);
  EXPECT_EQ(g_TLTracks[0].partialFirstFrame, 5);
  EXPECT_EQ(g_TLTracks[0].partialFrameCount, 9);
  EXPECT_NE(g_TLTracks[0].flags & kTLTrackFlagSequence, 0);
  EXPECT_EQ(std::u16string(g_TLTracks[0].name), u"Cello");

  const std::u16string longName(300, u'x');
  TLSetTrackName(0, longName.c_str());
  // The name is cut one unit short of the field, which leaves room for the terminator.
  EXPECT_EQ(std::u16string(g_TLTracks[0].name), longName.substr(0, kTLNameUnits - 1));

  TLSetTrackFrameCount(2, 99);  // no such track
  // This index lies outside the array itself, so the setter has to check it before touching any
  // record. Index 2 is inside the array but past the count, which is why its record can be read
  // below.
  TLSetTrackFrameCount(kTLTrackCapacity + 5, 99);
  EXPECT_EQ(g_TLTracks[2].frameCount, 0u);

  // A writer waits while another thread holds the track lock.
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  // Atomic, because the writer sets it while this thread reads it.
  std::atomic<bool> done{false};
  std::thread writer([&] {
    TLSetTrackFrameCount(0, 123);
    done = true;
  });
  // Gives the writer time to reach the lock. A setter that did not wait would normally have
  // finished by then.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done.load());
  // This thread still holds the lock, so the count can be read without a race.
  EXPECT_EQ(g_TLTracks[0].frameCount, 77u);
  // The lock must be released before the join; the other way round, both threads would wait for
  // each other forever.
  Mutex_Unlock(&g_TLTrackLock);
  writer.join();
  EXPECT_EQ(g_TLTracks[0].frameCount, 123u);
}

}  // namespace
