// MusicXML 2.0 export: the open score document as a partwise file, one part per staff, with
// the part list, measures, attributes (divisions, key, time, clef), notes, chords, rests and
// ties. The file is written to a temporary name beside the target and renamed over it only
// when every write and the close succeeded, so a failed export keeps an older file.
#pragma once

#include "platform/tchar.h"

// Writes the score document to `path`. False, after reporting "ER_exportmxml" (or the open
// failure), when the file could not be written or the score is inconsistent.
bool ExportMusicXml(const TCHAR* path);

// Duration units per quarter note in which every note and rest of staff `staff` is whole.
int ComputeMusicXmlDivisions(int staff);
