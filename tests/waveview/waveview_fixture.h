// A song made in the test for the waveform view: tracks with bar grids and notes whose notation
// parts are filled directly, the waveview state at its start, and a recording drawing context
// current for the painters (music font loaded).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/call_log.h"
#include "common/test_support.h"
#include "host/recording_draw.h"
#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"
#include "platform/files/folders.h"
#include "render/glyph_map.h"
#include "render/glyph_table.h"
#include "render/score_font_cache.h"
#include "song/song_globals.h"
#include "song/track_editing.h"
#include "waveview/preview_staves.h"
#include "waveview/waveview_state.h"

namespace waveview_test {

// One notation part: value code, dots, bar, beam state, tuplet numbers and member state.
struct PartSpec {
  PartSpec(uint8_t code = 5, uint8_t dots = 0, uint32_t bar = 0, uint32_t beam = 0, uint8_t normal = 1,
           uint8_t actual = 1, uint8_t tupletPosition = 0)
      : code(code),
        dots(dots),
        bar(bar),
        beam(beam),
        normal(normal),
        actual(actual),
        tupletPosition(tupletPosition) {}
  uint8_t code;
  uint8_t dots;
  uint32_t bar;
  uint32_t beam;
  uint8_t normal;
  uint8_t actual;
  uint8_t tupletPosition;
};

struct NoteSpec {
  NoteSpec(float start, float end, float pitch = 60.0f, uint8_t voice = 0, uint8_t staff = 0,
           std::vector<PartSpec> parts = {PartSpec{}})
      : start(start), end(end), pitch(pitch), voice(voice), staff(staff), parts(std::move(parts)) {}
  float start;
  float end;
  float pitch;
  uint8_t voice;
  uint8_t staff;
  std::vector<PartSpec> parts;
  bool chordMate = false;       // shares the previous note's notation (rest count -1)
  bool transcribed = true;      // false: notation count -1
  std::vector<PartSpec> rests;  // rests stored before the note
};

class WaveviewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(InitScoreFonts(&error)) << error;
    File_InitFolderPaths();  // the instrument list is read from Resources/ beside the program
  }
  void SetUp() override {
    melo_test::ResetEngine();
    File_InitFolderPaths();  // the instrument list again, after the reset forgot the folders
  }
  void TearDown() override { melo_test::ResetEngine(); }

  // Adds a track named for its instrument with `bars` bars of `barSeconds` from 0, and makes
  // the first track current. The track's audio lasts as long as its bars.
  static int32_t AddTrack(const char16_t* instrument, int staves = 1, uint32_t bars = 4,
                          float barSeconds = 2.0f, int numerator = 4, int denominator = 4) {
    const int32_t index = static_cast<int32_t>(g_TLTrackCount++);
    TLTrack& track = g_TLTracks[index];
    std::memset(static_cast<void*>(&track), 0, sizeof(TLTrack));
    track.listCount = static_cast<uint8_t>(staves);
    track.timeSigNumerator = static_cast<uint16_t>(numerator);
    track.timeSigDenominator = static_cast<uint16_t>(denominator);
    track.barCount = bars;
    for (uint32_t b = 0; b < bars; ++b) {
      track.barTimes[b] = barSeconds * static_cast<float>(b + 1);
      track.barValues[b] = 0.0;
    }
    track.framePeriod = 0.01;
    track.frameCount = static_cast<uint32_t>(bars * barSeconds / 0.01);
    track.waveFormat.sampleRate = 44100;
    track.frameLength = 512;
    track.lowestFrequency = 30;
    track.highestFrequency = 4434;
    track.waveSourceTrack = kTLNoWaveSource;
    std::u16string name(instrument);
    std::memcpy(track.instrumentName, name.c_str(), (name.size() + 1) * sizeof(TCHAR));
    if (g_TLCurrentTrack < 0) g_TLCurrentTrack = 0;
    return index;
  }

  static void SetNotes(int32_t trackIndex, const std::vector<NoteSpec>& specs) {
    TLNoteList& list = g_TLTracks[trackIndex].lists[0];
    std::free(list.notes);
    list.notes = static_cast<TLNote*>(std::calloc(specs.size() + 1, sizeof(TLNote)));
    list.count = static_cast<uint32_t>(specs.size());
    list.capacity = static_cast<uint32_t>(specs.size() + 1);
    for (size_t i = 0; i < specs.size(); ++i) {
      const NoteSpec& s = specs[i];
      TLNote& n = list.notes[i];
      n.start = n.detectedStart = n.chordStart = s.start;
      n.end = n.detectedEnd = n.chordEnd = s.end;
      n.partCount = 1;
      n.parts[0].pitch = s.pitch;
      n.staff = s.staff;
      n.voice = s.voice;
      n.chordLink = static_cast<float>(i);
      n.notationCount = s.transcribed ? static_cast<int32_t>(s.parts.size()) : -1;
      n.restCount = s.chordMate ? -1 : static_cast<int32_t>(s.rests.size());
      auto fill = [](TLNotationPart& out, const PartSpec& p) {
        out.valueCode = p.code;
        out.dots = p.dots;
        out.bar = p.bar;
        out.beamOrBarCount = p.beam;
        out.stem = kStemNotChosen;
        out.tupletNormal = p.normal;
        out.tupletActual = p.actual;
        out.tupletPosition = p.tupletPosition;
      };
      for (size_t k = 0; k < s.parts.size() && k < static_cast<size_t>(kTLMaxNotationParts); ++k) {
        fill(n.notation[k], s.parts[k]);
      }
      for (size_t k = 0; k < s.rests.size() && k < static_cast<size_t>(kTLMaxRestParts); ++k) {
        fill(n.rests[k], s.rests[k]);
      }
    }
  }

  static const TLNote& Note(int32_t track, uint32_t index) { return g_TLTracks[track].lists[0].notes[index]; }

  // The glyph index the recording shows for a glyph name.
  static std::string GlyphPrefix(const char* name) {
    const GlyphArt* art = GlyphArtForRow(GlyphRowOf(FindGlyph(name)));
    return art == nullptr ? std::string("none")
                          : "glyph " + std::to_string(art->components[0].glyphIndex) + " ";
  }

  int CountCalls(const std::string& prefix) const {
    int n = 0;
    for (const auto& call : recording.calls) n += call.rfind(prefix, 0) == 0;
    return n;
  }

  // The y of every recorded glyph call of the name.
  std::vector<double> GlyphYs(const char* name) const {
    std::vector<double> ys;
    const std::string prefix = GlyphPrefix(name);
    for (const auto& call : recording.calls) {
      if (call.rfind(prefix, 0) != 0) continue;
      const std::string rest = call.substr(prefix.size());
      ys.push_back(std::stod(rest.substr(rest.find(',') + 1)));
    }
    return ys;
  }

  host::draw::RecordingContext recording;
};

}  // namespace waveview_test
