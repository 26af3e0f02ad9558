// Fixtures for the project file tests: a byte writer for hand-built files, a song builder with
// note analyses, and a test base that resets the song, the project globals and their stand-ins.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/call_log.h"
#include "common/test_support.h"
#include "platform/text/text.h"
#include "song/instrument_store.h"
#include "song/note_analysis.h"
#include "song/note_groups.h"
#include "song/project_file.h"
#include "song/song_globals.h"
#include "song/track_fixture.h"

namespace song_test {

// Little-endian bytes of a hand-built file.
class ByteWriter {
 public:
  std::vector<uint8_t> bytes;

  ByteWriter& U8(uint32_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  ByteWriter& U16(uint32_t v) { return U8(v).U8(v >> 8); }
  ByteWriter& I16(int32_t v) { return U16(static_cast<uint32_t>(v)); }
  ByteWriter& U32(uint32_t v) { return U16(v).U16(v >> 16); }
  ByteWriter& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  ByteWriter& F32(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
  }
  ByteWriter& F64(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    return U32(static_cast<uint32_t>(bits)).U32(static_cast<uint32_t>(bits >> 32));
  }
  ByteWriter& Zeros(size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
  // Text with its terminating 0 byte.
  ByteWriter& CString(const char* text) {
    for (const char* c = text; *c != 0; ++c) U8(static_cast<uint8_t>(*c));
    return U8(0);
  }
  ByteWriter& LineW(const std::u16string& text) {
    for (char16_t unit : text) U16(unit);
    return U16(13).U16(10);
  }
  ByteWriter& Append(const std::vector<uint8_t>& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
};

inline std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The offset of the first byte where the two differ, or -1 when they are equal.
inline int64_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    if (a[i] != b[i]) return static_cast<int64_t>(i);
  }
  return a.size() == b.size() ? -1 : static_cast<int64_t>(common);
}

inline std::u16string Wide(const std::filesystem::path& path) { return Str_Utf8ToUtf16(path.string()); }

// The fourth colour byte of the saved track-instrument entry named `name`: the byte just before
// its name line (level, flags, then red, green, blue and that byte). -1 when the line is absent.
inline int FourthColourByteOf(const std::vector<uint8_t>& bytes, const std::u16string& name) {
  std::vector<uint8_t> line;
  for (const char16_t unit : name + u"\r\n") {
    line.push_back(static_cast<uint8_t>(unit & 0xFF));
    line.push_back(static_cast<uint8_t>(unit >> 8));
  }
  const auto at = std::search(bytes.begin(), bytes.end(), line.begin(), line.end());
  if (at == bytes.end() || at == bytes.begin()) return -1;
  return *(at - 1);
}

// A note analysis of `frames` frames and `harmonics` harmonics of one component each, with
// amplitudes, phases and frequencies that differ per harmonic and frame.
inline TLNoteAnalysis* MakeAnalysis(int32_t frames, int32_t harmonics, float fundamentalHz) {
  auto* a = new TLNoteAnalysis();
  a->firstFrame = 0;
  a->endFrame = frames;
  EXPECT_TRUE(TLAllocNoteAnalysis(a, frames, harmonics, nullptr));
  a->harmonicCount = static_cast<uint8_t>(harmonics);
  for (int32_t f = 0; f < frames; ++f) {
    a->fundamental[f] = fundamentalHz * (1.0f + 0.001f * static_cast<float>(f));
    a->detectedFundamental[f] = fundamentalHz;
    a->pan[f] = static_cast<int16_t>(f < frames / 2 ? 1000 : -2000);
  }
  for (int32_t h = 0; h < harmonics; ++h) {
    TLHarmonic* harmonic = a->harmonics[h];
    harmonic->number = static_cast<uint8_t>(h + 1);
    for (int32_t f = 0; f < frames; ++f) {
      harmonic->amplitudes[f] = static_cast<uint16_t>(1000 * (h + 1) + 37 * f);
      harmonic->phases[f] = static_cast<uint32_t>(h * 65536 + f * 100);
      harmonic->frequencies[f] = a->fundamental[f] * static_cast<float>(h + 1);
    }
  }
  a->instruments[0] = TLInstrumentCandidate{3, 2, 0, 0.75f};
  for (int i = 1; i < kTLInstrumentCandidates; ++i) {
    a->instruments[i] = TLInstrumentCandidate{kTLNoInstrument, 0, 0, 0.0f};
  }
  a->inharmonicity = 0.0001f;
  a->linkId = 17;
  a->id = TLTakeAnalysisId();
  a->effectCount = 1;
  a->effects[0] = TLNoteEffect{3, 1.5f, 5.0f, 2};
  return a;
}

inline void FreeAnalysis(TLNoteAnalysis* a) {
  if (a == nullptr) return;
  TLReleaseNoteAnalysis(a);
  delete a;
}

class ProjectTest : public TrackStoreTest {
 protected:
  void SetUp() override {
    TrackStoreTest::SetUp();
    // The built-in instruments as start-up makes them, without timbre data.
    TLInitInstruments(u"no-instrument-data");
    TLBuildInstrumentStore();
    folder_ =
        melo_test::TestHome() / "projects" / testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(folder_);
  }
  std::filesystem::path File(const std::string& name) const { return folder_ / name; }

  // Adds a note with one part (analysis or none) to list 0 of the track.
  static TLNote& AddPartNote(uint32_t track, float start, float end, float pitch, int32_t level,
                             TLNoteAnalysis* analysis) {
    EXPECT_TRUE(TLAddNote(track, 0));
    TLNoteList& list = g_TLTracks[track].lists[0];
    TLNote& note = list.notes[list.count - 1];
    TLInitNote(&note, 1);
    note.start = note.chordStart = note.detectedStart = start;
    note.end = note.chordEnd = note.detectedEnd = end;
    note.chordLink = -1.0f;
    note.parts[0].frequency = 440.0f;
    note.parts[0].pitch = pitch;
    note.parts[0].level = level;
    note.parts[0].analysis = analysis;
    note.notationCount = -1;
    note.restCount = -1;
    return note;
  }

  // A small song: two tracks, notes with analyses, a notation entry with arrays, bars, an
  // instrument entry and a group.
  void BuildSong() {
    AddTracks(2);
    TLTrack& t0 = g_TLTracks[0];
    t0.barCount = 2;
    t0.barTimes[0] = 1.5f;
    t0.barTimes[1] = 3.0f;
    t0.barValues[0] = -1.0;
    t0.barValues[1] = 2.5;
    t0.framePeriod = 256.0 / 44100.0;
    t0.frameLength = 256;
    t0.frameCount = 500;  // within a second of the last note's end (frame 430), so the open keeps it
    t0.timeSigNumerator = 3;
    t0.timeSigDenominator = 4;
    t0.keySignature = -2;
    AddPartNote(0, 0.5f, 1.0f, 69.0f, 200, MakeAnalysis(12, 3, 440.0f));
    TLNote& second = AddPartNote(0, 1.0f, 1.25f, 71.5f, 120, nullptr);
    second.notationCount = 1;
    second.notation[0].valueCode = 4;
    second.notation[0].bar = 1;
    second.notation[0].data = static_cast<uint8_t*>(std::malloc(3));
    std::memcpy(second.notation[0].data, "abc", 3);
    second.notation[0].dataLength = 3;
    second.notation[0].items = static_cast<TLNotationItem*>(std::calloc(1, sizeof(TLNotationItem)));
    second.notation[0].items[0] = TLNotationItem{{1, 2, 3, 4, 5, 6, 7}};
    second.notation[0].itemCount = 1;
    second.groupId = 1;
    AddPartNote(0, 2.0f, 2.5f, 60.0f, 90, MakeAnalysis(5, 2, 261.6f)).groupId = 1;
    auto* group = static_cast<TLNoteGroup*>(std::calloc(1, sizeof(TLNoteGroup)));
    group->id = 1;
    group->members = static_cast<int32_t*>(std::malloc(2 * sizeof(int32_t)));
    group->members[0] = 1;
    group->members[1] = 2;
    group->memberCount = 2;
    group->memberCapacity = 2;
    t0.noteGroups = group;
    TLTrackInstrument& entry = t0.instruments[t0.instrumentCount++];
    entry = TLTrackInstrument{};
    entry.instrumentId = 3;
    entry.level = -640;
    entry.flags = 0x02;
    std::memcpy(entry.name, u"Cello", sizeof(u"Cello"));
    entry.colour = RGBColor{0x1200, 0x3400, 0x5600};
    entry.size = 9;
    AddPartNote(1, 0.25f, 0.75f, 48.0f, 255, MakeAnalysis(8, 1, 130.8f));
    g_TLTracks[1].flags |= kTLTrackFlagSequence;
  }

  std::filesystem::path folder_;
};

}  // namespace song_test
