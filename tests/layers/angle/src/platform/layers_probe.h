// A probe for the layers test: a platform header that includes the shell, above it, by the
// include path (angle brackets) rather than in quotes. The check lays this folder over the tree
// and must refuse the include.
#pragma once

#include <shell/document.h>
