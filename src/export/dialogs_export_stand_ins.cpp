// TEMPORARY stand-in for the reverb sheet's settings (see the header).
#include "export/dialogs_export_stand_ins.h"

uint8_t g_TLReverbOn = 0;
uint8_t g_TLReverbLevel = 40;
