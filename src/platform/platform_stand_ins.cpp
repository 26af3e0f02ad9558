// TEMPORARY stand-ins for the parts of the platform layer that are not built yet: the window
// layer's redraw request and the message hints, declared in their headers (windows.h,
// messages.h). The real code deletes this file; a name defined both here and there is a link
// error. Both only show something, so they do nothing here.
#include "platform/messages.h"
#include "platform/windows.h"

void Window_Invalidate(int32_t) {}

void Msg_ShowHint(const char*) {}
