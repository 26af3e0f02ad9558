// Message lookup in the two tables next to the executable, and the reports built on it.
#include "platform/messages.h"

#include <algorithm>
#include <cstdarg>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>

#include "host/main_loop.h"
#include "host/ui.h"
#include "platform/message_box.h"
#include "platform/tasks.h"
#include "platform/text.h"
#include "platform/wide_format.h"

// Turns a message key into text and shows texts to the user in modal boxes. Both tables are read
// together on the first lookup and kept in one state behind a mutex; a lookup works on a shared
// snapshot, so it can run while another thread changes the folder. Msg_Report looks up, formats
// and hands the result to ShowReport, which adds the title. Off the main task the reports return
// without showing anything, except that Msg_ReportOnMainThread can post the work there and wait.
std::int32_t g_MsgDefaultFile = 0;

namespace {

// Counts the terminator: a looked-up text of 600 units keeps its first 511.
constexpr int kReportUnits = 512;
// A message table larger than this is not read (ours are a few hundred KiB).
constexpr std::uintmax_t kMaxTableBytes = 16u * 1024u * 1024u;

// Styles used by the reports.
constexpr int kStyleMessage = kMBIconInformation | kMBOk;   // 64
constexpr int kStyleQuestion = kMBIconQuestion | kMBYesNo;  // 36

struct Tables {
  StringsTable farrowdunCommon;
  StringsTable common;
};

struct TableState {
  // Guards both fields below. It is not recursive, so code holding it must not call another
  // function that takes it.
  std::mutex lock;
  // Null means not read yet. Once set, the tables are only replaced as a whole, never altered,
  // which lets readers use them without the lock.
  std::shared_ptr<const Tables> tables;
  std::filesystem::path folderOverride;
};

TableState& State() {
  // A function-local static is built on first use, so a lookup made during another file's static
  // initialisation still finds a constructed mutex.
  static TableState state;
  return state;
}

std::filesystem::path DefaultResourcesFolder() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without the link the folder is relative, and so depends on the working directory.
  if (error) {
    return std::filesystem::path("Resources");
  }
  return executable.parent_path() / "Resources";
}

StringsTable ReadTable(const std::filesystem::path& folder, const char* name) {
  const std::filesystem::path path = folder / (std::string(name) + ".strings");
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // The size is tested before any byte is loaded. A missing, unreadable or oversized file gives an
  // empty table, so its keys fall through to the next table or to the key itself.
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
  // Held across the file reads, so threads that make the first lookup together wait and the files
  // are read once. Empty tables from a failed read are kept too, until the folder is set again.
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.tables) {
    const std::filesystem::path folder =
        state.folderOverride.empty() ? DefaultResourcesFolder() : state.folderOverride;
    auto tables = std::make_shared<Tables>();
    tables->farrowdunCommon = ReadTable(folder, kMsgTableFarrowdunCommon);
    tables->common = ReadTable(folder, kMsgTableCommon);
    state.tables = std::move(tables);
  }
  return state.tables;
}

// The result points into the table and lives only as long as the caller's snapshot. The key must
// not be null, because the search builds a std::string from it.
const std::u16string* Find(const StringsTable& table, const char* key) {
  const auto found = table.entries.find(key);
  return found != table.entries.end() ? &found->second : nullptr;
}

// The text with "%%" made a single '%' and every other conversion left as it stands.
std::u16string WithoutConversions(const TCHAR* text) {
  std::u16string result;
  for (const TCHAR* unit = text; *unit != 0; ++unit) {
    result.push_back(*unit);
    // One '%' is already copied, so skipping its twin turns "50%% of %s" into "50% of %s". Looking
    // at unit[1] is in bounds: at worst it is the terminator.
    if (unit[0] == u'%' && unit[1] == u'%') {
      ++unit;
    }
  }
  return result;
}

// Steps shared by the reports: end any drag, title "MGS_TLmessage", one OK button.
void ShowReport(const TCHAR* text) {
  TCHAR title[kReportUnits];
  Msg_LookupKey("MGS_TLmessage", title, kReportUnits);
  ShowMessageBox(text, title, kStyleMessage);
}

void ReportKeyWithoutArguments(const char* key) {
  if (!Task_IsMainTask()) {
    return;
  }
  TCHAR text[kReportUnits];
  Msg_LookupKey(key, text, kReportUnits);
  ShowReport(WithoutConversions(text).c_str());
}

}  // namespace

void Msg_Lookup(int fileHandle, const char* key, TCHAR* out, int count) {
  static_cast<void>(fileHandle);
  if (out == nullptr || count < 1) {
    return;
  }
  std::u16string keyText;
  const std::u16string* answer = nullptr;
  if (key != nullptr) {
    // This local copy keeps the entry behind `answer` alive if Msg_SetResourcesFolder drops the
    // shared tables before the copy below is done.
    const std::shared_ptr<const Tables> tables = CurrentTables();
    keyText = Str_Utf8ToUtf16(key);
    answer = Find(tables->farrowdunCommon, key);
    // An entry whose text is just its own key counts as untranslated, so the second table gets a
    // chance. If that has no entry either, the key text is used.
    if (answer == nullptr || *answer == keyText) {
      answer = Find(tables->common, key);
    }
    // One unit is kept for the terminator: with count 4, "Cancel" becomes "Can" and out[3] is 0.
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

void Msg_Report(int first, const char* key, ...) {
  static_cast<void>(first);
  // Tested before the arguments are read; ShowMessageBox alone would not drop the report but move
  // it to the main task and make this thread wait.
  if (!Task_IsMainTask()) {
    return;
  }
  TCHAR text[kReportUnits];
  Msg_LookupKey(key, text, kReportUnits);
  TCHAR formatted[kReportUnits];
  va_list args;
  va_start(args, key);
  Msg_VFormatText(formatted, kReportUnits, text, args);
  va_end(args);
  ShowReport(formatted);
}

// Consumes `args`: the caller may only va_end it afterwards, not read from it again. The status is
// returned unchanged even after the error box was shown.
int Msg_VFormatText(TCHAR* out, unsigned size, const TCHAR* format, va_list args) {
  const int status = Str_VPrintf(out, size, format, args);
  if (status == kStrFormatUnsupported) {
    ReportError(0, kUnsupportedFormatText, 0);
  }
  return status;
}

int Msg_FormatText(TCHAR* out, unsigned size, const TCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  const int status = Msg_VFormatText(out, size, format, args);
  va_end(args);
  return status;
}

void Msg_ReportText(int first, const TCHAR* text) {
  static_cast<void>(first);
  if (!Task_IsMainTask()) {
    return;
  }
  ShowReport(text);
}

int Msg_ReportError(const TCHAR* text, int second) {
  static_cast<void>(second);
  if (!Task_IsMainTask()) {
    return 2;
  }
  host::ui::ActivateApplication();
  TCHAR title[kReportUnits];
  Msg_LookupKey("MGS_TLerror", title, kReportUnits);
  // Maps Yes (6) to 1 and the rest, such as No (7), to 2, the same answer a caller off the main
  // task gets.
  return ShowMessageBox(text, title, kStyleQuestion) == kIDYes ? 1 : 2;
}

void Msg_ReportOnMainThread(int first, const char* key, bool onMainThread) {
  static_cast<void>(first);
  // The task test also covers a main-task caller that passed false; posting from there would make
  // the main task wait for itself.
  if (onMainThread || Task_IsMainTask()) {
    ReportKeyWithoutArguments(key);
    return;
  }
  const std::string keyCopy = key != nullptr ? key : "";
  // Capturing by reference is sound only because the call waits: keyCopy must outlive the posted
  // work.
  host::MainLoop_PostAndWait([&keyCopy]() { ReportKeyWithoutArguments(keyCopy.c_str()); });
}

std::filesystem::path Msg_ResourcesFolder() {
  TableState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.folderOverride.empty() ? DefaultResourcesFolder() : state.folderOverride;
}

void Msg_SetResourcesFolder(const std::filesystem::path& folder) {
  TableState& state = State();
  // Folder and tables change under one lock, so no lookup can pair the new folder with the old
  // tables. The next lookup reads the files again.
  std::lock_guard<std::mutex> guard(state.lock);
  state.folderOverride = folder;
  state.tables.reset();
}

void Msg_ResetForTests() { Msg_SetResourcesFolder(std::filesystem::path()); }
