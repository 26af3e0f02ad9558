// The three toolbars (the main window's, the score window's and the waveform window's): their
// fixed item lists and `QMToolbarActions`, the one action object their items send to, which also
// decides which items are enabled.
//
// The item lists are constant tables built into the program. An item without code of its own (the
// score window's page picker, a group whose two steps are the items that act) is listed and
// shown, but disabled.
//
// Global records: none of its own; the actions read and change the song, the score document and
// the score zoom. Main task only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The window a toolbar belongs to.
enum class ToolbarWindow { Main, Score, Waveview };

// The identifier of the platform's flexible space (in the main toolbar's list).
inline constexpr std::string_view kFlexibleSpaceItem = "NSToolbarFlexibleSpaceItem";

// The item identifiers of a toolbar, in order (`MainToolbarItemIdentifiers`,
// `ScoreToolbarItemIdentifiers`, `WaveToolbarItemIdentifiers`).
const std::vector<std::string>& ToolbarItemIdentifiers(ToolbarWindow window);
// What a toolbar offers (its whole list) and what it shows by default: the main toolbar all of
// its list; the score and waveform toolbars their list less "sendToVelmorin" when no external
// notation application is installed (`Vel_FindApplication`).
std::vector<std::string> ToolbarAllowedItemIdentifiers(ToolbarWindow window);
std::vector<std::string> ToolbarDefaultItemIdentifiers(ToolbarWindow window);
// True for the items that only separate groups ("vl1", "vl2", "vl3") and for the flexible space.
bool ToolbarItemIsSeparator(std::string_view identifier);

// `QMToolbarActions`: the action an item sends ("fileOpen:"); empty for separators and unknown
// identifiers. The score and waveform windows' items of the same identifier have their own
// actions ("outputFileSaveMusicXML:", "waveviewSaveMusicXML:").
std::string QMToolbarActions_ActionOf(ToolbarWindow window, std::string_view identifier);
// `validateToolbarItem:`: whether the item's rule enables it now. "transcribeAndEdit" follows
// bit 7 of the current track's flags; every other item of the toolbar is enabled; unknown
// identifiers are not.
bool QMToolbarActions_Validate(ToolbarWindow window, std::string_view identifier);
// Whether the item has code of its own to run (not so for the page picker group); the item is
// disabled when not.
bool QMToolbarActions_Available(ToolbarWindow window, std::string_view identifier);
// Both: the item is enabled.
bool QMToolbarActions_Enabled(ToolbarWindow window, std::string_view identifier);
// Sends the item's action. False when the item is not enabled (nothing happens).
bool QMToolbarActions_Perform(ToolbarWindow window, std::string_view identifier);

// The score zoom of fit zoom: `fitZoom` clamped to 0.1 .. 8.
double ToolbarFitZoom(double fitZoom);
// Where "createTrack" inserts a track: 0 in an empty song, else after the current track.
unsigned ToolbarNewTrackPosition(unsigned trackCount, int currentTrack);
