// In-place sorting of index arrays without allocation, shared by the analysis passes.
#pragma once

#include <cstdint>
#include <utility>

// Iterative quicksort of `count` indexes with the first element as pivot and explicit range stacks
// of at least count + 1 entries; less(a, b) compares the items of two indexes. Hoare partitioning:
// runs of equal items split evenly instead of degrading to quadratic time. Not stable.
template <typename Index, typename Less>
void TLQuickSortIndexes(Index* order, int32_t count, const Less& less, int32_t* stackLow,
                        int32_t* stackHigh) {
  if (count < 2) return;
  int32_t top = 0;
  stackLow[top] = 0;
  stackHigh[top] = count - 1;
  ++top;
  while (top > 0) {
    --top;
    int32_t lo = stackLow[top];
    int32_t hi = stackHigh[top];
    while (lo < hi) {
      const Index pivot = order[lo];
      int32_t i = lo - 1;
      int32_t j = hi + 1;
      for (;;) {
        do ++i;
        while (less(order[i], pivot));
        do --j;
        while (less(pivot, order[j]));
        if (i >= j) break;
        std::swap(order[i], order[j]);
      }
      // [lo, j] and [j + 1, hi]: keep the smaller range for now, stack the larger.
      if (j - lo < hi - j - 1) {
        stackLow[top] = j + 1;
        stackHigh[top] = hi;
        ++top;
        hi = j;
      } else {
        stackLow[top] = lo;
        stackHigh[top] = j;
        ++top;
        lo = j + 1;
      }
    }
  }
}
