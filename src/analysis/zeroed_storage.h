// Per-worker arrays that start out zeroed without being written: the memory comes from calloc, so
// a large array is backed by the system's zero pages and only the pages a worker really touches
// cost time and memory. The analysis sizes its pools and frame tables for the worst case once per
// worker; most of them are never reached by ordinary music.
//
// Only for element types whose value-initialised state is all zero bytes (plain records whose
// members default to 0, 0.0 or null), or for a pool whose records are each made (std::construct_at)
// before anything reads them, as the search's working candidates are.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

template <class T>
struct TLZeroedAllocator {
  using value_type = T;
  TLZeroedAllocator() = default;
  template <class U>
  TLZeroedAllocator(const TLZeroedAllocator<U>&) {}
  T* allocate(size_t n) {
    void* p = std::calloc(n, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { std::free(p); }
  // Value-initialisation leaves calloc's zero bytes as they are; any other construction is done.
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) != 0) ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const TLZeroedAllocator<U>&) const {
    return true;
  }
};

template <class T>
using TLZeroedVector = std::vector<T, TLZeroedAllocator<T>>;

// Replaces v with n zeroed elements (fresh memory; the old array is released).
template <class T>
void TLAssignZeroed(TLZeroedVector<T>& v, size_t n) {
  static_assert(std::is_trivially_destructible_v<T>);
  v = TLZeroedVector<T>(n);
}
