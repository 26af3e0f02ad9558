// The reader of the instrument data file "idat": 512 model records (skipped), then the taught
// timbre groups and their window descriptions. The file is outside bytes: every count and record
// is checked against the bytes left before anything is stored, and the tables never take more
// than their 2048 groups and 16384 descriptions.
#include <algorithm>
#include <cstring>

#include "song/instrument_models.h"
#include "song/project_io.h"
#include "song/project_records.h"
#include "song/song_globals.h"

namespace {

using melo::song::ProjectReader;

constexpr uint32_t kNewestDataVersion = 7;
constexpr int kModelNameUnits = 512;
// Smallest group record: pitch, id, tier, an empty name line (CR LF), parameter.
constexpr int64_t kMinGroupBytes = 1 + 2 + 1 + 4 + 4;
// Smallest description record: harmonic count, group index.
constexpr int64_t kMinDescriptionBytes = 1 + 4;

uint16_t FoldedId(uint16_t id) {
  switch (id) {
    case 2:
      return 1;
    case 5:
      return 4;
    case 8:
      return 7;
    default:
      return id;
  }
}

void SkipModelRecords(ProjectReader& in, uint32_t version) {
  TCHAR name[kModelNameUnits];
  for (int id = 0; id < kTLInstrumentIds && !in.failed(); ++id) {
    if (in.U8() == 0) continue;
    in.LineW(name, kModelNameUnits);
    in.Skip(2 + 7 * 4);
    if (version >= 2) in.Skip(4);
    if (version >= 3) in.Skip(2 * 4);
  }
}

// One group record; false when its analysis did not read.
bool ReadGroup(ProjectReader& in, uint32_t version, int32_t analysisVersion, uint32_t analysisFlags,
               TLTimbreGroup* group) {
  group->pitch = in.U8();
  group->instrumentId = FoldedId(in.U16());
  group->tier = in.U8();
  in.LineW(group->sourceName, kTLNameUnits);
  group->parameter = in.F32();
  if (version > 5 && !in.failed()) {
    return true;
  }
  TLNoteAnalysis analysis{};
  const bool read =
      !in.failed() && melo::song::ReadAnalysisRecord(in, &analysis, analysisVersion, analysisFlags, false);
  TLReleaseNoteAnalysis(&analysis);
  return read;
}

void ReadDescription(ProjectReader& in, uint32_t version, TLTimbreDescription* d) {
  const uint8_t stored = in.U8();
  for (int h = 0; h < stored && !in.failed(); ++h) {
    // Harmonics beyond 48 are read past and dropped.
    const float level = in.F32();
    const float offset = version > 3 ? in.F32() : 0.0f;
    if (h < kTLMaxHarmonics) {
      d->levels[h] = level;
      d->phaseOffsets[h] = offset;
    }
  }
  d->harmonicCount = static_cast<uint8_t>(std::min<int>(stored, kTLMaxHarmonics));
  d->inharmonicity = version >= 5 ? in.F32() : 0.0f;
  d->groupIndex = in.I32();
}

}  // namespace

TLInstrumentDataRead TLReadInstrumentData(FILE* stream) {
  if (stream == nullptr) return TLInstrumentDataRead::kMissing;
  ProjectReader in(stream);
  const uint32_t version = in.U32();
  if (in.failed()) return TLInstrumentDataRead::kTruncated;
  if (version > kNewestDataVersion) return TLInstrumentDataRead::kNewerVersion;
  SkipModelRecords(in, version);
  const auto analysisVersion = static_cast<int32_t>(in.U32());
  const uint32_t analysisFlags = in.U32();
  const uint32_t groupCount = in.U32();
  if (in.failed() || !in.CanHold(groupCount, kMinGroupBytes)) return TLInstrumentDataRead::kTruncated;
  for (uint32_t g = 0; g < groupCount; ++g) {
    auto* group = new TLTimbreGroup{};
    const bool read = ReadGroup(in, version, analysisVersion, analysisFlags, group);
    if (in.failed() && read) {
      delete group;
      return TLInstrumentDataRead::kTruncated;
    }
    if (!read) {
      delete group;
      return TLInstrumentDataRead::kStoppedAtGroup;
    }
    if (g_TLTimbreGroupCount < kTLMaxTimbreGroups) {
      g_TLTimbreGroups[g_TLTimbreGroupCount++] = group;
    } else {
      delete group;
    }
  }
  const uint32_t descriptionCount = in.U32();
  if (in.failed()) return TLInstrumentDataRead::kTruncated;
  if (!in.CanHold(descriptionCount, kMinDescriptionBytes)) return TLInstrumentDataRead::kTruncated;
  for (uint32_t i = 0; i < descriptionCount; ++i) {
    auto* description = new TLTimbreDescription{};
    ReadDescription(in, version, description);
    if (in.failed()) {
      delete description;
      return TLInstrumentDataRead::kTruncated;
    }
    if (g_TLTimbreDescriptionCount < kTLMaxTimbreDescriptions) {
      g_TLTimbreDescriptions[g_TLTimbreDescriptionCount++] = description;
    } else {
      delete description;
    }
  }
  return TLInstrumentDataRead::kComplete;
}
