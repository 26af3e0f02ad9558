// Recordings of a piano, a flute and a violin passage, rendered here and never taught to the
// shipped instrument data, are opened as melograver opens them and fingerprinted as those
// instruments.
//
// The piano and flute passages come from TimGM6mb, a SoundFont other than the one the instrument
// data was built from (FluidR3_GM). The violin passage comes from FluidR3_GM at pitches that the
// instrument data does not hold: TimGM6mb's violin has no vibrato, and a violin without vibrato on
// long notes is marked down by the violin's model, so that render is taken for a French horn.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "audio/input_session.h"
#include "audio/open_wave_file.h"
#include "common/fluid_render.h"
#include "common/test_support.h"
#include "shell/headless_open.h"
#include "shell/shutdown.h"
#include "shell/start_up.h"
#include "song/document_record.h"
#include "song/fingerprinting.h"
#include "song/instrument_store.h"
#include "song/song_clear.h"
#include "song/song_globals.h"
#include "track_fixture.h"

namespace song_test {
namespace {

struct Passage {
  const char* name;
  const char* soundfont;
  int program;
  std::vector<int> keys;
  uint16_t instrument;
};

void PrintTo(const Passage& passage, std::ostream* out) { *out << passage.name; }

class InstrumentRendersTest : public TrackStoreTest, public testing::WithParamInterface<Passage> {};

TEST_P(InstrumentRendersTest, PassageIsFingerprintedAsItsInstrument) {
  const Passage& passage = GetParam();
  const std::string soundfont = melo_test::SystemSoundFont(passage.soundfont);
  ASSERT_FALSE(soundfont.empty()) << passage.soundfont << " is not installed (scripts/setup.sh installs it)";
  std::vector<melo_test::FluidEvent> events;
  double at = 0.25;
  for (int key : passage.keys) {
    melo_test::AddFluidNote(&events, 0, key, at, at + 0.45, 90);
    at += 0.5;
  }
  std::vector<float> audio;
  ASSERT_TRUE(melo_test::FluidRender(soundfont, {{0, passage.program}}, events, at + 0.5, 44100, &audio));
  const std::string wav = (melo_test::TestHome() / (std::string(passage.name) + ".wav")).string();
  ASSERT_TRUE(melo_test::WriteMonoWave(wav, audio, 44100, 0.5f));

  StartApplication();
  ASSERT_GT(g_TLTimbreDescriptionCount, 0) << "no shipped instrument data";
  const HeadlessOpenResult opened = Shell_OpenFileHeadless(wav);
  ASSERT_TRUE(opened.opened);
  const TLTrackInstrumentCount found = TLCountTrackInstrument(0);
  EXPECT_EQ(found.id, passage.instrument);
  // The transcription also finds short fragments, which carry no instrument: most played notes do.
  EXPECT_GE(found.carrying * 4, passage.keys.size() * 3) << found.carrying << " of " << found.analysed;
  ClearSong(false, false, 0, -1);
  TLReleaseWaveBuffers();
  StopApplication();
}

INSTANTIATE_TEST_SUITE_P(
    Passages, InstrumentRendersTest,
    testing::Values(Passage{"piano", "TimGM6mb.sf2", 0, {62, 65, 69, 67, 64, 60, 71, 74}, 3},
                    Passage{"flute", "TimGM6mb.sf2", 73, {74, 77, 81, 79, 76, 72, 83, 86}, 9},
                    Passage{"violin", "FluidR3_GM.sf2", 40, {68, 70, 74, 72, 69, 73, 76, 77}, 13}),
    [](const testing::TestParamInfo<Passage>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace song_test
