// Which program this engine code is compiled for. The engine shared with the ripping worker is
// compiled twice from one source: MELO_WORKER_BUILD is 1 in the worker's build, 0 in the
// application's (set by the build for every library).
#pragma once

#ifndef MELO_WORKER_BUILD
#error "MELO_WORKER_BUILD must be set by the build"
#endif

namespace melo {

inline constexpr bool kWorkerBuild = MELO_WORKER_BUILD != 0;

}  // namespace melo
