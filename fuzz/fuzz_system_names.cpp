// Names from the file system as 16-bit text and back. Byte 0 picks the direction: even, the rest
// is a name's bytes, which must convert to 16-bit text and back to the same bytes; odd, the rest
// is 16-bit units, which the conversion to the system either refuses or gives back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/file_internal.h"
#include "platform/files/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t* body = data + 1;
  const size_t bodySize = size - 1;
  std::vector<char> system(kFileSystemPathBytes);
  if (data[0] % 2 == 0) {
    // A name: '/' first so no "/volumes/" is added, no NUL inside.
    std::string name = "/";
    for (size_t i = 0; i < bodySize && i < 1000; ++i) name += body[i] != 0 ? static_cast<char>(body[i]) : 'z';
    std::vector<TCHAR> wide(name.size() + 1);
    melo::files::FromSystemText(name.c_str(), wide.data(), wide.size());
    if (!File_ToSystemPath(wide.data(), system.data(), system.size())) __builtin_trap();
    if (name != system.data()) __builtin_trap();
    return 0;
  }
  std::vector<TCHAR> units(bodySize / 2 + 2, 0);
  units[0] = u'/';
  for (size_t i = 0; i + 1 < bodySize && i / 2 < 1000; i += 2) {
    const auto unit = static_cast<TCHAR>(body[i] | body[i + 1] << 8);
    units[1 + i / 2] = unit != 0 ? unit : u'z';
  }
  if (!File_ToSystemPath(units.data(), system.data(), system.size())) return 0;
  std::vector<TCHAR> back(units.size() + 1);
  melo::files::FromSystemText(system.data(), back.data(), back.size());
  if (std::u16string(back.data()) != std::u16string(units.data())) __builtin_trap();
  return 0;
}
