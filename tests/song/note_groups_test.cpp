// Note groups: the Group and Ungroup commands, selecting whole groups, keeping members in step
// with the note list, the purge and its suspension, and rebuilding groups for pasted notes.
#include "song/note_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "song/song_globals.h"
#include "track_fixture.h"

namespace {

using song_test::TrackStoreTest;

// Track 0 holds six notes, note i running from i to i + 0.5, so an expected time range can be read
// off the note indices: notes 1 to 3 span 1.0 to 3.5. Track 1 starts without notes and serves as
// the paste target.
class NoteGroupsTest : public TrackStoreTest {
 protected:
  void SetUp() override {
    TrackStoreTest::SetUp();
    InitNoteSelections();
    AddTracks(2);
    for (uint32_t i = 0; i < 6; ++i) AddNote(0, 1.0f * i, 1.0f * i + 0.5f, i);
  }

  static TLTrack& Track(uint32_t t) { return g_TLTracks[t]; }

  // Replaces the current selection's entries (grows it only when it must).
  static void SetSelection(const std::vector<uint32_t>& entries) {
    // An ASSERT in a static helper returns from the helper only. If growing fails, the old
    // selection stays and the calling test goes on with it.
    NoteSelection* selection = g_NoteSelectionList;
    const auto size = static_cast<uint32_t>(entries.size());
    if (selection->capacity < size) {
      ASSERT_TRUE(GrowNoteSelection(selection, size));
    }
    selection->count = size;
    for (uint32_t at = 0; at < size; ++at) selection->noteIndices[at] = entries[at];
  }

  // Returns a copy in stored order. An absent group and an emptied one both give an empty vector,
  // so a test that must tell them apart also checks GroupIds.
  static std::vector<int32_t> Members(uint32_t track, int32_t id) {
    const TLNoteGroup* g = TLFindGroup(&Track(track), id);
    if (g == nullptr) return {};
    return std::vector<int32_t>(g->members, g->members + g->memberCount);
  }

  // Builds the member entry that stands for a nested group: the group's id with the flag bit set.
  // Plain entries are note indices in the same array.
  static int32_t G(int32_t id) {
    return static_cast<int32_t>(kTLGroupMemberIsGroup | static_cast<uint32_t>(id));
  }

  // Works on the current track, so a test that wants groups on another track must switch
  // g_TLCurrentTrack first.
  static void Group(std::vector<uint32_t> notes) {
    SetSelection(notes);
    TLGroupSelectedNotes(g_NoteSelectionList);
  }

  // Follows the links from the head, so the expected vectors also pin the list order, which is
  // creation order and not id order.
  static std::vector<int32_t> GroupIds(uint32_t track) {
    std::vector<int32_t> ids;
    for (const TLNoteGroup* g = Track(track).noteGroups; g != nullptr; g = g->next) ids.push_back(g->id);
    return ids;
  }
};

TEST_F(NoteGroupsTest, GroupingNestsExistingGroupsAndClickSelectsTheWhole) {
  Group({1, 2});
  EXPECT_EQ(Members(0, 1), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(NoteAt(0, 1).groupId, 1);

  // Note 2 already belongs to group 1, so the whole of group 1 is nested in its place. The new
  // group lists its direct note 3 first and then the group entry.
  Group({2, 3});
  EXPECT_EQ(Members(0, 2), (std::vector<int32_t>{3, G(1)}));
  EXPECT_EQ(TLFindGroup(&Track(0), 1)->parent, 2);
  EXPECT_EQ(NoteAt(0, 3).groupId, 2);
  EXPECT_EQ(NoteAt(0, 2).groupId, 1);  // a note keeps the group that lists it directly
  EXPECT_EQ(TLGetTopGroup(&Track(0), 1), 2);

  SetSelection({});
  float start = -1.0f;
  float end = -1.0f;
  // The click lands on note 1, but selection starts from its top group 2: first note 3, then
  // nested group 1 with notes 1 and 2. The range grows to cover all three, 1.0 to 3.5.
  TLSelectNoteWithGroup(1, &start, &end, -1, nullptr);
  EXPECT_EQ(SelectionEntries(g_NoteSelectionList), (std::vector<uint32_t>{3, 1, 2}));
  EXPECT_FLOAT_EQ(start, 1.0f);
  EXPECT_FLOAT_EQ(end, 3.5f);

  // Deselecting the outer group also takes out the notes that only its nested group lists.
  TLDeselectNoteGroup(2, -1);
  EXPECT_TRUE(SelectionEntries(g_NoteSelectionList).empty());

  // Ungroup from note 3 dissolves one level: group 1 becomes a top group again.
  SetSelection({3});
  TLUngroupSelectedNotes(g_NoteSelectionList);
  EXPECT_EQ(GroupIds(0), (std::vector<int32_t>{1}));
  EXPECT_EQ(TLFindGroup(&Track(0), 1)->parent, 0);
  EXPECT_EQ(NoteAt(0, 3).groupId, 0);
  EXPECT_EQ(NoteAt(0, 1).groupId, 1);
}

TEST_F(NoteGroupsTest, GroupingNotesOfOneGroupOrTooFewDoesNothing) {
  Group({1, 2});
  // Both notes lie under the same top group, which would leave the new group with a single member,
  // so none is made.
  Group({2, 1});
  EXPECT_EQ(GroupIds(0), (std::vector<int32_t>{1}));
  Group({4});
  EXPECT_EQ(GroupIds(0), (std::vector<int32_t>{1}));
  Group({0, 4});  // new ids are the smallest free
  EXPECT_EQ(GroupIds(0), (std::vector<int32_t>{1, 2}));
  // Id 1 becomes free while group 2 remains. The next group takes id 1 but is linked at the end,
  // which gives the order 2, 1.
  TLDeleteGroup(&Track(0), 1);
  Group({3, 5});
  EXPECT_EQ(GroupIds(0), (std::vector<int32_t>{2, 1}));
}

TEST_F(NoteGroupsTest, AStaleGroupIdIsClearedAndTheNoteSelectedAlone) {
  // No group has id 9. The note must still be selectable, and the lookup repairs the dangling id
  // on the way.
  NoteAt(0, 4).groupId = 9;
  SetSelection({});
  float start = -1.0f;
  float end = -1.0f;
  TLSelectNoteWithGroup(4, &start, &end, 0, nullptr);
  EXPECT_EQ(NoteAt(0, 4).groupId, 0);
  EXPECT_EQ(SelectionEntries(g_NoteSelectionList), (std::vector<uint32_t>{4}));
  EXPECT_FLOAT_EQ(start, 4.0f);
  EXPECT_FLOAT_EQ(end, 4.5f);
}

TEST_F(NoteGroupsTest, DeletingTheMembersRemovesTheGroupUnlessCleanupIsSuspended) {
  for (bool suspended : {false, true}) {
    SCOPED_TRACE(suspended);
    // SetUp runs once per test and not per pass, so each pass rebuilds the song and the group
    // globals, or the second would start from the groups left by the first.
    TLResetSongForTests();
    TLResetNoteGroupGlobals();
    AddTracks(1);
    for (uint32_t i = 0; i < 6; ++i) AddNote(0, 1.0f * i, 1.0f * i + 0.5f, i);
    Group({1, 2});
    Group({2, 3});  // group 2 = {3, group 1}
    if (suspended) TLSuspendGroupCleanup(-1);
    // Notes 1 and 2 are deleted: entries in [1, 3) leave, later ones move down by 2.
    TLShiftGroupMembers(0, 3, -2);
    if (suspended) {
      // While cleanup is suspended, the emptied group 1 stays in the list and group 2 keeps its
      // entry for it. Only the indices are updated: old note 3 is now note 1.
      EXPECT_EQ(GroupIds(0), (std::vector<int32_t>{1, 2}));
      EXPECT_TRUE(Members(0, 1).empty());
      EXPECT_EQ(Members(0, 2), (std::vector<int32_t>{1, G(1)}));
      TLResumeGroupCleanup(-1);
    }
    // Both passes must end alike. Group 1 is gone together with its entry in group 2, while group
    // 2 survives with one member, since the purge takes emptied groups and not small ones.
    EXPECT_EQ(GroupIds(0), (std::vector<int32_t>{2}));
    EXPECT_EQ(Members(0, 2), (std::vector<int32_t>{1}));
  }
}

TEST_F(NoteGroupsTest, EmptyingANestedGroupCascadesToEmptiedParents) {
  Group({1, 2});
  Group({1, 0});                  // group 2 = {0, group 1}
  Group({0, 5});                  // group 3 = {5, group 2}
  // Group 1 loses both notes and goes, which removes the last entry of group 2, so that goes too.
  // Group 3 keeps old note 5, now at index 2.
  TLShiftGroupMembers(0, 3, -3);  // notes 0, 1, 2 go
  EXPECT_EQ(GroupIds(0), (std::vector<int32_t>{3}));
  EXPECT_EQ(Members(0, 3), (std::vector<int32_t>{2}));
}

TEST_F(NoteGroupsTest, MembersFollowInsertsSwapsAndRemaps) {
  Group({1, 3});
  Group({4, 5});
  // The insert position itself moves: entry 3 becomes 5, while entry 1, below it, stays.
  TLShiftGroupMembers(0, 3, 2);  // two notes inserted at 3
  EXPECT_EQ(Members(0, 1), (std::vector<int32_t>{1, 5}));
  EXPECT_EQ(Members(0, 2), (std::vector<int32_t>{6, 7}));

  // The two indices sit in different groups, so the swap has to rewrite entries across the whole
  // track.
  TLSwapGroupMembers(0, 5, 6);
  EXPECT_EQ(Members(0, 1), (std::vector<int32_t>{1, 6}));
  EXPECT_EQ(Members(0, 2), (std::vector<int32_t>{5, 7}));

  // A re-sort's remaps do not chain: 1 -> 6 and then 6 -> 1 swap cleanly.
  TLRemapGroupMember(0, 1, 6);
  // The entry just changed from 1 to 6 is marked, so this call passes over it and changes only the
  // old 6. Without the mark both entries would end as 1. The marks are cleared once the last remap
  // is done.
  TLRemapGroupMember(0, 6, 1);
  TLClearGroupRemapMarks(0);
  EXPECT_EQ(Members(0, 1), (std::vector<int32_t>{6, 1}));

  TLAddNoteToGroup(2, 0, 0);
  EXPECT_EQ(Members(0, 2), (std::vector<int32_t>{5, 7, 0}));
  TLAddNoteToGroup(9, 0, 0);     // absent group: nothing
  TLShiftGroupMembers(7, 0, 1);  // invalid track: nothing
  EXPECT_EQ(Members(0, 2), (std::vector<int32_t>{5, 7, 0}));
}

TEST_F(NoteGroupsTest, PastedNotesGetTheirSourceGroupsUnderFreeIds) {
  // Target track 1 already has groups 1 and 2.
  for (uint32_t i = 0; i < 4; ++i) AddNote(1, 1.0f * i, 1.0f * i + 0.5f, i);
  g_TLCurrentTrack = 1;
  Group({0, 1});
  Group({2, 3});
  g_TLCurrentTrack = 0;
  // Source: group 5 = {1, 2} with parent 4 = {group 5}.
  TLTrack& source = Track(0);
  ASSERT_EQ(TLNewGroupId(nullptr, 0, 0), 1);
  // Ids already handed out in a map count as taken even though the track has no such groups yet:
  // 1, 2 and 3 are in the map, so the next is 4.
  TLGroupMapEntry seedMap[5] = {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}};
  ASSERT_EQ(TLNewGroupId(seedMap, 3, 0), 4);
  SetSelection({1, 2});
  TLGroupSelectedNotes(g_NoteSelectionList);  // group 1
  // Renaming a group by hand means changing its notes' ids as well, since they refer to it by
  // number. It also frees id 1 for the outer group made next.
  TLFindGroup(&source, 1)->id = 5;
  NoteAt(0, 1).groupId = 5;
  NoteAt(0, 2).groupId = 5;
  SetSelection({1, 3});
  TLGroupSelectedNotes(g_NoteSelectionList);  // group 1 = {3, group 5}
  TLFindGroup(&source, 1)->id = 4;
  NoteAt(0, 3).groupId = 4;
  ASSERT_EQ(TLFindGroup(&source, 5)->parent, 1);
  // The nested group still names its parent by the old id 1, so it has to follow the rename to 4.
  TLFindGroup(&source, 5)->parent = 4;

  const TLNote copied[2] = {NoteAt(0, 1), NoteAt(0, 2)};
  int32_t mapCount = -1;
  TLGroupMapEntry* map = TLMapNoteGroups(copied, 2, &mapCount, 0, 1);
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(mapCount, 2);
  EXPECT_EQ(map[0].oldId, 5);
  // Ids 1 and 2 are in use on the target, so the first mapped group gets 3 and its parent 4. The
  // parent counts one member, the nested group, because its own note 3 is not among the copies.
  EXPECT_EQ(map[0].newId, 3);
  EXPECT_EQ(map[0].memberCount, 2);
  EXPECT_EQ(map[1].oldId, 4);
  EXPECT_EQ(map[1].newId, 4);
  EXPECT_EQ(map[1].memberCount, 1);

  // Paste the two copies as notes 4 and 5 of the target.
  AddNote(1, 5.0f, 5.5f, 4);
  AddNote(1, 6.0f, 6.5f, 5);
  NoteAt(1, 4).groupId = 5;
  NoteAt(1, 5).groupId = 5;
  // The pasted notes still carry source id 5, which the map turns into 3. The groups are built as
  // the notes come in, and the second call must not list group 3 in its parent again.
  TLRemapNoteGroup(4, map, mapCount, 0, 1);
  TLRemapNoteGroup(5, map, mapCount, 0, 1);
  std::free(map);
  EXPECT_EQ(GroupIds(1), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(Members(1, 3), (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(TLFindGroup(&Track(1), 3)->parent, 4);
  EXPECT_EQ(Members(1, 4), (std::vector<int32_t>{G(3)}));
  EXPECT_EQ(NoteAt(1, 4).groupId, 3);
  EXPECT_EQ(NoteAt(1, 5).groupId, 3);
}

TEST_F(NoteGroupsTest, AMapGrowsPastOneEntryPerNoteForDeepAncestry) {
  // One note in group 1 nested three deep: four entries from one note.
  Group({0, 1});
  Group({0, 2});
  Group({0, 3});
  Group({0, 4});
  const TLNote copied[1] = {NoteAt(0, 1)};
  int32_t mapCount = 0;
  TLGroupMapEntry* map = TLMapNoteGroups(copied, 1, &mapCount, 0, 1);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(mapCount, 4);
  for (int32_t i = 0; i < mapCount; ++i) EXPECT_EQ(map[i].newId, i + 1);
  std::free(map);
  // Track 9 does not exist: the result is null and the count, 4 from the call before, is reset to
  // 0.
  EXPECT_EQ(TLMapNoteGroups(copied, 1, &mapCount, 9, 1), nullptr);
  EXPECT_EQ(mapCount, 0);
}

TEST_F(NoteGroupsTest, CyclicGroupsFromADamagedFileDoNotHang) {
  Group({1, 2});
  Group({3, 4});
  TLFindGroup(&Track(0), 1)->parent = 2;
  TLFindGroup(&Track(0), 2)->parent = 1;
  TLAddNoteToGroup(1, G(2), 0);
  TLAddNoteToGroup(2, G(1), 0);
  TLAddNoteToGroup(2, 99, 0);  // a note entry past the list
  // A cycle has no real top, so either id is accepted. What matters is that the walk up ends.
  const int32_t top = TLGetTopGroup(&Track(0), 1);
  EXPECT_TRUE(top == 1 || top == 2);
  SetSelection({});
  float start = -1.0f;
  float end = -1.0f;
  TLSelectNoteWithGroup(1, &start, &end, 0, nullptr);
  std::vector<uint32_t> selected = SelectionEntries(g_NoteSelectionList);
  // The order depends on which group the walk took as the top, so the indices are sorted before
  // comparing. Each note appears once, and entry 99 is dropped.
  std::sort(selected.begin(), selected.end());
  EXPECT_EQ(selected, (std::vector<uint32_t>{1, 2, 3, 4}));
  const TLNote copied[1] = {NoteAt(0, 1)};
  int32_t mapCount = 0;
  TLGroupMapEntry* map = TLMapNoteGroups(copied, 1, &mapCount, 0, 1);
  // Following the parents stops at a group that is already mapped, which leaves one entry for each
  // of the two.
  EXPECT_EQ(mapCount, 2);
  std::free(map);
  TLFreeTrackGroups(&Track(0));
  EXPECT_EQ(Track(0).noteGroups, nullptr);
  EXPECT_EQ(NoteAt(0, 1).groupId, 0);
  EXPECT_EQ(NoteAt(0, 3).groupId, 0);
}

}  // namespace
