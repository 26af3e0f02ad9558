// TEMPORARY stand-in for the shell's save panel track choice (see the header).
#include "export/shell_export_stand_ins.h"

int32_t g_TLSaveTrackChoice = 0;
