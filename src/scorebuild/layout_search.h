// Building one page of a new score: the search for the page layout (how many bars go into each
// system and how widely each is spaced), among up to 20 candidates that leave more and more
// slack, keeping the most even one; then the staff descriptors and names and the page commit.
// All trials run on copies of the build state without writing anything. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "scorebuild/page_commit.h"
#include "scorebuild/score_build_state.h"

inline constexpr int32_t kMaxLayoutCandidates = 20;

// Builds page `page`. The result says whether the page was added and whether the music ended
// on it; nothing is added (kFailed) when not even one system fits the page.
PageCommit BuildScorePage(ScoreBuildState* state, const VoiceTable& skip, uint8_t* carry, int32_t page);

// Chooses the best of the candidate layouts of a page: fills `systems`, advances `state` and
// `carry` to the end of the page, and returns the page height (pixels) the chosen layout leaves;
// 0 when none was chosen or when the music ends on the page.
int32_t ChooseBestPageLayout(ScoreBuildState* state, const VoiceTable& skip, uint8_t* carry,
                             std::vector<SystemLayout>* systems, double lineWidth, int32_t page);

// Lays the systems of one candidate down the page, with `slack` layout mm kept free when the
// bars of a system are chosen. Returns the finished flag; `leftover` receives the page height
// left under the last system that fits.
bool LayoutPageSystems(ScoreBuildState* state, const VoiceTable& skip, uint8_t* carry,
                       std::vector<SystemLayout>* systems, double lineWidth, double slack, int32_t* leftover,
                       int32_t page);

// Finds the spacing at which the bars that fit a line shortened by `slack` at spacing 2.0 fill
// the whole line. The system that ends the music is not stretched when, at `naturalSpacing` (the
// spacing of the page's previous system, 2.0 for the page's first), it takes less than
// `kShortLastSystem` of the line: it keeps that spacing and ends short (`entry->endsShort`).
// Returns the system's finished flag.
bool FitSystemSpacing(ScoreBuildState* state, const VoiceTable& skip, uint8_t* carry, SystemLayout* entry,
                      double lineWidth, double slack, double naturalSpacing, int32_t page);

// The part of the line below which the last system of the music keeps its natural width.
inline constexpr double kShortLastSystem = 0.5;
// The spacing at which the bars of a system are chosen.
inline constexpr double kBaseSpacing = 2.0;

// 0 when the two states stand at the same place in every voice, -1 when `a` is behind `b` in
// some voice, else 1.
int32_t CompareBuildProgress(const ScoreBuildState& a, const ScoreBuildState& b);

// Staff slot 0, the base staff: no lines, the base-staff flag and the name "MGS_basestave".
void ResetBaseStave();
// Forgets the scratch streams' buffers without freeing them.
void ForgetScratchStaffStreams();
