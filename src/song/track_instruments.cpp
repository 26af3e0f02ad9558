// Each track's instrument list, instrument colours and the playback gain of an instrument level,
// and the track made for an instrument: finding it and inserting it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "song/document_record.h"
#include "song/instrument_models.h"
#include "song/instrument_store.h"
#include "song/song_globals.h"
#include "song/track_editing.h"
#include "song/track_table.h"

namespace {

// Looks up and edits the instrument entries held in each track record, and derives names, colours
// and gains from them. A track number is first resolved to a record (a negative one means the
// current track, one outside the table gives null), then that record's entries are searched by id.
// Adding and removing an entry store an undo step before the list changes, so a failed store
// leaves it untouched. Making a track for an instrument picks a slot by instrument order, lets
// TLAddTrack open it, then copies the source track's time base and bar times into it.
TLTrack* TrackOrNull(int32_t track) {
  if (track < 0) track = g_TLCurrentTrack;
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return nullptr;
  return &g_TLTracks[track];
}

// Entries are stored under id 0 where a track's own id reads as kTLNoInstrument, so adding and
// removing pass through here first and both spellings reach the same entry. TLFindTrackInstrument
// compares ids as given and does not do this.
uint32_t Unfolded(uint32_t id) { return id == kTLNoInstrument ? 0 : id; }

// The instrument id a track was made for; 0xFFFF for none (-1 and 0 alike).
uint16_t TrackInstrumentId(const TLTrack& track) {
  const auto id = static_cast<uint16_t>(track.separatedInstrument);
  return id == 0 ? kTLNoInstrument : id;
}

// Each 8-bit part becomes the high byte of a 16-bit one: 32 gives 8192 (0x2000).
RGBColor Colour8(uint8_t red, uint8_t green, uint8_t blue) {
  return RGBColor{static_cast<uint16_t>(red << 8), static_cast<uint16_t>(green << 8),
                  static_cast<uint16_t>(blue << 8)};
}

}  // namespace

TLTrackInstrument* TLFindTrackInstrument(uint32_t id, int32_t track) {
  TLTrack* record = TrackOrNull(track);
  if (record == nullptr) return nullptr;
  for (uint32_t i = 0; i < record->instrumentCount && i < kTLMaxTrackInstruments; ++i) {
    if (record->instruments[i].instrumentId == id) return &record->instruments[i];
  }
  return nullptr;
}

void TLSetTrackInstrumentLevel(uint32_t id, int32_t track, int16_t level) {
  if (TLTrackInstrument* entry = TLFindTrackInstrument(id, track)) entry->level = level;
}

// Sets the level of every entry in the list, so earlier levels are lost; when no entry has the id,
// they all get `others`.
void TLSoloTrackInstrument(uint32_t id, int32_t track, int16_t chosen, int16_t others) {
  TLTrack* record = TrackOrNull(track);
  if (record == nullptr) return;
  for (uint16_t i = 0; i < record->instrumentCount; ++i) {
    record->instruments[i].level = record->instruments[i].instrumentId == id ? chosen : others;
  }
}

bool TLIsInstrumentAbsent(uint32_t id, int32_t track) { return TLFindTrackInstrument(id, track) == nullptr; }

bool TLIsTrackInstrumentLocked(uint32_t id, int32_t track) {
  const TLTrackInstrument* entry = TLFindTrackInstrument(id, track);
  // Bits 1 to 4 count as locked; bit 0 alone does not, and an instrument without an entry is not
  // locked.
  return entry != nullptr && (entry->flags & 0x1E) != 0;
}

uint16_t TLTrackInstrumentIndex(uint32_t id, int32_t track) {
  TLTrack* record = TrackOrNull(track);
  const TLTrackInstrument* entry = TLFindTrackInstrument(id, track);
  if (record == nullptr || entry == nullptr) return kTLNoInstrument;
  return static_cast<uint16_t>(entry - record->instruments);
}

// Returns 1 when the entry was added and also when there was nothing to add (unknown id, or
// already listed); 0 means no such track, a full list or a failed undo store. Fullness is tested
// first, so a full list gives 0 even for an id it already holds.
int32_t TLAddTrackInstrument(uint32_t id, bool withUndo, int32_t track, int32_t sourceTrack) {
  TLTrack* record = TrackOrNull(track);
  if (record == nullptr || record->instrumentCount >= kTLMaxTrackInstruments) return 0;
  id = Unfolded(id);
  if (id >= kTLInstrumentIds || !TLInstrumentHasStoreEntry(id) ||
      TLFindTrackInstrument(id, track) != nullptr) {
    return 1;
  }
  // A store that returns false stops the edit only if TLLastUndoStoreFailed confirms a failure;
  // otherwise the edit goes on without a new step.
  if (withUndo && !TLStoreUndoStep(nullptr, 0, track) && TLLastUndoStoreFailed()) return 0;
  const TLInstrument& slot = g_TLInstruments[id];
  TLTrackInstrument entry{};
  entry.instrumentId = static_cast<uint16_t>(id);
  // The entry starts zeroed and the copy stops one unit short of the field, so the name stays
  // terminated.
  for (int i = 0; i < kTLNameUnits - 1 && slot.name[i] != 0; ++i) entry.name[i] = slot.name[i];
  entry.colour = slot.colour;
  entry.size = slot.size;
  entry.optionBits = slot.optionBits;
  // The range is tested here because the lookup would read a negative source as the current track,
  // while here it means no source.
  const bool sourceInSong = sourceTrack >= 0 && static_cast<uint32_t>(sourceTrack) < g_TLTrackCount;
  // The source track's entry overrides colour, size and option bits; the name still comes from the
  // store and the level stays 0.
  if (const TLTrackInstrument* source = sourceInSong ? TLFindTrackInstrument(id, sourceTrack) : nullptr) {
    entry.colour = source->colour;
    entry.size = source->size;
    entry.optionBits = source->optionBits;
  }
  record->instruments[record->instrumentCount++] = entry;
  if (withUndo) SetProjectModified(0, track);  // an edit leaves unsaved changes
  return 1;
}

void TLAddBuiltInInstruments(int32_t track) {
  for (uint32_t id = 0; id < kTLBuiltInInstruments; ++id) TLAddTrackInstrument(id, false, track, -1);
}

void TLRemoveTrackInstrument(uint32_t id, bool withUndo, int32_t track) {
  TLTrack* record = TrackOrNull(track);
  id = Unfolded(id);
  const uint16_t index = TLTrackInstrumentIndex(id, track);
  if (record == nullptr || index == kTLNoInstrument) return;
  if (withUndo && !TLStoreUndoStep(nullptr, 0, track) && TLLastUndoStoreFailed()) return;
  // Closes the gap with an overlapping move: with 5 entries and index 2, the 2 entries after it
  // move down. For the last entry the size is 0.
  std::memmove(&record->instruments[index], &record->instruments[index + 1],
               (record->instrumentCount - index - 1u) * sizeof(TLTrackInstrument));
  --record->instrumentCount;
  if (withUndo) SetProjectModified(0, track);  // an edit leaves unsaved changes
}

const TCHAR* TLGetTrackInstrumentName(const TLTrackInstrument* entry) {
  if (entry == nullptr) return u"";
  // Just the id of the passed entry is used: the current track's entry for it supplies the name
  // first, then the instrument store, then an empty string.
  if (const TLTrackInstrument* current = TLFindTrackInstrument(entry->instrumentId, -1)) return current->name;
  if (TLInstrumentHasStoreEntry(entry->instrumentId)) return g_TLInstruments[entry->instrumentId].name;
  return u"";
}

const TCHAR* TLGetTrackInstrumentName(int32_t position, int32_t track) {
  const TLTrack* record = TrackOrNull(track);
  if (record == nullptr || position < 0 || position >= record->instrumentCount) return u"";
  return TLGetTrackInstrumentName(&record->instruments[position]);
}

RGBColor TLGetInstrumentColour(uint32_t id) {
  const TLTrackInstrument* entry = TLFindTrackInstrument(id, -1);
  return entry != nullptr ? entry->colour : Colour8(32, 32, 32);
}

RGBColor TLGetNoteInstrumentColour(const TLNoteAnalysis* analysis) {
  if (analysis == nullptr) return Colour8(96, 96, 96);
  return TLGetInstrumentColour(analysis->instruments[0].instrumentId);
}

float TLLevelToGain(int32_t level) {
  // Gains in steps of 0.25 dB from -100 dB (index 0) to +100 dB (index 800), index 400 being 1.0.
  // call_once lets several threads ask for the first gain at once.
  static float gains[801];
  static std::once_flag built;
  std::call_once(built, [] {
    for (int k = 0; k <= 800; ++k) gains[k] = static_cast<float>(std::pow(10.0, (k - 400) * 0.25 / 20.0));
  });
  if (level == 0) return 1.0f;
  // Levels are 1/128 dB, so -7680, which is -60 dB, and anything lower is silence.
  if (level < -7679) return 0.0f;
  double db = level / 128.0;
  db = db < -100.0 ? -100.0 : (db > 100.0 ? 100.0 : db);
  // Level 128 is 1 dB: (1 + 100) * 4 + 0.5 = 404.5, cut to index 404, a gain of about 1.122.
  const double position = (db + 100.0) * 4.0 + (db >= 0.0 ? 0.5 : -0.5);
  const int k = static_cast<int>(position);
  return gains[k < 0 ? 0 : (k > 800 ? 800 : k)];
}

int32_t FindTrackByInstrumentId(uint16_t id) {
  // Folded the same way as the tracks' own ids, so 0 finds the first track made for no instrument.
  const uint16_t wanted = id == 0 ? kTLNoInstrument : id;
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    if (TrackInstrumentId(g_TLTracks[t]) == wanted) return static_cast<int32_t>(t);
  }
  return -1;
}

int32_t TLInsertTrackForInstrument(uint16_t id) {
  const int32_t source = g_TLCurrentTrack;
  // Testing the limit here returns -1 quietly, where TLAddTrack would report the full table.
  if (g_TLTrackCount >= TLMaxTracks() || !TLIsTrackIndex(source)) return -1;
  // After the track whose instrument comes latest in the order among those before the new one.
  const int32_t order = TLInstrumentOrderIndex(id);
  // An id without a place in the order is appended at the end.
  uint32_t position = g_TLTrackCount;
  if (order >= 0) {
    position = 0;
    int32_t latest = -1;
    for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
      const int32_t other = TLInstrumentOrderIndex(TrackInstrumentId(g_TLTracks[t]));
      // With tracks at orders 0, 4 and 2 and a new order of 3, the track at index 2 wins and the
      // position is 3. If none comes before the new one, the position stays 0.
      if (other >= 0 && other < order && other > latest) {
        latest = other;
        position = t + 1;
      }
    }
  }
  if (TLAddTrack(position, 1, 1, 0, 1, 0, -1) == kTLTrackRefused) return -1;
  // A source at or above the insertion point has moved up by one: source 2 with position 1 is now
  // at 3. The current track index below is moved the same way, so it keeps naming the same record.
  const int32_t from = static_cast<int32_t>(position) <= source ? source + 1 : source;
  if (static_cast<int32_t>(position) <= g_TLCurrentTrack) ++g_TLCurrentTrack;
  const TLTrack& original = g_TLTracks[from];
  TLTrack& added = g_TLTracks[position];
  added.separatedInstrument = static_cast<int16_t>(id);
  // TLAddTrack chose its template by the current index as it stood before the insertion, so the
  // time signature is set again from the record known to be the source.
  added.timeSigNumerator = original.timeSigNumerator;
  added.timeSigDenominator = original.timeSigDenominator;
  added.timeSigType = original.timeSigType;
  // The new track reads its audio from the source's working wave instead of one of its own.
  added.waveSourceTrack = static_cast<uint8_t>(from);
  // Replaces the grid flags that TLAddTrack chose from the metronome state.
  added.flags = static_cast<uint8_t>((added.flags | kTLTrackFlagGridAtTempo) & ~kTLTrackFlagSharedGrid);
  const TLInstrumentModel* model = TLGetInstrumentModel(id);
  if (model != nullptr && model->name != nullptr) {
    Str_CopyPadded(added.instrumentName, model->name, kTLNameUnits);
  } else if (id == 0) {
    Str_CopyPadded(added.instrumentName, u"Unset", kTLNameUnits);
  } else {
    // The count already includes the new track, so a third track is called "Inst 3".
    Str_Printf(added.instrumentName, kTLNameUnits, u"Inst %d", static_cast<int>(g_TLTrackCount));
  }
  // The same time base as its source, sample rate included: the new track's frames are the
  // source's, and a project saved with it keeps the recording's rate.
  TLSetTrackWaveFormat(static_cast<int32_t>(position), original.waveFormat);
  // Must come after TLAddTrack, which resets the frame count and bar count of the new record to 0.
  added.framePeriod = original.framePeriod;
  added.frameLength = original.frameLength;
  added.frameCount = original.frameCount;
  added.gridOrigin = original.gridOrigin;
  added.barCount = original.barCount;
  std::copy(original.barTimes, original.barTimes + original.barCount, added.barTimes);
  std::fill(added.barValues, added.barValues + original.barCount, 0.0);
  return static_cast<int32_t>(position);
}
