// MusicXML 2.0 export: a score document (the open one, or one the caller holds) as a partwise file, one part
// per staff: work and identification texts, the part list with General MIDI programs, channels and drum-kit
// instruments, and per part the measures with attributes (divisions, key, time, clef, TAB
// tuning, transposition), barlines with repeats and endings, directions (words, dynamics,
// metronome marks, wedges, pedal, segno, coda), harmony, notes, chords, rests, ties, slurs,
// tuplets, beams, notations and lyrics. The file is written to a temporary name beside the
// target and renamed over it only when every write and the close succeeded, so a failed export
// keeps an older file.
#pragma once

#include "platform/text/tchar.h"

struct ScoreDocument;

// Writes `document` to `path`; the open score is neither read nor changed. False, after reporting
// "ER_exportmxml" (or the open failure), when the file could not be written or the score is
// inconsistent.
bool ExportMusicXml(const ScoreDocument& document, const TCHAR* path);
// The same for the open score (`g_ScoreDocument`): the current page's data file is written first;
// once the file is written its name without the extension becomes the score's title and its
// MusicXML base name (`g_ScoreSaveBaseNames[kScoreSaveTypeMusicXml]`), the window titles are
// refreshed and the pages marked saved (`MarkPagesSavedAndWriteIndex`). The score's own file
// path is left alone, so that Save never writes a score file over the MusicXML file.
bool ExportMusicXml(const TCHAR* path);
// After a score export to `path`: the file's name becomes the score's name of `saveType`
// (`g_ScoreSaveBaseNames`) and its title, the window titles are refreshed and the pages marked
// saved; the score's own file stays as it was.
void NoteScoreExportedTo(const TCHAR* path, int saveType);

// Duration units per quarter note in which every note and rest of staff `staff` of the open score
// is whole.
int ComputeMusicXmlDivisions(int staff);
