// The kit's hardware description file: there, and with the lines the program reads. The
// robot layer's own loaders read the device entries and their tables, so a line they would
// skip is missing here too.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "robot/kit_dir.h"
#include "robot/robot.h"
#include "tools/robot_check/checks.h"

namespace robot_check {

namespace {

constexpr const char* kPart = "description file";
constexpr const char* kSamples =
    "the repository's descriptions/ folder holds a commented file for each robot";

struct Chain {
  int devices = 0;
  int with_table = 0;
};

Chain chainOf(HDTDevice* first) {
  Chain c;
  for (const HDTDevice* d = first; d != nullptr; d = d->next) {
    ++c.devices;
    if (d->table != nullptr && d->table->length > 0) ++c.with_table;
  }
  return c;
}

using Loader = HDTDevice* (*)(const char* path, const char* name);
using Clearer = int (*)(HDTDevice* first);

// The chain a loader reads, with each device's table, as the motor and sensor modules load
// them.
Chain load(const char* path, Loader loader, Clearer clear) {
  HDTDevice* first = loader(path, nullptr);
  HDTTable* tables = HDTLoadTable(path, first);
  const Chain c = chainOf(first);
  clear(first);
  HDTClearTable(tables);
  return c;
}

// Whether a line of the kind stands in the file (a kind is the line's first characters).
bool hasLine(const char* path, const char* kind) {
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) return false;
  HDTEntry entry{};
  const bool found = HDTFindEntry(file, kind, &entry) != -1;
  std::free(entry.line);
  std::fclose(file);
  return found;
}

}  // namespace

void checkDescriptionFile(CheckTable& table) {
  table.section("kit");
  const char* path = KITHdtPath();
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) {
    table.fail(kPart, std::string(path) + ": " + std::strerror(errno),
               std::string("copy the robot's description file there (") + kSamples +
                   "), or set ROBOT_KIT_DIR to the kit directory that holds bin/hdt.txt");
    return;
  }
  std::fclose(file);

  const Chain motors = load(path, HDTLoadMOTOR, HDTClearMOTOR);
  const Chain sensors = load(path, HDTLoadPSD, HDTClearPSD);
  std::vector<std::string> missing;
  if (motors.devices < 2) missing.push_back("MOTOR lines for both motors");
  if (motors.with_table < motors.devices) missing.push_back("a TABLE block for every MOTOR line");
  if (sensors.devices < 3) missing.push_back("PSD lines for the front, left and right sensor");
  for (const char* kind : {"ENCODER", "DRIVE", "VOMEGA"}) {
    if (!hasLine(path, kind)) missing.push_back(std::string(kind) + " line");
  }
  const std::string found = std::string(path) + ": " + std::to_string(motors.devices) +
                            " MOTOR and " + std::to_string(sensors.devices) + " PSD entries";
  if (missing.empty()) {
    table.ok(kPart, found);
    return;
  }
  std::string list;
  for (const std::string& m : missing) list += (list.empty() ? "" : "; ") + m;
  table.fail(kPart, found + "; missing: " + list,
             std::string("add them; ") + kSamples + " (without ENCODER and DRIVE lines the " +
                 "drive controller assumes 1620 ticks per metre and a 90 mm wheel base)");
}

}  // namespace robot_check
