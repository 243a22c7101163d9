// Large tables on POSIX hosts: on Linux, memory the kernel is asked to back
// with its transparent huge pages, which it does where they are enabled
// ("always" or "madvise") and free.
#include "host/table_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace kestrel {

namespace {

// The large page of x86-64 and of most ARM kernels; where the kernel's
// differs, the hint finds no whole page to back and changes nothing.
constexpr size_t kLargePage = size_t{2} << 20;

bool wants_large_pages(size_t bytes) {
#ifdef MADV_HUGEPAGE
  return bytes >= kLargePage / 8;
#else
  (void)bytes;
  return false;
#endif
}

}  // namespace

void* allocate_table(size_t bytes) {
  if (!wants_large_pages(bytes)) return std::malloc(bytes > 0 ? bytes : 1);
  // Whole large pages, so that the hint covers all of them.
  size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
  void* memory = std::aligned_alloc(kLargePage, rounded);
#ifdef MADV_HUGEPAGE
  // Only a hint: refused, the memory serves all the same.
  if (memory) madvise(memory, rounded, MADV_HUGEPAGE);
#endif
  return memory;
}

void free_table(void* memory, size_t) { std::free(memory); }

}  // namespace kestrel
