// MIDI text meta events, time signature bytes with their clocks per click, and the opening
// events of the conductor track.
#include "export/midi_conductor.h"

#include <string>

#include "platform/messages/messages.h"
#include "platform/text/text.h"

std::vector<uint8_t> MidiText(const TCHAR* text) {
  const std::string narrow = Str_Utf16ToUtf8(text);
  return std::vector<uint8_t>(narrow.begin(), narrow.end());
}

// The denominator comes from the low three bits of `code`: 4 gives log2d 3 and d 8. So 6/8 clicks
// every 288 >> 3 = 36 clocks, a dotted quarter, 4/8 every 192 >> 3 = 24, and 3/4 every 96 >> 2 =
// 24.
uint32_t MidiClocksPerClick(int numerator, int code) {
  const int log2d = 7 - (code & 7);
  const int d = 1 << log2d;
  const uint32_t base = d <= 4 ? 96 : (numerator % 3 == 0 ? 288 : 192);
  return base >> log2d;
}

std::vector<uint8_t> MidiTimeSignatureBytes(int numerator, int code) {
  return {static_cast<uint8_t>(numerator), static_cast<uint8_t>(7 - code),
          static_cast<uint8_t>(MidiClocksPerClick(numerator, code)), 8};
}

void WriteConductorHead(SmfTrackWriter& w, bool resets, const char* noticeKey, int numerator, int code) {
  if (resets) {
    // System-on goes first because it puts the device back to its defaults, which would undo a
    // volume or balance sent earlier.
    w.SysEx(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
    w.SysEx(0, {0x7F, 0x7F, 0x04, 0x01, 0x7F, 0x7F, 0xF7});
    w.SysEx(0, {0x7F, 0x7F, 0x04, 0x02, 0x00, 0x40, 0xF7});
  }
  TCHAR notice[256];
  Msg_LookupKey(noticeKey, notice, 256);
  w.Meta(0, 0x02, MidiText(notice));
  // A MIDI file without a time signature is read as 4/4, so that metre needs no event.
  if (numerator != 4 || code != 5) w.Meta(0, 0x58, MidiTimeSignatureBytes(numerator, code));
}
