// The recording sources, forwarded to the host (input_devices.h).
#include "platform/media/input_devices.h"

host::InputDeviceLists Sys_ListInputDevices() { return host::InputDevices_List(); }
