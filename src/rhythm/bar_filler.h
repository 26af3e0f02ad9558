// Bar filling: turns the notes of the current track that touch one bar into the bar's notation
// elements, voice by voice: the notes' parts inside the bar with ties across bar lines, the
// rests between them, triplet and duplet groups where the rhythm analysis marked notes (bit
// 0x10 of the tuplet flag byte), and beams between short values. Notes are read, never moved.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "rhythm/bar_content.h"
#include "rhythm/builder_bar.h"
#include "rhythm/time_signature.h"

class CBarFiller {
 public:
  // `unitsPerWhole` from the metre template. A metre without a valid denominator or a bar
  // without duration gives 0 units per bar, and the filler then makes no elements.
  CBarFiller(const CTimeSignature& metre, const BarTimes& times, int32_t unitsPerWhole);
  ~CBarFiller();
  CBarFiller(const CBarFiller&) = delete;
  CBarFiller& operator=(const CBarFiller&) = delete;

  // Last note index seen and whether it still sounds, per (staff, voice).
  using VoiceMap = std::map<std::pair<uint32_t, uint32_t>, std::pair<uint32_t, bool>>;

  // The walk over the current track's notes that fills `bar` (Algorithms of bar filling).
  void Fill(CBuilderBar& bar);

  void HandleEdge(uint32_t note, bool isStart);
  std::unique_ptr<BarContent> MakeContent(uint32_t note, bool isStart);
  // The start (s) of the tuplet group of a note starting at `noteStart` in a voice whose last
  // content ends `voiceEndUnits` into the bar, groups spanning `beat` seconds.
  double GroupStart(double noteStart, double beat, int64_t voiceEndUnits) const;
  void ChangeContent(uint32_t note, bool isStart);
  void PlaceEdge(uint32_t note, bool isStart);
  void CloseBar(const VoiceMap& voices);
  void TakeElements(CBuilderBar& bar);

  double BarStart() const { return m_start; }
  double BarEnd() const { return m_end; }
  uint32_t UnitsPerBar() const { return m_unitsPerBar; }
  const BarTimes& Times() const { return m_times; }

 private:
  struct Voice {
    std::unique_ptr<BarContent> previous;
    std::unique_ptr<BarContent> current;
    std::unique_ptr<VoiceContent> voice;
  };
  Voice& VoiceOf(uint32_t note);
  void MoveItems(NotationElementList& list);

  CTimeSignature m_metre;
  BarTimes m_times;
  double m_start;
  double m_end;
  uint32_t m_unitsPerBar = 0;
  double m_secondsPerUnit = 0.0;
  Voice m_voices[2][4];
  std::vector<INotation*> m_completed;
};

// Whether two notes of a bar can be beamed one to the next: same staff and voice, X ending
// where Y starts, X's last and Y's first value both tuplet or both plain, both shorter than a
// quarter.
bool CanBeamNeighbours(const INote& x, const INote& y);
