/*
 * Turns a run configuration into JSON text and back, so that it can be handed over in a file named
 * by an environment variable. Writing goes through toJson; reading goes from the file to the text
 * to fromJson, which checks the values and throws at the first bad one. parseRunConfig turns the
 * exception into an Error, to which readRunConfig adds the path. The field names stand in both
 * toJson and fromJson and have to be changed together.
 */
#include "sim/run/sim_config.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "sim/run/fault_spec.h"
#include "sim/world/maze_files.h"

namespace sim {

std::optional<int> stopSignalFromName(const std::string& name) {
  if (name == "INT") return SIGINT;
  if (name == "TERM") return SIGTERM;
  if (name == "HUP") return SIGHUP;
  return std::nullopt;
}

// The reverse of stopSignalFromName for the three signals it knows; another number is given in
// digits, which that function does not read back.
std::string stopSignalName(int number) {
  if (number == SIGINT) return "INT";
  if (number == SIGTERM) return "TERM";
  if (number == SIGHUP) return "HUP";
  return std::to_string(number);
}

namespace {

// The faults travel as text, which fromJson reads back with parseFault.
std::vector<std::string> faultSpecs(const std::vector<Fault>& faults) {
  std::vector<std::string> specs;
  for (const Fault& f : faults) specs.push_back(formatFault(f));
  return specs;
}

nlohmann::json toJson(const RunConfig& c) {
  nlohmann::json j{
      // Walls as in the binary maze format: one entry per cell, x * height + y.
      {"maze",
       {{"width", c.maze.width()}, {"height", c.maze.height()}, {"cells", cellWallBytes(c.maze)}}},
      {"start", {c.start.x, c.start.y}},
      {"heading", std::string(1, sideLetter(c.heading))},
      {"io", c.io_version},
      // In the profile format: one reader for both the files and this hand-over.
      {"robot", robotProfileText(c.robot)},
      {"seed", c.seed},
      {"start_delay_s", c.start_delay_s},
      {"trace", c.trace_path},
      {"trace_every_ms", c.trace_every_ms},
      {"max_sim_seconds", c.max_sim_seconds},
      {"paced", c.paced_factor},
      {"io_board", {{"name", c.io_board_name}, {"path", c.io_board_path}}},
      {"faults", faultSpecs(c.faults)},
  };
  // Number 0 stands for no signal: the field is left out, and fromJson then leaves both signal
  // members at their defaults.
  if (c.signal_number != 0) {
    j["signal"] = {{"number", c.signal_number}, {"at_seconds", c.signal_at_seconds}};
  }
  return j;
}

// An integer field within the range of T. The library's own conversion would cast a
// fractional or out-of-range number, which is undefined for a floating value.
template <typename T>
T integerField(const nlohmann::json& value, const char* what) {
  // Unsigned values are compared as unsigned, so large 64-bit numbers such as a seed keep their
  // full range. For signed ones the upper limit is tested only when the value is not negative, as
  // the cast would make -1 huge. For uint8_t, 255 fits, while 256, -1 and 3.0 are refused.
  const bool fits =
      value.is_number_unsigned()
          ? value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max())
          : value.is_number_integer() &&
                value.get<int64_t>() >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
                (value.get<int64_t>() < 0 ||
                 static_cast<uint64_t>(value.get<int64_t>()) <=
                     static_cast<uint64_t>(std::numeric_limits<T>::max()));
  if (!fits) throw std::invalid_argument(std::string(what) + " is not an integer in range");
  return value.get<T>();
}

// The library's accessors throw on a missing field or a wrong type, and so does each check
// here; parseRunConfig turns every one into the message, so nothing leaves this file.
RunConfig fromJson(const nlohmann::json& j) {
  RunConfig r;
  const auto& maze = j.at("maze");
  const int width = integerField<int>(maze.at("width"), "maze width");
  const int height = integerField<int>(maze.at("height"), "maze height");
  // The size is bounded before it is used to check the cell count and build the maze.
  if (width < 1 || height < 1 || width > Maze::kMaxSide || height > Maze::kMaxSide) {
    throw std::invalid_argument("maze size out of range");
  }
  const auto& cells = maze.at("cells");
  if (!cells.is_array()) throw std::invalid_argument("maze cells are not a list");
  std::vector<uint8_t> bytes;
  for (const auto& cell : cells) bytes.push_back(integerField<uint8_t>(cell, "maze cell"));
  // A maze of 5 by 4 needs exactly 20 entries. The cast makes the product a size_t, the type it is
  // compared with.
  if (bytes.size() != static_cast<size_t>(width) * height) {
    throw std::invalid_argument("maze cells do not match its size");
  }
  r.maze = mazeFromCellWallBytes(width, height, bytes);
  const auto& start = j.at("start");
  if (!start.is_array() || start.size() != 2) throw std::invalid_argument("start is not [x, y]");
  r.start = {integerField<int>(start[0], "start x"), integerField<int>(start[1], "start y")};
  // Needs the maze built above, so the maze has to be read before the start.
  if (!r.maze.contains(r.start)) throw std::invalid_argument("start outside the maze");
  const auto heading = sideFromLetter(j.at("heading").get<std::string>());
  if (!heading) throw std::invalid_argument("heading is not N, E, S or W");
  r.heading = *heading;
  r.io_version = integerField<int>(j.at("io"), "io");
  if (r.io_version != 7 && r.io_version != 8) throw std::invalid_argument("io is not 7 or 8");
  Expected<RobotProfile> robot = parseRobotProfile(j.at("robot").get<std::string>(), "robot");
  if (!robot) throw std::invalid_argument(robot.message());
  r.robot = *robot;
  // The version stands both in its own field and in the robot profile, and the two have to agree.
  if (r.robot.io_version != r.io_version) throw std::invalid_argument("robot is not for this io");
  r.seed = integerField<uint64_t>(j.at("seed"), "seed");
  r.start_delay_s = j.at("start_delay_s").get<double>();
  // Written as a negated range so that a value that is not a number, for which every comparison is
  // false, is refused too. The checks of the other floating fields have the same form.
  if (!(r.start_delay_s >= 0 && r.start_delay_s <= kLongestStartDelaySeconds)) {
    throw std::invalid_argument("start_delay_s is out of range");
  }
  r.trace_path = j.at("trace").get<std::string>();
  r.trace_every_ms = integerField<int>(j.at("trace_every_ms"), "trace_every_ms");
  // The recorder samples every 10 ms, so only multiples of that can be met: 50 is taken, 25 and 0
  // are refused.
  if (r.trace_every_ms < 10 || r.trace_every_ms % 10 != 0) {
    throw std::invalid_argument("trace_every_ms is not a positive multiple of 10");
  }
  r.max_sim_seconds = j.at("max_sim_seconds").get<double>();
  if (!(r.max_sim_seconds > 0)) throw std::invalid_argument("max_sim_seconds is not positive");
  r.paced_factor = j.at("paced").get<double>();
  // Unlike the time limit above, zero is allowed here.
  if (!(r.paced_factor >= 0)) throw std::invalid_argument("paced is negative");
  r.io_board_name = j.at("io_board").at("name").get<std::string>();
  r.io_board_path = j.at("io_board").at("path").get<std::string>();
  // A missing list means no faults, but one bad entry refuses the whole configuration.
  for (const std::string& spec : j.value("faults", std::vector<std::string>{})) {
    const Expected<Fault> fault = parseFault(spec);
    if (!fault) throw std::invalid_argument(fault.message());
    r.faults.push_back(*fault);
  }
  if (j.contains("signal")) {
    const auto& signal = j.at("signal");
    r.signal_number = signal.at("number").get<int>();
    if (r.signal_number != SIGINT && r.signal_number != SIGTERM && r.signal_number != SIGHUP) {
      throw std::invalid_argument("signal is not SIGINT, SIGTERM or SIGHUP");
    }
    r.signal_at_seconds = signal.at("at_seconds").get<double>();
    if (!(r.signal_at_seconds >= 0)) throw std::invalid_argument("signal time is negative");
  }
  return r;
}

}  // namespace

std::string runConfigText(const RunConfig& config) {
  // The text is indented by one space a level and ends with a newline.
  return toJson(config).dump(1) + "\n";
}

Expected<RunConfig> parseRunConfig(std::string_view text) {
  // Covers text that is not JSON as well as the failed checks in fromJson, since both throw types
  // derived from std::exception.
  try {
    return fromJson(nlohmann::json::parse(text));
  } catch (const std::exception& e) {
    return Error{e.what()};
  }
}

Expected<void> writeRunConfig(const RunConfig& config, const std::string& path) {
  std::ofstream out(path, std::ios::trunc);
  out << runConfigText(config);
  // Closed before the test, because buffered text may reach the file only now, and a failed write
  // then shows in the stream's state.
  out.close();
  if (!out) return Error{"cannot write the run configuration " + path};
  return {};
}

Expected<RunConfig> readRunConfig(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot open the run configuration " + path};
  // The parentheses around the first iterator keep the line from being read as the declaration of
  // a function.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Expected<RunConfig> config = parseRunConfig(text);
  if (!config) return Error{"bad run configuration " + path + ": " + config.message()};
  return config;
}

Expected<RunConfig> readRunConfigFromEnvironment() {
  const char* path = std::getenv(kConfigEnvVar);
  // An empty variable is treated like a missing one, so the message names the variable and not a
  // file without a name.
  if (path == nullptr || path[0] == '\0') return Error{std::string(kConfigEnvVar) + " is not set"};
  return readRunConfig(path);
}

}  // namespace sim
