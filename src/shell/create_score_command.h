// The create-score command, on the menu's and the headless open's roads: score creation's checks
// (with the recording and opening flags of the audio side), the score preview painted over the
// checked tracks, then the score built from them (scorebuild/create_score.h). Main task only.
#pragma once

#include "scorebuild/create_score.h"

// The create-score command over the song's note-mode tracks. While it runs the tracks' note lists
// are merged (g_TLMergedNoteLists); the flag is back as it was afterwards. In transfer mode the
// score window, undo ring, saved state and backup are left alone.
CreateScoreResult Shell_CreateScore(bool transfer);

// The road from analysed audio to a score: the document is emptied, every track that holds notes
// is shown as notes (not as a captured sequence), its rhythm is detected and transcribed, and the
// create-score command runs in transfer mode (nothing shown).
CreateScoreResult CreateScoreFromAnalysedTracks();
