// The waveform window's keys: the main window shows the waveform window in its document area, so
// the keys that reach the main window's view while it is shown (not a menu's key equivalents,
// which the menus take first) become the window API's key codes for the track editor's
// dispatcher (`WaveviewCommand`).
//
// Global records: none of its own. Main thread only.
#pragma once

// A key that went down in the main window while the waveform window is shown: its engine key code
// and its character without modifiers.
void WaveviewKeyDown(int keyCode, char16_t character);
