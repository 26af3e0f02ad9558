// TEMPORARY stand-in for the export subsystem's part that is not built yet: `OpenFileInDefaultApp`
// (transfers.h), which hands the path to the platform's `Shell_Open`. The real
// code deletes what it replaces; a name defined both here and there is a link error. Both programs
// link it; only the application calls it.
#include "export/transfers.h"
#include "platform/system_services.h"

void OpenFileInDefaultApp(const TCHAR* path) { Shell_Open(path); }
