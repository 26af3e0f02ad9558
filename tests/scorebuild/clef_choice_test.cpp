// Clef choice: the weight table per pitch, the clef of one chord, octave clefs, the window of bars
// a clef is chosen for, and the clef a staff shows at a note.
#include "scorebuild/clef_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "song/song_globals.h"
#include "song/track_fixture.h"

namespace {

StaffClefState Instrument(ClefPair first, ClefPair second = {}) {
  StaffClefState state;
  state.instrumentFirst = first;
  state.instrumentSecond = second;
  return state;
}

class ClefChoiceTest : public song_test::TrackStoreTest {
 protected:
  void SetUp() override {
    TrackStoreTest::SetUp();
    AddTwoStaffTrack();
  }

  // Track 0 with two staff note lists.
  static void AddTwoStaffTrack() {
    ASSERT_EQ(TLAddTrack(0, 2, 1, 1, 0, 0, -1), 0u);
    g_TLCurrentTrack = 0;
  }

  // Appends a transcribed note of `pitch` to staff list `staff` of track 0, in bar `bar`, as a
  // chord mate of `chordLink` (-1 for a note on its own).
  static int32_t Note(int32_t staff, int32_t pitch, float start, uint32_t bar, float chordLink = -1.0f,
                      uint8_t voice = 0) {
    TLNoteList& list = g_TLTracks[0].lists[staff];
    EXPECT_TRUE(TLAddNote(0, staff));
    TLNote& note = list.notes[list.count - 1];
    TLInitNote(&note, 1);
    note.start = start;
    note.end = start + 0.4f;
    note.parts[0].pitch = static_cast<float>(pitch);
    note.chordLink = chordLink;
    note.voice = voice;
    note.notationCount = 1;
    note.notation[0].bar = bar;
    note.notation[0].valueCode = 5;
    return static_cast<int32_t>(list.count - 1);
  }

  // A chord at `start` in `bar` of the given pitches; the index of its first note.
  static int32_t Chord(std::initializer_list<int32_t> pitches, float start, uint32_t bar, int32_t staff = 0) {
    const int32_t first = static_cast<int32_t>(g_TLTracks[0].lists[staff].count);
    for (int32_t pitch : pitches)
      Note(staff, pitch, start, bar, pitches.size() == 1 ? -1.0f : static_cast<float>(first));
    return first;
  }
};

TEST_F(ClefChoiceTest, WeightsPerPitch) {
  const ClefPair none{};
  const ClefPair treble{kClefTreble, 0};
  const ClefPair bass{kClefBass, 0};
  const ClefPair alto{kClefAlto, 0};
  const ClefPair tenor{kClefTenor, 0};
  struct Case {
    const char* instrument;
    StaffClefState state;
    int32_t staff;
    int32_t program;
    int32_t pitch;
    ClefPair clef;
    int32_t weight;
  };
  const StaffClefState trebleOnly = Instrument(treble);
  const StaffClefState piano61 = Instrument(treble, bass);
  const StaffClefState altoOnly = Instrument(alto);
  const StaffClefState bassTenor = Instrument(bass, tenor);
  const StaffClefState keyboard = Instrument(ClefPair{kClefKeyboard, 0});
  const std::vector<Case> cases = {
      {"treble", trebleOnly, 0, 1, 48, bass, 1},
      {"treble", trebleOnly, 0, 1, 49, treble, 1},
      {"treble, pitch as a signed byte", trebleOnly, 0, 1, 200, bass, 1},
      {"treble+bass 61", piano61, 0, 61, 49, bass, 2},
      {"treble+bass 61", piano61, 0, 61, 50, treble, 1},
      {"treble+bass 61", piano61, 0, 61, 54, treble, 1},
      {"treble+bass 61", piano61, 0, 61, 55, treble, 20},
      {"treble+bass other program", piano61, 0, 1, 80, none, 1},
      {"treble 8va", Instrument(ClefPair{kClefTreble, 2}), 0, 1, 48, bass, 1},
      {"treble 8va", Instrument(ClefPair{kClefTreble, 2}), 0, 1, 49, ClefPair{kClefTreble, 2}, 1},
      {"treble 8vb", Instrument(ClefPair{kClefTreble, 1}), 0, 1, 60, none, 1},
      {"alto", altoOnly, 0, 1, 34, bass, 1},
      {"alto", altoOnly, 0, 1, 35, alto, 20},
      {"alto", altoOnly, 0, 1, 72, alto, 2},
      {"alto", altoOnly, 0, 1, 75, treble, 2},
      {"alto", altoOnly, 0, 1, 80, treble, 20},
      {"bass", Instrument(bass), 0, 1, 73, bass, 1},
      {"bass", Instrument(bass), 0, 1, 74, treble, 1},
      {"bass+tenor", bassTenor, 0, 1, 47, bass, 20},
      {"bass+tenor", bassTenor, 0, 1, 48, bass, 2},
      {"bass+tenor", bassTenor, 0, 1, 60, bass, 1},
      {"bass+tenor", bassTenor, 0, 1, 61, tenor, 1},
      {"bass+tenor", bassTenor, 0, 1, 65, tenor, 2},
      {"bass+tenor", bassTenor, 0, 1, 72, treble, 2},
      {"bass+tenor", bassTenor, 0, 1, 75, treble, 20},
      {"bass+alto", Instrument(bass, alto), 0, 1, 40, none, 1},
      {"keyboard", keyboard, 0, 1, 72, treble, 20},
      {"keyboard", keyboard, 0, 1, 66, treble, 2},
      {"keyboard upper staff", keyboard, 0, 1, 60, treble, 1},
      {"keyboard lower staff", keyboard, 1, 1, 60, bass, 1},
      {"keyboard", keyboard, 0, 1, 52, bass, 2},
      {"keyboard", keyboard, 0, 1, 51, bass, 20},
      {"percussion", Instrument(ClefPair{10, 0}), 0, 1, 60, none, 1},
  };
  for (const Case& c : cases) {
    int32_t weight = -1;
    const ClefPair got = ClefScoreForPitch(c.staff, c.state, c.pitch, c.program, &weight);
    EXPECT_TRUE(SameClef(got, c.clef))
        << c.instrument << " " << c.pitch << ": " << got.type << "/" << got.shift;
    EXPECT_EQ(weight, c.weight) << c.instrument << " " << c.pitch;
  }
}

TEST_F(ClefChoiceTest, TheClefOfAChord) {
  const StaffClefState treble = Instrument(ClefPair{kClefTreble, 0});
  int32_t weight = 0;
  const int32_t low = Chord({48}, 0.0f, 0);
  const int32_t high = Chord({49}, 1.0f, 0);
  EXPECT_TRUE(SameClef(BestClefForChord(0, 0, treble, 0, 0, low, 1, &weight), ClefPair{kClefBass, 0}));
  EXPECT_TRUE(SameClef(BestClefForChord(0, 0, treble, 0, 0, high, 1, &weight), ClefPair{kClefTreble, 0}));

  // A chord from MIDI 30 to 100 fits no clef, octave clefs included: treble two octaves up.
  const int32_t wide = Chord({30, 100}, 2.0f, 1);
  EXPECT_EQ(CollectChordNotes(wide, 0, 0).size(), 2u);
  EXPECT_TRUE(SameClef(ExtremeClefForChord(0, 0, 0, 0, wide), ClefPair{kClefTreble, 4}));
  StaffClefState state = treble;
  uint32_t windowEnd = 0xFFFFFFFFu;
  EXPECT_TRUE(SameClef(ClefForNote(&state, 0, 0, 0, 0, wide, 0, 1, &windowEnd), ClefPair{kClefTreble, 4}));
  // A low chord fits an octave bass clef first.
  const int32_t deep = Chord({20, 40}, 3.0f, 2);
  EXPECT_TRUE(SameClef(ExtremeClefForChord(0, 0, 0, 0, deep), ClefPair{kClefBass, 1}));

  // Equal weights for bass and tenor: the current clef stays.
  StaffClefState bassTenor = Instrument(ClefPair{kClefBass, 0}, ClefPair{kClefTenor, 0});
  const int32_t tied = Chord({55, 61}, 4.0f, 3);
  for (const ClefPair current : {ClefPair{kClefBass, 0}, ClefPair{kClefTenor, 0}}) {
    bassTenor.current = current;
    EXPECT_TRUE(SameClef(BestClefForChord(0, 0, bassTenor, 0, 0, tied, 1, &weight), current)) << current.type;
    EXPECT_EQ(weight, 1);
  }
}

// Window of bars: at least four chords. A first bar of six chords takes a second bar of two with
// it, not one of five; an empty bar ends a window; short bars join until four chords are reached.
TEST_F(ClefChoiceTest, ClefWindowsHoldFourChords) {
  struct Case {
    const char* name;
    std::vector<int32_t> chordsPerBar;  // -1: an empty bar
    uint32_t end;
  };
  const std::vector<Case> cases = {
      {"6 then 2", {6, 2}, 1},         {"6 then 5", {6, 5}, 0},   {"2, empty, 3", {2, -1, 3}, 0},
      {"2, 1, 3, 4", {2, 1, 3, 4}, 2}, {"3 and the end", {3}, 0},
  };
  for (const Case& c : cases) {
    TLResetSongForTests();
    AddTwoStaffTrack();
    float t = 0;
    for (size_t bar = 0; bar < c.chordsPerBar.size(); ++bar) {
      for (int32_t i = 0; i < c.chordsPerBar[bar]; ++i, t += 0.5f) {
        Chord({60, 64}, t, static_cast<uint32_t>(bar));
      }
    }
    EXPECT_EQ(ClefWindowEnd(0, 0, 0, 0), c.end) << c.name;
  }
}

TEST_F(ClefChoiceTest, TheClefAStaffShowsAtANote) {
  // Nothing transcribed: the instrument's first clef; a keyboard gives treble above, bass below.
  StaffClefState violin = Instrument(ClefPair{kClefTreble, 0});
  uint32_t windowEnd = 0xFFFFFFFFu;
  EXPECT_TRUE(SameClef(ClefForNote(&violin, 0, 0, 0, 0, 0, 0, 41, &windowEnd), ClefPair{kClefTreble, 0}));
  StaffClefState keys = Instrument(ClefPair{kClefKeyboard, 0});
  EXPECT_TRUE(SameClef(ClefForNote(&keys, 0, 0, 1, 0, 0, 0, 1, &windowEnd), ClefPair{kClefBass, 0}));

  // A keyboard staff of low chords chooses bass for its window; a chord mate never changes it.
  const int32_t first = Chord({40, 43}, 0.0f, 0);
  Chord({38, 41}, 0.5f, 0);
  Chord({36, 40}, 1.0f, 0);
  Chord({41, 45}, 1.5f, 0);
  windowEnd = 0xFFFFFFFFu;
  const ClefPair chosen = ClefForNote(&keys, 0, 0, 0, 0, first, 0, 1, &windowEnd);
  EXPECT_TRUE(SameClef(chosen, ClefPair{kClefBass, 0})) << chosen.type;
  EXPECT_TRUE(SameClef(keys.window, ClefPair{kClefBass, 0}));
  EXPECT_EQ(windowEnd, 0u);
  keys.current = ClefPair{kClefTreble, 0};
  EXPECT_TRUE(
      SameClef(ClefForNote(&keys, 0, 0, 0, 0, first + 1, 0, 1, &windowEnd), ClefPair{kClefTreble, 0}));
  EXPECT_EQ(TrackNoteTotal(0), 8u);
}

// Inside a window of bars the clef shown stays for every chord its staff holds: one high note in
// a bar of low ones is written with ledger lines above the bass staff, not under a treble clef of
// its own; the next window of high notes takes the treble clef where it begins.
TEST_F(ClefChoiceTest, AClefStaysInsideItsWindowForOneNote) {
  const int32_t pitches[] = {40, 43, 41, 71, 45, 43, 41, 40, 76, 79, 81, 84};
  for (int32_t i = 0; i < 12; ++i)
    Note(0, pitches[i], 0.5f * static_cast<float>(i), static_cast<uint32_t>(i / 4));
  StaffClefState keys = Instrument(ClefPair{kClefKeyboard, 0});
  uint32_t windowEnd = 0xFFFFFFFFu;
  std::vector<int32_t> shown;
  for (int32_t n = 0; n < 12; ++n) {
    keys.current = ClefForNote(&keys, 0, 0, 0, 0, n, 0, 1, &windowEnd);
    shown.push_back(keys.current.type);
  }
  EXPECT_EQ(shown,
            (std::vector<int32_t>{kClefBass, kClefBass, kClefBass, kClefBass, kClefBass, kClefBass, kClefBass,
                                  kClefBass, kClefTreble, kClefTreble, kClefTreble, kClefTreble}));
}

// With the note lists merged (as score creation reads them) both staves of a piano read list 0,
// and each staff takes its clef from the notes of its own staff byte: the right hand's E4-G4
// stays in the treble clef under a left hand of low notes, and the left hand keeps the bass clef
// under a right hand of high ones, at the first note and at later windows alike.
TEST_F(ClefChoiceTest, EachStaffOfMergedListsTakesItsClefFromItsOwnNotes) {
  g_TLMergedNoteLists = 1;
  const int32_t pitches[] = {64, 38, 65, 36, 67, 40, 65, 38, 76, 45, 79, 43, 81, 41, 84, 40};
  for (int32_t i = 0; i < 16; ++i) {
    const int32_t n = Note(0, pitches[i], 0.25f * static_cast<float>(i), static_cast<uint32_t>(i / 8));
    g_TLTracks[0].lists[0].notes[n].staff = static_cast<uint8_t>(i % 2);
  }
  for (int32_t staff = 0; staff < 2; ++staff) {
    SCOPED_TRACE(staff == 0 ? "right hand" : "left hand");
    const ClefPair expected{staff == 0 ? kClefTreble : kClefBass, 0};
    StaffClefState keys = Instrument(ClefPair{kClefKeyboard, 0});
    uint32_t windowEnd = 0xFFFFFFFFu;
    for (int32_t n = staff; n < 16; n += 2) {
      const ClefPair clef = ClefForNote(&keys, 0, 0, staff, 0, n, 0, 1, &windowEnd);
      EXPECT_TRUE(SameClef(clef, expected)) << "note " << n << ": clef " << clef.type;
      keys.current = clef;
    }
  }
  g_TLMergedNoteLists = 0;
}

// A one-line part keeps one clef, chosen from all its notes: treble when at least half lie at or
// above middle C, else bass, and never a C clef the instrument does not name. It leaves that clef
// only for a passage of bars that lies beyond three ledger lines of it, changing once there and
// once back at the first notes of those bars; a single bar an octave up stays with ledger lines.
// A note the clef cannot hold at all takes a clef that holds it, until the next window goes home.
// A one-clef instrument keeps its own clef while its notes lie within that clef's ledger lines;
// a part far from it (E3..Bb4 under a bass guitar's octave bass clef) takes treble or bass as a
// keyboard staff would, once, not back and forth at every bar and inside bars.
TEST_F(ClefChoiceTest, AOneLinePartKeepsOneClefUnlessAPassageLeavesIt) {
  const StaffClefState keyboard = Instrument(ClefPair{kClefKeyboard, 0});
  const StaffClefState bassTenor = Instrument(ClefPair{kClefBass, 0}, ClefPair{kClefTenor, 0});
  const StaffClefState bassGuitar = Instrument(ClefPair{kClefBass, 1});
  const StaffClefState guitar = Instrument(ClefPair{kClefTreble, 1});
  using Bars = std::vector<std::vector<int32_t>>;
  // E3..Bb4 arpeggios of four notes a bar.
  const Bars highArpeggios = {{67, 64, 65, 69}, {65, 60, 60, 55}, {52, 55, 53, 57}, {62, 65, 65, 70},
                              {65, 62, 60, 57}, {53, 57, 64, 60}, {55, 52, 62, 57}, {53, 57, 62, 65},
                              {70, 65, 65, 60}, {57, 53, 64, 60}};
  const Bars lowArpeggios = {{52, 55, 60, 55}, {53, 57, 62, 57}, {55, 59, 64, 59}, {57, 53, 50, 53},
                             {52, 55, 59, 70}, {53, 57, 60, 57}, {55, 52, 48, 52}, {57, 60, 64, 60}};
  Bars excursion;  // C3..A3, two octaves up for three bars, back
  Bars octaveBar;  // C3..A3, one bar an octave up
  for (int32_t bar = 0; bar < 9; ++bar) {
    const int32_t twoUp = bar >= 3 && bar < 6 ? 24 : 0;
    const int32_t oneUp = bar == 4 ? 12 : 0;
    excursion.push_back({48 + twoUp, 52 + twoUp, 55 + twoUp, 57 + twoUp});
    octaveBar.push_back({48 + oneUp, 52 + oneUp, 55 + oneUp, 57 + oneUp});
  }
  // C6 lies beyond every bass staff position.
  const Bars loneHighNote = {{48, 52, 55, 57}, {48, 84, 52, 55}, {48, 52, 55, 57}};
  struct Case {
    const char* name;
    StaffClefState instrument;
    Bars bars;
    // Per note T treble, B bass, C a C clef (lower case: its octave clef), a space between bars.
    std::string clefs;
  };
  const std::vector<Case> cases = {
      {"keyboard, mostly above middle C", keyboard, highArpeggios,
       "TTTT TTTT TTTT TTTT TTTT TTTT TTTT TTTT TTTT TTTT"},
      {"bass and tenor, mostly above middle C", bassTenor, highArpeggios,
       "TTTT TTTT TTTT TTTT TTTT TTTT TTTT TTTT TTTT TTTT"},
      {"keyboard, mostly below middle C", keyboard, lowArpeggios, "BBBB BBBB BBBB BBBB BBBB BBBB BBBB BBBB"},
      {"keyboard, two octaves up for three bars", keyboard, excursion,
       "BBBB BBBB BBBB TTTT TTTT TTTT BBBB BBBB BBBB"},
      {"bass and tenor, two octaves up for three bars", bassTenor, excursion,
       "BBBB BBBB BBBB TTTT TTTT TTTT BBBB BBBB BBBB"},
      {"keyboard, one bar an octave up", keyboard, octaveBar, "BBBB BBBB BBBB BBBB BBBB BBBB BBBB BBBB BBBB"},
      {"keyboard, one note out of the bass clef", keyboard, loneHighNote, "BBBB BTTT BBBB"},
      {"bass guitar, mostly above middle C", bassGuitar, highArpeggios,
       "TTTT TTTT TTTT TTTT TTTT TTTT TTTT TTTT TTTT TTTT"},
      {"guitar, mostly below middle C", guitar, lowArpeggios, "tttt tttt tttt tttt tttt tttt tttt tttt"},
  };
  for (const Case& c : cases) {
    TLResetSongForTests();
    AddTwoStaffTrack();
    float t = 0;
    for (size_t bar = 0; bar < c.bars.size(); ++bar) {
      for (int32_t pitch : c.bars[bar]) {
        Note(0, pitch, t, static_cast<uint32_t>(bar));
        t += 0.5f;
      }
    }
    StaffClefState state = c.instrument;
    uint32_t windowEnd = 0xFFFFFFFFu;
    int32_t n = 0;
    std::string shown;
    for (size_t bar = 0; bar < c.bars.size(); ++bar) {
      if (bar > 0) shown += ' ';
      for (size_t i = 0; i < c.bars[bar].size(); ++i, ++n) {
        state.current = ClefForNote(&state, 0, 0, 0, 0, n, 0, 1, &windowEnd);
        const int32_t type = state.current.type;
        const char letter = type == kClefTreble                       ? 'T'
                            : type == kClefBass                       ? 'B'
                            : type == kClefTenor || type == kClefAlto ? 'C'
                                                                      : '?';
        shown += state.current.shift != 0 && letter != '?' ? static_cast<char>(letter - 'A' + 'a') : letter;
      }
    }
    EXPECT_EQ(shown, c.clefs) << c.name;
  }
}

TEST_F(ClefChoiceTest, InstrumentClefs) {
  StaffClefState state;
  state.current = ClefPair{kClefAlto, 0};
  GetInstrumentClefs(&state, InstrumentClefInfo{});
  EXPECT_TRUE(SameClef(state.instrumentFirst, ClefPair{kClefTreble, 0}));
  EXPECT_EQ(state.current.type, 0);
  InstrumentClefInfo piano{{kClefTreble, kClefBass, 0, 0}, {0, 1, 0, 0}, 2};
  GetInstrumentClefs(&state, piano);
  EXPECT_TRUE(SameClef(state.instrumentSecond, ClefPair{kClefBass, 1}));
  EXPECT_EQ(PackClefPair(ClefPair{kClefBass, 1}), 8u | uint64_t{1} << 32);
}

// The bar index gives the window look-ups exactly what scanning the staff gives: over a staff of
// varied bars (empty bars, crowded bars, chords, notes tied over bar lines, notes of a fifth voice
// and notes without notation), every window end and the clef walk of a keyboard staff agree, and
// a list that grows after the index was made is scanned again.
TEST_F(ClefChoiceTest, TheBarIndexAgreesWithScanningTheStaff) {
  uint32_t seed = 12345;
  const auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  float t = 0;
  for (uint32_t bar = 0; bar < 60; ++bar) {
    const uint32_t chords = next(4) == 0 ? 0 : next(7);
    for (uint32_t c = 0; c < chords; ++c, t += 0.25f) {
      const int32_t low = 30 + static_cast<int32_t>(next(50));
      const int32_t first = next(3) == 0 ? Chord({low, low + 4, low + 7}, t, bar) : Chord({low}, t, bar);
      TLNote& head = g_TLTracks[0].lists[0].notes[first];
      switch (next(8)) {
        case 0:  // tied into the next bar
          head.notationCount = 2;
          head.notation[1] = head.notation[0];
          head.notation[1].bar = bar + 1;
          break;
        case 1:
          head.voice = 5;
          break;
        case 2:
          head.notationCount = 0;
          break;
        default:
          break;
      }
    }
  }
  const TLNoteList& list = g_TLTracks[0].lists[0];
  ASSERT_GT(list.count, 150u);

  struct Walk {
    std::vector<uint32_t> ends;
    std::vector<int32_t> clefs;
  };
  const auto walk = [&]() {
    Walk w;
    StaffClefState keys = Instrument(ClefPair{kClefKeyboard, 0});
    uint32_t windowEnd = 0xFFFFFFFFu;
    for (int32_t n = 0; n < static_cast<int32_t>(list.count); ++n) {
      for (int32_t p = 0; p < std::max(list.notes[n].notationCount, 0); ++p) {
        w.ends.push_back(ClefWindowEnd(0, 0, n, p));
        const ClefPair clef = ClefForNote(&keys, 0, 0, 0, 0, n, p, 1, &windowEnd);
        keys.current = clef;
        w.clefs.push_back(clef.type * 8 + clef.shift);
        w.clefs.push_back(keys.window.type * 8 + keys.window.shift);
      }
    }
    return w;
  };
  const Walk scanned = walk();
  BuildClefBarIndex();
  const Walk indexed = walk();
  EXPECT_EQ(indexed.ends, scanned.ends);
  EXPECT_EQ(indexed.clefs, scanned.clefs);
  std::vector<uint32_t> distinct(scanned.ends);
  std::sort(distinct.begin(), distinct.end());
  EXPECT_GT(std::unique(distinct.begin(), distinct.end()) - distinct.begin(), 20);  // the fixture varies

  // Four more chords in a new bar after the index was made: the staff is scanned again.
  const int32_t added = Chord({60}, t + 1, 61);
  for (int32_t i = 0; i < 3; ++i) Chord({62 + i}, t + 2 + i, 61);
  Chord({64}, t + 6, 62);
  EXPECT_EQ(ClefWindowEnd(0, 0, added, 0), 62u);
  ClearClefBarIndex();
  EXPECT_EQ(ClefWindowEnd(0, 0, added, 0), 62u);
}

}  // namespace
