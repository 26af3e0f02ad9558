// What the score side asks of the score view (page drawing, relayout and staff metrics).
#pragma once

// Marks the score view's layout for rebuilding on its next draw.
void RequestScoreRelayout();
// Recomputes the score view of the current page; `pageChanged` also re-measures the page.
void RelayoutScoreView(bool pageChanged, bool recompute);
