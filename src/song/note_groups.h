// Note groups: notes of a track bound together so that clicking one selects the whole group.
// Groups nest: a group lists notes and whole groups. Each track keeps its groups in a singly linked
// list (`TLTrack::noteGroups`, new groups appended at the end); each note's `groupId` names the
// group that lists it directly (0 = none). A top group is found by following parent ids to 0.
//
// Member indexes are indexes into the track's note list 0 (the list the note operations keep in
// step through TLShiftGroupMembers, TLSwapGroupMembers and TLRemapGroupMember).
//
// Threads: main thread, inside note edits that hold `g_TLTrackLock`. Track arguments: -1 means the
// current track; invalid tracks and absent ids do nothing.
#pragma once

#include <cstdint>

#include "song/track_types.h"

struct NoteSelection;

// A member entry with this bit is a nested group (the rest is its id); otherwise a note index.
inline constexpr uint32_t kTLGroupMemberIsGroup = 0x80000000u;
// A note entry with this bit was remapped during the current re-sort (TLRemapGroupMember).
inline constexpr uint32_t kTLGroupMemberRemapped = 0x40000000u;

// One node of a track's group list. Member arrays are malloc'd; memberCount <= memberCapacity.
struct TLNoteGroup {
  int32_t id;              // unique within its track, 1 or more
  int32_t* members;        // note indexes, or kTLGroupMemberIsGroup | group id
  int32_t memberCount;     // entries in use
  int32_t parent;          // id of the group that lists this one; 0 = a top group
  TLNoteGroup* next;       // next node of the track's list, null at the end
  int32_t memberCapacity;  // entries the member array holds
};

// One entry of a group map (copying or pasting notes into a track).
struct TLGroupMapEntry {
  int32_t oldId;        // the group's id in the source track
  int32_t newId;        // the id it gets in the target track
  int32_t memberCount;  // members the new group will hold
};

// Clears the suspend flag (tests, program start). The groups themselves belong to the tracks.
void TLResetNoteGroupGlobals();

TLNoteGroup* TLFindGroup(const TLTrack* track, int32_t id);  // null for 0 or absent
int32_t TLGetTopGroup(const TLTrack* track, int32_t id);     // follows parents up to a top group
// The smallest id >= 1 used neither by a group of the track nor as a new id of the map (map may be
// null); -1 for an invalid track.
int32_t TLNewGroupId(const TLGroupMapEntry* map, int32_t mapCount, int32_t track);

// The Group command: binds the selected notes (at least 2) and the top groups they belong to into
// a new top group. Nothing when all of them already share one group.
void TLGroupSelectedNotes(NoteSelection* selection);
// The Ungroup command: dissolves the top groups of the selected notes (one level).
void TLUngroupSelectedNotes(NoteSelection* selection);

void TLDeleteGroup(TLTrack* track, int32_t id);
// Member notes lose their group id, member groups become top groups; the node is unlinked and
// freed. previous: the node before it, null when it heads the list.
void TLDeleteGroupNode(TLTrack* track, TLNoteGroup* node, TLNoteGroup* previous);
void TLFreeTrackGroups(TLTrack* track);

// Appends a note index to a group (the note's own group id is the caller's).
void TLAddNoteToGroup(int32_t groupId, int32_t note, int32_t track);

// Selects a note with its whole (top) group, widening the span outputs (seconds; start < 0 means
// unset). selection null: the current selection. A note whose group is gone loses its group id
// and is selected alone; notes of muted or hidden instruments are skipped.
void TLSelectNoteWithGroup(int32_t note, float* spanStart, float* spanEnd, int32_t track,
                           NoteSelection* selection);
// Appends every note of the group and its nested groups not yet in the selection.
void TLSelectGroupMembers(TLTrack* track, int32_t groupId, float* spanStart, float* spanEnd,
                          NoteSelection* selection);
// Removes every note of the note's top group from the current selection.
void TLDeselectNoteGroup(int32_t note, int32_t track);

// Keeps member indexes in step with the note list: notes inserted (delta > 0) or deleted
// (delta < 0, notes [from + delta, from) leave their groups) at `from`. Emptied groups are deleted
// unless cleanup is suspended.
void TLShiftGroupMembers(int32_t track, int32_t from, int32_t delta);
void TLSwapGroupMembers(int32_t track, int32_t a, int32_t b);
void TLRemapGroupMember(int32_t track, int32_t oldIndex, int32_t newIndex);
void TLClearGroupRemapMarks(int32_t track);

// Removes the group's entry from every group listing it; parents left empty go in turn (unless
// cleanup is suspended).
void TLRemoveGroupFromParents(int32_t track, int32_t id);
// Unless suspended: deletes every group without members until none is left.
void TLPurgeEmptyGroups(int32_t track);
void TLSuspendGroupCleanup(int32_t track);
void TLResumeGroupCleanup(int32_t track);  // clears the flag and purges the track

// Builds the group map for notes copied from `sourceTrack` into `targetTrack` (-1: the source).
// Returns a malloc'd array (free() it) and its entry count in *mapCount; null for an invalid source
// track, no notes, or no memory (*mapCount 0).
TLGroupMapEntry* TLMapNoteGroups(const TLNote* notes, int32_t count, int32_t* mapCount, int32_t sourceTrack,
                                 int32_t targetTrack);
// Gives the pasted note `note` of the target track the group structure its source note had.
void TLRemapNoteGroup(int32_t note, const TLGroupMapEntry* map, int32_t mapCount, int32_t sourceTrack,
                      int32_t targetTrack);
// Gives a new group node the ancestors of the source group `oldId`, creating them in the target.
void TLCopyParentGroup(int32_t oldId, TLNoteGroup* node, const TLGroupMapEntry* map, int32_t mapCount,
                       int32_t sourceTrack, int32_t targetTrack);
