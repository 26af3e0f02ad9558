// Splitting, trimming and cropping notes with their analyses; cutting a selection at its span;
// synthetic analyses; phase continuation across joined notes.
#include "song/note_split.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "analysis_fixtures.h"
#include "common/call_log.h"
#include "rhythm/note_grid_length.h"
#include "song/instrument_store.h"
#include "song/note_groups.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/song_globals.h"

namespace song_test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Adds nothing to the shared fixture; the subclass only gives these tests their own suite name.
// Loops below that run several cases in one test call SetUp themselves, because GoogleTest runs it
// just once per test.
class NoteSplitTest : public AnalysedTrackTest {};

// Whether piece `piece` holds, from its frame 0 on, exactly the original tagged frames from
// `offset` on.
void ExpectTaggedFrames(const TLNoteAnalysis* piece, int offset, int frames) {
  // Stops the helper before the pointer is read when the note has no analysis.
  ASSERT_NE(piece, nullptr);
  ASSERT_EQ(piece->firstFrame, 0);
  ASSERT_EQ(piece->endFrame, frames);
  for (int f = 0; f < frames; ++f) {
    const int o = offset + f;
    // Exact comparison is sound: the tags are small whole numbers, which a float holds without
    // rounding, and a cut has to move frames without recalculating them.
    ASSERT_EQ(piece->fundamental[f], 100.0f + o) << "frame " << f;
    ASSERT_EQ(piece->detectedFundamental[f], 200.0f + o);
    ASSERT_EQ(piece->pan[f], 10 * o);
    // Visits harmonics 0 and 1 whatever harmonicCount says; componentCounts alone decides how many
    // components are compared.
    for (int h = 0; h < 2; ++h) {
      for (int j = 0; j < piece->componentCounts[h]; ++j) {
        ASSERT_EQ(AmplitudeAt(piece, h, j, f), TagAmp(h, j, o));
        ASSERT_EQ(PhaseAt(piece, h, j, f), TagPhase(h, j, o));
        ASSERT_EQ(FrequencyAt(piece, h, j, f), TagFreq(h, j, o));
      }
    }
  }
}

// Follows one note through a three-way cut and checks what each piece inherits: times, frames, id,
// flags, tag and selection. The unselected second note shows that the rest of the list is moved
// but not altered.
TEST_F(NoteSplitTest, InteractiveSplitIntoThreeKeepsEveryAnalysisFrame) {
  // Note frames 32..160 (0.25 s .. 1.25 s); a later note must move up by two indexes.
  const uint32_t split = AddAnalysedNote(32, MakeTaggedAnalysis(128, {1, 2}), 7);
  AddAnalysedNote(200, MakeSteadyAnalysis(10, 2, 300.0f, 500), 9);
  // 0x61 is 0x01 + 0x20 + 0x40, so one value shows both that the first piece keeps all its flags
  // and that the copies keep only 0x01.
  NoteAt(0, split).flagWord = 0x61;
  // Has to be read before the split, since afterwards it is used to prove that one of the pieces
  // still carries the old id.
  const int32_t oldId = NoteAnalysis(split)->id;
  SelectOnly({split});

  // Note index -1 makes the call take the note from the selection, and the negative time asks for
  // equal parts instead of a cut at a given moment.
  ASSERT_TRUE(TLSplitNote(3, -1, 1, -1, -1.0));

  ASSERT_EQ(NoteCount(), 4u);
  // Split times 0.25 + k/3 s cut down to the frame grid: frames 74 and 117.
  const int boundaries[] = {32, 74, 117, 160};
  std::set<int32_t> ids;
  for (uint32_t piece = 0; piece < 3; ++piece) {
    const TLNote& note = NoteAt(0, piece);
    EXPECT_EQ(note.exportScratch, 7u);
    EXPECT_FLOAT_EQ(note.start, boundaries[piece] * kTestFramePeriod);
    EXPECT_FLOAT_EQ(note.end, boundaries[piece + 1] * kTestFramePeriod);
    // The re-transcription after the split places the rhythm start on the bar grid's
    // thirty-second steps.
    EXPECT_NEAR(note.chordStart, note.start, ThirtySecondNoteDuration(note.start) / 2 + 1e-4);
    EXPECT_FLOAT_EQ(note.detectedEnd, note.end);
    // Subtracting 32 turns a frame of the song into a frame of the original analysis: the second
    // piece starts at 74 - 32 = 42 and has 43 frames.
    ExpectTaggedFrames(note.parts[0].analysis, boundaries[piece] - 32,
                       boundaries[piece + 1] - boundaries[piece]);
    ids.insert(note.parts[0].analysis->id);
    // The pieces' summaries are refreshed from their own frames.
    EXPECT_GT(note.parts[0].frequency, 100.0f + (boundaries[piece] - 32));
    EXPECT_LT(note.parts[0].frequency, 100.0f + (boundaries[piece + 1] - 32));
  }
  // Three different ids, with the old one among them: one piece keeps the identity of the note and
  // the other two get new ids.
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_TRUE(ids.count(oldId) == 1);
  EXPECT_EQ(NoteAt(0, 0).flagWord, 0x61u);
  EXPECT_EQ(NoteAt(0, 1).flagWord, 0x01u);  // copies lose 0x20 and 0x40
  EXPECT_EQ(NoteAt(0, 3).exportScratch, 9u);
  // The selection held only index 0 before; the new pieces are added to it, while the later note,
  // now at index 3, stays out.
  EXPECT_EQ(SelectionEntries(g_NoteSelectionList), (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(NoteSplitTest, RefusedSplitsChangeNothing) {
  struct Case {
    const char* name;
    int32_t parts;
    double time;  // seconds; negative: none
    std::vector<uint32_t> selection;
    int32_t note;  // -1: interactive
  };
  const double start = 32 * kTestFramePeriod;
  const double end = 160 * kTestFramePeriod;
  // The first three cases name note 0 and fail on the time alone; the next two are interactive and
  // fail because the selection does not hold exactly one note. The last index, 5, is past a list
  // of two notes.
  const Case cases[] = {
      {"time just after the start", 2, start + 0.5 * kTestFramePeriod, {}, 0},
      {"time half a frame past the end", 2, end + 0.5 * kTestFramePeriod, {}, 0},
      {"time before the note", 2, start - 0.1, {}, 0},
      {"two notes selected", 3, -1.0, {0, 1}, -1},
      {"nothing selected", 3, -1.0, {}, -1},
      {"note index past the list", 2, start + 0.5, {}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh song, otherwise the notes of the previous case would stay and shift
    // the indexes. The reset comes first and SetUp then builds the track again.
    TLResetSongForTests();
    TestCallLogClear();
    SetUp();
    AddAnalysedNote(32, MakeTaggedAnalysis(128, {1, 1}));
    AddAnalysedNote(170, MakeTaggedAnalysis(8, {1, 1}));
    SelectOnly(c.selection);
    EXPECT_FALSE(TLSplitNote(c.parts, c.note, 1, -1, c.time));
    EXPECT_EQ(NoteCount(), 2u);
    // A false result alone is not enough: the end time and the frame count would show a note that
    // was shortened before the refusal.
    EXPECT_FLOAT_EQ(NoteAt(0, 0).end, static_cast<float>(end));
    EXPECT_EQ(NoteAnalysis(0)->endFrame, 128);
  }
  // An invalid track is refused.
  EXPECT_FALSE(TLSplitNote(2, 0, 1, 3, 0.5));
}

TEST_F(NoteSplitTest, PieceCountIsLimitedAndOnePieceOnlyRefreshes) {
  AddAnalysedNote(0, MakeTaggedAnalysis(128, {1}));
  // Twelve pieces are asked for and eight are made; the call still succeeds instead of refusing
  // the number.
  ASSERT_TRUE(TLSplitNote(12, 0, 1, -1, -1.0));
  EXPECT_EQ(NoteCount(), 8u);
  int frames = 0;
  for (uint32_t piece = 0; piece < 8; ++piece) frames += NoteAnalysis(piece)->endFrame;
  // The sum proves that no frame is lost or held twice at the seven cuts: 8 pieces of 16 frames
  // make 128.
  EXPECT_EQ(frames, 128);

  // Two pieces without a split time: at the middle.
  ASSERT_TRUE(TLSplitNote(2, 7, 1, -1, -1.0));
  ASSERT_EQ(NoteCount(), 9u);
  EXPECT_EQ(NoteAnalysis(7)->endFrame, 8);
  EXPECT_EQ(NoteAnalysis(8)->endFrame, 8);

  // Zero serves as a marker: only a call that works the summary out again can make it positive,
  // even though the note count stays at nine.
  NoteAt(0, 0).parts[0].frequency = 0.0f;
  EXPECT_TRUE(TLSplitNote(1, 0, 1, -1, -1.0));
  EXPECT_EQ(NoteCount(), 9u);
  EXPECT_GT(NoteAt(0, 0).parts[0].frequency, 0.0f);
}

TEST_F(NoteSplitTest, SplitPieceJoinsTheNotesGroup) {
  AddAnalysedNote(0, MakeTaggedAnalysis(64, {1}));
  AddAnalysedNote(100, MakeTaggedAnalysis(16, {1}));
  SelectOnly({0, 1});
  TLGroupSelectedNotes(g_NoteSelectionList);
  const int32_t group = NoteAt(0, 0).groupId;
  ASSERT_NE(group, 0);

  // Cuts the 64-frame note in its middle. The new piece takes index 1, so the other member of the
  // group moves from index 1 to 2.
  ASSERT_TRUE(TLSplitNote(2, 0, 1, -1, 32 * kTestFramePeriod));
  ASSERT_EQ(NoteCount(), 3u);
  EXPECT_EQ(NoteAt(0, 1).groupId, group);
  const TLNoteGroup* node = TLFindGroup(&g_TLTracks[0], group);
  ASSERT_NE(node, nullptr);
  // Members are note indexes, so the group must both gain the new piece and follow the moved note.
  // The set makes the order of the members irrelevant.
  std::set<int32_t> members(node->members, node->members + node->memberCount);
  EXPECT_EQ(members, (std::set<int32_t>{0, 1, 2}));
}

TEST_F(NoteSplitTest, TrimMovesTimesAndFrames) {
  struct Case {
    const char* name;
    uint8_t fromEnd;
    double seconds;
    int32_t removed;
    int32_t firstKeptFrame;  // original frame now at frame 0
  };
  // The removed length is rounded to the nearest whole frame and limited to what the note has: 2.4
  // frames remove 2, 0.4 remove none, and 100 remove the 20 that exist.
  const Case cases[] = {
      {"five frames from the start", 0, 5 * kTestFramePeriod, 5, 5},
      {"rounded to whole frames", 0, 2.4 * kTestFramePeriod, 2, 2},
      {"three frames from the end", 1, 3 * kTestFramePeriod, 3, 0},
      {"less than half a frame", 1, 0.4 * kTestFramePeriod, 0, 0},
      {"more than the note holds", 1, 100 * kTestFramePeriod, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLResetSongForTests();
    SetUp();
    AddAnalysedNote(10, MakeTaggedAnalysis(20, {1, 2}));
    const float start = NoteAt(0, 0).start;
    const float end = NoteAt(0, 0).end;
    // The return value is the number of frames really removed, not the number asked for.
    EXPECT_EQ(TLTrimNote(0, c.fromEnd, -1, c.seconds), c.removed);
    const TLNote& note = NoteAt(0, 0);
    // Taken from the removed frames, not from the requested seconds, because times and analysis
    // must stay in step: a request of 2.4 frames moves the start by exactly 2.
    const float cut = static_cast<float>(c.removed * kTestFramePeriod);
    EXPECT_FLOAT_EQ(note.start, c.fromEnd ? start : start + cut);
    EXPECT_FLOAT_EQ(note.chordStart, note.start);
    EXPECT_FLOAT_EQ(note.detectedStart, note.start);
    EXPECT_FLOAT_EQ(note.end, c.fromEnd ? end - cut : end);
    EXPECT_FLOAT_EQ(note.detectedEnd, note.end);
    if (20 - c.removed > 0) {
      ExpectTaggedFrames(note.parts[0].analysis, c.firstKeptFrame, 20 - c.removed);
    } else {
      // When everything is cut away the note still has its analysis object, now with no frames,
      // and its end has moved back to its start.
      EXPECT_EQ(note.parts[0].analysis->endFrame, 0);
    }
  }
}

TEST_F(NoteSplitTest, TrimFailureAndFrameWrapper) {
  AddAnalysedNote(0, MakeTaggedAnalysis(20, {1}));
  // Here the length is given directly in frames, so no rounding takes part.
  EXPECT_EQ(TLTrimNoteFrames(0, 4, 0, -1), 4);
  ExpectTaggedFrames(NoteAnalysis(0), 4, 16);
  // Makes the next analysis allocation fail. The trim then returns -1, which differs from 0, the
  // answer when there is nothing to trim. The setting outlasts the call and has to be switched off
  // with -1 before the test goes on.
  TLSetAnalysisAllocFailAfter(0);
  EXPECT_EQ(TLTrimNote(0, 1, -1, 2 * kTestFramePeriod), -1);
  TLSetAnalysisAllocFailAfter(-1);
  // A note without analysis and a note index outside the list trim nothing.
  AddNote(0, 1.0f, 2.0f, 0);
  EXPECT_EQ(TLTrimNote(1, 0, -1, 0.5), 0);
  EXPECT_EQ(TLTrimNote(9, 0, -1, 0.5), 0);
}

// The note belongs to no track list, so the crop must work on the passed note alone. Of 40 frames,
// 5 go at the front and 3 at the back, which leaves 32.
TEST_F(NoteSplitTest, CropCopiedNoteToSelectionSpan) {
  // A clipboard copy outside the list: frames 40..80; the span starts 5 frames in, ends 3 early.
  AnalysisHolder holder(MakeTaggedAnalysis(40, {1, 1}));
  TLNote copy{};
  copy.start = static_cast<float>(40 * kTestFramePeriod);
  copy.end = static_cast<float>(80 * kTestFramePeriod);
  copy.chordStart = copy.start;
  copy.chordEnd = copy.end;
  copy.detectedStart = copy.start;
  copy.detectedEnd = copy.end;
  copy.partCount = 1;
  copy.parts[0].analysis = holder.a;
  NoteSelection selection{};
  uint32_t entry = 0;
  // The selection borrows a single index from the stack, so its capacity must stay 1.
  selection.noteIndices = &entry;
  selection.count = 1;
  selection.capacity = 1;
  selection.spanStart = static_cast<float>(45 * kTestFramePeriod);
  selection.spanEnd = static_cast<float>(77 * kTestFramePeriod);

  ASSERT_TRUE(TLCropNoteToSelection(&copy, &selection, -1));
  EXPECT_FLOAT_EQ(copy.start, static_cast<float>(45 * kTestFramePeriod));
  EXPECT_FLOAT_EQ(copy.chordStart, copy.start);
  EXPECT_FLOAT_EQ(copy.detectedStart, copy.start);
  EXPECT_FLOAT_EQ(copy.end, static_cast<float>(77 * kTestFramePeriod));
  // Read through the holder's own pointer, which shows that the crop changes the existing analysis
  // in place.
  ExpectTaggedFrames(holder.a, 5, 32);
  // Already inside the span: nothing more to crop; an empty selection crops nothing.
  EXPECT_FALSE(TLCropNoteToSelection(&copy, &selection, -1));
  selection.count = 0;
  EXPECT_FALSE(TLCropNoteToSelection(&copy, &selection, -1));
}

// The same cut on a note of the track's list, found by its index.
TEST_F(NoteSplitTest, ATrackNoteIsTrimmedToTheSelectionSpanByItsIndex) {
  const uint32_t index = AddAnalysedNote(40, MakeTaggedAnalysis(40, {1, 1}), 7);
  NoteSelection selection{};
  uint32_t entry = index;
  selection.noteIndices = &entry;
  selection.count = 1;
  selection.capacity = 1;
  selection.spanStart = static_cast<float>(45 * kTestFramePeriod);
  selection.spanEnd = static_cast<float>(77 * kTestFramePeriod);
  ASSERT_TRUE(TLTrimNoteToSpan(static_cast<int32_t>(index), &selection, -1));
  const TLNote& note = NoteAt(0, index);
  EXPECT_FLOAT_EQ(note.start, static_cast<float>(45 * kTestFramePeriod));
  EXPECT_FLOAT_EQ(note.end, static_cast<float>(77 * kTestFramePeriod));
  ExpectTaggedFrames(note.parts[0].analysis, 5, 32);
  // The next index does not exist, as the track holds one note, and the call reports that nothing
  // was cut.
  EXPECT_FALSE(TLTrimNoteToSpan(static_cast<int32_t>(index) + 1, &selection, -1));
}

TEST_F(NoteSplitTest, DeleteSelectedRangeKeepsTheInnerPieces) {
  struct Case {
    const char* name;
    uint8_t deleteFlag;
    uint32_t notesAfter;
    std::vector<uint32_t> selectionAfter;
    int innerIndex;
  };
  // Note 0 is cut at frames 64 and 128 into three pieces. Keeping all of them gives five notes;
  // deleting the pieces before and after the span leaves three, and the inner piece moves from
  // index 1 to 0.
  const Case cases[] = {
      {"pieces kept", 0, 5, {1, 2}, 1},
      {"outer pieces deleted", 1, 3, {0, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLResetSongForTests();
    TestCallLogClear();
    SetUp();
    // Note 0 spans frames 32..160 across the span 64..128; note 1 lies inside it; note 2 after.
    AddAnalysedNote(32, MakeTaggedAnalysis(128, {1}), 1);
    AddAnalysedNote(80, MakeTaggedAnalysis(16, {1}), 2);
    AddAnalysedNote(200, MakeTaggedAnalysis(16, {1}), 3);
    // The note at frame 200 is left out of the selection and must survive even when the delete
    // flag is set.
    SelectOnly({0, 1});
    g_NoteSelectionList->spanStart = static_cast<float>(64 * kTestFramePeriod);
    g_NoteSelectionList->spanEnd = static_cast<float>(128 * kTestFramePeriod);

    // A null selection stands for the current one. The two ones ask for a cut at the start and at
    // the end of the span.
    ASSERT_TRUE(TLDeleteSelectedRange(nullptr, 1, 1, c.deleteFlag));
    std::vector<uint32_t> tags;
    for (uint32_t index = 0; index < NoteCount(); ++index) tags.push_back(NoteAt(0, index).exportScratch);
    ASSERT_EQ(NoteCount(), c.notesAfter) << testing::PrintToString(tags);
    EXPECT_EQ(SelectionEntries(g_NoteSelectionList), c.selectionAfter);
    const TLNote& inner = NoteAt(0, c.innerIndex);
    EXPECT_EQ(inner.exportScratch, 1u);
    EXPECT_FLOAT_EQ(inner.start, static_cast<float>(64 * kTestFramePeriod));
    EXPECT_FLOAT_EQ(inner.end, static_cast<float>(128 * kTestFramePeriod));
    // The inner piece begins 64 - 32 = 32 frames into the original analysis and covers 64 frames.
    ExpectTaggedFrames(inner.parts[0].analysis, 32, 64);
    // The tags show the order by start time: the note at frame 80 stands between the inner piece,
    // which starts at 64, and the last piece, which starts at 128.
    EXPECT_EQ(tags, c.deleteFlag ? std::vector<uint32_t>({1, 2, 3}) : std::vector<uint32_t>({1, 1, 2, 1, 3}));
  }
}

TEST_F(NoteSplitTest, DeleteSelectedRangeOfAnotherSelection) {
  // A caller's own selection of the current track cuts note 0 at its span's start only; the
  // current selection, which also holds note 0, gets the second piece as well.
  AddAnalysedNote(32, MakeTaggedAnalysis(64, {1}), 1);
  AddAnalysedNote(120, MakeTaggedAnalysis(8, {1}), 2);
  SelectOnly({0, 1});
  uint32_t entries[4] = {0};
  NoteSelection mine{};
  // Holds index 0 only, from the zeroed array; the capacity of 4 leaves room for entries that the
  // cut may add.
  mine.noteIndices = entries;
  mine.count = 1;
  mine.capacity = 4;
  mine.spanStart = static_cast<float>(48 * kTestFramePeriod);
  mine.spanEnd = static_cast<float>(64 * kTestFramePeriod);
  mine.trackFixed = 1;
  mine.track = 0;
  mine.id = 3;

  // The third argument is 0, so the end of the span at frame 64 makes no cut and the second piece
  // runs on to frame 96.
  ASSERT_TRUE(TLDeleteSelectedRange(&mine, 1, 0, 0));
  ASSERT_EQ(NoteCount(), 3u);
  EXPECT_FLOAT_EQ(NoteAt(0, 0).end, static_cast<float>(48 * kTestFramePeriod));
  EXPECT_FLOAT_EQ(NoteAt(0, 1).start, static_cast<float>(48 * kTestFramePeriod));
  EXPECT_FLOAT_EQ(NoteAt(0, 1).end, static_cast<float>(96 * kTestFramePeriod));
  // The two selections are updated differently: this one keeps only the piece from the span start
  // on, while the current one holds both pieces and the second note, moved from index 1 to 2.
  EXPECT_EQ(std::vector<uint32_t>(mine.noteIndices, mine.noteIndices + mine.count),
            (std::vector<uint32_t>{1}));
  EXPECT_EQ(SelectionEntries(g_NoteSelectionList), (std::vector<uint32_t>{0, 1, 2}));

  // With the delete flag a note wholly before the span is deleted.
  mine.noteIndices[0] = 0;
  mine.count = 1;
  ASSERT_TRUE(TLDeleteSelectedRange(&mine, 1, 0, 1));
  ASSERT_EQ(NoteCount(), 2u);
  // The deleted note also leaves the selection, so no index is left that would now mean the
  // following note.
  EXPECT_EQ(mine.count, 0u);
  EXPECT_FLOAT_EQ(NoteAt(0, 0).start, static_cast<float>(48 * kTestFramePeriod));
}

TEST_F(NoteSplitTest, DeleteSelectedRangeTrivialCases) {
  AddAnalysedNote(32, MakeTaggedAnalysis(16, {1}));
  // Empty selection, or a selection without span: true, nothing changes.
  EXPECT_TRUE(TLDeleteSelectedRange(nullptr, 1, 1, 1));
  SelectOnly({0});
  EXPECT_TRUE(TLDeleteSelectedRange(nullptr, 1, 1, 1));
  EXPECT_EQ(NoteCount(), 1u);
  // A selection of a track that does not exist.
  NoteSelection other{};
  // The selection names its own track, so the bad number 5 is used instead of the current track.
  // Unlike an empty selection, this is reported as a failure.
  other.trackFixed = 1;
  other.track = 5;
  EXPECT_FALSE(TLDeleteSelectedRange(&other, 1, 1, 1));
}

TEST_F(NoteSplitTest, CreateNoteAnalysisForHandDrawnNote) {
  // The instruments are set up before the store is built, and both are released further down,
  // before the second half of the test.
  TLInitInstruments(u"no-instrument-data");
  TLBuildInstrumentStore();
  AddNote(0, static_cast<float>(32 * kTestFramePeriod), static_cast<float>(64 * kTestFramePeriod), 0);
  TLNote& note = NoteAt(0, 0);
  note.partCount = 1;
  // Frequency and level are all the note offers for a new analysis; the checks below expect both
  // in every frame.
  note.parts[0].frequency = 220.0f;
  note.parts[0].level = 100;
  ASSERT_TRUE(TLCreateNoteAnalysis(&note, 0, nullptr, -1));
  const TLNoteAnalysis* a = note.parts[0].analysis;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->firstFrame, 0);
  // Frames count from the start of the note: 64 - 32 = 32.
  EXPECT_EQ(a->endFrame, 32);
  EXPECT_EQ(a->harmonicCount, kTLMaxHarmonics);
  EXPECT_GE(a->id, 1);
  for (int f = 0; f < 32; ++f) {
    ASSERT_EQ(a->fundamental[f], 220.0f);
    ASSERT_EQ(a->detectedFundamental[f], 220.0f);
    // The whole level goes to the first harmonic, and the second is checked to be silent.
    ASSERT_EQ(TLGetHarmonicLevel(a, 0, f, 0), 100.0f);
    ASSERT_EQ(TLGetHarmonicLevel(a, 1, f, 0), 0.0f);
  }
  // Harmonic numbers start at 1, so index 47 carries number 48.
  EXPECT_EQ(a->harmonics[47]->number, 48);
  EXPECT_EQ(a->instruments[7].instrumentId, kTLNoInstrument);
  // The track lists "Unset" for the note without instrument.
  EXPECT_NE(TLFindTrackInstrument(0, 0), nullptr);
  TLFreeInstruments();
  TLFreeInstrumentStore();

  // Again with a percussive two-harmonic template: the analysis is made again in its layout.
  AnalysisHolder templ(MakeTaggedAnalysis(4, {2, 1}, kTLAnalysisPercussive));
  // The id is copied out because the next call replaces the analysis, after which the old pointer
  // must not be read.
  const int32_t firstId = a->id;
  ASSERT_TRUE(TLCreateNoteAnalysis(&note, 0, templ.a, -1));
  a = note.parts[0].analysis;
  EXPECT_NE(a->id, firstId);
  EXPECT_EQ(a->harmonicCount, 2);
  EXPECT_EQ(a->componentCounts[0], 2);
  EXPECT_EQ(a->flags, kTLAnalysisPercussive);
  EXPECT_EQ(a->fundamental[0], 220.0f);
  EXPECT_EQ(TLGetHarmonicLevel(a, 0, 31, 1), 100.0f);

  // A failed allocation is reported.
  TLSetAnalysisAllocFailAfter(0);
  EXPECT_FALSE(TLCreateNoteAnalysis(&note, 0, nullptr, -1));
  TLSetAnalysisAllocFailAfter(-1);
}

TEST_F(NoteSplitTest, PreEditFundamentalTransposition) {
  AnalysisHolder pitched(MakeTaggedAnalysis(4, {1}));
  // Transposing by 12 semitones divides the stored fundamental by 2^(12/12) = 2: the tag 200
  // becomes 100, and 203 in frame 3 becomes 101.5.
  TLTransposePreEditFundamental(pitched.a, 12.0f);
  EXPECT_NEAR(pitched.a->detectedFundamental[0], 100.0f, 0.001f);
  EXPECT_NEAR(pitched.a->detectedFundamental[3], 101.5f, 0.001f);
  TLDividePreEditFundamental(pitched.a, 0.0f);  // refused: no division by zero
  EXPECT_NEAR(pitched.a->detectedFundamental[3], 101.5f, 0.001f);

  AnalysisHolder percussive(MakeTaggedAnalysis(4, {1}, kTLAnalysisPercussive));
  TLTransposePreEditFundamental(percussive.a, 12.0f);
  // A percussive analysis is left as it was, so the tag of frame 0 is still 200.
  EXPECT_EQ(percussive.a->detectedFundamental[0], 200.0f);
}

// ---- Phase continuation -------------------------------------------------------------------------

std::vector<uint32_t> AllPhases(const TLNoteAnalysis* a) {
  std::vector<uint32_t> words;
  const int n = a->endFrame - a->firstFrame;
  for (int h = 0; h < a->harmonicCount; ++h) {
    for (int j = 0; j < a->componentCounts[h]; ++j) {
      for (int f = 0; f < n; ++f) words.push_back(PhaseAt(a, h, j, f));
    }
  }
  return words;
}

// Gives each frame phases (f x 0.5 + h, f x 0.25) radians.
void SetPhaseRamp(TLNoteAnalysis* a) {
  const int n = a->endFrame - a->firstFrame;
  for (int h = 0; h < a->harmonicCount; ++h) {
    for (int f = 0; f < n; ++f) TLPackPhasePair(&a->harmonics[h]->phases[f], f * 0.5 + h, f * 0.25);
  }
}

TEST_F(NoteSplitTest, RephaseWithoutPredecessorOrSourceKeepsPhases) {
  AddAnalysedNote(0, MakeSteadyAnalysis(12, 3, 200.0f, 1000));
  SetPhaseRamp(NoteAnalysis(0));
  const std::vector<uint32_t> before = AllPhases(NoteAnalysis(0));
  // Note 0 has nothing before it and no source is passed, so there is no phase to continue from.
  TLAdjustJoinedNotes(0, 0, nullptr, nullptr, 1, -1, 0, nullptr, -1);
  EXPECT_EQ(AllPhases(NoteAnalysis(0)), before);
}

TEST_F(NoteSplitTest, JoinedNoteContinuesItsPredecessorsPhases) {
  struct Case {
    const char* name;
    float laterFundamental;
    bool joined;
  };
  const Case cases[] = {
      {"small gap: continued", 203.0f, true},
      {"gap of 20 Hz at 200 Hz: refused", 220.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLResetSongForTests();
    TestCallLogClear();
    SetUp();
    AddAnalysedNote(0, MakeSteadyAnalysis(16, 2, 200.0f, 1000));
    // Starts at frame 16, exactly where the first note ends, so only the difference in pitch
    // decides between the two cases.
    AddAnalysedNote(16, MakeSteadyAnalysis(8, 2, c.laterFundamental, 1000));
    SetPhaseRamp(NoteAnalysis(0));
    SetPhaseRamp(NoteAnalysis(1));
    const std::vector<uint32_t> before = AllPhases(NoteAnalysis(1));

    TLAdjustJoinedNotes(1, 0, nullptr, nullptr, 0, -1, 0, nullptr, -1);

    const TLNoteAnalysis* later = NoteAnalysis(1);
    if (!c.joined) {
      // A refused join must leave every packed word untouched; the checks further down hold only
      // for a continued note.
      EXPECT_EQ(AllPhases(later), before);
      continue;
    }
    for (int h = 0; h < 2; ++h) {
      // The predecessor's last phases advanced by one frame at its harmonic's frequency.
      const double advance = 2.0 * kPi * 200.0 * (h + 1) * kTestFramePeriod;
      float left = 0.0f;
      float right = 0.0f;
      TLUnpackPhasePair(PhaseAt(later, h, 0, 0), &left, &right);
      // Phases are equal when they differ by whole turns; std::remainder reduces the difference to
      // at most half a turn either way. The tolerance covers the rounding of packed phases.
      EXPECT_NEAR(std::remainder(left - (15 * 0.5 + h + advance), 2.0 * kPi), 0.0, 3e-4);
      EXPECT_NEAR(std::remainder(right - (15 * 0.25 + advance), 2.0 * kPi), 0.0, 3e-4);
      // Later frames keep their own phase steps (the offset is carried along).
      float nextLeft = 0.0f;
      float nextRight = 0.0f;
      TLUnpackPhasePair(PhaseAt(later, h, 0, 1), &nextLeft, &nextRight);
      EXPECT_NEAR(std::remainder(nextLeft - left - 0.5, 2.0 * kPi), 0.0, 3e-4);
      EXPECT_NEAR(std::remainder(nextRight - right - 0.25, 2.0 * kPi), 0.0, 3e-4);
    }
  }
}

TEST_F(NoteSplitTest, PhaseSourceCarriesTheFrequencyChange) {
  // The note was raised from 200 Hz to 210 Hz: each frame gathers 2 pi x 10 Hz x period more.
  AddAnalysedNote(0, MakeSteadyAnalysis(6, 1, 210.0f, 1000));
  AnalysisHolder source(MakeSteadyAnalysis(6, 1, 200.0f, 1000));
  // Only the source gets the ramp, so finding it in the note afterwards proves that the phases
  // came from the source.
  SetPhaseRamp(source.a);
  TLNote sourceNote = NoteAt(0, 0);
  TLAdjustJoinedNotes(0, 0, source.a, &sourceNote, 0, -1, 0, nullptr, -1);
  // 2 pi x 10 / 128 = 0.491 radians per frame. Frame 0 gets no extra phase, and frame 3 gets
  // 1.473, so its left phase is 1.5 + 1.473 = 2.973.
  const double step = 2.0 * kPi * 10.0 * kTestFramePeriod;
  for (int f = 0; f < 6; ++f) {
    float left = 0.0f;
    float right = 0.0f;
    TLUnpackPhasePair(PhaseAt(NoteAnalysis(0), 0, 0, f), &left, &right);
    EXPECT_NEAR(std::remainder(left - (f * 0.5 + f * step), 2.0 * kPi), 0.0, 3e-4) << f;
    EXPECT_NEAR(std::remainder(right - (f * 0.25 + f * step), 2.0 * kPi), 0.0, 3e-4) << f;
  }
}

}  // namespace
}  // namespace song_test
