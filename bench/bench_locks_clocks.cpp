// The costs that the engine relies on being small: reading the centisecond clock (read by many
// callers for throttling) and taking an uncontended lock without limit.
#include <benchmark/benchmark.h>

#include "platform/tasks/tasks.h"

namespace {

void BM_TimeCentiseconds(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(Time_Centiseconds());
  }
}
BENCHMARK(BM_TimeCentiseconds);

void BM_UncontendedLockAndRelease(benchmark::State& state) {
  static MutexHandle lock = nullptr;
  Mutex_Create(&lock);
  for (auto _ : state) {
    Mutex_Lock(&lock, kWaitForever);
    Mutex_Unlock(&lock);
  }
}
BENCHMARK(BM_UncontendedLockAndRelease);

void BM_RecursiveRetake(benchmark::State& state) {
  static MutexHandle lock = nullptr;
  Mutex_Lock(&lock, kWaitForever);
  for (auto _ : state) {
    Mutex_Lock(&lock, kWaitForever);
    Mutex_Unlock(&lock);
  }
  Mutex_Unlock(&lock);
}
BENCHMARK(BM_RecursiveRetake);

}  // namespace
