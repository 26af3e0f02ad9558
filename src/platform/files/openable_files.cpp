// The list of openable files and the look-up of a path's extension in it.
#include "platform/files/openable_files.h"

#include <string>
#include <type_traits>

#include "platform/messages/messages.h"

namespace {

struct OpenableExtension {
  std::u16string_view extension;  // lower case, with its dot
  OpenableKind kind;
};

constexpr OpenableExtension kOpenable[] = {
    {u".wav", OpenableKind::kWave},       {u".wave", OpenableKind::kWave},
    {u".aif", OpenableKind::kConverted},  {u".aiff", OpenableKind::kConverted},
    {u".aifc", OpenableKind::kConverted}, {u".flac", OpenableKind::kConverted},
    {u".ogg", OpenableKind::kConverted},  {u".oga", OpenableKind::kConverted},
    {u".mp3", OpenableKind::kMp3},        {u".mid", OpenableKind::kMidi},
    {u".midi", OpenableKind::kMidi},      {u".qtl", OpenableKind::kProject},
    {u".opt", OpenableKind::kScore},
};

// The extension of the path's last component (from its last dot), or empty. Only ASCII letters
// are folded: every listed extension is ASCII, and a unit of a multi-byte character never equals
// one of its letters.
template <typename Char>
std::u16string LowerExtension(std::basic_string_view<Char> path) {
  const size_t slash = path.find_last_of(Char('/'));
  const size_t dot = path.find_last_of(Char('.'));
  if (dot == std::basic_string_view<Char>::npos ||
      (slash != std::basic_string_view<Char>::npos && dot < slash))
    return {};
  std::u16string extension;
  for (const Char unit : path.substr(dot)) {
    const auto code = static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(unit));
    extension.push_back(code >= u'A' && code <= u'Z' ? static_cast<char16_t>(code - u'A' + u'a') : code);
  }
  return extension;
}

OpenableKind KindOfLowerExtension(std::u16string_view extension) {
  for (const OpenableExtension& entry : kOpenable) {
    if (entry.extension == extension) return entry.kind;
  }
  return OpenableKind::kUnknown;
}

}  // namespace

OpenableKind File_OpenableKind(std::string_view path) { return KindOfLowerExtension(LowerExtension(path)); }

OpenableKind File_OpenableKind(std::u16string_view path) {
  return KindOfLowerExtension(LowerExtension(path));
}

OpenableKind File_OpenableExtensionKind(std::u16string_view extension) {
  if (extension.empty() || extension.front() != u'.' || extension.find(u'/') != std::u16string_view::npos)
    return OpenableKind::kUnknown;
  return KindOfLowerExtension(LowerExtension(extension));
}

bool File_IsOpenableAudio(OpenableKind kind) {
  return kind == OpenableKind::kWave || kind == OpenableKind::kConverted || kind == OpenableKind::kMp3;
}

bool File_ReportIfPathTooLong(std::u16string_view path) {
  if (path.size() <= kOpenablePathUnits) return false;
  const std::size_t slash = path.find_last_of(u'/');
  const std::u16string leaf(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
  Msg_Report(0, "ER_TLpathtoolong", leaf.c_str(), static_cast<int>(path.size()),
             static_cast<int>(kOpenablePathUnits));
  return true;
}
