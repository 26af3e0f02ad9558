// The text sheet: the style maps, a stored text as edited (marks, tokens) and as stored again,
// the MIDI effect line of each style, and what OK hands the score editor.
#include "dialogs/text_item_dialog.h"

#include <cstring>
#include <functional>

#include "platform/hooks.h"
#include "platform/messages/message_tables.h"
#include "platform/text/text.h"
#include "score/commands/note_placing.h"
#include "score/commands/score_create_commands.h"
#include "score/commands/score_editor.h"
#include "score/score_globals.h"
#include "score/staff/score_edit_state.h"
#include "score_dialog_fixture.h"

namespace {

using namespace dialogs_test;  // NOLINT(google-build-using-namespace)
using TextItemTest = ScoreDialogTest;
using PlacedTextTest = ScoreEditorDialogTest;

std::u16string Key(const char* key) {
  char16_t text[256];
  Msg_LookupKey(key, text, 256);
  return text;
}

TEST_F(TextItemTest, StyleMaps) {
  // Every style of the menu finds its own entry again.
  for (int index = 0; index < 16; ++index) {
    if (index == 9) continue;
    const int style = TextStyleFromMenuIndex(index);
    const bool staff = IsStaffTextStyle(style);
    EXPECT_EQ(staff, index < 9) << index;
    EXPECT_EQ(MenuIndexFromTextStyle(style) + (staff ? 0 : 10), index) << index;
    EXPECT_EQ(TextStyleFromSubmenuIndex(staff, staff ? index : index - 10), style) << index;
  }
  EXPECT_EQ(MenuIndexFromTextStyle(2), 0);   // staff code 2 shows Expression
  EXPECT_EQ(MenuIndexFromTextStyle(11), 0);  // neither class: Title once 10 is added
  EXPECT_EQ(MenuIndexFromTextStyle(40), 0);
  EXPECT_EQ(TextStyleFromMenuIndex(16), 0);
  EXPECT_EQ(TextStyleFromSubmenuIndex(false, 6), 0);
}

TEST_F(TextItemTest, StoredTextsAsEditedAndStoredAgain) {
  struct Case {
    std::u16string stored;
    std::u16string edited;
    bool bold, italic, underline, hide;
  };
  const std::vector<Case> cases = {
      {u"\x7E\x0D"
       u"cresc.",
       u"cresc.", true, false, false, true},
      {u"\x0F\x11"
       u"dolce",
       u"dolce", false, true, true, false},
      {u"\x04=120", u"<Quarter>=120", false, false, false, false},
      {u"\x04\x07=60", u"<Quarter><Dotted>=60", false, false, false, false},
      {u"a~b\x1F"
       u"c",
       u"abc", false, false, false, false},  // a tilde and control units go
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Str_Utf16ToUtf8(c.edited));
    TextMarks marks;
    EXPECT_EQ(TextForEdit(c.stored, &marks), c.edited);
    EXPECT_EQ(marks.bold, c.bold);
    EXPECT_EQ(marks.italic, c.italic);
    EXPECT_EQ(marks.underline, c.underline);
    EXPECT_EQ(marks.hide, c.hide);
    if (c.stored.find(u'~') == std::u16string::npos) {
      EXPECT_EQ(TextForStore(c.edited, marks), c.stored);
    }
  }
  const TextMarks none;
  EXPECT_EQ(TextForStore(u"<quarter>=120", none), u"\x04=120");  // tokens in any case
  EXPECT_EQ(TextForStore(u"<Dotted", none), u"<Dotted");         // no closing bracket: typed text
  EXPECT_EQ(TextForStore(std::u16string(300, u'x'), TextMarks{true, false, false, true}).size(), 159u);
}

TEST_F(TextItemTest, MidiEffectOfEachStyle) {
  struct Case {
    bool staff;
    int style;
    std::u16string text;
    std::u16string effect;
  };
  const std::vector<Case> cases = {
      {true, 0, u"anything", Key("MIDIEFFECT_MARKER")},
      {true, 1, u"la", Key("MIDIEFFECT_LYRIC")},
      {true, 9, u"To Coda", Key("MIDIEFFECT_GOTOCODA")},
      {true, 9, u"Coda", Key("MIDIEFFECT_CODA")},
      {true, 10, u"", Key("MIDIEFFECT_SEGNO")},
      {true, 10, u"D.S. al Coda", Key("MIDIEFFECT_GOTOSEGNOTHENCODA")},
      {true, 10, u"FINE", Key("MIDIEFFECT_SEGNOFINE")},
      {true, 10, u"D.S. al Fine", Key("MIDIEFFECT_GOTOSEGNOFINE")},
      {true, 10, u"D.S.", Key("MIDIEFFECT_GOTOSEGNO")},
      {true, 12, u"1, 2", Key("MIDIEFFECT_REPEATENDING") + u"1" + Key("MGS_commaspace") + u"2"},
      {true, 12, u"last", Key("MIDIEFFECT_REPEATENDING")},
      {true, 23, u"<Quarter>=120", Key("MIDIEFFECT_TEMPO") + u"120" + Key("MIDIEFFECT_QPM")},
      {true, 23, u"<Half>=60", Key("MIDIEFFECT_TEMPO") + u"60" + Key("MIDIEFFECT_HPM")},
      {true, 23, u"mumble", Key("MIDIEFFECT_NONE")},
      {true, 21, u"mumble", Key("MIDIEFFECT_MARKER")},
      {false, 5, u"Song", Key("MIDIEFFECT_TITLE")},
      {false, 8, u"(c)", Key("MIDIEFFECT_COPYRIGHT")},
      {false, 6, u"Me", Key("MIDIEFFECT_TEXT")},
      {false, 11, u"x", Key("MIDIEFFECT_NONE")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatMidiEffect(c.staff, c.style, c.text), c.effect)
        << c.style << " " << Str_Utf16ToUtf8(c.text);
  }
  // A dynamic shows its velocity.
  const std::u16string forte = FormatMidiEffect(true, 21, u"f");
  EXPECT_EQ(forte.substr(0, Key("MIDIEFFECT_VELOCITY").size()), Key("MIDIEFFECT_VELOCITY"));
}

// The note-value buttons put their token at the text field's caret, in place of what is
// selected there; at the end of the text they append it. The caret then follows the token.
TEST_F(TextItemTest, NoteValueButtonsInsertAtTheCaretReplacingTheSelection) {
  struct Case {
    std::string text;
    int start, length;  // the selection the window tells, in characters
    const char* button;
    std::string result;
    int caret;
  };
  const std::vector<Case> cases = {
      {"=120", 0, 0, "Crotchet", "<Quarter>=120", 9},
      {"a=60", 0, 1, "Minim", "<Half>=60", 6},                   // the selection is replaced
      {"x", 1, 0, "Quaver", "x<Eighth>", 9},                     // the caret at the end: appended
      {"x", -1, 0, "DottedCrotchet", "x<Quarter><Dotted>", 18},  // no caret told: the end
      {"\u00e9\U0001D15E=1", 2, 0, "Crotchet", "\u00e9\U0001D15E<Quarter>=1", 11},  // characters
      {"ab", 1, 9, "Minim", "a<Half>", 7},  // a selection past the end stops there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    TextEditDialogModel model;
    model.Load();
    host::ui::DialogForm form = model.Form();
    form.Find("text")->value = c.text;  // typed
    model.FieldChanged(form, "text");
    form.Find("text")->selectionStart = c.start;  // then the caret placed
    form.Find("text")->selectionLength = c.length;
    model.FieldChanged(form, c.button);
    EXPECT_EQ(form.Find("text")->value, c.result);
    EXPECT_EQ(form.Find("text")->selectionStart, c.caret);
    EXPECT_EQ(form.Find("text")->selectionLength, 0);
  }
  // A long text is cut at 512 units.
  TextEditDialogModel model;
  model.Load();
  host::ui::DialogForm form = model.Form();
  form.Find("text")->value = std::string(508, 'a');
  model.FieldChanged(form, "text");
  form.Find("text")->selectionStart = 0;
  model.FieldChanged(form, "Crotchet");
  EXPECT_EQ(form.Find("text")->value, "<Quarter>" + std::string(503, 'a'));
}

TEST_F(TextItemTest, OkStoresTheTextWithItsMarksAndStyle) {
  // A tempo text "x" after the first note, the caret on it.
  const auto putScore = [] {
    InitObjectTemplates();
    score_test::ScoreFixture().Staff(u"One", "clef:treble q:10 raw:BF,04,00,00,00,78,00 q:12 | / //").Apply();
    score_test::LayOutPage();
    g_ScoreEditLocked = false;
    g_ScoreCaretState = ScoreCaretState();
    score_test::CaretOn(2);
  };
  putScore();
  Answer({"cancel"});
  OpenTextEditDialog();
  EXPECT_EQ(Shown("style"), "2");
  EXPECT_EQ(Shown("text"), "x");
  struct Case {
    std::string answer;
    std::u16string stored;
    int style;
  };
  const std::vector<Case> cases = {
      {"text=Allegro ok", u"Allegro", 23},
      {"text=x Crotchet=click ok", u"x\x04", 23},
      {"text=y DottedCrotchet=click ok", u"y\x04\x07", 23},
      {"style=Lyrics text=la bold=1 hide=1 ok",
       u"\x7E\x0D"
       u"la",
       1},
      {"style=Title text=Song italic=1 underline=1 ok", u"\x0F\x11Song", 5},  // moved onto the page
      {"style=9 text=z ok", u"z", 23},                                        // the separator is not a style
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    putScore();
    Answer({c.answer});
    OpenTextEditDialog();
    std::u16string stored;
    ASSERT_TRUE(GetTextItemText(&stored));
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(g_ScoreEditor.editBuffer[0] >> 3, c.style);
  }
  // The effect line follows the style and the text.
  Answer({"style=Segno text=fine cancel"});
  OpenTextEditDialog();
  EXPECT_EQ(Shown("effect"), Str_Utf16ToUtf8(Key("MIDIEFFECT_SEGNOFINE")));
}

// A text placed by the Create menu's commands and by a click on the page goes in through its
// sheet, opened by the placing as the application opens it, before the text is in the score: the
// sheet offers no Cancel; closing it places nothing (no snapshot either) and leaves the caret where
// it was; OK places the text exactly where the placing puts it when no sheet shows, with its side,
// offsets and bars, and with the text typed in the sheet.
TEST_F(PlacedTextTest, APlacedTextsSheetStoresItOrPlacesNothing) {
  const auto sheets = [](int32_t which) { return which == 0 ? OpenTextEditDialog() : -1; };
  const auto streams = [] {
    return std::vector<std::vector<uint8_t>>{score_test::StreamBytes(0), score_test::StreamBytes(1),
                                             score_test::StreamBytes(2)};
  };
  struct Case {
    const char* what;
    int caret;  // -1: none
    std::function<void()> place;
  };
  const Case cases[] = {
      {"an expression after its note", 4, [] { CreateTextObject(0); }},
      {"a rehearsal mark", 4, [] { CreateTextObject(256); }},
      {"a repeat ending before its note", 4, [] { CreateLine(4); }},
      {"a coda text", 4, [] { ApplySymbolDialog(224); }},
      {"a title clicked on the page", -1,
       [] {
         CreatePageText(5);
         PlacePageText(g_ScoreEditor.templates[7], 600, 260);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart(c.caret);
    c.place();  // no windows: the text goes in as it was built
    const std::vector<std::vector<uint8_t>> unsheeted = streams();
    Restart(c.caret);
    const std::vector<std::vector<uint8_t>> before = streams();
    ASSERT_NE(unsheeted, before) << "nothing was placed";

    g_Hooks.openScoreObjectDialog = sheets;
    Answer({"close"});
    c.place();
    ASSERT_EQ(Last().form.name, "TextEditDialog");
    std::vector<std::string> buttons;
    for (const host::ui::DialogButton& button : Last().form.buttons) buttons.push_back(button.name);
    EXPECT_EQ(buttons, std::vector<std::string>{"ok"});
    EXPECT_EQ(streams(), before) << "the closed sheet left its text";
    EXPECT_EQ(g_ScoreCaretState.caret, c.caret);
    EXPECT_EQ(g_ScoreUndoCount, 0);
    EXPECT_FALSE(g_ScoreEditor.sheetStoresNew);

    Restart(c.caret);
    g_Hooks.openScoreObjectDialog = sheets;
    Answer({"ok"});
    c.place();
    EXPECT_EQ(Last().response, kDialogAccepted);
    EXPECT_EQ(streams(), unsheeted) << "OK placed it elsewhere or twice";
    EXPECT_EQ(g_ScoreUndoCount, 1);
    EXPECT_FALSE(ScoreNewItemFlag());

    Restart(c.caret);
    g_Hooks.openScoreObjectDialog = sheets;
    Answer({"text=Fine ok"});
    c.place();
    std::u16string stored;
    ASSERT_TRUE(GetTextItemText(&stored));
    EXPECT_EQ(stored, u"Fine");
    score_test::ExpectStreamsWalk(c.what);
  }
}

}  // namespace
