// The audio input device as the engine uses it: the host's input streams (host/audio_input.h)
// under the platform's name `AudioIn`. The engine above the platform uses this, never the host
// layer itself.
#pragma once

#include "host/audio_input.h"

namespace AudioIn = host::audio;
