// What the running program's flavour decides, observed through the engine as a user of it sees
// it: how many tracks the song takes before it refuses one, where the shared folder lies, which
// preferences domain a setting is written into, and the creator that a saved project names.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "host/ui.h"
#include "platform/files/folders.h"
#include "platform/files/preferences.h"
#include "platform/text/text.h"
#include "song/project_file.h"
#include "song/song_globals.h"
#include "song/track_table.h"

namespace flavour_test {

struct ProgramFacts {
  uint32_t tracksHeld = 0;
  std::string sharedFolder;  // below $XDG_DATA_HOME
  std::string preferencesDomain;
  std::string projectCreator;

  bool operator==(const ProgramFacts&) const = default;
};

inline void PrintTo(const ProgramFacts& facts, std::ostream* out) {
  *out << "{" << facts.tracksHeld << " tracks, shared folder \"" << facts.sharedFolder << "\", domain \""
       << facts.preferencesDomain << "\", creator \"" << facts.projectCreator << "\"}";
}

inline const ProgramFacts kApplicationFacts{33, "Quillmere/Quillmere Shared", "melograver",
                                            "Quillmere Melograver"};
inline const ProgramFacts kWorkerFacts{384, "Farrowdun/Farrowdun Shared", "veyra-zuriva", "Farrowdun"};

// Starts the folders and the song as a program does, observes the facts, and leaves the folders,
// the settings, the song and the alerts reset.
inline ProgramFacts ObserveProgram() {
  namespace fs = std::filesystem;
  ProgramFacts facts;
  File_ResetFolderPathsForTests();
  File_InitFolderPaths();
  File_CreateSharedFolders(false);

  TCHAR shared[kFolderPathUnits];
  File_SharedPath(shared, nullptr);
  facts.sharedFolder =
      fs::path(Str_Utf16ToUtf8(shared)).lexically_relative(melo_test::TestHome() / ".local/share").string();

  for (const std::string_view domain : {kRegApplicationDomain, kRegWorkerDomain}) {
    fs::remove(fs::path(Reg_DomainFolder(domain)) / kRegFileName);
  }
  Reg_ResetForTests();
  EXPECT_TRUE(Reg_SetInt(1, u"TL Flavour Probe", 7, 1));
  for (const std::string_view domain : {kRegApplicationDomain, kRegWorkerDomain}) {
    const fs::path file = fs::path(Reg_DomainFolder(domain)) / kRegFileName;
    if (fs::exists(file)) facts.preferencesDomain += std::string(domain);
    fs::remove(file);
  }
  Reg_ResetForTests();

  TLResetSongForTests();
  while (g_TLTrackCount <= kTLTrackCapacity &&
         TLAddTrack(g_TLTrackCount, 1, 1, 1, 0, 0, -1) != kTLTrackRefused) {
  }
  facts.tracksHeld = g_TLTrackCount;
  TLResetSongForTests();
  EXPECT_EQ(TLAddTrack(0, 1, 1, 1, 0, 0, -1), 0u);
  const fs::path project = melo_test::TestHome() / "flavour.qtl";
  EXPECT_TRUE(TLSaveProject(Str_Utf8ToUtf16(project.string()).c_str(), true, false, false, -1));
  std::ifstream in(project, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The creator follows the 11 bytes of "QTLProject" and its terminator.
  if (bytes.size() > 11) facts.projectCreator = std::string(bytes.data() + 11);
  fs::remove(project);
  TLResetSongForTests();

  host::ui::UI_ResetForTests();
  File_ResetFolderPathsForTests();
  return facts;
}

}  // namespace flavour_test
