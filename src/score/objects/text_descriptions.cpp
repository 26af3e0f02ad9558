// Mapping a text item's sub-kind to the text description kind the walkers pass to their text
// hook.
#include "score/objects/text_descriptions.h"

// Turns a text item's sub-kind into its description kind through a fixed table. The two numberings
// differ, so a cast cannot replace the switch: sub-kind 4 gives kRehearsal, whose enum value is 2,
// and 17 gives kGeneral, whose value is 7. The chord, grid and label kinds do not come from here.
bool TextDescriptionKindOf(int subKind, TextDescriptionKind* kind) {
  switch (subKind) {
    case 0:
      *kind = TextDescriptionKind::kMisc;
      return true;
    case 1:
      *kind = TextDescriptionKind::kLyric;
      return true;
    case 4:
      *kind = TextDescriptionKind::kRehearsal;
      return true;
    case 5:
      *kind = TextDescriptionKind::kTitle;
      return true;
    case 6:
      *kind = TextDescriptionKind::kComposer;
      return true;
    case 7:
      *kind = TextDescriptionKind::kLyricist;
      return true;
    case 8:
      *kind = TextDescriptionKind::kCopyright;
      return true;
    case 17:
      *kind = TextDescriptionKind::kGeneral;
      return true;
    case 20:
      *kind = TextDescriptionKind::kPageNumber;
      return true;
    case 21:
      *kind = TextDescriptionKind::kDynamic;
      return true;
    case 22:
      *kind = TextDescriptionKind::kTechnique;
      return true;
    case 23:
      *kind = TextDescriptionKind::kMetronome;
      return true;
    case 25:
      *kind = TextDescriptionKind::kSubtitle;
      return true;
    // Leaves `*kind` unwritten, so callers must test the result before using it.
    default:
      return false;
  }
}
