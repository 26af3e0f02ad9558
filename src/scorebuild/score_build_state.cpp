// The working state of score creation, the page set-up of a new score, outline entries and the
// layout-to-pixel conversion.
#include "scorebuild/score_build_state.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "score/pages/page_items.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/staff/staff_abbreviation.h"
#include "score/view/score_view.h"
#include "scorebuild/scorebuild_globals.h"
#include "song/song_globals.h"
#include "song/track_table.h"

// These functions share one driver record whose staff height, margins and staff start feed the
// page set-up and the pixel conversion. The defaults go in at start-up; while a score is built,
// `PageStaffLeft` works out where a page's staves begin, and `LayoutToPixel` reads that start back
// through `StaffLeftPixels`, so `staffLeft` has to fit the page before its items are converted.
ScoreBuildDriver g_ScoreBuildDriver;
uint8_t g_ScoreFromTracks = 0;

namespace {

// Each staff takes its own height and two thirds of it twice more (the room above and below).
constexpr double kStaffRoomFactor = 2 * 0.66 + 1;

void DriverDefaults() {
  // Zeroing the whole record also sets `staffLeft` to 0, which makes `StaffLeftPixels` fall back
  // to the side margin.
  std::memset(&g_ScoreBuildDriver, 0, sizeof g_ScoreBuildDriver);
  g_ScoreBuildDriver.staffHeight = 6.0;
  g_ScoreBuildDriver.marginTop = 18.5;
  g_ScoreBuildDriver.marginBottom = 13.0;
  g_ScoreBuildDriver.marginLeft = 14.5;
  g_ScoreBuildDriver.marginRight = 14.5;
}

const bool g_driverSet = [] {
  DriverDefaults();
  return true;
}();

}  // namespace

// The factor is 2 x 0.66 + 1 = 2.32, so four staves of 6 mm need 4 x 13.92 = 55.68 mm.
double RequiredScoreHeight(double staffHeight) {
  return staffHeight * kStaffRoomFactor * g_ScoreBuildDriver.createdStaffCount;
}

int32_t SetUpScorePage(bool reset, double* fifthScale) {
  if (reset) {
    SetScoreResolution(kCreateResolution);
    SetPageHasImage(false);
  }
  if (g_ScorePageCount == 0) {
    SetScorePageSize(kA4WidthTenths, kA4HeightTenths);
    if (reset) {
      // Tenths of a millimetre, cut to a whole number: 6.0 becomes 60. A score that already has a
      // page keeps its sizes and stream count.
      SetScoreStaffSizes(static_cast<int32_t>(g_ScoreBuildDriver.staffHeight * 10), kCreateWidestStaff);
      SetPageStreamCount(g_ScoreBuildDriver.createdStaffCount + 1);
    }
  }
  const int32_t r = g_PageLayout.resolution > 0 ? g_PageLayout.resolution : kCreateResolution;
  SetScoreUnitScales(r);
  if (fifthScale != nullptr) *fifthScale = 50.8 / r;
  return r;
}

void InitScoreBuildState(ScoreBuildState* state) {
  std::memset(state->program, 0, sizeof state->program);
  state->barsInSystem = 0;
  state->notLastAttempt = 0;
}

void ResetBarLimitReport() { g_ScoreBuildDriver.barLimitReported = false; }

void AddOutlineEntry(OutlineEntry* list, int32_t* count, int16_t x1, int16_t x2, int32_t extent) {
  if (extent <= 0 || *count >= kMaxOutlineEntries) return;
  // The extent is stored in 16 bits, so a larger one is held at 32767 instead of wrapping to a
  // negative reach.
  list[(*count)++] = OutlineEntry{x1, x2, static_cast<int16_t>(std::min(extent, 32767))};
}

int32_t StaffLeftPixels() {
  const int32_t r = g_PageLayout.resolution > 0 ? g_PageLayout.resolution : kCreateResolution;
  return g_ScoreBuildDriver.staffLeft > 0 ? g_ScoreBuildDriver.staffLeft : MmToPixels(kScoreSideMarginMm, r);
}

int16_t LayoutToPixel(double x) {
  const int32_t r = g_PageLayout.resolution > 0 ? g_PageLayout.resolution : kCreateResolution;
  const float origin = static_cast<float>(g_PageLayout.offsetX) + static_cast<float>(StaffLeftPixels());
  const float fromOrigin = static_cast<float>(x * r / 25.4) - origin;
  // Only the distance from the origin is scaled, by 0.75 at a 6 mm staff. With 300 units per inch,
  // no offset and the origin at 171, x = 25.4 mm is 300 pixels: 129 x 0.75 + 171 = 267.75, rounded
  // to 268.
  const double scaled = fromOrigin * (g_ScoreBuildDriver.staffHeight * 0.75 / 6) + origin;
  return static_cast<int16_t>(static_cast<int32_t>(static_cast<float>(scaled) + 0.5f));
}

int32_t PageStaffLeft(const ScoreBuildState& state, int32_t page) {
  // The tracks that get staves, in their order down the page, with their names.
  std::vector<uint32_t> shown;
  std::vector<std::u16string> names;
  for (uint32_t t = 0; t < g_TLTrackCount && t < kBuildTracks; ++t) {
    if (!IsNoteModeTrack(t) || g_TLTracks[t].listCount == 0) continue;
    TCHAR name[kStaffNameUnits] = {};
    // The last unit is left out of the copy and stays zero, so a name that fills the buffer is
    // still terminated.
    std::memcpy(name, state.staffName[t], sizeof name - sizeof name[0]);
    shown.push_back(t);
    names.emplace_back(name);
  }
  int32_t room = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    const TCHAR* label = page == 0 ? names[i].c_str() : AbbreviateStaffName(names[i].c_str());
    // The drawing braces the staves of one track and neighbouring staves of the same name.
    const bool grouped = g_TLTracks[shown[i]].listCount > 1 || (i > 0 && names[i - 1] == names[i]) ||
                         (i + 1 < shown.size() && names[i + 1] == names[i]);
    room = std::max(room, StaffLabelRoom(label, grouped, kCreateResolution));
  }
  return MmToPixels(kScoreSideMarginMm, kCreateResolution) + room;
}

void ResetScoreBuildForTests() {
  (void)g_driverSet;
  DriverDefaults();
  g_ScoreFromTracks = 0;
  ResetBarLimitReport();
  ClearClefBarIndex();
}
