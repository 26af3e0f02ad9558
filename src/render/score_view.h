// What the score side asks of the score view (page drawing, relayout and staff metrics).
#pragma once

// Marks the score view's layout for rebuilding on its next draw.
void RequestScoreRelayout();
// The relayout itself is `RelayoutScoreView` (render/score_zoom.h).
