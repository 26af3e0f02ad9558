// Opening addresses and files in their default application, the alert sound, microphone
// access, dropped files and small numeric clamps.
#include "platform/system/system_services.h"

#include <filesystem>
#include <string_view>

#include "host/desktop_services.h"
#include "host/ui.h"
#include "platform/hooks.h"
#include "platform/messages/message_box.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/main_queue.h"
#include "platform/text/text.h"

SysServicesRecord g_SysServices;

namespace {

constexpr int kErrorTextUnits = 512;

// substr shortens the count to the text's length, so a text shorter than the prefix compares
// unequal and nothing throws.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

void ReportErrorKey(const char* key) {
  TCHAR text[kErrorTextUnits];
  Msg_LookupKey(key, text, kErrorTextUnits);
  ReportError(0, text, 0);
}

}  // namespace

std::vector<std::string> Shell_OpenArguments(const TCHAR* text) {
  if (text == nullptr || text[0] == 0) {
    return {};
  }
  std::string target = Str_Utf16ToUtf8(std::u16string_view(text, Str_Length(text)));
  if (StartsWith(target, "https:") || StartsWith(target, "http:") || StartsWith(target, "file:")) {
    std::string address;
    address.reserve(target.size());
    // Only spaces are replaced; escapes already present stay as they are, so "a b%20c" becomes
    // "a%20b%20c".
    for (const char c : target) {
      if (c == ' ') {
        address += "%20";
      } else {
        address += c;
      }
    }
    target = std::move(address);
  } else {
    // A file path: made absolute as a file address would be, so that it can never begin with
    // '-' and be taken for an option of the opener.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(target, error);
    // When the absolute path cannot be formed, a relative name gets a "./" in front: "-x" becomes
    // "./-x", which still does not begin with a dash.
    if (!error) {
      target = absolute.string();
    } else if (target.front() != '/') {
      target.insert(0, "./");
    }
  }
  return {"xdg-open", std::move(target)};
}

void Shell_Open(const TCHAR* text) {
  const std::vector<std::string> arguments = Shell_OpenArguments(text);
  // No arguments means the text was null or empty, and then nothing is started.
  if (arguments.empty()) {
    return;
  }
  // Failures are not reported: the desktop shows nothing either when it cannot open a thing.
  Sys_Spawn(arguments);
}

bool Sys_Spawn(const std::vector<std::string>& argv) {
  // The record is read at every call, so a replacement set by a test takes effect with the next
  // start.
  const SysSpawnFunction spawn = g_SysServices.spawn != nullptr ? g_SysServices.spawn : &host::SpawnDetached;
  return spawn(argv);
}

void Sys_Beep() {
  // Counts the request before the host is asked, whether or not a sound can be heard. Relaxed
  // order is enough, as no other data depends on the count.
  g_SysServices.beepCount.fetch_add(1, std::memory_order_relaxed);
  host::Beep();
}

bool Sys_CheckMicrophoneAccess(bool valueWhileAsking) {
  // Without a permission function the switch sees kGranted, so recording may start and no message
  // appears.
  const SysMicrophonePermission permission = g_SysServices.microphonePermission != nullptr
                                                 ? g_SysServices.microphonePermission()
                                                 : SysMicrophonePermission::kGranted;
  switch (permission) {
    case SysMicrophonePermission::kGranted:
      return true;
    case SysMicrophonePermission::kNotDetermined:
      // No error is shown while the question is open; a refusal is reported later by
      // Sys_MicrophoneAccessAnswered.
      return valueWhileAsking;
    case SysMicrophonePermission::kRestricted:
      ReportErrorKey("ER_micrestrict");
      return false;
    case SysMicrophonePermission::kDenied:
      ReportErrorKey("ER_micdenied");
      return false;
  }
  // Reached only for a value outside the enumeration, which counts as no access.
  return false;
}

void Sys_MicrophoneAccessAnswered(bool granted) {
  if (!granted) {
    ReportErrorKey("ER_micdenied");
  }
}

int FileDrop_CheckDrag(const FileDropDrag& drag) {
  if (drag.sourceAllowsCopy && (!drag.fileNames.empty() || drag.hasAddresses)) {
    return kFileDropCopy;
  }
  return kFileDropNone;
}

bool FileDrop_OpenFiles(const FileDropDrag& drag) {
  const Hooks& hooks = g_Hooks;
  // Tested before anything else, so without a queue the program is not even brought to the front.
  if (hooks.queueFile == nullptr) {
    return true;
  }
  if (hooks.bringToFront != nullptr) {
    hooks.bringToFront();
  } else {
    host::ui::ActivateApplication();
  }
  // Counts the files the queue accepted, not those dropped: three names with one refused give 2,
  // which still counts as several.
  int queuedCount = 0;
  for (const std::u16string& name : drag.fileNames) {
    bool queued = false;
    bool full = false;
    hooks.queueFile(name.c_str(), &queued, &full);
    if (queued) {
      ++queuedCount;
    }
    // Looked at after `queued`, so a file that is accepted and fills the queue is still counted.
    // The names after it are not offered.
    if (full) {
      break;
    }
  }
  if (hooks.setMultipleFilesQueued != nullptr) {
    // Also called with false, for no file or a single one. It comes before openQueue, so the flag
    // is already set when the queue opens.
    hooks.setMultipleFilesQueued(queuedCount > 1);
  }
  // Runs even when no file was accepted.
  if (hooks.openQueue != nullptr) {
    hooks.openQueue();
  }
  return true;
}

// Values in range pass unchanged; 0 and negative numbers become 1, and 200 becomes 127.
int Int_ClampVelocity(int value) {
  if (value < 1) {
    return 1;
  }
  return value > 127 ? 127 : value;
}

// Comparisons with a NaN are false, so the argument order matters in these four: FloatMax(NaN, 1)
// is 1, but FloatMax(1, NaN) is NaN. Swapping the arguments or turning a comparison round changes
// that.
float FloatMax(float a, float b) { return b <= a ? a : b; }
float FloatMin(float a, float b) { return a < b ? a : b; }
double DoubleMax(double a, double b) { return b <= a ? a : b; }
double DoubleMin(double a, double b) { return a < b ? a : b; }

void Sys_ResetForTests() {
  g_SysServices.spawn = nullptr;
  g_SysServices.microphonePermission = nullptr;
  g_SysServices.beepCount.store(0);
  g_SysServices.recordButtonLabel.clear();
}

void Sys_SetRecordButtonLabel(const TCHAR* label) {
  // Stores its own copy, so the caller's buffer may go away after the call.
  g_SysServices.recordButtonLabel = label != nullptr ? std::u16string(label) : std::u16string();
}

// Returns a reference into the record, not a copy: its text changes with the next
// Sys_SetRecordButtonLabel.
const std::u16string& Sys_RecordButtonLabel() { return g_SysServices.recordButtonLabel; }

void Sys_QueueWaveviewExtentUpdate() {
  // The hook is read when the work runs, on the main task.
  MainQueue_Post([] {
    if (g_Hooks.updateWaveviewVerticalExtent) g_Hooks.updateWaveviewVerticalExtent();
  });
}

bool Sys_VersionAtLeast(int major, int minor) {
  static_cast<void>(major);
  static_cast<void>(minor);
  return true;
}
