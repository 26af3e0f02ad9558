// The development set's notation reader, its played timing, its FluidSynth events and its
// Standard MIDI File writer (devset.h describes the notation).
#include "devset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "audio/smf_writer.h"

namespace melo_bench {

namespace {

// Lengths stay whole ticks so that bar sums compare exactly. 960 divides by 3, 5 and 64, so a
// triplet quarter of 2/3 is 640 ticks; a seventh of a quarter has no whole tick count and is
// refused.
constexpr int kTicksPerQuarter = 960;

// A note of a part before ties are joined, in ticks.
struct TickNote {
  // Counted from the start of the part, pickup included.
  long onset = 0;
  long length = 0;
  int key = 60;
};

// Reads a length in quarters, as a fraction ("1/3" gives 320 ticks) or a decimal ("0.75" gives
// 720). The result may already be overwritten when this returns false, so callers must not use it
// then.
bool ParseLength(const std::string& text, long* ticks) {
  char* end = nullptr;
  const size_t slash = text.find('/');
  if (slash != std::string::npos) {
    const long numerator = std::strtol(text.c_str(), &end, 10);
    // The numerator must run right up to the slash. "/3" gets past this test as 0 and is refused
    // by the last line.
    if (end != text.c_str() + slash) return false;
    const long denominator = std::strtol(text.c_str() + slash + 1, &end, 10);
    // The order matters: a missing or zero denominator is refused before it reaches the remainder.
    // "1/7" fails there, since 960 % 7 is 1.
    if (*end != '\0' || denominator <= 0 || (numerator * kTicksPerQuarter) % denominator != 0) return false;
    *ticks = numerator * kTicksPerQuarter / denominator;
  } else {
    const double quarters = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0') return false;
    const double exact = quarters * kTicksPerQuarter;
    // Allows for floating-point error but not for rounded thirds: "0.333" is 319.68 ticks and
    // fails, so thirds have to be written as fractions.
    if (std::fabs(exact - std::round(exact)) > 1e-6) return false;
    *ticks = std::lround(exact);
  }
  return *ticks > 0;
}

// "C4", "F#3", "Bb5", "Cbb2", "k36" to a MIDI key; -1 when it is none.
int ParsePitch(const std::string& text) {
  // A raw key number. The lower-case k cannot clash with the note letters, which are capitals.
  if (text.size() >= 2 && text[0] == 'k') {
    char* end = nullptr;
    const long key = std::strtol(text.c_str() + 1, &end, 10);
    return *end == '\0' && key >= 0 && key <= 127 ? static_cast<int>(key) : -1;
  }
  // Semitones above C, indexed by letter from A. A and B are 9 and 11 because the octave number
  // changes at C, not at A.
  static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (text.empty() || text[0] < 'A' || text[0] > 'G') return -1;
  int key = kSteps[text[0] - 'A'];
  size_t at = 1;
  // Takes two accidentals at most; a third stays in the text and makes the octave unreadable.
  // "Bb5" is 11 - 1 + 72 = 82.
  while (at < text.size() && at < 3 && (text[at] == '#' || text[at] == 'b'))
    key += text[at++] == '#' ? 1 : -1;
  char* end = nullptr;
  const long octave = std::strtol(text.c_str() + at, &end, 10);
  if (end == text.c_str() + at || *end != '\0' || octave < -1 || octave > 9) return -1;
  // Octave -1 starts at key 0, so C4 is 60. The range test is still needed afterwards: "A9" would
  // be 129 and "Cb-1" would be -1.
  key += 12 * (static_cast<int>(octave) + 1);
  return key >= 0 && key <= 127 ? key : -1;
}

// A separator at the end adds no empty piece, but a doubled one inside does: "C4++E4" yields an
// empty name, which ParsePitch refuses.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::string piece;
  std::istringstream in(text);
  while (std::getline(in, piece, separator)) pieces.push_back(piece);
  return pieces;
}

// The state of the part being read.
struct PartReader {
  // Where the next token starts, in ticks from the start of the part.
  long cursor = 0;
  // The length a token without ":" takes. It carries over bar lines and starts as a quarter in
  // each part.
  long lastLength = kTicksPerQuarter;
  long barStart = 0;
  int bars = 0;  // bar lines passed
  // Appended to and never reordered, so the indices held in tiedOn stay valid while the vector
  // grows.
  std::vector<TickNote> notes;
  std::map<int, size_t> tiedOn;  // key to the index of its note the previous token tied on
};

// Reads a piece line by line: header lines up to the first "part", then tokens that add to the
// newest part. Line must get the lines in order and Finish must follow the last one. Metre and
// pickup are therefore settled before any bar is measured; a header keyword after a part line is
// taken as a token and refused as a bad pitch. The piece and the error string are borrowed and
// must outlive the reader.
class PieceReader {
 public:
  PieceReader(DevPiece* piece, std::string* error) : piece_(piece), error_(error) {}

  bool Line(const std::string& raw, int lineNumber) {
    line_ = lineNumber;
    // A comment's `#` opens a word; inside one it is a sharp.
    size_t comment = raw.find('#');
    while (comment != std::string::npos && comment > 0 && raw[comment - 1] != ' ' && raw[comment - 1] != '\t')
      comment = raw.find('#', comment + 1);
    const std::string text = raw.substr(0, comment);
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    if (words.empty()) return true;
    // Tested before the header branch, because this word is what ends the header.
    if (words[0] == "part") return Part(words);
    if (piece_->parts.empty()) return Header(words, text);
    for (const std::string& word : words) {
      if (!Token(word)) return false;
    }
    return true;
  }

  bool Finish() {
    if (piece_->parts.empty()) return Fail("no part");
    // A part is closed by the next part line, so the last one has to be closed here.
    if (!EndPart()) return false;
    if (piece_->texture.empty()) {
      piece_->texture = piece_->kind == DevKind::kMelody  ? "melody"
                        : piece_->kind == DevKind::kPiano ? "piano"
                                                          : "ensemble";
    }
    // Notes were added part by part. The stable sort merges them by onset and keeps part order,
    // and token order within a part, among notes that start together.
    std::stable_sort(
        piece_->notes.begin(), piece_->notes.end(),
        [](const WrittenNote& a, const WrittenNote& b) { return a.onsetQuarters < b.onsetQuarters; });
    return true;
  }

 private:
  // Returns false in every case, so callers can report and leave in one statement.
  bool Fail(const std::string& what) {
    *error_ = piece_->name + ":" + std::to_string(line_) + ": " + what;
    return false;
  }

  bool Header(const std::vector<std::string>& words, const std::string& text) {
    if (words.size() < 2) return Fail("'" + words[0] + "' needs a value");
    const std::string& key = words[0];
    const std::string& value = words[1];
    char* end = nullptr;
    if (key == "title") {
      const size_t at = text.find(value);
      piece_->title = text.substr(at, text.find_last_not_of(" \t\r") + 1 - at);
    } else if (key == "kind") {
      if (value == "melody") {
        piece_->kind = DevKind::kMelody;
      } else if (value == "piano") {
        piece_->kind = DevKind::kPiano;
      } else if (value == "ensemble") {
        piece_->kind = DevKind::kEnsemble;
      } else {
        return Fail("unknown kind '" + value + "'");
      }
    } else if (key == "oneline") {
      if (value != "yes" && value != "no") return Fail("oneline is yes or no");
      piece_->oneLine = value == "yes";
    } else if (key == "tempo") {
      piece_->tempoQpm = std::strtod(value.c_str(), &end);
      if (*end != '\0' || piece_->tempoQpm < 20.0 || piece_->tempoQpm > 400.0) return Fail("bad tempo");
    } else if (key == "metre") {
      const std::vector<std::string> parts = Split(value, '/');
      if (parts.size() != 2) return Fail("metre is N/D");
      piece_->metreBeats = std::atoi(parts[0].c_str());
      piece_->metreUnit = std::atoi(parts[1].c_str());
      // Text that is not a number reads as 0 and fails here. Units of 2, 4 and 8 keep BarTicks a
      // whole number and give the MIDI writer an exact power of two.
      if (piece_->metreBeats < 1 || piece_->metreBeats > 16 ||
          (piece_->metreUnit != 2 && piece_->metreUnit != 4 && piece_->metreUnit != 8))
        return Fail("bad metre");
    } else if (key == "pickup") {
      long ticks = 0;
      // ParseLength refuses zero, which leaves pickupTicks_ == 0 free to mean that there is no
      // pickup.
      if (!ParseLength(value, &ticks)) return Fail("bad pickup");
      pickupTicks_ = ticks;
      piece_->pickupQuarters = static_cast<double>(ticks) / kTicksPerQuarter;
    } else if (key == "texture") {
      piece_->texture = value;
    } else if (key == "key") {
      // "key -3 minor" gives keyFifths -3 and minor true. The word count is tested before the
      // third word is read.
      piece_->keyFifths = static_cast<int>(std::strtol(value.c_str(), &end, 10));
      if (*end != '\0' || piece_->keyFifths < -7 || piece_->keyFifths > 7 || words.size() != 3 ||
          (words[2] != "major" && words[2] != "minor"))
        return Fail("key is F major|minor");
      piece_->minor = words[2] == "minor";
    } else {
      return Fail("unknown keyword '" + key + "'");
    }
    return true;
  }

  bool Part(const std::vector<std::string>& words) {
    // Must run before the new part is appended, since EndPart works on the last part in the list.
    if (!piece_->parts.empty() && !EndPart()) return false;
    if (words.size() < 4 || words[2] != "program") return Fail("part NAME program P ...");
    DevPart part;
    part.name = words[1];
    part.program = std::atoi(words[3].c_str());
    // Channel and staff default to the part's position: the first part gets channel 0 and staff 1.
    part.channel = static_cast<int>(piece_->parts.size());
    part.staff = part.channel + 1;
    for (size_t i = 4; i + 1 < words.size(); i += 2) {
      if (words[i] == "channel") {
        part.channel = std::atoi(words[i + 1].c_str());
      } else if (words[i] == "velocity") {
        part.velocity = std::atoi(words[i + 1].c_str());
      } else if (words[i] == "legato") {
        part.legato = std::atof(words[i + 1].c_str());
      } else if (words[i] == "staff") {
        part.staff = std::atoi(words[i + 1].c_str());
      } else {
        return Fail("unknown part setting '" + words[i] + "'");
      }
    }
    // Four fixed words plus pairs make an even count. The loop above stops short of a lone last
    // word, so it is caught here.
    if (words.size() % 2 != 0) return Fail("part setting without a value");
    // Legato is the share of the written length that sounds; with 1.0 as its limit a note does not
    // outlast its written end.
    if (part.program < 0 || part.program > 127 || part.channel < 0 || part.channel > 15 ||
        part.velocity < 1 || part.velocity > 127 || part.legato <= 0.05 || part.legato > 1.0 ||
        part.staff < 1 || part.staff > 16)
      return Fail("part setting out of range");
    // Channel 9, counted from 0, is General MIDI's percussion channel.
    part.drums = part.channel == 9;
    piece_->parts.push_back(part);
    // The cursor returns to 0, so every part starts at the beginning of the piece and the parts
    // sound together.
    reader_ = PartReader();
    return true;
  }

  long BarTicks() const {
    // Multiplies before dividing to stay exact: 6/8 is 6 * 4 * 960 / 8 = 2880 ticks, three
    // quarters.
    return static_cast<long>(piece_->metreBeats) * 4 * kTicksPerQuarter / piece_->metreUnit;
  }

  bool Token(const std::string& token) {
    if (token == "|") {
      // With a pickup, the first bar must hold exactly the pickup's length; later bars must be
      // full. A bar line before any note or rest fails, as its bar holds 0.
      const long expected = reader_.bars == 0 && pickupTicks_ > 0 ? pickupTicks_ : BarTicks();
      if (reader_.cursor - reader_.barStart != expected) {
        char what[160];
        std::snprintf(what, sizeof what, "bar %d of part %s holds %g quarters, not %g", reader_.bars + 1,
                      piece_->parts.back().name.c_str(),
                      static_cast<double>(reader_.cursor - reader_.barStart) / kTicksPerQuarter,
                      static_cast<double>(expected) / kTicksPerQuarter);
        return Fail(what);
      }
      reader_.barStart = reader_.cursor;
      ++reader_.bars;
      return true;
    }
    std::string body = token;
    // The tie mark comes after the length, as in "C4:2~", and must go before the length is parsed.
    const bool tie = !body.empty() && body.back() == '~';
    if (tie) body.pop_back();
    const size_t colon = body.find(':');
    long length = reader_.lastLength;
    if (colon != std::string::npos && !ParseLength(body.substr(colon + 1), &length))
      return Fail("bad length in '" + token + "'");
    reader_.lastLength = length;
    const std::string pitches = body.substr(0, colon);
    // New ties are collected apart from the old ones, so that whatever remains in reader_.tiedOn
    // after the loop is a tie this token did not continue.
    std::map<int, size_t> tiedOn;
    if (pitches == "r") {
      if (tie) return Fail("a rest cannot be tied");
    } else {
      for (const std::string& name : Split(pitches, '+')) {
        const int key = ParsePitch(name);
        if (key < 0) return Fail("bad pitch '" + name + "' in '" + token + "'");
        const auto from = reader_.tiedOn.find(key);
        size_t index = reader_.notes.size();
        if (from != reader_.tiedOn.end()) {
          // A tied key lengthens its first note instead of adding another: "C4:1~ C4:1/2" leaves
          // one note of 960 + 480 = 1440 ticks. Keeping the first note's index lets a tie run
          // through further tokens.
          index = from->second;
          reader_.notes[index].length += length;
          reader_.tiedOn.erase(from);
        } else {
          reader_.notes.push_back({reader_.cursor, length, key});
        }
        if (tie) tiedOn[key] = index;
      }
    }
    // Ties must be taken up by the very next note or rest token; bar lines return earlier and may
    // stand between. "C4+E4~ C4" fails for key 64.
    if (!reader_.tiedOn.empty())
      return Fail("a tie from key " + std::to_string(reader_.tiedOn.begin()->first) + " to nothing at '" +
                  token + "'");
    reader_.tiedOn = tiedOn;
    reader_.cursor += length;
    return true;
  }

  bool EndPart() {
    if (!reader_.tiedOn.empty()) return Fail("the last note of a part is tied on");
    const int index = static_cast<int>(piece_->parts.size()) - 1;
    DevPart& part = piece_->parts.back();
    int high = 0;
    for (const TickNote& note : reader_.notes) {
      const double onset = static_cast<double>(note.onset) / kTicksPerQuarter;
      // Bars are counted from the end of the pickup. With a pickup of 960 ticks in 4/4, onsets 960
      // and 4800 are downbeats; notes inside the pickup give a negative remainder or are ruled out
      // by the onset test below.
      const long barTick = (note.onset - (pickupTicks_ > 0 ? pickupTicks_ : 0)) % BarTicks();
      const int accent = note.onset >= pickupTicks_ && barTick == 0 ? 10 : 0;
      piece_->notes.push_back({onset, static_cast<double>(note.length) / kTicksPerQuarter, note.key, index,
                               std::min(127, part.velocity + accent)});
      if (note.key >= 60) ++high;
    }
    if (reader_.notes.empty()) return Fail("part " + part.name + " has no notes");
    // G when at least half the notes are at middle C or above: 2 of 4 is enough. Tied notes count
    // once.
    part.clefSign = 2 * high >= static_cast<int>(reader_.notes.size()) ? "G" : "F";
    return true;
  }

  DevPiece* piece_;
  std::string* error_;
  int line_ = 0;
  long pickupTicks_ = 0;
  PartReader reader_;
};

}  // namespace

// On failure the piece is left partly filled and the error names the piece and the line, counted
// from 1.
bool ParseDevPiece(const std::string& text, const std::string& name, DevPiece* piece, std::string* error) {
  *piece = DevPiece();
  piece->name = name;
  piece->title = name;
  PieceReader reader(piece, error);
  std::istringstream in(text);
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    if (!reader.Line(line, ++lineNumber)) return false;
  }
  return reader.Finish();
}

bool LoadDevSet(const std::filesystem::path& folder, std::vector<DevPiece>* pieces, std::string* error) {
  std::vector<std::filesystem::path> files;
  std::error_code failure;
  for (const auto& entry : std::filesystem::directory_iterator(folder, failure)) {
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  }
  // A folder that cannot be opened makes the loop run zero times, so the error is looked at after
  // it.
  if (failure) {
    *error = folder.string() + ": " + failure.message();
    return false;
  }
  // Directory order is unspecified; sorting gives the pieces the same order on each run.
  std::sort(files.begin(), files.end());
  pieces->clear();
  for (const std::filesystem::path& file : files) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    DevPiece piece;
    if (!in || !ParseDevPiece(text.str(), file.stem().string(), &piece, error)) {
      // ParseDevPiece is not called when the file did not open, so the message has to be set here.
      if (!in) *error = file.string() + ": cannot be read";
      return false;
    }
    pieces->push_back(std::move(piece));
  }
  return true;
}

double QuarterSeconds(const DevPiece& piece) { return 60.0 / piece.tempoQpm; }

double PlayedOnsetSeconds(const DevPiece& piece, const WrittenNote& note) {
  return kDevLeadSeconds + note.onsetQuarters * QuarterSeconds(piece);
}

double PlayedOffsetSeconds(const DevPiece& piece, const WrittenNote& note) {
  // Ties are already joined, so legato shortens the whole tied note once. A quarter at 120 with
  // legato 0.9 sounds for 0.45 s.
  const double legato = piece.parts[static_cast<size_t>(note.part)].legato;
  return PlayedOnsetSeconds(piece, note) + note.durationQuarters * QuarterSeconds(piece) * legato;
}

std::vector<melo_test::FluidEvent> DevPieceEvents(const DevPiece& piece) {
  std::vector<melo_test::FluidEvent> events;
  for (const WrittenNote& note : piece.notes) {
    const int channel = piece.parts[static_cast<size_t>(note.part)].channel;
    melo_test::AddFluidNote(&events, channel, note.key, PlayedOnsetSeconds(piece, note),
                            PlayedOffsetSeconds(piece, note), note.velocity);
  }
  return events;
}

std::vector<std::pair<int, int>> DevPiecePrograms(const DevPiece& piece) {
  std::vector<std::pair<int, int>> programs;
  for (const DevPart& part : piece.parts) programs.emplace_back(part.channel, part.program);
  return programs;
}

double DevPieceSeconds(const DevPiece& piece) {
  double end = 0.0;
  // The notes are sorted by onset, not by end, so a long early note may finish last and all of
  // them are checked.
  for (const WrittenNote& note : piece.notes) end = std::max(end, PlayedOffsetSeconds(piece, note));
  return end + 2.0;
}

bool WriteDevPieceMidi(const DevPiece& piece, const std::filesystem::path& path) {
  constexpr uint16_t kDivision = 480;
  auto tick = [&](double seconds) {
    // Seconds go back to quarters and then to the file's 480 ticks, rounded: 1.5 quarters is tick
    // 720.
    return static_cast<uint64_t>(std::llround(seconds / QuarterSeconds(piece) * kDivision));
  };
  // Track 0 carries tempo and metre; part p goes to track p + 1.
  std::vector<SmfTrackWriter> tracks(1 + piece.parts.size());
  // Written as three bytes, highest first: 90 quarters a minute is 666,667. The slowest tempo the
  // parser takes, 20, gives 3,000,000, which still fits 24 bits.
  const auto microseconds = static_cast<uint32_t>(std::lround(QuarterSeconds(piece) * 1e6));
  tracks[0].Meta(0, 0x51,
                 {static_cast<uint8_t>(microseconds >> 16), static_cast<uint8_t>(microseconds >> 8),
                  static_cast<uint8_t>(microseconds)});
  int unitPower = 0;
  while ((1 << unitPower) < piece.metreUnit) ++unitPower;
  tracks[0].Meta(0, 0x58, {static_cast<uint8_t>(piece.metreBeats), static_cast<uint8_t>(unitPower), 24, 8});
  tracks[0].End(0);
  for (size_t p = 0; p < piece.parts.size(); ++p) {
    const DevPart& part = piece.parts[p];
    SmfTrackWriter& track = tracks[p + 1];
    track.Meta(0, 0x03, std::vector<uint8_t>(part.name.begin(), part.name.end()));
    const auto channel = static_cast<uint8_t>(part.channel);
    track.Channel(0, static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(part.program));
    // Offs before ons at one tick, so a repeated note is struck again.
    std::vector<std::pair<uint64_t, melo_test::FluidEvent>> events;
    for (const WrittenNote& note : piece.notes) {
      if (note.part != static_cast<int>(p)) continue;
      // The lead-in is taken off again, so that written onset 0 lands on tick 0.
      const double on = PlayedOnsetSeconds(piece, note) - kDevLeadSeconds;
      const double off = PlayedOffsetSeconds(piece, note) - kDevLeadSeconds;
      events.push_back({tick(on), {on, part.channel, note.key, note.velocity}});
      // Velocity 0 marks the off, for both the sort and the status byte below. Parsed notes have
      // at least 1, so an on cannot be mistaken for it.
      events.push_back({tick(off), {off, part.channel, note.key, 0}});
    }
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : a.second.velocity < b.second.velocity;
    });
    uint64_t last = 0;
    for (const auto& [at, event] : events) {
      track.Channel(at, static_cast<uint8_t>((event.velocity > 0 ? 0x90 : 0x80) | channel),
                    static_cast<uint8_t>(event.key),
                    static_cast<uint8_t>(event.velocity > 0 ? event.velocity : 64));
      last = at;
    }
    // The track ends at its last event, or at tick 0 if it has none.
    track.End(last);
  }
  const std::vector<uint8_t> bytes = SmfBuildFile(1, kDivision, tracks);
  return SmfWriteFileBytes(path.u16string().c_str(), bytes) == SmfWriteStatus::kOk;
}

}  // namespace melo_bench
