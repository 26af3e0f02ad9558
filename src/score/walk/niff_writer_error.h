// The error record of the score walkers, the item decoders and the export writers.
//
// A failed consistency check throws one `CNiffWriterError` by value; the export entry points
// (and the transposition back end) catch it and tell the user with their own message key. The
// record itself shows nothing.
//
// Codes: 0/0 every consistency failure; 1/1 a beam of fewer than two chords; 1/4 an invalid
// tuplet. The walker swallows sub-codes 4 and 5 in its symbol dispatch, so an invalid tuplet is
// skipped and never ends an export.
#pragma once

#include <cstdint>

struct CNiffWriterError {
  uint8_t code = 0;
  uint8_t subCode = 0;
  int32_t position[4] = {0, 0, 0, 0};

  CNiffWriterError(uint8_t errorCode, uint8_t errorSubCode) : code(errorCode), subCode(errorSubCode) {}
};

inline constexpr uint8_t kNiffSubCodeInvalidTuplet = 4;
inline constexpr uint8_t kNiffSubCodeIgnoredSymbol = 5;

// Throws `error` when `condition` is false; nothing otherwise.
inline void NiffAssert(bool condition, CNiffWriterError error = CNiffWriterError(0, 0)) {
  if (!condition) throw error;
}
