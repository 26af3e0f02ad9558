// What the score's and the tracks' MIDI files share: text in a meta event, and the opening events
// of the conductor track.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/smf_writer.h"
#include "platform/text/tchar.h"

// The bytes of a text meta event: the text (up to its terminator) in the system encoding, UTF-8;
// no bytes when it cannot be converted.
std::vector<uint8_t> MidiText(const TCHAR* text);

// MIDI clocks per metronome click of the time-signature meta event: with d the denominator,
// (d <= 4 ? 96 : numerator divisible by 3 ? 288 : 192) >> log2 d.
uint32_t MidiClocksPerClick(int numerator, int code);

// The bytes of a time-signature meta event: `numerator`, the denominator's code (5 a quarter, 4 an
// eighth: 7 - log2 of the denominator) as log2 of the denominator, the clocks per click
// (`MidiClocksPerClick`) and 8 thirty-seconds per quarter note.
std::vector<uint8_t> MidiTimeSignatureBytes(int numerator, int code);

// Writes the conductor track's first events, all at tick 0: with `resets`, the General MIDI
// system-on, master volume (full) and master balance (centre) messages; the text of message
// `noticeKey` as the copyright notice; and, unless the metre is 4/4 (code 5), its time signature.
void WriteConductorHead(SmfTrackWriter& w, bool resets, const char* noticeKey, int numerator, int code);
