// Reading the score file and its backup form: parse into a fresh document, check everything,
// then swap it in.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/files/byte_reader.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/messages/message_box.h"
#include "platform/messages/messages.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "score/files/score_backup.h"
#include "score/files/score_closing.h"
#include "score/files/score_file.h"
#include "score/files/score_undo.h"
#include "score/pages/page_items.h"
#include "score/pages/score_page_switch.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "song/document_record.h"
#include "song/rip_list.h"

namespace {

// Turns the bytes of a score file into a new ScoreDocument and puts it in place of the open one.
// ReadScore drives the work: it loads the bytes, lets ParseScoreFile fill and check a separate
// document, and replaces the global score only once that succeeds. SwapScoreDocument then
// exchanges the two, StorePageRecords writes the embedded page data back out as files, and a
// non-quiet read goes on to reset undo, names and the current page. ParseScoreFile relies on
// ByteReader remembering a failed read, so several reads may share one ok() test, but a length
// handed to Take is tested first.
constexpr int kMaxNameUnits = kStaffNameUnits - 1;
constexpr size_t kMaxMagicBytes = 16;
constexpr size_t kMaxCreatorBytes = 256;

// A staff name: UTF-16 from version 3, Mac OS Roman bytes before; at most 127 units.
bool ReadName(ByteReader& in, int version, TCHAR* out) {
  // The loop runs once more than a name has units, so that a name of exactly kMaxNameUnits still
  // finds its terminator. A non-zero unit in that last place means the name is too long, and the
  // reader is failed rather than the name cut. With `out` null the name is read past under the
  // same limits.
  for (int i = 0; i <= kMaxNameUnits; ++i) {
    const uint32_t unit = version >= 3 ? in.Unsigned(2) : in.U8();
    if (!in.ok()) return false;
    if (unit == 0) {
      if (out != nullptr) out[i] = 0;
      return true;
    }
    if (i == kMaxNameUnits) break;
    if (out != nullptr) {
      out[i] = version >= 3 ? static_cast<TCHAR>(unit) : Str_MacRomanToUnit(static_cast<unsigned char>(unit));
    }
  }
  in.Fail();
  return false;
}

bool Fail(ParsedScoreFile& result, const char* key) {
  result.errorKey = key;
  return false;
}

// Runs `change` over every object of a checked stream.
template <typename Change>
void ForEachObject(StaffStream& stream, int version, Change change) {
  // The change works in place and stream.length is not updated, so it must leave the size of the
  // object as it is.
  ForEachScoreObject(stream.bytes, static_cast<size_t>(stream.length), version, 0,
                     [&](size_t at, const uint8_t*, int objectLength) {
                       change(stream.bytes + at, objectLength);
                       return true;
                     });
}

// A multi-bar rest spans 1 to 1023 bars; one of 0 bars would count the bars of its staff
// backwards.
bool HasEmptyBarRest(const StaffStream& stream, int version) {
  bool empty = false;
  ForEachScoreObject(stream.bytes, static_cast<size_t>(stream.length), version, 0,
                     [&](size_t, const uint8_t* o, int objectLength) {
                       // `empty` is set anew for each object, and returning false on the first hit
                       // ends the walk, so a later object cannot overwrite the finding. The length
                       // test comes first because the rest's data needs a second byte.
                       empty = objectLength >= 2 && ScoreObjectKindOf(o[0]) == ScoreObjectKind::kRest &&
                               IsBarRest(o) && BarRestCount(o) == 0;
                       return !empty;
                     });
  return empty;
}

// Replaces the stream's contents with a copy of `bytes`, with kStreamReadSlackBytes of room beyond
// them. The length stays 0 until the copy is done, so a failed allocation leaves an empty stream
// and not a length without bytes behind it.
bool FillStream(StaffStream& stream, const uint8_t* bytes, int32_t length) {
  FreeStream(stream);
  stream.length = 0;
  if (!GrowStream(stream, length + kStreamReadSlackBytes)) return false;
  if (length > 0) std::memcpy(stream.bytes, bytes, static_cast<size_t>(length));
  stream.length = length;
  return true;
}

}  // namespace

// Reads the fields in the order EncodeScoreFile writes them; a field added to one must be added at
// the same place in the other. A failure returns at once and leaves `doc` partly filled, possibly
// with streams allocated.
bool ParseScoreFile(const uint8_t* bytes, size_t length, bool backupForm, bool upConvert, ScoreDocument& doc,
                    ParsedScoreFile& result) {
  ByteReader in(bytes, length);
  std::string magic;
  if (!in.ZString(&magic, kMaxMagicBytes) || magic != (backupForm ? "Backup" : "Manscrpt")) {
    return Fail(result, "ER_badopt");
  }
  if (!in.ZString(nullptr, kMaxCreatorBytes)) return Fail(result, "ER_badopt");
  const int version = in.U8();
  if (!in.ok() || version < 1) return Fail(result, "ER_badopt");
  result.fileVersion = version;
  // Newer files are read with the rules of version 3 and later; the document keeps at most the
  // newest version it knows.
  doc.streamVersion = static_cast<uint8_t>(std::min(version, static_cast<int>(kScoreFormatVersion)));
  if (backupForm) in.Skip(kScoreBackupExtensionBytes);
  // The header holds halves, so sizes come back even: a stored 1485 gives 2970.
  doc.pageWidth = in.I16() * 2;
  doc.pageHeight = in.I16() * 2;
  doc.staffHeight = in.U8() * 2;
  doc.widestStaff = in.I16() * 2;
  const int streams = in.U8();
  if (!in.ok() || streams < 1) return Fail(result, "ER_badopt");
  // A page has a size: the stored halves (16 bits, signed) allow up to 65534 tenths of a mm
  // each way, what the page layout's 16-bit fifths of a millimetre reach.
  if (doc.pageWidth <= 0 || doc.pageHeight <= 0) return Fail(result, "ER_badopt");
  // Nor is a staff narrower than nothing (the halving would move it on every save).
  if (doc.widestStaff < 0) return Fail(result, "ER_badopt");
  if (streams > kScoreStreamCount) return Fail(result, "ER_toomanystaves");
  doc.staffCount = streams;

  std::vector<uint8_t> marks[kScoreStreamCount];
  for (int i = 0; i < streams; ++i) {
    const uint32_t packed = in.U24();
    if (!in.ok()) return Fail(result, "ER_badopt");
    doc.descriptors[i] = UnpackStaffDescriptor(packed);
    // The hidden state of the tab rhythm is kept per document but stored in the descriptors of tab
    // staves, where a clear bit 17 means hidden. With several tab staves the last one read
    // decides; with none, tabRhythmSeen stays false and ReadScore leaves the global setting alone.
    if (doc.descriptors[i].tabStaff) {
      result.tabRhythmSeen = true;
      result.tabRhythmHidden = (packed & (1u << 17)) == 0;
    }
    // The second name is the abbreviation. It is checked and dropped, since the abbreviation is
    // worked out from the full name when needed.
    if (!ReadName(in, version, doc.staffNames[i]) || !ReadName(in, version, nullptr)) {
      return Fail(result, "ER_badopt");
    }
    const int32_t streamLength = in.I32();
    const uint8_t* objects = nullptr;
    if (!in.ok() || streamLength < 1 || !in.Take(static_cast<size_t>(streamLength), &objects)) {
      return Fail(result, "ER_badopt");
    }
    // The walk comes before the stream is copied or changed, because the object loops below rely
    // on object lengths that stay inside the stream. It also collects the stream's layout marks
    // for the comparison with the skeleton.
    if (!WalkScoreStream(objects, static_cast<size_t>(streamLength), version, &marks[i])) {
      return Fail(result, "ER_badopt");
    }
    if (!FillStream(doc.staves[i], objects, streamLength)) return Fail(result, "MGS_memtask");
    // This and the doubling below walk with the file's own version, not the capped
    // doc.streamVersion, since that is the form the objects were checked in.
    if (upConvert && version <= 3) {
      ForEachObject(doc.staves[i], version, [](uint8_t* o, int n) { UpConvertScoreObject(o, n); });
    }
    ForEachObject(doc.staves[i], version,
                  [version](uint8_t* o, int n) { DoubleTextCoordinates(o, n, version); });
    if (HasEmptyBarRest(doc.staves[i], version)) return Fail(result, "ER_badopt");
  }

  const int32_t skeletonLength = in.I32();
  const uint8_t* skeleton = nullptr;
  if (!in.ok() || skeletonLength < 1 || !in.Take(static_cast<size_t>(skeletonLength), &skeleton)) {
    return Fail(result, "ER_badopt");
  }
  std::vector<uint8_t> skeletonMarks;
  // The skeleton consists of layout marks alone, one byte each, so the number of marks found must
  // equal its length. A skeleton of 12 bytes that yields 11 marks holds something else and is
  // refused.
  if (!WalkScoreStream(skeleton, static_cast<size_t>(skeletonLength), version, &skeletonMarks) ||
      skeletonMarks.size() != static_cast<size_t>(skeletonLength)) {
    return Fail(result, "ER_badopt");
  }
  // Equal marks in the same order mean that the staves agree on where systems and pages end, so
  // the page table built below fits them all.
  for (int i = 0; i < streams; ++i) {
    if (marks[i] != skeletonMarks) return Fail(result, "ER_badopt");
  }
  // Unused streams get the bare skeleton, so they have the same systems and pages as the staves in
  // use but no music.
  for (int i = streams; i < kScoreStreamCount; ++i) {
    if (!FillStream(doc.staves[i], skeleton, skeletonLength)) return Fail(result, "MGS_memtask");
  }

  const char* pageKey = nullptr;
  // This has to come before the page ids: the file gives no count for them, and the loops below
  // take doc.pageCount from the page breaks found here.
  if (!IndexPageBreaksOf(doc, &pageKey)) return Fail(result, pageKey);
  for (int p = 0; p < kScoreMaxPages; ++p) doc.pageImages[p] = ScorePageImage();

  if (version >= 2) {
    for (int p = 0; p < doc.pageCount; ++p) doc.pageIds[p] = in.I32();
    for (int p = 0; p < doc.pageCount; ++p) doc.pageSourceIds[p] = in.I32();
    const int32_t records = in.I32();
    if (!in.ok() || records < 0) return Fail(result, "ER_badopt");
    // Records beyond the number of pages are left unread, so a record's index is also a valid page
    // index in StorePageRecords.
    const int32_t kept = std::min(records, doc.pageCount);
    for (int32_t r = 0; r < kept; ++r) {
      ScoreFilePageRecord record;
      // The header length counts the 8 bytes of the three fields that follow. These are read
      // whatever the length says, and only a surplus is skipped: a length of 12 skips 4 more
      // bytes, which lets a longer header be read.
      const int32_t headerLength = std::max<int32_t>(in.I16(), 0);
      record.dataFile = in.I16();
      record.second = in.I16();
      record.sidebarId = in.I32();
      if (headerLength > 8) in.Skip(static_cast<size_t>(headerLength - 8));
      const int32_t dataLength = in.I32();
      const uint8_t* data = nullptr;
      if (!in.ok() || dataLength < 0) return Fail(result, "ER_badopt");
      if (dataLength > 0) {
        if (!in.Take(static_cast<size_t>(dataLength), &data)) return Fail(result, "ER_badopt");
        record.data.assign(data, data + dataLength);
      }
      result.records.push_back(std::move(record));
    }
    if (!in.ok()) return Fail(result, "ER_badopt");
  }
  return true;
}

namespace {

// Gives each page record its data-file number, unique among the pages read so far (a page-list
// record could match none: the list is empty here), and writes its data file.
void StorePageRecords(const std::vector<ScoreFilePageRecord>& records, bool quiet) {
  // `largest` is the highest number given out so far, so `largest` + 1 is free. Records numbered
  // 4, 4, 2, 4 become 4, 5, 2, 6. When the next number would pass 0x7FFF, the 16-bit limit of the
  // field, the page gets -1 and no data file.
  int32_t largest = -1;
  for (size_t r = 0; r < records.size(); ++r) {
    const ScoreFilePageRecord& record = records[r];
    int32_t number = record.dataFile;
    if (number >= 0) {
      bool taken = false;
      for (size_t earlier = 0; earlier < r; ++earlier) taken |= g_ScorePageImages[earlier].dataFile == number;
      if (taken) number = largest + 1 <= 0x7FFF ? largest + 1 : -1;
      largest = std::max(largest, number);
    }
    ScorePageImage& image = g_ScorePageImages[r];
    image.dataFile = static_cast<int16_t>(number);
    image.second = record.second;
    image.uniqueId = record.sidebarId;
    // The global holds one id for the whole score, so the last record's id stays.
    if (!quiet) g_ScoreSidebarId = record.sidebarId;
    if (number >= 0 && !record.data.empty()) {
      TCHAR path[kFolderPathUnits];
      PageDataFilePath(path, number, true, true);
      WriteFileReplacing(path, record.data.data(), record.data.size());
    }
  }
}

void SetDocumentNameFromPath(const TCHAR* path) {
  TCHAR leaf[kScoreNameUnits] = {};
  const TCHAR* name = Str_LeafName(path);
  size_t n = std::min<size_t>(Str_Length(name), kScoreNameUnits - 1);
  std::copy(name, name + n, leaf);
  // Looks for the dot in the last four units only, which fits an extension of up to three letters:
  // "Sonata.opt" becomes "Sonata", while a dot further forward remains part of the name.
  for (size_t back = 1; back <= 4 && back <= n; ++back) {
    if (leaf[n - back] == u'.') {
      leaf[n - back] = 0;
      break;
    }
  }
  // The result lies in a buffer shared between calls, so it is copied out at once, terminator
  // included.
  const TCHAR* cleaned = MakeDocumentName(leaf);
  std::copy(cleaned, cleaned + Str_Length(cleaned) + 1, g_ScoreDocument.name);
}

}  // namespace

namespace {

ScoreOpenOutcome ReadScore(const TCHAR* path, bool quiet, bool backupForm) {
  if (path == nullptr || path[0] == 0) return {};
  if (!quiet && g_ScoreSaved == 0 && AskToSaveScore("MGS_TLunsavedl") == kIDCancel) {
    return ScoreOpenOutcome{ScoreOpenStatus::kCancelled, nullptr};
  }
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes, kScoreFileMaxBytes)) {
    // A path without a file gives kFailed with no key and no alert. A file that exists but could
    // not be read whole is reported as "ER_badopt".
    if (!File_Exists(path)) return {};
    ReportScoreMessage("ER_badopt");
    return ScoreOpenOutcome{ScoreOpenStatus::kFailed, "ER_badopt"};
  }
  auto fresh = std::make_unique<ScoreDocument>();
  ParsedScoreFile parsed;
  // The up-conversion is for old user files only; undo files and backups hold current objects.
  const bool upConvert = !quiet && !backupForm;
  const bool parsedOk = ParseScoreFile(bytes.data(), bytes.size(), backupForm, upConvert, *fresh, parsed);
  if (!parsedOk) {
    FreeDocumentStreams(*fresh);
    const char* key = parsed.errorKey != nullptr ? parsed.errorKey : "ER_badopt";
    ReportScoreMessage(key);
    return ScoreOpenOutcome{ScoreOpenStatus::kFailed, key};
  }

  // The file is good: the old score goes, the new one comes in whole.
  std::copy(std::begin(g_ScoreDocument.path), std::end(g_ScoreDocument.path), fresh->path);
  std::copy(std::begin(g_ScoreDocument.name), std::end(g_ScoreDocument.name), fresh->name);
  fresh->saved = g_ScoreDocument.saved;
  fresh->resolution = g_ScoreDocument.resolution;
  fresh->currentPage = quiet ? std::min(g_ScoreDocument.currentPage, fresh->pageCount) : 1;
  if (!quiet) {
    // The failure returns all lie above this point; from here on the open score is given up.
    g_ScorePageCount = 0;
    g_ScoreSaved = 1;
    DiscardScore(nullptr, true, false);
    // Every save type offers the opened file's name. A backup's file name is no name of the
    // user's: a recovered score keeps the empty names, as a new one has.
    if (!backupForm && Str_Length(path) < static_cast<size_t>(kScorePathUnits)) {
      for (auto& name : g_ScoreSaveBaseNames) CopyPathWithoutExtension(name, path);
    }
  }
  // After the swap `fresh` holds the previous document, so the next line frees the old streams and
  // not those just read.
  SwapScoreDocument(*fresh);
  FreeDocumentStreams(*fresh);
  if (parsed.tabRhythmSeen) g_TabRhythmHidden = parsed.tabRhythmHidden ? 1 : 0;
  ClearCurrentPageLayout();
  // Runs after the swap because it fills the global page images.
  StorePageRecords(parsed.records, quiet);

  if (!quiet) {
    g_PageMargins.automatic = g_PageMargins.automaticCopy;
    ResetScoreUndo();
    g_ScoreEditLocked = true;
    // A backup's path goes neither into the document nor into the recent files, so it is not taken
    // for the user's own file.
    if (!backupForm) {
      size_t n = std::min<size_t>(Str_Length(path), kScorePathUnits - 1);
      std::copy(path, path + n, g_ScoreDocument.path);
      g_ScoreDocument.path[n] = 0;
      AddRecentFile(path);
      SetCurrentScoreRip(path);
    }
    SetDocumentNameFromPath(path);
    SetScoreSavedState(1);
    g_ScoreCurrentPage = 0;
    g_ScoreBackupPending = 0;
    GoToScorePage(1, false, true, false);
    FindPageStartTimeSignature();
  }
  // From version 3 on the score takes the current version, which later saves then write. A score
  // of version 1 or 2 keeps its version, and with it the one-byte names.
  if (parsed.fileVersion >= 3 && !quiet) g_ScoreStreamVersion = g_ScoreCurrentVersion;
  return ScoreOpenOutcome{ScoreOpenStatus::kOpened, nullptr};
}

}  // namespace

bool ReadScoreFile(const TCHAR* path, bool quiet, bool backupForm) {
  return ReadScore(path, quiet, backupForm).Opened();
}

ScoreOpenOutcome ReadScoreFileOutcome(const TCHAR* path) { return ReadScore(path, false, false); }
