// The recording sources from ALSA (input_devices.h): capture-capable PCM hints and readable
// sequencer ports.
#include "host/input_devices.h"

#include <alsa/asoundlib.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace host {
namespace {

// Builds the lists of recording sources by walking ALSA's PCM hints and then the sequencer's
// clients and their ports. A value held here replaces the whole enumeration, so ALSA is not
// touched while it is set. Each walk gives an empty list when its ALSA interface cannot be opened,
// so one can fail without the other.
std::optional<InputDeviceLists> g_fixedLists;

void SilentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// A hint's value (freed here); empty when the hint has none.
std::string HintValue(const void* hint, const char* field) {
  // ALSA allocates this string with malloc, hence the copy and the plain free.
  char* value = snd_device_name_get_hint(hint, field);
  if (value == nullptr) return {};
  std::string text(value);
  std::free(value);
  return text;
}

std::vector<InputDevice> CapturePcms() {
  std::vector<InputDevice> devices;
  void** hints = nullptr;
  if (snd_device_name_hint(-1, "pcm", &hints) < 0 || hints == nullptr) return devices;
  for (void** hint = hints; *hint != nullptr; ++hint) {
    const std::string id = HintValue(*hint, "NAME");
    const std::string direction = HintValue(*hint, "IOID");  // empty: both directions
    if (id.empty() || id == "null" || direction == "Output") continue;
    std::string name = HintValue(*hint, "DESC");
    // Without a line break find gives npos and substr keeps the whole text; "Card A\nDirect"
    // becomes "Card A".
    name = name.substr(0, name.find('\n'));
    devices.push_back({id, name.empty() ? id : name});
  }
  snd_device_name_free_hint(hints);
  return devices;
}

std::vector<InputDevice> ReadableSequencerPorts() {
  std::vector<InputDevice> ports;
  snd_seq_t* seq = nullptr;
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) return ports;
  snd_seq_client_info_t* client = nullptr;
  snd_seq_port_info_t* port = nullptr;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  // The query looks for the next higher client number, so -1 makes client 0 the first candidate.
  snd_seq_client_info_set_client(client, -1);
  constexpr unsigned kReadable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
  while (snd_seq_query_next_client(seq, client) >= 0) {
    const int clientId = snd_seq_client_info_get_client(client);
    if (clientId == SND_SEQ_CLIENT_SYSTEM) continue;
    snd_seq_port_info_set_client(port, clientId);
    // Reset for each client; otherwise the search would start after the previous client's last
    // port.
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq, port) >= 0) {
      // Both bits must be set: a port that is readable but does not allow subscription is left
      // out.
      if ((snd_seq_port_info_get_capability(port) & kReadable) != kReadable) continue;
      const std::string id =
          std::to_string(clientId) + ":" + std::to_string(snd_seq_port_info_get_port(port));
      ports.push_back(
          {id, std::string(snd_seq_client_info_get_name(client)) + ": " + snd_seq_port_info_get_name(port)});
    }
  }
  snd_seq_close(seq);
  return ports;
}

}  // namespace

InputDeviceLists InputDevices_List() {
  if (g_fixedLists) return *g_fixedLists;
  snd_lib_error_set_handler(SilentAlsaErrors);
  InputDeviceLists lists{CapturePcms(), ReadableSequencerPorts()};
  // Null puts ALSA's default error handler back. The handler is process-wide, so the silence lasts
  // only for the two walks.
  snd_lib_error_set_handler(nullptr);
  return lists;
}

void InputDevices_SetForTests(const InputDeviceLists* lists) {
  g_fixedLists.reset();
  if (lists != nullptr) g_fixedLists = *lists;
}

}  // namespace host
