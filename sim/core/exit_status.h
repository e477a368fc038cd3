// The simulator's own exit statuses (sysexits), beside the program's own and 128 + N after
// signal N.
#pragma once

namespace sim {

inline constexpr int kExitUsage = 64;
inline constexpr int kExitMalformedMaze = 65;
inline constexpr int kExitInternal = 70;  // the wall-clock watchdog or an internal fault
// An output could not be written: standard output or error, the trace, the summary or the
// picture. Given instead of 0; any other status of the run stands.
inline constexpr int kExitOutputLost = 74;
inline constexpr int kExitTimeCap = 75;  // the simulated-time cap

}  // namespace sim
