// The leak check's one exception, included by exactly one file of each program that measures or
// draws text (the test programs, the drawing tools, the fuzz targets): fontconfig keeps its pattern
// and language caches for the life of the process once a text font has been looked up, and never
// frees them. Read by LeakSanitizer at start-up; without a sanitizer nothing calls it.
#pragma once

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
