// RIFF WAVE files: the one wave reader (`TLWaveReader`), the writer of working wave files
// (`TLWaveWriter`), the scrambling of a working wave file's header at rest and the 16-bit PCM copy
// of a file of another sample width (`TLWriteWave16`).
//
// The wave format block (`TLWaveFormat`, 20 bytes laid out like the body of a "fmt " chunk) is
// defined once in song/track_types.h. All multi-byte values in files are little-endian.
//
// A track's audio at rest is its working wave file "<4 hex digits>.fw" in the shared support
// folder. As created it has a 60-byte header ("RIFF", "WAVE", a 20-byte "fmt ", a 4-byte "fact"
// holding the sample count of all channels together, "data") followed by the samples. While no
// one uses it, its first 56 bytes are XORed with a 56-byte key (the setting
// "TL Working Wave Key", see below); every user unscrambles it first and scrambles it again when
// done, all under `TLWaveFileLock`.
//
// Global records (wave_scramble.cpp): `TLWaveFileLock` (declared in audio_globals.h) and the
// scramble key read from the preference file. `TLResetWaveFilesForTests` forgets the key read.
#pragma once

#include <cstdint>

#include "platform/media/mmio.h"
#include "platform/tasks/tasks.h"
#include "platform/text/tchar.h"
#include "song/track_types.h"

// ---- Reader -------------------------------------------------------------------------------------

// Result codes of `TLOpenWaveReader`.
inline constexpr int kTLWaveOk = 0;
inline constexpr int kTLWaveNoFormat = 1;      // no "fmt " chunk
inline constexpr int kTLWaveNoReader = 4;      // no reader given
inline constexpr int kTLWaveCannotOpen = 6;    // no file, no RIFF "WAVE", or a short "fmt "
inline constexpr int kTLWaveNoMemory = 7;      // no memory for the format block
inline constexpr int kTLWaveChunkOverrun = 8;  // a chunk runs past the RIFF end too early
inline constexpr int kTLWaveUnsupported = 12;  // no "fact", tag neither 1 nor 3 (or block
                                               // align 0: never divided by)
// The value of a count or position not known.
inline constexpr uint32_t kTLWaveUnknown = 0xFFFFFFFFu;

// Format tags.
inline constexpr uint16_t kTLWaveTagPcm = 1;
inline constexpr uint16_t kTLWaveTagFloat = 3;
inline constexpr uint16_t kTLWaveTagExtensible = 0xFFFE;

// The handle of one open wave file. A plain record owned by its caller; the reader owns its file
// and its format block until `TLCloseWaveReader`.
struct TLWaveReader {
  CMmFile* file;              // read-only, buffered (8 KB)
  uint32_t dataOffset;        // file offset of the first sample byte; 0 without a "data" chunk
  uint32_t dataSize;          // bytes of the "data" chunk as its header claims
  uint32_t sampleCount;       // "fact" count when present, else data size / block align
  uint32_t dataSizePosition;  // file offset of the "data" size field (data offset - 4)
  uint32_t factPosition;      // file offset of the "fact" body, kTLWaveUnknown when none
  TLWaveFormat* format;       // owned (malloc): max(chunk size, 20) bytes, zero beyond the chunk
  uint32_t formatBytes;       // bytes of the format block
};

// Opens the wave file at `path` (16-bit) into `reader`. Returns kTLWaveOk or one of the codes
// above; on any failure the reader is already closed. A file without "data" opens with data
// offset, data size and sample count 0. The reader shows no message.
int TLOpenWaveReader(TLWaveReader* reader, const TCHAR* path);

// Closes the file and frees the format block: 0, or 4 when no reader is given. Safe on a
// reader that is already closed.
int TLCloseWaveReader(TLWaveReader* reader);

// The format tag that decides how samples are read: the extensible tag's sub-format (1 or 3)
// when the block holds one, else the tag itself.
uint16_t TLEffectiveWaveTag(const TLWaveReader* reader);

// Frames of the open reader that the file can actually hold: min(sample count, data size /
// block align, bytes present after the data offset / block align); 0 when the block align is 0.
// Keeps the file's position.
uint32_t TLWaveReadableFrames(const TLWaveReader* reader);

// ---- Writer of working wave files -----------------------------------------------------------

// The writer that creates working wave files. One exists at a time, owned by recording.
struct TLWaveWriter {
  CMmFile* file;  // null when no file is open
  MmioChunkInfo riffChunk;
  MmioChunkInfo subChunk;  // "fmt ", then "data"
  int32_t mode;            // 2 = write (the only mode used)
  MmioInfo bufferInfo;     // buffer state taken after "data" was started
};

inline constexpr int32_t kTLWaveWriterModeWrite = 2;

void TLWaveWriterInit(TLWaveWriter* writer);
// Creates (truncating) the file at `path` and writes the header: "RIFF"/"WAVE", "fmt " with the
// format block (20 bytes when the tag is 1, else 20 + extra size), "fact" with a placeholder and
// an empty "data" chunk. Reports nothing: a file that cannot be created leaves the writer
// without a file.
void TLWaveWriterOpen(TLWaveWriter* writer, const TCHAR* path, const TLWaveFormat* format, int32_t mode);
// Writes the real chunk sizes and a "fact" count of 0, then closes the file. Reports nothing;
// a failing step leaves the file open until `TLWaveWriterDestroy`.
void TLWaveWriterClose(TLWaveWriter* writer);
// Closes any file still open (without fixing its header) and clears the writer.
void TLWaveWriterDestroy(TLWaveWriter* writer);

// ---- Scrambling at rest -------------------------------------------------------------------------

inline constexpr int kTLWaveScrambleBytes = 56;

// The setting holding the scramble key: 112 hexadecimal digits (56 bytes). It is read from the
// application's preference file by both programs, so the worker scrambles with the same key; a
// missing or malformed value, or one whose first four bytes would leave "RIFF" unchanged, means
// the built-in default.
inline constexpr const TCHAR* kTLWaveScrambleKeySetting = u"TL Working Wave Key";

// Copies the key in force into `key` (reads the setting on first use).
void TLGetWaveScrambleKey(uint8_t key[kTLWaveScrambleBytes]);
// The built-in default key.
void TLGetDefaultWaveScrambleKey(uint8_t key[kTLWaveScrambleBytes]);
// Forgets the key read, so the next use reads the setting again.
void TLReloadWaveScrambleKey();

// True when the file's first four bytes are not "RIFF" (a file shorter than four bytes too).
// False when it cannot be opened: the file layer reports "ER_noopen_" on the main task.
bool TLIsWaveHeaderScrambled(const TCHAR* path);
// Brings the file into the wanted state (true = scrambled). True on success or when nothing had
// to be done; false when it could not be opened for reading or for update.
bool TLSetWaveHeaderScramble(const TCHAR* path, bool scrambled);
// The same on the current track's working wave file; false (nothing done) when it does not exist.
bool TLScrambleWorkingWave();
bool TLUnscrambleWorkingWave();

// ---- 16-bit PCM copy ------------------------------------------------------------------------------

// Writes a 16-bit PCM WAV (44-byte header) of the open reader's samples to `path`: 8-bit unsigned
// by (b x 256) XOR 0x8000, 24-bit by dropping the low byte, 32-bit float by x x 32767 rounded
// half away from zero (clamped to -32768..32767), 32-bit integer by dropping the low two bytes.
// Only the frames the file really holds are converted (`TLWaveReadableFrames`, never more than
// the bytes read). Returns 0, or -1 when the output cannot be written or the format cannot be
// converted (0 channels, a block align that does not match, another width or tag).
int TLWriteWave16(TLWaveReader* reader, const TCHAR* path);

// The sample conversions of `TLWriteWave16` (count samples each).
void TLSamples8To16(const uint8_t* in, int16_t* out, uint32_t count);
void TLSamples24To16(const uint8_t* in, int16_t* out, uint32_t count);
void TLSamples32To16(const uint8_t* in, int16_t* out, uint32_t count);
void TLFloatSamplesTo16(const uint8_t* in, int16_t* out, uint32_t count);

// ---- Tests ------------------------------------------------------------------------------------------

// Forgets the key read (the next use reads the setting again).
void TLResetWaveFilesForTests();
