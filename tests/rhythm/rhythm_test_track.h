// A small song for the rhythm tests: one current track with a bar grid and notes made in the
// test, freed again (with every notation array) at the end of each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/files/folders.h"
#include "rhythm/notation_part_copy.h"
#include "rhythm/rhythm_globals.h"
#include "song/song_globals.h"

namespace rhythm_test {

struct NoteSpec {
  float start;
  float end;
  float pitch = 60.0f;
  uint8_t voice = 0;
  uint8_t staff = 0;
  uint8_t tupletFlags = 0;
};

class TrackFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    File_InitFolderPaths();  // the instrument list lies in the Resources folder beside the program
    ResetRhythmGlobals();
    FreeTracks();
    std::memset(static_cast<void*>(&g_TLTracks[0]), 0, sizeof(TLTrack) * 2);
    g_TLTrackCount = 1;
    g_TLCurrentTrack = 0;
    TLTrack& track = g_TLTracks[0];
    track.listCount = 1;
    track.framePeriod = 0.001;
    track.timeSigNumerator = 4;
    track.timeSigDenominator = 4;
  }

  void TearDown() override {
    ResetRhythmGlobals();
    FreeTracks();
  }

  static void FreeTracks() {
    for (uint32_t t = 0; t < 2; ++t) {
      TLNoteList& list = g_TLTracks[t].lists[0];
      for (uint32_t n = 0; list.notes != nullptr && n < list.count; ++n) {
        TLNote& note = list.notes[n];
        for (int32_t i = 0; i < note.notationCount && i < kTLMaxNotationParts; ++i) {
          NotationPartRelease(note.notation[i]);
        }
        for (int32_t i = 0; i < note.restCount && i < kTLMaxRestParts; ++i) {
          NotationPartRelease(note.rests[i]);
        }
      }
      std::free(list.notes);
      list.notes = nullptr;
      list.count = 0;
      list.capacity = 0;
    }
    g_TLTrackCount = 0;
    g_TLCurrentTrack = -1;
  }

  static TLTrack& Track() { return g_TLTracks[0]; }

  // Metre, and `bars` equal bars of `barSeconds` from the grid origin 0.
  static void SetGrid(int numerator, int denominator, uint32_t bars, float barSeconds) {
    TLTrack& track = Track();
    track.timeSigNumerator = static_cast<uint16_t>(numerator);
    track.timeSigDenominator = static_cast<uint16_t>(denominator);
    track.gridOrigin = 0.0f;
    track.barCount = bars;
    for (uint32_t b = 0; b < bars; ++b) track.barTimes[b] = barSeconds * static_cast<float>(b + 1);
  }

  // Replaces the note list. Each note is its own chord (link = own index, rest count 0).
  static void SetNotes(const std::vector<NoteSpec>& specs, uint32_t track = 0) {
    TLNoteList& list = g_TLTracks[track].lists[0];
    std::free(list.notes);
    list.count = static_cast<uint32_t>(specs.size());
    list.capacity = list.count;
    list.notes = static_cast<TLNote*>(std::calloc(list.count == 0 ? 1 : list.count, sizeof(TLNote)));
    for (uint32_t n = 0; n < list.count; ++n) {
      TLNote& note = list.notes[n];
      const NoteSpec& spec = specs[n];
      note.chordStart = note.start = note.detectedStart = spec.start;
      note.chordEnd = note.end = note.detectedEnd = spec.end;
      note.parts[0].pitch = spec.pitch;
      note.parts[0].level = 100;
      note.partCount = 0;
      note.voice = spec.voice;
      note.staff = spec.staff;
      note.tupletFlags = spec.tupletFlags;
      note.chordLink = static_cast<float>(n);
      note.restCount = 0;
      note.notationCount = -1;
      note.gridStartIndex = -1;
    }
  }

  static TLNote& Note(uint32_t n) { return Track().lists[0].notes[n]; }
};

}  // namespace rhythm_test
