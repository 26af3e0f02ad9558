// The staff renderer: `DrawPageStaves` walks every staff of the current score page object by
// object (system by system, staff slot by staff slot), draws each object through its kind's
// drawer, records the object boxes, the staff-row geometry and the caret record, and reports
// whether the layout changed. The state of one walk (`PageWalk`) is handed to the object drawers
// (chord_drawing.h, rest_drawing.h, and through `draw` the drawers of the other kinds:
// staff_objects.h, text_objects.h, spanner_collection.h).
//
// Reads the score document, the current page's layout and the view facts (score/); records the
// object boxes and the staff rows through the score's view operations (score_view.h); writes
// `g_StaffRows` (staff_rows.h) and `g_ScoreCaret` (page_walk.h). Main task only.
#pragma once

#include <cstdint>

#include "platform/drawing/rgb_colour.h"
#include "render/page_walk.h"
#include "render/staff_names.h"

struct PageLayout;

// Chooses the object's colours: the selection colour and identity map for a selected object,
// colour 7 and the identity map on the editing row, else the staff's map and default colour; sets
// the pen colour. Returns the colour chosen.
int SelectObjectColours(const int** objectMap, const int* normalMap, const int* defaultMap, int defaultColour,
                        int staffColour, bool selected, bool editingRow);
// On a TAB staff while "Print guitar tab rhythm" is off: the shaded map and colour; otherwise the
// given ones. Returns the colour and sets *map.
int SelectTabRhythmColour(int slot, int shadedColour, int colour, const int* shadedMap, const int** map);

// Draws every staff of the current page for one pass (see the header comment). False when the
// page cannot be drawn. `layoutChanged` is set when a stored text position was corrected,
// `namesChanged` (with the new row count) when the rows differ from the previous pass.
bool DrawPageStaves(int originX, int originY, std::uint8_t print, std::uint8_t* layoutChanged,
                    std::uint8_t* namesChanged, int* nameRows, StaffBraceList* braces,
                    std::uint8_t settlePassAllowed, std::uint8_t finalPass, RGBColor paper,
                    const PageLayout& layout, int, int, bool performance, int, int, int);
