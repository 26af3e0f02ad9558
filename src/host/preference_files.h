// Preference files: the Linux stand-in for the per-application settings store.
//
// One file per preference domain, a GLib key file with a single group "Preferences" whose keys
// are the stored keys and whose values are the stored texts (GLib's escapes for line ends,
// tabs, backslashes and leading spaces). All text here is UTF-8.
//
// Reading checks everything it takes from the file: a file larger than kPreferenceFileMaxBytes
// is refused; lines GLib cannot parse, keys that are not valid keys, values that are not valid
// UTF-8 and values with an escape GLib does not know are left out, and the rest is read.
//
// Writing goes to a temporary beside it, checks every write, the flush to disk and the close, then
// renames the temporary file over `path`; any failure removes the temporary file and leaves
// the old file as it was.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace host {

using PreferenceEntries = std::map<std::string, std::string>;

inline constexpr std::string_view kPreferenceGroup = "Preferences";
inline constexpr std::size_t kPreferenceFileMaxBytes = 4 * 1024 * 1024;

enum class PreferenceFileStatus {
  kRead,        // the file was read (it may hold no entries)
  kDamaged,     // the file was read, but some of its lines or entries were left out
  kMissing,     // there is no file
  kUnreadable,  // the file exists but could not be read, or is too large
};

// True when GLib can store `key` as a key and read it back as the same key: not empty, no '=',
// '[', ']', line end or NUL byte, not beginning with '#' or a space, not ending with a space,
// and valid UTF-8.
bool IsPreferenceKey(std::string_view key);

// Parses key-file text. Entries of the group "Preferences" replace those in `entries`; other
// groups are ignored. Lines GLib refuses, and entries of the group that cannot be read, are
// left out and counted in `leftOut` (optional). False (and `entries` untouched) only when the
// text is larger than kPreferenceFileMaxBytes.
bool ParsePreferenceText(std::string_view text, PreferenceEntries& entries, std::size_t* leftOut = nullptr);

// The key-file text of the entries (group "Preferences"); entries whose key is not a valid key
// or whose value is not valid UTF-8 are left out. ParsePreferenceText of the result gives the
// entries back.
std::string FormatPreferenceText(const PreferenceEntries& entries);

// Reads the file at `path` into `entries` (cleared first); `leftOut` (optional) gets the number
// of lines and entries left out of a damaged file.
PreferenceFileStatus ReadPreferenceFile(const std::string& path, PreferenceEntries& entries,
                                        std::size_t* leftOut = nullptr);

// One line on standard error for a damaged or unreadable file (nothing for the other states).
void ReportPreferenceFile(const std::string& path, PreferenceFileStatus status, std::size_t leftOut);

// Writes the entries to `path` (creating its folder) by way of a temporary beside it. Entries whose key
// is not a valid key are left out. False when anything failed; the old file is then untouched.
bool WritePreferenceFile(const std::string& path, const PreferenceEntries& entries);

// The rename step of WritePreferenceFile; tests install a failing one. Null restores rename(2).
using PreferenceRenameFunction = int (*)(const char* from, const char* to);
void SetPreferenceRenameForTests(PreferenceRenameFunction rename);

}  // namespace host
