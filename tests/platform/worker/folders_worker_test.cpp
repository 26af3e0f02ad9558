// The worker's folders: both roots are the sister brand's, its shared folder is the one that
// holds the ripping queue, and it makes no documents folder and no crash marker.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "common/test_support.h"
#include "platform/files/folders.h"
#include "platform/folder_tree_expectations.h"
#include "platform/text/text.h"

namespace {

namespace fs = std::filesystem;

using folder_test::EmptyOut;
using folder_test::TreeBelow;

TEST(WorkerFolders, StartUpMakesTheSisterTreeOnly) {
  const fs::path support = melo_test::TestHome() / ".local/share";
  const fs::path documents = melo_test::TestHome() / "Documents";
  // Both roots are emptied first, so that what the listings below find was made by this start-up
  // and not by an earlier test.
  EmptyOut(support);
  EmptyOut(documents);
  File_ResetFolderPathsForTests();
  File_InitFolderPaths();
  File_CreateSharedFolders(false);
  // The marker is checked before the folders are listed, so a marker made by the check would show
  // up as an extra entry.
  EXPECT_FALSE(File_CheckCrashMarker());

  const std::set<std::string> expected = {
      "Farrowdun/",
      "Farrowdun/Farrowdun Shared/",
      "Farrowdun/Farrowdun Shared/Saved/",
      "Farrowdun/Farrowdun Shared/PDF/",
      "Farrowdun/Farrowdun Shared/Transfers/",
      "Farrowdun/Farrowdun Shared/Working Documents/",
      "Farrowdun/Farrowdun Shared/VST/",
      "Farrowdun/Farrowdun Shared/RipWaves/",
  };
  // The sets must be equal, so one folder too many fails just as a missing one does.
  EXPECT_EQ(TreeBelow(support), expected);
  EXPECT_TRUE(TreeBelow(documents).empty());
}

// File_CreateSharedFolders is not called here: just the text of the paths is compared, whether or
// not the folders exist.
TEST(WorkerFolders, SharedPathsLieInTheQueueFolder) {
  File_ResetFolderPathsForTests();
  File_InitFolderPaths();
  const std::string shared = (melo_test::TestHome() / ".local/share/Farrowdun/Farrowdun Shared").string();
  TCHAR out[kFolderPathUnits];
  File_SharedPath(out, u"Instruments.dat");
  EXPECT_EQ(Str_Utf16ToUtf8(out), shared + "/Instruments.dat");
  // In the worker this leads to the same folder as File_SharedPath above.
  File_FarrowdunSharedPath(out, u"ZurivaFiles.dat");
  EXPECT_EQ(Str_Utf16ToUtf8(out), shared + "/ZurivaFiles.dat");
  File_RipWavesPath(out, u"x.0.wav");
  EXPECT_EQ(Str_Utf16ToUtf8(out), shared + "/RipWaves/x.0.wav");
}

}  // namespace
