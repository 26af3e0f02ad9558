// The keypad palette's window: made with the score window, its button views drawn by the engine
// (a cell, its glyph and the voice colour of a lit cell), its size following the layout, its
// clicks and the text the scripted user reads.
#include "shell/keypad_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"
#include "platform/drawing/shapes.h"
#include "platform/hooks.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "score/keypad/keypad_buttons.h"
#include "score/keypad/keypad_palette.h"
#include "score/keypad/keypad_press.h"
#include "score/score_globals.h"
#include "shell/settings.h"
#include "shell/shell_globals.h"
#include "shell/window_menu.h"

PaletteDock g_KeypadDock;

namespace {

// The palette's title bar (frame height less content height).
constexpr int kTitleBar = 16;
// A tooltip holds at most 80 UTF-16 units with its terminator; cells of code 146 have none.
constexpr int kToolTipUnits = 80;
constexpr int kNoTipCode = 146;
constexpr int kNumericWidth = 112, kNumericHeight = 189, kWideWidth = 336, kWideHeight = 112;

// One button view: its frame in the content (y downwards) and whether it shows its on image.
struct ButtonView {
  int x = 0, y = 0, width = 0, height = 0;
  bool on = false;
};
// The views by button index, of both layouts (created on first use, reused afterwards).
std::map<int, ButtonView>& Views() {
  static std::map<int, ButtonView> views;
  return views;
}

int ContentWidth(bool wide) { return wide ? kWideWidth : kNumericWidth; }
int ContentHeight(bool wide) { return wide ? kWideHeight : kNumericHeight; }

// The on colour of a voice (0-3), which lit grid cells and the chosen voice button show.
RGBColor VoiceColour(int voice) {
  static constexpr RGBColor kColours[4] = {Gdi_RGBConst(96, 140, 255), Gdi_RGBConst(70, 200, 90),
                                           Gdi_RGBConst(255, 150, 40), Gdi_RGBConst(220, 90, 220)};
  return kColours[std::clamp(voice, 0, 3)];
}

// What a glyph looks like on its cell: a music sign where the text font has one, else a short
// label.
const char* GlyphLabel(const std::string& glyph) {
  static const std::map<std::string, const char*> kLabels = {
      {"escape", "esc"},
      {"accent", ">"},
      {"staccato", "\xc2\xb7"},
      {"tenuto", "\xe2\x80\x93"},
      {"natural", "\xe2\x99\xae"},
      {"sharp", "\xe2\x99\xaf"},
      {"flat", "\xe2\x99\xad"},
      {"palettechange1", "\xc2\xab"},
      {"palettechange_next", "\xc2\xbb"},
      {"crotchet", "\xe2\x99\xa9"},
      {"minim", "1/2"},
      {"semib", "1"},
      {"breve", "2"},
      {"quaver", "\xe2\x99\xaa"},
      {"semiquaver", "1/16"},
      {"demisemiquaver", "1/32"},
      {"hemidemisemiquaver", "1/64"},
      {"semihemidemisemiquaver", "128"},
      {"tie", "\xe2\x80\xbf"},
      {"rest", "rest"},
      {"barrest", "bar"},
      {"dot", "\xe2\x80\xa2"},
      {"doubledot", "\xe2\x80\xa2\xe2\x80\xa2"},
      {"tripledot", "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2"},
      {"appoggiatura_option2", "gr"},
      {"crossnotehead", "\xc3\x97"},
      {"togglecuesize", "cue"},
      {"nobeam", "nb"},
      {"startbeam", "[b"},
      {"midbeam", "-b"},
      {"marcato", "^"},
      {"staccatissimo", "\xe2\x96\xbe"},
      {"plus", "+"},
      {"upbow", "V"},
      {"downbow", "\xe2\x8a\x93"},
      {"pause", "\xe2\x8c\x92"},
      {"harmoniccircle", "o"},
      {"noarticulation", "\xe2\x88\x85"},
      {"doublesharp", "x"},
      {"doubleflat", "\xe2\x99\xad\xe2\x99\xad"},
      {"naturalsharp", "\xe2\x99\xae\xe2\x99\xaf"},
      {"naturalflat", "\xe2\x99\xae\xe2\x99\xad"},
      {"noaccidental", "\xe2\x88\x85\xe2\x99\xaf"},
  };
  const auto found = kLabels.find(glyph);
  return found != kLabels.end() ? found->second : "";
}

void Fill(int x, int y, int width, int height, RGBColor colour) {
  Gdi_SetColour(colour);
  Gdi_FillRect(x, -(y + height), width, height, nullptr);
}

void Frame(int x, int y, int width, int height, RGBColor colour) {
  Fill(x, y, width, 1, colour);
  Fill(x, y + height - 1, width, 1, colour);
  Fill(x, y, 1, height, colour);
  Fill(x + width - 1, y, 1, height, colour);
}

void CentredText(const ButtonView& v, const std::string& text, RGBColor colour, double size) {
  if (text.empty()) return;
  const std::u16string wide = Str_Utf8ToUtf16(text);
  Font_SetFont(u"Helvetica", kStyleBold, size);
  Rect r{};
  Font_MeasureString(&r, wide.c_str());
  Gdi_SetTextColour(nullptr, colour);
  const int x = v.x + (v.width - (r.right - r.left)) / 2;
  const int baseline = v.y + v.height / 2 + static_cast<int>(size * 0.35);
  Font_DrawString(x, baseline, wide.c_str());
}

// The glyph of button `index` without its "keypad_" prefix; empty for none.
std::string GlyphOf(int index) {
  const std::string name = Keypad_GlyphImageName(g_KeypadPage, index);
  return name.size() > 7 ? name.substr(7) : "";
}

// A view takes clicks when it shows a glyph or is the layout toggle: empty cells are inert.
bool ViewEnabled(int index) { return index == kKeypadLayoutToggle || !GlyphOf(index).empty(); }

void DrawButton(int index, const KeypadButton& button, const ButtonView& v) {
  const RGBColor grey = Gdi_RGBConst(205, 205, 205), dark = Gdi_RGBConst(70, 70, 70);
  if (index < kKeypadFirstVoice) {
    // A tab: on, lit (its page has a lit code), or grey.
    const RGBColor colour = v.on                      ? Gdi_RGBConst(250, 250, 250)
                            : Keypad_IsPageLit(index) ? Gdi_RGBConst(255, 236, 150)
                                                      : grey;
    Fill(v.x, v.y, v.width, v.height, colour);
    Frame(v.x, v.y, v.width, v.height, dark);
    CentredText(v, std::to_string(index + 1), dark, 10);
    return;
  }
  if (index < kKeypadLayoutToggle) {
    const int voice = index - kKeypadFirstVoice;
    Fill(v.x, v.y, v.width, v.height, v.on ? VoiceColour(voice) : grey);
    Frame(v.x, v.y, v.width, v.height, dark);
    CentredText(v, std::to_string(voice + 1), v.on ? Gdi_RGBConst(255, 255, 255) : dark, 10);
    return;
  }
  if (index == kKeypadLayoutToggle) {
    Fill(v.x, v.y, v.width, v.height, dark);
    return;
  }
  const bool lit = v.on && button.state != kKeypadDisabled;
  Fill(v.x, v.y, v.width, v.height, lit ? VoiceColour(g_KeypadVoice < 0 ? 0 : g_KeypadVoice) : grey);
  Frame(v.x, v.y, v.width, v.height, Gdi_RGBConst(150, 150, 150));
  const std::string label = GlyphLabel(GlyphOf(index));
  CentredText(v, label, lit ? Gdi_RGBConst(255, 255, 255) : Gdi_RGBConst(20, 20, 20),
              label.size() > 3 ? 9 : 16);
}

}  // namespace

// `Keypad_PlaceButtonView`: the engine placed button `index`: its view is made or reused and
// framed.
void Keypad_PlaceButtonView(int32_t index, int32_t x, int32_t y, int32_t width, int32_t height) {
  ButtonView& v = Views()[index];
  v.x = x;
  v.y = y;
  v.width = width;
  v.height = height;
  v.on = false;
  Window_Invalidate(g_KeypadWindow);
}

// `Keypad_UpdateButtonView` (`updateButton:`): the view follows the engine state (off for 0 and 3, on for 6,
// else as it is).
void Keypad_UpdateButtonView(int32_t index) {
  const KeypadButtonTable* table = Btn_GetGroup(g_KeypadWindow);
  if (table == nullptr || index < 0 || index >= table->count) return;
  ButtonView& v = Views()[index];
  const int16_t state = table->buttons[index].state;
  if (state == kKeypadOff || state == kKeypadDisabled) v.on = false;
  if (state == kKeypadOn) v.on = true;
  Window_Invalidate(g_KeypadWindow);
}

// `Keypad_RebuildWindow`'s resize: the content takes the layout's size, the right and bottom
// edges staying where they were.
void Keypad_ResizeWindow(bool wide) {
  const int width = ContentWidth(wide), height = ContentHeight(wide) + kTitleBar;
  g_KeypadDock.width = width;
  g_KeypadDock.height = height;
  const EngineWindow* w = Window_Find(g_KeypadWindow);
  if (w == nullptr) return;
  Window_SetFrame(g_KeypadWindow, w->left + w->width - width, w->top + w->height - height, width, height);
}

namespace {

// The button of the current table whose view holds (x, y), disabled or not; -1 none.
int ButtonAt(int x, int y) {
  const KeypadButtonTable* table = Btn_GetGroup(g_KeypadWindow);
  if (table == nullptr) return -1;
  for (int i = 0; i < table->count; ++i) {
    const KeypadButton& b = table->buttons[i];
    if (x >= b.left && x <= b.left + b.widthMinusOne && y >= b.top && y <= b.top + b.heightMinusOne) return i;
  }
  return -1;
}

// The button of the current table whose view holds (x, y) and takes clicks; -1 none.
int ViewAt(int x, int y) {
  const int index = ButtonAt(x, y);
  return index >= 0 && ViewEnabled(index) ? index : -1;
}

// `pressButton:`: the press and the release at the view's corner.
void PressView(int index) {
  const KeypadButtonTable* table = Btn_GetGroup(g_KeypadWindow);
  const KeypadButton& b = table->buttons[index];
  Btn_Pointer(g_KeypadWindow, b.left + 1, b.top + 1, 2);
  Btn_Release(g_KeypadWindow, b.left + 1, b.top + 1);
}

// `windowDidMove:` and `windowDidResize:`: the palette keeps its offset from the nearest corner,
// which the settings store.
void KeepPlacement() {
  Palette_NoteMoved(&g_KeypadDock);
  g_ShellSettings.paletteXOffset = g_KeypadDock.x;
  g_ShellSettings.paletteYOffset = g_KeypadDock.y;
  g_ShellSettings.paletteAnchor = g_KeypadDock.corner;
}

}  // namespace

bool Keypad_WideLayoutSetting() { return g_ShellSettings.useGlyphanoteKeypad; }

void Keypad_SetWideLayoutSetting(bool on) {
  g_ShellSettings.useGlyphanoteKeypad = on;
  SaveGeneralSettings();
}

void Keypad_CreateWindow() {
  if (Window_Find(g_KeypadWindow) != nullptr) return;
  const bool wide = g_ShellSettings.useGlyphanoteKeypad;
  const WindowsBeingCreatedScope creating;
  WindowSpec spec;
  spec.nib = "VelmorinPaletteWindow";
  spec.width = ContentWidth(wide);
  spec.height = ContentHeight(wide) + kTitleBar;
  spec.titleBar = kTitleBar;
  spec.toolPanel = true;
  spec.draw = Keypad_DrawWindow;
  spec.controller.windowDidMove = KeepPlacement;
  spec.controller.viewToolTip = [](int x, int y) { return Keypad_GetToolTip(ButtonAt(x, y)); };
  const HWND window = Window_Create(spec);
  if (window == 0) return;
  SetKeypadWindow(window);
  Keypad_PaletteLoaded();
  g_KeypadDock.width = ContentWidth(g_KeypadPage == kKeypadWidePage);
  g_KeypadDock.height = ContentHeight(g_KeypadPage == kKeypadWidePage) + kTitleBar;
  g_KeypadDock.x = g_ShellSettings.paletteXOffset;
  g_KeypadDock.y = g_ShellSettings.paletteYOffset;
  g_KeypadDock.corner = static_cast<uint8_t>(g_ShellSettings.paletteAnchor);
  Palette_OpenWithKey(&g_KeypadDock, u"VelKeypad", "WT_KEYPAD");
  if (ApplicationActiveFlag == 0 || !g_ShellSettings.viewPalette) Window_Hide(g_KeypadWindow);
}

bool Keypad_WindowShouldClose() {
  g_ShellSettings.viewPalette = false;
  Window_Hide(g_KeypadWindow);
  return false;
}

void Keypad_DrawWindow(int width, int height) {
  Fill(0, 0, width, height, Gdi_RGBConst(235, 235, 235));
  const KeypadButtonTable* table = Btn_GetGroup(g_KeypadWindow);
  if (table == nullptr) return;
  for (int i = 0; i < table->count; ++i) {
    const auto view = Views().find(i);
    if (view != Views().end()) DrawButton(i, table->buttons[i], view->second);
  }
}

bool Keypad_ClickAt(int x, int y) {
  const int index = ViewAt(x, y);
  if (index < 0) return false;
  PressView(index);
  return true;
}

std::string Keypad_PressNamed(const std::string& what) {
  if (!Window_IsVisible(g_KeypadWindow)) return "the keypad window is not shown";
  const KeypadButtonTable* table = Btn_GetGroup(g_KeypadWindow);
  if (table == nullptr) return "the keypad has no buttons";
  int index = -1;
  if (what.size() == 4 && what.rfind("tab", 0) == 0 && what[3] >= '1' && what[3] <= '5') {
    index = what[3] - '1';
  } else if (what.size() == 6 && what.rfind("voice", 0) == 0 && what[5] >= '1' && what[5] <= '4') {
    index = kKeypadFirstVoice + what[5] - '1';
  } else if (what == "layout") {
    index = kKeypadLayoutToggle;
  } else {
    const bool number = !what.empty() && what.find_first_not_of("0123456789") == std::string::npos;
    const std::string glyph = number ? Keypad_CodeName(std::atoi(what.c_str())) : what;
    for (int i = kKeypadFirstGrid; i < table->count && index < 0 && !glyph.empty(); ++i)
      if (GlyphOf(i) == glyph) index = i;
  }
  if (index < 0 || index >= table->count) return "the keypad page shows no button " + what;
  if (!ViewEnabled(index) || (index < kKeypadFirstVoice && g_KeypadPage == kKeypadWidePage))
    return "the keypad button " + what + " cannot be clicked";
  PressView(index);
  return "";
}

std::u16string Keypad_GetToolTip(int index) {
  const KeypadButtonTable* table = Btn_GetGroup(g_KeypadWindow);
  if (table == nullptr || index < 0 || index >= table->count) return u"";
  char key[40];
  if (index == 0) {
    std::snprintf(key, sizeof key, "VELPAL_TOOLTIPS_H");
  } else if (index < kKeypadFirstGrid) {
    std::snprintf(key, sizeof key, "%s%i", "VELPAL_TOOLTIPS_H", index + 1);
  } else {
    const KeypadButton& b = table->buttons[index];
    if (b.id == kKeypadEmptyCell || b.id == kNoTipCode || b.state == kKeypadDisabled) return u"";
    int page = g_KeypadPage, position = index - kKeypadFirstGrid;
    // A cell of the wide layout has the text of the first cell with its function on pages 1-5.
    for (int p = 0; p < kKeypadWidePage && page == kKeypadWidePage; ++p) {
      for (int cell = 0; cell < kKeypadNumericCells && page == kKeypadWidePage; ++cell) {
        if (Keypad_Function(p, cell).code != b.id) continue;
        page = p;
        position = cell;
      }
    }
    if (page == kKeypadWidePage) return u"";
    std::snprintf(key, sizeof key, "VELPAL_TOOLTIPS_%i%02i", page + 1, position + 1);
  }
  TCHAR text[kToolTipUnits] = {};
  Msg_Lookup(g_MsgDefaultFile, key, text, kToolTipUnits);
  const std::u16string tip = text;
  return tip == u"Unused" ? u"" : tip;
}

std::string Keypad_DumpText() {
  const EngineWindow* w = Window_Find(g_KeypadWindow);
  if (w == nullptr) return "window keypad: not open\n";
  std::string text = "window keypad: " + Str_Utf16ToUtf8(w->title) + "\n";
  text += std::string("shown: ") + (w->visible ? "yes" : "no") + "\n";
  text += "size: " + std::to_string(w->width) + "x" + std::to_string(w->height - w->titleBar) + "\n";
  text += std::string("layout: ") + (g_KeypadPage == kKeypadWidePage ? "wide" : "numeric") + "\n";
  text += "page: " + std::to_string(g_KeypadPage + 1) + "\n";
  text += "voice: " + std::to_string(g_KeypadVoice + 1) + "\n";
  std::string lit;
  for (int code = 0; code < kKeypadLitCodeCount; ++code) {
    if (g_KeypadLitCodes[code] == 0) continue;
    const std::string name = Keypad_CodeName(code);
    lit += " " + std::to_string(code) + (name.empty() ? "" : "(" + name + ")");
  }
  text += "lit:" + lit + "\n";
  std::string on;
  if (const KeypadButtonTable* table = Btn_GetGroup(g_KeypadWindow)) {
    for (int i = 0; i < table->count; ++i) {
      if (table->buttons[i].state != kKeypadOn) continue;
      const std::string glyph = i < kKeypadFirstVoice ? "tab" + std::to_string(i + 1)
                                : i < kKeypadLayoutToggle
                                    ? "voice" + std::to_string(i - kKeypadFirstVoice + 1)
                                : i == kKeypadLayoutToggle ? "layout"
                                                           : GlyphOf(i);
      on += " " + glyph;
    }
  }
  text += "on:" + on + "\n";
  return text;
}

void ResetKeypadWindowForTests() {
  g_KeypadDock = PaletteDock{};
  Views().clear();
}
