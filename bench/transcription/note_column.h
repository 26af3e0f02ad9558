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

// Where the notes found go wrong: each found note matched to no played onset, by what sounds
// when it starts; each played note matched by no found onset, by what was found there; and how
// long the matched notes last.
struct NoteDiagnosis {
  int secondOnsets = 0;  // extra: the pitch of a played note already sounding (a note split)
  int below = 0;         // extra: an octave, a twelfth or two octaves under a sounding note
  int above = 0;         // extra: a harmonic (octave, twelfth, two octaves, ...) over a sounding note
  int atDrums = 0;       // extra: none of those, within 50 ms of a drum hit
  int otherExtra = 0;
  int merged = 0;  // missed: a found note of its pitch, begun earlier, runs through its onset
  int octave = 0;  // missed: found an octave or more away at its onset
  int otherMissed = 0;
  double medianLengthRatio = 0.0;  // matched notes: found length over played length, the median
};

// `drumHits`: the onsets of the drum notes played, in seconds.
NoteDiagnosis DiagnoseNotes(const std::vector<Note>& truth, const std::vector<Note>& found,
                            const std::vector<double>& drumHits);

// F-measure of `matched` pairs between `truth` and `found` notes (1 when both are empty).
double FMeasure(int matched, size_t truth, size_t found);

}  // namespace melo_bench
