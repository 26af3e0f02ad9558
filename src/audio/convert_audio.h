// Conversion of other audio files to 16-bit PCM WAV files of the 46-byte form ("fmt " of 18
// bytes, extra size 0): `ConvertAudioFileToWav` decodes any file libsndfile reads (AIFF, FLAC,
// Ogg, WAV of any width, ...) to 44100 Hz stereo, through an intermediate WAVE_FORMAT_EXTENSIBLE
// file (a fresh temporary beside the target, File_OpenReplacement) that `TLRewriteExtensibleWav`
// turns into the plain form.
//
// Global records: none. Blocks the calling task until the conversion is done.
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"

// `TLConvertStatus` values.
inline constexpr int kTLConvertOk = 0;
inline constexpr int kTLConvertNotRiff = -1;       // the intermediate file does not start "RIFF"
inline constexpr int kTLConvertNotWave = -2;       // its form is not "WAVE"
inline constexpr int kTLConvertBadExtraSize = -3;  // its "fmt " extra size is not 22
inline constexpr int kTLConvertNotPcm = -4;        // its sub-format is not PCM
inline constexpr int kTLConvertNoAudio = -5;       // the source cannot be decoded (no audio)
inline constexpr int kTLConvertTruncated = -6;     // a chunk search ran into the end of the file
inline constexpr int kTLConvertCannotWrite = -7;   // a file could not be opened or written
inline constexpr int kTLConvertCannotOpen = -8;    // the source does not open (missing, a folder)

// Output of the conversion.
inline constexpr int kTLConvertRate = 44100;
inline constexpr int kTLConvertChannels = 2;

// Converts `source` into `target` (both 16-bit paths). A status above.
int ConvertAudioFileToWav(const TCHAR* source, const TCHAR* target);

// Rewrites a WAVE_FORMAT_EXTENSIBLE 16-bit PCM file into the 46-byte plain PCM form at `target`
// (written as a temporary beside it, then renamed). The source is left in place. A status above.
int TLRewriteExtensibleWav(const TCHAR* source, const TCHAR* target);
