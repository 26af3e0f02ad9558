// The score column of the transcription benchmark.
#include "score_column.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "export/musicxml_export.h"

namespace melo_bench {

namespace {

constexpr double kOnsetToleranceQuarters = 1.0 / 8.0;

// The text of the first element `name` inside [from, to) of `xml`, or "" when there is none.
std::string ElementText(const std::string& xml, size_t from, size_t to, const std::string& name) {
  const size_t open = xml.find("<" + name + ">", from);
  if (open == std::string::npos || open >= to) return "";
  const size_t start = open + name.size() + 2;
  const size_t close = xml.find("</" + name + ">", start);
  if (close == std::string::npos || close > to) return "";
  return xml.substr(start, close - start);
}

bool HasElement(const std::string& xml, size_t from, size_t to, const std::string& name) {
  for (const std::string& form : {"<" + name + ">", "<" + name + "/>", "<" + name + " "}) {
    const size_t at = xml.find(form, from);
    if (at != std::string::npos && at < to) return true;
  }
  return false;
}

int KeyOf(const std::string& step, int alter, int octave) {
  static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (step.size() != 1 || step[0] < 'A' || step[0] > 'G') return -1;
  return 12 * (octave + 1) + kSteps[step[0] - 'A'] + alter;
}

// The end of the element that opens at `at` (the position behind its closing tag).
size_t ElementEnd(const std::string& xml, size_t at, const std::string& name) {
  const size_t close = xml.find("</" + name + ">", at);
  return close == std::string::npos ? xml.size() : close + name.size() + 3;
}

// Greedy one-to-one matching of the played notes (in quarters) with the score's notes.
int Matches(const std::vector<ScoreNote>& played, const std::vector<ScoreNote>& score, double shift) {
  std::vector<bool> used(score.size(), false);
  int matched = 0;
  for (const ScoreNote& p : played) {
    size_t best = score.size();
    double bestDistance = kOnsetToleranceQuarters + 1e-9;
    for (size_t s = 0; s < score.size(); ++s) {
      if (used[s] || score[s].key != p.key) continue;
      const double distance = std::fabs(score[s].onsetQuarters + shift - p.onsetQuarters);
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

bool WriteScoreMusicXml(const std::filesystem::path& path) {
  return ExportMusicXml(path.u16string().c_str());
}

std::vector<ScoreNote> ReadMusicXmlNotes(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string xml = buffer.str();
  std::vector<ScoreNote> notes;
  for (size_t part = xml.find("<part id="); part != std::string::npos;
       part = xml.find("<part id=", part + 1)) {
    const size_t partEnd = ElementEnd(xml, part, "part");
    int divisions = 1;
    double measureStart = 0.0;
    for (size_t measure = xml.find("<measure ", part); measure != std::string::npos && measure < partEnd;
         measure = xml.find("<measure ", measure + 1)) {
      const size_t measureEnd = ElementEnd(xml, measure, "measure");
      double cursor = 0.0, reached = 0.0, lastOnset = 0.0;
      size_t at = measure;
      for (;;) {
        // The next element of the measure that moves time or holds a note.
        size_t next = measureEnd;
        std::string name;
        for (const char* candidate : {"<divisions>", "<note>", "<note ", "<backup>", "<forward>"}) {
          const size_t found = xml.find(candidate, at);
          if (found != std::string::npos && found < next) next = found, name = candidate;
        }
        if (next >= measureEnd) break;
        if (name == "<divisions>") {
          divisions = std::max(1, std::atoi(ElementText(xml, next, measureEnd, "divisions").c_str()));
          at = next + 1;
          continue;
        }
        const std::string element = name == "<backup>" ? "backup" : name == "<forward>" ? "forward" : "note";
        const size_t end = ElementEnd(xml, next, element);
        const double duration = std::atof(ElementText(xml, next, end, "duration").c_str()) / divisions;
        if (element == "backup") {
          cursor -= duration;
        } else if (element == "forward") {
          cursor += duration;
        } else {
          const bool chord = HasElement(xml, next, end, "chord");
          const bool grace = HasElement(xml, next, end, "grace");
          const double onset = chord ? lastOnset : cursor;
          if (!chord && !grace) cursor += duration;
          lastOnset = onset;
          if (!grace && !HasElement(xml, next, end, "rest") && HasElement(xml, next, end, "pitch")) {
            const int key = KeyOf(ElementText(xml, next, end, "step"),
                                  std::atoi(ElementText(xml, next, end, "alter").c_str()),
                                  std::atoi(ElementText(xml, next, end, "octave").c_str()));
            if (key >= 0) notes.push_back({measureStart + onset, key});
          }
        }
        reached = std::max(reached, cursor);
        at = end;
      }
      measureStart += reached;
      measure = measureEnd - 1;
    }
    part = partEnd - 1;
  }
  return notes;
}

double ScoreNoteF(const std::vector<PlayedNote>& played, double quarterSeconds,
                  const std::vector<ScoreNote>& score) {
  if (played.empty() && score.empty()) return 1.0;
  if (played.empty() || score.empty() || quarterSeconds <= 0.0) return 0.0;
  int best = 0;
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

}  // namespace melo_bench
