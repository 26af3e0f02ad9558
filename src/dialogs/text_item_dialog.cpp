// The text sheet's model and opener, the style maps, the token conversions and the MIDI effect
// line (text_item_dialog.h).
#include "dialogs/text_item_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "platform/windows/windows.h"
#include "score/commands/score_editor.h"
#include "score/playback/playback_dictionary.h"
#include "score/score_globals.h"
#include "score/view/score_zoom_state.h"
#include "song/general_midi.h"

using host::ui::DialogField;
using host::ui::DialogFieldKind;
using host::ui::DialogForm;

namespace {

// Turns a stored score text into editable fields and back, and works out a line telling what the
// text does in playback. Load() splits the edited object into menu index, plain text and marks;
// Form() shows that state and Take() changes it one field at a time, refreshing the effect line
// after each. Validate() converts the text back and stores it, so nothing is left for Apply(). The
// style maps and token conversions are free functions that keep no state between calls.
std::unique_ptr<TextEditDialogModel> g_TextEditDialogSlot;

// Menu indexes below this are staff styles, those above it page styles. The separator takes up an
// index itself, so index n of the page part is menu index n + 10.
constexpr int kSeparatorIndex = 9;
// Counts the terminator, so marks and text together fill at most 159 units.
constexpr std::size_t kStoreUnits = 160;
constexpr std::size_t kFieldUnits = 1023;
constexpr std::size_t kEffectTextUnits = 159;
constexpr std::size_t kInsertUnits = 512;  // the note-value buttons' buffer

std::u16string Key(const char* key) { return Dialog_KeyText(key, 256); }

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Substring search without regard to ASCII case.
bool Contains(const std::u16string& text, const std::u16string& part) {
  const auto found = std::search(text.begin(), text.end(), part.begin(), part.end(),
                                 [](char16_t a, char16_t b) { return Lower(a) == Lower(b); });
  return found != text.end();
}

bool EqualsNoCase(const std::u16string& a, const std::u16string& b) {
  // With equal lengths a match can only start at the first unit, so a search hit means the whole
  // strings agree.
  return a.size() == b.size() && Contains(a, b);
}

std::u16string Number(const char* key, int value, const char* unitKey) {
  return Key(key) + Str_Utf8ToUtf16(std::to_string(value)) + Key(unitKey);
}

// The titles stand in the order of kTextStyleOfMenuIndex, separator included, because a title's
// position is used as the menu index. An entry moved here must move there too.
const std::vector<std::string>& MenuTitles() {
  static const std::vector<std::string> titles = {
      "Expression",     "Technique",
      "Tempo",          "Lyrics",
      "Rehearsal Mark", "Miscellaneous (Staff)",
      "Coda",           "Segno",
      "Repeat Ending",  "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500",
      "Title",          "Subtitle",
      "Composer",       "Lyricist",
      "Copyright",      "Miscellaneous (Page)"};
  return titles;
}

}  // namespace

// Undoes TextStyleFromSubmenuIndex() for the styles the menu offers: style 25 gives 1, and page
// index 1 gives 25 again. A style without an entry also gives 0, so 0 does not tell that the style
// was found.
int MenuIndexFromTextStyle(int style) {
  static constexpr std::array<int, 26> kIndex = {5, 3, 0, 0, 4, 0, 2, 3, 4, 6, 7, 0, 8,
                                                 0, 0, 0, 0, 5, 0, 0, 0, 0, 1, 2, 0, 1};
  return style >= 0 && style <= 25 ? kIndex[static_cast<std::size_t>(style)] : 0;
}

int TextStyleFromSubmenuIndex(bool staff, int index) {
  if (staff) return index >= 0 && index <= 8 ? kTextStyleOfMenuIndex[static_cast<std::size_t>(index)] : 0;
  return index >= 0 && index <= 5 ? kTextStyleOfMenuIndex[static_cast<std::size_t>(index + 10)] : 0;
}

int TextStyleFromMenuIndex(int index) {
  return index >= 0 && index <= 15 ? kTextStyleOfMenuIndex[static_cast<std::size_t>(index)] : 0;
}

// One bit per style: 0xE0161F has bits 0 to 4, 9, 10, 12 and 21 to 23 set. Shifted by 12 it is odd
// (staff), shifted by 5 it is even (page). The range test also keeps the shift count valid.
bool IsStaffTextStyle(int style) { return style >= 0 && style <= 23 && ((0xE0161F >> style) & 1) != 0; }

std::u16string TextForEdit(const std::u16string& stored, TextMarks* marks) {
  *marks = TextMarks{};
  std::size_t at = 0;
  // Marks count only before the first ordinary unit, and unit 8 is passed over. A 13 in mid-text
  // sets no mark, though the second loop still drops it.
  for (; at < stored.size(); ++at) {
    const char16_t unit = stored[at];
    if (unit == 13)
      marks->bold = true;
    else if (unit == 15)
      marks->italic = true;
    else if (unit == 17)
      marks->underline = true;
    else if (unit == 126)
      marks->hide = true;
    else if (unit != 8)
      break;
  }
  std::u16string text;
  for (char16_t unit : stored) {
    // Tested before the control range, which would otherwise swallow 1 to 7 as well. The units 13,
    // 4, 7, 'a' give the bold mark and the text <Quarter><Dotted>a.
    if (unit >= 1 && unit <= 7)
      text += kNoteValueTokens[unit - 1];
    else if (!(unit <= 31 || (unit >= 126 && unit <= 159)))
      text += unit;
  }
  return text;
}

std::u16string TextForStore(const std::u16string& text, const TextMarks& marks) {
  std::u16string stored;
  if (marks.hide) stored += char16_t{126};
  if (marks.bold) stored += char16_t{13};
  if (marks.italic) stored += char16_t{15};
  if (marks.underline) stored += char16_t{17};
  // The cut comes before the tokens shrink, so a token counts at its typed length: <Quarter> takes
  // 9 units here though it is stored as one. With bold and italic set, 157 units remain for the
  // text. At most four marks precede it, so the subtraction cannot wrap.
  stored += text.substr(0, kStoreUnits - 1 - stored.size());
  for (std::size_t at = 0; at < stored.size(); ++at) {
    if (stored[at] != u'<') continue;
    for (std::size_t token = 0; token < kNoteValueTokens.size(); ++token) {
      const std::u16string name = kNoteValueTokens[token];
      // Near the end substr() returns fewer units than the name has, which the length comparison
      // rejects; an incomplete token stays as typed.
      if (EqualsNoCase(stored.substr(at, name.size()), name)) {
        // The token becomes one unit at this position, so the scan goes on right behind it and
        // finds an adjoining token: <Quarter><Dotted> becomes 4, 7.
        stored.replace(at, name.size(), 1, static_cast<char16_t>(token + 1));
        break;
      }
    }
  }
  return stored;
}

std::u16string FormatMidiEffect(bool staff, int style, const std::u16string& text) {
  if (!staff) {
    if (style == 5) return Key("MIDIEFFECT_TITLE");
    if (style == 8) return Key("MIDIEFFECT_COPYRIGHT");
    if (style == 6 || style == 7 || style == 17 || style == 25) return Key("MIDIEFFECT_TEXT");
    return Key("MIDIEFFECT_NONE");
  }
  PlaybackWordKind kind = PlaybackWordKind::kNone;
  int32_t value = 0;
  switch (style) {
    case 0:
    case 4:
    case 22:
      return Key("MIDIEFFECT_MARKER");
    case 1:
      return Key("MIDIEFFECT_LYRIC");
    case 9:
      // "To" matches in any case and at any place in the text: "To Coda" gives the jump, "Coda"
      // alone the target.
      return Key(Contains(text, u"To") ? "MIDIEFFECT_GOTOCODA" : "MIDIEFFECT_CODA");
    case 10:
      // The order of the tests decides. "D.S. al Coda" stops at the coda test, a bare "Fine" at
      // the exact comparison, and only a longer text such as "D.S. al Fine" reaches the substring
      // test for fine. Other words, such as "D.S.", count as a plain jump to the segno.
      if (text.empty()) return Key("MIDIEFFECT_SEGNO");
      if (Contains(text, u"coda")) return Key("MIDIEFFECT_GOTOSEGNOTHENCODA");
      if (EqualsNoCase(text, u"fine")) return Key("MIDIEFFECT_SEGNOFINE");
      if (Contains(text, u"fine")) return Key("MIDIEFFECT_GOTOSEGNOFINE");
      return Key("MIDIEFFECT_GOTOSEGNO");
    case 12: {
      std::int32_t numbers[8] = {};
      // Takes at most eight numbers, the size of the array; with none the line is the bare
      // repeat-ending text.
      const int count = Str_ReadNumbers(text.c_str(), numbers, 8);
      std::u16string result = Key("MIDIEFFECT_REPEATENDING");
      for (int n = 0; n < count; ++n)
        result += (n > 0 ? Key("MGS_commaspace") : u"") + Str_Utf8ToUtf16(std::to_string(numbers[n]));
      return result;
    }
    case 21:
      if (!LookupPlaybackWord(text.c_str(), &kind, &value)) return Key("MIDIEFFECT_MARKER");
      switch (kind) {
        case PlaybackWordKind::kDynamic:
          return Number("MIDIEFFECT_VELOCITY", value, "MIDIEFFECT_PERCENT");
        case PlaybackWordKind::kDynamicChange:
          // The key tells the direction, so the number is shown without its sign: -20 gives the
          // DEC text with 20.
          return Number(value >= 0 ? "MIDIEFFECT_VELOCITYINC" : "MIDIEFFECT_VELOCITYDEC", std::abs(value),
                        "MIDIEFFECT_PERCENT");
        case PlaybackWordKind::kVelocitySlide:
          return Key("MIDIEFFECT_VELOCITYSLIDE");
        case PlaybackWordKind::kArticulation:
          return Number("MIDIEFFECT_NOTEDURATION", value, "MIDIEFFECT_PERCENT");
        case PlaybackWordKind::kInstrumentChange:
          if (value == -1) return Key("MIDIEFFECT_PATCHDEFAULT");
          // The name lookup gets the value plus one, so value 0 asks for program 1; -1 has its own
          // text above.
          return Key("MIDIEFFECT_PATCH") + GetGeneralMidiProgramName(value + 1);
        default:
          return Key("MIDIEFFECT_MARKER");
      }
    case 23: {
      int32_t rate = 0;
      int32_t unit = 0;
      // A metronome mark is tried before the dictionary, because it brings its own beat unit,
      // which picks the label. A unit not listed here gets the QPM key.
      if (ParseMetronomeMark(text.c_str(), &rate, &unit)) {
        const char* unitKey = unit == kUnitHalf            ? "MIDIEFFECT_HPM"
                              : unit == kUnitEighth        ? "MIDIEFFECT_EPM"
                              : unit == kUnitDottedWhole   ? "MIDIEFFECT_DSPM"
                              : unit == kUnitDottedHalf    ? "MIDIEFFECT_DHPM"
                              : unit == kUnitDottedQuarter ? "MIDIEFFECT_DQPM"
                                                           : "MIDIEFFECT_QPM";
        return Number("MIDIEFFECT_TEMPO", rate, unitKey);
      }
      // A known word of another kind, such as a dynamic typed under the tempo style, falls through
      // to the NONE text.
      if (LookupPlaybackWord(text.c_str(), &kind, &value)) {
        if (kind == PlaybackWordKind::kTempoChange)
          return Number("MIDIEFFECT_TEMPOSCALE", value, "MIDIEFFECT_PERCENT");
        if (kind == PlaybackWordKind::kTempo) return Number("MIDIEFFECT_TEMPO", value, "MIDIEFFECT_QPM");
      }
      return Key("MIDIEFFECT_NONE");
    }
    default:
      return Key("MIDIEFFECT_NONE");
  }
}

// Menu index 14 becomes page index 4 and gives style 8. The separator would give page index -1 and
// so style 0, but Load() and Take() never set it.
int TextEditDialogModel::Style() const {
  const bool staff = menuIndex < kSeparatorIndex;
  return TextStyleFromSubmenuIndex(staff, staff ? menuIndex : menuIndex - 10);
}

// Depends on text and menuIndex, so both must be current before the call; the marks play no part.
void TextEditDialogModel::UpdateMidiEffect() {
  std::u16string units = Str_Utf8ToUtf16(text);
  if (units.size() > kEffectTextUnits) units.resize(kEffectTextUnits);
  effect = Str_Utf16ToUtf8(FormatMidiEffect(menuIndex < kSeparatorIndex, Style(), units));
}

void TextEditDialogModel::Load() {
  const uint8_t* object = ScoreEditedObject();
  // The style is the upper five bits of the first byte. Without an object, style 0 opens the sheet
  // on menu index 5.
  const int style = object == nullptr ? 0 : object[0] >> 3;
  const bool staff = IsStaffTextStyle(style);
  std::u16string stored;
  if (GetTextItemText(&stored)) text = Str_Utf16ToUtf8(TextForEdit(stored, &marks));
  // Style 8 is not a staff style, so its index 4 within the page part becomes menu index 14.
  menuIndex = MenuIndexFromTextStyle(style) + (staff ? 0 : 10);
  newItem = ScoreNewItemFlag();
  UpdateMidiEffect();
}

DialogForm TextEditDialogModel::Form() const {
  DialogForm form = Dialog_NewForm("TextEditDialog", "Text", host::ui::DialogMode::Sheet, 460);
  DialogField field = host::ui::DialogField_Make("text", DialogFieldKind::Text, "Text", text);
  field.widthChars = 34;
  field.selectionStart = selectionStart;
  field.selectionLength = selectionLength;
  form.fields = {
      host::ui::DialogField_Make("style", DialogFieldKind::Choice, "Style", std::to_string(menuIndex),
                                 MenuTitles()),
      field,
      host::ui::DialogField_Make("Quaver", DialogFieldKind::Button, "Insert \u266A", ""),
      host::ui::DialogField_Make("Crotchet", DialogFieldKind::Button, "Insert \u2669", ""),
      host::ui::DialogField_Make("DottedCrotchet", DialogFieldKind::Button, "Insert \u2669.", ""),
      host::ui::DialogField_Make("Minim", DialogFieldKind::Button, "Insert \U0001D15E", ""),
      host::ui::DialogField_Make("effect", DialogFieldKind::Label, "", effect),
      host::ui::DialogField_Make("bold", DialogFieldKind::Check, "Bold", marks.bold ? "1" : "0"),
      host::ui::DialogField_Make("italic", DialogFieldKind::Check, "Italic", marks.italic ? "1" : "0"),
      host::ui::DialogField_Make("underline", DialogFieldKind::Check, "Underline",
                                 marks.underline ? "1" : "0"),
      host::ui::DialogField_Make("hide", DialogFieldKind::Check, "Hide", marks.hide ? "1" : "0"),
  };
  // The erase below removes the first button, so it counts on Cancel being added ahead of OK.
  Dialog_AddOkCancel(form);
  // A newly placed text cannot be cancelled: the Cancel button goes.
  if (newItem) form.buttons.erase(form.buttons.begin());
  return form;
}

void TextEditDialogModel::Take(const DialogField& field) {
  static const std::pair<const char*, const char16_t*> kInserts[] = {{"Quaver", u"<Eighth>"},
                                                                     {"Crotchet", u"<Quarter>"},
                                                                     {"DottedCrotchet", u"<Quarter><Dotted>"},
                                                                     {"Minim", u"<Half>"}};
  if (field.name == "style") {
    const int index = std::atoi(field.value.c_str());
    // The separator is listed as a choice but has no style, so picking it keeps the former style.
    if (index >= 0 && index < 16 && index != kSeparatorIndex) menuIndex = index;
  } else if (field.name == "text") {
    text = field.value;
  } else if (field.name == "bold") {
    marks.bold = field.value == "1";
  } else if (field.name == "italic") {
    marks.italic = field.value == "1";
  } else if (field.name == "underline") {
    marks.underline = field.value == "1";
  } else if (field.name == "hide") {
    marks.hide = field.value == "1";
  }
  // A pressed button arrives as a field bearing its name and carries no value; the name alone
  // picks what to insert.
  for (const auto& [name, token] : kInserts) {
    if (field.name == name) InsertToken(token);
  }
  UpdateMidiEffect();
}

void TextEditDialogModel::FieldChanged(DialogForm& form, const std::string& fieldName) {
  // Must come before the base call, since taking a button's change inserts its token at this
  // selection.
  if (const DialogField* field = Dialog_FindField(form, "text")) {
    selectionStart = field->selectionStart;
    selectionLength = field->selectionLength;
  }
  DialogModel::FieldChanged(form, fieldName);
}

void TextEditDialogModel::InsertToken(const std::u16string& token) {
  std::u16string units = Str_Utf8ToUtf16(text);
  // The selection in UTF-16 units: a character beyond the basic plane takes two.
  const auto unitsOf = [&units](int characters, std::size_t from) {
    // Passes a surrogate pair as one character and stops at the end of the text, which clips a
    // count that is too large. For a pair followed by "a", character 1 is unit 2.
    std::size_t at = from;
    for (int n = 0; n < characters && at < units.size(); ++n)
      at += (units[at] >= 0xD800 && units[at] < 0xDC00 && at + 1 < units.size()) ? 2 : 1;
    return at;
  };
  const std::size_t start = selectionStart < 0 ? units.size() : unitsOf(selectionStart, 0);
  // Counted from the start, as the length is in characters too; a negative length selects nothing.
  const std::size_t end = unitsOf(std::max(0, selectionLength), start);
  // At the end the token is appended; elsewhere it replaces the selected units.
  units.replace(start, end - start, token);
  if (units.size() > kInsertUnits) units.resize(kInsertUnits);
  text = Str_Utf16ToUtf8(units);
  // The caret stands after the token (at the end when the cut took it).
  const std::size_t caret = std::min(start + token.size(), units.size());
  int characters = 0;
  // Goes back from units to characters by leaving out the second half of each pair. Inserting
  // <Half> after the "a" of "ab" sets the caret to 7.
  for (std::size_t i = 0; i < caret; ++i) characters += !(units[i] >= 0xDC00 && units[i] < 0xE000);
  selectionStart = characters;
  selectionLength = 0;
}

bool TextEditDialogModel::Validate() {
  std::u16string units = Str_Utf8ToUtf16(text);
  if (units.size() > kFieldUnits) units.resize(kFieldUnits);
  const std::u16string stored = TextForStore(units, marks);
  // Stores here rather than in Apply(), because a failure must keep the sheet open. The style goes
  // along with the text, and the last argument is false for a new item.
  if (!StoreTextItem(stored.c_str(), Style(), !newItem)) return false;
  Window_Invalidate(g_ScoreZoom.scoreWindow);
  return true;
}

int OpenTextEditDialog() { return Dialog_RunModel(Dialog_NewInSlot(g_TextEditDialogSlot)); }

void TLResetTextEditDialogForTests() { g_TextEditDialogSlot.reset(); }
