// The worker's residual band pass from audio to notes: drum-like noise bursts, opened through the
// open road, give band notes that the commit flags percussive; a job from the application skips
// the pass and gives none.
#include <random>

#include "analysis/analysis_globals.h"
#include "analysis/analysis_workers.h"
#include "analysis/transcription_fixture.h"
#include "song/note_analysis.h"
#include "song/song_globals.h"

namespace {

using namespace transcription_test;

// Bursts of white noise every 0.4 s from 0.1 s, each with a 2 ms attack and a 60 ms decay.
std::vector<int16_t> NoiseBursts(int bursts, double seconds) {
  std::vector<int16_t> out(static_cast<size_t>(seconds * kRate), 0);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  for (int b = 0; b < bursts; ++b) {
    const auto first = static_cast<size_t>((0.1 + 0.4 * b) * kRate);
    for (size_t i = 0; i < static_cast<size_t>(0.3 * kRate) && first + i < out.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double gain = std::min(1.0, t / 0.002) * std::exp(-t / 0.06);
      out[first + i] = static_cast<int16_t>(12000.0 * gain * noise(random));
    }
  }
  return out;
}

// Start times (s) of the current track's notes whose analysis is percussive.
std::vector<double> PercussiveStarts() {
  std::vector<double> starts;
  const TLNoteList& list = g_TLTracks[g_TLCurrentTrack].lists[0];
  for (uint32_t i = 0; i < list.count; ++i) {
    const TLNoteAnalysis* a = list.notes[i].partCount > 0 ? list.notes[i].parts[0].analysis : nullptr;
    if (a != nullptr && (a->flags & kTLAnalysisPercussive) != 0) starts.push_back(list.notes[i].start);
  }
  return starts;
}

class BandNotesTest : public TranscriptionTest {
 protected:
  void TearDown() override {
    g_TLExtraBlockPass = true;
    TranscriptionTest::TearDown();
  }
};

TEST_F(BandNotesTest, NoiseBurstsGivePercussiveBandNotesUnlessTheJobCameFromTheApplication) {
  constexpr int kBursts = 2;
  const std::vector<int16_t> samples = NoiseBursts(kBursts, 1.0);

  g_TLExtraBlockPass = true;
  Open(samples, 1, "bursts.wav");
  const std::vector<double> starts = PercussiveStarts();
  for (int b = 0; b < kBursts; ++b) {
    const double onset = 0.1 + 0.4 * b;
    bool found = false;
    for (double s : starts) found = found || std::fabs(s - onset) <= 0.05;
    EXPECT_TRUE(found) << "no percussive note at " << onset << " s";
  }

  g_TLExtraBlockPass = false;
  Open(samples, 1, "bursts-app.wav");
  EXPECT_TRUE(PercussiveStarts().empty());
}

}  // namespace
