// Committing one page of a score being created: the chosen systems are laid out again in output
// mode, each staff of each system gets its geometry, the placed items are assembled into the
// scratch streams, the span markers of the page are resolved, and the scratch streams are
// inserted into the staff streams as a new page with its page data file. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "scorebuild/glyphanote.h"
#include "scorebuild/placed_items.h"
#include "scorebuild/score_build_state.h"

// One system of a page layout: its spacing, the room left, which staves it hides, where its
// bars start and how much room its staves take.
struct SystemLayout {
  double spacing = 2.0;
  double remaining = 0.0;  // layout mm; at most 0.5 counts as filled
  // The music ends in this system, which is left at its natural width, short of the line: its
  // staves end at the final bar line.
  bool endsShort = false;
  uint8_t hidden[kBuildTracks][kBuildStaves] = {};
  std::vector<double> barX;  // the bar x table after the system
  SystemRows rows = {};
};

// What a page commit did.
enum class PageCommit {
  kFailed,    // the page could not be added whole (streams could not grow): the attempt fails
  kMore,      // the page was added; music remains
  kFinished,  // the page was added and the music ended on it
};

// Staff slots of a page (its staff lines), as the page layout holds them.
inline constexpr int32_t kPageStaffSlots = 64;

// Adds the page made of `systems` to the score. `leftover` is the page height (pixels) the
// systems leave, spread between staves and systems.
PageCommit CommitPageToStaffStreams(ScoreBuildState* state, const VoiceTable& skip, uint8_t* carry,
                                    const std::vector<SystemLayout>& systems, double lineWidth,
                                    int32_t leftover, int32_t page);

// Lays out system `system` in output mode into `lists`, giving each shown staff its geometry
// entry (in `lists` from index 0, and in the work page layout from slot `*slot`), and assembles
// its objects. With `endsShort` the staves end at the system's last bar line instead of the right
// margin. Returns the finished flag (false, nothing laid out, when no staff slot is left).
bool BuildSystemStaves(ScoreBuildState* state, const VoiceTable& skip, uint8_t* carry, PlacedItemLists* lists,
                       int32_t system, int32_t* slot, double lineWidth, double spacing, bool endsShort,
                       int32_t* pageY, int32_t staffExtra, const SystemRows& rows, int32_t page,
                       bool* failed);

// True when every staff stream is a whole object walk ending in 0x90 and all 65 carry the same
// layout marks.
bool StaffStreamsShareSkeleton();
