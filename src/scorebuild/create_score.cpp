// The create-score driver.
#include "scorebuild/create_score.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hooks.h"
#include "platform/messages/message_box.h"
#include "platform/messages/message_tables.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "platform/windows/windows.h"
#include "render/score_zoom.h"
#include "rhythm/bar_grid_status.h"
#include "rhythm/rhythm_recalc.h"
#include "rhythm/score_builder.h"
#include "score/files/score_backup.h"
#include "score/files/score_closing.h"
#include "score/files/score_undo.h"
#include "score/pages/page_items.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"
#include "score/view/score_window_state.h"
#include "score/walk/staff_events.h"
#include "scorebuild/clef_choice.h"
#include "scorebuild/glyphanote.h"
#include "scorebuild/layout_search.h"
#include "scorebuild/score_build_state.h"
#include "scorebuild/scorebuild_globals.h"
#include "scorebuild/system_columns.h"
#include "song/document_record.h"
#include "song/fingerprinting.h"
#include "song/instrument_lookup.h"
#include "song/instrument_store.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/rip_list.h"
#include "song/song_globals.h"
#include "song/song_state.h"
#include "song/track_editing.h"
#include "song/track_table.h"

namespace {

constexpr int32_t kAttempts = 5;
constexpr double kFirstStaffHeight = 6.0;
constexpr double kAttemptShrink = 0.75;
constexpr int32_t kProgressDelay = 50;  // centiseconds
constexpr int32_t kSavedPlaceholders = 64;
constexpr uint32_t kSentinelRecalcFlags = 0x200;
constexpr uint32_t kEndRecalcFlags = 0x600;

int32_t StaffCountOf(uint32_t t) { return std::clamp<int32_t>(g_TLTracks[t].listCount, 1, kBuildStaves); }

TLNoteList& ListOf(uint32_t t) { return g_TLTracks[t].lists[0]; }

// Voices per staff from the notes' voice numbers; the created staff and voice counts.
void CountVoices() {
  ScoreBuildDriver& d = g_ScoreBuildDriver;
  d.createdStaffCount = 0;
  d.createdVoiceCount = 0;
  std::memset(d.staffVoiceCount, 0, sizeof d.staffVoiceCount);
  for (uint32_t t = 0; t < g_TLTrackCount && t < kBuildTracks; ++t) {
    if (!IsNoteModeTrack(t)) continue;
    // The walk takes a staff with a voice count as a staff of the score, so a one-staff track
    // gives its second staff none.
    for (int32_t s = 0; s < StaffCountOf(t); ++s) d.staffVoiceCount[t][s] = 1;
    d.createdStaffCount += StaffCountOf(t);
    const TLNoteList& list = ListOf(t);
    for (uint32_t i = 0; i < list.count; ++i) {
      const TLNote& note = list.notes[i];
      if (!NotePassesLevelFilter(&note, static_cast<int32_t>(t), -1.0f) || note.voice > 3) continue;
      const int32_t s = note.staff == 1 ? 1 : 0;
      d.staffVoiceCount[t][s] =
          std::max<uint8_t>(d.staffVoiceCount[t][s], static_cast<uint8_t>(note.voice + 1));
    }
    for (int32_t s = 0; s < StaffCountOf(t); ++s) d.createdVoiceCount += d.staffVoiceCount[t][s];
  }
}

// Appends a sentinel note for every voice of every staff, re-transcribes the end of the track and
// marks the sentinels; the placeholder flags of the notes before them survive.
void AddSentinels(uint32_t t) {
  TLTrack& track = g_TLTracks[t];
  SetCurrentTrack(static_cast<int32_t>(t));
  TLResetScoreBuilder();
  if (track.barCount == 0) return;
  std::vector<uint8_t> saved;
  uint32_t savedCount = 0;
  for (int32_t s = 0; s < StaffCountOf(t); ++s) {
    TLNoteList& list = ListOf(t);
    // The sentinels close the music's last bar: they end on its closing bar line, or one frame
    // after the latest note that reaches past it into a bar of its own. Sentinels that started on
    // the closing line would end a frame past it and make the grid lay one more bar, left empty
    // in every score.
    const uint32_t lines = std::min<uint32_t>(track.barCount, kTLMaxBars);
    const float lastLine = track.barTimes[lines - 1];
    const float lastBar = lastLine - (lines >= 2 ? track.barTimes[lines - 2] : track.gridOrigin);
    const auto period = static_cast<float>(track.framePeriod);
    float end = lastLine - period;
    const uint32_t from = list.count > 32 ? list.count - 32 : 0;
    for (uint32_t i = from; i < list.count; ++i) {
      const TLNote& note = list.notes[i];
      if (!NoteEndsInLastBar(note.start, note.end, lastLine, lastBar)) end = std::max(end, note.end);
    }
    for (int32_t v = 0; v < StaffVoiceCount[t][s]; ++v) {
      if (!TLAddNote(t, static_cast<uint8_t>(s))) continue;
      TLNoteList& grown = ListOf(t);
      TLNote& note = grown.notes[grown.count - 1];
      const float pitch = grown.count >= 2 ? grown.notes[grown.count - 2].parts[0].pitch : 60.0f;
      TLInitNote(&note, 1);
      note.chordStart = note.detectedStart = note.start = end;
      note.chordEnd = note.detectedEnd = note.end = end + period;
      note.parts[0].pitch = pitch;
      note.notationCount = -1;
      note.restCount = 0;
      note.staff = static_cast<uint8_t>(s);
      note.voice = static_cast<uint8_t>(v);
      note.chordLink = -1.0f;
    }
  }
  // The placeholder flags that the score preview chose, before the re-transcription rewrites
  // the notation parts.
  const TLNoteList& list = ListOf(t);
  savedCount = list.count > 0 ? list.count - 1 : 0;
  saved.assign(static_cast<size_t>(savedCount) * kSavedPlaceholders, 0);
  std::vector<int32_t> savedParts(savedCount, 0);
  for (uint32_t i = 0; i < savedCount; ++i) {
    const TLNote& note = list.notes[i];
    if (!NotePassesLevelFilter(&note, static_cast<int32_t>(t), -1.0f) || note.notationCount < 1) continue;
    savedParts[i] = std::min<int32_t>(note.notationCount, std::min(kSavedPlaceholders, kTLMaxNotationParts));
    for (int32_t k = 0; k < savedParts[i]; ++k) saved[i * kSavedPlaceholders + k] = note.notation[k].stem;
  }
  RecalcRhythmFromBarIndex(0, kSentinelRecalcFlags, 0);
  TLNoteList& after = ListOf(t);
  uint32_t marked = 0;
  for (int32_t s = 0; s < StaffCountOf(t); ++s) {
    for (int32_t v = 0; v < StaffVoiceCount[t][s] && marked < after.count; ++v, ++marked)
      after.notes[after.count - 1 - marked].notationCount = -1;
  }
  for (uint32_t i = 0; i < savedCount && i + 1 < after.count; ++i) {
    TLNote& note = after.notes[i];
    if (!NotePassesLevelFilter(&note, static_cast<int32_t>(t), -1.0f) || note.notationCount < 1) continue;
    const int32_t n = std::min(note.notationCount, savedParts[i]);
    for (int32_t k = 0; k < n; ++k) note.notation[k].stem = saved[i * kSavedPlaceholders + k];
  }
}

void RemoveSentinels() {
  for (uint32_t t = 0; t < g_TLTrackCount && t < kBuildTracks; ++t) {
    if (!IsNoteModeTrack(t) || TrackNoteTotal(static_cast<int32_t>(t)) == 0) continue;
    SetCurrentTrack(static_cast<int32_t>(t));
    TLResetScoreBuilder();
    bool removed = false;
    for (int32_t s = 0; s < StaffCountOf(t); ++s) {
      for (int32_t v = 0; v < StaffVoiceCount[t][s]; ++v) {
        const TLNoteList& list = ListOf(t);
        if (list.count == 0 || list.notes[list.count - 1].notationCount != -1) continue;
        TLFreeNoteNotation(&g_TLTracks[t], 0, list.count - 1);
        TLFreeNoteAnalyses(&ListOf(t).notes[list.count - 1], -1);
        TLRemoveNote(t, static_cast<uint32_t>(s));
        removed = true;
      }
    }
    const TLNoteList& list = ListOf(t);
    if (removed && list.count > 0 && g_TLTracks[t].barCount > 0)
      RecalcRhythmFromBar(kEndRecalcFlags, list.notes[list.count - 1].end);
  }
}

// A name of at most `kTLNameUnits` units, up to its terminator.
std::u16string_view NameText(const TCHAR* units) {
  size_t length = 0;
  while (length < kTLNameUnits && units[length] != 0) ++length;
  return std::u16string_view(units, length);
}

// The lowest pitch a treble staff holds with two ledger lines below it (G3), and the highest a
// bass staff holds with two ledger lines above it (E4).
constexpr float kTrebleStaffLowest = 55.0f;
constexpr float kBassStaffHighest = 64.0f;
// Onsets closer than this to the first of a group sound together.
constexpr float kTogetherSeconds = 0.05f;
// Two hands' music: at least this many onsets, and this share of all the onsets, sound a note
// below the treble staff's reach with one above the bass staff's.
constexpr int32_t kTwoHandOnsets = 4;
constexpr float kTwoHandShare = 0.1f;

// True when `semitones` is (to the nearest semitone) the interval from a fundamental up to one of
// its harmonics 2 to 8: a note found there over a low note of one line may be its own overtone.
bool IsHarmonicInterval(float semitones) {
  const int rounded = static_cast<int>(std::lround(semitones));
  return rounded == 12 || rounded == 19 || rounded == 24 || rounded == 28 || rounded == 31 || rounded == 34 ||
         rounded == 36;
}

// True when the notes that track t shows are music for two hands: a low part and a high part
// heard together, again and again, that no one staff holds. A single line, however wide, is not,
// nor a low line whose overtones were heard as notes over it.
bool TrackNeedsTwoHands(uint32_t t) {
  const TLNoteList& list = g_TLTracks[t].lists[0];
  int32_t onsets = 0;
  int32_t spanning = 0;
  float groupStart = 0.0f;
  float lowest = 0.0f;
  float highest = 0.0f;
  const auto close = [&] {
    if (onsets > 0 && lowest < kTrebleStaffLowest && highest > kBassStaffHighest &&
        !IsHarmonicInterval(highest - lowest))
      ++spanning;
  };
  for (uint32_t n = 0; n < list.count; ++n) {
    const TLNote& note = list.notes[n];
    if (note.partCount == 0 || !NotePassesLevelFilter(&note, static_cast<int32_t>(t), -1.0f)) continue;
    const float pitch = note.parts[0].pitch;
    if (onsets > 0 && note.start - groupStart < kTogetherSeconds) {
      lowest = std::min(lowest, pitch);
      highest = std::max(highest, pitch);
      continue;
    }
    close();
    ++onsets;
    groupStart = note.start;
    lowest = highest = pitch;
  }
  close();
  return spanning >= kTwoHandOnsets &&
         static_cast<float>(spanning) >= kTwoHandShare * static_cast<float>(onsets);
}

// A recording opened without the instrument dialog still carries the default instrument
// ("Piano" unless set otherwise), which would write every melody on a piano's grand staff. It is
// transcribed as the instrument that fingerprinting recognised in most of its notes (the one the
// program reports for the track), when the instrument list knows that name: a flute on one
// treble staff, a piano on its grand staff. The notes of two hands keep the default: a timbre
// heard as a guitar's or a flute's in an electric piano's or an ensemble's sound would put a
// bass line and a melody on one staff.
void TakeRecognisedInstrument(uint32_t t) {
  const TLTrack& track = g_TLTracks[t];
  if (NameText(track.instrumentName) != NameText(g_TLDefaultInstrument)) return;
  const TLTrackInstrumentCount found = TLCountTrackInstrument(static_cast<int32_t>(t));
  if (found.carrying == 0 || !TLInstrumentHasStoreEntry(found.id) ||
      g_TLInstruments[found.id].name == nullptr)
    return;
  const std::u16string_view name = NameText(g_TLInstruments[found.id].name);
  const std::u16string terminated(name);
  InstrumentClefInfo clefs{};
  LookupGeneralMidiInstrument(terminated.c_str(), nullptr, -1, nullptr, &clefs, nullptr);
  if (name.empty() || clefs.count == 0) return;  // a name the instrument list does not know
  if (!WritesGrandStaff(clefs) && TrackNeedsTwoHands(t)) return;
  TLSetTrackInstrumentName(static_cast<int32_t>(t), terminated.c_str());
}

// The name of the track's staves: the track's own name, except that a track that still carries
// the name every new track is given ("MGS_TLTrack"), or none, takes its instrument's name. A
// recording opened as a piano then shows "Piano" beside its braced staves, and the exports find
// the instrument, its program and its staves by that name, where "Track" names none.
void StaffNameOfTrack(uint32_t t, char16_t (&out)[kBuildNameUnits]) {
  const TLTrack& track = g_TLTracks[t];
  TCHAR defaultName[kTLNameUnits] = {};
  Msg_LookupKey("MGS_TLTrack", defaultName, kTLNameUnits);
  const std::u16string_view own = NameText(track.name);
  const std::u16string_view instrument = NameText(track.instrumentName);
  const bool unnamed = own.empty() || own == NameText(defaultName);
  const std::u16string_view name = unnamed && !instrument.empty() ? instrument : own;
  std::fill(std::begin(out), std::end(out), u'\0');
  std::copy_n(name.begin(), std::min<size_t>(name.size(), kBuildNameUnits - 1), out);
}

// The state of one attempt: cursors at each voice's first note, staff attributes, instrument
// programs, clefs and keys, the opening time signature.
void SetUpAttemptState(ScoreBuildState* state, VoiceTable* skip, bool last) {
  *state = ScoreBuildState{};
  std::memset(*skip, 0, sizeof(VoiceTable));
  state->notLastAttempt = last ? 0 : 1;
  SetFirstVoiceNotes(state, skip);
  for (uint32_t t = 0; t < kBuildTracks; ++t) {
    state->lineCount[t] = 5;
    if (t < g_TLTrackCount) StaffNameOfTrack(t, state->staffName[t]);
  }
  for (int32_t b = 0; b < kBuildBars; ++b) state->barCode[b] = kBarCodeOrdinary;
  for (uint32_t t = 0; t < g_TLTrackCount && t < kBuildTracks; ++t) {
    if (!IsNoteModeTrack(t)) continue;
    InstrumentClefInfo clefs{};
    int8_t transposition = 0;
    state->program[t] = LookupGeneralMidiInstrument(g_TLTracks[t].instrumentName, &transposition, -1, nullptr,
                                                    &clefs, nullptr);
    state->transposition[t] = static_cast<int8_t>(-transposition);
    for (int32_t s = 0; s < kBuildStaves; ++s) {
      state->clefWindowEnd[t][s] = 0xFFFFFFFFu;
      state->key[t][s] = g_TLTracks[t].keySignature;
      GetInstrumentClefs(&state->clefs[t][s], clefs);
    }
  }
  const int32_t current = g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount
                              ? g_TLCurrentTrack
                              : 0;
  state->numerator = g_TLTracks[current].timeSigNumerator;
  state->denominator = g_TLTracks[current].timeSigDenominator;
}

uint64_t PlacedPosition(const ScoreBuildState& state) {
  uint64_t position = 0;
  for (uint32_t t = 0; t < g_TLTrackCount && t < kBuildTracks; ++t)
    position += static_cast<uint32_t>(std::max(state.noteIndex[t][0][0], 0));
  return position;
}

// Builds the whole score at the present staff height. kFinished when the music was laid out
// (possibly cut at the page limit: `truncated`), kFailed when the attempt gave up.
PageCommit RunAttempt(bool last, bool* truncated) {
  auto state = std::make_unique<ScoreBuildState>();
  auto previous = std::make_unique<ScoreBuildState>();
  VoiceTable skip;
  SetUpAttemptState(state.get(), &skip, last);
  // The notes stand still for the whole attempt: the clef windows read their bar tables once.
  struct ClefIndexScope {
    ClefIndexScope() { BuildClefBarIndex(); }
    ~ClefIndexScope() { ClearClefBarIndex(); }
  } clefIndex;
  uint64_t total = 0;
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) total += TrackNoteTotal(static_cast<int32_t>(t));
  uint8_t carry = 0;
  ScoreBuildDriver& d = g_ScoreBuildDriver;
  for (int32_t page = 0;; ++page) {
    if (page >= kScoreMaxPages) {
      *truncated = true;
      return PageCommit::kFinished;
    }
    std::memcpy(previous.get(), state.get(), sizeof(ScoreBuildState));
    const PageCommit done = BuildScorePage(state.get(), skip, &carry, page);
    if (done == PageCommit::kFailed) return done;
    const ScoreProgressStep progress = NextScoreProgress(&d.progressShown, d.startCentiseconds,
                                                         Time_Centiseconds(), PlacedPosition(*state), total);
    if (progress.begin) g_Hooks.progressBegin(d.progressTitle);
    if (progress.percent >= 0) g_Hooks.progressSet(progress.percent);
    if (CompareBuildProgress(*previous, *state) == 0)
      return done == PageCommit::kFinished ? done : PageCommit::kFailed;
    if (done == PageCommit::kFinished) return done;
  }
}

}  // namespace

ScoreProgressStep NextScoreProgress(bool* shown, int32_t startCentiseconds, int32_t nowCentiseconds,
                                    uint64_t position, uint64_t total) {
  ScoreProgressStep step;
  if (total == 0) return step;
  // The clock counts in 31 bits and may wrap between the start and now.
  const uint32_t elapsed =
      (static_cast<uint32_t>(nowCentiseconds) - static_cast<uint32_t>(startCentiseconds)) & 0x7FFFFFFFu;
  if (!*shown && position <= total / 2 && elapsed >= static_cast<uint32_t>(kProgressDelay)) {
    *shown = true;
    step.begin = true;
  }
  // The cursors count the sentinels too, so the figure is held at 100.
  if (*shown) step.percent = static_cast<int32_t>(std::min<uint64_t>(position * 100 / total, 100));
  return step;
}

void SetScoreBasePathsFromSong() {
  if (g_ScorePageCount != 0) return;
  for (auto& name : g_ScoreSaveBaseNames) CopyPathWithoutExtension(name, g_TLProjectPath);
}

// Every track that holds notes and that `take` accepts is shown as notes, its rhythm detected
// and transcribed; the current track stays current. How many were transcribed.
template <typename Take>
int32_t TranscribeTracks(Take take) {
  const int32_t current = g_TLCurrentTrack;
  int32_t transcribed = 0;
  for (uint32_t t = 0; t < g_TLTrackCount && t < kBuildTracks; ++t) {
    if (ListOf(t).count == 0 || !take(t)) continue;
    // A track opened from audio keeps its level filter as a notation track: the notes that the
    // masking rating hides (weak notes under louder neighbours) stay out of the score.
    if ((g_TLTracks[t].flags & kTLTrackFlagSequence) != 0) {
      TLSetTrackFlagBits(static_cast<int32_t>(t), kTLTrackFlagFilterOn);
      TakeRecognisedInstrument(t);
    }
    TLClearTrackFlagBits(static_cast<int32_t>(t), kTLTrackFlagSequence);
    SetCurrentTrack(static_cast<int32_t>(t));
    TLResetScoreBuilder();
    TLDetectRhythm(0);
    TLSortTrackNotes(0, static_cast<int32_t>(t), 1, 0, 0, 0);
    RecalcRhythmFromBarIndex(0, kSentinelRecalcFlags, 0);
    ++transcribed;
  }
  SetCurrentTrack(current >= 0 ? current : 0);
  TLResetScoreBuilder();
  return transcribed;
}

void TranscribeAnalysedTracks() {
  // A new score replaces whatever the document held.
  if (g_ScorePageCount > 0) EmptyScoreDocument();
  TranscribeTracks([](uint32_t) { return true; });
}

bool TranscribeUntranscribedTracks() {
  if (HasNoteModeTrack()) return false;
  return TranscribeTracks([](uint32_t t) { return !IsNoteModeTrack(t); }) > 0;
}

ScoreFileSummary SummariseScoreDocument() {
  ScoreFileSummary s;
  s.version = g_ScoreStreamVersion;
  s.staves = g_StaffCount > 0 ? g_StaffCount - 1 : 0;
  s.pages = g_ScorePageCount;
  if (g_StaffCount > 1) s.bars = CountScoreBars(1);
  return s;
}

std::string CreatedScoreLine(const CreateScoreResult& result) {
  if (result.outcome != CreateScoreOutcome::kCreated)
    return "no score made" + (result.message.empty() ? std::string() : ": " + result.message);
  char height[48];
  std::snprintf(height, sizeof height, "; staff height %.3f mm; ", result.staffHeight);
  std::string summary = FormatScoreSummary(SummariseScoreDocument());
  // "score: ..." becomes "score made: ...".
  if (summary.rfind("score:", 0) == 0) summary.replace(0, 6, "score made:");
  return summary + height + FormatScoreWalkSummary(WalkScoreDocument());
}

bool HasNoteModeTrack() {
  for (uint32_t t = 0; t < g_TLTrackCount; ++t)
    if (IsNoteModeTrack(t)) return true;
  return false;
}

namespace {

// Every page of the new score is measured and put on its margins now, as an edit of it would, so
// that the first edit leaves the page where it stands; a page that moved keeps its new place in its
// page data. The last page built stays current.
void PutCreatedPagesOnMargins() {
  const int last = g_ScoreCurrentPage;
  for (int page = 1; page <= g_ScorePageCount; ++page) {
    if (page != g_ScoreCurrentPage) {
      g_ScoreCurrentPage = page;
      ClearCurrentPageLayout();
      LoadScorePageData(nullptr);
    }
    const PageLayout& layout = g_PageLayout;
    const int32_t before[] = {layout.offsetX, layout.offsetY, layout.pageWidth, layout.pageHeight};
    RebuildObjectBoxes();
    const int32_t after[] = {layout.offsetX, layout.offsetY, layout.pageWidth, layout.pageHeight};
    if (std::equal(std::begin(before), std::end(before), std::begin(after))) continue;
    WritePageData(false, nullptr);
    // The staff rows that the drawing joins barlines and braces by are measured again where the
    // page now stands.
    ClearScorePageBoxes();
    g_Hooks.measureScorePage();
  }
  if (g_ScoreCurrentPage != last && last >= 1) {
    g_ScoreCurrentPage = last;
    ClearCurrentPageLayout();
    LoadScorePageData(nullptr);
  }
}

}  // namespace

void ShowCreatedScore() {
  SetPageHasImage(false);
  if (g_ScorePageCount > 0) {
    g_ScoreCurrentPage = 1;
    ClearCurrentPageLayout();
    LoadScorePageData(nullptr);
  }
  FindPageStartTimeSignature();
  ResetScoreViewState();  // the page picker too
  ResetScoreWindowView(true);
  Window_Invalidate(g_OutputWindow);
  RelayoutScoreView(0, false);
}

CreateScoreResult CheckScoreCreation(bool capturing, bool opening) {
  CreateScoreResult result;
  result.outcome = CreateScoreOutcome::kCreated;
  const uint8_t mergedBefore = SetMergedNoteLists(1);
  const auto refuse = [&](CreateScoreOutcome outcome, const char* key) {
    Msg_Report(0, key);
    result.outcome = outcome;
    result.message = key;
  };
  if (!HasNoteModeTrack()) {
    refuse(CreateScoreOutcome::kNoNotation, "MGS_TLnonotationfound");
  } else {
    if (g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount) {
      TLSortTrackNotes(0, g_TLCurrentTrack, 1, 0, 0, 0);
      RecalcRhythmFromTime(0, 0.0f);
    }
    if (capturing) {
      refuse(CreateScoreOutcome::kCapturing, "ER_TLcapturing");
    } else if (opening) {
      refuse(CreateScoreOutcome::kOpening, "ER_TLopening");
    }
  }
  SetMergedNoteLists(mergedBefore);
  return result;
}

CreateScoreResult CreateScoreFromTracks(bool transfer) {
  CreateScoreResult result;
  const uint8_t mergedBefore = SetMergedNoteLists(1);
  const auto finish = [&]() {
    SetMergedNoteLists(mergedBefore);
    g_ScoreBuildDriver.staffLeft = 0;
    return result;
  };
  bool anyNotes = false;
  for (uint32_t t = 0; t < g_TLTrackCount; ++t)
    anyNotes = anyNotes || (IsNoteModeTrack(t) && TrackNoteTotal(static_cast<int32_t>(t)) != 0);
  if (!anyNotes) {
    result.outcome = CreateScoreOutcome::kNoNotes;
    return finish();
  }
  const uint8_t fromTracksBefore = g_ScoreFromTracks;
  g_ScoreFromTracks = 1;
  CountVoices();
  g_ScoreStreamVersion = g_ScoreCurrentVersion;
  ScoreBuildDriver& d = g_ScoreBuildDriver;
  Msg_LookupKey("MGS_TLcreatingscore", d.progressTitle, 256);
  d.progressShown = false;
  d.startCentiseconds = Time_Centiseconds();
  SetScoreBasePathsFromSong();
  ResetBarLimitReport();

  const int32_t current = g_TLCurrentTrack;
  // The tempo the score is made at; the tempo mark of its first system shows it.
  SetSongTempo(TLGetSongTempo());
  for (uint32_t t = 0; t < g_TLTrackCount && t < kBuildTracks; ++t)
    if (IsNoteModeTrack(t) && TrackNoteTotal(static_cast<int32_t>(t)) != 0) AddSentinels(t);
  SetCurrentTrack(current);
  TLResetScoreBuilder();

  d.staffHeight = kFirstStaffHeight;
  SetUpScorePage(true);
  d.marginTop = 18.5;
  d.marginBottom = 13.0;
  d.marginLeft = 14.5;
  d.marginRight = 14.5;
  bool built = false;
  for (int32_t a = 0; a < kAttempts && !built; ++a) {
    if (a >= 1 && a <= 3) d.staffHeight *= kAttemptShrink;
    SetUpScorePage(true);
    const double usable = g_ScoreDocument.pageHeight / 10.0 - 18.5 - 13.0;
    if (RequiredScoreHeight(d.staffHeight) > usable) continue;
    bool truncated = false;
    if (RunAttempt(a == kAttempts - 1, &truncated) != PageCommit::kFailed) {
      built = true;
      result.attempt = a;
      result.staffHeight = d.staffHeight;
      result.truncated = truncated;
      if (truncated) {
        ShowMessageBox(kScorePageLimitText, nullptr, kMBOk | kMBIconInformation);
        result.message = Str_Utf16ToUtf8(kScorePageLimitText);
      }
    } else {
      // Discarding forgets the save names; the next attempt's score is the song's all the same.
      DiscardScore(nullptr, true, false);
      SetScoreBasePathsFromSong();
    }
  }
  RemoveSentinels();
  SetCurrentTrack(current);
  TLResetScoreBuilder();
  if (built) {
    ScoreRipFollowsProjectRip();
    result.outcome = CreateScoreOutcome::kCreated;
    PutCreatedPagesOnMargins();
    if (!transfer) {
      SetScoreSavedState(0);
      ResetScoreUndo();
      AutoSaveScore(true, false);
      ShowCreatedScore();
    }
  } else {
    // Nothing was made: the user hears why instead of finding an empty score.
    EmptyScoreDocument();
    result.outcome = CreateScoreOutcome::kFitsNothing;
    result.message = Str_Utf16ToUtf8(kScoreFitsNothingText);
    ShowMessageBox(kScoreFitsNothingText, nullptr, kMBOk | kMBIconInformation);
  }
  if (d.progressShown) g_Hooks.progressEnd();
  g_ScoreFromTracks = fromTracksBefore;
  return finish();
}
