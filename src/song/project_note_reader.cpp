// Reading the note, notation, group and instrument records of project versions 40 to 75.
//
// A note is read into a zeroed record and owns only what it fully read: when anything fails,
// its notation arrays and analyses are freed (in a snapshot its part slots hold identifiers, not
// analyses, and are cleared instead), so the record can stay in its list or be dropped safely.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "song/instrument_store.h"
#include "song/note_groups.h"
#include "song/project_file.h"
#include "song/project_records.h"
#include "song/song_globals.h"
#include "song/track_table.h"

namespace melo::song {

namespace {

// The level given to an old one-byte instrument level of 0: the floor of the level tables.
constexpr int16_t kSilentInstrumentLevel = -11520;
// Times of notes and bars are refused beyond this many seconds (about 5.5 hours): the song's
// frame arithmetic converts them to 32-bit frame numbers at frame periods down to 10 us.
constexpr float kMaxTimeSeconds = 20000.0f;
// Pitches (MIDI numbers) and frequencies (Hz) of note parts beyond these are refused.
constexpr float kMaxPitch = 1000.0f;
constexpr float kMaxFrequencyHz = 1.0e6f;

bool WithinMagnitude(float value, float limit) { return std::isfinite(value) && std::fabs(value) <= limit; }

bool ReadNotationEntry(ProjectReader& in, TLNotationPart* entry, int32_t version) {
  *entry = TLNotationPart{};
  entry->valueCode = in.U8();
  entry->dots = in.U8();
  in.Skip(2);
  entry->bar = in.U32();
  entry->beamOrBarCount = in.U32();
  entry->stem = static_cast<uint8_t>(in.U32());
  entry->tupletNormal = in.U8();
  entry->tupletActual = in.U8();
  in.Skip(2);
  entry->tupletPosition = static_cast<uint8_t>(in.U32());
  entry->tupletUnit = in.U8();
  in.Skip(3);
  if (version < 41) return !in.failed();

  const int32_t dataLength = in.I32();
  if (!in.CanHold(dataLength, 1)) return false;
  if (dataLength > 0) {
    auto* data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(dataLength)));
    if (data == nullptr) {
      in.Fail();
      return false;
    }
    entry->data = data;
    entry->dataLength = static_cast<uint32_t>(dataLength);
    if (!in.Bytes(data, dataLength)) return false;
  }
  const int32_t itemCount = in.I32();
  const int32_t storedItemBytes = version >= 51 ? 28 : (version >= 43 ? 16 : 8);
  if (!in.CanHold(itemCount, storedItemBytes)) return false;
  if (itemCount > 0) {
    auto* items =
        static_cast<TLNotationItem*>(std::calloc(static_cast<size_t>(itemCount), sizeof(TLNotationItem)));
    if (items == nullptr) {
      in.Fail();
      return false;
    }
    entry->items = items;
    entry->itemCount = static_cast<uint32_t>(itemCount);
    for (int32_t i = 0; i < itemCount; ++i) {
      int32_t* values = items[i].values;
      if (version >= 51) {
        for (int v = 0; v < 7; ++v) values[v] = in.I32();
        continue;
      }
      for (int v = 0; v < 4; ++v) values[v] = version >= 43 ? in.I32() : in.I16();
      values[4] = -1;
      values[5] = values[0];
      values[6] = 0;
    }
  }
  entry->extraFlag = in.U8();
  return !in.failed();
}

bool ReadNotationList(ProjectReader& in, TLNotationPart* entries, int32_t capacity, int32_t* count,
                      int32_t version) {
  const int32_t stored = in.I32();
  if (in.failed() || stored < -1 || stored > capacity) {
    in.Fail();
    return false;
  }
  *count = stored;
  for (int32_t i = 0; i < stored; ++i) {
    if (!ReadNotationEntry(in, &entries[i], version)) {
      // Entries after the failed one were never read: the count stops at the ones that own
      // what they hold, the failed one included (its arrays are valid or null).
      *count = i + 1;
      return false;
    }
  }
  return true;
}

// Reads one part record; the analysis (or, in a snapshot, the identifier) goes into `part`.
bool ReadPart(ProjectReader& in, TLNotePart* part, int32_t version, bool snapshot, uint32_t flags) {
  part->frequency = in.F32();
  if (version >= 67) {
    part->pitch = in.F32();
  } else {
    part->pitch = static_cast<float>(in.U8());
    in.Skip(3);
  }
  part->level = in.I32();
  if (!WithinMagnitude(part->pitch, kMaxPitch) || !WithinMagnitude(part->frequency, kMaxFrequencyHz)) {
    in.Fail();
    return false;
  }
  int32_t identifier = -1;
  if (version >= 68 || snapshot) identifier = in.I32();
  if (in.failed()) return false;
  if (snapshot) {
    // The undo store re-links its kept analyses by these identifiers.
    part->analysis =
        identifier > 0 ? reinterpret_cast<TLNoteAnalysis*>(static_cast<intptr_t>(identifier)) : nullptr;
  } else {
    auto* analysis = new (std::nothrow) TLNoteAnalysis();
    if (analysis == nullptr) {
      in.Fail();
      return false;
    }
    if (!ReadAnalysisRecord(in, analysis, version, flags, false)) {
      delete analysis;
      return false;
    }
    // The tag 0 leaves the object without arrays (its first frame -1); a stored record always
    // has them, whatever first frame it names.
    if (analysis->fundamental == nullptr) {
      TLReleaseNoteAnalysis(analysis);
      delete analysis;
    } else {
      analysis->id = TLTakeAnalysisId();
      part->analysis = analysis;
    }
  }
  in.Skip(16 * 4);
  return !in.failed();
}

void ReleasePartialNote(TLNote* note, bool snapshot) {
  if (snapshot) {
    for (TLNotePart& part : note->parts) part.analysis = nullptr;
  }
  TLFreeNoteAnalyses(note, -1);
  TLFreeNoteRecordNotation(note);
  std::memset(static_cast<void*>(note), 0, sizeof *note);
}

int16_t OldInstrumentLevel(uint8_t stored) {
  if (stored == 0) return kSilentInstrumentLevel;
  const double db = 20.0 * std::log10(stored / 255.0);
  return static_cast<int16_t>(std::lround(db * 128.0));
}

}  // namespace

bool TimeIsUsable(float seconds) { return WithinMagnitude(seconds, kMaxTimeSeconds); }

bool ReadProjectNote(ProjectReader& in, TLNote* note, int32_t version, bool snapshot, uint32_t flags) {
  std::memset(static_cast<void*>(note), 0, sizeof *note);
  note->chordStart = in.F32();
  note->chordEnd = in.F32();
  note->start = in.F32();
  note->end = in.F32();
  note->detectedStart = in.F32();
  note->detectedEnd = in.F32();
  in.F32();
  in.F32();
  const int32_t parts = in.U8();
  in.Skip(3);
  bool ok = !in.failed();
  for (float time :
       {note->chordStart, note->chordEnd, note->start, note->end, note->detectedStart, note->detectedEnd}) {
    ok = ok && WithinMagnitude(time, kMaxTimeSeconds);
  }
  for (int32_t p = 0; p < parts && ok; ++p) {
    if (p < kTLMaxNoteParts) {
      ok = ReadPart(in, &note->parts[p], version, snapshot, flags);
      note->partCount = static_cast<uint8_t>(p + 1);
    } else {
      // Parts beyond the ten slots are read and dropped.
      TLNotePart extra{};
      ok = ReadPart(in, &extra, version, snapshot, flags);
      if (!snapshot && extra.analysis != nullptr) {
        TLReleaseNoteAnalysis(extra.analysis);
        delete extra.analysis;
      }
    }
  }
  if (ok) {
    note->gridStartIndex = in.I32();
    note->tupletFlags = in.U8();
    in.Skip(3);
    note->groupId = version >= 69 ? in.I32() : 0;
    ok = !in.failed() &&
         ReadNotationList(in, note->notation, kTLMaxNotationParts, &note->notationCount, version);
    if (ok) {
      ok = ReadNotationList(in, note->rests, kTLMaxRestParts, &note->restCount, version);
    }
  }
  if (ok) {
    for (float& value : note->extraFloats) value = in.F32();
    note->chordLink = in.F32();
    // The chord link is a note index or -1 (100 for a note not yet grouped).
    if (!WithinMagnitude(note->chordLink, static_cast<float>(kTLMaxNotesPerList))) in.Fail();
    note->clearedWord = in.U16();
    note->level = in.U8();
    note->flags = in.U8();
    if (version >= 52) {
      note->flagWord = in.U32();
    } else {
      in.U8();
      note->flagWord = 0;
    }
    note->staff = in.U8();
    note->voice = in.U8();
    in.U8();
    ok = !in.failed();
  }
  if (!ok) {
    in.Fail();
    ReleasePartialNote(note, snapshot);
  }
  return ok;
}

bool ReadNoteGroups(ProjectReader& in, TLTrack* track) {
  TLNoteGroup* tail = track->noteGroups;
  while (tail != nullptr && tail->next != nullptr) tail = tail->next;
  const uint32_t noteCount = track->lists[0].count;
  for (;;) {
    const int32_t id = in.I32();
    if (in.failed()) return false;
    if (id == 0) return true;
    const int32_t count = in.I32();
    if (!in.CanHold(count, 4)) return false;
    auto* node = static_cast<TLNoteGroup*>(std::calloc(1, sizeof(TLNoteGroup)));
    auto* members =
        static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(std::max(count, 1))));
    if (node == nullptr || members == nullptr) {
      std::free(node);
      std::free(members);
      in.Fail();
      return false;
    }
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t member = in.I32();
      // A member names a nested group or a note of list 0; anything else is dropped, because
      // the selection code indexes the note list with it.
      const bool isGroup = (static_cast<uint32_t>(member) & kTLGroupMemberIsGroup) != 0;
      if (isGroup || (member >= 0 && static_cast<uint32_t>(member) < noteCount)) {
        members[kept++] = member;
      }
    }
    node->id = id;
    node->members = members;
    node->memberCount = kept;
    node->memberCapacity = std::max(count, 1);
    node->parent = in.I32();
    node->next = nullptr;
    if (tail == nullptr) {
      track->noteGroups = node;
    } else {
      tail->next = node;
    }
    tail = node;
    if (in.failed()) return false;
  }
}

bool ReadTrackInstruments(ProjectReader& in, TLTrack* track, int32_t version) {
  const int32_t count = in.U16();
  const int32_t minimumEntryBytes = version >= 70 ? 14 : 5;
  if (!in.CanHold(count, minimumEntryBytes)) return false;
  for (int32_t position = 0; position < count && !in.failed(); ++position) {
    TLTrackInstrument entry{};
    entry.instrumentId = kTLNoInstrument;
    entry.level = version >= 72 ? in.I16() : OldInstrumentLevel(in.U8());
    entry.flags = in.U32();
    if (version >= 70) {
      entry.colour = in.Colour();
      in.LineW(entry.name, kTLNameUnits);
      bool dropped = false;
      if (version >= 75) {
        entry.instrumentId = in.U16();
        entry.size = in.I32();
        entry.optionBits = in.U32();
        if (entry.size == 0) entry.size = 6;
      } else if (version >= 73) {
        entry.size = in.I32();
        entry.optionBits = in.U32();
      } else {
        entry.size = 6;
        entry.optionBits = 0;
        dropped = version == 70 && (entry.flags & 0x01) != 0;
      }
      if (dropped) continue;
      if (entry.instrumentId == kTLNoInstrument) {
        if (entry.name[0] == 0) continue;
        entry.instrumentId = TLFindOrAddInstrument(entry.name, entry.colour, entry.size, entry.optionBits);
      }
    } else {
      // Old files kept the built-in instruments by position.
      if (position < 1 || position > 30 || (entry.flags & 0x01) != 0) continue;
      entry.colour = TLDefaultInstrumentColour(static_cast<uint32_t>(position - 1));
      const TCHAR* name = TLBuiltInInstrumentName(position);
      if (name == nullptr) continue;
      for (int i = 0; i < kTLNameUnits - 1 && name[i] != 0; ++i) entry.name[i] = name[i];
      entry.instrumentId = TLFindOrAddInstrument(name, entry.colour, 0, 0);
    }
    if (entry.instrumentId != kTLNoInstrument && track->instrumentCount < kTLMaxTrackInstruments) {
      track->instruments[track->instrumentCount++] = entry;
    }
  }
  return !in.failed();
}

}  // namespace melo::song

bool TLReadProjectNote(FILE* file, TLNote* note, int32_t version, bool snapshot, uint32_t formatFlags,
                       int32_t track) {
  (void)track;
  if (file == nullptr || note == nullptr || version < kTLProjectOldestVersion ||
      version > kTLProjectVersion) {
    return false;
  }
  melo::song::ProjectReader in(file);
  return melo::song::ReadProjectNote(in, note, version, snapshot, formatFlags);
}

bool TLReadNoteGroups(FILE* file, int32_t track) {
  if (track < 0) track = g_TLCurrentTrack;
  if (file == nullptr || track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return false;
  melo::song::ProjectReader in(file);
  return melo::song::ReadNoteGroups(in, &g_TLTracks[track]);
}
