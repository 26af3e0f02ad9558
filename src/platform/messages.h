// Message tables and the engine's reports to the user.
//
// Every text the user sees is named in the code by an ASCII message key ("MGS_...", "ER_...",
// "INST_...", ...) and looked up in two message tables next to the executable:
// `<folder of the executable>/Resources/FarrowdunCommon.strings` first, then `Common.strings`;
// a key that neither holds is its own text. The tables are in the Apple .strings format: one
// `"KEY" = "text";` per entry, escapes \" \\ \n \t \r \uXXXX, comments /* ... */ and // ...,
// UTF-8 (an optional byte-order mark is skipped).
//
// Global records (messages.cpp): `g_MsgDefaultFile`, the tables once read (read on first
// lookup, then kept) and the folder they are read from. `Msg_ResetForTests` forgets the tables
// and the folder override.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/tchar.h"

// Copies the text of `key` into `out`: at most count - 1 units, then a terminator (nothing is
// written when `count` is below 1). Any thread.
void Msg_Lookup(int fileHandle, const char* key, TCHAR* out, int count);

// `Msg_Lookup` with `g_MsgDefaultFile`; always true.
bool Msg_LookupKey(const char* key, TCHAR* out, int count);

// Formats a text the caller did not write (a message table's) as `Str_VPrintf` does, and reports
// `kUnsupportedFormatText` through `ReportError` (on the main task only) when the text holds a
// conversion the formatter does not support. Returns the formatter's result.
int Msg_FormatText(TCHAR* out, unsigned size, const TCHAR* format, ...);
int Msg_VFormatText(TCHAR* out, unsigned size, const TCHAR* format, va_list args);

// On the main task: looks up `key` (512 units), formats it with the arguments (`Msg_VFormatText`,
// 512 units: the conversions of the text decide how the arguments are read; a longer result is
// cut), ends any mouse drag and shows it titled "MGS_TLmessage", informational, one OK button;
// returns when it is closed. Elsewhere: returns at once, showing nothing. The first argument is
// not used (callers pass 0).
void Msg_Report(int first, const char* key, ...);

// As `Msg_Report`, with a ready text.
void Msg_ReportText(int first, const TCHAR* text);

// On the main task: brings the program to the front, ends any mouse drag and asks the question
// `text` (a blank line divides the headline from the explanation) titled "MGS_TLerror" with Yes
// and No; 1 for Yes, 2 for anything else. Elsewhere: 2 at once. The second argument is not used.
int Msg_ReportError(const TCHAR* text, int second);

// Reports `key` without arguments. With `onMainThread` set the caller is on the main task and
// this is `Msg_Report`; otherwise the report runs on the main task while the caller waits (a
// caller that is the main task after all reports directly). The key's text must have no
// conversions but "%%"; any other is shown as it stands. Must not be called from a thread that
// the main task is waiting for.
void Msg_ReportOnMainThread(int first, const char* key, bool onMainThread);

// ---- Tables ---------------------------------------------------------------------------------

// Names of the two tables, in lookup order.
inline constexpr const char* kMsgTableFarrowdunCommon = "FarrowdunCommon";
inline constexpr const char* kMsgTableCommon = "Common";

// A problem found while reading a table; the entry it concerns is left out.
struct StringsTableIssue {
  std::size_t line = 0;  // 1-based
  std::string what;
};

// A message table as read from its bytes.
struct StringsTable {
  std::unordered_map<std::string, std::u16string> entries;  // a repeated key keeps its last text
  std::vector<StringsTableIssue> issues;
};

// Reads a table in the .strings format from outside bytes (any bytes are safe: bad entries are
// reported as issues and skipped; bad UTF-8 becomes U+FFFD).
StringsTable Msg_ParseStringsTable(std::string_view bytes);

// The folder the tables are read from: the override when one is set, otherwise
// `<folder of the executable>/Resources`.
std::filesystem::path Msg_ResourcesFolder();

// Reads the tables from `folder` from now on (empty: the default folder again). For tests.
void Msg_SetResourcesFolder(const std::filesystem::path& folder);

// Forgets the tables read so far and the folder override.
void Msg_ResetForTests();

// Would show the hint of a message key; this program has no hint line (window_glue.cpp).
void Msg_ShowHint(const char* key);
