// The ripping worker's residual band pass: after the level attribution of a block, the harmonic
// notes found so far are subtracted from the block's signal, the harmonic-in-noise table is
// measured again on what is left, and each band of the frequency band table becomes one note
// with one partial track per band bin, split where its summed level jumps. These notes carry
// their band id as kind (4 and above) and are committed as percussive notes.
//
// Compiled into both programs; only the worker's block analysis runs it. Runs on the worker that
// owns the context; allocates nothing.
#pragma once

#include <cstdint>

#include "analysis/candidates/candidate_types.h"
#include "analysis/frame/harmonic_in_noise.h"
#include "analysis/partials/partial_tracks.h"

// The whole pass over the block; nothing while one note at a time is analysed.
void TLResidualBandPass(TLPartialContext* pc);
// One band candidate per band of the table (while fewer than kTLMaxFrameCandidates exist):
// fundamental = the band's first bin frequency, score = the summed level of its slots, active =
// the band id, pan = its first slot's pan; each slot with a level of 0.5 or more inside the band
// (at most 48) fills the entry of its bin. Entries without a slot keep their bin frequency and
// no level.
void TLGroupBandSlots(const TLNoiseProbe* slots, int32_t slotCount, TLFrameCandidate* out, int32_t* count);
// trunc((f - low edge) / bin width + 1.5) when it lies in 1..48, else 0 (also for an unknown id).
int32_t TLBandBinIndex(int32_t bandId, float frequencyHz);
// Links the band candidates of the block's frames into band tracks: a candidate continues the
// note whose track at its loudest bin ended on exactly that bin's frequency, else starts a note.
void TLLinkBandCandidates(TLPartialContext* pc);
// Splits band notes over frames [first, end) (after the frame lists were built for band kinds)
// where their summed level rises by 7.5 dB (and above 384) or falls by 5 dB from above 256.
void TLSplitBandNotes(TLPartialContext* pc, int32_t first, int32_t end);
