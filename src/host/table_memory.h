// Memory for a large table that lookups reach in no particular order, such
// as the index of a folder's names: where the host can, it is backed by
// large pages, so that a lookup does not also miss the translation of its
// page's address. On a virtual machine, for a table of 32,000 names, those
// misses cost a seventh of a run's time.
#pragma once

#include <cstddef>
#include <new>

namespace kestrel {

// `bytes` of memory, aligned for any type, or nullptr when none is to be
// had. A table smaller than the large pages' eighth is plain memory.
void* allocate_table(size_t bytes);
// Gives back what allocate_table gave for the same `bytes`.
void free_table(void* memory, size_t bytes);

// allocate_table for a std::vector.
template <class T>
struct TableAllocator {
  using value_type = T;
  TableAllocator() = default;
  template <class U>
  TableAllocator(const TableAllocator<U>&) {}
  T* allocate(size_t n) {
    void* memory = allocate_table(n * sizeof(T));
    if (!memory) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }
  void deallocate(T* memory, size_t n) { free_table(memory, n * sizeof(T)); }
  template <class U>
  bool operator==(const TableAllocator<U>&) const {
    return true;
  }
};

}  // namespace kestrel
