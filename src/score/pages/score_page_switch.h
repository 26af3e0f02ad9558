// Switching the score's current page: at once (after a pending backup) or, while the page keys
// repeat, deferred until they rest. Main task only.
//
// Global records (score_page_switch.cpp): `g_ScoreKeyRepeatSetting` (score_globals.h) and the
// pending fast switch;
// `ResetScorePagesForTests` drops the switch and the page state.
#pragma once

#include <cstdint>

// Makes page `page` (clamped to 1..count) current. False without pages or when it is current.
// `fast` (page keys repeating): the page's data is loaded by a null-event handler once the keys
// have rested; otherwise at once, after a pending backup.
bool GoToScorePage(int page, bool skipPageData, bool resetView, bool fast);
// Drops a pending fast page switch and the page state (tests).
void ResetScorePagesForTests();
