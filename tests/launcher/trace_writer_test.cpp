/*
 * Pins the tab-separated trace format from a single sample up to a whole file. traceSampleLine
 * turns a TraceSample into a line and parseTraceSampleLine turns it back, while TraceWriter puts
 * the header and then one line per sample into a file. Failures are reported by an empty result or
 * by ok(), not by an exception.
 */
#include "sim/run/trace_writer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sim {
namespace {

TEST(TraceWriter, HeaderNamesEveryColumnWithItsUnit) {
  const std::string header = traceHeaderLine();
  EXPECT_EQ(header.back(), '\n');
  EXPECT_EQ(header,
            "time_s\ttrue_x_mm\ttrue_y_mm\ttrue_heading_deg\todo_x_mm\todo_y_mm\todo_heading_deg"
            "\tmotor_left_pct\tmotor_right_pct\tfront_mm\tleft_mm\tright_mm\n");
}

TEST(TraceWriter, FormatsSamplesWithFixedDigits) {
  struct Case {
    TraceSample sample;
    const char* line;
  };
  // Times are in nanoseconds and print as seconds with three decimals, so 1230000000 gives 1.230.
  // The other values sit on rounding edges: -0.004 loses its sign and prints 0.00, 0.05 becomes
  // 0.1 and 179.999 becomes 180.00.
  const Case cases[] = {
      {{0, 90, 90, 90, 0, 0, 0, 0, 0, 87, 103, 87},
       "0.000\t90.0\t90.0\t90.00\t0\t0\t0\t0\t0\t87\t103\t87\n"},
      {{1230000000, 90.04, 270.96, -0.004, 12, -3, 359, 16, -15, -1, 250, 8191},
       "1.230\t90.0\t271.0\t0.00\t12\t-3\t359\t16\t-15\t-1\t250\t8191\n"},
      {{3600010000000, 1e4, 0.05, 179.999, 0, 0, -90, -100, 100, 0, 0, 0},
       "3600.010\t10000.0\t0.1\t180.00\t0\t0\t-90\t-100\t100\t0\t0\t0\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(traceSampleLine(c.sample), c.line);
}

TEST(TraceWriter, SampleLinesReadBack) {
  // No value has more digits than a line keeps (whole milliseconds, tenths of a millimetre,
  // hundredths of a degree), so the sample must come back exactly equal.
  const TraceSample s{2500000000, 123.4, 567.8, 45.25, 330, -2, 91, 16, 15, 97, 103, 87};
  const auto back = parseTraceSampleLine(traceSampleLine(s));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);
  // The header has the right number of fields but no numbers; the next line has numbers but too
  // few of them.
  EXPECT_FALSE(parseTraceSampleLine(traceHeaderLine()));
  EXPECT_FALSE(parseTraceSampleLine("1.000\t2\t3\n"));
  EXPECT_FALSE(parseTraceSampleLine(""));
}

TEST(TraceWriter, SameSamplesGiveTheSameFile) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("trace_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto write = [&](const std::string& name) {
    const std::string path = (dir / name).string();
    {
      // The writer is destroyed at the end of this block, before the file is opened for reading.
      TraceWriter w(path);
      EXPECT_TRUE(w.ok());
      for (int i = 0; i < 100; ++i) {
        w.write({i * 10000000LL, i * 0.1, 90 + i * 1.7, i * 3.3, i, -i, i % 360, 16, 15, 300 - i,
                 103, 87});
      }
    }
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  const std::string a = write("a.tsv");
  EXPECT_EQ(a, write("b.tsv"));
  EXPECT_EQ(a.rfind(traceHeaderLine(), 0), 0u);
  // One header line and 100 samples.
  EXPECT_EQ(std::count(a.begin(), a.end(), '\n'), 101);
  std::filesystem::remove_all(dir);
}

TEST(TraceWriter, AnUnwritablePathIsReported) {
  TraceWriter w("/nonexistent-dir/trace.tsv");
  EXPECT_FALSE(w.ok());
  w.write({});  // harmless
}

}  // namespace
}  // namespace sim
