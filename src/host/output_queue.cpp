// The audio output queues: the buffer circulation and the pull thread shared by every back end,
// the clock pacing of the file and null back ends and the file back end's WAV. The ALSA device
// is in output_alsa.cpp.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "host/audio_output.h"
#include "host/backend_choice.h"
#include "host/clock.h"
#include "host/output_queue_record.h"

namespace host::audio {

namespace {

// The file back end's WAV and its pacing.
struct OutputFileOptions {
  std::string filePath;
  OutputPacing pacing = OutputPacing::kClock;
};

BackendChoice<OutputBackend, OutputFileOptions>& TheChoice() {
  static BackendChoice<OutputBackend, OutputFileOptions> choice;
  return choice;
}

void PutLe16(unsigned char* at, uint32_t v) {
  at[0] = static_cast<unsigned char>(v);
  at[1] = static_cast<unsigned char>(v >> 8);
}
void PutLe32(unsigned char* at, uint32_t v) {
  PutLe16(at, v);
  PutLe16(at + 2, v >> 16);
}

}  // namespace

void WavHeader(unsigned char header[44], int channels, uint32_t rate, int64_t frames) {
  const uint32_t align = static_cast<uint32_t>(channels) * 2;
  const uint64_t dataBytes = static_cast<uint64_t>(frames) * align;
  const uint32_t clampedData =
      dataBytes > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36 : static_cast<uint32_t>(dataBytes);
  std::memcpy(header, "RIFF", 4);
  PutLe32(header + 4, 36 + clampedData);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  PutLe32(header + 16, 16);
  PutLe16(header + 20, 1);
  PutLe16(header + 22, static_cast<uint32_t>(channels));
  PutLe32(header + 24, rate);
  PutLe32(header + 28, rate * align);
  PutLe16(header + 32, align);
  PutLe16(header + 34, 16);
  std::memcpy(header + 36, "data", 4);
  PutLe32(header + 40, clampedData);
}

namespace {

bool OpenWavFile(OutputQueue* q) {
  if (q->wav != nullptr) return true;
  if (q->filePath.empty()) return false;
  auto file = std::make_unique<ReplacementFile>(q->filePath);
  if (!file->ok()) return false;
  q->wav = std::move(file);
  unsigned char header[44];
  WavHeader(header, q->format.channels, static_cast<uint32_t>(q->format.sampleRate + 0.5), 0);
  q->wavFailed = !q->wav->Write(header, 44);
  return true;
}

// Patches the header and commits the WAV; a failed write, sync or close removes the temporary
// file and leaves an older file at the path as it was.
void FinishWavFile(OutputQueue* q) {
  if (q->wav == nullptr) return;
  unsigned char header[44];
  WavHeader(header, q->format.channels, static_cast<uint32_t>(q->format.sampleRate + 0.5), q->wavFrames);
  if (!q->wavFailed && q->wav->WriteAt(0, header, 44)) q->wav->Commit();
  q->wav.reset();
}

int64_t FramesOf(const OutputQueue* q, const OutputBuffer* b) {
  return static_cast<int64_t>(std::min(b->byteSize, b->capacity) /
                              (2u * static_cast<uint32_t>(q->format.channels)));
}

// Waits until the host clock reaches `untilMicros`, or a stop. Sleeps in real time between
// looks, so a test's manual clock is followed within a millisecond.
void WaitForClock(OutputQueue* q, int64_t untilMicros) {
  for (;;) {
    if (q->stopNow.load()) return;
    const int64_t now = Clock_NowMicros();
    if (now >= untilMicros) return;
    const int64_t sleepMicros = Clock_IsManual() ? 1000 : std::min<int64_t>(untilMicros - now, 5000);
    std::unique_lock<std::mutex> hold(q->lock);
    q->wake.wait_for(hold, std::chrono::microseconds(sleepMicros), [q] { return q->stopNow.load(); });
  }
}

// Plays one buffer on a clock-paced back end (null, or file with clock pacing): the buffer starts
// when the previous one ended; after an underrun (the queue was empty) it starts now when that is
// later, as a device lets time run on while it has nothing to play.
void PlayPaced(OutputQueue* q, int64_t frames, bool afterUnderrun) {
  const int64_t start = afterUnderrun ? std::max(Clock_NowMicros(), q->pacedEndMicros) : q->pacedEndMicros;
  const int64_t end = start + static_cast<int64_t>(static_cast<double>(frames) * 1e6 / q->format.sampleRate);
  {
    std::lock_guard<std::mutex> hold(q->lock);
    q->currentStartMicros = start;
    q->currentFrames = frames;
    q->pacedEndMicros = end;
  }
  WaitForClock(q, end);
}

void PlayBuffer(OutputQueue* q, OutputBuffer* b, bool afterUnderrun) {
  const int64_t frames = FramesOf(q, b);
  if (frames <= 0) return;
  switch (q->backend) {
    case OutputBackend::kAlsa:
      Alsa_Write(q, static_cast<const int16_t*>(b->data), frames);
      break;
    case OutputBackend::kFile:
      if (OpenWavFile(q) && !q->wavFailed) {
        const size_t bytes = static_cast<size_t>(frames) * 2u * static_cast<size_t>(q->format.channels);
        q->wavFailed = !q->wav->Write(b->data, bytes);
        q->wavFrames += frames;
      }
      if (q->pacing == OutputPacing::kClock) PlayPaced(q, frames, afterUnderrun);
      break;
    case OutputBackend::kNull:
      PlayPaced(q, frames, afterUnderrun);
      break;
  }
  std::lock_guard<std::mutex> hold(q->lock);
  q->framesBefore += frames;
  q->currentFrames = 0;
}

void PullThread(OutputQueue* q) {
  for (;;) {
    OutputBuffer* buffer = nullptr;
    bool afterUnderrun = false;
    {
      std::unique_lock<std::mutex> hold(q->lock);
      afterUnderrun = q->queued.empty();
      q->wake.wait(hold, [q] { return q->stopNow.load() || !q->queued.empty() || q->draining; });
      if (q->stopNow.load()) break;
      if (q->queued.empty()) break;  // draining and every queued buffer played
      buffer = q->queued.front();
      q->queued.pop_front();
    }
    PlayBuffer(q, buffer, afterUnderrun);
    if (q->stopNow.load()) break;
    bool draining = false;
    {
      std::lock_guard<std::mutex> hold(q->lock);
      draining = q->draining;
    }
    // A queue that stops after its queued buffers asks for no more.
    if (!draining && q->fill != nullptr) q->fill(q->user, q, buffer);
  }
  if (q->backend == OutputBackend::kAlsa) Alsa_Finish(q, q->stopNow.load());
  {
    std::lock_guard<std::mutex> hold(q->lock);
    q->queued.clear();
    q->finished = true;
  }
  q->running.store(false);
  if (q->listener != nullptr) q->listener(q->listenerUser, q, false);
}

bool OnPullThread(const OutputQueue* q) {
  return q->thread.joinable() && q->thread.get_id() == std::this_thread::get_id();
}

}  // namespace

void Output_SelectBackend(OutputBackend backend, const std::string& filePath, OutputPacing pacing) {
  TheChoice().Select(backend, {filePath, pacing});
}

OutputBackend Output_SelectedBackend() { return TheChoice().Selected(); }

void Output_ResetForTests() { Output_SelectBackend(OutputBackend::kNull); }

std::string Output_DefaultDeviceUid() {
  switch (Output_SelectedBackend()) {
    case OutputBackend::kAlsa:
      return "default";
    case OutputBackend::kFile:
      return "file";
    case OutputBackend::kNull:
      break;
  }
  return "null";
}

OutputQueue* Output_NewQueue(const OutputFormat& format, OutputFillCallback fill, void* user) {
  if (!(format.sampleRate > 0.0 && format.sampleRate < 1e6) || format.channels < 1 || format.channels > 8) {
    return nullptr;
  }
  auto* q = new OutputQueue();
  q->format = format;
  q->fill = fill;
  q->user = user;
  const auto [backend, file] = TheChoice().Current();
  q->backend = backend;
  q->filePath = file.filePath;
  q->pacing = file.pacing;
  return q;
}

OutputDeviceResult Output_SetDevice(OutputQueue* q, const std::string& uid) {
  if (q == nullptr) return OutputDeviceResult::kFailed;
  switch (q->backend) {
    case OutputBackend::kAlsa: {
      const bool isDefault = uid.empty() || uid == "default";
      if (Alsa_Open(q, isDefault ? "default" : uid)) return OutputDeviceResult::kOk;
      if (!isDefault) return OutputDeviceResult::kFailed;
      q->backend = OutputBackend::kNull;  // no device at all: play on at the clock's pace
      return OutputDeviceResult::kNoDevice;
    }
    case OutputBackend::kFile:
      return OpenWavFile(q) ? OutputDeviceResult::kOk : OutputDeviceResult::kFailed;
    case OutputBackend::kNull:
      break;
  }
  return OutputDeviceResult::kNoDevice;
}

OutputBuffer* Output_AllocateBuffer(OutputQueue* q, std::uint32_t bytes) {
  if (q == nullptr || bytes == 0 || bytes > (64u << 20)) return nullptr;
  auto owned = std::make_unique<OutputQueue::OwnedBuffer>();
  owned->storage.assign(bytes, 0);
  owned->buffer.data = owned->storage.data();
  owned->buffer.capacity = bytes;
  OutputBuffer* buffer = &owned->buffer;
  std::lock_guard<std::mutex> hold(q->lock);
  q->buffers.push_back(std::move(owned));
  return buffer;
}

bool Output_Enqueue(OutputQueue* q, OutputBuffer* buffer) {
  if (q == nullptr || buffer == nullptr) return false;
  {
    std::lock_guard<std::mutex> hold(q->lock);
    if (q->finished || q->stopNow.load() || q->draining) return false;
    const bool ours = std::any_of(q->buffers.begin(), q->buffers.end(),
                                  [buffer](const auto& owned) { return &owned->buffer == buffer; });
    if (!ours) return false;
    q->queued.push_back(buffer);
  }
  q->wake.notify_all();
  return true;
}

void Output_SetRunningListener(OutputQueue* q, OutputRunningListener listener, void* user) {
  if (q == nullptr) return;
  std::lock_guard<std::mutex> hold(q->lock);
  q->listener = listener;
  q->listenerUser = user;
}

bool Output_Start(OutputQueue* q) {
  if (q == nullptr) return false;
  {
    std::lock_guard<std::mutex> hold(q->lock);
    if (q->finished || q->stopNow.load()) return false;
    if (q->thread.joinable()) return true;
  }
  if (q->backend == OutputBackend::kAlsa && !q->alsaOpen) Output_SetDevice(q, {});
  q->pacedEndMicros = Clock_NowMicros();
  q->running.store(true);
  if (q->listener != nullptr) q->listener(q->listenerUser, q, true);
  q->thread = std::thread(PullThread, q);
  return true;
}

bool Output_Stop(OutputQueue* q, bool immediate) {
  if (q == nullptr) return false;
  bool neverStarted = false;
  {
    std::lock_guard<std::mutex> hold(q->lock);
    if (immediate) {
      q->stopNow.store(true);
      q->queued.clear();
    } else {
      q->draining = true;
    }
    neverStarted = !q->thread.joinable();
    // Stopped before it started: at once it never plays; after its queued buffers it still plays
    // them once started.
    if (neverStarted && immediate) q->finished = true;
  }
  q->wake.notify_all();
  if (neverStarted || !immediate || OnPullThread(q)) return true;
  q->thread.join();  // the listener has run
  return true;
}

void Output_Dispose(OutputQueue* q) {
  if (q == nullptr) return;
  Output_Stop(q, true);
  if (q->thread.joinable()) q->thread.join();
  if (q->backend == OutputBackend::kAlsa) Alsa_Close(q);
  FinishWavFile(q);
  delete q;
}

bool Output_IsRunning(const OutputQueue* q) { return q != nullptr && q->running.load(); }

std::int64_t Output_PlayedFrames(const OutputQueue* q) {
  if (q == nullptr) return 0;
  auto* queue = const_cast<OutputQueue*>(q);
  std::lock_guard<std::mutex> hold(queue->lock);
  switch (q->backend) {
    case OutputBackend::kAlsa:
      return Alsa_PlayedFrames(queue);
    case OutputBackend::kFile:
      if (q->pacing == OutputPacing::kAsFastAsPossible) return q->framesBefore;
      break;
    case OutputBackend::kNull:
      break;
  }
  if (q->currentFrames <= 0) return q->framesBefore;
  // The microseconds times the rate first, so that whole frames are not lost to rounding.
  const double elapsedMicros = static_cast<double>(Clock_NowMicros() - q->currentStartMicros);
  const auto framesIn = static_cast<int64_t>(std::floor(elapsedMicros * q->format.sampleRate / 1e6 + 1e-6));
  const int64_t inBuffer = std::clamp<int64_t>(framesIn, 0, q->currentFrames);
  return q->framesBefore + inBuffer;
}

OutputBackend Output_QueueBackend(const OutputQueue* q) {
  return q == nullptr ? OutputBackend::kNull : q->backend;
}

}  // namespace host::audio
