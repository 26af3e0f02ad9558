// The start-up contents of the editor's per-kind template buffers.
#include "score/objects/object_templates.h"

#include <algorithm>
#include <initializer_list>

#include "score/files/score_undo.h"
#include "score/score_globals.h"
#include "score/staff/score_edit_state.h"

void InitObjectTemplates() {
  static const std::initializer_list<uint8_t> kDefaults[kEditTemplateKinds] = {
      {0x00},                          // single barline
      {0x09, 0x00},                    // treble clef
      {0x12},                          // one flat
      {0x23, 0x25},                    // 4/4 shown as common time
      {0x04, 0x14, 0x00, 0x00, 0x00},  // no heads, quarter
      {0x55, 0x00},                    // quarter rest
      {0x86, 0x60, 0x00, 0x03, 0x02},  // triplet, 3 in the time of 2
      {0x07, 0x00, 0x00, 0x00},        // empty miscellaneous text
  };
  for (int kind = 0; kind < kEditTemplateKinds; ++kind) {
    std::copy(kDefaults[kind].begin(), kDefaults[kind].end(), g_ScoreEditor.templates[kind]);
  }
  ResetScoreUndo();
}
