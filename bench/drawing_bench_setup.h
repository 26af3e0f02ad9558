// The set-up that the drawing benchmarks share: the score fonts, the folders (the instrument list
// beside the program) and the drawing layer, once per program (a failure ends the program); and
// the tracks of their songs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/drawing/drawing.h"
#include "platform/files/folders.h"
#include "render/glyph_map.h"
#include "song/song_globals.h"

// Appends a track in 4/4 with `bars` bars of `barSeconds` each, frames of 10 ms over `seconds`, no
// wave source, the instrument `name` and one note list of `notes` zeroed notes (filled by the
// caller); the song's track count grows by one.
inline TLTrack& AddBenchTrack(const char16_t* name, uint32_t bars, float barSeconds, float seconds,
                              uint32_t notes) {
  TLTrack& track = g_TLTracks[g_TLTrackCount++];
  std::memset(static_cast<void*>(&track), 0, sizeof(TLTrack));
  track.listCount = 1;
  track.timeSigNumerator = 4;
  track.timeSigDenominator = 4;
  track.barCount = bars;
  for (uint32_t b = 0; b < bars; ++b) track.barTimes[b] = barSeconds * static_cast<float>(b + 1);
  track.framePeriod = 0.01;
  track.frameCount = static_cast<uint32_t>(seconds / 0.01);
  track.waveSourceTrack = kTLNoWaveSource;
  std::memcpy(track.instrumentName, name, (std::char_traits<char16_t>::length(name) + 1) * 2);
  TLNoteList& list = track.lists[0];
  list.notes = static_cast<TLNote*>(std::calloc(notes, sizeof(TLNote)));
  list.count = list.capacity = notes;
  return track;
}

inline void StartBenchDrawing(const char* program) {
  static bool started = false;
  if (started) return;
  std::string error;
  if (!InitScoreFonts(&error)) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    std::exit(1);
  }
  File_InitFolderPaths();
  Gdi_Initialise();
  started = true;
}
