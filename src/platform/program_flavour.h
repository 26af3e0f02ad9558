// Which program runs the engine: the application (melograver, its tools and tests) or the ripping
// worker (veyra-zuriva, its benchmark and the worker's tests). Both programs link the same
// engine objects; the worker's limits and behaviours (384 tracks, its folder roots and
// preferences domain, its creator string and buffers, its plain collation and text conversion)
// are chosen here at run time.
//
// The program sets its flavour first thing, before any engine start-up (folder paths,
// preferences, tasks) and before any thread starts; it never changes afterwards. Readers on any
// thread take no lock.
//
// Only the analysis engine and the worker's own code (src/analysis, src/worker) are still built
// per program, with MELO_WORKER_BUILD (platform/build_flavour.h), because the layout of their
// records depends on it.
#pragma once

namespace melo {

// Records whether this process is the ripping worker (true) or the application (false, the
// default).
void SetWorkerProgram(bool worker);

// True in the ripping worker.
bool IsWorkerProgram();

}  // namespace melo
