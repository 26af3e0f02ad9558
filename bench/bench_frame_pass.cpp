// The frame spectral pass per second of audio (mono, 44.1 kHz): a single tone, a chord and noise.
// Each iteration analyses as many consecutive blocks as one second of audio takes; the reported
// time is therefore the cost of one second of audio.
// BM_FramePassLong analyses ten seconds of a piano piece rendered here through FluidSynth with
// the General MIDI sound font, and ten seconds of white noise, on one core.
#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <cmath>
#include <random>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/context_setup.h"
#include "analysis/frame/frame_spectral_pass.h"
#include "analysis_bench_setup.h"

namespace {

constexpr int kRate = 44100;

enum class Material { kTone, kChord, kNoise };

std::vector<float> MakeAudio(Material material, int64_t count) {
  std::vector<float> x(static_cast<size_t>(count), 0.0f);
  auto addSine = [&](double amplitude, double freqHz) {
    for (int64_t n = 0; n < count; ++n) {
      x[static_cast<size_t>(n)] += static_cast<float>(amplitude * std::sin(2.0 * M_PI * freqHz * n / kRate));
    }
  };
  switch (material) {
    case Material::kTone:
      addSine(10000.0, 440.0);
      break;
    case Material::kChord:
      // C major triad with six harmonics each, falling 6 dB per harmonic.
      for (double f0 : {261.63, 329.63, 392.0}) {
        for (int h = 1; h <= 6; ++h) addSine(4000.0 / h, f0 * h);
      }
      break;
    case Material::kNoise: {
      std::mt19937 rng(5);
      std::normal_distribution<double> g(0.0, 3000.0);
      for (float& v : x) v = static_cast<float>(g(rng));
      break;
    }
  }
  return x;
}

// The blocks that `seconds` of audio take, and the samples that analysing them reads.
int BlocksFor(double seconds, int64_t* samples) {
  const int64_t hop = g_TLAnalysis.hop;
  const int64_t blockSamples = static_cast<int64_t>(g_TLAnalysis.framesPerBlock) * hop;
  const auto blocks =
      static_cast<int>((static_cast<int64_t>(seconds * kRate) + blockSamples - 1) / blockSamples);
  *samples = g_TLAnalysis.extraFrames * hop + blocks * blockSamples + g_TLAnalysis.jobSampleCount;
  return blocks;
}

// Runs the pass over `blocks` consecutive blocks of the audio per iteration, reports the
// counters and frees the context.
void AnalyseBlocks(benchmark::State& state, TLAnalysisContext* ctx, const std::vector<float>& audio,
                   int blocks) {
  const int32_t fpb = g_TLAnalysis.framesPerBlock;
  const int64_t blockSamples = static_cast<int64_t>(fpb) * g_TLAnalysis.hop;
  int64_t peaks = 0;
  for (auto _ : state) {
    for (int b = 0; b < blocks; ++b) {
      TLLoadJob(ctx, audio.data() + b * blockSamples, g_TLAnalysis.jobSampleCount, b * fpb, b, b > 0);
      TLFramePass(ctx);
      for (uint16_t c : ctx->peakCounts) peaks += c;
    }
  }
  // Seconds of audio analysed per second of run time (above 1: faster than real time).
  state.counters["realtime_factor"] = benchmark::Counter(static_cast<double>(blocks * blockSamples) / kRate,
                                                         benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peaks_per_block"] =
      benchmark::Counter(static_cast<double>(peaks) / blocks, benchmark::Counter::kAvgIterations);
  TearDownAnalysisBench(ctx);
}

void BM_FramePassPerSecond(benchmark::State& state) {
  const auto material = static_cast<Material>(state.range(0));
  TLAnalysisContext ctx;
  if (!SetUpAnalysisBench(kRate, &ctx)) {
    state.SkipWithError("no context");
    return;
  }
  int64_t count = 0;
  const int blocks = BlocksFor(1.0, &count);
  const auto audio = MakeAudio(material, count);
  AnalyseBlocks(state, &ctx, audio, blocks);
}

// Ten seconds of piano (program 0) from the General MIDI sound font: a left-hand broken chord per
// bar and a right-hand melody in eighths under the sustain pedal, mixed to mono. Empty when the sound font or
// the synthesiser is missing.
std::vector<float> RenderPiano(int64_t count) {
  std::vector<float> mono;
  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setnum(settings, "synth.sample-rate", kRate);
  fluid_settings_setnum(settings, "synth.gain", 1.0);
  fluid_settings_setint(settings, "synth.reverb.active", 0);
  fluid_settings_setint(settings, "synth.chorus.active", 0);
  fluid_synth_t* synth = new_fluid_synth(settings);
  if (synth == nullptr ||
      fluid_synth_sfload(synth, "/usr/share/sounds/sf2/TimGM6mb.sf2", 1) == FLUID_FAILED) {
    if (synth != nullptr) delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return mono;
  }
  fluid_synth_program_change(synth, 0, 0);
  mono.assign(static_cast<size_t>(count), 0.0f);
  const int64_t eighth = static_cast<int64_t>(0.25 * kRate);  // 120 beats per minute
  const int chords[4][3] = {{48, 55, 64}, {45, 52, 60}, {41, 48, 57}, {43, 50, 59}};
  const int melody[16] = {72, 74, 76, 79, 77, 76, 74, 72, 71, 72, 74, 67, 69, 71, 72, 74};
  std::vector<float> left(static_cast<size_t>(eighth)), right(static_cast<size_t>(eighth));
  int64_t written = 0;
  for (int step = 0; written < count; ++step) {
    const int bar = (step / 8) % 4;
    if (step % 8 == 0) {
      // The sustain pedal is held through each bar and changed at the bar line.
      fluid_synth_cc(synth, 0, 64, 0);
      for (int k = 0; k < 3; ++k) fluid_synth_noteoff(synth, 0, chords[(bar + 3) % 4][k]);
      fluid_synth_cc(synth, 0, 64, 127);
    }
    if (step % 8 < 3) fluid_synth_noteon(synth, 0, chords[bar][step % 8], 80);
    const int note = melody[step % 16];
    fluid_synth_noteon(synth, 0, note, 70 + (step * 7) % 40);
    const int64_t n = std::min(eighth, count - written);
    fluid_synth_write_float(synth, static_cast<int>(n), left.data(), 0, 1, right.data(), 0, 1);
    for (int64_t i = 0; i < n; ++i) {
      mono[static_cast<size_t>(written + i)] =
          16384.0f * (left[static_cast<size_t>(i)] + right[static_cast<size_t>(i)]);
    }
    fluid_synth_noteoff(synth, 0, note);
    written += n;
  }
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  return mono;
}

void BM_FramePassLong(benchmark::State& state) {
  const bool piano = state.range(0) == 0;
  TLAnalysisContext ctx;
  if (!SetUpAnalysisBench(kRate, &ctx)) {
    state.SkipWithError("no context");
    return;
  }
  int64_t count = 0;
  const int blocks = BlocksFor(10.0, &count);
  std::vector<float> audio;
  if (piano) {
    audio = RenderPiano(count);
  } else {
    audio.resize(static_cast<size_t>(count));
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(-5000.0, 5000.0);
    for (float& v : audio) v = static_cast<float>(u(rng));
  }
  if (audio.empty()) {
    TearDownAnalysisBench(&ctx);
    state.SkipWithError("no piano render (TimGM6mb.sf2 missing?)");
    return;
  }
  AnalyseBlocks(state, &ctx, audio, blocks);
}

BENCHMARK(BM_FramePassLong)
    ->ArgName("piano0_noise1")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_FramePassPerSecond)
    ->ArgName("material")
    ->Arg(static_cast<int>(Material::kTone))
    ->Arg(static_cast<int>(Material::kChord))
    ->Arg(static_cast<int>(Material::kNoise))
    ->Unit(benchmark::kMillisecond);

}  // namespace
