// One bar of the score builder: the notation elements of the bar for every staff and voice of
// the current track, in the order they were completed or added, with the bar's limits. The bar
// owns its elements.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "rhythm/notation_elements.h"

class CBarFiller;

// The limits of one bar of the current track.
struct BarTimes {
  double start = 0.0;  // `BarStartTime`
  double end = 0.0;    // `BarEndTime`
  uint32_t bar = 0;

  double Duration() const { return end - start; }
  static BarTimes Of(uint32_t bar);
};

class CBuilderBar {
 public:
  // An empty bar (elements are added from stored notation by the caller).
  explicit CBuilderBar(const BarTimes& times);
  // A bar filled from the current track's notes by the filler (bar_filler.cpp).
  CBuilderBar(CBarFiller& filler, uint32_t barIndex);
  CBuilderBar(const CBuilderBar&) = delete;
  CBuilderBar& operator=(const CBuilderBar&) = delete;

  void Append(INotation* element);
  bool HasVoice(uint32_t staff, uint32_t voice) const;
  bool HasNoteOfVoice(uint32_t staff, uint32_t voice) const;
  INotation* FirstOfVoice(uint32_t staff, uint32_t voice) const;
  INotation* LastOfVoice(uint32_t staff, uint32_t voice) const;
  INote* FirstNoteOfVoice(uint32_t staff, uint32_t voice) const;
  INote* LastNoteOfVoice(uint32_t staff, uint32_t voice) const;
  bool StartsTiedFromPrevious(uint32_t staff, uint32_t voice) const;
  bool EndsTiedOnward(uint32_t staff, uint32_t voice) const;
  // The lowest note index of the elements; 0xFFFFFFFF for an empty bar.
  uint32_t NoteIndexBound() const;
  // Appends a whole-bar rest before note `note`.
  void AddBarRest(uint32_t note);
  // Joins the last note of (staff, voice) here with its continuation, the first note of that
  // voice in `later`, adding full-bar values for the bars in between; the note is then closed.
  void MergeContinuation(CBuilderBar& later, uint32_t staff, uint32_t voice);
  void RemoveFirstOfVoice(uint32_t staff, uint32_t voice);
  // Stores every element; the bar is complete unless an element fails. Returns the flag.
  uint32_t StoreIntoTrack(uint64_t barRange);

  uint32_t BarIndex() const { return m_barIndex; }
  uint32_t UnitsPerBar() const { return m_unitsPerBar; }
  uint32_t IsComplete() const { return m_complete; }
  double StartTime() const { return m_startTime; }
  double EndTime() const { return m_endTime; }
  const std::list<std::unique_ptr<INotation>>& Elements() const { return m_elements; }
  // The bar's elements as text, one per line (staff, voice, then `Dump`), for diagnostics.
  std::string Dump() const;

 private:
  friend class CBarFiller;

  std::list<std::unique_ptr<INotation>> m_elements;
  uint32_t m_complete = 1;
  uint32_t m_unitsPerBar = 0;
  uint32_t m_barIndex = 0;
  double m_startTime = 0.0;
  double m_endTime = 0.0;
};

// Whether the element's note (below the note count) has this staff and voice.
bool ElementBelongsTo(const INotation& element, uint32_t staff, uint32_t voice);
