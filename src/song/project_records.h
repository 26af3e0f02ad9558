// The records of the project file on the checked reader and writer (project_io.h); shared by
// the project writer and reader and their FILE* entry points (project_file.h).
#pragma once

#include <cstdint>
#include <vector>

#include "song/note_analysis.h"
#include "song/project_io.h"
#include "song/track_types.h"

namespace melo::song {

// Note analysis records.
void WriteAnalysisRecord(ProjectWriter& out, const TLNoteAnalysis* analysis, uint32_t flags, bool withId);
// True on success (a tag 0 sets the first frame to -1). On failure the object owns no arrays.
bool ReadAnalysisRecord(ProjectReader& in, TLNoteAnalysis* analysis, int32_t version, uint32_t flags,
                        bool withId);
void WritePackedFloats(ProjectWriter& out, const float* values, int32_t count, uint32_t flags);
// `values` holds `count` entries, or one in constant mode. False when the data end first.
bool ReadPackedFloats(ProjectReader& in, float* values, int32_t count, uint32_t flags, bool constantMode);

// Note records. A note that fails to read owns nothing (its arrays are freed).
void WriteProjectNote(ProjectWriter& out, const TLNote* note, bool snapshot, uint32_t flags);
bool ReadProjectNote(ProjectReader& in, TLNote* note, int32_t version, bool snapshot, uint32_t flags);

// Whether a time read from a file (seconds) can be used: finite and within about 5.5 hours.
bool TimeIsUsable(float seconds);

// Group lists of a track. The reader drops members that name no note of list 0 (`noteCount`
// notes) and appends the groups to the track's list. `noteMap` (optional, one entry per note of
// list 0): the index each note has in the file, -1 for a note the file leaves out; members are
// written through it and members naming a left-out note are not written.
void WriteNoteGroups(ProjectWriter& out, const TLTrack* track, const std::vector<int32_t>* noteMap = nullptr);
bool ReadNoteGroups(ProjectReader& in, TLTrack* track);

// Instrument entries of a track.
void WriteTrackInstruments(ProjectWriter& out, const TLTrack* track);
bool ReadTrackInstruments(ProjectReader& in, TLTrack* track, int32_t version);

// Reports a message key (counted in g_TLProjectDiagnostics) through Msg_Report.
void ReportProjectMessage(const char* key);
void ReportProjectMessageValue(const char* key, int32_t value);

}  // namespace melo::song
