// Renders a Standard MIDI File with FluidSynth's file player into a mono 16-bit WAV file, as a
// user's recording of the piece: the test pieces are written as MIDI by the tests and heard by
// the programs only as audio. Reverb and chorus are off; the render ends a second after the
// player finishes, so that the last notes die away.
//
// midi_render SOUNDFONT IN.mid OUT.wav
#include <cstdio>
#include <string>
#include <vector>

#include "common/fluid_render.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 64;
// The longest render: a test piece is far shorter.
constexpr double kMaxSeconds = 120.0;

bool Render(const char* soundfont, const char* midi, std::vector<float>* out) {
  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setnum(settings, "synth.sample-rate", kRate);
  fluid_settings_setint(settings, "synth.reverb.active", 0);
  fluid_settings_setint(settings, "synth.chorus.active", 0);
  // The player follows the samples written, not the wall clock.
  fluid_settings_setstr(settings, "player.timing-source", "sample");
  fluid_synth_t* synth = new_fluid_synth(settings);
  fluid_player_t* player = new_fluid_player(synth);
  const bool ok = fluid_synth_sfload(synth, soundfont, 1) != FLUID_FAILED &&
                  fluid_player_add(player, midi) == FLUID_OK && fluid_player_play(player) == FLUID_OK;
  if (ok) {
    std::vector<float> left(kBlock);
    std::vector<float> right(kBlock);
    const auto limit = static_cast<size_t>(kMaxSeconds * kRate);
    size_t tail = 0;
    while (tail < static_cast<size_t>(kRate) && out->size() < limit) {
      if (fluid_player_get_status(player) != FLUID_PLAYER_PLAYING) tail += kBlock;
      fluid_synth_write_float(synth, kBlock, left.data(), 0, 1, right.data(), 0, 1);
      for (int i = 0; i < kBlock; ++i)
        out->push_back(0.5f * (left[static_cast<size_t>(i)] + right[static_cast<size_t>(i)]));
    }
  }
  delete_fluid_player(player);
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: midi_render SOUNDFONT IN.mid OUT.wav\n");
    return 2;
  }
  std::vector<float> audio;
  if (!Render(argv[1], argv[2], &audio) || !melo_test::WriteMonoWave(argv[3], audio, kRate, 0.7f)) {
    std::fprintf(stderr, "midi_render: cannot render %s into %s\n", argv[2], argv[3]);
    return 1;
  }
  return 0;
}
