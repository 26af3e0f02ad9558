// Sound files, forwarded to the host's reader and writer (sound_files.h).
#include "platform/media/sound_files.h"

// Calls go unchanged to the host object held in file_, and its results come back as they are; no
// state, check or conversion is added. Constructors and destructors are defaulted, so cleanup at
// end of life is whatever the held object's destructor does.
SoundFileReader::SoundFileReader() = default;
SoundFileReader::~SoundFileReader() = default;
bool SoundFileReader::Open(const std::string& path) { return file_.Open(path); }
std::int64_t SoundFileReader::ReadFloat(float* out, std::int64_t frames) {
  return file_.ReadFloat(out, frames);
}
void SoundFileReader::Close() { file_.Close(); }

SoundFileWriter::SoundFileWriter() = default;
SoundFileWriter::~SoundFileWriter() = default;
bool SoundFileWriter::OpenExtensible16(const std::string& path, int sampleRate, int channels) {
  return file_.OpenExtensible16(path, sampleRate, channels);
}
bool SoundFileWriter::WriteShort(const std::int16_t* samples, std::int64_t frames) {
  return file_.WriteShort(samples, frames);
}
bool SoundFileWriter::Close() { return file_.Close(); }
