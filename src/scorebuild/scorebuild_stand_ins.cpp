// TEMPORARY stand-ins for the parts of score creation that are not built yet: the attached
// objects' room (declared in attached_objects.h), which is none until their placing is written.
// The real code deletes what it replaces; a name defined both here and there is a link error.
#include "scorebuild/attached_objects.h"

double PlaceAttachedObjects(PlacedItemLists*, ScoreBuildState*, int32_t, int32_t, const TLNotationPart*,
                            double, double, bool, int32_t) {
  return 0.0;
}
