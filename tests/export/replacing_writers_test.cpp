// Every writer of a whole file (scores, MusicXML, MIDI, projects, preferences) replaces its target
// through a fresh temporary: a link planted at the name older versions used for their temporary
// is never followed, the file it points at keeps its bytes and the target ends as a plain file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "audio/smf_writer.h"
#include "common/score_fixture.h"
#include "common/test_support.h"
#include "common/written_files.h"
#include "export/musicxml_export.h"
#include "host/preference_files.h"
#include "host/ui.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "score/files/score_file.h"
#include "song/project_file.h"

namespace {

namespace fs = std::filesystem;

// Runs each writer against a folder prepared with an older target and a symbolic link at the
// target's name plus ".tmp", then checks what is left. ReadAll supplies the bytes for comparing
// the linked file and the target; a file that cannot be opened reads as empty.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Writer {
  const char* name;
  const char* leaf;
  // Takes the full UTF-16 target path and returns true on success, which hides the writers'
  // differing signatures and status types.
  std::function<bool(const std::u16string&)> write;
};

TEST(ReplacingWriters, NoWriterFollowsALinkBesideItsTarget) {
  melo_test::ResetEngine();
  host::ui::UI_ResetForTests();
  File_InitFolderPaths();
  // The MusicXML and project writers are given no content, only a path and flags, so a score has
  // to be open first.
  score_test::ScoreFixture().Staff(u"Flute", "clef:treble q:16 | / //").Apply();
  const uint8_t scoreBytes[] = {'s', 'c', 'o', 'r', 'e'};
  const std::vector<Writer> writers = {
      {"score file", "song.opt",
       [&](const std::u16string& path) {
         return WriteFileReplacing(path.c_str(), scoreBytes, sizeof scoreBytes);
       }},
      {"MusicXML", "song.xml", [](const std::u16string& path) { return ExportMusicXml(path.c_str()); }},
      {"MIDI file", "song.mid",
       [](const std::u16string& path) {
         return SmfWriteFileBytes(path.c_str(), {'M', 'T', 'h', 'd'}) == SmfWriteStatus::kOk;
       }},
      {"project", "song.qtl",
       [](const std::u16string& path) { return TLSaveProject(path.c_str(), true, false, false, -1); }},
      {"preferences", "Preferences",
       [](const std::u16string& path) {
         return host::WritePreferenceFile(Str_Utf16ToUtf8(path), {{"Paper.", "A4"}});
       }},
  };
  const fs::path folder = melo_test::TestHome() / "replacing-writers";
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.name);
    // Clears what an earlier run left; create_symlink throws if its name is already taken.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path victim = folder / "victim.txt";
    const fs::path target = folder / writer.leaf;
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // writer runs.
    std::ofstream(victim) << "someone else's";
    std::ofstream(target) << "older";
    fs::create_symlink(victim, target.string() + ".tmp");

    ASSERT_TRUE(writer.write(Str_Utf8ToUtf16(target.string())));
    EXPECT_EQ(ReadAll(victim), "someone else's");
    // symlink_status looks at the entry itself; plain status would follow a link to victim.txt and
    // still report a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    EXPECT_NE(ReadAll(target), "older");
    // The link must also survive, so deleting it first and reusing its name fails here.
    EXPECT_TRUE(fs::is_symlink(target.string() + ".tmp"));
    EXPECT_TRUE(melo_test::TemporariesIn(folder).empty());
  }
  melo_test::ResetEngine();
}

}  // namespace
