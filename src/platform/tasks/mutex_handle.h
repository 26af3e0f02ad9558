// The engine's lock handle type. Apart from tasks.h so that the platform's globals header can name
// the engine's lock without the task and lock calls.
#pragma once

// A recursive lock owned by a thread. A `MutexHandle` slot is null until `Mutex_Create` or the
// first `Mutex_Lock` on it fills it; the lock then lives until the program ends. Making the lock
// lazily is safe when several threads race for an empty slot.
struct RecursiveLock;
using MutexHandle = RecursiveLock*;
