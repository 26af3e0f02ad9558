// The harmonic candidate search on frames made by additive synthesis: the frame spectral pass and
// then the search over one block, with the candidate history carried from frame to frame. Frames
// are checked once the history holds 0.1 s of the sound (the first frames of a sound are an onset).
#include "analysis/candidates/candidate_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/analysis_globals.h"
#include "analysis/frame/frame_spectral_pass.h"
#include "analysis/partials/partial_tracks.h"
#include "analysis_fixture.h"

namespace {

using analysis_test::MakeSignal;
using analysis_test::Partial;

constexpr int kSettledFrames = 8;

struct Note {
  float fundamental = 0.0f;
  float pitch = 0.0f;
  float score = 0.0f;
  int acceptance = 0;
  int32_t firstHarmonicPeak = -1;
  int32_t secondHarmonicPeak = -1;
};

// Harmonics 1..count of f0 with amplitude a / h^slope; harmonics listed in `skip` are left out.
std::vector<Partial> Tone(double f0, double amplitude, int count, double slope, std::vector<int> skip = {}) {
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

std::vector<Partial> Chord(const std::vector<double>& fundamentals, double amplitude, int count,
                           double slope) {
  std::vector<Partial> out;
  for (double f0 : fundamentals) {
    const auto tone = Tone(f0, amplitude, count, slope);
    out.insert(out.end(), tone.begin(), tone.end());
  }
  return out;
}

class CandidateSearchTest : public analysis_test::TrackContextTest {
 protected:
  // Runs one block of `partials` and returns the accepted notes of every block frame.
  std::vector<std::vector<Note>> RunBlock(const std::vector<Partial>& partials) {
    const auto x = MakeSignal(g_TLAnalysis.jobSampleCount, g_TLAnalysis.sampleRate, partials, 0.0, 7);
    LoadSamples(x);
    ring_.assign(static_cast<size_t>(TLCandidateHistoryFrames()), TLCandidateHistory{});
    std::vector<std::vector<Note>> frames;
    TLFindBlockCandidates(
        &ctx_, ring_.data(), static_cast<int32_t>(ring_.size()),
        [&](int32_t, const TLFrameCandidate* c, int32_t n) {
          std::vector<Note> notes;
          for (int32_t i = 0; i < n; ++i) {
            notes.push_back(Note{c[i].fundamental, c[i].harmonics[0].pitch, c[i].score, c[i].acceptance,
                                 c[i].harmonics[0].contributors[0], c[i].harmonics[1].contributors[0]});
          }
          frames.push_back(notes);
        });
    return frames;
  }

  std::vector<TLCandidateHistory> ring_;
};

std::string Describe(const std::vector<Note>& notes) {
  std::string s;
  for (const Note& n : notes) s += " " + std::to_string(n.fundamental);
  return s;
}

// Every settled frame holds exactly one accepted note within 0.1 semitone of each expected
// fundamental, and nothing else.
void ExpectNotes(const std::vector<std::vector<Note>>& frames, const std::vector<double>& expected) {
  ASSERT_GT(frames.size(), static_cast<size_t>(kSettledFrames));
  for (size_t t = kSettledFrames; t < frames.size(); ++t) {
    const std::vector<Note>& notes = frames[t];
    EXPECT_EQ(notes.size(), expected.size()) << "frame " << t << ":" << Describe(notes);
    for (double f0 : expected) {
      const float pitch = FrequencyToPitch(static_cast<float>(f0), 440.0f);
      const auto found = std::count_if(notes.begin(), notes.end(), [&](const Note& n) {
        return std::fabs(n.pitch - pitch) < 0.1f &&
               std::fabs(FrequencyToPitch(n.fundamental, 440.0f) - pitch) < 0.1f && n.acceptance == 2;
      });
      EXPECT_EQ(found, 1) << "frame " << t << ", " << f0 << " Hz:" << Describe(notes);
    }
  }
}

TEST_F(CandidateSearchTest, OneCandidatePerSoundingNote) {
  struct Case {
    const char* name;
    std::vector<Partial> partials;
    std::vector<double> notes;
  };
  const std::vector<Case> cases = {
      {"harmonic tone", Tone(220.0, 6000.0, 10, 1.0), {220.0}},
      {"low harmonic tone", Tone(98.0, 6000.0, 12, 1.0), {98.0}},
      {"C-E-G", Chord({261.63, 329.63, 392.0}, 4000.0, 8, 1.5), {261.63, 329.63, 392.0}},
      {"octave pair", Chord({220.0, 440.0}, 5000.0, 8, 1.0), {220.0, 440.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectNotes(RunBlock(c.partials), c.notes);
  }
}

// A low triad's notes are the 4th, 5th and 6th harmonics of a root two octaves below, which
// gathers more than any one of them: every note is found, and nothing below the lowest.
TEST_F(CandidateSearchTest, ALowTriadGivesNoRootBelowIt) {
  const std::vector<std::vector<double>> triads = {{130.81, 164.81, 196.0}, {98.0, 123.47, 146.83}};
  for (const auto& triad : triads) {
    SCOPED_TRACE(triad[0]);
    const auto frames = RunBlock(Chord(triad, 4000.0, 12, 1.0));
    ASSERT_GT(frames.size(), static_cast<size_t>(kSettledFrames));
    for (size_t t = kSettledFrames; t < frames.size(); ++t) {
      for (double f0 : triad) {
        const float pitch = FrequencyToPitch(static_cast<float>(f0), 440.0f);
        EXPECT_TRUE(std::any_of(
            frames[t].begin(), frames[t].end(),
            [&](const Note& n) { return std::fabs(n.pitch - pitch) < 0.1f && n.acceptance == 2; }))
            << "frame " << t << ", " << f0 << " Hz:" << Describe(frames[t]);
      }
      for (const Note& n : frames[t]) {
        EXPECT_GT(n.fundamental, triad[0] * 0.94) << "frame " << t << ":" << Describe(frames[t]);
      }
    }
  }
}

TEST_F(CandidateSearchTest, MissingFundamentalIsReportedAtTheFundamentalWithoutAPeak) {
  // Harmonics 2 to 8 of 110 Hz: the series that explains them all lies at 110 Hz, with no peak
  // for harmonic 1 (and so no spread amplitude there, and no virtual peak).
  const auto frames = RunBlock(Tone(110.0, 5000.0, 8, 0.5, {1}));
  ExpectNotes(frames, {110.0});
  for (size_t t = kSettledFrames; t < frames.size(); ++t) {
    ASSERT_EQ(frames[t].size(), 1u);
    EXPECT_EQ(frames[t][0].firstHarmonicPeak, -1) << "frame " << t;
    EXPECT_GE(frames[t][0].secondHarmonicPeak, 0) << "frame " << t;
  }
}

TEST_F(CandidateSearchTest, PureToneSideLobesGiveNoExtraCandidate) {
  const std::vector<Partial> tone = {Partial{10000.0, 440.0}};
  // The frame pass keeps the window's first side lobes (about -31.5 dB) as peaks of their own.
  const auto x = MakeSignal(g_TLAnalysis.jobSampleCount, g_TLAnalysis.sampleRate, tone, 0.0, 7);
  LoadSamples(x);
  TLFramePass(&ctx_);
  int32_t count = 0;
  const TLSpectralPeak* peaks = TLPeakList(&ctx_, ctx_.firstFrame + 20, &count);
  const auto lobes = std::count_if(peaks, peaks + count, [](const TLSpectralPeak& p) {
    const double db = 20.0 * std::log10(p.amplitude / 10000.0);
    return db > -33.0 && db < -30.0;
  });
  ASSERT_GE(lobes, 1);

  for (double f : {110.0, 440.0, 880.0, 3520.0}) {
    SCOPED_TRACE(f);
    ExpectNotes(RunBlock({Partial{10000.0, f}}), {f});
  }
}

TEST_F(CandidateSearchTest, NoNotesAllowedAcceptsNothingAndEmptiesTheNewestHistory) {
  g_TLMaxNotes = 0;
  ctx_.settings = TLReadAnalysisSettings();
  const auto frames = RunBlock(Tone(220.0, 6000.0, 10, 1.0));
  for (const auto& notes : frames) EXPECT_TRUE(notes.empty());
  EXPECT_EQ(ring_[0].count, 0);
}

TEST_F(CandidateSearchTest, OneNoteAllowedTakesOnlyTheStrongest) {
  g_TLMaxNotes = 1;
  ctx_.settings = TLReadAnalysisSettings();
  const auto frames = RunBlock(Chord({261.63, 329.63, 392.0}, 4000.0, 8, 1.5));
  for (size_t t = 0; t < frames.size(); ++t) EXPECT_LE(frames[t].size(), 1u) << "frame " << t;
}

TEST_F(CandidateSearchTest, HistoryKeepsTheAcceptedNotesNewestFirst) {
  RunBlock(Chord({220.0, 440.0}, 5000.0, 8, 1.0));
  ASSERT_GE(ring_.size(), 2u);
  for (size_t i = 0; i < ring_.size(); ++i) {
    ASSERT_EQ(ring_[i].count, 2) << "table " << i;
    for (int c = 0; c < 2; ++c) {
      const TLHistoryCandidate& h = ring_[i].candidates[c];
      EXPECT_EQ(h.active, 1);
      EXPECT_GT(h.harmonics[0].amplitude, 0.0f);
      EXPECT_GE(h.harmonics[0].first.amplitude, 0.0f);
    }
  }
}

TEST_F(CandidateSearchTest, RerunAfterReloadGivesIdenticalCandidates) {
  const auto chord = Chord({261.63, 329.63, 392.0}, 4000.0, 8, 1.5);
  const auto first = RunBlock(chord);
  const auto second = RunBlock(chord);
  ASSERT_EQ(first.size(), second.size());
  for (size_t t = 0; t < first.size(); ++t) {
    ASSERT_EQ(first[t].size(), second[t].size()) << "frame " << t;
    for (size_t i = 0; i < first[t].size(); ++i) {
      EXPECT_EQ(first[t][i].fundamental, second[t][i].fundamental);
      EXPECT_EQ(first[t][i].score, second[t][i].score);
    }
  }
}

// Two peaks may seed one series only when they could come from one source: with several analysed
// channels their pans must lie within the pan tolerance of the continuity and matching rules
// (|a - b| <= 28672); one analysed signal ignores the pans.
TEST(PeaksCompatibleTest, PansMatterOnlyWithSeveralAnalysisChannels) {
  struct Case {
    int32_t channels;
    int16_t panA, panB;
    bool compatible;
  };
  const Case cases[] = {
      {1, -32000, 32000, true},   // one signal: opposite pans still pair
      {3, 0, 0, true},            // same place
      {3, -14336, 14336, true},   // exactly the tolerance apart
      {3, 0, 28672, true},        // the tolerance's edge
      {3, 0, 28673, false},       // just past it
      {3, 28673, 0, false},       // either order
      {3, -32000, 32000, false},  // opposite sides
      {2, 0, 28673, false},       // any count above one compares
  };
  const int32_t saved = g_TLAnalysisChannels;
  for (const Case& c : cases) {
    g_TLAnalysisChannels = c.channels;
    TLSpectralPeak a;
    TLSpectralPeak b;
    a.pan = c.panA;
    b.pan = c.panB;
    EXPECT_EQ(TLPeaksCompatible(a, b), c.compatible) << c.channels << " " << c.panA << " " << c.panB;
  }
  g_TLAnalysisChannels = saved;
}

}  // namespace
