// TEMPORARY stand-ins for score rendering, until its code is written: the score view's relayout
// request (declared in render/score_view.h; nothing is drawn yet, so there is nothing to mark).
// The real code deletes what it replaces; a name defined both here and there is a link error.
#include "render/score_view.h"

void RequestScoreRelayout() {}
