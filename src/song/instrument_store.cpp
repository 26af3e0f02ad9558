// The instrument store and its file "Instruments.dat": melograver writes it at shutdown and when a
// project brings in a new instrument; the worker reads its own copy once at start-up.
#include "song/instrument_store.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/program_flavour.h"
#include "platform/text/text.h"
#include "song/project_io.h"
#include "song/song_globals.h"

// Keeps the song's instruments in a fixed table whose index is the instrument id, and moves that
// table to and from "Instruments.dat". The table is filled from the instrument models or from the
// file; TLFindOrAddInstrument then puts new names into free slots and saves at once. Slots own
// copies of their names, so filling and emptying go through FillSlot and FreeSlot. The file holds
// an entry for every slot in id order, free ones included, so an entry's position is its id.
TLInstrument g_TLInstruments[kTLInstrumentIds] = {};

namespace {

using melo::song::ProjectReader;
using melo::song::ProjectWriter;

void FreeSlot(TLInstrument& slot) {
  delete[] slot.name;
  slot = TLInstrument{};
}

void FillSlot(TLInstrument& slot, const TCHAR* name, RGBColor colour, int32_t size, uint32_t optionBits) {
  // The old name is freed before the new one is copied, so `name` must not point at this slot's
  // own string.
  FreeSlot(slot);
  const size_t units = Str_Length(name);
  slot.name = new TCHAR[units + 1];
  std::memcpy(slot.name, name, (units + 1) * sizeof(TCHAR));
  slot.colour = colour;
  slot.size = size;
  slot.optionBits = optionBits;
}

bool SameName(const TCHAR* a, const TCHAR* b) {
  return std::char_traits<TCHAR>::length(a) == std::char_traits<TCHAR>::length(b) &&
         std::char_traits<TCHAR>::compare(a, b, std::char_traits<TCHAR>::length(a)) == 0;
}

void StorePath(TCHAR* out) { File_SharedPath(out, u"Instruments.dat"); }

}  // namespace

uint8_t TLInstrumentColourFourthByte() { return melo::IsWorkerProgram() ? 255 : 0; }

void TLFreeInstrumentStore() {
  for (TLInstrument& slot : g_TLInstruments) FreeSlot(slot);
}

void TLBuildInstrumentStore() {
  for (uint32_t id = 0; id < kTLInstrumentIds; ++id) {
    const TLInstrumentModel* model = g_TLInstrumentModels[id];
    if (model != nullptr && model->name != nullptr) {
      FillSlot(g_TLInstruments[id], model->name, TLDefaultInstrumentColour(id), TLDefaultInstrumentSize(id),
               0);
    } else {
      FreeSlot(g_TLInstruments[id]);
    }
  }
}

bool TLInstrumentHasStoreEntry(uint32_t id) {
  return id < kTLInstrumentIds && g_TLInstruments[id].name != nullptr;
}

uint16_t TLFindOrAddInstrument(const TCHAR* name, RGBColor colour, int32_t size, uint32_t optionBits) {
  if (name == nullptr || name[0] == 0) return kTLNoInstrument;
  for (uint16_t id = 0; id < kTLInstrumentIds; ++id) {
    // The whole table is searched before a free slot is taken, so a name that sits behind a gap is
    // found and not added twice.
    if (g_TLInstruments[id].name != nullptr && SameName(g_TLInstruments[id].name, name)) return id;
  }
  for (uint16_t id = 0; id < kTLInstrumentIds; ++id) {
    if (g_TLInstruments[id].name != nullptr) continue;
    FillSlot(g_TLInstruments[id], name, colour, size != 0 ? size : TLDefaultInstrumentSize(id), optionBits);
    // The result is not used: the new id is returned and stays valid in memory even when the file
    // cannot be written.
    TLSaveInstrumentStore(false);
    return id;
  }
  return kTLNoInstrument;
}

bool TLSaveInstrumentStore(bool freeNames) {
  TCHAR path[kFolderPathUnits] = {};
  StorePath(path);
  std::u16string temporary;
  FILE* stream = File_OpenReplacement(path, &temporary, true, 0);
  if (stream == nullptr) return false;
  bool written = false;
  {
    ProjectWriter out(stream);
    out.U16(kTLInstrumentsDatVersion);
    out.U16(kTLInstrumentIds);
    for (const TLInstrument& slot : g_TLInstruments) {
      // A free slot is written as an empty line with the same fields after it, because the reader
      // counts entries to get the ids.
      out.LineW(slot.name != nullptr ? slot.name : u"");
      // Only the high byte of a channel is kept: 0x8040 is written as 0x80.
      out.U8(slot.colour.red >> 8);
      out.U8(slot.colour.green >> 8);
      out.U8(slot.colour.blue >> 8);
      out.U8(slot.name != nullptr ? TLInstrumentColourFourthByte() : 0);
      out.I32(static_cast<int32_t>(slot.optionBits));
      out.I32(slot.size);
    }
    written = out.Flush();
  }
  if (!File_CommitReplacement(stream, temporary, path, written)) return false;
  // Names are dropped only after the commit has succeeded, so a failed save leaves the store as it
  // was.
  if (freeNames) TLFreeInstrumentStore();
  return true;
}

bool TLLoadInstrumentsDat() {
  TCHAR path[kFolderPathUnits] = {};
  StorePath(path);
  FILE* stream = File_Open(path, kFileReasonRead, false, 0);
  if (stream == nullptr) {
    TLBuildInstrumentStore();
    return false;
  }
  TLReadInstrumentStore(stream);
  File_Close(stream);
  return true;
}

void TLReadInstrumentStore(FILE* stream) {
  TLFreeInstrumentStore();
  ProjectReader in(stream);
  const uint16_t version = in.U16();
  const uint16_t count = in.U16();
  if (!in.failed() && version <= kTLInstrumentsDatVersion) {
    TCHAR name[kTLNameUnits];
    for (uint32_t id = 0; id < count && id < kTLInstrumentIds; ++id) {
      in.LineW(name, kTLNameUnits);
      const RGBColor colour = in.Colour();
      // Versions 0 and 1 have no option bits or size after the colour; reading them there would
      // run into the next entry's name.
      const uint32_t optionBits = version >= 2 ? in.U32() : 0;
      const int32_t size = version >= 2 ? in.I32() : TLDefaultInstrumentSize(id);
      if (in.failed()) {
        // A cut-off entry is not taken; the ones before it stay.
        break;
      }
      // Skipped only after all fields of the entry are read, so the stream already stands at the
      // next entry.
      if (name[0] == 0) continue;
      FillSlot(g_TLInstruments[id], name, colour, size, optionBits);
    }
  }
}
