// The capture path's pure pieces: the capture ring (`TLCaptureRing`) that hands captured bytes
// from the input callback to the capture task, the frame carry that keeps only whole analysis
// frames for the working wave file (`TLAlignToAnalysisFrames`), the level meter's value of a chunk
// and the lead-in's skip correction.
//
// The ring is linear, not circular: its held bytes always start at the front; an append copies
// behind them and drops what does not fit (counting the dropped bytes, so that an overrun can be
// reported); a take empties it, so the next append starts at the front again. Callers hold the
// ring lock around every call. No global record here (the ring and carry of the recording are in
// audio_globals.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct TLCaptureRing {
  int32_t capacity = 0;  // bytes
  int32_t length = 0;    // bytes held, from the front
  std::unique_ptr<uint8_t[]> buffer;
  int64_t droppedBytes = 0;  // bytes refused since `TLRingInit` (overrun)
};

// Capacity set (> 0), length 0, buffer allocated, nothing dropped. False when `capacity` is not
// positive or the buffer cannot be allocated.
bool TLRingInit(TLCaptureRing* ring, int32_t capacity);
// Copies min(count, capacity - length) bytes behind the held ones; the bytes dropped (0 when all
// fitted), also added to `droppedBytes`.
int32_t TLRingAppend(TLCaptureRing* ring, const void* bytes, int32_t count);
// Copies the held bytes to `destination` (room for `TLRingLength` bytes); length = 0. The bytes.
int32_t TLRingTake(TLCaptureRing* ring, void* destination);
int32_t TLRingLength(const TLCaptureRing* ring);
void TLRingFree(TLCaptureRing* ring);

// The bytes of less than one analysis frame kept between chunks: room for two analysis frames.
struct TLFrameCarry {
  std::vector<uint8_t> bytes;
  uint32_t count = 0;
};

// Sizes the carry for `hopSamples`-sample frames of `bits`-bit samples ((bits x hop / 4) bytes,
// rounded down to even) and empties it.
void TLResetFrameCarry(TLFrameCarry* carry, uint32_t hopSamples, uint32_t bits);

// The carried bytes followed by `input`, cut to the largest whole number of analysis frames of
// `hopSamples` samples of `bits` bits: those go to `output` (replaced); the rest becomes the new
// carry. The output's byte count (0: all carried).
uint32_t TLAlignToAnalysisFrames(TLFrameCarry* carry, const uint8_t* input, uint32_t inputBytes,
                                 uint32_t hopSamples, uint32_t bits, std::vector<uint8_t>* output);

// The meter's level range and the level from which the loud clock moves (3/8 of it).
inline constexpr uint32_t kTLMeterRange = 255;
inline constexpr uint32_t kTLMeterLoudLevel = kTLMeterRange * 3 / 8;

// The meter level (0..range) of `bytes` of `bits`-bit samples (16-bit signed; 8-bit unsigned
// around 128): the rms above a floor of full scale / 32, on a log scale reaching `range` at full
// scale (23166.269 for 16 bits, 89.789 for 8).
uint32_t TLMeterLevel(const uint8_t* bytes, uint32_t byteCount, uint32_t bits, uint32_t range);

// The lead-in's correction (bytes, lowest two bits cleared) for a first chunk of `chunkBytes`
// arriving `elapsedSeconds` after the metronome started: the audio of the time before the chunk
// never reached the ring, so it is not skipped again.
int32_t TLLeadInCorrection(uint32_t chunkBytes, double elapsedSeconds, uint32_t rate, uint32_t bits);
