// The process-wide decimation filter bank record.
#include "analysis/frame/decimation_bands.h"

#include "analysis/analysis_globals.h"

std::vector<TLDecimationBand> g_TLDecimationBands;
