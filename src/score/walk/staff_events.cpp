// The event-list walker that records a staff's timed chords and rests, its text dump, and the
// walk summary of the whole score document.
#include "score/walk/staff_events.h"

#include "score/score_document.h"
#include "score/walk/niff_writer_error.h"

// Walks each staff with a fresh walker that turns every chord and rest into a timed event, then
// adds the events up or prints them as text. One bar index is built first and shared by all the
// staff walks. A walk clears the event list and places itself at the staff's start before it reads
// any items. Times are exact fractions of a whole note, and bar count and length are read from the
// beat state the walk leaves behind.
void CGPReaderEventList::Run(const CBarIndex& index, int staff) {
  events_.clear();
  StartAtStaff(index, staff);
  ReadItems();
}

void CGPReaderEventList::Record(int voice, const CBeatCounter& duration, StaffEvent event) {
  event.bar = Beat().barNumber;
  event.voice = voice;
  event.at = Beat().voices[voice].time;
  event.start = Beat().barStart + event.at;
  // A tuplet factor of 2/3 turns a written 1/8 into 1/12.
  event.length = duration * TupletFactor(voice);
  events_.push_back(event);
}

void CGPReaderEventList::AdvanceByChord(const ChordRecord& chord) {
  StaffEvent event;
  event.grace = chord.header.grace;
  event.heads = chord.header.headCount;
  Record(chord.header.voice, chord.header.duration, event);
  // The base call comes last because Record takes the event's start from the beat state, which
  // must still stand at this chord.
  CGPReader::AdvanceByChord(chord);
}

void CGPReaderEventList::AdvanceByRest(const RestRecord& rest) {
  StaffEvent event;
  event.rest = true;
  event.padding = rest.padding;
  Record(rest.voice, rest.duration, event);
  CGPReader::AdvanceByRest(rest);
}

std::string FormatBeat(const CBeatCounter& value) {
  if (!value.IsNonZero()) return "0";
  if (value.Denominator() == 1) return std::to_string(value.Numerator());
  return std::to_string(value.Numerator()) + "/" + std::to_string(value.Denominator());
}

std::string DumpStaffEvents(const std::vector<StaffEvent>& events) {
  std::string out;
  for (const StaffEvent& e : events) {
    const char* what = e.rest ? (e.padding ? "padding rest" : "rest") : (e.grace ? "grace chord" : "chord");
    out += "bar " + std::to_string(e.bar) + " at " + FormatBeat(e.at) + " voice " + std::to_string(e.voice) +
           " " + what + " " + FormatBeat(e.length);
    if (!e.rest) out += " heads " + std::to_string(e.heads);
    out += "\n";
  }
  return out;
}

ScoreWalkSummary WalkScoreDocument() {
  ScoreWalkSummary summary;
  try {
    CBarIndex index;
    index.Build();
    // Staves count from 1 and the bound is exclusive, so a g_StaffCount of 3 walks staves 1 and 2.
    for (int staff = 1; staff < g_StaffCount; ++staff) {
      CGPReaderEventList walker;
      walker.Run(index, staff);
      StaffWalkSummary s;
      s.bars = walker.Bars();
      s.length = walker.Length();
      // Rests keep the default of 0 heads and add nothing.
      for (const StaffEvent& e : walker.Events()) s.notes += e.heads;
      summary.length.RaiseTo(s.length);
      summary.staves.push_back(s);
    }
    summary.walked = true;
  } catch (const CNiffWriterError& error) {
    // Drops the staves gathered before the error, so a failed walk reports no partial totals.
    summary = ScoreWalkSummary();
    summary.failure = "error " + std::to_string(error.code) + "/" + std::to_string(error.subCode);
  }
  return summary;
}

std::string FormatScoreWalkSummary(const ScoreWalkSummary& summary) {
  if (!summary.walked) return "walk failed: " + summary.failure;
  const auto counted = [](int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
  };
  std::string line = "walk:";
  for (size_t i = 0; i < summary.staves.size(); ++i) {
    const StaffWalkSummary& s = summary.staves[i];
    line += (i == 0 ? " staff " : ", staff ") + std::to_string(i + 1) + " " + counted(s.bars, "bar", "bars") +
            " " + counted(s.notes, "note", "notes");
  }
  // Lengths are in whole notes: four bars of 4/4 give 4, printed as 16 quarters.
  const CBeatCounter quarters = summary.length * CBeatCounter(4, 1);
  return line + "; " + FormatBeat(quarters) + (quarters == CBeatCounter(1, 1) ? " quarter" : " quarters");
}
