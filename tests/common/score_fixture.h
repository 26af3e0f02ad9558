// A score builder for tests: staff streams, the page table and page layouts from a readable
// description, put into the score document. Usable by every test executable that links the
// score subsystem (score, creation, rendering, export).
//
// A staff's objects are written as words separated by blanks:
//   |  ||  |]  |:  :|  :|:  coda     bar lines: single, double, final, start, end, both repeats,
//                                    coda gap
//   /   system end (0x80)      //   page mark (0x88); the staff end 0x90 is added at the end
//   clef:treble  clef:bass  clef:alto  clef:tenor  clef:perc  clef:tab6  (clef:treble8 = an octave
//                lower)
//   key:+2  key:-3  key:0h (hidden)    time:3/4  time:4/4c (common-time symbol)  time:3/4i (invisible)
//   time:2/4x (ignored)
//   q:16,20   chord: a value letter (b breve, w whole, h half, q quarter, e eighth, s 16th, t 32nd,
//             x 64th, y 128th), dots as '.', then head positions (pos or pos/acc); "q:" = no head;
//             suffixes after a second ':' : v2 (voice), d (stem down), g (grace), &(simultaneous),
//             b (beamed), n (beamed, starts a group), a5 (articulation code: 1 fermata, 5 staccato)
//   r:q  r:h.  rest;  R:4  bar rest of 4 bars
//   text:Hello  staff text (offset 0,0);  lyric:la   page:Title@300,200 (title at x,y)
//   expr:ff  expression text (placement bytes 0x85, 0x03: x −25, y 15)
//   cresc:10,0,30,5,1  hairpin start offset, start y, length, end y, opening
//   tuplet  slur  tie  pedal  trill  placeholder     symbols with their created bytes
//   raw:12,34,ab  raw bytes (hexadecimal)
// Texts take '_' for a blank.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "score/files/score_closing.h"
#include "score/files/score_file.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"

namespace score_test {

// The packed objects of one staff description (without the final 0x90 when `end` is false).
inline std::vector<uint8_t> StreamOf(const std::string& description, int version, bool end = true) {
  std::vector<uint8_t> out;
  auto push = [&](std::initializer_list<int> bytes) {
    for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
  };
  auto text = [&](int subKind, std::vector<uint8_t> fields, const std::string& words) {
    ScoreObjectFields f;
    f.kind = ScoreObjectKind::kText;
    f.code = static_cast<uint8_t>(subKind);
    f.body = std::move(fields);
    for (char c : words) {
      const char unit = c == '_' ? ' ' : c;
      f.body.push_back(static_cast<uint8_t>(unit));
      if (version >= 3) f.body.push_back(0);
    }
    const std::vector<uint8_t> bytes = EncodeScoreObject(f, version);
    out.insert(out.end(), bytes.begin(), bytes.end());
  };
  auto durationCode = [](char letter) {
    const std::string letters = "yxtseqhwb";
    const size_t at = letters.find(letter);
    if (at == std::string::npos) throw std::invalid_argument("unknown value letter");
    return static_cast<int>(at);
  };
  std::istringstream words(description);
  std::string w;
  while (words >> w) {
    const size_t colon = w.find(':');
    const std::string head = colon == std::string::npos ? w : w.substr(0, colon);
    const std::string arg = colon == std::string::npos ? "" : w.substr(colon + 1);
    if (w == "|") {
      push({0x00});
    } else if (w == "||") {
      push({0x30});
    } else if (w == "|]") {
      push({0x38});
    } else if (w == "|:") {
      push({0x10});
    } else if (w == ":|") {
      push({0x18});
    } else if (w == ":|:") {
      push({0x20});
    } else if (w == "coda") {
      push({0x48});
    } else if (w == "/") {
      push({0x80});
    } else if (w == "//") {
      push({0x88});
    } else if (head == "clef") {
      const std::string name = arg.substr(0, arg.find_first_of("8"));
      const int octave = arg.back() == '8' ? 1 : 0;
      int first = 0x09;
      if (name == "bass") first = 0x39;
      if (name == "alto") first = 0x21;
      if (name == "tenor") first = 0x29;
      if (name == "perc") first = 0x51;
      if (name == "tab6") first = 0x49;
      push({first, octave});
    } else if (head == "key") {
      const int count = std::abs(std::stoi(arg.substr(0, arg.find('h'))));
      const bool sharps = arg[0] == '+';
      const bool hidden = arg.back() == 'h';
      push({0x02 | (sharps ? 8 : 0) | count << 4 | (hidden ? 0x80 : 0)});
    } else if (head == "time") {
      const int numerator = std::stoi(arg);
      const int denominator = std::stoi(arg.substr(arg.find('/') + 1));
      int code = 0;
      while ((128 >> code) > denominator) ++code;
      int second = code;
      if (arg.back() == 'c') second |= 0x20;
      if (arg.back() == 'i') second |= 0x08;
      if (arg.back() == 'x') second |= 0x80;
      push({0x03 | numerator << 3, second});
    } else if (head.size() == 1 && std::string("bwhqestxy").find(head[0]) != std::string::npos) {
      ScoreObjectFields f;
      f.kind = ScoreObjectKind::kChord;
      f.duration = static_cast<uint8_t>(durationCode(head[0]));
      std::string rest = arg;
      const size_t flagsAt = rest.find(':');
      const std::string flags = flagsAt == std::string::npos ? "" : rest.substr(flagsAt + 1);
      rest = rest.substr(0, flagsAt);
      while (!rest.empty() && rest[0] == '.') {
        ++f.dots;
        rest.erase(0, 1);
      }
      std::istringstream heads(rest);
      std::string one;
      while (std::getline(heads, one, ',')) {
        if (one.empty()) continue;
        const int position = std::stoi(one);
        const size_t slash = one.find('/');
        const int accidental = slash == std::string::npos ? 0 : std::stoi(one.substr(slash + 1));
        f.heads.push_back(static_cast<uint8_t>(position | accidental << 5));
      }
      for (size_t i = 0; i < flags.size(); ++i) {
        if (flags[i] == 'v') f.voice = static_cast<uint8_t>(flags[++i] - '0');
        if (flags[i] == 'd') f.stemDown = true;
        if (flags[i] == 'g') f.grace = true;
        if (flags[i] == '&') f.simultaneous = true;
        if (flags[i] == 'b') f.beamed = true;
        if (flags[i] == 'n') f.beamed = f.beamStart = true;
        if (flags[i] == 'a') f.articulation = static_cast<uint8_t>(flags[++i] - '0');
      }
      const std::vector<uint8_t> bytes = EncodeScoreObject(f, version);
      out.insert(out.end(), bytes.begin(), bytes.end());
    } else if (head == "r") {
      const int code = durationCode(arg[0]);
      const int dots = static_cast<int>(std::count(arg.begin(), arg.end(), '.'));
      push({0x05 | code << 4, dots});
    } else if (head == "R") {
      const int count = std::stoi(arg);
      push({(count << 4 | 0x0D) & 0xFF, count >> 4});
    } else if (head == "text") {
      text(0, {0, 0}, arg);
    } else if (head == "lyric") {
      text(1, {0, 0}, arg);
    } else if (head == "expr") {
      text(21, {0x85, 0x03}, arg);
    } else if (head == "page") {
      const size_t at = arg.find('@');
      const int x = std::stoi(arg.substr(at + 1));
      const int y = std::stoi(arg.substr(arg.find(',', at) + 1));
      text(5,
           {static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(y),
            static_cast<uint8_t>(y >> 8)},
           arg.substr(0, at));
    } else if (head == "cresc") {
      int v[5] = {0, 0, 30, 5, 1};
      std::istringstream values(arg);
      std::string one;
      for (int i = 0; i < 5 && std::getline(values, one, ','); ++i) v[i] = std::stoi(one);
      const uint16_t start = IntToSignMagnitude16(v[0]);
      const uint16_t length = IntToSignMagnitude16(v[2]);
      text(18,
           {static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8), IntToSignMagnitude8(v[1]),
            static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), IntToSignMagnitude8(v[3]),
            static_cast<uint8_t>(v[4])},
           "");
    } else if (w == "tuplet") {
      push({0x86, 0x60, 0x00, 0x03, 0x02});
    } else if (w == "slur") {
      push({0x8E, 0x00, 0x00, 0x40, 0x88});
    } else if (w == "tie") {
      push({0x96, 0x01, 0x00, 0x40, 0x0A});
    } else if (w == "pedal") {
      push({0xD6, 0x10, 0x00, 0x00, 0x00});
    } else if (w == "trill") {
      push({0xE6, 0x10, 0x00, 0x00, 0x00});
    } else if (w == "placeholder") {
      push({0xFE, 0x00, 0x00, 0x00, 0x00});
    } else if (head == "raw") {
      std::istringstream values(arg);
      std::string one;
      while (std::getline(values, one, ',')) out.push_back(static_cast<uint8_t>(std::stoi(one, nullptr, 16)));
    } else {
      throw std::invalid_argument("unknown score word: " + w);
    }
  }
  if (end) out.push_back(LayoutMarkStaffEnd);
  return out;
}

// The layout marks of a description: what the base staff and the spare streams hold.
inline std::vector<uint8_t> SkeletonOf(const std::vector<uint8_t>& stream, int version) {
  std::vector<uint8_t> marks;
  WalkScoreStream(stream.data(), stream.size(), version, &marks);
  return marks;
}

struct FixtureStaff {
  std::u16string name;
  int lines = 5;
  std::string objects;
  bool tab = false;
};

// Builds a whole score document. Every page gets data-file number 10 + page, page id and source
// id 5000 + page, and, with `PageData`, a page data file of one staff entry per staff and
// `items` item boxes whose check id matches, so the page loads with editing unlocked.
class ScoreFixture {
 public:
  ScoreFixture& Version(int v) {
    version_ = v;
    return *this;
  }
  ScoreFixture& PageSize(int width, int height) {
    width_ = width;
    height_ = height;
    return *this;
  }
  ScoreFixture& Staff(std::u16string name, std::string objects, int lines = 5) {
    staves_.push_back({std::move(name), lines, std::move(objects), false});
    return *this;
  }
  ScoreFixture& TabStaff(std::u16string name, std::string objects, int lines = 6) {
    staves_.push_back({std::move(name), lines, std::move(objects), true});
    return *this;
  }
  // Objects of the base staff (by default it holds only the layout skeleton).
  ScoreFixture& Base(std::string objects) {
    base_ = std::move(objects);
    return *this;
  }
  ScoreFixture& PageData(int items = 3) {
    pageItems_ = items;
    return *this;
  }
  // Lays the first page out as a created score is: every staff starts with its origin at its
  // row of the page layout, which is made current (300 pixels an inch), so the page draws at
  // full size. Objects take the sequential widths (the layout has no x table).
  ScoreFixture& Laid() {
    laid_ = true;
    return *this;
  }

  // Replaces the score document with the described score (current page 1, saved).
  void Apply() const {
    ResetScoreDocumentForTests();
    g_ScoreStreamVersion = static_cast<uint8_t>(version_);
    ScoreDocument& doc = g_ScoreDocument;
    doc.pageWidth = width_;
    doc.pageHeight = height_;
    doc.staffHeight = 70;
    doc.widestStaff = 1800;
    g_StaffCount = static_cast<int32_t>(staves_.size()) + 1;
    std::vector<uint8_t> skeleton = {LayoutMarkStaffEnd};
    if (!staves_.empty()) skeleton = SkeletonOf(StreamOf(staves_[0].objects, version_), version_);
    const std::vector<uint8_t> base = base_.empty() ? skeleton : StreamOf(base_, version_);
    Fill(0, base);
    const char16_t kBase[] = u"Base staff";
    std::copy(std::begin(kBase), std::end(kBase), doc.staffNames[0]);
    doc.descriptors[0].baseStaff = 1;
    for (size_t i = 0; i < staves_.size(); ++i) {
      const int index = static_cast<int>(i) + 1;
      std::vector<uint8_t> stream = StreamOf(staves_[i].objects, version_);
      if (laid_) {
        // The origin mark: x and y of the row's top-left corner in page pixels x 127 / 300.
        const int x = kLaidLeft * 127 / 300, y = LaidTop(static_cast<int>(i)) * 127 / 300;
        std::vector<uint8_t> origin = {0x87, 4};
        if (version_ >= 3) origin.push_back(0);
        for (int word : {x, y}) {
          origin.push_back(static_cast<uint8_t>(word));
          origin.push_back(static_cast<uint8_t>(word >> 8));
        }
        stream.insert(stream.begin(), origin.begin(), origin.end());
      }
      Fill(index, stream);
      std::copy(staves_[i].name.begin(), staves_[i].name.end(), doc.staffNames[index]);
      doc.descriptors[index].lineCount = staves_[i].lines;
      doc.descriptors[index].tabStaff = staves_[i].tab ? 1 : 0;
    }
    for (int i = g_StaffCount; i < kScoreStreamCount; ++i) Fill(i, skeleton);
    IndexPageBreaks();
    for (int p = 0; p < g_ScorePageCount; ++p) {
      g_ScorePageIds[p] = g_ScorePageSourceIds[p] = 5000 + p;
      g_ScorePageImages[p].dataFile = static_cast<int16_t>(10 + p);
      g_ScorePageImages[p].second = 0;
      g_ScorePageImages[p].uniqueId = 5000 + p;
      if (pageItems_ > 0) WriteLayout(p);
    }
    g_ScoreCurrentPage = 1;
    ClearCurrentPageLayout();
    LoadScorePageData(nullptr);
    if (laid_) {
      LayoutFor(0, g_PageLayout);
      g_PageLayout.resolution = 300;
    }
    g_ScoreSaved = 1;
  }

  // The layout that page `page` (0-based) gets.
  PageLayout& LayoutFor(int page, PageLayout& layout) const {
    layout.staffEntryCount = static_cast<int32_t>(staves_.size());
    layout.pageWidth = width_;
    layout.pageHeight = height_;
    for (int s = 0; s < layout.staffEntryCount; ++s) {
      PageStaffEntry& e = layout.staffEntries[s];
      e = PageStaffEntry();
      const int16_t top = static_cast<int16_t>(LaidTop(s));
      const int16_t words[18] = {kLaidLeft, top,
                                 2300,      static_cast<int16_t>(top + 100),
                                 0,         0,
                                 5,         1,
                                 1250,      static_cast<int16_t>(top + 50),
                                 top,       0,
                                 0,         0,
                                 0,         0,
                                 -1,        -1};
      std::copy(std::begin(words), std::end(words), e.words);
      e.spacing = 25.0;
      e.hasLineTables = s == 0;
      for (int line = 0; line < 5 && e.hasLineTables; ++line) {
        for (int x = 0; x < kLineTablePoints; ++x)
          e.lineTables[line][x] = static_cast<int16_t>(line * 25 + page);
      }
    }
    layout.itemCount = static_cast<int16_t>(pageItems_);
    for (int i = 0; i < pageItems_; ++i) {
      const int32_t box[4] = {100 * i, 100 * i + 50, 40 + page, 90 + page};
      std::copy(std::begin(box), std::end(box), layout.objectBoxes[i]);
      layout.itemValues[i] = 0.25f * static_cast<float>(i + page);
    }
    return layout;
  }

 private:
  static constexpr int16_t kLaidLeft = 200;  // the rows' left end, page pixels
  static int LaidTop(int row) { return 300 + 250 * row; }

  static void Fill(int index, const std::vector<uint8_t>& bytes) {
    StaffStream& s = g_ScoreDocument.staves[index];
    GrowStream(s, static_cast<int32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), s.bytes);
    s.length = static_cast<int32_t>(bytes.size());
  }

  void WriteLayout(int page) const {
    auto layout = std::make_unique<PageLayout>();
    LayoutFor(page, *layout);
    const std::vector<uint8_t> bytes = EncodePageData(*layout, 5000 + page, false);
    TCHAR path[1024];
    PageDataFilePath(path, 10 + page, true, true);
    WriteFileReplacing(path, bytes.data(), bytes.size());
  }

  int version_ = 5;
  int width_ = 2100;
  int height_ = 2970;
  std::vector<FixtureStaff> staves_;
  std::string base_;
  int pageItems_ = 0;
  bool laid_ = false;
};

}  // namespace score_test
