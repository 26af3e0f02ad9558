// The record of the settings that no engine global holds yet (settings.h reads and writes it);
// the one instance, `g_ShellSettings`, is declared in shell_globals.h. The preferences window's
// settings are the song's `g_TLPreferences` (song/app_settings.h) and the recording-device table
// (audio/recording_devices.h).
#pragma once

#include <cstdint>
#include <string>

// The settings that no engine global holds yet, with their start values (the defaults).
struct ShellSettingsRecord {
  // "General settings", shell keys
  bool splashScreen = true;
  bool playbackSystems = true;
  bool useGlyphanoteKeypad = true;
  bool automaticPageMargins = true;
  // "Global settings", shell keys
  int32_t detailWidth = 200, detailHeight = 300;
  int32_t rhythmErrorsWidth = 200, rhythmErrorsHeight = 300;
  bool showBadTiming = false;
  bool showAttachment = true;
  bool showVoiceNumbers = true;
  bool shadeUnhighlightedMusic = false;
  bool translucentWindows = true;
  int32_t openFilter = 0, saveFilter = 0;  // kept in a byte
  std::u16string openDirectory, saveDirectory;
  std::u16string webBrowserFile;
  bool viewToolbar = true;
  int32_t scanPreviewLeft = -1, scanPreviewRight = -1, scanPreviewTop = -1, scanPreviewBottom = -1;
  int32_t previewResolution = 50;
  bool viewPalette = true;
  bool viewFullDetail = false;    // the detail window always starts hidden
  bool viewRhythmErrors = false;  // the rhythm-errors window always starts hidden
  int32_t detailXOffset = -16, detailYOffset = 0;
  int32_t paletteXOffset = -16, paletteYOffset = -16;
  int32_t rhythmErrorsXOffset = 16, rhythmErrorsYOffset = -16;
  int32_t detailAnchor = 1, paletteAnchor = 3, rhythmErrorsAnchor = 2;
  int32_t scanResolution = 300;
  bool showPBWarning = true;
  bool showScanTips = true;
  bool showBTWarning = true;
  bool showAccuracyWarning = true;
  bool showHandwrittenWarning = true;
  bool showDottedStavesWarning = true;
  bool showBadStavesWarning = true;
  bool bracketTuplets = true;
  bool bracketTupletsCopy = true;
  bool installForMacOS9 = true;
  bool showTwainWarning = true;
  bool showTigerScanWarning = true;
  int32_t productRun = 0;  // the stored count plus one after the load
  bool scanInGreyShades = true;
  bool showScannedPageWarning = false;
  // "General settings", audio engine keys
  int32_t midiDriverLatencyMs = 2000;
  int32_t vstPluginLatencyMs = 2000;
  bool vstRhythmAnalysis = false;
  bool drawSmoothLines = true;
  bool drawGradients = false;                 // cleared at every load
  int32_t timesigTop = 4, timesigBottom = 4;  // also set on the current track at load
  int32_t timesigType = 0;                    // kept in a byte
  std::u16string outputAudioDevice;
  // "Global settings", audio engine keys
  int32_t noteScaleMode = 32;
  int32_t meterWidth = 400, meterHeight = 256;
  int32_t meterXOffset = 200, meterYOffset = -78, meterAnchor = 2;
  bool showSpeedWarning = true;
  bool boostSpeed = false;
  int32_t inputWaveQuality = 1;
  int32_t tlSaveFilter = 0;  // kept in a byte
  std::u16string tlSaveDirectory;
  int32_t tlSaveTiming = 0;  // kept in a byte
};
