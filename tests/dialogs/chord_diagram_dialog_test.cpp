// The chord sheet: the diagram's click test and drawing, and the sheet on a chord item placed on
// the fixture score: what its pop-ups, check boxes and diagram clicks write into the item, and
// what the score's MusicXML export makes of it.
#include "dialogs/chord_diagram_dialog.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "export/musicxml_export.h"
#include "host/cairo_draw.h"
#include "platform/drawing/drawing.h"
#include "platform/hooks.h"
#include "score/commands/score_create_commands.h"
#include "score/commands/score_editor.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score_dialog_fixture.h"

namespace {

using namespace dialogs_test;  // NOLINT(google-build-using-namespace)
using ChordSheetTest = ScoreEditorDialogTest;
using Frame = std::array<uint8_t, kGuitarFrameBytes>;

// The view's layout: one unit u = 144 x 13 / 6 / 16 = 19.5 pixels; string i stands at x = u(i + 1)
// and owns the column half a unit either side; the row above the nut runs from y = 0.75u to
// 1.75u, fret space f from (f + 0.75)u to (f + 1.75)u.
void MeasureView() {
  const uint8_t frame[kGuitarFrameBytes] = {};
  Gdi_SetCurrentContext(nullptr);
  DrawChordDiagram(0, 0, kChordDiagramHeightPx, kChordDiagramWidthPx, frame, true);
}

TEST_F(ChordSheetTest, ClicksSetTheStringUnderThePointer) {
  MeasureView();
  struct Case {
    const char* what;
    int x, y;
    Frame before, after;
  };
  const Case cases[] = {
      {"an open string's nut row mutes it", 20, 25, {0, 0, 0, 0, 0, 0, 0}, {0, 7, 0, 0, 0, 0, 0}},
      {"a muted string's nut row opens it", 20, 25, {0, 7, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
      {"a held string's nut row mutes it", 118, 16, {2, 0, 0, 0, 0, 0, 3}, {2, 0, 0, 0, 0, 0, 7}},
      {"first fret space of the third string", 59, 40, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0}},
      {"fifth fret space", 79, 120, {0, 0, 0, 0, 7, 0, 0}, {0, 0, 0, 0, 5, 0, 0}},
      {"below the fifth fret", 98, 133, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
      {"above the nut row", 59, 12, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
      {"left of the grid", 6, 40, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
      {"right of the grid", 130, 40, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Frame frame = c.before;
    EXPECT_EQ(ChordDiagramClick(c.x, c.y, frame.data()), c.before != c.after) << c.what;
    EXPECT_EQ(frame, c.after) << c.what;
  }
}

// The grid drawn into a picture: fingers, open and muted strings, the base fret's label beside
// the first fret, and the greyed grid without its background when the diagram is off.
TEST_F(ChordSheetTest, TheDiagramDrawsTheFrame) {
  const auto draw = [](const Frame& frame, bool enabled) {
    auto image = std::make_unique<host::draw::ImageTarget>(kChordDiagramWidthPx, kChordDiagramHeightPx);
    Gdi_SetCurrentContext(&image->context());
    DrawChordDiagram(0, 0, kChordDiagramHeightPx, kChordDiagramWidthPx, frame.data(), enabled);
    Gdi_SetCurrentContext(nullptr);
    return image;
  };
  const auto inked = [](host::draw::ImageTarget& image, int x, int y) {
    return image.Pixel(x, y) != 0xFFFFFFFFu;
  };
  // Strings: muted, held at fret 2, open, held at fret 5.
  auto image = draw({0, 7, 2, 0, 5, 0, 0}, true);
  EXPECT_TRUE(inked(*image, 22, 16)) << "the cross's middle";
  EXPECT_FALSE(inked(*image, 61, 16)) << "the open ring's middle";
  EXPECT_GT(image->CountInk(50, 6, 24, 20), 10) << "the open ring";
  EXPECT_TRUE(inked(*image, 46, 61)) << "the finger in fret space 2";
  EXPECT_TRUE(inked(*image, 85, 119)) << "the finger in fret space 5";
  EXPECT_FALSE(inked(*image, 66, 61)) << "no finger on the open string";
  EXPECT_EQ(image->Pixel(70, 32), 0xFF000000u) << "the nut in black";
  EXPECT_EQ(image->CountInk(128, 36, 52, 24), 0) << "no base fret label";
  image = draw({3, 0, 0, 0, 0, 0, 6}, true);
  EXPECT_GT(image->CountInk(128, 36, 52, 24), 20) << "the label 3fr";
  EXPECT_TRUE(inked(*image, 124, 139)) << "a stored 6th fret below the grid's last line";
  image = draw({3, 0, 0, 0, 0, 0, 0}, false);
  EXPECT_EQ(image->Pixel(70, 32), 0xFFD8D8D8u) << "the nut in light grey";
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string ExportedMusicXml() {
  const std::filesystem::path path = melo_test::TestHome() / "chord.xml";
  const std::string full = path.string();
  const std::u16string name(full.begin(), full.end());
  EXPECT_TRUE(ExportMusicXml(name.c_str()));
  return ReadAll(path);
}

constexpr uint8_t kChordItem = 0x77;

// A chord symbol placed on the caret note opens on its item; OK writes the root, type, bass, the
// diagram's flag, base fret and clicked strings into the staff, and the export writes them as a
// harmony with its frame. Cancel writes nothing; the bass follows a new root.
TEST_F(ChordSheetTest, OkWritesTheChordIntoTheItem) {
  score_test::CaretOn(3);
  CreateChordSymbol();
  ASSERT_FALSE(FirstObject(1, kChordItem).empty());
  // D minor seventh over A; the diagram on at base fret 3, the lowest string muted (its nut
  // row), the next held in fret space 1.
  Answer({"key=D type=m7 bass=A showChordDiagram=on fretScroll=3 diagram=20,25 diagram=40,44 ok"});
  OpenChordDiagramDialog();
  EXPECT_EQ(Last().response, kDialogAccepted);
  EXPECT_EQ(Last().refusal, "");
  std::vector<uint8_t> item = FirstObject(1, kChordItem);
  ASSERT_FALSE(item.empty());
  EXPECT_TRUE(ChordText_ShowsSymbol(item.data()));
  EXPECT_TRUE(ChordText_ShowsDiagram(item.data()));
  EXPECT_EQ(ChordText_GetRoot(item.data()), 3);
  EXPECT_EQ(ChordText_GetType(item.data()), 18);
  EXPECT_EQ(ChordText_GetBass(item.data()), 13);
  Frame frame{};
  ASSERT_TRUE(ChordText_GetFrets(item.data(), frame.data()));
  EXPECT_EQ(frame, (Frame{3, 7, 1, 0, 0, 0, 0}));
  EXPECT_EQ(Staff(2), StaffOf(kScoreStaff));  // the other staff untouched
  score_test::ExpectStreamsWalk("chord");

  const std::string xml = ExportedMusicXml();
  EXPECT_NE(xml.find("<root-step>D</root-step>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<kind>minor-seventh</kind>"), std::string::npos);
  EXPECT_NE(xml.find("<bass-step>A</bass-step>"), std::string::npos);
  EXPECT_NE(xml.find("<first-fret>3</first-fret>"), std::string::npos);
  EXPECT_NE(xml.find("<string>5</string>\r\n      <fret>3</fret>"), std::string::npos);
  EXPECT_EQ(xml.find("<string>6</string>"), std::string::npos);  // muted

  // Opened again on the stored chord: a new root moves the bass with it; Cancel writes nothing.
  Answer({"key=G cancel"});
  OpenChordDiagramDialog();
  EXPECT_EQ(Shown("key"), "10");
  EXPECT_EQ(Shown("bass"), "10");
  EXPECT_EQ(Shown("fretScroll"), "3");
  Frame shown{};
  std::copy(std::begin(g_ChordGuitarFrame), std::end(g_ChordGuitarFrame), shown.begin());
  EXPECT_EQ(shown, frame) << "the view's frame";
  EXPECT_EQ(FirstObject(1, kChordItem), item);
  // The symbol off: its pop-ups are disabled and the item keeps its indices but shows no symbol.
  Answer({"showChordSymbol=off showChordDiagram=off ok"});
  OpenChordDiagramDialog();
  for (const char* field : {"key", "type", "bass", "fretScroll"})
    EXPECT_FALSE(Last().form.Find(field)->enabled) << field;
  item = FirstObject(1, kChordItem);
  EXPECT_FALSE(ChordText_ShowsSymbol(item.data()));
  EXPECT_FALSE(ChordText_ShowsDiagram(item.data()));
  EXPECT_EQ(ChordText_GetRoot(item.data()), 3);
  EXPECT_EQ(ExportedMusicXml().find("<harmony>"), std::string::npos);
  // A disabled pop-up cannot be set.
  Answer({"key=E ok"});
  OpenChordDiagramDialog();
  EXPECT_NE(Last().refusal, "");
}

// A chord item not yet placed (placement armed, no caret) is new: its sheet offers no Cancel.
TEST_F(ChordSheetTest, ANewItemsSheetHasNoCancel) {
  const auto buttons = [] {
    std::vector<std::string> names;
    for (const host::ui::DialogButton& button : Last().form.buttons) names.push_back(button.name);
    return names;
  };
  CreateChordSymbol();
  ASSERT_TRUE(ScoreNewItemFlag());
  Answer({"close"});
  OpenChordDiagramDialog();
  EXPECT_EQ(buttons(), std::vector<std::string>{"ok"});
  score_test::CaretOn(3);
  Answer({"cancel"});
  OpenChordDiagramDialog();
  EXPECT_EQ(buttons(), (std::vector<std::string>{"cancel", "ok"}));
}

// A chord symbol placed on the caret note goes in through its sheet, opened by the placing as the
// application opens it: the sheet offers no Cancel; closing it places nothing and leaves the caret
// on its note, the staff as it was; OK places the chord with the sheet's choices.
TEST_F(ChordSheetTest, APlacedChordsSheetStoresItOrPlacesNothing) {
  g_Hooks.openScoreObjectDialog = [](int32_t which) { return which == 1 ? OpenChordDiagramDialog() : -1; };
  score_test::CaretOn(3);
  const std::vector<std::vector<uint8_t>> before = Staves();
  Answer({"close"});
  CreateChordSymbol();
  ASSERT_EQ(Last().form.name, "ChordDiagramDialog");
  std::vector<std::string> buttons;
  for (const host::ui::DialogButton& button : Last().form.buttons) buttons.push_back(button.name);
  EXPECT_EQ(buttons, std::vector<std::string>{"ok"});
  EXPECT_EQ(Last().response, kDialogCancelled);
  EXPECT_EQ(Staves(), before) << "the closed sheet left its chord";
  EXPECT_EQ(g_ScoreCaretState.caret, 3);
  EXPECT_FALSE(ScoreNewItemFlag()) << "the caret's own object is the edited one again";

  Answer({"key=D type=m7 ok"});
  CreateChordSymbol();
  EXPECT_EQ(Last().response, kDialogAccepted);
  const std::vector<uint8_t> item = FirstObject(1, kChordItem);
  ASSERT_FALSE(item.empty()) << "OK placed no chord";
  EXPECT_TRUE(ChordText_ShowsSymbol(item.data()));
  EXPECT_EQ(ChordText_GetRoot(item.data()), 3);
  EXPECT_EQ(ChordText_GetType(item.data()), 18);
  EXPECT_EQ(Staves()[0].size(), before[0].size() + item.size()) << "one chord item, once";
  EXPECT_FALSE(ScoreNewItemFlag());
}

}  // namespace
