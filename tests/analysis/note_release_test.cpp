// Notes end where they are let go: the release found in a note's level curve, and its cut.
#include "analysis/notes/note_release.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "analysis/analysis_globals.h"
#include "analysis/notes/note_purification.h"
#include "song/analysis_fixtures.h"
#include "song/song_globals.h"

namespace {

using song_test::AnalysedTrackTest;
using song_test::MakeSteadyAnalysis;

std::vector<float> Held(int frames, float db) { return std::vector<float>(static_cast<size_t>(frames), db); }

std::vector<float> Then(std::vector<float> a, const std::vector<float>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(NoteReleaseTest, TheReleaseIsAFastFallThatNeverComesBack) {
  struct Case {
    const char* name;
    std::vector<float> levels;
    int expected;  // the first frame cut; the frame count when none is
  };
  const Case cases[] = {
      // Held, then let go: cut where the fall has reached 3 dB.
      {"let go", Then(Held(20, -3.0f), {-4, -6, -9, -12, -15, -18, -21}), 21},
      // A piano's slow decay through a held note, then its release.
      {"decay then release",
       Then({-2, -3, -3, -4, -4, -5, -5, -6, -6, -7, -7, -8, -8, -9}, {-10, -12, -16, -20, -24, -28}), 15},
      // The level dips and comes back (a tremolo or a second stroke): no release.
      {"dip", Then(Then(Held(10, -3.0f), {-10, -12, -10}), Held(10, -3.0f)), 23},
      // A decay of 6 dB spread over twice the fall window is no release.
      {"slow decay",
       Then(Held(5, -3.0f), {-4, -4.6f, -5.2f, -5.8f, -6.4f, -7, -7.6f, -8.2f, -8.8f, -9.4f, -10}), 16},
      // A fall inside the opening does not count, whatever follows.
      {"attack fall", Then({0, -12, -13}, Held(10, -13.0f)), 13},
  };
  for (const Case& c : cases) {
    const auto count = static_cast<int32_t>(c.levels.size());
    EXPECT_EQ(TLReleaseCutIndex(c.levels.data(), count, 3, 5), c.expected) << c.name;
  }
  EXPECT_EQ(TLReleaseCutIndex(nullptr, 0, 3, 5), 0);
}

// Levels falling by `dbPerFrame` each frame from `from` on, `frames` of them.
std::vector<float> Falling(int frames, float from, float dbPerFrame) {
  std::vector<float> levels;
  for (int i = 0; i < frames; ++i) levels.push_back(from - dbPerFrame * static_cast<float>(i));
  return levels;
}

TEST(NoteReleaseTest, ASlowReleaseIsWhereTheFallTurnsSteep) {
  // Frames of 0.01 s: the knee is fitted over 10 frames on each side and must fall 0.6 dB a frame.
  struct Case {
    const char* name;
    std::vector<float> levels;
    int expected;  // the first frame after the knee; the frame count when there is none
  };
  const Case cases[] = {
      // A plucked string's own decay, then let go: its damping grows and the fall turns steep.
      {"plucked then let go", Then(Falling(30, -5.0f, 0.3f), Falling(20, -14.0f, 1.0f)), 31},
      // A held note let go into a release slower than the fast fall's 6 dB in 0.06 s.
      {"held then slow release", Then(Held(25, -6.0f), Falling(20, -6.0f, 0.8f)), 26},
      // A fast decay of its own all through (a marimba bar) steepens nowhere.
      {"steady fast decay", Falling(50, -3.0f, 0.8f), 50},
      // A piano's double decay: steep first, then slow; no release.
      {"steep then slow", Then(Falling(15, -3.0f, 1.0f), Falling(35, -18.0f, 0.2f)), 50},
      // A fall that comes back up (a tremolo's trough, a swell) is no release.
      {"fall and swell back", Then(Then(Held(15, -6.0f), Falling(12, -6.0f, 1.0f)), Held(20, -4.0f)), 47},
      // A slow fall that steepens to less than 0.6 dB a frame is a decay, not a release.
      {"gentle steepening", Then(Falling(25, -5.0f, 0.1f), Falling(25, -7.5f, 0.4f)), 50},
      // A struck bar's rounded top, then its own fast decay: the attack is no slow fall before it.
      {"rounded top, fast decay", Then({-9, -7, -6, -5.8f}, Falling(46, -6.0f, 0.8f)), 50},
      // A bow let go and drawn again at the same pitch (two notes found as one): the level falls
      // by 9 dB, then climbs back over the next 0.12 s. It was let go where the fall began.
      {"let go, drawn again",
       Then(Then(Held(25, -3.0f), Falling(12, -3.8f, 0.8f)),
            Then(Falling(12, -13.0f, -0.5f), Held(15, -7.0f))),
       25},
  };
  for (const Case& c : cases) {
    const auto count = static_cast<int32_t>(c.levels.size());
    EXPECT_EQ(TLReleaseKneeIndex(c.levels.data(), count, 3, 0.01), c.expected) << c.name;
  }
  EXPECT_EQ(TLReleaseKneeIndex(nullptr, 0, 3, 0.01), 0);
}

TEST(NoteReleaseTest, ANewerNoteOfTheLineTakesOverADecayingNote) {
  // The newer note opens at index 12 of a note whose opening lasts 5 frames.
  struct Case {
    const char* name;
    std::vector<float> levels;
    float newerDb;
    int expected;  // the first frame cut; the frame count when the note keeps its length
  };
  const Case cases[] = {
      // A plucked string decaying 0.5 dB a frame (6 dB down at the newer onset): it ends there.
      {"decaying, newer as loud", Falling(30, -6.0f, 0.5f), -12.0f, 12},
      {"decaying, newer louder", Falling(30, -6.0f, 0.5f), -3.0f, 12},
      // The newer note is quieter than the ringing one: it sounds under it, as a second voice.
      {"newer quieter", Falling(30, -6.0f, 0.5f), -13.0f, 30},
      // A held tone (an organ, a voice) has not decayed: it sounds on beside the moving notes.
      {"held", Then(Held(12, -6.0f), Falling(18, -6.5f, 0.1f)), 0.0f, 30},
      // Only 2 dB down at the newer onset: still the sounding note.
      {"barely decayed", Falling(30, -6.0f, 1.0f / 6.0f), 0.0f, 30},
  };
  for (const Case& c : cases) {
    const auto count = static_cast<int32_t>(c.levels.size());
    EXPECT_EQ(TLLineTakeoverIndex(c.levels.data(), count, 5, 12, c.newerDb), c.expected) << c.name;
  }
  // An onset inside the opening, or past the note's end, takes nothing over.
  const std::vector<float> decaying = Falling(30, -6.0f, 0.5f);
  EXPECT_EQ(TLLineTakeoverIndex(decaying.data(), 30, 5, 4, 0.0f), 30);
  EXPECT_EQ(TLLineTakeoverIndex(decaying.data(), 30, 5, 30, 0.0f), 30);
  EXPECT_EQ(TLLineTakeoverIndex(nullptr, 0, 5, 12, 0.0f), 0);
}

TEST(NoteReleaseTest, ATailStruckAgainIsFoundWhereItsLevelRisesBack) {
  // A note opening at 0 dB, cut at index 12 (40 frames), its new notes lasting 6 frames or more.
  struct Case {
    const char* name;
    std::vector<float> tail;  // from the cut on
    int expected;             // the new note's first frame; the frame count when there is none
  };
  const Case cases[] = {
      // A string ringing on never rises again.
      {"rings on", Falling(28, -1.0f, 1.0f), 40},
      // A voice repeating its note legato rises back to its first loudness from its quietest frame.
      {"struck again", Then(Falling(10, -1.0f, 1.0f), Held(18, 0.0f)), 21},
      // A partial of another note swelling in the tail rises, but stays well under the opening.
      {"swells under the opening", Then(Falling(10, -1.0f, 1.0f), Held(18, -5.0f)), 40},
      // A rise of 5 dB is a waver of the held tone.
      {"wavers", Then(Falling(5, -1.0f, 1.0f), Held(23, 0.0f)), 40},
      // Struck again too near the end for a note.
      {"at the end", Then(Falling(24, -1.0f, 1.0f), Held(4, 0.0f)), 40},
  };
  for (const Case& c : cases) {
    const std::vector<float> levels = Then(Held(12, 0.0f), c.tail);
    const auto count = static_cast<int32_t>(levels.size());
    EXPECT_EQ(TLTailReattackIndex(levels.data(), count, 12, 0.0f, 6, 28), c.expected) << c.name;
  }
  // Struck again later than the cut's reach: the tail is not the note played again at the cut.
  const std::vector<float> late = Then(Held(12, 0.0f), cases[1].tail);
  EXPECT_EQ(TLTailReattackIndex(late.data(), 40, 12, 0.0f, 6, 8), 40);
  EXPECT_EQ(TLTailReattackIndex(nullptr, 0, 12, 0.0f, 6, 28), 0);
}

class NoteReleaseTrackTest : public AnalysedTrackTest {
 protected:
  void SetUp() override {
    AnalysedTrackTest::SetUp();
    TLResetAnalysisGlobals();
  }
  static TLNoteList& Notes() { return g_TLTracks[0].lists[0]; }
};

TEST_F(NoteReleaseTrackTest, ANoteEndsWhereItIsLetGoAndPercussiveNotesKeepTheirLength) {
  // 0.5 s held at a steady level, then a release falling 4 dB a frame for 0.3 s.
  const int held = 64;
  const int frames = held + 38;
  for (uint16_t flags : {uint16_t{0}, kTLAnalysisPercussive}) {
    TLNoteAnalysis* a = MakeSteadyAnalysis(frames, 2, 300.0f, 8000, flags);
    for (int f = held; f < frames; ++f) {
      const auto level = static_cast<uint16_t>(8000.0 * std::pow(10.0, -4.0 * (f - held + 1) / 20.0));
      song_test::SetFrameLevel(a, f, level);
    }
    AddAnalysedNote(128, a);
  }
  TLCutNoteReleases();
  const TLNote& melodic = Notes().notes[0];
  EXPECT_NEAR(melodic.end, (128 + held) * song_test::kTestFramePeriod, 1e-4);
  EXPECT_EQ(melodic.chordEnd, melodic.end);
  EXPECT_EQ(melodic.detectedEnd, melodic.end);
  EXPECT_EQ(melodic.parts[0].analysis->endFrame - melodic.parts[0].analysis->firstFrame, held);
  EXPECT_NEAR(Notes().notes[1].end, (128 + frames) * song_test::kTestFramePeriod, 1e-4);
}

TEST_F(NoteReleaseTrackTest, ALevelTakenOverByANoteAtAPartialIsNoRelease) {
  // A reed's note of 262 Hz held for 80 frames, its twelfth (harmonic 3) four times as loud as its
  // fundamental until frame 40, 1/40 of that from there. A note found at `hz` over it takes the
  // twelfth's level over when it lies there and starts with the fall; where the held note is let
  // go, every harmonic falls. Each case 8 s from the last.
  const int frames = 80;
  struct Case {
    const char* name;
    float hz;  // the note found over it, from frame `from` to frame `until`
    int from;
    int until;
    int letGo;     // the frame from which the whole held note falls 4 dB a frame
    int expected;  // the held note's end frame
  };
  const Case cases[] = {
      // The twelfth found as a note of its own, ending with the held note: the level there is its.
      {"twelfth found over it", 786.0f, 40, frames, frames, frames},
      // Nothing sounds at the twelfth (an octave or a fifth over it): the held note's level fell there.
      {"octave found over it", 524.0f, 40, frames, frames, 40},
      {"fifth found over it", 393.0f, 40, frames, frames, 40},
      // The twelfth found 0.2 s before the fall took nothing over there.
      {"twelfth found long before", 786.0f, 15, frames, frames, 40},
      // A note at the twelfth that sounds on after the held note is a played one.
      {"twelfth played on", 786.0f, 40, 120, frames, 40},
      // Let go with the note at its twelfth: its other harmonics fall there too.
      {"let go with it", 786.0f, 40, 60, 60, 60},
  };
  std::vector<uint32_t> held;
  int start = 100;
  for (const Case& c : cases) {
    TLNoteAnalysis* a = MakeSteadyAnalysis(frames, 3, 262.0f, 2000);
    for (int f = 0; f < frames; ++f) {
      const double fall = f >= c.letGo ? std::pow(10.0, -4.0 * (f - c.letGo + 1) / 20.0) : 1.0;
      song_test::SetFrameLevel(a, f, static_cast<uint16_t>(2000.0 * fall));
      a->harmonics[2]->amplitudes[f] = static_cast<uint16_t>((f >= 40 ? 200.0 : 8000.0) * fall);
    }
    held.push_back(AddAnalysedNote(start, a));
    AddAnalysedNote(start + c.from, MakeSteadyAnalysis(c.until - c.from, 2, c.hz, 8000));
    start += 1024;
  }
  TLCutNoteReleases();
  for (size_t i = 0; i < held.size(); ++i) {
    const TLNote& note = Notes().notes[held[i]];
    EXPECT_NEAR(note.end - note.start, cases[i].expected * song_test::kTestFramePeriod, 1e-4)
        << cases[i].name;
  }
}

TEST_F(NoteReleaseTrackTest, ARingingNoteEndsWhereTheNextNoteOfItsLineStarts) {
  // Three plucked notes ringing 0.5 s each with no release knee, struck 0.2 s apart: an arpeggio
  // whose strings ring on. A held organ tone under them, and a ringing note two octaves below the
  // line, keep their length.
  const int ring = 64;
  const int step = 26;
  auto plucked = [&](float hz) {
    TLNoteAnalysis* a = MakeSteadyAnalysis(ring, 2, hz, 8000);
    for (int f = 0; f < ring; ++f)
      song_test::SetFrameLevel(a, f, static_cast<uint16_t>(8000.0 * std::pow(10.0, -0.25 * f / 20.0)));
    return a;
  };
  const uint32_t low = AddAnalysedNote(100, plucked(110.0f));
  const uint32_t organ = AddAnalysedNote(100, MakeSteadyAnalysis(3 * ring, 2, 392.0f, 3000));
  const uint32_t first = AddAnalysedNote(100, plucked(440.0f));
  const uint32_t second = AddAnalysedNote(100 + step, plucked(554.0f));
  const uint32_t third = AddAnalysedNote(100 + 2 * step, plucked(659.0f));
  TLCutNoteReleases();
  TLCutNotesAtTakeovers();
  const struct {
    uint32_t index;
    int endFrame;
  } expected[] = {{low, 100 + ring},
                  {organ, 100 + 3 * ring},
                  {first, 100 + step},
                  {second, 100 + 2 * step},
                  {third, 100 + 2 * step + ring}};
  for (const auto& e : expected) {
    const TLNote& note = Notes().notes[e.index];
    EXPECT_NEAR(note.end, e.endFrame * song_test::kTestFramePeriod, 1e-4) << e.index;
  }
}

TEST_F(NoteReleaseTrackTest, ANoteRepeatedLegatoStaysANoteWhenTheOneBeforeItIsCut) {
  // A voice of a chorale holding 330 Hz, decaying 0.25 dB a frame until it repeats its note at
  // frame 40, back at full level to frame 80; the voice above moves to 392 Hz at frame 38, as loud
  // as it opened. The first note ends there, and the repeated one is kept from its quietest frame.
  TLNoteAnalysis* held = MakeSteadyAnalysis(80, 2, 330.0f, 8000);
  for (int f = 10; f < 40; ++f)
    song_test::SetFrameLevel(held, f, static_cast<uint16_t>(8000.0 * std::pow(10.0, -0.25 * (f - 9) / 20.0)));
  AddAnalysedNote(100, held);
  AddAnalysedNote(138, MakeSteadyAnalysis(40, 2, 392.0f, 8000));
  TLCutNoteReleases();
  TLCutNotesAtTakeovers();
  std::vector<std::pair<int, int>> repeated;  // frames of the notes of 330 Hz
  for (uint32_t k = 0; k < Notes().count; ++k) {
    const TLNote& note = Notes().notes[k];
    if (std::fabs(note.parts[0].frequency - 330.0f) < 1.0f)
      repeated.emplace_back(std::lround(note.start / song_test::kTestFramePeriod),
                            std::lround(note.end / song_test::kTestFramePeriod));
  }
  const std::vector<std::pair<int, int>> expected = {{100, 138}, {139, 180}};
  EXPECT_EQ(repeated, expected);
  for (uint32_t k = 1; k < Notes().count; ++k) EXPECT_LE(Notes().notes[k - 1].start, Notes().notes[k].start);
}

TEST_F(NoteReleaseTrackTest, AStringFoundAgainAsItRingsOnIsHiddenAndANoteStruckAgainIsNot) {
  // A plucked note of 440 Hz decaying 0.5 dB a frame for 40 frames (to 20 dB under its attack),
  // then a second note, each case 8 s from the last.
  const int ring = 40;
  auto decaying = [](int frames, float hz, double fromDb, double dbPerFrame) {
    TLNoteAnalysis* a = MakeSteadyAnalysis(frames, 2, hz, 8000);
    for (int f = 0; f < frames; ++f) {
      const double db = fromDb - dbPerFrame * f;
      song_test::SetFrameLevel(a, f, static_cast<uint16_t>(8000.0 * std::pow(10.0, db / 20.0)));
    }
    return a;
  };
  struct Case {
    const char* name;
    int after;  // frames from the plucked note's end to the second note
    float hz;
    double fromDb;  // the second note's first level and its fall per frame
    double dbPerFrame;
    bool ringing;
  };
  const Case cases[] = {
      // Lost for 0.09 s as the next note of the line was struck, found again at its ringing level.
      {"rings on", 12, 440.0f, -20.0, 0.5, true},
      {"rings on straight after", 0, 440.0f, -19.0, 0.5, true},
      // Struck again: it opens as loud as it first did.
      {"struck again", 12, 440.0f, 0.0, 0.5, false},
      // Blown again: its first frames are quiet, but it rises to its full level.
      {"blown again", 3, 440.0f, -20.0, -1.0, false},
      // Played again after a rest, however softly.
      {"after a rest", 40, 440.0f, -20.0, 0.5, false},
      // Another pitch is another string.
      {"a tone higher", 12, 494.0f, -20.0, 0.5, false},
  };
  std::vector<uint32_t> second;
  int start = 100;
  for (const Case& c : cases) {
    AddAnalysedNote(start, decaying(ring, 440.0f, 0.0, 0.5));
    second.push_back(AddAnalysedNote(start + ring + c.after, decaying(20, c.hz, c.fromDb, c.dbPerFrame)));
    start += 1024;
  }
  for (size_t i = 0; i < second.size(); ++i) {
    EXPECT_FALSE(TLNoteIsRingingOn(0, static_cast<int32_t>(second[i] - 1))) << cases[i].name;
    EXPECT_EQ(TLNoteIsRingingOn(0, static_cast<int32_t>(second[i])), cases[i].ringing) << cases[i].name;
  }
  // The rating hides the ringing string: the filter leaves it out of the score.
  TLRateMaskedNotes(0, 0.0f);
  EXPECT_EQ(Notes().notes[second[0]].level, 255);
  EXPECT_EQ(Notes().notes[second[2]].level, 0);
}

}  // namespace
