// Opening documents without windows: each file given to `melograver --headless` is opened as far
// as the engine goes today (audio into a track, a MIDI file into tracks of notes, a project into
// the song, a score file into the score document) and summed up in one line. Every message box the
// open shows is the user's news of a failure, except the warnings of a MIDI import that went through
// (a later tempo change it ignored); the caller echoes them all (host/ui.h `Headless_EchoAlerts`).
//
// Global records: none of its own; an open replaces the song (the track table) as opening a
// document in the window does. Main task only, after `StartApplication`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/openable_files.h"
#include "score/files/score_summary.h"
#include "score/walk/staff_events.h"

// The bar grid that the rhythm transcription laid on one track of notes.
struct TrackRhythmSummary {
  uint32_t track = 0;      // index in the song
  float tempo = 0.0f;      // beats a minute over the track's bars
  uint32_t numerator = 0;  // the track's metre
  uint32_t denominator = 0;
  uint32_t bars = 0;  // bar lines
};

// What the song holds after an open.
struct SongSummary {
  uint32_t tracks = 0;
  uint64_t sampleFrames = 0;               // audio frames (samples per channel) of the longest track
  uint32_t sampleRate = 0;                 // Hz, of that track; 0 when there is no track
  uint64_t notes = 0;                      // notes in every note list of every track
  std::vector<TrackRhythmSummary> rhythm;  // one per track that holds notes
  // Names of the first notes of list 0 of the first track with notes, in time order ("C4",
  // "F#5"; middle C is C4), at most kSummaryNoteNames of them.
  std::vector<std::string> noteNames;
  // "  track 1: instrument Piano, 12 of 14 notes" for each track where notes carry an instrument:
  // the one most notes carry, and of how many notes with an analysis.
  std::vector<std::string> instrumentLines;
};

inline constexpr size_t kSummaryNoteNames = 16;

struct HeadlessOpenResult {
  bool opened = false;
  bool score = false;             // a score file: `scoreSummary` is filled, not `summary`
  SongSummary summary;            // when opened (not a score file)
  ScoreFileSummary scoreSummary;  // when a score file opened
  ScoreWalkSummary scoreWalk;     // the score walked staff by staff, when a score file opened
  std::string scoreMidi;          // the score performed as a MIDI file, when a score file opened
  int pagesDrawn = -1;            // the score's pages drawn as the score window draws them; -1 with windows
  // A failure that showed no message box (a type that is not opened); empty otherwise.
  std::string failure;
  // A project whose tracks hold notation: one line per note-mode track after the score
  // preview's pass (the stem directions it chose and the key it estimated).
  std::vector<std::string> previewLines;
  // An audio file whose notes were found: the score created from them ("score made: ...").
  std::string createdScore;
};

// Opens the file at `path` (UTF-8, as given on the command line; a relative path is taken from
// the current folder). A path that does not open
// (missing, unreadable, a folder) is reported with the system's reason before its type is looked
// at. Each open says itself how it went: an audio file's (audio/open_wave_file.h `TLOpenOutcome`),
// a project's (song/project_file.h `TLProjectOpenOutcome`; a project without tracks opens as an
// empty song), a score file's (score/files/score_file.h `ScoreOpenOutcome`), a MIDI file's import; for a
// type not opened (platform/files/openable_files.h), `failure` says why.
// Waits for the open task of audio files to end.
HeadlessOpenResult Shell_OpenFileHeadless(const std::string& path);

// "C4" for MIDI note 60 (the pitch rounded to the nearest note), sharps for the black keys.
std::string Shell_NoteName(float pitch);

// "<name>: 1 track, 88200 frames (2.00 s at 44100 Hz), 4 notes: C4 E4 G4 C5" (no line end); the
// part in brackets is left out when the rate is 0; the names follow when there are any, with
// " ..." when more notes were found than named.
std::string Shell_SummaryLine(const std::string& name, const SongSummary& summary);
// "  track 1: 120.0 bpm, 4/4, 12 bars" (no line end).
std::string Shell_TrackRhythmLine(const TrackRhythmSummary& rhythm);
// The lines for an opened file (no line end after the last): the song's summary line (above)
// followed by one rhythm line per track of notes and the score preview's lines
// ("  track 1 (Violin): key +1, stems 6 up, 4 down, 0 not chosen"), or for a score file
// "<name>: score: 3 staves, 2 pages, 16 bars, version 5; Violin (Vln.): G major; walk: staff 1 16
// bars 40 notes, ...; 64 quarters" (`FormatScoreSummary`, `FormatScoreWalkSummary`).
std::string Shell_OpenedLine(const std::string& name, const HeadlessOpenResult& result);
// Runs the score preview's pass when a track of the song holds notation and describes, per
// note-mode track, the stem directions of its notation parts and its key; empty otherwise.
std::vector<std::string> Shell_ScorePreviewLines();
