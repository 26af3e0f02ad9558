// The audio output device as the engine uses it: the host's output queues (host/audio_output.h)
// behind the platform's own functions in `AudioOut`, each forwarding to the host's function of
// the same name (audio_output.cpp). The engine above the platform calls these, never the host
// layer itself; the host's format, queue and buffer types are still named here.
#pragma once

#include <cstdint>
#include <string>

#include "host/audio_output.h"

namespace AudioOut {

using host::audio::OutputBuffer;
using host::audio::OutputDeviceResult;
using host::audio::OutputFillCallback;
using host::audio::OutputFormat;
using host::audio::OutputQueue;
using host::audio::OutputRunningListener;

OutputQueue* Output_NewQueue(const OutputFormat& format, OutputFillCallback fill, void* user);
OutputDeviceResult Output_SetDevice(OutputQueue* queue, const std::string& uid);
OutputBuffer* Output_AllocateBuffer(OutputQueue* queue, std::uint32_t bytes);
bool Output_Enqueue(OutputQueue* queue, OutputBuffer* buffer);
void Output_SetRunningListener(OutputQueue* queue, OutputRunningListener listener, void* user);
bool Output_Start(OutputQueue* queue);
bool Output_Stop(OutputQueue* queue, bool immediate);
void Output_Dispose(OutputQueue* queue);
std::int64_t Output_PlayedFrames(const OutputQueue* queue);

}  // namespace AudioOut
