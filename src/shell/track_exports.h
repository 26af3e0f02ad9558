// The export front ends of the tracks: the three MIDI savers of the project's save panel, and the
// exports that build a score from the tracks for a moment (MusicXML, the score file) and close it
// again. The writers are the export's (export/track_midi_export.h, musicxml_export.h) and the
// score's (score/files/score_file.h); score creation is the create-score command's
// (create_score_command.h).
//
// These are track editing's operations; they live with the shell because track editing is built
// into the worker too, which links no score export.
//
// Global record (track_exports.cpp): the last path each MIDI saver wrote, whole and without its
// extension. Main task only.
#pragma once

#include <string>

#include "platform/text/tchar.h"

// The tracks' MIDI file: notes as played (real time), with pitch bends, or by the bars the rhythm
// transcription laid (from the insertion bar to the end, or with `TrackMidiTimeOnlyFlag` to the
// selection's end bar). With `TrackMidiTimeOnlyFlag` the real-time savers write the selection's
// time span when it is at least half a frame period long, else the whole song. Refused (false,
// nothing shown) while recording or opening; false when the writer failed (it reported why). The
// path is remembered only when written.
bool SaveMidiNotesFile(const TCHAR* path);
bool SaveMidiBendsFile(const TCHAR* path);
bool SaveMidiFileByBars(const TCHAR* path);

// Builds the temporary score from all tracks. Refused while a score is open
// ("MGS_TLsendtowarning"), and when no score could be made (score creation said why).
bool PrepareScoreForExport();
// Closes the temporary score and the score window.
void CloseExportScore();

// A score built from the tracks, written as MusicXML or as a score file, then closed. True when
// the file was written.
bool ExportTracksAsMusicXml(const TCHAR* path);
bool SaveTracksAsScoreFile(const TCHAR* path);
// The score made from the tracks written as NIFF.
bool ExportTracksAsNiff(const TCHAR* path);
// The score made from the tracks sent to the external notation application. False when no score
// could be made (a score already open is refused with "MGS_TLsendtowarning").
bool SendTracksToVelmorin();

// The path the MIDI saver of `kind` (0 by bars, 1 notes, 2 pitch bends) last wrote, and without
// its extension; empty when none.
std::u16string TrackMidiSavedPath(int kind, bool withoutExtension);

void ResetTrackExportsForTests();
