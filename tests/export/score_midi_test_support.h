// Shared by the score MIDI tests and the fixture writer: score words for objects the score
// fixture has no word for (texts of any style, chords with articulations, symbols), and the
// notes of an exported file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/smf_reader.h"

namespace score_midi_test {

inline std::string RawWord(const std::vector<uint8_t>& bytes) {
  std::string word = "raw:";
  char hex[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
    word += (i > 0 ? "," : "") + std::string(hex);
  }
  return word;
}

// A text object of `style` (version 3 and later) with its header bytes before the text.
inline std::string TextWord(int style, const std::u16string& text, std::vector<uint8_t> header = {0, 0}) {
  std::vector<uint8_t> body = std::move(header);
  for (char16_t unit : text) {
    body.push_back(static_cast<uint8_t>(unit));
    body.push_back(static_cast<uint8_t>(unit >> 8));
  }
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(7 | style << 3), static_cast<uint8_t>(body.size()),
                                static_cast<uint8_t>(body.size() >> 8)};
  bytes.insert(bytes.end(), body.begin(), body.end());
  return RawWord(bytes);
}
inline std::string Ending(const std::u16string& text, int span) {
  return TextWord(12, text, {0, 0, static_cast<uint8_t>(span)});
}
inline std::string Segno(const std::u16string& text = u"") { return TextWord(10, text); }
inline std::string Coda(const std::u16string& text) { return TextWord(9, text); }
inline std::string Expression(const std::u16string& text) { return TextWord(21, text); }
inline std::string Tempo(const std::u16string& text) { return TextWord(23, text); }

struct ChordSpec {
  int shift = 5;  // 5 a quarter
  int dots = 0;
  std::vector<int> heads = {12};
  int articulation = 0;  // byte 2 bits 5-7
  int flags = 0;         // byte 3
  int voice = 0;
  bool grace = false;
  bool simultaneous = false;
};
inline std::string ChordWord(const ChordSpec& c) {
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(4 | c.heads.size() << 3),
                                static_cast<uint8_t>((c.simultaneous ? 1 : 0) | c.shift << 2 | c.dots << 6),
                                static_cast<uint8_t>(c.articulation << 5), static_cast<uint8_t>(c.flags),
                                static_cast<uint8_t>(c.voice << 3 | (c.grace ? 4 : 0))};
  for (int h : c.heads) bytes.push_back(static_cast<uint8_t>(h));
  return RawWord(bytes);
}
// A symbol: 0 tuplet (count, unit byte), 1 slur, 2 tie; span in 128ths of a whole note.
inline std::string SymbolWord(int sub, int span, int voice = 0, int byte3 = 0, int byte4 = 0) {
  return RawWord({static_cast<uint8_t>(6 | sub << 3), static_cast<uint8_t>(span),
                  static_cast<uint8_t>(((span >> 8) & 0x3F) | voice << 6), static_cast<uint8_t>(byte3),
                  static_cast<uint8_t>(byte4)});
}

struct Note {
  uint64_t on, off;
  int key, velocity, channel;
};
// The notes of chunk `n` in note-on order.
inline std::vector<Note> NotesOf(const SmfFile& file, size_t n) {
  std::vector<Note> notes;
  for (const SmfEvent& e : file.tracks.at(n).events) {
    const int kind = e.status & 0xF0;
    if (kind == 0x90 && e.data2 > 0) {
      notes.push_back({e.tick, e.tick, e.data1, e.data2, (e.status & 15) + 1});
    } else if (kind == 0x80 || (kind == 0x90 && e.data2 == 0)) {
      for (Note& note : notes) {
        if (note.key == e.data1 && note.off == note.on && note.channel == (e.status & 15) + 1) {
          note.off = e.tick;
          break;
        }
      }
    }
  }
  return notes;
}
inline std::vector<int> KeysOf(const std::vector<Note>& notes) {
  std::vector<int> keys;
  for (const Note& n : notes) keys.push_back(n.key);
  return keys;
}

}  // namespace score_midi_test
