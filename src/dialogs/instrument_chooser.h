// The instrument chooser (its model): the modal dialog in which the user picks or types an
// instrument name for a staff of the score, for the current track, for every selected track, or
// before a new track is recorded, created or opened. Names are offered from the instrument-name
// lists of the message tables ("insttypetext" / "instrtext" and their German "D" and Italian "I"
// variants), one family (section) at a time.
//
// Global records (dialogs_globals.h): `InstDialogMode`, `InstrumentNameLanguage`,
// `InstDialogSection`, `ChosenInstrumentName`. Main task only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The chooser's controls as the window shows them.
struct InstrumentChooser {
  std::vector<std::u16string> sectionRows;     // the families of the current language
  std::vector<std::u16string> instrumentRows;  // the first names of the selected family's entries
  int selectedSection = -1;
  int selectedInstrument = -1;
  int language = 0;            // the radio that is on: 0 English, 1 German, 4 Italian
  std::u16string name;         // the name field
  std::u16string acceptTitle;  // texts of the accept and cancel buttons
  std::u16string cancelTitle;
  bool setAsDefaultShown = false;  // the "same instrument for all tracks" box
  bool setAsDefault = false;
};

// The modes of `InstDialogMode`: what the chooser names.
inline constexpr int kInstModeStaff = 0;           // rename a staff, or name a new one
inline constexpr int kInstModeCurrentTrack = 1;    // the current track's instrument
inline constexpr int kInstModeRecordTrack = 2;     // a new track to be recorded
inline constexpr int kInstModeEmptyTrack = 3;      // a new empty track
inline constexpr int kInstModeOpenTrack = 4;       // a new track from an opened file
inline constexpr int kInstModeSelectedTracks = 5;  // every selected track

// Opening: the lists in `InstrumentNameLanguage` with the kept family `InstDialogSection`
// selected, the name and the button titles by `InstDialogMode` (the score's staff names and staff
// count, the song's tracks, `g_TLSameInstrumentAllTracks`).
void InstChooser_Load(InstrumentChooser* dialog);
// A family row chosen: it becomes `InstDialogSection` and its instruments are listed. Rows
// outside the list are ignored.
void InstChooser_SelectSection(InstrumentChooser* dialog, int row);
// An instrument row chosen: its name goes into the name field.
void InstChooser_SelectInstrument(InstrumentChooser* dialog, int row);
// A language radio (0, 1 or 4; any other counts as 0): both lists rebuilt in it, the first family
// selected.
void InstChooser_SetLanguage(InstrumentChooser* dialog, int language);
// Accepting: the name (at most 127 units, characters 31 and below taken out) becomes
// `ChosenInstrumentName` and is applied by mode: mode 0 renames or creates the staff
// (`RenameInstrumentStaff`); modes 1 and 5 store a track undo step, make it the default instrument
// and set the current track's (or every selected track's) instrument; modes 2 to 4 make it the
// default instrument for the track about to be made (and, in an empty song, store the box as
// `g_TLSameInstrumentAllTracks`). The mode then becomes 0. Nothing is refused.
void InstChooser_Accept(InstrumentChooser* dialog);

// Runs the chooser for `InstDialogMode` through the dialog layer; true when it was accepted.
bool OpenInstDialog();
// Runs the chooser in `mode` (`InstDialogMode`): as `OpenInstDialog`.
bool RunInstrumentChooser(int32_t mode);
