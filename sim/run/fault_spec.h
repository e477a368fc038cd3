// Faults on request (maze-sim --fault SPEC). One SPEC names one fault and when it starts:
//
//   tof-fail:SENSOR[@T]        a time-of-flight sensor stops answering (SENSOR front, left,
//                              right or back); its readings fail (-1)
//   tof-timeout:P[@T]          each ranging of every sensor never finishes with probability P
//   noise:SD[@T]               every distance reading gets Gaussian noise of SD mm
//   i2c-dead:ADDR[@T]          the expander at ADDR (0x20 sensor shutdown lines, 0x21 and
//                              0x27 the counter board's control and data) stops answering
//   wheel-stall:WHEEL[@T]      a wheel (left or right) gets no drive and stands still
//   wheel-slip:WHEEL:F[@T]     a wheel loses the fraction F (0..1) of its travel on the floor
//   board:refuse[@T]           the IO board answers its ready probe with '#'
//   board:silent[@T]           the IO board answers nothing at all
//   board:garbage:P[@T]        each byte the IO board sends is garbled with probability P
//   board:gone@T1-T2           the IO board is unplugged at T1 and back at the same path at T2
//
// T is simulated seconds from the start (0 when left out). Probabilities lie in (0, 1].
// The sensor and expander faults belong to the direct-wired robot, the board faults to the
// IO-board robot; noise, stall and slip to both.
#pragma once

#include <cstdint>
#include <string>

#include "sim/core/expected.h"

namespace sim {

enum class FaultKind {
  TofFail,
  TofTimeout,
  Noise,
  I2cDead,
  WheelStall,
  WheelSlip,
  BoardRefuse,
  BoardSilent,
  BoardGarbage,
  BoardGone
};

struct Fault {
  FaultKind kind = FaultKind::Noise;
  int sensor = 0;       // TofFail: 0 front, 1 left, 2 right, 3 back
  int wheel = 0;        // WheelStall, WheelSlip: 0 left, 1 right
  int address = 0;      // I2cDead
  double amount = 0.0;  // TofTimeout, BoardGarbage: probability; Noise: mm; WheelSlip: fraction
  double from_s = 0.0;
  double until_s = -1.0;  // BoardGone: when the board is back; otherwise -1

  bool operator==(const Fault&) const = default;
};

// The fault a SPEC names, or what is wrong with it ("bad fault 'SPEC': ..."). The one
// reading of a spec: the command line checks with it and keeps what it read, and the run
// configuration reads its own written form back with it.
Expected<Fault> parseFault(const std::string& spec);

// The SPEC of a fault, as parseFault reads it back: parseFault(formatFault(f)) gives f for
// every fault parseFault gives.
std::string formatFault(const Fault& fault);

// Which robot a fault applies to: 0 both, 7 only the IO-board robot, 8 only the direct-wired.
int faultIoVersion(FaultKind kind);

}  // namespace sim
