// Reading, parsing, formatting and writing preference files as GLib key files, with UTF-8
// checks and writes through a temporary file.
#include "host/preference_files.h"

#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "host/temporary_files.h"

namespace host {
namespace {

PreferenceRenameFunction g_renameForTests = nullptr;

struct KeyFileDeleter {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, KeyFileDeleter>;

struct GFreeDeleter {
  void operator()(void* block) const { g_free(block); }
};

struct StrvDeleter {
  void operator()(gchar** strings) const { g_strfreev(strings); }
};

bool IsValidUtf8(std::string_view text) {
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) != FALSE;
}

// Closes the stream when it is still open and removes the temporary file; always false.
bool AbandonTemporary(std::FILE* stream, const std::string& temporary) {
  if (stream != nullptr) {
    std::fclose(stream);
  }
  ::unlink(temporary.c_str());
  return false;
}

// Loads key-file text into `file`; false when GLib refuses it.
bool LoadKeyText(GKeyFile* file, std::string_view text) {
  GError* error = nullptr;
  if (!g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, &error)) {
    g_clear_error(&error);
    return false;
  }
  return true;
}

// GLib refuses a whole file for one line it cannot parse. This keeps the lines it accepts, each
// tried on its own under the group it stands in; refused lines are counted in `leftOut`. The
// lines under a group header that is refused belong to no group GLib knows, so they are refused
// too (until the next good header).
std::string AcceptedLines(std::string_view text, std::size_t& leftOut) {
  std::string accepted;
  std::string group;
  bool inGroup = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    std::string sample = inGroup ? "[" + group + "]\n" : std::string();
    sample.append(line).append("\n");
    const std::size_t start = line.find_first_not_of(" \t");
    const bool isHeader = start != std::string_view::npos && line[start] == '[';
    KeyFilePtr probe(g_key_file_new());
    if (!LoadKeyText(probe.get(), sample)) {
      ++leftOut;
      if (isHeader) inGroup = false;
      continue;
    }
    if (isHeader) {
      gsize count = 0;
      std::unique_ptr<gchar*, StrvDeleter> groups(g_key_file_get_groups(probe.get(), &count));
      if (groups && count > 0) {
        group = groups.get()[count - 1];
        inGroup = true;
      }
    }
    accepted.append(line).append("\n");
  }
  return accepted;
}

}  // namespace

bool IsPreferenceKey(std::string_view key) {
  if (key.empty() || key.front() == '#' || key.front() == ' ' || key.back() == ' ') {
    return false;
  }
  for (const char c : key) {
    const auto byte = static_cast<unsigned char>(c);
    // Control characters (line ends, tabs, NUL) would be cut or trimmed when the file is read back.
    if (byte < 0x20 || byte == 0x7F || c == '=' || c == '[' || c == ']') {
      return false;
    }
  }
  return IsValidUtf8(key);
}

bool ParsePreferenceText(std::string_view text, PreferenceEntries& entries, std::size_t* leftOut) {
  std::size_t skipped = 0;
  if (text.size() > kPreferenceFileMaxBytes) {
    return false;
  }
  KeyFilePtr file(g_key_file_new());
  if (!LoadKeyText(file.get(), text)) {
    file.reset(g_key_file_new());
    if (!LoadKeyText(file.get(), AcceptedLines(text, skipped))) {
      return false;
    }
  }
  const std::string group(kPreferenceGroup);
  gsize count = 0;
  GError* error = nullptr;
  std::unique_ptr<gchar*, StrvDeleter> keys(g_key_file_get_keys(file.get(), group.c_str(), &count, &error));
  g_clear_error(&error);
  PreferenceEntries read;
  for (gsize i = 0; keys && i < count; ++i) {
    const char* key = keys.get()[i];
    if (key == nullptr || !IsPreferenceKey(key)) {
      ++skipped;
      continue;
    }
    // g_key_file_get_string undoes the escapes and refuses values that are not UTF-8. On a bad
    // escape ("C:\Music" holds "\M") it reports an error yet hands back what it decoded so far,
    // which is not the user's text: such an entry is left out.
    std::unique_ptr<gchar, GFreeDeleter> value(g_key_file_get_string(file.get(), group.c_str(), key, &error));
    if (error != nullptr || !value) {
      g_clear_error(&error);
      ++skipped;
      continue;
    }
    read[key] = value.get();
  }
  for (auto& [key, value] : read) {
    entries[key] = std::move(value);
  }
  if (leftOut != nullptr) {
    *leftOut = skipped;
  }
  return true;
}

PreferenceFileStatus ReadPreferenceFile(const std::string& path, PreferenceEntries& entries,
                                        std::size_t* leftOut) {
  entries.clear();
  std::size_t skipped = 0;
  if (leftOut != nullptr) {
    *leftOut = 0;
  }
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (stream == nullptr) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored) ? PreferenceFileStatus::kUnreadable
                                                  : PreferenceFileStatus::kMissing;
  }
  // Read at most one byte more than a preference file may hold, so a larger file is refused.
  std::string text;
  char block[16384];
  bool failed = false;
  while (text.size() <= kPreferenceFileMaxBytes) {
    const std::size_t got = std::fread(block, 1, sizeof block, stream);
    text.append(block, got);
    if (got < sizeof block) {
      failed = std::ferror(stream) != 0;
      break;
    }
  }
  std::fclose(stream);
  if (failed || text.size() > kPreferenceFileMaxBytes || !ParsePreferenceText(text, entries, &skipped)) {
    entries.clear();
    return PreferenceFileStatus::kUnreadable;
  }
  if (leftOut != nullptr) {
    *leftOut = skipped;
  }
  return skipped == 0 ? PreferenceFileStatus::kRead : PreferenceFileStatus::kDamaged;
}

void ReportPreferenceFile(const std::string& path, PreferenceFileStatus status, std::size_t leftOut) {
  if (status == PreferenceFileStatus::kDamaged) {
    std::fprintf(stderr, "Preferences: %s: %zu line(s) or setting(s) cannot be read and are left out\n",
                 path.c_str(), leftOut);
  } else if (status == PreferenceFileStatus::kUnreadable) {
    std::fprintf(stderr, "Preferences: %s cannot be read; every setting in it reads its default\n",
                 path.c_str());
  }
}

std::string FormatPreferenceText(const PreferenceEntries& entries) {
  KeyFilePtr file(g_key_file_new());
  const std::string group(kPreferenceGroup);
  for (const auto& [key, value] : entries) {
    // A NUL inside a value would end it early in the file: such a value is left out too.
    if (IsPreferenceKey(key) && IsValidUtf8(value) && value.find('\0') == std::string::npos) {
      g_key_file_set_string(file.get(), group.c_str(), key.c_str(), value.c_str());
    }
  }
  gsize length = 0;
  std::unique_ptr<gchar, GFreeDeleter> data(g_key_file_to_data(file.get(), &length, nullptr));
  return data ? std::string(data.get(), length) : std::string();
}

bool WritePreferenceFile(const std::string& path, const PreferenceEntries& entries) {
  const std::filesystem::path target(path);
  std::error_code error;
  if (target.has_parent_path()) {
    std::filesystem::create_directories(target.parent_path(), error);
    if (error) {
      return false;
    }
  }

  const std::string data = FormatPreferenceText(entries);
  const std::size_t length = data.size();

  std::string temporary;
  const int descriptor = CreateTemporaryBeside(path, &temporary);
  if (descriptor < 0) {
    return false;
  }
  std::FILE* stream = ::fdopen(descriptor, "wb");
  if (stream == nullptr) {
    ::close(descriptor);
    return AbandonTemporary(nullptr, temporary);
  }
  if (std::fwrite(data.data(), 1, length, stream) != length || std::fflush(stream) != 0 ||
      ::fsync(::fileno(stream)) != 0) {
    return AbandonTemporary(stream, temporary);
  }
  if (std::fclose(stream) != 0) {
    return AbandonTemporary(nullptr, temporary);
  }
  const PreferenceRenameFunction renameFile = g_renameForTests != nullptr ? g_renameForTests : &std::rename;
  if (renameFile(temporary.c_str(), path.c_str()) != 0) {
    return AbandonTemporary(nullptr, temporary);
  }
  return true;
}

void SetPreferenceRenameForTests(PreferenceRenameFunction rename) { g_renameForTests = rename; }

}  // namespace host
