// Fakes of the serial link (SER*), the back-end choice (OSVersionIO) and the description-
// file loaders (HDT*), so the device operations run without serial.cpp, system.cpp, hdt.cpp.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace fake {

// The IO board at the far end of serial interface 1.
struct Board {
  bool open_ok = true;
  bool ready = true;                 // answers the ready probe
  bool replies = true;               // answers reading commands at all
  int16_t encoder[5] = {};           // the board's own counts, 1..4
  std::string psd_value = "000123";  // what stands between the two '>' of a sensor reply
  std::string encoder_value;         // when set, stands between the '>' of encoder replies
  std::vector<int> sent;             // every byte after a successful probe
  std::deque<int> incoming;
  std::vector<int> command;
  int inits = 0;
  int checks = 0;
  int closes = 0;
  int unheld_checks = 0;  // ready probes made while the tick was not held
};

Board& board();

// OSVersionIO gives this version; set it before the first device call.
void setIoVersion(int version);
int versionProbes();

// The chains HDTLoadMOTOR and HDTLoadPSD build: one device per entry, naming a table.
struct Hdt {
  std::vector<std::string> motors;
  std::vector<std::string> psds;
  std::map<std::string, std::vector<int>> tables;
  int motor_loads = 0;
  int psd_loads = 0;
};

Hdt& hdt();

}  // namespace fake
