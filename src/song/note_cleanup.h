// The trimming of quiet note tails, the amplitude-to-decibel conversion, and the note-similarity
// measure with which the rhythm transcription groups notes into chords. The clean-up pass over
// the notes of an opened wave file that ends in the tail trimming is the analysis'
// (`TLPurifyAudio`, analysis/notes/note_purification.h).
//
// The tail trimming works on the current track (`g_TLCurrentTrack`) and takes the
// track lock itself (recursive); the comparisons read the note list that their caller holds
// locked.
#pragma once

#include <cstdint>

// The result of comparing notes: matches within the strong and the weak tolerance, and the sum of
// the compared differences (seconds).
struct NoteMatchScore {
  int32_t strong;
  int32_t weak;
  float distance;
};

// The times of a chord group that a note is compared with: the latest chord start and the
// earliest chord end among its notes (seconds), kept by the chord grouping.
struct NoteChordGroupTimes {
  float latestChordStart;
  float earliestChordEnd;
};

// 20 log10(x / 32767) in single precision; -193 for 0 or less.
float TLAmplitudeToDb(float amplitude);

// Trims the tail of every non-percussive note of the current track, then re-sorts the track.
void TLTrimNoteEnds();
// Cuts the note's trailing frames whose level lies more than 5 dB below the peak of its opening
// 0.05 s, never below the note's minimum length; the note's end, chord end and detected end move
// to the cut. Nothing for a note without analysis or an index outside the current track.
void TLTrimNoteEnd(int32_t note);
// Cuts the note's analysis frames from `frame` (an analysis frame inside the note, after its first)
// to its end; the note's end, chord end and detected end move to the cut. Nothing for a note
// without analysis, an index outside the current track or a frame outside (first, end).
void TLCutNoteTail(int32_t note, int32_t frame);
// Moves the note's shown start and rhythm start to `start` (its analysis is stretched over the new
// span, as when the start is dragged by hand; its detected start stays). Nothing for an index
// outside the current track or a start not before the note's end.
void TLMoveNoteStart(int32_t note, float start);
// Moves note `note` of the current track's list 0 earlier by `seconds`, start and end with their
// chord times (both set to them); its detected times and its analysis stay. An invalid note is
// left alone.
void TLMoveNoteEarlier(int32_t note, float seconds);

// Compares note `note` of the track's list 0 with a chord group: differences of the chord starts
// and (x 0.25) of the chord ends. Below `strongTolerance` counts strong and weak, below
// `weakTolerance` weak. The score is zeroed first; an invalid track or note leaves it zero.
void TLScoreNoteAgainstGroup(NoteMatchScore* score, int32_t track, float strongTolerance, float weakTolerance,
                             const NoteChordGroupTimes* group, int32_t note);
// The same for two notes of the track, without the factor on the ends.
void TLScoreNotePair(NoteMatchScore* score, int32_t track, float strongTolerance, float weakTolerance,
                     int32_t noteA, int32_t noteB);
// More strong matches; then more weak matches; then a smaller distance. Equal: false.
bool IsBetterNoteMatch(const NoteMatchScore& a, const NoteMatchScore& b);
