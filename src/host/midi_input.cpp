// The MIDI input through the ALSA sequencer (midi_input.h).
#include "host/midi_input.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <atomic>
#include <thread>
#include <vector>

namespace host::midi {

// Receives notes from the ALSA sequencer on a thread of its own and passes them to a callback.
// MidiInput_Open creates the client and port, fills this record and then starts ReadEvents, which
// polls and drains the queue and hands each event to Deliver. The opening side and the reader
// share the record: the sequencer handle, callback and user pointer are set before the thread
// starts, and the atomic `stop` is the signal to end it. MidiInput_Close must join the reader
// before it closes the sequencer and frees the record.
struct MidiInput {
  snd_seq_t* seq = nullptr;
  int client = -1;
  int port = -1;
  MidiNoteCallback callback = nullptr;
  void* user = nullptr;
  std::atomic<bool> stop{false};
  std::thread reader;
};

namespace {

// How long the reader waits for an event before it looks at the stop request again.
constexpr int kPollMs = 50;

void SilentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// Events other than note-on and note-off are dropped. A note-off keeps the default velocity 0, so
// a release velocity sent by the device is not passed on.
void Deliver(MidiInput* input, const snd_seq_event_t* event) {
  MidiNoteEvent note;
  if (event->type == SND_SEQ_EVENT_NOTEON) {
    note.on = event->data.note.velocity > 0;
    note.velocity = note.on ? event->data.note.velocity : 0;
  } else if (event->type == SND_SEQ_EVENT_NOTEOFF) {
    note.on = false;
  } else {
    return;
  }
  // Masks to seven bits, which keeps the key within 0..127.
  note.key = event->data.note.note & 0x7F;
  input->callback(input->user, note);
}

void ReadEvents(MidiInput* input) {
  const int count = snd_seq_poll_descriptors_count(input->seq, POLLIN);
  std::vector<pollfd> fds(static_cast<size_t>(count > 0 ? count : 0));
  if (count > 0) snd_seq_poll_descriptors(input->seq, fds.data(), static_cast<unsigned>(count), POLLIN);
  while (!input->stop.load()) {
    // A timeout (0) and an error (-1) both go back to the test of `stop`, so an idle reader
    // notices a close within about 50 ms.
    if (poll(fds.data(), fds.size(), kPollMs) <= 0) continue;
    snd_seq_event_t* event = nullptr;
    // Non-blocking: -EAGAIN once the queue is drained.
    while (snd_seq_event_input(input->seq, &event) >= 0) {
      if (event != nullptr) Deliver(input, event);
    }
  }
}

bool ParseAddress(snd_seq_t* seq, const std::string& text, snd_seq_addr_t* address) {
  return !text.empty() && snd_seq_parse_address(seq, address, text.c_str()) >= 0;
}

}  // namespace

// The error handler is process-wide, so it is silenced only around the open, where a missing
// sequencer is an expected result; null restores ALSA's default handler.
int MidiInput_Open(const char* clientName, MidiNoteCallback callback, void* user, MidiInput** out) {
  *out = nullptr;
  snd_lib_error_set_handler(SilentAlsaErrors);
  snd_seq_t* seq = nullptr;
  const int opened = snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
  snd_lib_error_set_handler(nullptr);
  if (opened < 0) return kMidiNoSequencer;
  snd_seq_set_client_name(seq, clientName);
  // The capabilities are seen from the other clients' side: they may write to this port and
  // subscribe to send to it, which makes it an input here.
  const int port =
      snd_seq_create_simple_port(seq, "Input", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                 SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (port < 0) {
    snd_seq_close(seq);
    return kMidiFailed;
  }
  auto* input = new MidiInput;
  input->seq = seq;
  input->client = snd_seq_client_id(seq);
  input->port = port;
  input->callback = callback;
  input->user = user;
  try {
    // Started last, since the reader uses `seq` and `callback` at once. The std::thread
    // constructor throws when no thread can be started; the client is then closed and the record
    // freed, and `*out` stays null.
    input->reader = std::thread(ReadEvents, input);
  } catch (...) {
    snd_seq_close(seq);
    delete input;
    return kMidiFailed;
  }
  *out = input;
  return kMidiOk;
}

// Client 128 with port 0 gives "128:0"; a null input gives an empty string.
std::string MidiInput_Address(const MidiInput* input) {
  if (input == nullptr) return {};
  return std::to_string(input->client) + ":" + std::to_string(input->port);
}

int MidiInput_Connect(MidiInput* input, const std::string& source) {
  if (input == nullptr) return kMidiFailed;
  snd_seq_addr_t address{};
  if (!ParseAddress(input->seq, source, &address)) return kMidiNoSource;
  return snd_seq_connect_from(input->seq, input->port, address.client, address.port) < 0 ? kMidiFailed
                                                                                         : kMidiOk;
}

// The result is ignored, so removing a connection that does not exist has no effect.
void MidiInput_Disconnect(MidiInput* input, const std::string& source) {
  snd_seq_addr_t address{};
  if (input == nullptr || !ParseAddress(input->seq, source, &address)) return;
  snd_seq_disconnect_from(input->seq, input->port, address.client, address.port);
}

void MidiInput_Close(MidiInput* input) {
  if (input == nullptr) return;
  input->stop = true;
  // The reader may be inside poll or the callback; waiting here keeps `seq` and the record alive
  // until it has left.
  if (input->reader.joinable()) input->reader.join();
  snd_seq_close(input->seq);
  delete input;
}

}  // namespace host::midi
