// Memory for a large table that lookups reach in no particular order, such
// as the index of a folder's names: where the host can, its pages are made
// in one call when it is allocated, so that the lookups do not each fault
// in the page they land on (for a table of 32,000 names, 192 faults in an
// order no read-ahead foresees).
#pragma once

#include <cstddef>
#include <new>

namespace kestrel {

// `bytes` of memory, aligned for any type, or nullptr when none is to be
// had. A small table is plain memory from the heap.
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
