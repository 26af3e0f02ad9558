// CBuilderBar: one bar's owned notation elements in order, with lookups of the first and last
// element of a staff and voice.
#include "rhythm/builder_bar.h"

#include <cstdio>

#include "rhythm/bar_grid_status.h"
#include "rhythm/current_track.h"
#include "rhythm/metre_template.h"

// Holds one bar's limits and its list of owned notation elements, and finds elements by staff and
// voice. An element stores only a note index, so each voice lookup goes through the current
// track's notes; the track and its note order must stay as they were when the elements were made.
// Forward searches give a voice's first element and backward ones its last, which relies on
// elements being appended in time order within a voice. On top of these lookups sit the joining of
// notes held across bars and the storing of the bar into the track.
BarTimes BarTimes::Of(uint32_t bar) {
  BarTimes times;
  times.start = BarStartTime(bar);
  times.end = BarEndTime(bar);
  times.bar = bar;
  return times;
}

bool ElementBelongsTo(const INotation& element, uint32_t staff, uint32_t voice) {
  uint32_t index = 0;
  element.GetNoteIndex(index);
  const TLNote* note = RhythmNote(index);
  // An index without a note record matches no voice, so such an element is passed over by every
  // lookup.
  return note != nullptr && note->staff == staff && note->voice == voice;
}

CBuilderBar::CBuilderBar(const BarTimes& times)
    : m_unitsPerBar(GetMetreTemplate()->UnitsPerBar()),
      m_barIndex(times.bar),
      m_startTime(times.start),
      m_endTime(times.end) {}

// The bar owns the element from here on; the caller must neither delete it nor append it again.
void CBuilderBar::Append(INotation* element) { m_elements.emplace_back(element); }

bool CBuilderBar::HasVoice(uint32_t staff, uint32_t voice) const {
  return FirstOfVoice(staff, voice) != nullptr;
}

bool CBuilderBar::HasNoteOfVoice(uint32_t staff, uint32_t voice) const {
  return FirstNoteOfVoice(staff, voice) != nullptr;
}

INotation* CBuilderBar::FirstOfVoice(uint32_t staff, uint32_t voice) const {
  for (const auto& element : m_elements) {
    if (ElementBelongsTo(*element, staff, voice)) return element.get();
  }
  return nullptr;
}

INotation* CBuilderBar::LastOfVoice(uint32_t staff, uint32_t voice) const {
  for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it) {
    if (ElementBelongsTo(**it, staff, voice)) return it->get();
  }
  return nullptr;
}

INote* CBuilderBar::FirstNoteOfVoice(uint32_t staff, uint32_t voice) const {
  for (const auto& element : m_elements) {
    if (element->IsNote() && ElementBelongsTo(*element, staff, voice)) {
      return static_cast<INote*>(element.get());
    }
  }
  return nullptr;
}

INote* CBuilderBar::LastNoteOfVoice(uint32_t staff, uint32_t voice) const {
  for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it) {
    if ((*it)->IsNote() && ElementBelongsTo(**it, staff, voice)) {
      return static_cast<INote*>(it->get());
    }
  }
  return nullptr;
}

bool CBuilderBar::StartsTiedFromPrevious(uint32_t staff, uint32_t voice) const {
  const INotation* first = FirstOfVoice(staff, voice);
  // The voice's very first element decides, so a voice opening with a rest is not tied even if a
  // note follows. `EndsTiedOnward` applies the same rule to the last element.
  return first != nullptr && first->IsNote() && first->IsTiedFromPrevious();
}

bool CBuilderBar::EndsTiedOnward(uint32_t staff, uint32_t voice) const {
  const INotation* last = LastOfVoice(staff, voice);
  return last != nullptr && last->IsNote() && last->IsTiedOnward();
}

uint32_t CBuilderBar::NoteIndexBound() const {
  // Starting from the largest value lets any real index replace it; rests count too, through the
  // note they are attached to.
  uint32_t lowest = 0xFFFFFFFFu;
  for (const auto& element : m_elements) {
    uint32_t index = 0;
    element->GetNoteIndex(index);
    if (index < lowest) lowest = index;
  }
  return lowest;
}

void CBuilderBar::AddBarRest(uint32_t note) {
  Append(new IRest(UnitSpan{0, m_unitsPerBar}, PackBarAndNote(m_barIndex, note), true,
                   static_cast<float>(m_endTime)));
}

void CBuilderBar::MergeContinuation(CBuilderBar& later, uint32_t staff, uint32_t voice) {
  INote* held = LastNoteOfVoice(staff, voice);
  INote* continuation = later.FirstNoteOfVoice(staff, voice);
  if (held == nullptr || continuation == nullptr) {
    return;
  }
  CMetreTemplate* metre = GetMetreTemplate();
  // Only the bars strictly between are added, before the continuation, so the values stay in time
  // order: from bar 3 to a `later` of bar 6, bars 4 and 5.
  for (uint32_t bar = m_barIndex + 1; bar < later.m_barIndex; ++bar) {
    held->AddFullBars(metre->FullBarNoteEntry(), bar, UnitSpan{0, m_unitsPerBar});
  }
  // `later` still owns its element afterwards; this method does not take it out of that bar.
  held->AppendContinuation(*continuation);
  held->SetClosed();
}

void CBuilderBar::RemoveFirstOfVoice(uint32_t staff, uint32_t voice) {
  for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
    if (ElementBelongsTo(**it, staff, voice)) {
      // Erasing destroys the element, so pointers to it from the lookups become invalid. The loop
      // must end here, as its iterator does too.
      m_elements.erase(it);
      return;
    }
  }
}

uint32_t CBuilderBar::StoreIntoTrack(uint64_t barRange) {
  // Each store starts complete: a bar retried from the pending list must be able to leave it
  // once its elements store (the rebuild cleared the bar's entries in the notes before).
  m_complete = 1;
  for (const auto& element : m_elements) {
    if (!element->StoreIntoTrack(barRange)) {
      // The loop goes on after a failure, so the remaining elements are still stored.
      m_complete = 0;
    }
  }
  return m_complete;
}

std::string CBuilderBar::Dump() const {
  std::string text;
  char buffer[64];
  for (const auto& element : m_elements) {
    uint32_t index = 0;
    element->GetNoteIndex(index);
    const TLNote* note = RhythmNote(index);
    std::snprintf(buffer, sizeof buffer, "%u/%u n%u %s: ", note != nullptr ? note->staff : 0u,
                  note != nullptr ? note->voice : 0u, index, element->IsNote() ? "note" : "rest");
    text += buffer;
    text += element->Dump();
    text += "\n";
  }
  return text;
}
