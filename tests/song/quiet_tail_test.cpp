// `TLTrimQuietNoteTail`: the frames at a note's end more than 5 dB below the loudest frame of its
// first 0.05 s go, the note's end with them; a note loud to its end, a percussive one and the
// opening itself stay.
#include <gtest/gtest.h>

#include "song/note_analysis.h"
#include "song/note_split.h"
#include "song/project_fixture.h"
#include "song/song_globals.h"

namespace {

constexpr double kPeriod = 0.01;
constexpr int kFrames = 40;

class QuietTailTest : public song_test::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    AddTracks(1);
    g_TLTracks[0].framePeriod = kPeriod;
    g_TLTracks[0].frameCount = 1000;
  }
  // A note of 40 frames whose harmonics sum to `loud` up to frame `quietFrom`, to `quiet` after.
  static TLNote& AddNoteWithTail(int quietFrom, double loud, double quiet) {
    TLNoteAnalysis* analysis = song_test::MakeAnalysis(kFrames, 1, 220.0f);
    for (int f = 0; f < kFrames; ++f) {
      analysis->harmonics[0]->amplitudes[f] = static_cast<uint16_t>(f < quietFrom ? loud : quiet);
    }
    return AddPartNote(0, 1.0f, static_cast<float>(1.0 + kFrames * kPeriod), 57.0f, 100, analysis);
  }
  static int32_t Frames(const TLNote& note) {
    return note.parts[0].analysis->endFrame - note.parts[0].analysis->firstFrame;
  }
};

TEST_F(QuietTailTest, TheQuietEndIsDropped) {
  const struct {
    const char* name;
    int quietFrom;
    double quiet;  // against 10,000 loud
    int32_t framesLeft;
  } cases[] = {
      {"10 dB down from frame 25", 25, 3162.0, 25},
      {"only 3 dB down: kept", 25, 7079.0, kFrames},
      {"quiet from frame 2: the opening stays", 2, 1000.0, 5},
      {"loud to the end", kFrames, 0.0, kFrames},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLNote& note = AddNoteWithTail(c.quietFrom, 10000.0, c.quiet);
    TLTrimQuietNoteTail(&note);
    EXPECT_EQ(Frames(note), c.framesLeft);
    EXPECT_NEAR(note.end - note.start, c.framesLeft * kPeriod, 1e-4);
  }
}

TEST_F(QuietTailTest, APercussiveNoteStays) {
  TLNote& note = AddNoteWithTail(10, 10000.0, 100.0);
  note.parts[0].analysis->flags |= kTLAnalysisPercussive;
  TLTrimQuietNoteTail(&note);
  EXPECT_EQ(Frames(note), kFrames);
}

}  // namespace
