// The note synthesiser: which components of which notes sound in a chunk (collected into the
// component table, loudest first), and their additive rendering, one cross-faded sinusoid per
// analysis frame and echo repeat, read from the shared sine table.
#include "audio/note_synthesis.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/analysis_globals.h"
#include "analysis/notes/note_phases.h"
#include "audio/audio_globals.h"
#include "platform/messages/message_tables.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "song/audio_records.h"
#include "song/document_record.h"
#include "song/instrument_store.h"
#include "song/note_analysis.h"
#include "song/note_helpers.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "song/undo_store.h"

// Rendering collects, renders and frees within one call: `TLRenderNotes` fills the shared
// component table while it holds the track lock, adds each entry to the output, then releases the
// analysis copies the table owns. Each component is split into echoes and frames, and
// `TLRenderPartial` writes one segment of samples for each. The sine table must have its full size
// before the first render. The instrument routines at the end change the current track's
// instrument list, from which the gains here are read.
std::atomic<uint8_t> g_TLChunkAtRangeStart{0};
std::atomic<uint8_t> g_TLChunkAtRangeEnd{0};
// Null until the first render, then kept. Between renders its entries hold no copies, because
// `TLFreeComponentCopies` clears the pointers.
TLSynthComponent* g_TLSynthComponents = nullptr;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kBudgetShare = 0.7;
constexpr float kEchoStepDb = -10.0f;
constexpr double kRangeEdgeSeconds = 0.01;
// The longest the render waits for the track lock before it leaves the chunk silent.
constexpr int32_t kTrackLockWaitMs = 10;
// The level (1/128 dB) of a silenced instrument: -60 dB.
constexpr int16_t kSilentLevel = -7680;

double Rate() { return static_cast<double>(TLGetPlaybackSampleRate()); }

const TLNoteAnalysis* NoteAnalysis(const TLNote& note) {
  return note.partCount > 0 ? note.parts[0].analysis : nullptr;
}

// Half an analysis frame of the note (seconds); a percussive analysis takes the smaller of that and
// half its own seconds per frame.
double HalfFrame(const TLNoteAnalysis* analysis, double framePeriod, double secondsPerNoteFrame) {
  const double half = 0.5 * framePeriod;
  return IsPercussive(analysis) ? std::min(half, 0.5 * secondsPerNoteFrame) : half;
}

// The note's own seconds per analysis frame: its analysed (reference) span over its frames, else
// the frame period.
double SecondsPerNoteFrame(const TLNote& note, const TLNoteAnalysis* analysis, double framePeriod) {
  // For example, an analysed span of 0.5 s over 50 frames gives 0.01 s. An empty frame range or
  // span falls back to the frame period, which also avoids a division by zero.
  const int32_t frames = analysis->endFrame - analysis->firstFrame;
  const double span = static_cast<double>(note.detectedEnd) - note.detectedStart;
  return frames > 0 && span > 0.0 ? span / frames : framePeriod;
}

// The largest level of a component over the analysis' frames.
float PeakLevel(const TLNoteAnalysis* analysis, int32_t harmonic, int32_t component) {
  float peak = 0.0f;
  for (int32_t f = analysis->firstFrame; f < analysis->endFrame; ++f) {
    peak = std::max(peak, TLGetHarmonicLevel(analysis, harmonic, f, component));
  }
  return peak;
}

void DeleteCopy(TLNoteAnalysis* copy) {
  // Null is accepted because applying the effects can fail before a copy exists.
  if (copy == nullptr) return;
  TLReleaseNoteAnalysis(copy);
  delete copy;
}

// Adds the components of one effect-applied copy at or above the threshold. False when the table
// became full (collection stops). A copy that gave no entry is deleted here.
bool AppendComponents(TLNoteAnalysis* copy, const TLSynthComponent& base, float threshold,
                      TLSynthComponent* table, int32_t* count) {
  // `used` records whether the table now owns the copy, and `room` ends the outer loop when the
  // inner one finds the table full.
  bool used = false;
  bool room = true;
  for (int32_t h = 0; h < copy->harmonicCount && room; ++h) {
    for (int32_t c = 0; c < copy->componentCounts[h]; ++c) {
      const float peak = PeakLevel(copy, h, c);
      if (peak < threshold) continue;
      if (*count >= kTLSynthTableSize) {
        room = false;
        break;
      }
      TLSynthComponent& entry = table[(*count)++];
      // The whole of `base` is copied first, as it carries a null analysis and a zero peak that
      // would otherwise overwrite the fields set below.
      entry = base;
      entry.analysis = copy;
      entry.harmonic = static_cast<uint8_t>(h);
      entry.component = static_cast<uint8_t>(c);
      entry.peakLevel = peak;
      used = true;
    }
  }
  if (!used) DeleteCopy(copy);
  // False as soon as the last entry is taken, even if this copy fitted completely, so the caller
  // doesn't prepare another copy for a full table.
  return room && *count < kTLSynthTableSize;
}

// Adjacent swaps until a pass swaps nothing: the order of a short table, loudest first.
void BubbleSortByLevel(TLSynthComponent* table, int32_t count) {
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int32_t i = 0; i + 1 < count; ++i) {
      // Strictly less: equal levels are not swapped, which keeps their order and lets the passes
      // come to an end.
      if (table[i].peakLevel < table[i + 1].peakLevel) {
        std::swap(table[i], table[i + 1]);
        swapped = true;
      }
    }
  }
}

void SortCollected(TLSynthComponent* table, int32_t count) {
  if (count >= kTLSynthQuicksortFrom) {
    TLSortComponentsByLevel(table, count);
  } else {
    BubbleSortByLevel(table, count);
  }
}

// The sine table entry of a phase in [0, 2 pi).
inline double Sine(const double* table, double phase) {
  // Nearest lower entry, without interpolation. The mask turns an index that rounding has pushed
  // to the table size back to 0, and works only while that size is a power of two.
  const auto index = static_cast<int32_t>(phase * (kTLSineTableSize / kTwoPi)) & (kTLSineTableSize - 1);
  return table[index];
}

// The track's note indices ordered by start (equal starts keep list order).
std::vector<uint32_t> NotesByStart(int32_t track) {
  // The collection stops at the first note that starts after the chunk, so it depends on this
  // order.
  const TLNoteList& list = g_TLTracks[track].lists[0];
  std::vector<uint32_t> order(list.count);
  for (uint32_t i = 0; i < list.count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&list](uint32_t a, uint32_t b) { return list.notes[a].start < list.notes[b].start; });
  return order;
}

}  // namespace

int32_t TLSecondsToSamples(double seconds) {
  // Adding a half before truncating rounds positive values to the nearest sample (2.6 gives 3),
  // while negative ones move towards zero (-1.6 gives -1).
  return static_cast<int32_t>(std::trunc(Rate() * seconds + 0.5));
}

int32_t TLFrameOffsetToSamples(int32_t frame, int32_t firstFrame, double framePeriod) {
  // Each boundary is computed from the first frame rather than by adding up rounded lengths, so
  // rounding errors don't accumulate and one frame's end equals the next one's start.
  const double samples = Rate() * (frame - firstFrame) * framePeriod;
  return static_cast<int32_t>(std::trunc(samples + (samples < 0.0 ? -0.5001 : 0.5001)));
}

int32_t TLSynthesisMode(const TLNoteAnalysis* analysis) {
  if (analysis == nullptr) return 0;
  const uint16_t flags = analysis->flags;
  // Flags 0x82, for example, give 1 + 2 = mode 3.
  return ((flags & 0x80) != 0 ? 1 : 0) + ((flags & 0x02) != 0 ? 2 : 0) + ((flags & 0x08) != 0 ? 4 : 0);
}

int32_t TLEchoRepeats(int32_t mode) { return mode > 0 ? 4 : 1; }

// The frame period is rounded to samples before it is multiplied. With mode 2 and 0.01 s at 44,100
// Hz, that is 2 x 4 x 441 = 3,528 samples.
int32_t TLEchoSpacing(int32_t mode, double framePeriod) { return mode * 4 * TLSecondsToSamples(framePeriod); }

double TLNoteEchoTail(const TLNote* note, int32_t track) {
  if (note == nullptr) return 0.0;
  const TLNoteAnalysis* analysis = NoteAnalysis(*note);
  const double rate = Rate();
  if (analysis == nullptr || rate == 0.0) return 0.0;
  const int32_t mode = TLSynthesisMode(analysis);
  const double framePeriod = NoteFramePeriod(note, track).period;
  // With that spacing of 3,528 samples at 44,100 Hz, three repeats after the first sound add 3 x
  // 3,528 / 44,100 = 0.24 s.
  return (TLEchoRepeats(mode) - 1) * static_cast<double>(TLEchoSpacing(mode, framePeriod)) / rate;
}

float TLNoteInstrumentGain(const TLNoteAnalysis* analysis, int32_t track) {
  if (analysis == nullptr) return 0.0f;
  uint32_t id = analysis->instruments[0].instrumentId;
  if (id == kTLNoInstrument) id = 0;
  const TLTrackInstrument* entry = TLFindTrackInstrument(id, track);
  return entry == nullptr ? 0.0f : TLLevelToGain(entry->level);
}

bool TLRenderNotes(float** out, int32_t firstSample, int32_t endSample, int32_t channels,
                   NoteSelection* selection, bool realTime, bool /*currentTrackOnly*/, int32_t track,
                   void* /*job*/, bool liftBudget) {
  // A selection's own track wins over the `track` argument; any negative argument means the
  // current track.
  const int32_t resolved = selection != nullptr ? GetNoteSelectionTrack(selection)
                           : track < 0          ? g_TLCurrentTrack
                                                : track;
  if (!TLIsTrackIndex(resolved)) return false;
  // An empty chunk or a missing buffer counts as success with nothing added, unlike the invalid
  // track above and the unready sine table below.
  if (out == nullptr || out[0] == nullptr || endSample <= firstSample || Rate() <= 0.0) return true;
  if (g_TLSineTable.size() != static_cast<size_t>(kTLSineTableSize)) return false;
  const double chunkSeconds = (endSample - firstSample) / Rate();
  // A chunk of 4,410 samples at 44,100 Hz lasts 100 ms and so has a budget of 70 ms. The clock
  // starts before the collection, so waiting for the lock and copying use up part of it.
  const auto budgetMs = static_cast<int32_t>(std::trunc(chunkSeconds * 1000.0 * kBudgetShare));
  const int32_t startMs = Time_Milliseconds();

  if (g_TLSynthComponents == nullptr) g_TLSynthComponents = new TLSynthComponent[kTLSynthTableSize]();
  TLSynthComponent* table = g_TLSynthComponents;
  // The notes and analyses are read only while collecting, under the track lock that their edits
  // hold; what is rendered afterwards are the table's own copies. The audio thread never waits
  // long behind an edit: when the lock stays busy the chunk is silent, as when the render lock is.
  if (Mutex_Lock(&g_TLTrackLock, kTrackLockWaitMs) != 0) return true;
  const std::vector<uint32_t> order = NotesByStart(resolved);
  int32_t count = 0;
  TLCollectSoundingComponents(resolved, order.data(), static_cast<uint32_t>(order.size()), firstSample,
                              endSample, selection, table, &count);
  Mutex_Unlock(&g_TLTrackLock);
  for (int32_t i = 0; i < count; ++i) {
    const TLSynthComponent& entry = table[i];
    // Half the shorter of the two frame lengths: 441 and 300 samples give a fade of 150. A longer
    // fade would make the fade-in and fade-out of one segment overlap.
    const int32_t fade = std::min(TLSecondsToSamples(entry.framePeriod), entry.samplesPerNoteFrame) >> 1;
    TLRenderComponent(out, entry.analysis, entry.harmonic, resolved, firstSample, endSample,
                      entry.framePeriod, entry.startSample, entry.component, channels, realTime, fade,
                      entry.samplesPerNoteFrame);
    // Checked after a component is rendered, so at least one sounds when the table isn't empty. As
    // the table is sorted, running out of time drops the quietest ones.
    if (realTime && !liftBudget && Time_Milliseconds() - startMs >= budgetMs) break;
  }
  // Also reached after the early break, since components that were not rendered still own copies.
  TLFreeComponentCopies(table, &count, true);
  return true;
}

void TLCollectSoundingComponents(int32_t track, const uint32_t* noteOrder, uint32_t noteCount,
                                 int32_t firstSample, int32_t endSample, NoteSelection* selection,
                                 TLSynthComponent* table, int32_t* count) {
  *count = 0;
  if (!TLIsTrackIndex(track)) return;
  const TLNoteList& list = g_TLTracks[track].lists[0];
  uint32_t cursor = 0;
  for (uint32_t k = 0; k < noteCount; ++k) {
    const uint32_t index = noteOrder[k];
    // Skips an index that the note list no longer covers.
    if (index >= list.count) continue;
    TLNote& note = list.notes[index];
    TLNoteAnalysis* analysis = note.partCount > 0 ? note.parts[0].analysis : nullptr;
    if (analysis == nullptr || !NotePassesLevelFilter(&note, track, -1.0f)) continue;
    const double framePeriod = NoteFramePeriod(&note, track).period;
    const double perNoteFrame = SecondsPerNoteFrame(note, analysis, framePeriod);
    const double half = HalfFrame(analysis, framePeriod, perNoteFrame);
    // A note stays audible past its end for its echoes and half a frame more, so one that ended
    // before the chunk may still need rendering.
    const int32_t audibleEnd = TLSecondsToSamples(note.end + TLNoteEchoTail(&note, track) + half);
    if (audibleEnd <= firstSample) continue;
    const int32_t startSample = TLSecondsToSamples(note.start - half);
    if (startSample >= endSample) break;  // every later note starts later
    if (selection != nullptr && !FindNoteInSelection(selection, index, track, &cursor)) continue;
    // Silent or unlisted instruments are dropped before the cost of an effect-applied copy and
    // before they take table space.
    if (TLNoteInstrumentGain(analysis, track) == 0.0f) continue;
    // Done on the note's own analysis, ahead of the copying below.
    if ((analysis->flags & kTLAnalysisRealignPhases) != 0) TLAlignNotePhases(analysis, track, 0, framePeriod);
    const float threshold = IsPercussive(analysis) ? 0.5f : 1.0f;
    const TLSynthComponent base{
        nullptr,     nullptr, 0, 0, static_cast<float>(framePeriod), TLSecondsToSamples(perNoteFrame),
        startSample, 0.0f};
    // The second pass makes a further copy with doubling applied, and only for an analysis that
    // has a doubling flag set.
    for (const bool doubled : {false, true}) {
      if (doubled && (analysis->flags & kTLAnalysisDoublingMask) == 0) break;
      TLNoteAnalysis* copy = nullptr;
      bool rephased = false;
      // On failure any copy already made is deleted and collection goes on, so one failing note
      // doesn't silence the others.
      if (!TLApplyNoteEffects(analysis, &copy, kTLEffectsForSynthesis, static_cast<float>(framePeriod), 1.0f,
                              false, doubled, 0, &rephased, 0)) {
        DeleteCopy(copy);
        continue;
      }
      // Notes later in start order get no entries once the table is full, however loud they are.
      // What was collected is still sorted, because the render relies on loudest first.
      if (!AppendComponents(copy, base, threshold, table, count)) {
        TLSortComponentsByLevel(table, *count);  // the table is full
        return;
      }
    }
  }
  SortCollected(table, *count);
}

void TLSortComponentsByLevel(TLSynthComponent* table, int32_t count) {
  if (count < 2) return;
  // An explicit stack of index ranges replaces recursion, so a badly ordered table can't exhaust
  // the thread's call stack.
  std::vector<std::pair<int32_t, int32_t>> stack;
  stack.emplace_back(0, count - 1);
  while (!stack.empty()) {
    const auto [low, high] = stack.back();
    stack.pop_back();
    if (low >= high) continue;
    // First element as pivot: larger levels go to its left.
    const float pivot = table[low].peakLevel;
    // Entries from `low` + 1 to `store` are louder than the pivot. Levels 3, 5, 1, 4 become 3, 5,
    // 4, 1 in the loop; the swap after it gives 4, 5, 3, 1, with the pivot in its final place.
    int32_t store = low;
    for (int32_t i = low + 1; i <= high; ++i) {
      if (table[i].peakLevel > pivot) std::swap(table[++store], table[i]);
    }
    std::swap(table[low], table[store]);
    stack.emplace_back(low, store - 1);
    stack.emplace_back(store + 1, high);
  }
}

void TLFreeComponentCopies(TLSynthComponent* table, int32_t* count, bool /*all*/) {
  // Entries of one note share a copy, so the pointers are gathered and cleared first, then sorted
  // to bring duplicates together. Deleting entry by entry would free a shared copy more than once.
  std::vector<TLNoteAnalysis*> copies;
  for (int32_t i = 0; i < *count; ++i) {
    if (table[i].analysis != nullptr) copies.push_back(table[i].analysis);
    if (table[i].secondAnalysis != nullptr) copies.push_back(table[i].secondAnalysis);
    table[i].analysis = table[i].secondAnalysis = nullptr;
  }
  std::sort(copies.begin(), copies.end());
  copies.erase(std::unique(copies.begin(), copies.end()), copies.end());
  for (TLNoteAnalysis* copy : copies) DeleteCopy(copy);
  *count = 0;
}

void TLRenderComponent(float** out, TLNoteAnalysis* analysis, int32_t harmonic, int32_t track,
                       int32_t firstSample, int32_t endSample, double framePeriod, int32_t startSample,
                       int32_t component, int32_t channels, bool realTime, int32_t fade,
                       int32_t samplesPerNoteFrame) {
  if (analysis == nullptr || harmonic < 0 || harmonic >= analysis->harmonicCount) return;
  const int32_t n = endSample - firstSample;
  const bool percussive = IsPercussive(analysis);
  if (percussive) {
    fade = std::min(samplesPerNoteFrame / 2, fade);
    if (analysis->harmonics[harmonic]->frequencies == nullptr) return;
  }
  const float gain = TLNoteInstrumentGain(analysis, track);
  if (gain == 0.0f) return;
  constexpr float kThreshold = 0.0f;
  int32_t lastFrame = analysis->endFrame - 1;
  // Drops silent frames at the end, so that `lastFrame` is the last one with sound, inclusive. If
  // none has any, it falls below the first frame and nothing is rendered.
  while (lastFrame >= analysis->firstFrame &&
         TLGetHarmonicLevel(analysis, harmonic, lastFrame, component) * gain <= kThreshold) {
    --lastFrame;
  }
  if (lastFrame < analysis->firstFrame) return;
  if ((analysis->flags & kTLAnalysisRealignPhases) != 0) TLAlignNotePhases(analysis, track, 0, framePeriod);

  const int32_t mode = TLSynthesisMode(analysis);
  const int32_t spacing = TLEchoSpacing(mode, framePeriod);
  const int32_t repeats = TLEchoRepeats(mode);
  const auto edge = static_cast<int32_t>(std::trunc(Rate() * kRangeEdgeSeconds + 0.5));
  // The edge flags count only in real-time mode and are read once, so all frames of this component
  // are treated alike.
  const bool atStart = realTime && g_TLChunkAtRangeStart.load() != 0;
  const bool atEnd = realTime && g_TLChunkAtRangeEnd.load() != 0;
  // At least 1, or the loop over percussive pieces below would never advance.
  const int32_t pieceLength = std::max(1, samplesPerNoteFrame);
  for (int32_t r = 0; r < repeats; ++r) {
    const float shiftDb = kEchoStepDb * static_cast<float>(r);
    // Positions from here on are relative to the chunk; a note that began before it has a negative
    // base. Repeat 2, for example, is two spacings later and 20 dB quieter.
    const int32_t base = startSample - firstSample + r * spacing;
    for (int32_t f = analysis->firstFrame; f <= lastFrame; ++f) {
      const int32_t s0 = base + TLFrameOffsetToSamples(f, analysis->firstFrame, framePeriod);
      const int32_t s1 = base + TLFrameOffsetToSamples(f + 1, analysis->firstFrame, framePeriod);
      // Frames run in time order, so one that ends before the chunk is skipped, while one that
      // starts after it ends this repeat. The fade widens both tests, as it reaches beyond the
      // segment.
      if (s1 + fade < 0) continue;
      if (s0 - fade >= n) break;
      // At a range edge, whole frames are left out within 10 ms of the boundary (441 samples at
      // 44,100 Hz) instead of being cut in the middle.
      if (atStart && s0 < edge) continue;
      if (atEnd && s1 >= n - edge) break;
      const float frequency = TLGetHarmonicFrequency(analysis, harmonic, f, component);
      if (frequency == 0.0f) continue;
      const float amplitude =
          TLScaleByDecibels(TLGetHarmonicLevel(analysis, harmonic, f, component), shiftDb) * gain;
      float phases[2] = {0.0f, 0.0f};
      TLUnpackPhasePair(TLGetHarmonicPhases(analysis, harmonic, f, component), &phases[0], &phases[1]);
      const int16_t pan = TLGetNoteFramePan(analysis, f);
      if (!percussive) {
        TLRenderPartial(out, n, s0, s1 - s0, phases, pan, frequency, amplitude, channels, fade);
        continue;
      }
      // Each percussive piece restarts from the frame's phases. A frame of 1,000 samples with
      // pieces of 300 gives lengths 300, 300, 300 and 100.
      for (int32_t piece = s0; piece < s1; piece += pieceLength) {
        TLRenderPartial(out, n, piece, std::min(pieceLength, s1 - piece), phases, pan, frequency, amplitude,
                        channels, fade);
      }
    }
  }
}

void TLRenderPartial(float** out, int32_t chunkLength, int32_t segmentStart, int32_t length,
                     const float phases[2], int16_t /*pan*/, double frequency, double amplitude,
                     int32_t /*channels*/, int32_t fade) {
  const double rate = Rate();
  // Frequencies from half the rate upwards would alias, so they are left out.
  if (frequency <= 0.0 || amplitude == 0.0 || frequency >= rate / 2.0) return;
  const double* sine = g_TLSineTable.data();
  double increment = frequency * kTwoPi / rate;
  increment = std::fmod(increment, kTwoPi);
  fade = std::max(0, fade);
  // `i` counts from the segment's start, and these limits keep writes inside the chunk. With start
  // -100, length 441, fade 220 and a chunk of 512, `i` runs from 100 to 611, which are samples 0
  // to 511.
  const int32_t first = std::max(-fade, -segmentStart);
  const int32_t end = std::min(chunkLength - segmentStart, length + fade);
  if (first >= end) return;
  // The stored phase belongs to `i` = 0. Moving it on by `first` steps lets a segment split
  // between two chunks continue without a jump; a negative remainder is lifted because `Sine`
  // needs a phase from 0 up.
  double phase = std::fmod(phases[0] + first * increment, kTwoPi);
  if (phase < 0.0) phase += kTwoPi;
  float* samples = out[0] + segmentStart;
  const double halfOverFade = fade > 0 ? 0.5 / fade : 0.0;
  for (int32_t i = first; i < end; ++i) {
    double weight = 1.0;
    if (fade > 0) {
      // The weight is 0 at -`fade`, 0.5 at the segment's border and 1 at `fade`. The previous
      // segment falls as this one rises, so with equal fades the two weights add up to 1 across
      // the join.
      weight = std::min(1.0, halfOverFade * std::min(i + fade, length + fade - i));
    } else if (i < 0 || i >= length) {
      weight = 0.0;
    }
    samples[i] = static_cast<float>(samples[i] + amplitude * weight * Sine(sine, phase));
    phase += increment;
    // One subtraction is enough, since below half the rate a step is less than pi.
    if (phase >= kTwoPi) phase -= kTwoPi;
  }
}

void TLSetInstrumentLevel(uint32_t instrumentId, bool solo, bool remove, float levelDb) {
  const int32_t track = g_TLCurrentTrack;
  if (!TLIsTrackIndex(track) || TLFindTrackInstrument(instrumentId, track) == nullptr) return;
  if (remove) {
    TLUndoNoteList undo{};
    InitUndoNoteListForTrack(&undo, track);
    // The undo step comes before the change. A false result alone doesn't stop the removal; only a
    // reported store failure does, and then the list stays as it was.
    if (!TLStoreUndoStep(&undo, 0, track) && TLLastUndoStoreFailed()) return;
    // Instrument 0 is never removed here; notes without an instrument take their gain from its
    // entry.
    if (instrumentId != 0) TLRemoveTrackInstrument(instrumentId, true, track);
    // The progress display this text was looked up for shows nothing.
    TCHAR progressText[256] = {};
    Msg_Lookup(g_MsgDefaultFile, "MGS_TLInstFing", progressText, 256);
    return;
  }
  if (solo) {
    if (!TLStoreUndoStep(nullptr, 0, track) && TLLastUndoStoreFailed()) return;
    // Only the sign of `levelDb` matters for solo: from 0 up the chosen instrument gets 0 dB and
    // the others -60 dB, below 0 the reverse.
    const int16_t chosen = levelDb >= 0.0f ? 0 : kSilentLevel;
    const int16_t others = levelDb >= 0.0f ? kSilentLevel : 0;
    TLSoloTrackInstrument(instrumentId, track, chosen, others);
  } else {
    // Levels are stored in 1/128 dB, rounded away from zero at halves and limited to 60 dB either
    // way: -3.5 dB gives -448, and 70 dB gives 7,680 instead of 8,960. The limit also keeps the
    // value within 16 bits.
    const double scaled = levelDb >= 0.0f ? std::min(std::trunc(levelDb * 128.0 + 0.5), double{-kSilentLevel})
                                          : std::max(std::trunc(levelDb * 128.0 - 0.5), double{kSilentLevel});
    TLSetTrackInstrumentLevel(instrumentId, track, static_cast<int16_t>(scaled));
  }
  SetProjectModified(0, track);
}

void TLUpdateTrackInstrument(uint32_t instrumentId, int32_t, bool learn, float levelDb) {
  const int32_t track = g_TLCurrentTrack;
  if (!TLIsTrackIndex(track)) return;
  if (!learn) {
    TLSetInstrumentLevel(instrumentId, false, false, levelDb);
    return;
  }
  TLUndoNoteList undo{};
  InitUndoNoteListForTrack(&undo, track);
  if (!TLStoreUndoStep(&undo, 0, track) && TLLastUndoStoreFailed()) return;
  // An instrument already in the list is left alone, and the project is still marked modified. A
  // failed addition returns before that mark.
  if (TLIsInstrumentAbsent(instrumentId, track) && TLAddTrackInstrument(instrumentId, false, track, -1) == 0)
    return;
  // The progress display this text was looked up for shows nothing.
  TCHAR progressText[256] = {};
  Msg_Lookup(g_MsgDefaultFile, "MGS_TLInstFing", progressText, 256);
  SetProjectModified(0, track);
}

void TLResetSynthesisForTests() {
  // The component table is kept, so a later render reuses it.
  g_TLChunkAtRangeStart = 0;
  g_TLChunkAtRangeEnd = 0;
}
