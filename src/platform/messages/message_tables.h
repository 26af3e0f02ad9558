// Message tables: every text the user sees is named in the code by an ASCII message key
// ("MGS_...", "ER_...", "INST_...", ...) and looked up in two message tables next to the
// executable: `<folder of the executable>/Resources/FarrowdunCommon.strings` first, then
// `Common.strings`; a key that neither holds is its own text. The tables are in the Apple
// .strings format: one `"KEY" = "text";` per entry, escapes \" \\ \n \t \r \uXXXX, comments
// /* ... */ and // ..., UTF-8 (an optional byte-order mark is skipped). The reports built on the
// lookup are in messages.h.
//
// Global records (message_tables.cpp): `g_MsgDefaultFile`, the tables once read (read on first
// lookup, then kept) and the folder they are read from. `Msg_ResetForTests` forgets the tables
// and the folder override.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/text/tchar.h"

// Copies the text of `key` into `out`: at most count - 1 units, then a terminator (nothing is
// written when `count` is below 1). Any thread.
void Msg_Lookup(int fileHandle, const char* key, TCHAR* out, int count);

// `Msg_Lookup` with `g_MsgDefaultFile`; always true.
bool Msg_LookupKey(const char* key, TCHAR* out, int count);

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
