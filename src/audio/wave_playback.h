// Wave playback: `CWavePlayback` sounds the analysed notes of a track (or of a note selection)
// through an output queue (host/audio_output.h). It reads no audio file: each of its three
// buffers is filled on demand by the note synthesiser (note_synthesis.h) with the notes sounding
// in the buffer's stretch of time, counted in 512-frame playback blocks.
//
// At most one object exists; playback control owns it: it creates it for a play command, calls
// `Open`, `PrimeBuffers` and `Start`, and on the end or a stop `Dispose`, then takes and releases
// `WaveFillLock` once and deletes the object. A stopped object is never restarted.
//
// Global records (wave_playback.cpp, declared in audio_globals.h): `WaveFillLock`,
// `SynthRenderLock`, the playback block size (512) and the stop handler. The playback
// format is `g_TLPlaybackFormat` (song_globals.h).
//
// Threads: the operations run on the main thread; `WavePlaybackFill` and
// `WavePlaybackRunningChanged` run on the queue's pull thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "song/track_types.h"

struct NoteSelection;
namespace host::audio {
struct OutputQueue;
struct OutputBuffer;
}  // namespace host::audio

// The output format of the queue (the platform's stream description).
struct TLPlaybackStreamFormat {
  double sampleRate;
  uint32_t formatId;     // 'lpcm'
  uint32_t formatFlags;  // 4: signed integer
  uint32_t bytesPerPacket;
  uint32_t framesPerPacket;
  uint32_t bytesPerFrame;
  uint32_t channelsPerFrame;
  uint32_t bitsPerChannel;
  uint32_t reserved;
};

class CWavePlayback {
 public:
  CWavePlayback();  // every field zero, state 255
  virtual ~CWavePlayback();

  // Fills the stream format from a wave format.
  void SetFormat(const TLWaveFormat& format);
  // Prepares the play range [start, end) (seconds; start < 0 from the beginning, end < 0 to the
  // track's end) and makes the queue on the output device (the setting "TL Output Audio Device",
  // else the default). A null format keeps the stream format. False for an empty or reversed
  // range, an invalid track, a failed queue or a refused device (the last shows the device error
  // box). Without any output device the error box is shown and the queue plays on the null back
  // end (true). `window` is not used.
  bool Open(void* window, const TLWaveFormat* format, NoteSelection* selection, bool currentTrackOnly,
            float start, float end);
  // Sizes (an eighth of a second in whole 512-frame blocks), allocates and fills the three
  // buffers and installs the running listener.
  bool PrimeBuffers();
  // true: starts the queue (state 1); false: `Stop`.
  bool Start(bool start);
  // Stops the queue at once (state 3).
  bool Stop();
  bool IsRunning() const;
  // Running and playing the current track (no selection, or the selection's track is current,
  // or it is not fixed to a track).
  bool IsPlayingTrack() const;
  NoteSelection* GetSelection() const { return selection_; }
  // Disposes of the queue (state 3); the object stays until its owner deletes it.
  void Dispose();

  // Frames played by the queue since the start of the play range (0 without a queue).
  int64_t PlayedFrames() const;
  uint32_t StartBlock() const { return startBlock_; }
  uint32_t EndBlock() const { return endBlock_; }
  uint32_t BufferBytes() const { return bufferBytes_; }
  int32_t BufferCount() const;  // buffers allocated by PrimeBuffers
  uint8_t State() const { return state_; }

  // The queue's callbacks (called by the queue's pull thread, never by the engine).
  static void WavePlaybackFill(void* user, host::audio::OutputQueue* queue,
                               host::audio::OutputBuffer* buffer);
  static void WavePlaybackRunningChanged(void* user, host::audio::OutputQueue* queue, bool running);

 private:
  int32_t ResolveTrack() const;

  TLPlaybackStreamFormat format_{};
  host::audio::OutputQueue* queue_ = nullptr;
  host::audio::OutputBuffer* buffers_[3] = {};
  uint32_t framesDelivered_ = 0;
  uint32_t bufferBytes_ = 0;
  NoteSelection* selection_ = nullptr;
  uint8_t currentTrackOnly_ = 0;
  uint32_t startBlock_ = 0;
  uint32_t endBlock_ = 0;
  std::atomic<bool> running_{false};
  std::atomic<uint8_t> state_{255};
  std::atomic<bool> liftTimeBudget_{false};
};

// The fill routine's buffer conversion: sample j of the buffer (frames per buffer `frames`) is the
// chunk's value at offset + j (0 past the chunk's `chunkFrames`), clamped to -32768..32767 and
// truncated toward zero. Returns the bytes stored.
uint32_t TLConvertChunkToBuffer(const float* chunk, int32_t chunkFrames, int32_t offset, int32_t frames,
                                int32_t channels, int16_t* buffer);

// Whether a play that found no sound output device is the first of this run to say so. The
// missing device is told once a run (the wave player's and the MIDI player's plays alike): every
// later play goes on silently at real time without a word, so that no drag or click that plays
// raises the same box again. `TLResetWavePlaybackForTests` forgets that it was said.
bool TLFirstMissingDeviceNotice();

void TLResetWavePlaybackForTests();
