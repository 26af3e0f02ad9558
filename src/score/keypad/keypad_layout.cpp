// The keypad palette's function and glyph tables and the geometry of its two layouts.
#include <cstddef>
#include <string>

#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "score/keypad/keypad_buttons.h"
#include "score/keypad/keypad_palette.h"
#include "score/score_globals.h"

// Pages 0-4: grid positions 0-17 in the order of a numeric keypad (Clear = / * | 7 8 9 - |
// 4 5 6 + | 1 2 3 Enter | 0 .); then page 5, 44 cells in row order.
const KeypadFunction g_KeypadFunctionTable[kKeypadFunctionCells] = {
    // page 0
    {16, 8},
    {6, 0},
    {8, 0},
    {7, 0},
    {14, 4},
    {13, 4},
    {12, 4},
    {81, 0},
    {0, 1},
    {3, 1},
    {4, 1},
    {80, 0},
    {74, 1},
    {2, 1},
    {1, 1},
    {29, 0},
    {128, 0},
    {5, 3},
    // page 1
    {16, 8},
    {87, 0},
    {51, 0},
    {52, 9},
    {76, 9},
    {54, 1},
    {55, 9},
    {81, 0},
    {57, 1},
    {56, 1},
    {75, 9},
    {80, 0},
    {5, 3},
    {59, 3},
    {58, 3},
    {73, 0},
    {134, 1},
    {18, 9},
    // page 2
    {16, 8},
    {60, 9},
    {63, 2},
    {18, 9},
    {61, 2},
    {62, 2},
    {18, 9},
    {81, 0},
    {64, 9},
    {65, 9},
    {18, 9},
    {80, 0},
    {66, 9},
    {67, 9},
    {68, 9},
    {18, 9},
    {146, 9},
    {18, 9},
    // page 3
    {16, 8},
    {6, 0},
    {8, 0},
    {7, 0},
    {31, 9},
    {32, 0},
    {33, 0},
    {81, 0},
    {34, 0},
    {35, 0},
    {36, 0},
    {80, 0},
    {9, 0},
    {37, 9},
    {38, 9},
    {18, 9},
    {131, 8},
    {39, 0},
    // page 4
    {16, 8},
    {40, 4},
    {41, 4},
    {18, 9},
    {14, 4},
    {13, 4},
    {12, 4},
    {81, 0},
    {42, 4},
    {43, 9},
    {44, 9},
    {80, 0},
    {45, 4},
    {46, 9},
    {47, 9},
    {18, 9},
    {132, 4},
    {48, 9},
    // page 5
    {16, 8},
    {6, 0},
    {8, 0},
    {7, 0},
    {9, 0},
    {34, 0},
    {35, 0},
    {36, 0},
    {32, 0},
    {33, 0},
    {39, 0},
    {131, 8},
    {14, 4},
    {13, 4},
    {12, 4},
    {40, 4},
    {41, 4},
    {42, 4},
    {45, 4},
    {18, 9},
    {18, 9},
    {18, 9},
    {54, 1},
    {134, 1},
    {4, 1},
    {3, 1},
    {0, 1},
    {1, 1},
    {2, 1},
    {74, 1},
    {57, 1},
    {56, 1},
    {5, 3},
    {59, 3},
    {58, 3},
    {29, 0},
    {128, 0},
    {63, 2},
    {61, 2},
    {62, 2},
    {18, 9},
    {87, 0},
    {73, 0},
    {51, 0},
};

namespace {

// The glyph of each grid cell, in the function table's order; null: no glyph.
constexpr const char* kGridGlyphs[kKeypadFunctionCells] = {
    // page 0
    "escape", "accent", "staccato", "tenuto", "natural", "sharp", "flat", "palettechange1", "crotchet",
    "minim", "semib", "palettechange_next", "demisemiquaver", "semiquaver", "quaver", "tie", "rest", "dot",
    // page 1
    "escape", "appoggiatura_option2", "crossnotehead", nullptr, nullptr, "breve", nullptr, "palettechange1",
    "hemidemisemiquaver", "semihemidemisemiquaver", nullptr, "palettechange_next", "dot", "doubledot",
    "tripledot", "togglecuesize", "barrest", nullptr,
    // page 2
    "escape", nullptr, "nobeam", nullptr, "startbeam", "midbeam", nullptr, "palettechange1", nullptr, nullptr,
    nullptr, "palettechange_next", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    // page 3
    "escape", "accent", "staccato", "tenuto", nullptr, "marcato", "staccatissimo", "palettechange1", "plus",
    "upbow", "downbow", "palettechange_next", "pause", nullptr, nullptr, nullptr, "noarticulation",
    "harmoniccircle",
    // page 4
    "escape", "doublesharp", "doubleflat", nullptr, "natural", "sharp", "flat", "palettechange1",
    "naturalsharp", nullptr, nullptr, "palettechange_next", "naturalflat", nullptr, nullptr, nullptr,
    "noaccidental", nullptr,
    // page 5
    "escape", "accent", "staccato", "tenuto", "pause", "plus", "upbow", "downbow", "marcato", "staccatissimo",
    "harmoniccircle", "noarticulation", "natural", "sharp", "flat", "doublesharp", "doubleflat",
    "naturalsharp", "naturalflat", nullptr, nullptr, nullptr, "breve", "barrest", "semib", "minim",
    "crotchet", "quaver", "semiquaver", "demisemiquaver", "hemidemisemiquaver", "semihemidemisemiquaver",
    "dot", "doubledot", "tripledot", "tie", "rest", "nobeam", "startbeam", "midbeam", nullptr,
    "appoggiatura_option2", "togglecuesize", "crossnotehead"};

// The glyph image names ("keypad_" and the glyph), built once at program load: per page, the ten
// tab, voice and toggle buttons and then the grid.
struct GlyphTable {
  // The second index is the button index, so a name is found without translation. The rows are
  // sized for the 44-cell page; on pages 0-4 the slots past the 18th cell stay empty strings.
  std::string names[6][kKeypadFirstGrid + kKeypadWideCells];
  GlyphTable() {
    for (int page = 0; page <= kKeypadWidePage; ++page) {
      for (int i = 0; i < 4; ++i)
        names[page][kKeypadFirstVoice + i] = "keypad_voice" + std::to_string(i + 1) + "_off";
      // Page 5 gets no tab names, so its first five slots stay empty. The voices above are named
      // for each of the six pages.
      for (int i = 0; i < 5 && page < kKeypadWidePage; ++i)
        names[page][i] = "keypad_tab" + std::to_string(i + 1) + "_grey";
      // Pages 0-4 take 18 cells each, so the product also finds the start of page 5: 5 * 18 = 90.
      const int first = page * kKeypadNumericCells;
      // A null glyph must be skipped, as a std::string cannot be built from a null pointer; its
      // slot keeps the empty name.
      for (int p = 0; p < Keypad_PageCells(page); ++p)
        if (kGridGlyphs[first + p] != nullptr)
          names[page][kKeypadFirstGrid + p] = std::string("keypad_") + kGridGlyphs[first + p];
    }
  }
};
// Built before main from constant-initialised arrays and never changed afterwards, so pointers
// into its strings stay valid while the program runs.
const GlyphTable g_KeypadGlyphTable;

// A grid button's top left corner and size, in the units that Keypad_AddButton takes.
struct Cell {
  int16_t x, y, width, height;
};
// The numeric layout's grid, positions 0-17.
constexpr Cell kNumericGrid[kKeypadNumericCells] = {
    {0, 25, 28, 28},   {28, 25, 28, 28}, {56, 25, 28, 28}, {84, 25, 28, 28},  {0, 53, 28, 28},
    {28, 53, 28, 28},  {56, 53, 28, 28}, {84, 53, 28, 28}, {0, 81, 28, 28},   {28, 81, 28, 28},
    {56, 81, 28, 28},  {84, 81, 28, 28}, {0, 109, 28, 28}, {28, 109, 28, 28}, {56, 109, 28, 28},
    {84, 109, 28, 56}, {0, 137, 56, 28}, {56, 137, 28, 28}};

// The ids run from each base: tabs 256-260, voices 512-515, the toggle 517. Grid cells have no
// base here, since Keypad_SelectPage gives them their function code as id.
constexpr int kTabStyle = 16, kGridStyle = 19, kTabId = 256, kVoiceId = 512, kToggleId = 517;

}  // namespace

// Anything but page 5 yields 18, even -1, so callers have to check the page themselves.
int Keypad_PageCells(int page) { return page == kKeypadWidePage ? kKeypadWideCells : kKeypadNumericCells; }

// Out-of-range input gives the same answer as an unavailable cell, code 18 in group 9, so callers
// need no separate error case.
KeypadFunction Keypad_Function(int page, int position) {
  if (page < 0 || page > kKeypadWidePage || position < 0 || position >= Keypad_PageCells(page))
    return {kKeypadEmptyCell, kKeypadGroupNone};
  // Page 5, position 3 reads entry 90 + 3 = 93, which is {7, 0}.
  return g_KeypadFunctionTable[page * kKeypadNumericCells + position];
}

// The index counts all buttons, not grid positions: the grid's cell p is kKeypadFirstGrid + p. The
// returned pointer belongs to the static table and must not be freed.
const char* Keypad_GlyphImageName(int page, int index) {
  if (page < 0 || page > kKeypadWidePage || index < 0 || index >= kKeypadFirstGrid + Keypad_PageCells(page))
    return "";
  return g_KeypadGlyphTable.names[page][index].c_str();
}

// Several cells may share a code: 5 stands on pages 0, 1 and 5, and page 0 answers with "dot". A
// cell without a glyph does not end the search, so 146, whose one cell has none, gives the empty
// string.
const char* Keypad_CodeName(int code) {
  for (int cell = 0; cell < kKeypadFunctionCells; ++cell)
    if (g_KeypadFunctionTable[cell].code == code && kGridGlyphs[cell] != nullptr) return kGridGlyphs[cell];
  return "";
}

// Both layouts add their buttons in the same order, five tabs, four voices, the toggle, then the
// grid, because the other code finds buttons by index. A change of order here would break the
// index constants and the glyph names.
void Keypad_LayoutButtons(bool wide) {
  // Emptying the table also turns later writes to its buttons into no-ops, since they are checked
  // against the count.
  g_KeypadButtonsNumeric.count = 0;
  if (wide) {
    KeypadButtonTable& t = g_KeypadButtonsWide;
    t.count = 0;
    // The wide layout has no tabs in view: they lie above the view, never seen.
    for (int i = 0; i < 5; ++i)
      Keypad_AddButton(t.buttons, &t.count, 1 + 22 * i, -100, 22, 25, 1, kTabId + i, kTabStyle);
    // The voices and the toggle fill the free right end of the last row: its eight cells end at x
    // = 8 * 28 = 224, and the voices start at 236.
    for (int i = 0; i < 4; ++i)
      Keypad_AddButton(t.buttons, &t.count, 236 + 20 * i, 93, 20, 18, 1, kVoiceId + i, kTabStyle);
    Keypad_AddButton(t.buttons, &t.count, 327, 103, 9, 9, 1, kToggleId, kTabStyle);
    for (int p = 0; p < kKeypadWideCells; ++p) {
      // Twelve cells to a row: position 41 is row 3, column 5, so it lies at (140, 84). The fourth
      // row holds just positions 36-43.
      const int row = p / 12;
      Keypad_AddButton(t.buttons, &t.count, 28 * (p % 12), 28 * row, 28, 28, 1, kKeypadEmptyCell, kGridStyle);
    }
    return;
  }
  KeypadButtonTable& t = g_KeypadButtonsNumeric;
  for (int i = 0; i < 5; ++i)
    Keypad_AddButton(t.buttons, &t.count, 6 + 20 * i, 2, 20, 18, 1, kTabId + i, kTabStyle);
  // The grid's lowest cells end at y = 165, so the voices at 169 sit below it, as the tabs sit
  // above its start at 25.
  for (int i = 0; i < 4; ++i)
    Keypad_AddButton(t.buttons, &t.count, 6 + 20 * i, 169, 20, 18, 1, kVoiceId + i, kTabStyle);
  Keypad_AddButton(t.buttons, &t.count, 103, 180, 9, 9, 1, kToggleId, kTabStyle);
  // The array order must match the function table, as entry p becomes grid position p. Position 15
  // is two rows high and position 16 two columns wide, which is why the places are listed and not
  // computed.
  for (const Cell& c : kNumericGrid)
    Keypad_AddButton(t.buttons, &t.count, c.x, c.y, c.width, c.height, 1, kKeypadEmptyCell, kGridStyle);
  g_KeypadButtonsWide.count = 0;
}

// The layout comes from the setting, not from g_KeypadPage, so the two must agree. Otherwise the
// page's own table is left empty and Keypad_SelectPage finds no cells to fill. The new grid
// buttons carry the empty code until that function gives them their functions.
void Keypad_RebuildWindow() {
  const bool wide = g_Hooks.keypadWideLayoutSetting();
  g_Hooks.keypadResizeWindow(wide);
  Keypad_LayoutButtons(wide);
}
