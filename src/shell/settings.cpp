// The settings table and its four loaders and savers (settings.h). Each key is one row: its
// section, its owner (the shell or the audio engine), its type, its default and the global it
// fills; the corrections the keys need are applied after the rows are read, in one place per
// loader.
#include "shell/settings.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "audio/audio_globals.h"
#include "audio/recording_devices.h"
#include "dialogs/tuplet_dialog.h"
#include "export/export_globals.h"
#include "platform/drawing/drawing.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/files/preferences.h"
#include "platform/messages/message_tables.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "score/pages/page_items.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "shell/shell_globals.h"
#include "song/app_settings.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/song_state.h"
#include "song/track_types.h"
#include "song/waveview_view_state.h"

ShellSettingsRecord g_ShellSettings;
uint8_t LowCoresWarningFlag = 1;

namespace {

constexpr const TCHAR* kGeneralSection = u"General settings";
constexpr const TCHAR* kGlobalSection = u"Global settings";

enum class Access : uint8_t { ReadWrite, ReadOnly, WriteOnly };

// A text held in a fixed buffer of the engine (terminator included in the capacity).
struct TextBuffer {
  TCHAR* units;
  int capacity;
};

// Where a value lives. Integers kept in a byte (the filters, the metronome state) are read
// through the low byte, as the 8-bit store they are kept in does.
using Target = std::variant<int32_t*, uint8_t*, bool*, std::u16string*, TextBuffer>;

enum class Kind : uint8_t { Int, Bool, Text };

struct SettingRow {
  const TCHAR* name;
  Kind kind;
  int32_t defaultInt;  // for Int and Bool (0 or 1)
  const TCHAR* defaultText;
  Target target;
  Access access = Access::ReadWrite;
};

ShellSettingsRecord& S() { return g_ShellSettings; }

SettingRow Int(const TCHAR* name, int32_t def, Target target, Access access = Access::ReadWrite) {
  return {name, Kind::Int, def, nullptr, target, access};
}
SettingRow Bool(const TCHAR* name, bool def, Target target, Access access = Access::ReadWrite) {
  return {name, Kind::Bool, def ? 1 : 0, nullptr, target, access};
}
SettingRow Text(const TCHAR* name, const TCHAR* def, Target target) {
  return {name, Kind::Text, 0, def, target, Access::ReadWrite};
}

int32_t ReadTarget(const Target& target) {
  if (auto* p = std::get_if<int32_t*>(&target)) return **p;
  if (auto* p = std::get_if<uint8_t*>(&target)) return **p;
  if (auto* p = std::get_if<bool*>(&target)) return **p ? 1 : 0;
  return 0;
}

void WriteTarget(const Target& target, int32_t value) {
  if (auto* p = std::get_if<int32_t*>(&target)) **p = value;
  if (auto* p = std::get_if<uint8_t*>(&target)) **p = static_cast<uint8_t>(value);
  if (auto* p = std::get_if<bool*>(&target)) **p = value != 0;
}

std::u16string ReadTextTarget(const Target& target) {
  if (auto* p = std::get_if<std::u16string*>(&target)) return **p;
  if (auto* p = std::get_if<TextBuffer>(&target)) return p->units;
  return {};
}

void WriteTextTarget(const Target& target, const TCHAR* text) {
  if (auto* p = std::get_if<std::u16string*>(&target)) **p = text;
  if (auto* p = std::get_if<TextBuffer>(&target)) Str_CopyPadded(p->units, text, p->capacity);
}

// "General settings", the shell's keys.
std::vector<SettingRow> GeneralShellRows() {
  return {
      Int(u"Output Drag Mode", 1, &g_TLPreferences.outputDragMode),
      Bool(u"Quick Prefs", false, &g_TLPreferences.quickPrefs, Access::ReadOnly),
      Bool(u"Splash screen", true, &S().splashScreen),
      Bool(u"Playback Ignores repeats", false, &g_ScoreMidiSettings.ignoreRepeats),
      Bool(u"Playback systems", true, &S().playbackSystems),
      // The numeric keypad is the default only when the external notation application is found.
      Bool(u"Use Glyphanote Keypad", !g_Velmorin.found, &S().useGlyphanoteKeypad),
      Bool(u"Automatic page margins", true, &S().automaticPageMargins),
      Int(u"Auto save period", 5, &g_TLPreferences.autoSavePeriodMinutes),
  };
}

// "Global settings", the shell's keys, in the order read (the recent files and the product run
// are handled apart).
std::vector<SettingRow> GlobalShellRows() {
  ShellSettingsRecord& s = S();
  return {
      Int(u"Detail width", 200, &s.detailWidth),
      Int(u"Detail height", 300, &s.detailHeight),
      Int(u"Rhythm errors width", 200, &s.rhythmErrorsWidth),
      Int(u"Rhythm errors height", 300, &s.rhythmErrorsHeight),
      Bool(u"Show bad timing", false, &s.showBadTiming),
      Bool(u"Show attachment", true, &s.showAttachment),
      Bool(u"Show voice numbers", true, &s.showVoiceNumbers),
      Bool(u"Shade unhighlighted music", false, &s.shadeUnhighlightedMusic),
      Bool(u"Translucent Windows", true, &s.translucentWindows),
      Int(u"Open Filter", 0, &s.openFilter),
      Int(u"Save Filter", 0, &s.saveFilter),
      Text(u"Open Directory", u"", &s.openDirectory),
      Text(u"Save Directory", u"", &s.saveDirectory),
      Text(u"Web Browser File", u"", &s.webBrowserFile),
      Bool(u"View toolbar", true, &s.viewToolbar),
      Int(u"Scanning preview area left", -1, &s.scanPreviewLeft),
      Int(u"Scanning preview area right", -1, &s.scanPreviewRight),
      Int(u"Scanning preview area top", -1, &s.scanPreviewTop),
      Int(u"Scanning preview area bottom", -1, &s.scanPreviewBottom),
      Int(u"Preview resolution", 50, &s.previewResolution),
      Bool(u"View palette", true, &s.viewPalette),
      Bool(u"View full detail", true, &s.viewFullDetail),
      Bool(u"View rhythm errors", true, &s.viewRhythmErrors),
      Int(u"Detail x-offset", -16, &s.detailXOffset),
      Int(u"Detail y-offset", 0, &s.detailYOffset),
      Int(u"Palette x-offset", -16, &s.paletteXOffset),
      Int(u"Palette y-offset", -16, &s.paletteYOffset),
      Int(u"Rhythm errors x-offset", 16, &s.rhythmErrorsXOffset),
      Int(u"Rhythm errors y-offset", -16, &s.rhythmErrorsYOffset),
      Int(u"Detail anchor", 1, &s.detailAnchor),
      Int(u"Palette anchor", 3, &s.paletteAnchor),
      Int(u"Rhythm errors anchor", 2, &s.rhythmErrorsAnchor),
      Int(u"Scan resolution", 300, &s.scanResolution),
      Bool(u"Show PBWarning dialog", true, &s.showPBWarning),
      Bool(u"Show ScanTips dialog", true, &s.showScanTips),
      Bool(u"Optimise MIDI for playback", true, &g_ScoreMidiSettings.optimise),
      Bool(u"One voice per MIDI track", false, &g_ScoreMidiSettings.oneVoicePerTrack),
      Bool(u"Show BTWarning dialog", true, &s.showBTWarning),
      Bool(u"Show AccuracyWarning dialog", true, &s.showAccuracyWarning),
      Bool(u"Show HandwrittenWarning dialog", true, &s.showHandwrittenWarning),
      Bool(u"Show DottedStavesWarning dialog", true, &s.showDottedStavesWarning),
      Bool(u"Show BadStavesWarning dialog", true, &s.showBadStavesWarning),
      Bool(u"Bracket tuplets", true, &s.bracketTuplets),
      Bool(u"Install for MacOS9", true, &s.installForMacOS9),
      Bool(u"Show TWAIN Warning Dialog", true, &s.showTwainWarning),
      Bool(u"Show Tiger Scan Warning dialog", true, &s.showTigerScanWarning),
      Bool(u"Scan in grey shades", true, &s.scanInGreyShades, Access::WriteOnly),
      Bool(u"Show Scanned Page Warning dialog", false, &s.showScannedPageWarning, Access::WriteOnly),
  };
}

// "General settings", the audio engine's keys.
std::vector<SettingRow> GeneralAudioRows() {
  ShellSettingsRecord& s = S();
  return {
      Int(u"TL MIDI driver latency", 2000, &s.midiDriverLatencyMs, Access::ReadOnly),
      Int(u"TL VST plugin latency", 2000, &s.vstPluginLatencyMs),
      Bool(u"TL VST Rhythm Analysis", false, &s.vstRhythmAnalysis),
      Bool(u"TL Draw smooth lines", true, &s.drawSmoothLines),
      Bool(u"TL Draw transparencies", true, &g_Gdi.drawTransparencies),
      Bool(u"TL Draw gradients", true, &s.drawGradients),
      Int(u"TL Recording Device", 0, &g_TLRecordingDevices.audioIndex),
      Int(u"TL MIDI Recording Device", 0, &g_TLRecordingDevices.midiIndex),
      Bool(u"TL Use MIDI Recording Device", false, &g_TLRecordingDevices.useMidi),
      Int(u"TL Metronome state", 1, &g_TLMetronomeState),
      Int(u"TL Metronome tempo", 120, &g_TLMetronomeTempo),
      Int(u"TL Timesig Top", 4, &s.timesigTop),
      Int(u"TL Timesig Bottom", 4, &s.timesigBottom),
      Int(u"TL Timesig Type", 0, &s.timesigType),
      Text(u"TL Output Audio Device", u"", &s.outputAudioDevice),
  };
}

// "Global settings", the audio engine's keys, in the order written.
std::vector<SettingRow> GlobalAudioRows() {
  ShellSettingsRecord& s = S();
  // The reduce-threads default follows the machine: 6 or more physical cores with at least twice
  // as many logical ones.
  const bool manyCores = g_SysPhysicalCores >= 6 && g_SysLogicalCores >= 2 * g_SysPhysicalCores;
  return {
      Int(u"TL Playback Mode", 1, &g_WaveviewPlaybackMode, Access::WriteOnly),
      Int(u"TL Note Mode", 4, &g_WaveviewNoteMode),
      Int(u"TL Scale Mode", 32, &g_WaveviewScaleMode),
      Int(u"TL Note Scale Mode", 32, &s.noteScaleMode),
      Int(u"TL Meter width", 400, &s.meterWidth),
      Int(u"TL Meter height", 256, &s.meterHeight),
      Int(u"TL Meter x-offset", 200, &s.meterXOffset),
      Int(u"TL Meter y-offset", -78, &s.meterYOffset),
      Int(u"TL Meter anchor", 2, &s.meterAnchor),
      Text(u"TL Default Instrument", u"Piano", TextBuffer{g_TLDefaultInstrument, kTLNameUnits}),
      Bool(u"Show TLSpeedWarning dialog", true, &s.showSpeedWarning),
      Bool(u"TL Boost speed", false, &s.boostSpeed),
      Int(u"TL Input wave quality", 1, &s.inputWaveQuality),
      Bool(u"TL Display Meter Window", true, &g_TLPreferences.displayMeterWindow),
      Int(u"TL Save Filter", 0, &s.tlSaveFilter),
      Text(u"TL Save Directory", u"", &s.tlSaveDirectory),
      Int(u"TL Save Timing", 0, &s.tlSaveTiming),
      Bool(u"TL MIDI Driver Active", false, &MidiDriverActiveFlag, Access::WriteOnly),
      Bool(u"TL MIDI Driver Disabled", false, &MidiDriverDisabledFlag),
      Bool(u"TL Application Active", true, &ApplicationModeFlag, Access::WriteOnly),
      Bool(u"TL Same Instrument All Tracks", false, &g_TLSameInstrumentAllTracks),
      Int(u"FD Zuriva Max Notes Choice", RipMaxNotesChoice, &RipMaxNotesChoice),
      Bool(u"FD Zuriva Downmix to Mono", RipDownmixToMono != 0, &RipDownmixToMono),
      Bool(u"FD Zuriva Reduce Threads", manyCores, &g_TLReduceThreads),
      Bool(u"Show TLLowCoresWarning dialog", true, &LowCoresWarningFlag),
  };
}

// Integers kept in a byte keep their low byte.
bool IsByteRow(const SettingRow& row) {
  const std::u16string_view name = row.name;
  return name == u"Open Filter" || name == u"Save Filter" || name == u"TL Save Filter" ||
         name == u"TL Save Timing" || name == u"TL Timesig Type";
}

void LoadRows(std::span<const SettingRow> rows) {
  for (const SettingRow& row : rows) {
    if (row.access == Access::WriteOnly) continue;
    switch (row.kind) {
      case Kind::Int: {
        int32_t value = Reg_GetInt(1, row.name, row.defaultInt, 1);
        if (IsByteRow(row)) value = static_cast<uint8_t>(value);
        WriteTarget(row.target, value);
        break;
      }
      case Kind::Bool:
        WriteTarget(row.target, Reg_GetBool(1, row.name, row.defaultInt != 0, 1) ? 1 : 0);
        break;
      case Kind::Text:
        WriteTextTarget(row.target, Reg_GetString(1, row.name, row.defaultText, 1));
        break;
    }
  }
}

int SaveRows(std::span<const SettingRow> rows) {
  int failures = 0;
  for (const SettingRow& row : rows) {
    if (row.access == Access::ReadOnly) continue;
    bool written = true;
    switch (row.kind) {
      case Kind::Int:
        written = Reg_SetInt(1, row.name, ReadTarget(row.target), 1);
        break;
      case Kind::Bool:
        written = Reg_SetBool(1, row.name, ReadTarget(row.target) != 0, 1);
        break;
      case Kind::Text:
        written = Reg_SetString(1, row.name, ReadTextTarget(row.target).c_str(), 1);
        break;
    }
    if (!written) ++failures;
  }
  return failures;
}

// Opens the section, writes its rows and closes it; the number of keys not written.
int SaveSection(const TCHAR* section, std::span<const SettingRow> rows) {
  Reg_OpenSection(section, 1);
  const int failures = SaveRows(rows);
  Reg_OpenSection(nullptr, 1);
  return failures;
}

// The current track's record (a current index outside the table counts as track 0).
TLTrack& CurrentTrackRecord() {
  const int32_t current = g_TLCurrentTrack;
  const bool inTable = current >= 0 && static_cast<uint32_t>(current) < TLMaxTracks();
  return g_TLTracks[inTable ? current : 0];
}

// The recent files (the song's list, newest first): the count, then "Recent file 0" onwards. A
// stored count above the list's five entries loads the first five; the count written is that of
// the entries the list holds, up to the first empty one.
int RecentFileCount() {
  int count = 0;
  while (count < kTLRecentFiles && g_TLRecentFiles[count][0] != 0) ++count;
  return count;
}

std::u16string RecentFileKey(int index) { return u"Recent file " + Str_Utf8ToUtf16(std::to_string(index)); }

// The default folder of the panels: the Documents folder's sub-folder named by
// "MGS_myrecordedmusic", made when it is missing (the Documents folder too). Empty when the
// system names no Documents folder.
std::u16string RecordedMusicFolder() {
  TCHAR documents[kFolderPathUnits] = {};
  if (!File_GetSystemFolder(documents, SystemFolderKind::kDocuments, SystemFolderDomain::kUser)) return {};
  constexpr int kNameUnits = 256;
  TCHAR name[kNameUnits];
  Msg_LookupKey("MGS_myrecordedmusic", name, kNameUnits);
  const std::u16string folder = std::u16string(documents) + u"/" + name;
  if (!File_Exists(folder.c_str())) {
    if (!File_Exists(documents)) File_CreateFolder(documents);
    File_CreateFolder(folder.c_str());
  }
  return folder;
}

}  // namespace

void LoadGeneralSettings() {
  Vel_FindApplication();  // the keypad's default follows it
  Reg_OpenSection(kGeneralSection, 1);
  LoadRows(GeneralShellRows());
  ShellSettingsRecord& s = S();
  if (g_TLPreferences.autoSavePeriodMinutes <= 0) {
    TLPreferenceSettings preferences = g_TLPreferences;
    preferences.autoSavePeriodMinutes = 5;
    SetPreferences(preferences);
  }
  SetAutomaticPageMargins(s.automaticPageMargins);
  Reg_OpenSection(nullptr, 1);
}

void TLLoadGeneralSettings() {
  Reg_OpenSection(kGeneralSection, 1);
  LoadRows(GeneralAudioRows());
  ShellSettingsRecord& s = S();
  s.drawGradients = false;  // gradients are never drawn
  if (static_cast<uint32_t>(g_TLMetronomeTempo) < 30) SetMetronomeTempo(120);
  // The current track's time signature (16-bit; 0 becomes 4) and its kind; at quit the current
  // track's signature then is written back.
  s.timesigTop = static_cast<uint16_t>(s.timesigTop);
  s.timesigBottom = static_cast<uint16_t>(s.timesigBottom);
  if (s.timesigTop == 0) s.timesigTop = 4;
  if (s.timesigBottom == 0) s.timesigBottom = 4;
  TLSetDefaultTrackTimeSignature(static_cast<uint16_t>(s.timesigTop), static_cast<uint16_t>(s.timesigBottom));
  CurrentTrackRecord().timeSigType = static_cast<uint8_t>(s.timesigType);
  Reg_OpenSection(nullptr, 1);
}

void LoadGlobalSettings() {
  Reg_OpenSection(kGlobalSection, 1);
  const std::vector<SettingRow> rows = GlobalShellRows();
  LoadRows(rows);
  ShellSettingsRecord& s = S();
  // An empty panel folder sends both panels to the default folder; without a Documents folder
  // both stay as stored.
  if (s.openDirectory.empty() || s.saveDirectory.empty()) {
    const std::u16string folder = RecordedMusicFolder();
    if (!folder.empty()) s.openDirectory = s.saveDirectory = folder;
  }
  SetTabRhythmHidden(!Reg_GetBool(1, u"Print guitar tab rhythm", true, 1));
  s.viewFullDetail = false;
  s.viewRhythmErrors = false;
  s.bracketTupletsCopy = s.bracketTuplets;
  SetTupletBracketFlag(s.bracketTuplets);
  s.scanInGreyShades = true;
  s.showScannedPageWarning = false;
  // A recent file that is gone (deleted or moved since) is left out; the others close up.
  const int32_t recentCount = Reg_GetInt(1, u"Number of recent files", 0, 1);
  int kept = 0;
  for (int i = 0; i < std::min<int32_t>(recentCount, kTLRecentFiles); ++i) {
    const TCHAR* path = Reg_GetString(1, RecentFileKey(i).c_str(), u"", 1);
    if (path[0] != 0 && File_Exists(path)) Str_CopyPadded(g_TLRecentFiles[kept++], path, kTLRecentFileUnits);
  }
  for (int i = kept; i < kTLRecentFiles; ++i) Str_CopyPadded(g_TLRecentFiles[i], u"", kTLRecentFileUnits);
  s.productRun = Reg_GetInt(1, u"Product run", 0, 1) + 1;
  Reg_OpenSection(nullptr, 1);
}

void TLLoadGlobalSettings() {
  Reg_OpenSection(kGlobalSection, 1);
  LoadRows(GlobalAudioRows());
  ShellSettingsRecord& s = S();
  if (s.tlSaveDirectory.empty()) s.tlSaveDirectory = RecordedMusicFolder();
  SetWaveviewPlaybackMode(1);
  if (g_WaveviewNoteMode < 0 || g_WaveviewNoteMode > 8) SetWaveviewNoteMode(4);
  if (static_cast<uint32_t>(g_WaveviewScaleMode) > 32) SetWaveviewScaleMode(16);
  if (MidiDriverDisabledFlag != 0) {
    SetMidiDriverMode(0);
    MidiDriverActiveFlag = 0;
  }
  if (PluginModeFlag != 0) MidiDriverActiveFlag = 1;
  Reg_OpenSection(nullptr, 1);
}

int SaveGlobalSettings() {
  Reg_OpenSection(kGlobalSection, 1);
  const ShellSettingsRecord& s = S();
  int failures = SaveRows(GlobalShellRows());
  if (!Reg_SetBool(1, u"Print guitar tab rhythm", g_TabRhythmHidden == 0, 1)) ++failures;
  const int recentCount = RecentFileCount();
  if (!Reg_SetInt(1, u"Number of recent files", recentCount, 1)) ++failures;
  for (int i = 0; i < recentCount; ++i) {
    if (!Reg_SetString(1, RecentFileKey(i).c_str(), g_TLRecentFiles[i], 1)) ++failures;
  }
  if (!Reg_SetInt(1, u"Product run", s.productRun, 1)) ++failures;
  Reg_OpenSection(nullptr, 1);
  return failures;
}

int SaveGeneralSettings() { return SaveSection(kGeneralSection, GeneralShellRows()); }

int TLSaveGlobalSettings() { return SaveSection(kGlobalSection, GlobalAudioRows()); }

int TLSaveGeneralSettings() {
  // The time signature as the current track has it now, not as it was loaded.
  const TLTrack& track = CurrentTrackRecord();
  ShellSettingsRecord& s = S();
  s.timesigTop = track.timeSigNumerator;
  s.timesigBottom = track.timeSigDenominator;
  s.timesigType = track.timeSigType;
  return SaveSection(kGeneralSection, GeneralAudioRows());
}

void Shell_LoadSettings() {
  Reg_AddSiblingSuite();
  Sys_GetProcessorInfo();  // the reduce-threads default follows the core counts
  LoadGeneralSettings();
  TLLoadGeneralSettings();
  LoadGlobalSettings();
  TLLoadGlobalSettings();
}

int Shell_SaveSettings() {
  int failures = SaveGlobalSettings();
  failures += SaveGeneralSettings();
  failures += TLSaveGlobalSettings();
  failures += TLSaveGeneralSettings();
  if (failures > 0) {
    Msg_ReportText(0, u"The settings could not be saved; the settings saved before are kept.");
  }
  return failures;
}

void ResetShellSettings() {
  g_ShellSettings = ShellSettingsRecord{};
  LowCoresWarningFlag = 1;
}

void SetBracketTupletsSetting(bool bracket) {
  g_ShellSettings.bracketTuplets = bracket;
  g_ShellSettings.bracketTupletsCopy = bracket;
}
