// From audio to notes: synthetic pieces (a scale, chords, a melody with vibrato, repeated notes,
// slowly swelling notes) give the notes played; the sequential road gives the same notes with one
// and two workers; the sections join at their seams and give the same notes away from them; a stop
// ends every thread.
#include <chrono>
#include <random>

#include "analysis/analysis_globals.h"
#include "analysis/transcription_fixture.h"
#include "song/note_operations.h"
#include "song/song_globals.h"

namespace {

using namespace transcription_test;

std::vector<Played> Scale() {
  const double pitches[] = {60, 62, 64, 65, 67, 69, 71, 72};
  std::vector<Played> notes;
  for (int i = 0; i < 8; ++i) notes.push_back({0.1 + 0.25 * i, 0.1 + 0.25 * i + 0.22, pitches[i]});
  return notes;
}

TEST_F(TranscriptionTest, SyntheticPiecesGiveTheirNotes) {
  struct Piece {
    const char* name;
    std::vector<Played> notes;
    double seconds;
  };
  std::vector<Played> chords;
  const double triads[3][3] = {{60, 64, 67}, {65, 69, 72}, {60, 64, 67}};
  for (int c = 0; c < 3; ++c) {
    for (double p : triads[c]) chords.push_back({0.1 + 0.6 * c, 0.1 + 0.6 * c + 0.5, p, 0.0, 5.5, 4000.0});
  }
  std::vector<Played> vibrato;
  const double melody[] = {67, 64, 72, 69};
  for (int i = 0; i < 4; ++i) vibrato.push_back({0.1 + 0.45 * i, 0.1 + 0.45 * i + 0.4, melody[i], 0.3, 5.5});
  std::vector<Played> repeated;
  // Silences of 150 ms between them: shorter gaps are bridged by the linking, as a held note's are.
  for (int i = 0; i < 5; ++i) repeated.push_back({0.1 + 0.3 * i, 0.1 + 0.3 * i + 0.12, 69.0});
  const std::vector<Piece> pieces = {
      {"scale", Scale(), 2.3},
      {"chords", chords, 2.0},
      {"vibrato", vibrato, 2.0},
      {"repeated notes", repeated, 1.8},
  };
  for (const Piece& piece : pieces) {
    SCOPED_TRACE(piece.name);
    ExpectNotes(piece.notes, Open(Render(piece.notes, piece.seconds), 0));
  }
}

// Sung and bowed notes swell for a fifth of a second: each starts where its swell began, alone
// or against a held note.
TEST_F(TranscriptionTest, SlowlySwellingNotesStartWhereTheyWerePlayed) {
  struct Piece {
    const char* name;
    std::vector<Played> notes;
  };
  const std::vector<Piece> pieces = {
      {"alone", {{0.2, 0.9, 67.0, 0.0, 5.5, 6000.0, 0.2}, {1.1, 1.8, 64.0, 0.0, 5.5, 6000.0, 0.2}}},
      {"over a held note",
       {{0.1, 1.9, 48.0, 0.0, 5.5, 6000.0, 0.2}, {0.7, 1.6, 67.0, 0.0, 5.5, 6000.0, 0.25}}},
  };
  for (const Piece& piece : pieces) {
    SCOPED_TRACE(piece.name);
    ExpectNotes(piece.notes, Open(Render(piece.notes, 2.1), 0));
  }
}

// The maximum-notes option is kept apart from the count each start maps from it: a preset word
// analyses the same way on every run.
TEST_F(TranscriptionTest, TheMaximumNotesOptionSurvivesARun) {
  const std::vector<Played> notes = {{0.1, 0.9, 76.0}};  // 659 Hz: above the two-note preset's range
  const std::vector<int16_t> samples = Render(notes, 1.2);
  g_TLMaxNotesMode = 0xFF02;
  const std::vector<Found> first = Open(samples, 0);
  EXPECT_EQ(g_TLMaxNotes, 2);
  EXPECT_EQ(g_TLMaxNotesMode.load(), 0xFF02);
  const std::vector<Found> second = Open(samples, 0, "y.wav");
  EXPECT_EQ(Describe(first), Describe(second));
  // Taking the mapped count (2) for the option word would have analysed differently.
  g_TLMaxNotesMode = 2;
  EXPECT_NE(Describe(first), Describe(Open(samples, 0, "z.wav")));
}

TEST_F(TranscriptionTest, TheSequentialRoadGivesTheSameNotesWithOneAndTwoWorkers) {
  const std::vector<Played> notes = Scale();
  const std::vector<int16_t> samples = Render(notes, 2.3);
  Open(samples, 1);
  const std::vector<Found> one = Sequential(samples, 1);
  ExpectNotes(notes, one);
  const std::vector<Found> two = Sequential(samples, 2);
  EXPECT_EQ(Describe(one), Describe(two));
}

// 1, 2, 4 and 8 sections: a note held across a seam stays one note, and the notes away from the
// seams are the same.
TEST_F(TranscriptionTest, SectionsGiveTheSameNotesAndJoinAtTheirSeams) {
  std::vector<Played> notes;
  const double pitches[] = {60, 64, 67, 72, 71, 67, 64, 62, 59, 60};
  for (int i = 0; i < 10; ++i) notes.push_back({0.1 + 0.7 * i, 0.1 + 0.7 * i + 0.6, pitches[i]});
  const std::vector<int16_t> samples = Render(notes, 7.2);  // 10 blocks
  g_TLMaxNotesMode = 3;  // a melody: a quicker search, still the polyphonic one
  const std::vector<Found> reference = Open(samples, 1);
  ExpectNotes(notes, reference);
  for (int32_t sections : {2, 4, 8}) {
    SCOPED_TRACE(sections);
    const std::vector<Found> found = Open(samples, sections, "s" + std::to_string(sections) + ".wav");
    ASSERT_EQ(TLAnalysisSectionCount(), std::min<int32_t>(sections, TLGetAnalysisCoreCount()));
    ExpectNotes(notes, found);
    // Away from the seams (more than 0.1 s from each), onsets and offsets agree within a frame.
    std::vector<double> seams;
    // As many sections as the processors this run may use allow.
    for (int32_t s = 0; s + 1 < TLAnalysisSectionCount(); ++s) {
      int32_t first = 0;
      int32_t end = 0;
      ASSERT_TRUE(TLAnalysisSectionRange(s, &first, &end));
      seams.push_back((end * g_TLFramesPerBlock - g_TLFramesPerBlock / 2) * g_TLAnalysis.framePeriod);
    }
    auto nearSeam = [&](const Found& f) {
      for (double s : seams) {
        if (f.onset - 0.1 <= s && f.offset + 0.1 >= s) return true;
      }
      return false;
    };
    std::vector<Found> a;
    std::vector<Found> b;
    for (const Found& f : reference) {
      if (!nearSeam(f)) a.push_back(f);
    }
    for (const Found& f : found) {
      if (!nearSeam(f)) b.push_back(f);
    }
    ASSERT_EQ(a.size(), b.size()) << Describe(a) << " / " << Describe(b);
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_NEAR(a[i].onset, b[i].onset, 0.012);
      EXPECT_NEAR(a[i].offset, b[i].offset, 0.012);
      EXPECT_NEAR(a[i].pitch, b[i].pitch, 0.05);
    }
    // Every played note is found once: a note crossing a seam is not cut in two.
    EXPECT_EQ(found.size(), notes.size()) << Describe(found);
  }
}

// A stop requested while a random block is posted ends the open task and every worker promptly.
TEST_F(TranscriptionTest, AStopAtARandomBlockEndsEveryThread) {
  std::vector<Played> notes;
  for (int i = 0; i < 12; ++i) notes.push_back({0.1 + 0.5 * i, 0.1 + 0.5 * i + 0.4, 60.0 + i});
  const std::vector<int16_t> samples = Render(notes, 6.3);
  static std::atomic<int32_t> stopAt{0};
  std::mt19937 rng(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int32_t sections : {1, 4}) {
    stopAt = std::uniform_int_distribution<int32_t>(0, 7)(rng);
    SCOPED_TRACE(testing::Message() << sections << " sections, stop at block " << stopAt.load());
    TLSetPostedBlockObserver([](int32_t, int32_t block, const float*, size_t) {
      if (block == stopAt.load()) g_TLStopRequest = 1;
    });
    g_TLAnalysisThreadLimit = sections;
    const auto path = WriteFile("stop" + std::to_string(sections) + ".wav",
                                PcmWave(1, kRate, 16, static_cast<uint32_t>(samples.size()),
                                        [&](uint32_t f, uint16_t) { return int32_t{samples[f]}; }));
    g_TLStopRequest = 0;
    ASSERT_TRUE(TLPrepareOpenTrack(Wide(path).c_str(), false));
    EXPECT_EQ(TLOpenWaveFile(Wide(path).c_str()), 1);
    // A thread left waiting would hold the open task for ever; the bound is generous so that a
    // loaded machine under the sanitizers does not fail it.
    EXPECT_TRUE(TLWaitForOpenTask(120000));
    EXPECT_EQ(TLAnalysisWorkerCount(), 0);
    TLSetPostedBlockObserver(nullptr);
    g_TLStopRequest = 0;
  }
}

// A block dropped on the sequential road (posted while a stop was asked) does not leave its
// successor waiting for ever: the successor gives up and the finish returns.
TEST_F(TranscriptionTest, ABlockAfterADroppedOneGivesUp) {
  const std::vector<int16_t> samples = Render(Scale(), 2.3);
  Open(samples, 1);
  ClearTrackNotes();
  g_TLAnalysisThreadLimit = 1;  // one worker: block 1 finds no idle slot and is dropped
  TLAllocPartialTables();
  ASSERT_TRUE(TLStartHarmonicAnalysis(false));
  const int32_t fpb = g_TLFramesPerBlock;
  std::vector<int16_t> job(static_cast<size_t>(g_TLAnalysis.jobSampleCount), 0);
  void* savedBuffer = g_TLChannelBlockBuffers[0];
  const uint32_t savedBytes = g_TLChannelBlockBytes[0];
  g_TLChannelBlockBuffers[0] = job.data();
  g_TLChannelBlockBytes[0] = static_cast<uint32_t>(job.size() * 2);
  TLPostNextBlock(false, 0);
  g_TLStopRequest = 1;
  TLPostNextBlock(false, fpb);  // dropped
  g_TLStopRequest = 0;
  TLPostNextBlock(true, 2 * fpb);
  const auto start = std::chrono::steady_clock::now();
  TLFinishHarmonicAnalysis();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 60.0);
  EXPECT_GE(TLDroppedBlockCount(), 2);  // the dropped block and its successor
  EXPECT_EQ(TLAnalysisWorkerCount(), 0);
  g_TLChannelBlockBuffers[0] = savedBuffer;
  g_TLChannelBlockBytes[0] = savedBytes;
}

}  // namespace
