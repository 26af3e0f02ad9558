// Page data files: the layout of one page (staff geometry with line tables, item boxes and
// values, page size and offset) under "TDir" of the shared working folder.
#include <algorithm>
#include <cstring>

#include "platform/files/byte_reader.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/text/text.h"
#include "score/files/score_backup.h"
#include "score/files/score_file.h"
#include "score/pages/score_pages.h"
#include "score/score_globals.h"

namespace {

// The file holds word 2 ahead of word 1. Reader and writer share this table, so their order cannot
// drift apart. Words 11, 16 and 17 are handled separately because older versions lack them.
constexpr int kFileWordOrder[11] = {0, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10};

// Reads one staff entry, taking only the fields that `version` holds; the rest keep the defaults
// set here. False means the input ran out or its line count cannot fit in what is left.
bool ReadStaffEntry(ByteReader& in, int version, PageStaffEntry& e) {
  e = PageStaffEntry();
  // Files before version 6 have no words 16 and 17, so -1 stays in them.
  e.words[16] = e.words[17] = -1;
  for (int word : kFileWordOrder) e.words[word] = static_cast<int16_t>(in.I32());
  if (version >= 1) e.words[11] = static_cast<int16_t>(in.I32());
  if (version >= 3) e.spacing = in.F64();
  if (version >= 4) {
    // The flags take one byte in versions 4 and 5 and four bytes from version 6.
    const size_t flagBytes = version >= 6 ? 4 : 1;
    e.hasLineTables = in.Unsigned(flagBytes) != 0;
    if (e.hasLineTables) {
      e.secondFlag = static_cast<int32_t>(in.Unsigned(flagBytes));
      const int lines = e.words[6];
      // Version 4 tables hold a quarter of the points per line.
      const int points = version >= 5 ? kLineTablePoints : kLineTablePoints / 4;
      // The line count comes from the file, so it is held against the remaining bytes, two per
      // point, before the loops run.
      if (lines < 0 || static_cast<size_t>(lines) * points * 2 > in.remaining()) return false;
      for (int line = 0; line < lines; ++line) {
        for (int x = 0; x < points; ++x) {
          const auto value = static_cast<int16_t>(in.U16BE());
          // The value has already been read, so skipping it here still keeps the stream in step
          // for the fields that follow.
          if (line >= kLineTableLines) continue;  // more lines than an entry has room for
          if (points == kLineTablePoints) {
            e.lineTables[line][x] = value;
          } else {
            // Each coarse point fills four neighbours: point 3 sets entries 12 to 15.
            std::fill_n(&e.lineTables[line][x * 4], 4, value);
          }
        }
      }
    }
  }
  if (version >= 6) {
    e.words[16] = static_cast<int16_t>(in.I32());
    e.words[17] = static_cast<int16_t>(in.I32());
  }
  return in.ok();
}

// Moves an entry by the page offset; the words wrap as 16-bit values, so a move and the move back
// always give the entry again, whatever offset a file holds.
void MoveEntry(PageStaffEntry& e, int32_t dx, int32_t dy, bool back = false) {
  // Unsigned arithmetic makes the wrap well defined: 32767 moved by 1 becomes -32768, and moving
  // back by 1 gives 32767 again.
  const auto moved = [back](int16_t word, int32_t by) {
    const uint32_t step = back ? 0u - static_cast<uint32_t>(by) : static_cast<uint32_t>(by);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(word) + step));
  };
  // Words 0, 2 and 8 are horizontal positions; 1, 3 and 9 are vertical.
  for (int word : {0, 2, 8}) e.words[word] = moved(e.words[word], dx);
  for (int word : {1, 3, 9}) e.words[word] = moved(e.words[word], dy);
}

// Collects the file's bytes in memory. Values go out low byte first, except the line table points,
// which are big-endian to match the reader's U16BE.
class PageSink {
 public:
  std::vector<uint8_t> bytes;
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U16BE(uint32_t v) {
    bytes.push_back(static_cast<uint8_t>(v >> 8));
    bytes.push_back(static_cast<uint8_t>(v));
  }
  void F64(double d) {
    uint64_t bits = 0;
    std::memcpy(&bits, &d, 8);
    U32(static_cast<uint32_t>(bits));
    U32(static_cast<uint32_t>(bits >> 32));
  }
  void F32(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    U32(bits);
  }
};

}  // namespace

// Groups files 32 to a folder: number 40 gives subfolder 0001 (40 / 32) and file Data0028 under
// TDir or Dir. `out` needs room for the whole path.
void PageDataFilePath(TCHAR* out, int number, bool inTDir, bool createFolder) {
  TCHAR folder[kFolderPathUnits];
  TCHAR hex[8];
  File_SharedPath(folder, inTDir ? u"TDir" : u"Dir");
  // The parent must exist before the numbered subfolder can be created in it.
  if (createFolder && !File_Exists(folder)) File_CreateFolder(folder);
  size_t n = Str_Length(folder);
  folder[n++] = u'/';
  FormatHex4(hex, number / 32);
  std::copy(hex, hex + 4, folder + n);
  n += 4;
  folder[n] = 0;
  if (createFolder && !File_Exists(folder)) File_CreateFolder(folder);
  std::copy(folder, folder + n, out);
  static constexpr TCHAR kData[] = u"/Data";
  std::copy(kData, kData + 5, out + n);
  n += 5;
  FormatHex4(hex, number);
  // Five units, so the terminator after the four digits goes along.
  std::copy(hex, hex + 5, out + n);
}

// Reads staff entries, item boxes, the check id, then item values, page size and offset. Both
// counts are zero until everything has been read, so a failure leaves an empty layout, though its
// arrays may be partly overwritten. Before version 2 the caller's page size and offset stay in
// force, so they must be set beforehand.
bool ParsePageData(const uint8_t* bytes, size_t length, PageLayout& layout, int32_t* checkId) {
  ByteReader in(bytes, length);
  layout.staffEntryCount = 0;
  layout.itemCount = 0;
  const uint32_t header = in.Unsigned(4);
  // The low byte is the entry count and the next one the version: 0x0603 means 3 entries in
  // version 6.
  const int entries = static_cast<int>(header & 0xFF);
  const int version = static_cast<int>((header >> 8) & 0xFF);
  if (!in.ok() || version > kPageDataVersion) return false;
  // Takes the entries beyond the layout's room, which must still be read to reach the items behind
  // them.
  PageStaffEntry dropped;
  for (int i = 0; i < entries; ++i) {
    PageStaffEntry& e = i < kPageMaxStaffEntries ? layout.staffEntries[i] : dropped;
    if (!ReadStaffEntry(in, version, e)) {
      layout.staffEntryCount = 0;
      return false;
    }
  }
  const int kept = std::min(entries, kPageMaxStaffEntries);
  const int32_t items = in.I32();
  // A box is four 32-bit values, hence 16 bytes; dividing the remainder avoids an overflow in
  // multiplying the count.
  if (!in.ok() || items < 0 || static_cast<size_t>(items) > in.remaining() / 16) return false;
  const int keptItems = std::min(items, kPageMaxItems);
  for (int32_t i = 0; i < items; ++i) {
    for (int k = 0; k < 4; ++k) {
      const int32_t v = in.I32();
      if (i < keptItems) layout.objectBoxes[i][k] = v;
    }
  }
  const int32_t check = in.I32();
  if (version >= 2) {
    for (int32_t i = 0; i < items; ++i) {
      // Version 7 stores floats; versions 2 to 6 store thousandths, so 1500 reads as 1.5.
      const float value = version == 7 ? in.F32() : static_cast<float>(in.I32()) / 1000.0f;
      if (i < keptItems) layout.itemValues[i] = value;
    }
    layout.pageWidth = in.I32();
    layout.pageHeight = in.I32();
    layout.offsetX = in.I32();
    layout.offsetY = in.I32();
  }
  if (!in.ok()) return false;
  // The offset stands at the end of the file, so the entries can be moved only now.
  for (int i = 0; i < kept; ++i) MoveEntry(layout.staffEntries[i], layout.offsetX, layout.offsetY);
  layout.staffEntryCount = kept;
  layout.itemCount = static_cast<int16_t>(keptItems);
  if (checkId != nullptr) *checkId = check;
  return true;
}

// Writes the current version in the order ParsePageData reads. Without `withOffset` the entries go
// out as they stand beside a zero offset, so reading does not move them again.
std::vector<uint8_t> EncodePageData(const PageLayout& layout, int32_t checkId, bool withOffset) {
  PageSink out;
  const int entries = std::clamp(layout.staffEntryCount, 0, kPageMaxStaffEntries);
  const int32_t dx = withOffset ? layout.offsetX : 0;
  const int32_t dy = withOffset ? layout.offsetY : 0;
  out.U32(static_cast<uint32_t>(entries) + (kPageDataVersion << 8));
  for (int i = 0; i < entries; ++i) {
    // Entries are kept moved by the page offset; the file holds them unmoved with the offset
    // beside them, so reading gives them back as they were.
    PageStaffEntry e = layout.staffEntries[i];
    MoveEntry(e, dx, dy, true);
    for (int word : kFileWordOrder) out.U32(static_cast<uint32_t>(e.words[word]));
    out.U32(static_cast<uint32_t>(e.words[11]));
    out.F64(e.spacing);
    // A negative line count is written as having no tables, since the reader rejects such a count.
    const bool tables = e.hasLineTables && e.words[6] >= 0;
    out.U32(tables ? 1 : 0);
    if (tables) {
      out.U32(static_cast<uint32_t>(e.secondFlag));
      const int lines = std::clamp<int>(e.words[6], 0, kLineTableLines);
      for (int line = 0; line < lines; ++line) {
        for (int x = 0; x < kLineTablePoints; ++x) out.U16BE(static_cast<uint16_t>(e.lineTables[line][x]));
      }
      // A line count above the room of an entry is written as that many lines of the last one.
      for (int line = lines; line < e.words[6]; ++line) {
        for (int x = 0; x < kLineTablePoints; ++x)
          out.U16BE(static_cast<uint16_t>(e.lineTables[lines - 1][x]));
      }
    }
    out.U32(static_cast<uint32_t>(e.words[16]));
    out.U32(static_cast<uint32_t>(e.words[17]));
  }
  const int items = std::clamp<int>(layout.itemCount, 0, kPageMaxItems);
  out.U32(static_cast<uint32_t>(items));
  for (int i = 0; i < items; ++i) {
    for (int k = 0; k < 4; ++k) out.U32(static_cast<uint32_t>(layout.objectBoxes[i][k]));
  }
  out.U32(static_cast<uint32_t>(checkId));
  for (int i = 0; i < items; ++i) out.F32(layout.itemValues[i]);
  out.U32(static_cast<uint32_t>(layout.pageWidth));
  out.U32(static_cast<uint32_t>(layout.pageHeight));
  out.U32(static_cast<uint32_t>(dx));
  out.U32(static_cast<uint32_t>(dy));
  // A member is not moved implicitly on return, so the explicit move saves copying the buffer.
  return std::move(out.bytes);
}

// Fills `given`, or the current page layout when it is null, from the current page's data file.
// The early returns leave the layout, the edit lock and `loaded` untouched.
void LoadScorePageData(PageLayout* given) {
  PageLayout& layout = given != nullptr ? *given : g_PageLayout;
  const bool current = &layout == &g_PageLayout;
  if (g_ScoreCurrentPage < 1 || g_ScoreCurrentPage > g_ScorePageCount) return;
  const int page = g_ScoreCurrentPage - 1;
  const int number = g_ScorePageImages[page].dataFile;
  if (number < 0) return;
  // These defaults must be set before parsing, because files before version 2 hold neither size
  // nor offset.
  layout.pageWidth = g_ScoreDocument.pageWidth;
  layout.pageHeight = g_ScoreDocument.pageHeight;
  layout.offsetX = layout.offsetY = 0;
  layout.streamCount = g_StaffCount;
  TCHAR path[kFolderPathUnits];
  PageDataFilePath(path, number, true, false);
  // The TDir copy wins; Dir is tried only when TDir has none.
  if (!File_Exists(path)) PageDataFilePath(path, number, false, false);
  std::vector<uint8_t> bytes;
  int32_t check = 0;
  const bool read = ReadWholeFile(path, bytes, kScoreFileMaxBytes) &&
                    ParsePageData(bytes.data(), bytes.size(), layout, &check);
  if (!read) {
    layout.staffEntryCount = 0;
    layout.itemCount = 0;
  }
  // The file must carry the page's source id and have both items and staff entries. Otherwise the
  // items are dropped, while staff entries that parsed remain.
  const bool valid =
      read && check == g_ScorePageSourceIds[page] && layout.itemCount != 0 && layout.staffEntryCount != 0;
  if (!valid) layout.itemCount = 0;
  if (current) {
    // Without valid page data the current score is locked for editing, yet the layout still counts
    // as loaded.
    g_ScoreEditLocked = !valid;
    layout.loaded = true;
  }
}

// Saves under TDir, which the loader looks in first. An empty layout, or a current one not yet
// loaded, is refused, so a failed load cannot overwrite the page's file.
bool WritePageData(bool newCheckId, PageLayout* given) {
  PageLayout& layout = given != nullptr ? *given : g_PageLayout;
  const bool current = &layout == &g_PageLayout;
  if (layout.itemCount <= 0 || (current && !layout.loaded)) return false;
  if (g_ScoreCurrentPage < 1 || g_ScoreCurrentPage > g_ScorePageCount) return false;
  const int page = g_ScoreCurrentPage - 1;
  const int number = g_ScorePageImages[page].dataFile;
  if (number < 0) return false;
  // Low space is only reported; the write is still tried.
  if (File_GetFreeSpace(nullptr) <= kFileLowSpaceBytes) ReportScoreMessage("ER_discspcr");
  TCHAR path[kFolderPathUnits];
  PageDataFilePath(path, number, true, true);
  // The id must change before encoding, because the file carries it and the loader compares it.
  if (newCheckId) g_ScorePageSourceIds[page] = NewUniquePageId();
  // Only the current layout is written with its page offset; a given one gets offset zero.
  const std::vector<uint8_t> bytes = EncodePageData(layout, g_ScorePageSourceIds[page], current);
  if (!WriteFileReplacing(path, bytes.data(), bytes.size())) return false;
  if (newCheckId) g_ScorePageIds[page] = g_ScorePageSourceIds[page];
  return true;
}
