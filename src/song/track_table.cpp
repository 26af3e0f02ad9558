// The track table: inserting, removing, moving and clearing tracks, and the working files that
// are named after a track's position and move with its record.
//
// Ownership moves with a copied record. Whenever a record is copied over another slot, the slot
// left behind is either overwritten or cleared here, so no note block, group list or analysis is
// ever owned by two slots at once.
#include "song/track_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/messages/message_box.h"
#include "platform/platform_globals.h"
#include "platform/program_flavour.h"
#include "platform/tasks/tasks.h"
#include "song/song_globals.h"

// Keeps the track records packed in slots 0 to count - 1 and moves each record together with its
// mark and its numbered working files. Adding opens a gap from the top down, removing closes one
// from the bottom up, and moving shifts a range after parking one record aside. Wave-source links
// hold slot numbers, so these operations rewrite them as records change place. Records are copied
// as raw bytes, pointers included. The single-record setters near the end mostly run through
// ChangeTrack under the track lock, while the setters that loop over tracks or index a slot
// directly leave locking to their caller.
TLSongDiagnostics g_TLSongDiagnostics;

namespace {

// The working-name buffer that `TLGetTrackFileName` returns, and its own lock.
TCHAR g_trackFileName[32];
MutexHandle g_trackFileNameLock = nullptr;

// Copies at most capacity - 1 units and then terminates, so longer text is cut and null text gives
// an empty string. The capacity must be at least 1, as the terminator is written in every case.
void CopyUnits(TCHAR* out, size_t capacity, const TCHAR* text) {
  size_t length = 0;
  if (text != nullptr) {
    while (length + 1 < capacity && text[length] != 0) {
      out[length] = text[length];
      ++length;
    }
  }
  out[length] = 0;
}

// Builds a working-file name into `out` (at least 32 units).
void BuildTrackFileName(TCHAR* out, uint32_t number, const TCHAR* type, uint8_t channel) {
  char narrow[32];
  // Capping at 0xFFFF keeps the number at four hex digits, so the first part of the name is five
  // units long with its dot.
  const uint32_t shown = number > 0xFFFFu ? 0xFFFFu : number;
  int length = std::snprintf(narrow, sizeof narrow, "%04x.", shown);
  size_t at = 0;
  for (; at < static_cast<size_t>(length); ++at) {
    out[at] = static_cast<TCHAR>(narrow[at]);
  }
  // Stopping the type at unit 24 leaves room for a channel of up to three digits and the
  // terminator: 24 + 3 + 1 = 28 of the 32 units.
  for (size_t i = 0; type != nullptr && type[i] != 0 && at < 24; ++i) {
    out[at++] = type[i];
  }
  if (channel != 0) {
    length = std::snprintf(narrow, sizeof narrow, "%d", static_cast<int>(channel));
    for (int i = 0; i < length; ++i) {
      out[at++] = static_cast<TCHAR>(narrow[i]);
    }
  }
  out[at] = 0;
}

// The track's record index as a wave-source byte: 255 (none) for indexes that do not fit.
uint8_t WaveSourceFor(uint32_t track) {
  // 254 is the highest index that can be stored, since 255 itself means none.
  return track < kTLNoWaveSource ? static_cast<uint8_t>(track) : kTLNoWaveSource;
}

void ClearPartialWindow(TLTrack* track) {
  track->partialFirstFrame = 0;
  track->partialFrameCount = 0;
}

}  // namespace

void TLReportSongError(const TCHAR* text) {
  ++g_TLSongDiagnostics.reportCount;
  CopyUnits(g_TLSongDiagnostics.lastText, sizeof(g_TLSongDiagnostics.lastText) / sizeof(TCHAR), text);
  ReportError(0, text, 0);
}

// ---- Working files ----------------------------------------------------------------------------

void TLFormatTrackNumber(TCHAR* buffer, uint32_t number) {
  if (buffer == nullptr) {
    return;
  }
  char narrow[8];
  std::snprintf(narrow, sizeof narrow, "%04x", number > 0xFFFFu ? 0xFFFFu : number);
  // The fifth unit copied is the terminator: 3 gives "0003" and its closing zero.
  for (int i = 0; i < 5; ++i) {
    buffer[i] = static_cast<TCHAR>(narrow[i]);
  }
}

const TCHAR* TLGetTrackFileName(uint32_t number, const TCHAR* type, uint8_t channel) {
  Mutex_Lock(&g_trackFileNameLock, kWaitForever);
  BuildTrackFileName(g_trackFileName, number, type, channel);
  Mutex_Unlock(&g_trackFileNameLock);
  return g_trackFileName;
}

bool TLGetTrackFilePath(TCHAR* out, uint32_t outUnits, uint32_t number, const TCHAR* type, uint8_t channel) {
  if (out == nullptr || outUnits == 0) {
    return false;
  }
  // Built in a local buffer, so this does not disturb the name last returned by
  // TLGetTrackFileName.
  TCHAR name[32];
  BuildTrackFileName(name, number, type, channel);
  TCHAR path[kFolderPathUnits];
  File_SharedPath(path, name);
  size_t length = 0;
  while (path[length] != 0) {
    ++length;
  }
  // A path that does not fit is refused rather than cut, with `out` left empty: 40 units of path
  // need outUnits of at least 41.
  if (length + 1 > outUnits) {
    out[0] = 0;
    return false;
  }
  std::memcpy(out, path, (length + 1) * sizeof(TCHAR));
  return true;
}

void TLDeleteTrackFiles(uint32_t number) {
  static const TCHAR* const kTypes[] = {u"fw", u"ssk"};
  for (const TCHAR* type : kTypes) {
    TCHAR path[kFolderPathUnits];
    if (TLGetTrackFilePath(path, kFolderPathUnits, number, type, 0) && File_Exists(path)) {
      File_Delete(path);
    }
  }
}

void TLResetTrackWaveFormat(int32_t track, uint8_t resetFormat, uint8_t keepFiles) {
  // Negative numbers must stop here, because the setters below would take them as the current
  // track while the file deletion would not.
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) {
    return;
  }
  TLSetTrackFrameCount(track, 0);
  TLSetTrackPartialWindow(track, 0, 0);
  if (keepFiles == 0) {
    TLDeleteTrackFiles(static_cast<uint32_t>(track));
  }
  if (resetFormat != 0) {
    // The rates agree with each other: 48000 frames of 2 bytes make 96000 bytes per second.
    TLSetTrackWaveFormat(track, TLWaveFormat{1, 1, 48000, 96000, 2, 16, 0, {0, 0}});
  }
}

void TLRenameTrackFiles(uint32_t from, uint32_t to) {
  static const TCHAR* const kTypes[] = {u"fw", u"ssk"};
  for (const TCHAR* type : kTypes) {
    TCHAR fromPath[kFolderPathUnits];
    TCHAR toPath[kFolderPathUnits];
    // A track may lack either file, so a type whose source file does not exist is passed over.
    if (TLGetTrackFilePath(fromPath, kFolderPathUnits, from, type, 0) &&
        TLGetTrackFilePath(toPath, kFolderPathUnits, to, type, 0) && File_Exists(fromPath)) {
      File_Rename(fromPath, toPath);
    }
  }
}

// ---- Tracks -----------------------------------------------------------------------------------

uint32_t TLAddTrack(uint32_t position, uint8_t listCount, uint8_t resetFormat, uint8_t keepFiles,
                    uint8_t shift, uint8_t keepLink, int32_t templateTrack) {
  uint32_t count = g_TLTrackCount;
  if (count < position) {
    TLReportSongError(u"TLAddTrack() - Track position past end");
    return kTLTrackRefused;
  }
  // A full table refuses even a call that would just re-initialise an existing slot in place.
  if (count >= TLMaxTracks()) {
    TLReportSongError(u"TLAddTrack() - Too many tracks");
    return kTLTrackRefused;
  }
  if (templateTrack < 0) {
    templateTrack = g_TLCurrentTrack >= 0 ? g_TLCurrentTrack : 0;
  }

  if (position < count && shift != 0) {
    // Runs from the top down so that each record is copied before its slot is overwritten: with 4
    // tracks and position 1, slot 3 goes to 4, 2 to 3 and 1 to 2. The files are renamed in the
    // same order, so a track's file name is vacated before the next one needs it.
    for (uint32_t to = count; to > position; --to) {
      std::memcpy(static_cast<void*>(&g_TLTracks[to]), &g_TLTracks[to - 1], sizeof(TLTrack));
      g_TLTrackMarks[to] = g_TLTrackMarks[to - 1];
      TLRenameTrackFiles(to - 1, to);
    }
    ++count;
  } else if (position == count) {
    ++count;
  }
  // Must be stored before TLResetTrackWaveFormat runs below: it and the setters it uses ignore a
  // track at or above the count, which an appended one would still be.
  g_TLTrackCount = count;

  TLTrack& track = g_TLTracks[position];
  g_TLTrackMarks[position] = 0;

  // Both lists are cleared: the record at the position may be a copy whose blocks now belong to
  // the record above it.
  track.listCount = static_cast<uint8_t>(listCount < 1 ? 1 : (listCount > 2 ? 2 : listCount));
  for (TLNoteList& list : track.lists) {
    list = TLNoteList{};
  }
  track.barCount = 0;
  track.gridOrigin = 0.0f;
  track.flags = 0;
  track.savedSelection = 0;
  // Dropped without being freed: after a shift the copy one slot up owns these groups.
  track.noteGroups = nullptr;
  std::memset(track.name, 0, sizeof(track.name));

  if (!melo::IsWorkerProgram()) {
    // State 2 puts the grid at the tempo. State 1 shares the grid, and adds the tempo flag unless
    // this is the song's one track. In other states the flags stay 0.
    switch (g_TLMetronomeState) {
      case 2:
        track.flags = kTLTrackFlagGridAtTempo;
        break;
      case 1:
        track.flags = count > 1 ? (kTLTrackFlagSharedGrid | kTLTrackFlagGridAtTempo) : kTLTrackFlagSharedGrid;
        break;
      default:
        break;
    }
  }

  std::memset(track.instrumentName, 0, sizeof(track.instrumentName));
  // The field was zeroed just above and its last unit is left alone, so a long default name is cut
  // but stays terminated.
  for (int unit = 0; unit < kTLNameUnits - 1 && g_TLDefaultInstrument[unit] != 0; ++unit) {
    track.instrumentName[unit] = g_TLDefaultInstrument[unit];
  }
  track.keySignature = 0;

  // The current index can lie past the count, since TLRemoveAllTracks leaves it as it is; then
  // there is no template and its fields are not read. The count compared here already includes the
  // new track.
  const bool templateValid = static_cast<uint32_t>(templateTrack) < count;
  if (!melo::IsWorkerProgram()) {
    g_Hooks.groupChordNotes(static_cast<int32_t>(position), 0, 1, 1);
    if (templateValid) {
      const TLTrack& from = g_TLTracks[templateTrack];
      track.timeSigNumerator = from.timeSigNumerator;
      track.timeSigDenominator = from.timeSigDenominator;
      track.timeSigType = from.timeSigType;
    }
    track.separatedInstrument = -1;
  } else {
    // -1 and 0 both read as no instrument when a track is looked up by instrument.
    track.separatedInstrument = 0;
  }
  std::memset(static_cast<void*>(track.instruments), 0, sizeof(track.instruments));
  track.instrumentCount = 0;

  // The new track becomes its own wave source, and links to slots that moved up follow them:
  // inserting at 1 turns link 1 into 2 and 3 into 4, while 0 and 255 stay. With `keepLink` set,
  // the links of the other tracks are not adjusted either.
  if (keepLink == 0) {
    track.waveSourceTrack = WaveSourceFor(position);
    if (count != 0 && shift != 0) {
      for (uint32_t other = 0; other < count; ++other) {
        uint8_t& link = g_TLTracks[other].waveSourceTrack;
        if (other != position && link != kTLNoWaveSource && link >= position) {
          // A link that would reach 255 becomes none, as that value cannot name a track.
          link = link + 1 >= kTLNoWaveSource ? kTLNoWaveSource : static_cast<uint8_t>(link + 1);
        }
      }
    }
  }

  // The worker program stops here: no wave format reset, file deletion or preview pane. Its flags
  // replace those set above, and the sequence flag makes IsNoteModeTrack false for the track.
  if (melo::IsWorkerProgram()) {
    track.frameCount = 0;
    ClearPartialWindow(&track);
    track.flags = kTLTrackFlagFilterOn | kTLTrackFlagSequence;
    return position;
  } else {
    TLResetTrackWaveFormat(static_cast<int32_t>(position), resetFormat, keepFiles);
    // Comes after the reset so that the template's wave format replaces the default one. A track
    // that is its own template, or alone in the song, keeps what the reset left.
    if (templateValid && position != static_cast<uint32_t>(templateTrack) && count >= 2) {
      const TLTrack& from = g_TLTracks[templateTrack];
      track.framePeriod = from.framePeriod;
      track.frameLength = from.frameLength;
      track.frequencyStep = from.frequencyStep;
      track.bandStep = from.bandStep;
      track.lowestFrequency = from.lowestFrequency;
      track.highestFrequency = from.highestFrequency;
      track.analysisLength = from.analysisLength;
      track.waveFormat = from.waveFormat;
    }
    g_Hooks.showScorePreviewPane();
    return position;
  }
}

void TLRemoveTrack(uint32_t track, uint8_t compact) {
  if (track >= g_TLTrackCount) {
    TLReportSongError(u"TLRemoveTrack() - Track does not exist");
    return;
  }
  // Frees the blocks while this record still points at them; the copies below would overwrite the
  // pointers.
  TLClearTrack(&g_TLTracks[track]);
  if (static_cast<int32_t>(track) == g_TLCurrentTrack) {
    ClearPartialWindow(&g_TLTracks[track]);
  }
  // Deleted before the later tracks move down, because the next track's files take over these
  // names.
  TLDeleteTrackFiles(track);

  if (compact == 0) {
    g_TLTracks[track].waveSourceTrack = kTLNoWaveSource;
  } else {
    // With 5 tracks and track 1 removed, the count becomes 4 and slots 2, 3 and 4 are copied down
    // to 1, 2 and 3, lowest first. g_TLCurrentTrack is not adjusted here.
    const uint32_t count = --g_TLTrackCount;
    for (uint32_t to = track; to < count; ++to) {
      std::memcpy(static_cast<void*>(&g_TLTracks[to]), &g_TLTracks[to + 1], sizeof(TLTrack));
      g_TLTrackMarks[to] = g_TLTrackMarks[to + 1];
      TLRenameTrackFiles(to + 1, to);
    }
    // The vacated last slot: its blocks now belong to the record below it.
    std::memset(static_cast<void*>(&g_TLTracks[count]), 0, sizeof(TLTrack));
    g_TLTrackMarks[count] = 0;
    for (uint32_t other = 0; other < count; ++other) {
      uint8_t& link = g_TLTracks[other].waveSourceTrack;
      if (link == kTLNoWaveSource) {
        continue;
      }
      // Removing track 2 turns link 2 into none and link 3 into 2; link 1 is unaffected.
      if (link == track) {
        link = kTLNoWaveSource;
      } else if (link > track) {
        --link;
      }
    }
  }
  g_Hooks.showScorePreviewPane();
}

void TLRemoveAllTracks(uint8_t keepFiles, uint8_t keepAnalyses) {
  for (uint32_t index = 0; index < g_TLTrackCount; ++index) {
    TLTrack& track = g_TLTracks[index];
    TLFreeTrackNotes(&track, keepAnalyses);
    std::memset(static_cast<void*>(track.instruments), 0, sizeof(track.instruments));
    track.instrumentCount = 0;
    g_TLTrackMarks[index] = 0;
    if (static_cast<int32_t>(index) == g_TLCurrentTrack) {
      ClearPartialWindow(&track);
    }
    // Keeping the analyses keeps the working files as well.
    if (keepFiles == 0 && keepAnalyses == 0) {
      TLDeleteTrackFiles(index);
    }
  }
  // Clears the whole mark table, slots above the count included.
  std::memset(g_TLTrackMarks, 0, sizeof(g_TLTrackMarks));
  g_TLTrackCount = 0;
}

void TLMoveTrack(int32_t from, int32_t to) {
  const int32_t count = static_cast<int32_t>(g_TLTrackCount);
  if (from == to || from < 0 || to < 0 || from >= count || to >= count) {
    return;
  }
  const bool movedWasCurrent = g_TLCurrentTrack == from;
  auto saved = std::make_unique<TLTrack>();
  std::memcpy(static_cast<void*>(saved.get()), &g_TLTracks[from], sizeof(TLTrack));
  const uint8_t savedMark = g_TLTrackMarks[from];
  // Parks the files under the spare number so that the neighbour's files can take over this
  // track's names in the loop.
  TLRenameTrackFiles(static_cast<uint32_t>(from), kTLSpareTrackNumber);

  // newIndex[old] = where the record at `old` ends up.
  int32_t newIndex[kTLTrackCapacity];
  // Starts as the identity map; slots outside the moved range keep their own index.
  for (int32_t index = 0; index < count; ++index) {
    newIndex[index] = index;
  }
  newIndex[from] = to;
  const int32_t step = from < to ? 1 : -1;
  // Moving 1 to 3 copies slot 2 into 1 and 3 into 2, then the saved record into 3, so newIndex
  // becomes 0, 3, 1, 2. Each step fills the slot vacated by the one before.
  for (int32_t slot = from; slot != to; slot += step) {
    const int32_t source = slot + step;
    std::memcpy(static_cast<void*>(&g_TLTracks[slot]), &g_TLTracks[source], sizeof(TLTrack));
    g_TLTrackMarks[slot] = g_TLTrackMarks[source];
    TLRenameTrackFiles(static_cast<uint32_t>(source), static_cast<uint32_t>(slot));
    newIndex[source] = slot;
    // After a match the current index lies behind the slots still to be read, so it cannot match a
    // second time.
    if (!movedWasCurrent && g_TLCurrentTrack == source) {
      g_TLCurrentTrack = slot;
    }
  }
  std::memcpy(static_cast<void*>(&g_TLTracks[to]), saved.get(), sizeof(TLTrack));
  g_TLTrackMarks[to] = savedMark;
  TLRenameTrackFiles(kTLSpareTrackNumber, static_cast<uint32_t>(to));
  if (movedWasCurrent) {
    g_TLCurrentTrack = to;
  }
  for (int32_t index = 0; index < count; ++index) {
    uint8_t& link = g_TLTracks[index].waveSourceTrack;
    if (link != kTLNoWaveSource && link < count) {
      // Looks up the old index in the finished map, so each link is translated once however far
      // its track moved. Links of 255, or at or above the count, are left alone.
      link = WaveSourceFor(static_cast<uint32_t>(newIndex[link]));
    }
  }
}

// ---- Track record setters ------------------------------------------------------------------------

namespace {

// Runs `change` on the track's record under the track lock when the track exists.
template <typename Change>
void ChangeTrack(int32_t track, Change change) {
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  // The current track is resolved with the lock held. `change` also runs under the lock, which is
  // recursive, so a caller already holding it can use the setters. A missing track is ignored
  // without a report.
  if (track < 0) {
    track = g_TLCurrentTrack;
  }
  if (track >= 0 && static_cast<uint32_t>(track) < g_TLTrackCount) {
    change(g_TLTracks[track]);
  }
  Mutex_Unlock(&g_TLTrackLock);
}

}  // namespace

void TLSetTrackWaveFormat(int32_t track, const TLWaveFormat& format) {
  ChangeTrack(track, [&](TLTrack& record) { record.waveFormat = format; });
}

void TLSetTrackFrameCount(int32_t track, uint32_t frames) {
  ChangeTrack(track, [&](TLTrack& record) { record.frameCount = frames; });
}

void TLSetTrackPartialWindow(int32_t track, int32_t first, int32_t count) {
  ChangeTrack(track, [&](TLTrack& record) {
    record.partialFirstFrame = first;
    record.partialFrameCount = count;
  });
}

void TLEmptyPartialWindowAtStart(int32_t track) {
  if (track < 0 || static_cast<uint32_t>(track) >= kTLTrackCapacity) return;
  g_TLTracks[track].partialFirstFrame = 0;
  g_TLTracks[track].partialFrameCount = 0;
}

void TLSetTrackFlagBits(int32_t track, uint8_t bits) {
  ChangeTrack(track, [&](TLTrack& record) { record.flags = static_cast<uint8_t>(record.flags | bits); });
}

void TLClearTrackFlagBits(int32_t track, uint8_t bits) {
  ChangeTrack(track, [&](TLTrack& record) { record.flags = static_cast<uint8_t>(record.flags & ~bits); });
}

void TLSetTrackFlagBitsAllTracks(uint8_t bits) {
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) g_TLTracks[t].flags |= bits;
}

void TLSetTimeSignatureAllTracks(uint16_t numerator, uint16_t denominator, uint8_t type) {
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    g_TLTracks[t].timeSigNumerator = numerator;
    g_TLTracks[t].timeSigDenominator = denominator;
    g_TLTracks[t].timeSigType = type;
  }
  // Set even when the song has no tracks yet.
  g_TLMetreChosen = 1;
}

void TLSetTrackKeySignatures(const int8_t* keys) {
  // `keys` must hold at least as many entries as there are tracks.
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) g_TLTracks[t].keySignature = keys[t];
}

// The slot is used as given: -1 is not resolved to the current track here.
void TLMarkTrack(int32_t track) { g_TLTrackMarks[track] = 1; }

void TLClearTrackMarks() { std::memset(g_TLTrackMarks, 0, sizeof(g_TLTrackMarks)); }

void TLSetTrackMarks(const uint8_t* marks) { std::memcpy(g_TLTrackMarks, marks, sizeof(g_TLTrackMarks)); }

void TLClearPartialFrameCount(int32_t track) { g_TLTracks[track].partialFrameCount = 0; }

bool IsNoteModeTrack(uint32_t track) { return (g_TLTracks[track].flags & kTLTrackFlagSequence) == 0; }

void TLSetTrackName(int32_t track, const TCHAR* name) {
  ChangeTrack(track, [&](TLTrack& record) {
    uint32_t unit = 0;
    // A null name clears the field's text. A longer name is cut to kTLNameUnits - 1 units, and
    // units behind the terminator keep their old contents.
    for (; name != nullptr && unit + 1 < kTLNameUnits && name[unit] != 0; ++unit) {
      record.name[unit] = name[unit];
    }
    record.name[unit] = 0;
  });
}

void TLSetTrackBarGrid(int32_t track, float origin, const float* times, uint32_t count) {
  ChangeTrack(track, [&](TLTrack& record) {
    // Limited before the loop, so no more than kTLMaxBars entries of `times` are read.
    record.barCount = std::min<uint32_t>(count, kTLMaxBars);
    record.gridOrigin = origin;
    for (uint32_t k = 0; k < record.barCount; ++k) {
      record.barTimes[k] = times[k];
      record.barValues[k] = kTLBarValueClear;
    }
  });
}

void TLSetFollowerTrack(int32_t track, int32_t source) {
  ChangeTrack(track, [&](TLTrack& record) {
    // `source` indexes the table directly, so unlike `track` it must be a real index and not -1.
    const TLTrack& from = g_TLTracks[source];
    record.timeSigNumerator = from.timeSigNumerator;
    record.timeSigDenominator = from.timeSigDenominator;
    record.timeSigType = from.timeSigType;
    // Takes over just the shared-grid bit, set or clear, and leaves the track's other flags as
    // they were.
    record.flags = static_cast<uint8_t>((record.flags & ~kTLTrackFlagSharedGrid) |
                                        (from.flags & kTLTrackFlagSharedGrid));
    std::memcpy(record.name, from.name, sizeof(record.name));
    record.name[kTLNameUnits - 1] = 0;
  });
}

void TLSetTrackWaveSource(int32_t track, uint8_t source) {
  ChangeTrack(track, [&](TLTrack& record) { record.waveSourceTrack = source; });
}

void TLSetTrackKeySignature(int32_t track, int8_t key) {
  ChangeTrack(track, [&](TLTrack& record) { record.keySignature = key; });
}

void TLSetTrackSavedSelection(int32_t track, int32_t selectionId) {
  ChangeTrack(track, [&](TLTrack& record) { record.savedSelection = selectionId; });
}

// -1 gives false here, although the setters accept it as the current track.
bool TLIsTrackIndex(int32_t track) { return track >= 0 && static_cast<uint32_t>(track) < g_TLTrackCount; }
