// Sorting note lists, and a property test: whatever sequence of appends, inserts, deletions,
// sorts and swaps runs, every reference (pointer and second note, selections, groups, chord
// links) still names the note it named before, and the notes themselves survive intact.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>

#include "audio/audio_globals.h"
#include "audio/midi_note_tracker.h"
#include "audio/playback.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "song/note_groups.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/track_fixture.h"
#include "waveview/waveview_state.h"

namespace {

using song_test::TrackStoreTest;

class NoteSortTest : public TrackStoreTest {
 protected:
  void SetUp() override {
    TrackStoreTest::SetUp();
    AddTracks(1);
    g_TLTracks[0].framePeriod = 0.01;
  }
  static TLNoteList& List() { return g_TLTracks[0].lists[0]; }
  static std::vector<uint32_t> Tags() {
    std::vector<uint32_t> tags;
    for (uint32_t note = 0; note < List().count; ++note) {
      tags.push_back(List().notes[note].exportScratch);
    }
    return tags;
  }
  static bool SortedByStartEnd(uint32_t first = 0) {
    for (uint32_t note = first; note + 1 < List().count; ++note) {
      const TLNote& a = List().notes[note];
      const TLNote& b = List().notes[note + 1];
      if (b.start < a.start || (b.start == a.start && b.end < a.end)) {
        return false;
      }
    }
    return true;
  }
};

TEST_F(NoteSortTest, EqualKeysKeepTheirOrderOnBothPaths) {
  for (const uint32_t count : {8u, 2000u}) {
    TLResetSongForTests();
    AddTracks(1);
    // Pairs of identical notes, written in falling order of time.
    for (uint32_t note = 0; note < count; ++note) {
      const float start = static_cast<float>((count - 1 - note) / 2);
      AddNote(0, start, start + 1.0f, note);
    }
    const bool retranscribed = TLSortTrackNotes(0, 0, 0, 0, 0, 1);
    EXPECT_FALSE(retranscribed);
    ASSERT_TRUE(SortedByStartEnd());
    for (uint32_t note = 0; note + 1 < count; note += 2) {
      // The earlier-added of two equal notes stays first.
      EXPECT_LT(List().notes[note].exportScratch, List().notes[note + 1].exportScratch) << note;
    }
    EXPECT_EQ(List().notes[0].chordStart, List().notes[0].start);
  }
}

TEST_F(NoteSortTest, QuickSortOfAlmostSortedLongListRemapsReferences) {
  for (uint32_t note = 0; note < 2000; ++note) {
    AddNote(0, static_cast<float>(note), static_cast<float>(note) + 0.5f, note);
  }
  List().notes[10].start = 1500.25f;  // one misplaced note
  List().notes[10].end = 1500.5f;
  g_WaveviewPointerNote = 10;
  g_WaveviewSecondNote = 1501;
  SetSelection({9, 10, 11});
  List().notes[1999].chordLink = 10.0f;

  TLSortTrackNotes(0, -1, 0, 0, 0, 1);
  ASSERT_TRUE(SortedByStartEnd());
  EXPECT_EQ(List().notes[1500].exportScratch, 10u);
  EXPECT_EQ(g_WaveviewPointerNote, 1500);
  EXPECT_EQ(g_WaveviewSecondNote, 1500 + 1);  // note 1501 was already after the new place
  EXPECT_EQ(List().notes[g_WaveviewSecondNote].exportScratch, 1501u);
  EXPECT_EQ(SelectionEntries(g_NoteSelectionList), (std::vector<uint32_t>{9, 1500, 10}));
  EXPECT_EQ(List().notes[1999].chordLink, 1500.0f);
}

TEST_F(NoteSortTest, SortingFromAFirstNoteLeavesTheEarlierNotes) {
  const float starts[] = {5.0f, 4.0f, 3.0f, 2.0f, 1.0f};
  for (uint32_t note = 0; note < 5; ++note) {
    AddNote(0, starts[note], starts[note] + 0.5f, note);
  }
  TLSortTrackNotes(0, 0, 0, 2, 0, 0);
  EXPECT_EQ(Tags(), (std::vector<uint32_t>{0, 1, 4, 3, 2}));
}

// While keys are held on the MIDI input, the notes they play are in the playback note index (the
// MIDI note tracker): every swap of the sort reaches it, so a later note-off still ends the note
// of its key, wherever the sort moved it.
TEST_F(NoteSortTest, NotesPlayedInFollowTheirNotesThroughTheSort) {
  g_TLTracks[0].frameCount = 1000;  // 10 s: the notes played in need not lengthen the track
  AddNote(0, 3.0f, 3.5f, 7);        // a note after those played in
  // The song reaches playback through the engine's hooks, as the shell installs them.
  g_Hooks.playbackNoteIndexExists = TLPlaybackNoteIndexExists;
  g_Hooks.reportNoteSwapToPlayback = TLReportNoteSwapToPlayback;
  TLCreateMidiRecorder();
  TLMidiTrackerReset(g_TLMidiRecorder);
  EXPECT_FALSE(TLPlaybackNoteIndexExists());
  ASSERT_EQ(TLMidiNoteOn(g_TLMidiRecorder, 60, 100, 1.0f), 1);
  ASSERT_EQ(TLMidiNoteOn(g_TLMidiRecorder, 64, 100, 2.0f), 2);
  EXPECT_TRUE(TLPlaybackNoteIndexExists());

  TLSortTrackNotes(0, 0, 0, 0, 1, 1);
  ASSERT_EQ(List().count, 3u);
  EXPECT_FLOAT_EQ(List().notes[0].start, 1.0f);
  EXPECT_FLOAT_EQ(List().notes[1].start, 2.0f);
  EXPECT_EQ(List().notes[2].exportScratch, 7u);

  // Key 60 goes up: its note, now the first, ends; the note that took its old place keeps its end.
  EXPECT_EQ(TLMidiNoteOff(g_TLMidiRecorder, 60, 2.5f), 1);
  EXPECT_FLOAT_EQ(List().notes[0].end, 2.5f);
  EXPECT_FLOAT_EQ(List().notes[2].end, 3.5f);
  EXPECT_EQ(TLMidiNoteOff(g_TLMidiRecorder, 64, 2.75f), 1);
  EXPECT_FLOAT_EQ(List().notes[1].end, 2.75f);
  EXPECT_FALSE(TLPlaybackNoteIndexExists());  // every key is up
  TLResetMidiRecorderForTests();
  Hooks_ResetForTests();
}

TEST_F(NoteSortTest, SequenceTrackStopsAfterResettingChordTimes) {
  AddNote(0, 2.0f, 3.0f, 0);
  AddNote(0, 1.0f, 2.0f, 1);
  List().notes[0].chordStart = 9.0f;
  List().notes[1].chordEnd = 9.0f;
  g_TLTracks[0].flags = kTLTrackFlagSequence;
  EXPECT_FALSE(TLSortTrackNotes(1, 0, 1, 0, 0, 0));
  EXPECT_EQ(Tags(), (std::vector<uint32_t>{1, 0}));
  EXPECT_EQ(List().notes[0].chordStart, 1.0f);
  EXPECT_EQ(List().notes[0].chordEnd, 2.0f);
  EXPECT_EQ(List().notes[1].chordStart, 2.0f);
}

TEST_F(NoteSortTest, ChordMatesShareTheirChordTimes) {
  // Tags 0 and 1 start and end together (a chord); tag 2 starts between them and ends much later.
  // The instrument plays chords (one the General MIDI list knows as polyphonic).
  const char16_t piano[] = u"Acoustic Grand Piano";
  std::copy(std::begin(piano), std::end(piano), g_TLTracks[0].instrumentName);
  AddNote(0, 1.0f, 3.0f, 0);
  AddNote(0, 1.06f, 2.9f, 1);
  AddNote(0, 1.05f, 4.0f, 2);
  TLSortTrackNotes(0, 0, 0, 0, 0, 0);  // by start: 0, 2, 1
  ASSERT_EQ(Tags(), (std::vector<uint32_t>{0, 2, 1}));
  TLSortTrackNotes(1, 0, 1, 0, 0, 0);
  // Chord mates share their chord times and are ordered by them (the re-transcription that a
  // changed grouping starts then places those times on the bar grid).
  ASSERT_EQ(Tags(), (std::vector<uint32_t>{2, 0, 1}));
  EXPECT_EQ(List().notes[1].chordStart, List().notes[2].chordStart);
  EXPECT_EQ(List().notes[1].chordEnd, List().notes[2].chordEnd);
  EXPECT_LE(List().notes[0].chordStart, List().notes[1].chordStart);
  // The links name the chord's first note (tag 0, now at index 1).
  EXPECT_EQ(List().notes[1].chordLink, 1.0f);
  EXPECT_EQ(List().notes[2].chordLink, 1.0f);
  EXPECT_EQ(List().notes[0].chordLink, 0.0f);
}

TEST_F(NoteSortTest, QuickSortOfAnArrayWithoutTrack) {
  std::vector<TLNote> notes(50);
  std::mt19937 random(7);
  for (uint32_t note = 0; note < notes.size(); ++note) {
    notes[note] = TLNote{};
    notes[note].start = static_cast<float>(random() % 10);
    notes[note].end = static_cast<float>(random() % 3);
    notes[note].exportScratch = note;
  }
  std::vector<TLNote> expected = notes;
  std::stable_sort(expected.begin(), expected.end(), [](const TLNote& a, const TLNote& b) {
    return a.start < b.start || (a.start == b.start && a.end < b.end);
  });
  EXPECT_TRUE(TLQuickSortNotes(notes.data(), static_cast<uint32_t>(notes.size()), -1));
  for (uint32_t note = 0; note < notes.size(); ++note) {
    EXPECT_EQ(notes[note].exportScratch, expected[note].exportScratch) << note;
  }
}

// ---- Property test ------------------------------------------------------------------------------

// What every reference should name, by tag (a note's unique exportScratch); 0 = nothing.
struct ReferenceModel {
  uint32_t pointerTag = 0;
  uint32_t secondTag = 0;
  std::multiset<uint32_t> currentSelection;
  std::multiset<uint32_t> extraSelection;
  std::map<int32_t, std::set<uint32_t>> groups;  // group id -> member tags
  std::map<uint32_t, uint32_t> chordLinks;       // note tag -> linked note tag
  // Tags whose link holds 100.0, the "not yet grouped" marker: a link that lands on note 100
  // becomes the marker, which no renumbering moves.
  std::set<uint32_t> ungrouped;
};

class ReferencePropertyTest : public NoteSortTest {
 protected:
  void TearDown() override {
    if (extra_ != nullptr) {
      g_NoteSelectionList->next = nullptr;
      std::free(extra_->noteIndices);
      std::free(extra_);
    }
    NoteSortTest::TearDown();
  }

  int32_t IndexOfTag(uint32_t tag) const {
    for (uint32_t note = 0; note < List().count; ++note) {
      if (List().notes[note].exportScratch == tag) {
        return static_cast<int32_t>(note);
      }
    }
    return -1;
  }
  uint32_t TagAt(int32_t index) const {
    return index >= 0 && static_cast<uint32_t>(index) < List().count ? List().notes[index].exportScratch : 0;
  }

  void AppendNote(float start) {
    const uint32_t tag = nextTag_++;
    AddNote(0, start, start + 0.25f + static_cast<float>(random_() % 4) * 0.25f, tag);
  }

  // Forgets a deleted note in the model.
  void Forget(uint32_t tag) {
    if (model_.pointerTag == tag) model_.pointerTag = 0;
    if (model_.secondTag == tag) model_.secondTag = 0;
    model_.currentSelection.erase(tag);
    model_.extraSelection.erase(tag);
    for (auto& [id, members] : model_.groups) members.erase(tag);
    model_.chordLinks.erase(tag);
    for (auto it = model_.chordLinks.begin(); it != model_.chordLinks.end();) {
      if (it->second == tag) {
        it = model_.chordLinks.erase(it);
      } else {
        ++it;
      }
    }
  }

  void Check(const std::string& step) {
    SCOPED_TRACE(step);
    std::set<uint32_t> tags;
    for (uint32_t note = 0; note < List().count; ++note) {
      ASSERT_TRUE(tags.insert(List().notes[note].exportScratch).second) << "duplicated record";
    }
    EXPECT_EQ(TagAt(g_WaveviewPointerNote), model_.pointerTag);
    EXPECT_EQ(TagAt(g_WaveviewSecondNote), model_.secondTag);
    std::multiset<uint32_t> current;
    for (uint32_t entry : SelectionEntries(g_NoteSelectionList)) current.insert(TagAt(entry));
    EXPECT_EQ(current, model_.currentSelection);
    std::multiset<uint32_t> extra;
    for (uint32_t entry : SelectionEntries(extra_)) extra.insert(TagAt(entry));
    EXPECT_EQ(extra, model_.extraSelection);
    for (const auto& [id, members] : model_.groups) {
      const TLNoteGroup* group = TLFindGroup(&g_TLTracks[0], id);
      if (members.empty()) {
        continue;  // an emptied group may have been purged
      }
      ASSERT_NE(group, nullptr) << "group " << id;
      std::set<uint32_t> actual;
      for (int32_t at = 0; at < group->memberCount; ++at) {
        actual.insert(TagAt(group->members[at]));
      }
      EXPECT_EQ(actual, members) << "group " << id;
      for (uint32_t tag : members) {
        EXPECT_EQ(List().notes[IndexOfTag(tag)].groupId, id);
      }
    }
    for (uint32_t note = 0; note < List().count; ++note) {
      const TLNote& record = List().notes[note];
      const auto it = model_.chordLinks.find(record.exportScratch);
      if (model_.ungrouped.count(record.exportScratch) != 0) {
        EXPECT_EQ(record.chordLink, kTLUngroupedChordLink) << "note tag " << record.exportScratch;
      } else if (it == model_.chordLinks.end()) {
        EXPECT_EQ(record.chordLink, -1.0f) << "note tag " << record.exportScratch;
      } else {
        EXPECT_EQ(record.chordLink, static_cast<float>(IndexOfTag(it->second)))
            << "note tag " << record.exportScratch;
      }
    }
    for (auto it = model_.chordLinks.begin(); it != model_.chordLinks.end();) {
      if (static_cast<float>(IndexOfTag(it->second)) == kTLUngroupedChordLink) {
        model_.ungrouped.insert(it->first);
        it = model_.chordLinks.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Sets up references on random notes and records them in the model.
  void AddReferences() {
    const uint32_t count = List().count;
    g_WaveviewPointerNote = static_cast<int32_t>(random_() % count);
    g_WaveviewSecondNote = static_cast<int32_t>(random_() % count);
    model_.pointerTag = TagAt(g_WaveviewPointerNote);
    model_.secondTag = TagAt(g_WaveviewSecondNote);
    std::vector<uint32_t> current;
    for (uint32_t note = 0; note < count; note += 3) {
      current.push_back(note);
      model_.currentSelection.insert(TagAt(static_cast<int32_t>(note)));
    }
    SetSelection(current);
    extra_ = static_cast<NoteSelection*>(std::calloc(1, sizeof(NoteSelection)));
    extra_->noteIndices = static_cast<uint32_t*>(std::malloc(count * sizeof(uint32_t)));
    extra_->capacity = count;
    extra_->trackFixed = 1;
    extra_->track = 0;
    for (uint32_t note = 1; note < count; note += 4) {
      extra_->noteIndices[extra_->count++] = note;
      model_.extraSelection.insert(TagAt(static_cast<int32_t>(note)));
    }
    g_NoteSelectionList->next = extra_;
    for (uint32_t first = 2; first + 2 < count; first += 9) {
      NoteSelection grouping{};
      uint32_t members[3] = {first, first + 1, first + 2};
      grouping.noteIndices = members;
      grouping.count = 3;
      grouping.capacity = 3;
      grouping.trackFixed = 1;
      grouping.track = 0;
      TLGroupSelectedNotes(&grouping);
      const int32_t id = List().notes[first].groupId;
      ASSERT_GT(id, 0);
      for (uint32_t member : members) {
        model_.groups[id].insert(TagAt(static_cast<int32_t>(member)));
      }
    }
    for (uint32_t note = 0; note < count; note += 5) {
      const uint32_t target = static_cast<uint32_t>(random_() % count);
      List().notes[note].chordLink = static_cast<float>(target);
      model_.chordLinks[TagAt(static_cast<int32_t>(note))] = TagAt(static_cast<int32_t>(target));
    }
  }

  // Chord grouping links every note from the first sorted one on afresh: the model takes those
  // links over.
  void AdoptRegroupedLinks(uint32_t first) {
    for (uint32_t note = first; note < List().count; ++note) {
      const TLNote& record = List().notes[note];
      model_.ungrouped.erase(record.exportScratch);
      if (record.chordLink < 0.0f) {
        model_.chordLinks.erase(record.exportScratch);
      } else {
        model_.chordLinks[record.exportScratch] = TagAt(static_cast<int32_t>(record.chordLink));
      }
    }
  }

  std::mt19937 random_{20261212};
  uint32_t nextTag_ = 1;
  ReferenceModel model_;
  NoteSelection* extra_ = nullptr;
};

TEST_F(ReferencePropertyTest, EveryReferenceFollowsItsNoteThroughRandomEdits) {
  for (int note = 0; note < 60; ++note) {
    AppendNote(static_cast<float>(random_() % 40));
  }
  TLSortTrackNotes(0, 0, 0, 0, 0, 0);
  AddReferences();
  Check("set-up");

  for (int step = 0; step < 400 && !HasFailure(); ++step) {
    const uint32_t count = List().count;
    switch (random_() % 6) {
      case 0: {  // append at the end
        AppendNote(static_cast<float>(random_() % 40));
        Check("append " + std::to_string(step));
        break;
      }
      case 1: {  // insert in the middle
        const uint32_t at = static_cast<uint32_t>(random_() % (count + 1));
        AppendNote(static_cast<float>(random_() % 40));
        TLNote inserted = List().notes[List().count - 1];
        std::memmove(static_cast<void*>(&List().notes[at + 1]), &List().notes[at],
                     (List().count - 1 - at) * sizeof(TLNote));
        List().notes[at] = inserted;
        TLShiftNoteReferences(0, at, 1);
        Check("insert " + std::to_string(step));
        break;
      }
      case 2: {  // delete
        if (count < 10) break;
        const uint32_t at = static_cast<uint32_t>(random_() % count);
        Forget(TagAt(static_cast<int32_t>(at)));
        TLDeleteNote(at, 0, 0);
        Check("delete " + std::to_string(step));
        break;
      }
      case 3:
      case 4: {  // move some notes in time, then sort (from a random first note)
        for (int moved = 0; moved < 3; ++moved) {
          TLNote& note = List().notes[random_() % count];
          note.start = static_cast<float>(random_() % 40);
          note.end = note.start + 0.5f;
        }
        const uint32_t first = random_() % 3 == 0 ? static_cast<uint32_t>(random_() % count) : 0;
        // With the rhythm flag, chord mates are ordered by their shared chord times instead.
        const uint8_t rhythm = static_cast<uint8_t>(random_() % 2);
        TLSortTrackNotes(0, 0, rhythm, first, 0, static_cast<uint8_t>(random_() % 2));
        if (rhythm != 0) {
          AdoptRegroupedLinks(first);
        }
        if (first == 0 && rhythm == 0) {
          ASSERT_TRUE(SortedByStartEnd());
        }
        Check("sort " + std::to_string(step));
        break;
      }
      default: {  // swap two records
        const uint32_t a = static_cast<uint32_t>(random_() % count);
        const uint32_t b = static_cast<uint32_t>(random_() % count);
        std::swap(List().notes[a], List().notes[b]);
        TLSwapNoteIndexes(0, a, b);
        Check("swap " + std::to_string(step));
        break;
      }
    }
  }
}

}  // namespace
