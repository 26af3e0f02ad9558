// Low notes of a chord found late: the analysis resolves a low note's pitch over a longer window
// than a high one's, so a bass or tenor note struck with a higher note is found up to a tenth of a
// second after it. Such a note starts where the higher note of its chord was struck. A slowly
// speaking instrument's notes, of any pitch, are found later still and start with their chord too;
// and a whole track of them, found while they swell, moves back to where their sound began.
//
// No global records of its own; reads and changes the current track's notes (song globals). Called
// on the wave-file open task inside the purification pass, under the track lock (recursive).
#pragma once

#include <cstdint>

// How much later than a higher note of its chord a note may be found: below E3 (MIDI 52), and
// below D4 (62); higher notes are found within a frame or two of their attack.
inline constexpr double kLowNoteLagSeconds = 0.12;
inline constexpr double kMiddleNoteLagSeconds = 0.084;
inline constexpr double kLowNoteBelowPitch = 52.0;
inline constexpr double kMiddleNoteBelowPitch = 62.0;
// A note found this close after another was found with it: left where it is.
inline constexpr double kLeastLagSeconds = 0.03;

// The higher note is struck with it only if it is no more than 10 dB under it (as a share of its
// level): a quieter note found just before a low one is a bow's or a breath's noise.
inline constexpr double kChordMateLevelShare = 0.316;
// The higher note still sounds this long after the late one is found (a chord's notes sound
// together; a bow's or a breath's noise before a note is gone by then).
inline constexpr double kChordMateOverlapSeconds = 0.08;
// A note whose level rises by this much within its first 0.05 s brings its own attack where it was
// found (a note found late in its chord has passed its attack: its level starts at its loudest).
inline constexpr float kLateNoteRiseDb = 3.5f;

// Notes of an instrument that speaks slowly (a choir, bowed strings, an organ pipe) are found up to
// a quarter of a second after they sound, whatever their pitch: the analysis takes a note only once
// its level has risen over the notes still sounding. Such a note, found up to this long after
// another note of its chord, starts with it; one found later may as well be the next note of a
// quick line over a held note (a piano's tune over its bass, which dies away too slowly to tell).
inline constexpr double kSlowNoteLagSeconds = 0.12;
// A note found up to this long after a chord mate still swelling where it is found starts with it
// too: a choir's chord swells for a quarter of a second and more, its voices coming through one by
// one, each once its level has risen over the others; an organ's or a struck chord has reached its
// level by then, and a note found that late beside it was played there.
inline constexpr double kSwellNoteLagSeconds = 0.25;
// The mate swells: its level rises by this much over the `kSwellSeconds` before the late note.
inline constexpr float kSwellRiseDb = 2.0f;
inline constexpr double kSwellSeconds = 0.1;
// A note found this close after such a chord mate is left where it is: in a single line, the last
// note's tail and the next note's start overlap by this much.
inline constexpr double kSlowNoteLeastLagSeconds = 0.04;
// That chord mate is no more than 6 dB under it (loudest levels over their first
// `kLoudestLevelSeconds`), and sounds on for this long after the late note is found: a chord's
// notes are held together, while the last note of a line, let go as the next one speaks, is not.
inline constexpr double kSlowMateLevelShare = 0.5;
inline constexpr double kSlowMateOverlapSeconds = 0.15;
inline constexpr double kLoudestLevelSeconds = 0.45;
// The chord mate still holds its level where the late note is found, no more than 6 dB under its
// loudest before: a sung, bowed or blown note holds, while a struck or plucked one dies away (the
// notes of a broken chord on a marimba, a guitar or a harp are each found on their own attack).
inline constexpr float kSlowMateHoldDb = 6.0f;
// A note rising this much within its first 0.05 s brings its own attack even when it speaks
// slowly: a struck or plucked note found after the notes of a chord before it stays where it is.
inline constexpr float kSlowNoteRiseDb = 6.0f;

// Moves the start of each shown note of the current track that is found late after a higher note
// of its chord, and brings no attack of its own there, back to that note's start (the note's
// analysis is stretched over its new span, as when a note's start is moved by hand), and of each
// shown note found late after a chord mate as a slowly speaking note is, to that mate's start;
// never while a note of its pitch found before it sounds at that start. Sorts the notes again.
// Returns the number moved.
int32_t TLAlignLateChordNotes();

// A slowly speaking instrument's notes (a choir, bowed strings, an organ pipe) are found while
// their level still rises, once it has risen over the notes still sounding: some hundredths of a
// second after their sound began. A note's rise is read over its first `kRiseWindowSeconds`: the
// time from its first frame until its level comes within `kRiseNearTopShare` of its loudest there.
inline constexpr double kRiseWindowSeconds = 0.3;
inline constexpr float kRiseNearTopShare = 0.708f;
// A rise shorter than this is an attack's (a struck or plucked note is at its loudest within a
// frame or two of where it is found). A longer one, carried back linearly (a bow, a breath or an
// organ pipe makes a note's amplitude rise so), reaches silence where the note's sound began: at
// most `kSoundLeadMostSeconds` before the note was found.
inline constexpr double kSlowRiseLeastSeconds = 0.02;
inline constexpr double kSoundLeadMostSeconds = 0.2;
// A note whose sound began at least `kSlowTrackLeastLeadSeconds` before it was found, and found
// no more than `kFoundRisingUnderTopDb` under its loudest, was found while rising: a single line's
// note, with no other sounding over it, is found as it begins to rise, far under its loudest.
// A track with at least `kSlowTrackFoundRisingShare` of its shown notes (and at least
// `kSlowTrackLeastNotes`) found so speaks slowly. Its notes all move earlier, start and end, by
// the median of their leads (0 for a note with an attack), at most `kSlowTrackMostLeadSeconds`
// (single leads carried back overshoot: a swell is steeper at its start), rounded to whole
// analysis frames: one lead for the whole track, so that the time between its notes, their
// lengths and the onset curve the rhythm lays on the frames stay as found.
inline constexpr double kSlowTrackLeastLeadSeconds = 0.02;
inline constexpr float kFoundRisingUnderTopDb = 12.0f;
inline constexpr double kSlowTrackFoundRisingShare = 0.42;
inline constexpr int32_t kSlowTrackLeastNotes = 8;
inline constexpr double kSlowTrackMostLeadSeconds = 0.045;

struct TLNoteAnalysis;
// The seconds from the first frame of analysis `a` until its level comes within
// `kRiseNearTopShare` of its loudest over its first `kRiseWindowSeconds`.
double TLNoteRiseSeconds(const TLNoteAnalysis* a, double period);
// How long before its first frame the sound of the note of analysis `a` began: its level's rise
// carried back linearly to silence (0 for a rise shorter than `kSlowRiseLeastSeconds`).
double TLNoteSoundLeadSeconds(const TLNoteAnalysis* a, double period);

// When the shown notes of the current track speak slowly (enough of them found while rising),
// moves each of its tones (shown or hidden) earlier by the median of the shown notes'
// `TLNoteSoundLeadSeconds` in whole frames, start and end (none before 0: a note there moves
// less). The start as detected stays. Sorts the notes again. Returns the number moved.
int32_t TLMoveSlowTrackNotesToTheirSound();
