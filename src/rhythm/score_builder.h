// The score builder: the rhythmic notation of the current track held bar by bar while it is
// made. `Reset` rebuilds every bar from the notation stored in the notes, `FillBar` refills one
// bar from the notes, and `RebuildPending` writes finished bars back into the notes. It joins
// notes held across bar lines into one tied element and gives voices that are silent for a
// whole bar a bar rest. One shared instance (`GetScoreBuilder`, rhythm_globals.h), used under
// the caller's track lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rhythm/bar_content.h"
#include "rhythm/builder_bar.h"
#include "rhythm/metre_tree.h"
#include "rhythm/time_signature.h"

class CScoreBuilder {
 public:
  CScoreBuilder() = default;
  CScoreBuilder(const CScoreBuilder&) = delete;
  CScoreBuilder& operator=(const CScoreBuilder&) = delete;

  // Rebuilds every bar of the current track's grid from stored notation; the number of bars.
  uint32_t Reset();
  // Refills bar b from the notes. 0 when done; -1 (nothing changed, diagnostic
  // "RH_unsupportedmetre") for a metre the template cannot spell.
  int32_t FillBar(uint32_t bar, const CTimeSignature& metre, CMetreTree& tree);
  // Makes `bar` bar n of the builder (replacing the bar there), adding bar rests and joining
  // held notes. The builder takes ownership.
  void AddBar(CBuilderBar* bar, uint32_t n);
  // Stores bars f (low 32 bits) to h (high 32 bits) into the notes after clearing them there;
  // bars that fail stay pending. Returns 0; -1 when the current track's metre is unsupported
  // (then the notation fields are left unchanged).
  int32_t RebuildPending(uint64_t range, bool toEnd);

  uint32_t BarCount() const { return static_cast<uint32_t>(m_bars.size()); }
  CBuilderBar* Bar(uint32_t b) const { return b < m_bars.size() ? m_bars[b].get() : nullptr; }
  // The highest bar below n with an element of (staff, voice); -1 when none.
  int32_t PreviousBarWithVoice(uint32_t n, uint32_t staff, uint32_t voice) const;
  // The lowest note index of the bar's elements; 0 for an empty or missing bar.
  uint32_t FirstNoteOfBar(uint32_t bar) const;
  const std::vector<uint32_t>& PendingBars() const { return m_pending; }
  uint32_t FirstNote() const { return m_firstNote; }
  uint32_t LastNote() const { return m_lastNote; }

  // Removes from notes firstNote..lastNote the entries of bars first..last (with `toEnd`, of
  // every bar from `first` on), cutting bar rests that reach into them; a part of a bar rest
  // before and one after the rebuilt bars both stay.
  void ClearRebuiltBars(uint32_t first, uint32_t last, uint32_t firstNote, uint32_t lastNote, bool toEnd);
  // Merges adjacent bar rests of the notes of the last rebuild.
  void MergeBarRests();

 private:
  // What `AddBar` looks up for each (staff, voice), kept while `Reset` adds the bars in order, so
  // that a rebuild takes time in proportion to the notes and bars rather than their product.
  struct VoiceLookup;
  void AddBar(CBuilderBar* bar, uint32_t n, VoiceLookup* lookup);

  std::vector<std::unique_ptr<CBuilderBar>> m_bars;
  std::vector<uint32_t> m_pending;
  uint32_t m_firstNote = 0;
  uint32_t m_lastNote = 0;
};

CScoreBuilder* GetScoreBuilder();
// Frees the bar-grid status, the metre template and the builder with its bars.
void FreeScoreBuilder();
// Bar b of the shared builder; null when out of range.
CBuilderBar* GetBuilderBar(uint32_t bar);
// `GetScoreBuilder()->Reset()`, for the track store's callers.
void TLResetScoreBuilder();

// References to every stored rest and note entry of bar b, note by note (notes that pass the
// level filter), rests first.
void CollectBarItems(uint32_t bar, std::vector<NotationPartRef>& items);
// Whether bar b is settled: every counted voice of every staff ends the bar on a note.
bool IsBarSettled(uint32_t bar, const uint32_t voicesPerStaff[2]);
// Moves the bar index forward to the next settled bar (the last bar at the latest).
void ExtendToSettledBar(uint32_t& bar);
