// Track MIDI export: the file layout (conductor, channel tracks, metronome), channels, the
// real-time grid with its overlaps, pitch bends and key pressure, by-bars timing with a count-in,
// aborts and write failures, the round trip through our importer and a reading by mido.
#include "export/track_midi_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "audio/midi_import.h"
#include "audio/smf_fixture.h"
#include "audio/smf_reader.h"
#include "export/reverb_settings.h"
#include "export_test_support.h"
#include "shell/shell_globals.h"
#include "song/app_settings.h"
#include "song/note_analysis.h"
#include "song/note_selections.h"
#include "song/song_globals.h"

namespace {

using export_test::AlertTexts;
using export_test::Folder;
using export_test::KeyText;
using export_test::MidiTest;
using export_test::ReadFile;
using export_test::Wide;
using Event = std::tuple<uint64_t, int, int, int>;  // tick, status, data 1, data 2

// Fixture for exports into one file, out.mid. A test builds tracks and notes in the global track
// table, calls Export, then parses the result with Read and compares events. Expected ticks come
// from the static helpers, which repeat the real-time grid arithmetic and read the current track's
// frame period, so they need a track to exist.
class TrackMidiExport : public MidiTest {
 protected:
  void SetUp() override {
    MidiTest::SetUp();
    // Choice 0 exports the current track alone. Tests that need every track set it to 2
    // themselves.
    g_TLSaveTrackChoice = 0;
    path_ = (Folder() / "out.mid").string();
  }
  void TearDown() override {
    // The choice is a global that outlives the test, so it is put back for whatever runs next.
    g_TLSaveTrackChoice = 0;
    MidiTest::TearDown();
  }
  // Negative start and end mean no range, so the whole track is exported. No selection is passed
  // here, and the settings in force decide which tracks are written.
  bool Export(bool byBars, bool pitchBends, float countIn = 0.0f, float start = -1.0f, float end = -1.0f) {
    return ExportTracksMidi(Wide(path_).c_str(), byBars, pitchBends, false, false, nullptr, countIn, start,
                            end);
  }
  SmfFile Read() const {
    SmfFile file;
    // A failed read is recorded but does not stop the test, since a function that returns a value
    // cannot use ASSERT. A chunk missing from the result then makes tracks.at throw in the
    // helpers.
    EXPECT_EQ(SmfReadFile(Wide(path_).c_str(), &file, false), SmfStatus::kOk);
    return file;
  }
  // The channel messages of chunk n.
  static std::vector<Event> ChannelEvents(const SmfFile& file, size_t n) {
    std::vector<Event> out;
    for (const SmfEvent& e : file.tracks.at(n).events) {
      // Statuses from 0xF0 up are system exclusive and meta events. The status is kept whole, so
      // its low four bits still tell the channel.
      if (e.status < 0xF0) out.emplace_back(e.tick, e.status, e.data1, e.data2);
    }
    return out;
  }
  // Only the notes (on, off), pressure and bends of chunk n, without the set-up messages.
  static std::vector<Event> NoteEvents(const SmfFile& file, size_t n) {
    std::vector<Event> out;
    for (const Event& e : ChannelEvents(file, n)) {
      const int kind = std::get<1>(e) & 0xF0;
      // The mask drops the channel, so the same test serves every channel track. Controllers
      // (0xB0) and program changes (0xC0) fall out here.
      if (kind == 0x80 || kind == 0x90 || kind == 0xA0 || kind == 0xE0) out.push_back(e);
    }
    return out;
  }
  // Returns the first event of that type, or null when the chunk has none. The pointer leads into
  // `file`, so callers keep the SmfFile in a named variable instead of passing a temporary.
  static const SmfEvent* Meta(const SmfFile& file, size_t n, uint8_t type) {
    for (const SmfEvent& e : file.tracks.at(n).events) {
      if (e.status == 0xFF && e.data1 == type) return &e;
    }
    return nullptr;
  }
  // The tick of the grid step that holds `seconds` (real-time mode, from the beginning).
  static uint64_t GridTick(double seconds) {
    const double period = g_TLTracks[g_TLCurrentTrack].framePeriod;
    // A grid step is 50 ms in whole frames, and at least one frame so that the division below
    // never meets zero.
    const int32_t step = std::max(1, static_cast<int32_t>(std::lround(0.05 / period)));
    // Integer division rounds down to a multiple of the step. With a frame period of 0.01 s the
    // step is 5, so 0.525 s is frame 52, which becomes frame 50.
    const int32_t frame = static_cast<int32_t>(std::floor(seconds / period)) / step * step;
    // 256 ticks a quarter at 120 quarters a minute are 512 ticks a second, so frame 50 of 0.01 s
    // gives tick 256. The narrowing to float comes before the product and the fraction is cut off;
    // tests compare ticks exactly, so this order matters.
    return static_cast<uint64_t>(static_cast<float>(frame * period) * 512.0f);
  }
  // The tick of `frames` frames after the range's first frame.
  static uint64_t FrameTick(int32_t frames) {
    const double period = g_TLTracks[g_TLCurrentTrack].framePeriod;
    // For a range, subtract frames first and convert the difference once. Subtracting two
    // converted ticks would cut off two fractions and could be one tick out.
    return static_cast<uint64_t>(static_cast<float>(frames * period) * 512.0f);
  }
  static int32_t GridFrame(double seconds) {
    const double period = g_TLTracks[g_TLCurrentTrack].framePeriod;
    const int32_t step = std::max(1, static_cast<int32_t>(std::lround(0.05 / period)));
    // The same rounding as in GridTick, left in frames so that a range's first frame can be
    // subtracted before the conversion.
    return static_cast<int32_t>(std::floor(seconds / period)) / step * step;
  }
  static int32_t GridStep() {
    return std::max(1, static_cast<int32_t>(std::lround(0.05 / g_TLTracks[g_TLCurrentTrack].framePeriod)));
  }
  std::string path_;
};

// The two notes meet at 0.5 s, so the off of the first and the on of the second share a tick, and
// the off has to come first.
TEST_F(TrackMidiExport, OneTrackInRealTime) {
  const int32_t t = AddTrack(u"Violin");
  AddNote(t, 0.0f, 0.5f, 60.0f, 16000);
  // Pitch 64.2 is written as key 64, its nearest semitone, because this export has no pitch bends.
  // Level 32767 is full scale and gives velocity 127.
  AddNote(t, 0.5f, 1.0f, 64.2f, 32767);
  ASSERT_TRUE(Export(false, false));
  const SmfFile file = Read();
  EXPECT_EQ(file.format, 1);
  EXPECT_EQ(file.division, 256);
  ASSERT_EQ(file.tracks.size(), 2u);  // conductor and one channel track
  // Real-time mode writes no metre, only a tempo.
  EXPECT_EQ(Meta(file, 0, kSmfMetaTimeSignature), nullptr);
  const SmfEvent* tempo = Meta(file, 0, kSmfMetaTempo);
  ASSERT_NE(tempo, nullptr);
  const uint8_t* t3 = SmfPayload(file, *tempo);
  // The tempo is three bytes, highest first, in microseconds a quarter. 500000 is 120 quarters a
  // minute, the rate on which the 512 ticks a second of the helpers rest.
  EXPECT_EQ(t3[0] << 16 | t3[1] << 8 | t3[2], 500000);
  const SmfEvent* notice = Meta(file, 0, kSmfMetaCopyright);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(SmfPayload(file, *notice)), notice->length),
            Str_Utf16ToUtf8(KeyText("MGS_prodbyqtl")));
  const SmfEvent* name = Meta(file, 1, kSmfMetaTrackName);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(SmfPayload(file, *name)), name->length), "Violin");
  // Pan, bank select high and low, then the program. The bank must stand before the program
  // change, because a bank select takes effect only with the next one. Program 40, counted from 0,
  // is the General MIDI violin.
  const std::vector<Event> head = {{0, 0xB0, 10, 61}, {0, 0xB0, 0, 0}, {0, 0xB0, 32, 0}, {0, 0xC0, 40, 0}};
  const std::vector<Event> events = ChannelEvents(file, 1);
  ASSERT_GE(events.size(), head.size());
  EXPECT_EQ(std::vector<Event>(events.begin(), events.begin() + 4), head);
  const int v1 = AmplitudeToVelocity(true, 16000);
  EXPECT_EQ(NoteEvents(file, 1), (std::vector<Event>{{0, 0x90, 60, v1},
                                                     {GridTick(0.5), 0x80, 60, 0},
                                                     {GridTick(0.5), 0x90, 64, 127},
                                                     {GridTick(1.0), 0x80, 64, 0}}));
  // The last event is the end of track, one tick after the last note off.
  EXPECT_EQ(file.tracks[1].events.back().tick, GridTick(1.0) + 1);  // ends with delta 1
}

TEST_F(TrackMidiExport, TenTracksTakeChannelsUpToTenSkippingThePercussionChannel) {
  // Every track gets its own key, 60 to 69, so the loop below can tell which track went to which
  // channel.
  for (int i = 0; i < 10; ++i) AddNote(AddTrack(), 0.0f, 0.5f, 60.0f + i);
  g_TLSaveTrackChoice = 2;
  ASSERT_TRUE(Export(false, false));
  const SmfFile file = Read();
  ASSERT_EQ(file.tracks.size(), 11u);
  // Channels count from 0 here, so 9 is the percussion channel. The tenth track moves on to 10,
  // which makes 11 chunks with the conductor.
  const int expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10};
  for (size_t n = 1; n < file.tracks.size(); ++n) {
    const std::vector<Event> notes = NoteEvents(file, n);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(std::get<1>(notes[0]), 0x90 | expected[n - 1]);
    EXPECT_EQ(std::get<2>(notes[0]), 60 + static_cast<int>(n) - 1);
  }
}

TEST_F(TrackMidiExport, ShortNotesLastOneStepAndOverlapsOnOneKeySoundOnce) {
  const int32_t t = AddTrack();
  // Start and end fall in the same grid step, which would leave a note without length; the off is
  // moved to the next step.
  AddNote(t, 0.0f, 0.01f, 50.0f);  // shorter than the grid
  AddNote(t, 1.0f, 2.0f, 60.0f);
  // The key is already down at 1.5 s, so no second note on is written. The off at 2.0 s ends the
  // key for both notes, and nothing sounds from 2.0 to 3.0 s.
  AddNote(t, 1.5f, 3.0f, 60.0f);  // same key while the first still sounds
  ASSERT_TRUE(Export(false, false));
  const int v = AmplitudeToVelocity(true, 16000);
  EXPECT_EQ(NoteEvents(Read(), 1), (std::vector<Event>{{0, 0x90, 50, v},
                                                       {FrameTick(GridStep()), 0x80, 50, 0},
                                                       {GridTick(1.0), 0x90, 60, v},
                                                       {GridTick(2.0), 0x80, 60, 0}}));
}

// A long note early in the start order must not keep the notes after it from sounding.
TEST_F(TrackMidiExport, ALongNoteKeepsTheLaterNotesInStep) {
  const int32_t t = AddTrack();
  AddNote(t, 0.0f, 5.0f, 40.0f);
  // Velocities are written as 0 in this list and wiped from the exported note ons below, so that
  // only ticks, kinds and keys are compared.
  std::vector<Event> expected = {{0, 0x90, 40, 0}};
  for (int i = 1; i < 9; ++i) {
    // Eight short notes start and end while key 40 is held. Each pair of on and off must appear at
    // its own step, and the off of key 40 comes last.
    AddNote(t, i * 0.5f, i * 0.5f + 0.1f, 60.0f + i);
    expected.emplace_back(FrameTick(GridFrame(i * 0.5)), 0x90, 60 + i, 0);
    expected.emplace_back(FrameTick(GridFrame(i * 0.5 + 0.1)), 0x80, 60 + i, 0);
  }
  expected.emplace_back(FrameTick(GridFrame(5.0)), 0x80, 40, 0);
  ASSERT_TRUE(Export(false, false));
  std::vector<Event> events = NoteEvents(Read(), 1);
  for (Event& e : events) {
    if ((std::get<1>(e) & 0xF0) == 0x90) std::get<3>(e) = 0;  // velocities are another test's
  }
  EXPECT_EQ(events, expected);
}

TEST_F(TrackMidiExport, ARangeStartsAtItsFirstStepAndEndsHeldKeys) {
  const int32_t t = AddTrack();
  AddNote(t, 0.0f, 3.0f, 55.0f);  // began before the range: sounds from its first step
  AddNote(t, 1.2f, 1.4f, 57.0f);
  ASSERT_TRUE(Export(false, false, 0.0f, 1.0f, 2.0f));
  const int v = AmplitudeToVelocity(true, 16000);
  // Ticks count from the range's first step, not from the start of the recording, so each expected
  // frame has this one subtracted.
  const int32_t first = GridFrame(1.0);
  // Key 55 began a second before the range and starts at tick 0. It would last until 3.0 s, but
  // its off is written at the range's end so that no key is left sounding.
  EXPECT_EQ(NoteEvents(Read(), 1), (std::vector<Event>{{0, 0x90, 55, v},
                                                       {FrameTick(GridFrame(1.2) - first), 0x90, 57, v},
                                                       {FrameTick(GridFrame(1.4) - first), 0x80, 57, 0},
                                                       {FrameTick(GridFrame(2.0) - first), 0x80, 55, 0}}));
}

TEST_F(TrackMidiExport, PitchBendsGiveEachVoiceAChannelAndFollowThePitch) {
  const int32_t t = AddTrack();
  TLNote& sharp = AddNote(t, 0.0f, 0.5f, 69.0f, 20000);
  AddNote(t, 0.2f, 0.5f, 72.0f, 20000);  // a second voice: a second channel
  // Both earlier notes have ended by 1.0 s, so this one takes the first voice again. That makes it
  // the note which must find the bend back at the centre.
  AddNote(t, 1.0f, 1.5f, 71.0f, 20000);
  // Fifty cents sharp all through: a bend of 50 x 40 units above the centre.
  TLNoteAnalysis* analysis = g_TLTracks[t].lists[0].notes[0].parts[0].analysis;
  for (int32_t f = 0; f < analysis->endFrame - analysis->firstFrame; ++f) {
    // 440 Hz is key 69, the note's own pitch, so the factor of 50/1200 octave is exactly fifty
    // cents above the written key.
    analysis->fundamental[f] = static_cast<float>(440.0 * std::pow(2.0, 50.0 / 1200.0));
  }
  static_cast<void>(sharp);
  // The third note fades to a tenth of its level halfway: key pressure follows.
  TLNoteAnalysis* fading = g_TLTracks[t].lists[0].notes[2].parts[0].analysis;
  const int32_t frames = fading->endFrame - fading->firstFrame;
  // From the middle on, the first harmonic drops from the note's level of 20000 to 2000. On the
  // real-time curve that is a fall from velocity 109 to 55, far more than the 15 steps that call
  // for a pressure event.
  for (int32_t f = frames / 2; f < frames; ++f) fading->harmonics[0]->amplitudes[f] = 2000;
  ASSERT_TRUE(Export(false, true));
  const SmfFile file = Read();
  // One recorded track gives two channel chunks here, one for each voice, after the conductor.
  ASSERT_EQ(file.tracks.size(), 3u);
  const std::vector<Event> first = NoteEvents(file, 1);
  ASSERT_GE(first.size(), 4u);
  EXPECT_EQ(std::get<1>(first[0]), 0x90);
  EXPECT_EQ(std::get<2>(first[0]), 69);
  EXPECT_EQ(std::get<0>(first[1]), 0u);
  EXPECT_EQ(std::get<1>(first[1]), 0xE0);
  // A bend carries its low seven bits in data 1 and its high seven in data 2. The expected 8192 +
  // 2000 = 10192 is 79 x 128 + 80, so data 1 is 80 and data 2 is 79; a difference of one unit is
  // allowed for rounding.
  EXPECT_NEAR(std::get<2>(first[1]) | std::get<3>(first[1]) << 7, 8192 + 50 * 40, 1);
  // The next note on of the channel first puts the bend back to the centre.
  bool reset = false;
  for (size_t i = 2; i < first.size(); ++i) {
    if (std::get<1>(first[i]) == 0x90) {
      ASSERT_GE(i, 1u);
      // 0x40 in the high byte is 64 x 128 = 8192, the centre. It stands directly before the note
      // on and at the same tick; after the note on, the new note would begin fifty cents sharp.
      EXPECT_EQ(first[i - 1], Event(std::get<0>(first[i]), 0xE0, 0x00, 0x40));
      reset = true;
    }
  }
  // Without this check the loop would also pass if the third note had gone to another channel.
  EXPECT_TRUE(reset);
  // Pressure at each step whose level moved 15 velocity steps: the mixed step, then the quiet one.
  std::vector<Event> pressure;
  for (const Event& e : first) {
    if (std::get<1>(e) == 0xA0) pressure.push_back(e);
  }
  // The fade falls inside a grid step, so that step has a level between the loud and the quiet one
  // and the next step has the quiet level alone. Hence two events, one step apart, and then no
  // more.
  ASSERT_EQ(pressure.size(), 2u);
  EXPECT_EQ(std::get<2>(pressure[0]), 71);
  EXPECT_GT(std::get<3>(pressure[0]), std::get<3>(pressure[1]));
  EXPECT_EQ(std::get<3>(pressure[1]), AmplitudeToVelocity(true, 2000));
  EXPECT_NEAR(static_cast<double>(std::get<0>(pressure[1]) - std::get<0>(pressure[0])),
              static_cast<double>(FrameTick(GridStep())), 1.0);
  const std::vector<Event> second = NoteEvents(file, 2);
  ASSERT_FALSE(second.empty());
  // 0x91 is a note on in the second channel, given to the note that overlaps the first.
  EXPECT_EQ(std::get<1>(second[0]), 0x91);
  EXPECT_EQ(std::get<2>(second[0]), 72);
}

// Notation for by-bars mode: one value of `shift` with `dots`, after `restShift` rests (-1: none).
void Notate(TLNote& note, uint8_t shift, int restShift = -1, uint8_t staff = 0, uint8_t voice = 0) {
  // Value codes used here are 5 for a quarter and 4 for an eighth. Staff and voice together choose
  // the stream whose time the note advances.
  note.staff = staff;
  note.voice = voice;
  note.notationCount = 1;
  // The part is cleared first, so dots and tuplet fields are zero and only the value code counts.
  note.notation[0] = TLNotationPart{};
  note.notation[0].valueCode = shift;
  note.restCount = restShift < 0 ? 0 : 1;
  if (restShift >= 0) {
    note.rests[0] = TLNotationPart{};
    note.rests[0].valueCode = static_cast<uint8_t>(restShift);
  }
}

TEST_F(TrackMidiExport, ByBarsWithACountInInThreeFour) {
  const int32_t recorded = AddTrack(u"Recording");
  // This track holds no notes and only supplies the metre. It is made current below, and by bars
  // the current track is the recorded one, which is not exported.
  g_TLTracks[recorded].timeSigNumerator = 3;
  g_TLTracks[recorded].timeSigDenominator = 4;
  const int32_t t = AddTrack(u"Flute");
  Notate(AddNote(t, 0.0f, 0.5f, 72.0f), 5);      // a quarter at the bar's start
  TLNote& mate = AddNote(t, 0.0f, 0.5f, 76.0f);  // its chord mate
  Notate(mate, 5);
  // A rest count of -1 marks a chord mate: it starts with the note before it and does not move the
  // stream's time on.
  mate.restCount = -1;
  // In its stream the first quarter ends at tick 256 and the rest takes another 256, so this
  // eighth sounds from 512 to 640.
  Notate(AddNote(t, 1.0f, 1.25f, 74.0f), 4, 5);     // an eighth after a quarter rest
  TLNote& other = AddNote(t, 0.25f, 0.75f, 48.0f);  // a second stream (lower staff)
  // The lower staff keeps its own time from the bar's start: an eighth rest to tick 128, then a
  // quarter to 384.
  Notate(other, 5, 4, 1, 0);
  g_TLCurrentTrack = recorded;
  g_TLSaveTrackChoice = 2;
  ASSERT_TRUE(Export(true, false, 2.0f));
  const SmfFile file = Read();
  ASSERT_EQ(file.tracks.size(), 3u);  // conductor, Flute, metronome (the recorded track is left out)
  const SmfEvent* signature = Meta(file, 0, kSmfMetaTimeSignature);
  ASSERT_NE(signature, nullptr);
  // The denominator is stored as a power of two, so 2 means 4. The others are 24 MIDI clocks a
  // metronome click and 8 thirty-seconds a quarter.
  EXPECT_EQ(std::vector<uint8_t>(SmfPayload(file, *signature), SmfPayload(file, *signature) + 4),
            (std::vector<uint8_t>{3, 2, 24, 8}));
  ASSERT_EQ(file.tracks[0].events[0].status, 0xF0);  // the General MIDI reset comes first
  const int v = AmplitudeToVelocity(false, 16000);
  // The count-in is given in bars: 2 x 3 x 256 = 1536 ticks come before the first note. The two
  // streams are merged by tick, so key 48 starts while the chord still sounds.
  EXPECT_EQ(NoteEvents(file, 1), (std::vector<Event>{{1536, 0x90, 72, v},
                                                     {1536, 0x90, 76, v},
                                                     {1536 + 128, 0x90, 48, v},
                                                     {1536 + 256, 0x80, 72, 0},
                                                     {1536 + 256, 0x80, 76, 0},
                                                     {1536 + 384, 0x80, 48, 0},
                                                     {1536 + 512, 0x90, 74, v},
                                                     {1536 + 640, 0x80, 74, 0}}));
  const std::vector<Event> clicks = NoteEvents(file, 2);
  ASSERT_GE(clicks.size(), 8u);
  // Clicks are on the percussion channel (0x99), with key 76 on the first beat of a bar and 77 on
  // the others. They start at tick 0, so they also fill the count-in, and each lasts until the
  // next beat.
  EXPECT_EQ(clicks[0], Event(0, 0x99, 76, 60));
  EXPECT_EQ(clicks[1], Event(256, 0x89, 76, 0));
  EXPECT_EQ(clicks[2], Event(256, 0x99, 77, 60));
  // A click is an on and an off, so entry 6 is the fourth click: the first beat of the second bar,
  // at 3 x 256.
  EXPECT_EQ(clicks[6], Event(768, 0x99, 76, 60));
  // 120 quarters a minute are 40 bars of three, so ten minutes make 400 bars, 1200 beats and 2400
  // events.
  EXPECT_EQ(clicks.size(), 120u / 3u * 10u * 3u * 2u);  // ten minutes of bars at 120
}

TEST_F(TrackMidiExport, MetronomeBeatsFollowTheMetre) {
  struct Case {
    uint16_t numerator;
    uint16_t denominator;
    uint64_t beat;
    size_t beatsPerBar;
  };
  // 6/8, 9/8 and 12/8 are beaten in dotted quarters of 3 x 128 = 384 ticks, while 3/8 is beaten in
  // single eighths. 2/2 is beaten in halves of 512.
  const Case cases[] = {{6, 8, 384, 2}, {3, 8, 128, 3}, {9, 8, 384, 3}, {2, 2, 512, 2}, {12, 8, 384, 4}};
  for (const Case& c : cases) {
    // Tracks left by the case before would be exported as channel tracks and change the chunk
    // count.
    ResetAll();
    const int32_t recorded = AddTrack();
    g_TLTracks[recorded].timeSigNumerator = c.numerator;
    g_TLTracks[recorded].timeSigDenominator = c.denominator;
    ASSERT_TRUE(Export(true, false, 1.0f)) << c.numerator << "/" << c.denominator;
    const SmfFile file = Read();
    ASSERT_EQ(file.tracks.size(), 2u);  // no channel track: only the recorded track exists
    const std::vector<Event> clicks = NoteEvents(file, 1);
    // The loop runs one beat past the bar to see the accent return, so it reads entry 2 x
    // beatsPerBar.
    ASSERT_GE(clicks.size(), 2 * c.beatsPerBar + 1);
    for (size_t b = 0; b <= c.beatsPerBar; ++b) {
      EXPECT_EQ(std::get<0>(clicks[2 * b]), b * c.beat) << c.numerator << "/" << c.denominator;
      EXPECT_EQ(std::get<2>(clicks[2 * b]), b % c.beatsPerBar == 0 ? 76 : 77);
    }
  }
}

// A selection fixed to one track exports that track only, and only its selected notes.
TEST_F(TrackMidiExport, ASelectionChoosesItsTrackAndNotes) {
  AddNote(AddTrack(u"Other"), 0.0f, 0.5f, 40.0f);
  const int32_t t = AddTrack(u"Chosen");
  for (int i = 0; i < 4; ++i) AddNote(t, i * 0.5f, i * 0.5f + 0.25f, 60.0f + i);
  // Neither the current track nor the choice of all tracks set below may win over the selection's
  // own track.
  g_TLCurrentTrack = 0;
  uint32_t indices[2] = {1, 3};
  NoteSelection selection{};
  // The selection points at this local array and the list indices in it, so the array has to live
  // until the export returns.
  selection.noteIndices = indices;
  selection.count = selection.capacity = 2;
  selection.track = static_cast<int16_t>(t);
  selection.trackFixed = 1;
  g_TLSaveTrackChoice = 2;
  ASSERT_TRUE(
      ExportTracksMidi(Wide(path_).c_str(), false, false, false, false, &selection, 0.0f, -1.0f, -1.0f));
  const SmfFile file = Read();
  ASSERT_EQ(file.tracks.size(), 2u);
  std::vector<int> keys;
  for (const Event& e : NoteEvents(file, 1)) {
    if (std::get<1>(e) == 0x90) keys.push_back(std::get<2>(e));
  }
  EXPECT_EQ(keys, (std::vector<int>{61, 63}));
}

TEST_F(TrackMidiExport, NothingIncludedWritesNothing) {
  EXPECT_FALSE(Export(false, false));
  // With the third flag set, an export that finds nothing to write counts as a success, but it
  // still creates no file.
  EXPECT_TRUE(ExportTracksMidi(Wide(path_).c_str(), false, false, true, false, nullptr, 0.0f, -1.0f, -1.0f));
  EXPECT_FALSE(std::filesystem::exists(path_));
}

// The settings given choose the tracks and the reverb, whatever the settings in force say;
// the plain export takes the settings in force.
TEST_F(TrackMidiExport, TheGivenSettingsChooseTheTracksAndTheReverb) {
  AddNote(AddTrack(), 0.0f, 0.5f, 60.0f);
  AddNote(AddTrack(), 0.0f, 0.5f, 62.0f);  // the current track
  g_TLTrackMarks[0] = 1;
  // Each channel track's first key and its reverb controller's value (-1: none).
  const auto keysAndReverb = [this] {
    std::vector<std::pair<int, int>> out;
    const SmfFile file = Read();
    for (size_t n = 1; n < file.tracks.size(); ++n) {
      // -1 stands for not found. A controller value of 0 is a real result and must stay distinct
      // from it.
      int key = -1;
      int reverb = -1;
      for (const Event& e : ChannelEvents(file, n)) {
        // Controller 91 is the reverb send in General MIDI.
        if ((std::get<1>(e) & 0xF0) == 0xB0 && std::get<2>(e) == 91) reverb = std::get<3>(e);
        if ((std::get<1>(e) & 0xF0) == 0x90 && key < 0) key = std::get<2>(e);
      }
      out.emplace_back(key, reverb);
    }
    return out;
  };
  struct Case {
    TrackMidiSettings settings;
    std::vector<std::pair<int, int>> expected;
  };
  const Case cases[] = {
      {{0, false, 40}, {{62, -1}}},            // the current track
      {{1, true, 70}, {{60, 70}}},             // the marked track
      {{2, true, 0}, {{60, 0}, {62, 0}}},      // every track; level 0 still written
      {{2, false, 70}, {{60, -1}, {62, -1}}},  // reverb off: no controller
  };
  // The settings in force hold level 99, which no case uses, so a case that read them instead of
  // its own would show 99.
  g_TLSaveTrackChoice = 1;
  g_TLReverbOn = 1;
  g_TLReverbLevel = 99;
  for (const Case& c : cases) {
    ASSERT_TRUE(ExportTracksMidiWith(c.settings, Wide(path_).c_str(), false, false, false, false, nullptr,
                                     0.0f, -1.0f, -1.0f));
    EXPECT_EQ(keysAndReverb(), c.expected) << "choice " << c.settings.saveTrackChoice;
  }
  ASSERT_TRUE(Export(false, false));
  // Choice 1 takes the marked track, key 60, and not the current one.
  EXPECT_EQ(keysAndReverb(), (std::vector<std::pair<int, int>>{{60, 99}}));
  // The fixture here puts back only the track choice, so the reverb globals changed above are
  // reset by hand.
  TLResetReverbSettingsForTests();
}

TEST_F(TrackMidiExport, AnAbortLeavesNoFileAndKeepsTheOldOne) {
  const int32_t t = AddTrack();
  for (int i = 0; i < 200; ++i) AddNote(t, i * 0.1f, i * 0.1f + 0.05f, 60.0f);
  // The key is down before the export begins and stays down for both calls, so both are aborted.
  Key_SetState(kKeyEscape, true);
  EXPECT_FALSE(Export(false, false));
  EXPECT_FALSE(std::filesystem::exists(path_));
  export_test::WriteFile("out.mid", {'o', 'l', 'd'});
  EXPECT_FALSE(Export(true, false));
  // An aborted export must not touch an existing file, and the .tmp file beside it must be gone
  // too.
  EXPECT_EQ(ReadFile(path_), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
}

TEST_F(TrackMidiExport, AFileThatCannotBeWrittenIsReported) {
  const int32_t t = AddTrack();
  AddNote(t, 0.0f, 0.5f, 60.0f);
  // A folder with something in it stands at the target path, so no file can take its place and the
  // export fails at the write, after the notes were gathered.
  std::filesystem::create_directories(path_ + "/inside");  // the target is a folder
  EXPECT_FALSE(Export(false, false));
  // Exactly one alert is expected; a second report of the same failure would break the comparison.
  EXPECT_EQ(AlertTexts(), std::vector<std::u16string>{KeyText("ER_TLmidiwrite")});
  EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
}

TEST_F(TrackMidiExport, RefusedWhileAFileIsOpened) {
  const int32_t t = AddTrack();
  AddNote(t, 0.0f, 0.5f, 60.0f);
  // The flag is only set, no recording runs. The real-time export refuses while it is on.
  g_TLInputSession.recording = 1;
  EXPECT_FALSE(Export(false, false));
  EXPECT_TRUE(Export(true, false));  // by bars without pitch bends may run beside a recording
  g_TLInputSession.recording = 0;
}

TEST(TrackMidiExportHelpers, VelocitiesFromLevels) {
  struct Case {
    bool realTime;
    double level;
    int velocity;
  };
  // In real time a tenfold level doubles the velocity: 327.67 is a hundredth of full scale and
  // gives a quarter of 127, rounded to 32. Levels above full scale stay at 127. By bars, level 0
  // still gives 32 where real time gives 6.
  const Case cases[] = {{true, 32767, 127}, {true, 1e9, 127},    {true, 10000, 89}, {true, 0, 6},
                        {false, 0, 32},     {false, 32767, 127}, {true, 327.67, 32}};
  for (const Case& c : cases) EXPECT_EQ(AmplitudeToVelocity(c.realTime, c.level), c.velocity) << c.level;
}

TEST_F(TrackMidiExport, VoiceSlotsAndStartOrder) {
  const int32_t t = AddTrack();
  AddNote(t, 0.0f, 1.0f, 60.0f);
  AddNote(t, 0.5f, 1.5f, 62.0f);
  AddNote(t, 1.00005f, 2.0f, 64.0f);  // the first voice ends within 0.0001 s: free again
  AddNote(t, 0.5f, 0.7f, 65.0f);
  // The result is the number of slots in use at most. A note takes the lowest free slot: note 3
  // starts at 0.5 s while slots 0 and 1 are held, so it gets slot 2.
  EXPECT_EQ(AssignVoiceSlots(t, nullptr), 3);
  const TLNote* notes = g_TLTracks[t].lists[0].notes;
  EXPECT_EQ(notes[0].exportScratch, 0u);
  EXPECT_EQ(notes[1].exportScratch, 1u);
  EXPECT_EQ(notes[2].exportScratch, 0u);
  EXPECT_EQ(notes[3].exportScratch, 2u);
  EXPECT_EQ(SortNotesByStart(t), (std::vector<uint32_t>{0, 3, 1, 2}));  // equal starts: the shorter first
  for (int i = 0; i < 20; ++i) AddNote(t, 3.0f, 4.0f, 40.0f + i);
  // Twenty notes sound together but there are 16 slots. The last one gets slot 0, not 3, so notes
  // beyond the sixteenth are not dealt out round again.
  EXPECT_EQ(AssignVoiceSlots(t, nullptr), 16);
  EXPECT_EQ(g_TLTracks[t].lists[0].notes[23].exportScratch, 0u);  // all 16 held: slot 0
}

TEST(TrackMidiExportHelpers, NotationTicks) {
  TLNote note{};
  auto value = [](uint8_t shift, uint8_t dots = 0, uint8_t normal = 0, uint8_t actual = 0,
                  uint8_t position = 0, uint8_t unit = 0) {
    TLNotationPart part{};
    part.valueCode = shift;
    part.dots = dots;
    part.tupletNormal = normal;
    part.tupletActual = actual;
    part.tupletPosition = position;
    part.tupletUnit = unit;
    return part;
  };
  uint32_t carry = 0;
  note.notationCount = 3;
  note.notation[0] = value(5);
  note.notation[1] = value(5, 1);
  note.notation[2] = value(5, 2);
  // A dot adds half the value and a second dot a quarter: 256, 256 + 128 and 256 + 128 + 64,
  // together 1088.
  EXPECT_EQ(SumNotationTicks(&note, false, 768, &carry), 256u + 384u + 448u);
  // A triplet of eighths sums to exactly one quarter: 85 + 85 + 86.
  note.notation[0] = value(4, 0, 2, 3, 0, 4);
  note.notation[1] = value(4, 0, 2, 3, 1, 4);
  note.notation[2] = value(4, 0, 2, 3, 2, 4);
  // A third of 256 is not whole, so two members are cut to 85 and the last makes up the total.
  // Without that each triplet would lose a tick and the stream would drift from the bar lines.
  EXPECT_EQ(SumNotationTicks(&note, false, 768, &carry), 256u);
  EXPECT_EQ(carry, 0u);
  note.notationCount = 1;
  note.notation[0] = value(4, 0, 2, 3, 2, 4);
  // The carry is 0 on entry, so no earlier members are taken off the group's 256. After two of 85,
  // this same member would count 256 - 170 = 86.
  EXPECT_EQ(SumNotationTicks(&note, false, 768, &carry), 256u);  // a last member alone: the whole group
  note.restCount = 2;
  note.rests[0] = value(5);
  note.rests[1] = value(0);
  note.rests[1].beamOrBarCount = 2;  // two whole bars
  // `true` sums the rests instead of the values. A part with code 0 and a bar count takes its
  // length from the bar given: 2 x 768 = 1536, besides the quarter's 256.
  EXPECT_EQ(SumNotationTicks(&note, true, 768, &carry), 256u + 1536u);
  note.restCount = -1;
  // The rests are still filled in, but a count of -1 makes a chord mate, which adds nothing.
  EXPECT_EQ(SumNotationTicks(&note, true, 768, &carry), 0u);
}

TEST_F(TrackMidiExport, ImportedNotesComeBackThroughOurImporter) {
  using smf_test::Events;
  Events conductor;
  conductor.Tempo(0, 500000).End();
  // The times are deltas from the event before: key 67 follows key 60 at once, and a gap of 240
  // ticks comes before key 64.
  Events a;
  a.At(0, {0xC0, 73})
      .On(0, 60, 100)
      .Off(480, 60)
      .On(0, 67, 80)
      .Off(240, 67)
      .On(240, 64, 110)
      .Off(960, 64)
      .End();
  Events b;
  b.On(480, 48, 90).Off(1920, 48).End();
  const auto source =
      export_test::WriteFile("source.mid", smf_test::File(1, 3).Track(conductor).Track(a).Track(b).Bytes());
  ASSERT_TRUE(TLOpenMidiFile(Wide(source).c_str()).imported);
  struct Note {
    float start;
    float end;
    float pitch;
    int32_t level;
  };
  // Copies the values out of the global tracks, because the second import puts its own notes
  // there. A pointer to the lists would compare the new notes with themselves.
  auto notesOf = [] {
    std::vector<std::vector<Note>> tracks;
    for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
      std::vector<Note> notes;
      const TLNoteList& list = g_TLTracks[t].lists[0];
      for (uint32_t i = 0; i < list.count; ++i) {
        const TLNote& n = list.notes[i];
        notes.push_back({n.start, n.end, n.parts[0].pitch, n.parts[0].level});
      }
      tracks.push_back(notes);
    }
    return tracks;
  };
  const auto before = notesOf();
  const std::u16string names[2] = {g_TLTracks[0].name, g_TLTracks[1].name};
  g_TLSaveTrackChoice = 2;
  ASSERT_TRUE(Export(false, false));
  ASSERT_TRUE(TLOpenMidiFile(Wide(path_).c_str()).imported);
  const auto after = notesOf();
  // The export's velocity curve (a tenfold level doubles the velocity) and the import's (a halved
  // velocity is 10 dB less) are not each other's inverse: a note comes back at the level of the
  // velocity written for it.
  const auto levelOfWrittenVelocity = [](int32_t level) {
    // The real-time velocity curve, rounded and held to 1 to 127. Level 16384, half of full scale,
    // gives 127 x 0.812, which is velocity 103.
    const double written =
        std::clamp(std::trunc(127.0 * std::pow(std::max(level, 1) / 32767.0, 0.30103) + 0.5), 1.0, 127.0);
    // The import's curve on that velocity: 127/103 is 0.302 of a doubling, so 3.02 dB below full
    // scale, or a level near 23100. A note of level 16384 therefore comes back louder.
    return 32767.0 * std::pow(10.0, -10.0 * std::log2(127.0 / written) / 20.0);
  };
  ASSERT_EQ(after.size(), before.size());
  for (size_t t = 0; t < before.size(); ++t) {
    ASSERT_EQ(after[t].size(), before[t].size()) << t;
    for (size_t i = 0; i < before[t].size(); ++i) {
      // The source has whole semitones only, so the pitch survives exactly even without bends.
      EXPECT_FLOAT_EQ(after[t][i].pitch, before[t][i].pitch);
      EXPECT_NEAR(after[t][i].start, before[t][i].start, 0.05);  // on the 50 ms grid
      EXPECT_NEAR(after[t][i].end, before[t][i].end, 0.05);
      EXPECT_NEAR(after[t][i].level, levelOfWrittenVelocity(before[t][i].level), 2.0);
    }
  }
  EXPECT_EQ(std::u16string(g_TLTracks[0].name), names[0]);  // the program names the track again
}

// mido, an independent reader, parses what we write and finds the same note events.
TEST_F(TrackMidiExport, MidoReadsTheExportedFiles) {
  const int32_t recorded = AddTrack(u"Piano");
  g_TLTracks[recorded].timeSigNumerator = 6;
  g_TLTracks[recorded].timeSigDenominator = 8;
  const int32_t t = AddTrack(u"Cello");
  // Each note lasts 0.4 s and the next starts after 0.25 s, so neighbours overlap and the run with
  // pitch bends needs more than one channel. The eighths given by Notate serve the run by bars.
  for (int i = 0; i < 12; ++i) {
    Notate(AddNote(t, i * 0.25f, i * 0.25f + 0.4f, 48.0f + i), 4);
  }
  struct Run {
    bool byBars;
    bool pitchBends;
    float countIn;
  };
  for (const Run run : {Run{false, false, 0.0f}, Run{false, true, 0.0f}, Run{true, false, 1.0f}}) {
    g_TLCurrentTrack = recorded;
    g_TLSaveTrackChoice = 2;
    ASSERT_TRUE(Export(run.byBars, run.pitchBends, run.countIn));
    const SmfFile file = Read();
    size_t ours = 0;
    for (size_t n = 0; n < file.tracks.size(); ++n) {
      // Every chunk is counted, so the metronome's clicks are included in the run by bars, as they
      // are in mido's sum.
      for (const Event& e : NoteEvents(file, n)) ours += (std::get<1>(e) & 0xF0) == 0x90 ? 1 : 0;
    }
    const std::string command =
        "/usr/bin/python3 -c \"import mido,sys; f=mido.MidiFile(sys.argv[1]); "
        "print(len(f.tracks), sum(1 for tr in f.tracks for m in tr if m.type=='note_on'))\" " +
        path_;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[128] = {};
    // The script prints a single line, which is read before pclose closes the pipe.
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = ::pclose(pipe);
    // Checked before the status, so that a missing module fails with the hint how to install it.
    ASSERT_TRUE(got) << "python3-mido is needed (scripts/setup.sh installs it)";
    ASSERT_EQ(status, 0);
    // Python's print puts a space between the two numbers and ends the line, so both belong to the
    // expected text.
    EXPECT_EQ(std::string(line), std::to_string(file.tracks.size()) + " " + std::to_string(ours) + "\n")
        << run.byBars << run.pitchBends;
  }
}

}  // namespace
