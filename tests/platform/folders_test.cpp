// Folders of the application: the tree and crash marker made at start-up, the path builders,
// splitting paths, listing folders, the deleters and their refusals, and the external notation
// application setting.
#include "platform/files/folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "common/test_support.h"
#include "platform/files/files.h"
#include "platform/files/preferences.h"
#include "platform/folder_tree_expectations.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"

namespace {

namespace fs = std::filesystem;

// The functions under test take and fill UTF-16 buffers, while std::filesystem and the expected
// strings here are UTF-8, so comparisons cross over through this pair.
std::u16string Wide(const std::string& text) { return Str_Utf8ToUtf16(text); }
std::string Narrow(const std::u16string& text) { return Str_Utf16ToUtf8(text); }

std::string Home() { return melo_test::TestHome().string(); }

// The temporary stream closes at the end of the statement, so the one-byte file is complete before
// the next line runs. The parent folder must already exist: a failed open is silent and leaves no
// file.
void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

using folder_test::EmptyOut;
using folder_test::TreeBelow;

class FoldersTest : public ::testing::Test {
 protected:
  // Runs before each test, so no test depends on folder paths worked out for an earlier one. The
  // reset has to come before the initialisation.
  void SetUp() override {
    File_ResetFolderPathsForTests();
    File_InitFolderPaths();
  }
};

// Three starts run over one tree, and their order matters: the first on empty folders, the second
// finding what the first left, the third with the wipe flag set.
TEST_F(FoldersTest, StartUpMakesTheTreeAndTheCrashMarker) {
  const fs::path support = melo_test::TestHome() / ".local/share";
  const fs::path documents = melo_test::TestHome() / "Documents";
  // Leftovers of other tests would break the exact comparison of the trees below, and an old
  // marker would make the first start look like one after a crash.
  EmptyOut(support);
  EmptyOut(documents);

  File_CreateSharedFolders(false);
  EXPECT_FALSE(File_CheckCrashMarker());
  EXPECT_FALSE(g_FileCrashMarkerFound);

  // The sets are compared for equality, so an unexpected extra entry fails just as a missing one
  // does. The trailing '/' also tells a folder from a file of the same name.
  const std::set<std::string> expectedSupport = {
      "Quillmere/",
      "Quillmere/Quillmere Shared/",
      "Quillmere/Quillmere Shared/Saved/",
      "Quillmere/Quillmere Shared/PDF/",
      "Quillmere/Quillmere Shared/Transfers/",
      "Quillmere/Quillmere Shared/Working Documents/",
      "Quillmere/Quillmere Shared/VST/",
      "Quillmere/Quillmere Shared/RipWaves/",
      "Quillmere/Quillmere Shared/crash_check.log",
      "Farrowdun/",
      "Farrowdun/Farrowdun Shared/",
  };
  EXPECT_EQ(TreeBelow(support), expectedSupport);
  const std::set<std::string> expectedDocuments = {"Melograver/", "Melograver/Zuriva/",
                                                   "Melograver/RipLists/"};
  EXPECT_EQ(TreeBelow(documents), expectedDocuments);
  EXPECT_EQ(fs::file_size(support / "Quillmere/Quillmere Shared/crash_check.log"), 0u);
  EXPECT_NE(File_GetFreeSpace(nullptr), 0x80000000u) << "the shared folder's volume answers";

  // A second start finds the marker and keeps what the folders hold.
  Touch(support / "Quillmere/Quillmere Shared/Saved/keep");
  File_CreateSharedFolders(false);
  EXPECT_TRUE(File_CheckCrashMarker());
  EXPECT_TRUE(g_FileCrashMarkerFound);
  EXPECT_TRUE(fs::exists(support / "Quillmere/Quillmere Shared/Saved/keep"));

  // The wipe flag empties both shared folders first.
  Touch(support / "Farrowdun/Farrowdun Shared/ZurivaFiles.dat");
  File_CreateSharedFolders(true);
  EXPECT_FALSE(fs::exists(support / "Quillmere/Quillmere Shared/Saved/keep"));
  EXPECT_FALSE(fs::exists(support / "Farrowdun/Farrowdun Shared/ZurivaFiles.dat"));
  // The wipe must not leave the tree missing: its subfolders have to be there again when the call
  // returns.
  EXPECT_TRUE(fs::is_directory(support / "Quillmere/Quillmere Shared/VST"));
}

TEST_F(FoldersTest, PathBuilders) {
  const std::string support = Home() + "/.local/share";
  const std::string shared = support + "/Quillmere/Quillmere Shared";
  const std::string docs = Home() + "/Documents/Melograver";
  char exe[4096] = {};
  // readlink writes no terminator. Passing one byte less than the zeroed buffer keeps the last
  // byte zero, so the result is a valid C string even when the path is cut.
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  const std::string exeFolder = fs::path(exe).parent_path().string() + "/";

  // All cases write into this one buffer, so each result has to be compared before the next case
  // is built.
  TCHAR out[kFolderPathUnits];
  struct Case {
    std::function<void()> build;
    std::string expected;
  };
  // A null name gives the folder without a trailing slash, and a given name is joined to it with
  // one: null yields ".../RipWaves", "a.0.wav" yields ".../RipWaves/a.0.wav". The name "x%sy" must
  // come through unchanged, which would fail if it were used as a format string.
  const Case cases[] = {
      {[&] { File_SharedPath(out, nullptr); }, shared},
      {[&] { File_SharedPath(out, u""); }, shared + "/"},
      {[&] { File_SharedPath(out, u"TLUndo"); }, shared + "/TLUndo"},
      {[&] { File_FarrowdunSharedPath(out, u"ZurivaFiles.dat"); },
       support + "/Farrowdun/Farrowdun Shared/ZurivaFiles.dat"},
      {[&] { File_RipWavesPath(out, nullptr); }, shared + "/RipWaves"},
      {[&] { File_RipWavesPath(out, u"a.0.wav"); }, shared + "/RipWaves/a.0.wav"},
      {[&] { File_BackupFilePath(out); }, shared + "/_BackupFile_"},
      {[&] { File_BackupScorePath(out); }, shared + "/BackupScore.qtl"},
      {[&] { File_DocumentsPath(out, nullptr); }, docs},
      {[&] { File_DocumentsPath(out, u"x%sy"); }, docs + "/x%sy"},
      {[&] { File_ZurivaPath(out, nullptr); }, docs + "/Zuriva"},
      {[&] { File_ZurivaPath(out, u"song.qtl"); }, docs + "/Zuriva/song.qtl"},
      {[&] { File_RipListsPath(out, u"a.riplist"); }, docs + "/RipLists/a.riplist"},
      {[&] { File_AppPath(out, u"veyra-zuriva"); }, exeFolder + "veyra-zuriva"},
      {[&] { File_ResourcePath(out, u"idat"); }, exeFolder + "Resources/idat"},
  };
  for (const Case& c : cases) {
    c.build();
    EXPECT_EQ(Narrow(out), c.expected);
  }
}

TEST_F(FoldersTest, DocumentsPathCreatesItsFolderWhenAsked) {
  const fs::path documents = melo_test::TestHome() / "Documents";
  // The folder is removed after SetUp has run, so only the path builder called below can have made
  // it again. It makes the folder alone, not the file named in the path.
  fs::remove_all(documents);
  TCHAR out[kFolderPathUnits];
  File_DocumentsPath(out, u"named.qtl");
  EXPECT_TRUE(fs::is_directory(documents / "Melograver"));
  EXPECT_FALSE(fs::exists(documents / "Melograver/named.qtl"));
}

TEST_F(FoldersTest, SplitPath) {
  struct Case {
    std::u16string path, folder, base, extension;
  };
  // The folder keeps its last slash and the extension keeps its dot, so the three parts joined
  // give the path back. Only the last dot of the leaf counts: "name.tar.gz" splits into "name.tar"
  // and ".gz", the dot in "my.folder" is ignored, and ".hidden" is all extension.
  const Case cases[] = {
      {u"/a/b/song.qtl", u"/a/b/", u"song", u".qtl"},
      {u"/a/my.folder/leaf", u"/a/my.folder/", u"leaf", u""},
      {u"name.tar.gz", u"", u"name.tar", u".gz"},
      {u"/a/b/", u"/a/b/", u"", u""},
      {u".hidden", u"", u"", u".hidden"},
      {u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    // Starts non-empty, so that an empty drive afterwards shows the function wrote to it.
    TCHAR drive[4] = u"x";
    TCHAR folder[kFolderPathUnits];
    TCHAR base[kSplitBaseUnits];
    TCHAR extension[kFolderPathUnits];
    Str_SplitPath(c.path.c_str(), drive, folder, base, extension);
    EXPECT_EQ(std::u16string(drive), u"");
    EXPECT_EQ(std::u16string(folder), c.folder) << Narrow(c.path);
    EXPECT_EQ(std::u16string(base), c.base) << Narrow(c.path);
    EXPECT_EQ(std::u16string(extension), c.extension) << Narrow(c.path);
  }
  // A leaf longer than 255 units is cut; null outputs are allowed.
  const std::u16string longLeaf = u"/f/" + std::u16string(300, u'z') + u".e";
  // The base is 300 units long here and 255 come back, so the buffer needs at least 256 with the
  // terminator.
  TCHAR base[kSplitBaseUnits];
  Str_SplitPath(longLeaf.c_str(), nullptr, nullptr, base, nullptr);
  EXPECT_EQ(std::u16string(base).size(), 255u);
}

TEST_F(FoldersTest, ListingSkipsDotNamesKeepsPercentAndStartsAgainAfterTheEnd) {
  const fs::path folder = melo_test::TestHome() / "listing";
  EmptyOut(folder);
  Touch(folder / "100% sure.txt");
  Touch(folder / ".hidden");
  fs::create_directory(folder / "sub");
  const std::u16string path = Wide(folder.string());

  for (int pass = 0; pass < 2; ++pass) {
    // The iterator must be null to begin a listing. The function keeps its position in it between
    // calls and sets it back to null when it returns false at the end.
    FolderIterator iterator = nullptr;
    // A set, because the order in which a directory yields its entries is not fixed.
    std::set<std::string> seen;
    TCHAR name[kFolderPathUnits];
    bool isFolder = false;
    while (File_NextFolderEntry(path.c_str(), &iterator, name, &isFolder)) {
      seen.insert(Narrow(name) + (isFolder ? "/" : ""));
    }
    EXPECT_EQ(iterator, nullptr);
    EXPECT_EQ(seen, (std::set<std::string>{"100% sure.txt", "sub/"})) << "pass " << pass;
  }
  FolderIterator iterator = nullptr;
  TCHAR name[kFolderPathUnits];
  // A folder that can't be opened ends the listing at once and leaves the iterator null. The
  // folder flag may be null when the caller doesn't need it.
  EXPECT_FALSE(File_NextFolderEntry(u"/no/such/folder", &iterator, name, nullptr));
  EXPECT_EQ(iterator, nullptr);
}

// A folder made with mkdtemp from a pattern of exactly the given length.
std::string MakeFolderOfLength(size_t units) {
  // "/tmp/" and the six X that mkdtemp requires take 11 units, and 'm' fills the rest: 11 gives no
  // filler, 20 gives nine. A length below 11 would wrap around in the unsigned subtraction.
  std::string pattern = "/tmp/" + std::string(units - 11, 'm') + "XXXXXX";
  EXPECT_EQ(pattern.size(), units);
  // mkdtemp replaces the X characters in place, so the pattern keeps its length and becomes the
  // name of the new folder. The caller has to remove it.
  char* made = mkdtemp(pattern.data());
  EXPECT_NE(made, nullptr);
  Touch(fs::path(pattern) / "inside");
  return pattern;
}

// Each limit is tested from both sides: deleting a tree refuses 11 units and accepts 12, emptying
// a folder refuses 19 and accepts 20. The file "inside" shows whether anything was touched.
TEST_F(FoldersTest, DeletersRefuseShortAndWildcardPaths) {
  const std::string eleven = MakeFolderOfLength(11);
  File_DeleteTree(Wide(eleven).c_str());
  EXPECT_TRUE(fs::exists(eleven + "/inside"));
  fs::remove_all(eleven);

  const std::string twelve = MakeFolderOfLength(12);
  EXPECT_EQ(File_DeleteTree(Wide(twelve).c_str()), 0);
  EXPECT_FALSE(fs::exists(twelve));

  const std::string nineteen = MakeFolderOfLength(19);
  File_EmptyFolder(Wide(nineteen).c_str());
  EXPECT_TRUE(fs::exists(nineteen + "/inside"));
  fs::remove_all(nineteen);

  const std::string twenty = MakeFolderOfLength(20);
  EXPECT_EQ(File_EmptyFolder(Wide(twenty).c_str()), 0);
  EXPECT_FALSE(fs::exists(twenty + "/inside"));
  EXPECT_TRUE(fs::is_directory(twenty));
  fs::remove_all(twenty);

  const std::string wildcardTarget = Home() + "/wild";
  fs::create_directories(wildcardTarget);
  // A refusal returns 0, as a successful deletion does, so the result alone can't tell them apart.
  // The wildcard path has 24 units, beyond both length limits, so its length is no reason to
  // refuse it. The cast gives the list's elements one common type.
  for (const TCHAR* refused : {static_cast<const TCHAR*>(nullptr), u"", u"*/anything/at/all/here/x"}) {
    EXPECT_EQ(File_DeleteTree(refused), 0);
    EXPECT_EQ(File_EmptyFolder(refused), 0);
  }
  EXPECT_TRUE(fs::is_directory(wildcardTarget));
}

// Names holding shell characters are deleted as they stand, and nothing in them is run.
TEST_F(FoldersTest, DeletionTakesNamesLiterally) {
  const fs::path base = melo_test::TestHome() / "deleting";
  EmptyOut(base);
  // A single path component, since it holds no slash. An expanded '*' could take "sibling" along,
  // which is why that file must survive.
  const fs::path odd = base / "a b \"q\" \\ $(touch pwned) ; `touch pwned2` 'x' *";
  fs::create_directories(odd / "inner");
  Touch(odd / "inner" / "file");
  Touch(base / "sibling");
  File_DeleteTree(Wide(odd.string()).c_str());
  EXPECT_FALSE(fs::exists(odd));
  EXPECT_TRUE(fs::exists(base / "sibling"));
  // A relative name, because a command run by a shell would create its file in the working
  // directory of the process.
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(base / "pwned"));

  const fs::path folder = base / "Transfers & more";
  fs::create_directories(folder / "sub folder");
  Touch(folder / "sub folder" / "f");
  Touch(folder / "score 1.xml");
  Touch(folder / ".keep");
  // Emptying removes subfolders with their contents but keeps the folder itself and the entry
  // whose name starts with a dot.
  File_EmptyFolder(Wide(folder.string()).c_str());
  EXPECT_EQ(TreeBelow(folder), (std::set<std::string>{".keep"}));
}

// "0001" holds nothing but data files and disappears whole. "00ab" loses Data0002 but stays
// because of "Other", and "00ff" stays because it is a file, although its name fits the pattern.
TEST_F(FoldersTest, PurgeDataFoldersRemovesNumberedWorkingFolders) {
  const fs::path base = melo_test::TestHome() / "purge";
  EmptyOut(base);
  fs::create_directories(base / "0001");
  Touch(base / "0001/Data0000");
  Touch(base / "0001/Data001f");
  fs::create_directories(base / "00ab");
  Touch(base / "00ab/Data0002");
  Touch(base / "00ab/Other");
  Touch(base / "00ff");  // a file, not a folder
  File_PurgeDataFolders(Wide(base.string() + "/").c_str());
  EXPECT_EQ(TreeBelow(base), (std::set<std::string>{"00ab/", "00ab/Other", "00ff"}));
}

TEST_F(FoldersTest, NotationApplicationComesFromTheSetting) {
  Reg_ResetForTests();
  // Start from no stored setting, whatever tests ran before in this process.
  std::error_code ignored;
  fs::remove_all(Reg_DomainFolder(kRegApplicationDomain), ignored);
  const fs::path bin = melo_test::TestHome() / "bin";
  fs::create_directories(bin);
  const fs::path program = bin / "velmorin";
  Touch(program);
  fs::permissions(program, fs::perms::owner_all);
  // Copied into a string, because the pointer from getenv may no longer be valid once setenv
  // changes the variable.
  const std::string oldPath = getenv("PATH") != nullptr ? getenv("PATH") : "";
  // Replaces the whole search path, so programs installed on the machine can't affect the result.
  // The missing first folder makes the search go on to the second.
  setenv("PATH", ("/nonexistent:" + bin.string()).c_str(), 1);

  EXPECT_FALSE(Vel_Init()) << "not configured";
  // The version is filled in even though initialisation reports that no application was found.
  EXPECT_EQ(g_Velmorin.transferFormatVersion, 5);
  EXPECT_EQ(std::u16string(g_Velmorin.applicationPath), u"");

  // A bare name is looked up along PATH, and the arguments after it are left out of the stored
  // path: "velmorin %f" becomes the full path of bin/velmorin.
  ASSERT_TRUE(Reg_SetString(1, kRegExternalNotationApplication, u"velmorin %f", 1));
  EXPECT_TRUE(Vel_FindApplication());
  EXPECT_EQ(Narrow(g_Velmorin.applicationPath), program.string());

  ASSERT_TRUE(
      Reg_SetString(1, kRegExternalNotationApplication, Wide(program.string() + " --open %f").c_str(), 1));
  EXPECT_TRUE(Vel_FindApplication());

  // Comes after successful searches on purpose: a failed one must clear the path and the flag they
  // left behind.
  ASSERT_TRUE(Reg_SetString(1, kRegExternalNotationApplication, u"no-such-velmorin %f", 1));
  EXPECT_FALSE(Vel_FindApplication());
  EXPECT_FALSE(g_Velmorin.found);
  EXPECT_EQ(std::u16string(g_Velmorin.applicationPath), u"");

  // The setting and PATH belong to the whole process, so both are put back for the tests that run
  // later.
  Reg_SetString(1, kRegExternalNotationApplication, u"", 1);
  setenv("PATH", oldPath.c_str(), 1);
  Reg_ResetForTests();
}

}  // namespace
