// The keypad palette's window: a floating tool window beside the score window (on the desktop a
// utility window kept above the main window, with no taskbar entry), its button views drawn by
// the engine, its placement at a corner offset, and the clicks that press its buttons. The
// button tables, pages and actions are the score's (score/keypad/keypad_buttons.h,
// score/keypad/keypad_palette.h).
//
// Global records (keypad_window.cpp): the palette's placement record `g_KeypadDock` and the
// button views (per button index, of both layouts: their frame and shown on/off state);
// `ResetKeypadWindowForTests` puts them back. The window's handle is `g_KeypadWindow`. Main
// thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/windows/palettes.h"
#include "shell/shell_globals.h"

// Makes the palette's window once (hidden unless the application is active and "View palette"
// is on), loads its buttons and places it at its corner offset. Called when the score window is
// made.
void Keypad_CreateWindow();
// The close box: "View palette" goes off and the palette is hidden (it stays in the window
// table, so that View > Keypad shows it again). False: the window is not destroyed.
bool Keypad_WindowShouldClose();
// Draws the palette's content (view pixels, y downwards) into the current drawing context.
void Keypad_DrawWindow(int width, int height);
// A click at (x, y) of the palette's content (y downwards) on the button view there: the press
// and release of that button. False when no enabled view is there.
bool Keypad_ClickAt(int x, int y);
// Clicks the view of the current page's button that shows `what`: a function code in decimal
// or a glyph name ("crotchet"); also "tab1" to "tab5", "voice1" to "voice4" and "layout".
// Empty when it was clicked; otherwise why not.
std::string Keypad_PressNamed(const std::string& what);
// The tooltip of button `index` of the current layout (the message "VELPAL_TOOLTIPS_H" and its
// numbered forms for tabs, voices and the toggle; "VELPAL_TOOLTIPS_" page and grid position for
// cells, a wide-layout cell taking the first numeric cell of its function); empty for an empty or
// disabled cell and for a text that reads "Unused".
std::u16string Keypad_GetToolTip(int index);
// The palette as text: shown, layout, page (1-based), voice (1-based), the lit codes with their
// glyph names and the buttons shown on.
std::string Keypad_DumpText();
// The engine placed button `index` of the current layout's table at (x, y) (view pixels, y
// downwards): its view is made or reused and framed.
void Keypad_PlaceButtonView(int32_t index, int32_t x, int32_t y, int32_t width, int32_t height);
// The button's view follows its state in the table (off for 0 and 3, on for 6, else as it is).
void Keypad_UpdateButtonView(int32_t index);
// Sizes the palette for the wide (true) or numeric layout, keeping its right and bottom edges.
void Keypad_ResizeWindow(bool wide);
// The setting "Use Glyphanote Keypad" (true: the wide layout); setting it writes the "General
// settings" section.
bool Keypad_WideLayoutSetting();
void Keypad_SetWideLayoutSetting(bool on);

void ResetKeypadWindowForTests();
