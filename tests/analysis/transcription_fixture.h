// Shared parts of the transcription tests: signals of harmonic tones made here, opening them
// through the real open road (concurrent sections) or posting them on the sequential road, and
// matching the notes found against the notes played.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/analysis_globals.h"
#include "analysis/analysis_run.h"
#include "analysis/analysis_workers.h"
#include "analysis/notes/note_commit.h"
#include "audio/audio_globals.h"
#include "audio/audio_test_support.h"
#include "platform/tasks/tasks.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"

namespace transcription_test {

using namespace audio_test;

constexpr uint32_t kRate = 44100;

// One played note: onset and offset (s), MIDI pitch (fractional), vibrato depth (semitones) and
// rate (Hz), level (16-bit scale of the fundamental), and how long its level takes to rise
// from silence (s; a straight rise).
struct Played {
  double onset = 0.0;
  double offset = 0.0;
  double pitch = 69.0;
  double vibratoDepth = 0.0;
  double vibratoHz = 5.5;
  double level = 6000.0;
  double attack = 0.01;
};

// One note found: onset, offset (s) and MIDI pitch of its part 0.
struct Found {
  double onset = 0.0;
  double offset = 0.0;
  double pitch = 0.0;
};

// Harmonic tones of eight harmonics falling as 1 / h^1.2, with their attacks and 30 ms releases.
inline std::vector<int16_t> Render(const std::vector<Played>& notes, double seconds) {
  const size_t count = static_cast<size_t>(seconds * kRate);
  std::vector<double> mix(count, 0.0);
  for (const Played& n : notes) {
    const size_t first = static_cast<size_t>(n.onset * kRate);
    const size_t end = std::min(count, static_cast<size_t>((n.offset + 0.03) * kRate));
    double phase = 0.0;
    for (size_t i = first; i < end; ++i) {
      const double t = static_cast<double>(i - first) / kRate;
      const double pitch = n.pitch + n.vibratoDepth * std::sin(2.0 * M_PI * n.vibratoHz * t);
      phase += 2.0 * M_PI * 440.0 * std::pow(2.0, (pitch - 69.0) / 12.0) / kRate;
      double gain = std::min(1.0, t / n.attack);
      const double sinceOff = static_cast<double>(i) / kRate - n.offset;
      if (sinceOff > 0.0) gain *= std::max(0.0, 1.0 - sinceOff / 0.03);
      double v = 0.0;
      for (int h = 1; h <= 8; ++h) v += std::sin(h * phase) / std::pow(h, 1.2);
      mix[i] += n.level * gain * v;
    }
  }
  std::vector<int16_t> out(count);
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>(std::clamp(mix[i], -32767.0, 32767.0));
  return out;
}

// The current track's notes, in list order.
inline std::vector<Found> TrackNotes() {
  std::vector<Found> found;
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return found;
  const TLNoteList& list = g_TLTracks[g_TLCurrentTrack].lists[0];
  for (uint32_t i = 0; i < list.count; ++i) {
    const TLNote& n = list.notes[i];
    if (n.partCount > 0) found.push_back({n.start, n.end, n.parts[0].pitch});
  }
  return found;
}

inline std::string Describe(const std::vector<Found>& notes) {
  std::string text;
  char item[80];
  for (const Found& n : notes) {
    std::snprintf(item, sizeof item, "[%.3f-%.3f %.2f] ", n.onset, n.offset, n.pitch);
    text += item;
  }
  return text;
}

// Every played note has a found note within 50 ms of its onset and 50 cents of its pitch (its
// centre pitch for vibrato), and every found note of 60 ms or more matches a played one.
inline void ExpectNotes(const std::vector<Played>& played, const std::vector<Found>& found) {
  SCOPED_TRACE("found: " + Describe(found));
  auto close = [](const Played& p, const Found& f) {
    return std::fabs(f.onset - p.onset) <= 0.05 && std::fabs(f.pitch - p.pitch) <= 0.5;
  };
  for (const Played& p : played) {
    bool matched = false;
    for (const Found& f : found) matched = matched || close(p, f);
    EXPECT_TRUE(matched) << "no note at " << p.onset << " s, pitch " << p.pitch;
  }
  for (const Found& f : found) {
    if (f.offset - f.onset < 0.06) continue;
    bool matched = false;
    for (const Played& p : played)
      matched = matched || (close(p, f) || (f.onset > p.onset && f.offset <= p.offset + 0.1 &&
                                            std::fabs(f.pitch - p.pitch) <= 0.5));
    EXPECT_TRUE(matched) << "extra note at " << f.onset << " s, pitch " << f.pitch;
  }
}

class TranscriptionTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    g_TLMaxNotesMode = 12;
    Sys_GetProcessorInfo();  // the core count the sections follow, as the start-up finds it
  }

  // Opens the samples as a WAV file through the open road (concurrent sections, at most
  // `sections` of them; 0 = as many as the cores allow).
  std::vector<Found> Open(const std::vector<int16_t>& samples, int32_t sections,
                          const std::string& name = "x.wav") {
    g_TLAnalysisThreadLimit = sections;
    const auto path = WriteFile(name, PcmWave(1, kRate, 16, static_cast<uint32_t>(samples.size()),
                                              [&](uint32_t f, uint16_t) { return int32_t{samples[f]}; }));
    EXPECT_TRUE(TLPrepareOpenTrack(Wide(path).c_str(), false));
    EXPECT_EQ(TLOpenWaveFile(Wide(path).c_str()), 1);
    EXPECT_TRUE(TLWaitForOpenTask(120000));
    return TrackNotes();
  }

  // Analyses the samples on the sequential road with at most `workers` workers, into the track
  // an earlier Open made (its notes are dropped first).
  std::vector<Found> Sequential(const std::vector<int16_t>& samples, int32_t workers) {
    ClearTrackNotes();
    g_TLAnalysisThreadLimit = workers;
    TLSetTrackFrameCount(g_TLCurrentTrack, 0);
    TLAllocPartialTables();
    EXPECT_TRUE(TLStartHarmonicAnalysis(false));
    EXPECT_EQ(TLAnalysisWorkerCount(), workers);
    const int32_t fpb = g_TLFramesPerBlock;
    const int64_t hop = g_TLTracks[g_TLCurrentTrack].frameLength;
    const int64_t blockSamples = fpb * hop;
    const int64_t jobSamples = (2 * g_TLExtraFrames + fpb) * hop;
    const int64_t blocks = (static_cast<int64_t>(samples.size()) + blockSamples - 1) / blockSamples;
    std::vector<int16_t> job(static_cast<size_t>(jobSamples));
    void* savedBuffer = g_TLChannelBlockBuffers[0];
    const uint32_t savedBytes = g_TLChannelBlockBytes[0];
    for (int64_t b = 0; b < blocks; ++b) {
      const int64_t start = b * blockSamples - g_TLExtraFrames * hop;
      for (int64_t i = 0; i < jobSamples; ++i) {
        const int64_t s = start + i;
        job[static_cast<size_t>(i)] = s >= 0 && s < static_cast<int64_t>(samples.size()) ? samples[s] : 0;
      }
      g_TLChannelBlockBuffers[0] = job.data();
      g_TLChannelBlockBytes[0] = static_cast<uint32_t>(jobSamples * 2);
      TLPostNextBlock(b + 1 == blocks, static_cast<int32_t>(b * fpb));
    }
    TLFinishHarmonicAnalysis();
    g_TLChannelBlockBuffers[0] = savedBuffer;
    g_TLChannelBlockBytes[0] = savedBytes;
    return TrackNotes();
  }

  static void ClearTrackNotes() {
    while (g_TLTracks[g_TLCurrentTrack].lists[0].count > 0) {
      TLDeleteNote(g_TLTracks[g_TLCurrentTrack].lists[0].count - 1, g_TLCurrentTrack, 0);
    }
  }
};

}  // namespace transcription_test
