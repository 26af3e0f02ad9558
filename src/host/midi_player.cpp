// The MIDI file player on FluidSynth (midi_player.h): one synthesiser, one file player and, for
// the ALSA output, one audio driver; the duration is measured by running the file through a
// synthesiser without a SoundFont, which sounds nothing and so runs many times faster than real
// time.
#include "host/midi_player.h"

#include <fluidsynth.h>

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "host/audio_output.h"
#include "host/clock.h"
#include "host/temporary_files.h"

namespace host {
namespace {

constexpr double kSampleRate = 44100;
constexpr int kBlockFrames = 4096;
constexpr int kPlayerStepFrames = 64;
static_assert(kBlockFrames % kPlayerStepFrames == 0);
// Longest file measured or rendered: three hours.
constexpr int64_t kMaxFrames = static_cast<int64_t>(kSampleRate) * 3 * 3600;

struct Player {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  fluid_player_t* player = nullptr;
  fluid_audio_driver_t* driver = nullptr;
  std::string midiPath;
  double durationSeconds = 0;
  bool loaded = false;
  bool playing = false;
  bool byClock = false;  // the play runs on the clock (file and null outputs, refused device)
  int64_t startMicros = 0;
};

MidiOutput g_output = MidiOutput::kNull;
std::string g_wavePath;
std::string g_soundFont;
Player g_player;

// FluidSynth's warnings (a missing preset for each note without a SoundFont) stay quiet.
void QuietLog(int, const char*, void*) {}

void QuietenFluidLog() {
  static bool done = false;
  if (done) return;
  fluid_set_log_function(FLUID_WARN, QuietLog, nullptr);
  fluid_set_log_function(FLUID_INFO, QuietLog, nullptr);
  fluid_set_log_function(FLUID_DBG, QuietLog, nullptr);
  done = true;
}

void FreeParts(Player& p) {
  if (p.driver != nullptr) delete_fluid_audio_driver(p.driver);
  if (p.player != nullptr) {
    fluid_player_stop(p.player);
    delete_fluid_player(p.player);
  }
  if (p.synth != nullptr) delete_fluid_synth(p.synth);
  if (p.settings != nullptr) delete_fluid_settings(p.settings);
  p.driver = nullptr;
  p.player = nullptr;
  p.synth = nullptr;
  p.settings = nullptr;
}

// A synthesiser with the file queued in a player; with `withSoundFont` the SoundFont loaded (false
// when it does not load).
bool MakeParts(Player& p, const std::string& midiPath, bool withSoundFont) {
  p.settings = new_fluid_settings();
  if (p.settings == nullptr) return false;
  fluid_settings_setnum(p.settings, "synth.sample-rate", kSampleRate);
  fluid_settings_setstr(p.settings, "player.timing-source", "sample");
  fluid_settings_setint(p.settings, "synth.lock-memory", 0);
  p.synth = new_fluid_synth(p.settings);
  if (p.synth == nullptr) return false;
  if (withSoundFont) {
    const std::string font = MidiPlayer_SoundFontPath();
    if (font.empty() || fluid_synth_sfload(p.synth, font.c_str(), 1) == FLUID_FAILED) return false;
  }
  p.player = new_fluid_player(p.synth);
  return p.player != nullptr && fluid_player_add(p.player, midiPath.c_str()) == FLUID_OK;
}

// Seconds of music in the file, measured silently; -1 when FluidSynth cannot play it.
double MeasureSeconds(const std::string& midiPath) {
  Player probe;
  double seconds = -1;
  if (MakeParts(probe, midiPath, false) && fluid_player_play(probe.player) == FLUID_OK) {
    std::vector<int16_t> block(2 * kBlockFrames);
    int64_t frames = 0;
    while (fluid_player_get_status(probe.player) == FLUID_PLAYER_PLAYING && frames < kMaxFrames) {
      fluid_synth_write_s16(probe.synth, kBlockFrames, block.data(), 0, 2, block.data(), 1, 2);
      frames += kBlockFrames;
    }
    seconds = static_cast<double>(frames) / kSampleRate;
  }
  FreeParts(probe);
  return seconds;
}

// Renders the loaded file into a 16-bit stereo WAV file that replaces the file at `path` once
// every write succeeded (temporary_files.h).
bool RenderToFile(const std::string& path) {
  Player render;
  ReplacementFile file(path);
  bool written = false;
  if (file.ok() && MakeParts(render, g_player.midiPath, true) &&
      fluid_player_play(render.player) == FLUID_OK) {
    unsigned char header[44];
    audio::WavHeader(header, 2, static_cast<uint32_t>(kSampleRate), 0);
    written = file.Write(header, sizeof header);
    // The player is looked at every kPlayerStepFrames, as FluidSynth's own file renderer does,
    // so the file ends within that many frames of the music; the samples go out in whole blocks.
    std::vector<int16_t> block(2 * kBlockFrames);
    int64_t frames = 0;
    int filled = 0;
    while (written && fluid_player_get_status(render.player) == FLUID_PLAYER_PLAYING && frames < kMaxFrames) {
      fluid_synth_write_s16(render.synth, kPlayerStepFrames, block.data() + 2 * filled, 0, 2,
                            block.data() + 2 * filled, 1, 2);
      filled += kPlayerStepFrames;
      frames += kPlayerStepFrames;
      if (filled == kBlockFrames) {
        written = file.Write(block.data(), block.size() * sizeof(int16_t));
        filled = 0;
      }
    }
    written = written && file.Write(block.data(), static_cast<size_t>(filled) * 2 * sizeof(int16_t));
    audio::WavHeader(header, 2, static_cast<uint32_t>(kSampleRate), frames);
    written = written && file.WriteAt(0, header, sizeof header);
  }
  FreeParts(render);
  return written && file.Commit();
}

}  // namespace

void MidiPlayer_SetOutput(MidiOutput output, const std::string& wavePath) {
  g_output = output;
  g_wavePath = wavePath;
}

MidiOutput MidiPlayer_GetOutput() { return g_output; }

void MidiPlayer_SetSoundFont(const std::string& path) { g_soundFont = path; }

std::string MidiPlayer_SoundFontPath() {
  if (!g_soundFont.empty()) return g_soundFont;
  std::error_code error;
  for (const char* installed :
       {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"}) {
    if (std::filesystem::is_regular_file(installed, error)) return installed;
  }
  return {};
}

bool MidiPlayer_Load(const std::string& midiPath) {
  MidiPlayer_Release();
  QuietenFluidLog();
  const double seconds = MeasureSeconds(midiPath);
  if (seconds < 0) return false;
  g_player.midiPath = midiPath;
  g_player.durationSeconds = seconds;
  // The ALSA output plays through its own synthesiser, made at play time; the others need
  // nothing more than the measured duration.
  g_player.loaded = true;
  return true;
}

MidiPlayResult MidiPlayer_Play() {
  if (!g_player.loaded) return MidiPlayResult::kFailed;
  MidiPlayer_Stop();
  MidiPlayResult result = MidiPlayResult::kNoDevice;
  if (g_output == MidiOutput::kFile) {
    if (!RenderToFile(g_wavePath)) return MidiPlayResult::kFailed;
    result = MidiPlayResult::kPlaying;
  } else if (g_output == MidiOutput::kAlsa) {
    FreeParts(g_player);
    // The device first: without one the SoundFont is not loaded for nothing.
    if (MakeParts(g_player, g_player.midiPath, false)) {
      fluid_settings_setstr(g_player.settings, "audio.driver", "alsa");
      g_player.driver = new_fluid_audio_driver(g_player.settings, g_player.synth);
      const std::string font = MidiPlayer_SoundFontPath();
      if (g_player.driver != nullptr && !font.empty() &&
          fluid_synth_sfload(g_player.synth, font.c_str(), 1) != FLUID_FAILED &&
          fluid_player_play(g_player.player) == FLUID_OK) {
        g_player.playing = true;
        g_player.byClock = false;
        return MidiPlayResult::kPlaying;
      }
    }
    FreeParts(g_player);
  }
  g_player.playing = true;
  g_player.byClock = true;
  g_player.startMicros = Clock_NowMicros();
  return result;
}

void MidiPlayer_Stop() {
  if (g_player.player != nullptr) fluid_player_stop(g_player.player);
  FreeParts(g_player);
  g_player.playing = false;
}

bool MidiPlayer_IsPlaying() {
  if (!g_player.playing) return false;
  if (g_player.byClock) {
    const double elapsed = static_cast<double>(Clock_NowMicros() - g_player.startMicros) / 1e6;
    return elapsed < g_player.durationSeconds;
  }
  return g_player.player != nullptr && fluid_player_get_status(g_player.player) == FLUID_PLAYER_PLAYING;
}

double MidiPlayer_DurationSeconds() { return g_player.loaded ? g_player.durationSeconds : 0; }

void MidiPlayer_Release() {
  FreeParts(g_player);
  g_player = Player{};
}

}  // namespace host
