// mido, an independent reader, parses the exported fixture scores; tests/export/score_midi_mido.py
// holds the note, tempo and program events each must have.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/score_fixture.h"
#include "common/test_support.h"
#include "export/score_midi_export.h"
#include "export/score_midi_test_support.h"
#include "platform/files/folders.h"

namespace {

using namespace score_midi_test;
using score_test::ScoreFixture;

// Exports whichever score the last Apply() left in the document, so each call must follow its own
// fixture. The path is widened one byte to one UTF-16 unit, which holds for ASCII paths.
void Write(const std::filesystem::path& folder, const char* name) {
  ScoreMidiOptions options;
  options.optimise = false;
  options.reverbOn = false;
  const std::string path = (folder / name).string();
  const std::u16string wide(path.begin(), path.end());
  ASSERT_TRUE(ExportScoreMidiWith(options, wide.c_str(), nullptr, nullptr, nullptr, false, nullptr)) << name;
}

TEST(ScoreMidiMido, FixturesReadBackWithTheExpectedEvents) {
  File_InitFolderPaths();  // the instrument list is read from the resources folder
  const std::filesystem::path folder = melo_test::TestHome() / "mido";
  std::filesystem::create_directories(folder);
  // In 1/4 time one quarter fills a bar, so each "q:" below is a whole bar and the repeat signs
  // fall on bar lines.
  const std::string bar = "clef:treble time:1/4 ";
  ScoreFixture().Staff(u"Flute", bar + Tempo(u"\x04 = 120") + " |: q:12 :|: q:14 :| |]").Apply();
  Write(folder, "repeats.mid");
  ScoreFixture()
      .Staff(u"Flute", bar + "|: q:12 | " + Ending(u"1.", 1) + " q:14 :| " + Ending(u"2.", 1) + " q:15 |]")
      .Apply();
  Write(folder, "endings.mid");
  // Read as notation, the jumps give 12, 14, 15, then back to the segno for 14 and on to the coda
  // for 16. The tempo change lies on the bar that the second pass leaves out.
  ScoreFixture()
      .Staff(u"Violin", bar + Tempo(u"\x04 = 80") + " q:12 | " + Segno() + " q:14 | " + Coda(u"To Coda") +
                            " " + Tempo(u"Più mosso") + " q:15 | " + Segno(u"D.S. al Coda") + " | " +
                            Coda(u"Coda") + " q:16 |]")
      .Apply();
  Write(folder, "segno.mid");
  ScoreFixture()
      .Staff(u"Flute", bar + "q:12 | q:12 " + Expression(u"pizz.") + " |]")
      .Staff(u"Violin", bar + "q:12 |]")
      .Staff(u"Drums", "clef:perc time:1/4 q:12 | q:12 |]", 1)
      .Apply();
  Write(folder, "ensemble.mid");

  const std::string command =
      "/usr/bin/python3 " MELO_SOURCE_DIR "/tests/export/score_midi_mido.py " + folder.string();
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  // The output is read to its end before pclose, so the script cannot block on a full pipe, and a
  // failure can show all of it.
  std::string output;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) output += line;
  const int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << output << "(python3-mido is needed; scripts/setup.sh installs it)";
  // The summary is checked as well as the exit status, because it also proves how many fixtures
  // were compared. The 4 must change with the number of Write calls above.
  EXPECT_NE(output.find("checked 4 fixtures, 0 differences"), std::string::npos) << output;
}

}  // namespace
