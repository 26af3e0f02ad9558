// Every entry of the one table of upward calls is filled in once the application has started: the
// shell's at its start-up, the engine's group by its layers before main(). An entry left as it
// started would silently drop what the engine, the window layer or the drop model tells the user,
// or a pass the song's edits run.
#include "shell/hooks_install.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>

#include "dialogs/tuplet_dialog.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"

namespace {

// The table's entries as addresses, in order: every entry is a function pointer, so the table is
// walked without naming its entries and a new entry is checked as soon as it is declared.
constexpr std::size_t kEntries = sizeof(Hooks) / sizeof(std::uintptr_t);
static_assert(sizeof(Hooks) % sizeof(std::uintptr_t) == 0);

void Addresses(const Hooks& hooks, std::uintptr_t (&out)[kEntries]) {
  std::memcpy(out, &hooks, sizeof hooks);
}

constexpr std::size_t Entry(std::size_t offset) { return offset / sizeof(std::uintptr_t); }

// The entries the application leaves empty, each for a window or a handling this program does not
// have (the window layer then does nothing for it): the score window's button group, the
// scanned-page, ink-marks and empty tool windows, the score's hover, double-click and click state,
// the meter's clicks, moving windows, the scanned page's title and the waveform window's measured
// vertical extent; bringing the program to the front on a drop is the host's own.
const std::set<std::size_t> kLeftEmpty = {
    Entry(offsetof(Hooks, btnInvalidateGroup)),
    Entry(offsetof(Hooks, scannedWindowClick)),
    Entry(offsetof(Hooks, inkmarksWindowClick)),
    Entry(offsetof(Hooks, clickEmptyToolWindow)),
    Entry(offsetof(Hooks, updateScoreHover)),
    Entry(offsetof(Hooks, scoreItemHovered)),
    Entry(offsetof(Hooks, pageImageDoubleClick)),
    Entry(offsetof(Hooks, requestPreferencesDialog)),
    Entry(offsetof(Hooks, meterClicksOpenPreferences)),
    Entry(offsetof(Hooks, resizeMeterToStoredSize)),
    Entry(offsetof(Hooks, resetScoreClickState)),
    Entry(offsetof(Hooks, endScoreDrag)),
    Entry(offsetof(Hooks, scoreClickPrepare)),
    Entry(offsetof(Hooks, windowBeingMoved)),
    Entry(offsetof(Hooks, updateImageWindowTitle)),
    Entry(offsetof(Hooks, updateWaveviewVerticalExtent)),
    Entry(offsetof(Hooks, bringToFront)),
};

TEST(HooksInstallTest, TheShellInstallsEveryEntry) {
  // The reset keeps the engine's group as its layers, linked into this program, filled it in.
  Hooks_ResetForTests();
  Shell_InstallHooks();
  std::uintptr_t installed[kEntries];
  std::uintptr_t defaults[kEntries];
  Addresses(g_Hooks, installed);
  Addresses(Hooks_Defaults(), defaults);
  for (std::size_t i = 0; i < kEntries; ++i) {
    if (kLeftEmpty.contains(i)) {
      EXPECT_EQ(installed[i], 0u) << "entry " << i << " is installed now: take it off the list";
      continue;
    }
    EXPECT_NE(installed[i], 0u) << "entry " << i;
    EXPECT_NE(installed[i], defaults[i]) << "entry " << i;
  }
  Hooks_ResetForTests();
}

// The score's tuplet keys ask for the tuplet sheet's bracket choice as it stands now.
TEST(HooksInstallTest, TheTupletKeysAskTheSheetsCurrentBracketChoice) {
  Hooks_ResetForTests();
  Shell_InstallHooks();
  for (const uint8_t flag : {uint8_t{0}, uint8_t{1}, uint8_t{0}}) {
    TupletBracketFlag = flag;
    EXPECT_EQ(g_Hooks.tupletBracketChoice(), flag != 0);
  }
  TupletBracketFlag = 1;
  Hooks_ResetForTests();
}

}  // namespace
