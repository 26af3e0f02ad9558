// Opening documents without windows, and the one-line summary of what the song then holds.
#include "shell/headless_open.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "analysis/analysis_run.h"
#include "audio/audio_reports.h"
#include "audio/input_session.h"
#include "audio/midi_import.h"
#include "audio/mp3_decode.h"
#include "audio/open_audio_file.h"
#include "audio/open_wave_file.h"
#include "audio/wave_format.h"
#include "export/score_midi_export.h"
#include "host/main_loop.h"
#include "host/ui.h"
#include "platform/files/files.h"
#include "platform/files/openable_files.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "scorebuild/create_score.h"
#include "shell/create_score_command.h"
#include "shell/progress_line.h"
#include "shell/score_pages_output.h"
#include "song/fingerprinting.h"
#include "song/instrument_store.h"
#include "song/note_operations.h"
#include "song/project_file.h"
#include "song/song_globals.h"
#include "song/song_state.h"
#include "waveview/waveview_paint.h"

namespace {

// How often the progress line follows the analysis while an audio open runs (milliseconds).
constexpr int32_t kProgressSliceMs = 100;

// Waits for the open task, its analysis percentage on the terminal's progress line (as the
// waveform window's status bar shows it), then finishes the open.
void FinishOpenShowingProgress(TLOpenOutcome* opened, const std::string& leaf) {
  if (opened->status == TLOpenStatus::kStarted) {
    ProgressLine_Begin(leaf + ": transcribing");
    while (!TLWaitForOpenTask(kProgressSliceMs)) {
      ProgressLine_Set(static_cast<int>(TLGetAnalysisProgress() * 100.0f));
    }
    ProgressLine_Set(100);
    ProgressLine_End();
  }
  TLFinishOpen(opened);
}

// Tracks, notes and the longest track's length as the song's time base gives it.
SongSummary SummariseSong() {
  SongSummary summary;
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  summary.tracks = g_TLTrackCount;
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    const TLTrack& track = g_TLTracks[t];
    uint64_t notes = 0;
    for (const TLNoteList& list : track.lists) notes += list.count;
    summary.notes += notes;
    if (notes > 0) {
      summary.rhythm.push_back(TrackRhythmSummary{t, TLGetTrackTempo(static_cast<int32_t>(t)),
                                                  track.timeSigNumerator, track.timeSigDenominator,
                                                  track.barCount});
    }
    // The instrument that fingerprinting gave most notes (tracks opened from audio).
    if (const TLTrackInstrumentCount found = TLCountTrackInstrument(static_cast<int32_t>(t));
        found.carrying > 0 && TLInstrumentHasStoreEntry(found.id)) {
      summary.instrumentLines.push_back("  track " + std::to_string(t + 1) + ": instrument " +
                                        Str_Utf16ToUtf8(g_TLInstruments[found.id].name) + ", " +
                                        std::to_string(found.carrying) + " of " +
                                        std::to_string(found.analysed) + " notes");
    }
    if (summary.noteNames.empty()) {
      const TLNoteList& list = track.lists[0];
      for (uint32_t n = 0; n < list.count && summary.noteNames.size() < kSummaryNoteNames; ++n) {
        if (list.notes[n].partCount > 0)
          summary.noteNames.push_back(Shell_NoteName(list.notes[n].parts[0].pitch));
      }
    }
    const uint64_t frames = uint64_t{track.frameCount} * track.frameLength;
    if (t == 0 || frames > summary.sampleFrames) {
      summary.sampleFrames = frames;
      summary.sampleRate = track.waveFormat.sampleRate;
    }
  }
  Mutex_Unlock(&g_TLTrackLock);
  return summary;
}

// The song after an audio open, with the exact frame count of the file the open task read (the
// time base rounds it up to whole analysis frames).
SongSummary SummariseAudio(const std::u16string& analysisPath) {
  SongSummary summary = SummariseSong();
  TLWaveReader reader{};
  if (TLOpenWaveReader(&reader, analysisPath.c_str()) == kTLWaveOk) {
    summary.sampleFrames = TLWaveReadableFrames(&reader);
    summary.sampleRate = reader.format->sampleRate;
    TLCloseWaveReader(&reader);
  }
  return summary;
}

}  // namespace

std::string Shell_NoteName(float pitch) {
  static const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  const int note = static_cast<int>(std::lround(std::clamp(pitch, 0.0f, 127.0f)));
  return std::string(kNames[note % 12]) + std::to_string(note / 12 - 1);
}

HeadlessOpenResult Shell_OpenFileHeadless(const std::string& path) {
  HeadlessOpenResult result;
  // The engine's paths are absolute (a relative one would name a volume); the desktop hands over
  // absolute paths, a command line need not.
  std::error_code ignored;
  // A name that is not UTF-8 keeps its bytes through the byte units of the file layer.
  const std::u16string widePath = File_FromSystemName(std::filesystem::absolute(path, ignored).string());
  if (File_ReportIfPathTooLong(widePath)) {
    result.failure = "the path is too long to open";
    return result;
  }
  if (TLReportIfUnopenable(widePath.c_str())) return result;
  const OpenableKind kind = File_OpenableKind(path);
  if (kind == OpenableKind::kUnknown) {
    result.failure =
        "not a type of file melograver opens (WAV, AIFF, FLAC, Ogg or MP3 audio, a MIDI file, a .qtl "
        "project or a .opt score)";
    return result;
  }
  if (kind == OpenableKind::kScore) {
    // A file that is not a good score shows the reader's message box and leaves the score as it was.
    result.score = true;
    result.opened = OpenScoreFileSummary(widePath.c_str(), &result.scoreSummary);
    if (result.opened) {
      result.scoreWalk = WalkScoreDocument();
      result.scoreMidi = SummariseScoreMidi();
      // Headless, the pages are drawn as the score window would draw them; with windows the score
      // window draws them itself, and an open does not draw every page once more.
      if (host::ui::IsHeadless()) result.pagesDrawn = Shell_DrawScorePagesHeadless();
    }
    return result;
  }
  if (kind == OpenableKind::kProject) {
    // A project that holds no tracks opens as an empty song.
    result.opened = TLOpenProjectOutcome(widePath.c_str()).Read();
    host::MainLoop_PumpPending();
    if (result.opened) {
      result.summary = SummariseSong();
      result.previewLines = Shell_ScorePreviewLines();
    }
    return result;
  }
  if (kind == OpenableKind::kMidi) {
    // The import refuses with a message box; a later tempo change it ignored only warns.
    result.opened = TLOpenMidiFile(widePath.c_str()).imported;
    host::MainLoop_PumpPending();
    if (result.opened) result.summary = SummariseSong();
    return result;
  }
  TLOpenOutcome opened = TLOpenAudioFileOutcome(widePath.c_str());
  FinishOpenShowingProgress(&opened, std::filesystem::path(path).filename().string());
  result.opened = opened.Opened();
  if (result.opened) result.summary = SummariseAudio(opened.analysisPath);
  if (result.opened && result.summary.notes > 0)
    result.createdScore = CreatedScoreLine(CreateScoreFromAnalysedTracks());
  return result;
}

std::string Shell_SummaryLine(const std::string& name, const SongSummary& summary) {
  const auto counted = [](uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
  };
  std::string line = name + ": " + counted(summary.tracks, "track", "tracks") + ", " +
                     counted(summary.sampleFrames, "frame", "frames");
  if (summary.sampleRate != 0) {
    char length[64];
    std::snprintf(length, sizeof length, " (%.2f s at %u Hz)",
                  static_cast<double>(summary.sampleFrames) / summary.sampleRate, summary.sampleRate);
    line += length;
  }
  line += ", " + counted(summary.notes, "note", "notes");
  if (summary.noteNames.empty()) return line;
  line += ":";
  for (const std::string& name : summary.noteNames) line += " " + name;
  if (summary.notes > summary.noteNames.size()) line += " ...";
  return line;
}

std::string Shell_TrackRhythmLine(const TrackRhythmSummary& rhythm) {
  char line[128];
  std::snprintf(line, sizeof line, "  track %u: %.1f bpm, %u/%u, %u %s", rhythm.track + 1,
                static_cast<double>(rhythm.tempo), rhythm.numerator, rhythm.denominator, rhythm.bars,
                rhythm.bars == 1 ? "bar" : "bars");
  return line;
}

std::string Shell_OpenedLine(const std::string& name, const HeadlessOpenResult& result) {
  if (result.score) {
    std::string line = name + ": " + FormatScoreSummary(result.scoreSummary) + "; " +
                       FormatScoreWalkSummary(result.scoreWalk) + "; " + result.scoreMidi;
    if (result.pagesDrawn >= 0)
      line += "; drawn: " + std::to_string(result.pagesDrawn) + (result.pagesDrawn == 1 ? " page" : " pages");
    return line;
  }
  std::string lines = Shell_SummaryLine(name, result.summary);
  for (const TrackRhythmSummary& rhythm : result.summary.rhythm)
    lines += "\n" + Shell_TrackRhythmLine(rhythm);
  for (const std::string& instrument : result.summary.instrumentLines) lines += "\n" + instrument;
  for (const std::string& preview : result.previewLines) lines += "\n" + preview;
  if (!result.createdScore.empty()) lines += "\n  " + result.createdScore;
  return lines;
}

std::vector<std::string> Shell_ScorePreviewLines() {
  std::vector<std::string> lines;
  bool notation = false;
  for (uint32_t t = 0; t < g_TLTrackCount && !notation; ++t) {
    const TLNoteList& list = g_TLTracks[t].lists[0];
    for (uint32_t i = 0; i < list.count && !notation; ++i) notation = list.notes[i].notationCount > 0;
  }
  if (!notation) return lines;
  SetCurrentTrackIfNone(0);
  RunScorePreviewPass();
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    const TLTrack& track = g_TLTracks[t];
    if ((track.flags & kTLTrackFlagSequence) != 0) continue;
    uint32_t counts[3] = {0, 0, 0};
    const TLNoteList& list = track.lists[0];
    for (uint32_t i = 0; i < list.count; ++i) {
      const TLNote& note = list.notes[i];
      for (int32_t p = 0; p < std::clamp(note.notationCount, 0, kTLMaxNotationParts); ++p) {
        ++counts[std::min<uint8_t>(note.notation[p].stem, 2)];
      }
    }
    char text[512];
    std::snprintf(text, sizeof text, "  track %u (%s): key %+d, stems %u up, %u down, %u not chosen", t + 1,
                  Str_Utf16ToUtf8(track.instrumentName).c_str(), track.keySignature, counts[0], counts[1],
                  counts[2]);
    lines.emplace_back(text);
  }
  return lines;
}
