// The score MIDI export of a 100-page score with repeats: 8 staves, four systems of four 4/4 bars a
// page; every system is repeated, every page ends with first and second endings, and the score has
// a segno, a "To Coda", a "D.S. al Coda" and a coda. The whole export (prescan, tempo list,
// conductor and staff tracks, the file written) is measured.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "common/run_folder_home.h"
#include "common/score_fixture.h"
#include "export/score_midi_export.h"
#include "export/score_midi_test_support.h"
#include "platform/files/folders.h"
#include "score/score_document.h"

namespace {

constexpr int kStaves = 8;
constexpr int kPages = 100;

std::string StaffObjects() {
  using namespace score_midi_test;
  const std::string bars = "q:16 q:18,22 e:16 e:17 q:20 | h:16 " + Expression(u"cresc.") +
                           " e:16 e:17 e:18 r:e | q:12 " + Expression(u"mf") + " q:13 q:14 q:15 | ";
  std::string objects = "clef:treble key:+2 time:4/4 " + Tempo(u"\x04 = 96") + " ";
  for (int page = 0; page < kPages; ++page) {
    if (page == 1) objects += Segno() + " ";
    if (page == kPages - 2) objects += Coda(u"To Coda") + " ";
    for (int s = 0; s < 3; ++s) objects += "|: " + bars + "w:16 :| / ";
    objects += "|: " + bars + Ending(u"1.", 1) + " w:16 :| " + Ending(u"2.", 1) + " w:18 | / ";
    if (page == kPages - 1) objects += Segno(u"D.S. al Coda") + " r:w | " + Coda(u"Coda") + " w:16 |] ";
    objects += "// ";
  }
  return objects;
}

class MidiScore {
 public:
  MidiScore() {
    const std::string folder = melo_test::UseRunFolderAsHome("melo-bench-score-midi");
    score_test::ScoreFixture fixture;
    const std::string objects = StaffObjects();
    for (int s = 0; s < kStaves; ++s) fixture.Staff(s % 2 == 0 ? u"Violin" : u"Flute", objects);
    fixture.Apply();
    const std::string file = folder + "/score.mid";
    path = std::u16string(file.begin(), file.end());
  }
  std::u16string path;
};

const MidiScore& Score() {
  static MidiScore score;
  return score;
}

void BM_ExportScoreMidi(benchmark::State& state) {
  const MidiScore& score = Score();
  ScoreMidiOptions options;
  options.reverbOn = false;
  for (auto _ : state) {
    const bool written =
        ExportScoreMidiWith(options, score.path.c_str(), nullptr, nullptr, nullptr, false, nullptr);
    if (!written) state.SkipWithError("export failed");
  }
}
BENCHMARK(BM_ExportScoreMidi)->Unit(benchmark::kMillisecond);

void BM_ExportScoreMidiForPlayback(benchmark::State& state) {
  const MidiScore& score = Score();
  ScoreMidiOptions options;
  options.espressivo = 2;
  for (auto _ : state) {
    const bool written =
        ExportScoreMidiWith(options, score.path.c_str(), nullptr, nullptr, nullptr, true, nullptr);
    if (!written) state.SkipWithError("export failed");
    benchmark::DoNotOptimize(ScoreBarTimes().size());
  }
}
BENCHMARK(BM_ExportScoreMidiForPlayback)->Unit(benchmark::kMillisecond);

}  // namespace
