// Bar timing marks: the judgement of the bars of a page whose voices do not fill the bar, and the
// marks and frames that show them. The walk is bounded by each stream's page range and never reads
// an object that does not lie whole inside it.
#include "render/bar_timing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/drawing/drawing.h"
#include "platform/drawing/rgb_colour.h"
#include "platform/messages/message_tables.h"
#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "render/staff_draw_context.h"
#include "render/staff_rows.h"
#include "render/text_styles.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/view/score_view.h"
#include "score/walk/voice_timing.h"

namespace {

// Walks the score objects of one page staff by staff, adds up the ticks of four voices between
// barlines and draws marks where the totals do not fit the bar. CheckBarTiming drives a fresh
// BarWalk through each staff; at a barline the totals go to BarIsBad, and a bad bar is passed on
// to DrawVoiceTimingMarks or DrawBarTimingFrame. Chords and rests that share a time are first
// gathered as one open moment, which has to be closed before the totals are read. A tick count of
// 8 << k is the unit throughout, so the starting 4 and shift 5 give 4 * 256 = 1024.
constexpr int kVoices = 4;
constexpr int kFullBarTicks = 262144;  // a voice total this large stands for a full bar
RGBColor TimingRed() { return Gdi_RGB(255, 0, 64); }

// A voice may be off by less than 8 ticks, or less than 16 once a tuplet was seen in it, because
// scaled tuplet lengths are rounded.
int Tolerance(const std::uint8_t* counts, int v) { return 8 * (counts[v] + 1); }

// Each dot adds half of the previous addition: base 256 with 2 dots gives 256 + 128 + 64 = 448.
int WithDots(int base, int dots) {
  int value = base;
  for (int k = 1; k <= dots; ++k) value += base >> k;
  return value;
}

// The judgement of step 3: whether a voice total is wrong for the bar.
bool BarIsBad(const int* totals, const std::uint8_t* counts, int barLength) {
  int t[kVoices];
  bool allGood = true;
  for (int v = 0; v < kVoices; ++v) {
    t[v] = totals[v] >= kFullBarTicks ? barLength : totals[v];
    // An exact match in every voice, or silence, settles the bar before any tolerance is applied.
    allGood = allGood && (t[v] == 0 || t[v] == barLength);
  }
  if (allGood) return false;
  const int L = barLength;
  const int tol0 = Tolerance(counts, 0);
  // Voice 0 is wrong when it is too long, or when it is short and voice 1 does not fill the bar
  // either. With L = 1024, totals 768 and 1024 pass here, while 768 and 0 are bad.
  if (std::abs(L - t[0]) >= tol0 && t[0] != 0 && (t[0] > L || std::abs(L - t[1]) >= tol0)) return true;
  for (int v = 1; v < kVoices; ++v) {
    const int tol = Tolerance(counts, v);
    // A voice close to full or close to empty is accepted; only the remaining ones can spoil the
    // bar.
    if (std::abs(L - t[v]) < tol || std::abs(t[v]) < tol) continue;
    if (t[v] > L) return true;
    // A short inner voice counts only if voice 0, and for voices 2 and 3 also voice 1, fails to
    // fill the bar. Totals 1024 and 512 are therefore good.
    if (std::abs(L - t[0]) >= tol && (v == 1 || std::abs(L - t[1]) >= tol)) return true;
  }
  return false;
}

// Matches on both slot and offset, since offsets are positions within one staff's own stream. Null
// when the object has no box on the page.
const ObjectBox* FindBox(int slot, std::int32_t offset) {
  for (int i = 0; i < std::min(g_ScorePageBoxes.count, kMaxObjectBoxes); ++i) {
    const ObjectBox& box = g_ScorePageBoxes.boxes[i];
    if (box.staffSlot == slot && box.offset == offset) return &box;
  }
  return nullptr;
}

const StaffRowGeometry* LastRowOfSlot(int slot) {
  const StaffRowGeometry* found = nullptr;
  for (int r = 0; r < std::min(g_StaffRows.count, kMaxPageRows); ++r)
    if (g_StaffRows.rows[r].slot == slot) found = &g_StaffRows.rows[r];
  return found;
}

void DrawText(const char* key, int colour, double x, double y) {
  TCHAR text[32] = {};
  Msg_LookupKey(key, text, 32);
  DrawRichText(text, colour, 0, nullptr, true, false, x, y, true, -1);
}

// One staff's walk over its part of the page.
struct BarWalk {
  int totals[kVoices] = {};
  std::uint8_t counts[kVoices] = {};
  int numerator = 4, shift = 5, barLength = 1024;
  // The running tuplet of each voice: written span left, and the ratio actual / span.
  int tupletLeft[kVoices] = {};
  int tupletActual[kVoices] = {}, tupletSpan[kVoices] = {};
  // The moment being summed (chords and rests sharing their time).
  int chordLengths[kVoices] = {}, restLengths[kVoices] = {};
  bool momentOpen = false;

  // Turns a written length into its sounding length, rounded to the nearest tick, and uses up the
  // tuplet's span. With span 384 and actual 256, a written 128 becomes 85; after three of them the
  // span is spent and later notes count in full.
  int Scaled(int v, int ticks) {
    if (tupletLeft[v] <= 0 || tupletSpan[v] <= 0) return ticks;
    tupletLeft[v] -= ticks;
    return static_cast<int>((static_cast<long long>(ticks) * tupletActual[v] * 2 + tupletSpan[v]) /
                            (2LL * tupletSpan[v]));
  }
  // Does nothing without an open moment, so callers may close before any object that starts a new
  // time.
  void CloseMoment() {
    if (!momentOpen) return;
    std::int32_t times[kVoices], chords[kVoices], rests[kVoices];
    for (int v = 0; v < kVoices; ++v)
      times[v] = totals[v], chords[v] = chordLengths[v], rests[v] = restLengths[v];
    // Works on copies of the lengths; only the aligned times are read back, and the stored lengths
    // are then added to them.
    AlignVoiceTimes(times, chords, rests, nullptr);
    for (int v = 0; v < kVoices; ++v) {
      const long long sum = static_cast<long long>(times[v]) + chordLengths[v] + restLengths[v];
      // The sum is made in 64 bits and capped so that it fits an int.
      totals[v] = static_cast<int>(std::min<long long>(sum, 1 << 30));
      chordLengths[v] = restLengths[v] = 0;
    }
    momentOpen = false;
  }
  // The time signature and any running tuplet are kept, as both may carry on past the barline.
  void Clear() {
    std::fill(totals, totals + kVoices, 0);
    std::fill(counts, counts + kVoices, 0);
  }
};

}  // namespace

// The result is true on every path; findings come out through the pointers, each of which may be
// null. The counters are added to and the flag is only ever set, so the caller initialises them.
bool CheckBarTiming(bool draw, int* goodBars, int* badBars, bool* foundTimeSignature, int page,
                    std::vector<int>* badBarList, const PageLayout* layout) {
  if (!g_ScoreViewOptions.badTiming || !draw) return true;
  if (page == -1) page = g_ScoreCurrentPage;
  if (layout == nullptr) layout = &g_PageLayout;
  if (page < 1 || page > g_ScorePageCount || page > kScoreMaxPages) return true;
  const int staves = std::min<int>(layout->streamCount, kScoreStreamCount);
  // Runs on across staves and counts only bars with some time in them: if the first staff has 4
  // such bars, the next staff's first one is number 5.
  int barNumber = 0;
  for (int slot = 1; slot < staves; ++slot) {
    const StaffStream& stream = g_ScoreDocument.staves[slot];
    if (stream.bytes == nullptr || stream.length <= 0) continue;
    // Pages count from 1, so the starts of page n are at index n - 1. Clamping the end to at least
    // `from` turns disordered offsets into an empty range.
    const std::int32_t from = std::clamp(g_ScorePageStarts[page - 1].offsets[slot], 0, stream.length);
    const std::int32_t to = page < g_ScorePageCount && page < kScoreMaxPages
                                ? std::clamp(g_ScorePageStarts[page].offsets[slot], from, stream.length)
                                : stream.length;
    BarWalk walk;
    std::int32_t previousBarlineOffset = -1;
    const ObjectBox* previousBarlineBox = nullptr;
    ForEachScoreObject(
        stream.bytes, static_cast<size_t>(to), g_ScoreStreamVersion, static_cast<size_t>(from),
        [&](size_t at, const std::uint8_t* o, int length) {
          const std::int32_t offset = static_cast<std::int32_t>(at);
          switch (ScoreObjectKindOf(o[0])) {
            case ScoreObjectKind::kTimeSignature:
              walk.CloseMoment();
              if (length >= 2 && !(o[1] & 0x80)) {
                walk.numerator = o[0] >> 3;
                walk.shift = o[1] & 7;
                // 3 with shift 5 gives 3 * 256 = 768. A zero numerator gives -1, which the barline
                // case replaces by 1024.
                walk.barLength = walk.numerator > 0 ? walk.numerator * (8 << walk.shift) : -1;
                if (foundTimeSignature != nullptr) *foundTimeSignature = true;
              }
              break;
            case ScoreObjectKind::kChord: {
              if (length < 5) break;
              // A set low bit joins the chord to the open moment; a clear one starts a new time.
              if (!(o[1] & 1)) walk.CloseMoment();
              const int v = (o[4] >> 3) & 3;
              const int d = (o[1] >> 2) & 0x0F;
              const int ticks = (o[4] & 0x04) ? 0 : WithDots(8 << std::min(d, 8), o[1] >> 6);
              // Chords of one voice within a moment do not add up; the longest counts.
              walk.chordLengths[v] = std::max(walk.chordLengths[v], walk.Scaled(v, ticks));
              walk.momentOpen = true;
              break;
            }
            case ScoreObjectKind::kRest: {
              if (length < 2) break;
              const bool multiBar = (o[0] & 0x08) != 0;
              if (multiBar || !(o[0] & 0x80)) walk.CloseMoment();
              const int v = multiBar ? o[1] >> 6 : (o[1] >> 6) & 3;
              const int ticks =
                  multiBar ? std::max(walk.barLength, 0) : WithDots(8 << ((o[0] >> 4) & 7), o[1] & 3);
              // A multi-bar rest stands for one whole bar and is not scaled by a tuplet.
              walk.restLengths[v] = std::max(walk.restLengths[v], multiBar ? ticks : walk.Scaled(v, ticks));
              walk.momentOpen = true;
              break;
            }
            case ScoreObjectKind::kSymbol:
              if (length >= 5 && ((o[0] >> 3) & 0x0F) == 0) {
                const int v = SymbolVoice(o);
                // The ratio applies to chords and rests read after this symbol, and replaces any
                // tuplet still running in the voice. A count of 3 with o[4] = 15 spans 3 * 16 * 8
                // = 384 ticks.
                walk.tupletSpan[v] = (o[3] & 0x7F) * (o[4] + 1) * 8;
                walk.tupletActual[v] = SymbolSpan(o) * 8;
                walk.tupletLeft[v] = walk.tupletSpan[v];
                walk.counts[v] = 1;
              }
              break;
            case ScoreObjectKind::kBarLine: {
              // The last chords and rests of the bar are still pending and must reach the totals
              // before these are judged.
              walk.CloseMoment();
              if (o[0] == LayoutMarkStaffEnd) {
                walk.Clear();
                break;
              }
              // A layout mark also ends a bar but has no barline of its own, so a bad bar there
              // gets a frame at the row's right edge.
              const bool ownBarline = !IsLayoutMark(o[0]);
              const int L = walk.barLength > 0 ? walk.barLength : 1024;
              bool any = false;
              for (int v = 0; v < kVoices; ++v) any = any || walk.totals[v] != 0;
              if (any) {
                ++barNumber;
                const bool bad = BarIsBad(walk.totals, walk.counts, L);
                if (bad && badBars != nullptr) ++*badBars;
                if (!bad && goodBars != nullptr) ++*goodBars;
                if (bad && badBarList != nullptr) badBarList->push_back(barNumber);
                if (bad) {
                  const ObjectBox* box = ownBarline ? FindBox(slot, offset) : nullptr;
                  const StaffRowGeometry* row = LastRowOfSlot(slot);
                  if (ownBarline && offset != previousBarlineOffset) {
                    const double x = box != nullptr ? box->right - 1 : row != nullptr ? row->right : 0;
                    // Box tops grow downwards while the marks are drawn with y upwards, hence the
                    // negation.
                    const double y = box != nullptr ? -box->top : row != nullptr ? row->startY : 0;
                    const double left = previousBarlineBox != nullptr ? previousBarlineBox->left + 2 : x - 40;
                    const double height = box != nullptr ? box->bottom - box->top : 24;
                    DrawVoiceTimingMarks(walk.totals, walk.numerator > 0 ? walk.numerator : -1, walk.shift, x,
                                         y, walk.counts, false, left, height, false);
                  } else if (row != nullptr) {
                    DrawBarTimingFrame(row->right, row->startY, 2 * (row->startY - row->middleY));
                  }
                }
              }
              walk.Clear();
              if (ownBarline) {
                previousBarlineOffset = offset;
                // Remembered after good bars too, because the next bad bar's bracket starts at
                // this barline.
                previousBarlineBox = FindBox(slot, offset);
              }
              break;
            }
            default:
              break;
          }
          return true;
        });
  }
  return true;
}

// Draws a line of count glyphs for each voice that is too long or too short, then a bracket around
// the bar. `totals` and `counts` are zeroed on the way out, except when the early return is taken.
void DrawVoiceTimingMarks(int* totals, int numerator, int shift, double x, double y, std::uint8_t* counts,
                          bool emptyVoiceIsFull, double bracketLeftX, double staffHeight, bool solid) {
  if (g_ScoreDraw.measuring || !g_ScoreViewOptions.badTiming) return;
  const int L = numerator == -1 ? 4 * 256 : numerator * (8 << std::clamp(shift, 0, 7));
  bool allGood = true;
  for (int v = 0; v < kVoices; ++v) allGood = allGood && (totals[v] == 0 || totals[v] == L);
  bool anyDrawn = false;
  if (!allGood) {
    int t[kVoices];
    for (int v = 0; v < kVoices; ++v) {
      t[v] = totals[v];
      if (t[v] >= kFullBarTicks || (emptyVoiceIsFull && t[v] == 0)) t[v] = L;
    }
    double lineY = y;
    // The highest voice comes first, and only a drawn voice moves the next one 12 down.
    for (int v = kVoices - 1; v >= 0; --v) {
      const int tol = Tolerance(counts, v);
      int w = L - t[v];
      // Near-empty voices are skipped except voice 0, whose silence can be shown as a whole
      // missing bar.
      if (std::abs(w) < tol || (v > 0 && std::abs(t[v]) < tol)) continue;
      if (w > 0) {
        const bool off0 = std::abs(L - t[0]) >= tol, off1 = std::abs(L - t[1]) >= tol;
        // Same rule as in BarIsBad: a shortfall is not shown when voice 0 or 1, other than the
        // voice itself, fills the bar.
        if ((v == 0 && !off1) || (v == 1 && !off0) || (v >= 2 && !(off0 && off1))) continue;
      }
      anyDrawn = true;
      const int colour = 56 + v;
      const double baseline = lineY - 6;
      DrawText(w < 0 ? "MGS_positive" : "MGS_negative", colour, w < 0 ? x - 8 : x - 6, baseline);
      SelectScoreColour(colour);
      int rest = std::abs(w);
      double gx = x + 1;
      // Splits the difference into the largest values first: 384 gives one glyph for 256 and one
      // for 128. Only the largest value can repeat, and at most 64 of it are plotted.
      for (int k = 8; k >= 0; --k) {
        const int n = rest / (8 << k);
        const std::string name = "timecount" + std::to_string(k);
        for (int i = 0; i < n && i < 64; ++i) {
          PlotGlyph(name.c_str(), 0, -1, gx, baseline);
          gx += k == 8 ? 11 : k == 7 ? 10 : 8;
        }
        rest -= n * (8 << k);
      }
      // What remains is below 8 and is shown as dots worth 4, 2 and 1: 7 gives three, 6 two, 4 or
      // 5 one, and less is dropped.
      const int dots = rest == 7 ? 3 : rest == 6 ? 2 : rest >= 4 ? 1 : 0;
      for (int i = 0; i < dots; ++i, gx += 3) PlotGlyph("rdot", 0, -1, gx, baseline);
      lineY -= 12;
    }
  }
  std::fill(totals, totals + kVoices, 0);
  std::fill(counts, counts + kVoices, 0);
  if (!anyDrawn) return;
  SetScoreColourRGB(TimingRed());
  const double pixel = GetDevicePixel();
  const double top = y + ScaleIntForStaffSize(4), left = bracketLeftX + 2 * pixel;
  auto line = [&](double x0, double y0, double dx, double dy) {
    if (solid)
      ScoreSolidLine(x0, y0, dx, dy, 0.4);
    else
      ScoreDottedLine(x0, y0, dx, dy, 0.4);
  };
  // Top and bottom edges, followed by four short ends of 2 device pixels pointing inwards at the
  // corners.
  line(left, top, x - left, 0);
  line(left, top - staffHeight - 8, x - left, 0);
  line(left, top, 0, -2 * pixel);
  line(x, top, 0, -2 * pixel);
  line(left, top - staffHeight - 8, 0, 2 * pixel);
  line(x, top - staffHeight - 8, 0, 2 * pixel);
}

void DrawBarTimingFrame(double x, double y, double height) {
  if (!g_ScoreViewOptions.badTiming) return;
  const double pixel = GetDevicePixel();
  // Reaches 14 scaled units beyond the given height at both ends, which is why the length adds
  // that amount twice.
  const double top = y + ScaleIntForStaffSize(14), length = height + 2 * ScaleIntForStaffSize(14);
  SetScoreColourRGB(TimingRed());
  // Two dotted lines one device pixel apart make the stroke stand out as a double line.
  ScoreDottedLine(x - pixel, top, 0, -length, 0.4);
  ScoreDottedLine(x, top, 0, -length, 0.4);
}
