// The audio output device, forwarded to the host's (audio_output.h).
#include "platform/media/audio_output.h"

namespace AudioOut {

// Hands every call straight to `host::audio` with its arguments in the same order and returns the
// host's result as it came. Nothing is kept or checked here: the queue that Output_NewQueue
// returns is the handle for the other calls, and buffers come from Output_AllocateBuffer before
// they go to Output_Enqueue.
OutputQueue* Output_NewQueue(const OutputFormat& format, OutputFillCallback fill, void* user) {
  return host::audio::Output_NewQueue(format, fill, user);
}
OutputDeviceResult Output_SetDevice(OutputQueue* queue, const std::string& uid) {
  return host::audio::Output_SetDevice(queue, uid);
}
OutputBuffer* Output_AllocateBuffer(OutputQueue* queue, std::uint32_t bytes) {
  return host::audio::Output_AllocateBuffer(queue, bytes);
}
// The result is the host's own, so a caller must look at it here.
bool Output_Enqueue(OutputQueue* queue, OutputBuffer* buffer) {
  return host::audio::Output_Enqueue(queue, buffer);
}
void Output_SetRunningListener(OutputQueue* queue, OutputRunningListener listener, void* user) {
  host::audio::Output_SetRunningListener(queue, listener, user);
}
bool Output_Start(OutputQueue* queue) { return host::audio::Output_Start(queue); }
bool Output_Stop(OutputQueue* queue, bool immediate) { return host::audio::Output_Stop(queue, immediate); }
void Output_Dispose(OutputQueue* queue) { host::audio::Output_Dispose(queue); }
std::int64_t Output_PlayedFrames(const OutputQueue* queue) { return host::audio::Output_PlayedFrames(queue); }

}  // namespace AudioOut
