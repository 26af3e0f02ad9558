// The staff notation builder: the walk of one system across all staves.
#include "scorebuild/glyphanote.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "rhythm/time_signature.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/theory/pitch_spelling.h"
#include "scorebuild/attached_objects.h"
#include "scorebuild/chord_placement.h"
#include "scorebuild/clef_choice.h"
#include "scorebuild/note_values.h"
#include "scorebuild/placed_symbols.h"
#include "scorebuild/scorebuild_globals.h"
#include "scorebuild/staff_geometry.h"
#include "scorebuild/system_columns.h"
#include "song/key_accidentals.h"

namespace {

constexpr double kHeadGap = 2.0;        // after the system start and after the system head
constexpr double kSecondOffset = 2.55;  // a note beside a neighbour one step higher
constexpr double kVoiceOffset = 1.275;  // voices 2 and 1 beside voices 0 and 3
constexpr double kOneBarRestRoom = 10.0;
constexpr double kMultiBarRestRoom = 20.0;
constexpr double kDefaultBarRestSpacing = 10.0;
constexpr double kPartialRestColumn = 2 + 1 + 1 + 20;
constexpr double kBarRestMargin = 1 + 2 + 1;
constexpr double kOneBarRestHalf = 5.0;
constexpr double kMultiBarRestHalf = 10.0;
constexpr double kGapBeforeBarline = 1.0;  // as the bar lines are placed
constexpr double kGapAfterBarline = 2.0;
constexpr int32_t kFinalBarline = 55;
constexpr uint8_t kRestNotPlaced = 1;
constexpr uint8_t kRestNoRoom = 2;
constexpr uint8_t kRestNoRoomAdvancing = 3;
constexpr int32_t kMaxColumns = 1 << 22;  // a walk never needs more; ends a malformed one

struct VoiceRef {
  int32_t t, s, v;
};

struct WholeBarRest {
  VoiceRef voice;
  const TLNotationPart* part;  // null for a finished voice
};

// The indexes that move a voice through its notes.
struct VoiceIndexes {
  int32_t note, part, rest, barsSpent;
};

int32_t VoicesOf(int32_t t, int32_t s) { return std::min<int32_t>(StaffVoiceCount[t][s], kBuildVoices); }

template <typename Visit>
void EachVoice(Visit&& visit) {
  const int32_t tracks = BuildTracksInUse();
  for (int32_t t = 0; t < tracks; ++t) {
    for (int32_t s = 0; s < kBuildStaves; ++s) {
      for (int32_t v = 0; v < VoicesOf(t, s); ++v) visit(VoiceRef{t, s, v});
    }
  }
}

template <typename Visit>
void EachStaff(Visit&& visit) {
  const int32_t tracks = BuildTracksInUse();
  for (int32_t t = 0; t < tracks; ++t) {
    for (int32_t s = 0; s < kBuildStaves; ++s) {
      if (VoicesOf(t, s) > 0) visit(t, s);
    }
  }
}

const TLNote* NoteAt(int32_t t, int32_t s, int32_t note) {
  const TLNoteList* list = StaffNoteList(t, s);
  if (list == nullptr || note < 0 || static_cast<uint32_t>(note) >= list->count) return nullptr;
  return &list->notes[note];
}

int32_t RestsOf(const TLNote& note) { return std::clamp(note.restCount, 0, kTLMaxRestParts); }
int32_t PartsOf(const TLNote& note) { return std::clamp(note.notationCount, 0, kTLMaxNotationParts); }

// The voice's next rest or notation part at `at`; null when its note has none left.
const TLNotationPart* ItemAt(const TLNote& note, const VoiceIndexes& at, bool* isRest) {
  *isRest = at.rest >= 0 && at.rest < RestsOf(note);
  if (*isRest) return &note.rests[at.rest];
  if (at.part >= 0 && at.part < PartsOf(note)) return &note.notation[at.part];
  return nullptr;
}

bool IsBarRest(const TLNotationPart& rest) { return rest.beamOrBarCount >= 1; }

// Moves past notes with nothing left to the voice's next note.
void Settle(VoiceIndexes* at, const VoiceRef& r) {
  for (;;) {
    const TLNote* note = NoteAt(r.t, r.s, at->note);
    if (note == nullptr) return;
    bool isRest = false;
    if (ItemAt(*note, *at, &isRest) != nullptr) return;
    at->note = NextVoiceNote(at->note, r.t, r.s, r.v);
    at->part = at->rest = at->barsSpent = 0;
  }
}

// A bar rest's attached objects allow it to join a multi-bar rest: rest objects only, none of them
// marked (bits 2 and 3 of the second byte).
bool PlainBarRest(const TLNotationPart& rest) {
  if (rest.data == nullptr) return true;
  size_t at = 0;
  while (at < rest.dataLength) {
    const uint8_t* object = rest.data + at;
    if (ScoreObjectKindOf(object[0]) != ScoreObjectKind::kRest) return false;
    if (rest.dataLength - at < 2 || (object[1] & 0x0C) != 0) return false;
    const int length = ScoreObjectLengthIn(object, rest.dataLength - at, g_ScoreStreamVersion);
    if (length <= 0) return false;
    at += static_cast<size_t>(length);
  }
  return true;
}

int32_t BeatShift(int32_t denominator) {
  const int32_t beat = 1024 / std::max(denominator, 1);
  static constexpr int32_t kBelow[] = {9, 17, 33, 65, 129, 257, 513};
  for (int32_t shift = 0; shift < 7; ++shift) {
    if (beat < kBelow[shift]) return shift;
  }
  return 7;
}

// The written ticks of a value: its plain value with its dots, no tuplet factor.
uint32_t WrittenTicks(const TLNotationPart& part) {
  if (part.valueCode > 12) return 0;
  uint32_t add = 8u << part.valueCode;
  uint32_t ticks = add;
  for (int32_t d = 0; d < part.dots && add > 1; ++d) {
    add /= 2;
    ticks += add;
  }
  return ticks;
}

int32_t PixelsOf(double mm, int32_t resolution) {
  return static_cast<int32_t>(static_cast<float>(mm * resolution / 25.4 + 0.5));
}

class SystemWalk {
 public:
  SystemWalk(ScoreBuildState* state, const VoiceTable& startIndexes, uint8_t* pending, PlacedItemLists* lists,
             double width, double spacing, bool emit, int32_t mode, int32_t page)
      : s_(state),
        start_(startIndexes),
        pending_(pending),
        lists_(emit ? lists : nullptr),
        width_(width),
        spacing_(spacing),
        emit_(emit && lists != nullptr),
        mode_(mode),
        page_(page),
        columnCopy_(std::make_unique<ScoreBuildState>()),
        barLineCopy_(std::make_unique<ScoreBuildState>()),
        memory_(std::make_unique<BarAccidentals>()) {}

  bool Run();
  void StaffRows(SystemRows* rows) const;

 private:
  VoiceIndexes Indexes(const VoiceRef& r) const {
    return {s_->noteIndex[r.t][r.s][r.v], s_->partIndex[r.t][r.s][r.v], s_->restIndex[r.t][r.s][r.v],
            s_->barsSpent[r.t][r.s][r.v]};
  }
  void SetIndexes(const VoiceRef& r, const VoiceIndexes& at) {
    s_->noteIndex[r.t][r.s][r.v] = at.note;
    s_->partIndex[r.t][r.s][r.v] = at.part;
    s_->restIndex[r.t][r.s][r.v] = at.rest;
    s_->barsSpent[r.t][r.s][r.v] = at.barsSpent;
  }
  bool Finished(const VoiceRef& r) const {
    return gap_[r.t][r.s][r.v] == 0 && NoteAt(r.t, r.s, s_->noteIndex[r.t][r.s][r.v]) == nullptr;
  }
  double& Cursor(const VoiceRef& r) { return s_->voiceCursor[r.t][r.s][r.v]; }
  double& Right(const VoiceRef& r) { return s_->rightEdge[r.t][r.s][r.v]; }

  void ResetStaves();
  void CarryOpenMarks(double start);
  void StartSystem();
  void BeginMusic();
  bool AtBeginning() const;
  void RebuildMemory(int32_t t, int32_t s);
  void RunSlursDown(const VoiceRef& r, uint32_t ticks, double endX = 0);
  uint32_t AdvanceTicks(const VoiceRef& r, const TLNotationPart& part);
  int32_t HeadPosition(const VoiceRef& r, const TLNote& note) const;
  double NeighbourOffset(const VoiceRef& r, const std::vector<ColumnItem>& column);
  bool PlaceVoice(const VoiceRef& r, const std::vector<ColumnItem>& column, double columnX,
                  int32_t counts[3]);
  bool BarComplete() const;
  void WholeBarRests();
  void NoteBarFillingRest(const VoiceRef& r, int32_t symbolsBefore, uint32_t ticks, uint32_t tickBefore);
  bool SharesStaffRest(const VoiceRef& r, uint32_t tickBefore, uint32_t ticks);
  bool WillRestThroughBar(const VoiceRef& r) const;
  void CentreBarFillingRests(double barEnd);
  void ClefChanges();
  bool CloseBar();
  bool FullTest(double x);
  void PlaceOnStaff(int32_t t, int32_t s, double* cursor, double* right);
  template <typename Place>
  void AtStaff(int32_t t, int32_t s, Place&& place);
  void SaveBarStart();

  ScoreBuildState* s_;
  const VoiceTable& start_;
  uint8_t* pending_;
  PlacedItemLists* lists_;
  double width_, spacing_;
  bool emit_;
  int32_t mode_, page_;
  uint32_t barLength_ = 0;
  uint32_t leadIn_ = 0;

  std::unique_ptr<ScoreBuildState> columnCopy_, barLineCopy_;
  SystemSnapshots snapshots_{};
  std::unique_ptr<BarAccidentals> memory_;
  uint32_t gap_[kBuildTracks][kBuildStaves][kBuildVoices] = {};
  double barStart_[kBuildTracks][kBuildStaves][kBuildVoices] = {};
  int32_t highestChordVoice_[kBuildTracks][kBuildStaves] = {};
  // The bar of the last column placed and the right edge of its items.
  uint32_t previousColumnBar_ = kNoBar;
  double previousColumnRight_ = 0;
  bool marked_[kBuildTracks][kBuildStaves] = {};
  // The voices that rest through the current bar with one rest from its start.
  bool restsThroughBar_[kBuildTracks][kBuildStaves][kBuildVoices] = {};
  uint8_t scratch_[2 * kBuildTracks] = {};
  std::vector<WholeBarRest> wholeBarRests_;
  // Plain rests that fill their voice's bar alone (the symbol and the voice), centred in the bar
  // once its end is known.
  std::vector<std::pair<int32_t, VoiceRef>> barFillingRests_;
  struct CarriedSlur {
    VoiceRef voice;
    int32_t slot;
    int32_t extent;
  };
  std::vector<CarriedSlur> carriedSlurs_;
};

template <typename Place>
void SystemWalk::AtStaff(int32_t t, int32_t s, Place&& place) {
  const int32_t voices = VoicesOf(t, s);
  double cursor = 0, right = 0;
  for (int32_t v = 0; v < voices; ++v) {
    cursor = std::max(cursor, s_->voiceCursor[t][s][v]);
    right = std::max(right, s_->rightEdge[t][s][v]);
  }
  place(&cursor, &right);
  for (int32_t v = 0; v < voices; ++v) {
    s_->voiceCursor[t][s][v] = cursor;
    s_->rightEdge[t][s][v] = right;
  }
}

void SystemWalk::ResetStaves() {
  const bool hide = mode_ == 0 && page_ != 0 && g_ScoreBuildDriver.createdStaffCount + 1 > 5;
  // A slur still open at the end of the previous system goes on in this one: its reach is noted
  // before the outlines are cleared, to be entered again at the line's start.
  carriedSlurs_.clear();
  EachVoice([&](const VoiceRef& r) {
    for (int32_t k = 0; k < kSlurSlots; ++k) {
      SlurSlot& slot = s_->slurs[r.t][r.s][r.v][k];
      if (slot.inUse == 0) {
        slot = SlurSlot{};
        continue;
      }
      const OutlineEntry* list = slot.above ? s_->outlineAbove[r.t][r.s] : s_->outlineBelow[r.t][r.s];
      const int32_t count = slot.above ? s_->outlineAboveCount[r.t][r.s] : s_->outlineBelowCount[r.t][r.s];
      if (slot.outlineEntry != kNoOutlineEntry && slot.outlineEntry < count)
        carriedSlurs_.push_back({r, k, list[slot.outlineEntry].extent});
      slot.outlineEntry = kNoOutlineEntry;
    }
  });
  EachStaff([&](int32_t t, int32_t s) {
    s_->outlineAboveCount[t][s] = 0;
    s_->outlineBelowCount[t][s] = 0;
    if (mode_ == 0) s_->hidden[t][s] = hide ? 1 : 0;
  });
  std::memset(scratch_, 0, sizeof scratch_);
}

// The slurs and hairpins carried over from the previous system reach into this system's outlines
// from the line's start `start` (mm): a slur until it ends, a hairpin over what it has left to
// run, at most to the line's end (a hairpin longer than this line too goes on to the next).
void SystemWalk::CarryOpenMarks(double start) {
  const int16_t x = LayoutToPixel(start);
  for (const CarriedSlur& carried : carriedSlurs_) {
    const VoiceRef& r = carried.voice;
    SlurSlot& slot = s_->slurs[r.t][r.s][r.v][carried.slot];
    OutlineEntry* list = slot.above ? s_->outlineAbove[r.t][r.s] : s_->outlineBelow[r.t][r.s];
    int32_t* count = slot.above ? &s_->outlineAboveCount[r.t][r.s] : &s_->outlineBelowCount[r.t][r.s];
    const int32_t before = *count;
    AddOutlineEntry(list, count, x, static_cast<int16_t>(x + 3), carried.extent);
    if (*count > before) slot.outlineEntry = static_cast<uint16_t>(before);
  }
  const int32_t lineEnd = LayoutToPixel(width_ + kHairpinEndGap);
  EachStaff([&](int32_t t, int32_t s) {
    for (PendingHairpin& pending : s_->pendingHairpins[t][s]) {
      if (pending.inUse == 0) continue;
      const int32_t end = x + pending.remaining;
      const auto x2 = static_cast<int16_t>(std::clamp(std::min(end, lineEnd), -32768, 32767));
      if (pending.above != 0) {
        AddOutlineEntry(s_->outlineAbove[t][s], &s_->outlineAboveCount[t][s], x, x2, pending.extent);
      } else {
        AddOutlineEntry(s_->outlineBelow[t][s], &s_->outlineBelowCount[t][s], x, x2, pending.extent);
      }
      if (end > lineEnd && lineEnd > x) {
        pending.remaining = end - lineEnd;
      } else {
        pending = PendingHairpin{};
      }
    }
  });
}

void SystemWalk::RebuildMemory(int32_t t, int32_t s) {
  AccidentalMemory& memory = memory_->staff[t][s];
  std::fill(std::begin(memory), std::end(memory), int16_t{0});
  const int32_t key = std::clamp(s_->key[t][s], -7, 7);
  BuildKeyAccidentalTable(memory, key > 0, std::abs(key), s_->clefs[t][s].current.type - 1);
}

void SystemWalk::SaveBarStart() {
  EachVoice([&](const VoiceRef& r) { barStart_[r.t][r.s][r.v] = Cursor(r); });
}

void SystemWalk::StartSystem() {
  ResetStaves();
  std::memset(restsThroughBar_, 0, sizeof restsThroughBar_);
  s_->passedBarLine = 0;
  s_->barsInSystem = 0;
  double start = 0;
  if (emit_) {
    // The output pass starts at the left edge of the first shown staff.
    bool found = false;
    EachStaff([&](int32_t t, int32_t s) {
      if (found || s_->hidden[t][s] != 0) return;
      const int32_t g = FindStaffGeometry(lists_->geometry, lists_->geometryCount, 0, s_->scoreStaff[t][s]);
      if (g < 0) return;
      found = true;
      const int32_t r = g_PageLayout.resolution > 0 ? g_PageLayout.resolution : kCreateResolution;
      start = lists_->geometry[g].left * 25.4 / r;
    });
  }
  CarryOpenMarks(start);
  EachVoice([&](const VoiceRef& r) {
    Cursor(r) = start + kHeadGap;
    Right(r) = start;
  });
  EachVoice([&](const VoiceRef& r) {
    VoiceIndexes at = Indexes(r);
    Settle(&at, r);
    SetIndexes(r, at);
  });
  EachStaff([&](int32_t t, int32_t s) {
    StaffClefState& clefs = s_->clefs[t][s];
    if (clefs.current.type == 0) {
      ClefPair clef = ClefForNote(&clefs, s_->key[t][s], t, s, s_->transposition[t], s_->noteIndex[t][s][0],
                                  s_->partIndex[t][s][0], s_->program[t], &s_->clefWindowEnd[t][s]);
      if (clef.type == 0)
        clef = clefs.instrumentFirst.type != 0 ? clefs.instrumentFirst : ClefPair{kClefTreble, 0};
      clefs.current = clef;
    }
  });
  const double numerator = std::max(s_->numerator, 1);
  const double denominator = std::max(s_->denominator, 1);
  barLength_ = static_cast<uint32_t>(numerator / denominator * kTicksPerWhole + 0.5);
  // The system head: clef and key on every staff.
  const int32_t headMode = mode_ == 0 ? 1 : 2;
  EachStaff([&](int32_t t, int32_t s) {
    AtStaff(t, s, [&](double* cursor, double* right) {
      PlaceClef(lists_, cursor, right, s_->clefs[t][s].current, true, emit_, s_, t, s, headMode);
      PlaceKeySignature(lists_, cursor, right, s_->key[t][s], 0, emit_, s_->key[t][s] == 0, s_, t, s, mode_);
    });
    RebuildMemory(t, s);
  });
  AlignVoiceCursors(s_);
  EachVoice([&](const VoiceRef& r) { Cursor(r) += kHeadGap; });
}

bool SystemWalk::AtBeginning() const {
  bool beginning = true;
  EachVoice([&](const VoiceRef& r) {
    beginning = beginning && s_->noteIndex[r.t][r.s][r.v] == start_[r.t][r.s][r.v] &&
                s_->partIndex[r.t][r.s][r.v] == 0 && s_->restIndex[r.t][r.s][r.v] == 0 &&
                s_->barsSpent[r.t][r.s][r.v] == 0;
  });
  return beginning;
}

// The leading rests become gaps laid out again in the metre, and a first bar shorter than the
// metre (a pickup) is found: its length is the lead-in.
void SystemWalk::BeginMusic() {
  const uint32_t bar = barLength_;
  struct Lead {
    VoiceRef voice;
    uint32_t total = 0;
    uint32_t r = 0;
    bool barRest = false;
    bool endsAtBar = false;
  };
  std::vector<Lead> leads;
  EachVoice([&](const VoiceRef& voice) {
    const TLNote* note = NoteAt(voice.t, voice.s, s_->noteIndex[voice.t][voice.s][voice.v]);
    if (note == nullptr) return;
    Lead lead{voice};
    const int32_t rests = RestsOf(*note);
    int32_t taken = 0;
    if (rests > 0 && IsBarRest(note->rests[0])) {
      lead.barRest = true;
    } else {
      // Plain rests of the first bar only; rests of later bars are laid out as they stand.
      const uint32_t firstBar = rests > 0 ? note->rests[0].bar : 0;
      while (taken < rests && !IsBarRest(note->rests[taken]) && !IsTupletMember(note->rests[taken]) &&
             note->rests[taken].bar == firstBar) {
        lead.total += NotationPartTicks(note->rests[taken], true);
        ++taken;
      }
    }
    s_->restIndex[voice.t][voice.s][voice.v] = taken;
    gap_[voice.t][voice.s][voice.v] = lead.total;
    if (!lead.barRest && lead.total > 0 && lead.total < bar) lead.r = bar - lead.total;
    if (taken == rests && PartsOf(*note) > 0)
      lead.endsAtBar = lead.total + NotationPartTicks(note->notation[0], true) == bar;
    leads.push_back(lead);
  });
  // The lead-in: from the first voice, the largest lead, none as soon as a voice that does not
  // begin with a bar rest begins with its note or a whole bar of rests.
  uint32_t lead = 0;
  bool none = false;
  for (size_t i = 0; i < leads.size(); ++i) {
    const Lead& l = leads[i];
    if (i == 0 && l.barRest) none = true;
    if (l.barRest) continue;
    if (l.r == 0) none = true;
    lead = std::max(lead, l.r);
  }
  if (none) lead = 0;
  if (lead != 0) {
    bool exact = true;
    for (const Lead& l : leads) exact = exact && (l.r == 0 || l.endsAtBar);
    if (!exact) {
      const int32_t beats = std::max(CTimeSignature(s_->numerator, s_->denominator).BeatsPerBar(), 1);
      const uint32_t beat = std::max<uint32_t>(bar / static_cast<uint32_t>(beats), 1);
      lead = (lead + beat - 1) / beat * beat;
      if (lead >= bar) lead = 0;
    }
  }
  leadIn_ = lead;
  if (lead != 0) {
    for (const Lead& l : leads) {
      const VoiceRef& r = l.voice;
      if (l.barRest) {
        s_->tickPosition[r.t][r.s][r.v] = 0;
        gap_[r.t][r.s][r.v] = 0;
      } else {
        s_->tickPosition[r.t][r.s][r.v] = bar - lead;
        gap_[r.t][r.s][r.v] = l.total > bar - lead ? l.total - (bar - lead) : 0;
      }
    }
  }
  // The score's own time signature, printed.
  const bool symbol = CommonTimeSymbolAllowed();
  EachStaff([&](int32_t t, int32_t s) {
    AtStaff(t, s, [&](double* cursor, double* right) {
      PlaceTimeSignature(lists_, cursor, right, s_->numerator, s_->denominator, symbol, false, false, emit_,
                         s_, t, s, mode_);
    });
  });
}

void SystemWalk::RunSlursDown(const VoiceRef& r, uint32_t ticks, double endX) {
  if (ticks == 0) return;
  for (SlurSlot& slot : s_->slurs[r.t][r.s][r.v]) {
    if (slot.inUse == 0 || slot.ticksLeft <= 0) continue;
    slot.ticksLeft -= static_cast<int32_t>(std::min<uint32_t>(ticks, 0x7FFFFFFF));
    if (slot.ticksLeft > 0) continue;
    // The slur ends at this item: its outline entry reaches to it.
    if (slot.outlineEntry != kNoOutlineEntry && endX > 0) {
      OutlineEntry* list = slot.above ? s_->outlineAbove[r.t][r.s] : s_->outlineBelow[r.t][r.s];
      const int32_t count = slot.above ? s_->outlineAboveCount[r.t][r.s] : s_->outlineBelowCount[r.t][r.s];
      if (slot.outlineEntry < count) list[slot.outlineEntry].x2 = LayoutToPixel(endX);
    }
    slot = SlurSlot{};
  }
}

// Ticks a rest or part moves the voice on; a tuplet restores the position of its first member
// at its last and takes the whole tuplet.
uint32_t SystemWalk::AdvanceTicks(const VoiceRef& r, const TLNotationPart& part) {
  uint32_t& tick = s_->tickPosition[r.t][r.s][r.v];
  if (StartsTuplet(part)) s_->savedTickPosition[r.t][r.s][r.v] = tick;
  if (EndsTuplet(part)) {
    tick = s_->savedTickPosition[r.t][r.s][r.v];
    return NotationPartTicks(part, true);
  }
  return NotationPartTicks(part, false);
}

int32_t SystemWalk::HeadPosition(const VoiceRef& r, const TLNote& note) const {
  int32_t pitch = 0;
  if (note.partCount > 0) {
    const float rounded = std::floor(note.parts[0].pitch + 0.5f);
    if (rounded > -1024.0f && rounded < 1024.0f) pitch = static_cast<int32_t>(rounded);
  }
  const ClefPair clef = s_->clefs[r.t][r.s].current;
  return PitchToHeadPosition(pitch + s_->transposition[r.t], s_->key[r.t][r.s], clef.type, clef.shift);
}

// How far a voice's chord moves right beside the notes of the other voices of its staff in the
// column: seconds stand side by side, unisons of like notes share, voices 2 and 1 step aside from
// 0 and 3.
double SystemWalk::NeighbourOffset(const VoiceRef& r, const std::vector<ColumnItem>& column) {
  if (s_->tabStaff[r.t] != 0) return 0;
  const TLNote* note = NoteAt(r.t, r.s, s_->noteIndex[r.t][r.s][r.v]);
  const TLNotationPart& part = note->notation[s_->partIndex[r.t][r.s][r.v]];
  const int32_t here = HeadPosition(r, *note);
  for (const ColumnItem& item : column) {
    const VoiceRef o{static_cast<int32_t>(item.track), item.staff, item.voice};
    if (o.t != r.t || o.s != r.s || o.v == r.v || gap_[o.t][o.s][o.v] != 0) continue;
    const TLNote* other = NoteAt(o.t, o.s, s_->noteIndex[o.t][o.s][o.v]);
    if (other == nullptr) continue;
    bool isRest = false;
    const TLNotationPart* otherPart = ItemAt(*other, Indexes(o), &isRest);
    if (otherPart == nullptr || isRest) continue;
    const int32_t there = HeadPosition(o, *other);
    if (there == here + 1) return kSecondOffset;
    if (there == here && r.v > o.v) {
      const bool whole = part.valueCode >= 7 || otherPart->valueCode >= 7;
      const bool sameStem = (part.stem == 0) == (otherPart->stem == 0);
      if (whole || sameStem) return kSecondOffset;
    }
    if ((r.v == 2 && o.v == 0) || (r.v == 1 && o.v == 3)) return kVoiceOffset;
  }
  return 0;
}

// Places the next item of one voice of the column; counts[0..2] receive the parts, rests and bar
// rests it took. False when an item list is full.
bool SystemWalk::PlaceVoice(const VoiceRef& r, const std::vector<ColumnItem>& column, double columnX,
                            int32_t counts[3]) {
  uint32_t& tick = s_->tickPosition[r.t][r.s][r.v];
  double& cursor = Cursor(r);
  double& right = Right(r);
  double maximum = 0;
  double trailing = 0;
  RestPlacement rest;
  rest.x = columnX;
  rest.spacingUnit = spacing_;
  rest.columnX = columnX;
  rest.lineEnd = width_;
  rest.voice = r.v;
  if (Finished(r)) {
    tick = barLength_;
    highestChordVoice_[r.t][r.s] = 0;
    wholeBarRests_.push_back({r, nullptr});
    return true;
  }
  uint32_t& gap = gap_[r.t][r.s][r.v];
  if (gap != 0) {
    TLNotationPart value{};
    uint32_t ticks = NextRestValue(value, tick, gap, s_->numerator, BeatShift(s_->denominator));
    if (ticks == 0 || ticks > gap) ticks = gap;
    rest.part = &value;
    const int32_t symbolsBefore = emit_ ? lists_->symbolCount : 0;
    bool placed = true;
    if (!SharesStaffRest(r, tick, ticks)) {
      placed = PlaceRest(lists_, &cursor, &right, &maximum, s_, r.t, r.s, rest, emit_, mode_, &trailing);
      NoteBarFillingRest(r, symbolsBefore, ticks, tick);
    }
    tick += ticks;
    gap -= ticks;
    return placed;
  }
  const TLNote* note = NoteAt(r.t, r.s, s_->noteIndex[r.t][r.s][r.v]);
  bool isRest = false;
  const TLNotationPart* item = ItemAt(*note, Indexes(r), &isRest);
  if (item == nullptr) return true;
  if (isRest && IsBarRest(*item)) {
    ++counts[2];
    rest.part = item;
    rest.barRestCount = static_cast<int32_t>(std::min<uint32_t>(item->beamOrBarCount, 0x7FFF));
    PlaceRest(lists_, &cursor, &right, &maximum, s_, r.t, r.s, rest, false, mode_, &trailing);
    RunSlursDown(r, barLength_);
    tick += barLength_;
    wholeBarRests_.push_back({r, item});
    return true;
  }
  if (isRest) {
    ++counts[1];
    const uint32_t ticks = AdvanceTicks(r, *item);
    bool placed = true;
    const int32_t symbolsBefore = emit_ ? lists_->symbolCount : 0;
    const bool shared = item->stem == 0 && !IsTupletMember(*item) && SharesStaffRest(r, tick, ticks);
    if (item->stem != kRestNotPlaced && !shared) {
      rest.part = item;
      rest.noRoom = item->stem == kRestNoRoom || item->stem == kRestNoRoomAdvancing ? 1 : 0;
      const int32_t restIndex = s_->restIndex[r.t][r.s][r.v];
      const TLNoteList* list = StaffNoteList(r.t, r.s);
      rest.trailing =
          restIndex + 1 == RestsOf(*note) && note->notationCount == -1 &&
          NextVoiceNote(s_->noteIndex[r.t][r.s][r.v], r.t, r.s, r.v) >= static_cast<int32_t>(list->count);
      placed = PlaceRest(lists_, &cursor, &right, &maximum, s_, r.t, r.s, rest, emit_, mode_, &trailing);
      if (item->stem == 0 && !IsTupletMember(*item)) NoteBarFillingRest(r, symbolsBefore, ticks, tick);
    }
    if (ticks != 0) RunSlursDown(r, WrittenTicks(*item));
    if (item->stem != kRestNoRoom) tick += ticks;
    return placed;
  }
  ++counts[0];
  const uint32_t ticks = AdvanceTicks(r, *item);
  cursor += NeighbourOffset(r, column);
  ChordPlacement at;
  at.x = columnX;
  at.spacingUnit = spacing_;
  at.columnX = columnX;
  at.lineEnd = width_;
  const bool placed = PlaceChord(lists_, r.t, r.s, r.v, s_, &right, at, &maximum, memory_->staff[r.t][r.s],
                                 s_->transposition[r.t], emit_, mode_);
  RunSlursDown(r, WrittenTicks(*item), right);
  tick += ticks;
  highestChordVoice_[r.t][r.s] = std::max(highestChordVoice_[r.t][r.s], r.v);
  if (s_->partIndex[r.t][r.s][r.v] + 1 >= PartsOf(*note) && marked_[r.t][r.s]) {
    marked_[r.t][r.s] = false;
    RebuildMemory(r.t, r.s);
  }
  return placed;
}

// No voice has anything left in the current bar.
bool SystemWalk::BarComplete() const {
  bool complete = true;
  EachVoice([&](const VoiceRef& r) {
    if (!complete) return;
    if (gap_[r.t][r.s][r.v] != 0) {
      complete = false;
      return;
    }
    const TLNote* note = NoteAt(r.t, r.s, s_->noteIndex[r.t][r.s][r.v]);
    if (note == nullptr) {
      // A finished voice takes its part of the bar at the bar's first column.
      if (s_->tickPosition[r.t][r.s][r.v] == 0) complete = false;
      return;
    }
    bool isRest = false;
    const VoiceIndexes at{s_->noteIndex[r.t][r.s][r.v], s_->partIndex[r.t][r.s][r.v],
                          s_->restIndex[r.t][r.s][r.v], s_->barsSpent[r.t][r.s][r.v]};
    const TLNotationPart* item = ItemAt(*note, at, &isRest);
    if (item == nullptr) return;
    uint32_t bar = item->bar;
    if (isRest && IsBarRest(*item)) bar += static_cast<uint32_t>(std::max(at.barsSpent, 0));
    if (bar <= s_->barIndex) complete = false;
  });
  return complete;
}

void SystemWalk::WholeBarRests() {
  if (wholeBarRests_.empty()) return;
  int32_t voices = 0;
  EachVoice([&](const VoiceRef&) { ++voices; });
  const bool everyVoice = static_cast<int32_t>(wholeBarRests_.size()) >= voices;
  const WholeBarRest* firstWithPart = nullptr;
  for (const WholeBarRest& w : wholeBarRests_) {
    if (w.part != nullptr) {
      firstWithPart = &w;
      break;
    }
  }
  double barStartX = 0;
  EachStaff([&](int32_t t, int32_t s) {
    if (s == 0 || VoicesOf(t, 0) == 0) barStartX = barStart_[t][s][0];
  });
  // Further bars in which every voice with music holds a bar rest join this one.
  int32_t barsTaken = 0;
  std::vector<std::pair<VoiceRef, VoiceIndexes>> ahead;
  if (everyVoice) {
    EachVoice([&](const VoiceRef& r) { ahead.emplace_back(r, Indexes(r)); });
    for (;;) {
      const uint32_t nextBar = s_->barIndex + 1;
      bool music = false;
      bool allRest = true;
      for (auto& [r, at] : ahead) {
        const TLNote* note = NoteAt(r.t, r.s, at.note);
        if (note == nullptr) continue;
        music = true;
        bool isRest = false;
        const TLNotationPart* item = ItemAt(*note, at, &isRest);
        if (item == nullptr || !isRest || !IsBarRest(*item) ||
            item->bar + static_cast<uint32_t>(std::max(at.barsSpent, 0)) != nextBar ||
            (at.barsSpent == 0 && !PlainBarRest(*item))) {
          allRest = false;
          break;
        }
      }
      if (!music || !allRest) break;
      for (auto& [r, at] : ahead) {
        const TLNote* note = NoteAt(r.t, r.s, at.note);
        if (note == nullptr) continue;
        if (++at.barsSpent >= static_cast<int32_t>(note->rests[at.rest].beamOrBarCount)) {
          ++at.rest;
          at.barsSpent = 0;
        }
        Settle(&at, r);
      }
      const int32_t passed = s_->passedBarLine;
      if (!RecordBarLine(s_, barStartX, kBarCodeOrdinary)) break;
      s_->passedBarLine = passed;
      ++barsTaken;
    }
  }
  const int32_t barCount = 1 + barsTaken;
  double wbrX = -1;
  if (firstWithPart != nullptr || everyVoice) {
    double maxCursor = 0;
    EachVoice([&](const VoiceRef& r) { maxCursor = std::max(maxCursor, Cursor(r)); });
    double nSpacing = kDefaultBarRestSpacing;
    if (firstWithPart != nullptr) {
      nSpacing = NotationPartSpacing(*firstWithPart->part, s_->numerator, s_->denominator, 1, spacing_);
    }
    const double column =
        everyVoice ? barStartX + (barCount > 1 ? kMultiBarRestRoom : kOneBarRestRoom) + 2 * nSpacing
                   : barStartX + kPartialRestColumn;
    wbrX = std::max(column, maxCursor);
    EachVoice([&](const VoiceRef& r) { Cursor(r) = wbrX; });
  }
  for (auto& [r, at] : ahead) {
    if (barsTaken > 0) SetIndexes(r, at);
  }
  for (const WholeBarRest& w : wholeBarRests_) {
    const VoiceRef& r = w.voice;
    if (r.v > highestChordVoice_[r.t][r.s]) continue;
    if (w.part != nullptr && w.part->stem == kRestNotPlaced) continue;
    double x = (barStart_[r.t][r.s][r.v] - kBarRestMargin + Cursor(r)) * 0.5 -
               (barCount > 1 ? kMultiBarRestHalf : kOneBarRestHalf);
    RestPlacement rest;
    rest.x = x - 2;
    rest.spacingUnit = spacing_;
    rest.columnX = x;
    rest.lineEnd = width_;
    rest.voice = r.v;
    rest.part = w.part;
    rest.barRestCount = barCount;
    double right = Right(r);
    double maximum = 0, trailing = 0;
    PlaceRest(lists_, &x, &right, &maximum, s_, r.t, r.s, rest, emit_, mode_, &trailing);
    Right(r) = std::max(Right(r), right);
  }
  wholeBarRests_.clear();
  std::memset(highestChordVoice_, 0, sizeof highestChordVoice_);
}

// Whether a rest of `ticks` from `tickBefore` in voice `r` is left out because its staff shows one
// rest for the bar: the rest fills the bar, and every other voice of the staff rests through the
// bar too, the first of them showing the rest. The voice is marked as resting through the bar.
bool SystemWalk::SharesStaffRest(const VoiceRef& r, uint32_t tickBefore, uint32_t ticks) {
  if (tickBefore != 0 || ticks != barLength_) return false;
  restsThroughBar_[r.t][r.s][r.v] = true;
  if (r.v == 0) return false;
  for (int32_t w = 0; w < VoicesOf(r.t, r.s); ++w) {
    if (w == r.v) continue;
    if (w < r.v ? !restsThroughBar_[r.t][r.s][w] : !WillRestThroughBar(VoiceRef{r.t, r.s, w})) return false;
  }
  return true;
}

// A later voice of the staff that has not reached the current bar's items yet rests through the
// bar: it has finished, or its next item from the bar's start is a rest as long as the bar.
bool SystemWalk::WillRestThroughBar(const VoiceRef& r) const {
  if (s_->tickPosition[r.t][r.s][r.v] != 0) return false;
  const uint32_t gap = gap_[r.t][r.s][r.v];
  if (gap != 0) return gap >= barLength_;
  const TLNote* note = NoteAt(r.t, r.s, s_->noteIndex[r.t][r.s][r.v]);
  if (note == nullptr) return true;
  bool isRest = false;
  const VoiceIndexes at{s_->noteIndex[r.t][r.s][r.v], s_->partIndex[r.t][r.s][r.v],
                        s_->restIndex[r.t][r.s][r.v], s_->barsSpent[r.t][r.s][r.v]};
  const TLNotationPart* item = ItemAt(*note, at, &isRest);
  return item != nullptr && isRest && !IsBarRest(*item) && !IsTupletMember(*item) &&
         NotationPartTicks(*item, true) == barLength_;
}

// A plain rest just placed (the symbols from `symbolsBefore`) that starts its voice's bar and
// lasts the whole bar is centred in the bar when the bar ends, as a whole-bar rest is.
void SystemWalk::NoteBarFillingRest(const VoiceRef& r, int32_t symbolsBefore, uint32_t ticks,
                                    uint32_t tickBefore) {
  if (!emit_ || tickBefore != 0 || ticks != barLength_ || lists_->symbolCount != symbolsBefore + 1) return;
  barFillingRests_.emplace_back(symbolsBefore, r);
}

// Centres the bar-filling rests of the bar that ends at `barEnd` (mm, the aligned voice cursor
// before the bar line) between the bar's start and its end; a rest never moves left.
void SystemWalk::CentreBarFillingRests(double barEnd) {
  for (const auto& [index, r] : barFillingRests_) {
    if (index >= lists_->symbolCount) continue;
    PlacedSymbol& rest = lists_->symbols[index];
    const int32_t width = rest.right - rest.left;
    // The bar's start lies 2 mm after its bar line, its end 1 mm before the next one.
    const double middle = (barStart_[r.t][r.s][r.v] - kGapAfterBarline + barEnd + kGapBeforeBarline) * 0.5;
    const int32_t left = LayoutToPixel(middle) - width / 2;
    if (left <= rest.left) continue;
    rest.left = static_cast<int16_t>(left);
    rest.right = static_cast<int16_t>(left + width);
  }
  barFillingRests_.clear();
}

void SystemWalk::ClefChanges() {
  EachStaff([&](int32_t t, int32_t s) {
    if (mode_ == 2 && s_->hidden[t][s] != 0) return;
    const uint8_t v = NextVoiceInStaff(*s_, t, s);
    if (v == 255) return;
    bool inside = false;
    for (int32_t w = 0; w < VoicesOf(t, s); ++w) inside = inside || s_->partIndex[t][s][w] != 0;
    StaffClefState& clefs = s_->clefs[t][s];
    const ClefPair clef =
        ClefForNote(&clefs, s_->key[t][s], t, s, s_->transposition[t], s_->noteIndex[t][s][v],
                    s_->partIndex[t][s][v], s_->program[t], &s_->clefWindowEnd[t][s]);
    if (inside || clef.type == 0 || SameClef(clef, clefs.current)) return;
    const ClefPair before = clefs.current;
    AtStaff(t, s, [&](double* cursor, double* right) {
      PlaceClef(lists_, cursor, right, clef, false, emit_, s_, t, s, mode_);
    });
    if (!SameClef(before, clefs.current))
      MoveAccidentalMemory(memory_->staff[t][s], s_->key[t][s], before, clefs.current);
  });
}

bool SystemWalk::FullTest(double x) {
  int32_t carry = 0;
  if (!SystemFullTest(lists_, s_, snapshots_, x, width_, scratch_, &carry, false, emit_, mode_)) return false;
  *pending_ = static_cast<uint8_t>(carry);
  return true;
}

// The bar line after a complete bar; false when the system is full or the bar tables are.
bool SystemWalk::CloseBar() {
  const int32_t code = s_->barIndex < static_cast<uint32_t>(kBuildBars) && s_->barCode[s_->barIndex] != 0
                           ? s_->barCode[s_->barIndex]
                           : kBarCodeOrdinary;
  EachStaff([&](int32_t t, int32_t s) {
    AtStaff(t, s, [&](double* cursor, double* right) {
      PlaceBarline(lists_, cursor, right, code, emit_, s_, t, s, mode_);
    });
  });
  const double x = AlignVoiceCursors(s_);
  EachVoice([&](const VoiceRef& r) { s_->tickPosition[r.t][r.s][r.v] = 0; });
  std::memset(restsThroughBar_, 0, sizeof restsThroughBar_);
  return RecordBarLine(s_, x, code);
}

bool SystemWalk::Run() {
  StartSystem();
  const bool beginning = AtBeginning();
  if (beginning) BeginMusic();
  SaveBarStart();
  snapshots_.column = columnCopy_.get();
  snapshots_.barLine = barLineCopy_.get();
  CopyBuildState(barLineCopy_.get(), *s_);
  snapshots_.carryBarLine = *pending_;
  if (emit_) {
    snapshots_.barNoteCount = lists_->noteCount;
    snapshots_.barSymbolCount = lists_->symbolCount;
  }
  bool leadInPending = beginning && leadIn_ != 0;

  for (int32_t columns = 0; columns < kMaxColumns; ++columns) {
    CopyBuildState(columnCopy_.get(), *s_);
    snapshots_.carryColumn = *pending_;
    if (emit_) {
      snapshots_.noteCount = lists_->noteCount;
      snapshots_.symbolCount = lists_->symbolCount;
    }
    if (leadInPending) {
      PlaceBarLengthTimeSignatures(lists_, s_, leadIn_, pending_, emit_, mode_);
      leadInPending = false;
    }
    PlacePendingTimeSignatures(lists_, s_, pending_, emit_, mode_);
    uint32_t bar = s_->barIndex;
    double cursorMaximum = 0, rightMaximum = 0;
    const std::vector<ColumnItem> column = NextColumnItems(*s_, &bar, &cursorMaximum, &rightMaximum);
    PlaceColumnAttributes(lists_, s_, memory_.get(), column, emit_, mode_);
    // Columns come in time order, so a column starts right of the one before it in the bar even
    // where its own voices are short of it: a voice that held a long note while another played
    // several short ones would otherwise come back in to the left of notes played before it.
    const double earlier = bar == previousColumnBar_ ? previousColumnRight_ : 0;
    ColumnStartX(s_, lists_, *memory_, 0, column, mode_, earlier);
    double columnX = 0;
    for (const ColumnItem& item : column)
      columnX = std::max(columnX, s_->rightEdge[item.track][item.staff][item.voice]);

    bool listsFull = false;
    std::vector<std::array<int32_t, 3>> counts(column.size(), std::array<int32_t, 3>{});
    for (size_t i = 0; i < column.size(); ++i) {
      const VoiceRef r{static_cast<int32_t>(column[i].track), column[i].staff, column[i].voice};
      listsFull = !PlaceVoice(r, column, columnX, counts[i].data()) || listsFull;
    }
    for (size_t i = 0; i < column.size(); ++i) {
      const VoiceRef r{static_cast<int32_t>(column[i].track), column[i].staff, column[i].voice};
      VoiceIndexes at = Indexes(r);
      at.part += counts[i][0];
      at.rest += counts[i][1];
      if (counts[i][2] != 0) {
        const TLNote* note = NoteAt(r.t, r.s, at.note);
        at.barsSpent += counts[i][2];
        if (note != nullptr && at.rest < RestsOf(*note) &&
            at.barsSpent >= static_cast<int32_t>(note->rests[at.rest].beamOrBarCount)) {
          ++at.rest;
          at.barsSpent = 0;
        }
      }
      // A voice still laying out a gap keeps its note even when nothing else is left of it.
      if (gap_[r.t][r.s][r.v] == 0) Settle(&at, r);
      SetIndexes(r, at);
    }
    if (!column.empty()) {
      previousColumnBar_ = bar;
      previousColumnRight_ = 0;
      for (const ColumnItem& item : column)
        previousColumnRight_ =
            std::max(previousColumnRight_, s_->rightEdge[item.track][item.staff][item.voice]);
    }

    // The next column decides whether the line is full.
    uint32_t nextBar = s_->barIndex;
    double nextCursor = 0, nextRight = 0;
    const std::vector<ColumnItem> next = NextColumnItems(*s_, &nextBar, &nextCursor, &nextRight);
    double largest = nextCursor;
    if (next.empty()) EachVoice([&](const VoiceRef& r) { largest = std::max(largest, Cursor(r)); });
    if (listsFull) largest = std::max(largest, width_);
    if (FullTest(largest)) return false;

    bool finished = true;
    EachVoice([&](const VoiceRef& r) { finished = finished && Finished(r); });
    if (finished) {
      AlignVoiceCursors(s_);
      WholeBarRests();
      const double x = AlignVoiceCursors(s_);
      CentreBarFillingRests(x);
      EachStaff([&](int32_t t, int32_t s) {
        AtStaff(t, s, [&](double* cursor, double* right) {
          PlaceBarline(lists_, cursor, right, kFinalBarline, emit_, s_, t, s, mode_);
        });
      });
      RecordBarLine(s_, x, kFinalBarline);
      ++s_->barsInSystem;
      return true;
    }
    if (!BarComplete() && !column.empty()) continue;

    AlignVoiceCursors(s_);
    WholeBarRests();
    ClefChanges();
    if (FullTest(AlignVoiceCursors(s_))) return false;
    CentreBarFillingRests(AlignVoiceCursors(s_));
    if (!CloseBar()) return true;  // the bar tables are full: the score ends here
    ++s_->barsInSystem;
    SaveBarStart();
    double nextStart = 0;
    EachStaff([&](int32_t t, int32_t s) {
      if (nextStart == 0 && s_->voiceCursor[t][s][0] > 0.00001) nextStart = s_->voiceCursor[t][s][0];
    });
    if (nextStart <= width_) {
      CopyBuildState(barLineCopy_.get(), *s_);
      snapshots_.carryBarLine = *pending_;
      if (emit_) {
        snapshots_.barNoteCount = lists_->noteCount;
        snapshots_.barSymbolCount = lists_->symbolCount;
      }
      std::memset(highestChordVoice_, 0, sizeof highestChordVoice_);
    }
    // Accidentals hold across a tie until the tied note ends; other staves start the bar afresh.
    EachStaff([&](int32_t t, int32_t s) {
      bool sounding = false;
      for (int32_t v = 0; v < VoicesOf(t, s); ++v) sounding = sounding || s_->partIndex[t][s][v] != 0;
      marked_[t][s] = sounding;
      if (!sounding) RebuildMemory(t, s);
    });
  }
  return true;
}

void SystemWalk::StaffRows(SystemRows* rows) const {
  std::fill(std::begin(rows->advance), std::end(rows->advance), int16_t{0});
  std::fill(std::begin(rows->topOffset), std::end(rows->topOffset), int16_t{0});
  const int32_t r = g_PageLayout.resolution > 0 ? g_PageLayout.resolution : kCreateResolution;
  const double h = g_ScoreBuildDriver.staffHeight;
  const int32_t a = PixelsOf(0.66 * h, r);
  const int32_t c = a + PixelsOf(0.75 * h, r);
  const int32_t e = PixelsOf(1.0, r);
  const int32_t g = PixelsOf(h, r);
  std::vector<std::pair<int32_t, int32_t>> shown;
  EachStaff([&](int32_t t, int32_t s) {
    if (s_->hidden[t][s] == 0) shown.emplace_back(t, s);
  });
  const auto clamp16 = [](int32_t value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); };
  for (size_t i = 0; i < shown.size(); ++i) {
    const auto [t, s] = shown[i];
    const int32_t slot = t * 2 + s;
    if (s_->notLastAttempt == 0) {
      rows->advance[slot] = clamp16(PixelsOf(h + 2 * 0.66 * h, r));
      rows->topOffset[slot] = clamp16(a);
      continue;
    }
    int32_t d = 0;
    if (i == 0) {
      d = OutlineDistance(s_->outlineAbove[t][s], s_->outlineAboveCount[t][s], nullptr, 0, s_->outlineBase,
                          e);
    } else {
      const auto [pt, ps] = shown[i - 1];
      d = OutlineDistance(s_->outlineAbove[t][s], s_->outlineAboveCount[t][s], s_->outlineBelow[pt][ps],
                          s_->outlineBelowCount[pt][ps], s_->outlineBase, e);
    }
    d += e;
    const int32_t top = std::max(d, i == 0 ? c : a);
    int32_t b = 0;
    for (int32_t k = 0; k < s_->outlineBelowCount[t][s]; ++k)
      b = std::max<int32_t>(b, s_->outlineBelow[t][s][k].extent);
    const int32_t below = std::max(b + e, i + 1 == shown.size() ? c : a);
    rows->topOffset[slot] = clamp16(top);
    rows->advance[slot] = clamp16(top + g + below);
    s_->outlineBase = b;
  }
}

}  // namespace

bool MakeGlyphanote(ScoreBuildState* state, const VoiceTable& startIndexes, uint8_t* pending,
                    PlacedItemLists* lists, SystemRows* rows, double width, double spacing, double* remaining,
                    bool emit, int32_t mode, int32_t page) {
  uint8_t noPending = 0;
  if (pending == nullptr) pending = &noPending;
  auto walk =
      std::make_unique<SystemWalk>(state, startIndexes, pending, lists, width, spacing, emit, mode, page);
  const bool finished = walk->Run();
  double largest = 0;
  EachVoice([&](const VoiceRef& r) { largest = std::max(largest, state->voiceCursor[r.t][r.s][r.v]); });
  if (remaining != nullptr) *remaining = width - largest;
  if (emit && lists != nullptr) {
    // Slurs and ties still open run to the end of the line.
    const int16_t end = LayoutToPixel(width);
    EndOpenTies(lists, end);
    EachVoice([&](const VoiceRef& r) {
      for (const SlurSlot& slot : state->slurs[r.t][r.s][r.v]) {
        if (slot.inUse == 0 || slot.outlineEntry == kNoOutlineEntry) continue;
        OutlineEntry* list = slot.above ? state->outlineAbove[r.t][r.s] : state->outlineBelow[r.t][r.s];
        const int32_t count =
            slot.above ? state->outlineAboveCount[r.t][r.s] : state->outlineBelowCount[r.t][r.s];
        if (slot.outlineEntry < count) list[slot.outlineEntry].x2 = end;
      }
    });
  }
  if (rows != nullptr) walk->StaffRows(rows);
  return finished;
}

void SetFirstVoiceNotes(ScoreBuildState* state, VoiceTable* startIndexes) {
  EachVoice([&](const VoiceRef& r) {
    const int32_t first = NextVoiceNote(-1, r.t, r.s, r.v);
    state->noteIndex[r.t][r.s][r.v] = first;
    state->partIndex[r.t][r.s][r.v] = 0;
    state->restIndex[r.t][r.s][r.v] = 0;
    state->barsSpent[r.t][r.s][r.v] = 0;
    if (startIndexes != nullptr) (*startIndexes)[r.t][r.s][r.v] = first;
  });
}
