// The note columns of the transcription benchmark (note_column.h).
#include "note_column.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace melo_bench {

namespace {

// Greedy one-to-one matching in onset order.
int Match(const std::vector<Note>& truth, const std::vector<Note>& found, bool withOffsets,
          std::vector<bool>* truthUsed, std::vector<bool>* foundUsed) {
  truthUsed->assign(truth.size(), false);
  foundUsed->assign(found.size(), false);
  int matched = 0;
  for (size_t t = 0; t < truth.size(); ++t) {
    double best = 1e9;
    size_t bestIndex = found.size();
    for (size_t f = 0; f < found.size(); ++f) {
      if ((*foundUsed)[f]) continue;
      const double dt = std::fabs(found[f].onset - truth[t].onset);
      if (dt > 0.05 || std::fabs(found[f].pitch - truth[t].pitch) > 0.5) continue;
      if (withOffsets) {
        const double tolerance = std::max(0.05, 0.2 * (truth[t].offset - truth[t].onset));
        if (std::fabs(found[f].offset - truth[t].offset) > tolerance) continue;
      }
      if (dt < best) {
        best = dt;
        bestIndex = f;
      }
    }
    if (bestIndex < found.size()) {
      (*truthUsed)[t] = true;
      (*foundUsed)[bestIndex] = true;
      ++matched;
    }
  }
  return matched;
}

}  // namespace

double FMeasure(int matched, size_t truth, size_t found) {
  if (truth == 0 && found == 0) return 1.0;
  if (matched == 0) return 0.0;
  const double precision = static_cast<double>(matched) / found;
  const double recall = static_cast<double>(matched) / truth;
  return 2.0 * precision * recall / (precision + recall);
}

NoteScore ScoreFoundNotes(const std::vector<Note>& truth, const std::vector<Note>& found) {
  NoteScore s;
  std::vector<bool> truthUsed;
  std::vector<bool> foundUsed;
  s.offsetF = FMeasure(Match(truth, found, true, &truthUsed, &foundUsed), truth.size(), found.size());
  s.onsetF = FMeasure(Match(truth, found, false, &truthUsed, &foundUsed), truth.size(), found.size());
  for (size_t f = 0; f < found.size(); ++f) {
    if (foundUsed[f]) continue;
    for (size_t t = 0; t < truth.size(); ++t) {
      if (truthUsed[t]) continue;
      const double interval = std::fabs(found[f].pitch - truth[t].pitch);
      if (std::fabs(found[f].onset - truth[t].onset) <= 0.05 && std::fabs(std::fmod(interval, 12.0)) <= 0.5 &&
          interval >= 11.5) {
        ++s.octaveErrors;
        break;
      }
    }
  }
  return s;
}

}  // namespace melo_bench
