// A fixture for the track editor's tests: small songs of a few tracks with a frame period, a
// frame count and a bar grid, and notes whose rhythm times equal their shown times.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "editing/editing_globals.h"
#include "editing/note_selection_sets.h"
#include "song/song_globals.h"
#include "song/track_fixture.h"

namespace editing_test {

class EditingTest : public song_test::TrackStoreTest {
 protected:
  // Appends `count` tracks of `seconds` length at 10 ms frames in 4/4 and makes track 0 current.
  static void AddSong(uint32_t count, double seconds) {
    AddTracks(count);
    for (uint32_t track = 0; track < count; ++track) {
      TLTrack& record = g_TLTracks[track];
      record.framePeriod = 0.01;
      record.frameCount = static_cast<uint32_t>(seconds / 0.01 + 0.5);
      record.timeSigNumerator = 4;
      record.timeSigDenominator = 4;
      record.gridOrigin = 0.0f;
      record.barCount = 0;
    }
  }
  static void SetBarlines(uint32_t track, std::initializer_list<float> times, float origin = 0.0f) {
    TLTrack& record = g_TLTracks[track];
    record.gridOrigin = origin;
    record.barCount = 0;
    for (float time : times) {
      record.barValues[record.barCount] = -1.0;
      record.barTimes[record.barCount++] = time;
    }
  }
  // A note whose rhythm times equal its shown times; `tag` is kept in exportScratch.
  static void AddTimedNote(uint32_t track, float start, float end, uint32_t tag = 0) {
    AddNote(track, start, end, tag);
    TLNote& note = NoteAt(track, g_TLTracks[track].lists[0].count - 1);
    note.chordStart = start;
    note.chordEnd = end;
  }
  static std::vector<float> Barlines(uint32_t track) {
    const TLTrack& record = g_TLTracks[track];
    return std::vector<float>(record.barTimes, record.barTimes + record.barCount);
  }
  static std::vector<float> NoteStarts(uint32_t track) {
    std::vector<float> starts;
    for (uint32_t at = 0; at < g_TLTracks[track].lists[0].count; ++at)
      starts.push_back(NoteAt(track, at).start);
    return starts;
  }
  // Hides notes louder than half the level scale on the track (the level filter on).
  static void FilterLoudNotes(uint32_t track) {
    g_TLTracks[track].flags |= kTLTrackFlagFilterOn;
    g_TLNoteLevelThreshold = 100.0f;
  }
  // Mutes instrument 0 (notes without analysis) in the track's instrument list.
  static void MuteInstrumentZero(uint32_t track) {
    TLTrack& record = g_TLTracks[track];
    record.instruments[0].instrumentId = 0;
    record.instruments[0].flags = 0x02;
    record.instrumentCount = 1;
  }
};

}  // namespace editing_test
