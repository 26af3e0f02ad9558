// The preference store: the engine's registry-style settings interface.
//
// Settings are text or 32-bit integer values kept per user in this program's preference file,
// "$XDG_CONFIG_HOME/<domain>/preferences.conf" (a GLib key file, group "Preferences"); the
// domain is "melograver" in the application and "veyra-zuriva" in the worker. The stored key of
// a setting is its name followed by "." (the key suffix is always empty), whatever section was
// opened: the setting "Output Drag Mode" is stored under "Output Drag Mode.". Booleans are
// stored by the callers as the texts "True" and "False".
//
// Every write reaches the disk at once: the whole file is written to a temporary beside it, checked and
// renamed over the old file, so a crash or a failed write leaves the old file readable. A file
// that exists but cannot be read gives the defaults; one with lines or entries that cannot be
// read gives the settings of the others. Either is reported once on standard error when it is
// read, and the first write keeps its bytes beside it as "<file>.unreadable" (the write fails
// when they cannot be kept) and writes the file afresh from the settings read.
//
// Keys this program never stored are looked up in the suites, in the order they were added (the
// sibling scanning product's domain "glyphanote", added at start-up by Reg_AddSiblingSuite).
// Suites are read only.
//
// Global record: g_RegStore (below), written only by the functions of this header. All of it
// runs on the main thread; a lock keeps the store itself consistent should another thread call.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/tchar.h"

// The handle that Reg_OpenSection returns and the getters and setters take (not looked at).
using RegHandle = int32_t;

// Longest key: the setting's name and "." in at most 256 units, the terminator included.
inline constexpr int kRegMaxKeyUnits = 256;
// Capacity of the shared result buffer of Reg_GetString, terminator included; a longer stored
// text is cut to fit at a character boundary.
inline constexpr int kRegResultUnits = 4096;

// Preference domains (folder names under $XDG_CONFIG_HOME).
inline constexpr std::string_view kRegApplicationDomain = "melograver";
inline constexpr std::string_view kRegWorkerDomain = "veyra-zuriva";
inline constexpr std::string_view kRegSiblingDomain = "glyphanote";
// The file inside a domain's folder.
inline constexpr std::string_view kRegFileName = "preferences.conf";

// Opens a group of reads or writes. The section name and the flag are not used (the key never
// holds the section); sets the key suffix to the empty string. Returns 1. Callers call it again
// with no name (null) to close the section.
RegHandle Reg_OpenSection(const TCHAR* section, int flag);

// The stored text of the setting `name` (NUL-terminated 16-bit text), or a copy of
// `defaultText` (null counts as empty) when neither this program's file nor a suite has a
// value. userFlag 1 = current user (every caller), 0 = all users: both read the user's file.
// The result lives in one process-wide buffer (kRegResultUnits units) that the next call
// overwrites; copy it before reading another setting. A null name gives the default.
const TCHAR* Reg_GetString(RegHandle handle, const TCHAR* name, const TCHAR* defaultText, int userFlag);

// Stores `text` (null counts as empty) under the setting `name` and writes the file at once.
// Returns false when there is no name, the name cannot be part of a key (holding '=', '[',
// ']' or a control character, or beginning with '#' or a space) or the file could not be
// written; the value is then not kept in memory either, so what is read matches the file.
bool Reg_SetString(RegHandle handle, const TCHAR* name, const TCHAR* text, int userFlag);

// The stored 32-bit integer of the setting, or `defaultValue` when there is none or the stored
// text is not a decimal number within the 32-bit range.
int32_t Reg_GetInt(RegHandle handle, const TCHAR* name, int32_t defaultValue, int userFlag);

// Stores the integer (as its decimal text) and writes the file at once; false as Reg_SetString.
bool Reg_SetInt(RegHandle handle, const TCHAR* name, int32_t value, int userFlag);

// Boolean settings, stored as "True" and "False". A stored text counts as set when it equals
// "True" without regard to case; any other stored text counts as clear.
bool Reg_GetBool(RegHandle handle, const TCHAR* name, bool defaultValue, int userFlag);
bool Reg_SetBool(RegHandle handle, const TCHAR* name, bool value, int userFlag);

// Adds the sibling scanning product's domain as a read-only suite (start-up, before the first
// read). Adding it twice has no further effect.
void Reg_AddSiblingSuite();

// Adds any domain as a read-only suite, after those already added.
void Reg_AddSuite(std::string_view domain);

// The stored text of the setting `name` in another preference domain's file (for example the
// application's domain read from the worker), read from the disk at each call and never kept:
// safe from any thread, and it sees what the other program wrote last. Nothing when there is no
// name, the domain's file is missing or unreadable, or it holds no value for the setting. The
// stored key is built as this program's own (the name and ".").
std::optional<std::u16string> Reg_GetDomainString(std::string_view domain, const TCHAR* name);

// The setting that holds the argv template of the external notation application (for example
// "velmorin %f"); empty when not configured.
inline constexpr const TCHAR* kRegExternalNotationApplication = u"External notation application";

// The stored argv template of the external notation application, "" by default.
std::u16string Reg_GetExternalNotationApplication();

// The folder of a preference domain: $XDG_CONFIG_HOME/<domain> ($HOME/.config/<domain> when
// XDG_CONFIG_HOME is unset or not absolute). Read from the environment at each call.
std::string Reg_DomainFolder(std::string_view domain);

// One read-only suite: a domain and the values read from its file when it was added.
struct RegSuite {
  std::string domain;
  std::map<std::string, std::string> values;  // stored key (UTF-8) -> stored text (UTF-8)
};

// The store's process-wide record.
struct RegStoreRecord {
  std::u16string keySuffix;                   // always empty: every key is the name and "."
  TCHAR result[kRegResultUnits]{};            // the shared result buffer of Reg_GetString
  bool loaded = false;                        // `values` holds this program's file
  std::map<std::string, std::string> values;  // stored key (UTF-8) -> stored text (UTF-8)
  std::vector<RegSuite> suites;               // in lookup order
};

// Forgets everything held in memory: the loaded file, the suites, the key suffix and the result
// buffer. The next access reads the file again, as after a restart. For tests.
void Reg_ResetForTests();
