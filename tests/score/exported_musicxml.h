// The score tests' look at an edited score from outside: the score exported to MusicXML, checked
// against the MusicXML 2.0 DTD when the DTD and xmllint are at hand, and the notes of a part read
// back as one line each (pitch, duration, type).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "export/musicxml_export.h"
#include "score_test_base.h"

namespace score_test {

inline std::filesystem::path MusicXmlDtdPath() {
  return std::filesystem::path(MELO_SOURCE_DIR).parent_path() / "shared" / "musicxml-2.0" / "partwise.dtd";
}

// Exports the score to `path` and returns the file's text; a DTD refusal is a test failure.
inline std::string ExportValidMusicXml(const std::filesystem::path& path, const std::filesystem::path& log) {
  const std::string file = path.string();
  EXPECT_TRUE(ExportMusicXml(std::u16string(file.begin(), file.end()).c_str()));
  const std::vector<uint8_t> bytes = ReadBytes(path);
  const std::string text(bytes.begin(), bytes.end());
  if (!std::filesystem::exists(MusicXmlDtdPath()) || std::system("command -v xmllint > /dev/null 2>&1") != 0)
    return text;
  const std::string command = "xmllint --noout --nonet --dtdvalid '" + MusicXmlDtdPath().string() + "' '" +
                              file + "' > '" + log.string() + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << std::string(ReadBytes(log).begin(), ReadBytes(log).end());
  return text;
}

// The text between the first `open` and its `close` from `from` on; empty when absent.
inline std::string Between(const std::string& text, const std::string& open, const std::string& close,
                           size_t from = 0, size_t* end = nullptr) {
  const size_t a = text.find(open, from);
  if (a == std::string::npos) return "";
  const size_t b = text.find(close, a + open.size());
  if (b == std::string::npos) return "";
  if (end != nullptr) *end = b + close.size();
  return text.substr(a + open.size(), b - a - open.size());
}

// The notes of part `partId` ("P1"), one line each: step, octave, duration and type; rests as
// "rest" with their duration.
inline std::vector<std::string> PartNotes(const std::string& xml, const std::string& partId) {
  const std::string part = Between(xml, "<part id=\"" + partId + "\">", "</part>");
  std::vector<std::string> notes;
  size_t at = 0, end = 0;
  for (std::string note; !(note = Between(part, "<note", "</note>", at, &end)).empty(); at = end) {
    std::string line = note.find("<rest") != std::string::npos
                           ? "rest"
                           : Between(note, "<step>", "</step>") + Between(note, "<octave>", "</octave>");
    line += " " + Between(note, "<duration>", "</duration>") + " " + Between(note, "<type>", "</type>");
    notes.push_back(line);
  }
  return notes;
}

}  // namespace score_test
