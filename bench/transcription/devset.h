// The development set of the transcription benchmark: small pieces written as music in a compact
// text notation (bench/transcription/devset/*.txt), read into written notes (the truth of the
// score column, in quarters) and played notes (the truth of the note columns, in seconds), turned
// into General MIDI events that FluidSynth renders, and written as Standard MIDI Files.
// Benchmark code: no global records; called from the benchmark's main thread only.
//
// The notation, one piece per file. A word that starts with `#` opens a comment running to the end
// of the line (inside a word, `#` is a sharp). Header
// lines, each a keyword and its value, come before the first part:
//   title TEXT                   the piece's name in the tables (default: the file name)
//   kind melody|piano|ensemble   a melody (one instrument), a piano piece for two hands, or
//                                several instruments (a melody with accompaniment or drums)
//   oneline yes|no               one pitched line, one note at a time (default: no)
//   tempo BPM                    quarter notes per minute, in every metre (6/8 at 120 has
//                                dotted quarters at 80 a minute)
//   metre N/D                    the time signature (default 4/4)
//   pickup Q                     quarters in the opening incomplete bar (default 0: none)
//   texture NAME                 the texture the tables group the piece under (default: its kind)
//   key F major|minor            the key signature's fifths (-7 to 7, flats below 0) and mode
// Then one or more parts, each opened by
//   part NAME program P [channel C] [velocity V] [legato L] [staff S]
// (General MIDI program 0-127; channel 0-15, default the part's number, 9 playing the drum
// kit; velocity 1-127, default 90, plus 10 on each bar's first beat; legato: the share of its
// written length a note sounds, default 0.9; staff: the staff of the system the part is written
// on, 1 the upper, default the part's number plus one). The part's music follows, tokens separated by spaces
// and lines:
//   C4:1      a note: step A-G, accidentals # or b (up to two), octave (C4 is MIDI key 60), then
//             `:` and its length in quarters: an integer, a decimal (1.5) or a fraction (1/3);
//             without `:` the part's previous length stands (the first note's default is 1)
//   k36:0.5   a note by MIDI key (for the drum kit's sounds)
//   C4+E4:2   a chord
//   r:0.5     a rest
//   C4:2~     a tie: the note (each note of a chord) goes on into the next token's same pitch
//   |         a bar line: the bar it closes must hold the metre's length (the first bar the
//             pickup's); the last bar needs none
// Lengths are kept exactly in 1/960 quarters, so triplets (1/3, 2/3) and quintuplets add up.
// The drum kit's notes are played but are not in the truth: a score of pitched notes has none.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/fluid_render.h"

namespace melo_bench {

enum class DevKind { kMelody, kPiano, kEnsemble };

// A written note after ties are joined: where it starts and how long it lasts in quarters from
// the start of the piece (the pickup's first beat is 0), its MIDI key and its part's index.
struct WrittenNote {
  double onsetQuarters = 0.0;
  double durationQuarters = 1.0;
  int key = 60;
  int part = 0;
  int velocity = 90;
};

struct DevPart {
  std::string name;
  int program = 0;
  int channel = 0;
  int velocity = 90;
  double legato = 0.9;
  int staff = 1;  // the staff of the system it is written on, 1 the upper
  bool drums = false;
  // The clef a musician writes this part in: treble ("G") when most of its notes lie at or above
  // C4, bass ("F") otherwise.
  std::string clefSign = "G";
};

struct DevPiece {
  std::string name;  // the file name without ".txt"
  std::string title;
  DevKind kind = DevKind::kMelody;
  bool oneLine = false;
  double tempoQpm = 120.0;
  int metreBeats = 4;
  int metreUnit = 4;
  double pickupQuarters = 0.0;
  std::string texture;  // "melody", "piano", "ensemble" (the kind) unless the piece names one
  int keyFifths = 0;
  bool minor = false;
  std::vector<DevPart> parts;
  std::vector<WrittenNote> notes;  // pitched and drum notes, in onset order
};

// Silence before the first note of every render, in seconds.
inline constexpr double kDevLeadSeconds = 0.5;

// Reads one piece from `text`; `name` is the file's name. False with `*error` (naming the line)
// when the text breaks the notation: an unknown keyword or token, a bad pitch or length, a tie to
// nothing, a bar of the wrong length.
bool ParseDevPiece(const std::string& text, const std::string& name, DevPiece* piece, std::string* error);

// Every "*.txt" piece of `folder`, in file name order. False with `*error` on the first piece that
// cannot be read.
bool LoadDevSet(const std::filesystem::path& folder, std::vector<DevPiece>* pieces, std::string* error);

// The seconds one quarter note lasts.
double QuarterSeconds(const DevPiece& piece);

// A written note's onset and offset in seconds as played (the offset at its part's legato).
double PlayedOnsetSeconds(const DevPiece& piece, const WrittenNote& note);
double PlayedOffsetSeconds(const DevPiece& piece, const WrittenNote& note);

// The note on and off events of every note, and the (channel, program) pairs, for FluidRender.
std::vector<melo_test::FluidEvent> DevPieceEvents(const DevPiece& piece);
std::vector<std::pair<int, int>> DevPiecePrograms(const DevPiece& piece);

// The length of the render: the last note's end and two seconds of release.
double DevPieceSeconds(const DevPiece& piece);

// Writes the piece as a format 1 Standard MIDI File: a conductor track with tempo and time
// signature, then one track per part with its name, program change and notes. False when the file
// cannot be written.
bool WriteDevPieceMidi(const DevPiece& piece, const std::filesystem::path& path);

}  // namespace melo_bench
