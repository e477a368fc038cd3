// The MOTION line's settings: names, ranges and defaults in one table.
#include "maze/maze_func_motion.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "robot/robot.h"

namespace {

// Fills a MotionSettings from name and value pairs, checked against one table of names and ranges.
// The first motion_settings() call reads the pairs and passes each to motion_apply(), which finds
// the row by name, tests the range and writes the field. The result is kept for later calls until
// motion_unload() clears it.
struct SettingRule {
  const char* name;
  // A pointer to member, so one loop can read and write whichever double the row names.
  double MotionSettings::*field;
  // Both ends are allowed: a pitch of 1000 is taken, 1200 is refused and the default 347 stays.
  double low, high;
};

// Ranges wide enough for any robot of the kind, narrow enough to catch a slip of the pen.
constexpr SettingRule kRules[] = {
    {"pitch", &MotionSettings::pitch, 100.0, 1000.0},
    {"wall", &MotionSettings::wall, 0.0, 50.0},
    {"front_centre", &MotionSettings::front_centre, 10.0, 500.0},
    {"left_centre", &MotionSettings::left_centre, 10.0, 500.0},
    {"right_centre", &MotionSettings::right_centre, 10.0, 500.0},
    {"side_ahead", &MotionSettings::side_ahead, -200.0, 200.0},
    {"side_max", &MotionSettings::side_max, 10.0, 1000.0},
    {"open_min", &MotionSettings::open_min, 10.0, 2000.0},
    {"front_max", &MotionSettings::front_max, 0.0, 3000.0},
    {"range_sd", &MotionSettings::range_sd, 0.1, 50.0},
    {"along_drift", &MotionSettings::along_drift, 0.0, 100.0},
    {"lateral_drift", &MotionSettings::lateral_drift, 0.0, 100.0},
    {"heading_drift", &MotionSettings::heading_drift, 0.0, 30.0},
    {"turn_drift", &MotionSettings::turn_drift, 0.0, 30.0},
    {"heading_bias", &MotionSettings::heading_bias, 0.0, 30.0},
    {"scale_sd", &MotionSettings::scale_sd, 0.0, 0.1},
    {"far_window", &MotionSettings::far_window, 0.0, 200.0},
    {"steer", &MotionSettings::steer, 0.0, 10.0},
    {"steer_max", &MotionSettings::steer_max, 0.0, 45.0},
    {"head_kp", &MotionSettings::head_kp, 0.0, 10.0},
    {"head_ki", &MotionSettings::head_ki, 0.0, 10.0},
    {"clamp", &MotionSettings::clamp, 0.0, 50.0},
    {"bias_max", &MotionSettings::bias_max, 0.0, 50.0},
    {"coast", &MotionSettings::coast, 0.0, 200.0},
    {"side_gate", &MotionSettings::side_gate, 1.0, 500.0},
    {"front_gate", &MotionSettings::front_gate, 1.0, 500.0},
    {"edge_gate", &MotionSettings::edge_gate, 1.0, 500.0},
    {"turn_coast", &MotionSettings::turn_coast, 0.0, 80.0},
    {"half_turn_coast", &MotionSettings::half_turn_coast, 0.0, 170.0},
    {"learn", &MotionSettings::learn, 0.0, 1.0},
};

constexpr int kMostSettings = 64;

// Owned by motion_settings(): whether the file was read, and what it said.
bool loaded = false;
// Empty both before loading and after a load that found no settings; `loaded` tells the two apart.
std::optional<MotionSettings> settings_read;

}  // namespace

bool motion_apply(MotionSettings& settings, const char* name, double value) {
  for (const SettingRule& rule : kRules) {
    if (std::strcmp(rule.name, name) != 0) continue;
    if (value < rule.low || value > rule.high) {
      std::fprintf(stderr, "MOTION: %s %g is outside %g..%g, keeping %g\n", name, value, rule.low,
                   rule.high, settings.*rule.field);
      return false;
    }
    settings.*rule.field = value;
    return true;
  }
  std::fprintf(stderr, "MOTION: unknown setting \"%s\", ignored\n", name);
  return false;
}

const MotionSettings* motion_settings() {
  if (!loaded) {
    // Set before the read, so a failed load is not tried again at every call.
    loaded = true;
    HDTSetting read[kMostSettings];
    const int count = HDTLoadMOTION(KITHdtPath(), read, kMostSettings);
    // A count of 0 still yields the defaults and a non-null result, which selects the corrected
    // drive; a negative count leaves nullptr.
    if (count >= 0) {
      MotionSettings s;
      // A refused pair costs only itself; of a repeated name, the last value in range wins.
      for (int i = 0; i < count; ++i) motion_apply(s, read[i].name, read[i].value);
      settings_read = s;
    }
  }
  return settings_read ? &*settings_read : nullptr;
}

// Pointers from earlier motion_settings() calls must not be used after this.
void motion_unload() {
  loaded = false;
  settings_read.reset();
}
