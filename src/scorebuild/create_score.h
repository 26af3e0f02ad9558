// Score creation, the engine's part of the create-score command: turns the transcribed notes of
// every note-mode track of the song into a new multi-staff score. Its checks refuse while
// recording or opening; creation re-transcribes every track with sentinel notes that run each
// voice to the end of the music, counts the voices of each staff, sets up an A4 page and builds
// the score page by page in up to five attempts at smaller staff sizes (6, 4.5, 3.375, 2.53125
// and again 2.53125 mm, the last with the staves at their fixed distance), then removes the
// sentinels and shows the score. Main thread.
//
// Creation stops at 400 pages (the page table) and 3,072 bars, telling the user and keeping what
// was built. When the music fits no attempt the user is told and the score stays empty.
#pragma once

#include <cstdint>
#include <string>

#include "score/files/score_summary.h"

enum class CreateScoreOutcome {
  kCreated,      // a score was made (possibly cut at the page or bar limit)
  kNoNotation,   // no note-mode track ("MGS_TLnonotationfound")
  kCapturing,    // recording ("ER_TLcapturing")
  kOpening,      // a wave file being opened ("ER_TLopening")
  kNoNotes,      // no note-mode track holds a note (silent)
  kFitsNothing,  // no attempt could build the score
};

struct CreateScoreResult {
  CreateScoreOutcome outcome = CreateScoreOutcome::kNoNotes;
  double staffHeight = 0;  // millimetres, of the attempt that built the score
  int32_t attempt = -1;    // 0-4
  bool truncated = false;  // stopped at the page limit
  std::string message;     // what the user was told, when anything
};

// Score creation's checks, the first step of the create-score command (shell/create_score_command.h):
// some track must be a note-mode track ("MGS_TLnonotationfound"); the current track's notes are
// sorted and its rhythm recalculated from the time grid; then nothing may be recording
// (`capturing`: a wave or MIDI recording runs, "ER_TLcapturing") or opening (`opening`: a wave
// file being opened, "ER_TLopening"). A refusal is reported to the user and is the outcome;
// kCreated: the command goes on (it paints the score preview, then calls CreateScoreFromTracks).
// Reads and sorts the song's tracks (the track table); the merged-lists flag is back as it was.
CreateScoreResult CheckScoreCreation(bool capturing, bool opening);

// Score creation from the song's note-mode tracks, once CheckScoreCreation let it go on and the
// score preview was painted over the tracks (the preview sets the notation that the score is built
// from). In transfer mode the score window, undo ring, saved state and backup are left alone.
CreateScoreResult CreateScoreFromTracks(bool transfer);

// The first step of the road from analysed audio to a score (CreateScoreFromAnalysedTracks,
// shell/create_score_command.h): the document is emptied, every track that holds notes is shown as
// notes (not as a captured sequence), its rhythm is detected and transcribed.
void TranscribeAnalysedTracks();

// The first step of the create-score command when no track of the song is written as notes yet
// (a song just ripped or opened from audio shows its notes as a captured sequence): every track
// that holds notes is shown as notes, its rhythm detected and transcribed, as the road from
// analysed audio does. Nothing while some track is a note-mode track, whose notes the user
// chose to write. True when a track was transcribed.
bool TranscribeUntranscribedTracks();

// The staves, pages and bars of the score in the document (as a score file summary reports them).
ScoreFileSummary SummariseScoreDocument();

// "score made: 1 staff, 1 page, 8 bars, version 5; walk: ..." after creating a score, or why none
// was made ("no score made: ...").
std::string CreatedScoreLine(const CreateScoreResult& result);

// While the score has no page: each remembered save-type base name becomes the song's file name
// without its extension. Otherwise nothing.
void SetScoreBasePathsFromSong();

// The progress display of a build, decided after each page from the notes placed so far
// (`position` of `total`) and the clock (`nowCentiseconds`, from `Time_Centiseconds`). The display
// starts only for a long build: once at least 50 centiseconds have passed since
// `startCentiseconds` while at most half of the notes are placed; once started it follows every
// page.
struct ScoreProgressStep {
  bool begin = false;    // start the display now
  int32_t percent = -1;  // 0-100 to show, -1 while nothing is shown
};
ScoreProgressStep NextScoreProgress(bool* shown, int32_t startCentiseconds, int32_t nowCentiseconds,
                                    uint64_t position, uint64_t total);

// True when some track of the song is a note-mode track (track flag bit 7 clear).
bool HasNoteModeTrack();

// The refresh after creation: page 1 current, its starting time signature found, the view reset
// and redrawn.
void ShowCreatedScore();

// The page limit message and the no-fit message.
inline constexpr char16_t kScorePageLimitText[] = u"The score is too long: it stops after page 400.";
inline constexpr char16_t kScoreFitsNothingText[] =
    u"The music does not fit on the page even at the smallest staff size: no score was made.";
