// The trace file: its header, the digits of every column, rows read back as written (plain
// and compressed), and clear errors for a file that is not a trace.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "sim/run/trace_reader.h"
#include "sim/run/trace_writer.h"

namespace sim {
namespace {

// The process id in the directory name keeps test processes that run at the same time from
// overwriting each other's files.
std::filesystem::path scratch(const std::string& name) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("trace_file_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return dir / name;
}

// Binary mode keeps the bytes as stored, which the gzip check and the byte-for-byte comparisons
// rely on.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A row with every column set, an event's among them.
TraceRow fullRow() {
  TraceRow r;
  // The last three digits are cut, not rounded: 12.345678901 s is written as 12.345678.
  r.time_ns = 12'345'678'901;
  r.event = TraceEvent::Collision;
  r.phase = RunPhase::Explore2;
  r.true_x_mm = 90.04;
  r.true_y_mm = 270.96;
  // Rounds to zero at two digits, and the row must show 0.00 without a minus sign.
  r.true_heading_deg = -0.004;
  r.odo_x_mm = 330;
  r.odo_y_mm = -2;
  r.odo_heading_deg = 91;
  r.motor_left = 16;
  r.motor_right = -15;
  r.front_mm = 97;
  r.left_mm = 103;
  r.right_mm = 8191;
  // A reading of -1 is a value and is written as such; right_read_mm stays unset, so its field is
  // empty.
  r.front_read_mm = -1;
  r.left_read_mm = 104;
  r.encoder_left = -5;
  // Larger than 32 bits can hold, so a narrower counter anywhere on the way would show.
  r.encoder_right = 123456789012;
  r.cell = {3, 4};
  r.program_cell = {-1, 5};
  r.program_heading = Side::West;
  r.code = -1;
  r.at = Cell{2, 0};
  r.side = Side::East;
  r.value = 262.04;
  // The comma forces quotes around the field, and each inner quote is doubled.
  r.detail = "a \"quoted\", text";
  return r;
}

TEST(TraceFormat, HeaderNamesEveryColumnWithItsUnit) {
  EXPECT_EQ(traceHeaderLine(),
            "time_s,event,phase,true_x_mm,true_y_mm,true_heading_deg,odo_x_mm,odo_y_mm,"
            "odo_heading_deg,motor_left_pct,motor_right_pct,front_mm,left_mm,right_mm,"
            "front_read_mm,left_read_mm,right_read_mm,encoder_left,encoder_right,cell_x,cell_y,"
            "program_x,program_y,program_heading,code,at_x,at_y,side,value,detail\n");
}

// A default row has 10 empty fields among its 30: the event, the three sensor reads and the last
// six columns. Plain numbers that were not set are written as 0, so a reader can tell an absent
// value from a zero.
TEST(TraceFormat, RowsHaveFixedDigitsAndEmptyFieldsForWhatIsNotThere) {
  TraceRow sample;
  sample.time_ns = 10'000'000;
  sample.true_x_mm = 173;
  sample.true_y_mm = 173;
  sample.true_heading_deg = 90;
  EXPECT_EQ(traceRowLine(sample),
            "0.010000,,explore-1,173.0,173.0,90.00,0,0,0,0,0,0,0,0,,,,0,0,0,0,0,0,N,,,,,,\n");
  EXPECT_EQ(traceRowLine(fullRow()),
            "12.345678,collision,explore-2,90.0,271.0,0.00,330,-2,91,16,-15,97,103,8191,-1,104,,"
            "-5,123456789012,3,4,-1,5,W,-1,2,0,E,262,\"a \"\"quoted\"\", text\"\n");
  // The value column keeps one decimal but drops it when it is zero: 262.04 becomes 262 in the
  // full row, while -88.44 becomes -88.4 here.
  TraceRow tenths;
  tenths.value = -88.44;
  EXPECT_NE(traceRowLine(tenths).find(",-88.4,"), std::string::npos) << traceRowLine(tenths);
}

TEST(TraceFormat, EveryEventAndPhaseHasOneName) {
  // Counts through the enumerators up to End, so an event placed after End would not be tested.
  // Two events sharing a name would fail here, as the name can lead back to just one of them.
  for (int e = 0; e <= static_cast<int>(TraceEvent::End); ++e) {
    const auto event = static_cast<TraceEvent>(e);
    EXPECT_EQ(eventFromName(eventName(event)), event) << e;
  }
  for (RunPhase p : {RunPhase::Explore1, RunPhase::Explore2, RunPhase::Route}) {
    EXPECT_EQ(phaseFromName(phaseName(p)), p);
  }
  EXPECT_FALSE(eventFromName("bump"));
}

// The parameter is the file name, and its ending selects plain text or gzip.
class TraceFile : public testing::TestWithParam<const char*> {};

TEST_P(TraceFile, RowsReadBackAsWritten) {
  const auto path = scratch(GetParam());
  std::vector<TraceRow> written;
  for (int i = 0; i < 2000; ++i) {
    // Every seventh row, from row 0 on, has the optional columns filled; the others leave them
    // empty. A reader that carried a value over from the row before would be caught.
    TraceRow r = i % 7 == 0 ? fullRow() : TraceRow{};
    r.time_ns = int64_t{i} * 10'000'000;
    r.true_x_mm = i * 0.5;
    r.encoder_right = i * 3;
    written.push_back(r);
  }
  {
    // The block ends the writer's life before the file is read, so nothing it still holds is
    // missing from the file.
    auto w = TraceWriter::open(path.string());
    ASSERT_TRUE(w) << w.message();
    for (const TraceRow& r : written) (*w)->write(r);
    (*w)->flush();
    // Asked after the flush, so that a failure while writing out buffered rows counts too.
    EXPECT_TRUE((*w)->ok());
  }
  std::vector<TraceRow> back;
  const Expected<void> read =
      readTrace(path.string(), [&](const TraceRow& r) { back.push_back(r); });
  ASSERT_TRUE(read) << read.message();
  // Has to stop the test on a mismatch, because the loop below indexes both vectors by the same
  // count.
  ASSERT_EQ(back.size(), written.size());
  for (size_t i = 0; i < back.size(); ++i) {
    // What the file holds is what its digits say.
    const std::string line = traceRowLine(written[i]);
    // Rows are compared as text because writing loses digits: a heading of -0.004 comes back as 0,
    // yet both give 0.00.
    EXPECT_EQ(traceRowLine(back[i]), line) << i;
  }
  const std::string bytes = slurp(path);
  const bool gz = std::string(GetParam()).ends_with(".gz");
  // gzip's magic bytes, or the header as text.
  EXPECT_EQ(bytes.substr(0, 2) == "\x1f\x8b", gz);
  EXPECT_EQ(bytes.starts_with(traceHeaderLine()), !gz);
  std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(PlainAndCompressed, TraceFile, testing::Values("t.csv", "t.csv.gz"),
                         [](const auto& info) {
                           // Built from the index because a file name contains dots, which
                           // GoogleTest does not accept in a test name.
                           return std::string(info.index == 0 ? "Plain" : "Compressed");
                         });

TEST(TraceFile, SameRowsGiveTheSameBytes) {
  // Writes the same 100 rows under the given name and returns the file's bytes. The names differ
  // between the two calls, so a gzip header that stored the file name would make the compressed
  // pair unequal.
  auto write = [](const std::string& name) {
    const auto path = scratch(name);
    {
      auto w = TraceWriter::open(path.string());
      EXPECT_TRUE(w);
      for (int i = 0; i < 100; ++i) {
        TraceRow r = fullRow();
        r.time_ns = i * 10'000'000LL;
        r.true_heading_deg = i * 3.3;
        (*w)->write(r);
      }
    }
    const std::string bytes = slurp(path);
    std::filesystem::remove(path);
    return bytes;
  };
  EXPECT_EQ(write("a.csv"), write("b.csv"));
  EXPECT_EQ(write("a.csv.gz"), write("b.csv.gz"));
}

TEST(TraceFile, ProblemsAreNamed) {
  EXPECT_FALSE(TraceWriter::open("/nonexistent-dir/trace.csv"));
  // Returns the reader's message, or "read" when the content was accepted, so one helper serves
  // both the bad files and the good one.
  auto fails = [](const std::string& content) {
    const auto path = scratch("bad.csv");
    std::ofstream(path) << content;
    const Expected<void> read = readTrace(path.string(), [](const TraceRow&) {});
    std::filesystem::remove(path);
    return read ? std::string("read") : read.message();
  };
  EXPECT_NE(fails("").find("is empty"), std::string::npos);
  // Tabs do not separate columns here, so this header is a single unknown name.
  EXPECT_NE(fails("time_s\ttrue_x_mm\n").find("has no column"), std::string::npos);
  const std::string header = traceHeaderLine();
  EXPECT_NE(fails(header + "1.0,,explore-1\n").find(":2: a trace row has 3 fields"),
            std::string::npos);
  std::string row = traceRowLine(TraceRow{});
  // The replacement has the same nine letters' length and leaves the other fields intact, so the
  // phase is the one thing wrong with the row.
  row.replace(row.find("explore-1"), 9, "exploring");
  EXPECT_NE(fails(header + row).find("phase field 'exploring'"), std::string::npos);
  // The unaltered row is accepted, which shows that the failure above came from the phase.
  EXPECT_EQ(fails(header + traceRowLine(TraceRow{})), "read");
  const Expected<void> none = readTrace("/nonexistent/trace.csv", [](const TraceRow&) {});
  EXPECT_NE(none.message().find("cannot read the trace"), std::string::npos);
}

}  // namespace
}  // namespace sim
