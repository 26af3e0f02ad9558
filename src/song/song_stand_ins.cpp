// TEMPORARY stand-ins for song topics not written yet: the instrument store and the rip list's current
// project, under the names the song uses, declared in instrument_store.h and rip_list.h. The real code
// of each topic deletes its part of this file; a name defined both here and there is a link error.
//
// They keep what the project files store and restore, so that save and open round-trip.
#include "song/song_stand_ins.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "song/instrument_store.h"
#include "song/note_analysis.h"
#include "song/rip_list.h"
#include "song/song_globals.h"

// ---- Instrument store ---------------------------------------------------------------------------

namespace {

// The stand-in store: names in the order they were first asked for; id = index + 1.
constexpr int kStandInInstruments = 64;
TCHAR g_standInNames[kStandInInstruments][kTLNameUnits];
int g_standInCount = 0;

const TCHAR* const kBuiltInNames[] = {u"Piano", u"Guitar", u"Violin", u"Flute", u"Voice"};

}  // namespace

uint16_t TLFindOrAddInstrument(const TCHAR* name, RGBColor, int32_t, uint32_t) {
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
RGBColor TLDefaultInstrumentColour(int32_t position) {
  const auto shade = static_cast<uint16_t>((position * 40 % 256) << 8);
  return RGBColor{shade, static_cast<uint16_t>(0x8000), static_cast<uint16_t>(0xFF00 - shade)};
}
int32_t TLDefaultInstrumentSize(uint16_t) { return 6; }
bool TLInstrumentHasStoreEntry(uint16_t id) { return id <= 511; }
const TCHAR* TLBuiltInInstrumentName(int32_t position) {
  const int count = static_cast<int>(sizeof kBuiltInNames / sizeof kBuiltInNames[0]);
  return position >= 0 && position < count ? kBuiltInNames[position] : nullptr;
}
const TCHAR* TLGetTrackInstrumentName(const TLTrackInstrument* entry) {
  return entry != nullptr ? entry->name : u"";
}

void TLAddTrackInstrument(int32_t track, uint16_t instrumentId) {
  if (track < 0) {
    track = g_TLCurrentTrack;
  }
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) {
    return;
  }
  TLTrack& record = g_TLTracks[track];
  for (uint32_t index = 0; index < record.instrumentCount; ++index) {
    if (record.instruments[index].instrumentId == instrumentId) {
      return;
    }
  }
  if (record.instrumentCount >= kTLMaxTrackInstruments) {
    return;
  }
  TLTrackInstrument& entry = record.instruments[record.instrumentCount++];
  entry = TLTrackInstrument{};
  entry.instrumentId = instrumentId;
}

void TLClearNoteMarks(int32_t track) {
  if (track < 0) {
    track = g_TLCurrentTrack;
  }
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) {
    return;
  }
  TLNoteList& list = g_TLTracks[track].lists[0];
  for (uint32_t note = 0; note < list.count; ++note) {
    list.notes[note].flags &= static_cast<uint8_t>(~kTLNoteFlagHighlight);
  }
}

// ---- Rip list -----------------------------------------------------------------------------------

int32_t g_CurrentProjectRipId = 0;

void RenameCurrentProjectRip(const TCHAR*) {
  Mutex_Lock(&g_TLRipListLock, kWaitForever);
  Mutex_Unlock(&g_TLRipListLock);
}
bool UpdateCurrentProjectRip(const TCHAR* path) {
  if (g_CurrentProjectRipId == 0) return false;
  RenameCurrentProjectRip(path);
  return true;
}
void FindProjectRipByPath(const TCHAR*) {}
void SetCurrentProjectRip(const TCHAR*) {}

// ---- Tests --------------------------------------------------------------------------------------

void TLResetSongStandInsForTests() {
  std::memset(g_standInNames, 0, sizeof g_standInNames);
  g_standInCount = 0;
  g_CurrentProjectRipId = 0;
}
