// Sound files as the engine reads and writes them: the host's libsndfile reader (any format it
// knows, as floats) and its 16-bit PCM WAVE_FORMAT_EXTENSIBLE writer (host/sound_files.h), under
// the platform's names. The engine above the platform uses these, never the host layer itself.
#pragma once

#include "host/sound_files.h"

using SoundFileInfo = host::SoundFileInfo;
using SoundFileReader = host::SoundFileReader;
using SoundFileWriter = host::SoundFileWriter;
