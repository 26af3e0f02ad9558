// The harmonic candidate search on frames made by additive synthesis: the frame spectral pass and
// then the search over one block, with the candidate history carried from frame to frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/candidate_search.h"
#include "analysis_fixture.h"

namespace {

using analysis_test::MakeSignal;
using analysis_test::Partial;

struct Note {
  float fundamental = 0.0f;
  float pitch = 0.0f;
  float score = 0.0f;
  int acceptance = 0;
  int32_t firstHarmonicPeak = -1;
};

// Harmonics 1..count of f0, amplitude falling by `slope` per harmonic number (a / h^slope); those
// listed in `skip` are left out.
std::vector<Partial> Tone(double f0, double amplitude, int count, double slope = 1.0, std::vector<int> skip = {}) {
  std::vector<Partial> out;
  for (int h = 1; h <= count; ++h) {
    if (std::find(skip.begin(), skip.end(), h) != skip.end()) continue;
    Partial p;
    p.amplitude = amplitude / std::pow(h, slope);
    p.freqHz = f0 * h;
    p.phase = 0.3 * h;
    out.push_back(p);
  }
  return out;
}

class CandidateSearchTest : public analysis_test::TrackContextTest {
 protected:
  // Runs one block of `partials` and returns the accepted notes of every block frame.
  std::vector<std::vector<Note>> RunBlock(const std::vector<Partial>& partials) {
    const auto x = MakeSignal(g_TLAnalysis.jobSampleCount, g_TLAnalysis.sampleRate, partials, 0.0, 7);
    LoadSamples(x);
    std::vector<TLCandidateHistory> ring(static_cast<size_t>(TLCandidateHistoryFrames()));
    std::vector<std::vector<Note>> frames;
    TLFindBlockCandidates(&ctx_, ring.data(), static_cast<int32_t>(ring.size()),
                          [&](int32_t, const TLFrameCandidate* c, int32_t n) {
                            std::vector<Note> notes;
                            for (int32_t i = 0; i < n; ++i) {
                              notes.push_back(Note{c[i].fundamental, c[i].harmonics[0].pitch, c[i].score,
                                                   c[i].acceptance, c[i].harmonics[0].contributors[0]});
                            }
                            frames.push_back(notes);
                          });
    return frames;
  }
};

TEST_F(CandidateSearchTest, Explore) {
  struct Case { const char* name; std::vector<Partial> partials; };
  auto join = [](std::vector<std::vector<Partial>> parts) {
    std::vector<Partial> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  std::vector<Case> cases = {
      {"CEG", join({Tone(261.63, 4000, 8), Tone(329.63, 4000, 8), Tone(392.0, 4000, 8)})},
      {"octave", join({Tone(220.0, 5000, 8), Tone(440.0, 4000, 8)})},
      {"missing", Tone(110.0, 5000, 8, 0.5, {1})},
      {"pure", {Partial{10000.0, 440.0}}},
      {"six", join({Tone(130.81, 3000, 8), Tone(164.81, 3000, 8), Tone(196.0, 3000, 8), Tone(261.63, 3000, 8), Tone(329.63, 3000, 8), Tone(392.0, 3000, 8)})},
  };
  for (auto& c : cases) {
    auto frames = RunBlock(c.partials);
    for (size_t t = 0; t < frames.size(); t += 8) {
      std::printf("%s frame %zu:", c.name, t);
      for (const Note& n : frames[t]) std::printf(" %.2f(%.2f) s=%.0f a=%d h1=%d;", n.fundamental, n.pitch, n.score, n.acceptance, n.firstHarmonicPeak);
      std::printf("\n");
    }
  }
}

}  // namespace
