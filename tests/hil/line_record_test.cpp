// The line record: what the writer puts down reads back row for row, with the process and the
// clock it was made against; a row the process's end cut short is not taken for one; a broken
// record is refused with the line of the fault.
#include "sim/hil/line_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using sim::hil::LineEvent;
using sim::hil::LineRow;

std::string tempPath(const std::string& name) {
  return (std::filesystem::path(testing::TempDir()) / name).string();
}

TEST(LineRecord, ReadsBackWhatWasWritten) {
  // The first time is 0, and 9'000'000'000 is more than 32 bits can hold, so times must survive at
  // full width. The exit row belongs to no line, hence -1 for both line and level, and the reader
  // has to take negative fields.
  const std::string path = tempPath("line-record-round-trip.csv");
  sim::hil::LineRecordWriter writer;
  ASSERT_TRUE(writer.open(path.c_str(), 4321, 987654321012));
  const std::vector<LineRow> rows = {{0, LineEvent::Claim, 18, 0},
                                     {1'500'000, LineEvent::Set, 18, 1},
                                     {3'499'999, LineEvent::Set, 18, 0},
                                     {9'000'000'000, LineEvent::Release, 18, 0},
                                     {9'100'000'000, LineEvent::Exit, -1, -1}};
  for (const LineRow& r : rows) writer.write(r);
  // The writer is still open and in scope here, so each row must have reached the file by the time
  // write returns. The tests that follow a running job depend on the same thing.
  const sim::Expected<sim::hil::LineRecord> read = sim::hil::readLineRecord(path);
  ASSERT_TRUE(read) << read.message();
  EXPECT_EQ(read->pid, 4321);
  EXPECT_EQ(read->clock_origin_ns, 987654321012);
  EXPECT_EQ(read->rows, rows);
}

TEST(LineRecord, WritingAgainStartsAnEmptyRecord) {
  const std::string path = tempPath("line-record-again.csv");
  // The run number serves as the row's time, so the passes can be told apart: one row with time 1
  // means the second open dropped the first pass's row, whose time was 0.
  for (int run = 0; run < 2; ++run) {
    sim::hil::LineRecordWriter writer;
    ASSERT_TRUE(writer.open(path.c_str(), 1, 2));
    writer.write({run, LineEvent::Set, 23, 1});
  }
  const auto read = sim::hil::readLineRecord(path);
  ASSERT_TRUE(read) << read.message();
  ASSERT_EQ(read->rows.size(), 1u);
  EXPECT_EQ(read->rows[0].t_ns, 1);
}

TEST(LineRecord, ARowCutShortAtTheEndIsNotARow) {
  // The last row has no newline, and that marks it as cut short. It is dropped without an error,
  // while a row with too few fields that does end in a newline is refused.
  const auto read = sim::hil::parseLineRecord(
      "# maze-hil line record pid=7 clock_origin_ns=8\ntime_ns,event,line,level\n"
      "10,set,18,1\n20,set,1");
  ASSERT_TRUE(read) << read.message();
  ASSERT_EQ(read->rows.size(), 1u);
  EXPECT_EQ(read->rows[0], (LineRow{10, LineEvent::Set, 18, 1}));
}

TEST(LineRecord, ABrokenRecordNamesItsLine) {
  const std::string header = "# maze-hil line record pid=7 clock_origin_ns=8\n";
  const std::string columns = "time_ns,event,line,level\n";
  struct Case {
    std::string text;
    std::string says;
  };
  for (const Case& c : {Case{"time_ns,event\n", "line 1"}, Case{header + "t,e\n", "line 2"},
                        Case{header + columns + "10,blink,18,1\n", "line 3: no event 'blink'"},
                        Case{header + columns + "10,set,18\n", "line 3"},
                        Case{header + columns + "1,set,18,1\nx,set,18,1\n", "line 4"}}) {
    const auto read = sim::hil::parseLineRecord(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_NE(read.message().find(c.says), std::string::npos) << read.message();
  }
}

}  // namespace
