// The registry-style preference store over this program's preference file: sections, stored
// keys, and text, integer and boolean values.
#include "platform/files/preferences.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "host/preference_files.h"
#include "platform/platform_globals.h"
#include "platform/program_flavour.h"
#include "platform/text/text.h"

RegStoreRecord g_RegStore;

namespace {

// Guards g_RegStore, apart from the caller's reading of the result buffer.
std::mutex g_regLock;

std::string_view OwnDomain() { return melo::IsWorkerProgram() ? kRegWorkerDomain : kRegApplicationDomain; }

std::string DomainFile(std::string_view domain) {
  std::string path = Reg_DomainFolder(domain);
  path += '/';
  path += kRegFileName;
  return path;
}

// Set while this program's file exists but could not be read: its bytes are still the user's.
bool g_ownFileUnreadable = false;

void EnsureLoadedLocked() {
  if (g_RegStore.loaded) {
    return;
  }
  // A missing or unreadable file gives no values: every setting reads its default (or the
  // suites' value) and the next write starts the file afresh. A damaged file gives the settings
  // of its good lines. Either is reported once, when it is read.
  const std::string path = DomainFile(OwnDomain());
  std::size_t leftOut = 0;
  const host::PreferenceFileStatus status = host::ReadPreferenceFile(path, g_RegStore.values, &leftOut);
  host::ReportPreferenceFile(path, status, leftOut);
  g_ownFileUnreadable =
      status == host::PreferenceFileStatus::kUnreadable || status == host::PreferenceFileStatus::kDamaged;
  g_RegStore.loaded = true;
}

// Before the first write over a file that could not be read in full, its bytes are kept beside
// it (the name with ".unreadable" added) rather than lost; false when they cannot be kept.
bool KeepUnreadableFileLocked() {
  if (!g_ownFileUnreadable) {
    return true;
  }
  const std::string path = DomainFile(OwnDomain());
  errno = 0;
  if (std::rename(path.c_str(), (path + ".unreadable").c_str()) != 0 && errno != ENOENT) {
    return false;
  }
  g_ownFileUnreadable = false;
  return true;
}

// The stored key: "%s.%s" of the name and the key suffix, in at most kRegMaxKeyUnits units with
// the terminator, as UTF-8. Nothing when there is no name.
std::optional<std::string> MakeKeyLocked(const TCHAR* name) {
  if (name == nullptr) {
    return std::nullopt;
  }
  std::u16string key(name, Str_Length(name));
  key += u'.';
  key += g_RegStore.keySuffix;
  if (key.size() > static_cast<std::size_t>(kRegMaxKeyUnits - 1)) {
    key.resize(kRegMaxKeyUnits - 1);
  }
  return Str_Utf16ToUtf8(key);
}

// The stored text of a key: this program's file first, then the suites in order.
const std::string* FindLocked(const TCHAR* name) {
  EnsureLoadedLocked();
  const std::optional<std::string> key = MakeKeyLocked(name);
  if (!key) {
    return nullptr;
  }
  if (const auto found = g_RegStore.values.find(*key); found != g_RegStore.values.end()) {
    return &found->second;
  }
  for (const RegSuite& suite : g_RegStore.suites) {
    if (const auto found = suite.values.find(*key); found != suite.values.end()) {
      return &found->second;
    }
  }
  return nullptr;
}

// Copies text into the result buffer, cut to fit without splitting a surrogate pair.
void SetResultLocked(std::u16string_view text) {
  std::size_t count = std::min<std::size_t>(text.size(), kRegResultUnits - 1);
  if (count > 0 && count < text.size() && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF) {
    --count;
  }
  std::copy_n(text.begin(), count, g_RegStore.result);
  g_RegStore.result[count] = 0;
}

bool StoreLocked(const TCHAR* name, std::string text) {
  EnsureLoadedLocked();
  const std::optional<std::string> key = MakeKeyLocked(name);
  if (!key || !host::IsPreferenceKey(*key)) {
    return false;
  }
  // The value is kept only once the file holding it is on disk, so memory never claims a
  // setting that a restart would lose.
  host::PreferenceEntries updated = g_RegStore.values;
  updated[*key] = std::move(text);
  if (!KeepUnreadableFileLocked() || !host::WritePreferenceFile(DomainFile(OwnDomain()), updated)) {
    return false;
  }
  g_RegStore.values = std::move(updated);
  return true;
}

std::optional<int32_t> ParseInt32(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && isSpace(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isSpace(text.back())) {
    text.remove_suffix(1);
  }
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') {
      return std::nullopt;
    }
  }
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

bool EqualsTrueIgnoringCase(std::string_view text) {
  constexpr std::string_view kTrue = "true";
  if (text.size() != kTrue.size()) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    if (c != kTrue[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

RegHandle Reg_OpenSection(const TCHAR* /*section*/, int /*flag*/) {
  const std::lock_guard lock(g_regLock);
  g_RegStore.keySuffix.clear();
  return 1;
}

const TCHAR* Reg_GetString(RegHandle /*handle*/, const TCHAR* name, const TCHAR* defaultText,
                           int /*userFlag*/) {
  const std::lock_guard lock(g_regLock);
  if (const std::string* stored = FindLocked(name)) {
    SetResultLocked(Str_Utf8ToUtf16(*stored));
  } else {
    // The default may be an earlier result still in the buffer: copy it out first.
    const std::u16string fallback =
        defaultText != nullptr ? std::u16string(defaultText, Str_Length(defaultText)) : std::u16string();
    SetResultLocked(fallback);
  }
  return g_RegStore.result;
}

bool Reg_SetString(RegHandle /*handle*/, const TCHAR* name, const TCHAR* text, int /*userFlag*/) {
  const std::lock_guard lock(g_regLock);
  const std::u16string_view value =
      text != nullptr ? std::u16string_view(text, Str_Length(text)) : std::u16string_view();
  return StoreLocked(name, Str_Utf16ToUtf8(value));
}

int32_t Reg_GetInt(RegHandle /*handle*/, const TCHAR* name, int32_t defaultValue, int /*userFlag*/) {
  const std::lock_guard lock(g_regLock);
  if (const std::string* stored = FindLocked(name)) {
    if (const std::optional<int32_t> value = ParseInt32(*stored)) {
      return *value;
    }
  }
  return defaultValue;
}

bool Reg_SetInt(RegHandle /*handle*/, const TCHAR* name, int32_t value, int /*userFlag*/) {
  const std::lock_guard lock(g_regLock);
  return StoreLocked(name, std::to_string(value));
}

bool Reg_GetBool(RegHandle /*handle*/, const TCHAR* name, bool defaultValue, int /*userFlag*/) {
  const std::lock_guard lock(g_regLock);
  if (const std::string* stored = FindLocked(name)) {
    return EqualsTrueIgnoringCase(*stored);
  }
  return defaultValue;
}

bool Reg_SetBool(RegHandle /*handle*/, const TCHAR* name, bool value, int /*userFlag*/) {
  const std::lock_guard lock(g_regLock);
  return StoreLocked(name, value ? "True" : "False");
}

void Reg_AddSuite(std::string_view domain) {
  const std::lock_guard lock(g_regLock);
  if (domain.empty() || domain == OwnDomain()) {
    return;
  }
  for (const RegSuite& suite : g_RegStore.suites) {
    if (suite.domain == domain) {
      return;
    }
  }
  RegSuite suite;
  suite.domain = std::string(domain);
  const std::string path = DomainFile(domain);
  std::size_t leftOut = 0;
  host::ReportPreferenceFile(path, host::ReadPreferenceFile(path, suite.values, &leftOut), leftOut);
  g_RegStore.suites.push_back(std::move(suite));
}

void Reg_AddSiblingSuite() { Reg_AddSuite(kRegSiblingDomain); }

std::optional<std::u16string> Reg_GetDomainString(std::string_view domain, const TCHAR* name) {
  std::optional<std::string> key;
  {
    const std::lock_guard lock(g_regLock);
    key = MakeKeyLocked(name);
  }
  if (!key || domain.empty()) {
    return std::nullopt;
  }
  host::PreferenceEntries entries;
  if (host::ReadPreferenceFile(DomainFile(domain), entries) != host::PreferenceFileStatus::kRead) {
    return std::nullopt;
  }
  const auto found = entries.find(*key);
  if (found == entries.end()) {
    return std::nullopt;
  }
  return Str_Utf8ToUtf16(found->second);
}

std::u16string Reg_GetExternalNotationApplication() {
  const std::lock_guard lock(g_regLock);
  if (const std::string* stored = FindLocked(kRegExternalNotationApplication)) {
    return Str_Utf8ToUtf16(*stored);
  }
  return std::u16string();
}

std::string Reg_DomainFolder(std::string_view domain) {
  std::string base;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
      const passwd* entry = ::getpwuid(::getuid());
      home = entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/";
    }
    base = home;
    base += "/.config";
  }
  base += '/';
  base += domain;
  return base;
}

void Reg_ResetForTests() {
  const std::lock_guard lock(g_regLock);
  g_RegStore.keySuffix.clear();
  std::fill(std::begin(g_RegStore.result), std::end(g_RegStore.result), TCHAR{0});
  g_RegStore.loaded = false;
  g_ownFileUnreadable = false;
  g_RegStore.values.clear();
  g_RegStore.suites.clear();
  host::SetPreferenceRenameForTests(nullptr);
}
