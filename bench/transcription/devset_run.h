// The benchmark's development set mode: renders each piece of the set with FluidSynth, takes it
// through the whole road (audio, notes, score, MusicXML) in a child process per piece, a few at a
// time, and prints one markdown table of every piece and one of the means (over all pieces, the
// melodies and the piano pieces). Called from the benchmark's main thread; the children run the
// engine, the parent never does.
#pragma once

#include <filesystem>
#include <string>

namespace melo_bench {

struct DevSetOptions {
  std::filesystem::path folder;  // the pieces ("*.txt")
  std::filesystem::path work;    // renders, scores and notes go here
  std::string soundfont;         // the SoundFont the pieces are rendered with
  std::string only;              // when not empty: the pieces whose file name holds it
  int jobs = 1;
  // Analysis sections of each piece (0: the program's own choice, one per core, as a user gets;
  // the notes found change a little with the sections, so tables from machines with other core
  // counts differ unless this is set).
  int sections = 0;                  // pieces taken through the road at once
  std::filesystem::path writeMidi;   // when not empty: write each piece as MIDI here and stop
  std::filesystem::path writeWaves;  // when not empty: write each piece's render here and stop
};

// Runs the mode; the exit status of the program (1 when the set cannot be read or written).
int RunDevSet(const DevSetOptions& options);

}  // namespace melo_bench
