// Bar timing marks (View > Bad Timing): the judgement of every bar of the page whose voices do not
// add up to the bar length, and the marks drawn next to its closing barline (the excess or missing
// time per voice as small note-value glyphs, and a red bracket), or a dotted red frame for a bar
// cut by a system break. Reads the score document's streams and page table, the object boxes and
// the staff rows of the page; never reads past a stream. Main task only.
#pragma once

#include <cstdint>
#include <vector>

struct PageLayout;  // score/pages/score_pages.h

// Judges the bars of `page` (-1 the current page; `layout` null: the current one). Returns true
// at once unless the bad-timing option is on and `draw` is set. Counters, flag and list may be
// null.
bool CheckBarTiming(bool draw, int* goodBars, int* badBars, bool* foundTimeSignature, int page,
                    std::vector<int>* badBarList, const PageLayout* layout);

// The marks of one bad bar (nothing while measuring or with the option off): per voice (totals in
// ticks, tolerance counts 0 or 1) a sign and the time as glyphs, from x (document units) at mark
// line y, and the bracket from bracketLeftX over `staffHeight`.
void DrawVoiceTimingMarks(int* totals, int numerator, int shift, double x, double y,
                          std::uint8_t* toleranceCounts, bool emptyVoiceIsFull, double bracketLeftX,
                          double staffHeight, bool solid);
// The dotted red frame of a bar cut by a system break, at x from y over `height`.
void DrawBarTimingFrame(double x, double y, double height);
