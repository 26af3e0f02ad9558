// Notes > Transcribe: the current track's notes separated into one track per recognised
// instrument.
//
// Global records read and written: the track table (`g_TLTracks`, `g_TLTrackCount`,
// `g_TLCurrentTrack`), the note selection, the count of instruments assigned by hand
// (`g_TLInstrumentAssignments`), the undo ring and the project's modified flag. Main thread only
// (it may ask a question); the track lock is held over the moves.
#pragma once

// `TLSeparateInstruments`: moves each shown note of the current track whose analysis names an
// instrument other than the track's own into the track of that instrument (found by
// `FindTrackByInstrumentId`, else added by `TLInsertTrackForInstrument`), as one undo step.
// Nothing while input is busy or without a current track. Reports "MGS_TLnonotestosep" when the
// track shows no notes and "MGS_TLnoinststosep" when none has an instrument; while fewer than
// two notes got an instrument by hand it first asks ("MGS_TLassigninstruments", Yes/No/Cancel:
// Cancel stops; the question is then not asked again). When the table is full,
// "MGS_TLMaxTracksReached" is shown once and those notes stay. Touched tracks are re-sorted and
// their rhythm transcribed again; a sequence track left current gives way to the first other
// track; the pitch axis becomes logarithmic.
void TLSeparateInstruments();
