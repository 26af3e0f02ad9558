// The instrument models: the 30 built-in ones, their colours and sizes, the order of the
// instrument buttons, the twin pairs, and the set-up and release of the model and timbre tables.
#include "song/instrument_models.h"

#include <cstring>
#include <string>

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "song/song_globals.h"

// Holds the instrument tables in memory and answers questions about instrument ids.
// TLInitInstruments empties the tables, copies the constant rows of kBuiltIn into ids 0 to 29 and
// then passes an open data file to TLReadInstrumentData, which appends groups and descriptions at
// the two counts. TLFreeInstruments undoes all of it through FreeModel and FreeTimbreData. The
// lookups at the end read either the live model table, which is empty before the set-up, or the
// constant tables, which need no set-up.
TLInstrumentModel* g_TLInstrumentModels[kTLInstrumentIds] = {};
TLTimbreGroup* g_TLTimbreGroups[kTLMaxTimbreGroups] = {};
int32_t g_TLTimbreGroupCount = 0;
TLTimbreDescription* g_TLTimbreDescriptions[kTLMaxTimbreDescriptions] = {};
int32_t g_TLTimbreDescriptionCount = 0;

namespace {

// The rows of kBuiltIn are positional and follow this field order, which differs from the
// parameter order of TLDefineInstrumentModel. Piano's 8, 0, 0.1, 0.2, 0.15, 1 after the flags
// means attack 8, vibrato 0, pitch spread 0.1, timbre change 0.2, duration 0.15 and pitch rate 1.
struct BuiltInModel {
  const TCHAR* name;
  uint8_t lowest;
  uint8_t highest;
  // Equals highest in every row but Cello, where 67 and 81 make pitches 68 to 81 the extended
  // range.
  uint8_t extendedHighest;
  // A sum of bits: Violin's 197 is 0x80 + 0x40 + 0x04 + 0x01.
  uint32_t flags;
  float maxAttack;
  float maxVibrato;
  float maxPitchSpread;
  float maxTimbreChange;
  float minDuration;
  float maxPitchRate;
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

// clang-format off
constexpr BuiltInModel kBuiltIn[kTLBuiltInInstruments] = {
    {u"Unset",          0,   127, 127, 0,   4,   3,    4,   1,    0,    8, 96,  96,  96},
    {u"Voice",          41,  91,  91,  163, 4,   1.5f, 4,   1,    0,    8, 255, 255, 154},
    {u"F. Voice",       53,  91,  91,  163, 4,   1.5f, 4,   1,    0,    8, 255, 255, 154},
    {u"Piano",          21,  108, 108, 128, 8,   0,    0.1f, 0.2f, 0.15f, 1, 255, 128, 255},
    {u"Guitar",         40,  88,  88,  40,  4,   0.4f, 4,   0,    0.1f, 8, 186, 225, 255},
    {u"E. Guitar",      40,  88,  88,  40,  2,   0,    4,   0,    0.1f, 8, 186, 225, 255},
    {u"Dist. Guitar",   40,  88,  88,  32,  2,   0.4f, 4,   0,    0.1f, 8, 112, 112, 255},
    {u"Bass",           28,  67,  67,  0,   4,   0,    4,   0.2f, 0.25f, 4, 80,  80,  255},
    {u"Dbl Bass",       28,  67,  67,  0,   2,   0,    4,   0.2f, 0.25f, 4, 32,  32,  255},
    {u"Flute",          60,  103, 103, 1,   1,   0.15f, 0.8f, 0.23f, 0,  2, 255, 227, 234},
    {u"Trumpet",        54,  84,  84,  1,   2,   0,    0.8f, 0.25f, 0,   1, 255, 207, 170},
    {u"Clarinet",       50,  96,  96,  65,  2.7f, 0,   0.1f, 0.3f, 0,    1, 255, 80,  83},
    {u"Sax",            44,  80,  80,  9,   3,   0,    4,   0.5f, 0,    2, 255, 64,  64},
    {u"Violin",         55,  108, 108, 197, 3,   1.5f, 4,   0.3f, 0,    2, 116, 255, 126},
    {u"Cello",          36,  67,  81,  71,  2,   1.5f, 4,   0.2f, 0,    2, 36,  220, 40},
    {u"Bass (Synth)",   28,  67,  67,  0,   4,   0,    4,   0.2f, 0.25f, 4, 80,  80,  255},
    {u"Violin (Synth)", 55,  108, 108, 69,  3,   1.5f, 4,   0.3f, 0,    2, 116, 255, 126},
    {u"Cello (Synth)",  36,  81,  81,  69,  2,   1.5f, 4,   0.2f, 0,    2, 36,  220, 40},
    {u"Beep",           69,  83,  83,  1,   2,   0,    0.3f, 0.2f, 0.1f, 1, 255, 255, 255},
    {u"Drums",          0,   0,   0,   16,  0,   0,    0,   0,    0,    0, 255, 255, 255},
    {u"Percussion",     0,   0,   0,   16,  0,   0,    0,   0,    0,    0, 255, 255, 255},
    {u"Piccolo",        60,  103, 103, 1,   1,   0.15f, 0.8f, 0.23f, 0,  2, 255, 196, 202},
    {u"Oboe",           50,  96,  96,  65,  2.7f, 0,   0.1f, 0.3f, 0,    1, 255, 102, 108},
    {u"Bassoon",        50,  96,  96,  65,  2.7f, 0,   0.1f, 0.3f, 0,    1, 220, 35,  38},
    {u"French Horn",    54,  84,  84,  1,   2,   0,    0.8f, 0.25f, 0,   1, 230, 166, 123},
    {u"Trombone",       54,  84,  84,  1,   2,   0,    0.8f, 0.25f, 0,   1, 255, 228, 187},
    {u"Tuba",           54,  84,  84,  1,   2,   0,    0.8f, 0.25f, 0,   1, 204, 126, 105},
    {u"Violin I",       55,  108, 108, 197, 3,   1.5f, 4,   0.3f, 0,    2, 151, 255, 164},
    {u"Violin II",      55,  108, 108, 197, 3,   1.5f, 4,   0.3f, 0,    2, 186, 255, 201},
    {u"Viola",          55,  108, 108, 197, 3,   1.5f, 4,   0.3f, 0,    2, 81,  255, 88},
};
// clang-format on

constexpr uint16_t kButtonOrder[] = {0, 7,  23, 14, 11, 8,  9,  24, 4,  6,  22,
                                     3, 21, 12, 25, 10, 26, 29, 13, 27, 28, 1};

// Puts each 8-bit component in the high byte, so 255 becomes 65280 and not 65535.
RGBColor Colour8(uint8_t red, uint8_t green, uint8_t blue) {
  return RGBColor{static_cast<uint16_t>(red << 8), static_cast<uint16_t>(green << 8),
                  static_cast<uint16_t>(blue << 8)};
}

// The id must be below kTLInstrumentIds, as it is not checked here. Clearing the slot makes a
// second call for the same id do nothing.
void FreeModel(uint16_t id) {
  TLInstrumentModel* model = g_TLInstrumentModels[id];
  if (model == nullptr) return;
  delete[] model->name;
  delete model;
  g_TLInstrumentModels[id] = nullptr;
}

void FreeTimbreData() {
  for (int32_t i = 0; i < g_TLTimbreGroupCount; ++i) {
    TLTimbreGroup* group = g_TLTimbreGroups[i];
    if (group != nullptr && group->analysis != nullptr) {
      // The release call frees what the analysis holds, not the record itself, so the delete has
      // to follow it.
      TLReleaseNoteAnalysis(group->analysis);
      delete group->analysis;
    }
    delete group;
    g_TLTimbreGroups[i] = nullptr;
  }
  for (int32_t i = 0; i < g_TLTimbreDescriptionCount; ++i) {
    delete g_TLTimbreDescriptions[i];
    g_TLTimbreDescriptions[i] = nullptr;
  }
  // The counts bound the loops above and are reset only after them; the next read then starts
  // filling at index 0.
  g_TLTimbreGroupCount = 0;
  g_TLTimbreDescriptionCount = 0;
}

}  // namespace

// The old model and its name are freed before the new name is copied, so the name passed in must
// not be the one the old model owns.
void TLNewInstrumentModel(uint16_t id, const TCHAR* name) {
  if (id >= kTLInstrumentIds) return;
  FreeModel(id);
  auto* model = new TLInstrumentModel{};
  if (name != nullptr && name[0] != 0) {
    const size_t units = Str_Length(name);
    // One unit more than the length, for the closing zero: "Piano" takes 6.
    model->name = new TCHAR[units + 1];
    std::memcpy(model->name, name, (units + 1) * sizeof(TCHAR));
  }
  g_TLInstrumentModels[id] = model;
}

void TLDefineInstrumentModel(uint16_t id, const TCHAR* name, uint8_t lowestPitch, uint8_t highestPitch,
                             uint8_t extendedHighestPitch, uint32_t flags, float minDuration, float maxAttack,
                             float maxVibrato, float maxPitchSpread, float maxPitchRate,
                             float maxTimbreChange) {
  // TLNewInstrumentModel ignores a bad id without reporting it, so the check is repeated here
  // before the table is indexed.
  if (id >= kTLInstrumentIds) return;
  TLNewInstrumentModel(id, name);
  TLInstrumentModel* model = g_TLInstrumentModels[id];
  model->lowestPitch = lowestPitch;
  model->highestPitch = highestPitch;
  model->extendedHighestPitch = extendedHighestPitch;
  model->flags = flags;
  model->minDuration = minDuration;
  model->maxAttack = maxAttack;
  model->maxVibrato = maxVibrato;
  model->maxPitchSpread = maxPitchSpread;
  model->maxPitchRate = maxPitchRate;
  model->maxTimbreChange = maxTimbreChange;
}

void TLInitInstruments(const TCHAR* basePath) {
  // The reader appends at the counts, so a repeated set-up would add to the old groups without
  // this.
  TLFreeInstruments();
  for (uint16_t id = 0; id < kTLBuiltInInstruments; ++id) {
    const BuiltInModel& m = kBuiltIn[id];
    // Duration comes before attack here, and pitch rate before timbre change. These are all
    // floats, so a swapped pair would still compile.
    TLDefineInstrumentModel(id, m.name, m.lowest, m.highest, m.extendedHighest, m.flags, m.minDuration,
                            m.maxAttack, m.maxVibrato, m.maxPitchSpread, m.maxPitchRate, m.maxTimbreChange);
  }
  TCHAR path[kFolderPathUnits] = {};
  if (basePath == nullptr) {
    File_ResourcePath(path, u"idat");
  } else {
    const std::u16string named = std::u16string(basePath) + u".idat";
    // size() leaves out the closing zero, hence >= and not >. Returning here, or when the file
    // does not open, keeps the built-in models and leaves the timbre tables empty.
    if (named.size() >= static_cast<size_t>(kFolderPathUnits)) return;
    std::memcpy(path, named.c_str(), (named.size() + 1) * sizeof(TCHAR));
  }
  constexpr uint32_t kDataBufferBytes = 32u << 20;
  FILE* stream = File_Open(path, kFileReasonRead, false, kDataBufferBytes);
  if (stream == nullptr) return;
  TLReadInstrumentData(stream);
  File_Close(stream);
}

void TLFreeInstruments() {
  // Covers all the ids, since models can also be defined above the built-in ones.
  for (uint16_t id = 0; id < kTLInstrumentIds; ++id) FreeModel(id);
  FreeTimbreData();
}

// The model stays owned by the table; the pointer is valid until that id is redefined or freed.
const TLInstrumentModel* TLGetInstrumentModel(uint32_t id) {
  return id < kTLInstrumentIds ? g_TLInstrumentModels[id] : nullptr;
}

const TCHAR* TLBuiltInInstrumentName(int32_t id) {
  if (id < 0 || id >= kTLBuiltInInstruments) return nullptr;
  const TLInstrumentModel* model = g_TLInstrumentModels[id];
  return model != nullptr ? model->name : nullptr;
}

RGBColor TLDefaultInstrumentColour(uint32_t id) {
  // Must come before the range test, which would also catch 65535 and return the darker grey.
  if (id == kTLNoInstrument) return Colour8(96, 96, 96);
  if (id >= kTLBuiltInInstruments) return Colour8(64, 64, 64);
  const BuiltInModel& m = kBuiltIn[id];
  return Colour8(m.red, m.green, m.blue);
}

int32_t TLDefaultInstrumentSize(uint32_t id) {
  if (id == kTLInstrumentDrums) return 10;
  if (id == kTLInstrumentPercussion) return 13;
  return 6;
}

// Id 7 gives 1 and id 3 gives 11. Built-in ids without a button, such as 2, 5 and 15 to 20, give
// -1.
int32_t TLInstrumentOrderIndex(uint32_t id) {
  for (int32_t i = 0; i < static_cast<int32_t>(sizeof kButtonOrder / sizeof kButtonOrder[0]); ++i) {
    if (kButtonOrder[i] == id) return i;
  }
  return -1;
}

// The pairs work both ways. The 0 for no twin is also the id of "Unset", so callers must not take
// it for an instrument.
uint16_t TLTwinInstrument(uint32_t id) {
  switch (id) {
    case 1:
      return 2;
    case 2:
      return 1;
    case 4:
      return 5;
    case 5:
      return 4;
    case 7:
      return 8;
    case 8:
      return 7;
    case 13:
      return 14;
    case 14:
      return 13;
    default:
      return 0;
  }
}

// Relies on these ids being consecutive in kBuiltIn; "Bass (Synth)" at 15 is not included.
bool TLIsPluckedInstrument(uint32_t id) { return id >= 3 && id <= 8; }
