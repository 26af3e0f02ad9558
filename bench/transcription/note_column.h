// The note columns of the transcription benchmark: the notes found (those the track's level filter
// shows, which go into the score) against the notes played, as mir_eval's note measures count
// them: onsets within 50 ms and 50 cents, offsets within 20 % of the note's length or 50 ms.
// Benchmark code: no global records; called from the benchmark's main thread only.
#pragma once

#include <cstddef>
#include <vector>

namespace melo_bench {

// A note played or found: onset and offset in seconds, pitch as a MIDI key (fractional).
struct Note {
  double onset = 0.0;
  double offset = 0.0;
  double pitch = 60.0;
};

struct NoteScore {
  double onsetF = 0.0;
  double offsetF = 0.0;  // onset and offset
  int octaveErrors = 0;  // notes found an octave or more from an unmatched played note at its onset
};

// Greedy one-to-one matching in onset order, once on onsets and once on onsets and offsets.
NoteScore ScoreFoundNotes(const std::vector<Note>& truth, const std::vector<Note>& found);

// F-measure of `matched` pairs between `truth` and `found` notes (1 when both are empty).
double FMeasure(int matched, size_t truth, size_t found);

}  // namespace melo_bench
