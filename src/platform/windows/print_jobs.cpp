// The engine's way to the print system: the installed user interface's print.
#include "platform/windows/print_jobs.h"

#include "host/ui.h"

PrintOutcome Print_Run(const PrintRequest& request) { return host::ui::CurrentBackend().RunPrint(request); }
