// The whole road back from notes to sound: the bundled tune is transcribed, its notes are played
// by the wave playback through the file back end, and that WAV is transcribed again: the same four
// notes come back, and its long-term spectrum matches the original's within the stated tolerance.
#include <gtest/gtest.h>
#include <kissfft/kiss_fftr.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_globals.h"
#include "audio/input_session.h"
#include "audio/note_synthesis.h"
#include "audio/open_wave_file.h"
#include "audio/synth_fixture.h"
#include "audio/wave_playback.h"
#include "common/wait_until.h"
#include "host/audio_output.h"
#include "platform/media/sound_files.h"
#include "song/instrument_models.h"
#include "song/instrument_store.h"

namespace {

using namespace synth_test;
namespace out = host::audio;

const std::string kTune = MELO_SOURCE_DIR "/examples/little-tune.wav";

using audio_test::CurrentTrackNotes;
using audio_test::Describe;
using audio_test::FoundNote;

std::atomic<int> g_stops{0};
void CountStop(CWavePlayback*) { ++g_stops; }

std::vector<float> ReadMono(const std::string& path) {
  SoundFileReader reader;
  if (!reader.Open(path)) return {};
  const int channels = reader.Info().channels;
  std::vector<float> frames(static_cast<size_t>(reader.Info().frames * channels));
  const int64_t read = reader.ReadFloat(frames.data(), reader.Info().frames);
  std::vector<float> mono(static_cast<size_t>(std::max<int64_t>(read, 0)));
  for (size_t i = 0; i < mono.size(); ++i) {
    for (int c = 0; c < channels; ++c) mono[i] += frames[i * channels + c] / static_cast<float>(channels);
  }
  return mono;
}

// Long-term spectrum in semitone bands from MIDI 36 to 108 (dB of the summed power of 4,096-point
// Hann frames, hop 1,024).
std::vector<double> SemitoneSpectrum(const std::vector<float>& samples) {
  constexpr int kSize = 4096;
  kiss_fftr_cfg fft = kiss_fftr_alloc(kSize, 0, nullptr, nullptr);
  std::vector<double> power(kSize / 2 + 1, 0.0);
  std::vector<float> frame(kSize);
  std::vector<kiss_fft_cpx> bins(kSize / 2 + 1);
  for (size_t at = 0; at + kSize <= samples.size(); at += 1024) {
    for (int i = 0; i < kSize; ++i) {
      frame[i] = samples[at + i] * static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / kSize));
    }
    kiss_fftr(fft, frame.data(), bins.data());
    for (int k = 0; k <= kSize / 2; ++k)
      power[k] += double{bins[k].r} * bins[k].r + double{bins[k].i} * bins[k].i;
  }
  kiss_fftr_free(fft);
  std::vector<double> bands;
  for (int note = 36; note <= 108; ++note) {
    double sum = 1e-12;
    for (int k = 1; k <= kSize / 2; ++k) {
      const double pitch = 69.0 + 12.0 * std::log2(k * kRate / kSize / 440.0);
      if (pitch >= note - 0.5 && pitch < note + 0.5) sum += power[k];
    }
    bands.push_back(10.0 * std::log10(sum));
  }
  return bands;
}

class ResynthesisTest : public SynthTest {
 protected:
  void SetUp() override {
    SynthTest::SetUp();
    g_TLMaxNotesMode = 12;
    Sys_GetProcessorInfo();
    TLInitInstruments(nullptr);  // the shipped instrument data: the open fingerprints the notes
    TLBuildInstrumentStore();
    g_stops = 0;
    g_TLWavePlaybackStopped = CountStop;
  }
  std::vector<FoundNote> Transcribe(const std::string& path) {
    const std::u16string wide = audio_test::Wide(path);
    EXPECT_TRUE(TLPrepareOpenTrack(wide.c_str(), false));
    EXPECT_EQ(TLOpenWaveFile(wide.c_str()), 1);
    EXPECT_TRUE(TLWaitForOpenTask(120000));
    return CurrentTrackNotes();
  }
};

TEST_F(ResynthesisTest, TheTuneResynthesisedFromItsNotesGivesTheSameNotesAndSpectrum) {
  const std::vector<FoundNote> original = Transcribe(kTune);
  ASSERT_EQ(original.size(), 4u) << Describe(original);
  const int32_t track = g_TLCurrentTrack;
  g_TLPlaybackFormat = g_TLTracks[track].waveFormat;

  const std::string played = (audio_test::Folder() / "resynthesised.wav").string();
  out::Output_SelectBackend(out::OutputBackend::kFile, played, out::OutputPacing::kAsFastAsPossible);
  CWavePlayback playback;
  ASSERT_TRUE(playback.Open(nullptr, &g_TLPlaybackFormat, nullptr, true, -1.0f, -1.0f));
  ASSERT_TRUE(playback.PrimeBuffers());
  ASSERT_TRUE(playback.Start(true));
  ASSERT_TRUE(melo_test::WaitUntil([] { return g_stops == 1; }, 20000));
  playback.Dispose();

  const std::vector<FoundNote> again = Transcribe(played);
  SCOPED_TRACE("original: " + Describe(original) + " resynthesised: " + Describe(again));
  ASSERT_EQ(again.size(), original.size());
  for (size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(again[i].pitch, original[i].pitch) << i;
    EXPECT_NEAR(again[i].onset, original[i].onset, 0.03) << i;
  }

  // The spectra (semitone bands, MIDI 36 to 108): the bands of the tune's notes (within 20 dB of the
  // strongest band) differ by at most 1.5 dB, and every band within 30 dB of the strongest by 4 dB
  // as a root mean square. Measured: 0.6 dB and 2.7 dB; the weakest of those bands, between the
  // notes' harmonics, differ most.
  const std::vector<double> before = SemitoneSpectrum(ReadMono(kTune));
  const std::vector<double> after = SemitoneSpectrum(ReadMono(played));
  ASSERT_EQ(before.size(), after.size());
  const double strongest = *std::max_element(before.begin(), before.end());
  double sumSquares = 0.0;
  double worstStrong = 0.0;
  int bands = 0;
  for (size_t b = 0; b < before.size(); ++b) {
    if (before[b] < strongest - 30.0) continue;
    const double difference = after[b] - before[b];
    sumSquares += difference * difference;
    ++bands;
    if (before[b] >= strongest - 20.0) worstStrong = std::max(worstStrong, std::fabs(difference));
  }
  const double rms = std::sqrt(sumSquares / std::max(bands, 1));
  std::printf(
      "spectrum: %d bands within 30 dB of the strongest, rms difference %.2f dB; "
      "largest within 20 dB %.2f dB\n",
      bands, rms, worstStrong);
  EXPECT_GE(bands, 8);
  EXPECT_LE(worstStrong, 1.5);
  EXPECT_LE(rms, 4.0);
  // The four strongest bands are the four notes.
  std::vector<int> order(before.size());
  for (size_t b = 0; b < order.size(); ++b) order[b] = static_cast<int>(b);
  std::partial_sort(order.begin(), order.begin() + 4, order.end(),
                    [&](int x, int y) { return after[x] > after[y]; });
  std::vector<int> strongestNotes(order.begin(), order.begin() + 4);
  std::sort(strongestNotes.begin(), strongestNotes.end());
  std::vector<int> notes;
  for (const FoundNote& n : original) notes.push_back(n.pitch - 36);
  EXPECT_EQ(strongestNotes, notes);
}

}  // namespace
