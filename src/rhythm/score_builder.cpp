// CScoreBuilder: rebuilding bars from stored notation, refilling bars from notes, tying
// elements across bar lines and writing finished bars back.
#include "rhythm/score_builder.h"

#include <algorithm>

#include "rhythm/bar_filler.h"
#include "rhythm/bar_grid_status.h"
#include "rhythm/current_track.h"
#include "rhythm/metre_template.h"
#include "rhythm/notation_part_copy.h"
#include "rhythm/rhythm_globals.h"
#include "song/note_helpers.h"
#include "song/song_globals.h"

namespace {

// Without a current track the count is 0, which sends callers down the same path as an empty grid.
uint32_t GridBarCount() {
  const TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr) return 0;
  return std::min(track->barCount, kTLMaxBars);
}

// The current track's metre; a negative current-track index reads track 0.
CTimeSignature CurrentMetre() {
  const int32_t index = g_TLCurrentTrack < 0 ? 0 : g_TLCurrentTrack;
  const TLTrack* track = RhythmTrack(index);
  if (track == nullptr) return CTimeSignature(0, 0);
  return CTimeSignature(track->timeSigNumerator, track->timeSigDenominator);
}

// Ownership goes with the copy: an entry put here must not be released too, while entries left out
// are released by the caller.
void AppendKept(std::vector<TLNotationPart>& kept, const TLNotationPart& entry) { kept.push_back(entry); }

}  // namespace

// ---- Shared instance ------------------------------------------------------------------------

CScoreBuilder* GetScoreBuilder() {
  if (g_RhythmScoreBuilder == nullptr) {
    g_RhythmScoreBuilder = new CScoreBuilder();
  }
  return g_RhythmScoreBuilder;
}

// The bar-grid status and the metre template go down together with the builder, so pointers to any
// of the three must be fetched again through their Get functions afterwards.
void FreeScoreBuilder() {
  FreeBarGridStatus();
  FreeMetreTemplate();
  delete g_RhythmScoreBuilder;
  g_RhythmScoreBuilder = nullptr;
}

// The builder keeps ownership. The pointer ends when Reset runs or when AddBar replaces that bar.
CBuilderBar* GetBuilderBar(uint32_t bar) { return GetScoreBuilder()->Bar(bar); }

void TLResetScoreBuilder() { GetScoreBuilder()->Reset(); }

// ---- Rebuild services -----------------------------------------------------------------------

void CollectBarItems(uint32_t bar, std::vector<NotationPartRef>& items) {
  // Appends to the list without clearing it, in note order and with a note's rests ahead of its
  // notation parts. Reset gathers in the same order, so a change here has to be made there too. A
  // bar rest is found only under its starting bar: one of three bars stored at bar 4 is not listed
  // for bar 5.
  const uint32_t count = RhythmNoteCount();
  for (uint32_t n = 0; n < count; ++n) {
    const TLNote* note = RhythmNote(n);
    if (!NotePassesLevelFilter(note, -1, -1.0f)) continue;
    // A rest count of -1 makes the loop run zero times, and the upper limit keeps the index inside
    // the fixed array.
    const int32_t rests = std::min<int32_t>(note->restCount, kTLMaxRestParts);
    for (int32_t i = 0; i < rests; ++i) {
      if (note->rests[i].bar == bar) items.push_back(MakeRestPartRef(n, static_cast<uint32_t>(i)));
    }
    const int32_t parts = std::min<int32_t>(note->notationCount, kTLMaxNotationParts);
    for (int32_t i = 0; i < parts; ++i) {
      if (note->notation[i].bar == bar) items.push_back(MakeNotePartRef(n, static_cast<uint32_t>(i)));
    }
  }
}

// A bar counts as settled when each voice in use ends in a note; a voice that is missing or ends
// in a rest leaves it open. A bar beyond the grid is not settled.
bool IsBarSettled(uint32_t bar, const uint32_t voicesPerStaff[2]) {
  const uint32_t barCount = GridBarCount();
  // The last grid bar is settled whatever it contains, because no bar follows to look into.
  // ExtendToSettledBar relies on this to stop.
  if (barCount > 0 && bar == barCount - 1) return true;
  const bool provisional = bar < barCount;
  const CBuilderBar* builderBar = GetScoreBuilder()->Bar(bar);
  const uint32_t staves = RhythmStaffCount();
  for (uint32_t s = 0; s < staves; ++s) {
    for (uint32_t v = 0; v < voicesPerStaff[s] && v < 4; ++v) {
      if (builderBar == nullptr || !provisional) return false;
      const INotation* last = builderBar->LastOfVoice(s, v);
      if (last == nullptr || !last->IsNote()) return false;
    }
  }
  return provisional;
}

void ExtendToSettledBar(uint32_t& bar) {
  uint32_t voices[2] = {0, 0};
  const uint32_t count = RhythmNoteCount();
  for (uint32_t n = 0; n < count; ++n) {
    const TLNote* note = RhythmNote(n);
    if (note->voice <= 3 && note->staff <= 1) {
      // Holds the highest voice index plus one, not the number of voices in use. Notes in voices 0
      // and 2 give 3, so voice 1 is checked as well.
      voices[note->staff] = std::max<uint32_t>(voices[note->staff], note->voice + 1u);
    }
  }
  const uint32_t barCount = GridBarCount();
  // A bar outside the grid is returned unchanged.
  if (bar >= barCount) return;
  while (!IsBarSettled(bar, voices) && bar + 1 < barCount) ++bar;
}

// ---- The builder ----------------------------------------------------------------------------

struct CScoreBuilder::VoiceLookup {
  static constexpr uint32_t kVoices = 4;
  // Per staff and voice: the indexes of the notes that can carry a bar rest (rest count not -1),
  // ascending, and the last bar added so far that holds an element of the voice (-1: none).
  std::vector<std::vector<uint32_t>> restNotes;
  std::vector<int32_t> lastBarWithVoice;

  // Prepares what AddBar would otherwise search for again in each bar: the notes able to carry a
  // bar rest, and the last bar holding each voice. It must run before the first AddBar of a Reset,
  // and the notes must not change until the last.
  void Gather() {
    const uint32_t staves = RhythmStaffCount();
    restNotes.assign(static_cast<size_t>(staves) * kVoices, {});
    lastBarWithVoice.assign(static_cast<size_t>(staves) * kVoices, -1);
    const uint32_t count = RhythmNoteCount();
    for (uint32_t i = 0; i < count; ++i) {
      const TLNote* note = RhythmNote(i);
      // Notes with a staff or voice outside the table are left out, since Slot does no range check
      // of its own.
      if (note->staff < staves && note->voice < kVoices && note->restCount != -1) {
        restNotes[Slot(note->staff, note->voice)].push_back(i);
      }
    }
  }
  // Staff and voice map to one row-wise index: staff 1, voice 2 gives 1 * 4 + 2 = 6.
  static size_t Slot(uint32_t staff, uint32_t voice) { return static_cast<size_t>(staff) * kVoices + voice; }
  // The first note of (staff, voice) from index `from` that can carry a bar rest; `count` when none.
  uint32_t RestNoteFrom(uint32_t staff, uint32_t voice, uint32_t from, uint32_t count) const {
    const std::vector<uint32_t>& notes = restNotes[Slot(staff, voice)];
    // Binary search works because Gather adds the indexes in ascending order. With notes 2, 7 and
    // 9, a start of 3 finds 7, and a start of 10 finds none and returns count.
    const auto at = std::lower_bound(notes.begin(), notes.end(), from);
    return at == notes.end() ? count : *at;
  }
};

// Rebuilds the builder from the notation stored in the notes, without running the bar filler. Bars
// waiting for another store attempt are forgotten, and the result is the new number of bars.
uint32_t CScoreBuilder::Reset() {
  m_bars.clear();
  m_pending.clear();
  const uint32_t barCount = GridBarCount();
  // One pass over the notes gathers each bar's stored entries in the order CollectBarItems
  // gives them.
  std::vector<std::vector<NotationPartRef>> perBar(barCount);
  const uint32_t count = RhythmNoteCount();
  for (uint32_t n = 0; n < count && barCount > 0; ++n) {
    const TLNote* note = RhythmNote(n);
    if (!NotePassesLevelFilter(note, -1, -1.0f)) continue;
    const int32_t rests = std::min<int32_t>(note->restCount, kTLMaxRestParts);
    for (int32_t i = 0; i < rests; ++i) {
      // Entries that point past the grid are skipped, which also keeps the index into perBar
      // valid.
      if (note->rests[i].bar < barCount) {
        perBar[note->rests[i].bar].push_back(MakeRestPartRef(n, static_cast<uint32_t>(i)));
      }
    }
    const int32_t parts = std::min<int32_t>(note->notationCount, kTLMaxNotationParts);
    for (int32_t i = 0; i < parts; ++i) {
      if (note->notation[i].bar < barCount) {
        perBar[note->notation[i].bar].push_back(MakeNotePartRef(n, static_cast<uint32_t>(i)));
      }
    }
  }
  VoiceLookup lookup;
  lookup.Gather();
  for (uint32_t b = 0; b < barCount; ++b) {
    auto* bar = new CBuilderBar(BarTimes::Of(b));
    for (const NotationPartRef& ref : perBar[b]) {
      if (ref.isNote != 0) {
        bar->Append(new INote(ref));
      } else {
        bar->Append(new IRest(ref));
      }
    }
    // Bars are added in ascending order, as the lookup requires: a bar's rests and ties depend on
    // the bars already stored before it.
    AddBar(bar, b, &lookup);
  }
  return BarCount();
}

int32_t CScoreBuilder::FillBar(uint32_t bar, const CTimeSignature& metre, CMetreTree& tree) {
  CMetreTemplate* metreTemplate = GetMetreTemplate();
  // When the template cannot be raised to the tree's depth the result is -1 and the builder's
  // existing bar n stays as it was.
  if (!metreTemplate->RaiseDepth(metre, tree.Depth())) {
    return -1;
  }
  // UnitsPerWhole is read after RaiseDepth, so the filler counts in the units of the template as
  // raised.
  CBarFiller filler(metre, BarTimes::Of(bar), static_cast<int32_t>(metreTemplate->UnitsPerWhole()));
  AddBar(new CBuilderBar(filler, bar), bar);
  return 0;
}

// Searches backwards from the bar before n, and n itself is not looked at. The start is limited to
// the bars present, and -1 means that no earlier bar has the voice.
int32_t CScoreBuilder::PreviousBarWithVoice(uint32_t n, uint32_t staff, uint32_t voice) const {
  const uint32_t limit = std::min<uint32_t>(n, BarCount());
  for (uint32_t b = limit; b-- > 0;) {
    if (m_bars[b]->HasVoice(staff, voice)) return static_cast<int32_t>(b);
  }
  return -1;
}

uint32_t CScoreBuilder::FirstNoteOfBar(uint32_t bar) const {
  const CBuilderBar* builderBar = Bar(bar);
  // A missing or empty bar gives note 0, so RebuildPending then clears from the first note rather
  // than from too late a one.
  if (builderBar == nullptr || builderBar->Elements().empty()) return 0;
  return builderBar->NoteIndexBound();
}

void CScoreBuilder::AddBar(CBuilderBar* bar, uint32_t n) { AddBar(bar, n, nullptr); }

void CScoreBuilder::AddBar(CBuilderBar* bar, uint32_t n, VoiceLookup* lookup) {
  // Takes ownership at once, so the bar is freed on whatever path does not store it.
  std::unique_ptr<CBuilderBar> owned(bar);
  const uint32_t staves = RhythmStaffCount();
  const uint32_t count = RhythmNoteCount();
  // With the lookup the bars come in order from 0, so the last bar with a voice is below n.
  const auto previousBarWithVoice = [&](uint32_t s, uint32_t v) {
    return lookup != nullptr ? lookup->lastBarWithVoice[VoiceLookup::Slot(s, v)]
                             : PreviousBarWithVoice(n, s, v);
  };
  for (uint32_t s = 0; s < staves; ++s) {
    for (uint32_t v = 0; v < 4; ++v) {
      // A voice with no element in this bar gets a bar rest, which has to hang on a note of that
      // same staff and voice.
      if (!owned->HasVoice(s, v)) {
        const int32_t p = previousBarWithVoice(s, v);
        uint32_t from = 0;
        if (p >= 0) {
          const CBuilderBar& previous = *m_bars[static_cast<uint32_t>(p)];
          const INote* held = previous.LastNoteOfVoice(s, v);
          if (previous.EndsTiedOnward(s, v) && held != nullptr && !held->IsClosed()) {
            continue;  // a held note passes through this bar
          }
          const INotation* last = previous.LastOfVoice(s, v);
          uint32_t index = 0;
          last->GetNoteIndex(index);
          // After a note the search starts at the following index; after a rest it starts at the
          // rest's own note. If the voice last had note 7, it starts at 8; if it last had a rest
          // carried by note 8, it starts at 8 again, so successive empty bars hang their rests on
          // the same note.
          from = index + (last->IsNote() ? 1 : 0);
        }
        if (lookup != nullptr) {
          const uint32_t i = lookup->RestNoteFrom(s, v, from, count);
          // With no suitable note left, the voice stays empty in this bar.
          if (i < count) owned->AddBarRest(i);
          continue;
        }
        // Linear form of the lookup's search, used when single bars are refilled; both pick the
        // first matching note at or after from.
        for (uint32_t i = from; i < count; ++i) {
          const TLNote* note = RhythmNote(i);
          if (note->staff == s && note->voice == v && note->restCount != -1) {
            owned->AddBarRest(i);
            break;
          }
        }
      } else if (owned->StartsTiedFromPrevious(s, v)) {
        const int32_t p = previousBarWithVoice(s, v);
        // With no earlier bar holding the voice there is nothing to join, and the tied element
        // stays in this bar.
        if (p < 0) continue;
        CBuilderBar& previous = *m_bars[static_cast<uint32_t>(p)];
        const INote* held = previous.LastNoteOfVoice(s, v);
        if (held != nullptr && !held->IsClosed()) {
          // The continuation goes into the earlier bar first and is removed here afterwards; the
          // other order would take away the element being merged. Adding a bar can therefore
          // change a bar already stored.
          previous.MergeContinuation(*owned, s, v);
          owned->RemoveFirstOfVoice(s, v);
        }
      }
    }
  }
  // Recorded only after rests were added and continuations removed, so that the lookup agrees with
  // what PreviousBarWithVoice would find in the finished bar.
  if (lookup != nullptr) {
    for (uint32_t s = 0; s < staves; ++s) {
      for (uint32_t v = 0; v < VoiceLookup::kVoices; ++v) {
        if (owned->HasVoice(s, v))
          lookup->lastBarWithVoice[VoiceLookup::Slot(s, v)] = static_cast<int32_t>(n);
      }
    }
  }
  if (n < m_bars.size()) {
    // Replacing an entry frees the old bar, so pointers to it end here.
    m_bars[n] = std::move(owned);
    return;
  }
  // Bars come in order; should one be skipped, the gap gets empty bars so that entry b stays
  // bar b.
  while (m_bars.size() < n) {
    // With 3 bars present and n = 5, empty bars 3 and 4 are made first and the new bar becomes
    // entry 5.
    m_bars.push_back(std::make_unique<CBuilderBar>(BarTimes::Of(static_cast<uint32_t>(m_bars.size()))));
  }
  m_bars.push_back(std::move(owned));
}

// Removes the stored entries of the rebuilt bars from notes firstNote to lastNote, so that storing
// does not leave old and new entries side by side. Entries of other grid bars survive, and bar
// rests reaching across an edge of the range are split.
void CScoreBuilder::ClearRebuiltBars(uint32_t first, uint32_t last, uint32_t firstNote, uint32_t lastNote,
                                     bool toEnd) {
  const uint32_t count = RhythmNoteCount();
  if (count == 0) return;
  const uint32_t barCount = GridBarCount();
  const uint32_t lastGridBar = barCount > 0 ? barCount - 1 : 0;
  // For bars 4 to 6, bars 3 and 7 are outside and keep their entries. With toEnd only bar 3 is,
  // because everything from the first bar on is rebuilt.
  const auto outside = [&](uint32_t bar) { return bar < first || (!toEnd && bar > last); };
  for (uint32_t n = firstNote; n <= lastNote && n < count; ++n) {
    TLNote* note = RhythmNote(n);
    // Note entries.
    if (note->notationCount >= 1) {
      std::vector<TLNotationPart> kept;
      const int32_t parts = std::min<int32_t>(note->notationCount, kTLMaxNotationParts);
      for (int32_t i = 0; i < parts; ++i) {
        TLNotationPart& entry = note->notation[i];
        // An entry past the end of the grid is released even when it lies outside the range, since
        // its bar no longer exists.
        if (entry.bar <= lastGridBar && outside(entry.bar)) {
          AppendKept(kept, entry);
        } else {
          NotationPartRelease(entry);
        }
      }
      // Survivors move to the front in their old order. There are at most as many as before, so
      // they fit the array.
      for (size_t i = 0; i < kept.size(); ++i) note->notation[i] = kept[i];
      note->notationCount = static_cast<int32_t>(kept.size());
    } else {
      note->notationCount = 0;
    }
    // Rest entries.
    if (note->restCount == -1) continue;
    std::vector<TLNotationPart> kept;
    const int32_t rests = std::min<int32_t>(std::max(note->restCount, 0), kTLMaxRestParts);
    for (int32_t i = 0; i < rests; ++i) {
      TLNotationPart& entry = note->rests[i];
      const uint32_t bars = entry.beamOrBarCount;
      // A bar count of 0 means a rest inside a single bar, which is kept or dropped whole like a
      // note entry. Other values give the number of bars that a bar rest spans.
      if (bars == 0) {
        if (entry.bar <= lastGridBar && outside(entry.bar)) {
          AppendKept(kept, entry);
        } else {
          NotationPartRelease(entry);
        }
        continue;
      }
      // The bars of a rest before and after the range survive as separate entries. A rest at bar 2
      // over 6 bars, with bars 4 to 5 rebuilt and a grid that reaches bar 7, leaves bar 2 with
      // count 2 and bar 6 with count 2.
      const uint32_t b = entry.bar;
      bool ownerUsed = false;
      if (b < first) {
        TLNotationPart before = entry;
        before.beamOrBarCount = std::min(first - b, bars);
        AppendKept(kept, before);
        ownerUsed = true;
      }
      if (!toEnd && b <= lastGridBar) {
        // The end is exclusive and cut to the grid, so a rest that ran past a shortened grid loses
        // the surplus bars.
        const uint32_t e = std::min(b + bars, lastGridBar + 1);
        const uint32_t from = std::max(b, last + 1);
        if (e > last + 1) {
          TLNotationPart after;
          if (ownerUsed) {
            // The front part has already taken over the original entry, so the back part needs a
            // clone of its own; otherwise both would own the same data.
            NotationPartClone(after, entry);
          } else {
            after = entry;
            ownerUsed = true;
          }
          after.bar = from;
          after.beamOrBarCount = e - from;
          AppendKept(kept, after);
        }
      }
      // Neither part was kept, so the original entry still has to be released.
      if (!ownerUsed) NotationPartRelease(entry);
    }
    // Splitting can turn one entry into two, so the list may outgrow the array. The diagnostic
    // names the note and the number of entries dropped, and these are released before the list is
    // cut.
    if (kept.size() > static_cast<size_t>(kTLMaxRestParts)) {
      RhythmReportDiagnostic("RH_restoverflow",
                             {static_cast<int64_t>(n), static_cast<int64_t>(kept.size() - kTLMaxRestParts)});
      for (size_t i = kTLMaxRestParts; i < kept.size(); ++i) NotationPartRelease(kept[i]);
      kept.resize(kTLMaxRestParts);
    }
    for (size_t i = 0; i < kept.size(); ++i) note->rests[i] = kept[i];
    note->restCount = static_cast<int32_t>(kept.size());
  }
}

// Adds up bar rests that stand next to each other in a note's list. Counts 2, 1, 3 become 3, 3 and
// then 6, because the index stays put after a merge. A rest with count 0 between two bar rests
// keeps them apart.
void CScoreBuilder::MergeBarRests() {
  const uint32_t count = RhythmNoteCount();
  for (uint32_t n = m_firstNote; n <= m_lastNote && n < count; ++n) {
    TLNote* note = RhythmNote(n);
    if (!NotePassesLevelFilter(note, -1, -1.0f) || note->restCount < 2) continue;
    note->restCount = std::min<int32_t>(note->restCount, kTLMaxRestParts);
    int32_t i = 0;
    while (i + 1 < std::min<int32_t>(note->restCount, kTLMaxRestParts)) {
      TLNotationPart& earlier = note->rests[i];
      TLNotationPart& later = note->rests[i + 1];
      if (earlier.beamOrBarCount != 0 && later.beamOrBarCount != 0) {
        earlier.beamOrBarCount += later.beamOrBarCount;
        NotationPartRelease(later);
        // Closes the gap left by the released entry; the count drops only afterwards, since the
        // loop needs the old one.
        for (int32_t j = i + 1; j + 1 < note->restCount; ++j) note->rests[j] = note->rests[j + 1];
        --note->restCount;
      } else {
        ++i;
      }
    }
  }
}

// Writes the bars of the range back into the notes: fix the range, fill ahead to a settled bar,
// clear the old entries, store the new ones, and merge bar rests last. Returns -1 only for an
// unsupported metre, and a bar that fails to store stays pending for the next call.
int32_t CScoreBuilder::RebuildPending(uint64_t range, bool toEnd) {
  uint32_t first = static_cast<uint32_t>(range & 0xFFFFFFFFu);
  uint32_t last = static_cast<uint32_t>(range >> 32);
  // Bars left over from an earlier call pull the start down: pending bar 3 with a range of 5 to 8
  // gives 3 to 8.
  for (uint32_t bar : m_pending) first = std::min(first, bar);
  // Copied before clearing so that the unsupported-metre exit can put the list back.
  const std::vector<uint32_t> pendingBefore = m_pending;
  m_pending.clear();
  if (m_bars.empty()) {
    MergeBarRests();
    return 0;
  }
  const CTimeSignature metre = CurrentMetre();
  if (!metre.IsSupported()) {
    // The template cannot spell this metre: leave the notes as they are, keep the bars pending.
    RhythmReportDiagnostic("RH_unsupportedmetre", {metre.GetNumerator(), metre.GetDenominator()});
    m_pending = pendingBefore;
    return -1;
  }
  // A bar must exist both in the grid and in the builder to be stored.
  const uint32_t barCount = std::min(GridBarCount(), BarCount());
  if (barCount == 0) {
    MergeBarRests();
    return 0;
  }
  // The last bar is limited first and the first bar against it, so the range holds at least one
  // bar.
  last = std::min(last, barCount - 1);
  first = std::min(first, last);

  uint32_t settled = last;
  ExtendToSettledBar(settled);
  {
    CMetreTree tree(metre, 32);
    // Bars behind the range are filled but not stored. Filling them lets AddBar merge tied
    // continuations back into bars of the range, so it has to happen before those are stored.
    for (uint32_t b = last + 1; b <= settled && b < GridBarCount(); ++b) {
      FillBar(b, metre, tree);
    }
  }
  const uint32_t count = RhythmNoteCount();
  m_firstNote = FirstNoteOfBar(first);
  m_lastNote = m_firstNote;
  const float settledEnd = BarEndTime(settled);
  // Takes in notes up to the end of the settled bar, stopping at the first one whose chord starts
  // at or after it.
  while (m_lastNote + 1 < count && RhythmNote(m_lastNote + 1)->chordStart < settledEnd) {
    ++m_lastNote;
  }
  // With toEnd the clearing runs to the track's last note, while m_lastNote keeps its smaller
  // value for the merge of bar rests.
  const uint32_t clearLast = (toEnd && count > 0) ? count - 1 : m_lastNote;
  // Must come before the storing loop, or it would remove the entries just written.
  ClearRebuiltBars(first, last, m_firstNote, clearLast, toEnd);
  const uint64_t storeRange = PackBarAndNote(first, last);
  for (uint32_t b = first; b <= last; ++b) {
    CBuilderBar* bar = Bar(b);
    // A result of 0 means the bar was not stored, so it is queued and the next call starts no
    // later than this bar.
    if (bar != nullptr && bar->StoreIntoTrack(storeRange) == 0) {
      m_pending.push_back(b);
    }
  }
  // Runs after storing, so that newly stored bar rests can join those the clearing kept.
  MergeBarRests();
  return 0;
}
