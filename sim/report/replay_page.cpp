/*
 * Builds the page by reading the trace twice: once to count the samples, and once to collect them,
 * thinned to the allowed number, together with all the events. The second pass fills one JSON
 * array per sample quantity, with equal lengths, so that one index picks out a moment in all of
 * them. The maze, the thresholds and the area to show join them in a single JSON object, which is
 * escaped and placed in the page between the fixed body and the fixed script that reads it. The
 * key names and units written here are therefore a contract with that script.
 */
#include "sim/report/replay_page.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "sim/report/markup.h"
#include "sim/report/odometry_on_truth.h"
#include "sim/report/replay_page_script.h"
#include "sim/report/run_picture.h"
#include "sim/run/trace_reader.h"

namespace sim {

namespace {

using nlohmann::json;

// One decimal is enough for drawing and keeps the page small: 123.456 becomes 123.5.
double tenth(double v) {
  return std::round(v * 10.0) / 10.0;
}

std::string sideText(Side s) {
  return std::string(1, sideLetter(s));
}

json cellJson(Cell c) {
  return json::array({c.x, c.y});
}

// The thresholds the start row names: "DIST_cell=240 DIST_wall_F=95 ...".
json thresholdsOf(const std::string& detail) {
  json out = json::object();
  std::istringstream words(detail);
  for (std::string word; words >> word;) {
    const size_t eq = word.find('=');
    // Words without '=' and names without the DIST_ prefix are passed over, so "DIST_cell=240
    // mode=2" yields DIST_cell alone.
    if (eq == std::string::npos || word.rfind("DIST_", 0) != 0) continue;
    try {
      // The right side of the assignment is evaluated first, so when stoi throws, no empty entry
      // is left under the name.
      out[word.substr(0, eq)] = std::stoi(word.substr(eq + 1));
    } catch (const std::exception&) {
      // Not a number: not a threshold the page can draw.
    }
  }
  return out;
}

// Optional fields are left out when the row lacks them, while the cell, the program's cell and its
// heading are present for every event. The time is cut to whole microseconds and given in seconds:
// 1234567890 ns becomes 1.234567. The samples use milliseconds instead.
json eventJson(const TraceRow& r) {
  json e = {{"t", static_cast<double>(r.time_ns / 1000) / 1e6}, {"e", eventName(r.event)}};
  if (r.code) e["code"] = *r.code;
  if (r.at) e["at"] = cellJson(*r.at);
  if (r.side) e["side"] = sideText(*r.side);
  if (r.value) e["value"] = tenth(*r.value);
  if (!r.detail.empty()) e["detail"] = r.detail;
  e["cell"] = cellJson(r.cell);
  e["program"] = cellJson(r.program_cell);
  e["heading"] = sideText(r.program_heading);
  return e;
}

// A missing reading becomes null, not a number, so the columns keep equal lengths and the plots
// can leave the point out.
json readingJson(const std::optional<int>& v) {
  return v ? json(*v) : json(nullptr);
}

// The page's text: '<' cannot end the script it stands in, nor '&' begin an entity.
std::string scriptSafe(const std::string& text) {
  // The escapes work on finished JSON because these three characters occur there just inside
  // strings, where JSON.parse turns them back into the originals.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

Expected<std::string> renderReplayPage(const ReplayRun& run) {
  // The samples' count first, to thin them evenly.
  size_t samples = 0;
  Expected<void> counted = readTrace(run.trace_path, [&](const TraceRow& r) {
    if (r.event == TraceEvent::Sample) ++samples;
  });
  // A trace that fails after some samples is still drawn from the rows read so far; the failure is
  // reported when no sample was read.
  if (!counted && samples == 0) return Error{counted.message()};
  // Division rounded up, so the kept samples never exceed the limit: 100000 samples with a limit
  // of 40000 give every third one, 33334 in all. The limit must not be 0, as it is the divisor;
  // the lower bound of 1 covers a trace without samples.
  const size_t every = std::max<size_t>(1, (samples + run.most_samples - 1) / run.most_samples);

  json data;
  data["caption"] = run.caption;
  data["pitch_mm"] = run.cell_pitch_mm;
  data["start"] = cellJson(run.start);
  data["goal"] = run.goal ? cellJson(*run.goal) : json(nullptr);
  json walls = json::array();
  const Maze& maze = run.maze;
  for (int x = 0; x < maze.width(); ++x) {
    for (int y = 0; y < maze.height(); ++y) {
      for (Side side : kSides) {
        // Each edge once: south and west, and the north and east sides of the border.
        const bool own = side == Side::South || side == Side::West ||
                         (side == Side::North && y == maze.height() - 1) ||
                         (side == Side::East && x == maze.width() - 1);
        // The edge between (0, 0) and (1, 0) is written as the west side of (1, 0) and not again
        // as the east side of (0, 0).
        if (own && maze.wall({x, y}, side)) walls.push_back({x, y, sideText(side)});
      }
    }
  }
  data["maze"] = {{"width", maze.width()}, {"height", maze.height()}, {"walls", walls}};

  json t = json::array(), x = json::array(), y = json::array(), h = json::array();
  json bx = json::array(), by = json::array(), bh = json::array();
  json ml = json::array(), mr = json::array(), f = json::array(), l = json::array(),
       r_ = json::array(), phase = json::array();
  json events = json::array();
  json thresholds = json::object();
  std::vector<Cell> program_cells;
  OdometryOnTruth believed(run.heading);
  size_t seen = 0;
  (void)readTrace(run.trace_path, [&](const TraceRow& r) {
    // Done for each row, before the returns below: a settle row is not a sample, yet it moves the
    // anchor. Placing just the kept samples would miss it and leave the believed pose on the old
    // anchor.
    const OdometryOnTruth::Placed b = believed.place(r);
    if (r.event == TraceEvent::Start) thresholds = thresholdsOf(r.detail);
    if (r.event != TraceEvent::Sample) {
      events.push_back(eventJson(r));
      // Collected so that the area shown also covers cells the program believed it was in, which
      // can differ from the true ones.
      program_cells.push_back(r.program_cell);
      return;
    }
    // With a step of 3 this keeps samples 0, 3, 6 and so on, so the last sample of the trace may
    // be left out. Everything below must push exactly one value per kept sample, or the columns
    // drift apart.
    if (seen++ % every != 0) return;
    t.push_back(r.time_ns / 1'000'000);
    x.push_back(tenth(r.true_x_mm));
    y.push_back(tenth(r.true_y_mm));
    h.push_back(tenth(r.true_heading_deg));
    bx.push_back(tenth(b.at_mm.x));
    by.push_back(tenth(b.at_mm.y));
    bh.push_back(tenth(b.heading_deg));
    ml.push_back(r.motor_left);
    mr.push_back(r.motor_right);
    f.push_back(readingJson(r.front_read_mm));
    l.push_back(readingJson(r.left_read_mm));
    r_.push_back(readingJson(r.right_read_mm));
    phase.push_back(static_cast<int>(r.phase));
  });
  data["samples"] = {{"t_ms", t}, {"x", x},      {"y", y},        {"h", h},   {"bx", bx},
                     {"by", by},  {"bh", bh},    {"ml", ml},      {"mr", mr}, {"front", f},
                     {"left", l}, {"right", r_}, {"phase", phase}};
  data["events"] = events;
  data["thresholds"] = thresholds;
  std::vector<Cell> also = program_cells;
  if (run.goal) also.push_back(*run.goal);
  const auto [from, to] = activeArea(maze, run.start, also);
  // West, south, east and north bounds, in the order the script unpacks them. The script counts
  // both ends as inside, so 0 to 3 is four cells.
  data["area"] = {from.x, from.y, to.x, to.y};

  const std::string title = run.caption.empty() ? "maze-sim replay" : run.caption.front();
  std::string page;
  page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  // The title stands in markup and is escaped as such; the same caption inside the JSON goes
  // through scriptSafe instead.
  page += "<title>" + escapedMarkup(title) + "</title>\n";
  page += "<style>\n" + std::string(kReplayPageStyle) + "</style>\n</head>\n<body>\n";
  page += kReplayPageBody;
  // Text that is not valid UTF-8, for example in a caption or an event's detail, is replaced by a
  // substitute character; the default handler would throw.
  page += "<script type=\"application/json\" id=\"run-data\">" +
          scriptSafe(data.dump(-1, ' ', false, json::error_handler_t::replace)) + "</script>\n";
  // The script comes last because it runs as soon as it is parsed and looks up the body's elements
  // and the data block at once.
  page += "<script>\n" + std::string(kReplayPageScript) + "</script>\n</body>\n</html>\n";
  return page;
}

Expected<void> writeReplayPage(const ReplayRun& run, const std::string& path) {
  // Rendered before the file is opened, so a trace that cannot be read leaves an existing page
  // untouched.
  const Expected<std::string> page = renderReplayPage(run);
  if (!page) return Error{"cannot draw the replay page: " + page.message()};
  std::ofstream out(path, std::ios::trunc | std::ios::binary);
  out << *page;
  // Closed before the test because closing flushes the buffer, and a full disk may show up only
  // then.
  out.close();
  if (!out) return Error{"cannot write the replay page " + path};
  return {};
}

}  // namespace sim
