// Continuity from the candidate history, scoring steps, selection thresholds and the commit of a
// selection, on hand-made candidates, peaks and history tables (44100 Hz, frame period 11.6 ms).
#include "analysis/candidates/candidate_scoring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/candidates/candidate_continuity.h"
#include "analysis/candidates/candidate_peaks.h"
#include "analysis/candidates/candidate_search.h"
#include "analysis/candidates/candidate_selection.h"
#include "analysis/candidates/candidate_series.h"
#include "analysis_fixture.h"

namespace {

TLHistoryCandidate HistoryNote(float f0, float amplitude = 1000.0f) {
  TLHistoryCandidate h;
  h.fundamental = f0;
  h.active = 1;
  for (int k = 0; k < kTLSeriesHarmonics; ++k) {
    h.harmonics[k].pitch = FrequencyToPitch(f0 * (k + 1), 440.0f);
    h.harmonics[k].amplitude = k < 4 ? amplitude : 0.0f;
  }
  return h;
}

// A working candidate of `count` harmonics of f0 with the given amplitude, each on peak k - 1.
TLHarmonicCandidate Candidate(float f0, int count, double amplitude, uint8_t continuity = 0) {
  TLHarmonicCandidate c;
  c.fundamental = f0;
  c.continuity = continuity;
  c.harmonicCount = static_cast<uint8_t>(count);
  for (int k = 0; k < kTLSeriesHarmonics; ++k) {
    c.harmonics[k].pitch = FrequencyToPitch(f0 * (k + 1), 440.0f);
    if (k >= count) continue;
    c.harmonics[k].peak = k;
    c.harmonics[k].amplitude = c.harmonics[k].spread = c.share[k] = amplitude;
  }
  return c;
}

std::vector<TLSpectralPeak> PeaksOf(const TLHarmonicCandidate& c, double amplitude) {
  std::vector<TLSpectralPeak> peaks(kTLSeriesHarmonics);
  for (int k = 0; k < kTLSeriesHarmonics; ++k) {
    TLSpectralPeak& p = peaks[k];
    p.frequency = c.fundamental * (k + 1);
    p.pitch = FrequencyToPitch(p.frequency, 440.0f);
    p.amplitude = amplitude;
    p.summaries[0] = TLPeakSummary{0.5f, p.frequency, p.pitch, static_cast<float>(amplitude)};
  }
  return peaks;
}

class CandidateScoringTest : public analysis_test::TrackContextTest {
 protected:
  TLCandidateWorkspace& Ws() { return ctx_.candidateSearch; }
  // A ring of `frames` tables; notes[i] lists the fundamentals accepted i frames ago (newest first).
  void SetRing(const std::vector<std::vector<float>>& notes) {
    ring_.assign(notes.size(), TLCandidateHistory{});
    for (size_t i = 0; i < notes.size(); ++i) {
      for (float f : notes[i]) ring_[i].candidates[ring_[i].count++] = HistoryNote(f);
    }
    Ws().history = ring_.data();
    Ws().historyCount = static_cast<int32_t>(ring_.size());
  }
  std::vector<TLCandidateHistory> ring_;
};

TEST_F(CandidateScoringTest, ContinuityCases) {
  struct Case {
    const char* name;
    std::vector<std::vector<float>> ring;
    float f0;
    int continuity;
    int tight;
  };
  auto glide = [](int frames) {
    // A note near 440 Hz rising 0.5 semitone per frame: i frames ago it was 0.5 x (i + 1) lower.
    std::vector<std::vector<float>> ring;
    for (int i = 0; i < frames; ++i) ring.push_back({440.0f * std::pow(2.0f, -0.5f * (i + 1) / 12.0f)});
    return ring;
  };
  const Case cases[] = {
      {"absent from the newest frame", {{}, {440.0f}, {440.0f}}, 440.0f, 0, 0},
      {"frames 1, 2 and 4", {{440.0f}, {440.0f}, {}, {440.0f}, {}}, 440.0f, 4, 2},
      {"two misses end the trace", {{440.0f}, {}, {440.0f}, {}, {440.0f}}, 440.0f, 3, 1},
      {"a gliding note", glide(10), 440.0f, 10, 0},
      {"another pitch", {{466.16f}, {466.16f}}, 440.0f, 0, 0},
      {"nearest note chosen", {{415.3f, 441.0f, 466.16f}, {440.0f}}, 440.0f, 2, 2},
  };
  for (const Case& c : cases) {
    SetRing(c.ring);
    TLHarmonicCandidate x = Candidate(c.f0, 4, 100.0, 255);
    TLMeasureCandidateContinuity(&ctx_, &x);
    EXPECT_EQ(x.continuity, c.continuity) << c.name;
    EXPECT_EQ(x.tightContinuity, c.tight) << c.name;
  }
}

TEST_F(CandidateScoringTest, EnvelopeAndHistoryFrequenciesFollowTheNote) {
  SetRing({{440.0f}, {440.0f}, {}});
  ring_[0].candidates[0].harmonics[0].amplitude = 100.0f;
  ring_[1].candidates[0].harmonics[0].amplitude = 1000.0f;
  TLHarmonicCandidate x = Candidate(440.0f, 4, 100.0, 255);
  TLMeasureCandidateContinuity(&ctx_, &x);
  EXPECT_NEAR(x.envelope[0], 1000.0 * std::pow(10.0, -2.0 / 20.0), 1e-3);  // 2 dB per frame of age
  EXPECT_NEAR(x.envelope[1], 1000.0, 1e-3);
  EXPECT_NEAR(x.historyFrequencies[0][2], 1320.0f, 1e-3);
  EXPECT_NEAR(x.historyFrequencies[1][0], 440.0f, 1e-3);
  EXPECT_EQ(x.historyFrequencies[2][0], 0.0f);
  // The octave above has no history.
  EXPECT_EQ(x.octaveContinuity, 0);
  // Measured once only.
  x.continuity = 7;
  TLMeasureCandidateContinuity(&ctx_, &x);
  EXPECT_EQ(x.continuity, 7);
}

// The measurement makes the history frequencies and both envelopes from zero: a record that held
// another candidate's gets the same as a new one.
TEST_F(CandidateScoringTest, ContinuityOfAReusedRecordEqualsANewOnes) {
  SetRing({{440.0f, 880.0f}, {440.0f, 880.0f}, {880.0f}});
  ring_[1].candidates[0].harmonics[1].amplitude = 1500.0f;
  ring_[1].candidates[1].harmonics[0].amplitude = 1700.0f;
  TLHarmonicCandidate fresh = Candidate(440.0f, 4, 100.0, 255);
  TLHarmonicCandidate reused = fresh;
  std::fill(&reused.historyFrequencies[0][0], &reused.historyFrequencies[0][0] + 8 * kTLSeriesHarmonics,
            3.0f);
  std::fill(reused.envelope, reused.envelope + kTLSeriesHarmonics, 5000.0);
  std::fill(reused.octaveEnvelope, reused.octaveEnvelope + kTLSeriesHarmonics, 5000.0);
  TLMeasureCandidateContinuity(&ctx_, &fresh);
  TLMeasureCandidateContinuity(&ctx_, &reused);
  EXPECT_GT(fresh.envelope[1], 0.0);
  EXPECT_GT(fresh.octaveEnvelope[0], 0.0);
  for (int k = 0; k < kTLSeriesHarmonics; ++k) {
    EXPECT_EQ(reused.envelope[k], fresh.envelope[k]) << k;
    EXPECT_EQ(reused.octaveEnvelope[k], fresh.octaveEnvelope[k]) << k;
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(reused.historyFrequencies[i][k], fresh.historyFrequencies[i][k]) << k;
  }
}

TEST_F(CandidateScoringTest, DuplicatesLeaveTheHigherScore) {
  TLCandidateWorkspace& ws = Ws();
  ws.candidates[0] = Candidate(440.0f, 4, 100.0);
  ws.candidates[1] = Candidate(442.0f, 4, 50.0);  // same pitch, weaker
  ws.candidates[2] = Candidate(466.16f, 4, 30.0);
  ws.candidates[0].score = 100.0f;
  ws.candidates[1].score = 50.0f;
  ws.candidates[2].score = 30.0f;
  ws.candidateCount = ws.orderCount = 3;
  for (uint16_t i = 0; i < 3; ++i) ws.order[i] = i;
  TLRemoveDuplicateCandidates(&ctx_);
  ASSERT_EQ(ws.orderCount, 2);
  EXPECT_EQ(ws.order[0], 0);
  EXPECT_EQ(ws.order[1], 2);
}

TEST_F(CandidateScoringTest, PeakUsageRecordsTenCandidatesPerHarmonic) {
  TLCandidateWorkspace& ws = Ws();
  for (uint16_t i = 0; i < 12; ++i) {
    ws.candidates[i] = Candidate(100.0f + i, 1, 10.0);
    ws.order[i] = i;
  }
  ws.candidateCount = ws.orderCount = 12;
  TLMapPeakUsage(&ctx_, 1);
  const int16_t* slots = ws.peakUsage.data();  // peak 0, harmonic 1
  for (int s = 0; s < kTLPeakUsageSlots; ++s) EXPECT_EQ(slots[s], s);
  EXPECT_EQ(slots[kTLPeakUsageSlots], -1);  // harmonic 2 of peak 0: unused
}

TEST_F(CandidateScoringTest, HarmonicsOnScaleNotesKeepOnlyTheirNeighboursWeight) {
  TLHarmonicCandidate c = Candidate(261.6256f, 4, 100.0);
  c.harmonics[0].spread = 10.0;
  double w[kTLSeriesHarmonics];
  TLWeighNoteLikeHarmonics(ctx_.settings, c, w);
  const double third = 100.0 * std::fabs(c.harmonics[2].pitch - 79.0f) / 0.6;  // G5 is 2 cents off
  EXPECT_DOUBLE_EQ(w[0], 10.0);
  EXPECT_NEAR(w[1], 10.0 + third, 0.01);  // C5: raised to its neighbours' sum
  EXPECT_NEAR(w[2], 10.0, 0.01);          // G5: its neighbours weigh 10 + 0 + 0
  EXPECT_NEAR(w[3], third, 0.01);         // C6
  EXPECT_EQ(w[4], 0.0);
}

TEST_F(CandidateScoringTest, AcceptanceThresholdTable) {
  struct Case {
    float f0;
    uint8_t continuity;
    double threshold;
  };
  const Case cases[] = {
      {100.0f, 0, 80.0}, {500.0f, 0, 36.0}, {1100.0f, 1, 20.0}, {950.0f, 1, 28.0},
      {500.0f, 1, 36.0}, {110.0f, 1, 80.0}, {500.0f, 2, 8.0},   {500.0f, 3, 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(TLAcceptanceThreshold(Candidate(c.f0, 4, 100.0, c.continuity), nullptr, 0), c.threshold)
        << c.f0 << " Hz, continuity " << int{c.continuity};
  }
  // A lasting neighbour a semitone away raises the threshold to -20 dB of its total amplitude.
  std::vector<TLFrameCandidate> accepted(1);
  accepted[0].fundamental = 466.16f;
  accepted[0].continuity = 2;
  accepted[0].harmonics[0].pitch = FrequencyToPitch(466.16f, 440.0f);
  for (int k = 0; k < 4; ++k) accepted[0].harmonics[k].amplitude = 1250.0;
  EXPECT_NEAR(TLAcceptanceThreshold(Candidate(440.0f, 4, 100.0), accepted.data(), 1), 500.0, 1e-9);
  accepted[0].continuity = 1;  // not lasted long enough
  EXPECT_DOUBLE_EQ(TLAcceptanceThreshold(Candidate(440.0f, 4, 100.0), accepted.data(), 1), 36.0);
}

// Two notes a fourth apart (F3 and A#3) are the 3rd and 4th harmonics of A#1 two octaves under the
// lower one; that series scores above each of them. With no energy at its own 1st and 2nd harmonics
// it is only their common root: it is passed over and a note above it is taken instead; a low note
// sounding its fundamental or its octave is a note of its own.
TEST_F(CandidateScoringTest, CommonRootOfTwoNotesIsNotANoteOfItsOwn) {
  struct Case {
    const char* name;
    double first;    // root's 1st harmonic
    double second;   // root's 2nd harmonic
    int notesAbove;  // strong notes on the root's 3rd and 4th harmonics
    bool rootAccepted;
  };
  const Case cases[] = {
      {"no fundamental, no octave, two notes above", 0.0, 0.0, 2, false},
      {"a faint fundamental and octave, two notes above", 30.0, 30.0, 2, false},
      {"the fundamental sounds", 600.0, 0.0, 2, true},
      {"only the octave sounds (weak piano fundamental)", 0.0, 600.0, 2, true},
      {"one note above only", 0.0, 0.0, 1, true},
  };
  g_TLMaxNotes = 6;
  ctx_.settings = TLReadAnalysisSettings();
  const float root = 58.27f;
  for (const Case& c : cases) {
    TLCandidateWorkspace& ws = Ws();
    ws.candidates[0] = Candidate(root, 8, 800.0, 20);
    TLCandidateHarmonic* h = ws.candidates[0].harmonics;
    h[0].amplitude = h[0].spread = c.first;
    h[1].amplitude = h[1].spread = c.second;
    ws.candidates[0].score = 5000.0f;
    ws.candidateCount = ws.orderCount = 1;
    ws.order[0] = 0;
    for (int n = 0; n < c.notesAbove; ++n) {
      const uint16_t i = ws.candidateCount++;
      ws.candidates[i] = Candidate(root * static_cast<float>(3 + n), 4, 700.0, 20);
      ws.candidates[i].score = 2800.0f;
      ws.order[ws.orderCount++] = i;
    }
    const TLSelection selection = TLSelectCandidate(&ctx_, nullptr, 0, nullptr);
    ASSERT_NE(selection.candidate, nullptr) << c.name;
    EXPECT_EQ(selection.candidate == &ws.candidates[0], c.rootAccepted) << c.name;
    EXPECT_EQ(selection.acceptance, 2) << c.name;
  }
}

// A C major triad C4 E4 G4 is the 4th, 5th and 6th harmonics of C2, and C3 (silent at its own
// fundamental) carries C4 and G4 as its 2nd and 3rd: once C2 is passed over as the common root,
// C3 is the same root spelt an octave up and is passed over too, so the search takes a note of
// the triad. A C3 that sounds its fundamental is a note.
TEST_F(CandidateScoringTest, ALowTriadGivesNoRootBelowIt) {
  g_TLMaxNotes = 6;
  ctx_.settings = TLReadAnalysisSettings();
  const float c2 = 65.4f;
  for (const double c3Fundamental : {0.0, 900.0}) {
    TLCandidateWorkspace& ws = Ws();
    ws.candidateCount = ws.orderCount = 0;
    auto add = [&](float f0, float score, double first, double second) {
      const uint16_t i = ws.candidateCount++;
      ws.candidates[i] = Candidate(f0, 8, 800.0, 20);
      ws.candidates[i].harmonics[0].amplitude = ws.candidates[i].harmonics[0].spread = first;
      ws.candidates[i].harmonics[1].amplitude = ws.candidates[i].harmonics[1].spread = second;
      ws.candidates[i].score = score;
      ws.order[ws.orderCount++] = i;
    };
    add(c2, 5000.0f, 0.0, 0.0);
    add(2.0f * c2, 3500.0f, c3Fundamental, 800.0);  // just under 3 dB below the root
    for (int m = 4; m <= 6; ++m) add(c2 * static_cast<float>(m), 2400.0f, 800.0, 800.0);
    const TLSelection selection = TLSelectCandidate(&ctx_, nullptr, 0, nullptr);
    ASSERT_NE(selection.candidate, nullptr);
    EXPECT_NE(selection.candidate, &ws.candidates[0]);
    EXPECT_EQ(selection.candidate == &ws.candidates[1], c3Fundamental > 0.0) << c3Fundamental;
    EXPECT_EQ(selection.acceptance, 2);
  }
}

TEST_F(CandidateScoringTest, CommitAppendsANoteOfItsOwn) {
  std::vector<TLFrameCandidate> accepted(kTLMaxFrameCandidates);
  uint16_t count = 0;
  TLHarmonicCandidate x = Candidate(220.0f, 3, 500.0, 5);
  const auto peaks = PeaksOf(x, 500.0);
  g_TLMaxNotes = 2;
  ctx_.settings = TLReadAnalysisSettings();
  EXPECT_TRUE(TLCommitFrameCandidate(&ctx_, peaks.data(), accepted.data(), &count, 2, &x, true));
  ASSERT_EQ(count, 1);
  const TLFrameCandidate& a = accepted[0];
  EXPECT_EQ(a.active, 1);
  EXPECT_EQ(a.acceptance, 2);
  EXPECT_EQ(a.continuity, 5);
  EXPECT_FLOAT_EQ(a.score, 1500.0f);
  EXPECT_FLOAT_EQ(a.harmonics[1].frequency, 440.0f);
  EXPECT_EQ(a.harmonics[1].contributors[0], 1);
  EXPECT_EQ(a.harmonics[1].contributors[1], -1);
  EXPECT_EQ(a.harmonics[1].summaryCount, 1);
  EXPECT_FLOAT_EQ(a.harmonics[1].summaries[0].phase, 0.5f);
  EXPECT_EQ(a.harmonics[5].contributors[0], -1);  // no peak: its own values as the summary
  // The frame is full with the second note.
  TLHarmonicCandidate y = Candidate(330.0f, 3, 500.0, 5);
  EXPECT_FALSE(TLCommitFrameCandidate(&ctx_, peaks.data(), accepted.data(), &count, 2, &y, true));
  EXPECT_EQ(count, 2);
}

TEST_F(CandidateScoringTest, CommitMergesWeakOrSamePitchSelections) {
  std::vector<TLFrameCandidate> accepted(kTLMaxFrameCandidates);
  uint16_t count = 0;
  TLHarmonicCandidate weak = Candidate(220.0f, 3, 500.0);
  const auto peaks = PeaksOf(weak, 500.0);
  // Nothing accepted to absorb a weak selection: not appended, all its amplitudes become 0.
  EXPECT_TRUE(TLCommitFrameCandidate(&ctx_, peaks.data(), accepted.data(), &count, 0, &weak, true));
  EXPECT_EQ(count, 0);
  for (const TLCandidateHarmonic& h : weak.harmonics) EXPECT_EQ(h.amplitude, 0.0);

  // A note of its own at the pitch of an accepted note (2 Hz apart) is absorbed by it.
  TLHarmonicCandidate first = Candidate(220.0f, 3, 500.0, 5);
  ASSERT_TRUE(TLCommitFrameCandidate(&ctx_, peaks.data(), accepted.data(), &count, 2, &first, true));
  TLHarmonicCandidate again = Candidate(222.0f, 3, 200.0, 5);
  EXPECT_TRUE(TLCommitFrameCandidate(&ctx_, peaks.data(), accepted.data(), &count, 2, &again, true));
  EXPECT_EQ(count, 1);
  EXPECT_GT(accepted[0].score, 1500.0f);
  EXPECT_GT(accepted[0].harmonics[0].amplitude, 500.0);
  EXPECT_EQ(accepted[0].harmonics[0].summaryCount, 2);
  double absorbed = 0.0;
  for (const TLCandidateHarmonic& h : again.harmonics) absorbed += h.amplitude;
  EXPECT_NEAR(absorbed, accepted[0].score - 1500.0, 1e-3);
}

TEST_F(CandidateScoringTest, ResidualStrengthWithoutAcceptedNotesIsTheWholeCandidate) {
  EXPECT_DOUBLE_EQ(TLResidualStrength(ctx_.settings, Candidate(220.0f, 3, 500.0), nullptr, 0), 1500.0);
  // An accepted note an octave below explains the candidate's harmonics.
  std::vector<TLFrameCandidate> accepted(kTLMaxFrameCandidates);
  uint16_t count = 0;
  TLHarmonicCandidate low = Candidate(110.0f, 8, 800.0, 5);
  const auto peaks = PeaksOf(low, 800.0);
  ASSERT_TRUE(TLCommitFrameCandidate(&ctx_, peaks.data(), accepted.data(), &count, 2, &low, true));
  EXPECT_LT(TLResidualStrength(ctx_.settings, Candidate(220.0f, 3, 500.0), accepted.data(), count), 1500.0);
}

// X on 200 Hz (harmonics 1..8 on peaks 0..7; odd ones 10, even ones 100, as if a series an octave
// above stood on them) and Y an octave above, resolved together: Y's harmonic k sits on X's
// harmonic 2k when it shares X's peaks. Each case gives X's even harmonics and Y's caps after it.
TEST_F(CandidateScoringTest, ResolutionGivesSharedPeaksToTheSeriesAbove) {
  struct Case {
    const char* name;
    double yShare;     // Y's share of each of its peaks
    double ySpread;    // Y's spread of each of its peaks (the peaks are 100)
    bool sharesPeaks;  // Y's harmonics on X's even peaks, or on peaks of their own
    double xEven;      // X's even harmonics after
    double yCap;       // Y's caps after
  };
  const Case cases[] = {
      {"a full series above takes the shared peaks", 100.0, 100.0, true, 0.0, 100.0},
      {"a series above with part of the peaks takes that part", 60.0, 100.0, true, 40.0, 60.0},
      {"a thin series above leaves the peaks and loses its caps", 20.0, 20.0, true, 100.0, 0.0},
      {"nothing on the shared peaks takes nothing", 0.0, 0.0, true, 100.0, 0.0},
      {"peaks of its own are not shared", 100.0, 100.0, false, 100.0, 100.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLCandidateWorkspace& ws = Ws();
    TLHarmonicCandidate x = Candidate(200.0f, 8, 100.0);
    TLHarmonicCandidate y = Candidate(400.0f, 4, c.yShare);
    std::vector<TLSpectralPeak> peaks = PeaksOf(x, 100.0);
    for (int k = 1; k <= 8; k += 2) {
      x.harmonics[k - 1].amplitude = x.harmonics[k - 1].spread = 10.0;
      peaks[static_cast<size_t>(k - 1)].amplitude = 10.0;
    }
    for (int k = 0; k < 4; ++k) {
      // Peaks of Y's own, just beside X's even ones.
      peaks.push_back(peaks[static_cast<size_t>(2 * k + 1)]);
      peaks.back().frequency *= 1.001f;
      y.harmonics[k].peak = c.sharesPeaks ? 2 * k + 1 : kTLSeriesHarmonics + k;
      y.harmonics[k].spread = c.ySpread;
    }
    for (TLHarmonicCandidate* s : {&x, &y}) {
      for (int k = 0; k < s->harmonicCount; ++k) {
        TLCandidateHarmonic& h = s->harmonics[k];
        h.envelope[0] = h.amplitude;  // the sharing's limit
        h.envelope[1] = h.spread;     // note-like weight
        h.envelope[2] = h.amplitude;  // cap
      }
    }
    ws.candidates[0] = x;
    ws.candidates[1] = y;
    ws.candidateCount = ws.orderCount = 2;
    ws.order[0] = 0;
    ws.order[1] = 1;
    TLMapPeakUsage(&ctx_, static_cast<int32_t>(peaks.size()));
    TLResolveSharedPeaks(&ctx_, peaks.data());
    const TLHarmonicCandidate& rx = ws.candidates[0];
    const TLHarmonicCandidate& ry = ws.candidates[1];
    for (int k = 1; k <= 8; ++k) {
      EXPECT_NEAR(rx.harmonics[k - 1].amplitude, k % 2 == 1 ? 10.0 : c.xEven, 1e-9) << "X's harmonic " << k;
    }
    for (int k = 1; k <= 4; ++k) {
      EXPECT_EQ(ry.harmonics[k - 1].amplitude, c.yShare) << "Y's harmonic " << k;  // nothing below it takes
      EXPECT_NEAR(ry.harmonics[k - 1].envelope[2], c.yCap, 1e-9) << "Y's harmonic " << k;
    }
  }
}

TEST_F(CandidateScoringTest, RejectedPitchesAndRingShift) {
  for (int i = 0; i < 130; ++i) TLPushRejected(&ctx_, 40.0f + i, 100.0f * (i + 1));
  EXPECT_EQ(Ws().rejected.count, kTLRejectedCapacity);
  EXPECT_TRUE(TLIsRejected(&ctx_, 40.4f, 104.0f));
  EXPECT_FALSE(TLIsRejected(&ctx_, 20.0f, 20.0f));

  // An empty frame: the newest table is emptied; with two tables the older takes the newest.
  for (int tables : {1, 2}) {
    std::vector<TLCandidateHistory> ring(static_cast<size_t>(tables));
    ring[0].candidates[0] = HistoryNote(123.0f);
    ring[0].count = 1;
    std::vector<TLFrameCandidate> accepted(kTLMaxFrameCandidates);
    uint16_t acceptedCount = 7;
    uint16_t peakCount = 0;
    TLSpectralPeak peaks[1];
    TLSearchFrameCandidates(&ctx_, peaks, &peakCount, accepted.data(), &acceptedCount, ctx_.firstFrame,
                            ring.data(), tables);
    EXPECT_EQ(acceptedCount, 0);
    EXPECT_EQ(ring[0].count, 0);
    if (tables == 2) {
      ASSERT_EQ(ring[1].count, 1);
      EXPECT_EQ(ring[1].candidates[0].fundamental, 123.0f);
    }
  }
}

}  // namespace

namespace {

// Peaks of the harmonics 1..count of f0 (amplitude 1000 / h), sorted for the search.
class SeriesBuildingTest : public CandidateScoringTest {
 protected:
  void Plant(float f0, int count) {
    peaks_.assign(kTLMaxPeaksPerFrame, TLSpectralPeak{});
    for (int k = 0; k < count; ++k) {
      TLSpectralPeak& p = peaks_[k];
      p.frequency = f0 * (k + 1);
      p.pitch = FrequencyToPitch(p.frequency, 440.0f);
      p.amplitude = 1000.0 / (k + 1);
    }
    peakCount_ = count;
    TLSortPeaksByFrequency(&ctx_, peaks_.data(), count, 0);
    Ws().candidateCount = 0;
    Ws().rejected.count = 0;
  }
  void Build(std::initializer_list<std::pair<int, int32_t>> harmonics, TLTrialCache* cache = nullptr,
             int32_t frame = -1) {
    int32_t seed[kTLSeedHarmonics] = {-1, -1, -1, -1, -1, -1, -1, -1};
    for (const auto& [h, peak] : harmonics) seed[h - 1] = peak;
    TLBuildCandidateSeries(&ctx_, peaks_.data(), peakCount_, seed, 0, frame < 0 ? ctx_.firstFrame : frame,
                           cache);
  }
  std::vector<TLSpectralPeak> peaks_;
  int32_t peakCount_ = 0;
};

void ExpectSameMatch(const TLSeriesMatch& deferred, const TLSeriesMatch& full) {
  EXPECT_EQ(deferred.count, full.count);
  for (int k = 0; k < kTLSeriesHarmonics; ++k) {
    EXPECT_EQ(deferred.peak[k], full.peak[k]) << k;
    EXPECT_EQ(deferred.weight[k], full.weight[k]) << k;
    EXPECT_EQ(deferred.pitch[k], full.pitch[k]) << k;
  }
}

TEST_F(SeriesBuildingTest, SeriesIsFittedMatchedAndMerged) {
  Plant(200.0f, 10);
  Build({{2, 1}, {3, 2}});
  ASSERT_EQ(Ws().candidateCount, 1);
  const TLHarmonicCandidate& c = Ws().candidates[0];
  EXPECT_NEAR(c.fundamental, 200.0f, 0.01f);
  EXPECT_EQ(c.harmonicCount, 10);
  EXPECT_EQ(c.continuity, 255);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(c.harmonics[k].peak, k);
  EXPECT_EQ(c.harmonics[1].seedPeak, 1);
  EXPECT_EQ(c.harmonics[0].seedPeak, -1);
  EXPECT_GT(c.score, 0.0f);
  // The same peaks again are not strictly stronger: dropped.
  Build({{1, 0}, {2, 1}});
  EXPECT_EQ(Ws().candidateCount, 1);
}

TEST_F(SeriesBuildingTest, NothingOutsideTheRangeOrWhenRejectedOrFull) {
  Plant(25.0f, 6);  // below the lowest fundamental (31 Hz)
  Build({{1, 0}, {2, 1}});
  EXPECT_EQ(Ws().candidateCount, 0);

  Plant(200.0f, 6);
  TLPushRejected(&ctx_, FrequencyToPitch(200.0f, 440.0f), 200.0f);
  Build({{1, 0}, {2, 1}});
  EXPECT_EQ(Ws().candidateCount, 0);

  Plant(200.0f, 6);
  Ws().candidateCount = kTLMaxWorkingCandidates;  // every slot taken by empty, conflicting series
  for (TLHarmonicCandidate& c : Ws().candidates) c = Candidate(1000.0f, 1, 1.0);
  for (TLHarmonicCandidate& c : Ws().candidates) c.harmonics[0].peak = 5;
  Build({{1, 0}, {2, 1}});
  EXPECT_EQ(Ws().candidateCount, kTLMaxWorkingCandidates);
  EXPECT_NE(Ws().candidates[kTLMaxWorkingCandidates - 1].fundamental, 200.0f);
  // A weaker series with the same peaks can still be replaced.
  Ws().candidates[7] = Candidate(200.0f, 6, 1.0);
  Ws().candidates[7].score = 1.0f;
  Build({{1, 0}, {2, 1}});
  EXPECT_NEAR(Ws().candidates[7].fundamental, 200.0f, 0.01f);
  EXPECT_GT(Ws().candidates[7].score, 1.0f);
}

TEST_F(SeriesBuildingTest, DeferredMatchGivesTheFullMatchOnceCompleted) {
  Plant(196.0f, 24);
  // Peaks between the harmonics, a few with a pitch of their own rather than their frequency's.
  for (int k = 0; k < 12; ++k) {
    TLSpectralPeak& p = peaks_[static_cast<size_t>(peakCount_ + k)];
    p.frequency = 310.0f * (k + 1) + 37.0f;
    p.pitch = FrequencyToPitch(p.frequency, 440.0f) + (k % 3 == 0 ? 0.7f : 0.0f);
    p.amplitude = 50.0;
  }
  peakCount_ += 12;
  TLSortPeaksByFrequency(&ctx_, peaks_.data(), peakCount_, 0);
  TLOrderedPeaks ordered;
  ordered.Fill(&ctx_, peaks_.data());
  const struct {
    float f0;
    float b;
    int first;
    TLMatchRule rule;
  } trials[] = {
      {196.0f, 0.0f, 1, TLMatchRule::kProximity},    {196.4f, 0.0003f, 1, TLMatchRule::kProximity},
      {98.0f, 0.0f, 1, TLMatchRule::kProximity},     {392.0f, 0.0001f, 2, TLMatchRule::kMatchWeight},
      {1500.0f, 0.0f, 1, TLMatchRule::kProximity},   {4000.0f, 0.002f, 3, TLMatchRule::kMatchWeight},
      {31.5f, 0.00001f, 1, TLMatchRule::kProximity}, {7000.0f, 0.0f, 1, TLMatchRule::kProximity}};
  for (const auto& t : trials) {
    SCOPED_TRACE(t.f0);
    const float pitch1 = FrequencyToPitch(t.f0, 440.0f);
    TLSeriesMatch full;
    TLMatchSeries(&ctx_, peaks_.data(), t.f0, t.b, pitch1, 0, t.first, t.rule, &full);
    for (int packed = 0; packed < 2; ++packed) {
      TLSeriesMatch deferred;
      uint64_t known = 0;
      if (packed == 1) {
        TLMatchSeriesDeferred(&ctx_, ordered, t.f0, t.b, pitch1, 0, t.first, t.rule, &deferred, &known);
      } else {
        TLMatchSeriesDeferred(&ctx_, peaks_.data(), t.f0, t.b, pitch1, 0, t.first, t.rule, &deferred, &known);
      }
      TLCompleteSeriesPitches(t.f0, t.b, pitch1, t.first, &deferred, &known);
      EXPECT_EQ(known, ~uint64_t{0});
      ExpectSameMatch(deferred, full);
    }
  }
}

// A seed's fit is kept through the passes of a frame, also when a pass adds peaks, but never taken
// into another frame whose peaks have the same indexes and amplitudes at other frequencies: the
// frame's first pass, or another frame number, starts afresh.
TEST_F(SeriesBuildingTest, SeedFitsHoldForOneFrameOnly) {
  TLTrialCache& cache = ctx_.trialCache;
  const struct {
    float f0;
    int32_t pass;
    int32_t frameOffset;
  } frames[] = {{200.0f, 0, 0}, {220.0f, 0, 0}, {240.0f, 1, 1}, {240.0f, 1, 1}, {250.0f, 0, 1}};
  for (const auto& f : frames) {
    SCOPED_TRACE(f.f0);
    Plant(f.f0, 6);
    Ws().passCounter = f.pass;
    cache.Begin(&ctx_, peaks_.data());
    Build({{1, 0}, {2, 1}}, &cache, ctx_.firstFrame + f.frameOffset);
    ASSERT_EQ(Ws().candidateCount, 1);
    EXPECT_NEAR(Ws().candidates[0].fundamental, f.f0, 0.01f);
  }
  // A later pass that added a peak below the series keeps the fit and gives the same series.
  const TLHarmonicCandidate before = Ws().candidates[0];
  TLSpectralPeak& added = peaks_[static_cast<size_t>(peakCount_++)];
  added.frequency = 100.0f;
  added.pitch = FrequencyToPitch(added.frequency, 440.0f);
  added.amplitude = 10.0;
  TLSortPeaksByFrequency(&ctx_, peaks_.data(), peakCount_, peakCount_ - 1);
  Ws().candidateCount = 0;
  Ws().passCounter = 2;
  cache.Begin(&ctx_, peaks_.data());
  Build({{1, 0}, {2, 1}}, &cache, ctx_.firstFrame + 1);
  ASSERT_EQ(Ws().candidateCount, 1);
  EXPECT_EQ(Ws().candidates[0].fundamental, before.fundamental);
  EXPECT_EQ(Ws().candidates[0].score, before.score);
}

// A seed's extension is recorded in one pass and built again in the next: the candidates are those
// an extension made anew gives, also after a peak the windows looked at stops being usable (a
// harmonic's peak in use twice, a peak lowered below 1) or a pass adds peaks.
TEST_F(SeriesBuildingTest, ExtensionBuiltAgainMatchesOneMadeAnew) {
  TLTrialCache& cache = ctx_.trialCache;
  struct Result {
    float fundamental;
    float score;
    uint8_t count;
    int32_t seed[kTLSeedHarmonics];
  };
  auto extend = [&](TLTrialCache* with) {
    Ws().candidateCount = 0;
    if (with != nullptr) with->Begin(&ctx_, peaks_.data());
    int32_t seed[kTLSeedHarmonics] = {-1, 1, 2, -1, -1, -1, -1, -1};
    TLExtendCandidateSeed(&ctx_, peaks_.data(), peakCount_, 1, 2, seed, ctx_.firstFrame, with);
    std::vector<Result> out;
    for (int i = 0; i < Ws().candidateCount; ++i) {
      const TLHarmonicCandidate& c = Ws().candidates[i];
      out.push_back(Result{c.fundamental, c.score, c.harmonicCount, {}});
      for (int k = 0; k < kTLSeedHarmonics; ++k) out.back().seed[k] = c.harmonics[k].seedPeak;
    }
    return out;
  };
  auto expectSame = [](const std::vector<Result>& a, const std::vector<Result>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].fundamental, b[i].fundamental) << i;
      EXPECT_EQ(a[i].score, b[i].score) << i;
      EXPECT_EQ(a[i].count, b[i].count) << i;
      for (int k = 0; k < kTLSeedHarmonics; ++k) EXPECT_EQ(a[i].seed[k], b[i].seed[k]) << i << " " << k;
    }
  };
  Plant(180.0f, 12);
  // A second, slightly sharp peak by harmonics 4 and 5 gives the extension a choice.
  for (int k : {4, 5}) {
    TLSpectralPeak& p = peaks_[static_cast<size_t>(peakCount_++)];
    p.frequency = 180.0f * k + 14.0f;
    p.pitch = FrequencyToPitch(p.frequency, 440.0f);
    p.amplitude = 400.0;
  }
  TLSortPeaksByFrequency(&ctx_, peaks_.data(), peakCount_, 0);
  Ws().passCounter = 0;
  const std::vector<Result> first = extend(&cache);
  ASSERT_FALSE(first.empty());
  Ws().passCounter = 1;
  expectSame(extend(&cache), first);
  expectSame(extend(nullptr), first);

  const struct {
    const char* change;
    int32_t peak;
    int harmonic;  // 0: lowered below 1 instead
  } changes[] = {
      {"harmonic 5 in use twice", 4, 5}, {"harmonic 7 below 1", 6, 0}, {"harmonic 1 below 1", 0, 0}};
  for (const auto& c : changes) {
    SCOPED_TRACE(c.change);
    TLSpectralPeak& p = peaks_[static_cast<size_t>(c.peak)];
    if (c.harmonic > 0) {
      p.useCount[c.harmonic - 1] = 2;
    } else {
      p.amplitude = 0.5;
    }
    const std::vector<Result> cached = extend(&cache);
    expectSame(cached, extend(nullptr));
    expectSame(extend(&cache), cached);
  }
  // A pass that adds a peak: a new frequency order, recorded anew.
  TLSpectralPeak& added = peaks_[static_cast<size_t>(peakCount_++)];
  added.frequency = 180.0f * 3 - 12.0f;
  added.pitch = FrequencyToPitch(added.frequency, 440.0f);
  added.amplitude = 300.0;
  TLSortPeaksByFrequency(&ctx_, peaks_.data(), peakCount_, peakCount_ - 1);
  expectSame(extend(&cache), extend(nullptr));
}

// A frame of many peaks seeds far more trials than the trial cache has sets: over passes that lower
// peaks, the working candidates built with the cache are those built without it.
TEST_F(SeriesBuildingTest, ManySeedsOverPassesBuildAsWithoutTheCache) {
  TLTrialCache& cache = ctx_.trialCache;
  Plant(130.0f, 24);
  // A second note and peaks of no note, between the harmonics.
  for (int k = 1; k <= 14; ++k) {
    TLSpectralPeak& p = peaks_[static_cast<size_t>(peakCount_++)];
    p.frequency = 173.0f * k;
    p.pitch = FrequencyToPitch(p.frequency, 440.0f);
    p.amplitude = 700.0 / k;
  }
  for (int k = 0; k < 12; ++k) {
    TLSpectralPeak& p = peaks_[static_cast<size_t>(peakCount_++)];
    p.frequency = 97.0f + 211.0f * k;
    p.pitch = FrequencyToPitch(p.frequency, 440.0f);
    p.amplitude = 40.0 + 9.0 * k;
  }
  TLSortPeaksByFrequency(&ctx_, peaks_.data(), peakCount_, 0);
  auto pass = [&](TLTrialCache* with) {
    Ws().candidateCount = 0;
    if (with != nullptr) with->Begin(&ctx_, peaks_.data());
    for (int32_t a = 0; a < peakCount_; ++a) {
      for (int32_t b = a + 1; b < peakCount_; ++b) {
        for (int q = 0; q < 3; ++q) {
          int32_t seed[kTLSeedHarmonics] = {-1, -1, -1, -1, -1, -1, -1, -1};
          seed[q] = peaks_[a].frequency < peaks_[b].frequency ? a : b;
          seed[q + 1] = seed[q] == a ? b : a;
          TLBuildCandidateSeries(&ctx_, peaks_.data(), peakCount_, seed, 0, ctx_.firstFrame, with);
        }
      }
    }
    std::vector<TLHarmonicCandidate> out(Ws().candidates.begin(),
                                         Ws().candidates.begin() + Ws().candidateCount);
    return out;
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Ws().passCounter = round;
    const std::vector<TLHarmonicCandidate> cached = pass(&cache);
    const std::vector<TLHarmonicCandidate> plain = pass(nullptr);
    ASSERT_GT(plain.size(), 20u);
    ASSERT_EQ(cached.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
      EXPECT_EQ(cached[i].fundamental, plain[i].fundamental) << i;
      EXPECT_EQ(cached[i].inharmonicity, plain[i].inharmonicity) << i;
      EXPECT_EQ(cached[i].score, plain[i].score) << i;
      for (int k = 0; k < kTLSeriesHarmonics; ++k) {
        EXPECT_EQ(cached[i].harmonics[k].peak, plain[i].harmonics[k].peak) << i << " " << k;
        EXPECT_EQ(cached[i].harmonics[k].amplitude, plain[i].harmonics[k].amplitude) << i << " " << k;
        EXPECT_EQ(cached[i].harmonics[k].pitch, plain[i].harmonics[k].pitch) << i << " " << k;
      }
    }
    // The next pass: the first note's lower harmonics lose most of their amplitude.
    for (int k = 0; k < 6; ++k) peaks_[static_cast<size_t>(k)].amplitude *= 0.3;
  }
}

// The deferred match decides on an approximate pitch where it can: peaks at and about the edges of
// a harmonic's window (a semitone for the scan, 1.2 for a weight above 0), with a pitch that follows
// their frequency or one of their own, match as the full match does.
TEST_F(SeriesBuildingTest, DeferredMatchAgreesAtTheWindowEdges) {
  const float f0 = 196.0f;
  const float offsets[] = {-1.2f,   -1.2001f, -1.1995f, -1.0f,   -1.0004f, -0.9996f, -0.5f, 0.0f,
                           0.9996f, 1.0f,     1.0004f,  1.1995f, 1.2f,     1.2001f,  1.25f};
  for (const float offset : offsets) {
    for (const bool ownPitch : {false, true}) {
      SCOPED_TRACE(testing::Message() << offset << (ownPitch ? " own pitch" : ""));
      Plant(f0, 1);
      // One peak by each of the harmonics 2..12, at the offset from the harmonic's pitch; with a
      // pitch of its own, the peak lies at the harmonic's frequency instead.
      for (int k = 2; k <= 12; ++k) {
        TLSpectralPeak& p = peaks_[static_cast<size_t>(peakCount_++)];
        const float pk = FrequencyToPitch(f0 * k, 440.0f);
        p.pitch = pk + offset;
        p.frequency = ownPitch ? f0 * k + (offset < 0.0f ? -10.0f : 10.0f) : PitchToFrequency(p.pitch, 440.0);
        p.amplitude = 100.0;
      }
      TLSortPeaksByFrequency(&ctx_, peaks_.data(), peakCount_, 0);
      TLSeriesMatch full;
      const float pitch1 = FrequencyToPitch(f0, 440.0f);
      TLMatchSeries(&ctx_, peaks_.data(), f0, 0.0f, pitch1, 0, 1, TLMatchRule::kProximity, &full);
      TLSeriesMatch deferred;
      uint64_t known = 0;
      TLMatchSeriesDeferred(&ctx_, peaks_.data(), f0, 0.0f, pitch1, 0, 1, TLMatchRule::kProximity, &deferred,
                            &known);
      TLCompleteSeriesPitches(f0, 0.0f, pitch1, 1, &deferred, &known);
      ExpectSameMatch(deferred, full);
    }
  }
}

// A series built into a record that held another candidate (the slots are written again and again
// through a frame's passes) holds what one built into a new record holds.
TEST_F(SeriesBuildingTest, SeriesBuiltIntoAUsedRecordEqualsANewOne) {
  auto build = [&](bool usedRecords) {
    Plant(200.0f, 10);
    if (usedRecords) {
      // Records made and filled by earlier passes: every field set to something else.
      for (int i = 0; i < 4; ++i) {
        TLHarmonicCandidate& c = Ws().candidates[i];
        c = Candidate(90.0f + 10.0f * i, 30, 77.0, 9);
        c.tightContinuity = c.octaveContinuity = 5;
        c.inharmonicity = 0.001f;
        c.pan = 3;
        for (TLCandidateHarmonic& h : c.harmonics) {
          h.seedPeak = 4;
          h.envelope[0] = h.envelope[1] = h.envelope[2] = 9.0;
          h.phase = 1.5f;
        }
      }
      Ws().candidatesMade = 4;
    }
    Build({{2, 1}, {3, 2}});
    Build({{1, 0}, {2, 1}});  // not stronger: dropped
    return Ws().candidateCount;
  };
  ASSERT_EQ(build(false), 1);
  const TLHarmonicCandidate fresh = Ws().candidates[0];
  ASSERT_EQ(build(true), 1);
  const TLHarmonicCandidate& c = Ws().candidates[0];
  EXPECT_EQ(c.fundamental, fresh.fundamental);
  EXPECT_EQ(c.inharmonicity, fresh.inharmonicity);
  EXPECT_EQ(c.score, fresh.score);
  EXPECT_EQ(c.pan, fresh.pan);
  EXPECT_EQ(c.harmonicCount, fresh.harmonicCount);
  EXPECT_EQ(c.continuity, 255);
  EXPECT_EQ(c.tightContinuity, 0);
  EXPECT_EQ(c.octaveContinuity, 0);
  for (int k = 0; k < kTLSeriesHarmonics; ++k) {
    const TLCandidateHarmonic& h = c.harmonics[k];
    const TLCandidateHarmonic& e = fresh.harmonics[k];
    EXPECT_EQ(h.peak, e.peak) << k;
    EXPECT_EQ(h.seedPeak, e.seedPeak) << k;
    EXPECT_EQ(h.amplitude, e.amplitude) << k;
    EXPECT_EQ(h.pitch, e.pitch) << k;
    EXPECT_EQ(h.spread, e.spread) << k;
    EXPECT_EQ(h.phase, 0.0f) << k;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(h.envelope[i], 0.0) << k;
    EXPECT_EQ(c.share[k], fresh.share[k]) << k;
  }
}

// A trial is dropped exactly when its pitch is a rejected one: rejected pitches at and about half a
// semitone from the trial's, with fundamentals nearer and farther than 6 Hz in either direction.
TEST_F(SeriesBuildingTest, RejectionAtTheEdgeOfTheSamePitch) {
  Plant(200.0f, 6);
  Build({{1, 0}, {2, 1}});
  ASSERT_EQ(Ws().candidateCount, 1);
  const float f0 = Ws().candidates[0].fundamental;
  const float pitch = FrequencyToPitch(f0, 440.0f);
  const struct {
    float pitchOffset;
    float hzOffset;
  } cases[] = {{0.4999f, 30.0f},   {0.5f, 30.0f},  {0.5001f, 30.0f}, {-0.5f, -30.0f},
               {-0.5001f, -30.0f}, {0.6f, 5.9f},   {0.6f, 6.0f},     {-0.6f, -5.9f},
               {-0.6f, -6.0f},     {0.6f, -40.0f}, {-0.6f, 40.0f},   {-0.4999f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pitchOffset << " " << c.hzOffset);
    Plant(200.0f, 6);
    TLPushRejected(&ctx_, 30.0f, 20.0f);  // far below: rejects nothing
    TLPushRejected(&ctx_, pitch + c.pitchOffset, f0 + c.hzOffset);
    const bool rejected = TLIsRejected(&ctx_, pitch, f0);
    Build({{1, 0}, {2, 1}});
    EXPECT_EQ(Ws().candidateCount, rejected ? 0 : 1);
  }
}

TEST_F(SeriesBuildingTest, SingleStrongPeakSeedsItsOwnSeries) {
  Plant(440.0f, 1);
  int32_t seed[kTLSeedHarmonics] = {0, -1, -1, -1, -1, -1, -1, -1};
  TLExtendCandidateSeed(&ctx_, peaks_.data(), peakCount_, 0, 0, seed, ctx_.firstFrame);
  ASSERT_GE(Ws().candidateCount, 1);
  EXPECT_NEAR(Ws().candidates[0].fundamental, 440.0f, 0.01f);
  EXPECT_EQ(Ws().candidates[0].harmonics[0].peak, 0);
}

}  // namespace
