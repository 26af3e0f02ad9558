// Renders General MIDI notes with FluidSynth into mono float audio and writes it as a 16-bit WAV:
// what the instrument data builder and the instrument tests make their recordings with. Reverb and
// chorus are off so that each render is the instrument alone.
#pragma once

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace melo_test {

struct FluidEvent {
  double time = 0.0;  // seconds
  int channel = 0;
  int key = 0;
  int velocity = 0;  // 0: note off
};

// The SoundFont of that file name in the system's SoundFont folder, or "" when it is not there.
inline std::string SystemSoundFont(const std::string& name) {
  const std::filesystem::path path = std::filesystem::path("/usr/share/sounds/sf2") / name;
  return std::filesystem::exists(path) ? path.string() : std::string();
}

// Adds a note on at `onset` and its note off at `offset`.
inline void AddFluidNote(std::vector<FluidEvent>* events, int channel, int key, double onset, double offset,
                         int velocity) {
  events->push_back({onset, channel, key, velocity});
  events->push_back({offset, channel, key, 0});
}

// `programs`: (channel, program) pairs. False when the SoundFont does not load.
inline bool FluidRender(const std::string& soundfont, const std::vector<std::pair<int, int>>& programs,
                        std::vector<FluidEvent> events, double seconds, int rate, std::vector<float>* out) {
  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setnum(settings, "synth.sample-rate", rate);
  fluid_settings_setint(settings, "synth.reverb.active", 0);
  fluid_settings_setint(settings, "synth.chorus.active", 0);
  fluid_synth_t* synth = new_fluid_synth(settings);
  const bool loaded = fluid_synth_sfload(synth, soundfont.c_str(), 1) != FLUID_FAILED;
  if (loaded) {
    for (const auto& [channel, program] : programs) fluid_synth_program_change(synth, channel, program);
    std::stable_sort(events.begin(), events.end(),
                     [](const FluidEvent& a, const FluidEvent& b) { return a.time < b.time; });
    const auto total = static_cast<size_t>(seconds * rate);
    out->assign(total, 0.0f);
    std::vector<float> left(64);
    std::vector<float> right(64);
    size_t next = 0;
    for (size_t at = 0; at < total; at += 64) {
      while (next < events.size() && events[next].time * rate <= static_cast<double>(at)) {
        const FluidEvent& e = events[next++];
        if (e.velocity > 0) {
          fluid_synth_noteon(synth, e.channel, e.key, e.velocity);
        } else {
          fluid_synth_noteoff(synth, e.channel, e.key);
        }
      }
      const int n = static_cast<int>(std::min<size_t>(64, total - at));
      fluid_synth_write_float(synth, n, left.data(), 0, 1, right.data(), 0, 1);
      for (int i = 0; i < n; ++i) (*out)[at + static_cast<size_t>(i)] = 0.5f * (left[i] + right[i]);
    }
  }
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  return loaded;
}

// Writes mono 16-bit PCM, scaled so that the peak lies at `peak` of full scale.
inline bool WriteMonoWave(const std::string& path, const std::vector<float>& audio, int rate, float peak) {
  float largest = 0.0f;
  for (float v : audio) largest = std::max(largest, std::abs(v));
  const float gain = largest > 0.0f ? peak * 32767.0f / largest : 0.0f;
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const auto dataBytes = static_cast<uint32_t>(audio.size() * 2);
  out.write("RIFF", 4);
  u32(36 + dataBytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate) * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(dataBytes);
  for (float v : audio)
    u16(static_cast<uint16_t>(static_cast<int16_t>(std::clamp(v * gain, -32767.0f, 32767.0f))));
  return static_cast<bool>(out);
}

}  // namespace melo_test
