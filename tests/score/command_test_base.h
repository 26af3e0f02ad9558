// The base of the score command tests: the editor's fixture page with editing unlocked (the page
// of a loaded score whose page data matched) and no caret or selection left from a previous
// fixture.
#pragma once

#include "editor_test_base.h"

namespace score_test {

class CommandTest : public EditorTest {
 protected:
  void Apply(const ScoreFixture& fixture) {
    EditorTest::Apply(fixture);
    g_ScoreEditLocked = false;
    g_ScoreCaretState = ScoreCaretState();
  }
};

}  // namespace score_test
