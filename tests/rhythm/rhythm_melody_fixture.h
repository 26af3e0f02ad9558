// Melodies for the rhythm detection and transcription tests: notes built as a MIDI import would
// lay them (start, end, pitch), each with a synthetic analysis whose level rises at the onset and
// decays after it, so that the onset curve sees the notes. Accents follow the metre (the
// downbeat loudest), and a seeded jitter moves the onsets off the ideal times.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "rhythm_test_track.h"
#include "song/note_analysis.h"
#include "song/track_table.h"

namespace rhythm_test {

// One note of a melody, in beats of the tempo: onset, length, pitch and accent (0..1).
struct BeatNote {
  double beat;
  double beats;
  float pitch;
  float accent;
};

class MelodyFixture : public TrackFixture {
 protected:
  static constexpr double kFramePeriod = 0.01;

  void SetUp() override {
    TrackFixture::SetUp();
    Track().framePeriod = kFramePeriod;
    Track().frameLength = 512;
    Track().waveFormat.sampleRate = 51200;
    SetInstrument(u"Flute");
  }
  void TearDown() override {
    FreeAnalyses();
    TrackFixture::TearDown();
  }
  static void FreeAnalyses() {
    TLNoteList& list = Track().lists[0];
    for (uint32_t n = 0; n < list.count; ++n) TLFreeNoteAnalyses(&list.notes[n], -1);
  }

  static void SetInstrument(const std::u16string& name) {
    std::fill(std::begin(Track().instrumentName), std::end(Track().instrumentName), u'\0');
    std::copy(name.begin(), name.end(), Track().instrumentName);
  }

  // Lays the notes at `bpm` (beats of the metre: quarters, or dotted quarters in 6/8) with up to
  // `jitterSeconds` of seeded jitter on each onset; the track's frames cover the notes and a
  // second more. The metre words are set as given (0/0 leaves them unset).
  static void LayMelody(const std::vector<BeatNote>& melody, double bpm, double jitterSeconds, int numerator,
                        int denominator, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-jitterSeconds, jitterSeconds);
    const double beat = 60.0 / bpm;
    std::vector<NoteSpec> specs;
    std::vector<float> accents;
    for (const BeatNote& note : melody) {
      const double start = std::max(0.0, 0.5 + note.beat * beat + jitter(random));
      const double end = 0.5 + (note.beat + note.beats) * beat - 0.02;
      specs.push_back({static_cast<float>(start), static_cast<float>(end), note.pitch});
      accents.push_back(note.accent);
    }
    FreeAnalyses();
    SetNotes(specs);
    Track().timeSigNumerator = static_cast<uint16_t>(numerator);
    Track().timeSigDenominator = static_cast<uint16_t>(denominator);
    Track().barCount = 0;
    float last = 0.0f;
    TLNoteList& list = Track().lists[0];
    for (uint32_t n = 0; n < list.count; ++n) {
      TLNote& note = list.notes[n];
      note.notationCount = 0;
      note.chordLink = -1.0f;
      note.partCount = 1;
      note.parts[0].frequency =
          static_cast<float>(440.0 * std::pow(2.0, (note.parts[0].pitch - 69.0) / 12.0));
      note.parts[0].analysis = DecayingAnalysis(note.end - note.start, accents[n], note.parts[0].frequency);
      last = std::max(last, note.end);
    }
    Track().frameCount = static_cast<uint32_t>((last + 1.0) / kFramePeriod);
  }

  // Bar lengths (s) of the track's grid from the score start.
  static std::vector<float> BarLengths() {
    std::vector<float> lengths;
    float previous = Track().gridOrigin;
    for (uint32_t b = 0; b < Track().barCount; ++b) {
      lengths.push_back(Track().barTimes[b] - previous);
      previous = Track().barTimes[b];
    }
    return lengths;
  }

  // The accent of a beat in a bar of `beats` beats: downbeat 1, half bar 0.7, other beats 0.45.
  static float Accent(int beatInBar, int beats) {
    if (beatInBar == 0) return 1.0f;
    if (beats % 2 == 0 && beats > 2 && beatInBar == beats / 2) return 0.7f;
    return 0.45f;
  }

  // `bars` bars of `beats` beats, one note per `step` beats, pitches walking a scale.
  static std::vector<BeatNote> Steady(int bars, int beats, double step) {
    static const float kScale[] = {60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62};
    std::vector<BeatNote> melody;
    int index = 0;
    for (double at = 0.0; at < bars * beats - 1e-9; at += step, ++index) {
      const double inBar = std::fmod(at, static_cast<double>(beats));
      const bool onBeat = std::fabs(inBar - std::round(inBar)) < 1e-9;
      const float accent = onBeat ? Accent(static_cast<int>(std::round(inBar)), beats) : 0.3f;
      melody.push_back({at, step, kScale[index % 14], accent});
    }
    return melody;
  }

 private:
  // One harmonic whose level jumps to 12000 x accent at the onset and decays by 4 % a frame.
  static TLNoteAnalysis* DecayingAnalysis(float seconds, float accent, float frequency) {
    const int frames = std::max(1, static_cast<int>(seconds / kFramePeriod));
    auto* a = new TLNoteAnalysis{};
    a->firstFrame = 0;
    a->endFrame = frames;
    a->linkId = -1;
    a->id = TLTakeAnalysisId();
    uint8_t layout[kTLMaxHarmonics] = {1};
    EXPECT_TRUE(TLAllocNoteAnalysis(a, -1, 1, layout));
    a->harmonicCount = 1;
    a->harmonics[0]->number = 1;
    for (int f = 0; f < frames; ++f) {
      a->fundamental[f] = frequency;
      a->harmonics[0]->amplitudes[f] = static_cast<uint16_t>(12000.0 * accent * std::pow(0.96, f));
    }
    return a;
  }
};

}  // namespace rhythm_test
