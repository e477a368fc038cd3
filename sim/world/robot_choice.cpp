/*
 * Resolves a robot name to a parsed profile, trying the shipped profiles first and then the file
 * system. Both public functions share the name lookup, but chooseRobot hands failures back as
 * errors, while builtinRobot reads no files and treats a failure as a broken invariant.
 */
#include "sim/world/robot_choice.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "sim/world/broken_invariant.h"
#include "sim/world/builtin_profiles.h"

namespace sim {

namespace {

// The shipped profile `name` stands for, if any.
std::optional<std::string> builtinName(const std::string& name, int io_version) {
  if (name.find('/') != std::string::npos) return std::nullopt;
  // The exact name comes before the family, so ideal-io7 is found whatever version is asked for;
  // chooseRobot then rejects a mismatch.
  if (builtinProfileText(name)) return name;
  const std::string member = name + "-io" + std::to_string(io_version);
  if (builtinProfileText(member)) return member;
  return std::nullopt;
}

Expected<std::string> readProfileFile(const std::string& path) {
  std::error_code ec;
  // With ec a failed lookup gives false instead of throwing. A directory is refused here too.
  if (!std::filesystem::is_regular_file(path, ec)) {
    return Error{"no built-in robot or profile file " + path + " (built-in: " +
                 builtinProfileList() + "; a family name such as ideal takes the --io)"};
  }
  std::ifstream in(path, std::ios::binary);
  std::string text;
  // One byte over the limit, so a file of exactly the limit passes and a larger one is noticed
  // without being read whole.
  text.resize(kMaxProfileFileBytes + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) return Error{"cannot read the profile file " + path};
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxProfileFileBytes) {
    return Error{path + " is larger than " + std::to_string(kMaxProfileFileBytes >> 20) +
                 " MiB: not a robot profile"};
  }
  return text;
}

}  // namespace

Expected<RobotProfile> chooseRobot(const std::string& name, std::optional<int> io_version) {
  Expected<RobotProfile> robot = Error{};
  if (const std::optional<std::string> builtin = builtinName(name, io_version.value_or(8))) {
    // The inner dereference relies on builtinName returning only names whose text it has found.
    // Messages then carry the completed name.
    robot = parseRobotProfile(*builtinProfileText(*builtin), *builtin);
  } else {
    Expected<std::string> text = readProfileFile(name);
    if (!text) return text.error();
    robot = parseRobotProfile(*text, name);
  }
  if (!robot) return robot;
  if (io_version && robot->io_version != *io_version) {
    return Error{name + " is a robot for --io " + std::to_string(robot->io_version) +
                 ", not --io " + std::to_string(*io_version)};
  }
  return robot;
}

RobotProfile builtinRobot(const std::string& name, int io_version) {
  const std::optional<std::string> builtin = builtinName(name, io_version);
  if (!builtin) brokenInvariant("no shipped robot profile " + name);
  Expected<RobotProfile> robot = parseRobotProfile(*builtinProfileText(*builtin), *builtin);
  if (!robot) brokenInvariant("the shipped robot profile does not read: " + robot.message());
  return *robot;
}

}  // namespace sim
