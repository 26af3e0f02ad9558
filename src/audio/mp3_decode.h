// MP3 decoding through libmpg123, loaded at run time ("libmpg123.so.0" by default) with its entry
// points looked up by name; a missing library or entry point is the "not available" path
// ("ER_TLOpeningMP3Inst"). The decoder streams: 16 KB of input and 32 KB of output at a time,
// into a 16-bit PCM WAV of the 46-byte form (see convert_audio.h).
//
// Global records (mp3_decode.cpp): the table of entry points and the library handle (loaded only
// for one decoding), and the library name. Decoding runs on the calling task, one at a time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text/tchar.h"

struct TLOpenOutcome;  // audio/open_wave_file.h

// The open queue's file type of MP3 files (the only type `TLImportMp3File` handles).
inline constexpr int32_t kTLFileTypeMp3 = 0x4D503320;  // 'MP3 '

// Decoder statuses (0 success).
inline constexpr int kTLMp3CannotOpen = -1;    // source or target file cannot be opened
inline constexpr int kTLMp3DecoderError = -2;  // the decoder failed (reported with its text)
inline constexpr int kTLMp3NotAvailable = -3;  // library, entry point or initialisation missing
inline constexpr int kTLMp3Refused = 1;        // the track preparation refused the open

// Stream facts.
struct TLMp3Info {
  float duration = 0.0f;  // seconds; 0 when the length is unknown
  long sampleRate = 0;    // Hz
  int bitsPerSample = 16;
  int channels = 0;
  int bitrate = 0;    // kbit/s, layer 3 only
  int frameSize = 0;  // bytes, layer 3 only
};

// Loads the library and its entry points: 0, or -1 when the library or a required entry point
// (all but mpg123_length, mpg123_open_fd and mpg123_timeframe) is missing.
int TLLoadMpg123();
// Unloads it.
void TLUnloadMpg123();

// The library file `TLLoadMpg123` opens (default "libmpg123.so.0"). Tests point it elsewhere.
void TLSetMpg123LibraryName(const std::string& name);

// Reads the stream's format of `path` with the decoder handle (an `mpg123_handle*`) into `info`.
// The handle's stream is closed again whatever happens. True when the format was read.
bool TLReadMp3Info(void* handle, const TCHAR* path, TLMp3Info* info);

// Decodes `source` into `target` (16-bit paths). When not ripping, the track is prepared first
// (`TLPrepareOpenTrack`) and the whole file is decoded; when ripping, the range (seconds, -1.0
// none) is mapped proportionally onto the compressed bytes. The library runs quietly (nothing
// of its own on standard error). 0 on success; -1 (a source that does not open reported with
// the system's reason, other files "ER_TLOpeningErrOnMac"), -2 ("ER_TLOpeningMP3" with the
// decoder's text), -3
// ("ER_TLOpeningMP3Inst"), or 1 when the preparation refused (it reported why). A failure
// leaves no target file.
int TLDecodeMp3ToWav(const TCHAR* source, const TCHAR* target, bool forRipping, float rangeStart,
                     float rangeEnd);

// Decodes an MP3 into "TDir/<name>.wav" and opens it (`TLOpenWaveFile`): 0, -1 for another file
// type, else the decoder's status. With `outcome`, the outcome of the open (a decoder's failure:
// kUnopenable, kRefused, or kNotConverted with the key of the decoder's alert).
int TLImportMp3File(const TCHAR* path, int32_t fileType, float rangeStart, float rangeEnd,
                    TLOpenOutcome* outcome = nullptr);

void TLResetMp3ForTests();
