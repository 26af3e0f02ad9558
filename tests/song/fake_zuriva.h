// The fake worker program for the song tests, copied once into this test process's own folder:
// workers are counted and terminated by their executable's path system-wide, so test processes
// running side by side must not share one.
#pragma once

#include <filesystem>
#include <string>

#include "common/test_support.h"

namespace song_test {

inline const std::string& FakeZurivaProgram() {
  static const std::string path = [] {
    const std::filesystem::path copy = melo_test::TestHome() / "veyra-zuriva";
    std::filesystem::copy_file(MELO_FAKE_ZURIVA, copy, std::filesystem::copy_options::overwrite_existing);
    return copy.string();
  }();
  return path;
}

}  // namespace song_test
