// The names of the files a run opened, in order, read from its summary lines on the program's
// output (each line "<path>: ..." that does not start with a space).
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> OpenedNames(const std::string& text) {
  std::vector<std::string> names;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    if (!line.empty() && line[0] != ' ') {
      const std::string path = line.substr(0, line.find(':'));
      names.push_back(path.substr(path.find_last_of('/') + 1));
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return names;
}
