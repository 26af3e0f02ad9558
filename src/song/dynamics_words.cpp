// The dynamics word table, filled by a start-up initialiser of globals.
#include "song/dynamics_words.h"

#include "song/song_globals.h"

const TCHAR* DynamicsElementNames[kDynamicsElementCount] = {};

namespace {

// The element names with their closing slash, in code order (code 1 first). String literals are
// program constants that exist before any initialiser runs.
constexpr const TCHAR* kElementNames[kDynamicsElementCount] = {
    u"pppp/", u"ppp/", u"pp/",  u"p/",  u"mp/", u"mf/",    u"f/",         u"ff/",  u"fff/",        u"ffff/",
    u"sp/",   u"sf/",  u"sfz/", u"fz/", u"fp/", u"cresc/", u"crescendo/", u"dim/", u"diminuendo/",
};

// Fills the table among the program's initialisers of globals, before the application starts.
[[maybe_unused]] const bool g_dynamicsElementNamesReady = (InitDynamicsElementNames(), true);

}  // namespace

void InitDynamicsElementNames() {
  for (int code = 1; code <= kDynamicsElementCount; ++code) {
    DynamicsElementNames[code - 1] = kElementNames[code - 1];
  }
}
