// The rhythm analysis pass over the current track: preparing and clamping notes, collecting
// the grid notes, and deciding the staff count.
#include "rhythm/rhythm_analysis.h"

#include <algorithm>

#include "rhythm/bar_grid_status.h"
#include "rhythm/current_track.h"
#include "rhythm/grid_quantisation.h"
#include "rhythm/note_length_tidying.h"
#include "rhythm/rhythm_chord.h"
#include "rhythm/track_bars.h"
#include "rhythm/voice_grouping.h"
#include "rhythm/voice_patterns.h"
#include "song/note_helpers.h"

namespace {

bool Shown(const TLNote& note) { return NotePassesLevelFilter(&note, -1, -1.0f); }

float LastBarLine(const TLTrack& track) {
  const uint32_t lines = std::min(track.barCount, kTLMaxBars);
  return lines == 0 ? 0.0f : track.barTimes[lines - 1];
}

void OneStaff(TLTrack& track) {
  track.listCount = 1;
  for (uint32_t n = 0; n < RhythmNoteCount(); ++n) RhythmNote(n)->staff = 0;
}

// The lowest pitch a treble staff holds with two ledger lines below it (G3), and the highest a
// bass staff holds with two ledger lines above it (E4).
constexpr uint8_t kTrebleStaffLowest = 55;
constexpr uint8_t kBassStaffHighest = 64;
// The spread of the heard onsets of one chord: two onsets of a line that the grid puts one step
// apart and lie closer than this are one chord.
constexpr float kSplitChordSeconds = 0.09f;

// True when the grid notes form one line (one voice, of either staff: a low line is voiced on
// the lower staff) that lies within one clef's reach: none below G3 (a treble staff), or none
// above E4 (a bass staff).
bool GridNotesAreOneLineOfOneStaff() {
  uint8_t lowest = 255;
  uint8_t highest = 0;
  uint8_t voice = kVoiceNone;
  for (uint32_t n = 0; n < RhythmNoteCount(); ++n) {
    const TLNote& note = *RhythmNote(n);
    if (!Shown(note) || note.voice == kVoiceOutsideGrid) continue;
    if (voice != kVoiceNone && note.voice != voice) return false;
    voice = note.voice;
    lowest = std::min(lowest, RoundedPitch(note));
    highest = std::max(highest, RoundedPitch(note));
  }
  return lowest >= kTrebleStaffLowest || highest <= kBassStaffHighest;
}

// The length of a 1/`division` note in the bar that holds `seconds` (a time on a bar line opens
// the next bar); `bar` is where the search starts and, on return, that bar.
float NoteValueAt(const TLTrack& track, uint32_t& bar, float seconds, const CTimeSignature& metre,
                  int32_t division) {
  bar = BarHoldingTime(track, bar, seconds, BarLineSide::kOpensNextBar);
  return TrackBarLength(track, bar) * static_cast<float>(metre.GetDenominator()) /
         static_cast<float>(std::max(1, metre.GetNumerator()) * division);
}

}  // namespace

void EndRingingRunNotes(const RhythmNoteSet& notes) {
  const TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr || notes.empty() || std::min(track->barCount, kTLMaxBars) == 0) return;
  const CTimeSignature metre = TrackTimeSignature(*track);
  // The onsets of the notes in start order: the first note of each and its note count. Notes
  // heard within a third of a sixteenth of the onset's first sound with it.
  struct Onset {
    size_t first;
    size_t count;
    float time;
  };
  std::vector<Onset> onsets;
  uint32_t bar = 0;
  for (size_t i = 0; i < notes.size(); ++i) {
    const float start = RhythmNote(notes[i])->chordStart;
    const float together = NoteValueAt(*track, bar, start, metre, 16) / 3.0f;
    if (!onsets.empty() && start - onsets.back().time < together) {
      ++onsets.back().count;
      continue;
    }
    onsets.push_back({i, 1, start});
  }
  bar = 0;
  for (size_t k = 0; k + 1 < onsets.size(); ++k) {
    const Onset& onset = onsets[k];
    if (onset.count != 1) continue;
    const float sixteenth = NoteValueAt(*track, bar, onset.time, metre, 16);
    // The run: onsets a sixteenth apart on the whole around this one, at most one of the two
    // sixteenths before it and three from it on missed, none more than an eighth apart, and at
    // most one of them a chord (a stray second note of a line; chords heard one note after
    // another, as a chorale's often are, are held notes and no running line).
    size_t from = k;
    while (from > 0 && onset.time - onsets[from - 1].time < 2.5f * sixteenth) --from;
    size_t past = k + 1;
    while (past < onsets.size() && onsets[past].time - onset.time < 3.5f * sixteenth) ++past;
    bool even = past - from >= 5;
    size_t chords = 0;
    for (size_t j = from; j < past && even; ++j) {
      chords += onsets[j].count > 1 ? 1 : 0;
      even = chords <= 1 && (j + 1 == past || onsets[j + 1].time - onsets[j].time < 2.5f * sixteenth);
    }
    if (!even) continue;
    TLNote& note = *RhythmNote(notes[onset.first]);
    note.chordEnd = std::min(note.chordEnd, onsets[k + 1].time);
  }
}

void ClampNoteStartsAndLengths() {
  TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr) return;
  const CTimeSignature metre = TrackTimeSignature(*track);
  const float last = LastBarLine(*track);
  const uint32_t lines = std::min(track->barCount, kTLMaxBars);
  uint32_t bar = 0;
  for (uint32_t n = 0; n < RhythmNoteCount(); ++n) {
    TLNote& note = *RhythmNote(n);
    if (!Shown(note)) continue;
    note.chordStart = std::max(note.chordStart, track->gridOrigin);
    if (track->barCount == 0 || note.chordStart >= last) continue;
    const float thirtySecond = NoteValueAt(*track, bar, note.chordStart, metre, 32);
    note.chordEnd = std::max(note.chordEnd, note.chordStart + thirtySecond);
    // A release held a little past the final bar line (which needs no bar of its own) ends on it.
    const float lastBar = last - (lines >= 2 ? track->barTimes[lines - 2] : track->gridOrigin);
    if (note.chordEnd > last && NoteEndsInLastBar(note.chordStart, note.chordEnd, last, lastBar))
      note.chordEnd = last;
  }
}

RhythmNoteSet CollectGridNotes() {
  RhythmNoteSet notes;
  const TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr) return notes;
  const float last = LastBarLine(*track);
  for (uint32_t n = 0; n < RhythmNoteCount(); ++n) {
    TLNote& note = *RhythmNote(n);
    note.staff = 0;
    if (!Shown(note) || note.chordStart >= last || note.chordEnd > last) {
      note.voice = kVoiceOutsideGrid;
      continue;
    }
    note.voice = kVoiceNone;
    notes.push_back(n);
  }
  SortNotesByStart(notes);
  return notes;
}

int32_t DecideStaffCount(int32_t voices, TranscriptionStyle& style) {
  TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr) return 1;
  switch (style.staffMode) {
    case 3:
      OneStaff(*track);
      return 1;
    case 1:
      // An instrument that the instrument list writes on one staff (a flute, a violin, a
      // trumpet) stays on it however many voices are found: three voices there are chords or
      // notes heard over a held one, never a reason for a second staff a player of it would not
      // read.
      style.staffMode = 3;
      OneStaff(*track);
      return 1;
    default:
      // A keyboard's single line that one clef holds is written on one staff, the clef chosen
      // from its range, as a pianist reads a melody: a grand staff there would leave one staff
      // empty, or hand the notes around middle C from one staff to the other. A wider line
      // keeps the grand staff and becomes one line of one of its staves (staff mode 3 for the
      // voice grouping, which puts the line on the staff its pitches suit); two voices or more
      // keep the grand staff.
      if (style.grandStaff && GridNotesAreOneLineOfOneStaff()) {
        style.oneStaffLine = true;
        style.staffMode = 3;
        OneStaff(*track);
        return 1;
      }
      if (style.grandStaff) {
        track->listCount = 2;
        if (voices < 2) style.staffMode = 3;
        return 2;
      }
      if (voices < 2) return 1;
      track->listCount = 2;
      return 2;
  }
}

void AnalyseTrackRhythm(uint32_t& firstBar, uint32_t& lastBar) {
  firstBar = 0;
  lastBar = LastBarIndex();
  TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr) return;
  ClampNoteStartsAndLengths();
  TranscriptionStyle style;
  MakeTranscriptionStyle(&style);
  const CTimeSignature metre = TrackTimeSignature(*track);
  const RhythmNoteSet notes = CollectGridNotes();
  if (notes.empty()) return;
  size_t first = FirstNoteOfBar(0, notes);
  size_t end = FirstNoteAfterBar(lastBar, notes);
  EndRingingRunNotes(notes);
  const int32_t voices = AssignVoicesInRange(notes, first, end, style, metre);
  if (DecideStaffCount(voices, style) == 1 && track->listCount == 2) {
    bool lowerUsed = false;
    for (uint32_t n = 0; n < RhythmNoteCount() && !lowerUsed; ++n) {
      lowerUsed = RhythmNote(n)->staff == 1 && Shown(*RhythmNote(n));
    }
    if (!lowerUsed) track->listCount = 1;
  }
  {
    RhythmChordList chords;
    PrepareRangeChords(chords, notes, first, end, style);
    AssignVoicesPerBar(notes, first, end, chords, style, false);
  }

  GridEndIndexes ends;
  QuantiseNotesToGrid(ends);
  const int32_t steps = static_cast<int32_t>(GridStepsPerBar(metre));
  const int32_t beat = steps / std::max(1, metre.BeatsPerBar());
  const int32_t levels = SyncopationLevels(beat, metre.IsCompound());
  for (uint8_t staff = 0; staff < RhythmStaffCount(); ++staff) {
    for (uint8_t voice = 0; voice < 4; ++voice) {
      JoinSplitOnsets(staff, voice, kSplitChordSeconds, ends);
      for (int32_t level = 1; level <= levels; ++level) SimplifySyncopations(level, staff, voice, ends);
    }
  }
  ApplyGridTimes(ends);
  TidyNoteLengths(firstBar, lastBar, metre);

  const RhythmNoteSet settled = CollectGridNotes();
  first = FirstNoteOfBar(0, settled);
  end = FirstNoteAfterBar(lastBar, settled);
  RhythmChordList chords;
  PrepareRangeChords(chords, settled, first, end, style);
  AssignVoicesPerBar(settled, first, end, chords, style, true);
  MergeSplitChords(chords);
}
