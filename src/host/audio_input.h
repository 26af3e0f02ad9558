// The audio input device: the stand-in for the platform's input unit. An input stream delivers
// signed little-endian PCM frames (8-bit unsigned or 16-bit signed, interleaved) in buffers of a
// fixed frame count, from its own capture thread, to the data callback given at start. When the
// device disappears while it runs, the capture thread calls the lost callback once and delivers
// nothing more.
//
// Back ends, chosen process-wide by `Input_SelectBackend` and fixed for a stream when it opens:
// - ALSA: a capture PCM opened by name (the device UID is the ALSA PCM name; "default" the
//   system's default); a read error that recovery cannot mend counts as the device gone.
// - file: a WAV (read through libsndfile, host/sound_files.h) plays as a microphone: its frames
//   at the file's own rate, then silence, paced by the host clock (host/clock.h); or as fast as
//   possible, its frames and then nothing more. It can be told to disappear after a number of
//   frames (a device unplugged; as fast as possible, silence follows the file up to that point).
// - null: no device: every open fails with `kInputNoDevice`.
//
// Global records (input_streams.cpp): the selected back end and its file options, under a lock.
// `Input_ResetForTests` selects the null back end. A stream is opened, started, stopped and
// closed from one thread at a time (the engine's main thread); the callbacks run on the stream's
// capture thread and must not call `Input_Stop` or `Input_Close`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host::audio {

enum class InputBackend { kAlsa, kFile, kNull };

enum class InputPacing {
  kClock,  // each buffer is delivered when the host clock has reached its end time
  kAsFastAsPossible,
};

// The file back end's microphone: the WAV (UTF-8 path), its pacing, and after how many delivered
// frames the device disappears (negative: never).
struct InputFileOptions {
  std::string path;
  InputPacing pacing = InputPacing::kClock;
  std::int64_t failAfterFrames = -1;
};

void Input_SelectBackend(InputBackend backend, const InputFileOptions& file = {});
InputBackend Input_SelectedBackend();
// Back to the null back end.
void Input_ResetForTests();

// Statuses of the calls below (0 is success; the others are negative, or the platform's
// unsupported-format code).
inline constexpr int kInputOk = 0;
inline constexpr int kInputNoDevice = -1;
inline constexpr int kInputFailed = -2;
inline constexpr int kInputUnsupportedFormat = 0x21646174;  // '!dat'

// The frames a stream delivers.
struct InputFormat {
  std::uint32_t sampleRate = 44100;  // Hz
  int channels = 1;                  // 1..2
  int bits = 16;                     // 8 or 16
};

struct InputStream;  // opaque

using InputDataCallback = void (*)(void* user, const void* bytes, std::uint32_t frames);
using InputLostCallback = void (*)(void* user);

// Opens the device `uid` (empty: the default) for `format` (not started). `*out` is the stream on
// `kInputOk`, null otherwise: `kInputNoDevice` (no such device, or the null back end),
// `kInputUnsupportedFormat` (the device cannot deliver that rate or sample form), `kInputFailed`.
int Input_Open(const std::string& uid, const InputFormat& format, InputStream** out);
// The device's buffer size range and the size in force (frames).
void Input_BufferFrameRange(const InputStream* stream, std::uint32_t* minFrames, std::uint32_t* maxFrames);
std::uint32_t Input_BufferFrames(const InputStream* stream);
// Sets the buffer size (frames, within the range): a status.
int Input_SetBufferFrames(InputStream* stream, std::uint32_t frames);
// The sample rate the device runs at (Hz).
std::uint32_t Input_SampleRate(const InputStream* stream);
// Starts the capture thread: a status. A started stream is stopped before it starts again.
int Input_Start(InputStream* stream, InputDataCallback data, InputLostCallback lost, void* user);
// Stops the capture thread and waits for it: a status. Stopping a stopped stream is 0.
int Input_Stop(InputStream* stream);
// Stops and frees the stream (null: nothing).
void Input_Close(InputStream* stream);

// The file back end's reading of its WAV: the whole file as `format` frames (the channels mixed
// down or copied up, the samples rounded to the bits). False when the file cannot be read, its
// rate differs from the format's, or it holds more than `maxFrames` frames.
bool InputFile_Load(const std::string& path, const InputFormat& format, std::int64_t maxFrames,
                    std::vector<std::uint8_t>* frames);

// The sample rate of the sound file at `path` (none when it cannot be read).
std::optional<std::uint32_t> InputFile_Rate(const std::string& path);

}  // namespace host::audio
