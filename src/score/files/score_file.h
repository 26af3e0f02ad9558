// The score file: "Manscrpt" (".opt", the user's score) and its "Backup" form (the automatic
// backup and the undo files). Little-endian: magic, creator, version, (backup: 13 clock bytes),
// halved page size and staff metrics, the staff records with their packed objects (text
// coordinates halved), the layout skeleton, and from version 2 the page ids and one page record
// per page embedding the page's data file.
//
// Writing is safe: the whole file is built in memory, written to its temporary name
// (File_OpenReplacement), checked (every write and the close) and renamed over the target; after a
// failure the old file is untouched.
//
// Reading is checked: the file is parsed into a fresh document and every length is tested against
// the bytes left; the page size is positive; every stream is walked (no object crosses its end, it
// ends with 0x90, its layout marks are the skeleton's, no multi-bar rest spans 0 bars). Only a
// good file replaces the document; a bad one is refused with "ER_badopt" (or "ER_toomanystaves",
// "ER_pgovld", "MGS_memtask") and the open score stays.
// Up to 64 staves plus the base staff are read, as many as the writer and the instrument set-up
// produce.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/tchar.h"

struct ScoreDocument;

// The save command of the score file format.
inline constexpr int kScoreSaveCommand = 25205;
// Bytes of the backup form's header extension.
inline constexpr int kScoreBackupExtensionBytes = 13;
// Largest score file read (bytes).
inline constexpr int32_t kScoreFileMaxBytes = 0x7FFFFFFF;

// The sidebar id stored in every page record and the backup-pending flag: score_globals.h.

// Writes the document to `path`. `quiet`: no saved-state change; `backupForm`: magic "Backup" and
// the clock extension; `undoSnapshot`: neither writes the current page's data first nor marks
// anything saved. False when the file could not be written completely (the old file is kept).
// `maxVersion` caps the format version written (a receiving application's; 0: no cap; see
// `ScoreFormatVersionFor`).
bool WriteScoreFile(const TCHAR* path, bool quiet, bool backupForm, bool undoSnapshot, int maxVersion = 0);

// The format version `EncodeScoreFile` writes for a document of `documentVersion` capped at
// `maxVersion` (0 or less: no cap): the smaller, except that a version of 3 or more (16-bit
// texts) is never written below 3, whose objects have another form.
int ScoreFormatVersionFor(int documentVersion, int maxVersion);
// Replaces the document with the file at `path` (see the header comment). `quiet` reads are the
// undo ring's: no question, no up-conversion, the document keeps the file's version.
bool ReadScoreFile(const TCHAR* path, bool quiet, bool backupForm);

// How a user's open of a score file went.
enum class ScoreOpenStatus {
  kOpened,     // the file replaced the document
  kCancelled,  // the user cancelled the question about the unsaved score: no alert
  kFailed,     // the open score stays: `alertKey` names the alert shown, or is null when the file
               // does not open for reading (nothing shown; callers check the path first)
};

struct ScoreOpenOutcome {
  ScoreOpenStatus status = ScoreOpenStatus::kFailed;
  // kFailed: "ER_badopt", "ER_toomanystaves", "ER_pgovld" or "MGS_memtask"; null otherwise.
  const char* alertKey = nullptr;
  bool Opened() const { return status == ScoreOpenStatus::kOpened; }
};

// `ReadScoreFile` of a user's score (not quiet, not the backup form), with its outcome.
ScoreOpenOutcome ReadScoreFileOutcome(const TCHAR* path);

// The bytes `WriteScoreFile` writes for the present document (page data files included).
std::vector<uint8_t> EncodeScoreFile(bool backupForm, int maxVersion = 0);

// One page record as read from a file.
struct ScoreFilePageRecord {
  int16_t dataFile = -1;
  int16_t second = 0;
  int32_t sidebarId = -1;
  std::vector<uint8_t> data;
};

// What a parse of a score file gives.
struct ParsedScoreFile {
  int32_t fileVersion = 0;
  bool tabRhythmHidden = false;
  bool tabRhythmSeen = false;
  std::vector<ScoreFilePageRecord> records;
  const char* errorKey = nullptr;  // set when the parse failed
};

// Parses `bytes` into `document` (a fresh instance; its streams are filled, its page table
// rebuilt). `upConvert`: run the up-conversion when the file is of version 3 or lower. False with
// `result.errorKey` set when the bytes are not a good score file of the form asked for; `document` is then to
// be freed by the caller.
bool ParseScoreFile(const uint8_t* bytes, size_t length, bool backupForm, bool upConvert,
                    ScoreDocument& document, ParsedScoreFile& result);

// Writes `count` bytes to a temporary beside `path` (File_OpenReplacement) and renames it over `path`; false
// (temporary file removed, target untouched) when a write, the close or the rename failed.
bool WriteFileReplacing(const TCHAR* path, const uint8_t* bytes, size_t count);
// Reads a whole file; false when it does not open, is larger than `maxBytes` or reads short.
bool ReadWholeFile(const TCHAR* path, std::vector<uint8_t>& out, int32_t maxBytes);

// After a normal save: marks the saved pages in the page list and writes "!Index".
void MarkPagesSavedAndWriteIndex();

// ---- Document names and staff descriptors
// ------------------------------------------------------------------

// The name with trailing white space and digits removed and each of " ' / : \ made "_"
// (shared buffer).
const TCHAR* MakeDocumentName(const TCHAR* name);

// Packs and unpacks the 24-bit staff descriptor of the file for `version`.
struct StaffDescriptor;
uint32_t PackStaffDescriptor(const StaffDescriptor& descriptor, int version, bool tabRhythmHidden);
StaffDescriptor UnpackStaffDescriptor(uint32_t packed);
