// Which program the analysis engine and the worker's own code are compiled for. The rest of the
// engine is compiled once for both programs and asks melo::IsWorkerProgram()
// (platform/program_flavour.h) at run time. src/analysis and src/worker, and the few files that
// cmake/engine.cmake lists with the reason, are compiled twice from one source: MELO_WORKER_BUILD
// is 1 in the worker's copy, 0 in the application's, set by the build on those libraries only.
// Nothing compiled once may include this header; it refuses to compile without the definition.
#pragma once

#ifndef MELO_WORKER_BUILD
#error "MELO_WORKER_BUILD must be set by the build"
#endif

namespace melo {

inline constexpr bool kWorkerBuild = MELO_WORKER_BUILD != 0;

}  // namespace melo
