// The score preview's pass over a song of 4 tracks and 2,000 notes (beamed sixteenths, quarters
// and a second voice), as the create-score command runs it: headless (no drawing context), with
// a recording context, and into an image surface.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drawing_bench_setup.h"
#include "host/cairo_draw.h"
#include "host/recording_draw.h"
#include "platform/drawing/drawing.h"
#include "platform/files/folders.h"
#include "render/glyph_map.h"
#include "song/song_globals.h"
#include "waveview/waveview_paint.h"
#include "waveview/waveview_state.h"

namespace {

constexpr int kTracks = 4;
constexpr int kNotesPerTrack = 500;
constexpr float kBar = 2.0f;

void StartDrawing() { StartBenchDrawing("bench_score_preview"); }

// 500 notes per track: each bar holds four beamed sixteenths, three quarters in voice 0 and one
// half in voice 1.
void BuildSong() {
  TLResetSongForTests();
  Waveview_ResetGlobals();
  const char16_t* names[kTracks] = {u"Violin", u"Flute", u"Clarinet", u"Cello"};
  for (int t = 0; t < kTracks; ++t) {
    const uint32_t bars = kNotesPerTrack / 8;
    TLTrack& track = AddBenchTrack(names[t], bars, kBar, static_cast<float>(bars) * kBar, kNotesPerTrack);
    TLNoteList& list = track.lists[0];
    for (int i = 0; i < kNotesPerTrack; ++i) {
      // Eight notes make a bar, and k is the slot within it. Note 13 is bar 1, slot 5: a quarter
      // from 3.0 s to 3.5 s.
      const int bar = i / 8, k = i % 8;
      TLNote& n = list.notes[i];
      float start, end;
      // The value codes set here are 5 for a quarter, 3 for a sixteenth and 6 for a half; the
      // quarter is the default.
      uint8_t code = 5, voice = 0;
      uint32_t beam = 0;
      if (k < 4) {
        start = bar * kBar + k * 0.125f;
        end = start + 0.125f;
        code = 3;
        // Marks the place in the beamed group: 1 for its first note, 2 for the two inside, 3 for
        // its last. Notes outside a beam keep 0.
        beam = k == 0 ? 1 : k == 3 ? 3 : 2;
      } else if (k < 7) {
        // Slots 4 to 6 start 0.5, 1.0 and 1.5 s into the bar. With the sixteenths filling the
        // first 0.5 s, voice 0 takes up the whole 2 s.
        start = bar * kBar + 0.5f * (k - 3);
        end = start + 0.5f;
      } else {
        // The half goes back to the start of the bar and sounds against voice 0, so within a bar
        // the list is not in order of start times.
        start = bar * kBar;
        end = start + 1.0f;
        code = 6;
        voice = 1;
      }
      n.start = n.detectedStart = n.chordStart = start;
      n.end = n.detectedEnd = n.chordEnd = end;
      n.partCount = 1;
      // Voice 1 stays within 55 to 59 and voice 0 within 62 to 78, so the voices never cross. Note
      // 3 gets 62 + 21 % 17 = 66, and note 7 gets 55 + 2 = 57.
      n.parts[0].pitch = static_cast<float>(voice == 1 ? 55 + (i % 5) : 62 + (i * 7) % 17);
      n.voice = voice;
      // Each note holds its own index, so no two notes of a track share a value.
      n.chordLink = static_cast<float>(i);
      n.notationCount = 1;
      n.restCount = 0;
      n.notation[0].valueCode = code;
      n.notation[0].bar = static_cast<uint32_t>(bar);
      n.notation[0].beamOrBarCount = beam;
      n.notation[0].stem = 2;
      // A ratio of 1 to 1 means no tuplet.
      n.notation[0].tupletNormal = n.notation[0].tupletActual = 1;
    }
  }
  g_TLCurrentTrack = 0;
}

void BM_PreviewPassHeadless(benchmark::State& state) {
  StartDrawing();
  BuildSong();
  // Clears whatever context was current, so the pass runs without one.
  Gdi_SetCurrentContext(nullptr);
  for (auto _ : state) RunScorePreviewPass();
  state.SetItemsProcessed(state.iterations() * kTracks * kNotesPerTrack);
  TLResetSongForTests();
}
BENCHMARK(BM_PreviewPassHeadless)->Unit(benchmark::kMillisecond);

void BM_PreviewPassRecorded(benchmark::State& state) {
  StartDrawing();
  BuildSong();
  for (auto _ : state) {
    // A new context for each iteration keeps recorded calls from piling up; making and destroying
    // it is part of the measured time.
    host::draw::RecordingContext recording;
    Gdi_SetCurrentContext(&recording);
    RunScorePreviewPass();
    // The context is unset while the recording still exists, so the current context never points
    // to a destroyed object.
    Gdi_SetCurrentContext(nullptr);
  }
  state.SetItemsProcessed(state.iterations() * kTracks * kNotesPerTrack);
  TLResetSongForTests();
}
BENCHMARK(BM_PreviewPassRecorded)->Unit(benchmark::kMillisecond);

void BM_PreviewPassImage(benchmark::State& state) {
  StartDrawing();
  BuildSong();
  // One surface serves all iterations, so its allocation is not timed.
  host::draw::ImageTarget image(1600, 1000);
  for (auto _ : state) {
    Gdi_SetCurrentContext(&image.context());
    RunScorePreviewPass();
    Gdi_SetCurrentContext(nullptr);
  }
  state.SetItemsProcessed(state.iterations() * kTracks * kNotesPerTrack);
  TLResetSongForTests();
}
BENCHMARK(BM_PreviewPassImage)->Unit(benchmark::kMillisecond);

}  // namespace
