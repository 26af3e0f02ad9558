// A fixture for the layout tests of score creation: an empty song with one two-staff track, a
// page at 300 dots per inch, empty placed-item lists with one five-line staff (top line at 100,
// lines 18 pixels apart), and a zeroed build state in 4/4 under the treble clef.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "score/pages/score_pages.h"
#include "score/score_globals.h"
#include "scorebuild/placed_items.h"
#include "scorebuild/score_build_state.h"
#include "song/song_globals.h"
#include "song/track_fixture.h"

namespace scorebuild_test {

class LayoutTest : public song_test::TrackStoreTest {
 protected:
  void SetUp() override {
    TrackStoreTest::SetUp();
    ASSERT_EQ(TLAddTrack(0, 2, 1, 1, 0, 0, -1), 0u);
    g_TLCurrentTrack = 0;
    g_PageLayout.resolution = 300;
    g_PageLayout.offsetX = 0;
    lists_ = std::make_unique<PlacedItemLists>();
    std::memset(static_cast<void*>(lists_.get()), 0, sizeof(PlacedItemLists));
    state_ = std::make_unique<ScoreBuildState>();
    state_->numerator = 4;
    state_->denominator = 4;
    state_->clefs[0][0].current = ClefPair{kClefTreble, 0};
    StaffGeometryEntry& staff = lists_->geometry[0];
    staff.top = 100;
    staff.bottom = 172;
    staff.lineCount = 5;
    staff.staffNumber = 1;
    staff.spacing = 18;
    lists_->geometryCount = 1;
  }
  void TearDown() override { TrackStoreTest::TearDown(); }

  std::unique_ptr<PlacedItemLists> lists_;
  std::unique_ptr<ScoreBuildState> state_;
};

}  // namespace scorebuild_test
