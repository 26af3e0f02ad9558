// Voice orders for a group of chords that sound together: the fixed tables of allowed voice
// orders per group size (read from the highest chord down), the choice of a row by how well each
// chord continues its voice before and after it, and the bar lookups the choice needs.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "rhythm/rhythm_chord.h"
#include "rhythm/time_signature.h"
#include "rhythm/tolerant_float.h"
#include "rhythm/transcription_style.h"

enum class VoicePatternTable : uint8_t {
  kOneStaffPlain,
  kOneStaffCrossing,
  kTwoStaffPlain,
  kTwoStaffCrossing
};

// The rows of a table for groups of n chords (1-4 on one staff, 1-8 on two), each row the n
// voice digits from the top chord down. Empty for a size the table does not hold.
std::vector<std::string_view> VoicePatternRows(VoicePatternTable table, uint32_t n);

// Note indexes of the current track ordered by rhythm start, or by rhythm end (equal times by
// index).
using NotesByStart = std::vector<uint32_t>;
using NotesByEnd = std::vector<uint32_t>;
void SortNotesByEnd(NotesByEnd& notes);

// 10000: no continuation; 10001: a penalised one (lower-staff voice of a small group on two
// staves). Otherwise the interval cost to the voice's note just before (after) the chord.
float PreviousVoiceCost(const NotesByEnd& byEnd, const RhythmChord& chord, uint8_t voice, float barSeconds,
                        const CTimeSignature& metre, const TranscriptionStyle& style, bool smallGroup);
float NextVoiceCost(const NotesByStart& byStart, const RhythmChord& chord, uint8_t voice, float barSeconds,
                    const CTimeSignature& metre, const TranscriptionStyle& style, bool smallGroup,
                    bool pitchGuard);
// The continuity cost of an interval of `semitones`.
float IntervalCost(int semitones);

// A row of the current table for the group (sorted from the highest chord down), or -1. The
// choice may switch `table` between a plain table and its crossing twin.
int32_t ChooseVoicePattern(const std::vector<RhythmChord*>& group, float barSeconds,
                           const NotesByStart& byStart, const NotesByEnd& byEnd, VoicePatternTable& table,
                           const CTimeSignature& metre, const TranscriptionStyle& style, int32_t extraCount,
                           bool pairRule);

// The length of the bar that holds the group's earliest start, searched from `bar`.
CTolerantFloat GroupBarLength(const std::vector<RhythmChord*>& group, uint32_t bar);
// The current track's bar count - 1; 0 without bar lines.
uint32_t LastBarIndex();
// Positions in a start-ordered note set: the first note not earlier than the start (end) of bar b.
size_t FirstNoteOfBar(uint32_t bar, const NotesByStart& notes);
size_t FirstNoteAfterBar(uint32_t bar, const NotesByStart& notes);
