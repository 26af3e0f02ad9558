// Developer tool: runs the rhythm detection and the transcription on every track of notes of a
// project (".qtl") or MIDI file (".mid", ".midi") and prints the bars.
//
//   rhythm_dump [--help] FILE
//
// For each track with notes, a heading line: the track, its metre, its tempo and bar count and
// its score start time; then one line per bar: its number, its start and end (seconds) and the
// notes that start in it, each as pitch@step+length (grid steps of 32 x numerator / denominator
// per bar), with its staff and voice ("s0v1") and "t" for a note of a tuplet. Notes that the
// transcription left out (off the grid or reset) follow the bars. Exit status 0 when the file was
// read, 1 when it could not be, 2 for a refused command line. Like project_dump it makes the
// program's folders in a temporary folder only.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/audio_reports.h"
#include "audio/midi_import.h"
#include "host/command_line.h"
#include "platform/files/folders.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "rhythm/grid_quantisation.h"
#include "rhythm/rhythm_globals.h"
#include "rhythm/rhythm_recalc.h"
#include "rhythm/track_bars.h"
#include "single_file_tool.h"
#include "song/note_operations.h"
#include "song/project_file.h"
#include "song/song_globals.h"

namespace {

const host::CommandLineSpec kCommandLine{
    "rhythm_dump",
    "FILE",
    "Detects the rhythm of every track of notes of a project or MIDI file, transcribes it and\n"
    "prints the bars.",
    {},
    "Exit status: 0 when the file was read, 1 when it could not be, 2 for a refused command line.\n"};

const char* const kPitchNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

std::string PitchName(float pitch) {
  const int key = static_cast<int>(std::lround(pitch));
  return std::string(kPitchNames[((key % 12) + 12) % 12]) + std::to_string(key / 12 - 1);
}

bool IsMidi(const std::string& name) {
  const std::string extension = std::filesystem::path(name).extension().string();
  return extension == ".mid" || extension == ".midi" || extension == ".MID" || extension == ".MIDI";
}

void PrintTrack(uint32_t t) {
  const TLTrack& track = g_TLTracks[t];
  const TLNoteList& list = track.lists[0];
  const CTimeSignature metre = TrackTimeSignature(track);
  const uint32_t steps = GridStepsPerBar(metre);
  const uint32_t bars = std::min(track.barCount, kTLMaxBars);
  std::printf("track %u: %d/%d, %.1f bpm, %u bars, score start %.3f s, %u staves\n", t + 1,
              metre.GetNumerator(), metre.GetDenominator(),
              static_cast<double>(TLGetTrackTempo(static_cast<int32_t>(t))), bars,
              static_cast<double>(track.gridOrigin), static_cast<unsigned>(track.listCount));
  std::vector<bool> printed(list.count, false);
  for (uint32_t bar = 0; bar < bars; ++bar) {
    const float begin = bar == 0 ? track.gridOrigin : track.barTimes[bar - 1];
    const float end = track.barTimes[bar];
    std::string line;
    for (uint32_t n = 0; n < list.count; ++n) {
      const TLNote& note = list.notes[n];
      if (note.voice > 3 || note.chordStart < begin - 1e-4f || note.chordStart >= end - 1e-4f) continue;
      const double unit = (end - begin) / steps;
      const long at = std::lround((note.chordStart - begin) / unit);
      const long length = std::lround((note.chordEnd - note.chordStart) / unit);
      char item[96];
      std::snprintf(item, sizeof item, " %s@%ld+%ld s%uv%u%s", PitchName(note.parts[0].pitch).c_str(), at,
                    length, static_cast<unsigned>(note.staff), static_cast<unsigned>(note.voice),
                    (note.tupletFlags & kTupletBits) != 0 ? "t" : "");
      line += item;
      printed[n] = true;
    }
    std::printf("  bar %u [%.3f, %.3f):%s\n", bar + 1, static_cast<double>(begin), static_cast<double>(end),
                line.c_str());
  }
  std::string left;
  for (uint32_t n = 0; n < list.count; ++n) {
    if (printed[n]) continue;
    char item[64];
    std::snprintf(item, sizeof item, " %s@%.3fs", PitchName(list.notes[n].parts[0].pitch).c_str(),
                  static_cast<double>(list.notes[n].start));
    left += item;
  }
  if (!left.empty()) std::printf("  left out:%s\n", left.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  SingleFileTool tool;
  if (const int status = StartSingleFileTool(kCommandLine, "rhythm_dump", argc, argv, &tool); status >= 0)
    return status;
  const std::string& name = tool.name;
  const std::u16string& path = tool.path;
  const bool opened =
      IsMidi(name) ? TLOpenMidiFile(path.c_str()).imported : TLOpenProjectOutcome(path.c_str(), true).Read();
  if (!opened) {
    std::fprintf(stderr, "rhythm_dump: cannot read %s\n", name.c_str());
    TLResetSongForTests();
    return host::kExitFailure;
  }
  const int32_t remembered = g_TLCurrentTrack;
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    if (g_TLTracks[t].lists[0].count == 0) continue;
    g_TLCurrentTrack = static_cast<int32_t>(t);
    ResetRhythmGlobals();
    TLDetectRhythm(0);
    RecalcRhythmFromTime(kRecalcNewMetreTemplate, 0.0f);
    PrintTrack(t);
  }
  g_TLCurrentTrack = remembered;
  ResetRhythmGlobals();
  TLResetSongForTests();
  return host::kExitOk;
}
