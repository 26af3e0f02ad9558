// The worker's text utilities: a printf-style formatter over 16-bit text that renders each
// conversion with the C library over UTF-8, the splitter of a path into name and extension, and
// the worker's alert, which any thread may raise.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "platform/tchar.h"

// Longest narrow (UTF-8) format and result of the formatter, in bytes, without the terminator.
inline constexpr size_t kZurivaNarrowBytes = 1007;
// Capacity of the alert's text and caption, in units.
inline constexpr int kZurivaAlertUnits = 512;

// Formats `format` with the arguments into `out` (`capacity` units, always terminated when
// capacity > 0). Conversions: d i o u x X (int; long with "l", long long with "ll"), c (int, a
// code point), s (const TCHAR*, null gives "(null)"), e f g E G (double; long double with "L"),
// with the C library's flags, width and precision; "%%" gives one '%'. A conversion that holds
// anything else (a '*' width, another letter) is copied as it stands and takes no argument; a
// '%' at the end of the format is kept. The narrow format and the narrow result are each cut at
// 1007 bytes, the result in `out` at capacity - 1 units, never inside a character. Returns the
// byte length of the narrow result.
int Str_FormatWideBySprintf(TCHAR* out, int capacity, const TCHAR* format, va_list args);
int Str_PrintfNarrowed(TCHAR* out, int capacity, const TCHAR* format, ...);
int Str_VPrintfNarrowed(TCHAR* out, int capacity, const TCHAR* format, va_list args);

// Splits `path` at its last '/': the leaf without its extension into `name` and the text after
// the leaf's last '.' into `extension` (each of kFolderPathUnits units, either may be null). A
// path without '/' leaves both untouched; a path ending in '/' gives two empty texts.
void Str_SplitFolderNameExt(const TCHAR* path, TCHAR* name, TCHAR* extension);

// The leaf of `path` without its extension (the whole path when it holds no '/').
void Zuriva_LeafName(const TCHAR* path, TCHAR* name);

// An informational alert with the text of `key` formatted with the arguments, titled with the
// text of "MGS_FDmessage": written to standard error at once and shown on the main loop. Never
// blocks; any thread.
void ReportZurivaAlert(const char* key, ...);

// For tests: the number of alerts raised and the text of the last one.
int Zuriva_AlertCountForTests();
const TCHAR* Zuriva_LastAlertForTests();
void Zuriva_ResetAlertsForTests();
