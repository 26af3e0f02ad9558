// Instrument fingerprinting and timbre matching: the weights, the candidate picking, percussive
// notes, tier search and pitch ranges, the parallel note pass, and the note marks and timbre
// colours of instrument assignment.
#include "song/fingerprinting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/call_log.h"
#include "common/tone_track.h"
#include "platform/platform_globals.h"
#include "project_fixture.h"
#include "song/document_record.h"
#include "song/instrument_assignment.h"
#include "song/instrument_models.h"
#include "song/instrument_store.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/track_editing.h"

namespace song_test {
namespace {

class FingerprintTest : public ProjectTest {
 protected:
  static int LogCount(const std::string& name) {
    const std::vector<std::string> log = TestCallLogCopy();
    return static_cast<int>(std::count(log.begin(), log.end(), name));
  }

  void TearDown() override {
    g_TLFingerprintJobLimit = 0;
    Sys_ResetFiguresForTests();
    ProjectTest::TearDown();
  }

  // One taught group of the instrument at the pitch and tier with one description.
  static void Teach(int32_t id, uint8_t pitch, uint8_t tier, const TLTimbreDescription& timbre) {
    auto* group = new TLTimbreGroup{};
    group->pitch = pitch;
    group->instrumentId = id;
    group->tier = tier;
    g_TLTimbreGroups[g_TLTimbreGroupCount] = group;
    auto* description = new TLTimbreDescription(timbre);
    description->groupIndex = g_TLTimbreGroupCount++;
    g_TLTimbreDescriptions[g_TLTimbreDescriptionCount++] = description;
  }

  static TLTimbreDescription Timbre(std::initializer_list<float> levels) {
    TLTimbreDescription d{};
    for (float level : levels) d.levels[d.harmonicCount++] = level;
    return d;
  }
};

TEST_F(FingerprintTest, WeightsAndJobCounts) {
  const struct {
    float distance;
    float weight;
  } cases[] = {{0.0f, 1.0f}, {1.0f, 0.99f}, {3.0f, 0.8991f}, {4.0f, 0.8167f}, {4.01f, 0.0f}};
  for (const auto& c : cases) EXPECT_NEAR(TLPitchDistanceWeight(c.distance), c.weight, 5e-5) << c.distance;
  EXPECT_EQ(TLTierWeight(1), 0.6f);
  EXPECT_EQ(TLTierWeight(0), 1.0f);
  g_SysPhysicalCores = 4;
  EXPECT_EQ(TLFingerprintJobCount(20), 1);
  EXPECT_EQ(TLFingerprintJobCount(1000), 8);
  g_SysPhysicalCores = 8;
  EXPECT_EQ(TLFingerprintJobCount(1000), 16);
  EXPECT_EQ(TLFingerprintJobCount(3), 1);
}

TEST_F(FingerprintTest, PickTakesTheBestScoresDownToATenth) {
  std::vector<float> scores(512, 0.0f);
  std::vector<float> tiers(512, 0.0f);
  scores[9] = 0.8f;
  tiers[9] = 2.5f;
  scores[4] = 0.8f;  // the same score: the lower id first
  tiers[4] = 4.4f;
  scores[13] = 0.3f;
  scores[200] = 0.09f;  // below a tenth: not taken
  TLInstrumentCandidate list[kTLInstrumentCandidates];
  TLPickInstrumentCandidates(list, scores.data(), tiers.data());
  EXPECT_EQ(list[0].instrumentId, 4);
  EXPECT_EQ(list[0].tier, 4);
  EXPECT_EQ(list[1].instrumentId, 9);
  EXPECT_EQ(list[1].tier, 3);
  EXPECT_EQ(list[2].instrumentId, 13);
  EXPECT_EQ(list[3].instrumentId, kTLNoInstrument);
  EXPECT_EQ(scores[4], 0.0f);
  EXPECT_EQ(scores[200], 0.09f);
}

TEST_F(FingerprintTest, PercussiveNotesAndNotesWithoutTimbreData) {
  AddTracks(1);
  g_TLTracks[0].framePeriod = melo_test::kToneFramePeriod;
  TLNoteAnalysis* pitched = melo_test::MakeToneAnalysis(40, 69.0, 1.0, 0.0);
  TLFingerprintNote(pitched, -1);
  EXPECT_EQ(pitched->instruments[0].instrumentId, kTLNoInstrument);  // no taught timbres
  for (const float first : {3500.0f, 2000.0f}) {
    TLNoteAnalysis* drum = melo_test::MakeToneAnalysis(10, 69.0, 1.0, 0.0);
    drum->flags |= kTLAnalysisPercussive;
    drum->harmonics[0]->frequencies[0] = first;
    TLFingerprintNote(drum, -1);
    EXPECT_EQ(drum->instruments[0].instrumentId, first > 3000.0f ? 20 : 19);
    EXPECT_EQ(drum->instruments[0].tier, 5);
    EXPECT_EQ(drum->instruments[0].score, 1.0f);
    EXPECT_EQ(drum->instruments[1].instrumentId, kTLNoInstrument);
    FreeAnalysis(drum);
  }
  FreeAnalysis(pitched);
}

// A Voice scoring within a tenth of the voice-like instrument that leads takes the lead with a
// tenth more; the rule for a leading Voice does not undo it.
TEST_F(FingerprintTest, AVoiceCloseBehindAVoiceLikeInstrumentTakesTheLead) {
  AddTracks(1);
  g_TLTracks[0].framePeriod = melo_test::kToneFramePeriod;
  TLNoteAnalysis* note = melo_test::MakeToneAnalysis(40, 69.0, 1.0, 0.0);
  const std::vector<TLTimbreQuery> windows = TLNoteTimbreWindows(note);
  ASSERT_FALSE(windows.empty());
  constexpr uint16_t kVoiceLike = 14;  // made voice-like here
  for (const uint16_t id : {kVoiceLike, kTLInstrumentVoice}) {
    TLDefineInstrumentModel(id, nullptr, 0, 127, 127, id == kVoiceLike ? kTLModelVoiceLike : 0, 0.0f, 100.0f,
                            100.0f, 100.0f, 100.0f, 100.0f);
    TLAddTrackInstrument(id, false, 0, -1);
  }
  // The same timbre; the Voice's taught a semitone away, so it scores 0.99 of the other.
  Teach(kVoiceLike, windows[0].pitch, 5, windows[0].timbre);
  Teach(kTLInstrumentVoice, static_cast<uint8_t>(windows[0].pitch + 1), 5, windows[0].timbre);
  TLFingerprintNote(note, -1);
  const TLInstrumentCandidate* c = note->instruments;
  EXPECT_EQ(c[0].instrumentId, kTLInstrumentVoice);
  EXPECT_EQ(c[1].instrumentId, kVoiceLike);
  EXPECT_NEAR(c[0].score, 0.99f * c[1].score + 0.1f, 0.01f);
  FreeAnalysis(note);
}

TEST_F(FingerprintTest, MatchingByTiersAndPitchRanges) {
  const TLTimbreDescription timbre = Timbre({4000.0f, 2000.0f, 1000.0f, 500.0f});
  Teach(14, 66, 5, timbre);  // Cello: highest 67, extended 81
  Teach(13, 66, 1, Timbre({4000.0f, 100.0f, 3000.0f}));
  TLTimbreQuery query{timbre, 66, 0};
  EXPECT_FLOAT_EQ(TLTimbreSimilarity(timbre, 66, timbre, 66, TLTimbreLevel(timbre)), 1.0f);
  std::vector<float> best(512, 0.0f);
  std::vector<int32_t> tiers(512, 0);
  int32_t description = -1;
  // Tier 5 matches at 1.0 and the search ends before tier 1 is looked at.
  EXPECT_FLOAT_EQ(
      TLMatchTimbre(query, &description, -1, best.data(), nullptr, tiers.data(), false, nullptr, -1, true),
      1.0f);
  EXPECT_EQ(description, 0);
  EXPECT_EQ(tiers[14], 5);
  EXPECT_EQ(best[13], 0.0f);
  // Above highestPitch a match counts half; above extendedHighestPitch it is not compared.
  Teach(14, 70, 5, timbre);
  query.pitch = 70;
  EXPECT_NEAR(TLMatchTimbre(query, nullptr, 14, nullptr, nullptr, nullptr, false, nullptr, -1, true), 0.5f,
              1e-6);
  query.pitch = 82;
  EXPECT_EQ(TLMatchTimbre(query, nullptr, 14, nullptr, nullptr, nullptr, false, nullptr, -1, true), 0.0f);
  // Without the all-instruments flag only the current track's instruments take part.
  AddTracks(1);
  query.pitch = 66;
  EXPECT_EQ(TLMatchTimbre(query, nullptr, -1, nullptr, nullptr, nullptr, false, nullptr, -1, false), 0.0f);
  // Harmonics that do not align are no match.
  EXPECT_EQ(TLTimbreSimilarity(Timbre({0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 5.0f}), 66, timbre, 66, 5.0f),
            0.0f);
}

TEST_F(FingerprintTest, CandidatesAreTheSameWithOneAndSixteenTasks) {
  TLInitInstruments(nullptr);  // the shipped instrument data
  TLBuildInstrumentStore();
  ASSERT_GT(g_TLTimbreDescriptionCount, 0);
  g_SysPhysicalCores = 8;
  std::vector<TLInstrumentCandidate> runs[2];
  for (int run = 0; run < 2; ++run) {
    TLResetSongForTests();
    melo_test::MakeToneTrack(320);
    g_TLFingerprintJobLimit = run == 0 ? 1 : 0;
    EXPECT_EQ(TLFingerprintJobCount(320), run == 0 ? 1 : 16);
    TLStartInstrumentFingerprints(1, 1);
    const TLNoteList& list = g_TLTracks[0].lists[0];
    for (uint32_t n = 0; n < list.count; ++n) {
      const TLInstrumentCandidate* c = list.notes[n].parts[0].analysis->instruments;
      runs[run].insert(runs[run].end(), c, c + kTLInstrumentCandidates);
    }
  }
  ASSERT_EQ(runs[0].size(), 320u * kTLInstrumentCandidates);
  int named = 0;
  for (size_t i = 0; i < runs[0].size(); ++i) {
    ASSERT_EQ(runs[0][i].instrumentId, runs[1][i].instrumentId) << i;
    ASSERT_EQ(runs[0][i].tier, runs[1][i].tier) << i;
    ASSERT_EQ(runs[0][i].score, runs[1][i].score) << i;
    named += i % kTLInstrumentCandidates == 0 && runs[0][i].instrumentId != kTLNoInstrument;
  }
  EXPECT_GT(named, 300);
}

TEST_F(FingerprintTest, NoteMarksHarmonicSettersAndTimbreColours) {
  AddTracks(1);
  g_TLTracks[0].framePeriod = melo_test::kToneFramePeriod;
  TLNoteAnalysis* a = melo_test::MakeToneAnalysis(8, 69.0, 1.0, 0.0);
  const struct {
    float value;
    float stored;
  } levels[] = {{70000.0f, 65535.0f}, {-3.0f, 0.0f}, {1.4f, 1.0f}, {1.5f, 2.0f}};
  for (const auto& c : levels) {
    EXPECT_EQ(TLSetHarmonicLevel(a, 1, 3, 0, c.value), c.stored);
    EXPECT_EQ(a->harmonics[1]->amplitudes[3], c.stored);
  }
  EXPECT_EQ(TLSetHarmonicLevel(a, 1, 8, 0, 5.0f), 5.0f);   // the end frame: unchanged
  EXPECT_EQ(TLSetHarmonicLevel(a, 12, 3, 0, 5.0f), 5.0f);  // no such harmonic
  TLSetHarmonicPhases(a, 2, 4, 0x12345678u, 0);
  EXPECT_EQ(a->harmonics[2]->phases[4], 0x12345678u);
  const RGBColor end = TLGetTimbreColour(a, 8);
  EXPECT_EQ(end.red, 0xFFFF);
  const RGBColor inside = TLGetTimbreColour(a, 5);
  EXPECT_GT(inside.blue, 0);  // harmonics 2..4 carry part of the level
  a->flags |= kTLAnalysisPercussive;
  EXPECT_EQ(TLGetTimbreColour(a, 5).red, 0);
  a->flags &= static_cast<uint16_t>(~kTLAnalysisPercussive);
  EXPECT_EQ(TLMelBandEdge(0), 0.0);
  EXPECT_NEAR(TLMelBandEdge(41), 7420.0, 0.01);  // the mel span of 50 to 8000 Hz from 0 Hz

  AddPartNote(0, 0.0f, 0.5f, 69.0f, 100, a);
  AddPartNote(0, 0.5f, 1.0f, 69.0f, 100, melo_test::MakeToneAnalysis(8, 69.0, 1.0, 0.0));
  g_TLTracks[0].lists[0].notes[1].parts[0].analysis->instruments[0].instrumentId = 9;
  TLSelectInstrumentNotes(0);  // the notes without instrument
  EXPECT_TRUE(TLIsCurrentNoteSelected(0, nullptr));
  EXPECT_FALSE(TLIsCurrentNoteSelected(1, nullptr));
  g_TLTracks[0].lists[0].notes[1].flags |= kTLNoteFlagHighlight;
  TLSelectMarkedNotes();
  EXPECT_TRUE(TLIsCurrentNoteSelected(1, nullptr));
  TLClearNoteMarks(0);
  EXPECT_EQ(g_TLTracks[0].lists[0].notes[1].flags & kTLNoteFlagHighlight, 0);
  TLSelectInstrumentNotes(9);  // empties the selection first
  EXPECT_FALSE(TLIsCurrentNoteSelected(0, nullptr));
  EXPECT_TRUE(TLIsCurrentNoteSelected(1, nullptr));
}

TEST_F(FingerprintTest, AssigningAnInstrumentToTheSelectedNotes) {
  AddTracks(1);
  g_TLTracks[0].flags |= kTLTrackFlagSequence;  // the only track, a capture track: nothing moves
  for (int n = 0; n < 3; ++n) {
    AddPartNote(0, 0.5f * n, 0.5f * n + 0.4f, 69.0f, 100, melo_test::MakeToneAnalysis(8, 69.0, 1.0, 0.0));
    g_TLTracks[0].lists[0].notes[n].parts[0].analysis->instruments[1] = TLInstrumentCandidate{9, 3, 0, 0.4f};
  }
  SetSelection({0, 2});
  TestCallLogClear();
  g_TLProjectSaved = 1;
  TLAssignInstrument(13, -1);
  EXPECT_EQ(g_TLProjectSaved, 0);  // the assignment is an unsaved change
  for (const int n : {0, 2}) {
    const TLInstrumentCandidate* c = g_TLTracks[0].lists[0].notes[n].parts[0].analysis->instruments;
    EXPECT_EQ(c[0].instrumentId, 13);
    EXPECT_EQ(c[0].score, 1.0f);
    EXPECT_EQ(c[1].instrumentId, 9);  // the other candidates stay
  }
  EXPECT_EQ(g_TLTracks[0].lists[0].notes[1].parts[0].analysis->instruments[0].instrumentId, kTLNoInstrument);
  EXPECT_NE(TLFindTrackInstrument(13, 0), nullptr);
  EXPECT_EQ(g_TLLastAssignedInstrument, 13);
  EXPECT_EQ(g_TLInstrumentAssignments, 2);
  EXPECT_EQ(g_TLTrackCount, 1u);  // no track for the instrument
  // Unset: the first candidates become "no instrument"; the last assigned instrument stays.
  TLUnsetInstrument();
  EXPECT_EQ(g_TLTracks[0].lists[0].notes[0].parts[0].analysis->instruments[0].instrumentId, kTLNoInstrument);
  EXPECT_EQ(g_TLTracks[0].lists[0].notes[0].parts[0].analysis->instruments[0].score, 1.0f);
  EXPECT_EQ(g_TLLastAssignedInstrument, 13);
  TLAssignLastInstrument();
  EXPECT_EQ(g_TLTracks[0].lists[0].notes[2].parts[0].analysis->instruments[0].instrumentId, 13);
  // In an ordinary track the notes go to a track of their instrument, made when there is none.
  g_TLTracks[0].flags = 0;
  g_TLTracks[0].framePeriod = 0.01;  // a track of two seconds, which the moved notes fit into
  g_TLTracks[0].frameCount = 200;
  TLAssignInstrument(9, -1);
  ASSERT_EQ(g_TLTrackCount, 2u);
  const int32_t added = FindTrackByInstrumentId(9);
  ASSERT_GE(added, 0);
  // The selected notes moved into it, and it became current; the third note stays behind in the
  // notes' track, which moved up when the new one went before it.
  EXPECT_EQ(added, g_TLCurrentTrack);
  EXPECT_EQ(g_TLTracks[added].lists[0].count, 2u);
  EXPECT_EQ(g_TLTracks[1 - added].lists[0].count, 1u);
}

}  // namespace
}  // namespace song_test
