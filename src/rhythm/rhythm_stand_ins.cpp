// TEMPORARY stand-ins for the rhythm transcription passes that are not built yet, under the
// names the rhythm code uses, declared in rhythm_transcription.h. The passes' real code deletes
// this file; a name defined both here and there is a link error. They change nothing; the
// detection after an opening writes its name to the stand-in log for the open task's tests.
#include "platform/stand_in_log.h"
#include "rhythm/rhythm_transcription.h"

void RecalcRhythmForSpan(uint32_t mask, float startSeconds, float endSeconds) {}

void TLDetectRhythm(int32_t) { TLStandInLogCall("TLDetectRhythm"); }
