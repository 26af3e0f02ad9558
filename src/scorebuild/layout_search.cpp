// The page layout search and the page builder.
#include "scorebuild/layout_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "platform/messages/messages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "scorebuild/score_build_state.h"
#include "scorebuild/scorebuild_globals.h"
#include "scorebuild/system_columns.h"
#include "song/song_globals.h"
#include "song/track_table.h"

namespace {

constexpr double kMarginTop = 18.5;
constexpr double kMarginBottom = 13.0;
// Largest remaining width, in layout mm, at which a line still counts as filled; the spacing
// search may stop there, and the candidate ranking uses the same limit.
constexpr double kFilledWithin = 0.5;

// The state with its carry byte, remaining width and row tables: what the spacing search keeps.
struct Trial {
  std::unique_ptr<ScoreBuildState> state = std::make_unique<ScoreBuildState>();
  uint8_t carry = 0;
  double remaining = 0;
  SystemRows rows = {};
};

// Copies byte for byte, so ScoreBuildState must stay trivially copyable: a member that owns memory
// would end up shared between copies. The copy lives on the heap and belongs to the caller.
std::unique_ptr<ScoreBuildState> CopyOf(const ScoreBuildState& source) {
  auto copy = std::make_unique<ScoreBuildState>();
  std::memcpy(copy.get(), &source, sizeof(ScoreBuildState));
  return copy;
}

// Sums the height of one system in pixels. Hidden staves need no test here because their row
// advance is 0.
int32_t StaffRowsAdvance(const SystemRows& rows) {
  int32_t total = 0;
  for (uint32_t t = 0; t < g_TLTrackCount && t < kBuildTracks; ++t) {
    if (!IsNoteModeTrack(t)) continue;
    for (int32_t s = 0; s < g_TLTracks[t].listCount && s < kBuildStaves; ++s)
      total += rows.advance[t * 2 + s];
  }
  return total;
}

}  // namespace

// Returns 0 when the four progress tables match byte for byte and -1 as soon as a voice of `a` is
// behind `b`. It returns 1 only when the tables differ and no voice in use is behind, so a mix of
// voices ahead and behind gives -1.
int32_t CompareBuildProgress(const ScoreBuildState& a, const ScoreBuildState& b) {
  if (std::memcmp(a.noteIndex, b.noteIndex, sizeof a.noteIndex) == 0 &&
      std::memcmp(a.partIndex, b.partIndex, sizeof a.partIndex) == 0 &&
      std::memcmp(a.restIndex, b.restIndex, sizeof a.restIndex) == 0 &&
      std::memcmp(a.barsSpent, b.barsSpent, sizeof a.barsSpent) == 0)
    return 0;
  for (int32_t t = 0; t < kBuildTracks; ++t) {
    for (int32_t s = 0; s < kBuildStaves; ++s) {
      for (int32_t v = 0; v < StaffVoiceCount[t][s] && v < kBuildVoices; ++v) {
        if (a.noteIndex[t][s][v] < b.noteIndex[t][s][v]) return -1;
        if (a.noteIndex[t][s][v] == b.noteIndex[t][s][v] &&
            (a.partIndex[t][s][v] < b.partIndex[t][s][v] || a.restIndex[t][s][v] < b.restIndex[t][s][v] ||
             a.barsSpent[t][s][v] < b.barsSpent[t][s][v]))
          return -1;
      }
    }
  }
  return 1;
}

// Fixes how much music the system takes with one trial on the line shortened by `slack`, then
// searches for the spacing that spreads exactly that music over the full line. On return `state`,
// `carry` and `entry` all describe the accepted trial.
bool FitSystemSpacing(ScoreBuildState* state, const VoiceTable& skip, uint8_t* carry, SystemLayout* entry,
                      double lineWidth, double slack, double naturalSpacing, int32_t page) {
  double remaining = 1000000.0;
  auto start = CopyOf(*state);
  const uint8_t startCarry = *carry;
  const bool finished = MakeGlyphanote(state, skip, carry, nullptr, &entry->rows, lineWidth - slack,
                                       kBaseSpacing, &remaining, false, 0, page);
  auto target = CopyOf(*state);
  // The first trial decides which staves are hidden. The later trials run in mode 2 from `start`,
  // so they need that decision put into it.
  std::memcpy(start->hidden, state->hidden, sizeof start->hidden);
  if (finished) {
    // A short last system keeps the spacing of the music before it rather than being stretched
    // across the line.
    const double natural = std::max(naturalSpacing, kBaseSpacing);
    Trial last;
    std::memcpy(last.state.get(), start.get(), sizeof(ScoreBuildState));
    last.carry = startCarry;
    last.rows = entry->rows;
    MakeGlyphanote(last.state.get(), skip, &last.carry, nullptr, &last.rows, lineWidth, natural,
                   &last.remaining, false, 2, page);
    // The natural spacing is accepted only if it takes the same music as the first trial and
    // leaves the line short enough; otherwise the last system is stretched like the others.
    if (CompareBuildProgress(*last.state, *target) == 0 &&
        lineWidth - last.remaining < kShortLastSystem * lineWidth) {
      std::memcpy(state, last.state.get(), sizeof(ScoreBuildState));
      *carry = last.carry;
      entry->rows = last.rows;
      entry->spacing = natural;
      entry->remaining = last.remaining;
      entry->endsShort = true;
      return true;
    }
  }
  // `low` is a spacing that was not too wide, `high` one that was or an untested upper limit, and
  // `m` the spacing of the latest trial. `best` is the widest spacing known to take exactly the
  // target music.
  double low = 2.0, best = 2.0, high = 6.0, m = 2.0, spacing = 2.0;
  Trial kept;
  std::memcpy(kept.state.get(), state, sizeof(ScoreBuildState));
  kept.carry = *carry;
  kept.remaining = remaining;
  kept.rows = entry->rows;
  for (;;) {
    // 0 means the same music fitted, so a wider spacing is tried; below 0 music was pushed out, so
    // it was too wide; above 0 extra music slipped in, so it was too narrow.
    const int32_t c = CompareBuildProgress(*state, *target);
    double next;
    if (c == 0) {
      std::memcpy(kept.state.get(), state, sizeof(ScoreBuildState));
      kept.carry = *carry;
      kept.remaining = remaining;
      kept.rows = entry->rows;
      low = best = m;
      // Raises the upper limit when the search closes in on it. From 2 to 6 the next trial is 4,
      // then 5; if 5 also fits, 6 * 0.86 = 5.16 is below the midpoint 5.5, so `high` becomes 9 and
      // the next trial is 7.
      if (high * 0.86 < (high + low) * 0.5) high *= 1.5;
      next = (high + low) / 2;
    } else if (c < 0) {
      high = m;
      next = (low + m) / 2;
    } else {
      low = m;
      if (high * 0.86 < (high + low) * 0.5) high *= 1.5;
      next = (high + low) / 2;
    }
    spacing = next;
    std::memcpy(state, start.get(), sizeof(ScoreBuildState));
    *carry = startCarry;
    MakeGlyphanote(state, skip, carry, nullptr, &entry->rows, lineWidth, spacing, &remaining, false, 2, page);
    // The search has converged or run away without filling the line, so the last trial that took
    // the target music is restored, rows and carry included.
    if (std::fabs(spacing - m) < 0.0001 || high > 1000) {
      spacing = best;
      std::memcpy(state, kept.state.get(), sizeof(ScoreBuildState));
      *carry = static_cast<uint8_t>(kept.carry & 1);
      remaining = kept.remaining;
      entry->rows = kept.rows;
      break;
    }
    m = spacing;
    if (!(remaining > kFilledWithin || CompareBuildProgress(*state, *target) != 0)) break;
  }
  entry->spacing = spacing;
  entry->remaining = remaining;
  return finished;
}

// Stacks systems until the height is used up, the staff lines run out or the music ends. When a
// system is too tall, `state` and `carry` have already moved past it though it is not in
// `systems`, so they do not mark where the next page starts; `leftover` is then the room below the
// last system kept.
bool LayoutPageSystems(ScoreBuildState* state, const VoiceTable& skip, uint8_t* carry,
                       std::vector<SystemLayout>* systems, double lineWidth, double slack, int32_t* leftover,
                       int32_t page) {
  const int32_t r = kCreateResolution;
  const double heightMm = g_ScoreDocument.pageHeight / 10.0;
  const int32_t bottom =
      static_cast<int32_t>(static_cast<float>((heightMm - kMarginBottom) * r / 25.4 + 0.5));
  int32_t y = static_cast<int32_t>(static_cast<float>(kMarginTop * r / 25.4 + 0.5));
  // With five created staves the page ends after twelve systems: at e = 11 one more would need 13
  // * 5 = 65 lines.
  const int32_t created = g_ScoreBuildDriver.createdStaffCount;
  for (int32_t e = 0;; ++e) {
    SystemLayout entry;
    const double natural = systems->empty() ? kBaseSpacing : systems->back().spacing;
    const bool finished = FitSystemSpacing(state, skip, carry, &entry, lineWidth, slack, natural, page);
    *leftover = bottom - y;
    y += StaffRowsAdvance(entry.rows);
    if (static_cast<int16_t>(y) > static_cast<int16_t>(bottom)) return false;
    std::memcpy(entry.hidden, state->hidden, sizeof entry.hidden);
    entry.barX.assign(state->barX, state->barX + kBuildBars);
    systems->push_back(std::move(entry));
    *leftover = bottom - y;
    // A page holds 64 staff lines, as the commit counts them: no room for another system ends
    // the page, with the music not finished unless it ended here.
    if ((e + 2) * created > kPageStaffSlots) return finished;
    if (finished) return true;
  }
}

// Lays the page out once per slack value and keeps the candidate with the fewest unfilled lines,
// then the most even spacing. Returns the unused height in pixels, or 0 when the music ends on
// this page or no candidate holds a system; in the latter case the arguments stay unchanged.
int32_t ChooseBestPageLayout(ScoreBuildState* state, const VoiceTable& skip, uint8_t* carry,
                             std::vector<SystemLayout>* systems, double lineWidth, int32_t page) {
  const double widthMm = g_ScoreDocument.pageWidth / 10.0;
  struct Candidate {
    std::unique_ptr<ScoreBuildState> state;
    uint8_t carry = 0;
    bool finished = false;
    int32_t leftover = 0;
  };
  std::map<int32_t, std::vector<SystemLayout>> lists;
  Candidate taken;
  int32_t takenIndex = -1;
  int32_t bestUnfilled = 0;
  double bestSd = 0;
  bool multiTaken = false;
  for (int32_t i = 0; i < kMaxLayoutCandidates; ++i) {
    const double slack = 10.0 * i;
    // A page 210 mm wide allows slack up to 52.5, so 50 is the last value tried.
    if (slack > widthMm * 0.25) break;
    Candidate c;
    c.state = CopyOf(*state);
    c.carry = *carry;
    std::vector<SystemLayout>& list = lists[i];
    c.finished = LayoutPageSystems(c.state.get(), skip, &c.carry, &list, lineWidth, slack, &c.leftover, page);
    if (list.empty()) continue;
    const int32_t n = static_cast<int32_t>(list.size());
    // A last system left short on purpose counts as filled, and its spacing is not a stretch.
    int32_t unfilled = 0, stretched = 0;
    double sum = 0, squares = 0;
    for (const SystemLayout& s : list) {
      if (s.endsShort) continue;
      if (s.remaining > kFilledWithin) ++unfilled;
      ++stretched;
      sum += s.spacing;
      squares += s.spacing * s.spacing;
    }
    const double mean = stretched > 0 ? sum / stretched : 0;
    // Standard deviation of the stretched spacings: 4 and 6 give mean 5 and (52 - 50) / 2 = 1, so
    // 1. The clamp keeps a rounding error below zero out of the square root.
    const double sd =
        stretched > 0 ? std::sqrt(std::max(0.0, (squares - stretched * mean * mean) / stretched)) : 0;
    // A page with a single system has deviation 0, which no other candidate can undercut. The last
    // condition lets the first page of several systems win anyway, for one created staff after the
    // first page.
    const bool take =
        takenIndex < 0 || unfilled < bestUnfilled || (unfilled == bestUnfilled && sd < bestSd) ||
        (!multiTaken && page != 0 && n > 1 && sd < 3.759 && g_ScoreBuildDriver.createdStaffCount == 1);
    if (!take) continue;
    bestSd = sd;
    if (n > 1) multiTaken = true;
    takenIndex = i;
    taken = std::move(c);
    bool stop = false;
    if (n > 1 && unfilled > 0) {
      bestUnfilled = unfilled;
    } else if (n > 1) {
      // Every stretched line is filled and the spacing is nearly even, so further slack values are
      // not tried.
      if (sd < 0.25) {
        stop = true;
      } else {
        bestUnfilled = 0;
      }
    } else {
      bestUnfilled = unfilled;
    }
    if (stop) break;
  }
  if (takenIndex < 0) return 0;
  std::memcpy(state, taken.state.get(), sizeof(ScoreBuildState));
  *carry = taken.carry;
  *systems = std::move(lists[takenIndex]);
  return taken.finished ? 0 : taken.leftover;
}

// Slot 0 is the base staff, with no lines of its own; its name is left empty when the message
// lookup fails.
void ResetBaseStave() {
  StaffDescriptor d{};
  d.lineCount = 0;
  d.baseStaff = 1;
  TCHAR name[kStaffNameUnits] = {};
  if (!Msg_LookupKey("MGS_basestave", name, kStaffNameUnits)) name[0] = 0;
  SetCreatedStaff(0, d, name);
}

void ForgetScratchStaffStreams() {
  // Nothing is left in them between pages; a leftover buffer is given back rather than lost.
  FreeScratchStaffStreams();
}

PageCommit BuildScorePage(ScoreBuildState* state, const VoiceTable& skip, uint8_t* carry, int32_t page) {
  const double h = g_ScoreBuildDriver.staffHeight;
  // The staves start after the room of their name labels and end at the right margin.
  g_ScoreBuildDriver.staffLeft = PageStaffLeft(*state, page);
  const double lineMm = g_ScoreDocument.pageWidth / 10.0 - kScoreSideMarginMm -
                        g_ScoreBuildDriver.staffLeft * 25.4 / kCreateResolution;
  // Converts real millimetres to layout millimetres at the nominal 6 mm staff. A `staffHeight` of
  // 8 gives factor 1; with 4 the factor is 0.5, so 170 mm of paper holds 340 layout mm.
  const double lineWidth = lineMm / (h * 0.75 / 6);
  std::vector<SystemLayout> systems;
  int32_t leftover = 0;
  state->outlineBase = 0;
  {
    // The search runs on copies; the commit lays the chosen systems out again from where the
    // page starts, with the carry byte the page started with.
    auto working = CopyOf(*state);
    uint8_t workingCarry = *carry;
    leftover = ChooseBestPageLayout(working.get(), skip, &workingCarry, &systems, lineWidth, page);
  }
  // Must come before the staves are reset, so a failed page leaves the created staves and their
  // streams as they were.
  if (systems.empty()) return PageCommit::kFailed;
  ResetBaseStave();
  ForgetScratchStaffStreams();
  // Created staves follow the base staff in track order, hidden ones included. Tracks with two
  // staves and one staff take slots 1 to 3, which makes the staff count 4.
  int32_t slot = 1;
  for (uint32_t t = 0; t < g_TLTrackCount && t < kBuildTracks; ++t) {
    if (!IsNoteModeTrack(t) || g_TLTracks[t].listCount == 0) continue;
    for (int32_t s = 0; s < g_TLTracks[t].listCount && s < kBuildStaves && slot < kScoreStreamCount;
         ++s, ++slot) {
      StaffDescriptor d{};
      d.lineCount = state->lineCount[t];
      d.reducedSize = state->reducedSize[t];
      d.tabStaff = state->tabStaff[t];
      SetCreatedStaff(slot, d, state->staffName[t]);
    }
  }
  g_StaffCount = slot;  // the base staff and the created staves
  return CommitPageToStaffStreams(state, skip, carry, systems, lineWidth, leftover, page);
}
