// TEMPORARY weak stand-ins for the services the project files call (see project_stand_ins.h).
#include "song/project_stand_ins.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/text.h"
#include "song/song_globals.h"
#include "song/track_table.h"

// Gives the project save and open enough of a shell, editor and instrument store to run against:
// setters write plain globals that can be read back, while redraw, window and progress hooks do
// nothing. Song clearing runs from StartNewSong through ClearSong into the track table. Instrument
// names collect in a small table that only the reset empties. The state itself has no lock; the
// two rip-list locks are taken and released in the order callers rely on.
#define MELO_STAND_IN __attribute__((weak))

// ---- Audio --------------------------------------------------------------------------------

MELO_STAND_IN uint8_t g_TLRecording = 0;
MELO_STAND_IN uint8_t g_TLOpeningWave = 0;
MELO_STAND_IN uint8_t g_TLRecordingMidi = 0;
MELO_STAND_IN TLSongWaveState g_TLSongWaveState = {};

MELO_STAND_IN bool TLIsWavePlaying(int32_t, int32_t*, int32_t*) { return false; }
MELO_STAND_IN int32_t TLNotifyWaveChanged() { return 0; }

// ---- Shell --------------------------------------------------------------------------------

MELO_STAND_IN TCHAR g_TLProjectPath[kFolderPathUnits] = {};
MELO_STAND_IN TCHAR g_TLProjectName[kFolderPathUnits] = {};
MELO_STAND_IN TCHAR g_TLDocumentNames[kTLDocumentNameCount][kFolderPathUnits] = {};
MELO_STAND_IN TCHAR g_TLRecentFiles[kTLRecentFiles][kTLRecentFileUnits] = {};

MELO_STAND_IN void Busy_Begin() {}
MELO_STAND_IN void Busy_End() {}
MELO_STAND_IN int32_t Progress_Begin(const TCHAR*) { return 0; }
MELO_STAND_IN void Progress_Set(int32_t) {}
MELO_STAND_IN void Progress_End() {}

MELO_STAND_IN void AddRecentFile(const TCHAR* path) {
  if (path == nullptr) return;
  // The zero fill matters: the search below compares whole slots with memcmp, so the units after
  // the terminator have to match too. A path longer than 2047 units is cut to leave room for the
  // terminator.
  TCHAR entry[kTLRecentFileUnits] = {};
  for (int i = 0; i < kTLRecentFileUnits - 1 && path[i] != 0; ++i) entry[i] = path[i];
  int keep = kTLRecentFiles - 1;  // entries moving down one place
  for (int i = 0; i < kTLRecentFiles; ++i) {
    if (std::memcmp(g_TLRecentFiles[i], entry, sizeof entry) == 0) {
      keep = i;
      break;
    }
  }
  // Moves down the entries above the found place, from the bottom up so that none is overwritten
  // before it is copied. With A B C D E, adding C gives keep = 2 and C A B D E; adding a new F
  // gives keep = 4 and F A B C D, so E drops out.
  for (int i = keep; i > 0; --i) std::memcpy(g_TLRecentFiles[i], g_TLRecentFiles[i - 1], sizeof entry);
  std::memcpy(g_TLRecentFiles[0], entry, sizeof entry);
}

MELO_STAND_IN void ClearSong(uint8_t keepScore, uint8_t, int32_t, int32_t) {
  TLRemoveAllTracks(keepScore, 0);
  g_TLCurrentTrack = -1;
}

MELO_STAND_IN int32_t StartNewSong(int32_t, uint8_t keepScore) {
  ClearSong(keepScore, 1, 0, -1);
  return 1;
}

// ---- Track editing and the waveform view -------------------------------------------------

MELO_STAND_IN float g_WaveviewZoom = 4.0f;
MELO_STAND_IN float g_WaveviewTimeScroll = 0.0f;
MELO_STAND_IN int32_t g_WaveviewFreqScroll = 0;
MELO_STAND_IN int32_t g_WaveviewFreqScrollRange = 100000;
MELO_STAND_IN int32_t g_WaveviewPlaybackMode = 1;
MELO_STAND_IN int32_t g_WaveviewScaleMode = 0;
MELO_STAND_IN int32_t g_WaveviewNoteMode = 4;
MELO_STAND_IN float g_TLNoteLevelThreshold = 100.0f;
MELO_STAND_IN uint8_t g_TLAutoRhythmUpdate = 1;
MELO_STAND_IN uint8_t g_TLKeySetForAllTracks = 0;
MELO_STAND_IN int32_t g_TLSongTempo = 120;
MELO_STAND_IN uint8_t g_TLProjectSaved = 1;

// Despite the name, `state` is the saved flag: 1 means saved, which is the starting value and what
// AfterSave passes.
MELO_STAND_IN void SetProjectModified(uint8_t state, int32_t) { g_TLProjectSaved = state; }
MELO_STAND_IN void SetNoteMode(int32_t mode, int32_t) { g_WaveviewNoteMode = mode; }
MELO_STAND_IN void SelectCurrentTrack(int32_t track, int32_t) {
  // A number outside the table leaves the selection as it was: with three tracks, 2 is taken while
  // 3 and -1 are ignored.
  if (track >= 0 && static_cast<uint32_t>(track) < g_TLTrackCount) g_TLCurrentTrack = track;
}
MELO_STAND_IN int32_t CheckNoteLevelsPresent() {
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return 0;
  return static_cast<int32_t>(g_TLTracks[g_TLCurrentTrack].lists[0].count);
}
MELO_STAND_IN void TLSetTrackInstrument(const TCHAR*, int32_t, int32_t) {}
MELO_STAND_IN void OpenWaveviewWindows() {}
MELO_STAND_IN void ScrollFrequencyToNoteAt(int32_t, int32_t) {}

// ---- Pitch analysis engine ----------------------------------------------------------------

MELO_STAND_IN void TLApplyStoredStereo(int32_t) {}
MELO_STAND_IN void TLTrimSilentHarmonics(int32_t) {}
MELO_STAND_IN void TLResetTrackInstrumentLevels(int32_t track) {
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return;
  TLTrack& t = g_TLTracks[track];
  for (uint32_t i = 0; i < t.instrumentCount && i < kTLMaxTrackInstruments; ++i) {
    t.instruments[i].level = 0;
  }
}

// ---- Instruments --------------------------------------------------------------------------

namespace {

// The stand-in store: names in the order they were first asked for; id = index + 1.
constexpr int kStandInInstruments = 64;
TCHAR g_standInNames[kStandInInstruments][kTLNameUnits];
int g_standInCount = 0;

const TCHAR* const kBuiltInNames[] = {u"Piano", u"Guitar", u"Violin", u"Flute", u"Voice"};

}  // namespace

// Ids start at 1, so the first name asked for gets 1 and the 64th gets 64. A full table still
// finds the names it holds; a further new name, like a null or empty one, gets 0xFFFF. Colour,
// size and option bits are not kept.
MELO_STAND_IN uint16_t TLFindOrAddInstrument(const TCHAR* name, RGBColor, int32_t, uint32_t) {
  if (name == nullptr || name[0] == 0) return 0xFFFF;
  for (int i = 0; i < g_standInCount; ++i) {
    if (std::char_traits<TCHAR>::compare(g_standInNames[i], name, kTLNameUnits) == 0) {
      return static_cast<uint16_t>(i + 1);
    }
  }
  if (g_standInCount >= kStandInInstruments) return 0xFFFF;
  TCHAR* slot = g_standInNames[g_standInCount];
  std::memset(slot, 0, sizeof g_standInNames[0]);
  for (int i = 0; i < kTLNameUnits - 1 && name[i] != 0; ++i) slot[i] = name[i];
  return static_cast<uint16_t>(++g_standInCount);
}

MELO_STAND_IN RGBColor TLDefaultInstrumentColour(int32_t position) {
  // Each position adds 40 to an 8-bit shade that wraps at 256 and is moved to the high byte:
  // position 7 gives 280 % 256 = 24, so red is 0x1800 and blue is 0xFF00 - 0x1800 = 0xE700.
  const auto shade = static_cast<uint16_t>((position * 40 % 256) << 8);
  return RGBColor{shade, static_cast<uint16_t>(0x8000), static_cast<uint16_t>(0xFF00 - shade)};
}
MELO_STAND_IN int32_t TLDefaultInstrumentSize(uint16_t) { return 6; }
MELO_STAND_IN bool TLInstrumentHasStoreEntry(uint16_t id) { return id <= 511; }
MELO_STAND_IN const TCHAR* TLBuiltInInstrumentName(int32_t position) {
  const int count = static_cast<int>(sizeof kBuiltInNames / sizeof kBuiltInNames[0]);
  return position >= 0 && position < count ? kBuiltInNames[position] : nullptr;
}
MELO_STAND_IN const TCHAR* TLGetTrackInstrumentName(const TLTrackInstrument* entry) {
  return entry != nullptr ? entry->name : u"";
}

// ---- Rip list -----------------------------------------------------------------------------

MELO_STAND_IN MutexHandle g_TLRipListOuterLock = nullptr;
MELO_STAND_IN MutexHandle g_TLRipListLock = nullptr;
MELO_STAND_IN int32_t g_CurrentProjectRipId = 0;
MELO_STAND_IN uint8_t g_TLStandInRipStates[kTLStandInRips] = {};

MELO_STAND_IN void TLLockRipList() {
  // TLSaveProject takes g_TLTrackLock after these two; another thread taking them in a different
  // order could deadlock with a save.
  Mutex_Lock(&g_TLRipListOuterLock, kWaitForever);
  Mutex_Lock(&g_TLRipListLock, kWaitForever);
}
MELO_STAND_IN void TLUnlockRipList() {
  Mutex_Unlock(&g_TLRipListLock);
  Mutex_Unlock(&g_TLRipListOuterLock);
}
MELO_STAND_IN void RenameCurrentProjectRip(const TCHAR*) {
  Mutex_Lock(&g_TLRipListLock, kWaitForever);
  Mutex_Unlock(&g_TLRipListLock);
}
MELO_STAND_IN bool UpdateCurrentProjectRip(const TCHAR* path) {
  if (g_CurrentProjectRipId == 0) return false;
  RenameCurrentProjectRip(path);
  return true;
}
MELO_STAND_IN void FindProjectRipByPath(const TCHAR*) {}
MELO_STAND_IN void SetCurrentProjectRip(const TCHAR*) {}
MELO_STAND_IN void TLSetFinishedRipState(int32_t rip, uint8_t state) {
  if (rip < 0 || rip >= kTLStandInRips) return;
  uint8_t& current = g_TLStandInRipStates[rip];
  // The states start at 0, so a call changes nothing until the rip has been put at 100 or 101
  // directly in the array.
  if (current == 100 || current == 101) current = state;
}

// The start values are repeated here as literals, so a changed initialiser above needs the same
// change here. The two lock handles are left alone.
MELO_STAND_IN void TLResetProjectStandInsForTests() {
  g_TLRecording = g_TLOpeningWave = g_TLRecordingMidi = 0;
  // Freed before the struct is overwritten, which would otherwise lose the pointer. The record
  // must therefore come from malloc; a null one is fine.
  std::free(g_TLSongWaveState.format);
  g_TLSongWaveState = TLSongWaveState{};
  std::memset(g_TLProjectPath, 0, sizeof g_TLProjectPath);
  std::memset(g_TLProjectName, 0, sizeof g_TLProjectName);
  std::memset(g_TLDocumentNames, 0, sizeof g_TLDocumentNames);
  std::memset(g_TLRecentFiles, 0, sizeof g_TLRecentFiles);
  g_WaveviewZoom = 4.0f;
  g_WaveviewTimeScroll = 0.0f;
  g_WaveviewFreqScroll = 0;
  g_WaveviewFreqScrollRange = 100000;
  g_WaveviewPlaybackMode = 1;
  g_WaveviewScaleMode = 0;
  g_WaveviewNoteMode = 4;
  g_TLNoteLevelThreshold = 100.0f;
  g_TLAutoRhythmUpdate = 1;
  g_TLKeySetForAllTracks = 0;
  g_TLSongTempo = 120;
  g_TLProjectSaved = 1;
  std::memset(g_standInNames, 0, sizeof g_standInNames);
  g_standInCount = 0;
  g_CurrentProjectRipId = 0;
  std::memset(g_TLStandInRipStates, 0, sizeof g_TLStandInRipStates);
}
