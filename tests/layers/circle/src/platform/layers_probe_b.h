// A probe for the layers test: the other half of the circle (layers_probe_a.h).
#pragma once

#include "platform/layers_probe_a.h"
