// The audio input device as the engine uses it: the host's input streams (host/audio_input.h)
// behind the platform's own functions in `AudioIn`, each forwarding to the host's function of the
// same name (audio_input.cpp). The engine above the platform calls these, never the host layer
// itself; the host's format and stream types and result codes are still named here.
#pragma once

#include <cstdint>
#include <string>

#include "host/audio_input.h"

namespace AudioIn {

using host::audio::InputDataCallback;
using host::audio::InputFormat;
using host::audio::InputLostCallback;
using host::audio::InputStream;
using host::audio::kInputFailed;
using host::audio::kInputNoDevice;
using host::audio::kInputOk;
using host::audio::kInputUnsupportedFormat;

int Input_Open(const std::string& uid, const InputFormat& format, InputStream** out);
void Input_BufferFrameRange(const InputStream* stream, std::uint32_t* minFrames, std::uint32_t* maxFrames);
std::uint32_t Input_BufferFrames(const InputStream* stream);
int Input_SetBufferFrames(InputStream* stream, std::uint32_t frames);
std::uint32_t Input_SampleRate(const InputStream* stream);
int Input_Start(InputStream* stream, InputDataCallback data, InputLostCallback lost, void* user);
int Input_Stop(InputStream* stream);
void Input_Close(InputStream* stream);

}  // namespace AudioIn
