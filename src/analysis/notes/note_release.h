// Where a note's release begins: the frame from which its level falls fast and never comes back,
// as when a key or a bow lets go and only the instrument's release is left. The frames after it
// are cut, so that a note ends where it was let go instead of where its release dies away.
//
// No global records of its own; reads and changes the current track's notes (song globals). Called
// on the wave-file open task inside the purification pass, under the track lock (recursive).
#pragma once

#include <cstdint>

struct TLNote;
struct TLNoteAnalysis;

// The levels of a release: a fall of `kReleaseFallDb` within `kReleaseFallSeconds` after which the
// level stays at least that far down; the note is cut where the fall has reached `kReleaseCutDb`.
inline constexpr float kReleaseFallDb = 6.0f;
inline constexpr float kReleaseCutDb = 3.0f;
inline constexpr double kReleaseFallSeconds = 0.06;

// The index of the first frame of the release in a note's frame levels (dB, `count` frames), or
// `count` when the note has none. The release is looked for from index `minimum` on (the note's
// opening and shortest length stay); `fallFrames` is the window that the fall must happen in.
int32_t TLReleaseCutIndex(const float* levelsDb, int32_t count, int32_t minimum, int32_t fallFrames);

// A release that falls slower than `kReleaseFallDb` within `kReleaseFallSeconds` (a plucked or
// struck string let go, whose damping then grows): the knee where the level's fall, fitted over
// `kReleaseKneeSeconds` on each side, turns at least `kReleaseKneeSteepening` times as steep as
// before it and at least `kReleaseKneeFallDbPerSecond`, the level never coming back up to it.
inline constexpr double kReleaseKneeSeconds = 0.1;
inline constexpr double kReleaseKneeSteepening = 2.0;
inline constexpr double kReleaseKneeFallDbPerSecond = 60.0;

// The index of the knee in a note's frame levels (dB, `count` frames, `framePeriod` s each), or
// `count` when there is none; looked for from index `minimum` on, the fall before it fitted from
// the loudest of the first `minimum` frames on (a struck bar's attack rounds into its decay).
int32_t TLReleaseKneeIndex(const float* levelsDb, int32_t count, int32_t minimum, double framePeriod);
// The analysis frame where the note of that analysis is let go (its end frame when it never is),
// read from the level of its harmonics outside `shared` (bit h - 1 for harmonic number h).
int32_t TLReleaseFrame(const TLNoteAnalysis* analysis, double framePeriod, uint64_t shared = 0);
// The harmonic of `lower` that `upper` sounds at (within 0.3 semitone), else 0.
double TLHarmonicNumberOf(const TLNote& upper, const TLNote& lower);
// A note found at a loud partial of a held one (a reed's twelfth) takes that harmonic's level
// over, and its multiples': the held note's level falls where it starts, though nothing was let go,
// and the partial ends with the held note. The harmonics of note `note` of the current track (bit
// h - 1 for harmonic number h) that a note starting within `kTakeoverReachSeconds` of `seconds`
// (after the note's opening) takes over: those at its frequency (the 2nd harmonic on) and their
// multiples; with `endSeconds` (>= 0), only those of a note let go (`TLReleaseFrame`) within
// `kPartialEndSeconds` of it.
inline constexpr double kTakeoverReachSeconds = 0.1;
inline constexpr double kPartialEndSeconds = 0.05;
uint64_t TLHarmonicsTakenOver(int32_t note, double seconds, double endSeconds = -1.0);
// A note still ringing when a newer note of its line starts (within `kLineSpanSemitones`, at least
// half a semitone away) ends there when it has decayed by `kLineDecayDb` from its loudest and the
// newer note opens at least as loud as it then sounds: a harp's or a guitar's string rings on
// after the player has moved on, and its slow release shows no knee. A held tone (an organ, a
// voice) that does not decay keeps its length under the notes that move beside it.
inline constexpr double kLineSpanSemitones = 12.0;
inline constexpr float kLineDecayDb = 3.0f;

// The index in a note's frame levels (dB, `count` frames) where a newer note of its line, opening
// at index `onset` with `newerDb` (its loudest first frames), takes over; `count` when it does not.
// Onsets before `minimum` (the note's opening) never do.
int32_t TLLineTakeoverIndex(const float* levelsDb, int32_t count, int32_t minimum, int32_t onset,
                            float newerDb);
// A note played again at its own pitch as the voices beside it move on (a voice of a chorale or a
// string section repeating its note legato, its level dipping at the common attack) lies in the
// tail of the note found, which the newer note of another voice would cut and drop. The tail is
// struck again where its level, within `kTailReattackReachSeconds` of the cut, rises from its
// quietest frame by `kTailReattackRiseDb` or more to over `kRingUnderAttackDb` under the note's
// opening (a string ringing on never rises again, and a note struck again rises to near its first
// loudness), the new note lasting `kTailReattackSeconds` or more from there.
inline constexpr float kTailReattackRiseDb = 6.0f;
inline constexpr double kTailReattackSeconds = 0.1;
inline constexpr double kTailReattackReachSeconds = 0.05;

// The index in a note's frame levels (dB, `count` frames) of the quietest frame before the tail
// from index `cut` on is struck again (the rise coming before index `cut` + `reachFrames`), the
// new note's first frame; `count` when it is not struck again or the new note would be shorter
// than `minFrames`. `openingDb` is the note's opening level.
int32_t TLTailReattackIndex(const float* levelsDb, int32_t count, int32_t cut, float openingDb,
                            int32_t minFrames, int32_t reachFrames);
// Cuts the release from every non-percussive note of the current track. Where another note takes
// harmonics over (`TLHarmonicsTakenOver`), the release is looked for again without them, and a
// later one kept when the note that took them over is let go with it: that note is its partial.
void TLCutNoteReleases();
// Ends each non-percussive note of the current track where a newer note of its line takes over;
// a tail struck again there is kept as a note of its own. The list stays sorted.
void TLCutNotesAtTakeovers();

// A string or a bar rings on after its note is let go, and the analysis, losing it for a moment
// as the next note of the line is struck, may find it again as a note of its own. A note found
// at the pitch of an earlier note (within half a semitone) from at most `kRingGapSeconds` after
// that note's end, whose loudest frame stays `kRingUnderAttackDb` or more under that note's
// opening (its loudest first frames) and at most `kRingOverEndDb` over the level it ended at, is
// that note ringing on: a note struck, plucked or blown again rises to near its first loudness.
inline constexpr double kRingGapSeconds = 0.2;
inline constexpr float kRingUnderAttackDb = 4.0f;
inline constexpr float kRingOverEndDb = 4.0f;
// Whether note `note` of the track (-1: current) is an earlier note of its pitch ringing on, as
// above. False for a percussive note or a note without analysis.
bool TLNoteIsRingingOn(int32_t track, int32_t note);
