// Dropped files, from a drag's addresses to the drop model (through `g_PlatformCalls`).
#include "host/file_drops.h"

#include <glib.h>

#include "host/host_globals.h"
#include "host/platform_calls.h"
#include "host/ui.h"

namespace host::ui {

bool DropUris(const std::vector<std::string>& uris) {
  std::vector<std::string> paths;
  bool hasAddresses = false;
  for (const std::string& uri : uris) {
    // Null for anything that is not a local file address. That is not an error here: one file and
    // one web address together give one path and `hasAddresses` true.
    gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
    if (path != nullptr) {
      paths.emplace_back(path);
      g_free(path);
    } else {
      hasAddresses = true;
    }
  }
  return g_PlatformCalls.openDroppedFiles(paths, hasAddresses);
}

bool DropUriList(const std::string& uriList) {
  std::vector<std::string> uris;
  gchar** list = g_uri_list_extract_uris(uriList.c_str());
  // The extracted array ends with a null entry.
  for (gchar** uri = list; uri != nullptr && *uri != nullptr; ++uri) uris.emplace_back(*uri);
  g_strfreev(list);
  return DropUris(uris);
}

// Turns the paths into a URI list, so that scripted files take the same road as a real drop.
bool DropFiles(const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& path : paths) {
    // Relative paths start from the current folder; g_filename_to_uri accepts absolute ones only.
    gchar* absolute = g_canonicalize_filename(path.c_str(), nullptr);
    gchar* uri = g_filename_to_uri(absolute, nullptr, nullptr);
    if (uri != nullptr) list += std::string(uri) + "\r\n";
    g_free(uri);
    g_free(absolute);
  }
  return DropUriList(list);
}

}  // namespace host::ui
