// Opening an audio file of any kind the program opens: the choice between the WAV opening, the
// conversion of other types and the MP3 decoder, above all three.
#pragma once

#include "audio/open_wave_file.h"
#include "platform/text/tchar.h"

// Opens an audio file of any kind the program opens (platform/files/openable_files.h) into the current
// track: a WAV file directly, a file of another type after its conversion into "AIFFTemp", an MP3
// after decoding it into "TDir" (the decoder prepares the track). Other kinds: kUnsupported, with
// nothing shown. Failures are shown as the roads show them.
TLOpenOutcome TLOpenAudioFileOutcome(const TCHAR* path);
