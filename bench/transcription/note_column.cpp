// The note columns of the transcription benchmark (note_column.h).
#include "note_column.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace melo_bench {

namespace {

// Greedy one-to-one matching in onset order.
int Match(const std::vector<Note>& truth, const std::vector<Note>& found, bool withOffsets,
          std::vector<bool>* truthUsed, std::vector<bool>* foundUsed) {
  // Both flag vectors are resized and cleared here, so a caller can pass the same pair to several
  // calls and is left with the flags of the last one.
  truthUsed->assign(truth.size(), false);
  foundUsed->assign(found.size(), false);
  int matched = 0;
  for (size_t t = 0; t < truth.size(); ++t) {
    double best = 1e9;
    // An index equal to found.size() means that no candidate has passed yet.
    size_t bestIndex = found.size();
    for (size_t f = 0; f < found.size(); ++f) {
      if ((*foundUsed)[f]) continue;
      const double dt = std::fabs(found[f].onset - truth[t].onset);
      if (dt > 0.05 || std::fabs(found[f].pitch - truth[t].pitch) > 0.5) continue;
      if (withOffsets) {
        // The fixed 0.05 s rules up to a played length of 0.25 s: a note of 0.1 s allows 0.05 s,
        // one of 1 s allows 0.2 s.
        const double tolerance = std::max(0.05, 0.2 * (truth[t].offset - truth[t].onset));
        if (std::fabs(found[f].offset - truth[t].offset) > tolerance) continue;
      }
      // Of two equally near notes the earlier in `found` stays.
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
  // This call must come second: the loop below reads the flags it leaves, those of the matching on
  // onsets alone.
  s.onsetF = FMeasure(Match(truth, found, false, &truthUsed, &foundUsed), truth.size(), found.size());
  for (size_t f = 0; f < found.size(); ++f) {
    if (foundUsed[f]) continue;
    for (size_t t = 0; t < truth.size(); ++t) {
      if (truthUsed[t]) continue;
      const double interval = std::fabs(found[f].pitch - truth[t].pitch);
      if (std::fabs(found[f].onset - truth[t].onset) <= 0.05 && std::fabs(std::fmod(interval, 12.0)) <= 0.5 &&
          interval >= 11.5) {
        ++s.octaveErrors;
        // One played note is enough, so a found note adds at most one error.
        break;
      }
    }
  }
  return s;
}

NoteDiagnosis DiagnoseNotes(const std::vector<Note>& truth, const std::vector<Note>& found,
                            const std::vector<double>& drumHits) {
  NoteDiagnosis d;
  std::vector<bool> truthUsed;
  std::vector<bool> foundUsed;
  Match(truth, found, false, &truthUsed, &foundUsed);
  const auto near = [](double interval, std::initializer_list<double> steps) {
    return std::any_of(steps.begin(), steps.end(),
                       [&](double step) { return std::fabs(interval - step) <= 0.5; });
  };
  for (size_t f = 0; f < found.size(); ++f) {
    if (foundUsed[f]) continue;
    bool second = false, below = false, above = false;
    for (const Note& t : truth) {
      // The played note counts as sounding from 50 ms before its onset to 100 ms after its offset.
      if (found[f].onset < t.onset - 0.05 || found[f].onset > t.offset + 0.1) continue;
      // The sign is kept here: a found 48 against a played 60 gives -12, which is below.
      const double interval = found[f].pitch - t.pitch;
      if (std::fabs(interval) <= 0.5 && found[f].onset > t.onset + 0.05) second = true;
      if (near(interval, {-12.0, -19.0, -24.0})) below = true;
      if (near(interval, {12.0, 19.0, 24.0, 28.0, 31.0, 36.0})) above = true;
    }
    const bool drum = std::any_of(drumHits.begin(), drumHits.end(),
                                  [&](double hit) { return std::fabs(hit - found[f].onset) <= 0.05; });
    // A found note may fit several causes but is counted once, in this order: second onset, below,
    // above, drum hit.
    if (second) {
      ++d.secondOnsets;
    } else if (below) {
      ++d.below;
    } else if (above) {
      ++d.above;
    } else if (drum) {
      ++d.atDrums;
    } else {
      ++d.otherExtra;
    }
  }
  for (size_t t = 0; t < truth.size(); ++t) {
    if (truthUsed[t]) continue;
    bool merged = false, octave = false;
    // All found notes are looked at, matched ones too, since the note that runs through this onset
    // may well be matched to an earlier played note.
    for (const Note& f : found) {
      if (std::fabs(f.pitch - truth[t].pitch) <= 0.5 && f.onset < truth[t].onset - 0.05 &&
          f.offset > truth[t].onset)
        merged = true;
      const double interval = std::fabs(f.pitch - truth[t].pitch);
      if (std::fabs(f.onset - truth[t].onset) <= 0.05 && interval >= 11.5 &&
          std::fabs(std::fmod(interval, 12.0)) <= 0.5)
        octave = true;
    }
    if (merged) {
      ++d.merged;
    } else if (octave) {
      ++d.octave;
    } else {
      ++d.otherMissed;
    }
  }
  std::vector<double> ratios;
  for (size_t t = 0; t < truth.size(); ++t) {
    if (!truthUsed[t]) continue;
    // The found note this played one matched: the nearest unmatched-on-offsets onset of its pitch.
    double best = 1e9, ratio = 0.0;
    // The same onset and pitch limits as in Match apply, so a matched played note finds at least
    // one candidate and its ratio is set.
    for (const Note& f : found) {
      const double dt = std::fabs(f.onset - truth[t].onset);
      if (dt <= 0.05 && std::fabs(f.pitch - truth[t].pitch) <= 0.5 && dt < best)
        best = dt, ratio = (f.offset - f.onset) / std::max(1e-3, truth[t].offset - truth[t].onset);
    }
    ratios.push_back(ratio);
  }
  if (!ratios.empty()) {
    // Only the middle element has to be in its place, so a full sort is not needed. With an even
    // count this is the upper of the two middle ratios: the third smallest of four.
    std::nth_element(ratios.begin(), ratios.begin() + static_cast<long>(ratios.size() / 2), ratios.end());
    d.medianLengthRatio = ratios[ratios.size() / 2];
  }
  return d;
}

}  // namespace melo_bench
