// The application delegate's registry of window controllers.
#include "shell/app_delegate.h"

AppDelegate g_AppDelegate;

void ResetAppDelegate() { g_AppDelegate = AppDelegate{}; }
