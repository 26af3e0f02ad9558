// The whole road of one piece in the benchmark's child process: opening the audio as the program
// does (notes, rhythm, score), exporting the score as MusicXML, and the notes found that the
// level filter shows. Called from a child process after StartApplication; reads the song's track
// records (g_TLTracks).
#pragma once

#include <filesystem>
#include <vector>

namespace melo_bench {

// Opens `wav`, writes the score to `xml` and returns {opened (1 or 0), seconds the open took,
// then start, end and pitch of each note shown}.
std::vector<double> OpenAndCollectNotes(const std::filesystem::path& wav, const std::filesystem::path& xml);

// Opening audio asks the rip options, whose row sets how many notes at a time the analysis
// looks for; this chooses the row of `maxNotes` (1 or 12), so the open analyses as the run asks
// and not at the setting's default row (one note at a time).
void ChooseMaxNotesRow(int maxNotes);

}  // namespace melo_bench
