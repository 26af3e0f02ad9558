// The program's version and build date texts (program_info.h).
#include "platform/program_info.h"

#include <sys/stat.h>

#include <ctime>

#include "host/command_line.h"
#include "platform/text/text.h"

std::u16string Sys_ProgramVersionText() { return Str_Utf8ToUtf16(host::CommandLine_Version()); }

std::u16string Sys_BuildDateText() {
  // The executable is written once, when the program is built: its time is the build's.
  struct stat status {};
  if (stat("/proc/self/exe", &status) != 0) return u"";
  std::tm day{};
  if (gmtime_r(&status.st_mtime, &day) == nullptr) return u"";
  char text[16];
  if (std::strftime(text, sizeof text, "%Y-%m-%d", &day) == 0) return u"";
  return Str_Utf8ToUtf16(text);
}
