// The VL53L0X time-of-flight chip at register level: pages selected through 0xFF, the
// volatile address in 0x8A, XSHUT shutdown and boot time, the SPAD-information handshake,
// reference calibrations and single-shot ranging that takes its measurement time, with the
// result block and interrupt status a driver polls. The distance comes from the world with
// seeded Gaussian noise, the chip's range limit and its no-target value.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/core/physics.h"
#include "sim/core/random_stream.h"
#include "sim/devices/back_doors.h"
#include "sim/devices/i2c_device.h"

namespace sim {

namespace vl53l0x_reg {
constexpr uint8_t kSysrangeStart = 0x00;
constexpr uint8_t kSequenceConfig = 0x01;
constexpr uint8_t kInterruptConfig = 0x0A;
constexpr uint8_t kInterruptClear = 0x0B;
constexpr uint8_t kInterruptStatus = 0x13;
constexpr uint8_t kRangeStatus = 0x14;
constexpr uint8_t kRangeMm = 0x1E;  // big-endian, 0x1E high byte
constexpr uint8_t kSignalRateLimit = 0x44;
constexpr uint8_t kMsrcTimeout = 0x46;
constexpr uint8_t kPreRangePeriod = 0x50;
constexpr uint8_t kPreRangeTimeout = 0x51;
constexpr uint8_t kFinalRangePeriod = 0x70;
constexpr uint8_t kFinalRangeTimeout = 0x71;
constexpr uint8_t kPowerManagement = 0x80;  // 0 for normal access; 1 inside the preambles
constexpr uint8_t kSpadHandshake = 0x83;    // page 7
constexpr uint8_t kSlaveAddress = 0x8A;
constexpr uint8_t kStopVariable = 0x91;  // page 1
constexpr uint8_t kSpadInfo = 0x92;      // page 7
constexpr uint8_t kModelId = 0xC0;
constexpr uint8_t kPageSelect = 0xFF;
}  // namespace vl53l0x_reg

struct Vl53l0xParams {
  int64_t boot_ns = 1'200'000;         // tBOOT after XSHUT rises: no acknowledge until then
  int64_t start_taken_ns = 100'000;    // bit 0 of SYSRANGE_START reads 1 this long
  int64_t calibration_ns = 4'000'000;  // a VHV or phase calibration: a few ms
  // The measurement time follows from the timing-budget registers the driver wrote; this
  // default stands when they do not decode to a plausible budget (or when switched off).
  bool budget_from_registers = true;
  int64_t default_measurement_ns = 33'000'000;
  double noise_sd_mm = 3.0;        // a few mm at maze distances
  double range_limit_mm = 1200.0;  // default profile, white wall, 33 ms budget
  double long_range_limit_mm = 2000.0;
  double min_reliable_mm = 30.0;  // below this readings scatter three times as much
  uint8_t stop_variable = 0x3C;
  uint8_t spad_info = 0x88;  // aperture SPADs, 8 of them
  // A ranging start on a chip whose set-up is incomplete gives an invalid result (device
  // status 3, 8190 mm) instead of a distance, and one line on standard error.
  bool strict_setup = true;
};

class Vl53l0x : public I2cDevice, public RangerBackDoor {
 public:
  static constexpr uint8_t kDefaultAddress = 0x29;
  static constexpr uint16_t kNoTargetMm = 8190;
  static constexpr uint8_t kStatusValid = 11;
  static constexpr uint8_t kStatusNoTarget = 4;
  static constexpr uint8_t kStatusNoVhv = 3;
  static constexpr uint8_t kStatusMinClip = 10;

  // The reading noise comes from `noise`.
  Vl53l0x(const Physics& physics, RangeSensor sensor, Vl53l0xParams params, RandomStream noise);

  // The XSHUT line: low holds the chip in shutdown; on the rise it boots at 0x29.
  void setXshut(bool high, int64_t t_ns);

  // I2cDevice
  bool answers(uint8_t address, int64_t t_ns) const override;
  bool receive(std::span<const uint8_t> bytes, int64_t t_ns) override;
  bool transmit(std::span<uint8_t> bytes, int64_t t_ns) override;

  // What the chip has been set up as, from its registers.
  uint8_t address() const { return address_; }
  bool inShutdown() const { return shutdown_; }
  bool longRange() const;
  int64_t measurementTimeNs() const;
  // The set-up steps a ranging start found missing since the last boot (empty when fine).
  const std::vector<std::string>& setupProblems() const { return problems_; }
  int rangingsStarted() const { return rangings_; }
  // What the driver gets from the last ranging started: its distance, or -1 when it never
  // finishes or the chip no longer answers; nothing before the first.
  std::optional<int> lastRangingMm() const;
  uint8_t reg(uint8_t page, uint8_t index) const;

  // RangerBackDoor
  void setDistance(std::optional<double> mm) override { distance_override_ = mm; }
  void setAnswering(bool on) override { answering_ = on; }
  void setStartNeverTaken(bool on) override { start_never_taken_ = on; }
  void setNeverFinishes(bool on) override { never_finishes_ = on; }
  void setBootTimeNs(int64_t ns) override { boot_ns_ = ns; }
  void setNoiseSd(double mm) override { noise_sd_mm_ = mm; }
  void setTimeoutRate(double rate, RandomStream random) override {
    timeout_rate_ = rate;
    timeout_random_.emplace(random);
  }

 private:
  void reset();
  void update(int64_t t_ns);
  void writeReg(uint8_t index, uint8_t value, int64_t t_ns);
  uint8_t readReg(uint8_t index, int64_t t_ns);
  void start(uint8_t value, int64_t t_ns);
  void checkSetup();
  uint16_t sampleRange(uint8_t& status);
  uint8_t& at(uint8_t page, uint8_t index) { return pages_[page][index]; }

  // ---- Configuration
  const Physics& physics_;
  const RangeSensor sensor_;
  const Vl53l0xParams params_;

  // ---- What the back doors set, kept through a shutdown
  std::optional<double> distance_override_;
  bool answering_ = true;
  bool start_never_taken_ = false;
  bool never_finishes_ = false;
  int64_t boot_ns_;
  double noise_sd_mm_;
  double timeout_rate_ = 0.0;
  std::optional<RandomStream> timeout_random_;
  RandomStream noise_;

  // ---- The chip's state; reset() gives its registers their values at boot
  bool shutdown_ = false;
  int64_t booted_at_ns_ = 0;
  uint8_t address_ = kDefaultAddress;
  uint8_t page_ = 0;
  uint8_t index_ = 0;
  std::map<uint8_t, std::array<uint8_t, 256>> pages_;

  // The measurement in progress.
  bool measuring_ = false;
  bool calibrating_ = false;
  bool taken_ = false;
  int64_t taken_at_ns_ = 0;
  int64_t done_at_ns_ = 0;
  uint16_t result_mm_ = 0;
  uint8_t result_status_ = 0;

  bool vhv_calibrated_ = false;
  bool phase_calibrated_ = false;
  bool stop_variable_restored_ = false;  // page-1 0x91 written with its value since the last start
  std::vector<std::string> problems_;
  bool reported_ = false;
  int rangings_ = 0;
  bool this_never_finishes_ = false;  // the time-out rate's draw for this measurement
};

}  // namespace sim
