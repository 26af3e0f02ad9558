// The recording sources the desktop offers (audio inputs and MIDI inputs), as the engine lists
// them: forwarded to the host's device lists (host/input_devices.h: ALSA capture devices and
// readable sequencer ports). The test reset of the platform fixes both lists empty. Main task only.
#pragma once

#include "host/input_devices.h"

// Both lists, read afresh.
host::InputDeviceLists Sys_ListInputDevices();
