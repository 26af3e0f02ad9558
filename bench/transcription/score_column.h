// The score column of the transcription benchmark: the notes of the score made from a piece, read
// back from its exported MusicXML in musical time, against the notes played.
#pragma once

#include <filesystem>
#include <vector>

namespace melo_bench {

// A note played: onset in seconds and MIDI key.
struct PlayedNote {
  double onsetSeconds = 0.0;
  int key = 60;
};

// A note of a score: onset in quarter notes from the start of the first bar and MIDI key.
struct ScoreNote {
  double onsetQuarters = 0.0;
  int key = 60;
};

// In the child that opened the piece (which makes the score): exports the score as MusicXML.
bool WriteScoreMusicXml(const std::filesystem::path& path);

// The pitched notes of every part of a MusicXML partwise file as our export writes it (rests,
// grace notes and unpitched notes left out). Empty when the file cannot be read.
std::vector<ScoreNote> ReadMusicXmlNotes(const std::filesystem::path& path);

// Note F-measure of the score against the played notes in musical time: the played onsets turned
// into quarters at `quarterSeconds`, at its half and at its double, the score's notes shifted so
// that one pair of notes of equal pitch coincides; a note matches on equal pitch and an onset
// within 1/8 quarter. The best F over the tempi and shifts.
double ScoreNoteF(const std::vector<PlayedNote>& played, double quarterSeconds,
                  const std::vector<ScoreNote>& score);

}  // namespace melo_bench
