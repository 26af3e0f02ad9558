// The capture ring, the frame carry, the meter level and the lead-in correction (capture_ring.h).
#include "audio/capture_ring.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

// Buffers captured bytes, cuts them to analysis frames and measures their loudness. The input
// callback appends to the ring; the capture task takes everything held, passes it through the
// frame carry and meters the aligned output. All state lives in the structs passed in, so the
// meter and lead-in functions are plain arithmetic.
bool TLRingInit(TLCaptureRing* ring, int32_t capacity) {
  ring->length = 0;
  ring->droppedBytes = 0;
  ring->capacity = 0;
  ring->buffer.reset();
  if (capacity <= 0) return false;
  ring->buffer.reset(new (std::nothrow) uint8_t[static_cast<size_t>(capacity)]);
  if (!ring->buffer) return false;
  ring->capacity = capacity;
  return true;
}

int32_t TLRingAppend(TLCaptureRing* ring, const void* bytes, int32_t count) {
  if (count <= 0) return 0;
  // With capacity 100 and 80 held, 50 new bytes store 20 and drop 30. A freed ring has capacity
  // and length 0, so everything is dropped and the null buffer is never touched.
  const int32_t fits = std::min(count, ring->capacity - ring->length);
  if (fits > 0) {
    std::memcpy(ring->buffer.get() + ring->length, bytes, static_cast<size_t>(fits));
    ring->length += fits;
  }
  const int32_t dropped = count - std::max(fits, 0);
  ring->droppedBytes += dropped;
  return dropped;
}

int32_t TLRingTake(TLCaptureRing* ring, void* destination) {
  const int32_t taken = ring->length;
  if (taken > 0) std::memcpy(destination, ring->buffer.get(), static_cast<size_t>(taken));
  ring->length = 0;
  return taken;
}

int32_t TLRingLength(const TLCaptureRing* ring) { return ring->length; }

void TLRingFree(TLCaptureRing* ring) {
  ring->buffer.reset();
  ring->capacity = ring->length = 0;
}

void TLResetFrameCarry(TLFrameCarry* carry, uint32_t hopSamples, uint32_t bits) {
  carry->bytes.assign((bits * hopSamples / 4) & ~1u, 0);
  carry->count = 0;
}

uint32_t TLAlignToAnalysisFrames(TLFrameCarry* carry, const uint8_t* input, uint32_t inputBytes,
                                 uint32_t hopSamples, uint32_t bits, std::vector<uint8_t>* output) {
  output->clear();
  if (hopSamples == 0 || (bits != 8 && bits != 16)) return 0;
  const uint64_t total = static_cast<uint64_t>(carry->count) + inputBytes;
  // For 16 bits and a hop of 1024, 100 carried plus 5000 new bytes make 2550 samples; 502 are
  // over, so 1004 bytes stay and 4096 go out.
  const uint32_t left = static_cast<uint32_t>(bits * ((total * 8 / bits) % hopSamples) / 8);
  const uint64_t whole = total - left;
  output->reserve(static_cast<size_t>(whole));
  output->insert(output->end(), carry->bytes.begin(),
                 carry->bytes.begin() + std::min<uint64_t>(carry->count, whole));
  if (whole > carry->count) output->insert(output->end(), input, input + (whole - carry->count));
  // What is left: the tail of the carry and input together, less than one frame.
  std::vector<uint8_t> rest;
  // Built apart from the carry because a short input leaves carried bytes in the rest, and they
  // are read while the new carry is assembled.
  rest.reserve(left);
  for (uint64_t i = whole; i < total; ++i)
    rest.push_back(i < carry->count ? carry->bytes[static_cast<size_t>(i)] : input[i - carry->count]);
  if (carry->bytes.size() < rest.size()) carry->bytes.resize(rest.size());
  std::copy(rest.begin(), rest.end(), carry->bytes.begin());
  carry->count = left;
  return static_cast<uint32_t>(output->size());
}

uint32_t TLMeterLevel(const uint8_t* bytes, uint32_t byteCount, uint32_t bits, uint32_t range) {
  const uint32_t count = bits == 16 ? byteCount / 2 : byteCount;
  if (count == 0 || (bits != 8 && bits != 16)) return 0;
  double sum = 0.0;
  for (uint32_t i = 0; i < count; ++i) {
    double v;
    if (bits == 16) {
      int16_t s;
      std::memcpy(&s, bytes + 2 * i, 2);
      v = s;
    } else {
      v = static_cast<double>(bytes[i]) - 128.0;
    }
    sum += v * v;
  }
  const double rms = std::sqrt(sum / count);
  const double full = bits == 16 ? 23166.269 : 89.789;
  // Any rms at or below this floor gives level 0, as log10(1) is 0. A 16-bit rms of 873 already
  // gives 127 of 255.
  const double floor = full * 8 * 0.00390625;
  const double level =
      range * std::log10(std::max(0.0, rms - floor) + 1) / std::log10(std::max(0.0, full - floor) + 1);
  return static_cast<uint32_t>(std::min<double>(range, level));
}

int32_t TLLeadInCorrection(uint32_t chunkBytes, double elapsedSeconds, uint32_t rate, uint32_t bits) {
  if (rate == 0 || bits == 0) return 0;
  const double chunkSeconds = static_cast<double>(chunkBytes) / rate * 8 / bits;
  const auto m = static_cast<int32_t>(rate * (elapsedSeconds - chunkSeconds) * bits * 0.125);
  // Clearing the low bits also means the result is never -1, which the capture task uses for "not
  // yet computed"; a chunk longer than the elapsed time gives a negative multiple of 4 or 0.
  return m & ~3;
}
