// Message lookup in the two tables next to the executable.
#include "platform/messages/message_tables.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>

#include "platform/platform_globals.h"
#include "platform/text/text.h"

// Finds the text of a message key in two .strings tables and copies it, cut to fit, into the
// caller's buffer. The first lookup reads both tables under the state's mutex and publishes them
// as one read-only object; later lookups share it through a shared_ptr. Setting a folder discards
// that object, so the next lookup reads again, while lookups under way finish on the one they
// hold.
std::int32_t g_MsgDefaultFile = 0;

namespace {

// A message table larger than this is not read (ours are a few hundred KiB).
constexpr std::uintmax_t kMaxTableBytes = 16u * 1024u * 1024u;

struct Tables {
  StringsTable farrowdunCommon;
  StringsTable common;
};

struct TableState {
  // Must be held to touch `tables` or `folderOverride`; the tables behind the pointer need no
  // lock, being const once published.
  std::mutex lock;
  std::shared_ptr<const Tables> tables;
  // Empty means no override, and the folder is then worked out from the executable's path.
  std::filesystem::path folderOverride;
};

TableState& State() {
  static TableState state;
  return state;
}

std::filesystem::path DefaultResourcesFolder() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    return std::filesystem::path("Resources");
  }
  return executable.parent_path() / "Resources";
}

StringsTable ReadTable(const std::filesystem::path& folder, const char* name) {
  const std::filesystem::path path = folder / (std::string(name) + ".strings");
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // Exactly 16 MiB still passes; one byte more gives an empty table. The error test comes first
  // because the size means nothing when the query failed.
  if (error || size > kMaxTableBytes) {
    return StringsTable();
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return StringsTable();
  }
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return Msg_ParseStringsTable(bytes);
}

std::shared_ptr<const Tables> CurrentTables() {
  TableState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.tables) {
    const std::filesystem::path folder =
        state.folderOverride.empty() ? DefaultResourcesFolder() : state.folderOverride;
    auto tables = std::make_shared<Tables>();
    tables->farrowdunCommon = ReadTable(folder, kMsgTableFarrowdunCommon);
    tables->common = ReadTable(folder, kMsgTableCommon);
    // Stored only after both reads, so a reader never sees one table filled and the other still
    // pending.
    state.tables = std::move(tables);
  }
  return state.tables;
}

// Null means no such entry, which differs from an entry with an empty text: that one is a valid
// answer and yields an empty string.
const std::u16string* Find(const StringsTable& table, const char* key) {
  const auto found = table.entries.find(key);
  return found != table.entries.end() ? &found->second : nullptr;
}

}  // namespace

// The handle plays no part in the choice of table. A null key gives an empty text, and a null
// buffer or a count below 1 writes nothing.
void Msg_Lookup(int fileHandle, const char* key, TCHAR* out, int count) {
  static_cast<void>(fileHandle);
  if (out == nullptr || count < 1) {
    return;
  }
  std::u16string keyText;
  const std::u16string* answer = nullptr;
  if (key != nullptr) {
    const std::shared_ptr<const Tables> tables = CurrentTables();
    keyText = Str_Utf8ToUtf16(key);
    answer = Find(tables->farrowdunCommon, key);
    // If the first table maps "ER_x" to "ER_x", the second is asked; when it lacks the key,
    // `answer` becomes null and keyText supplies the same "ER_x".
    if (answer == nullptr || *answer == keyText) {
      answer = Find(tables->common, key);
    }
    // The early return for count below 1 matters here: count - 1 would otherwise turn into a huge
    // unsigned limit.
    const std::size_t units = std::min<std::size_t>(answer != nullptr ? answer->size() : keyText.size(),
                                                    static_cast<std::size_t>(count - 1));
    const std::u16string& source = answer != nullptr ? *answer : keyText;
    std::copy_n(source.data(), units, out);
    out[units] = 0;
    return;
  }
  out[0] = 0;
}

bool Msg_LookupKey(const char* key, TCHAR* out, int count) {
  Msg_Lookup(g_MsgDefaultFile, key, out, count);
  return true;
}

std::filesystem::path Msg_ResourcesFolder() {
  TableState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  // Worked out anew on each call and returned by value, so the caller's path is unaffected by a
  // later change of folder.
  return state.folderOverride.empty() ? DefaultResourcesFolder() : state.folderOverride;
}

void Msg_SetResourcesFolder(const std::filesystem::path& folder) {
  TableState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.folderOverride = folder;
  // Needed even when the folder is the same as before: without it the kept tables would go on
  // answering.
  state.tables.reset();
}

void Msg_ResetForTests() { Msg_SetResourcesFolder(std::filesystem::path()); }
