// What the program says of itself in its about box: its version and the date it was built, as
// 16-bit texts.
//
// Any thread.
#pragma once

#include <string>

// The project's version ("0.4.0"), the one `--version` reports.
std::u16string Sys_ProgramVersionText();
// The date the running program's executable was built (written), "YYYY-MM-DD" in UTC; empty
// when it cannot be read.
std::u16string Sys_BuildDateText();
