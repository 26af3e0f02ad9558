// The page item table's services: rebuilding it by measuring the current page, the predicates
// that editing asks of items, the content box of the page and the automatic page margins that
// move a page's content onto the set margins.
//
// Global records: `g_PageMargins` (page_items.cpp, declared in score_globals.h; the settings'
// owner is above the score, so the shell copies the settings in). Reads and writes
// `g_ScorePageBoxes`, `g_PageLayout` and the staff streams of the current page. Main thread only.
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"

struct PageLayout;

// The page margins (tenths of a millimetre) and the "Automatic page margins" flag with its copy:
// the settings set both; opening a score sets the flag from the copy again.
struct PageMarginSettings {
  int top = 185, left = 145, bottom = 130, right = 145;
  bool automatic = true;
  bool automaticCopy = true;
};
// The "Automatic page margins" setting read at start-up: the flag and its copy.
void SetAutomaticPageMargins(bool on);

// Page-unit rectangle (top, left, bottom, right; y down).
struct PageRect {
  int top = 16384, left = 16384, bottom = -16384, right = -16384;
};

// With automatic margins on: empties the item table, measures the page (through the engine
// hooks' measureScorePage), then applies AutoPageMargins. Off: does nothing.
void RebuildObjectBoxes();
// The room (page pixels at resolution `r`) that the page's content box keeps for a staff's name
// label: the larger of 2 mm and r / 17 a character of `label` (null: none), and r / 10 more for the
// brace of a staff `grouped` with others of its instrument.
int StaffLabelRoom(const TCHAR* label, bool grouped, double r);
// The box of all the page's content: every anchor box with a non-negative left, and every staff
// row with room for its name label (and a brace).
PageRect PageContentBounds(const PageLayout& layout);
// Moves the page's content onto the margins and sets the page size to fit (see page_items.cpp).
void AutoPageMargins();
// Bit v set when a chord of voice v occurs in the stream; 0 for an empty or missing stream.
int GetStaffVoiceMask(const std::uint8_t* const* streams, const std::int32_t* lengths, int staff);
// For a chord of n heads: the first n head-selection flags are set (true for no heads); for any
// other object or none, all 31 flags are set.
bool AreAllHeadsSelected(const std::uint8_t* object);
bool IsObjectShown(const std::uint8_t* object);
bool IsInvisibleMarker(const std::uint8_t* object);
