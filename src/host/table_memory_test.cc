#include "host/table_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace kestrel {
namespace {

// Small and large tables alike are memory of their whole size, aligned for
// any type, given back whole; a vector grows in them.
TEST(TableMemory, EverySizeIsWholeUsableMemory) {
  for (size_t bytes : {size_t{0}, size_t{1}, size_t{4096}, size_t{256} << 10, (size_t{256} << 10) + 1,
                       size_t{2} << 20, (size_t{5} << 20) + 3}) {
    void* memory = allocate_table(bytes);
    ASSERT_NE(memory, nullptr) << bytes;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % alignof(std::max_align_t), 0u) << bytes;
    std::memset(memory, 0xA5, bytes);
    if (bytes > 0) {
      EXPECT_EQ(static_cast<unsigned char*>(memory)[bytes - 1], 0xA5) << bytes;
    }
    free_table(memory, bytes);
  }
  std::vector<uint64_t, TableAllocator<uint64_t>> table;
  for (uint64_t i = 0; i < 300000; ++i) table.push_back(i);
  EXPECT_EQ(table[299999], 299999u);
}

}  // namespace
}  // namespace kestrel
