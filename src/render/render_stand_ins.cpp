// Stand-ins for the score view until its drawing code exists: nothing is drawn yet, so there is
// nothing to lay out again.
#include "render/score_view.h"

void RequestScoreRelayout() {}

void RelayoutScoreView(bool pageChanged, bool recompute) {
  (void)pageChanged;
  (void)recompute;
}
