// Sound files through libsndfile: reading any format it knows (WAV, AIFF, FLAC, Ogg, ...) as
// floats, and writing 16-bit PCM WAVE_FORMAT_EXTENSIBLE files. Paths are UTF-8.
//
// Global records: none. A reader or writer is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>

namespace host {

struct SoundFileInfo {
  std::int64_t frames = 0;  // frames the file declares (may be 0 for streams)
  int sampleRate = 0;       // Hz
  int channels = 0;
};

class SoundFileReader {
 public:
  SoundFileReader() = default;
  ~SoundFileReader();
  SoundFileReader(const SoundFileReader&) = delete;
  SoundFileReader& operator=(const SoundFileReader&) = delete;

  // Opens the file. False when libsndfile cannot read it or it declares no channels or no rate.
  bool Open(const std::string& path);
  const SoundFileInfo& Info() const { return info_; }
  // Reads up to `frames` interleaved frames as floats (full scale -1..1) into `out` (room for
  // frames x channels). The frames read; 0 at the end; -1 on a read error.
  std::int64_t ReadFloat(float* out, std::int64_t frames);
  void Close();

 private:
  void* file_ = nullptr;  // SNDFILE*
  SoundFileInfo info_;
};

class SoundFileWriter {
 public:
  SoundFileWriter() = default;
  ~SoundFileWriter();
  SoundFileWriter(const SoundFileWriter&) = delete;
  SoundFileWriter& operator=(const SoundFileWriter&) = delete;

  // Creates a 16-bit PCM WAVE_FORMAT_EXTENSIBLE file. False when it cannot.
  bool OpenExtensible16(const std::string& path, int sampleRate, int channels);
  // Writes interleaved frames; false on a short write.
  bool WriteShort(const std::int16_t* samples, std::int64_t frames);
  // Closes the file; false when the close reports an error.
  bool Close();

 private:
  void* file_ = nullptr;  // SNDFILE*
};

}  // namespace host
