// The worker's path splitter and alert.
#include "worker/zuriva_text.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/files/folders.h"
#include "platform/messages/message_box.h"
#include "platform/messages/messages.h"
#include "platform/tasks/main_queue.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"

namespace {

// Cuts a leaf and its extension out of a path, and raises alerts that are logged, recorded and
// shown. An alert's text is looked up by key, formatted and written to standard error on the
// calling thread, then counted and copied into the last-alert record. Only the message box is left
// to the main queue. The lock covers the record alone and is released before the box is posted.
std::mutex g_alertLock;
int g_alertCount = 0;
TCHAR g_lastAlert[kZurivaAlertUnits] = {};

}  // namespace

void Str_SplitFolderNameExt(const TCHAR* path, TCHAR* name, TCHAR* extension) {
  if (path == nullptr) return;
  std::u16string copy(path);
  // Cutting before the search means that any piece, with its terminator, fits in kFolderPathUnits
  // units. A '/' beyond the cut is not seen.
  if (copy.size() > kFolderPathUnits - 1) copy.resize(kFolderPathUnits - 1);
  const size_t slash = copy.rfind(u'/');
  if (slash == std::u16string::npos) return;
  const std::u16string leaf = copy.substr(slash + 1);
  // Searching the leaf alone keeps a dot in a folder name out: "/a.b/c" gives "c" and no
  // extension, while "/a/.rc" gives an empty name and "rc".
  const size_t dot = leaf.rfind(u'.');
  const std::u16string stem = dot == std::u16string::npos ? leaf : leaf.substr(0, dot);
  const std::u16string after = dot == std::u16string::npos ? std::u16string() : leaf.substr(dot + 1);
  if (name != nullptr) std::memcpy(name, stem.c_str(), (stem.size() + 1) * sizeof(TCHAR));
  if (extension != nullptr) std::memcpy(extension, after.c_str(), (after.size() + 1) * sizeof(TCHAR));
}

void Zuriva_LeafName(const TCHAR* path, TCHAR* name) {
  name[0] = 0;
  if (path == nullptr) return;
  const std::u16string text(path);
  // The splitter would leave `name` empty here, so the text is copied with its extension:
  // "song.wav" stays whole, "/m/song.wav" gives "song".
  if (text.find(u'/') == std::u16string::npos) {
    const std::u16string cut = text.substr(0, kFolderPathUnits - 1);
    std::memcpy(name, cut.c_str(), (cut.size() + 1) * sizeof(TCHAR));
    return;
  }
  Str_SplitFolderNameExt(path, name, nullptr);
}

void ReportZurivaAlert(const char* key, ...) {
  TCHAR format[kZurivaAlertUnits];
  Msg_LookupKey(key, format, kZurivaAlertUnits);
  // Shared ownership keeps the text alive for the posted closure, which may run after this
  // function has returned.
  auto text = std::make_shared<std::u16string>(kZurivaAlertUnits, u'\0');
  va_list args;
  va_start(args, key);
  Str_VPrintf(text->data(), kZurivaAlertUnits, format, args);
  va_end(args);
  text->resize(Str_Length(text->c_str()));
  auto caption = std::make_shared<std::u16string>(kZurivaAlertUnits, u'\0');
  Msg_LookupKey("MGS_FDmessage", caption->data(), kZurivaAlertUnits);
  caption->resize(Str_Length(caption->c_str()));
  std::fprintf(stderr, "veyra-zuriva: %s\n", Str_Utf16ToUtf8(*text).c_str());
  {
    std::lock_guard<std::mutex> hold(g_alertLock);
    ++g_alertCount;
    const size_t units = std::min(text->size(), static_cast<size_t>(kZurivaAlertUnits - 1));
    std::memcpy(g_lastAlert, text->c_str(), units * sizeof(TCHAR));
    g_lastAlert[units] = 0;
  }
  MainQueue_Post([text, caption] { ShowMessageBox(text->c_str(), caption->c_str(), 64); });
}

int Zuriva_AlertCountForTests() {
  std::lock_guard<std::mutex> hold(g_alertLock);
  return g_alertCount;
}

const TCHAR* Zuriva_LastAlertForTests() { return g_lastAlert; }

void Zuriva_ResetAlertsForTests() {
  std::lock_guard<std::mutex> hold(g_alertLock);
  g_alertCount = 0;
  g_lastAlert[0] = 0;
}
