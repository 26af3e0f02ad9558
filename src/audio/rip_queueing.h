// The ripping queue's front end: the audio files of the documents to open become ripping jobs.
// Inputs that are not WAV files are converted into "RipWaves" first, each usable file becomes one
// job (song/rip_queue_file.h) and one rip (song/rip_list.h), and the workers are started. It
// opens, checks and converts audio, so it lives with the audio code.
#pragma once

#include "platform/text/tchar.h"

// Takes the audio files out of the queue of documents to open (song/open_queue_record.h) and queues
// each usable one as a ripping job with its rip, converting MP3 and AIFF inputs into "RipWaves"
// first; unusable audio files are dropped (their reasons reported), the others stay to be
// opened. False when the queue could not be read (its lock stayed busy: the audio files leave the
// queue of documents with "ER_TLripqueuebusy", the other documents stay), the rip options were
// refused or memory ran out (the queue of documents is then emptied). Application only.
bool TLQueueFilesForRipping();

// Converts an audio input that is not a WAV file (an MP3, or a file that is converted: AIFF,
// FLAC, Ogg; platform/files/openable_files.h) into a WAV file of the same base name in the "RipWaves"
// folder; false when that file exists already (the input is being ripped), for any other
// extension, or when the conversion fails.
bool TLPrepareRipWave(const TCHAR* path, const TCHAR* extension, TCHAR* converted);
