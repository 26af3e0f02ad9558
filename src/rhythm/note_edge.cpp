// Note edges, plain content snapshots and references to stored notation entries.
#include "rhythm/note_edge.h"

#include <algorithm>

#include "rhythm/current_track.h"

// Builds the small records that describe one end of a note or one stored entry. The reference
// makers look up a note of the current track and point straight into its times and entries, so a
// reference is usable only while that note record stays in place. A missing note or an entry index
// beyond the array capacity gives a default reference whose `entry` is null.
ContentSnapshot ContentSnapshot::Plain(uint32_t barIndex) {
  ContentSnapshot snapshot;
  snapshot.barIndex = barIndex;
  return snapshot;
}

NoteEdge::NoteEdge(int32_t isStartEdge, uint64_t barAndNote, UnitSpan edgeSpan,
                   const ContentSnapshot& edgeContent, int32_t innerFlag, float edgeTime)
    : span(edgeSpan),
      barIndex(static_cast<uint32_t>(barAndNote & 0xFFFFFFFFu)),
      noteIndex(static_cast<uint32_t>(barAndNote >> 32)),
      time(edgeTime),
      isStart(isStartEdge),
      inner(innerFlag),
      content(edgeContent) {}

void SetNoteHalfRef(NoteHalfRef& half, const float* time, uint32_t isStart, uint32_t inner) {
  half.time = time;
  half.isStart = isStart;
  half.inner = inner;
}

NotationPartRef MakeNotePartRef(uint32_t note, uint32_t entry) {
  NotationPartRef ref;
  const TLNote* record = RhythmNote(note);
  if (record == nullptr || entry >= kTLMaxNotationParts) {
    return ref;
  }
  const auto count = static_cast<uint32_t>(std::max(record->notationCount, 0));
  // The halves are inner wherever another entry of the note adjoins: of 3 entries, entry 0 gets 0
  // and 1, entry 1 gets 1 and 1, entry 2 gets 1 and 0.
  SetNoteHalfRef(ref.startHalf, &record->chordStart, 1, entry != 0 ? 1 : 0);
  SetNoteHalfRef(ref.endHalf, &record->chordEnd, 0, entry + 1 != count ? 1 : 0);
  ref.entry = &record->notation[entry];
  ref.barIndex = record->notation[entry].bar;
  ref.noteIndex = note;
  ref.isNote = 1;
  return ref;
}

NotationPartRef MakeRestPartRef(uint32_t note, uint32_t entry) {
  NotationPartRef ref;
  const TLNote* record = RhythmNote(note);
  if (record == nullptr || entry >= kTLMaxRestParts) {
    return ref;
  }
  SetNoteHalfRef(ref.startHalf, &record->chordStart, 1, 0);
  SetNoteHalfRef(ref.endHalf, &record->chordEnd, 0, 0);
  ref.entry = &record->rests[entry];
  ref.barIndex = record->rests[entry].bar;
  ref.noteIndex = note;
  ref.isNote = 0;
  return ref;
}
