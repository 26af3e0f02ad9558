// The audio input device, forwarded to the host's (audio_input.h).
#include "platform/media/audio_input.h"

namespace AudioIn {

// Hands every call straight to `host::audio` with its arguments in the same order and returns the
// host's result as it came, so no state, check or conversion is added here. Input_Open gives the
// stream through `out`, and the other calls take that pointer.
int Input_Open(const std::string& uid, const InputFormat& format, InputStream** out) {
  return host::audio::Input_Open(uid, format, out);
}
void Input_BufferFrameRange(const InputStream* stream, std::uint32_t* minFrames, std::uint32_t* maxFrames) {
  host::audio::Input_BufferFrameRange(stream, minFrames, maxFrames);
}
std::uint32_t Input_BufferFrames(const InputStream* stream) {
  return host::audio::Input_BufferFrames(stream);
}
int Input_SetBufferFrames(InputStream* stream, std::uint32_t frames) {
  return host::audio::Input_SetBufferFrames(stream, frames);
}
std::uint32_t Input_SampleRate(const InputStream* stream) { return host::audio::Input_SampleRate(stream); }
// The `host::audio::` qualifier matters in these bodies: the bare name would find the wrapper
// itself.
int Input_Start(InputStream* stream, InputDataCallback data, InputLostCallback lost, void* user) {
  return host::audio::Input_Start(stream, data, lost, user);
}
int Input_Stop(InputStream* stream) { return host::audio::Input_Stop(stream); }
void Input_Close(InputStream* stream) { host::audio::Input_Close(stream); }

}  // namespace AudioIn
