// Computing a page's staff metrics: unit scales, line spacing estimates, height thresholds,
// the reference staff size and the widest staff.
#include "score/view/staff_metrics.h"

#include <algorithm>
#include <cmath>

#include "score/score_globals.h"

namespace {

// Derives a page's staff measures from its layout entries and stores them in g_ScoreMetrics.
// ComputeStaffMetrics sets the unit scales, then a height threshold per line count, then the
// reference size and the widest staff. That order matters, as both the averaging and
// EstimateLineSpacing read the thresholds. A page without staves leaves the reference size and
// widest staff as they were.
int Height(const PageStaffView& e) { return e.bottom - e.top; }
int Width(const PageStaffView& e) { return e.right - e.left; }

int EntryCount(const PageLayoutView& layout) { return layout.staffs ? std::max(0, layout.staffCount) : 0; }

}  // namespace

double EstimateLineSpacing(const PageLayoutView& layout, int index, int* spaces) {
  int count = EntryCount(layout);
  int unused = 0;
  if (!spaces) spaces = &unused;
  *spaces = 4;
  if (index < 0 || index >= count) return layout.defaultSpacing / 12;
  const PageStaffView& entry = layout.staffs[index];
  // Such a staff is measured directly: 5 lines and a height of 40 give 4 spaces of 10. The others
  // borrow a spacing from the page's staves below, and *spaces stays 4.
  if (entry.type != 2 && entry.lineCount > 1) {
    *spaces = entry.lineCount - 1;
    return static_cast<double>(Height(entry)) / (entry.lineCount - 1);
  }
  // The first match in page order decides, so StaffHeightThreshold[5] must already belong to this
  // page.
  for (int i = 0; i < count; ++i) {
    const PageStaffView& e = layout.staffs[i];
    if (e.lineCount == 5 && Height(e) >= g_ScoreMetrics.StaffHeightThreshold[5]) {
      return Height(e) / 4.0;
    }
  }
  for (int i = 0; i < count; ++i) {
    if (layout.staffs[i].lineSpacing >= 1) return layout.staffs[i].lineSpacing;
  }
  for (int i = 0; i < count; ++i) {
    const PageStaffView& e = layout.staffs[i];
    if (e.lineCount == 2) return Height(e) / 2.0;
    if (e.lineCount > 2) return static_cast<double>(Height(e)) / (e.lineCount - 1);
  }
  return layout.defaultSpacing / 12;
}

void ComputeStaffMetrics(const PageLayoutView& layout) {
  const double r = layout.resolution > 0 ? layout.resolution : 300;
  SetScoreUnitScales(r);
  const int h = std::max(1, static_cast<int>(r) / 100);
  const int count = EntryCount(layout);

  for (int lines = 0; lines <= 6; ++lines) {
    int smallest = -1;
    for (int i = 0; i < count; ++i) {
      const PageStaffView& e = layout.staffs[i];
      if (e.lineCount == lines && (smallest < 0 || Height(e) < smallest)) smallest = Height(e);
    }
    if (smallest < 0) {
      g_ScoreMetrics.StaffHeightThreshold[lines] = 0;
      continue;
    }
    // Separates small staves from clearly taller ones. At resolution 300, h is 3: heights 60 and
    // 80 give l = 74 and the threshold 74, which leaves the 60 out; heights 40 and 42 give l = 47,
    // which neither reaches, so the threshold is 40 - 3 = 37.
    int l = static_cast<int>(std::floor(4.0 * smallest / 3)) - 2 * h;
    int last = -1;
    for (int i = 0; i < count; ++i) {
      const PageStaffView& e = layout.staffs[i];
      if (e.lineCount == lines && Height(e) >= l) last = Height(e);
    }
    g_ScoreMetrics.StaffHeightThreshold[lines] = last >= 0 ? std::min(last - h, l) : smallest - h;
  }

  auto meanAtThreshold = [&](int lines, long* mean) {
    long sum = 0, n = 0;
    for (int i = 0; i < count; ++i) {
      const PageStaffView& e = layout.staffs[i];
      if (e.lineCount == lines && Height(e) >= g_ScoreMetrics.StaffHeightThreshold[lines]) {
        sum += Height(e);
        ++n;
      }
    }
    if (n == 0) return false;
    *mean = sum / n;
    return true;
  };
  long mean = 0;
  // The calls stop at the first success, so six-line staves count only without five-line ones, and
  // four-line staves only without both.
  bool found = meanAtThreshold(5, &mean) || meanAtThreshold(6, &mean) || meanAtThreshold(4, &mean);
  if (!found && count > 0) {
    double sum = 0;
    // Reached when no staff has 4, 5 or 6 lines. The sum is cut to a whole number after each
    // addition: two spacings of 10.3 give 41, then 82, and the mean 41.
    for (int i = 0; i < count; ++i) sum = std::trunc(sum + 4 * EstimateLineSpacing(layout, i, nullptr));
    mean = static_cast<long>(sum / count);
    found = true;
  }
  if (found) {
    // A mean of 80 at resolution 300 gives 67; a result of 0 keeps the earlier size.
    long size = static_cast<long>(mean * 254 / r);
    if (size > 0) g_ScoreMetrics.referenceStaffSize = static_cast<int>(std::min(255L, size));
  }
  int widest = 0;
  for (int i = 0; i < count; ++i) widest = std::max(widest, Width(layout.staffs[i]));
  long widestUnits = static_cast<long>(widest * 254 / r);
  if (widestUnits > 0) g_ScoreMetrics.widestStaff = static_cast<int>(widestUnits);
}
