// The instrument chooser's model: what it shows by mode, the family and instrument lists in the
// three languages, and what accepting writes for each mode.
#include "dialogs/instrument_chooser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/call_log.h"
#include "dialogs/dialogs_globals.h"
#include "dialogs/instrument_setup_dialog.h"
#include "platform/text/text.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "song/document_record.h"
#include "song/song_globals.h"
#include "song/track_fixture.h"

namespace {

// The helpers write names straight into the track table and the score document, so a test can set
// up a state without going through the code it checks.
class InstrumentChooserTest : public song_test::TrackStoreTest {
 protected:
  static void NameTrack(uint32_t track, const char16_t* name) {
    Str_CopyPadded(g_TLTracks[track].instrumentName, name, kTLNameUnits);
  }
  static std::u16string TrackName(uint32_t track) { return g_TLTracks[track].instrumentName; }
  // The staves as the score reader leaves them: slot 0 is the layout stream, the staves follow.
  static void SetStaves(std::vector<std::u16string> names) {
    // The count includes the layout slot, so three names give a count of 4.
    g_StaffCount = static_cast<int32_t>(names.size()) + 1;
    for (size_t i = 0; i < names.size(); ++i) {
      // Name i goes to slot i + 1, which leaves slot 0 alone: the first name lands in slot 1.
      Str_CopyPadded(g_ScoreDocument.staffNames[i + 1], names[i].c_str(), kStaffNameUnits);
    }
  }
};

// For a staff the row decides: row 1 is the second of three staves and is renamed, while row 3
// lies past the last one and so offers "Staff 4" with Create. The modes for a new track open with
// an empty name. The box shows in the two rows without tracks, and there Cancel reads Back. In the
// row that creates a track beside others the flag is set, yet the hidden box is expected clear.
TEST_F(InstrumentChooserTest, OpensWithTheNameAndButtonsOfItsMode) {
  struct Case {
    const char* what;
    int mode;
    uint32_t tracks;
    int32_t setupRow;
    uint8_t sameInstrument;
    std::u16string name, accept, cancel;
    bool boxShown, boxTicked;
  };
  const std::vector<Case> cases = {
      {"an existing staff", 0, 0, 1, 0, u"Viola", u"Rename", u"Cancel", false, false},
      {"a new staff after three", 0, 0, 3, 0, u"Staff 4", u"Create", u"Cancel", false, false},
      {"the current track", 1, 3, 0, 0, u"Cello", u"Rename", u"Cancel", false, false},
      {"the selected tracks: the first marked one's", 5, 3, 0, 0, u"Oboe", u"Rename", u"Cancel", false,
       false},
      {"recording the first track", 2, 0, 0, 1, u"", u"Record", u"Back", true, true},
      {"creating a track beside others", 3, 3, 0, 1, u"", u"Create", u"Cancel", false, false},
      {"opening into an empty song, box clear", 4, 0, 0, 0, u"", u"Open", u"Back", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rows differ in their track count, and some need an empty song after one with three tracks,
    // so nothing may carry over from the row before.
    melo_test::ResetEngine();
    SetStaves({u"Violin", u"Viola", u"Cello"});
    AddTracks(c.tracks);
    if (c.tracks > 0) {
      NameTrack(0, u"Flute");
      NameTrack(1, u"Oboe");
      NameTrack(2, u"Cello");
      // The current track (2, Cello) is deliberately not the first marked one (1, Oboe), so the
      // two rename modes must give different names.
      g_TLCurrentTrack = 2;
      g_TLTrackMarks[1] = g_TLTrackMarks[2] = 1;
    }
    InstSetupCurrentRow = c.setupRow;
    g_TLSameInstrumentAllTracks = c.sameInstrument;
    // Mode, row and flag are globals that loading reads, so they have to be in place before
    // InstChooser_Load.
    InstDialogMode = c.mode;
    InstrumentChooser dialog;
    InstChooser_Load(&dialog);
    EXPECT_EQ(dialog.name, c.name);
    EXPECT_EQ(dialog.acceptTitle, c.accept);
    EXPECT_EQ(dialog.cancelTitle, c.cancel);
    EXPECT_EQ(dialog.setAsDefaultShown, c.boxShown);
    EXPECT_EQ(dialog.setAsDefault, c.boxTicked);
  }
}

// Every language lists its eight families, each with instruments; a family's list starts where
// the resource's family mark says.
TEST_F(InstrumentChooserTest, ListsTheFamiliesOfEachLanguage) {
  struct Case {
    int language;
    std::u16string firstFamily, brassFirst, firstWoodwind;
  };
  const std::vector<Case> cases = {
      {0, u"Woodwind", u"Horn", u"Piccolo"},
      {1, u"Holzbläser", u"Horn", u"Piccoloflöte"},
      {4, u"Legni", u"Corno", u"Ottavino"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    InstrumentChooser dialog;
    InstChooser_Load(&dialog);
    // The language goes into a global as well as the dialog. From the second row on, the previous
    // row has left family 1 chosen, so the expected family 0 shows that setting a language goes
    // back to the first family.
    InstChooser_SetLanguage(&dialog, c.language);
    EXPECT_EQ(InstrumentNameLanguage, c.language);
    // Asserted rather than expected, because the checks below index into the list.
    ASSERT_EQ(dialog.sectionRows.size(), 8u);
    EXPECT_EQ(dialog.sectionRows[0], c.firstFamily);
    EXPECT_EQ(dialog.selectedSection, 0);
    ASSERT_FALSE(dialog.instrumentRows.empty());
    EXPECT_EQ(dialog.instrumentRows[0], c.firstWoodwind);
    for (int section = 0; section < 8; ++section) {
      InstChooser_SelectSection(&dialog, section);
      EXPECT_FALSE(dialog.instrumentRows.empty()) << "family " << section;
    }
    InstChooser_SelectSection(&dialog, 1);
    EXPECT_EQ(dialog.instrumentRows[0], c.brassFirst);
  }
}

// The family has to live outside the dialog object, since a second, separate model must open on
// it. Row 1 giving Viola also proves that the selection of row 99 left the Strings list in place.
TEST_F(InstrumentChooserTest, KeepsTheFamilyBetweenOpeningsAndPutsAChosenRowInTheName) {
  InstrumentChooser dialog;
  InstChooser_Load(&dialog);
  InstChooser_SelectSection(&dialog, 5);   // Strings
  InstChooser_SelectSection(&dialog, 99);  // no such row: nothing changes
  InstChooser_SelectInstrument(&dialog, 1);
  EXPECT_EQ(dialog.name, u"Viola");
  InstrumentChooser again;
  InstChooser_Load(&again);
  EXPECT_EQ(again.selectedSection, 5);
  EXPECT_EQ(again.instrumentRows, dialog.instrumentRows);
}

// The rows share one pair of tracks without a reset, so each accepted name replaces the one
// before. That gives the empty name its meaning: it must overwrite the 127 letters left by the
// second row.
TEST_F(InstrumentChooserTest, AcceptingTheCurrentTrackCleansTheNameAndSetsTheTrack) {
  AddTracks(2);
  NameTrack(0, u"Flute");
  NameTrack(1, u"Oboe");
  g_TLCurrentTrack = 1;
  // Starts as saved, so that the 0 expected after accepting can only come from the change of name.
  g_TLProjectSaved = 1;
  struct Case {
    const char* what;
    std::u16string typed, expected;
  };
  const std::vector<Case> cases = {
      {"a tab and line breaks go", u"Vio\tla\r\n", u"Viola"},
      {"a long name is cut to 127 units", std::u16string(200, u'x'), std::u16string(127, u'x')},
      {"an empty name is accepted", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set again for every row, because accepting puts the mode back to kInstModeStaff.
    InstDialogMode = kInstModeCurrentTrack;
    InstrumentChooser dialog;
    InstChooser_Load(&dialog);
    dialog.name = c.typed;
    InstChooser_Accept(&dialog);
    EXPECT_EQ(TrackName(1), c.expected);
    // The accepted name goes to three places: the track, the default instrument and
    // ChosenInstrumentName. All of them get the cleaned text, not the typed one.
    EXPECT_EQ(std::u16string(g_TLDefaultInstrument), c.expected);
    EXPECT_EQ(std::u16string(ChosenInstrumentName), c.expected);
    EXPECT_EQ(TrackName(0), u"Flute");
    EXPECT_EQ(InstDialogMode, kInstModeStaff);
    EXPECT_EQ(g_TLProjectSaved, 0);
  }
}

TEST_F(InstrumentChooserTest, AcceptingForTheSelectedTracksNamesEveryMarkedTrack) {
  AddTracks(3);
  for (uint32_t t = 0; t < 3; ++t) NameTrack(t, u"Flute");
  g_TLCurrentTrack = 2;
  // The marks leave a gap at track 1, so naming a whole range or just the current track would fail
  // the checks below.
  g_TLTrackMarks[0] = g_TLTrackMarks[2] = 1;
  InstDialogMode = kInstModeSelectedTracks;
  InstrumentChooser dialog;
  InstChooser_Load(&dialog);
  dialog.name = u"Horn";
  InstChooser_Accept(&dialog);
  EXPECT_EQ(TrackName(0), u"Horn");
  EXPECT_EQ(TrackName(1), u"Flute");
  EXPECT_EQ(TrackName(2), u"Horn");
}

// The first two rows start with the flag opposite to the box, so accepting has to change it. In
// the third row two tracks exist and the box is clear, yet the flag stays 1.
TEST_F(InstrumentChooserTest, AcceptingForANewTrackSetsTheDefaultAndInAnEmptySongTheBox) {
  struct Case {
    const char* what;
    uint32_t tracks;
    bool box;
    uint8_t sameBefore, sameAfter;
  };
  const std::vector<Case> cases = {
      {"empty song, box cleared", 0, false, 1, 0},
      {"empty song, box ticked", 0, true, 0, 1},
      {"tracks present: the box is not read", 2, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    melo_test::ResetEngine();
    AddTracks(c.tracks);
    g_TLSameInstrumentAllTracks = c.sameBefore;
    InstDialogMode = kInstModeRecordTrack;
    InstrumentChooser dialog;
    InstChooser_Load(&dialog);
    dialog.name = u"Trumpet";
    // Must follow the load, which sets the box itself from the flag.
    dialog.setAsDefault = c.box;
    InstChooser_Accept(&dialog);
    EXPECT_EQ(g_TLSameInstrumentAllTracks, c.sameAfter);
    EXPECT_EQ(std::u16string(g_TLDefaultInstrument), u"Trumpet");
    EXPECT_EQ(InstDialogMode, kInstModeStaff);
  }
}

// No row is chosen here: the test relies on the set-up sheet's current row being 0 at the start,
// which is the staff in slot 1.
TEST_F(InstrumentChooserTest, AcceptingForAStaffRenamesItThroughTheSetUpSheet) {
  SetStaves({u"Violin"});
  InstDialogMode = kInstModeStaff;
  InstrumentChooser dialog;
  InstChooser_Load(&dialog);
  dialog.name = u"Viola";
  InstChooser_Accept(&dialog);
  EXPECT_EQ(std::u16string(g_ScoreDocument.staffNames[1]), u"Viola");
  EXPECT_EQ(std::u16string(ChosenInstrumentName), u"Viola");
  EXPECT_EQ(InstDialogMode, kInstModeStaff);
}

// The set-up sheet's New button chooses the row after the last staff: the chooser offers to
// create "Staff 2" and accepting it adds that staff.
TEST_F(InstrumentChooserTest, TheNewStaffRowCreatesTheNextStaff) {
  SetStaves({u"Violin"});
  InstSetupDialogModel sheet;
  // Moves the current row to 1, one past the only staff, and the chooser then reads that row when
  // it loads.
  sheet.NewInstrument();
  InstDialogMode = kInstModeStaff;  // as the sheet's chooser opens it
  InstrumentChooser dialog;
  InstChooser_Load(&dialog);
  EXPECT_EQ(dialog.name, u"Staff 2");
  EXPECT_EQ(dialog.acceptTitle, u"Create");
  // The offered name is accepted untouched, so it becomes the name of the new staff. The count
  // goes from 2 to 3, the layout slot included.
  InstChooser_Accept(&dialog);
  EXPECT_EQ(g_StaffCount, 3);
  EXPECT_EQ(std::u16string(g_ScoreDocument.staffNames[1]), u"Violin");
  EXPECT_EQ(std::u16string(g_ScoreDocument.staffNames[2]), u"Staff 2");
}

}  // namespace
