// The audio output device: the stand-in for the platform's output audio queues. An output queue
// plays signed 16-bit interleaved frames. Its owner allocates buffers on it, fills them and
// enqueues them; the queue's own pull thread plays the enqueued buffers in order and hands each
// played buffer back through the fill callback (on the pull thread), so with three buffers three
// are kept in flight. When the queue stops (at once, or after the buffers already queued have
// played) the running listener is called on the pull thread with `running` false.
//
// Back ends, chosen process-wide by `Output_SelectBackend` and fixed for a queue when it is made:
// - ALSA: a PCM device (the device UID is the ALSA PCM name; "default" the system's default).
// - file: every played buffer is appended to a 16-bit PCM WAV at the chosen path (written as
//   a temporary beside it and renamed over the path when the queue is disposed of). It plays paced by the
//   host clock (host/clock.h: real time, or a test's manual clock, so tests run faster than real
//   time) or as fast as possible.
// - null: no device. Buffers are consumed paced by the host clock and dropped: positions still
//   advance at real time.
// A queue whose ALSA default device cannot be opened falls back to the null back end
// (`kOutputNoDevice`); no sound device is ever required.
//
// Global records (output_queue.cpp): the selected back end and its file path, under a lock.
// `Output_ResetForTests` selects the null back end. Queues may be made, started, stopped and
// disposed of from any one thread at a time (the engine's main thread); the fill callback and
// the listener run on the queue's pull thread, which may call `Output_Enqueue` and
// `Output_Stop` (not immediate) from inside them.
#pragma once

#include <cstdint>
#include <string>

namespace host::audio {

enum class OutputBackend { kAlsa, kFile, kNull };

// How the file back end paces its output.
enum class OutputPacing {
  kClock,  // each buffer is played when the host clock has reached its end time
  kAsFastAsPossible,
};

// Selects the back end of the queues made from now on. `filePath` (UTF-8) is the WAV the file
// back end writes; `pacing` applies to the file back end (the null back end always follows the
// clock).
void Output_SelectBackend(OutputBackend backend, const std::string& filePath = {},
                          OutputPacing pacing = OutputPacing::kClock);
OutputBackend Output_SelectedBackend();
// Back to the null back end.
void Output_ResetForTests();

// The device UID of the system's default output device ("default" for ALSA, "null" and "file"
// for the others).
std::string Output_DefaultDeviceUid();

// The queue's format: signed 16-bit little-endian interleaved frames.
struct OutputFormat {
  double sampleRate = 44100.0;  // Hz, > 0
  int channels = 1;             // 1..8
};

struct OutputQueue;  // opaque

// One buffer allocated on a queue; the queue owns it.
struct OutputBuffer {
  void* data = nullptr;        // capacity bytes
  std::uint32_t capacity = 0;  // bytes
  std::uint32_t byteSize = 0;  // bytes to play, set by the filler before enqueueing
};

using OutputFillCallback = void (*)(void* user, OutputQueue* queue, OutputBuffer* buffer);
using OutputRunningListener = void (*)(void* user, OutputQueue* queue, bool running);

// Makes a queue (not started) with the back end selected now. Null for a bad format.
OutputQueue* Output_NewQueue(const OutputFormat& format, OutputFillCallback fill, void* user);

// Results of `Output_SetDevice`.
enum class OutputDeviceResult {
  kOk,        // the device is open
  kFailed,    // a named device that does not exist or cannot be opened: nothing plays
  kNoDevice,  // no device at all: the queue plays on the null back end
};
// Opens the device `uid` for the queue (ALSA: the PCM name; the file and null back ends accept
// any UID). An empty UID means the default device.
OutputDeviceResult Output_SetDevice(OutputQueue* queue, const std::string& uid);

// Allocates a buffer of `bytes` (> 0) on the queue. Null when it cannot.
OutputBuffer* Output_AllocateBuffer(OutputQueue* queue, std::uint32_t bytes);
// Adds a filled buffer to the queue's play order. False when the queue is stopped for good or the
// buffer is not the queue's.
bool Output_Enqueue(OutputQueue* queue, OutputBuffer* buffer);
// Installs the running listener (one per queue).
void Output_SetRunningListener(OutputQueue* queue, OutputRunningListener listener, void* user);

// Starts playing the enqueued buffers (the pull thread starts). False when stopped for good.
bool Output_Start(OutputQueue* queue);
// Immediate: drops the queued buffers and stops now; the listener has run (running false) when it
// returns (unless called on the pull thread). Not immediate: the buffers already queued still play,
// then the queue stops. A stopped queue never restarts. False when the queue is null.
bool Output_Stop(OutputQueue* queue, bool immediate);
// Stops at once, waits for the pull thread, closes the device (the file back end renames its WAV
// into place) and frees the queue and its buffers. Never call it on the pull thread.
void Output_Dispose(OutputQueue* queue);

// True from `Output_Start` until the queue has stopped.
bool Output_IsRunning(const OutputQueue* queue);
// Frames played so far (the play position; at the pace of the device or the clock).
std::int64_t Output_PlayedFrames(const OutputQueue* queue);
// The back end the queue plays on (null after a `kNoDevice` fall-back).
OutputBackend Output_QueueBackend(const OutputQueue* queue);

// The 44-byte header of a 16-bit PCM WAV of `channels` channels at `rate` Hz holding `frames`
// frames (the data size clamped to what the header can hold).
void WavHeader(unsigned char header[44], int channels, uint32_t rate, int64_t frames);

}  // namespace host::audio
