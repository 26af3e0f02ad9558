// The one builder of RIFF "WAVE" headers: every writer of a wave file (working wave files, the
// 16-bit copy, the MP3 decoder's output and the converted audio) takes its header bytes from
// here and differs only in the "fmt " body and the chunks it asks for.
#pragma once

#include <cstdint>
#include <vector>

#include "song/track_types.h"

// Bytes of the 16-bit PCM headers: 44 with a 16-byte "fmt " body, 46 with an 18-byte one.
inline constexpr uint32_t kTLWaveHeaderBytes16 = 44;
inline constexpr uint32_t kTLWaveHeaderBytes18 = 46;

// The 20-byte format block as it stands in a "fmt " chunk (little-endian fields, then the two
// reserved bytes).
void TLPackWaveFormat(const TLWaveFormat& format, uint8_t body[sizeof(TLWaveFormat)]);

// The format block of 16-bit PCM with `channels` channels at `sampleRate` Hz (block align and
// bytes per second follow; extra size 0).
TLWaveFormat TLPcm16WaveFormat(uint32_t channels, uint32_t sampleRate);

// The header up to the first sample byte: "RIFF" with its size (the bytes after the size field:
// the rest of the header, `dataBytes` and the pad byte of an odd data size), "WAVE", "fmt "
// holding `fmtBytes` bytes of `fmtBody` (and a pad byte when `fmtBytes` is odd), a 4-byte "fact"
// holding `*factCount` when `factCount` is given, and the "data" chunk header claiming
// `dataBytes`. Empty when the RIFF size does not fit 32 bits.
std::vector<uint8_t> TLWaveHeaderBytes(const void* fmtBody, uint32_t fmtBytes, const uint32_t* factCount,
                                       uint32_t dataBytes);
