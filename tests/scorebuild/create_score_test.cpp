// The create-score command over small songs transcribed by the rhythm engine: a melody, two
// voices, a piano grand staff (also for a piano's single line), twenty staves (which land in the
// 4.5 mm attempt) and a song of more staves than any attempt can hold; the instrument a recording
// is written for; the refusals; the tempo mark, the save names taken from the song and the
// progress rule. After every creation the score is checked
// whole (one skeleton, page table, boxes, chords) and the song's notes are compared with what
// they were before.
#include "scorebuild/create_score.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "audio/playback.h"
#include "common/run_folder.h"
#include "common/tone_track.h"
#include "export/musicxml_export.h"
#include "platform/hooks.h"
#include "platform/messages/message_tables.h"
#include "platform/platform_globals.h"
#include "render/render_globals.h"
#include "render/score_page_draw.h"
#include "render/staff_names.h"
#include "render/view_pages.h"
#include "rhythm/rhythm_recalc.h"
#include "rhythm/score_builder.h"
#include "score/files/score_closing.h"
#include "score/files/score_file.h"
#include "score/files/score_summary.h"
#include "score/pages/page_items.h"
#include "score/pages/score_page_switch.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/staff/score_edit_state.h"
#include "score/walk/staff_events.h"
#include "scorebuild/score_build_state.h"
#include "scorebuild/score_invariants.h"
#include "scorebuild/scorebuild_globals.h"
#include "shell/create_score_command.h"
#include "song/document_record.h"
#include "song/instrument_models.h"
#include "song/instrument_store.h"
#include "song/note_analysis.h"
#include "song/note_operations.h"
#include "song/rip_list.h"
#include "song/song_globals.h"
#include "song/track_editing.h"
#include "song/track_fixture.h"
#include "song/track_table.h"

namespace {

struct SongNote {
  float start;
  float end;
  float pitch;
};

class CreateScoreTest : public song_test::TrackStoreTest {
 protected:
  void SetUp() override { TrackStoreTest::SetUp(); }
  void TearDown() override { TrackStoreTest::TearDown(); }

  // A track of `staves` staves whose notes (list 0, with their staff numbers) lie on a 4/4 grid of
  // 2-second bars covering them, transcribed by the rhythm engine.
  static uint32_t AddTranscribedTrack(const std::u16string& instrument, const std::vector<SongNote>& notes,
                                      const std::vector<uint8_t>& staffOf = {}, uint8_t staves = 1) {
    const uint32_t t = TLAddTrack(g_TLTrackCount, staves, 1, 1, 0, 0, -1);
    TLTrack& track = g_TLTracks[t];
    std::copy(instrument.begin(), instrument.end(), track.instrumentName);
    std::copy(instrument.begin(), instrument.end(), track.name);
    track.listCount = staves;
    track.flags = 0;  // its own grid
    track.framePeriod = 0.01;
    track.timeSigNumerator = 4;
    track.timeSigDenominator = 4;
    float last = 0;
    for (size_t i = 0; i < notes.size(); ++i) {
      EXPECT_TRUE(TLAddNote(t, 0));
      TLNoteList& list = track.lists[0];
      TLNote& note = list.notes[list.count - 1];
      TLInitNote(&note, 1);
      note.chordStart = note.detectedStart = note.start = notes[i].start;
      note.chordEnd = note.detectedEnd = note.end = notes[i].end;
      note.partCount = 1;
      note.parts[0].pitch = notes[i].pitch;
      note.parts[0].frequency = static_cast<float>(440.0 * std::pow(2.0, (notes[i].pitch - 69.0) / 12.0));
      note.level = 200;
      note.chordLink = -1.0f;
      note.notationCount = -1;
      note.staff = i < staffOf.size() ? staffOf[i] : 0;
      last = std::max(last, notes[i].end);
    }
    track.gridOrigin = 0.0f;
    track.barCount = static_cast<uint32_t>(std::ceil(last / 2.0f - 0.01f));
    for (uint32_t b = 0; b < track.barCount; ++b) track.barTimes[b] = 2.0f * static_cast<float>(b + 1);
    track.frameCount = static_cast<uint32_t>((last + 1.0f) / 0.01f);
    g_TLCurrentTrack = static_cast<int32_t>(t);
    TLResetScoreBuilder();
    TLSortTrackNotes(0, static_cast<int32_t>(t), 1, 0, 0, 0);
    RecalcRhythmFromBarIndex(0, 0x200, 0);
    return t;
  }

  // `count` quarter notes at 120 beats a minute walking a scale from `base`.
  // Quarter notes at 120 beats a minute on the given pitches, `shift` semitones away.
  static std::vector<SongNote> QuartersOn(const std::vector<float>& pitches, float shift = 0.0f) {
    std::vector<SongNote> notes;
    for (size_t i = 0; i < pitches.size(); ++i)
      notes.push_back({0.5f * static_cast<float>(i), 0.5f * static_cast<float>(i + 1), pitches[i] + shift});
    return notes;
  }

  static std::vector<SongNote> Quarters(int count, float base, float from = 0.0f) {
    static const float kSteps[] = {0, 2, 4, 5, 7, 9, 11, 12};
    std::vector<SongNote> notes;
    for (int i = 0; i < count; ++i) {
      const float start = from + 0.5f * static_cast<float>(i);
      notes.push_back({start, start + 0.5f, base + kSteps[i % 8]});
    }
    return notes;
  }

  // Start, end and pitch of every note of every track.
  static std::vector<std::vector<float>> NoteSnapshot() {
    std::vector<std::vector<float>> snapshot;
    for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
      const TLNoteList& list = g_TLTracks[t].lists[0];
      for (uint32_t i = 0; i < list.count; ++i)
        snapshot.push_back(
            {static_cast<float>(t), list.notes[i].start, list.notes[i].end, list.notes[i].parts[0].pitch});
    }
    return snapshot;
  }

  // The create-score command makes the score, which is checked whole; the song's notes must come back as they
  // were.
  CreateScoreResult Create() {
    const auto before = NoteSnapshot();
    const CreateScoreResult result = Shell_CreateScore(false);
    for (const std::string& problem : CheckCreatedScore()) ADD_FAILURE() << problem;
    EXPECT_EQ(NoteSnapshot(), before);
    EXPECT_EQ(g_TLMergedNoteLists, 0);
    EXPECT_EQ(g_ScoreFromTracks, 0);
    return result;
  }

  static ScoreFileSummary Summary() {
    ScoreFileSummary s;
    s.staves = g_StaffCount > 0 ? g_StaffCount - 1 : 0;
    s.pages = g_ScorePageCount;
    s.bars = g_StaffCount > 1 ? CountBarNumber(1, g_ScoreDocument.staves[1].length - 1) - 1 : 0;
    return s;
  }

  // Note heads per staff, as the score walker reads them.
  static std::vector<int> WalkedNotesPerStaff() {
    const ScoreWalkSummary walk = WalkScoreDocument();
    EXPECT_TRUE(walk.walked) << walk.failure;
    std::vector<int> notes;
    for (const StaffWalkSummary& staff : walk.staves) notes.push_back(staff.notes);
    return notes;
  }
  // Every tempo text of the score: its staff stream and its text.
  static std::vector<std::pair<int, std::u16string>> TempoTexts() {
    std::vector<std::pair<int, std::u16string>> texts;
    for (int k = 0; k < g_StaffCount && k < kScoreStreamCount; ++k) {
      const StaffStream& stream = g_ScoreDocument.staves[k];
      ForEachScoreObject(stream.bytes, static_cast<size_t>(stream.length), g_ScoreStreamVersion, 0,
                         [&](size_t, const uint8_t* o, int length) {
                           if (o[0] != 0xBF) return true;
                           // first byte, two length bytes, dx, dy, then the UTF-16 units
                           std::u16string text;
                           for (int i = 5; i + 1 < length; i += 2)
                             text.push_back(static_cast<char16_t>(o[i] | o[i + 1] << 8));
                           texts.emplace_back(k, text);
                           return true;
                         });
    }
    return texts;
  }

  static std::string ExportedMusicXml() {
    const std::filesystem::path path = melo_test::RunFolder("melo-test") / "created.xml";
    const std::u16string wide = path.u16string();
    EXPECT_TRUE(ExportMusicXml(wide.c_str()));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static size_t Occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
  }

  static int WalkedNotes() {
    int notes = 0;
    for (int n : WalkedNotesPerStaff()) notes += n;
    return notes;
  }
};

TEST_F(CreateScoreTest, MelodyBecomesOnePageOfEightBars) {
  AddTranscribedTrack(u"Flute", Quarters(32, 72));
  const CreateScoreResult result = Create();
  ASSERT_EQ(result.outcome, CreateScoreOutcome::kCreated) << result.message;
  EXPECT_EQ(result.attempt, 0);
  EXPECT_DOUBLE_EQ(result.staffHeight, 6.0);
  const ScoreFileSummary s = Summary();
  EXPECT_EQ(s.staves, 1);
  EXPECT_EQ(s.pages, 1);
  EXPECT_EQ(s.bars, 8);
  EXPECT_EQ(WalkedNotes(), 32);
  EXPECT_EQ(g_ScoreCurrentPage, 1);
}

// The last system of a piece is stretched across the line only when it already fills half of it:
// a short one keeps the spacing of the system before it and its staves end at its final bar line.
// Every earlier system reaches the right margin.
TEST_F(CreateScoreTest, AShortLastSystemEndsAtItsFinalBarline) {
  struct Case {
    const char* name;
    int quarters;
    int systems;
    bool lastShort;
  };
  const Case cases[] = {
      {"two bars alone", 8, 1, true},
      {"five bars fill most of a line", 20, 1, false},
      {"two bars after a full system", 28, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetScoreDocumentForTests();
    TLResetSongForTests();
    AddTranscribedTrack(u"Flute", Quarters(c.quarters, 72));
    const CreateScoreResult result = Create();
    ASSERT_EQ(result.outcome, CreateScoreOutcome::kCreated) << result.message;
    ASSERT_EQ(g_ScorePageCount, 1);
    const int margin = MmToPixels(g_ScoreDocument.pageWidth / 10.0 - kScoreSideMarginMm, kCreateResolution);
    ASSERT_EQ(g_PageLayout.staffEntryCount, c.systems);
    for (int i = 0; i < c.systems; ++i) {
      const int right = g_PageLayout.staffEntries[i].words[2];
      if (i + 1 < c.systems || !c.lastShort) {
        EXPECT_EQ(right, margin) << "system " << i;
      } else {
        EXPECT_LT(right, margin / 2 + 300) << "system " << i;  // well short of the line
      }
      EXPECT_EQ(g_PageLayout.staffEntries[i].words[8], (g_PageLayout.staffEntries[i].words[0] + right) / 2);
    }
  }
}

// Two voices of one staff: a line of quarters above a line of half notes.
TEST_F(CreateScoreTest, TwoVoicesShareAStaff) {
  std::vector<SongNote> notes = Quarters(16, 72);
  for (int i = 0; i < 8; ++i) notes.push_back({1.0f * i, 1.0f * i + 1.0f, 60.0f - (i % 2) * 3});
  std::stable_sort(notes.begin(), notes.end(),
                   [](const SongNote& a, const SongNote& b) { return a.start < b.start; });
  const uint32_t t = AddTranscribedTrack(u"Flute", notes);
  const CreateScoreResult result = Create();
  ASSERT_EQ(result.outcome, CreateScoreOutcome::kCreated) << result.message;
  EXPECT_GE(StaffVoiceCount[t][0], 1);
  const ScoreFileSummary s = Summary();
  EXPECT_EQ(s.staves, 1);
  EXPECT_EQ(s.pages, 1);
  EXPECT_EQ(s.bars, 4);
  EXPECT_EQ(WalkedNotes(), 24);
}

// A piano track of two staves: the right hand's quarters on the upper staff, the left hand's
// half notes on the lower one.
TEST_F(CreateScoreTest, PianoGrandStaff) {
  std::vector<SongNote> notes;
  std::vector<uint8_t> staffOf;
  for (int i = 0; i < 16; ++i) {
    notes.push_back(Quarters(16, 72)[static_cast<size_t>(i)]);
    staffOf.push_back(0);
    if (i % 2 == 0) {
      notes.push_back({0.5f * i, 0.5f * i + 1.0f, 48.0f + (i / 2) % 4});
      staffOf.push_back(1);
    }
  }
  AddTranscribedTrack(u"Acoustic Grand Piano", notes, staffOf, 2);
  const CreateScoreResult result = Create();
  ASSERT_EQ(result.outcome, CreateScoreOutcome::kCreated) << result.message;
  const ScoreFileSummary s = Summary();
  EXPECT_EQ(s.staves, 2);
  EXPECT_EQ(s.pages, 1);
  EXPECT_EQ(s.bars, 4);
}

// The hands on their own staves: with the note lists merged, each staff's walk takes only the notes
// of its staff from list 0.
TEST_F(CreateScoreTest, PianoHandsOnTheirStaves) {
  std::vector<SongNote> notes;
  std::vector<uint8_t> staffOf;
  for (int i = 0; i < 16; ++i) {
    notes.push_back(Quarters(16, 72)[static_cast<size_t>(i)]);
    staffOf.push_back(0);
    if (i % 2 == 0) {
      notes.push_back({0.5f * i, 0.5f * i + 1.0f, 48.0f + (i / 2) % 4});
      staffOf.push_back(1);
    }
  }
  AddTranscribedTrack(u"Acoustic Grand Piano", notes, staffOf, 2);
  ASSERT_EQ(Create().outcome, CreateScoreOutcome::kCreated);
  EXPECT_EQ(WalkedNotesPerStaff(), (std::vector<int>{16, 8}));
}

// Twenty staves need 278.4 mm at 6 mm but fit at 4.5 mm.
TEST_F(CreateScoreTest, TwentyStavesLandInTheSecondAttempt) {
  for (int t = 0; t < 20; ++t)
    AddTranscribedTrack(u"Violin", Quarters(16, 60.0f + static_cast<float>(t % 12)));
  g_TLCurrentTrack = 0;
  const CreateScoreResult result = Create();
  ASSERT_EQ(result.outcome, CreateScoreOutcome::kCreated) << result.message;
  EXPECT_EQ(result.attempt, 1);
  EXPECT_DOUBLE_EQ(result.staffHeight, 4.5);
  EXPECT_EQ(g_ScoreDocument.staffHeight, 45);
  const ScoreFileSummary s = Summary();
  EXPECT_EQ(s.staves, 20);
  EXPECT_EQ(s.pages, 1);
  EXPECT_EQ(s.bars, 4);
  EXPECT_EQ(WalkedNotes(), 20 * 16);
}

// Forty-eight staves do not fit even at 2.53125 mm: the user is told and no score is made.
TEST_F(CreateScoreTest, MusicThatFitsNoAttempt) {
  for (int t = 0; t < 24; ++t) {
    std::vector<SongNote> notes = {{0.0f, 2.0f, 48.0f}};
    std::vector<uint8_t> staves = {1};
    for (const SongNote& n : Quarters(4, 72)) notes.push_back(n), staves.push_back(0);
    AddTranscribedTrack(u"Acoustic Grand Piano", notes, staves, 2);
  }
  const CreateScoreResult result = Create();
  EXPECT_EQ(result.outcome, CreateScoreOutcome::kFitsNothing);
  EXPECT_EQ(g_ScorePageCount, 0);
  const auto alerts = AlertMessages();
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back(), kScoreFitsNothingText);
}

// A track opened from audio holds, under its melody, a weak note that a louder neighbour masks
// (rating 255): the score made from the analysed tracks leaves it out, and the track keeps its
// level filter after it becomes a notation track.
TEST_F(CreateScoreTest, NotesHiddenByTheLevelFilterStayOutOfTheScoreOfAnAudioTrack) {
  std::vector<SongNote> notes = Quarters(16, 72);
  notes.push_back({1.0f, 1.5f, 60.0f});
  const uint32_t t = AddTranscribedTrack(u"Flute", notes);
  TLNoteList& list = g_TLTracks[t].lists[0];
  for (uint32_t i = 0; i < list.count; ++i)
    list.notes[i].level = list.notes[i].parts[0].pitch < 70.0f ? 255 : 0;
  g_TLTracks[t].flags |= kTLTrackFlagSequence;
  g_TLNoteLevelThreshold = 130.0f;
  const CreateScoreResult result = CreateScoreFromAnalysedTracks();
  ASSERT_EQ(result.outcome, CreateScoreOutcome::kCreated) << result.message;
  EXPECT_NE(g_TLTracks[t].flags & kTLTrackFlagFilterOn, 0);
  EXPECT_EQ(g_TLTracks[t].flags & kTLTrackFlagSequence, 0);
  EXPECT_EQ(WalkedNotes(), 16);
}

// A piano that plays one line which one clef holds is written on one staff, as a pianist reads a
// melody, and the line stays whole on it under the treble clef; a track that still has the name
// every new track gets shows its instrument's name; the export makes one part of one staff.
TEST_F(CreateScoreTest, APianoLineThatOneClefHoldsTakesOneStaff) {
  // C4 up to C5, then a leap down a seventh and a dip to G3: the right hand's line all along.
  std::vector<SongNote> notes = Quarters(8, 60);
  for (const float pitch : {64.0f, 60.0f, 55.0f, 59.0f}) {
    const float start = 0.5f * static_cast<float>(notes.size());
    notes.push_back({start, start + 0.5f, pitch});
  }
  const uint32_t t = AddTranscribedTrack(u"Piano", notes);
  TCHAR unnamed[kTLNameUnits] = {};
  Msg_LookupKey("MGS_TLTrack", unnamed, kTLNameUnits);
  std::copy(std::begin(unnamed), std::end(unnamed), g_TLTracks[t].name);
  TLResetScoreBuilder();
  RecalcRhythmFromBarIndex(0, 0x200, 0);
  ASSERT_EQ(Create().outcome, CreateScoreOutcome::kCreated);
  EXPECT_EQ(Summary().staves, 1);
  EXPECT_EQ(WalkedNotesPerStaff(), (std::vector<int>{12}));
  EXPECT_EQ(std::u16string(g_ScoreDocument.staffNames[1]), u"Piano");
  const std::string xml = ExportedMusicXml();
  EXPECT_EQ(Occurrences(xml, "<part id="), 1u);
  EXPECT_EQ(Occurrences(xml, "<staves>"), 0u);
  // The treble clef from the start, and no clef change.
  EXPECT_EQ(Occurrences(xml, "<clef"), 1u) << xml;
  EXPECT_NE(xml.find("<sign>G</sign>"), std::string::npos) << xml;
}

// Staves and clefs of a keyboard's single line: one staff with the clef its range needs when one
// clef holds it (no note below G3, or none above E4), the grand staff only for a wider line.
TEST_F(CreateScoreTest, AKeyboardLineTakesTheStavesAndClefItsRangeNeeds) {
  struct Case {
    const char* what;
    std::vector<float> pitches;  // quarter notes at 120 beats a minute
    int staves;
    const char* sign;  // the first staff's clef
  };
  const std::vector<float> scale = {60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62, 60, 60};
  std::vector<float> low;
  for (const float pitch : scale) low.push_back(pitch - 24.0f);
  std::vector<float> wide;
  for (int i = 0; i < 16; ++i)
    wide.push_back(i % 2 == 0 ? 84.0f - static_cast<float>(i) : 36.0f + static_cast<float>(i));
  for (const Case& c :
       {Case{"C major scale from middle C", scale, 1, "G"}, Case{"the scale two octaves down", low, 1, "F"},
        Case{"a line from C2 to C6", wide, 2, "G"}}) {
    SCOPED_TRACE(c.what);
    ResetScoreDocumentForTests();
    TLResetSongForTests();
    AddTranscribedTrack(u"Acoustic Grand Piano", QuartersOn(c.pitches));
    ASSERT_EQ(Create().outcome, CreateScoreOutcome::kCreated);
    EXPECT_EQ(Summary().staves, c.staves);
    EXPECT_EQ(WalkedNotes(), static_cast<int>(c.pitches.size()));
    const std::string xml = ExportedMusicXml();
    const size_t sign = xml.find("<sign>");
    ASSERT_NE(sign, std::string::npos);
    EXPECT_EQ(xml.substr(sign + 6, 1), c.sign) << xml;
    if (c.staves == 1) {
      EXPECT_EQ(Occurrences(xml, "<clef"), 1u) << xml;
    }
  }
}

// A keyboard line too wide for one staff: a bar of high notes with one low note keeps its clef
// (the low note takes ledger lines; no clef for one note inside the bar), and a passage that
// stays low changes the clef once, where its bar begins.
TEST_F(CreateScoreTest, AClefChangesForAPassageNotInsideABarForOneNote) {
  std::vector<float> pitches;
  for (int bar = 0; bar < 2; ++bar) pitches.insert(pitches.end(), {72, 74, 76, 48});
  for (int bar = 0; bar < 2; ++bar) pitches.insert(pitches.end(), {72, 76, 79, 76});
  for (int bar = 0; bar < 2; ++bar) pitches.insert(pitches.end(), {36, 38, 40, 41});
  AddTranscribedTrack(u"Acoustic Grand Piano", QuartersOn(pitches));
  ASSERT_EQ(Create().outcome, CreateScoreOutcome::kCreated);
  EXPECT_EQ(WalkedNotes(), static_cast<int>(pitches.size()));
  const std::string xml = ExportedMusicXml();
  // The clefs of the staves at the start, then one change, to the bass clef, at a bar line: no
  // note stands between it and the bar line on one side or the other. (A new system repeats the
  // clefs in force; they change nothing.)
  const size_t staves = static_cast<size_t>(Summary().staves);
  std::map<std::string, std::string> inForce;  // the sign of each staff's clef
  std::vector<size_t> changes;
  for (size_t at = xml.find("<clef"); at != std::string::npos; at = xml.find("<clef", at + 1)) {
    const std::string staff = xml.substr(at, xml.find('>', at) - at);
    const size_t sign = xml.find("<sign>", at) + 6;
    const std::string value = xml.substr(sign, xml.find('<', sign) - sign);
    if (inForce.count(staff) != 0 && inForce[staff] != value) changes.push_back(at);
    inForce[staff] = value;
  }
  ASSERT_EQ(inForce.size(), staves) << xml;
  ASSERT_EQ(changes.size(), 1u) << xml;
  const size_t change = changes[0];
  EXPECT_EQ(xml.find("<sign>", change), xml.find("<sign>F</sign>", change)) << xml;
  const size_t measureStart = xml.rfind("<measure ", change);
  const size_t measureEnd = xml.find("</measure>", change);
  const std::string before = xml.substr(measureStart, change - measureStart);
  const std::string after = xml.substr(change, measureEnd - change);
  // The notes of the clef's own staff (a part of two staves numbers its clefs and notes).
  std::string ofStaff = "<note";
  if (staves > 1) ofStaff = "<staff>" + xml.substr(xml.find('"', change) + 1, 1) + "</staff>";
  EXPECT_TRUE(Occurrences(before, ofStaff) == 0 || Occurrences(after, ofStaff) == 0)
      << "a clef inside a bar:\n"
      << before << after;
}

// Notes of the key carry no accidental: a melody in G major and a bass line under it, and the
// key signature of one sharp on both.
TEST_F(CreateScoreTest, NotesOfTheKeyCarryNoAccidental) {
  const std::vector<float> melody = {67, 71, 74, 78, 79, 78, 76, 74, 72, 71, 69, 67, 66, 67, 74, 79};
  AddTranscribedTrack(u"Flute", QuartersOn(melody));
  AddTranscribedTrack(u"Cello", QuartersOn(melody, -24.0f));
  ASSERT_EQ(Create().outcome, CreateScoreOutcome::kCreated);
  const std::string xml = ExportedMusicXml();
  EXPECT_EQ(Occurrences(xml, "<fifths>1</fifths>"), 2u) << xml;
  EXPECT_EQ(Occurrences(xml, "<accidental>"), 0u) << xml;
  EXPECT_EQ(Occurrences(xml, "<alter>1</alter>"), 6u) << xml;  // the F sharps, written without a sign
}

// Create Score straight after a rip: the ripped track still shows its notes as a captured
// sequence, and the command transcribes it first, as the road from analysed audio does, instead
// of refusing; the score carries the key the song's notes give, as that road's does.
TEST_F(CreateScoreTest, CreateScoreAfterARipTranscribesTheRippedTrack) {
  const std::vector<float> melody = {67, 71, 74, 78, 79, 78, 76, 74, 72, 71, 69, 67, 66, 67, 74, 79};
  const uint32_t t = AddTranscribedTrack(u"Flute", QuartersOn(melody));
  TLNoteList& list = g_TLTracks[t].lists[0];
  for (uint32_t i = 0; i < list.count; ++i) list.notes[i].level = 0;  // shown by the level filter of a rip
  g_TLTracks[t].flags |= kTLTrackFlagSequence;
  const CreateScoreResult result = Shell_CreateScore(false);
  ASSERT_EQ(result.outcome, CreateScoreOutcome::kCreated) << result.message;
  for (const std::string& problem : CheckCreatedScore()) ADD_FAILURE() << problem;
  EXPECT_EQ(g_TLTracks[t].flags & kTLTrackFlagSequence, 0);
  EXPECT_TRUE(AlertMessages().empty());
  EXPECT_EQ(WalkedNotes(), 16);
  const std::string xml = ExportedMusicXml();
  EXPECT_EQ(Occurrences(xml, "<fifths>1</fifths>"), 1u) << xml;
  EXPECT_EQ(Occurrences(xml, "<accidental>"), 0u) << xml;
}

// A recording opened with no instrument chosen carries the default instrument ("Piano"): it is
// written for the instrument that fingerprinting recognised in most of its notes, a flute on one
// staff named after it, a guitar's line on one staff however wide; a piano recognised and playing
// one line that one clef holds is on one staff too; an instrument the user gave the track stands.
// A bass line heard with a melody over it, a part no one staff holds, keeps the default piano's
// grand staff whatever instrument its timbre was taken for; a low line with its overtones is no
// such part.
TEST_F(CreateScoreTest, ARecordingIsWrittenForTheInstrumentRecognisedInIt) {
  const std::vector<SongNote> melody = Quarters(8, 72);
  const std::vector<SongNote> wideLine = QuartersOn({45, 52, 57, 64, 69, 76, 69, 64});
  const auto byStart = [](std::vector<SongNote> notes) {
    std::stable_sort(notes.begin(), notes.end(),
                     [](const SongNote& a, const SongNote& b) { return a.start < b.start; });
    return notes;
  };
  // A bass line of half notes under the melody, and a low line whose third harmonic was heard
  // as notes of its own (a twelfth over every other note).
  std::vector<SongNote> twoHands = melody;
  for (int i = 0; i < 4; ++i) twoHands.push_back({1.0f * i, 1.0f * i + 1.0f, i % 2 == 0 ? 47.0f : 53.0f});
  twoHands = byStart(twoHands);
  std::vector<SongNote> overtones = QuartersOn({47, 48, 50, 52, 53, 52, 50, 48});
  for (size_t i = 0; i < 8; i += 2)
    overtones.push_back({overtones[i].start, overtones[i].end, overtones[i].pitch + 19});
  overtones = byStart(overtones);
  struct Case {
    const char16_t* trackInstrument;
    const char16_t* recognised;
    const std::vector<SongNote>* notes;
    int staves;
    const char16_t* staffName;
  };
  for (const Case& c :
       {Case{u"Piano", u"Flute", &melody, 1, u"Flute"}, Case{u"Piano", u"Piano", &melody, 1, u"Piano"},
        Case{u"Violin", u"Flute", &melody, 1, u"Violin"}, Case{u"Piano", u"Guitar", &wideLine, 1, u"Guitar"},
        Case{u"Piano", u"Bassoon", &overtones, 1, u"Bassoon"},
        Case{u"Piano", u"Guitar", &twoHands, 2, u"Piano"},
        Case{u"Piano", u"Flute", &twoHands, 2, u"Piano"}}) {
    SCOPED_TRACE(std::string(c.recognised, c.recognised + std::char_traits<char16_t>::length(c.recognised)) +
                 " over " + std::to_string(c.notes->size()) + " notes");
    ResetScoreDocumentForTests();
    TLResetSongForTests();
    TLInitInstruments(u"/no/instrument/data");
    TLBuildInstrumentStore();
    uint16_t recognised = kTLNoInstrument;
    for (uint16_t id = 0; id < kTLBuiltInInstruments; ++id) {
      const TCHAR* name = TLBuiltInInstrumentName(id);
      if (name != nullptr && std::u16string(name) == c.recognised) recognised = id;
    }
    ASSERT_NE(recognised, kTLNoInstrument);
    const uint32_t t = AddTranscribedTrack(c.trackInstrument, *c.notes);
    TCHAR unnamed[kTLNameUnits] = {};
    Msg_LookupKey("MGS_TLTrack", unnamed, kTLNameUnits);
    std::copy(std::begin(unnamed), std::end(unnamed), g_TLTracks[t].name);
    TLNoteList& list = g_TLTracks[t].lists[0];
    for (uint32_t i = 0; i < list.count; ++i) {
      TLNote& note = list.notes[i];
      note.level = 0;  // shown by the level filter of a recording
      note.parts[0].analysis = melo_test::MakeToneAnalysis(20, note.parts[0].pitch, 1.0, 0.0);
      note.parts[0].analysis->instruments[0].instrumentId = recognised;
    }
    g_TLTracks[t].flags |= kTLTrackFlagSequence;
    ASSERT_EQ(CreateScoreFromAnalysedTracks().outcome, CreateScoreOutcome::kCreated);
    EXPECT_EQ(Summary().staves, c.staves);
    EXPECT_EQ(WalkedNotes(), static_cast<int>(c.notes->size()));
    for (int staff = 1; staff <= c.staves; ++staff)
      EXPECT_EQ(std::u16string(g_ScoreDocument.staffNames[staff]), c.staffName);
    EXPECT_EQ(std::u16string(g_TLTracks[t].instrumentName), c.staffName);
  }
}

TEST_F(CreateScoreTest, Refusals) {
  // A song of captured sequences without a note: nothing to transcribe, and the user reads why.
  const uint32_t empty = TLAddTrack(g_TLTrackCount, 1, 1, 1, 0, 0, -1);
  g_TLTracks[empty].flags |= kTLTrackFlagSequence;
  EXPECT_EQ(Create().outcome, CreateScoreOutcome::kNoNotation);
  const auto alerts = AlertMessages();
  ASSERT_FALSE(alerts.empty());
  TCHAR text[512] = {};
  ASSERT_TRUE(Msg_LookupKey("MGS_TLnonotationfound", text, 512));
  EXPECT_EQ(alerts.back(), std::u16string(text));
  EXPECT_EQ(alerts.back().find(u"MGS_"), std::u16string::npos);
  TLResetSongForTests();
  AddTranscribedTrack(u"Flute", Quarters(8, 72));
  g_TLRecording = 1;
  EXPECT_EQ(Create().outcome, CreateScoreOutcome::kCapturing);
  g_TLRecording = 0;
  g_TLOpeningWave = 1;
  EXPECT_EQ(Create().outcome, CreateScoreOutcome::kOpening);
  g_TLOpeningWave = 0;
  EXPECT_EQ(g_ScorePageCount, 0);
}

// The score opens with one tempo mark, a quarter-note sign and the song's tempo, over the first
// staff's first item, however many pages and staves follow; the export reads it as a metronome mark.
TEST_F(CreateScoreTest, TempoMarkOpensTheScoreOnce) {
  struct Case {
    const char* what;
    int quarters;
    bool piano;
  };
  for (const Case& c :
       {Case{"one page", 32, false}, Case{"several pages", 640, false}, Case{"grand staff", 16, true}}) {
    SCOPED_TRACE(c.what);
    ResetScoreDocumentForTests();
    TLResetSongForTests();
    std::vector<SongNote> notes = Quarters(c.quarters, 72);
    std::vector<uint8_t> staffOf(notes.size(), 0);
    if (c.piano) {
      notes.insert(notes.begin(), SongNote{0.0f, 2.0f, 48.0f});
      staffOf.insert(staffOf.begin(), 1);
    }
    AddTranscribedTrack(c.piano ? u"Acoustic Grand Piano" : u"Flute", notes, staffOf, c.piano ? 2 : 1);
    // A stale tempo: the score is made at the tempo of the track's bars (2 s a 4/4 bar).
    g_TLSongTempo = 90;
    ASSERT_EQ(Create().outcome, CreateScoreOutcome::kCreated);
    EXPECT_EQ(g_ScorePageCount > 1, c.quarters > 100);
    const auto texts = TempoTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].first, 1);
    EXPECT_EQ(texts[0].second, std::u16string(u"\x04 = 120"));
    const std::string xml = ExportedMusicXml();
    EXPECT_EQ(Occurrences(xml, "<metronome"), 1u);
    EXPECT_EQ(Occurrences(xml, "<per-minute>120</per-minute>"), 1u);
  }
}

// The save names come from the song's file, also when a smaller attempt made the score after
// a failed one was discarded; a score that already has pages keeps its names.
TEST_F(CreateScoreTest, SaveNamesFromTheSong) {
  const std::u16string project = u"/music/Evening Take.qtl";
  std::copy(project.begin(), project.end(), g_TLProjectPath);
  for (int t = 0; t < 20; ++t)
    AddTranscribedTrack(u"Violin", Quarters(8, 60.0f + static_cast<float>(t % 12)));
  g_TLCurrentTrack = 0;
  const CreateScoreResult result = Create();
  ASSERT_EQ(result.outcome, CreateScoreOutcome::kCreated);
  EXPECT_EQ(result.attempt, 1);
  for (const auto& name : g_ScoreSaveBaseNames) EXPECT_EQ(std::u16string(name), u"Evening Take");
  const std::u16string other = u"/music/Other.qtl";
  std::fill(std::begin(g_TLProjectPath), std::end(g_TLProjectPath), u'\0');
  std::copy(other.begin(), other.end(), g_TLProjectPath);
  SetScoreBasePathsFromSong();
  for (const auto& name : g_ScoreSaveBaseNames) EXPECT_EQ(std::u16string(name), u"Evening Take");
  DiscardScore(nullptr, true, false);
  for (const auto& name : g_ScoreSaveBaseNames) EXPECT_EQ(std::u16string(name), u"");
}

// A score created from a ripped song is kept on the song's rip: the sidebar offers it from the
// rip's row once the score is saved, a discarded score lets the rip go, and reading the saved
// file again finds the same rip; a score file no rip knows gets a rip of its own.
TEST_F(CreateScoreTest, AScoreCreatedFromARipIsKeptOnTheRip) {
  const std::filesystem::path folder = melo_test::RunFolder("melo-test") / "score rips";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  SetCurrentProjectRip(u"Evening take");  // the song of a finished recording
  ASSERT_EQ(g_TLRipCount, 1);
  const int32_t rip = g_TLRips[0].id;
  AddTranscribedTrack(u"Flute", Quarters(16, 72));
  ASSERT_EQ(Create().outcome, CreateScoreOutcome::kCreated);
  EXPECT_EQ(g_CurrentScoreRipId, rip);

  const std::u16string saved = (folder / "Evening.opt").u16string();
  ASSERT_TRUE(WriteScoreFile(saved.c_str(), false, false, false));
  EXPECT_EQ(std::u16string(g_TLRips[0].scorePath), saved);
  const std::vector<ViewPagesRow> rows = ViewPagesRows(2);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].hasScore);

  ASSERT_TRUE(DiscardScore(nullptr, true, false));
  EXPECT_EQ(g_CurrentScoreRipId, 0);
  ASSERT_TRUE(ReadScoreFile(saved.c_str(), false, false));
  EXPECT_EQ(g_CurrentScoreRipId, rip);
  EXPECT_EQ(g_TLRipCount, 1);

  const std::filesystem::path copy = folder / "Copy.opt";
  std::filesystem::copy_file(folder / "Evening.opt", copy);
  ASSERT_TRUE(ReadScoreFile(copy.u16string().c_str(), false, false));
  ASSERT_EQ(g_TLRipCount, 2);
  EXPECT_NE(g_CurrentScoreRipId, rip);
  // The copy's rip is the current score's, wherever the list's order puts it.
  const TLRip* copied = nullptr;
  for (int32_t i = 0; i < g_TLRipCount; ++i)
    if (g_TLRips[i].id == g_CurrentScoreRipId) copied = &g_TLRips[i];
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(std::u16string(copied->scorePath), copy.u16string());
}

// A created score stands on its page margins from the start: the first edit of each page (which
// measures the page and applies the automatic margins) leaves its staves, offset and size alone,
// and the page data holds that place. Its staff names stand within the left margin, even a long one.
TEST_F(CreateScoreTest, TheFirstEditLeavesACreatedPageWhereItStands) {
  struct Case {
    const char* name;
    const char16_t* instrument;
    int tracks;
    int quarters;
    uint8_t staves;
  };
  const Case cases[] = {
      {"a melody", u"Flute", 1, 32, 1},
      {"a grand staff under a long name", u"Acoustic Grand Piano", 1, 16, 2},
      {"twenty staves over two pages", u"Violin", 20, 120, 1},
  };
  const Hooks hooksBefore = g_Hooks;
  g_Hooks.measureScorePage = MeasureScorePage;
  g_Hooks.isMultiStaffInstrument = [](int row) { return IsMultiStaffInstrument(row, g_StaffRows); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetScoreDocumentForTests();
    TLResetSongForTests();
    for (int t = 0; t < c.tracks; ++t) {
      std::vector<SongNote> notes = Quarters(c.quarters, 72.0f - static_cast<float>(t % 12));
      std::vector<uint8_t> staffOf;
      if (c.staves == 2) {
        for (int i = 0; i < c.quarters; i += 2) notes.push_back({0.5f * i, 0.5f * i + 1.0f, 48.0f});
        std::stable_sort(notes.begin(), notes.end(),
                         [](const SongNote& a, const SongNote& b) { return a.start < b.start; });
        for (const SongNote& n : notes) staffOf.push_back(n.pitch < 60.0f ? 1 : 0);
      }
      AddTranscribedTrack(c.instrument, notes, staffOf, c.staves);
    }
    ASSERT_EQ(Create().outcome, CreateScoreOutcome::kCreated);
    if (c.tracks > 1) {
      ASSERT_GE(g_ScorePageCount, 2);
    }
    for (int page = g_ScorePageCount; page >= 1; --page) {
      SCOPED_TRACE(page);
      GoToScorePage(page, false, false, false);
      const auto place = [] {
        std::vector<int32_t> words = {g_PageLayout.offsetX, g_PageLayout.offsetY, g_PageLayout.pageWidth,
                                      g_PageLayout.pageHeight};
        for (int n = 0; n < g_PageLayout.staffEntryCount; ++n)
          words.insert(words.end(), g_PageLayout.staffEntries[n].words,
                       g_PageLayout.staffEntries[n].words + 4);
        return words;
      };
      const std::vector<int32_t> created = place();
      ASSERT_GT(g_PageLayout.staffEntryCount, 0);
      FinishScoreEdit(false);
      EXPECT_EQ(place(), created);
      // The staves start after their name labels (and the brace of grouped staves), which stand
      // inside the left margin: the page is not moved sideways and keeps about its A4 width (only
      // the final bar line's box may reach a little past the staff end; a label's room is 2 mm
      // and more).
      EXPECT_GE(PageContentBounds(g_PageLayout).left, MmToPixels(kScoreSideMarginMm, kCreateResolution) - 8);
      EXPECT_EQ(g_PageLayout.offsetX, 0);
      EXPECT_GE(g_PageLayout.pageWidth, 2100);
      EXPECT_LT(g_PageLayout.pageWidth, 2100 + 20);
    }
  }
  g_Hooks = hooksBefore;
}

// The progress display starts only for a long build (50 centiseconds gone, at most half of the
// notes placed) and then follows every page; the clock is given, not read.
TEST(CreateScoreProgress, StartsLateAndFollows) {
  struct Case {
    const char* what;
    bool shown;
    int32_t start, now;
    uint64_t position, total;
    bool begin;
    int32_t percent;
  };
  const Case cases[] = {
      {"too early", false, 1000, 1049, 10, 100, false, -1},
      {"late, half placed", false, 1000, 1050, 50, 100, true, 50},
      {"late, more than half placed", false, 1000, 1500, 51, 100, false, -1},
      {"shown follows every page", true, 1000, 1000, 80, 100, false, 80},
      {"no notes", false, 0, 5000, 0, 0, false, -1},
      {"clock wrapped", false, 0x7FFFFFF0, 0x30, 10, 100, true, 10},
      {"sentinels beyond the total", true, 0, 100, 104, 100, false, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool shown = c.shown;
    const ScoreProgressStep step = NextScoreProgress(&shown, c.start, c.now, c.position, c.total);
    EXPECT_EQ(step.begin, c.begin);
    EXPECT_EQ(step.percent, c.percent);
    EXPECT_EQ(shown, c.shown || c.begin);
  }
}

}  // namespace
