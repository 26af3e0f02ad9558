// libsndfile behind the host layer.
#include "host/sound_files.h"

#include <sndfile.h>

namespace host {

SoundFileReader::~SoundFileReader() { Close(); }

// Closes any earlier file first, so a failed Open leaves the reader with no file and a zeroed
// Info().
bool SoundFileReader::Open(const std::string& path) {
  Close();
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return false;
  if (info.channels <= 0 || info.samplerate <= 0) {
    // The handle is not in `file_` yet, so Close would not free it.
    sf_close(file);
    return false;
  }
  file_ = file;
  info_.frames = info.frames;
  info_.sampleRate = info.samplerate;
  info_.channels = info.channels;
  return true;
}

std::int64_t SoundFileReader::ReadFloat(float* out, std::int64_t frames) {
  if (file_ == nullptr) return -1;
  auto* file = static_cast<SNDFILE*>(file_);
  const sf_count_t got = sf_readf_float(file, out, frames);
  // libsndfile returns 0 both at the end and on failure; sf_error tells them apart. Frames read
  // before an error are still returned as a count.
  if (got == 0 && sf_error(file) != SF_ERR_NO_ERROR) return -1;
  return got;
}

void SoundFileReader::Close() {
  if (file_ != nullptr) sf_close(static_cast<SNDFILE*>(file_));
  file_ = nullptr;
  info_ = SoundFileInfo{};
}

SoundFileWriter::~SoundFileWriter() { Close(); }

bool SoundFileWriter::OpenExtensible16(const std::string& path, int sampleRate, int channels) {
  Close();
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = channels;
  info.format = SF_FORMAT_WAVEX | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  file_ = file;
  return true;
}

// Counts are in frames: with two channels, 100 frames take 200 values from `samples`.
bool SoundFileWriter::WriteShort(const std::int16_t* samples, std::int64_t frames) {
  if (file_ == nullptr) return false;
  return sf_writef_short(static_cast<SNDFILE*>(file_), samples, frames) == frames;
}

// With nothing open this succeeds, so a close error is reported once and a second call returns
// true.
bool SoundFileWriter::Close() {
  if (file_ == nullptr) return true;
  const bool closed = sf_close(static_cast<SNDFILE*>(file_)) == 0;
  file_ = nullptr;
  return closed;
}

}  // namespace host
