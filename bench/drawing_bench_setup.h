// The set-up that the drawing benchmarks share: the score fonts, the folders (the instrument list
// beside the program) and the drawing layer, once per program; a failure ends the program.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/drawing.h"
#include "platform/folders.h"
#include "render/glyph_map.h"

inline void StartBenchDrawing(const char* program) {
  static bool started = false;
  if (started) return;
  std::string error;
  if (!InitScoreFonts(&error)) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    std::exit(1);
  }
  File_InitFolderPaths();
  Gdi_Initialise();
  started = true;
}
