// Notes struck again: where one note of a track holds a second attack of the same pitch (a key
// struck again, a tongued or bowed repeat), the level dips or decays and then jumps back up to
// the note's own loudness. The note is split there, so that repeated notes are not read as one.
//
// No global records of its own; reads and changes the current track's notes (song globals). Called
// on the wave-file open task inside the purification pass, under the track lock (recursive).
#pragma once

#include <cstdint>
#include <vector>

// A second attack: from at least `kRestrikeDipDb` under the loudest level the note had before
// it, the level rises by `kRestrikeRiseDb` within `kRestrikeRiseSeconds`, keeps at least
// `kRestrikeHeldShare` of that rise over the `kRestrikeRiseSeconds` after its top, and reaches,
// within `kRestrikeReachSeconds`, at most `kRestrikeBelowPeakDb` under that loudest level.
inline constexpr float kRestrikeDipDb = 3.0f;
inline constexpr float kRestrikeHeldShare = 0.5f;
inline constexpr float kRestrikeRiseDb = 6.0f;
inline constexpr double kRestrikeRiseSeconds = 0.035;
inline constexpr double kRestrikeReachSeconds = 0.1;
inline constexpr float kRestrikeBelowPeakDb = 4.0f;

// A chord struck again: each of its notes rises less than a lone note does (the chord's other
// notes, still sounding, share its partials and fill its dip), so a second attack of a smaller
// rise counts where notes of two other pitches have one within a frame and a half of it, each
// after a dip of `kChordRestrikeDipDb` or more (keys let go on decayed notes; a bowed or sung
// chord's swells dip less, and two voices may swell together by chance).
inline constexpr float kChordRestrikeRiseDb = 4.5f;
inline constexpr float kChordRestrikeDipDb = 5.0f;
inline constexpr double kChordRestrikeFrames = 1.5;

// A key struck again in a chord whose other keys are struck with it: the notes found over the
// low note's upper partials take them over as they start, so its level may rise less still and
// fall back at once. The attack shows in the note's own partials: its upper ones (the fifth on)
// jump by `kStruckUpperRiseDb` or more within two frames of a rise of `kStruckRestrikeRiseDb` or
// more (one that keeps above the level it rose from), while its low ones (the first four) rise
// by `kStruckLowRiseDb` or more within `kStruckLowHoldSeconds` of it and keep, over that time
// after it, within `kStruckLowHoldDb` of their loudest over the `kRestrikeRiseSeconds` before it.
// A key let go as the chord is struck, or held under a note whose partials fall on its own,
// hears that attack in its upper partials too, but its low partials die under the damper or go
// on as they were. A struck string's low partials decay smoothly up to the new attack, by a
// median step of `kStruckSmoothStepDb` a frame or less, where a bowed or sung tone's waver; and
// a note of another pitch starts within `kRestrikeRiseSeconds` of the rise, the chord's other
// keys (a lone tone's repeat is left to the rules for lone notes).
inline constexpr float kStruckRestrikeRiseDb = 3.0f;
inline constexpr float kStruckSmoothStepDb = 0.6f;
inline constexpr float kStruckUpperRiseDb = 4.0f;
inline constexpr int32_t kStruckLowPartials = 4;
inline constexpr float kStruckLowRiseDb = 1.0f;
inline constexpr float kStruckLowHoldDb = 3.0f;
inline constexpr double kStruckLowHoldSeconds = 0.045;

// A lone note let go and set on again (a wind tongued, a bow turned): its level falls by
// `kQuickDipDb` or more within `kQuickDipSeconds` before it rises, and a chord's smaller rise
// shows the second attack, as a wind's or a bow's new attack rises more slowly than a struck
// one. A struck note's decay falls far less in that time, a held tone's tremolo or sample loop
// less deeply.
inline constexpr float kQuickDipDb = 8.0f;
inline constexpr double kQuickDipSeconds = 0.08;

// A lone note bowed or tongued again, no other note of twice `kRestrikeReachSeconds` or more
// sounding across its dip (a chord's notes share partials and beat): the bow's turn or
// the tongue's stop takes the level `kSlowRestrikeDipDb` or more down within
// `kRestrikeReachSeconds`, and the new attack climbs back by `kSlowRestrikeRiseDb` within
// `kSlowRestrikeRiseSeconds`, slower than a struck one. The dip is the whole tone's: of the note's
// first `kSlowRestrikePartials` partials, those within `kSlowRestrikeStrongDb` of the loudest
// before the dip, all but one (all when fewer than three) fall by `kSlowRestrikePartialDipDb` or
// more within `kSlowRestrikePartialFrames` frames of its bottom. A wind's held tone whose level
// dips as one loud partial is taken off (its phases cancel, a sample loop turns) keeps its other
// partials, or shifts their weight to one.
inline constexpr float kSlowRestrikeDipDb = 6.0f;
inline constexpr float kSlowRestrikeRiseDb = 4.0f;
inline constexpr double kSlowRestrikeRiseSeconds = 0.07;
inline constexpr int32_t kSlowRestrikePartials = 4;
inline constexpr float kSlowRestrikeStrongDb = 20.0f;
inline constexpr float kSlowRestrikePartialDipDb = 3.0f;
inline constexpr int32_t kSlowRestrikePartialFrames = 3;

// A lone note bowed or tongued again so smoothly that its level hardly dips (a bow turned legato,
// under vibrato that swings the level as much): the new stroke sounds as the note's own opening
// did. Where the level falls `kReturnDipDb` or more within `kRestrikeReachSeconds` to a low, and
// within `kReturnEarlySeconds` before to `kReturnLateSeconds` after it the note's first
// `kReturnPartials` partials, over `kReturnSeconds` from `kReturnSkipSeconds` on, keep
// within `kReturnLevelDb` (mean) of their levels over the same span after the note's start, and
// its pitch within `kReturnCents` (mean) of the pitch then (the vibrato starting over), the note
// is split there. A held tone's sustain differs from its opening; partials more than
// `kReturnFloorDb` under the note's loudest level count as that far under it.
inline constexpr float kReturnDipDb = 3.0f;
inline constexpr int32_t kReturnPartials = 6;
inline constexpr double kReturnEarlySeconds = 0.025;
inline constexpr double kReturnLateSeconds = 0.075;
inline constexpr double kReturnSkipSeconds = 0.025;
inline constexpr double kReturnSeconds = 0.12;
inline constexpr float kReturnLevelDb = 3.0f;
inline constexpr float kReturnCents = 5.0f;
inline constexpr float kReturnFloorDb = 50.0f;

// A second attack found in a note's frame levels: its first frame, its rise and the depth of the
// dip it rises from under the loudest level before it (dB).
struct TLRestrike {
  int32_t index = -1;
  float riseDb = 0.0f;
  float dipDb = 0.0f;
};
// The second attacks of at least `riseDb` in a note's frame levels (dB, `count` frames), in order,
// each judged against the loudest level before it, keeping `heldShare` of its rise. Both pieces
// of each keep at least `minimum` frames.
std::vector<TLRestrike> TLRestrikes(const float* levelsDb, int32_t count, int32_t minimum, int32_t riseFrames,
                                    int32_t reachFrames, float riseDb, float heldShare = kRestrikeHeldShare);
// The index of the first frame of a second attack in a note's frame levels (dB, `count` frames),
// or -1 when there is none. Both pieces keep at least `minimum` frames.
int32_t TLRestrikeIndex(const float* levelsDb, int32_t count, int32_t minimum, int32_t riseFrames,
                        int32_t reachFrames);
// A note that wavers: its level steps by `kWaveringStepDb` or more from frame to frame (median)
// while its pitch strays `kWaveringCents` or more from its centre (median), as an ensemble's
// voices a few cents apart beat under their vibrato. The rises of such a waver match a second
// attack, and a sung repeat hardly dips at all, so its level tells no second attack.
inline constexpr float kWaveringStepDb = 0.9f;
inline constexpr float kWaveringCents = 3.0f;

// Whether a note wavers, from its frame levels (dB) and fundamentals (Hz; 0 where none), `count`
// frames each, the frames [skipFrom, skipTo) left out (the dip and rise of a second attack looked
// at). False with fewer than three level steps or fundamentals left.
bool TLNoteWavers(const float* levelsDb, const float* frequenciesHz, int32_t count, int32_t skipFrom,
                  int32_t skipTo);
// Splits every non-percussive note of the current track at its second attacks, a lone note's or
// a chord's (the pieces are looked at again; a note that wavers past its attack, away from the
// second attack found, is left whole), then re-sorts the notes.
void TLSplitNotesAtRestrikes();

// A note struck again under a low note of a chord: as its key is let go and struck again, the
// analysis may find a note an octave or two under it (within `kGhostIntervalSemitones`) sounding
// only across the change, no note played. Such a note starts within `kGhostEdgeSeconds` of the
// end of the earlier note over it, the note of that pitch is struck again at most
// `kGhostStrikeSeconds` after it starts, and it ends `kGhostOverlapFromSeconds` to
// `kGhostOverlapToSeconds` after that strike, shorter than `kGhostLongestSeconds` in all, and no
// note under it sounds at its start or starts up to `kGhostEdgeSeconds` after it. A bass
// played before a chord struck again ends before the chord (or rings on under it), and a chord
// struck again a beat after its bass note lies further away; a chord's note found short over its
// lower notes while a melody repeats its octave is played.
inline constexpr double kGhostIntervalSemitones = 0.6;
inline constexpr float kGhostEdgeSeconds = 0.1f;
inline constexpr float kGhostStrikeSeconds = 0.35f;
inline constexpr float kGhostOverlapFromSeconds = 0.05f;
inline constexpr float kGhostOverlapToSeconds = 0.3f;
inline constexpr float kGhostLongestSeconds = 0.5f;

// Whether note `note` of the track (-1: current) is such a ghost of a note struck again. False
// for a percussive note or a note without a frequency.
bool TLNoteIsRestrikeGhost(int32_t track, int32_t note);
