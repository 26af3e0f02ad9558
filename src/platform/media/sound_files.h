// Sound files as the engine reads and writes them: the host's libsndfile reader (any format it
// knows, as floats) and its 16-bit PCM WAVE_FORMAT_EXTENSIBLE writer (host/sound_files.h), behind
// the platform's own classes, whose members forward to the host's of the same name
// (sound_files.cpp). The engine above the platform uses these, never the host layer itself; the
// host's file description and the host objects these hold are still named here.
#pragma once

#include <cstdint>
#include <string>

#include "host/sound_files.h"

using SoundFileInfo = host::SoundFileInfo;

class SoundFileReader {
 public:
  SoundFileReader();
  ~SoundFileReader();
  SoundFileReader(const SoundFileReader&) = delete;
  SoundFileReader& operator=(const SoundFileReader&) = delete;

  bool Open(const std::string& path);
  const SoundFileInfo& Info() const { return file_.Info(); }
  std::int64_t ReadFloat(float* out, std::int64_t frames);
  void Close();

 private:
  host::SoundFileReader file_;
};

class SoundFileWriter {
 public:
  SoundFileWriter();
  ~SoundFileWriter();
  SoundFileWriter(const SoundFileWriter&) = delete;
  SoundFileWriter& operator=(const SoundFileWriter&) = delete;

  bool OpenExtensible16(const std::string& path, int sampleRate, int channels);
  bool WriteShort(const std::int16_t* samples, std::int64_t frames);
  bool Close();

 private:
  host::SoundFileWriter file_;
};
