// MIDI file import: checks the file, reads its conductor values, makes the song's tracks and bar
// grid, and feeds each note chunk to the note tracker. Only the application imports MIDI files.
#include "audio/midi_import.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/audio_globals.h"
#include "audio/input_session.h"
#include "audio/midi_note_tracker.h"
#include "audio/playback.h"
#include "audio/smf_reader.h"
#include "platform/files/byte_reader.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "rhythm/rhythm_transcription.h"
#include "rhythm/score_builder.h"
#include "rhythm/time_signature.h"
#include "song/document_record.h"
#include "song/general_midi.h"
#include "song/note_operations.h"
#include "song/song_clear.h"
#include "song/song_globals.h"
#include "song/song_names.h"
#include "song/song_state.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/track_table.h"

namespace {

constexpr double kDefaultTempo = 120.0;
constexpr uint32_t kRhythmWholeTrackMask = 1025;

// What the first pass learns from the file.
struct Conductor {
  double tempo = kDefaultTempo;  // beats per minute, exact
  uint16_t numerator = 4;
  uint16_t denominator = 4;
  uint32_t smpteProduct = 0;
  uint32_t ticksPerQuarter = 0;
  double songEnd = 0.0;  // seconds: the latest note event of the note chunks
  size_t firstNoteChunk = 1;

  double Seconds(uint64_t ticks) const {
    return TLMidiTicksToSeconds(ticks, smpteProduct, ticksPerQuarter, tempo);
  }
  double BarSeconds() const { return numerator * 4.0 / denominator * 60.0 / tempo; }
};

bool IsNoteEvent(const SmfEvent& event) {
  const uint8_t kind = event.status & 0xF0;
  return kind == 0x80 || kind == 0x90;
}

// The first pass: tempo and time signature of the conductor chunk, and the song's end. Returns
// the refusal's key, or null.
const char* ReadConductor(const SmfFile& file, Conductor* out) {
  out->smpteProduct = SmfSmpteProduct(file.division);
  out->ticksPerQuarter = file.division & 0x7FFF;
  // Format 0 has one chunk for everything; so has a format 1 file of a single chunk, which many
  // programs write: its notes are the song's, not a conductor's to be ignored.
  out->firstNoteChunk = file.format == 0 || file.tracks.size() == 1 ? 0 : 1;
  bool tempoSeen = false;
  bool signatureSeen = false;
  bool tempoWarned = false;
  bool signatureWarned = false;
  for (const SmfEvent& event : file.tracks[0].events) {
    if (event.status != 0xFF) continue;
    ByteReader payload(SmfPayload(file, event), event.length);
    if (event.data1 == kSmfMetaTempo && event.length == 3) {
      if (!tempoSeen) {
        const uint32_t microseconds = payload.U24BE();
        if (microseconds == 0) return "ER_badmidi";
        out->tempo = 60000000.0 / microseconds;
        tempoSeen = true;
      } else if (!tempoWarned) {
        Msg_Report(0, "ER_TLMIDITempoChange");
        tempoWarned = true;
      }
    } else if (event.data1 == kSmfMetaTimeSignature && event.length == 4) {
      if (!signatureSeen) {
        const uint8_t numerator = payload.U8();
        const uint8_t power = payload.U8();
        if (power > 6 || !CTimeSignature(numerator, 1 << power).IsSupported()) return "ER_TLBadTimeSig";
        out->numerator = numerator;
        out->denominator = static_cast<uint16_t>(1 << power);
        signatureSeen = true;
      } else if (!signatureWarned) {
        Msg_Report(0, "ER_TLMIDITimeSigChange");
        signatureWarned = true;
      }
    }
  }
  uint64_t lastTick = 0;
  for (size_t n = out->firstNoteChunk; n < file.tracks.size(); ++n) {
    for (const SmfEvent& event : file.tracks[n].events) {
      if (IsNoteEvent(event)) lastTick = std::max(lastTick, event.tick);
    }
  }
  out->songEnd = out->Seconds(lastTick);
  if (!(out->songEnd <= kTLMidiMaxSongSeconds)) return "ER_TLMIDITooLong";
  return nullptr;
}

const char* KeyOfStatus(SmfStatus status, uint16_t format) {
  switch (status) {
    case SmfStatus::kOk:
      return format > 1 ? "ER_TLbadmiditype" : nullptr;
    case SmfStatus::kNotMidi:
      return "ER_notmidi";
    case SmfStatus::kUnreadable:
      return "ER_noopen_";  // reported by the file library with the path
    default:
      return "ER_badmidi";
  }
}

// Makes track `position` for a note chunk: empty name, imported-MIDI flags, the time signature,
// the length of the song and the bar grid. False when the song holds no further track.
bool MakeImportTrack(uint32_t position, const Conductor& conductor) {
  // A new track is refused at one track fewer than the table holds: stop there, before its box.
  if (g_TLTrackCount + 1 >= TLMaxTracks() || !g_Hooks.insertNewTrack(position, 0, 0, 0, 0, 0)) return false;
  const int32_t index = static_cast<int32_t>(position);
  const TLTrack& track = g_TLTracks[position];
  SetCurrentTrack(index);
  if (!(track.framePeriod > 0.0)) TLInitTrackAnalysis(index);
  TLSetTrackName(index, u"");
  TLSetTrackFlagBits(index, kTLTrackFlagGridAtTempo | kTLTrackFlagSharedGrid);
  TLSetTrackTimeSignature(conductor.numerator, conductor.denominator);
  const double barSeconds = conductor.BarSeconds();
  const double bars = std::floor(conductor.songEnd / barSeconds) + 1.0;
  std::vector<float> barTimes(static_cast<size_t>(std::min<double>(bars, kTLMaxBars)));
  const double duration = TLGetTrackDuration(-1);
  // Appended at the track's end, the time leaves the bars alone: they are laid after it.
  g_Hooks.insertTrackTime(1, duration, conductor.songEnd + track.framePeriod - duration);
  for (size_t k = 0; k < barTimes.size(); ++k) {
    double snapped = 0.0;
    TLSnapToFrame(static_cast<double>(k + 1) * barSeconds, &snapped);
    barTimes[k] = static_cast<float>(snapped);
  }
  TLSetTrackBarGrid(index, 0.0f, barTimes.data(), static_cast<uint32_t>(barTimes.size()));
  return true;
}

// The second pass over one note chunk, into the current track.
void FeedChunk(const SmfTrack& chunk, const Conductor& conductor) {
  const double duration = TLGetTrackDuration(-1);
  TLTrack& track = g_TLTracks[g_TLCurrentTrack];
  for (const SmfEvent& event : chunk.events) {
    const uint8_t kind = event.status & 0xF0;
    if (kind == 0xC0) {
      if (track.name[0] == 0) {
        const TCHAR* name = GetGeneralMidiProgramName(event.data1 + 1);
        Str_Printf(track.name, kTLNameUnits, u"%s", name);
      }
      continue;
    }
    if (kind != 0x80 && kind != 0x90) continue;
    const double t = conductor.Seconds(event.tick);
    if (kind == 0x90 && event.data2 > 0) {
      if (t <= duration) TLMidiNoteOn(g_TLMidiRecorder, event.data1, event.data2, static_cast<float>(t));
    } else {
      TLMidiNoteOff(g_TLMidiRecorder, event.data1, static_cast<float>(std::min(t, duration)));
    }
  }
}

void SetSongNames(const TCHAR* path) {
  TCHAR leaf[kFolderPathUnits];
  Str_Printf(leaf, kFolderPathUnits, u"%s", Str_LeafName(path));
  TCHAR* dot = nullptr;
  for (TCHAR* c = leaf; *c != 0; ++c) {
    if (*c == u'.') dot = c;
  }
  if (dot != nullptr && dot != leaf) *dot = 0;
  TLSetSongNames(leaf);
}

TLMidiImportResult Refuse(const char* key) {
  Msg_Report(0, key);
  return {false, key};
}

}  // namespace

void TLFinishMidiNotes() {
  if (!TLSortTrackNotes(1, -1, 1, 0, 0, 0)) {
    TLResetScoreBuilder();
    RecalcRhythmForSpan(kRhythmWholeTrackMask, 0.0f, static_cast<float>(TLGetTrackDuration(-1)));
  }
  g_Hooks.recalculateRhythmFromBar(g_TLCurrentTrack, -1);
  CheckNoteLevelsPresent();
}

double TLMidiTicksToSeconds(uint64_t ticks, uint32_t smpteProduct, uint32_t ticksPerQuarter,
                            double tempoBpm) {
  if (smpteProduct > 0) return static_cast<double>(ticks) / smpteProduct;
  if (ticksPerQuarter == 0 || !(tempoBpm > 0.0)) return 0.0;
  return static_cast<double>(ticks) / ticksPerQuarter * 60.0 / tempoBpm;
}

TLMidiImportResult TLOpenMidiFile(const TCHAR* path) {
  SmfFile file;
  const SmfStatus status = SmfReadFile(path, &file, true);
  if (status == SmfStatus::kUnreadable) return {false, KeyOfStatus(status, 0)};
  if (const char* key = KeyOfStatus(status, file.format)) return Refuse(key);
  Conductor conductor;
  if (const char* key = ReadConductor(file, &conductor)) return Refuse(key);

  // The song must not change under a recording or another opening.
  if (TLIsInputBusy()) return Refuse(g_TLInputSession.recording != 0 ? "ER_TLcapturing" : "ER_TLopening");
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  if (!StartNewSong(true, false)) {
    Mutex_Unlock(&g_TLTrackLock);
    return {false, nullptr};
  }
  if (g_TLMidiRecorder == nullptr) TLCreateMidiRecorder();
  g_Hooks.busyBegin();
  TCHAR title[256];
  Msg_LookupKey("MGS_TLopeningmidi", title, 256);
  g_Hooks.progressBegin(title);
  SetSongTempo(static_cast<int32_t>(conductor.tempo + 0.5));

  // One track per note chunk, as far as the song holds tracks.
  const size_t chunkCount = file.tracks.size() - conductor.firstNoteChunk;
  std::vector<int32_t> trackOfChunk(chunkCount, -1);
  for (size_t i = 0; i < chunkCount; ++i) {
    if (!MakeImportTrack(static_cast<uint32_t>(i), conductor)) break;
    trackOfChunk[i] = static_cast<int32_t>(i);
  }
  for (size_t i = 0; i < chunkCount; ++i) {
    if (trackOfChunk[i] < 0) break;
    SetCurrentTrack(trackOfChunk[i]);
    g_Hooks.progressSet(static_cast<int32_t>((i + 1) * 100 / chunkCount));
    TLMidiTrackerReset(g_TLMidiRecorder);
    FeedChunk(file.tracks[conductor.firstNoteChunk + i], conductor);
  }
  TLMidiTrackerReset(g_TLMidiRecorder);

  // Named tracks with notes stay; tracks without notes go.
  for (int32_t t = static_cast<int32_t>(g_TLTrackCount) - 1; t >= 0; --t) {
    TLTrack& track = g_TLTracks[t];
    if (track.lists[0].count == 0) {
      TLRemoveTrack(static_cast<uint32_t>(t), 1);
      continue;
    }
    if (track.name[0] == 0) Str_Printf(track.name, kTLNameUnits, u"%s", GetGeneralMidiProgramName(1));
    // Notes arrive in the order of their starts; equal starts may still need their ends ordered.
    if (t > 0) TLQuickSortNotes(track.lists[0].notes, track.lists[0].count, t);
  }

  if (g_TLTrackCount > 0) {
    SetCurrentTrack(0);
    g_Hooks.selectCurrentTrack(0, 0);
    TLFinishMidiNotes();
  } else {
    SetCurrentTrack(-1);
  }

  Mutex_Unlock(&g_TLTrackLock);
  g_Hooks.progressEnd();
  g_Hooks.busyEnd();
  SetSongNames(path);
  TLResetUndo();
  g_Hooks.updateWaveviewExtent();
  if (TLInApplicationMode()) g_Hooks.autoSaveProject(1);
  SetProjectModified(0, -1);
  g_Hooks.requestWaveviewRedraw();
  return {true, nullptr};
}

int32_t TLImportMidiFile(const TCHAR* path) { return TLOpenMidiFile(path).imported ? 1 : 0; }
