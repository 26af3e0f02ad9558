// A one-line summary of a score file, for the headless run and tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/tchar.h"

struct ScoreFileSummary {
  int32_t version = 0;  // stream format version of the opened score
  int32_t staves = 0;   // staves, the base staff not counted
  int32_t pages = 0;
  int32_t bars = 0;  // bars of the top staff, bar rests and empty systems included
  // Per staff: its name, its abbreviation and the key signature it starts with.
  struct Staff {
    std::string name;  // UTF-8
    std::string abbreviation;
    int keyNumber = 0;
  };
  std::vector<Staff> staffKeys;
};

// Opens the score file at `path` into the score document as File > Open does (an unsaved score
// open before is asked about first) and fills `out`. False, with the reader's message key in
// `g_ScoreDiagnostics.lastKey`, when it could not be read.
bool OpenScoreFileSummary(const TCHAR* path, ScoreFileSummary* out);
// "score: 3 staves, 2 pages, 16 bars, version 5" ("1 staff", "1 page", "1 bar" for one), then for
// each staff "; <name> (<abbreviation>): <key>" with the key it starts in ("Violin 1 (Vln. 1): G
// major").
std::string FormatScoreSummary(const ScoreFileSummary& summary);
// The major key of a key number, spelled as the key spells its tonic: "C major", "F# major",
// "Cb major".
std::string KeySignatureName(int keyNumber);
