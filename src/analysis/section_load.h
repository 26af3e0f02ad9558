// The measured load of each section of the last concurrent-sections run, for benchmarks and
// tools: how long the worker threads ran its blocks and when its last block committed. Defined in
// analysis_workers.cpp; reads the pool under its lock, so any thread may call it.
#pragma once

#include <cstdint>

// Thread CPU seconds spent on the blocks of `section` and the seconds from the start of the run
// to its last commit; false when the last plan has no such section.
bool TLAnalysisSectionLoad(int32_t section, double* cpuSeconds, double* finishSeconds);
