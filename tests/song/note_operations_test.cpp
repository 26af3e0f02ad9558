// Note operations: deleting notes and keeping references in step, selection, part accessors,
// tempo, frame-count fitting, shown-note stepping and the time text.
#include <cmath>
#include <cstdlib>

#include "platform/input/keys.h"
#include "song/note_analysis.h"
#include "song/note_groups.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/track_editing.h"
#include "song/track_fixture.h"
#include "waveview/waveview_state.h"

namespace {

using song_test::TrackStoreTest;

class NoteOperationsTest : public TrackStoreTest {
 protected:
  void SetUp() override {
    TrackStoreTest::SetUp();
    AddTracks(2);
    g_TLTracks[0].framePeriod = 0.01;
    g_TLTracks[1].framePeriod = 0.01;
  }
  // Notes 0..count-1 at one second apart, half a second long, tagged with their index.
  static void AddNotes(uint32_t count) {
    for (uint32_t note = 0; note < count; ++note) {
      AddNote(0, static_cast<float>(note), static_cast<float>(note) + 0.5f, note);
    }
  }
  // An analysis of `frames` frames at a constant fundamental, with two harmonics.
  static TLNoteAnalysis* MakeAnalysis(int32_t frames, float fundamental) {
    auto* analysis = new TLNoteAnalysis{};
    analysis->endFrame = frames;
    EXPECT_TRUE(TLAllocNoteAnalysis(analysis, -1, 2, nullptr));
    analysis->harmonicCount = 2;
    for (int32_t frame = 0; frame < frames; ++frame) {
      analysis->fundamental[frame] = fundamental;
    }
    return analysis;
  }
};

TEST_F(NoteOperationsTest, DeletingANoteRenumbersPointerSelectionAndChordLinks) {
  AddNotes(10);
  g_WaveviewPointerNote = 9;
  g_WaveviewSecondNote = 5;
  SetSelection({5, 7});
  NoteAt(0, 8).chordLink = 7.0f;
  NoteAt(0, 6).chordLink = 5.0f;
  NoteAt(0, 2).chordLink = 2.0f;

  TLDeleteNote(5, -1, 0);
  EXPECT_EQ(g_TLTracks[0].lists[0].count, 9u);
  EXPECT_EQ(g_WaveviewPointerNote, 8);
  EXPECT_EQ(g_WaveviewSecondNote, -1);  // it named the deleted note
  EXPECT_EQ(SelectionEntries(g_NoteSelectionList), (std::vector<uint32_t>{6}));
  EXPECT_EQ(NoteAt(0, 7).chordLink, 6.0f);   // former note 8 still links former note 7
  EXPECT_EQ(NoteAt(0, 5).chordLink, -1.0f);  // its chord's first note is gone
  EXPECT_EQ(NoteAt(0, 2).chordLink, 2.0f);
  EXPECT_EQ(NoteAt(0, 5).exportScratch, 6u);

  TLDeleteNote(9, -1, 0);  // past the end: nothing
  TLDeleteNote(0, 5, 0);   // no such track: nothing
  EXPECT_EQ(g_TLTracks[0].lists[0].count, 9u);
}

TEST_F(NoteOperationsTest, DeletingTheLastPointerNoteClearsIt) {
  AddNotes(3);
  g_WaveviewPointerNote = 2;
  TLDeleteNote(1, -1, 0);
  EXPECT_EQ(g_WaveviewPointerNote, 1);
  TLDeleteNote(1, -1, 0);
  EXPECT_EQ(g_WaveviewPointerNote, -1);
}

TEST_F(NoteOperationsTest, ReferencesOfOtherTracksAndSelectionsOfOtherTracksStay) {
  AddNotes(4);
  AddNote(1, 0.0f, 1.0f, 0);
  auto* other = static_cast<NoteSelection*>(std::calloc(1, sizeof(NoteSelection)));
  other->noteIndices = static_cast<uint32_t*>(std::malloc(4 * sizeof(uint32_t)));
  other->capacity = 4;
  other->count = 2;
  other->noteIndices[0] = 2;
  other->noteIndices[1] = 3;
  other->trackFixed = 1;
  other->track = 1;
  g_NoteSelectionList->next = other;
  g_WaveviewPointerNote = 3;
  g_TLCurrentTrack = 1;
  TLDeleteNote(1, 0, 0);  // track 0 is not current: the pointer note is track 1's
  EXPECT_EQ(g_WaveviewPointerNote, 3);
  EXPECT_EQ(SelectionEntries(other), (std::vector<uint32_t>{2, 3}));
  other->track = 0;
  TLDeleteNote(1, 0, 0);
  EXPECT_EQ(SelectionEntries(other), (std::vector<uint32_t>{1, 2}));
}

TEST_F(NoteOperationsTest, SwapExchangesEveryReference) {
  AddNotes(4);
  g_WaveviewPointerNote = 1;
  g_WaveviewSecondNote = 3;
  SetSelection({1, 2});
  NoteAt(0, 0).chordLink = 3.0f;
  std::swap(NoteAt(0, 1), NoteAt(0, 3));
  TLSwapNoteIndexes(0, 1, 3);
  EXPECT_EQ(g_WaveviewPointerNote, 3);
  EXPECT_EQ(g_WaveviewSecondNote, 1);
  EXPECT_EQ(SelectionEntries(g_NoteSelectionList), (std::vector<uint32_t>{3, 2}));
  EXPECT_EQ(NoteAt(0, 0).chordLink, 1.0f);
}

// In a list of more than 100 notes the "not yet grouped" marker 100.0 looks like a link to note
// 100: every renumbering must leave it as the marker while real links follow their notes.
TEST_F(NoteOperationsTest, TheUngroupedMarkerIsNeverRenumbered) {
  struct Case {
    const char* name;
    void (*edit)();
    float linkOfFormer130;  // the real link to former note 110, where it is after the edit
    uint32_t former130Now;
  };
  const Case cases[] = {
      {"delete before", [] { TLDeleteNote(50, 0, 0); }, 109.0f, 129},
      {"insert before", [] { TLShiftNoteReferences(0, 5, 1); }, 111.0f, 130},
      {"swap 100 and 3",
       [] {
         std::swap(NoteAt(0, 100), NoteAt(0, 3));
         TLSwapNoteIndexes(0, 100, 3);
       },
       110.0f, 130},
      {"remap by rotation",
       [] {
         std::vector<uint32_t> permutation(150);
         std::vector<TLNote> before(&NoteAt(0, 0), &NoteAt(0, 0) + 150);
         for (uint32_t at = 0; at < 150; ++at) {
           permutation[at] = (at + 1) % 150;
           NoteAt(0, at) = before[permutation[at]];
         }
         TLRemapNoteReferences(0, permutation.data(), 150);
       },
       109.0f, 129},
      {"remap of a stretch by rotation",
       [] {
         std::vector<uint32_t> permutation(50);
         std::vector<TLNote> before(&NoteAt(0, 100), &NoteAt(0, 100) + 50);
         for (uint32_t at = 0; at < 50; ++at) {
           permutation[at] = 100 + (at + 1) % 50;
           NoteAt(0, 100 + at) = before[permutation[at] - 100];
         }
         TLRemapNoteRangeReferences(0, 100, permutation.data(), 50);
       },
       109.0f, 129},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLResetSongForTests();
    AddTracks(1);
    AddNotes(150);
    NoteAt(0, 120).chordLink = kTLUngroupedChordLink;
    NoteAt(0, 130).chordLink = 110.0f;
    c.edit();
    for (uint32_t note = 0; note < g_TLTracks[0].lists[0].count; ++note) {
      if (NoteAt(0, note).exportScratch == 120) {
        EXPECT_EQ(NoteAt(0, note).chordLink, kTLUngroupedChordLink);
      }
    }
    ASSERT_EQ(NoteAt(0, c.former130Now).exportScratch, 130u);
    EXPECT_EQ(NoteAt(0, c.former130Now).chordLink, c.linkOfFormer130);
  }
}

TEST_F(NoteOperationsTest, InsertionShiftMovesReferencesUp) {
  AddNotes(4);
  g_WaveviewPointerNote = 2;
  SetSelection({0, 2, 3});
  TLShiftNoteReferences(0, 2, 1);
  EXPECT_EQ(g_WaveviewPointerNote, 3);
  EXPECT_EQ(SelectionEntries(g_NoteSelectionList), (std::vector<uint32_t>{0, 3, 4}));
}

TEST_F(NoteOperationsTest, SelectingAndDeselectingNotes) {
  AddNotes(5);
  EXPECT_TRUE(TLSelectNote(3, nullptr, nullptr));
  EXPECT_TRUE(TLSelectNote(1, nullptr, nullptr));
  EXPECT_FALSE(TLSelectNote(1, nullptr, nullptr));  // already selected
  EXPECT_FALSE(TLSelectNote(5, nullptr, nullptr));  // no such note
  EXPECT_EQ(SelectionEntries(g_NoteSelectionList), (std::vector<uint32_t>{1, 3}));
  EXPECT_FLOAT_EQ(g_NoteSelectionList->spanStart, 1.0f);
  EXPECT_FLOAT_EQ(g_NoteSelectionList->spanEnd, 3.5f);
  EXPECT_TRUE(TLIsCurrentNoteSelected(3, nullptr));
  EXPECT_FALSE(TLIsTrackNoteSelected(1, 3, nullptr));  // not the current track
  EXPECT_FALSE(TLIsNoteSelected(0, 3, -1, nullptr));

  float start = -1.0f;
  float end = -1.0f;
  EXPECT_TRUE(TLSelectNote(4, &start, &end));  // outputs given: the selection's span stays
  EXPECT_FLOAT_EQ(start, 4.0f);
  EXPECT_FLOAT_EQ(end, 4.5f);
  EXPECT_FLOAT_EQ(g_NoteSelectionList->spanEnd, 3.5f);

  EXPECT_TRUE(TLToggleNoteSelection(4));
  EXPECT_TRUE(TLRemoveNoteFromSelection(3));
  EXPECT_FALSE(TLRemoveNoteFromSelection(3));
  EXPECT_FLOAT_EQ(g_NoteSelectionList->spanStart, 1.0f);
  EXPECT_TRUE(TLDeselectNote(1));
  EXPECT_EQ(g_NoteSelectionList->count, 0u);
  EXPECT_EQ(g_NoteSelectionList->spanStart, -1.0f);
  EXPECT_EQ(g_NoteSelectionList->spanEnd, -1.0f);
  EXPECT_EQ(TLGetTrackSelection(0), g_NoteSelectionList);
  EXPECT_EQ(TLGetTrackSelection(1), nullptr);
}

TEST_F(NoteOperationsTest, FilteredMutedAndGroupedNotes) {
  AddNotes(4);
  // A muted instrument entry 0 locks notes without analysis.
  g_TLTracks[0].instrumentCount = 1;
  g_TLTracks[0].instruments[0].flags = 0x02;
  EXPECT_FALSE(TLSelectNote(0, nullptr, nullptr));
  g_TLTracks[0].instruments[0].flags = 0;
  // The level filter hides loud notes once the track's flags switch it on.
  g_TLTracks[0].flags = kTLTrackFlagFilterOn;
  NoteAt(0, 1).level = 200;
  const float savedThreshold = g_TLNoteLevelThreshold;
  g_TLNoteLevelThreshold = 100.0f;  // half of full scale: a note at 200/255 is hidden
  EXPECT_FALSE(TLSelectNote(1, nullptr, nullptr));
  g_TLNoteLevelThreshold = 200.0f;  // the top of the scale hides nothing
  EXPECT_TRUE(TLSelectNote(1, nullptr, nullptr));
  g_TLNoteLevelThreshold = savedThreshold;
  // A grouped note brings its whole group.
  NoteSelection group{};
  uint32_t members[2] = {2, 3};
  group.noteIndices = members;
  group.count = 2;
  group.capacity = 2;
  group.trackFixed = 1;
  group.track = 0;
  TLGroupSelectedNotes(&group);
  ASSERT_NE(NoteAt(0, 2).groupId, 0);
  EXPECT_TRUE(TLSelectNote(3, nullptr, nullptr));
  EXPECT_EQ(SelectionEntries(g_NoteSelectionList), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_TRUE(TLRemoveNoteFromSelection(2));
  EXPECT_EQ(SelectionEntries(g_NoteSelectionList), (std::vector<uint32_t>{1}));
}

TEST_F(NoteOperationsTest, OptionKeySelectsAndDeselectsAGroupedNoteAlone) {
  AddNotes(4);
  NoteSelection group{};
  uint32_t members[2] = {1, 2};
  group.noteIndices = members;
  group.count = 2;
  group.capacity = 2;
  group.trackFixed = 1;
  group.track = 0;
  TLGroupSelectedNotes(&group);
  Key_SetState(kKeyOption, true);
  EXPECT_TRUE(TLSelectNote(1, nullptr, nullptr));
  EXPECT_EQ(SelectionEntries(g_NoteSelectionList), (std::vector<uint32_t>{1}));
  EXPECT_FLOAT_EQ(g_NoteSelectionList->spanStart, 1.0f);
  EXPECT_FLOAT_EQ(g_NoteSelectionList->spanEnd, 1.5f);
  Key_SetState(kKeyOption, false);
  EXPECT_TRUE(TLSelectNote(2, nullptr, nullptr));  // already in the group: only 2 is added
  SetSelection({1, 2, 3});
  Key_SetState(kKeyOption, true);
  EXPECT_TRUE(TLRemoveNoteFromSelection(2));
  EXPECT_EQ(SelectionEntries(g_NoteSelectionList), (std::vector<uint32_t>{1, 3}));
}

TEST_F(NoteOperationsTest, TimeRangeModeSelectsByStartInTheSpan) {
  AddNotes(4);
  TimeRangeMode = 1;
  g_NoteSelectionList->spanStart = 1.0f;
  g_NoteSelectionList->spanEnd = 3.0f;
  EXPECT_FALSE(TLIsNoteSelected(0, 0, 0, nullptr));
  EXPECT_TRUE(TLIsNoteSelected(0, 1, 0, nullptr));
  EXPECT_TRUE(TLIsNoteSelected(0, 2, 0, nullptr));
  EXPECT_FALSE(TLIsNoteSelected(0, 3, 0, nullptr));  // the span's end is excluded
  g_TLTrackMarks[1] = 1;                             // another track is marked and this one is not
  EXPECT_FALSE(TLIsNoteSelected(0, 1, 0, nullptr));
  g_TLTrackMarks[1] = 0;
  g_NoteSelectionList->spanEnd = 1.0f;  // empty span
  EXPECT_FALSE(TLIsNoteSelected(0, 1, 0, nullptr));
}

TEST_F(NoteOperationsTest, SelectAllAndClear) {
  AddNotes(3);
  NoteAt(0, 1).partCount = 1;
  NoteAt(0, 1).parts[0].analysis = MakeAnalysis(4, 200.0f);
  NoteAt(0, 1).parts[0].analysis->flags = kTLAnalysisPercussive;
  NoteAt(0, 2).flags = kTLNoteFlagHighlight;
  TLSelectAllNotes(0, 0);
  EXPECT_EQ(g_NoteSelectionList->count, 3u);
  TLSelectAllNotes(0, 1);
  EXPECT_EQ(SelectionEntries(g_NoteSelectionList), (std::vector<uint32_t>{1}));
  TLSelectAllNotes(1, 0);
  EXPECT_EQ(SelectionEntries(g_NoteSelectionList), (std::vector<uint32_t>{0, 2}));
  TLClearNoteSelection(0);
  EXPECT_EQ(g_NoteSelectionList->count, 0u);
  EXPECT_GE(g_NoteSelectionList->spanEnd, 0.0f);
  EXPECT_EQ(NoteAt(0, 2).flags & kTLNoteFlagHighlight, 0);
  TLClearNoteSelection(1);
  EXPECT_EQ(g_NoteSelectionList->spanEnd, -1.0f);
}

TEST_F(NoteOperationsTest, PartAccessors) {
  AddNotes(3);
  TLNote& note = NoteAt(0, 1);  // starts at 1 s = frame 100
  note.partCount = 1;
  note.parts[0].pitch = 60.6f;
  note.parts[0].analysis = MakeAnalysis(50, 440.0f);
  note.parts[0].analysis->fundamental[10] = 220.0f;

  int32_t frame = 0;
  EXPECT_EQ(TLResolveNotePart(&note, 0, 110, &frame), note.parts[0].analysis);
  EXPECT_EQ(frame, 10);
  EXPECT_EQ(TLResolveNotePart(&note, 1, 110, &frame), nullptr);
  EXPECT_FLOAT_EQ(TLGetNotePartFrequencyAt(&note, 0, 110), 220.0f);
  EXPECT_EQ(TLGetNoteMidiPitch(0, 1), 61);
  EXPECT_EQ(TLGetNoteMidiPitch(0, 0), 0);  // no parts
  EXPECT_EQ(TLGetNoteMidiPitch(0, 9), 0);

  int32_t first = -1;
  int32_t end = -1;
  TLGetNotePartFrames(&note, 0, &first, &end, 1, 0);
  EXPECT_EQ(first, 100);
  EXPECT_EQ(end, 150);
  TLGetNotePartFrames(&NoteAt(0, 0), 0, &first, &end, 1, 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(end, 0);

  int32_t foundNote = 0;
  int32_t foundPart = 0;
  TLFindNotePartSlot(0, &NoteAt(0, 2).parts[4], &foundNote, &foundPart);
  EXPECT_EQ(foundNote, 2);
  EXPECT_EQ(foundPart, 4);
  TLNotePart loose{};
  TLFindNotePartSlot(0, &loose, &foundNote, &foundPart);
  EXPECT_EQ(foundNote, -1);
  EXPECT_EQ(foundPart, -1);

  TLNoteAnalysis* analysis = note.parts[0].analysis;
  EXPECT_TRUE(TLScaleNoteFrequency(analysis, 5, 1.0f));
  EXPECT_TRUE(TLScaleNoteFrequency(analysis, 5, 2.0f));
  EXPECT_FLOAT_EQ(analysis->fundamental[5], 880.0f);
  EXPECT_TRUE(TLScaleNoteFrequency(analysis, 6, 100.0f));
  EXPECT_FLOAT_EQ(analysis->fundamental[6], 4186.0f);  // clamped to the note range
  analysis->fundamental[7] = 0.0f;
  EXPECT_FALSE(TLScaleNoteFrequency(analysis, 7, 2.0f));
  EXPECT_FALSE(TLScaleNoteFrequency(analysis, 50, 2.0f));  // outside the analysis
}

TEST_F(NoteOperationsTest, TempoOfTracksAndSong) {
  struct Case {
    uint16_t numerator;
    uint16_t denominator;
    uint32_t bars;
    float barSeconds;
    float expected;
  };
  const Case cases[] = {
      {4, 4, 3, 2.0f, 120.0f}, {4, 4, 0, 2.0f, 120.0f}, {6, 8, 4, 1.5f, 120.0f},
      {3, 4, 2, 1.0f, 180.0f}, {4, 0, 2, 1.0f, 120.0f},
  };
  for (const Case& c : cases) {
    TLTrack& track = g_TLTracks[0];
    track.timeSigNumerator = c.numerator;
    track.timeSigDenominator = c.denominator;
    track.gridOrigin = 0.5f;
    track.barCount = c.bars;
    for (uint32_t bar = 0; bar < c.bars; ++bar) {
      track.barTimes[bar] = 0.5f + c.barSeconds * static_cast<float>(bar + 1);
    }
    EXPECT_FLOAT_EQ(TLGetTrackTempo(0), c.expected) << c.numerator << "/" << c.denominator;
  }
  // The song tempo skips a flag-0x80 track when there are others.
  g_TLTracks[0].flags = kTLTrackFlagSequence;  // 3/4 ... last case left 4/0: set a real metre
  g_TLTracks[0].timeSigDenominator = 4;
  g_TLTracks[1].timeSigNumerator = 4;
  g_TLTracks[1].timeSigDenominator = 4;
  g_TLTracks[1].barCount = 1;
  g_TLTracks[1].barTimes[0] = 2.4f;  // 100 bpm
  EXPECT_EQ(TLGetSongTempo(), 100);
  g_TLTracks[1].barCount = 0;
  g_TLMetronomeTempo = 90;
  EXPECT_EQ(TLGetSongTempo(), 90);
  g_TLMetronomeTempo = 10;
  EXPECT_EQ(TLGetSongTempo(), 120);
}

TEST_F(NoteOperationsTest, LongestTrackAndTimeSignature) {
  EXPECT_EQ(TLGetLongestTrack(), 0);
  g_TLTracks[1].frameCount = 10;
  EXPECT_EQ(TLGetLongestTrack(), 1);  // equal bar counts: more frames win
  g_TLTracks[0].barCount = 2;
  EXPECT_EQ(TLGetLongestTrack(), 0);
  g_TLCurrentTrack = 1;
  TLSetTrackTimeSignature(7, 8);
  EXPECT_EQ(g_TLTracks[1].timeSigNumerator, 7);
  EXPECT_EQ(g_TLTracks[1].timeSigDenominator, 8);
}

TEST_F(NoteOperationsTest, FrameCountFollowsTheNotes) {
  AddNotes(1);
  NoteAt(0, 0).partCount = 1;
  NoteAt(0, 0).parts[0].analysis = MakeAnalysis(80, 300.0f);  // ends at frame 80
  NoteAt(0, 0).end = 0.8f;  // shown as long as analysed (80 frames of 10 ms): no stretch
  struct Case {
    uint32_t frameCount;
    int32_t drag;
    uint32_t expected;
  };
  const Case cases[] = {
      {50, 0, 80},    // below the notes: grows
      {110, 0, 110},  // 30 frames above (less than a second at 10 ms): kept
      {230, 0, 80},   // 150 frames above: shrinks
      {230, 1, 230},  // unless a drag is in progress
  };
  for (const Case& c : cases) {
    g_TLTracks[0].frameCount = c.frameCount;
    g_WaveviewDragInProgress = c.drag;
    TLFitFrameCountToNotes(0);
    EXPECT_EQ(g_TLTracks[0].frameCount, c.expected) << c.frameCount;
  }
  // Shown twice as long as analysed: the note's stretched frames reach frame 160.
  g_WaveviewDragInProgress = 0;
  g_TLTracks[0].frameCount = 50;
  NoteAt(0, 0).end = 1.6f;
  TLFitFrameCountToNotes(0);
  EXPECT_EQ(g_TLTracks[0].frameCount, 160u);
  g_TLTracks[0].barCount = 2;
  g_TLTracks[0].barTimes[1] = 3.0f;
  TLUpdateLastBarFrame(0);
  EXPECT_EQ(g_TLTracks[0].frameCount, 300u);
}

TEST_F(NoteOperationsTest, ShownNoteStepping) {
  AddNotes(5);
  g_TLTracks[0].flags = kTLTrackFlagFilterOn;
  g_TLTracks[0].gridOrigin = 1.6f;  // hides notes 0 and 1 (midpoints before it)
  NoteAt(0, 3).parts[0].analysis = MakeAnalysis(4, 100.0f);
  NoteAt(0, 3).partCount = 1;
  NoteAt(0, 3).parts[0].analysis->flags = kTLAnalysisPercussive;  // hidden too
  EXPECT_EQ(TLNextShownNote(0), 2);
  EXPECT_EQ(TLNextShownNote(3), 4);
  EXPECT_EQ(TLNextShownNote(5), 5);
  EXPECT_EQ(TLPrevShownNote(3), 2);
  EXPECT_EQ(TLPrevShownNote(1), -1);
  EXPECT_EQ(TLPrevShownNote(99), 4);
}

TEST_F(NoteOperationsTest, TimeText) {
  struct Case {
    float seconds;
    std::u16string expected;
  };
  const Case cases[] = {{75.5f, u"1:15.50"},
                        {-3.0f, u"0:00.00"},
                        {0.0f, u"0:00.00"},
                        {3600.25f, u"60:00.25"},
                        {NAN, u"0:00.00"}};
  for (const Case& c : cases) {
    TCHAR text[64];
    TLFormatTime(text, c.seconds);
    EXPECT_EQ(std::u16string(text), c.expected) << c.seconds;
  }
}

TEST_F(NoteOperationsTest, EditCopiesAreFreed) {
  g_TLEditNoteCopies[3] = MakeAnalysis(3, 100.0f);
  g_TLEditNoteCopies[9] = MakeAnalysis(3, 100.0f);
  TLFreeEditNoteCopies();
  for (TLNoteAnalysis* copy : g_TLEditNoteCopies) {
    EXPECT_EQ(copy, nullptr);
  }
}

}  // namespace

// A remap of a stretch of the list moves the references into the stretch, wherever they are held,
// and leaves every reference to a note outside it.
TEST_F(NoteOperationsTest, ARemapOfAStretchMovesOnlyTheReferencesIntoIt) {
  AddNotes(10);
  g_WaveviewPointerNote = 6;
  g_WaveviewSecondNote = 2;
  NoteAt(0, 0).chordLink = 5.0f;  // into the stretch 4..6, from outside it
  NoteAt(0, 1).chordLink = 2.0f;  // outside to outside
  NoteAt(0, 6).chordLink = 8.0f;  // inside to outside
  SetSelection({4, 9});
  // Records 4, 5, 6 become 6, 4, 5.
  const uint32_t permutation[] = {6, 4, 5};
  std::vector<TLNote> before(&NoteAt(0, 4), &NoteAt(0, 4) + 3);
  for (uint32_t at = 0; at < 3; ++at) NoteAt(0, 4 + at) = before[permutation[at] - 4];
  TLRemapNoteRangeReferences(0, 4, permutation, 3);
  EXPECT_EQ(NoteAt(0, 0).chordLink, 6.0f);
  EXPECT_EQ(NoteAt(0, 1).chordLink, 2.0f);
  EXPECT_EQ(NoteAt(0, 4).chordLink, 8.0f);
  EXPECT_EQ(SelectionEntries(g_NoteSelectionList), (std::vector<uint32_t>{5, 9}));
  EXPECT_EQ(g_WaveviewPointerNote, 4);
  EXPECT_EQ(g_WaveviewSecondNote, 2);
}
