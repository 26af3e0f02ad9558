// The save panel's wrapper (`QMSavePanelWrapper`) and its export options: the formats it offers,
// its name field, and the option buttons of the accessory views "GPSaveAsView" (the score's MIDI
// file: optimise for playback, one track per voice) and "TLSaveAsView" (the tracks' MIDI file:
// which tracks, only the selected time, and the kind of file: performance, score or pitch bends).
// The format pop-up's action (`selectFormat`) renames the file, restricts the panel to the chosen
// format and enables and sets the buttons for it; each button's action copies it into its global.
//
// Global records (save_panel_options.cpp): `TrackMidiTimeOnlyFlag`, `TimeSpanLongEnoughFlag`,
// `AnyTrackSelectedFlag`, `TrackSelectionKind`. The options kept in the settings are
// `g_ScoreMidiSettings.optimise` and `.oneVoicePerTrack` (export/export_globals.h), the track
// choice `g_TLSaveTrackChoice` (0 current, 1 selected, 2 all tracks) and "TL Save Timing"
// (`g_ShellSettings.tlSaveTiming`: 0 score, 1 performance, 2 pitch bends). Main task only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/file_panels.h"
#include "shell/shell_globals.h"

// True when the song is one audio track: exactly one track, its flag byte's bit 7 set.
bool SongIsOneAudioTrack();

class QMSavePanelWrapper final : public host::ui::FilePanelClient {
 public:
  // One option button: whether the view has it, its state and whether it can be clicked.
  struct Button {
    bool present = false;
    bool on = false;
    bool enabled = false;
  };

  explicit QMSavePanelWrapper(int command) : command_(command) {}

  // Appends a format: its extension and its pop-up title (the key's text and " (*.ext)").
  void addFileFilter(const std::string& extension, const char* typeKey);
  // The suggested name for the command (leaf of the document's name with the command's extension).
  void setFileSaveName(int command);
  // Builds the option view of the command ("GPSaveAsView" or "TLSaveAsView") and its buttons.
  void LoadOptionView();
  // The "Format:" pop-up's action.
  void selectFormat(int index);

  // The five button actions: each copies its buttons into its global.
  void optimizeForPlayback();
  void createTrackForEachVoice();
  void trackAndSelection();
  void selectedTimeOnly();
  void timingAndPitch();

  const std::vector<std::string>& fileTypes() const { return fileTypes_; }
  const std::vector<std::string>& titles() const { return titles_; }
  int selectedFormat() const { return selectedFormat_; }
  const std::string& optionView() const { return optionView_; }
  // The panel restricted to one extension (empty: to every format offered).
  void setAllowedExtension(const std::string& extension) { allowed_ = extension; }

  // host::ui::FilePanelClient
  void SelectFormat(int index) override { selectFormat(index); }
  void PressOption(const std::string& name, bool on) override;
  std::vector<host::ui::PanelOption> Options() const override;
  std::string NameField() const override { return nameField_; }
  std::vector<std::string> AllowedExtensions() const override;

  Button optimizeForPlayback_, createTrackForEachVoice_;
  Button currentTrack_, selectedTracks_, allTracks_, selectedTimeOnly_;
  Button performance_, score_, ultraSound_;

 private:
  void SetUpScoreOptions();
  void SetUpTrackOptions();

  int command_;
  std::vector<std::string> fileTypes_;
  std::vector<std::string> titles_;
  std::string nameField_;
  std::string allowed_;
  std::string optionView_;
  int selectedFormat_ = 0;
};

void ResetSavePanelOptionsForTests();
