// The score column of the transcription benchmark: the notes of the score made from a piece, read
// back from its exported MusicXML in musical time, against the notes played (steady-tempo pieces)
// or against the notes written (the development set), and the staves they stand on: clefs, a
// melody kept on one staff, a piano on one braced grand staff. Benchmark code: no global records;
// called from the benchmark's main thread only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace melo_bench {

// A note played: onset in seconds and MIDI key.
struct PlayedNote {
  double onsetSeconds = 0.0;
  int key = 60;
};

// A note of a score: onset in quarter notes from the start of the first bar and MIDI key; its
// length in quarters with the notes tied to it; the part (0 the first) and the staff inside the
// part (1 the first) it stands on, and the sign of the clef it is read in ("G", "F", "C", ...).
struct ScoreNote {
  double onsetQuarters = 0.0;
  int key = 60;
  double durationQuarters = 0.0;
  int part = 0;
  int staff = 1;
  std::string clefSign = "G";
};

// A part of the score: its staves (<staves>, 1 when absent) and the clef sign each staff opens
// with ("" for a staff with no clef).
struct ScorePart {
  int staves = 1;
  std::vector<std::string> firstClefs;
};

struct ScoreRead {
  std::vector<ScoreNote> notes;
  std::vector<ScorePart> parts;
  // A brace joins staves: a <part-group> whose <group-symbol> is a brace, a <part-symbol> brace,
  // or a <staff-layout> laying out a part's second staff.
  bool braced = false;
  double tempoQpm = 0.0;  // the first <sound tempo="...">; 0 when there is none
};

// A MusicXML partwise file as our export writes it: the pitched notes of every part at their
// sounding pitch (a transposing instrument's part is written in its key; rests, grace notes and
// unpitched notes left out, tied notes joined into the first), its parts, brace and tempo. Empty
// when the file cannot be read.
ScoreRead ReadMusicXmlScore(const std::filesystem::path& path);
std::vector<ScoreNote> ReadMusicXmlNotes(const std::filesystem::path& path);

// Note F-measure of the score against the played notes in musical time: the played onsets turned
// into quarters at `quarterSeconds`, at its half and at its double, the score's notes shifted so
// that one pair of notes of equal pitch coincides; a note matches on equal pitch and an onset
// within 1/8 quarter. The best F over the tempi and shifts.
double ScoreNoteF(const std::vector<PlayedNote>& played, double quarterSeconds,
                  const std::vector<ScoreNote>& score);

// A note as written: onset and length in quarters, MIDI key, the clef sign of its part, and the
// staff of a two-staff system it is written on (1 the upper, 2 the lower; 0 when the piece is not
// written on two staves).
struct WrittenScoreNote {
  double onsetQuarters = 0.0;
  double durationQuarters = 1.0;
  int key = 60;
  std::string clefSign = "G";
  int staff = 0;
};

// The score against the written notes.
struct WrittenComparison {
  double factor = 1.0;  // the score's quarters per written quarter the comparison took
  double onsetF = 0.0;
  double onsetDurationF = 0.0;
  int staves = 0;      // staves holding pitched notes
  int rightClefs = 0;  // of those, the staves whose every note is read in the clef its part wants
  // Notes written on two staves that the score matches on onset, and those of them the score
  // writes on the staff the written note stands on: on the score's upper staff (the first staff
  // of its first part holding notes) for a note of the upper staff, on another for the lower.
  int staffed = 0;
  int onWrittenStaff = 0;
};

// Compares in quarters from the start: each written note's onset and length times `factor` (the
// score's quarter per written quarter: 0.5 where the score's tempo is half the played one), the
// score's notes shifted as a whole to their best alignment (a pickup or a late first bar moves
// every note alike). A note matches on equal key and an onset within 1/8 written quarter; with
// its length too when the lengths differ by at most 1/8 written quarter or 20 %. A staff's clef
// is right when its every note is read in the clef of the written part most of its matched notes
// come from (a staff with none matched: treble when most of its notes lie at or above C4, else
// bass).
WrittenComparison CompareWithWritten(const std::vector<WrittenScoreNote>& written,
                                     const std::vector<ScoreNote>& score, double factor);

// The factor of 1/2, 1 and 2 nearest to `tempoRatio` (the score's tempo over the played one),
// and for a piece in a compound metre (`compound`) also of 1/3, 2/3 and 4/3: the detection takes
// the beat of music that divides in three steps to be the dotted quarter, written as a quarter
// with triplets, so 2/3 is such a piece's right factor. 0 when the ratio is unknown (not positive).
double NearestTempoFactor(double tempoRatio, bool compound);
// Whether `factor` is the right one: 1, or 2/3 for a piece in a compound metre.
bool IsRightTempoFactor(double factor, bool compound);
// The factor as written in the table: "1", "1/2", "2/3" ...
std::string TempoFactorName(double factor);

}  // namespace melo_bench
