// The audio output device as the engine uses it: the host's output queues (host/audio_output.h)
// under the platform's name `AudioOut`. The engine above the platform uses this, never the host
// layer itself.
#pragma once

#include "host/audio_output.h"

namespace AudioOut = host::audio;
