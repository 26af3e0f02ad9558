// A probe for the layers test: this header and layers_probe_b.h include each other. The check
// lays this folder over the tree and must refuse the circle.
#pragma once

#include "platform/layers_probe_b.h"
