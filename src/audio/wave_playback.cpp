// Wave playback: the `CWavePlayback` object over an output queue, its play range in 512-frame
// blocks, the fill routine that renders each buffer's blocks through the synthesiser, and the
// notification when the queue has stopped.
#include "audio/wave_playback.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/audio_globals.h"
#include "audio/note_synthesis.h"
#include "platform/files/preferences.h"
#include "platform/media/audio_output.h"
#include "platform/messages/message_box.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "song/audio_records.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/time_base.h"

namespace out = AudioOut;

// Plays a range of synthesised notes by keeping an output queue supplied with 16-bit buffers.
// `Open` fixes the range in blocks and makes the queue, `PrimeBuffers` fills the first buffers on
// the calling thread, and after `Start` the queue calls the same fill routine for more.
// `framesDelivered_` is the only cursor: each fill derives its blocks from it and then moves it
// on. `WaveFillLock` keeps fills apart from `Start`, `Stop` and `Dispose`, while `running_` tells
// a fill to give up and `state_` records what the owner asked for.
uint32_t g_TLPlaybackBlockFrames = 512;
MutexHandle WaveFillLock = nullptr;
// The fill routine takes this while it holds `WaveFillLock`; code that needs both must keep that
// order.
MutexHandle SynthRenderLock = nullptr;
std::atomic<TLWavePlaybackStoppedHandler> g_TLWavePlaybackStopped{nullptr};

namespace {

constexpr uint32_t kFormatLinearPcm = 0x6C70636D;  // 'lpcm'
constexpr uint32_t kFormatFlagSignedInteger = 4;
// A short wait, so that a fill blocked on the lock looks at `running_` again every 10 ms.
constexpr int32_t kFillLockTryMs = 10;
constexpr uint32_t kSmallBufferBytes = 1024;
constexpr const char16_t* kDeviceSetting = u"TL Output Audio Device";
constexpr const char16_t* kDeviceError =
    u"Device could not be opened.\n\nPlease try selecting an alternative playback device from "
    u"Veyra>Preferences...";

// frames = trunc(rate x t + 0.5) in float arithmetic, over 512.
uint32_t SecondsToBlock(double rate, float seconds) {
  // One second at 44100 Hz gives 44100 frames and so block 86 (44100 / 512 rounded down): range
  // ends fall on the block boundary at or before the time asked for.
  const float frames = std::trunc(static_cast<float>(rate) * seconds + 0.5f);
  return frames <= 0.0f ? 0u : static_cast<uint32_t>(frames) / g_TLPlaybackBlockFrames;
}

class FillLockHold {
 public:
  FillLockHold() { Mutex_Lock(&WaveFillLock, kWaitForever); }
  ~FillLockHold() { Mutex_Unlock(&WaveFillLock); }
  FillLockHold(const FillLockHold&) = delete;
  FillLockHold& operator=(const FillLockHold&) = delete;
};

}  // namespace

CWavePlayback::CWavePlayback() = default;

// The owner disposes of the queue first; a queue still present is disposed of here, so its thread
// never calls into a deleted object.
CWavePlayback::~CWavePlayback() {
  if (queue_ != nullptr) Dispose();
}

void CWavePlayback::SetFormat(const TLWaveFormat& format) {
  format_ = TLPlaybackStreamFormat{};
  format_.sampleRate = format.sampleRate;
  format_.formatId = kFormatLinearPcm;
  format_.formatFlags = kFormatFlagSignedInteger;
  format_.bytesPerPacket = format.blockAlign;
  format_.bytesPerFrame = format.blockAlign;
  format_.framesPerPacket = 1;
  format_.channelsPerFrame = format.channels;
  format_.bitsPerChannel = format.bitsPerSample;
}

int32_t CWavePlayback::ResolveTrack() const {
  // Looked up anew on each call, because the current track and the track count can change during a
  // play; -1 stands for a track that does not exist.
  const int32_t track = selection_ != nullptr ? GetNoteSelectionTrack(selection_) : g_TLCurrentTrack;
  return track >= 0 && static_cast<uint32_t>(track) < g_TLTrackCount ? track : -1;
}

bool CWavePlayback::Open(void* /*window*/, const TLWaveFormat* format, NoteSelection* selection,
                         bool currentTrackOnly, float start, float end) {
  // A negative end means the end of the track, so it is exempt from the order test: 5 to -1
  // passes, 3 to 3 does not.
  if (start >= end && end >= 0.0f) return false;
  selection_ = selection;
  currentTrackOnly_ = currentTrackOnly ? 1 : 0;
  // `ResolveTrack` reads `selection_`, so the selection has to be stored first.
  const int32_t track = ResolveTrack();
  if (track < 0) return false;
  if (format != nullptr) SetFormat(*format);
  // A format never given, or one without a rate or frame size, cannot play.
  if (format_.sampleRate <= 0.0 || format_.bytesPerFrame == 0 || format_.channelsPerFrame == 0 ||
      format_.bitsPerChannel != 16) {
    return false;
  }
  const double rate = format_.sampleRate;
  startBlock_ = start < 0.0f ? 0 : SecondsToBlock(rate, start);
  endBlock_ = SecondsToBlock(rate, end < 0.0f ? static_cast<float>(TLGetTrackDuration(track)) : end);
  // A start at or past the end (a start beyond the track's end to the end of the track) is an
  // empty range: the fill would have no block to render.
  if (endBlock_ <= startBlock_) return false;
  liftTimeBudget_ = true;

  // The queue keeps `this` for its callbacks, so the object must outlive the queue.
  queue_ = out::Output_NewQueue({rate, static_cast<int>(format_.channelsPerFrame)}, WavePlaybackFill, this);
  if (queue_ == nullptr) return false;
  const std::u16string uid = Reg_GetString(1, kDeviceSetting, u"", 1);
  const out::OutputDeviceResult device = out::Output_SetDevice(queue_, Str_Utf16ToUtf8(uid));
  if (device == out::OutputDeviceResult::kFailed) {
    // The chosen device could not be opened: nothing plays, and each play says so.
    ReportError(0, kDeviceError, 0);
    out::Output_Dispose(queue_);
    queue_ = nullptr;
    return false;
  }
  // No device at all: said once a run; the play goes on silently at real time.
  if (device != out::OutputDeviceResult::kOk && TLFirstMissingDeviceNotice()) ReportError(0, kDeviceError, 0);
  framesDelivered_ = 0;
  return true;
}

bool CWavePlayback::PrimeBuffers() {
  if (queue_ == nullptr) return false;
  // Must be set before the fills below, which return at once while it is false.
  running_ = true;
  const auto bytesPerSecond = static_cast<uint32_t>(std::trunc(format_.bytesPerFrame * format_.sampleRate));
  // For 44100 Hz stereo, 176400 / 8 = 22050 bytes or 5512 frames, cut down to 10 whole blocks:
  // 5120 frames, 20480 bytes.
  bufferBytes_ = bytesPerSecond >= 8192 ? bytesPerSecond / 8 : kSmallBufferBytes;
  if (ResolveTrack() < 0) return false;
  uint32_t frames = bufferBytes_ / format_.bytesPerFrame;
  frames -= frames % g_TLPlaybackBlockFrames;
  frames = std::max(frames, g_TLPlaybackBlockFrames);  // at least one block (wide frames)
  bufferBytes_ = frames * format_.bytesPerFrame;
  for (out::OutputBuffer*& buffer : buffers_) {
    buffer = out::Output_AllocateBuffer(queue_, bufferBytes_);
    if (buffer == nullptr) return false;
    liftTimeBudget_ = false;
    // Each direct call advances `framesDelivered_`, so the buffers hold consecutive stretches of
    // the range before the queue starts.
    WavePlaybackFill(this, queue_, buffer);
    // A short range can end within the first or second buffer; the fill then clears `running_` and
    // the remaining buffers are never allocated.
    if (!running_) break;
  }
  out::Output_SetRunningListener(queue_, WavePlaybackRunningChanged, this);
  return true;
}

void CWavePlayback::WavePlaybackFill(void* user, out::OutputQueue* queue, out::OutputBuffer* buffer) {
  auto* self = static_cast<CWavePlayback*>(user);
  for (;;) {
    // `Stop` and `Dispose` clear this while holding the lock, so a waiting fill can leave without
    // ever getting it.
    if (!self->running_) return;
    if (Mutex_Lock(&WaveFillLock, kFillLockTryMs) == 0) break;
  }
  if (!self->running_) {  // stopped while the lock was being taken
    Mutex_Unlock(&WaveFillLock);
    return;
  }
  if (self->ResolveTrack() < 0) {
    Mutex_Unlock(&WaveFillLock);
    return;
  }
  const TLPlaybackStreamFormat& format = self->format_;
  const auto channels = static_cast<int32_t>(format.channelsPerFrame);
  const auto framesPerBuffer =
      static_cast<int32_t>(self->bufferBytes_ / (format.bitsPerChannel / 8) / channels);
  const uint32_t blockFrames = g_TLPlaybackBlockFrames;
  const uint32_t firstBlock = self->startBlock_ + self->framesDelivered_ / blockFrames;
  // With blocks 10 to 25 and 10 blocks per buffer, the first fill covers 10 to 20 and the second
  // 20 to 25; the rest of the second buffer becomes silence.
  const uint32_t lastBlock =
      std::min(self->endBlock_, self->startBlock_ + (self->framesDelivered_ + framesPerBuffer) / blockFrames);
  g_TLChunkAtRangeStart = firstBlock == self->startBlock_ ? 1 : 0;
  g_TLChunkAtRangeEnd = lastBlock == self->endBlock_ ? 1 : 0;

  // The block numbers are unsigned, so the comparison keeps a cursor past the end from wrapping to
  // a huge length.
  const int32_t chunkFrames =
      lastBlock > firstBlock ? static_cast<int32_t>((lastBlock - firstBlock) * blockFrames) : 0;
  std::vector<float> chunk(static_cast<size_t>(channels) * static_cast<size_t>(chunkFrames), 0.0f);
  // The zero timeout means no waiting: if the synthesiser is busy, the zeroed chunk goes out as
  // silence and the play position still moves on.
  if (chunkFrames > 0 && Mutex_Lock(&SynthRenderLock, 0) == 0) {
    float* planes[1] = {chunk.data()};
    TLRenderNotes(planes, static_cast<int32_t>(firstBlock * blockFrames),
                  static_cast<int32_t>(lastBlock * blockFrames), channels, self->selection_, true,
                  self->currentTrackOnly_ != 0, -1, nullptr, self->liftTimeBudget_.load());
    Mutex_Unlock(&SynthRenderLock);
  }
  // Frames of the first block already delivered: after 700 frames the fill starts one block in, at
  // offset 188. It stays 0 while buffers hold whole blocks.
  const auto offset =
      static_cast<int32_t>(self->framesDelivered_ - blockFrames * (firstBlock - self->startBlock_));
  const uint32_t bytes = TLConvertChunkToBuffer(chunk.data(), chunkFrames, offset, framesPerBuffer, channels,
                                                static_cast<int16_t*>(buffer->data));
  chunk = {};
  if (bytes > 0) {
    self->framesDelivered_ += static_cast<uint32_t>(framesPerBuffer);
    buffer->byteSize = bytes;
    if (!out::Output_Enqueue(queue, buffer)) {
      Mutex_Unlock(&WaveFillLock);
      return;
    }
    // Once the end block is queued, a non-immediate stop is requested and further fills are turned
    // away. `state_` stays 1, so `IsRunning` remains true until `Stop` or `Dispose`.
    if (lastBlock == self->endBlock_ && out::Output_Stop(queue, false)) self->running_ = false;
  }
  Mutex_Unlock(&WaveFillLock);
}

uint32_t TLConvertChunkToBuffer(const float* chunk, int32_t chunkFrames, int32_t offset, int32_t frames,
                                int32_t channels, int16_t* buffer) {
  uint32_t bytes = 0;
  for (int32_t c = 0; c < channels; ++c) {
    // The chunk holds one channel after another, the buffer interleaves them: with 2 channels of
    // 512 frames and offset 0, frame 3 of the second channel moves from `chunk[515]` to
    // `buffer[7]`.
    const float* plane = chunk + static_cast<size_t>(c) * static_cast<size_t>(std::max(chunkFrames, 0));
    for (int32_t j = 0; j < frames; ++j) {
      const int32_t at = offset + j;
      const float value = at >= 0 && at < chunkFrames ? plane[at] : 0.0f;
      // Clamping comes before the cast, since converting an out-of-range float to an integer is
      // undefined. 40000 becomes 32767 and -1.7 becomes -1.
      buffer[j * channels + c] = static_cast<int16_t>(std::clamp(value, -32768.0f, 32767.0f));
      // Padding counts as well, so the result is frames x channels x 2 even for a silent chunk.
      bytes += 2;
    }
  }
  return bytes;
}

bool CWavePlayback::Start(bool start) {
  // Handed over before the lock is taken here, because `Stop` takes the same lock itself.
  if (!start) return Stop();
  FillLockHold hold;
  if (queue_ == nullptr) return false;
  if (state_ != 1) {
    if (!out::Output_Start(queue_)) return false;
    state_ = 1;
  }
  return true;
}

bool CWavePlayback::Stop() {
  FillLockHold hold;
  // Also covers a call after `Dispose`, which sets state 3 and leaves no queue to stop.
  if (state_ == 3) return true;
  running_ = false;
  const bool stopped = out::Output_Stop(queue_, true);
  state_ = 3;
  return stopped;
}

bool CWavePlayback::IsRunning() const { return state_ == 1; }

bool CWavePlayback::IsPlayingTrack() const {
  if (state_ != 1) return false;
  // A selection not fixed to a track counts as playing the current one.
  return selection_ == nullptr || GetNoteSelectionTrack(selection_) == g_TLCurrentTrack ||
         selection_->trackFixed == 0;
}

void CWavePlayback::Dispose() {
  FillLockHold hold;
  running_ = false;
  state_ = 3;
  if (queue_ != nullptr) {
    out::Output_Dispose(queue_);
    queue_ = nullptr;
  }
}

int64_t CWavePlayback::PlayedFrames() const { return out::Output_PlayedFrames(queue_); }

int32_t CWavePlayback::BufferCount() const {
  // Fewer than three when priming ended early.
  return static_cast<int32_t>(std::count_if(std::begin(buffers_), std::end(buffers_),
                                            [](const out::OutputBuffer* b) { return b != nullptr; }));
}

void CWavePlayback::WavePlaybackRunningChanged(void* user, out::OutputQueue* /*queue*/, bool running) {
  if (running) return;
  // Loaded once, so a handler cleared by another thread between the test and the call cannot
  // become a null call.
  const TLWavePlaybackStoppedHandler handler = g_TLWavePlaybackStopped.load();
  if (handler != nullptr) handler(static_cast<CWavePlayback*>(user));
}

namespace {
std::atomic<bool> g_missingDeviceSaid{false};
}  // namespace

// The exchange reads and sets in one step, so of several simultaneous callers just one gets true.
bool TLFirstMissingDeviceNotice() { return !g_missingDeviceSaid.exchange(true); }

void TLResetWavePlaybackForTests() {
  g_missingDeviceSaid = false;
  g_TLWavePlaybackStopped = nullptr;
  g_TLPlaybackBlockFrames = 512;
  TLResetSynthesisForTests();
}
