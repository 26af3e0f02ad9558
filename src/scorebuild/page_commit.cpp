// Committing a created page into the staff streams.
#include "scorebuild/page_commit.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/messages/messages.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "scorebuild/notation_assembly.h"
#include "scorebuild/placed_symbols.h"
#include "scorebuild/score_build_state.h"
#include "scorebuild/scorebuild_globals.h"
#include "scorebuild/span_resolution.h"
#include "scorebuild/staff_geometry.h"
#include "scorebuild/stream_services.h"
#include "scorebuild/tempo_mark.h"
#include "song/song_globals.h"
#include "song/track_table.h"

namespace {

// Millimetres from the top of the page to where the first system's row offsets start.
constexpr double kMarginTop = 18.5;
constexpr int16_t kFirstDataFile = 4096;

// Takes the lowest number from 4096 up that no counted page holds: with 4096, 4097 and 4099 in use
// it returns 4098. The new page is already counted when this runs, so its own entry must not hold
// an old number at that point.
int16_t FreeDataFileNumber() {
  for (int32_t n = kFirstDataFile;; ++n) {
    bool used = false;
    for (int32_t p = 0; p < g_ScorePageCount && !used; ++p) used = g_ScorePageImages[p].dataFile == n;
    if (!used) return static_cast<int16_t>(n);
  }
}

void FreeScratchStreams() { FreeScratchStaffStreams(); }

// The staves of a system left short of the line end at its last bar line: their geometry here
// and in the work page layout (slots `firstSlot` to `endSlot`).
void EndStavesAtLastBarline(PlacedItemLists* lists, int32_t firstSlot, int32_t endSlot) {
  // -1 stands for "no bar line seen"; the staves then keep their full width.
  int32_t right = -1;
  for (int32_t i = 0; i < lists->symbolCount && i < kMaxPlacedSymbols; ++i) {
    const PlacedSymbol& symbol = lists->symbols[i];
    const bool barline = symbol.type >= kSymbolBarline && symbol.type < kSymbolBarline + 10;
    if (barline) right = std::max<int32_t>(right, symbol.right);
  }
  if (right < 0) return;
  for (int32_t g = 0; g < lists->geometryCount; ++g) {
    StaffGeometryEntry& e = lists->geometry[g];
    // The bar line must lie strictly inside the staff, so an end can only move left and a staff
    // never ends up with no width.
    if (right <= e.left || right >= e.right) continue;
    e.right = static_cast<int16_t>(right);
    // The middle derives from both edges and has to follow: left 100 with the right edge moved
    // from 1000 to 700 gives 400 instead of 550.
    e.middle = static_cast<int16_t>((e.left + e.right) / 2);
  }
  // The same cut in the page layout, where words 0, 2 and 8 are left, right and middle as
  // BuildSystemStaves fills them. Only this system's slots are visited, as earlier systems keep
  // their width.
  for (int32_t k = firstSlot; k < endSlot && k < kPageStaffSlots; ++k) {
    int16_t* words = g_WorkPageLayout.staffEntries[k].words;
    if (right <= words[0] || right >= words[2]) continue;
    words[2] = static_cast<int16_t>(right);
    words[8] = static_cast<int16_t>((words[0] + words[2]) / 2);
  }
}

}  // namespace

// Works in a fixed order: geometry of the shown staves first, because PlaceRest looks it up while
// items are placed, then the output layout, then the corrections that need the placed items, then
// the assembly. `slot` and `pageY` run on from system to system, while the item lists are emptied
// for the next one. `failed` is only ever set, so the caller must start it at false.
bool BuildSystemStaves(ScoreBuildState* state, const VoiceTable& skip, uint8_t* carry, PlacedItemLists* lists,
                       int32_t system, int32_t* slot, double lineWidth, double spacing, bool endsShort,
                       int32_t* pageY, int32_t staffExtra, const SystemRows& rows, int32_t page,
                       bool* failed) {
  const int32_t created = g_ScoreBuildDriver.createdStaffCount;
  // No staff slot left: the system is not laid out and the music is not finished with it.
  if (*slot + created > kPageStaffSlots) return false;
  const int32_t r = kCreateResolution;
  const double h = g_ScoreBuildDriver.staffHeight;
  const double pageWidthMm = g_ScoreDocument.pageWidth / 10.0;
  // Geometry restarts at index 0 for each system; the start offset below and the assembly range
  // both count on that.
  lists->geometryCount = 0;
  const int32_t firstSlot = *slot;
  int32_t running = 0;
  for (uint32_t t = 0; t < g_TLTrackCount && t < kBuildTracks; ++t) {
    if (!IsNoteModeTrack(t)) continue;
    const int32_t staves = std::min<int32_t>(g_TLTracks[t].listCount, kBuildStaves);
    for (int32_t s = 0; s < staves; ++s) {
      state->scoreStaff[t][s] = static_cast<int16_t>(running);
      const int32_t row = static_cast<int32_t>(t) * 2 + s;
      // A hidden staff takes no slot, no geometry and no height but still uses up its number. With
      // the second of three staves hidden, the entries carry staff numbers 1 and 3, so a staff
      // keeps its number in every system.
      if (state->hidden[t][s] || *slot >= kPageStaffSlots) {
        ++running;
        continue;
      }
      StaffGeometryEntry e = {};
      e.left = static_cast<int16_t>(StaffLeftPixels());
      e.right = static_cast<int16_t>(MmToPixels(pageWidthMm - kScoreSideMarginMm, r));
      e.top = static_cast<int16_t>(*pageY + rows.topOffset[row]);
      e.bottom = static_cast<int16_t>(e.top + MmToPixels(h, r));
      e.lineCount = static_cast<int16_t>(std::clamp(state->lineCount[t], 1, 6));
      e.builderOne = 1;
      e.builderZero = 0;
      e.system = static_cast<int16_t>(system);
      e.staffNumber = static_cast<int16_t>(running + 1);
      e.middle = static_cast<int16_t>((e.left + e.right) / 2);
      e.builderY[0] = static_cast<int16_t>(e.top + MmToPixels(h / 2, r));
      e.builderY[1] = e.top;
      const bool tab = state->tabStaff[t] != 0;
      // Tablature is tested first, so a tablature staff with three lines is still of the tablature
      // kind.
      e.kind = tab ? kStaffKindTab : (e.lineCount < 4 ? kStaffKindFewLines : kStaffKindOrdinary);
      // The spacing depends on the staff height and not on the line count: a third of it for
      // tablature, a quarter for all others.
      e.spacing = MmToPixels(tab ? h / 3 : h / 4, r);
      lists->geometry[lists->geometryCount++] = e;
      PageStaffEntry& p = g_WorkPageLayout.staffEntries[*slot];
      p = PageStaffEntry{};
      // The position of each word matters: EndStavesAtLastBarline later rewrites words 2 and 8 by
      // index.
      const int16_t words[18] = {e.left,      e.top,
                                 e.right,     e.bottom,
                                 0,           e.system,
                                 e.lineCount, 1,
                                 e.middle,    e.builderY[0],
                                 e.top,       static_cast<int16_t>(e.kind),
                                 0,           0,
                                 0,           0,
                                 -1,          -1};
      std::memcpy(p.words, words, sizeof words);
      p.spacing = e.spacing;
      ++*slot;
      ++running;
      *pageY += rows.advance[row] + staffExtra;
    }
  }
  // The layout call takes a pointer to the rows, so it gets a copy and the caller's chosen rows
  // stay as they were.
  SystemRows scratchRows = rows;
  double remaining = 0;
  // The output pass starts at the staff's left edge where the trials started at 0: the line
  // reaches that much further, so that the output holds exactly the music the search measured.
  const double start = lists->geometryCount > 0 ? lists->geometry[0].left * 25.4 / r : 0.0;
  // `start` is the left edge turned back from pixels into millimetres: 200 pixels at a resolution
  // of 254 add 20 to the line width.
  const bool finished = MakeGlyphanote(state, skip, carry, lists, &scratchRows, lineWidth + start, spacing,
                                       &remaining, true, 2, page);
  // Has to come after the layout, which places the bar lines, and before the assembly, which reads
  // the geometry.
  if (endsShort) EndStavesAtLastBarline(lists, firstSlot, *slot);
  // The score opens with its tempo: on the first system of the first page only.
  if (system == 0 && g_ScorePageCount == 1) AddTempoMark(lists, g_TLSongTempo, r);
  // Sets the rests against the notes before the assembly reads them.
  PlaceRestsAfterNotes(lists->geometry, lists->geometryCount, 0, lists->symbols, lists->symbolCount,
                       lists->notes, lists->noteCount);
  // An arc whose end height is still 0 becomes level by taking the height of its start.
  for (int32_t i = 0; i < lists->arcCount && i < kMaxPlacedArcs; ++i)
    if (lists->arcs[i].y2 == 0) lists->arcs[i].y2 = lists->arcs[i].y1;
  if (AssembleSystemObjects(lists, 0, lists->geometryCount) == 0) *failed = true;
  // Without this the next system would assemble this system's items a second time.
  lists->symbolCount = lists->noteCount = lists->arcCount = lists->hairpinCount = 0;
  lists->chordSymbolCount = 0;
  // Page texts stay listed until the page's own pass has written them.
  return finished;
}

// Counts the page first, since the tempo mark and the page arrays depend on the raised count, then
// builds all systems into the scratch streams and moves them into the staves only when nothing
// failed. The result tells whether the last system laid out finished the music.
PageCommit CommitPageToStaffStreams(ScoreBuildState* state, const VoiceTable& skip, uint8_t* carry,
                                    const std::vector<SystemLayout>& systems, double lineWidth,
                                    int32_t leftover, int32_t page) {
  if (g_ScorePageCount >= kScoreMaxPages) return PageCommit::kFailed;
  // Kept on the heap: 4096 notes with ten attachments of 16 bytes each already take more than 600
  // KB.
  auto lists = std::make_unique<PlacedItemLists>();
  std::memset(lists.get(), 0, sizeof(PlacedItemLists));
  ++g_ScorePageCount;
  g_ScoreCurrentPage = g_ScorePageCount;
  g_WorkPageLayout.itemCount = 0;
  g_WorkPageLayout.staffEntryCount = 0;
  g_WorkPageLayout.resolution = kCreateResolution;
  g_WorkPageLayout.pageWidth = g_ScoreDocument.pageWidth;
  g_WorkPageLayout.pageHeight = g_ScoreDocument.pageHeight;
  if (!OpenStaffStreamsForPage()) {
    --g_ScorePageCount;
    return PageCommit::kFailed;
  }
  const int32_t r = kCreateResolution;
  const double h = g_ScoreBuildDriver.staffHeight;
  int32_t pageY = MmToPixels(kMarginTop, r);
  const int32_t systemCount = static_cast<int32_t>(systems.size());
  // Each staff gets one share of the leftover and each system three more. With 600 pixels, two
  // staves and three systems a share is 600 / (5 * 3) = 40, so staves move 40 apart and systems
  // another 120. Adding 0.5 rounds to the nearest pixel.
  const int32_t spread =
      leftover > 0 && systemCount > 0
          ? static_cast<int32_t>(
                leftover / static_cast<double>((g_ScoreBuildDriver.createdStaffCount + 3) * systemCount) +
                0.5)
          : 0;
  // Caps only the extra between staves, at 1.25 staff heights; the gap between systems uses the
  // uncapped share.
  const int32_t staffExtra = std::min(spread, MmToPixels(h * 1.25, r));
  bool finished = false, failed = false;
  int32_t slot = 0;
  for (int32_t k = 0; k < systemCount && !failed; ++k) {
    const SystemLayout& system = systems[static_cast<size_t>(k)];
    // BuildSystemStaves reads the hidden staves from the state, so the choice stored with this
    // system must be in place before the call.
    std::memcpy(state->hidden, system.hidden, sizeof state->hidden);
    finished = BuildSystemStaves(state, skip, carry, lists.get(), k, &slot, lineWidth, system.spacing,
                                 system.endsShort, &pageY, staffExtra, system.rows, page, &failed);
    pageY += 3 * spread;
  }
  // Texts gather over all systems of the page, so they are written once after the loop and only
  // then cleared.
  if (!WritePageTexts(lists.get())) failed = true;
  lists->textCount = lists->longTextCount = 0;
  ResolvePageSpans();
  // The page's layout record becomes the current page's.
  TakeBuiltPageLayout(g_WorkPageLayout, slot, r);
  // Transfer: every stream gets the page's bytes, closed by the page end and the staff end.
  bool transferred = !failed;
  // Each scratch stream gets its extra room before the move starts, so a stream that cannot grow
  // stops the transfer before the staves are touched.
  for (int k = 0; k < kScoreStreamCount && transferred; ++k) {
    if (!GrowScratchStaffStream(k, 32)) transferred = false;
  }
  if (transferred) transferred = MoveScratchPageIntoStaves();
  FreeScratchStreams();
  g_ScorePageIds[g_ScorePageCount - 1] = -1;
  g_ScorePageSourceIds[g_ScorePageCount - 1] = -1;
  ScorePageImage image;
  image.second = static_cast<int16_t>(r);
  image.uniqueId = NewUniquePageId();
  image.dataFile = -1;
  // Stored with data file -1 before the search, so that whatever the slot held before cannot count
  // as a number in use.
  g_ScorePageImages[g_ScorePageCount - 1] = image;
  g_ScorePageImages[g_ScorePageCount - 1].dataFile = FreeDataFileNumber();
  // A page that did not reach every stream whole leaves streams of different skeletons.
  if (!transferred || !StaffStreamsShareSkeleton()) return PageCommit::kFailed;
  // Reached only once the streams have been found to agree, so no page data is written for a
  // failed page.
  WritePageData(true, nullptr);
  return finished ? PageCommit::kFinished : PageCommit::kMore;
}

// Stream 0 gives the reference marks and the others are compared with it in full, so a missing,
// extra or reordered mark fails. A stream that cannot be walked to its end fails at once.
bool StaffStreamsShareSkeleton() {
  std::vector<uint8_t> first;
  for (int k = 0; k < kScoreStreamCount; ++k) {
    const StaffStream& s = g_ScoreDocument.staves[k];
    std::vector<uint8_t> marks;
    if (!WalkScoreStream(s.bytes, static_cast<size_t>(s.length), g_ScoreStreamVersion, &marks)) return false;
    if (k == 0) {
      first = std::move(marks);
    } else if (marks != first) {
      return false;
    }
  }
  return true;
}
