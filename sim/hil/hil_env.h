// What the launcher tells the emulated kernel devices beside the run configuration, through
// the robot binary's environment: which program they serve, where the motor lines' record
// goes, and the wiring mistakes made on purpose. Header only: the launcher names these
// without linking the devices.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim::hil {

// The canonical path of the robot binary; a process that is not this program leaves every
// call to the system.
inline constexpr const char* kProgramEnvVar = "MAZE_HIL_PROGRAM";
// The file the emulated GPIO chip writes every line's level change to (docs/robot-binary.md).
inline constexpr const char* kLineRecordEnvVar = "MAZE_HIL_LINE_RECORD";
// Wiring mistakes, words separated by commas (kMiswiringWords).
inline constexpr const char* kMiswiringEnvVar = "MAZE_HIL_MISWIRE";

// The harness's back doors by name.
enum class Miswire {
  MotorsSwapped,
  EncodersSwapped,
  LeftMotorReversed,
  RightMotorReversed,
  LeftEncoderReversed,
  RightEncoderReversed,
};

struct MiswireWord {
  const char* word;
  Miswire what;
};

inline constexpr MiswireWord kMiswiringWords[] = {
    {"motors-swapped", Miswire::MotorsSwapped},
    {"encoders-swapped", Miswire::EncodersSwapped},
    {"left-motor-reversed", Miswire::LeftMotorReversed},
    {"right-motor-reversed", Miswire::RightMotorReversed},
    {"left-encoder-reversed", Miswire::LeftEncoderReversed},
    {"right-encoder-reversed", Miswire::RightEncoderReversed},
};

inline std::optional<Miswire> miswireFromWord(std::string_view word) {
  for (const MiswireWord& w : kMiswiringWords) {
    if (word == w.word) return w.what;
  }
  return std::nullopt;
}

// The words of a comma-separated list, or nothing when one of them is not a wiring mistake
// (`bad` then holds it).
inline std::optional<std::vector<Miswire>> parseMiswiring(std::string_view text, std::string& bad) {
  std::vector<Miswire> out;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view word = text.substr(0, comma);
    const std::optional<Miswire> what = miswireFromWord(word);
    if (!what) {
      bad = std::string(word);
      return std::nullopt;
    }
    out.push_back(*what);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace sim::hil
