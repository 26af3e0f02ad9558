// The scripted user's hand on the pointer (`Shell_RunScript`'s pointer actions): clicks, drags,
// pointer moves and the wheel over the windows, as the desktop hands them over, with the modifier
// keys named held around them. Points are view coordinates, y downwards. Each action gives ""
// when it was made; otherwise why not.
//
// Global records: none of its own. Main task only, after the main window is open.
#pragma once

#include <string>

#include "platform/windows/window_handle.h"

// Lets the main loop run for `ms` milliseconds: posted work, redraws and the desktop's events.
void Script_Settle(int ms);

// The window a script names: "main" and "waveview" the main window, "score" the score window,
// "meter" and "keypad" theirs; 0 for any other name.
HWND Script_WindowNamed(const std::string& name);

// `click WINDOW X Y [shift] [ctrl|cmd] [alt]`: a click of the select button in the main window
// ("main"), the waveform window ("waveview") or the sidebar ("sidebar", where the pointer first
// comes to the point): button down, the click, button up, with the modifier keys of `modifiers`.
std::string ScriptPointer_Click(const std::string& window, int x, int y, const std::string& modifiers);

// The score view's pointer actions, as a person's hand makes them, with the modifier keys held:
// `click score X Y [MODS]`, `doubleclick score X Y [MODS]` (the pointer comes to the point, the
// button goes down and up), `drag score X1 Y1 X2 Y2 [MODS]` (down at the first point, moved in
// steps to the second, held there while the drag's ticks run, released). View coordinates, y
// downwards. Empty when it was made; otherwise why not.
std::string ScriptPointer_OnScore(const std::string& action, const std::string& argument);

// `point WINDOW X Y`: the pointer moved to (X, Y) of the main window's content ("main" or
// "waveview") or of the score view ("score"), as the null events that follow it see it.
std::string ScriptPointer_Point(const std::string& window, int x, int y);

// `drag WINDOW X1 Y1 X2 Y2 [X3 Y3 ...] [shift] [ctrl|cmd] [alt]`: the select button pressed at
// (X1, Y1) of the main window's content ("main" or "waveview"), the pointer moved through the
// further points in small steps with the button held, and released at the last one, the modifier
// keys named held throughout.
std::string ScriptPointer_Drag(const std::string& argument);

// `wheel WINDOW X Y DY [ctrl] [alt]`: the wheel turned by DY steps (positive: towards the top of
// the content) over (X, Y) of the window's content, with the modifier keys named held, as the
// toolkit delivers it.
std::string ScriptPointer_Wheel(const std::string& argument);
