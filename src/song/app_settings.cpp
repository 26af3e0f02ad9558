// The application settings record that the engine reads (app_settings.h), with its start values.
#include "song/app_settings.h"

#include "song/song_globals.h"

uint8_t g_TLMidiDriverMode = 0;
uint8_t PluginModeFlag = 0;
uint8_t g_TLClearSongPending = 0;
uint8_t g_TLSameInstrumentAllTracks = 1;
int32_t g_TLSaveTrackChoice = 0;
TLPreferenceSettings g_TLPreferences;

void TLResetAppSettingsForTests() {
  g_TLMidiDriverMode = 0;
  PluginModeFlag = 0;
  g_TLClearSongPending = 0;
  g_TLSameInstrumentAllTracks = 1;
  g_TLSaveTrackChoice = 0;
  g_TLPreferences = TLPreferenceSettings{};
}
