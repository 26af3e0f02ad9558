// The ripping worker's residual band pass: band bins, band candidates, linking band tracks and
// splitting band notes where their level jumps.
#include "analysis/notes/residual_band_pass.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "analysis/analysis_globals.h"
#include "analysis/notes/note_measures.h"
#include "analysis/partials/candidate_linking.h"
#include "analysis/partials/partial_tracks.h"

namespace {

// Feeds the band pass hand-made input and reads back what it makes of it: a plain slot array for
// grouping, rows of the context's noise table for linking, ready-made band tracks for splitting.
// SetUp copies the first band table entry into band_, and Bin, Width and AddBandNote work from
// that copy, so expectations follow the table rather than fixed frequencies. Notes() reduces the
// tracks of pc_ to the notes they belong to. The looped linking and splitting cases share pc_, so
// each resets it before adding its own input.
class ResidualBandPassTest : public analysis_test::TrackContextTest {
 protected:
  void SetUp() override {
    TrackContextTest::SetUp();
    ASSERT_TRUE(TLInitPartialContext(&pc_, &ctx_));
    // The table ends with an empty entry, so three entries guarantee two real bands; the grouping
    // test uses the second.
    ASSERT_GE(g_TLBandTable.size(), 3u);
    band_ = g_TLBandTable[0];
  }
  void TearDown() override {
    TLFreePartialContext(&pc_);
    TrackContextTest::TearDown();
  }
  float Bin(int n) const { return TLBandBinFrequency(band_.id, n); }
  float Width() const { return (band_.highEdge - band_.lowEdge) / band_.binCount; }

  // A band note of two bin tracks from frame 0 whose summed level is `levels[f]` at frame f.
  uint32_t AddBandNote(const std::vector<float>& levels) {
    const uint32_t noteId = TLNextNoteId();
    for (int n = 1; n <= 2; ++n) {
      TLPartialTrack& t = pc_.tracks[pc_.trackCount++];
      t = TLPartialTrack{};
      t.frames = TLAllocFrameArray(&pc_, 0);
      t.firstFrame = 0;
      t.noteId = noteId;
      // The kind holds the band id. Notes() passes over kinds below 4, so a track without it would
      // not be counted.
      t.kind = static_cast<uint8_t>(band_.id);
      t.harmonic = static_cast<uint8_t>(n);
      t.frameCount = static_cast<uint16_t>(levels.size());
      for (size_t f = 0; f < levels.size(); ++f) {
        TLPartialFrame& r = t.frames[f];
        r.componentCount = 1;
        // Each of the two bins carries half: a level of 200 is stored as 100 + 100. The
        // fundamental below is bin 1 for both tracks, while the component frequency is the track's
        // own bin.
        r.components[0].amplitude1 = r.components[0].amplitude2 = levels[f] / 2.0f;
        r.components[0].frequency1 = r.components[0].frequency2 = Bin(n);
        r.fundamental = Bin(1);
      }
    }
    return noteId;
  }

  // Note ids of the open band tracks and the first frames of their notes.
  std::set<std::pair<uint32_t, int>> Notes() const {
    // Bin tracks with the same note id and first frame collapse into one entry, so the size does
    // not count tracks. Entries are ordered by note id, then by first frame.
    std::set<std::pair<uint32_t, int>> notes;
    for (uint32_t i = 0; i < pc_.trackCount; ++i) {
      const TLPartialTrack& t = pc_.tracks[i];
      if ((t.flags & kTLTrackClosed) == 0 && t.frames != nullptr && t.kind >= 4)
        notes.insert({t.noteId, t.firstFrame});
    }
    return notes;
  }

  // Residual slots of one table frame: each {bin frequency, level}.
  void SetSlots(int32_t frame, const std::vector<std::pair<float, float>>& slots) {
    // The table starts before firstFrame by the number of search blocks, a negative setting
    // counting as 0. With a setting of 2, frame firstFrame + 1 is row 3.
    const int32_t row = frame - ctx_.firstFrame + std::max(0, g_TLHarmonicInNoiseSearchBlocks);
    ASSERT_GE(row, 0);
    ASSERT_LT(row, ctx_.noiseFrames);
    TLNoiseProbe* out = ctx_.noise.data() + static_cast<size_t>(row) * kTLNoiseSlots;
    for (size_t i = 0; i < slots.size(); ++i) {
      out[i] = TLNoiseProbe{};
      out[i].frequency = slots[i].first;
      out[i].level = out[i].amplitudeLeft = out[i].amplitudeRight = slots[i].second;
    }
    ctx_.noiseCounts[static_cast<size_t>(row)] = static_cast<uint16_t>(slots.size());
  }

  TLPartialContext pc_;
  TLFrequencyBand band_;
};

// Bin 1 sits on the low edge and a frequency goes to the nearest bin, so bin 3 is two widths up.
// At 47.6 widths the nearest is 48 widths up, which would be bin 49. Bins count from 1, which
// leaves 0 free to mean "no bin".
TEST_F(ResidualBandPassTest, BandBinIndex) {
  struct Case {
    float frequency;
    int32_t expected;
  } cases[] = {
      {Bin(1), 1},
      {Bin(3), 3},
      {Bin(3) + 0.49f * Width(), 3},
      {Bin(3) + 0.51f * Width(), 4},
      {band_.lowEdge - 0.4f * Width(), 1},  // rounds onto the first bin
      {band_.lowEdge - 0.6f * Width(), 0},
      {band_.lowEdge + 47.6f * Width(), 0},  // bin 49 would be beyond 48
  };
  for (const Case& c : cases) EXPECT_EQ(TLBandBinIndex(band_.id, c.frequency), c.expected) << c.frequency;
  EXPECT_EQ(TLBandBinIndex(3, Bin(2)), 0);    // not a band id
  EXPECT_EQ(TLBandBinIndex(250, Bin(2)), 0);  // not in the table
  EXPECT_TRUE(TLIsRegionKind(4));
  EXPECT_FALSE(TLIsRegionKind(3));
  EXPECT_FALSE(TLIsRegionKind(0x103));  // the low byte counts
}

// The levels of a band's slots add up to its score: 30 + 10 = 40, without the 0.4 slot. Harmonics
// are indexed from 0, so bins 2, 5 and 7 are read at 1, 4 and 6.
TEST_F(ResidualBandPassTest, OneCandidatePerBandWithItsSlotsInTheirBins) {
  const TLFrequencyBand second = g_TLBandTable[1];
  const std::vector<TLNoiseProbe> slots = [&] {
    std::vector<TLNoiseProbe> s(4);
    s[0].frequency = Bin(2), s[0].level = 30.0f, s[0].pan = -5;
    s[1].frequency = Bin(5), s[1].level = 0.4f;  // too quiet
    s[2].frequency = TLBandBinFrequency(second.id, 3), s[2].level = 7.0f;
    s[3].frequency = Bin(7), s[3].level = 10.0f;
    return s;
  }();
  std::vector<TLFrameCandidate> out(kTLMaxFrameCandidates);
  int32_t count = 0;
  TLGroupBandSlots(slots.data(), static_cast<int32_t>(slots.size()), out.data(), &count);
  const int32_t bands = static_cast<int32_t>(g_TLBandTable.size()) - 1;  // the table ends with an empty entry
  // A band without any slot still gives a candidate, so the count depends on the table and the
  // array limit, not on the slots.
  EXPECT_EQ(count, std::min(bands, kTLMaxFrameCandidates));
  const TLFrameCandidate& first = out[0];
  EXPECT_EQ(first.active, band_.id);
  EXPECT_FLOAT_EQ(first.fundamental, Bin(1));
  EXPECT_FLOAT_EQ(first.score, 40.0f);
  EXPECT_EQ(first.pan, -5);
  EXPECT_DOUBLE_EQ(first.harmonics[1].amplitude, 30.0);
  EXPECT_DOUBLE_EQ(first.harmonics[6].amplitude, 10.0);
  EXPECT_DOUBLE_EQ(first.harmonics[4].amplitude, 0.0);
  EXPECT_FLOAT_EQ(first.harmonics[4].frequency, Bin(5));  // an empty bin keeps its frequency
  EXPECT_FLOAT_EQ(out[1].score, 7.0f);
  EXPECT_FLOAT_EQ(out[2].score, 0.0f);
}

// Both cases start 1 Hz above bin 3. Staying there keeps one note; moving up by one more hertz
// gives two, although the level stays at 100.
TEST_F(ResidualBandPassTest, ABandTrackWhoseBinFrequencyChangesStartsANewNote) {
  struct Case {
    float secondFrequency;
    size_t notes;
  } cases[] = {{Bin(3) + 1.0f, 1}, {Bin(3) + 2.0f, 2}};
  for (const Case& c : cases) {
    // Tracks of the previous case would be counted by Notes(), and its rows would still hold
    // slots, so both are cleared.
    TLResetPartialContext(&pc_);
    std::fill(ctx_.noiseCounts.begin(), ctx_.noiseCounts.end(), 0);
    SetSlots(ctx_.firstFrame, {{Bin(3) + 1.0f, 100.0f}});
    SetSlots(ctx_.firstFrame + 1, {{c.secondFrequency, 100.0f}});
    TLLinkBandCandidates(&pc_);
    EXPECT_EQ(Notes().size(), c.notes) << c.secondFrequency;
  }
}

// The last case triples the level, well past 7.5 dB, and still expects one note: the ratio alone
// does not decide a split.
TEST_F(ResidualBandPassTest, SummedLevelJumpsSplitTheBandNote) {
  // 7.5 dB up from 200 gives 474.3: 500 splits, 900 after 400 (948.5) does not; a fall from 300
  // to 160 (under 300 x 0.5623) splits.
  struct Case {
    float before;
    float after;
    bool split;
  } cases[] = {
      {200.0f, 500.0f, true}, {400.0f, 900.0f, false}, {300.0f, 160.0f, true}, {100.0f, 300.0f, false}};
  const int32_t jump = 12;
  for (const Case& c : cases) {
    TLResetPartialContext(&pc_);
    std::vector<float> levels(24, c.before);
    std::fill(levels.begin() + jump, levels.end(), c.after);
    const uint32_t noteId = AddBandNote(levels);
    // The block ends where the levels do. This and the new tracks have to be in place before the
    // frame lists are built, and the lists before the split.
    ctx_.endFrame = 24;
    TLBuildFramePartialLists(&pc_, true);
    TLSplitBandNotes(&pc_, 0, 24);
    const auto notes = Notes();
    if (c.split) {
      ASSERT_EQ(notes.size(), 2u) << c.before << " " << c.after;
      // The part before the jump keeps the old id. The new id sorts behind it, so the last entry
      // is the later part, which starts at frame 12.
      EXPECT_EQ(notes.begin()->first, noteId);
      EXPECT_EQ(notes.rbegin()->second, jump);
      for (uint32_t i = 0; i < pc_.trackCount; ++i) {
        if (pc_.tracks[i].noteId == noteId) {
          EXPECT_EQ(pc_.tracks[i].frameCount, jump);
        }
      }
    } else {
      EXPECT_EQ(notes.size(), 1u) << c.before << " " << c.after;
    }
  }
}

TEST_F(ResidualBandPassTest, OneNoteAtATimeLeavesTheBlockAlone) {
  g_TLMaxNotes = 1;
  // The context keeps its own copy of the settings, so changing the global has no effect on it
  // until they are read again.
  ctx_.settings = TLReadAnalysisSettings();
  AddBandNote(std::vector<float>(8, 100.0f));
  const uint32_t tracks = pc_.trackCount;
  TLResidualBandPass(&pc_);
  EXPECT_EQ(pc_.trackCount, tracks);
  EXPECT_EQ(Notes().size(), 1u);
}

}  // namespace
