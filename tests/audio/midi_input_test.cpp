// MIDI input and MIDI recording: a MIDI source chosen for recording makes the record command
// record what is played on it, never audio; a source that cannot be connected refuses the
// command. With an ALSA sequencer, the test plays a keyboard of its own (a sequencer client with a
// readable port) into the program's MIDI input.
#include "audio/midi_input.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/audio_globals.h"
#include "audio/audio_test_support.h"
#include "audio/input_session.h"
#include "audio/midi_note_tracker.h"
#include "audio/playback.h"
#include "audio/recording.h"
#include "audio/recording_devices.h"
#include "host/audio_input.h"
#include "host/input_devices.h"
#include "host/main_loop.h"
#include "song/song_globals.h"
#include "song/track_table.h"

namespace {

using namespace audio_test;
namespace in = host::audio;

const std::string kMicrophoneTune = MELO_SOURCE_DIR "/examples/little-tune.wav";

class MidiInputTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    // A microphone is there too: a MIDI recording must not take audio from it.
    in::Input_SelectBackend(in::InputBackend::kFile,
                            {kMicrophoneTune, in::InputPacing::kAsFastAsPossible, -1});
  }
  void TearDown() override {
    TLFreeMidiInput();
    host::InputDevices_SetForTests(nullptr);
    in::Input_ResetForTests();
    AudioTest::TearDown();
  }
  // Lists the sources and chooses the MIDI source `id`; false when it is not listed.
  static bool ChooseMidiSource(const std::string& id) {
    enumerateRecordingDevices();
    const std::vector<std::string>& ids = g_TLRecordingDevices.midiIds;
    for (size_t i = 0; i < ids.size(); ++i) {
      if (ids[i] != id) continue;
      TLSelectRecordingSource(static_cast<int32_t>(i));
      return g_TLRecordingDevices.useMidi;
    }
    return false;
  }
};

TEST_F(MidiInputTest, ASourceThatCannotBeConnectedRefusesTheRecordCommand) {
  const host::InputDeviceLists lists{{{"hw:9", "Microphone"}}, {{"250:0", "Unplugged keyboard: Keys"}}};
  host::InputDevices_SetForTests(&lists);
  TLCreateMidiInput();  // with or without a sequencer: the source is not there
  ASSERT_TRUE(ChooseMidiSource("250:0"));

  EXPECT_EQ(TLToggleWaveRecording(true), 1);
  EXPECT_EQ(CountAlertsWith("ER_TLnomidiinput"), 1);
  EXPECT_EQ(AlertTexts().size(), 1u);
  EXPECT_EQ(g_TLTrackCount, 0u);
  EXPECT_EQ(g_TLRecordingMidi, 0);
  EXPECT_EQ(g_TLInputSession.recording.load(), 0) << "no audio is recorded instead";
  EXPECT_FALSE(TLIsInputBusy());

  // Choosing the audio device afterwards records audio again.
  TLSelectRecordingSource(1);
  EXPECT_FALSE(g_TLRecordingDevices.useMidi);
  EXPECT_EQ(g_TLRecordingDevices.audioIndex, 0);
}

// The test's keyboard: a sequencer client with one port the program's input connects from.
class Keyboard {
 public:
  Keyboard() {
    if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) return;
    snd_seq_set_client_name(seq_, "Test keyboard");
    port_ = snd_seq_create_simple_port(seq_, "Keys", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                       SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  }
  ~Keyboard() {
    if (seq_ != nullptr) snd_seq_close(seq_);
  }
  bool Ready() const { return seq_ != nullptr && port_ >= 0; }
  std::string Id() const { return std::to_string(snd_seq_client_id(seq_)) + ":" + std::to_string(port_); }
  // A key down (velocity > 0) or up, sent at once to the connected ports.
  void Key(int key, int velocity) {
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    snd_seq_ev_set_source(&event, port_);
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    if (velocity > 0) {
      snd_seq_ev_set_noteon(&event, 0, key, velocity);
    } else {
      snd_seq_ev_set_noteoff(&event, 0, key, 0);
    }
    snd_seq_event_output_direct(seq_, &event);
  }

 private:
  snd_seq_t* seq_ = nullptr;
  int port_ = -1;
};

bool KeyHeld(int key) {
  uint8_t keys[128];
  GetMidiInputKeys(keys);
  return keys[key] != 0;
}

uint32_t CurrentNoteCount() {
  return g_TLCurrentTrack >= 0 ? g_TLTracks[g_TLCurrentTrack].lists[0].count : 0;
}

TEST_F(MidiInputTest, NotesPlayedOnTheChosenSourceBecomeTheNotesOfANewTrack) {
  if (!std::filesystem::exists("/dev/snd/seq"))
    GTEST_SKIP() << "no ALSA sequencer device (/dev/snd/seq) on this machine: the MIDI input cannot open";
  ASSERT_EQ(TLCreateMidiInput(), 0);
  EXPECT_FALSE(TLMidiInputAddress().empty());
  Keyboard keyboard;
  ASSERT_TRUE(keyboard.Ready());
  host::InputDevices_SetForTests(nullptr);  // the sequencer's own list
  ASSERT_TRUE(ChooseMidiSource(keyboard.Id()));

  ASSERT_EQ(TLToggleWaveRecording(true), 0);
  EXPECT_EQ(g_TLRecordingMidi, 1);
  EXPECT_EQ(g_TLInputSession.recording.load(), 0) << "no audio is recorded";
  EXPECT_TRUE(TLIsInputBusy());
  ASSERT_EQ(g_TLTrackCount, 1u);

  keyboard.Key(60, 100);
  ASSERT_TRUE(host::MainLoop_PumpUntil([] { return CurrentNoteCount() == 1; }, 5000));
  EXPECT_TRUE(KeyHeld(60));
  EXPECT_TRUE(TLPlaybackNoteIndexExists());
  keyboard.Key(60, 0);
  keyboard.Key(67, 80);
  ASSERT_TRUE(host::MainLoop_PumpUntil([] { return CurrentNoteCount() == 2 && !KeyHeld(60); }, 5000));
  // Stopped while key 67 is still held: its note ends at the stop.
  ASSERT_EQ(TLToggleWaveRecording(false), 0);
  EXPECT_EQ(g_TLRecordingMidi, 0);
  EXPECT_FALSE(TLIsInputBusy());
  EXPECT_FALSE(TLPlaybackNoteIndexExists());

  const TLNoteList& notes = g_TLTracks[g_TLCurrentTrack].lists[0];
  ASSERT_EQ(notes.count, 2u);
  EXPECT_FLOAT_EQ(notes.notes[0].parts[0].pitch, 60.0f);
  EXPECT_FLOAT_EQ(notes.notes[1].parts[0].pitch, 67.0f);
  EXPECT_LE(notes.notes[0].start, notes.notes[1].start);
  EXPECT_GE(notes.notes[0].end - notes.notes[0].start, 0.149f) << "a note lasts at least 0.15 s";
  EXPECT_EQ(g_TLTracks[g_TLCurrentTrack].flags & kTLTrackFlagSequence, 0) << "a MIDI track holds no audio";
  EXPECT_TRUE(AlertTexts().empty());

  // Played after the stop: held on the input, recorded nowhere.
  keyboard.Key(72, 100);
  ASSERT_TRUE(host::MainLoop_PumpUntil([] { return KeyHeld(72); }, 5000));
  host::MainLoop_PumpPending();
  EXPECT_EQ(notes.count, 2u);
}

}  // namespace
