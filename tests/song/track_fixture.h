// A fixture for the track store's tests: an empty song, folders made, no alerts, the selection
// state of the waveview at its start.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/call_log.h"
#include "common/test_support.h"
#include "host/ui.h"
#include "platform/files/folders.h"
#include "platform/input/keys.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/track_table.h"

namespace song_test {

class TrackStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    melo_test::ResetEngine();
    File_InitFolderPaths();
    File_CreateSharedFolders(false);
  }
  void TearDown() override { melo_test::ResetEngine(); }

  // Messages of the alerts shown since the test began, oldest first.
  static std::vector<std::u16string> AlertMessages() {
    std::vector<std::u16string> messages;
    for (const host::ui::AlertRecord& record : host::ui::Headless_Alerts()) {
      messages.push_back(record.alert.message);
    }
    return messages;
  }

  // Appends `count` tracks (one list each) and makes track 0 current.
  static void AddTracks(uint32_t count) {
    for (uint32_t track = 0; track < count; ++track) {
      ASSERT_EQ(TLAddTrack(g_TLTrackCount, 1, 1, 1, 0, 0, -1), track);
    }
    g_TLCurrentTrack = 0;
  }

  // Appends a note to list 0 of the track with the given times and tag (kept in exportScratch).
  static void AddNote(uint32_t track, float start, float end, uint32_t tag) {
    ASSERT_TRUE(TLAddNote(track, 0));
    TLNoteList& list = g_TLTracks[track].lists[0];
    TLNote& note = list.notes[list.count - 1];
    TLInitNote(&note, 0);
    note.start = start;
    note.end = end;
    note.chordLink = -1.0f;
    note.exportScratch = tag;
  }

  static TLNote& NoteAt(uint32_t track, uint32_t index) { return g_TLTracks[track].lists[0].notes[index]; }

  static std::vector<uint32_t> SelectionEntries(const NoteSelection* selection) {
    return std::vector<uint32_t>(selection->noteIndices, selection->noteIndices + selection->count);
  }

  // Replaces the current selection's entries.
  static void SetSelection(std::vector<uint32_t> entries) {
    NoteSelection* selection = g_NoteSelectionList;
    // An earlier test may have left the selection larger: grow only when it must (growing to a
    // smaller capacity is refused).
    if (entries.size() > selection->capacity) {
      ASSERT_TRUE(GrowNoteSelection(selection, static_cast<uint32_t>(entries.size())));
    }
    selection->count = static_cast<uint32_t>(entries.size());
    for (size_t at = 0; at < entries.size(); ++at) {
      selection->noteIndices[at] = entries[at];
    }
  }
};

}  // namespace song_test
