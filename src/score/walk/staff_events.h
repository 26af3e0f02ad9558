// The timed events of whole staves, as a walker places them: for readable dumps (tests and
// tools) and for the score summary of a headless run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "score/theory/beat_counter.h"
#include "score/walk/bar_index.h"
#include "score/walk/score_walker.h"

struct StaffEvent {
  int bar = 1;          // bar number, from 1
  CBeatCounter at;      // start inside the bar
  CBeatCounter start;   // start from the staff's start
  CBeatCounter length;  // the time it takes (tuplets applied; 0 for grace chords)
  int voice = 0;
  bool rest = false;
  bool padding = false;  // a rest the bar padder added
  bool grace = false;
  int heads = 0;
};

// Walks a whole staff (through system ends and page starts) and records every chord and rest.
class CGPReaderEventList : public CGPReader {
 public:
  // Reset with the staff's signatures from `index`, then reads the whole staff.
  void Run(const CBarIndex& index, int staff);
  const std::vector<StaffEvent>& Events() const { return events_; }
  // Bars closed by the walk.
  int Bars() const { return Beat().barNumber - 1; }
  // The staff's length: the start of the bar after the last one closed.
  CBeatCounter Length() const { return Beat().barStart; }

  void OnSystemEnd() override {}
  void OnPageStart() override {}
  void AdvanceByChord(const ChordRecord& chord) override;
  void AdvanceByRest(const RestRecord& rest) override;

 private:
  void Record(int voice, const CBeatCounter& duration, StaffEvent event);
  std::vector<StaffEvent> events_;
};

// "3/8", "0", "2" for a whole-number value.
std::string FormatBeat(const CBeatCounter& value);
// One line per event: "bar 2 at 1/4 voice 0 chord 1/8 heads 2" ("rest", "padding rest",
// "grace chord").
std::string DumpStaffEvents(const std::vector<StaffEvent>& events);

struct StaffWalkSummary {
  int bars = 0;
  int notes = 0;  // note heads, grace notes included
  CBeatCounter length;
};

struct ScoreWalkSummary {
  bool walked = false;  // false when a walk failed; `failure` says why
  std::string failure;
  std::vector<StaffWalkSummary> staves;  // staff 1 first
  CBeatCounter length;                   // the longest staff
};

// Indexes the score document's bars and walks every staff.
ScoreWalkSummary WalkScoreDocument();
// "walk: staff 1 4 bars 14 notes, staff 2 ...; 16 quarters" (or "walk failed: ...").
std::string FormatScoreWalkSummary(const ScoreWalkSummary& summary);
