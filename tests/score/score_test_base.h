// The base of the score tests: a fresh shared folder, an empty score document, undo ring and
// backup state, the headless UI recording alerts, and a pinned clock.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/score_fixture.h"
#include "common/test_support.h"
#include "host/clock.h"
#include "host/ui.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "score/files/score_backup.h"
#include "score/files/score_closing.h"
#include "score/files/score_file.h"
#include "score/files/score_undo.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"
#include "score/view/score_zoom_state.h"

namespace score_test {

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::u16string U16(const std::filesystem::path& path) { return Str_Utf8ToUtf16(path.string()); }

inline std::filesystem::path SharedFolder() {
  TCHAR path[kFolderPathUnits];
  File_SharedPath(path, u"");
  return std::filesystem::path(Str_Utf16ToUtf8(path));
}

class ScoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    melo_test::ResetEngine();
    host::Clock_InstallManual(7'000'000);
    File_InitFolderPaths();
    File_CreateSharedFolders(true);
    g_ScoreSidebarId = -1;
    folder_ =
        melo_test::TestHome() / "scores" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    melo_test::ResetEngine();
    host::Clock_UseReal();
  }

  std::filesystem::path File(const std::string& name) const { return folder_ / name; }

  // The keys of the alerts shown since the test began, as their looked-up texts.
  static size_t AlertCount() { return host::ui::Headless_Alerts().size(); }

  std::filesystem::path folder_;
};

// The score window's scroll offsets as the engine sets them through its hooks, over a view of
// 400 x 300 units on a page of 2100 x 2970 at zoom 1, scrolled to the top left.
inline int32_t g_ViewScrollH = 0, g_ViewScrollV = 0;
inline void WatchScoreScroll() {
  g_Hooks.getScoreScrollOffsets = [](int32_t* h, int32_t* v) {
    *h = g_ViewScrollH;
    *v = g_ViewScrollV;
  };
  g_Hooks.setScoreScrollOffsets = [](int32_t h, int32_t v) {
    g_ViewScrollH = h;
    g_ViewScrollV = v;
  };
  g_ViewScrollH = g_ViewScrollV = 0;
  g_ScoreZoom.screenZoom = 1;
  g_ScoreViewFacts.windowContentWidth = 400;
  g_ScoreViewFacts.windowContentHeight = 300;
  g_ScoreViewFacts.pageWidth = 2100;
  g_ScoreViewFacts.pageHeight = 2970;
  g_ScoreViewFacts.pageUnitScale = 1;
}

// The bytes of a stream of the global document.
inline std::vector<uint8_t> StreamBytes(int index) {
  const StaffStream& s = g_ScoreDocument.staves[index];
  return std::vector<uint8_t>(s.bytes, s.bytes + s.length);
}

}  // namespace score_test
