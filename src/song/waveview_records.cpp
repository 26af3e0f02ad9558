// The waveview records that the song and the code shared with the ripping worker read and write
// (the zoom, the scrolls, the display modes and the pointer state of the track editor). Built into
// both programs; the worker has no waveform window, so nothing else of the view is in its build.
#include "song/waveview_records.h"

#include "song/song_globals.h"
#include "song/track_editing.h"

int32_t g_WaveviewPointerNote = -1;
int32_t g_WaveviewSecondNote = -1;
uint8_t TimeRangeMode = 0;
uint8_t g_TimeSelectionShown = 0;
int32_t g_WaveviewDragInProgress = 0;
float g_WaveviewZoom = 4.0f;
float g_WaveviewTimeScroll = 0.0f;
int32_t g_WaveviewFreqScroll = 0;
int32_t g_WaveviewFreqScrollRange = 2480;
int32_t g_WaveviewPlaybackMode = 1;
int32_t g_WaveviewScaleMode = kScaleModeLog;
int32_t g_WaveviewNoteMode = kNoteModeNotes;
uint8_t LevelFilterShown = 0;

void Waveview_ResetSharedRecords() {
  g_WaveviewPointerNote = -1;
  g_WaveviewSecondNote = -1;
  TimeRangeMode = 0;
  g_TimeSelectionShown = 0;
  g_WaveviewDragInProgress = 0;
  g_WaveviewZoom = 4.0f;
  g_WaveviewTimeScroll = 0.0f;
  g_WaveviewFreqScroll = 0;
  g_WaveviewFreqScrollRange = 2480;
  g_WaveviewPlaybackMode = 1;
  g_WaveviewScaleMode = kScaleModeLog;
  g_WaveviewNoteMode = kNoteModeNotes;
  LevelFilterShown = 0;
}

int32_t CheckNoteLevelsPresent() {
  LevelFilterShown = 0;
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return 0;
  const TLTrack& track = g_TLTracks[g_TLCurrentTrack];
  const TLNoteList& notes = track.lists[0];
  // Only a track whose display flags switch the filter on (64 and up) shows the slider, and only
  // when some note was rated: its level byte or the two bytes before it.
  if (track.flags >= kTLTrackFlagFilterOn) {
    for (uint32_t i = 0; i < notes.count; ++i) {
      if (notes.notes[i].level != 0 || notes.notes[i].clearedWord != 0) {
        LevelFilterShown = 1;
        break;
      }
    }
  }
  return static_cast<int32_t>(notes.count);
}
