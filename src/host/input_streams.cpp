// The audio input streams: the back-end choice, the capture thread shared by the back ends, and
// the file back end that plays a WAV as a microphone. The ALSA device is in input_alsa.cpp.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "host/backend_choice.h"
#include "host/clock.h"
#include "host/input_stream_record.h"
#include "host/sound_files.h"

namespace host::audio {

namespace {

// The longest file the file back end plays: an hour at 48 kHz.
constexpr std::int64_t kLongestFileFrames = std::int64_t{48000} * 3600;
constexpr std::uint32_t kDefaultBufferFrames = 512;
constexpr std::uint32_t kFileMinFrames = 64;
constexpr std::uint32_t kFileMaxFrames = 8192;

BackendChoice<InputBackend, InputFileOptions>& TheChoice() {
  static BackendChoice<InputBackend, InputFileOptions> choice;
  return choice;
}

std::uint32_t BytesPerFrame(const InputFormat& f) {
  return static_cast<std::uint32_t>(f.channels * f.bits / 8);
}

bool FormatValid(const InputFormat& f) {
  return f.sampleRate > 0 && f.channels >= 1 && f.channels <= 2 && (f.bits == 8 || f.bits == 16);
}

// Waits until the host clock reaches `dueMicros` or the stream is stopped (false).
bool WaitForClock(InputStream* s, std::int64_t dueMicros) {
  while (!s->stop.load()) {
    const std::int64_t now = Clock_NowMicros();
    if (now >= dueMicros) return true;
    // A manual clock moves only when a test advances it: poll it in short real sleeps.
    const std::int64_t wait = Clock_IsManual() ? 1000 : std::min<std::int64_t>(dueMicros - now, 5000);
    std::this_thread::sleep_for(std::chrono::microseconds(wait));
  }
  return false;
}

// The file back end's capture loop: true when the device "disappeared".
bool RunFile(InputStream* s) {
  const std::uint32_t frameBytes = BytesPerFrame(s->format);
  const std::uint8_t silence = s->format.bits == 8 ? 0x80 : 0x00;
  std::vector<std::uint8_t> buffer(static_cast<size_t>(s->bufferFrames) * frameBytes);
  const std::int64_t fileFrames = static_cast<std::int64_t>(s->fileFrames.size() / frameBytes);
  const std::int64_t startMicros = s->startMicros;
  std::int64_t sent = 0;  // frames delivered since this start
  // As fast as possible, the file is all the input there is: silence after it would come at the
  // speed of the processor and grow the take without end. The device then idles until it is
  // stopped, unless it is to disappear later: the silence goes on to that point.
  const bool endsWithFile = s->pacing == InputPacing::kAsFastAsPossible && s->failAfterFrames < 0;
  while (!s->stop.load()) {
    std::int64_t frames = s->bufferFrames;
    if (endsWithFile) {
      frames = std::min(frames, fileFrames - s->delivered);
      if (frames <= 0) {
        while (!s->stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return false;
      }
    }
    bool lastBeforeLoss = false;
    if (s->failAfterFrames >= 0 && s->delivered + frames >= s->failAfterFrames) {
      frames = std::max<std::int64_t>(0, s->failAfterFrames - s->delivered);
      lastBeforeLoss = true;
    }
    if (s->pacing == InputPacing::kClock &&
        !WaitForClock(s, startMicros + (sent + frames) * 1000000 / s->format.sampleRate))
      return false;
    const std::int64_t from = s->delivered;
    const std::int64_t fromFile = std::clamp<std::int64_t>(fileFrames - from, 0, frames);
    if (fromFile > 0)
      std::copy_n(s->fileFrames.begin() + from * frameBytes, fromFile * frameBytes, buffer.begin());
    std::fill(buffer.begin() + fromFile * frameBytes, buffer.begin() + frames * frameBytes, silence);
    if (frames > 0) s->data(s->user, buffer.data(), static_cast<std::uint32_t>(frames));
    s->delivered += frames;
    sent += frames;
    if (lastBeforeLoss) return true;
    if (s->pacing == InputPacing::kAsFastAsPossible) std::this_thread::yield();
  }
  return false;
}

void CaptureThread(InputStream* s) {
  const bool gone = s->backend == InputBackend::kFile ? RunFile(s) : AlsaInput_Run(s);
  if (gone && s->lost != nullptr) s->lost(s->user);
}

}  // namespace

void Input_SelectBackend(InputBackend backend, const InputFileOptions& file) {
  TheChoice().Select(backend, file);
}

InputBackend Input_SelectedBackend() { return TheChoice().Selected(); }

void Input_ResetForTests() { Input_SelectBackend(InputBackend::kNull); }

bool InputFile_Load(const std::string& path, const InputFormat& format, std::int64_t maxFrames,
                    std::vector<std::uint8_t>* frames) {
  frames->clear();
  if (!FormatValid(format)) return false;
  SoundFileReader reader;
  if (!reader.Open(path)) return false;
  const SoundFileInfo info = reader.Info();
  if (info.sampleRate != static_cast<int>(format.sampleRate) || info.channels <= 0 || info.channels > 64)
    return false;
  const std::uint32_t frameBytes = BytesPerFrame(format);
  std::vector<float> block(static_cast<size_t>(4096) * info.channels);
  std::int64_t total = 0;
  for (;;) {
    const std::int64_t got = reader.ReadFloat(block.data(), 4096);
    if (got < 0) return false;
    if (got == 0) break;
    if (total + got > maxFrames) return false;
    for (std::int64_t f = 0; f < got; ++f) {
      const float* in = block.data() + f * info.channels;
      float mix = 0.0f;
      for (int c = 0; c < info.channels; ++c) mix += in[c];
      mix /= static_cast<float>(info.channels);
      for (int c = 0; c < format.channels; ++c) {
        // A mono device hears the mean of the file's channels; a stereo one its first two.
        const float v = format.channels == 1 ? mix : in[std::min(c, info.channels - 1)];
        const float clamped = std::clamp(v, -1.0f, 32767.0f / 32768.0f);
        if (format.bits == 16) {
          const auto s = static_cast<std::int16_t>(std::lrint(clamped * 32768.0f));
          frames->push_back(static_cast<std::uint8_t>(s & 0xFF));
          frames->push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
        } else {
          frames->push_back(static_cast<std::uint8_t>(std::lrint(clamped * 128.0f) + 128));
        }
      }
    }
    total += got;
  }
  return frames->size() == static_cast<size_t>(total) * frameBytes;
}

std::optional<std::uint32_t> InputFile_Rate(const std::string& path) {
  SoundFileReader reader;
  if (!reader.Open(path) || reader.Info().sampleRate <= 0) return std::nullopt;
  return static_cast<std::uint32_t>(reader.Info().sampleRate);
}

int Input_Open(const std::string& uid, const InputFormat& format, InputStream** out) {
  *out = nullptr;
  const auto [backend, file] = TheChoice().Current();
  if (backend == InputBackend::kNull) return kInputNoDevice;
  if (!FormatValid(format)) return kInputUnsupportedFormat;
  auto* s = new InputStream;
  s->backend = backend;
  s->format = format;
  if (backend == InputBackend::kFile) {
    if (!InputFile_Load(file.path, format, kLongestFileFrames, &s->fileFrames)) {
      delete s;
      return kInputUnsupportedFormat;
    }
    s->pacing = file.pacing;
    s->failAfterFrames = file.failAfterFrames;
    s->minFrames = kFileMinFrames;
    s->maxFrames = kFileMaxFrames;
    s->bufferFrames = kDefaultBufferFrames;
  } else {
    const int status = AlsaInput_Open(s, uid.empty() ? "default" : uid);
    if (status != kInputOk) {
      delete s;
      return status;
    }
  }
  *out = s;
  return kInputOk;
}

void Input_BufferFrameRange(const InputStream* stream, std::uint32_t* minFrames, std::uint32_t* maxFrames) {
  *minFrames = stream != nullptr ? stream->minFrames : 0;
  *maxFrames = stream != nullptr ? stream->maxFrames : 0;
}

std::uint32_t Input_BufferFrames(const InputStream* stream) {
  return stream != nullptr ? stream->bufferFrames : 0;
}

int Input_SetBufferFrames(InputStream* stream, std::uint32_t frames) {
  if (stream == nullptr) return kInputNoDevice;
  if (stream->running || frames < stream->minFrames || frames > stream->maxFrames) return kInputFailed;
  stream->bufferFrames = frames;
  return kInputOk;
}

std::uint32_t Input_SampleRate(const InputStream* stream) {
  return stream != nullptr ? stream->format.sampleRate : 0;
}

int Input_Start(InputStream* stream, InputDataCallback data, InputLostCallback lost, void* user) {
  if (stream == nullptr || data == nullptr) return kInputNoDevice;
  Input_Stop(stream);
  stream->data = data;
  stream->lost = lost;
  stream->user = user;
  stream->stop = false;
  stream->running = true;
  stream->startMicros = Clock_NowMicros();
  stream->thread = std::thread(CaptureThread, stream);
  return kInputOk;
}

int Input_Stop(InputStream* stream) {
  if (stream == nullptr) return kInputNoDevice;
  if (!stream->running) return kInputOk;
  stream->stop = true;
  if (stream->thread.joinable()) stream->thread.join();
  stream->running = false;
  return kInputOk;
}

void Input_Close(InputStream* stream) {
  if (stream == nullptr) return;
  Input_Stop(stream);
  if (stream->backend == InputBackend::kAlsa) AlsaInput_Close(stream);
  delete stream;
}

}  // namespace host::audio
