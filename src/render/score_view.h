// What the score side asks of the score view: the relayout request, which the score document and
// pages reach through the engine's hooks (platform/hooks.h; the shell installs it).
#pragma once

// Marks the score view's layout for rebuilding on its next draw.
void RequestScoreRelayout();
// The relayout itself is `RelayoutScoreView` (render/score_zoom.h).
