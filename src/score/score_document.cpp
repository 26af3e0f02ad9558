// The score document record: growing, replacing and freeing staff streams, swapping, the saved
// state and cleaning the work folders.
#include "score/score_document.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/messages/message_box.h"
#include "platform/messages/messages.h"
#include "platform/tasks/tasks.h"
#include "score/files/score_file.h"
#include "score/score_globals.h"

ScoreDocument g_ScoreDocument;
uint8_t g_ScoreCurrentVersion = 5;
uint8_t g_TabRhythmHidden = 0;
bool g_ScoreEditLocked = false;
ScoreDiagnostics g_ScoreDiagnostics;
TCHAR g_ScoreSaveBaseNames[kScoreSaveTypeCount][kScorePathUnits] = {};

ScoreDocument::ScoreDocument() {
  // Every entry has to be filled explicitly, as an initializer list with one -1 would leave the
  // others at 0.
  std::fill(std::begin(pageIds), std::end(pageIds), -1);
  std::fill(std::begin(pageSourceIds), std::end(pageSourceIds), -1);
}

void SetTabRhythmHidden(bool hidden) { g_TabRhythmHidden = hidden ? 1 : 0; }

void SetScoreStaffName(int slot, const TCHAR* name) {
  TCHAR* to = g_ScoreDocument.staffNames[slot];
  std::size_t n = 0;
  // Longer names are cut to kStaffNameUnits - 1 units, which leaves room for the terminator
  // written after the loop.
  for (; name[n] != 0 && n < static_cast<std::size_t>(kStaffNameUnits) - 1; ++n) to[n] = name[n];
  to[n] = 0;
}

// Rows count from 0 while row r has its name in slot r + 1. Moving 1 to 3 saves slot 2, copies
// slot 3 to 2 and 4 to 3, then puts the saved name in slot 4. The rows between shift by one
// towards the gap.
void MoveScoreStaffName(int from, int to) {
  auto* names = g_ScoreDocument.staffNames;
  TCHAR moved[kStaffNameUnits];
  std::memcpy(moved, names[from + 1], sizeof moved);
  const int step = to > from ? 1 : -1;
  for (int row = from; row != to; row += step)
    std::memcpy(names[row + 1], names[row + 1 + step], sizeof moved);
  std::memcpy(names[to + 1], moved, sizeof moved);
}

// Stores the low byte first: 0x1234 becomes 0x34, 0x12. The length is neither checked nor changed,
// so both bytes must already lie within the stream.
void SetStaffStreamWord(int slot, std::int32_t at, int value) {
  StaffStream& stream = g_ScoreDocument.staves[slot];
  stream.bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  stream.bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void InitNewStaffDescriptor(int slot) {
  // The whole descriptor is replaced, so no setting of a staff that used this slot before
  // survives.
  g_ScoreDocument.descriptors[slot] = StaffDescriptor{};
  g_ScoreDocument.descriptors[slot].lineCount = 5;
}

void SetCreatedStaff(int slot, const StaffDescriptor& descriptor, const TCHAR* name) {
  g_ScoreDocument.descriptors[slot] = descriptor;
  // Copies the full size of the name slot whatever the text's length, so `name` must point to a
  // buffer of at least kStaffNameUnits units, not to a short literal.
  std::memcpy(g_ScoreDocument.staffNames[slot], name, sizeof g_ScoreDocument.staffNames[slot]);
}

void ReportScoreMessage(const char* key) {
  ++g_ScoreDiagnostics.reportCount;
  std::snprintf(g_ScoreDiagnostics.lastKey, sizeof g_ScoreDiagnostics.lastKey, "%s", key);
  Msg_Report(0, key);
}

void ReportScoreMemoryError() {
  ++g_ScoreDiagnostics.reportCount;
  // Keeps the same record as ReportScoreMessage, but looks the text up itself and shows it through
  // ReportError.
  std::snprintf(g_ScoreDiagnostics.lastKey, sizeof g_ScoreDiagnostics.lastKey, "%s", "MGS_memtask");
  TCHAR text[512];
  Msg_LookupKey("MGS_memtask", text, 512);
  ReportError(0, text, 0);
}

// ---- Streams ---------------------------------------------------------------------------------

bool GrowStream(StaffStream& stream, int32_t delta) {
  // A stream without a buffer gets exactly `delta` bytes, with no spare. The length is left alone
  // here and in the other branches: callers set it once they have written their bytes.
  if (stream.bytes == nullptr) {
    if (delta < 0) return false;
    // malloc(0) may give null; one byte keeps "a buffer of delta bytes" meaningful.
    auto* block = static_cast<uint8_t*>(std::malloc(std::max<size_t>(static_cast<size_t>(delta), 1)));
    if (block == nullptr) {
      ReportScoreMemoryError();
      return false;
    }
    stream.bytes = block;
    stream.capacity = delta;
    return true;
  }
  int64_t newCapacity = 0;
  if (delta < 0) {
    // A negative delta gives back capacity but never cuts into used bytes: capacity 1000, length
    // 900 and delta -200 give 900.
    newCapacity = std::max<int64_t>(int64_t{stream.capacity} + delta, stream.length);
  } else {
    const int64_t need = int64_t{stream.length} + delta - stream.capacity;
    // The buffer is kept only if at least four bytes stay free after the growth. With length 100
    // and delta 10, a capacity of 114 is enough, while 113 leads to a reallocation.
    if (need < -3) return true;
    // The spare bytes let later small insertions pass the test above without another reallocation.
    // The sum is 64-bit, so it can be compared with INT32_MAX before it is narrowed.
    newCapacity = int64_t{stream.length} + delta + kStreamSpareBytes;
    if (newCapacity > INT32_MAX) {
      ReportScoreMemoryError();
      return false;
    }
  }
  auto* block = static_cast<uint8_t*>(
      std::realloc(stream.bytes, std::max<size_t>(static_cast<size_t>(newCapacity), 1)));
  // On failure the old block is still valid and the stream is unchanged. On success the block may
  // have moved, so pointers into the old bytes must be fetched again.
  if (block == nullptr) {
    ReportScoreMemoryError();
    return false;
  }
  stream.bytes = block;
  stream.capacity = static_cast<int32_t>(newCapacity);
  return true;
}

// Leaves the length as it was; the functions that free whole sets of streams clear it themselves.
// A repeated call does no harm, since the pointer is null by then.
void FreeStream(StaffStream& stream) {
  std::free(stream.bytes);
  stream.bytes = nullptr;
  stream.capacity = 0;
}

bool GrowStaffStream(int index, int32_t delta) {
  if (index < 0 || index >= kScoreStreamCount) return false;
  return GrowStream(g_ScoreDocument.staves[index], delta);
}

bool GrowScratchStaffStream(int index, int32_t delta) {
  if (index < 0 || index >= kScoreStreamCount) return false;
  return GrowStream(g_ScoreDocument.scratch[index], delta);
}

bool ReplaceStaffStreamBytes(int index, int32_t offset, int32_t oldLength, const uint8_t* bytes,
                             int32_t newLength) {
  if (index < 0 || index >= kScoreStreamCount || offset < 0 || oldLength < 0 || newLength < 0) return false;
  StaffStream& stream = g_ScoreDocument.staves[index];
  // The replaced range must lie within the used length, not just the capacity; the 64-bit sum
  // can't overflow.
  if (stream.bytes == nullptr || int64_t{offset} + oldLength > stream.length) return false;
  const int32_t delta = newLength - oldLength;
  // Growing comes first, so a failure leaves the stream and the page starts untouched. `bytes`
  // must not point into this stream, which may move here and has its tail shifted below.
  if (delta > 0 && !GrowStaffStream(index, delta)) return false;
  // The tail moves before the new bytes go in, or a longer replacement would overwrite it. With
  // length 100, offset 20, old length 4 and new length 6, 76 bytes move from 24 to 26 and the
  // length becomes 102.
  std::memmove(stream.bytes + offset + newLength, stream.bytes + offset + oldLength,
               static_cast<size_t>(stream.length - offset - oldLength));
  if (newLength > 0) std::memcpy(stream.bytes + offset, bytes, static_cast<size_t>(newLength));
  stream.length += delta;
  for (int page = 0; page < g_ScorePageCount && page < kScoreMaxPages; ++page) {
    int32_t& start = g_ScorePageStarts[page].offsets[index];
    // A page that starts exactly at the offset keeps its start, so bytes inserted there belong to
    // that page; later starts shift with the tail.
    if (start > offset) start += delta;
  }
  return true;
}

void FreeStaffStream(int index) {
  if (index >= 0 && index < kScoreStreamCount) FreeStream(g_ScoreDocument.staves[index]);
}

void FreeScratchStaffStream(int index) {
  if (index >= 0 && index < kScoreStreamCount) FreeStream(g_ScoreDocument.scratch[index]);
}

void FreeScratchStaffStreams() {
  for (int k = 0; k < kScoreStreamCount; ++k) {
    FreeScratchStaffStream(k);
    g_ScoreDocument.scratch[k].length = 0;
  }
}

void FreeDocumentStreams(ScoreDocument& document) {
  for (int i = 0; i < kScoreStreamCount; ++i) {
    FreeStream(document.staves[i]);
    document.staves[i].length = 0;
    FreeStream(document.scratch[i]);
    document.scratch[i].length = 0;
  }
}

// Exchanges only the document record; the page count and page starts are separate globals and have
// to be brought into line by the caller.
void SwapScoreDocument(ScoreDocument& other) { std::swap(g_ScoreDocument, other); }

void SetScorePageSize(int32_t width, int32_t height) {
  g_ScoreDocument.pageWidth = width;
  g_ScoreDocument.pageHeight = height;
}

void SetScoreStaffSizes(int32_t staffHeight, int32_t widestStaff) {
  g_ScoreDocument.staffHeight = staffHeight;
  g_ScoreDocument.widestStaff = widestStaff;
}

// ---- Saved state and work folders ------------------------------------------------------------

void CleanWorkFolders() {
  // One buffer serves all the paths, so each File_SharedPath call must stay directly before the
  // operations that use its result.
  TCHAR path[kFolderPathUnits];
  File_SharedPath(path, u"TDir/");
  File_PurgeDataFolders(path);
  File_SharedPath(path, u"ScanData");
  if (File_Exists(path)) File_Delete(path);
  File_SharedPath(path, u"Transfers");
  File_EmptyFolder(path);
  File_SharedPath(path, u"TDir");
  File_DeleteTree(path);
}
