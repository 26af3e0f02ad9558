// One paint of the waveform window at the default zoom over a 10-minute song of 4 tracks and
// 10,000 notes: the performance view, the score preview and the status bar, into a window-sized
// image surface, and the performance view at the song's end (the note walk skips what lies
// before the view). The target is under 16 ms a frame on one core.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drawing_bench_setup.h"
#include "host/cairo_draw.h"
#include "platform/drawing/drawing.h"
#include "platform/files/folders.h"
#include "render/glyph_map.h"
#include "song/song_globals.h"
#include "waveview/status_bar.h"
#include "waveview/waveview_paint.h"
#include "waveview/waveview_state.h"

namespace {

constexpr int kTracks = 4;
constexpr int kNotesPerTrack = 2500;
constexpr float kSongSeconds = 600.0f;
constexpr float kBar = 2.0f;
constexpr int kWidth = 1024, kHeight = 768;

void StartDrawing() { StartBenchDrawing("bench_waveview_paint"); }

// 2,500 notes a track over 600 s: overlapping notes of 0.3 s every 0.24 s, with transcribed
// quarters so that the preview draws glyphs.
void BuildSong() {
  TLResetSongForTests();
  Waveview_ResetGlobals();
  const char16_t* names[kTracks] = {u"Piano", u"Flute", u"Clarinet", u"Cello"};
  const uint32_t bars = static_cast<uint32_t>(kSongSeconds / kBar);
  for (int t = 0; t < kTracks; ++t) {
    TLTrack& track = AddBenchTrack(names[t], bars, kBar, kSongSeconds, kNotesPerTrack);
    track.lowestFrequency = 30;
    track.highestFrequency = 4434;
    TLNoteList& list = track.lists[0];
    for (int i = 0; i < kNotesPerTrack; ++i) {
      TLNote& n = list.notes[i];
      const float start = kSongSeconds * static_cast<float>(i) / kNotesPerTrack;
      n.start = n.detectedStart = n.chordStart = start;
      n.end = n.detectedEnd = n.chordEnd = start + 0.3f;
      n.partCount = 1;
      n.parts[0].pitch = static_cast<float>(48 + (i * 7 + t * 5) % 30);
      n.parts[0].frequency = 440.0f;
      n.parts[0].level = 20 + i % 200;
      n.chordLink = static_cast<float>(i);
      n.notationCount = 1;
      n.notation[0].valueCode = 5;
      n.notation[0].bar = static_cast<uint32_t>(start / kBar);
      n.notation[0].stem = 2;
      n.notation[0].tupletNormal = n.notation[0].tupletActual = 1;
    }
  }
  g_TLCurrentTrack = 0;
  g_WaveviewHeadlessArea = IntRect{0, 0, kHeight, kWidth};
}

void PaintFrame(host::draw::ImageTarget& image) {
  const IntRect performance{0, 0, kHeight - 24 - 384, kWidth};
  const IntRect preview{0, 0, 384, kWidth};
  Gdi_SetCurrentContext(&image.context());
  DrawWaveview(3, &performance, 1);
  DrawWaveview(3, &preview, 2);
  DrawWaveviewStatusBar(0, 0);
  Gdi_SetCurrentContext(nullptr);
}

void BM_WaveviewFrameAtTheStart(benchmark::State& state) {
  StartDrawing();
  BuildSong();
  host::draw::ImageTarget image(kWidth, kHeight);
  for (auto _ : state) PaintFrame(image);
  TLResetSongForTests();
}
BENCHMARK(BM_WaveviewFrameAtTheStart)->Unit(benchmark::kMillisecond);

void BM_WaveviewFrameAtTheEnd(benchmark::State& state) {
  StartDrawing();
  BuildSong();
  g_WaveviewTimeScroll = static_cast<float>(WaveviewExtentWidth() - kWidth);
  host::draw::ImageTarget image(kWidth, kHeight);
  for (auto _ : state) PaintFrame(image);
  TLResetSongForTests();
}
BENCHMARK(BM_WaveviewFrameAtTheEnd)->Unit(benchmark::kMillisecond);

}  // namespace
