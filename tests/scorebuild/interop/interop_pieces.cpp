// Writes the pieces of the audio-to-score interop check as WAV files rendered by FluidSynth:
// three melodies in steady tempo on wind and string sounds and a piece for piano with both hands.
//
// interop_pieces SOUNDFONT DIR
#include <cstdio>
#include <string>
#include <vector>

#include "common/fluid_render.h"

namespace {

// Builds four hard-coded pieces as timed note events, renders each through FluidSynth with the
// given sound font and writes it as a mono WAV named after the piece. AddLine turns keys and beat
// lengths into events, Pieces collects them, and main renders and writes one piece at a time.
// Rendering and writing share one sample rate, because a mismatch would shift both pitch and
// tempo.
constexpr int kRate = 44100;

struct Piece {
  const char* name;
  // Zero-based General MIDI program number, so 73 is the flute.
  int program;
  double seconds;
  std::vector<melo_test::FluidEvent> events;
};

// Notes one after another from `start`: (key, length in beats) at `beatSeconds`, each held for
// 90 % of its length.
void AddLine(Piece* piece, const std::vector<std::pair<int, double>>& notes, double start, double beatSeconds,
             int velocity) {
  double at = start;
  for (const auto& [key, beats] : notes) {
    // At 0.5 s a beat, a two-beat note starting at 0.5 s sounds until 1.4 s and the next starts at
    // 1.5 s, so repeated keys stay separate notes.
    melo_test::AddFluidNote(&piece->events, 0, key, at, at + 0.9 * beats * beatSeconds, velocity);
    at += beats * beatSeconds;
  }
}

std::vector<Piece> Pieces() {
  std::vector<Piece> pieces;
  Piece scale{"flute-scale", 73, 9.0, {}};
  AddLine(&scale,
          {{72, 1},
           {74, 1},
           {76, 1},
           {77, 1},
           {79, 1},
           {81, 1},
           {83, 1},
           {84, 1},
           {83, 1},
           {81, 1},
           {79, 1},
           {77, 1},
           {76, 1},
           {74, 1},
           {72, 2}},
          0.5, 0.5, 100);
  pieces.push_back(scale);
  Piece waltz{"violin-waltz", 40, 8.5, {}};
  AddLine(&waltz,
          {{67, 2}, {71, 1}, {74, 2}, {71, 1}, {72, 1}, {74, 1}, {76, 1}, {74, 3}, {72, 2}, {69, 1}, {67, 3}},
          0.5, 0.5, 100);
  pieces.push_back(waltz);
  Piece eighths{"clarinet-eighths", 71, 8.5, {}};
  AddLine(&eighths,
          {{65, 1},
           {67, 0.5},
           {69, 0.5},
           {70, 1},
           {72, 1},
           {74, 0.5},
           {72, 0.5},
           {70, 0.5},
           {69, 0.5},
           {67, 2},
           {69, 1},
           {65, 1},
           {67, 2}},
          0.5, 0.6, 100);
  pieces.push_back(eighths);
  Piece piano{"piano-two-hands", 0, 9.0, {}};
  AddLine(&piano,
          {{76, 1},
           {74, 1},
           {72, 1},
           {74, 1},
           {76, 1},
           {76, 1},
           {76, 2},
           {74, 1},
           {74, 1},
           {74, 2},
           {76, 1},
           {79, 1},
           {79, 2}},
          0.5, 0.5, 95);
  // The left hand also starts at 0.5 s and adds up to 16 beats like the right, so both lines come
  // out together at 8.5 s.
  AddLine(&piano, {{48, 2}, {55, 2}, {48, 2}, {55, 2}, {43, 2}, {55, 2}, {48, 4}}, 0.5, 0.5, 75);
  pieces.push_back(piano);
  return pieces;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: interop_pieces SOUNDFONT DIR\n");
    return 2;
  }
  for (const Piece& piece : Pieces()) {
    std::vector<float> audio;
    const std::string path = std::string(argv[2]) + "/" + piece.name + ".wav";
    // The write runs only after a successful render. Either failure ends the program and leaves
    // the files of earlier pieces in place.
    if (!melo_test::FluidRender(argv[1], {{0, piece.program}}, piece.events, piece.seconds, kRate, &audio) ||
        !melo_test::WriteMonoWave(path, audio, kRate, 0.7f)) {
      std::fprintf(stderr, "interop_pieces: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
