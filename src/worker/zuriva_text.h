// The worker's text utilities: the splitter of a path into name and extension, and the worker's
// alert, which any thread may raise. Its texts are formatted by the engine's printf over 16-bit
// text (`Str_Printf`, platform/text/wide_format.h).
#pragma once

#include <cstdarg>

#include "platform/text/tchar.h"

// Capacity of the alert's text and caption, in units.
inline constexpr int kZurivaAlertUnits = 512;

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
