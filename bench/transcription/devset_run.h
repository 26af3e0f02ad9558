// The benchmark's set mode (the development set, or a generated set in the same notation):
// renders each piece with FluidSynth, takes it through the shipped `audio_to_score` as a user runs
// it (the piece's WAV in; the score as MusicXML and the notes found as MIDI out), a few pieces at
// a time, measures the notes found with mir_eval (note_measure.py) and the score in musical time
// (score_column.h), and prints markdown tables: every piece, where the notes go wrong, and the
// means per texture (for a generated set, the tuning half of odd seeds and the held-out half of
// even seeds apart). Called from the benchmark's main thread; the analysis runs only in the
// programs started.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace melo_bench {

// What a run gives of each piece for the guard (guard.h): the note and score measures, unrounded.
struct DevPieceFigures {
  std::string name;
  bool ok = false;  // the piece went through the road and was measured
  double onsetF = 0.0;
  double offsetF = 0.0;
  double scoreOnsetF = 0.0;
};

struct DevSetOptions {
  std::filesystem::path folder;       // the pieces ("*.txt")
  std::filesystem::path work;         // renders, scores and notes go here
  std::filesystem::path tools;        // the folder holding audio_to_score
  std::filesystem::path noteMeasure;  // note_measure.py
  std::string soundfont;              // the SoundFont the pieces are rendered with
  // When not empty: the pieces whose file name holds it, or one of its comma-separated parts.
  std::string only;
  std::vector<std::string> names;  // when not empty: only the pieces of these names
  // "odd" or "even": only the pieces of a generated set ("gNNN_...") whose seed NNN is so.
  std::string half;
  // The options every run of audio_to_score is given after its file operands, as a user types
  // them (empty: the program's defaults); "{metre}" in one stands for the piece's time signature
  // ("6/8").
  std::vector<std::string> toolOptions;
  int jobs = 1;                                     // pieces taken through the road at once
  std::filesystem::path writeMidi;                  // when not empty: write each piece as MIDI here and stop
  std::filesystem::path writeWaves;                 // when not empty: write each piece's render here and stop
  bool tables = true;                               // print the tables
  std::vector<DevPieceFigures>* figures = nullptr;  // when not null: receives each piece's figures
};

// Runs the mode; the exit status of the program (1 when the set cannot be read or written).
int RunDevSet(const DevSetOptions& options);

// Whether `name` holds `only`, or one of its comma-separated parts; every name when it is empty.
bool NameMatches(const std::string& name, const std::string& only);

// The seed of a generated piece's name ("g017_piano" -> 17); -1 for another name.
int GeneratedSeed(const std::string& name);

}  // namespace melo_bench
