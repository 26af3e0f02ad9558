// TEMPORARY stand-in for the export subsystem's part that is not built yet: `OpenFileInDefaultApp`
// (transfers.h), which hands the path to the platform's `Shell_Open`. The real
// code deletes what it replaces; a name defined both here and there is a link error. The ripping worker has
// no score document, so its build holds none of them.
#include "platform/build_flavour.h"

#if !MELO_WORKER_BUILD

#include "export/transfers.h"
#include "platform/system_services.h"

void OpenFileInDefaultApp(const TCHAR* path) { Shell_Open(path); }

#endif  // !MELO_WORKER_BUILD
