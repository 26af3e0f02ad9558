// A one-line summary of a score file, for the headless run and tools.
#pragma once

#include <cstdint>
#include <string>

#include "platform/tchar.h"

struct ScoreFileSummary {
  int32_t version = 0;  // stream format version of the opened score
  int32_t staves = 0;   // staves, the base staff not counted
  int32_t pages = 0;
  int32_t bars = 0;  // bars of the top staff, bar rests and empty systems included
};

// Opens the score file at `path` into the score document as File > Open does (an unsaved score
// open before is asked about first) and fills `out`. False, with the reader's message key in
// `g_ScoreDiagnostics.lastKey`, when it could not be read.
bool OpenScoreFileSummary(const TCHAR* path, ScoreFileSummary* out);
// "score: 3 staves, 2 pages, 16 bars, version 5" ("1 staff", "1 page", "1 bar" for one).
std::string FormatScoreSummary(const ScoreFileSummary& summary);
