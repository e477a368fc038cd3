// The replay page as a file: self-contained (no script, style or data from elsewhere), what it
// embeds from the run escaped, every event kept and a long run's samples thinned. Its
// behaviour in a browser is tested in tests/replay.
#include "sim/report/replay_page.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "sim/run/trace_writer.h"

namespace sim {
namespace {

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class ReplayPage : public testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            ("replay_trace_" + std::to_string(getpid()) + ".csv");
    auto w = TraceWriter::open(path_.string());
    ASSERT_TRUE(w);
    TraceRow start;
    start.event = TraceEvent::Start;
    start.detail = "maze=2x1 DIST_cell=240 DIST_wall_F=95";
    (*w)->write(start);
    for (int i = 1; i <= 100; ++i) {
      TraceRow r;
      r.time_ns = int64_t{i} * 10'000'000;
      r.true_x_mm = 90 + i;
      r.true_y_mm = 90;
      (*w)->write(r);
    }
    TraceRow fault;
    fault.time_ns = 500'000'000;
    fault.event = TraceEvent::Fault;
    fault.detail = "</script><script>alert(1)</script>";
    (*w)->write(fault);
  }
  void TearDown() override { std::filesystem::remove(path_); }

  ReplayRun run() const {
    ReplayRun r;
    r.maze = Maze(2, 1);
    r.caption = {"maze <b>&amp;</b> \xff\xfe", "reached"};
    r.trace_path = path_.string();
    r.goal = Cell{1, 0};
    return r;
  }

  // The page's data, as its script reads it.
  static nlohmann::json dataOf(const std::string& page) {
    const std::string open = "<script type=\"application/json\" id=\"run-data\">";
    const size_t from = page.find(open) + open.size();
    return nlohmann::json::parse(page.substr(from, page.find("</script>", from) - from));
  }

  std::filesystem::path path_;
};

TEST_F(ReplayPage, StandsAloneAndEscapesWhatItEmbeds) {
  const Expected<std::string> page = renderReplayPage(run());
  ASSERT_TRUE(page) << page.message();
  EXPECT_EQ(page->rfind("<!DOCTYPE html>", 0), 0u);
  // Its own two scripts, nothing fetched.
  EXPECT_EQ(count(*page, "<script"), 2u);
  EXPECT_EQ(count(*page, "</script>"), 2u);
  for (const char* elsewhere :
       {"src=", "<link", "href=", "fetch(", "XMLHttpRequest", "import(", "https:", "url(http"}) {
    EXPECT_EQ(page->find(elsewhere), std::string::npos) << elsewhere;
  }
  // The only address is the SVG namespace, a name and never fetched.
  EXPECT_EQ(count(*page, "http://"), count(*page, "http://www.w3.org/2000/svg"));
  EXPECT_NE(page->find("<title>maze &lt;b&gt;&amp;amp;&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(page->find("alert(1)</script>"), std::string::npos);
  // What was escaped reads back as it was.
  const nlohmann::json data = dataOf(*page);
  bool fault_kept = false;
  for (const auto& e : data["events"]) {
    if (e["e"] == "fault") fault_kept = e["detail"] == "</script><script>alert(1)</script>";
  }
  EXPECT_TRUE(fault_kept);
  EXPECT_EQ(data["caption"][1], "reached");
  EXPECT_EQ(data["thresholds"], nlohmann::json::parse(R"({"DIST_cell": 240, "DIST_wall_F": 95})"));
  EXPECT_EQ(data["goal"], nlohmann::json::parse("[1, 0]"));
}

TEST_F(ReplayPage, ThinsALongRunsSamplesAndKeepsEveryEvent) {
  ReplayRun r = run();
  r.most_samples = 30;
  const Expected<std::string> page = renderReplayPage(r);
  ASSERT_TRUE(page) << page.message();
  const nlohmann::json data = dataOf(*page);
  const auto& t = data["samples"]["t_ms"];
  ASSERT_EQ(t.size(), 25u);  // one in four of the hundred
  EXPECT_EQ(t[0], 10);
  EXPECT_EQ(t[1], 50);
  EXPECT_EQ(data["samples"]["x"].size(), t.size());
  EXPECT_EQ(data["events"].size(), 2u);
  r.most_samples = 1000;
  EXPECT_EQ(dataOf(*renderReplayPage(r))["samples"]["t_ms"].size(), 100u);
}

TEST_F(ReplayPage, SaysWhenThereIsNoTraceToPlay) {
  ReplayRun r = run();
  r.trace_path = "/nonexistent/trace.csv";
  const Expected<std::string> page = renderReplayPage(r);
  ASSERT_FALSE(page);
  EXPECT_NE(page.message().find("cannot read the trace"), std::string::npos) << page.message();
  const Expected<void> written = writeReplayPage(run(), "/nonexistent-dir/page.html");
  ASSERT_FALSE(written);
  EXPECT_NE(written.message().find("cannot write the replay page"), std::string::npos);
}

}  // namespace
}  // namespace sim
