// The score column of the transcription benchmark.
#include "score_column.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

namespace melo_bench {

namespace {

// Used by Matches, in quarters of the tempo being tried.
constexpr double kOnsetToleranceQuarters = 1.0 / 8.0;

// The text of the first element `name` inside [from, to) of `xml`, or "" when there is none.
std::string ElementText(const std::string& xml, size_t from, size_t to, const std::string& name) {
  // Only a tag without attributes is found. The text is returned as it stands in the file, and an
  // element that closes beyond `to` counts as absent.
  const size_t open = xml.find("<" + name + ">", from);
  if (open == std::string::npos || open >= to) return "";
  const size_t start = open + name.size() + 2;
  const size_t close = xml.find("</" + name + ">", start);
  if (close == std::string::npos || close > to) return "";
  return xml.substr(start, close - start);
}

bool HasElement(const std::string& xml, size_t from, size_t to, const std::string& name) {
  // The character after the name keeps a longer element name that starts alike from matching.
  for (const std::string& form : {"<" + name + ">", "<" + name + "/>", "<" + name + " "}) {
    const size_t at = xml.find(form, from);
    if (at != std::string::npos && at < to) return true;
  }
  return false;
}

int KeyOf(const std::string& step, int alter, int octave) {
  // Octave numbers change at C, so A and B are the highest steps of their octave although they
  // come first in the table. C4 gives 12 * 5 + 0 = 60, and B flat 3 gives 12 * 4 + 11 - 1 = 58.
  static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (step.size() != 1 || step[0] < 'A' || step[0] > 'G') return -1;
  return 12 * (octave + 1) + kSteps[step[0] - 'A'] + alter;
}

// The end of the element that opens at `at` (the position behind its closing tag).
size_t ElementEnd(const std::string& xml, size_t at, const std::string& name) {
  const size_t close = xml.find("</" + name + ">", at);
  // Without a closing tag the element reaches to the end of the text. The 3 covers the "</" and
  // ">" around the name.
  return close == std::string::npos ? xml.size() : close + name.size() + 3;
}

// Greedy one-to-one matching of the played notes (in quarters) with the score's notes.
int Matches(const std::vector<ScoreNote>& played, const std::vector<ScoreNote>& score, double shift) {
  std::vector<bool> used(score.size(), false);
  int matched = 0;
  for (const ScoreNote& p : played) {
    size_t best = score.size();
    // The small addition lets an onset exactly 1/8 quarter away match in spite of rounding.
    double bestDistance = kOnsetToleranceQuarters + 1e-9;
    for (size_t s = 0; s < score.size(); ++s) {
      if (used[s] || score[s].key != p.key) continue;
      const double distance = std::fabs(score[s].onsetQuarters + shift - p.onsetQuarters);
      // With <= the later of two equally near score notes wins.
      if (distance <= bestDistance) {
        bestDistance = distance;
        best = s;
      }
    }
    if (best < score.size()) {
      used[best] = true;
      ++matched;
    }
  }
  return matched;
}

}  // namespace

ScoreRead ReadMusicXmlScore(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream buffer;
  // A file that cannot be opened leaves the text empty. The searches below then find nothing and
  // the defaults of ScoreRead are returned.
  buffer << in.rdbuf();
  const std::string xml = buffer.str();
  ScoreRead read;
  const size_t partListEnd = xml.find("</part-list>");
  for (size_t group = xml.find("<part-group"); group != std::string::npos && group < partListEnd;
       group = xml.find("<part-group", group + 1)) {
    if (ElementText(xml, group, ElementEnd(xml, group, "part-group"), "group-symbol") == "brace")
      read.braced = true;
  }
  if (xml.find("<part-symbol>brace</part-symbol>") != std::string::npos ||
      xml.find("<staff-layout number=\"2\"") != std::string::npos)
    read.braced = true;
  const size_t sound = xml.find("<sound tempo=\"");
  // 14 is the length of the searched text, so the number starts right behind the quote, and atof
  // stops at the closing one.
  if (sound != std::string::npos) read.tempoQpm = std::atof(xml.c_str() + sound + 14);
  for (size_t part = xml.find("<part id="); part != std::string::npos;
       part = xml.find("<part id=", part + 1)) {
    const size_t partEnd = ElementEnd(xml, part, "part");
    const int partIndex = static_cast<int>(read.parts.size());
    ScorePart info;
    // Indexed by the staff number itself, 1 to 7, which is why staff numbers are clamped below;
    // entry 0 stays unused.
    std::vector<std::string> clefs(8);  // the clef sign of each staff now
    // A note that a later note of its staff and key continues: (staff, key) to its index.
    std::vector<std::pair<std::pair<int, int>, size_t>> tiedOn;
    // Divisions, transposition, clefs and open ties belong to the part and carry over from measure
    // to measure until an element changes them.
    int divisions = 1;
    int transpose = 0;  // semitones from written to sounding pitch (a trumpet in B flat: -2)
    double measureStart = 0.0;
    for (size_t measure = xml.find("<measure ", part); measure != std::string::npos && measure < partEnd;
         measure = xml.find("<measure ", measure + 1)) {
      const size_t measureEnd = ElementEnd(xml, measure, "measure");
      // `cursor` is the current position in the measure in quarters, `reached` the furthest one so
      // far, and `lastOnset` the place where a following chord note starts.
      double cursor = 0.0, reached = 0.0, lastOnset = 0.0;
      size_t at = measure;
      for (;;) {
        // The next element of the measure that moves time, holds a note or sets a staff.
        size_t next = measureEnd;
        std::string name;
        for (const char* candidate : {"<divisions>", "<note>", "<note ", "<backup>", "<forward>", "<staves>",
                                      "<clef>", "<clef ", "<transpose>"}) {
          const size_t found = xml.find(candidate, at);
          // The candidate nearest to `at` wins, so the elements are handled in the order of the
          // file whatever their kind.
          if (found != std::string::npos && found < next) next = found, name = candidate;
        }
        if (next >= measureEnd) break;
        if (name == "<divisions>") {
          // The value divides all durations that follow, so a missing or zero one becomes 1.
          divisions = std::max(1, std::atoi(ElementText(xml, next, measureEnd, "divisions").c_str()));
          // Only one character is skipped, so that the other elements of the same attributes block
          // are still found.
          at = next + 1;
          continue;
        }
        if (name == "<transpose>") {
          const size_t end = ElementEnd(xml, next, "transpose");
          // Missing children read as 0. A chromatic of 0 with an octave-change of -1 gives -12.
          transpose = std::atoi(ElementText(xml, next, end, "chromatic").c_str()) +
                      12 * std::atoi(ElementText(xml, next, end, "octave-change").c_str());
          at = end;
          continue;
        }
        if (name == "<staves>") {
          info.staves = std::clamp(std::atoi(ElementText(xml, next, measureEnd, "staves").c_str()), 1, 7);
          at = next + 1;
          continue;
        }
        if (name == "<clef>" || name == "<clef ") {
          const size_t end = ElementEnd(xml, next, "clef");
          const size_t tagEnd = xml.find('>', next);
          // The staff number is read from the opening tag alone; a clef without one belongs to
          // staff 1.
          const std::string tag = xml.substr(next, tagEnd - next);
          const size_t number = tag.find("number=\"");
          const int staff =
              number == std::string::npos ? 1 : std::clamp(std::atoi(tag.c_str() + number + 8), 1, 7);
          clefs[static_cast<size_t>(staff)] = ElementText(xml, next, end, "sign");
          // `firstClefs` counts from 0 while `clefs` counts from 1. If staff 2 comes first, the
          // entry of staff 1 is made empty and can be filled later.
          if (info.firstClefs.size() < static_cast<size_t>(staff))
            info.firstClefs.resize(static_cast<size_t>(staff));
          // Later clef changes update `clefs` but leave the opening clef alone.
          if (info.firstClefs[static_cast<size_t>(staff) - 1].empty())
            info.firstClefs[static_cast<size_t>(staff) - 1] = clefs[static_cast<size_t>(staff)];
          at = end;
          continue;
        }
        const std::string element = name == "<backup>" ? "backup" : name == "<forward>" ? "forward" : "note";
        const size_t end = ElementEnd(xml, next, element);
        // With 4 divisions a duration of 6 is 1.5 quarters. An element without a duration gives 0.
        const double duration = std::atof(ElementText(xml, next, end, "duration").c_str()) / divisions;
        if (element == "backup") {
          // A backup goes back in time so that another voice or staff can be written over the same
          // stretch.
          cursor -= duration;
        } else if (element == "forward") {
          cursor += duration;
        } else {
          const bool chord = HasElement(xml, next, end, "chord");
          const bool grace = HasElement(xml, next, end, "grace");
          const double onset = chord ? lastOnset : cursor;
          // A chord note shares the onset of the note before it, whose duration has already moved
          // the cursor; a grace note takes no time.
          if (!chord && !grace) cursor += duration;
          lastOnset = onset;
          if (!grace && !HasElement(xml, next, end, "rest") && HasElement(xml, next, end, "pitch")) {
            const int written = KeyOf(ElementText(xml, next, end, "step"),
                                      std::atoi(ElementText(xml, next, end, "alter").c_str()),
                                      std::atoi(ElementText(xml, next, end, "octave").c_str()));
            // The sounding pitch: a part of a transposing instrument is written in its key.
            const int key = written >= 0 ? written + transpose : -1;
            const std::string staffText = ElementText(xml, next, end, "staff");
            const int staff = staffText.empty() ? 1 : std::clamp(std::atoi(staffText.c_str()), 1, 7);
            const std::string note = xml.substr(next, end - next);
            const bool tieStop = note.find("<tie type=\"stop\"") != std::string::npos;
            const bool tieStart = note.find("<tie type=\"start\"") != std::string::npos;
            // Ties are followed by staff and sounding key, so a tie that goes on on another staff
            // starts a new note here.
            const std::pair<int, int> voice{staff, key};
            auto from =
                std::find_if(tiedOn.begin(), tiedOn.end(), [&](const auto& t) { return t.first == voice; });
            // This is the index the note gets if it is appended below. If it is not, the index
            // stays out of range and no tie is opened.
            size_t index = read.notes.size();
            // A continuation lengthens its first note: a half tied to a quarter becomes one note
            // of 3 quarters. A stop with no open tie is kept as a note of its own.
            if (tieStop && from != tiedOn.end()) {
              index = from->second;
              read.notes[index].durationQuarters += duration;
              tiedOn.erase(from);
            } else if (key >= 0) {
              read.notes.push_back(
                  {measureStart + onset, key, duration, partIndex, staff,
                   clefs[static_cast<size_t>(staff)].empty() ? "G" : clefs[static_cast<size_t>(staff)]});
            }
            // A note in the middle of a chain has both a stop and a start; it is opened again
            // under the index of the first note.
            if (tieStart && index < read.notes.size()) tiedOn.emplace_back(voice, index);
          }
        }
        // After a backup the cursor may end early: an upper staff of 4 quarters, a backup of 4 and
        // a lower voice of 2 leave it at 2, yet the measure lasts 4.
        reached = std::max(reached, cursor);
        at = end;
      }
      // The length comes from the contents and not from the time signature, so a short pickup bar
      // takes just the time it holds.
      measureStart += reached;
      // The loop searches on from `measure + 1`, which is then the end of this measure. The part
      // loop does the same.
      measure = measureEnd - 1;
    }
    read.parts.push_back(info);
    part = partEnd - 1;
  }
  return read;
}

std::vector<ScoreNote> ReadMusicXmlNotes(const std::filesystem::path& path) {
  return ReadMusicXmlScore(path).notes;
}

double ScoreNoteF(const std::vector<PlayedNote>& played, double quarterSeconds,
                  const std::vector<ScoreNote>& score) {
  if (played.empty() && score.empty()) return 1.0;
  if (played.empty() || score.empty() || quarterSeconds <= 0.0) return 0.0;
  int best = 0;
  // At 0.5 s a quarter, an onset at 1 s is tried as quarter 4, 2 and 1.
  for (const double factor : {0.5, 1.0, 2.0}) {
    std::vector<ScoreNote> inQuarters;
    for (const PlayedNote& p : played)
      inQuarters.push_back({p.onsetSeconds / (quarterSeconds * factor), p.key});
    // Where the score's first bar starts in the recording is unknown: every pair of notes of one
    // pitch proposes a shift.
    for (const ScoreNote& p : inQuarters) {
      for (const ScoreNote& s : score) {
        if (s.key == p.key)
          best = std::max(best, Matches(inQuarters, score, p.onsetQuarters - s.onsetQuarters));
      }
    }
  }
  if (best == 0) return 0.0;
  const double precision = static_cast<double>(best) / static_cast<double>(score.size());
  const double recall = static_cast<double>(best) / static_cast<double>(played.size());
  return 2.0 * precision * recall / (precision + recall);
}

namespace {

constexpr double kWrittenToleranceQuarters = 1.0 / 8.0;

// Greedy one-to-one matching in written order: each written note takes the nearest unused score
// note of its key within the tolerance (and of its length, when `withDuration`). `matchedTo`
// receives, for each score note, the index of its written note or -1.
int MatchWritten(const std::vector<WrittenScoreNote>& written, const std::vector<ScoreNote>& score,
                 double factor, double shift, bool withDuration, std::vector<int>* matchedTo) {
  // -1 also marks a score note as still free during the matching.
  matchedTo->assign(score.size(), -1);
  int matched = 0;
  for (size_t w = 0; w < written.size(); ++w) {
    const WrittenScoreNote& note = written[w];
    size_t best = score.size();
    double bestDistance = kWrittenToleranceQuarters + 1e-9;
    for (size_t s = 0; s < score.size(); ++s) {
      if ((*matchedTo)[s] >= 0 || score[s].key != note.key) continue;
      // Dividing by `factor` turns score quarters into written ones: at 0.5, a score onset of 2
      // stands at written quarter 4. The factor must not be 0.
      const double distance = std::fabs(score[s].onsetQuarters / factor + shift - note.onsetQuarters);
      if (distance > bestDistance) continue;
      if (withDuration) {
        // A written half note allows 0.4 quarter, an eighth 1/8; the two limits meet at a length
        // of 0.625.
        const double tolerance = std::max(kWrittenToleranceQuarters, 0.2 * note.durationQuarters);
        if (std::fabs(score[s].durationQuarters / factor - note.durationQuarters) > tolerance + 1e-9)
          continue;
      }
      // Set after the length test, so a near note of the wrong length does not shut out one
      // further off that fits.
      bestDistance = distance;
      best = s;
    }
    if (best < score.size()) {
      (*matchedTo)[best] = static_cast<int>(w);
      ++matched;
    }
  }
  return matched;
}

double F(int matched, size_t truth, size_t found) {
  if (truth == 0 && found == 0) return 1.0;
  if (matched == 0) return 0.0;
  const double precision = static_cast<double>(matched) / static_cast<double>(found);
  const double recall = static_cast<double>(matched) / static_cast<double>(truth);
  return 2.0 * precision * recall / (precision + recall);
}

}  // namespace

WrittenComparison CompareWithWritten(const std::vector<WrittenScoreNote>& written,
                                     const std::vector<ScoreNote>& score, double factor) {
  WrittenComparison result;
  result.factor = factor;
  // The shifts that pairs of equal keys propose, in 1/16 quarters: the most proposed are tried.
  std::map<long, int> proposals;
  for (const WrittenScoreNote& w : written) {
    for (const ScoreNote& s : score) {
      // Rounding gathers nearly equal shifts under one key: 0.49 and 0.51 quarter both become 8,
      // tried as 0.5.
      if (s.key == w.key) ++proposals[std::lround((w.onsetQuarters - s.onsetQuarters / factor) * 16.0)];
    }
  }
  std::vector<std::pair<int, long>> ranked;
  for (const auto& [shift, count] : proposals) ranked.emplace_back(count, shift);
  std::sort(ranked.begin(), ranked.end(), std::greater<>());
  // Each shift kept costs a full matching, so only the six with the most proposals go on.
  if (ranked.size() > 6) ranked.resize(6);
  double bestShift = 0.0;
  int bestOnsets = -1;
  std::vector<int> matchedTo;
  for (const auto& [count, shift] : ranked) {
    const int onsets = MatchWritten(written, score, factor, shift / 16.0, false, &matchedTo);
    // On equal matches the shift ranked first stays, the one more pairs proposed. With no
    // proposals the shift remains 0.
    if (onsets > bestOnsets) bestOnsets = onsets, bestShift = shift / 16.0;
  }
  const int withDuration = MatchWritten(written, score, factor, bestShift, true, &matchedTo);
  // This must run after the matching with lengths: the staff and clef counts below read
  // `matchedTo` as the onset matching leaves it.
  const int onsets = MatchWritten(written, score, factor, bestShift, false, &matchedTo);
  result.onsetF = F(onsets, written.size(), score.size());
  result.onsetDurationF = F(withDuration, written.size(), score.size());
  if (!score.empty()) {
    const auto upper =
        std::min_element(score.begin(), score.end(), [](const ScoreNote& a, const ScoreNote& b) {
          return std::make_pair(a.part, a.staff) < std::make_pair(b.part, b.staff);
        });
    for (size_t s = 0; s < score.size(); ++s) {
      if (matchedTo[s] < 0) continue;
      const int staff = written[static_cast<size_t>(matchedTo[s])].staff;
      if (staff == 0) continue;
      ++result.staffed;
      const bool onUpper = score[s].part == upper->part && score[s].staff == upper->staff;
      // A note of the lower staff counts as right on any staff but the upper one.
      if (onUpper == (staff == 1)) ++result.onWrittenStaff;
    }
  }

  // Each staff: the clef its matched notes' parts want, by vote.
  std::map<std::pair<int, int>, std::map<std::string, int>> votes;
  std::map<std::pair<int, int>, std::vector<size_t>> staves;
  for (size_t s = 0; s < score.size(); ++s) {
    const std::pair<int, int> staff{score[s].part, score[s].staff};
    // Staves without a single match are entered too, so they are also judged.
    staves[staff].push_back(s);
    if (matchedTo[s] >= 0) ++votes[staff][written[static_cast<size_t>(matchedTo[s])].clefSign];
  }
  for (const auto& [staff, notes] : staves) {
    std::string wanted;
    int most = 0;
    for (const auto& [sign, count] : votes[staff]) {
      // The signs come in alphabetical order and a tie keeps the first: three votes each for "F"
      // and "G" choose "F".
      if (count > most) most = count, wanted = sign;
    }
    if (wanted.empty()) {
      size_t high = 0;
      // Key 60 is C4. An even split, such as 3 of 6 notes at or above it, chooses "G".
      for (size_t s : notes) high += score[s].key >= 60 ? 1 : 0;
      wanted = 2 * high >= notes.size() ? "G" : "F";
    }
    ++result.staves;
    if (std::all_of(notes.begin(), notes.end(), [&](size_t s) { return score[s].clefSign == wanted; }))
      ++result.rightClefs;
  }
  return result;
}

double NearestTempoFactor(double tempoRatio, bool compound) {
  // Written this way round, the test also turns away a ratio that is not a number.
  if (!(tempoRatio > 0.0)) return 0.0;
  std::vector<double> factors = {0.5, 2.0};
  if (compound) factors.insert(factors.end(), {1.0 / 3.0, 2.0 / 3.0, 4.0 / 3.0});
  double best = 1.0;
  for (const double factor : factors) {
    // Logarithms compare ratios and not differences: 1.45 is nearer to 2 (a ratio of 1.38) than to
    // 1 (1.45), though the plain difference says otherwise. On a tie the factor held so far stays,
    // and 1 is held first.
    if (std::fabs(std::log(tempoRatio / factor)) < std::fabs(std::log(tempoRatio / best))) best = factor;
  }
  return best;
}

bool IsRightTempoFactor(double factor, bool compound) {
  return factor == 1.0 || (compound && std::fabs(factor - 2.0 / 3.0) < 1e-9);
}

std::string TempoFactorName(double factor) {
  // The smallest denominator that gives a whole number wins: 2/3 fails with 1 and 2, then 3 gives
  // 2 and the name "2/3". Other factors are printed as decimals.
  for (const int below : {1, 2, 3}) {
    const double above = factor * below;
    if (std::fabs(above - std::round(above)) < 1e-9) {
      const auto whole = static_cast<long>(std::lround(above));
      return below == 1 ? std::to_string(whole) : std::to_string(whole) + "/" + std::to_string(below);
    }
  }
  return std::to_string(factor);
}

}  // namespace melo_bench
