// The main window's state as text: its title, the song's tracks and notes, the score, and the
// main menu's items with their states.
#include "shell/main_window_dump.h"

#include <cmath>

#include "host/menu_bar.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "platform/windows/window_table.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/walk/staff_events.h"
#include "shell/headless_open.h"
#include "shell/main_window.h"
#include "song/song_globals.h"

namespace {

// Only a count of exactly 1 takes the singular, so 0 reads "0 notes" and 2 reads "2 notes". Both
// forms are passed in because plurals such as "staves" can't be made by adding an s.
std::string Counted(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string TrackLine(uint32_t index, const TLTrack& track) {
  std::string notes;
  uint64_t count = 0;
  // The count runs on across the lists instead of restarting in each, so the colon comes only
  // before the track's first note, whichever list holds it. A track with no notes ends right after
  // "0 notes".
  for (int l = 0; l < kTLNoteListsPerTrack; ++l) {
    const TLNoteList& list = track.lists[l];
    for (uint32_t n = 0; n < list.count; ++n, ++count) {
      const TLNote& note = list.notes[n];
      // A note is named by the pitch of its first part, so later parts don't show in the dump.
      const std::string pitch = note.partCount > 0 ? Shell_NoteName(note.parts[0].pitch) : "unpitched";
      // A track without a positive frame period would make this a division by zero, so its notes
      // are all given frame 0. Otherwise the quotient is rounded to the nearest frame: a start of
      // 1.41 with a period of 0.05 is 28.2, printed as 28.
      const long frame = track.framePeriod > 0 ? std::lround(note.start / track.framePeriod) : 0;
      notes += (count == 0 ? ": " : ", ") + pitch + " at " + std::to_string(frame);
    }
  }
  return "track " + std::to_string(index + 1) + ": " + Counted(count, "note", "notes") + notes + "\n";
}

// One line per item of the menu, in menu order: its action, its place and title, and its states.
void AddMenuLines(const host::ui::MenuItem& menu, const std::string& place, std::string* text) {
  for (const host::ui::MenuItem& item : menu.children) {
    if (item.separator) continue;
    // A submenu gets no line of its own. It only lengthens the place, so an item two levels down
    // reads "Menu > Submenu > Item".
    if (!item.children.empty()) {
      AddMenuLines(item, place + " > " + item.title, text);
      continue;
    }
    *text += "menu " + item.id + " " + place + " > " + item.title + ": " +
             (item.enabled ? "enabled" : "disabled") + (item.checked ? ", checked" : "") + "\n";
  }
}

}  // namespace

std::string Shell_DumpMainWindow() {
  std::string text = "window main: ";
  const EngineWindow* window = Window_Find(g_WaveWindow);
  text += window != nullptr ? Str_Utf16ToUtf8(window->title) : "not open";
  text += "\n";
  text += MainWindow_DescribeFrame();

  // The lock is held across both the count and the loop, so the number of tracks printed and the
  // tracks listed agree. It is released before the score is read.
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  text += "song: " + Counted(g_TLTrackCount, "track", "tracks") + "\n";
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) text += TrackLine(t, g_TLTracks[t]);
  Mutex_Unlock(&g_TLTrackLock);

  if (g_ScorePageCount > 0) {
    // The global count is one higher than the number of staves reported: 3 gives 2 staves, and
    // both 1 and 0 give 0. With no staves the bar count below is 0 without asking for the bars of
    // staff 1.
    const int32_t staves = g_StaffCount > 0 ? g_StaffCount - 1 : 0;
    text += "score: " + Str_Utf16ToUtf8(g_ScoreDocument.name) + ", " + Counted(staves, "staff", "staves") +
            ", " + Counted(g_ScorePageCount, "page", "pages") + ", " +
            Counted(staves > 0 ? CountScoreBars(1) : 0, "bar", "bars") + "; " +
            FormatScoreWalkSummary(WalkScoreDocument()) + "\n";
  }
  for (const host::ui::MenuItem& menu : host::ui::MenuBar_Items()) AddMenuLines(menu, menu.title, &text);
  return text;
}
