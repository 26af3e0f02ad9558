// The save panel wrapper's formats, name field and export option buttons, and the format
// pop-up's action.
#include "shell/save_panel_options.h"

#include <algorithm>

#include "editing/time_selection.h"
#include "export/export_globals.h"
#include "export/score_midi_export.h"
#include "platform/messages/message_tables.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_window_state.h"
#include "shell/document_commands.h"
#include "shell/shell_globals.h"
#include "song/song_globals.h"
#include "song/song_state.h"

// Prepares a save panel's formats, suggested name and option buttons, and passes the user's clicks
// on to the global save settings. LoadOptionView makes the command's buttons present but disabled,
// and for tracks records the selection in the flags below. selectFormat then enables and sets them
// for the chosen format, so it has to run after LoadOptionView, and after addFileFilter has
// supplied the formats it indexes. Options reports the buttons to the panel; PressOption takes a
// click back, updates the button's group and runs the action that stores the result.
uint8_t TrackMidiTimeOnlyFlag = 0;
// Worked out once in SetUpTrackOptions; selectFormat only reads it, so a selection changed
// afterwards does not alter which buttons are enabled.
uint8_t TimeSpanLongEnoughFlag = 0;
uint8_t AnyTrackSelectedFlag = 0;
int32_t TrackSelectionKind = 0;

namespace {

// The kinds of the tracks' MIDI file ("TL Save Timing").
constexpr int32_t kScoreTiming = 0;
constexpr int32_t kPerformanceTiming = 1;
constexpr int32_t kPitchBendTiming = 2;
// The waveform view's note mode that shows pitch bends.
constexpr int32_t kPitchBendNoteMode = 8;

bool IsScoreCommand(int command) { return command == kSaveScoreCommand || command == kSaveScoreAsCommand; }
bool IsProjectCommand(int command) {
  return command == kSaveProjectCommand || command == kSaveProjectAsCommand;
}

// The button names of the views, in their order, with the pointer to each button.
struct ButtonName {
  const char* name;
  const char* label;
  const char* group;  // null for a check box
  // A pointer to member, so the one constant table serves any wrapper object through `this->*`.
  QMSavePanelWrapper::Button QMSavePanelWrapper::*button;
};
// The order here is the order in which Options lists the buttons. PressOption sends the group
// "tracks" to trackAndSelection and whatever it has not matched before to timingAndPitch, so a new
// check box needs a branch of its own there.
constexpr ButtonName kButtons[] = {
    {"optimizeForPlayback", "Optimise for playback", nullptr, &QMSavePanelWrapper::optimizeForPlayback_},
    {"createTrackForEachVoice", "Create a track for each voice", nullptr,
     &QMSavePanelWrapper::createTrackForEachVoice_},
    {"currentTrack", "Current track", "tracks", &QMSavePanelWrapper::currentTrack_},
    {"selectedTracks", "Selected tracks", "tracks", &QMSavePanelWrapper::selectedTracks_},
    {"allTracks", "All tracks", "tracks", &QMSavePanelWrapper::allTracks_},
    {"selectedTimeOnly", "Selected time only", nullptr, &QMSavePanelWrapper::selectedTimeOnly_},
    {"performance", "Performance", "timing", &QMSavePanelWrapper::performance_},
    {"score", "Score", "timing", &QMSavePanelWrapper::score_},
    {"ultraSound", "Pitch bends", "timing", &QMSavePanelWrapper::ultraSound_},
};

// Turns one button of a choice on and the others of its trio off.
void Choose(QMSavePanelWrapper::Button& a, QMSavePanelWrapper::Button& b, QMSavePanelWrapper::Button& c,
            int which) {
  // A `which` outside 0..2 would leave all three off, so callers pass a constant or a clamped
  // value.
  a.on = which == 0;
  b.on = which == 1;
  c.on = which == 2;
}

// The leaf name of a UTF-16 name with its extension replaced, as UTF-8; empty for an empty name.
std::string LeafWithExtension(const TCHAR* name, const char16_t* extension) {
  // The empty result is what lets setFileSaveName fall back to its "Untitled" names.
  if (name == nullptr || name[0] == 0) return {};
  TCHAR leaf[kScorePathUnits + 8] = {};
  Str_CopyPadded(leaf, Str_LeafName(name), kScorePathUnits);
  Str_SetExtension(leaf, extension);
  return Str_Utf16ToUtf8(leaf);
}

}  // namespace

bool SongIsOneAudioTrack() {
  if (g_TLTrackCount != 1) return false;
  // The clamp keeps the index inside the track table: a current track of -1 reads record 0.
  const int32_t current = std::clamp<int32_t>(g_TLCurrentTrack, 0, kTLTrackCapacity - 1);
  return (g_TLTracks[current].flags & kTLTrackFlagSequence) != 0;
}

void QMSavePanelWrapper::addFileFilter(const std::string& extension, const char* typeKey) {
  // Both lists grow together, so one index finds a format's extension here and its title in
  // titles_.
  fileTypes_.push_back(extension);
  TCHAR text[256];
  Msg_LookupKey(typeKey, text, 256);
  titles_.push_back(Str_Utf16ToUtf8(text) + " (*." + extension + ")");
}

void QMSavePanelWrapper::setFileSaveName(int command) {
  std::string name;
  if (IsScoreCommand(command)) {
    // The name the score window's title shows: a new score's marker name is never offered.
    name = LeafWithExtension(ScoreDocumentShownName(), u"opt");
  } else if (command == kExportScoreXmlCommand || command == kExportTracksXmlCommand) {
    // The MusicXML file's name: the score's last MusicXML base name, else the score's or the
    // project's name.
    const TCHAR* base = g_ScoreSaveBaseNames[kScoreSaveTypeMusicXml][0] != 0
                            ? g_ScoreSaveBaseNames[kScoreSaveTypeMusicXml]
                        : command == kExportScoreXmlCommand ? ScoreDocumentShownName()
                                                            : g_TLProjectName;
    name = LeafWithExtension(base, u"xml");
  } else if (IsProjectCommand(command)) {
    name = LeafWithExtension(g_TLProjectName, u"qtl");
  }
  // A document that has no name at all yet is offered as "Untitled" in the command's format.
  if (name.empty() && IsScoreCommand(command)) name = "Untitled.opt";
  if (name.empty() && (command == kExportScoreXmlCommand || command == kExportTracksXmlCommand))
    name = "Untitled.xml";
  // With no name found the field keeps what it held, as it does for a command that none of the
  // branches above handles.
  if (!name.empty()) nameField_ = name;
}

void QMSavePanelWrapper::LoadOptionView() {
  // Any other command gets no view: its buttons stay absent, so Options returns an empty list and
  // PressOption ignores every name.
  if (IsScoreCommand(command_)) {
    optionView_ = "GPSaveAsView";
    SetUpScoreOptions();
  } else if (IsProjectCommand(command_)) {
    optionView_ = "TLSaveAsView";
    SetUpTrackOptions();
  }
}

void QMSavePanelWrapper::SetUpScoreOptions() {
  // The values are present, on, enabled. The buttons show the stored settings but cannot be
  // clicked until selectFormat picks "mid".
  optimizeForPlayback_ = {true, g_ScoreMidiSettings.optimise, false};
  createTrackForEachVoice_ = {true, g_ScoreMidiSettings.oneVoicePerTrack, false};
}

void QMSavePanelWrapper::SetUpTrackOptions() {
  // Both ends start at -1, so if the call below leaves them alone the `start >= 0` test fails and
  // the span counts as too short.
  double start = -1;
  double end = -1;
  TrackSelectionKind = GetSelectionTimeSpan(&start, &end);
  const int32_t current = std::clamp<int32_t>(g_TLCurrentTrack, 0, kTLTrackCapacity - 1);
  // The span must be longer than half a frame of the current track. With a frame period of 0.01, a
  // selection from 1.000 to 1.004 gives 0 and one from 1.000 to 1.006 gives 1.
  TimeSpanLongEnoughFlag = start >= 0 && end - start > 0.5 * g_TLTracks[current].framePeriod ? 1 : 0;
  // Limits the scan of the marks to the table's capacity; with no tracks the scan finds nothing
  // and the flag becomes 0.
  const uint32_t count = std::min<uint32_t>(g_TLTrackCount, kTLTrackCapacity);
  AnyTrackSelectedFlag =
      std::any_of(g_TLTrackMarks, g_TLTrackMarks + count, [](uint8_t mark) { return mark != 0; });
  for (Button* button : {&currentTrack_, &selectedTracks_, &allTracks_, &selectedTimeOnly_, &performance_,
                         &score_, &ultraSound_}) {
    *button = {true, false, false};
  }
  // These three defaults last only until the first valid selectFormat, which sets every button of
  // the view again.
  allTracks_.on = true;
  selectedTimeOnly_.on = true;
  performance_.on = true;
}

void QMSavePanelWrapper::selectFormat(int index) {
  // An index without a format changes nothing: name, restriction and buttons stay as they were.
  if (index < 0 || index >= static_cast<int>(fileTypes_.size())) return;
  selectedFormat_ = index;
  const std::string& ext = fileTypes_[static_cast<std::size_t>(index)];
  // Only the text after the last dot is replaced: "My.Song.qtl" becomes "My.Song.mid" when "mid"
  // is chosen, and a name without a dot simply gains the extension.
  const std::size_t dot = nameField_.find_last_of('.');
  nameField_ = (dot == std::string::npos ? nameField_ : nameField_.substr(0, dot)) + "." + ext;
  allowed_ = ext;
  const bool midi = ext == "mid";
  if (IsScoreCommand(command_)) {
    // Only `enabled` changes here, so the ticks survive a switch to another format and back.
    optimizeForPlayback_.enabled = midi;
    createTrackForEachVoice_.enabled = midi;
  }
  if (!IsProjectCommand(command_)) return;
  // Other formats show a fixed state, all tracks with score timing, and nothing can be clicked.
  // The globals are left alone, so the remembered choices are there again when "mid" is chosen.
  if (!midi) {
    selectedTimeOnly_.on = false;
    Choose(currentTrack_, selectedTracks_, allTracks_, 2);
    Choose(performance_, score_, ultraSound_, 1);
    for (Button* button : {&selectedTimeOnly_, &currentTrack_, &selectedTracks_, &allTracks_, &performance_,
                           &score_, &ultraSound_}) {
      button->enabled = false;
    }
    return;
  }
  const bool oneAudioTrack = SongIsOneAudioTrack();
  selectedTimeOnly_.enabled = TimeSpanLongEnoughFlag != 0;
  currentTrack_.enabled = true;
  selectedTracks_.enabled = AnyTrackSelectedFlag != 0;
  allTracks_.enabled = true;
  performance_.enabled = true;
  // A song of one audio track cannot choose score timing; the timing branches below keep to this
  // by falling back to performance.
  score_.enabled = !oneAudioTrack;
  ultraSound_.enabled = true;
  // Needs a marked track, and TimeRangeMode and the track choice both zero or both nonzero: mode 0
  // with choice 0 gives 1, mode 1 with choice 2 gives 1, mode 0 with choice 2 gives 0. It is
  // worked out afresh each time "mid" is chosen, replacing an earlier click.
  TrackMidiTimeOnlyFlag =
      AnyTrackSelectedFlag != 0 && (TimeRangeMode != 0) == (g_TLSaveTrackChoice != 0) ? 1 : 0;
  selectedTimeOnly_.on = TrackMidiTimeOnlyFlag != 0;
  // The remembered choice stays until the user clicks: with no track marked, "selected tracks"
  // shows as all tracks.
  const int32_t shown = AnyTrackSelectedFlag == 0 && g_TLSaveTrackChoice == 1 ? 2 : g_TLSaveTrackChoice;
  // The clamp affects only the display: a stored choice of 5 lights "All tracks" and stays 5.
  Choose(currentTrack_, selectedTracks_, allTracks_, std::clamp<int32_t>(shown, 0, 2));
  // A reference, so unlike the track choice the assignments below change the stored setting
  // without any click.
  int32_t& mode = g_ShellSettings.tlSaveTiming;
  // The pitch bend note mode comes first and overrides whatever timing was stored.
  if (g_WaveviewNoteMode == kPitchBendNoteMode) {
    mode = kPitchBendTiming;
    Choose(performance_, score_, ultraSound_, 2);
  } else if (mode == kPerformanceTiming) {
    Choose(performance_, score_, ultraSound_, 0);
  } else {
    // Reached by every other value, including pitch bends stored earlier when the view is no
    // longer in that note mode. For one audio track a stored 2 becomes 0 here, then 1 just below,
    // with "Performance" lit.
    mode = kScoreTiming;
    if (oneAudioTrack) {
      mode = kPerformanceTiming;
      Choose(performance_, score_, ultraSound_, 0);
    } else {
      Choose(performance_, score_, ultraSound_, 1);
    }
  }
}

void QMSavePanelWrapper::optimizeForPlayback() { SetScoreMidiOptimise(optimizeForPlayback_.on); }

void QMSavePanelWrapper::createTrackForEachVoice() {
  SetScoreMidiOneVoicePerTrack(createTrackForEachVoice_.on);
}

void QMSavePanelWrapper::trackAndSelection() {
  // PressOption leaves one button of the group on, so the order of the tests does not matter; with
  // none on, the stored choice stays.
  if (currentTrack_.on) {
    SetSaveTrackChoice(0);
  } else if (selectedTracks_.on) {
    SetSaveTrackChoice(1);
  } else if (allTracks_.on) {
    SetSaveTrackChoice(2);
  }
}

void QMSavePanelWrapper::selectedTimeOnly() { TrackMidiTimeOnlyFlag = selectedTimeOnly_.on ? 1 : 0; }

void QMSavePanelWrapper::timingAndPitch() {
  if (performance_.on) {
    g_ShellSettings.tlSaveTiming = kPerformanceTiming;
  } else if (score_.on) {
    g_ShellSettings.tlSaveTiming = kScoreTiming;
  } else if (ultraSound_.on) {
    g_ShellSettings.tlSaveTiming = kPitchBendTiming;
  }
}

void QMSavePanelWrapper::PressOption(const std::string& name, bool on) {
  const auto found = std::find_if(std::begin(kButtons), std::end(kButtons),
                                  [&](const ButtonName& button) { return name == button.name; });
  if (found == std::end(kButtons)) return;
  Button& button = this->*(found->button);
  // Stops a click on an absent or disabled button before it can reach a global.
  if (!button.present || !button.enabled) return;
  if (found->group == nullptr) {
    // A check box takes the state it is given. A choice can only be turned on: when `on` is false
    // no button changes, but the action below still runs and stores the one that is lit.
    button.on = on;
  } else if (on) {
    // A choice turns the others of its group off.
    for (const ButtonName& other : kButtons) {
      // The string_view makes this compare the text of the group names, not their addresses.
      if (other.group != nullptr && std::string_view(other.group) == found->group)
        (this->*(other.button)).on = false;
    }
    button.on = true;
  }
  if (name == "optimizeForPlayback") {
    optimizeForPlayback();
  } else if (name == "createTrackForEachVoice") {
    createTrackForEachVoice();
  } else if (name == "selectedTimeOnly") {
    selectedTimeOnly();
  } else if (std::string_view(found->group == nullptr ? "" : found->group) == "tracks") {
    // A null group is replaced by "" because a string_view must not be built from a null pointer.
    trackAndSelection();
  } else {
    timingAndPitch();
  }
}

std::vector<host::ui::PanelOption> QMSavePanelWrapper::Options() const {
  std::vector<host::ui::PanelOption> options;
  for (const ButtonName& name : kButtons) {
    const Button& button = this->*(name.button);
    if (!button.present) continue;
    host::ui::PanelOption option;
    option.name = name.name;
    option.label = name.label;
    option.kind =
        name.group == nullptr ? host::ui::PanelOptionKind::kCheckBox : host::ui::PanelOptionKind::kChoice;
    option.group = name.group == nullptr ? "" : name.group;
    option.on = button.on;
    option.enabled = button.enabled;
    options.push_back(option);
  }
  return options;
}

std::vector<std::string> QMSavePanelWrapper::AllowedExtensions() const {
  // One chosen extension hides the rest; until one is set, every format added is allowed.
  if (!allowed_.empty()) return {allowed_};
  return fileTypes_;
}

void ResetSavePanelOptionsForTests() {
  TrackMidiTimeOnlyFlag = 0;
  TimeSpanLongEnoughFlag = 0;
  AnyTrackSelectedFlag = 0;
  TrackSelectionKind = 0;
}
