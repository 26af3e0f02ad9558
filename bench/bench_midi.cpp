// MIDI in and out at size: exporting a ten-minute track of 20,000 notes in real-time mode (with
// and without pitch bends) and by bars, importing a file of 100,000 note events, and importing a
// 1 MB file whose notes all start together (one chord of as many notes as a track holds), and
// importing 256 KB of overlapping notes of irregular lengths (its rhythm passes move many onsets).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "audio/midi_import.h"
#include "audio/midi_note_tracker.h"
#include "audio/smf_writer.h"
#include "export/track_midi_export.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "song/note_split.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"

namespace {

constexpr uint32_t kExportNotes = 20000;
constexpr double kTrackSeconds = 600.0;

std::u16string TempPath(const char* name) {
  return Str_Utf8ToUtf16((std::filesystem::temp_directory_path() / name).string());
}

// One track of 20,000 notes over ten minutes, in up to four overlapping voices, each note with an
// analysis and the notation of an eighth note in its own stream position.
void MakeExportSong() {
  TLResetSongForTests();
  TLResetTimeBaseGlobals();
  TLAddTrack(0, 1, 1, 0, 1, 0, -1);
  TLInitTrackAnalysis(0);
  g_TLCurrentTrack = 0;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pitch(36, 96);
  std::uniform_real_distribution<float> length(0.05f, 0.5f);
  const float spacing = static_cast<float>(kTrackSeconds / kExportNotes);
  for (uint32_t i = 0; i < kExportNotes; ++i) {
    TLAddNote(0, 0);
    TLNote& note = g_TLTracks[0].lists[0].notes[i];
    note.start = note.detectedStart = i * spacing;
    note.end = note.detectedEnd = note.start + length(random);
    TLInitNote(&note, 1);
    note.parts[0].pitch = static_cast<float>(pitch(random));
    note.parts[0].frequency = 440.0f;
    note.parts[0].level = 12000;
    TLCreateNoteAnalysis(&note, 0, nullptr, 0);
    note.notationCount = 1;
    note.notation[0].valueCode = 4;
    note.restCount = 0;
    note.voice = static_cast<uint8_t>(i % 4);
  }
  g_TLTracks[0].frameCount = static_cast<uint32_t>(kTrackSeconds / g_TLTracks[0].framePeriod) + 100;
}

void BM_ExportTracksMidi(benchmark::State& state) {
  File_InitFolderPaths();
  MakeExportSong();
  const bool byBars = state.range(0) != 0;
  const bool pitchBends = state.range(1) != 0;
  const std::u16string path = TempPath("melo-bench-export.mid");
  for (auto _ : state) {
    if (!ExportTracksMidi(path.c_str(), byBars, pitchBends, false, true, nullptr, 0.0f, -1.0f, -1.0f)) {
      state.SkipWithError("export failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kExportNotes);
  std::filesystem::remove(Str_Utf16ToUtf8(path));
  TLResetSongForTests();
}
BENCHMARK(BM_ExportTracksMidi)
    ->ArgNames({"byBars", "pitchBends"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond);

// A format 1 file of 100,000 note events: 8 chunks of 6,250 notes each, 120 BPM, 480 ticks per
// quarter, notes of an eighth note one after another in each chunk (about 6 minutes).
std::u16string WriteImportFile() {
  std::vector<SmfTrackWriter> tracks(1);
  tracks[0].Meta(0, 0x51, {0x07, 0xA1, 0x20});
  tracks[0].End(0);
  constexpr int kChunks = 8;
  constexpr int kNotesPerChunk = 100000 / 2 / kChunks;
  for (int c = 0; c < kChunks; ++c) {
    SmfTrackWriter w;
    w.Channel(0, static_cast<uint8_t>(0xC0 | c), static_cast<uint8_t>(c * 8));
    for (int n = 0; n < kNotesPerChunk; ++n) {
      const uint8_t key = static_cast<uint8_t>(40 + (n * 7 + c * 5) % 48);
      w.Channel(static_cast<uint64_t>(n) * 120, static_cast<uint8_t>(0x90 | c), key, 90);
      w.Channel(static_cast<uint64_t>(n) * 120 + 110, static_cast<uint8_t>(0x80 | c), key, 0);
    }
    w.End(w.LastTick());
    tracks.push_back(std::move(w));
  }
  const std::u16string path = TempPath("melo-bench-import.mid");
  SmfWriteFileBytes(path.c_str(), SmfBuildFile(1, 480, tracks));
  return path;
}

// Imports the file at `path` once per iteration; the notes of the first track of the last import.
uint32_t ImportEachIteration(benchmark::State& state, const std::u16string& path) {
  uint32_t notes = 0;
  for (auto _ : state) {
    const TLMidiImportResult result = TLOpenMidiFile(path.c_str());
    if (!result.imported) {
      state.SkipWithError(result.errorKey != nullptr ? result.errorKey : "import failed");
      break;
    }
    notes = g_TLTracks[0].lists[0].count;
  }
  std::filesystem::remove(Str_Utf16ToUtf8(path));
  TLDeleteMidiRecorder();
  TLResetSongForTests();
  return notes;
}

void BM_ImportMidiFile(benchmark::State& state) {
  File_InitFolderPaths();
  ImportEachIteration(state, WriteImportFile());
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ImportMidiFile)->Unit(benchmark::kMillisecond);

// A format 1 file of 1 MB: one note chunk of notes that all start and end at tick 0 (each made
// as long as the shortest note), over four octaves of keys.
constexpr size_t kSimultaneousFileBytes = 1 << 20;

std::u16string WriteSimultaneousFile() {
  std::vector<SmfTrackWriter> tracks(2);
  tracks[0].Meta(0, 0x51, {0x07, 0xA1, 0x20});
  tracks[0].End(0);
  for (uint32_t n = 0; tracks[1].Bytes().size() + 64 < kSimultaneousFileBytes; ++n) {
    const uint8_t key = static_cast<uint8_t>(36 + n % 48);
    tracks[1].Channel(0, 0x90, key, 90);
    tracks[1].Channel(0, 0x80, key, 0);
  }
  tracks[1].End(0);
  const std::u16string path = TempPath("melo-bench-simultaneous.mid");
  SmfWriteFileBytes(path.c_str(), SmfBuildFile(1, 480, tracks));
  return path;
}

void BM_ImportSimultaneousNotes(benchmark::State& state) {
  File_InitFolderPaths();
  state.counters["notes"] = ImportEachIteration(state, WriteSimultaneousFile());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSimultaneousFileBytes));
}
BENCHMARK(BM_ImportSimultaneousNotes)->Unit(benchmark::kMillisecond);

// A format 1 file of 256 KB (two hours at 120 bpm): one chunk of notes starting together or a
// sixteenth, an eighth or a quarter apart, each lasting an eighth to a dotted half (so several sound
// at once), over five octaves.
constexpr size_t kOverlappingFileBytes = 256 << 10;

std::u16string WriteOverlappingFile() {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> gap(0, 3);
  std::uniform_int_distribution<int> key(36, 96);
  std::uniform_int_distribution<int> length(0, 4);
  const uint64_t gaps[] = {0, 120, 240, 480};
  const uint64_t lengths[] = {240, 480, 720, 960, 1440};
  // (tick, on, key): at most four bytes each with running status.
  std::vector<std::tuple<uint64_t, int, uint8_t>> events;
  uint64_t tick = 0;
  while (events.size() * 4 < kOverlappingFileBytes) {
    tick += gaps[gap(random)];
    const auto k = static_cast<uint8_t>(key(random));
    events.emplace_back(tick, 1, k);
    events.emplace_back(tick + lengths[length(random)], 0, k);
  }
  std::sort(events.begin(), events.end());
  std::vector<SmfTrackWriter> tracks(2);
  tracks[0].Meta(0, 0x51, {0x07, 0xA1, 0x20});
  tracks[0].End(0);
  for (const auto& [at, on, k] : events) tracks[1].Channel(at, 0x90, k, on != 0 ? 90 : 0);
  tracks[1].End(tracks[1].LastTick());
  const std::u16string path = TempPath("melo-bench-overlapping.mid");
  SmfWriteFileBytes(path.c_str(), SmfBuildFile(1, 480, tracks));
  return path;
}

void BM_ImportOverlappingNotes(benchmark::State& state) {
  File_InitFolderPaths();
  state.counters["notes"] = ImportEachIteration(state, WriteOverlappingFile());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kOverlappingFileBytes));
}
BENCHMARK(BM_ImportOverlappingNotes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
