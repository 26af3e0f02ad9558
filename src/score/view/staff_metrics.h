// Staff metrics of a page: the unit scales of the page, the staff height thresholds per line
// count, the reference staff size and the widest staff (into g_ScoreMetrics, score_view.h).
#pragma once

#include "score/view/score_view.h"

void ComputeStaffMetrics(const PageLayoutView& layout);
// A line spacing in page pixels for staff entry `index` and, in *spaces, how many spaces it
// spans.
double EstimateLineSpacing(const PageLayoutView& layout, int index, int* spaces);
