// What the description file's readers and the device modules give back: every
// re-initialisation of the motor and distance-sensor modules (after each failed probe)
// loads the chains anew and frees the ones it replaces, and a table block cut off by the end
// of the file frees the values read for it. The program is linked with free wrapped, so the
// tests see what is given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "board_line.h"
#include "robot/psd_sensors.h"
#include "robot/servos_and_motors.h"
#include "robot/system.h"
#include "test_files.h"

extern "C" void __real_free(void* pointer);

namespace {
// A fixed store: recording must not allocate, nor free, itself.
constexpr size_t kRecorded = 4096;
void* freed[kRecorded];
size_t freed_count = 0;
// Its line buffer and the values read so far: both given back.
TEST(TableBlock, CutOffByTheEndOfTheFileGivesItsValuesBack) {
  const std::string path = test_files::scratchDir() + "/cut.txt";
  test_files::write(path, "TABLE T\n1 2 3\n4 5\n");
  std::FILE* stream = std::fopen(path.c_str(), "r");
  ASSERT_NE(stream, nullptr);
  HDTTable table{};
  freed_count = 0;
  EXPECT_EQ(HDTFindTable(stream, "T", &table), -1);
  std::fclose(stream);
  EXPECT_EQ(table.values, nullptr);
  EXPECT_EQ(table.length, 0);
  EXPECT_EQ(freed_count, 2u);
}

}  // namespace

extern "C" void __wrap_free(void* pointer) {
  if (pointer != nullptr && freed_count < kRecorded) freed[freed_count++] = pointer;
  __real_free(pointer);
}

namespace {

bool wasFreed(const void* pointer) {
  return std::find(freed, freed + freed_count, pointer) != freed + freed_count;
}

// What one load built: the records of the chain, their tables and the tables' values.
std::vector<const void*> blocksOf(const HDTDevice* first) {
  std::vector<const void*> blocks;
  for (const HDTDevice* d = first; d != nullptr; d = d->next) {
    blocks.push_back(d);
    if (d->table == nullptr) continue;
    if (std::find(blocks.begin(), blocks.end(), d->table) != blocks.end()) continue;
    blocks.push_back(d->table);
    blocks.push_back(d->table->values);
  }
  return blocks;
}

class DeviceChains : public board_line::BoardLine {
 protected:
  void SetUp() override {
    BoardLine::SetUp();
    kit::writeHdt(
        "USB 1 IOBoard\n"
        "MOTOR 1 MT\nMOTOR 2 MT\nPSD 1 PT\nPSD 2 PT2\n"
        "TABLE MT\n0 10 20\nEND\nTABLE PT\n1 2\nEND\nTABLE PT2\n3\nEND\n");
    // The IO board, chosen without the back-end probe.
    OSInitialised = 1;
    OSVersionNUM = 7;
  }
};

TEST_F(DeviceChains, ReinitialisingTheMotorsFreesTheChainItReplaces) {
  ASSERT_EQ(MOTORInit(), 0);
  const std::vector<const void*> first = blocksOf(MOTORFirst);
  ASSERT_EQ(first.size(), 4u);  // two motors sharing one table and its values
  freed_count = 0;
  ASSERT_EQ(MOTORInit(), 0);
  for (const void* block : first) EXPECT_TRUE(wasFreed(block)) << block;
  ASSERT_NE(MOTORFirst, nullptr);
  ASSERT_NE(MOTORFirst->table, nullptr);
  EXPECT_EQ(MOTORFirst->table->values[2], 20);
}

TEST_F(DeviceChains, ReinitialisingTheSensorsFreesTheChainItReplaces) {
  PSDInitialised = 0;
  ASSERT_EQ(PSDInit(), 0);
  const std::vector<const void*> first = blocksOf(PSDFirst);
  ASSERT_EQ(first.size(), 6u);  // two sensors with a table each
  freed_count = 0;
  PSDInitialised = 0;  // as a failed probe leaves it
  ASSERT_EQ(PSDInit(), 0);
  for (const void* block : first) EXPECT_TRUE(wasFreed(block)) << block;
  ASSERT_NE(PSDFirst, nullptr);
  ASSERT_NE(PSDFirst->next, nullptr);
  EXPECT_EQ(PSDFirst->next->table->values[0], 3);

  // Set up already, the module keeps what it has.
  const HDTDevice* kept = PSDFirst;
  freed_count = 0;
  ASSERT_EQ(PSDInit(), 0);
  EXPECT_EQ(PSDFirst, kept);
  EXPECT_EQ(freed_count, 0u);
}

}  // namespace
