// Note groups: creating and dissolving groups, selecting whole groups, keeping member indexes in
// step with the note list, rebuilding groups for pasted notes and purging emptied groups.
//
// Group lists come from project files too, so every walk is bounded: parent chains and nesting
// are followed at most as many steps as the track has groups (a cycle ends the walk), and note
// entries outside the note list are skipped.
#include "song/note_groups.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "song/note_selections.h"
#include "song/song_globals.h"

// Keeps two-way links between a track's notes and its groups: a group's member array names notes
// by index and nested groups by id, while a note's groupId and a group's parent point back.
// Grouping and selecting first climb with TLGetTopGroup, so nested groups move as one unit.
// Pasting calls TLMapNoteGroups first and then TLRemapNoteGroup for each pasted note. The flag
// below is shared by all tracks; while it is set, groups that lose their last member stay listed
// until TLResumeGroupCleanup clears it and purges the track it is given.
uint8_t g_TLGroupCleanupSuspended = 0;

namespace {

// Resolves -1 to the current track. An index outside the track table gives null, which the public
// functions turn into doing nothing.
TLTrack* TrackRecord(int32_t track) {
  if (track == -1) track = g_TLCurrentTrack;
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return nullptr;
  return &g_TLTracks[track];
}

int32_t TrackIndexOf(const TLTrack* track) { return static_cast<int32_t>(track - g_TLTracks); }

TLNoteList& NotesOf(TLTrack* track) { return track->lists[0]; }

// The count serves as the step limit for parent chains and nesting: a chain without a cycle cannot
// pass through more groups than the track has.
int32_t GroupCount(const TLTrack* track) {
  int32_t count = 0;
  for (const TLNoteGroup* g = track->noteGroups; g != nullptr; g = g->next) ++count;
  return count;
}

// A member entry is one integer of two kinds. With this flag set the remaining bits are a group
// id; without it they are a note index, which may also carry the remapped mark. Test the kind
// before decoding the entry.
bool IsGroupEntry(int32_t entry) { return (static_cast<uint32_t>(entry) & kTLGroupMemberIsGroup) != 0; }

int32_t GroupIdOfEntry(int32_t entry) {
  return static_cast<int32_t>(static_cast<uint32_t>(entry) & ~kTLGroupMemberIsGroup);
}

int32_t GroupEntry(int32_t id) {
  return static_cast<int32_t>(static_cast<uint32_t>(id) | kTLGroupMemberIsGroup);
}

// Removes the mark that TLRemapGroupMember sets, so the result can be used as an index in the
// middle of a remapping pass too.
int32_t NoteOfEntry(int32_t entry) {
  return static_cast<int32_t>(static_cast<uint32_t>(entry) & ~kTLGroupMemberRemapped);
}

// The 64-bit parameter takes unsigned selection indexes without wrapping them to negative values;
// anything outside the list gives null.
TLNote* NoteAt(TLTrack* track, int64_t index) {
  TLNoteList& list = NotesOf(track);
  if (index < 0 || index >= list.count || list.notes == nullptr) return nullptr;
  return &list.notes[index];
}

// Appends a node with room for `capacity` members; null when memory runs out.
TLNoteGroup* AppendGroup(TLTrack* track, int32_t id, int32_t parent, int32_t capacity) {
  auto* node = static_cast<TLNoteGroup*>(std::calloc(1, sizeof(TLNoteGroup)));
  if (node == nullptr) return nullptr;
  // A request for zero bytes may return null, which would look like a lack of memory, so there is
  // room for at least one member.
  capacity = std::max(capacity, 1);
  node->members = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(capacity)));
  if (node->members == nullptr) {
    std::free(node);
    return nullptr;
  }
  node->id = id;
  node->parent = parent;
  node->memberCapacity = capacity;
  TLNoteGroup** link = &track->noteGroups;
  while (*link != nullptr) link = &(*link)->next;
  *link = node;
  return node;
}

// Appends an entry, enlarging the array by one when full; false (group unchanged) on no memory.
bool AppendMember(TLNoteGroup* group, int32_t entry) {
  if (group->memberCount >= group->memberCapacity) {
    const int32_t capacity = group->memberCount + 1;
    // The result goes into a separate pointer first, because a failed realloc leaves the old array
    // allocated and still in use by the group.
    void* grown = std::realloc(group->members, sizeof(int32_t) * static_cast<size_t>(capacity));
    if (grown == nullptr) return false;
    group->members = static_cast<int32_t*>(grown);
    group->memberCapacity = capacity;
  }
  group->members[group->memberCount++] = entry;
  return true;
}

TLNoteGroup* PreviousOf(TLTrack* track, const TLNoteGroup* node) {
  TLNoteGroup* previous = nullptr;
  for (TLNoteGroup* g = track->noteGroups; g != nullptr && g != node; g = g->next) previous = g;
  return previous;
}

// Unlinks and frees an empty node, then removes it from its parents.
void DeleteEmptyGroup(TLTrack* track, TLNoteGroup* node) {
  // The id is copied because the next call frees the node, and the parents' entries are looked up
  // by id afterwards.
  const int32_t id = node->id;
  TLDeleteGroupNode(track, node, PreviousOf(track, node));
  TLRemoveGroupFromParents(TrackIndexOf(track), id);
}

// Note indexes of a group and its nested groups, depth-first.
void CollectNotes(TLTrack* track, int32_t id, int32_t depthLeft, std::vector<int32_t>* notes) {
  // The depth limit ends a cycle of groups. An index can be collected more than once and is not
  // checked against the note list; the caller just compares the result with selection entries.
  const TLNoteGroup* group = TLFindGroup(track, id);
  if (group == nullptr || depthLeft <= 0) return;
  for (int32_t i = 0; i < group->memberCount; ++i) {
    const int32_t entry = group->members[i];
    if (IsGroupEntry(entry)) {
      CollectNotes(track, GroupIdOfEntry(entry), depthLeft - 1, notes);
    } else {
      notes->push_back(NoteOfEntry(entry));
    }
  }
}

void WidenSpan(const TLNote& note, float* spanStart, float* spanEnd) {
  // A negative start means that no note has been counted yet. A span of -1 to 0 becomes 2.0 to 3.5
  // after a note at 2.0 to 3.5, and 1.0 to 3.5 after another at 1.0 to 1.5.
  if (spanStart != nullptr && (*spanStart < 0.0f || *spanStart > note.start)) *spanStart = note.start;
  if (spanEnd != nullptr) *spanEnd = std::max(*spanEnd, note.end);
}

bool SelectionHolds(const NoteSelection* selection, uint32_t note) {
  for (uint32_t i = selection->count; i > 0; --i) {
    if (selection->noteIndices[i - 1] == note) return true;
  }
  return false;
}

// Appends a note, growing the selection by 16 when full; false when it cannot grow.
bool AppendToSelection(NoteSelection* selection, uint32_t note) {
  if (selection->count >= selection->capacity && !GrowNoteSelection(selection, selection->capacity + 16)) {
    return false;
  }
  selection->noteIndices[selection->count++] = note;
  return true;
}

// False means that the selection could not grow, and it stops the whole walk. A missing group or
// an exhausted depth returns true, so the remaining members are still visited.
bool SelectMembers(TLTrack* track, int32_t id, float* spanStart, float* spanEnd, NoteSelection* selection,
                   int32_t depthLeft) {
  const TLNoteGroup* group = TLFindGroup(track, id);
  if (group == nullptr || depthLeft <= 0) return true;
  for (int32_t i = 0; i < group->memberCount; ++i) {
    const int32_t entry = group->members[i];
    if (IsGroupEntry(entry)) {
      if (!SelectMembers(track, GroupIdOfEntry(entry), spanStart, spanEnd, selection, depthLeft - 1)) {
        return false;
      }
      continue;
    }
    const int32_t index = NoteOfEntry(entry);
    const TLNote* note = NoteAt(track, index);
    // The search for an existing entry keeps a note from being selected twice when it was selected
    // before or is reached through two groups.
    if (note == nullptr || SelectionHolds(selection, static_cast<uint32_t>(index)) ||
        IsNoteInstrumentMuted(note, TrackIndexOf(track))) {
      continue;
    }
    // The note is appended before the span is widened, so the span does not take in a note that
    // found no room.
    if (!AppendToSelection(selection, static_cast<uint32_t>(index))) return false;
    WidenSpan(*note, spanStart, spanEnd);
  }
  return true;
}

const TLGroupMapEntry* FindMapEntry(const TLGroupMapEntry* map, int32_t mapCount, int32_t oldId) {
  if (map == nullptr) return nullptr;
  for (int32_t i = 0; i < mapCount; ++i) {
    if (map[i].oldId == oldId) return &map[i];
  }
  return nullptr;
}

// Climbs the parents of the source group and links their new counterparts in the target. The
// parent's new id comes from the map, and a parent left out of the map ends the climb.
void CopyParents(int32_t oldId, TLNoteGroup* node, const TLGroupMapEntry* map, int32_t mapCount,
                 TLTrack* source, TLTrack* target, int32_t depthLeft) {
  const TLNoteGroup* original = TLFindGroup(source, oldId);
  if (original == nullptr || original->parent == 0 || depthLeft <= 0) return;
  const TLGroupMapEntry* parentEntry = FindMapEntry(map, mapCount, original->parent);
  if (parentEntry == nullptr) return;
  node->parent = parentEntry->newId;
  TLNoteGroup* parent = TLFindGroup(target, parentEntry->newId);
  if (parent == nullptr) {
    parent = AppendGroup(target, parentEntry->newId, 0, parentEntry->memberCount);
    if (parent == nullptr) return;
    // The climb goes on just for a parent created here; one that was already in the target was
    // linked to its own parents when it was made.
    CopyParents(original->parent, parent, map, mapCount, source, target, depthLeft - 1);
  }
  // The capacity was set from the member count in the map, so the parent takes no more entries
  // than were counted for it.
  if (parent->memberCount < parent->memberCapacity)
    parent->members[parent->memberCount++] = GroupEntry(node->id);
}

}  // namespace

void TLResetNoteGroupGlobals() { g_TLGroupCleanupSuspended = 0; }

// Id 0 stands for no group, in a note's groupId as well as in a group's parent, so it finds
// nothing.
TLNoteGroup* TLFindGroup(const TLTrack* track, int32_t id) {
  if (track == nullptr || id == 0) return nullptr;
  for (TLNoteGroup* g = track->noteGroups; g != nullptr; g = g->next) {
    if (g->id == id) return g;
  }
  return nullptr;
}

// Climbs parent links to the outermost existing group. If 3 has parent 7 and 7 has parent 0, the
// result is 7. An id without a group comes back unchanged, and a parent that does not exist ends
// the climb at its child.
int32_t TLGetTopGroup(const TLTrack* track, int32_t id) {
  if (track == nullptr) return id;
  const TLNoteGroup* group = TLFindGroup(track, id);
  int32_t stepsLeft = GroupCount(track);
  while (group != nullptr && group->parent != 0 && stepsLeft-- > 0) {
    const TLNoteGroup* parent = TLFindGroup(track, group->parent);
    if (parent == nullptr) break;
    group = parent;
  }
  return group != nullptr ? group->id : id;
}

int32_t TLNewGroupId(const TLGroupMapEntry* map, int32_t mapCount, int32_t track) {
  const TLTrack* t = TrackRecord(track);
  if (t == nullptr) return -1;
  for (int32_t id = 1;; ++id) {
    bool used = TLFindGroup(t, id) != nullptr;
    // Ids already handed out in the map count as used although their groups may not exist in the
    // track yet. With groups 1, 2 and 4 in the track and 3 in the map, the new id is 5.
    for (int32_t i = 0; !used && map != nullptr && i < mapCount; ++i) used = map[i].newId == id;
    if (!used) return id;
  }
}

void TLGroupSelectedNotes(NoteSelection* selection) {
  if (selection == nullptr || selection->count < 2) return;
  TLTrack* track = TrackRecord(GetNoteSelectionTrack(selection));
  if (track == nullptr) return;

  // Notes whose group no longer exists count as ungrouped.
  for (uint32_t i = 0; i < selection->count; ++i) {
    TLNote* note = NoteAt(track, selection->noteIndices[i]);
    if (note != nullptr && note->groupId != 0 && TLFindGroup(track, note->groupId) == nullptr) {
      note->groupId = 0;
    }
  }
  // -1 means that no valid note has been seen, which differs from 0, the value shared by ungrouped
  // notes.
  int32_t sharedId = -1;
  bool allShare = true;
  for (uint32_t i = 0; i < selection->count; ++i) {
    const TLNote* note = NoteAt(track, selection->noteIndices[i]);
    if (note == nullptr) continue;
    if (sharedId == -1) sharedId = note->groupId;
    if (note->groupId != sharedId) allShare = false;
  }
  // Notes that all sit directly in one group are already grouped; notes that all share 0 still go
  // on to form a new group.
  if (sharedId == -1 || (allShare && sharedId != 0)) return;

  const int32_t newId = TLNewGroupId(nullptr, 0, TrackIndexOf(track));
  std::vector<int32_t> loose;
  std::vector<int32_t> tops;
  for (uint32_t i = 0; i < selection->count; ++i) {
    const int32_t index = static_cast<int32_t>(selection->noteIndices[i]);
    const TLNote* note = NoteAt(track, index);
    if (note == nullptr) continue;
    if (note->groupId == 0) {
      if (std::find(loose.begin(), loose.end(), index) == loose.end()) loose.push_back(index);
    } else {
      // A grouped note brings in its outermost group, so existing groups are nested whole.
      // Selecting loose note 4 with notes 7 and 8 of group 2, whose parent is 5, gives a new group
      // holding note 4 and group 5.
      const int32_t top = TLGetTopGroup(track, note->groupId);
      if (std::find(tops.begin(), tops.end(), top) == tops.end()) tops.push_back(top);
    }
  }
  // Counts every entry written below, which lets both loops store members without checking the
  // capacity.
  const int32_t capacity = static_cast<int32_t>(loose.size() + tops.size());
  TLNoteGroup* group = AppendGroup(track, newId, 0, capacity);
  if (group == nullptr) return;
  for (int32_t index : loose) {
    group->members[group->memberCount++] = index;
    NoteAt(track, index)->groupId = newId;
  }
  for (int32_t top : tops) {
    group->members[group->memberCount++] = GroupEntry(top);
    // The lookup succeeds because references to groups that no longer exist were cleared at the
    // start, so each collected top is a real group.
    TLFindGroup(track, top)->parent = newId;
  }
}

void TLUngroupSelectedNotes(NoteSelection* selection) {
  if (selection == nullptr) return;
  TLTrack* track = TrackRecord(GetNoteSelectionTrack(selection));
  if (track == nullptr) return;
  // The top groups are collected before any is deleted. Deleting one changes what TLGetTopGroup
  // returns, and a later note of the same group would then lose an inner group as well. As it
  // stands, one call removes one level of nesting.
  std::vector<int32_t> tops;
  for (uint32_t i = 0; i < selection->count; ++i) {
    const TLNote* note = NoteAt(track, selection->noteIndices[i]);
    if (note == nullptr || note->groupId == 0) continue;
    const int32_t top = TLGetTopGroup(track, note->groupId);
    if (std::find(tops.begin(), tops.end(), top) == tops.end()) tops.push_back(top);
  }
  for (int32_t top : tops) TLDeleteGroup(track, top);
}

// Dissolves the group but keeps its notes and nested groups. An entry for it in a parent group
// stays, which is why DeleteEmptyGroup removes that separately.
void TLDeleteGroup(TLTrack* track, int32_t id) {
  TLNoteGroup* node = TLFindGroup(track, id);
  if (node != nullptr) TLDeleteGroupNode(track, node, PreviousOf(track, node));
}

void TLDeleteGroupNode(TLTrack* track, TLNoteGroup* node, TLNoteGroup* previous) {
  if (track == nullptr || node == nullptr) return;
  for (int32_t i = 0; i < node->memberCount; ++i) {
    const int32_t entry = node->members[i];
    if (IsGroupEntry(entry)) {
      TLNoteGroup* member = TLFindGroup(track, GroupIdOfEntry(entry));
      if (member != nullptr && member != node) member->parent = 0;
    } else {
      TLNote* note = NoteAt(track, NoteOfEntry(entry));
      // The note is released only if it still names this group, so an outdated entry does not
      // ungroup a note that now belongs to another one.
      if (note != nullptr && note->groupId == node->id) note->groupId = 0;
    }
  }
  // The caller's previous node is trusted only when it really precedes the node.
  if (previous == nullptr || previous->next != node) previous = PreviousOf(track, node);
  if (previous != nullptr) {
    previous->next = node->next;
  } else if (track->noteGroups == node) {
    track->noteGroups = node->next;
  } else {
    return;  // not a node of this track
  }
  std::free(node->members);
  std::free(node);
}

// Deleting from the head also resets the groupId of member notes, so the note list must still be
// valid at this point.
void TLFreeTrackGroups(TLTrack* track) {
  if (track == nullptr) return;
  while (track->noteGroups != nullptr) TLDeleteGroupNode(track, track->noteGroups, nullptr);
}

// Adds the entry on the group's side alone and does not look for a duplicate; the note's own
// groupId is left to the caller.
void TLAddNoteToGroup(int32_t groupId, int32_t note, int32_t track) {
  TLNoteGroup* group = TLFindGroup(TrackRecord(track), groupId);
  if (group != nullptr) AppendMember(group, note);
}

void TLSelectNoteWithGroup(int32_t note, float* spanStart, float* spanEnd, int32_t track,
                           NoteSelection* selection) {
  TLTrack* t = TrackRecord(track);
  if (t == nullptr) return;
  if (selection == nullptr) selection = g_NoteSelectionList;
  TLNote* record = NoteAt(t, note);
  if (selection == nullptr || record == nullptr) return;
  if (record->groupId != 0) {
    if (TLFindGroup(t, record->groupId) != nullptr) {
      TLSelectGroupMembers(t, TLGetTopGroup(t, record->groupId), spanStart, spanEnd, selection);
      return;
    }
    // The note's group no longer exists, so the link is cleared and the note is selected on its
    // own.
    record->groupId = 0;
  }
  if (IsNoteInstrumentMuted(record, TrackIndexOf(t))) return;
  if (!AppendToSelection(selection, static_cast<uint32_t>(note))) return;
  WidenSpan(*record, spanStart, spanEnd);
}

void TLSelectGroupMembers(TLTrack* track, int32_t groupId, float* spanStart, float* spanEnd,
                          NoteSelection* selection) {
  if (track == nullptr || selection == nullptr) return;
  SelectMembers(track, groupId, spanStart, spanEnd, selection, GroupCount(track));
}

void TLDeselectNoteGroup(int32_t note, int32_t track) {
  TLTrack* t = TrackRecord(track);
  NoteSelection* selection = g_NoteSelectionList;
  if (t == nullptr || selection == nullptr) return;
  const TLNote* record = NoteAt(t, note);
  if (record == nullptr || record->groupId == 0) return;
  std::vector<int32_t> notes;
  CollectNotes(t, TLGetTopGroup(t, record->groupId), GroupCount(t), &notes);
  // Compacts the selection in place: the write position never passes the read position, and the
  // remaining notes keep their order.
  uint32_t kept = 0;
  for (uint32_t i = 0; i < selection->count; ++i) {
    const int32_t index = static_cast<int32_t>(selection->noteIndices[i]);
    if (std::find(notes.begin(), notes.end(), index) == notes.end()) {
      selection->noteIndices[kept++] = selection->noteIndices[i];
    }
  }
  selection->count = kept;
}

// Follows an insertion or removal in the note list. A positive delta moves indexes from `from`
// upwards; a negative one drops the entries of the removed notes just below `from` and moves the
// rest down. With from 5 and delta -2, entries 3 and 4 go, 5 becomes 3 and 2 stays.
void TLShiftGroupMembers(int32_t track, int32_t from, int32_t delta) {
  TLTrack* t = TrackRecord(track);
  if (t == nullptr || delta == 0) return;
  std::vector<int32_t> emptied;
  for (TLNoteGroup* g = t->noteGroups; g != nullptr; g = g->next) {
    if (g->memberCount == 0) continue;
    int32_t kept = 0;
    for (int32_t i = 0; i < g->memberCount; ++i) {
      int32_t entry = g->members[i];
      if (!IsGroupEntry(entry)) {
        const int64_t index = NoteOfEntry(entry);
        // The remapped mark is taken off for the comparison and put back on the moved index, so a
        // shift does not lose it.
        const int32_t mark = entry & static_cast<int32_t>(kTLGroupMemberRemapped);
        if (delta < 0 && index >= static_cast<int64_t>(from) + delta && index < from) continue;
        if (index >= from) entry = static_cast<int32_t>(index + delta) | mark;
      }
      g->members[kept++] = entry;
    }
    g->memberCount = kept;
    if (kept == 0) emptied.push_back(g->id);
  }
  if (g_TLGroupCleanupSuspended) return;
  // Deletion waits until the walk is over because it frees nodes and can cascade to parents. For
  // the same reason each id is looked up again and its count checked.
  for (int32_t id : emptied) {
    TLNoteGroup* g = TLFindGroup(t, id);
    if (g != nullptr && g->memberCount == 0) DeleteEmptyGroup(t, g);
  }
}

void TLSwapGroupMembers(int32_t track, int32_t a, int32_t b) {
  TLTrack* t = TrackRecord(track);
  if (t == nullptr) return;
  for (TLNoteGroup* g = t->noteGroups; g != nullptr; g = g->next) {
    for (int32_t i = 0; i < g->memberCount; ++i) {
      if (IsGroupEntry(g->members[i])) continue;
      // The else branch keeps an entry that has just become b from being turned back into a. Whole
      // entries are compared, so an index with the remapped mark does not match.
      if (g->members[i] == a) {
        g->members[i] = b;
      } else if (g->members[i] == b) {
        g->members[i] = a;
      }
    }
  }
}

void TLRemapGroupMember(int32_t track, int32_t oldIndex, int32_t newIndex) {
  TLTrack* t = TrackRecord(track);
  if (t == nullptr) return;
  for (TLNoteGroup* g = t->noteGroups; g != nullptr; g = g->next) {
    for (int32_t i = 0; i < g->memberCount; ++i) {
      if (!IsGroupEntry(g->members[i]) && g->members[i] == oldIndex) {
        // The mark hides the new index from later calls of the same pass. Moving 2 to 5 and then 5
        // to 2 works because the second call matches the plain 5 but not the marked one.
        g->members[i] = static_cast<int32_t>(static_cast<uint32_t>(newIndex) | kTLGroupMemberRemapped);
      }
    }
  }
}

// Ends a remapping pass. Until it runs, marked entries do not match in TLSwapGroupMembers and
// TLRemapGroupMember.
void TLClearGroupRemapMarks(int32_t track) {
  TLTrack* t = TrackRecord(track);
  if (t == nullptr) return;
  for (TLNoteGroup* g = t->noteGroups; g != nullptr; g = g->next) {
    for (int32_t i = 0; i < g->memberCount; ++i) {
      if (!IsGroupEntry(g->members[i])) g->members[i] = NoteOfEntry(g->members[i]);
    }
  }
}

void TLRemoveGroupFromParents(int32_t track, int32_t id) {
  TLTrack* t = TrackRecord(track);
  if (t == nullptr) return;
  const int32_t entry = GroupEntry(id);
  std::vector<int32_t> emptied;
  // Searches all groups instead of following the parent link, so repeated entries and those in a
  // group that is not the recorded parent go too.
  for (TLNoteGroup* g = t->noteGroups; g != nullptr; g = g->next) {
    const int32_t before = g->memberCount;
    int32_t kept = 0;
    for (int32_t i = 0; i < g->memberCount; ++i) {
      if (g->members[i] != entry) g->members[kept++] = g->members[i];
    }
    g->memberCount = kept;
    if (before != 0 && kept == 0) emptied.push_back(g->id);
  }
  if (g_TLGroupCleanupSuspended) return;
  // Each emptied parent is deleted before its own entry is removed, so a cycle of groups ends.
  for (int32_t emptiedId : emptied) {
    TLNoteGroup* g = TLFindGroup(t, emptiedId);
    if (g != nullptr && g->memberCount == 0) DeleteEmptyGroup(t, g);
  }
}

void TLPurgeEmptyGroups(int32_t track) {
  TLTrack* t = TrackRecord(track);
  if (t == nullptr || g_TLGroupCleanupSuspended) return;
  for (;;) {
    // The search restarts at the head after each deletion, since a deletion can also free parents,
    // among them the node a running walk would visit next. Each round frees at least one group, so
    // the loop ends.
    TLNoteGroup* empty = t->noteGroups;
    while (empty != nullptr && empty->memberCount != 0) empty = empty->next;
    if (empty == nullptr) return;
    DeleteEmptyGroup(t, empty);
  }
}

void TLSuspendGroupCleanup(int32_t track) {
  // This is a flag and not a counter: after two suspensions the first resume turns cleanup back
  // on, for every track.
  if (TrackRecord(track) != nullptr) g_TLGroupCleanupSuspended = 1;
}

void TLResumeGroupCleanup(int32_t track) {
  if (TrackRecord(track) == nullptr) return;
  // The flag has to be cleared first, because TLPurgeEmptyGroups does nothing while it is set.
  g_TLGroupCleanupSuspended = 0;
  TLPurgeEmptyGroups(track);
}

// Gives each group of the pasted notes, and each of its ancestors, a new id in the target track
// and counts the members it will get. The caller frees the map, which is not null even when no
// note is grouped and the count is 0.
TLGroupMapEntry* TLMapNoteGroups(const TLNote* notes, int32_t count, int32_t* mapCount, int32_t sourceTrack,
                                 int32_t targetTrack) {
  if (mapCount != nullptr) *mapCount = 0;
  if (sourceTrack == -1) sourceTrack = g_TLCurrentTrack;
  TLTrack* source = TrackRecord(sourceTrack);
  if (targetTrack == -1) targetTrack = sourceTrack;
  if (source == nullptr || TrackRecord(targetTrack) == nullptr || notes == nullptr || count <= 0 ||
      mapCount == nullptr) {
    return nullptr;
  }
  // Ancestors add entries beyond one per note, so the map grows as it needs.
  int32_t capacity = count;
  int32_t used = 0;
  auto* map =
      static_cast<TLGroupMapEntry*>(std::malloc(sizeof(TLGroupMapEntry) * static_cast<size_t>(capacity)));
  if (map == nullptr) return nullptr;
  auto append = [&](int32_t oldId) -> bool {
    if (used == capacity) {
      const int32_t grown = capacity * 2;
      void* bigger = std::realloc(map, sizeof(TLGroupMapEntry) * static_cast<size_t>(grown));
      if (bigger == nullptr) return false;
      map = static_cast<TLGroupMapEntry*>(bigger);
      capacity = grown;
    }
    // The count starts at 1 for the note or nested group that led here.
    map[used] = {oldId, TLNewGroupId(map, used, targetTrack), 1};
    ++used;
    return true;
  };
  const int32_t stepLimit = GroupCount(source);
  // For notes in groups 5, 5 and 6, both inside 9, an empty target track gives 5 the new id 1 with
  // 2 members, 9 the id 2 with 2 and 6 the id 3 with 1.
  for (int32_t i = 0; i < count; ++i) {
    const int32_t g = notes[i].groupId;
    if (g == 0) continue;
    auto* known = const_cast<TLGroupMapEntry*>(FindMapEntry(map, used, g));
    if (known != nullptr) {
      ++known->memberCount;
      continue;
    }
    if (!append(g)) break;
    const TLNoteGroup* group = TLFindGroup(source, g);
    for (int32_t steps = 0; group != nullptr && group->parent != 0 && steps < stepLimit; ++steps) {
      const int32_t p = group->parent;
      auto* parentEntry = const_cast<TLGroupMapEntry*>(FindMapEntry(map, used, p));
      if (parentEntry != nullptr) {
        // A mapped parent gains one nested group, and the climb stops because its own ancestors
        // were recorded when it was added.
        ++parentEntry->memberCount;
        break;
      }
      if (!append(p)) break;
      group = TLFindGroup(source, p);
    }
  }
  *mapCount = used;
  return map;
}

// Call it once for each pasted note, when the note is in the target list and still carries its
// source group id. A second call would look up the new id as if it were an old one.
void TLRemapNoteGroup(int32_t note, const TLGroupMapEntry* map, int32_t mapCount, int32_t sourceTrack,
                      int32_t targetTrack) {
  TLTrack* target = TrackRecord(targetTrack);
  if (target == nullptr || map == nullptr) return;
  TLNote* record = NoteAt(target, note);
  if (record == nullptr || record->groupId == 0) return;
  const TLGroupMapEntry* entry = FindMapEntry(map, mapCount, record->groupId);
  if (entry == nullptr) return;
  // The old id is kept because the ancestors are found through the source group after the note's
  // field has been overwritten.
  const int32_t oldId = record->groupId;
  record->groupId = entry->newId;
  TLNoteGroup* group = TLFindGroup(target, entry->newId);
  if (group == nullptr) {
    group = AppendGroup(target, entry->newId, 0, entry->memberCount);
    if (group == nullptr) return;
    TLCopyParentGroup(oldId, group, map, mapCount, sourceTrack, targetTrack);
  }
  // The mapped count limits the members, and nested groups linked by CopyParents use up part of
  // it.
  if (group->memberCount < entry->memberCount) AppendMember(group, note);
}

// Reads parents from the source track, so the original groups must exist until the last note has
// been remapped.
void TLCopyParentGroup(int32_t oldId, TLNoteGroup* node, const TLGroupMapEntry* map, int32_t mapCount,
                       int32_t sourceTrack, int32_t targetTrack) {
  TLTrack* source = TrackRecord(sourceTrack);
  TLTrack* target = TrackRecord(targetTrack);
  if (source == nullptr || target == nullptr || node == nullptr) return;
  CopyParents(oldId, node, map, mapCount, source, target, GroupCount(source) + 1);
}
