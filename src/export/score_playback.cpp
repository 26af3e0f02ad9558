// Score playback (score_playback.h): where the play starts (caret, selection, whole page, or the
// play-map entry after a pause), writing "Temp0001" and starting the shared MIDI player, pause and
// stop, and the follow display over the play map that the export filled.
#include "export/score_playback.h"

#include <algorithm>
#include <cstdint>

#include "audio/audio_globals.h"
#include "audio/playback.h"
#include "export/export_globals.h"
#include "export/score_midi_export.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/tasks/null_events.h"
#include "platform/tasks/tasks.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "score/files/score_undo_slot.h"
#include "score/pages/score_page_switch.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/view/score_view.h"

ScorePlaybackRecord g_ScorePlayback;

namespace {

int32_t& SystemOffset() { return g_ScorePlaybackStartSystem; }
int32_t& BarOffset() { return g_ScorePlaybackStartBar; }

int StaffSlots() { return std::clamp(g_StaffCount, 0, kScoreStreamCount); }

void SetButton(int32_t state) {
  g_ScorePlayback.button = state;
  g_Hooks.setScorePlayButton(state);
}

void RedrawScoreWindow() {
  if (Window_IsReal(g_OutputWindow)) Window_Invalidate(g_OutputWindow);
}

void Deregister() {
  Event_DeregisterHandler(kNullEventKind, g_NullEventWildcardWindow, g_NullEventWildcardIcon,
                          ScorePlaybackFollowTick);
}

bool PlayerHeldByScore() { return g_MidiPlayerSlot != nullptr && MidiPlayerUse == kMidiPlayerScore; }

// Systems and bars passed along a stream from a page start, counted as the play map counts them:
// a system mark starts a new system with no bars, and a start repeat before anything of its
// system ends no bar.
struct BarCounter {
  int32_t systems = 0;
  int32_t bars = 0;
  bool noteInSystem = false;
  bool barEndInSystem = false;
  void Take(const uint8_t* o) {
    const ScoreObjectKind kind = ScoreObjectKindOf(o[0]);
    if (kind == ScoreObjectKind::kChord || kind == ScoreObjectKind::kRest) noteInSystem = true;
    if (o[0] == LayoutMarkSystemEnd) {
      ++systems;
      bars = 0;
      noteInSystem = barEndInSystem = false;
    } else if (IsBarLineObject(o[0])) {
      if ((o[0] >> 3) == 2 && !noteInSystem && !barEndInSystem) return;
      barEndInSystem = true;
      ++bars;
    } else if (kind == ScoreObjectKind::kRest && IsBarRest(o)) {
      bars += BarRestCount(o) - 1;
    }
  }
};

// Walks `slot`'s stream from the start of page `page` (1-based) while `more` (offset, object,
// length, counter after the object) answers true.
template <typename More>
void WalkFromPage(int slot, int page, More more) {
  const StaffStream& s = g_ScoreDocument.staves[slot];
  BarCounter counter;
  ForEachScoreObject(s.bytes, static_cast<size_t>(s.length), g_ScoreStreamVersion,
                     static_cast<size_t>(g_ScorePageStarts[page - 1].offsets[slot]),
                     [&](size_t at, const uint8_t* o, int length) {
                       counter.Take(o);
                       return more(static_cast<int32_t>(at), length, counter);
                     });
}

// The offset in `slot`'s stream after the object that reaches `systems` systems and then `bars`
// bars from the start of page `page`; the page start when both are 0, the stream's length when
// the stream ends first.
int32_t OffsetAtSystemAndBar(int slot, int page, int32_t systems, int32_t bars) {
  if (systems == 0 && bars == 0) return g_ScorePageStarts[page - 1].offsets[slot];
  int32_t result = g_ScoreDocument.staves[slot].length;
  WalkFromPage(slot, page, [&](int32_t at, int length, const BarCounter& c) {
    if (c.systems != systems || c.bars < bars) return true;
    result = at + length;
    return false;
  });
  return result;
}

// The systems and bars passed from the start of page `page` up to `offset` of `slot`.
void CountToOffset(int slot, int page, int32_t offset, int32_t* systems, int32_t* bars) {
  *systems = *bars = 0;
  WalkFromPage(slot, page, [&](int32_t at, int length, const BarCounter& c) {
    if (at + length > offset) return false;
    *systems = c.systems;
    *bars = c.bars;
    return true;
  });
}

// The staff slot and stream offset of item `item` of the current page, false when unknown.
bool ItemPlace(int item, int* slot, int32_t* offset) {
  if (item < 0 || item >= g_ScorePageBoxes.count) return false;
  const ObjectBox& box = g_ScorePageBoxes.boxes[item];
  if (box.staffSlot < 1 || box.staffSlot >= StaffSlots()) return false;
  *slot = box.staffSlot;
  *offset = box.offset;
  return true;
}

// Start offsets of a fresh play (step 7 of the play command).
void ChooseFreshStart(int32_t* starts) {
  const int page = g_ScoreCurrentPage;
  const int slots = StaffSlots();
  uint8_t* flags = g_ScorePlayback.staffPlayFlags;
  std::fill(flags, flags + kScoreStreamCount, 0);
  SystemOffset() = BarOffset() = 0;
  g_ScorePlayback.startPage = page;

  int startItem = -1;
  int takenStaves = 0;
  const ScoreCaretState& caret = g_ScoreCaretState;
  if (caret.selectionCount > 0) {
    for (int i = 0; i < std::min<int>(caret.selectionCount, kScoreSelectionMax); ++i) {
      int slot = 0;
      int32_t offset = 0;
      if (!ItemPlace(caret.selection[i], &slot, &offset)) continue;
      if (flags[slot] == 0) ++takenStaves;
      flags[slot] = 1;
      if (startItem < 0 || caret.selection[i] < startItem) startItem = caret.selection[i];
    }
  } else if (caret.caret >= 0) {
    int slot = 0;
    int32_t offset = 0;
    if (ItemPlace(caret.caret, &slot, &offset)) {
      flags[slot] = 1;
      takenStaves = 1;
      startItem = caret.caret;
    }
  }
  int startSlot = 0;
  int32_t startOffset = 0;
  if (!ItemPlace(startItem, &startSlot, &startOffset)) {
    // No caret, no selection: every staff from the page's start.
    for (int slot = 1; slot < slots; ++slot) {
      flags[slot] = 1;
      starts[slot] = g_ScorePageStarts[page - 1].offsets[slot];
    }
    return;
  }
  int32_t bars = 0;
  int32_t systems = 0;
  CountToOffset(startSlot, page, startOffset, &systems, &bars);
  SystemOffset() = systems;
  BarOffset() = bars;
  int systemStarters = 0;
  if (systems == 0) {
    for (int slot = 1; slot < slots; ++slot) {
      const StaffStream& s = g_ScoreDocument.staves[slot];
      const int32_t from = g_ScorePageStarts[page - 1].offsets[slot];
      if (from < s.length && s.bytes[from] == LayoutMarkSystemEnd) ++systemStarters;
    }
  }
  if (g_Hooks.playbackSystemsSetting() || takenStaves + systemStarters == slots - 1)
    std::fill(flags + 1, flags + slots, 1);
  for (int slot = 1; slot < slots; ++slot) {
    starts[slot] = slot == startSlot ? startOffset : OffsetAtSystemAndBar(slot, page, systems, bars);
  }
}

// Start offsets after a pause, from the kept staff flags and the offsets (step 6).
void ChooseResumeStart(int32_t* starts) {
  const int page = g_ScorePlayback.startPage;
  for (int slot = 1; slot < StaffSlots(); ++slot) {
    if (g_ScorePlayback.staffPlayFlags[slot] == 0) continue;
    starts[slot] = OffsetAtSystemAndBar(slot, page, SystemOffset(), BarOffset());
  }
}

// The first play-map entry after `seconds`, or null.
const BarTimeEntry* EntryAfter(double seconds) {
  const std::vector<BarTimeEntry>& map = ScoreBarTimes();
  for (const BarTimeEntry& e : map) {
    if (e.endSeconds > seconds) return &e;
  }
  return nullptr;
}

// The entry's page (1-based, absolute), system and bar: the map counts pages from the start page
// (1) and, on the start page, systems and bars from the start offsets.
void AbsolutePlace(const BarTimeEntry& e, int32_t* page, int32_t* system, int32_t* bar) {
  *page = g_ScorePlayback.startPage + e.page - 1;
  *system = e.system;
  *bar = e.bar;
  if (e.page == 1) {
    if (e.system == 0) *bar += BarOffset();
    *system += SystemOffset();
  }
}

}  // namespace

bool IsScorePlaying(bool countPaused) {
  if (countPaused && g_ScorePlayback.pausePosition >= 0) return true;
  return PlayerHeldByScore();
}

bool GetScorePausePosition(float* seconds) {
  *seconds = g_ScorePlayback.pausePosition;
  return g_ScorePlayback.pausePosition >= 0;
}

void PlayPauseScore() {
  if (g_ScoreCurrentPage <= 0 || g_ScorePageCount <= 0) return;
  if (TLIsPlaying(true)) {
    // Paused tracks are stopped too: their kept position would otherwise hold every later
    // command here, and the score could never start.
    if (TLIsMidiPlaying(true)) TLStopMidiPlayback();
    if (TLIsWavePlaying(true, nullptr, nullptr)) TLStopWavePlayback();
    return;
  }
  // Pause.
  if (IsScorePlaying(false)) {
    float kept = g_ScorePlayback.pausePosition;
    if (kept < 0) kept = static_cast<float>(Time_Centiseconds() + 1 - g_ScorePlayback.startClock) / 100.0f;
    StopScorePlayback();
    g_ScorePlayback.pausePosition = kept;
    SetButton(kept >= 0 ? 1 : 0);
    return;
  }
  int32_t starts[kScoreStreamCount] = {};
  int32_t ends[kScoreStreamCount] = {};
  // Resume.
  bool resume = false;
  if (g_ScorePlayback.pausePosition >= 0) {
    if (const BarTimeEntry* e = EntryAfter(g_ScorePlayback.pausePosition)) {
      if (e->page > 1) {
        BarOffset() = e->bar;
        SystemOffset() = e->system;
      } else {
        if (e->system > 0) {
          BarOffset() = e->bar;
        } else {
          BarOffset() += e->bar;
        }
        SystemOffset() += e->system;
      }
      g_ScorePlayback.startPage += e->page - 1;
      resume = true;
    }
  }
  g_ScorePlayback.pausePosition = -1;
  SetButton(2);
  if (resume) {
    ChooseResumeStart(starts);
  } else {
    ChooseFreshStart(starts);
  }
  const int slots = StaffSlots();
  starts[0] = g_ScorePageStarts[g_ScorePlayback.startPage - 1].offsets[0];
  for (int slot = 0; slot < slots; ++slot) ends[slot] = g_ScoreDocument.staves[slot].length;

  TCHAR path[1024];
  TLMidiPlaybackPath(path);
  if (!ExportScoreMidi(path, starts, ends, g_ScorePlayback.staffPlayFlags, true)) {
    SetButton(0);
    return;
  }
  MidiPlayerSlot* player = TLSharedMidiPlayer();
  if (MidiPlayerLoad(player, path) != 0 || MidiPlayerPlay(player) != 0) {
    SetButton(0);
    return;
  }
  TLSetMidiPlayerUse(kMidiPlayerScore);
  g_ScorePlayback.startClock = Time_Centiseconds();
  g_ScorePlayback.shownSystem = g_ScorePlayback.shownBar = -1;
  Event_RegisterHandler(kNullEventKind, g_NullEventWildcardWindow, g_NullEventWildcardIcon,
                        ScorePlaybackFollowTick);
  SetButton(2);
}

void StopScorePlayback() {
  g_ScorePlayback.pausePosition = -1;
  SetButton(0);
  if (IsScorePlaying(false)) {
    MidiPlayerStop(g_MidiPlayerSlot);
    TLSetMidiPlayerUse(kMidiPlayerIdle);
    TLDeleteMidiPlaybackFiles();
    Deregister();
  }
  RedrawScoreWindow();
}

bool ScorePlaybackFollowTick(NullEventBlock*, int64_t) {
  if (PlayerHeldByScore() && MidiPlayerIsFinished(g_MidiPlayerSlot)) {
    StopScorePlayback();
    TLSetMidiPlayerUse(kMidiPlayerIdle);
    return true;
  }
  if (!IsScorePlaying(false) || !Window_IsReal(g_OutputWindow)) return true;
  const double t = static_cast<double>(Time_Centiseconds() - g_ScorePlayback.startClock) / 100.0;
  const BarTimeEntry* e = EntryAfter(t);
  if (e == nullptr) {
    StopScorePlayback();
    return true;
  }
  int32_t page = 0;
  int32_t system = 0;
  int32_t bar = 0;
  AbsolutePlace(*e, &page, &system, &bar);
  if (page == g_ScoreCurrentPage && system == g_ScorePlayback.shownSystem && bar == g_ScorePlayback.shownBar)
    return true;
  if (page != g_ScoreCurrentPage) {
    GoToScorePage(page, false, true, false);
    return true;
  }
  const int32_t oldSystem = g_ScorePlayback.shownSystem;
  g_ScorePlayback.shownSystem = system;
  g_ScorePlayback.shownBar = bar;
  if (oldSystem != system && oldSystem >= 0) RedrawPlayingBar(oldSystem);
  RedrawPlayingBar(system);
  return true;
}

void RedrawPlayingBar(int32_t system) {
  // Every system of a page holds one row per staff, in slot order.
  const int rowsPerSystem = std::max(StaffSlots() - 1, 1);
  for (int slot = 1; slot < StaffSlots(); ++slot) {
    if (g_ScorePlayback.staffPlayFlags[slot] != 0) g_Hooks.redrawStaffBand(system * rowsPerSystem + slot - 1);
  }
}

void ResetScorePlaybackForTests() {
  Deregister();
  g_ScorePlayback = ScorePlaybackRecord{};
}
