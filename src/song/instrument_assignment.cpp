// Notes by instrument, note marks, harmonic setters and the timbre colour of a note frame.
#include "song/instrument_assignment.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "platform/drawing/drawing.h"
#include "platform/hooks.h"
#include "platform/input/keys.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "song/document_record.h"
#include "song/instrument_store.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/note_split.h"
#include "song/song_globals.h"
#include "song/track_editing.h"

// Holds kTLNoInstrument until a real id is assigned; unsetting an instrument leaves it alone, so
// the last real choice can still be repeated.
uint16_t g_TLLastAssignedInstrument = kTLNoInstrument;
int32_t g_TLInstrumentAssignments = 0;
bool g_TLTimbreRangeTracking = true;
// -100000 in either bound means that no value has been seen yet; TLGetTimbreColour compares with
// exactly this number.
float g_TLTimbreRangeLow = -100000.0f;
float g_TLTimbreRangeHigh = -100000.0f;

namespace {

constexpr int kCommandKey = 59;
constexpr int kMelBands = 40;

// A negative track means the current one. The result is null when that index is out of range too,
// so callers must check it.
TLNoteList* ListOf(int32_t track) {
  if (track < 0) track = g_TLCurrentTrack;
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return nullptr;
  return &g_TLTracks[track].lists[0];
}

struct MelTables {
  double edges[kMelBands + 2];
  double cosines[kMelBands + 1];
};

const MelTables& Mel() {
  static MelTables tables;
  static std::once_flag built;
  // Concurrent first callers wait here until the tables are complete; afterwards they are only
  // read.
  std::call_once(built, [] {
    for (int m = 0; m < kMelBands + 2; ++m) tables.edges[m] = TLMelBandEdge(m);
    for (int l = 1; l <= kMelBands; ++l) {
      // One full cosine period spans the 40 bands: the weight is near 1 at both ends and near -1
      // in the middle. Element 0 stays unused because bands count from 1.
      tables.cosines[l] = std::cos((l - 0.5) * 2.0 * std::numbers::pi / kMelBands);
    }
  });
  return tables;
}

// Weight 0 at the lower edge, 1 at the centre and 0 again at the upper edge. Neighbouring bands
// share their edges, so a frequency between two centres is split between both with weights that
// add up to 1.
double Triangle(double f, double lower, double centre, double upper) {
  if (f >= lower && f < centre) return (f - lower) / (centre - lower);
  if (f >= centre && f < upper) return (f - upper) / (centre - upper);
  return 0.0;
}

// Clamping comes before the cast so that large values stay convertible; the fraction is dropped,
// so 127.5 gives 127.
int Channel(double value) { return static_cast<int>(std::clamp(value, 0.0, 255.0)); }

}  // namespace

// Stores the undo step first, then rewrites the selected notes' first candidates under the track
// lock, and moves the notes to the instrument's track only after the lock is released. An id of 0
// takes the instrument away.
void TLAssignInstrument(uint32_t id, int32_t) {
  const auto instrument = static_cast<uint16_t>(id == 0 ? kTLNoInstrument : id);
  const int32_t current = g_TLCurrentTrack;
  if (current < 0 || static_cast<uint32_t>(current) >= g_TLTrackCount) return;
  // A lone track with the sequence flag keeps its notes: no other track is looked up as a
  // destination or inserted.
  const bool onlyCaptureTrack =
      g_TLTrackCount == 1 && (g_TLTracks[current].flags & kTLTrackFlagSequence) != 0;
  int32_t target = FindTrackByInstrumentId(instrument);
  const bool withTarget = target != current && target >= 0 && !onlyCaptureTrack;
  // The step keeps the selected notes and, when they go to another track, that track's notes.
  TLUndoNoteList undo{};
  // Room for the worst case: every note of the current track selected, plus all notes of the
  // destination.
  InitUndoNoteList(&undo, current,
                   static_cast<int32_t>(g_TLTracks[current].lists[0].count +
                                        (withTarget ? g_TLTracks[target].lists[0].count : 0)));
  AddSelectionToUndoList(&undo, false, nullptr);
  if (withTarget) AddTrackNotesToUndoList(&undo, target);
  // Must stay ahead of the edits: giving up here leaves all notes untouched. A false result alone
  // does not stop the assignment; the store must also report a failure.
  if (!TLStoreUndoStep(&undo, 0, current) && TLLastUndoStoreFailed()) return;
  {
    Mutex_Lock(&g_TLTrackLock, kWaitForever);
    TLDeleteSelectedRange(nullptr, 1, 1, 0);
    if (TLIsInstrumentAbsent(instrument, current)) TLAddTrackInstrument(instrument, false, current, -1);
    const NoteSelection* selection = g_NoteSelectionList;
    TLNoteList& list = g_TLTracks[current].lists[0];
    for (uint32_t i = 0; selection != nullptr && i < selection->count; ++i) {
      const uint32_t n = selection->noteIndices[i];
      // Selection entries beyond the list and notes without an analysis in their first part have
      // no candidate to rewrite.
      if (n >= list.count || list.notes[n].partCount == 0 || list.notes[n].parts[0].analysis == nullptr)
        continue;
      // Only the first candidate is replaced, because that entry is what TLSelectInstrumentNotes
      // treats as the note's instrument; the other entries stay as they are.
      TLInstrumentCandidate& first = list.notes[n].parts[0].analysis->instruments[0];
      first.instrumentId = instrument;
      first.score = 1.0f;
      if (g_TLTrackCount == 1) ++g_TLInstrumentAssignments;
    }
    Mutex_Unlock(&g_TLTrackLock);
  }
  if (!onlyCaptureTrack) {
    // A negative index means no track carries this instrument yet. The insertion can fail as well,
    // hence the second test of the index below.
    if (target < 0) target = TLInsertTrackForInstrument(instrument);
    // A track inserted at or before the current one moves it up: compare with where it is now.
    if (target >= 0 && target != g_TLCurrentTrack && static_cast<uint32_t>(target) < g_TLTrackCount) {
      g_Hooks.moveSelectedNotesToTrack(target, false);
    }
  }
  if (instrument != kTLNoInstrument) g_TLLastAssignedInstrument = instrument;
  SetProjectModified(0, g_TLCurrentTrack);
}

void TLAssignLastInstrument() {
  if (g_TLLastAssignedInstrument == kTLNoInstrument) return;
  TLAssignInstrument(g_TLLastAssignedInstrument, -1);
  Window_Invalidate(g_WaveWindow);
}

void TLUnsetInstrument() {
  TLAssignInstrument(0, -1);
  Window_Invalidate(g_WaveWindow);
}

void TLClearNoteMarks(int32_t track) {
  TLNoteList* list = ListOf(track);
  if (list == nullptr) return;
  for (uint32_t n = 0; n < list->count; ++n)
    list->notes[n].flags &= static_cast<uint8_t>(~kTLNoteFlagHighlight);
}

void TLMarkNotes(int32_t track, const uint32_t* notes, uint32_t count) {
  TLNoteList* list = ListOf(track);
  if (list == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) {
    // Indices outside the list are skipped, so a list of notes made before a deletion cannot write
    // past the end.
    if (notes[i] < list->count) list->notes[notes[i]].flags |= kTLNoteFlagHighlight;
  }
}

void TLSelectMarkedNotes() {
  TLNoteList* list = ListOf(-1);
  if (list == nullptr) return;
  float spanStart = 0.0f;
  float spanEnd = 0.0f;
  for (uint32_t n = 0; n < list->count; ++n) {
    if ((list->notes[n].flags & kTLNoteFlagHighlight) != 0) {
      TLSelectNote(static_cast<int32_t>(n), &spanStart, &spanEnd);
    }
  }
}

void TLSelectInstrumentNotes(uint32_t id) {
  // Holding the key adds to the selection; otherwise the old one is cleared, even if no note
  // matches afterwards.
  if (!Key_IsPressed(kCommandKey, false)) TLClearNoteSelection(1);
  TLNoteList* list = ListOf(-1);
  if (list == nullptr) return;
  // Notes without an instrument carry kTLNoInstrument, so 0 must be translated before comparing.
  const uint32_t wanted = id == 0 ? kTLNoInstrument : id;
  float spanStart = 0.0f;
  float spanEnd = 0.0f;
  for (uint32_t n = 0; n < list->count; ++n) {
    const TLNote& note = list->notes[n];
    const TLNoteAnalysis* a = note.partCount > 0 ? note.parts[0].analysis : nullptr;
    if (a != nullptr && a->instruments[0].instrumentId == wanted) {
      TLSelectNote(static_cast<int32_t>(n), &spanStart, &spanEnd);
    }
  }
}

double TLMelBandEdge(int32_t m) {
  static const double step = (2840.023046708319 - 77.75456466446511) / 41.0;
  // The mel formula 2595 log10(1 + f / 700) solved for f. Equal steps in mel make the upper bands
  // wider in Hz than the lower ones.
  return 700.0 * (std::pow(10.0, m * step / 2595.0) - 1.0);
}

// Red falls with the cosine-weighted mel band sum, green grows with the spread of the harmonics
// around their centroid, and blue is the level share of harmonics 2 to 4. White stands for a frame
// outside the analysis or a missing fundamental, black for percussive or silent frames.
RGBColor TLGetTimbreColour(const TLNoteAnalysis* a, int32_t frame) {
  if (a == nullptr || frame < a->firstFrame || frame >= a->endFrame) return Gdi_RGB(255, 255, 255);
  if (IsPercussive(a) || a->harmonicCount == 0) return Gdi_RGB(0, 0, 0);
  double frequencies[kTLMaxHarmonics] = {};
  double levels[kTLMaxHarmonics] = {};
  bool counted[kTLMaxHarmonics] = {};
  double energy = 0.0;
  double weighted = 0.0;
  double lowShare = 0.0;
  for (int i = 0; i < a->harmonicCount; ++i) {
    if (a->harmonics[i] == nullptr) continue;
    const int number = a->harmonics[i]->number;
    frequencies[i] = TLGetHarmonicFrequency(a, i, frame, -1);
    levels[i] = TLGetHarmonicLevel(a, i, frame, -1);
    // Harmonics 1 to 4 count at any frequency, 5 to 12 only up to 4000 Hz. With exact multiples of
    // 500 Hz, the eighth still counts and the ninth, at 4500 Hz, does not.
    counted[i] = number >= 1 && number <= 12 && (number < 5 || frequencies[i] <= 4000.0);
    if (!counted[i]) continue;
    energy += levels[i];
    weighted += levels[i] * frequencies[i];
    if (number >= 2 && number <= 4) lowShare += levels[i];
  }
  // Both the centroid and the blue share divide by this sum.
  if (energy == 0.0) return Gdi_RGB(0, 0, 0);
  const double fundamental = frequencies[0];
  // The spread divides by the fundamental; it is also 0 when the first harmonic has no record.
  if (fundamental == 0.0) return Gdi_RGB(255, 255, 255);
  const double centroid = weighted / energy;
  double spread = 0.0;
  for (int i = 0; i < a->harmonicCount; ++i) {
    // Measured in fundamentals, so the same harmonic mix gives the same value at any pitch. Equal
    // levels at harmonics 1 and 3 put the centroid at 2 and give a spread of 1, which becomes
    // green 12.
    if (counted[i]) spread += levels[i] / energy * std::pow((frequencies[i] - centroid) / fundamental, 2.0);
  }
  const MelTables& mel = Mel();
  double q = 0.0;
  for (int l = 1; l <= kMelBands; ++l) {
    double band = 0.0;
    for (int i = 0; i < a->harmonicCount; ++i) {
      if (counted[i])
        band += levels[i] * Triangle(frequencies[i], mel.edges[l - 1], mel.edges[l], mel.edges[l + 1]);
    }
    // The added 1 makes an empty band contribute exactly 0 and keeps the logarithm finite.
    q += std::log10(1.0 + band) * mel.cosines[l];
  }
  if (g_TLTimbreRangeTracking) {
    const auto value = static_cast<float>(q);
    // The first value seen sets both bounds; later ones only widen the range.
    if (g_TLTimbreRangeLow == -100000.0f || value < g_TLTimbreRangeLow) g_TLTimbreRangeLow = value;
    if (g_TLTimbreRangeHigh == -100000.0f || value > g_TLTimbreRangeHigh) g_TLTimbreRangeHigh = value;
  }
  // A q of -35 or less gives full red, -5 gives 127, and 25 or more gives none. Green saturates at
  // a spread of 20.
  return Gdi_RGB(Channel(255.0 - (35.0 + q) * 255.0 / 60.0), Channel(spread * 255.0 / 20.0),
                 Channel(lowShare / energy * 255.0));
}
