// The working state of score creation: the driver's counts and sizes, the builder's work record
// `ScoreBuildState` (copied wholesale whenever the layout search tries an alternative), and the
// page set-up of a new score (300 units per inch, A4 in tenths of a millimetre, the reference
// staff height and the unit scales), with the helpers that every placement file uses: adding a
// staff's outline entry and turning layout millimetres into page pixels.
//
// Global records (score_build_state.cpp): the driver state below. Main thread only;
// `ResetScoreBuildForTests` puts it back.
#pragma once

#include <cstdint>

#include "scorebuild/clef_choice.h"
#include "scorebuild/scorebuild_globals.h"
#include "song/track_types.h"

inline constexpr int kBuildTracks = 33;
inline constexpr int kBuildStaves = 2;
inline constexpr int kBuildVoices = 4;
inline constexpr int kBuildBars = 3072;
inline constexpr int kBuildNameUnits = 128;

inline constexpr int32_t kCreateResolution = 300;  // page pixels per inch
inline constexpr int32_t kA4WidthTenths = 2100;
inline constexpr int32_t kA4HeightTenths = 2970;
inline constexpr int32_t kCreateWidestStaff = 4000;
inline constexpr char16_t kBarCodeOrdinary = u'0';

inline constexpr int kMaxOutlineEntries = 64;

// One entry of a staff's collision outline: how far (pixels) an item between x1 and x2 reaches
// beyond the staff, above or below it.
struct OutlineEntry {
  int16_t x1, x2;
  int16_t extent;
};

inline constexpr int kSlurSlots = 5;
inline constexpr uint16_t kNoOutlineEntry = 0xFFFF;

// An open slur of a voice: the ticks it still runs and the outline entry it reaches with (the
// entry's x2 follows the slur to its end).
struct SlurSlot {
  uint8_t inUse;
  int32_t ticksLeft;
  uint16_t outlineEntry;  // kNoOutlineEntry: none
  uint8_t above;
};

inline constexpr int kPendingHairpins = 4;

// A hairpin that runs on past the end of its system: the pixels it still has to run on the next
// system and how far it reaches beyond the staff (its outline entry there).
struct PendingHairpin {
  uint8_t inUse;
  uint8_t above;
  int32_t remaining;  // pixels
  int32_t extent;     // pixels
};

// Per track and staff and voice: a table of 32-bit values.
using VoiceTable = int32_t[kBuildTracks][kBuildStaves][kBuildVoices];

struct ScoreBuildState {
  // Voice cursors (the walk's note, part, rest and bar-rest cursors).
  VoiceTable noteIndex;
  VoiceTable partIndex;
  VoiceTable restIndex;
  VoiceTable barsSpent;
  double voiceCursor[kBuildTracks][kBuildStaves][kBuildVoices];  // layout mm
  double rightEdge[kBuildTracks][kBuildStaves][kBuildVoices];    // layout mm
  uint32_t tickPosition[kBuildTracks][kBuildStaves][kBuildVoices];
  uint32_t savedTickPosition[kBuildTracks][kBuildStaves][kBuildVoices];

  int32_t lineCount[kBuildTracks];
  uint8_t tabStaff[kBuildTracks];
  int16_t reducedSize[kBuildTracks];
  char16_t staffName[kBuildTracks][kBuildNameUnits];
  int32_t barCode[kBuildBars];
  int8_t transposition[kBuildTracks];
  int32_t program[kBuildTracks];  // General MIDI program

  // Per staff: hidden in this system, the 0-based score staff index, the clefs, the key and the
  // last bar of the clef window (all ones: none yet).
  uint8_t hidden[kBuildTracks][kBuildStaves];
  int16_t scoreStaff[kBuildTracks][kBuildStaves];
  StaffClefState clefs[kBuildTracks][kBuildStaves];
  int32_t key[kBuildTracks][kBuildStaves];
  uint32_t clefWindowEnd[kBuildTracks][kBuildStaves];

  // Per staff: the collision outlines above and below the staff, with their counts.
  OutlineEntry outlineAbove[kBuildTracks][kBuildStaves][kMaxOutlineEntries];
  OutlineEntry outlineBelow[kBuildTracks][kBuildStaves][kMaxOutlineEntries];
  int32_t outlineAboveCount[kBuildTracks][kBuildStaves];
  int32_t outlineBelowCount[kBuildTracks][kBuildStaves];

  // Per voice: the open slurs. A slur still open at the end of a system goes on in the next one.
  SlurSlot slurs[kBuildTracks][kBuildStaves][kBuildVoices][kSlurSlots];
  // Per staff: the hairpins that go on into the next system.
  PendingHairpin pendingHairpins[kBuildTracks][kBuildStaves][kPendingHairpins];

  int32_t numerator;  // time signature in force
  int32_t denominator;
  uint32_t barIndex;
  double barX[kBuildBars];
  int32_t passedBarLine;  // 0 until the system being laid out passes its first bar line
  int32_t barsInSystem;
  uint8_t notLastAttempt;
  // The outline extent below the last staff of the previous system (pixels); the page builder
  // clears it at the start of every page.
  int32_t outlineBase;
};

// The driver's state.
struct ScoreBuildDriver {
  uint8_t staffVoiceCount[kBuildTracks][kBuildStaves];  // StaffVoiceCount: 1 to 4
  int32_t createdStaffCount;                            // staves of all note-mode tracks
  int32_t createdVoiceCount;
  double staffHeight;  // millimetres; 6.0 at the first attempt
  double marginTop, marginBottom, marginLeft, marginRight;
  char16_t progressTitle[256];
  bool progressShown;
  int32_t startCentiseconds;
  bool barLimitReported;  // the bar limit was told (RecordBarLine), until ResetBarLimitReport
  // Page pixels (creation resolution) from the page's left edge to where the staves of the page
  // being built start: the side margin and the room of their name labels; 0 is the side margin.
  int32_t staffLeft;
};

// `StaffVoiceCount`, the voices given to each staff of each track.
inline uint8_t (&StaffVoiceCount)[kBuildTracks][kBuildStaves] = g_ScoreBuildDriver.staffVoiceCount;

// The page height in millimetres that the created staves need at staff height `staffHeight`:
// 2.32 x staffHeight per staff.
double RequiredScoreHeight(double staffHeight);

// The page set-up of a new score (A4 portrait). With `reset` the page layout's resolution
// becomes 300 and, while the score has no page, the reference staff height, staff limit and
// widest staff are set from the driver. Always: the unit scales follow the resolution. Returns
// the resolution; `fifthScale` (when given) receives 50.8 / resolution.
int32_t SetUpScorePage(bool reset, double* fifthScale = nullptr);

// Clears the tail of the record (the General MIDI programs and the attempt flag); callers zero
// or overwrite the whole record.
void InitScoreBuildState(ScoreBuildState* state);

// The bar limit is told again at the next time it is reached (RecordBarLine, system_columns.h).
void ResetBarLimitReport();

// The staff's outline entry is added when its extent is positive and the list has room.
void AddOutlineEntry(OutlineEntry* list, int32_t* count, int16_t x1, int16_t x2, int32_t extent);

// The side margins of a created score's pages in millimetres: every staff starts and ends this far
// from the page's edges.
inline constexpr double kScoreSideMarginMm = 14.5;

// Millimetres on the page as whole pixels at resolution `r` (dots an inch), rounded.
inline int32_t MmToPixels(double mm, int32_t r) { return static_cast<int32_t>(mm * r / 25.4 + 0.5); }

// Page pixels (creation resolution) from the page's left edge to the staves' start on the page
// being built: `ScoreBuildDriver::staffLeft`, or the side margin while that is 0.
int32_t StaffLeftPixels();

// The page x in pixels of layout position `x` (mm), at the resolution of the page layout and the
// staff height of the attempt. The layout is scaled about the staves' left end (StaffLeftPixels,
// plus the layout's own offset), so that a system's first item stays at the staff's start and its
// end at the staff's end whatever the staff height.
int16_t LayoutToPixel(double x);

// Where the staves of page `page` (from 0) start (page pixels at the creation resolution): after
// the side margin and the widest name label of the note-mode tracks of the song as the page's
// content box counts it (the full names, from the track names in `state`, on the first page; the
// abbreviations on the others, with room for the brace of grouped staves), so that the labels stand
// within the margin.
int32_t PageStaffLeft(const ScoreBuildState& state, int32_t page);

void ResetScoreBuildForTests();
