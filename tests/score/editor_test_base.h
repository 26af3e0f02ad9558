// The base of the staff stream editor's tests: a fixture score put in place, the current page
// laid out the way the page drawing's measuring pass fills the item table (one staff row per
// shown staff of each system, objects at fixed steps), the edit calls a command makes, and the
// invariant every edit keeps: every stream still walks.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "score/pages/page_items.h"
#include "score/pages/score_pages.h"
#include "score/pointer/score_hover.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/staff/staff_line_changes.h"
#include "score/staff/staff_stream_editor.h"
#include "score/view/score_view.h"
#include "score/walk/niff_writer_error.h"
#include "score/walk/score_walker.h"
#include "score_test_base.h"

namespace score_test {

// Page pixels of the laid-out rows and objects.
inline constexpr int kRowLeft = 300;
inline constexpr int kRowTop = 300;
inline constexpr int kRowStep = 250;
inline constexpr int kObjectStep = 100;
inline constexpr int kNoteWidth = 40;

inline int SystemsOnPage() {
  const int page = g_ScoreCurrentPage;
  const StaffStream& base = g_ScoreDocument.staves[0];
  const int32_t from = g_ScorePageStarts[page - 1].offsets[0];
  const int32_t to = page < g_ScorePageCount ? g_ScorePageStarts[page].offsets[0] : base.length;
  int systems = 1;
  for (int32_t at = from; at < to; ++at) {
    if (base.bytes[at] == LayoutMarkSystemEnd && at + 1 < to && base.bytes[at + 1] != LayoutMarkPageStart &&
        base.bytes[at + 1] != LayoutMarkStaffEnd)
      ++systems;
  }
  return systems;
}

// Lays out the current page: each staff whose section of a system holds an object is a row;
// chords, rests, clefs, keys, times and bar lines advance by kObjectStep, a symbol stands at the
// note after it and a text at the note before it. Fills the item table, the object list, the
// staff rows and the layout's staff entries (reference y = row top + 50). Base-staff objects of
// the page follow as items without a row.
inline void LayOutPage() {
  ClearScorePageBoxes();
  PageLayout& layout = g_PageLayout;
  layout.itemCount = 0;
  layout.staffEntryCount = 0;
  layout.resolution = 300;
  ScorePageBoxes& t = g_ScorePageBoxes;
  int row = 0;
  auto add = [&](int slot, int32_t offset, int x, int top, int line) {
    if (t.count >= kMaxObjectBoxes) return;
    const int width = kNoteWidth;
    ObjectBox& b = t.boxes[t.count];
    b.left = static_cast<int16_t>(x);
    b.right = static_cast<int16_t>(x + width);
    b.top = static_cast<int16_t>(top);
    b.bottom = static_cast<int16_t>(top + 100);
    b.staffSlot = slot;
    b.offset = offset;
    b.staffRow = line;
    const int32_t box[4] = {x, x + width, top, top + 100};
    std::copy(box, box + 4, layout.objectBoxes[t.count]);
    layout.itemValues[t.count] = 0;
    ++t.count;
    layout.itemCount = static_cast<int16_t>(t.count);
  };
  const int systems = SystemsOnPage();
  for (int system = 0; system < systems; ++system) {
    for (int s = 1; s < g_StaffCount; ++s) {
      const SectionRange section = FindSystemSection(g_ScoreCurrentPage, system, s);
      if (section.end <= section.start || row >= kPageMaxStaffEntries) continue;
      const StaffStream& st = g_ScoreDocument.staves[s];
      const int top = kRowTop + kRowStep * row;
      ScoreStaffRow& r = g_ScoreStaffRows.rows[row];
      r = ScoreStaffRow();
      r.slot = s;
      r.system = system;
      r.firstObject = t.count;
      r.leftX = kRowLeft;
      r.rightX = 2300;
      r.middleY = -(top + 50);
      PageStaffEntry& entry = layout.staffEntries[row];
      entry = PageStaffEntry();
      entry.words[0] = kRowLeft;
      entry.words[1] = static_cast<int16_t>(top);
      entry.words[2] = 2300;
      entry.words[3] = static_cast<int16_t>(top + 100);
      entry.words[5] = static_cast<int16_t>(system);
      entry.words[6] = 5;
      entry.words[9] = static_cast<int16_t>(top + 50);
      entry.spacing = 25;
      int pen = kRowLeft, lastNote = kRowLeft;
      std::vector<int> pendingSymbols;
      const int32_t end = section.end < st.length && st.bytes[section.end] == LayoutMarkSystemEnd
                              ? section.end + 1
                              : section.end;
      ForEachScoreObject(st.bytes, static_cast<size_t>(end), g_ScoreStreamVersion,
                         static_cast<size_t>(section.start), [&](size_t at, const uint8_t* object, int) {
                           const int kind = object[0] & 7;
                           if (kind == 6) {
                             pendingSymbols.push_back(t.count);
                             add(s, static_cast<int32_t>(at), pen, top, row);
                           } else if (kind == 7) {
                             add(s, static_cast<int32_t>(at), lastNote + 5, top, row);
                           } else {
                             for (int i : pendingSymbols) {
                               t.boxes[i].left = static_cast<int16_t>(pen);
                               layout.objectBoxes[i][0] = pen;
                               layout.objectBoxes[i][1] = pen + kNoteWidth;
                             }
                             pendingSymbols.clear();
                             add(s, static_cast<int32_t>(at), pen, top, row);
                             lastNote = pen;
                             pen += kObjectStep;
                           }
                           return true;
                         });
      ++row;
    }
  }
  g_ScoreStaffRows.count = row;
  layout.staffEntryCount = row;
  // The base staff's page objects: items without a row.
  const StaffStream& base = g_ScoreDocument.staves[0];
  const int page = g_ScoreCurrentPage;
  const int32_t from = g_ScorePageStarts[page - 1].offsets[0];
  const int32_t to = page < g_ScorePageCount ? g_ScorePageStarts[page].offsets[0] : base.length;
  ForEachScoreObject(base.bytes, static_cast<size_t>(to), g_ScoreStreamVersion, static_cast<size_t>(from),
                     [&](size_t at, const uint8_t* object, int) {
                       if (!IsLayoutMark(object[0])) add(0, static_cast<int32_t>(at), 400, 100, -1);
                       return true;
                     });
}

// A walker that reads a whole staff, past system ends and page starts.
class WholeStaffWalker : public CGPReader {
 public:
  void OnSystemEnd() override {}
  void OnPageStart() override {}
};

// Every stream holds whole objects ending in 0x90 with the same layout skeleton as the base
// staff; every staff walks from start to end without a walker error; the page table matches
// the page marks.
inline void ExpectStreamsWalk(const std::string& context) {
  std::vector<uint8_t> skeleton;
  ASSERT_TRUE(WalkScoreStream(g_ScoreDocument.staves[0].bytes,
                              static_cast<size_t>(g_ScoreDocument.staves[0].length), g_ScoreStreamVersion,
                              &skeleton))
      << context << ": base staff";
  for (int s = 1; s < kScoreStreamCount; ++s) {
    const StaffStream& st = g_ScoreDocument.staves[s];
    std::vector<uint8_t> marks;
    ASSERT_TRUE(WalkScoreStream(st.bytes, static_cast<size_t>(st.length), g_ScoreStreamVersion, &marks))
        << context << ": stream " << s;
    ASSERT_EQ(marks, skeleton) << context << ": skeleton of stream " << s;
  }
  for (int s = 1; s < g_StaffCount; ++s) {
    WholeStaffWalker walker;
    try {
      walker.Reset(TimeSigList());
      walker.SetStaff(s);
      walker.ReadItems();
    } catch (const CNiffWriterError& error) {
      ADD_FAILURE() << context << ": staff " << s << " does not walk (error " << int(error.code) << "/"
                    << int(error.subCode) << ")";
    }
  }
  ScorePageEntry saved[kScoreMaxPages];
  std::copy(std::begin(g_ScorePageStarts), std::end(g_ScorePageStarts), saved);
  const int32_t pages = g_ScorePageCount;
  IndexPageBreaks();
  EXPECT_EQ(g_ScorePageCount, pages) << context;
  for (int p = 0; p < pages; ++p) {
    for (int s = 0; s < kScoreStreamCount; ++s) {
      EXPECT_EQ(saved[p].offsets[s], g_ScorePageStarts[p].offsets[s])
          << context << ": page " << p << " stream " << s;
    }
  }
}

// One line per object, for readable differences.
inline std::string DescribeStream(const std::vector<uint8_t>& bytes) {
  std::string out;
  ForEachScoreObject(bytes.data(), bytes.size(), g_ScoreStreamVersion, 0,
                     [&](size_t, const uint8_t* o, int n) {
                       out += DescribeScoreObject(o, n, g_ScoreStreamVersion) + "\n";
                       return true;
                     });
  return out;
}

// Staff `staff` holds exactly the objects of `description`.
#define EXPECT_STAFF(staff, description)                                                               \
  do {                                                                                                 \
    EXPECT_EQ(DescribeStream(StreamBytes(staff)),                                                      \
              DescribeStream(StreamOf(description, g_ScoreStreamVersion)))                             \
        << "staff " << (staff);                                                                        \
    EXPECT_EQ(StreamBytes(staff), StreamOf(description, g_ScoreStreamVersion)) << "staff " << (staff); \
  } while (false)

// The words of a staff description, and words joined into one.
inline std::vector<std::string> Words(const std::string& description) {
  std::istringstream in(description);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

inline std::string Join(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

inline std::vector<uint8_t> ObjectOf(const std::string& word) {
  return StreamOf(word, g_ScoreStreamVersion, false);
}

// The edits a command makes: the item becomes the caret (as hovered), then the new object is
// written after it, over it, or the caret object is deleted.
inline void CaretOn(int item) {
  g_ScoreHover.item = item;
  ASSERT_TRUE(LoadCaretObject(true));
  g_ScoreHover.item = -1;
}

inline void PutInEditBuffer(const std::vector<uint8_t>& object) {
  ScoreEditorState& e = g_ScoreEditor;
  e.editBuffer = e.templates[object[0] & 7];
  std::copy(object.begin(), object.end(), e.editBuffer);
}

// The pointer stands between the item and the next one, where a new object is placed.
inline void InsertAfter(int item, const std::vector<uint8_t>& object) {
  CaretOn(item);
  int32_t* box = g_ScoreEditor.caretBox;
  box[0] += kObjectStep * 3 / 5;
  box[1] = box[0] + 30;
  box[3] = box[2];
  PutInEditBuffer(object);
  g_ScoreEditor.editLength = 0;
  CommitEditedObject(false, false, true, false, false);
}

inline void ReplaceAt(int item, const std::vector<uint8_t>& object) {
  CaretOn(item);
  PutInEditBuffer(object);
  CommitEditedObject(true, false, true, false, false);
}

inline void DeleteAt(int item) {
  CaretOn(item);
  DeleteCaretObject(true, false);
}

class EditorTest : public ScoreTest {
 protected:
  void SetUp() override {
    ScoreTest::SetUp();
    g_RewriteNotes = false;  // stems and spellings stay as written unless a test asks
    // The page content stays where the layout put it, and the item table as the editor patched it.
    SetAutomaticPageMargins(false);
  }
  void Apply(const ScoreFixture& fixture) {
    fixture.Apply();
    LayOutPage();
  }
};

}  // namespace score_test
