// Recording into an existing track at the insertion point: before the take, the part of the
// track after that point (its notes and frames) is set aside on the note clipboard and removed;
// after it, the part is pasted back behind the new audio, at the same place in its bar as before.
// Recording (audio) calls both through the engine hooks, which the shell points here.
//
// Global records: the note clipboard and its kind (editing_globals.h), the current track, the
// tail's length and bar place (inserted_recording.cpp) and the tail-pending flag of the input
// session (set through `TLSetRecordingTailPending`). Main task.
#pragma once

// Prepares the current track for a take at the insertion point: the track lengthened with silence
// up to a point past its end; a tail longer than half a frame period copied to the clipboard (tail
// pending) and removed (with a time selection shown, everything from its start is removed and
// the insertion point moves back by its length). The insertion point, seconds.
float PrepareInsertedRecording();

// After the take: when a tail waits, silence is inserted so that it starts at the place in its
// bar it had (unless the count-in still plays), then it is pasted at the track's end; the tail is
// no longer pending.
void PutBackRecordingTail(bool leadInPlaying);
