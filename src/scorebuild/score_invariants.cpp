// Checks of a created score.
#include "scorebuild/score_invariants.h"

#include <cstring>
#include <memory>

#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"

namespace {

// Formats with fewer than three placeholders ignore the spare arguments, and a text beyond 159
// characters is cut.
std::string Line(const char* format, int a, int b = 0, int c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

}  // namespace

// The checks run from the bytes upward: whole streams, then the page table, then the objects of
// each page. Each stage relies on the one before it, so a stream that cannot be walked ends the
// check before page offsets are used to read objects.
std::vector<std::string> CheckCreatedScore() {
  std::vector<std::string> problems;
  if (g_ScorePageCount == 0) {
    // No score: every stream is empty.
    for (int k = 0; k < kScoreStreamCount; ++k)
      if (g_ScoreDocument.staves[k].length != 0)
        problems.push_back(Line("stream %d holds bytes without a page", k));
    return problems;
  }
  const int version = g_ScoreStreamVersion;
  std::vector<uint8_t> skeleton;
  bool walked = true;
  for (int k = 0; k < kScoreStreamCount; ++k) {
    const StaffStream& s = g_ScoreDocument.staves[k];
    std::vector<uint8_t> marks;
    if (!WalkScoreStream(s.bytes, static_cast<size_t>(s.length), version, &marks)) {
      problems.push_back(Line("stream %d is not a whole object walk ending in 0x90", k));
      walked = false;
      // The loop goes on after a broken stream, so one call reports every stream that fails the
      // walk.
      continue;
    }
    if (k == 0) {
      // Stream 0 sets the pattern. The marks are compared by content, so two streams with equal
      // counts can still be reported.
      skeleton = marks;
    } else if (marks != skeleton) {
      problems.push_back(Line("stream %d has %d layout marks where stream 0 has %d", k,
                              static_cast<int>(marks.size()), static_cast<int>(skeleton.size())));
    }
  }
  if (!walked) return problems;
  // The page table against a fresh indexing.
  auto fresh = std::make_unique<ScoreDocument>();
  fresh->streamVersion = g_ScoreDocument.streamVersion;
  // This shares the byte pointers with the live document. A return added between here and the loop
  // that empties them would leave both records holding the same streams.
  for (int k = 0; k < kScoreStreamCount; ++k) fresh->staves[k] = g_ScoreDocument.staves[k];
  const char* key = nullptr;
  if (!IndexPageBreaksOf(*fresh, &key)) problems.push_back("the pages cannot be indexed");
  const int pages = g_ScorePageCount;
  if (g_ScorePageCount > 0 && fresh->pageCount != pages)
    problems.push_back(Line("%d pages listed, %d found", pages, fresh->pageCount));
  // Bounded by both counts, so a differing number of pages does not lead to comparing a page that
  // only one table has.
  for (int p = 0; p < pages && p < fresh->pageCount; ++p) {
    for (int k = 0; k < kScoreStreamCount; ++k) {
      if (fresh->pageStarts[p].offsets[k] != g_ScorePageStarts[p].offsets[k])
        problems.push_back(
            Line("page %d of stream %d starts at %d", p + 1, k, g_ScorePageStarts[p].offsets[k]));
    }
  }
  // The streams are borrowed, not owned, by the fresh record.
  for (int k = 0; k < kScoreStreamCount; ++k) fresh->staves[k] = StaffStream{};
  // Objects, chords and boxes page by page.
  const int currentPage = g_ScoreCurrentPage;
  auto layout = std::make_unique<PageLayout>();
  for (int p = 0; p < pages; ++p) {
    int objects = 0;
    for (int k = 0; k < kScoreStreamCount; ++k) {
      const StaffStream& s = g_ScoreDocument.staves[k];
      const int32_t from = g_ScorePageStarts[p].offsets[k];
      // A page ends where the next one starts in the same stream; the last page runs to the
      // stream's end.
      const int32_t to = p + 1 < pages ? g_ScorePageStarts[p + 1].offsets[k] : s.length;
      ForEachScoreObject(
          s.bytes, static_cast<size_t>(to), version, static_cast<size_t>(from),
          [&](size_t at, const uint8_t* o, int n) {
            // Layout marks are left out of the count that is compared with the page's boxes.
            if (IsLayoutMark(o[0])) return true;
            ++objects;
            if (ScoreObjectKindOf(o[0]) != ScoreObjectKind::kChord) return true;
            const int heads = o[0] >> 3;
            if (heads < 1) problems.push_back(Line("a chord without heads in stream %d", k));
            const bool tab = g_ScoreDocument.descriptors[k].tabStaff != 0;
            // Head h is byte 5 + h, so each pass compares a head with the one before it. Heads at
            // 3, 7, 5 fail at the second pair; equal neighbours pass. The break gives one line per
            // chord.
            for (int h = 1; h < heads && 5 + h < n; ++h) {
              const int a = tab ? o[4 + h] >> 5 : o[4 + h] & 0x1F;
              const int b = tab ? o[5 + h] >> 5 : o[5 + h] & 0x1F;
              if (a > b) {
                problems.push_back(Line("unsorted chord heads in stream %d at %d", k, static_cast<int>(at)));
                break;
              }
            }
            return true;
          });
    }
    g_ScoreCurrentPage = p + 1;
    *layout = PageLayout{};
    LoadScorePageData(layout.get());
    const int items = layout->itemCount;
    // A page with `kPageMaxItems` objects or more is not compared.
    if (objects < kPageMaxItems && items != objects)
      problems.push_back(Line("page %d has %d objects and %d boxes", p + 1, objects, items));
  }
  g_ScoreCurrentPage = currentPage;
  return problems;
}
