// Instrument fingerprinting: each pitched note of the current track is cut into 25 ms windows,
// each window's timbre is matched against the taught timbre descriptions tier by tier, the totals
// are corrected by the note's features against each instrument model, and the eight best become
// the note's instrument candidates. Track-wide steps then merge twins, keep the strongest
// instruments of the track and let neighbouring notes vote on unsure notes.
//
// Threads: `TLFingerprintTrack` runs on the wave-file open task (or the main task) and spreads
// the notes over up to 16 tasks, each writing only its own notes' candidates; the models, timbre
// data and the current track's instrument list are read-only while they run.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "song/instrument_models.h"
#include "song/note_analysis.h"

// A timbre description of one window of a note: the pitch (nearest MIDI note of its mean
// fundamental) and the note's instrument id (0 for none) stand in for the group index.
struct TLTimbreQuery {
  TLTimbreDescription timbre;
  uint8_t pitch;
  uint16_t instrumentId;
};

// The timbre tables as one record (`TLGetTimbreStore`); the caller deletes it.
struct TLTimbreStore {
  TLTimbreGroup** groups;
  int32_t groupCount;
  int32_t groupLimit;
  TLTimbreDescription** descriptions;
  int32_t descriptionCount;
  int32_t descriptionLimit;
};

// Jobs for a track of `noteCount` notes: min(2 x physical cores, 16, noteCount / 16), at least 1.
int32_t TLFingerprintJobCount(uint32_t noteCount);

// The finishing step after an opening: clears the current track's candidates and fingerprints it
// with both flags set.
void TLStartInstrumentFingerprints(int32_t first, int32_t second);
// Fingerprints every note of the current track: with `trim`, two passes that first add the
// built-in instruments to the track's list and then cut it to the track's strongest instruments;
// with `neighbours`, the neighbour vote and the final check follow.
void TLFingerprintTrack(bool trim, bool neighbours);
// Clears the candidates of every note of the current track that has an analysis.
void TLClearTrackCandidates();
// Fills one note's candidates (`filter` -1: all instruments).
void TLFingerprintNote(TLNoteAnalysis* analysis, int32_t filter);
// Clears the list, then takes up to eight ids by falling score (ties: lowest id; only scores
// above 0, stopping below 0.1), each with its tier rounded; the taken entries of the arrays
// become 0.
void TLPickInstrumentCandidates(TLInstrumentCandidate* list, float* scores, float* tiers);

// The instrument that most notes of a track carry as their first candidate.
struct TLTrackInstrumentCount {
  uint16_t id;        // 65535 when no note carries one
  uint32_t carrying;  // notes whose first candidate is that id
  uint32_t analysed;  // notes with an analysis
};
TLTrackInstrumentCount TLCountTrackInstrument(int32_t track);

// ---- Timbre matching -------------------------------------------------------------------------

inline constexpr int kTLTimbreTiers = 5;

float TLTierWeight(int32_t tier);
// 0 above 4 semitones; 1 - d/100 up to 1; 0.99 - (d-1)/22 up to 3; 0.9 - (d-3)/12 up to 4.
float TLPitchDistanceWeight(float semitones);
TLTimbreStore* TLGetTimbreStore();
// The sum of the description's harmonic levels.
float TLTimbreLevel(const TLTimbreDescription& description);
// Similarity of a query P (level X) to a candidate Q: 1 for the same timbre at the same pitch,
// falling with the level-aligned harmonic distance and the phase-offset differences; 0 when no
// harmonic aligns.
float TLTimbreSimilarity(const TLTimbreDescription& query, uint8_t queryPitch,
                         const TLTimbreDescription& candidate, uint8_t candidatePitch, float queryLevel);
// Best weighted similarity of the query against the taught descriptions, tier 5 down (arrays of
// 512 entries, any may be null; `tiers` holds each instrument's tier).
float TLMatchTimbre(const TLTimbreQuery& query, int32_t* bestDescription, int32_t filter, float* best,
                    int32_t* groups, int32_t* tiers, bool tierPriority, const TLTimbreStore* store,
                    int32_t excludedGroup, bool allInstruments);
// Describes frames [*start, *start + frames) of the analysis (frame period of the current track).
// Fails when a frame's level lies outside [low, high] (both >= 0; *start then names that frame)
// or the window has no level.
bool TLDescribeTimbre(const TLNoteAnalysis* analysis, int32_t* start, int32_t frames, float low, float high,
                      TLTimbreQuery* out);

// The descriptions of the windows of `frames` frames that succeed, from the first frame on; a
// failed window moves on past the frame whose level was out of bounds.
std::vector<TLTimbreQuery> TLDescribeNoteWindows(const TLNoteAnalysis* analysis, int32_t frames, float low,
                                                 float high);
// The windows that fingerprinting matches: 25 ms windows (at least 2 frames) within the note's level
// bounds, or single frames when none of those succeeds.
std::vector<TLTimbreQuery> TLNoteTimbreWindows(const TLNoteAnalysis* analysis);

// ---- Note features (frame period of the current track) ---------------------------------------

struct TLLevelBounds {
  float low;
  float high;
};
// (mean - 0.5 sigma, mean + 1.4 sigma) of the frame levels; both 0 without frames.
TLLevelBounds TLNoteLevelBounds(const TLNoteAnalysis* analysis);
// First peak of the three-frame mean level over the attack / largest later one, at most 4.
float TLNoteAttackRatio(const TLNoteAnalysis* analysis);
// Largest vibrato depth in semitones (half the swing between counted turns); 0 without vibrato.
float TLNoteVibratoDepth(const TLNoteAnalysis* analysis);
// Smallest pitch range (semitones) of 0.3 s windows of the three-frame mean fundamental.
float TLNotePitchSpread(const TLNoteAnalysis* analysis);
