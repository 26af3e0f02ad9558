// The record of one output queue (host/audio_output.h), shared by the queue code
// (output_queue.cpp) and the ALSA device (output_alsa.cpp); no other file includes it.
//
// Threads: the fields under `lock` are shared by the owner's thread and the pull thread; the
// device and the WAV file are used by the pull thread while it runs and by the owner's thread
// before it starts and after it ended.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/audio_output.h"
#include "host/temporary_files.h"

namespace host::audio {

struct OutputQueue {
  struct OwnedBuffer {
    OutputBuffer buffer;
    std::vector<unsigned char> storage;
  };

  OutputFormat format;
  OutputBackend backend = OutputBackend::kNull;
  std::string filePath;
  OutputPacing pacing = OutputPacing::kClock;
  OutputFillCallback fill = nullptr;
  void* user = nullptr;
  OutputRunningListener listener = nullptr;
  void* listenerUser = nullptr;

  std::mutex lock;
  std::condition_variable wake;
  std::vector<std::unique_ptr<OwnedBuffer>> buffers;
  std::deque<OutputBuffer*> queued;  // in play order
  bool draining = false;             // stop once the queued buffers have played
  bool finished = false;             // stopped for good
  std::atomic<bool> stopNow{false};  // stop at once
  std::atomic<bool> running{false};
  std::thread thread;

  // The play position: frames of the buffers played before the current one, and the current one's
  // frames and start on the host clock (clock-paced back ends).
  int64_t framesBefore = 0;
  int64_t currentFrames = 0;
  int64_t currentStartMicros = 0;
  int64_t pacedEndMicros = 0;

  // File back end.
  std::unique_ptr<ReplacementFile> wav;
  int64_t wavFrames = 0;
  bool wavFailed = false;

  // ALSA back end (snd_pcm_t*).
  void* pcm = nullptr;
  bool alsaOpen = false;
  int64_t alsaWritten = 0;
};

// The ALSA device of a queue (output_alsa.cpp). Open: false when the PCM cannot be opened
// or set to the queue's format. Write blocks until the device took the frames (a stop ends it
// early). Finish drains (or, after an immediate stop, drops) what the device holds; Close closes
// it. PlayedFrames reads the device's delay (called under the queue's lock).
bool Alsa_Open(OutputQueue* queue, const std::string& name);
void Alsa_Write(OutputQueue* queue, const int16_t* frames, int64_t count);
void Alsa_Finish(OutputQueue* queue, bool immediate);
void Alsa_Close(OutputQueue* queue);
int64_t Alsa_PlayedFrames(OutputQueue* queue);

}  // namespace host::audio
