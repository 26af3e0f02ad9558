// Writing the score file and its backup form.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/files/folders.h"
#include "platform/messages/messages.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "score/files/score_backup.h"
#include "score/files/score_file.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/staff/staff_abbreviation.h"
#include "song/document_record.h"
#include "song/rip_list.h"

// Builds the complete score file in memory and hands it to WriteFileReplacing. WriteScoreFile is
// the entry: it first brings the current page's data file up to date where needed, then calls
// EncodeScoreFile, and after a user's save records the new path, name and saved state.
// EncodeScoreFile appends to a ByteSink in the order ParseScoreFile reads, taking the music from
// the global document and the page data from the files on disk. The id below is shared with the
// reader, which sets it from a file's page records, and it is written into the record of each
// page.
int32_t g_ScoreSidebarId = -1;

namespace {

// The reader skips this text without comparing it, but its terminator must come within the
// reader's kMaxCreatorBytes.
constexpr char kCreator[] = "Quillmere Glyphanote";
// Limits the full staff name only; the abbreviation may use the whole kStaffNameUnits - 1.
constexpr int kWrittenNameUnits = 31;

// Numbers go out low byte first, so U24(0x020304) appends 04 03 02. Higher bits are dropped, which
// lets negative values be passed as unsigned: -1 through U16 gives FF FF, and the reader's I16
// gives -1 again.
class ByteSink {
 public:
  std::vector<uint8_t> bytes;
  void U8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U24(uint32_t v) {
    U16(v);
    U8(v >> 16);
  }
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  void Text(const char* text) { bytes.insert(bytes.end(), text, text + std::strlen(text) + 1); }
  void Append(const uint8_t* from, size_t count) { bytes.insert(bytes.end(), from, from + count); }
};

// Halved header values: (v + 1) / 2, truncated towards zero.
int32_t Halved(int32_t v) { return (v + 1) / 2; }

// Inverts Str_MacRomanToUnit with a table built on the first call. Units below 0x80 are the same
// in both sets and skip the search; é (U+00E9) is found at 0x8E. A unit without a Mac Roman byte
// becomes '?', so one unit still gives one byte.
uint8_t MacRomanByte(TCHAR unit) {
  static const std::array<TCHAR, 256> table = [] {
    std::array<TCHAR, 256> t{};
    for (int b = 0; b < 256; ++b)
      t[static_cast<size_t>(b)] = Str_MacRomanToUnit(static_cast<unsigned char>(b));
    return t;
  }();
  if (unit < 0x80) return static_cast<uint8_t>(unit);
  for (int b = 0x80; b < 256; ++b) {
    if (table[static_cast<size_t>(b)] == unit) return static_cast<uint8_t>(b);
  }
  return '?';
}

// Cuts the name at `maxUnits` and always adds the terminator ReadName looks for. "Vln" takes 8
// bytes from version 3 on and 4 bytes before.
void WriteName(ByteSink& out, const TCHAR* name, int version, size_t maxUnits) {
  size_t n = 0;
  while (n < maxUnits && name[n] != 0) ++n;
  for (size_t i = 0; i < n; ++i) {
    if (version >= 3) {
      out.U16(name[i]);
    } else {
      out.U8(MacRomanByte(name[i]));
    }
  }
  if (version >= 3) {
    out.U16(0);
  } else {
    out.U8(0);
  }
}

// The stream's objects for the written version: down-converted, text coordinates halved.
void WriteStreamObjects(ByteSink& out, const StaffStream& stream, int version) {
  // The objects are changed in the sink's copy, so saving leaves the document's streams as they
  // are. The position is kept as an offset because Append may move the buffer; the pointer is
  // taken only afterwards.
  const size_t begin = out.bytes.size();
  out.Append(stream.bytes, static_cast<size_t>(stream.length));
  uint8_t* bytes = out.bytes.data() + begin;
  ForEachScoreObject(bytes, static_cast<size_t>(stream.length), version, 0,
                     [&](size_t at, const uint8_t*, int objectLength) {
                       // Both changes must keep the object's size, because the stream length has
                       // already been written in front of these bytes.
                       DownConvertScoreObject(bytes + at, objectLength, version);
                       HalveTextCoordinates(bytes + at, objectLength, version);
                       return true;
                     });
}

// Collects the one-byte layout marks in stream order. ParseScoreFile refuses a file in which a
// staff's marks differ from this list.
std::vector<uint8_t> LayoutSkeleton(const StaffStream& stream, int version) {
  std::vector<uint8_t> marks;
  ForEachScoreObject(
      stream.bytes, static_cast<size_t>(stream.length), version, 0, [&](size_t, const uint8_t* object, int) {
        const uint8_t first = object[0];
        if (first == LayoutMarkSystemEnd || first == LayoutMarkPageStart || first == LayoutMarkStaffEnd) {
          marks.push_back(first);
        }
        return true;
      });
  return marks;
}

void WritePageRecord(ByteSink& out, int page) {
  const ScorePageImage& image = g_ScorePageImages[page];
  // The length of the three fields that follow: 2 + 2 + 4 bytes.
  out.U16(8);
  out.U16(static_cast<uint16_t>(image.dataFile));
  out.U16(static_cast<uint16_t>(image.second));
  out.U32(static_cast<uint32_t>(g_ScoreSidebarId));
  std::vector<uint8_t> data;
  bool have = false;
  if (image.dataFile >= 0) {
    TCHAR path[kFolderPathUnits];
    PageDataFilePath(path, image.dataFile, true, false);
    have = ReadWholeFile(path, data, kScoreFileMaxBytes);
  }
  // A page with no data file, or one that cannot be read, gets a 12-byte block in its place, so
  // the save goes on.
  if (!have) {
    ByteSink empty;
    empty.U32(256);
    empty.U32(0);
    empty.U32(0);
    data = std::move(empty.bytes);
  }
  out.U32(static_cast<uint32_t>(data.size()));
  out.Append(data.data(), data.size());
}

}  // namespace

// A document of version 5 capped at 4 gives 4, capped at 2 gives 3; one of version 2 capped at 1
// gives 1, capped at 5 stays 2.
int ScoreFormatVersionFor(int documentVersion, int maxVersion) {
  if (maxVersion <= 0 || maxVersion >= documentVersion) return documentVersion;
  return documentVersion >= 3 ? std::max(maxVersion, 3) : std::max(maxVersion, 1);
}

std::vector<uint8_t> EncodeScoreFile(bool backupForm, int maxVersion) {
  ByteSink out;
  const int version = ScoreFormatVersionFor(g_ScoreStreamVersion, maxVersion);
  out.Text(backupForm ? "Backup" : "Manscrpt");
  out.Text(kCreator);
  out.U8(static_cast<uint32_t>(version));
  if (backupForm) {
    // These are the kScoreBackupExtensionBytes the reader skips: a zero and twelve multiples of
    // the clock, cut to a byte. Two backups of an unchanged score can therefore differ.
    out.U8(0);
    for (int k = 1; k <= 12; ++k) out.U8(static_cast<uint32_t>(k * Time_Centiseconds()));
  }
  const ScoreDocument& doc = g_ScoreDocument;
  // Odd sizes are rounded up and then stay put: 2971 is stored as 1486 and read back as 2972,
  // which is stored as 1486 again.
  out.U16(static_cast<uint32_t>(Halved(doc.pageWidth)));
  out.U16(static_cast<uint32_t>(Halved(doc.pageHeight)));
  out.U8(static_cast<uint32_t>(Halved(doc.staffHeight)));
  out.U16(static_cast<uint32_t>(Halved(doc.widestStaff)));
  const int streams = std::clamp(g_StaffCount, 0, kScoreStreamCount);
  out.U8(static_cast<uint32_t>(streams));
  for (int i = 0; i < streams; ++i) {
    out.U24(PackStaffDescriptor(doc.descriptors[i], version, g_TabRhythmHidden != 0));
    WriteName(out, doc.staffNames[i], version, kWrittenNameUnits);
    // The reader checks this name but does not keep it.
    WriteName(out, AbbreviateStaffName(doc.staffNames[i]), version, kStaffNameUnits - 1);
    out.U32(static_cast<uint32_t>(doc.staves[i].length));
    WriteStreamObjects(out, doc.staves[i], version);
  }
  // The skeleton is taken from the objects of stream 1, never from a scan of its raw bytes.
  const std::vector<uint8_t> skeleton = LayoutSkeleton(doc.staves[1], version);
  out.U32(static_cast<uint32_t>(skeleton.size()));
  out.Append(skeleton.data(), skeleton.size());
  if (version >= 2) {
    // No count precedes the ids. The reader takes it from the page breaks in the streams, so
    // g_ScorePageCount has to agree with them.
    for (int p = 0; p < g_ScorePageCount; ++p) out.U32(static_cast<uint32_t>(g_ScorePageIds[p]));
    for (int p = 0; p < g_ScorePageCount; ++p) out.U32(static_cast<uint32_t>(g_ScorePageSourceIds[p]));
    out.U32(static_cast<uint32_t>(g_ScorePageCount));
    for (int p = 0; p < g_ScorePageCount; ++p) WritePageRecord(out, p);
  }
  return std::move(out.bytes);
}

bool WriteScoreFile(const TCHAR* path, bool quiet, bool backupForm, bool undoSnapshot, int maxVersion) {
  if (path == nullptr || path[0] == 0) return false;
  const bool usersSave = !quiet && !undoSnapshot;
  // The document keeps its path in kScorePathUnits: a longer one could not be opened again.
  if (usersSave && Str_Length(path) >= static_cast<size_t>(kScorePathUnits)) {
    Msg_Report(0, "ER_optpathlong");
    return false;
  }
  // The page records embed the data files from disk, so the current page's data must be written
  // out before encoding. Backups and undo snapshots leave this out and embed the files as they
  // stand.
  if (!backupForm && !undoSnapshot) WritePageData(false, nullptr);
  const std::vector<uint8_t> bytes = EncodeScoreFile(backupForm, maxVersion);
  if (!WriteFileReplacing(path, bytes.data(), bytes.size())) {
    // The automatic backups and undo steps stay quiet; a save the user asked for never fails
    // unseen.
    if (usersSave) Msg_Report(0, "ER_optsave");
    return false;
  }
  if (usersSave) {
    SetScoreSavedState(1);
    size_t n = 0;
    while (path[n] != 0 && n + 1 < kScorePathUnits) {
      g_ScoreDocument.path[n] = path[n];
      ++n;
    }
    g_ScoreDocument.path[n] = 0;
    TCHAR base[kSplitBaseUnits];
    Str_SplitPath(path, nullptr, nullptr, base, nullptr);
    // Copies at most kScoreNameUnits, terminator included. A longer name arrives without its
    // terminator, which the next line supplies.
    std::copy(base, base + std::min<size_t>(Str_Length(base) + 1, kScoreNameUnits), g_ScoreDocument.name);
    g_ScoreDocument.name[kScoreNameUnits - 1] = 0;
    g_ScoreBackupPending = 0;
    MarkPagesSavedAndWriteIndex();
    AddRecentFile(path);
    // The view-pages sidebar keeps the score on its rip (the one it was created from or read
    // from), or on a rip of its own.
    if (!StoreCurrentScorePath(path)) SetCurrentScoreRip(path);
  }
  return true;
}

void MarkPagesSavedAndWriteIndex() {
  // The page list stays empty in this system: no record to mark, only the index to write.
  WritePageIndexFile();
}
