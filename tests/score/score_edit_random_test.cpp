// A seeded run of 1,000 random edits through the staff stream editor on a three-staff score of
// two pages: after every edit every stream still walks; every 50th edit is undone and redone
// and must give back the bytes before and after it (as the score file stores them); the edited score exports
// to MusicXML that the MusicXML 2.0 DTD accepts.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "editor_test_base.h"
#include "export/musicxml_export.h"
#include "score/files/score_undo.h"

namespace score_test {
namespace {

namespace fs = std::filesystem;

using AllStreams = std::array<std::vector<uint8_t>, kScoreStreamCount>;

AllStreams Snapshot() {
  AllStreams all;
  for (int s = 0; s < kScoreStreamCount; ++s) all[static_cast<size_t>(s)] = StreamBytes(s);
  return all;
}

// The streams as the score file keeps them: the undo ring stores the score as a file, whose
// text coordinates are halved, so an odd offset comes back rounded up to the next even one.
AllStreams AsStored(AllStreams all) {
  for (std::vector<uint8_t>& stream : all) {
    ForEachScoreObject(stream.data(), stream.size(), g_ScoreStreamVersion, 0,
                       [&](size_t at, const uint8_t* o, int n) {
                         if ((o[0] & 7) != 7) return true;
                         HalveTextCoordinates(stream.data() + at, n, g_ScoreStreamVersion);
                         DoubleTextCoordinates(stream.data() + at, n, g_ScoreStreamVersion);
                         return true;
                       });
  }
  return all;
}

fs::path DtdPath() {
  return fs::path(MELO_SOURCE_DIR).parent_path() / "shared" / "musicxml-2.0" / "partwise.dtd";
}

// A random object of the kinds a user writes: chords and rests of several values and voices,
// clefs, key and time signatures, bar lines, bar rests, symbols and texts (non-ASCII and emoji).
std::string RandomWord(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const char* const kFixed[] = {
      "r:q",    "r:e",   "r:h",      "clef:bass", "clef:treble", "clef:alto",   "key:+2",
      "key:-3", "key:0", "time:3/4", "time:4/4",  "|",           "R:2",         "tie",
      "slur",   "pedal", "trill",    "lyric:la",  "text:a_b",    "placeholder", "/"};
  if (pick(2) == 0) {
    std::string chord(1, "qehws"[pick(5)]);
    chord += ":";
    const int heads = 1 + pick(3);
    for (int h = 0; h < heads; ++h) chord += (h ? "," : "") + std::to_string(6 + pick(20));
    if (pick(3) == 0) chord += ":v1";
    return chord;
  }
  return kFixed[pick(static_cast<int>(std::size(kFixed)))];
}

class ScoreEditRandomTest : public EditorTest {};

TEST_F(ScoreEditRandomTest, ThousandSeededEditsKeepEveryStreamWalkingUndoableAndExportable) {
  g_RewriteNotes = true;  // clef and key edits rewrite notes, chords get their stems
  const std::string one =
      "clef:treble key:+1 time:4/4 q:14 q:16 e:18 e:20 q:22 | h:16 r:h | / "
      "q:12 r:q q:14 lyric:la q:16 | w:18 | / // q:20 r:h. | / //";
  const std::string two =
      "clef:bass key:+1 time:4/4 h:10,14 h:12 | q:8 q:10 q:12 q:14 | / "
      "R:1 | w:10 | / // w:12 | / //";
  const std::string three =
      "clef:treble key:+1 time:4/4 R:1 | q:20 text:dolce q:21 h:22 | / "
      "q:18 q:17 h:16 | r:w | / // R:1 | / //";
  Apply(ScoreFixture().Staff(u"Flute", one).Staff(u"Cello", two).Staff(u"Oboe", three));
  ResetScoreUndo();
  std::mt19937 rng(20261214);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  int written = 0, deleted = 0, undone = 0;
  for (int edit = 1; edit <= 1000; ++edit) {
    LayOutPage();
    std::vector<int> items;
    for (int i = 0; i < g_ScorePageBoxes.count; ++i) {
      const ObjectBox& b = g_ScorePageBoxes.boxes[i];
      const uint8_t first = g_ScoreDocument.staves[b.staffSlot].bytes[b.offset];
      if (b.staffSlot >= 1 && first != LayoutMarkPageStart && first != LayoutMarkStaffEnd) items.push_back(i);
    }
    ASSERT_FALSE(items.empty()) << "edit " << edit;
    const int item = items[static_cast<size_t>(pick(static_cast<int>(items.size())))];
    const int op = pick(10);
    const std::string word = RandomWord(rng);
    const std::string context = "edit " + std::to_string(edit) + " op " + std::to_string(op) + " item " +
                                std::to_string(item) + " " + word;
    const bool checkUndo = edit % 50 == 0;
    const AllStreams before = checkUndo ? Snapshot() : AllStreams();
    if (op < 2 && g_ScorePageBoxes.boxes[item].staffRow >= 0) {
      // Placed by the pointer on the item's row, as a click between notes places it.
      g_ScoreHover.item = -1;
      g_ScoreEditor.caretLine = g_ScorePageBoxes.boxes[item].staffRow;
      g_ScoreEditor.pointerX = kRowLeft - 50 + pick(12 * kObjectStep);
      g_ScoreEditor.pointerY = kRowTop;
      if (LoadCaretObject(false)) {
        PutInEditBuffer(ObjectOf(word));
        CommitEditedObject(false, pick(2) == 0, true, pick(2) == 0, false);
      }
      ++written;
    } else if (op < 5) {
      InsertAfter(item, ObjectOf(word));
      ++written;
    } else if (op < 7) {
      ReplaceAt(item, ObjectOf(word));
      ++written;
    } else {
      DeleteAt(item);
      ++deleted;
    }
    ExpectStreamsWalk(context);
    ASSERT_FALSE(HasFailure()) << context;
    if (checkUndo) {
      const AllStreams after = Snapshot();
      if (after == before) continue;  // a refused edit takes no undo step
      ASSERT_TRUE(UndoScoreEdit()) << context;
      EXPECT_TRUE(Snapshot() == AsStored(before)) << context << ": undo";
      ASSERT_TRUE(RedoScoreEdit()) << context;
      EXPECT_TRUE(Snapshot() == AsStored(after)) << context << ": redo";
      ++undone;
      ASSERT_FALSE(HasFailure()) << context;
    }
  }
  EXPECT_GT(written, 500);
  EXPECT_GT(deleted, 200);
  EXPECT_GE(undone, 15);
  EXPECT_EQ(g_ScoreSaved, 0);

  const fs::path xml = File("edited.xml");
  const std::string path = xml.string();
  ASSERT_TRUE(ExportMusicXml(std::u16string(path.begin(), path.end()).c_str()));
  if (!fs::exists(DtdPath())) GTEST_SKIP() << "MusicXML 2.0 DTD not found at " << DtdPath();
  if (std::system("command -v xmllint > /dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
  const std::string command = "xmllint --noout --nonet --dtdvalid '" + DtdPath().string() + "' '" + path +
                              "' > '" + File("xmllint.log").string() + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0)
      << ReadBytes(File("xmllint.log")).size() << " bytes of xmllint output";
}

}  // namespace
}  // namespace score_test
