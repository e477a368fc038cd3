// A large TABLE block is read with few reallocations: its storage grows geometrically, not
// one value at a time (a million values took minutes under the address sanitizer). The
// program is linked with realloc wrapped, so the test counts the calls instead of timing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "robot/hdt.h"
#include "test_files.h"

extern "C" void* __real_realloc(void* pointer, size_t size);

namespace {
size_t reallocations = 0;
}  // namespace

extern "C" void* __wrap_realloc(void* pointer, size_t size) {
  ++reallocations;
  return __real_realloc(pointer, size);
}

namespace {

TEST(HdtTableGrowth, AHundredThousandValuesTakeFewReallocations) {
  constexpr int kValues = 100000;
  std::string text = "TABLE BIG\n";
  for (int i = 0; i < kValues; ++i) text += std::to_string(i % 997) + (i % 10 == 9 ? "\n" : " ");
  text += "END\n";
  const std::string path = test_files::scratchDir() + "/big.txt";
  test_files::write(path, text);

  std::FILE* stream = std::fopen(path.c_str(), "r");
  ASSERT_NE(stream, nullptr);
  HDTTable table{};
  const size_t before = reallocations;
  EXPECT_EQ(HDTFindTable(stream, "BIG", &table), kValues);
  const size_t used = reallocations - before;
  std::fclose(stream);

  EXPECT_LT(used, 64u);  // doubling from 16: about 13 for the values, a few for the lines
  ASSERT_EQ(table.length, kValues);
  EXPECT_EQ(table.values[0], 0);
  EXPECT_EQ(table.values[kValues - 1], (kValues - 1) % 997);
  std::free(table.values);
}

}  // namespace
