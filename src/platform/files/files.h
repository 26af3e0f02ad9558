// The buffered file library: every file the engine reads or writes itself goes through here.
//
// Files are standard I/O streams opened by 16-bit path (UTF-16, '/' separated) and a one-byte
// open reason. Up to eight open streams can have a memory buffer in front of them so that
// byte-by-byte record formats run at block speed. Integers are read and written in either byte
// order; floats and doubles as their IEEE bits, low byte first; text as UTF-16LE units.
//
// Failures come back as a pointer to an error block whose message is the text of an "ER_" key;
// success is a null pointer. The error block belongs to the calling thread and is overwritten by
// that thread's next failure.
//
// Threads: streams are opened and closed on any thread. The buffer table is guarded by its own
// lock; a single stream must still be used by one thread at a time, strictly in sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/drawing/rgb_colour.h"
#include "platform/text/tchar.h"

// Error block of the file library: number (always 0 here) and a message of at most 251 units
// plus the terminator.
struct OsError {
  int32_t errnum;
  TCHAR errmess[252];
};

// Open reasons (the stream mode in brackets). Any other value fails like a file that does not open.
inline constexpr uint8_t kFileReasonRead = 0x40;       // "rb": read an existing file
inline constexpr uint8_t kFileReasonWrite = 0x80;      // "wb": create or truncate, write
inline constexpr uint8_t kFileReasonAppend = 0xC0;     // "ab+": append and read, created when missing
inline constexpr uint8_t kFileReasonReadWrite = 0xF0;  // "rb+": read and write an existing file

// Rows of the buffer table: at most this many streams are buffered at once.
inline constexpr int kFileBufferRows = 8;

// Largest path, in bytes of the file system's representation, that the library hands to the
// system: a path of 1,024 16-bit units with its terminator (the folder code's kFolderPathUnits)
// takes up to three bytes for each unit (four for the two units of a surrogate pair), after the
// "/volumes/" of a path that does not begin with '/'.
inline constexpr size_t kFileSystemPathBytes = 9 + 3 * (1024 - 1) + 1;

// ---------------------------------------------------------------------------------------------
// Opening, closing and whole files
// ---------------------------------------------------------------------------------------------

// Opens `path` for `reason`. With `bufferBytes` > 0 a buffer of that many bytes is attached
// (reason 0x40: filled at once); with eight buffered streams open, or when the block cannot be
// allocated, the stream is returned unbuffered and nothing is reported. Null when the file does
// not open, is a folder (EISDIR) or the reason is unknown; with `report`, the text of
// File_FormatOpenFailure is shown through ReportError (main task only).
FILE* File_Open(const TCHAR* path, uint8_t reason, bool report, uint32_t bufferBytes);

// Why `path` does not open for reading: 0 when it opens, else the system error number (ENOENT
// for a missing file, EACCES, EISDIR for a folder, ENAMETOOLONG for a path that does not fit).
// Nothing is reported.
int File_OpenError(const TCHAR* path);

// Units of the text File_FormatOpenFailure writes, terminator included.
inline constexpr int kFileOpenFailureUnits = 512;

// The report of a file that does not open: the text of "ER_noopen_" (at most 63 units), the
// path, ": ", the system's reason for `systemError` and " (<number>)", cut to `capacity` units.
void File_FormatOpenFailure(TCHAR* out, int capacity, const TCHAR* path, int systemError);

// Flushes and drops the stream's buffer, then closes it. Null, or the error block with
// "ER_nobytesstored" when buffered bytes of the stream could not be written (in the final flush
// or an earlier one), or "ER_noclose" when the close itself fails or the stream had a write error.
// Buffered streams must be closed with File_Close (any other close leaves a stale table row).
OsError* File_Close(FILE* stream);

// Plain open with a 16-bit stdio mode string ("rb", "r+b", ...); no buffer. Null on failure.
FILE* File_OpenWide(const TCHAR* path, const TCHAR* mode);

// True when the path opens for reading; an existing folder counts as existing.
bool File_Exists(const TCHAR* path);

// Makes one folder (mode 0755). 0, or -1 when it cannot be made (also when it exists).
int File_CreateFolder(const TCHAR* path);

// Removes a file or an empty folder. Null, or the error block with "ER_nodelete".
OsError* File_Delete(const TCHAR* path);

// Renames with the system rename (replaces an existing target). Always 0; failures unreported.
int File_Rename(const TCHAR* from, const TCHAR* to);

// Reads the whole file into `block`, which holds `capacity` bytes; `outLength` (optional) gets
// its length. Null, or the error block with "ER_noopen" (does not open), "ER_noload" (size
// unknown, or larger than `capacity`: nothing is read) or "ER_noloadprop" (short read).
OsError* File_Load(const TCHAR* path, void* block, size_t capacity, int32_t* outLength);

// Size of the stream in bytes (a write buffer's waiting bytes are written first): a regular
// file's size as the system records it, other streams by seeking to the end and back. -1 for a
// folder, when the size cannot be found, and for a file of 2 GiB or more (the size does not fit
// 31 bits).
int32_t File_GetSize(FILE* stream);

// Seeks to `offset` bytes from the start. A write buffer's waiting bytes are written first and a
// read buffer's unread bytes are dropped, so the next read or write happens at `offset`.
// Null, or "ER_noseek".
OsError* File_Seek(FILE* stream, int32_t offset);

// The position at which the next read or write happens, buffer included; -1 on failure.
int32_t File_Tell(FILE* stream);

// Reads and drops `count` bytes; how many were still to skip when the end came first, else 0.
int32_t File_Skip(FILE* stream, int32_t count);

// False while a read buffer has unread bytes; otherwise the stream's end-of-file flag.
bool File_AtEof(FILE* stream);

// Copies `count` bytes (negative: the source's whole size) from the source's position to the
// destination's position through one block of `chunkBytes`. True when all was copied.
bool File_CopyBytes(FILE* dest, FILE* source, int32_t count, int32_t chunkBytes);

// Reads `count` bytes; the number missing when the data ended first (0 = all read), buffered or
// not.
int32_t File_ReadBytes(FILE* stream, void* block, int32_t count);

// Writes `count` bytes. Null, or the error block (number 0, message unchanged) when an
// unbuffered write writes fewer bytes.
OsError* File_WriteBytes(FILE* stream, const void* block, int32_t count);

// Free bytes for unprivileged users on the volume holding `path` (null: the shared folder),
// capped at 0xFFFFFFFF; 0x80000000 when the volume cannot be asked.
uint32_t File_GetFreeSpace(const TCHAR* path);
// With at most this many bytes free (just under 4 MiB) saving warns that the disk is almost full
// ("ER_discspcr") and saves anyway.
inline constexpr uint32_t kFileLowSpaceBytes = 0x3FFFFF;

// File specification record filled by File_GetCatalogInfo: the item's system path.
struct FileSpec {
  char path[kFileSystemPathBytes];
};

// Fills `spec` from `path`. 0 when the item exists, else the system status (-43: not found).
int File_GetCatalogInfo(FileSpec* spec, const TCHAR* path);

// Sets a file's type; no effect on this platform.
void File_SetType(const TCHAR* path, uint32_t fileType);

// Converts a 16-bit path to the file system's representation (UTF-8, NUL-terminated) in `out`
// of `outBytes` bytes. A path not starting with '/' is put under "/volumes/". Names the file
// system gave that are not UTF-8 come back to the same bytes: the library turns each byte that
// is not part of a UTF-8 sequence into the lone unit 0xDC00 + byte, and such a unit into that
// byte again. False, with `out` the empty string, when the path is null, does not fit, or is
// not a name this conversion gives back unchanged (an unpaired surrogate, or such byte units
// that would read back as other text): that name would open some other file.
bool File_ToSystemPath(const TCHAR* path, char* out, size_t outBytes);
// The 16-bit form of a name in the file system's bytes (a command line's or a drop's path): each
// byte outside a UTF-8 sequence becomes its byte unit, so that File_ToSystemPath gives the same
// bytes back and a name that is not UTF-8 still opens its own file. Any thread.
std::u16string File_FromSystemName(const std::string& bytes);
// The file system's bytes of a 16-bit path: File_ToSystemPath without a size limit of its own;
// empty when the path has none (see File_ToSystemPath). Any thread.
std::string File_SystemName(const TCHAR* path);

// ---------------------------------------------------------------------------------------------
// Replacing a file: every writer of a whole file writes a new temporary file beside its target
// (host::CreateTemporaryBeside: a fresh, unpredictable name, created exclusively and never
// through a symbolic link), checks every write and the close, and renames it over the target. A
// failure removes the temporary and leaves the target as it was.
// ---------------------------------------------------------------------------------------------

// Opens a new temporary file beside `target` for writing, with a buffer of `bufferBytes` when
// not 0 (as File_Open does for kFileReasonWrite); `temporary` gets its 16-bit path. Null when it
// cannot be made; with `report`, the text of File_FormatOpenFailure for the target is shown
// through ReportError.
FILE* File_OpenReplacement(const TCHAR* target, std::u16string* temporary, bool report, uint32_t bufferBytes);

// Ends a write begun with File_OpenReplacement: writes out the stream's buffer, flushes, syncs and
// closes it (`stream` may be null), then, when `written` and every step succeeded, renames the
// temporary over `target`. Otherwise the temporary is removed and the target is untouched. True
// when the target now holds the new file.
bool File_CommitReplacement(FILE* stream, const std::u16string& temporary, const TCHAR* target, bool written);

// Removes the temporary files that a crash or a kill left in the program's own folders (the
// shared folders of both brands with "RipWaves", "TDir" and "AIFFTemp", the documents folder with
// "Zuriva" and "RipLists", and the preference folders of both programs): regular files with a
// temporary's name, untouched for 10 minutes or more, so that a worker's save in progress is
// never taken. Called once at start-up. The number removed.
int File_SweepStaleTemporaries();

// Renames the finished `temporary` over `target` (the system rename, which replaces the target in
// one step). True when it did; false when either name does not convert or the rename fails, and
// then the target is unchanged.
bool File_RenameOver(const TCHAR* temporary, const TCHAR* target);

// ---------------------------------------------------------------------------------------------
// Primitives. Writers report nothing (File_Write8 gives 0, the others null); readers give the
// value. Bytes of a multi-byte value that lie past the end of the data read as 0, buffered or
// not; callers test File_AtEof or sizes first.
// ---------------------------------------------------------------------------------------------

int File_Write8(FILE* stream, int value);
// 0..255; unbuffered at end of file -1, buffered at the end of data 0.
int File_Read8(FILE* stream);

OsError* File_Write16(FILE* stream, uint32_t value);  // low byte first
uint16_t File_Read16(FILE* stream);
OsError* File_Write16BE(FILE* stream, uint32_t value);  // high byte first
uint16_t File_Read16BE(FILE* stream);
OsError* File_Write24(FILE* stream, uint32_t value);  // low byte first
uint32_t File_Read24(FILE* stream);
OsError* File_Write24BE(FILE* stream, uint32_t value);  // high byte first
uint32_t File_Read24BE(FILE* stream);
OsError* File_Write32(FILE* stream, uint32_t value);  // low byte first
uint32_t File_Read32(FILE* stream);
OsError* File_Write32BE(FILE* stream, uint32_t value);  // high byte first
uint32_t File_Read32BE(FILE* stream);
OsError* File_WriteFloat(FILE* stream, float value);  // IEEE single bits, low byte first
float File_ReadFloat(FILE* stream);
OsError* File_WriteDouble(FILE* stream, double value);  // IEEE double bits, low byte first
double File_ReadDouble(FILE* stream);

// 4 bytes: high byte of red, green, blue, then 0. Reading gives each component as byte * 256.
OsError* File_WriteRGB(FILE* stream, RGBColor colour);
RGBColor File_ReadRGB(FILE* stream);

// The string's units, low byte first, then the units 13 and 10. A CR (13) of the string itself is
// written as 13 followed by 0xDFFF, so that a name holding a CR keeps its line.
OsError* File_WriteLineW(FILE* stream, const TCHAR* text);
// Reads one line into `out` of `capacity` units (at least 1; 0 writes nothing), buffered or not:
// the rest of a line longer than capacity-1 units is consumed and dropped, so the fields after it
// stay in place. CR LF ends the line; CR 0xDFFF gives a CR of the text; a CR followed by any other
// unit ends the line with that unit consumed (files written before the mark). Unbuffered, a 0
// unit ends the line too; the end of data ends it.
void File_ReadLineW(FILE* stream, TCHAR* out, int capacity);

// The string's units, low byte first, then a 0 unit.
OsError* File_WriteStringW(FILE* stream, const TCHAR* text);
// Reads up to a 0 unit or the end of data, keeping at most capacity-1 units.
void File_ReadStringW(FILE* stream, TCHAR* out, int capacity);

// Reads 8-bit bytes up to and including a 0 byte, keeping at most capacity-1 of them; the rest
// of the string is consumed.
void File_ReadStringZ(FILE* stream, char* out, int capacity);

// ---------------------------------------------------------------------------------------------
// Internal operations of the buffer table (exposed for the primitives of other file formats
// and for tests). The *Via* and *Until* operations return null when the stream has a row (the
// work is done) and a private non-null block when it has none (the caller then uses the stream).
// ---------------------------------------------------------------------------------------------

// Attaches a buffer of `bytes` to the stream (reason 0x40: filled at once). Nothing happens with
// eight rows in use or when the block cannot be allocated.
void File_AttachBuffer(FILE* stream, uint32_t bytes, uint8_t reason);
// Refills a read row (reason 0x40) from the stream; other rows are left alone.
void File_FillBuffer(FILE* stream);
OsError* File_WriteViaBuffer(FILE* stream, const void* bytes, size_t count, bool reverse);
OsError* File_ReadViaBuffer(FILE* stream, void* bytes, size_t count, bool reverse);
OsError* File_ReadUntilByte(FILE* stream, char* out, int capacity, uint8_t terminator);
OsError* File_ReadUntilUnit(FILE* stream, TCHAR* out, int capacity, uint16_t terminator);
// Writes the waiting bytes of a write row (reasons 0x80 and 0xC0). Null, or "ER_nobytesstored"
// with the bytes left waiting.
OsError* File_FlushBuffer(FILE* stream);
// Frees the stream's row; later rows move down, keeping their order.
void File_DropBuffer(FILE* stream);

// Rows in use and whether a stream has one (tests and diagnostics).
int File_BufferCount();
bool File_HasBuffer(FILE* stream);
// Index of the stream's row (0 = attached first), or -1.
int File_BufferRow(FILE* stream);

// Drops every row without touching the streams, and clears the calling thread's error block.
// Tests call this so that each starts from an empty table.
void File_ResetBufferTable();
