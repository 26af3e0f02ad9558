// Scrambling of a working wave file's header at rest: its first 56 bytes XORed with a 56-byte
// key. The key is a setting of the application's preference file, read by both programs.
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "audio/audio_globals.h"
#include "audio/wave_format.h"
#include "platform/files/files.h"
#include "platform/files/preferences.h"
#include "platform/text/text.h"
#include "song/song_globals.h"
#include "song/track_table.h"

MutexHandle TLWaveFileLock = nullptr;

namespace {

// The built-in key: what the setting holds until someone changes it.
constexpr std::array<uint8_t, kTLWaveScrambleBytes> kDefaultKey = {
    0x5A, 0x3C, 0x91, 0xE7, 0x2D, 0x84, 0x6B, 0xF0, 0x13, 0xAE, 0x47, 0xD9, 0x70, 0x25,
    0xBC, 0x0F, 0x68, 0x9D, 0x31, 0xC4, 0xEA, 0x57, 0x8E, 0x02, 0xF6, 0x4B, 0xA3, 0x1D,
    0x79, 0xC0, 0x36, 0xE5, 0x8A, 0x5F, 0x14, 0xD2, 0x67, 0xB8, 0x0C, 0x93, 0x4E, 0xF1,
    0x2A, 0x76, 0xCD, 0x19, 0xB0, 0x63, 0x9F, 0x08, 0xE4, 0x3B, 0x52, 0xAD, 0x7E, 0xC9};

std::mutex g_keyMutex;
bool g_keyLoaded = false;
std::array<uint8_t, kTLWaveScrambleBytes> g_key = kDefaultKey;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The key stored in the application's preference domain, or the default. Read from the domain's
// file (not the process's store): safe from any thread, and the worker gets the application's
// value.
std::array<uint8_t, kTLWaveScrambleBytes> ReadKeySetting() {
  const std::optional<std::u16string> stored =
      Reg_GetDomainString(kRegApplicationDomain, kTLWaveScrambleKeySetting);
  if (!stored) return kDefaultKey;
  const std::string text = Str_Utf16ToUtf8(*stored);
  if (text.size() != 2 * kTLWaveScrambleBytes) {
    std::fprintf(stderr, "TL Working Wave Key: not %d hexadecimal digits; the default key is used\n",
                 2 * kTLWaveScrambleBytes);
    return kDefaultKey;
  }
  std::array<uint8_t, kTLWaveScrambleBytes> key{};
  for (int i = 0; i < kTLWaveScrambleBytes; ++i) {
    const int high = HexDigit(text[2 * i]);
    const int low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) {
      std::fprintf(stderr, "TL Working Wave Key: not hexadecimal; the default key is used\n");
      return kDefaultKey;
    }
    key[i] = static_cast<uint8_t>(high << 4 | low);
  }
  // A key that leaves "RIFF" as it is would make a scrambled file look plain.
  if ((key[0] | key[1] | key[2] | key[3]) == 0) {
    std::fprintf(stderr, "TL Working Wave Key: leaves the header readable; the default key is used\n");
    return kDefaultKey;
  }
  return key;
}

bool StartsWithRiff(const uint8_t* bytes) { return std::memcmp(bytes, "RIFF", 4) == 0; }

bool WorkingWavePath(TCHAR* out) {
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return false;
  return TLGetTrackFilePath(out, 1024, static_cast<uint32_t>(g_TLCurrentTrack), u"fw", 0);
}

}  // namespace

void TLGetDefaultWaveScrambleKey(uint8_t key[kTLWaveScrambleBytes]) {
  std::memcpy(key, kDefaultKey.data(), kTLWaveScrambleBytes);
}

void TLGetWaveScrambleKey(uint8_t key[kTLWaveScrambleBytes]) {
  std::lock_guard<std::mutex> hold(g_keyMutex);
  if (!g_keyLoaded) {
    g_key = ReadKeySetting();
    g_keyLoaded = true;
  }
  std::memcpy(key, g_key.data(), kTLWaveScrambleBytes);
}

void TLReloadWaveScrambleKey() {
  std::lock_guard<std::mutex> hold(g_keyMutex);
  g_keyLoaded = false;
}

bool TLIsWaveHeaderScrambled(const TCHAR* path) {
  // A file that does not open has been reported by the file layer; it is not a scrambled file,
  // and answering so would send callers to unscramble something that is not there.
  FILE* file = File_Open(path, kFileReasonRead, true, 0);
  if (file == nullptr) return false;
  uint8_t head[4] = {};
  const int32_t missing = File_ReadBytes(file, head, 4);
  File_Close(file);
  return missing != 0 || !StartsWithRiff(head);
}

bool TLSetWaveHeaderScramble(const TCHAR* path, bool scrambled) {
  FILE* file = File_Open(path, kFileReasonRead, true, 0);
  if (file == nullptr) return false;
  uint8_t head[kTLWaveScrambleBytes] = {};
  const int32_t missing = File_ReadBytes(file, head, kTLWaveScrambleBytes);
  File_Close(file);
  const int32_t count = kTLWaveScrambleBytes - missing;
  // The state test: a file is plain when it starts with "RIFF".
  const bool isScrambled = count < 4 || !StartsWithRiff(head);
  if (isScrambled == scrambled) return true;

  uint8_t key[kTLWaveScrambleBytes];
  TLGetWaveScrambleKey(key);
  for (int32_t i = 0; i < count; ++i) head[i] ^= key[i];

  FILE* update = File_Open(path, kFileReasonReadWrite, false, 0);
  if (update == nullptr) return false;
  bool written = File_Seek(update, 0) == nullptr && File_WriteBytes(update, head, count) == nullptr;
  if (File_Close(update) != nullptr) written = false;
  return written;
}

bool TLScrambleWorkingWave() {
  TCHAR path[1024];
  if (!WorkingWavePath(path) || !File_Exists(path)) return false;
  return TLSetWaveHeaderScramble(path, true);
}

bool TLUnscrambleWorkingWave() {
  TCHAR path[1024];
  if (!WorkingWavePath(path) || !File_Exists(path)) return false;
  return TLSetWaveHeaderScramble(path, false);
}

void TLResetWaveFilesForTests() { TLReloadWaveScrambleKey(); }
