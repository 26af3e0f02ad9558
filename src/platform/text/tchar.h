// The text unit of the whole engine: every string inside both programs (paths, messages, names)
// is an array of 16-bit UTF-16 units in host order, ended by a 0 unit. Literals are written u"...".
#pragma once

using TCHAR = char16_t;
