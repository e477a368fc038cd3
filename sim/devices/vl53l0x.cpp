/*
 * Plays the chip as a register file with a measurement state machine that moves only when it is
 * talked to. Each bus transaction first calls update, which brings the measurement up to the given
 * time, and then reads or writes registers. A write to the start register fixes the outcome and
 * its completion time in advance; later transactions reveal them by clearing the start bit, then
 * raising the interrupt status and filling in the result. Both calibrations and the stop variable
 * must precede a ranging for it to give a distance under strict set-up. Fault switches set through
 * the back door survive a reset.
 */
#include "sim/devices/vl53l0x.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sim {

using namespace vl53l0x_reg;

namespace {
constexpr uint8_t kSequenceFinalRange = 0x80;
constexpr uint8_t kSequencePreRange = 0x40;
constexpr uint8_t kSequenceTcc = 0x10;
constexpr uint8_t kSequenceDss = 0x08;
constexpr uint8_t kSequenceMsrc = 0x04;
constexpr uint8_t kVhvCalibrationStart = 0x40;  // with bit 0: 0x41
constexpr uint8_t kSequenceVhvCalibration = 0x01;
constexpr uint8_t kSequencePhaseCalibration = 0x02;
constexpr uint8_t kSpadReady = 0x10;
constexpr uint8_t kNewSampleReady = 0x04;
constexpr uint16_t kLongRangeSignalLimit = 13;  // 0.1 MCPS in 9.7 fixed point, rounded up

// Timing-budget arithmetic of the chip: VCSEL periods, macro periods and step timeouts.
int64_t macroPeriodNs(uint8_t period_reg) {
  int64_t pclks = (static_cast<int64_t>(period_reg) + 1) * 2;
  return (2304 * pclks * 1655 + 500) / 1000;
}
int64_t mclksToUs(int64_t mclks, int64_t macro_ns) {
  return (mclks * macro_ns + macro_ns / 2) / 1000;
}
// The high byte is a shift and the low byte a mantissa: 0x01, 0xFE gives (254 << 1) + 1 = 509
// macro periods.
int64_t decodeTimeout(uint8_t high, uint8_t low) {
  return (static_cast<int64_t>(low) << high) + 1;
}
}  // namespace

Vl53l0x::Vl53l0x(const Physics& physics, RangeSensor sensor, Vl53l0xParams params,
                 RandomStream noise)
    : physics_(physics),
      sensor_(sensor),
      params_(params),
      boot_ns_(params.boot_ns),
      noise_sd_mm_(params.noise_sd_mm),
      noise_(noise) {
  reset();
  booted_at_ns_ = boot_ns_;  // powered up with XSHUT released at time 0
}

// Gives the state after a boot. Clearing the pages makes registers not set below read 0, since
// pages are created zero-filled. Back-door settings, the noise stream and the ranging count are
// left alone, and clearing reported_ allows one new warning per boot.
void Vl53l0x::reset() {
  pages_.clear();
  address_ = kDefaultAddress;
  page_ = 0;
  index_ = 0;
  measuring_ = calibrating_ = taken_ = false;
  vhv_calibrated_ = phase_calibrated_ = false;
  stop_variable_restored_ = false;
  problems_.clear();
  reported_ = false;
  at(0, kModelId) = 0xEE;
  at(0, kModelId + 1) = 0xAA;
  at(0, kModelId + 2) = 0x10;
  at(0, kSlaveAddress) = kDefaultAddress;
  at(0, kSequenceConfig) = 0xFF;
  at(0, kSignalRateLimit) = 0x00;
  at(0, kSignalRateLimit + 1) = 0x20;  // 0.25 MCPS
  at(0, kMsrcTimeout) = 0x25;
  at(0, kPreRangePeriod) = 0x06;  // 14 pclks
  at(0, kPreRangeTimeout) = 0x00;
  at(0, kPreRangeTimeout + 1) = 0x99;
  at(0, kFinalRangePeriod) = 0x04;  // 10 pclks
  at(0, kFinalRangeTimeout) = 0x01;
  at(0, kFinalRangeTimeout + 1) = 0xFE;
  at(0, 0x84) = 0x11;
  for (uint8_t i = 0xB0; i <= 0xB5; ++i) at(0, i) = 0xFF;
  at(1, kStopVariable) = params_.stop_variable;
  at(7, kSpadInfo) = params_.spad_info;
}

void Vl53l0x::setXshut(bool high, int64_t t_ns) {
  if (!high) {
    shutdown_ = true;  // loses everything, its address included
    measuring_ = false;
    return;
  }
  // Only a rising edge boots the chip; driving a high line high again keeps its registers and
  // address.
  if (!shutdown_) return;
  shutdown_ = false;
  reset();
  // With the default boot time, a rise at 5 ms makes the chip answer from 6.2 ms. A boot time
  // changed later applies from the next rise.
  booted_at_ns_ = t_ns + boot_ns_;
}

bool Vl53l0x::answers(uint8_t address, int64_t t_ns) const {
  return answering_ && !shutdown_ && t_ns >= booted_at_ns_ && address == address_;
}

// The first byte selects a register and the others go to consecutive ones. A lone index byte
// writes nothing but sets where the next transmit starts reading.
bool Vl53l0x::receive(std::span<const uint8_t> bytes, int64_t t_ns) {
  update(t_ns);
  if (bytes.empty()) return true;
  index_ = bytes[0];
  for (size_t i = 1; i < bytes.size(); ++i) writeReg(index_++, bytes[i], t_ns);
  return true;
}

bool Vl53l0x::transmit(std::span<uint8_t> bytes, int64_t t_ns) {
  // The state moves once per transaction, so a block read cannot mix old and new results. Twelve
  // bytes from 0x14 end with the low byte of the distance at 0x1F.
  update(t_ns);
  for (uint8_t& b : bytes) b = readReg(index_++, t_ns);
  return true;
}

// Looks without side effects: it neither creates a page nor moves the measurement on, so it shows
// the registers as of the last transaction.
uint8_t Vl53l0x::reg(uint8_t page, uint8_t index) const {
  if (index == kPageSelect) return page_;
  auto p = pages_.find(page);
  return p == pages_.end() ? 0 : p->second[index];
}

void Vl53l0x::update(int64_t t_ns) {
  if (!measuring_) return;
  // The start must be taken before the measurement can finish, so a start that is never taken also
  // never completes. After a long gap both steps happen in one call.
  if (!taken_ && !start_never_taken_ && t_ns >= taken_at_ns_) {
    taken_ = true;
    at(0, kSysrangeStart) &= static_cast<uint8_t>(~0x01);
  }
  if (taken_ && !never_finishes_ && !this_never_finishes_ && t_ns >= done_at_ns_) {
    measuring_ = false;
    at(0, kInterruptStatus) = kNewSampleReady;
    // A calibration raises the interrupt status but leaves the previous ranging's result registers
    // as they were.
    if (calibrating_) return;
    // The device status sits above bit 0: a valid 11 gives (11 << 3) | 1 = 0x59. A distance of
    // 8190 is stored as 0x1F, 0xFE.
    at(0, kRangeStatus) = static_cast<uint8_t>((result_status_ << 3) | 0x01);
    at(0, kRangeMm) = static_cast<uint8_t>(result_mm_ >> 8);
    at(0, kRangeMm + 1) = static_cast<uint8_t>(result_mm_ & 0xFF);
  }
}

void Vl53l0x::writeReg(uint8_t index, uint8_t value, int64_t t_ns) {
  // Page select works from every page and is kept in page_ rather than in the register array, so
  // the driver can always find its way back.
  if (index == kPageSelect) {
    page_ = value;
    return;
  }
  if (page_ == 7 && index == kSpadHandshake && value == 0x00) {
    at(7, index) = kSpadReady;  // the SPAD information is ready at once
    return;
  }
  at(page_, index) = value;
  if (page_ == 1 && index == kStopVariable)
    stop_variable_restored_ = value == params_.stop_variable;
  // The registers handled below act only on page 0; the same indices on other pages are plain
  // storage.
  if (page_ != 0) return;
  if (index == kSlaveAddress) {
    address_ = value & 0x7F;  // answers there from the next transaction on
  } else if (index == kInterruptClear && (value & 0x01)) {
    at(0, kInterruptStatus) = 0;
  } else if (index == kSysrangeStart && at(0, kPowerManagement) == 0) {
    start(value, t_ns);
  }
}

uint8_t Vl53l0x::readReg(uint8_t index, int64_t) {
  if (index == kPageSelect) return page_;
  return at(page_, index);
}

void Vl53l0x::start(uint8_t value, int64_t t_ns) {
  // Clearing bit 0 abandons the running measurement, so its result and interrupt never appear.
  if ((value & 0x01) == 0) {
    measuring_ = false;
    return;
  }
  uint8_t sequence = at(0, kSequenceConfig);
  // Either the start value 0x41 or a sequence of exactly 0x01 asks for VHV. VHV wins over phase
  // when 0x41 is written with sequence 0x02.
  bool vhv = (value & kVhvCalibrationStart) || sequence == kSequenceVhvCalibration;
  bool phase = !vhv && sequence == kSequencePhaseCalibration;
  calibrating_ = vhv || phase;
  int64_t duration = params_.calibration_ns;
  if (calibrating_) {
    // Counted as done when started: a calibration that never finishes fails the driver's
    // wait anyway.
    if (vhv) vhv_calibrated_ = true;
    if (phase) phase_calibrated_ = true;
  } else {
    ++rangings_;
    checkSetup();
    // The distance is that at the start, not at completion, so movement during the measurement has
    // no effect on it.
    result_mm_ = sampleRange(result_status_);
    if (!problems_.empty() && params_.strict_setup) {
      result_mm_ = kNoTargetMm;
      result_status_ = kStatusNoVhv;
    }
    // Must come after checkSetup, which reads the flag for this start.
    stop_variable_restored_ = false;  // a driver writes it back before every start
    duration = measurementTimeNs();
  }
  // The draw is made for rangings only, so calibrations do not use up the time-out stream.
  this_never_finishes_ =
      !calibrating_ && timeout_random_ && timeout_random_->uniform() < timeout_rate_;
  measuring_ = true;
  taken_ = false;
  taken_at_ns_ = t_ns + params_.start_taken_ns;
  done_at_ns_ = t_ns + duration;
}

std::optional<int> Vl53l0x::lastRangingMm() const {
  if (rangings_ == 0) return std::nullopt;
  // The switches count as they stand now, so turning one on after the ranging also gives -1.
  // Otherwise the result is given even before the measurement time has passed.
  if (!answering_ || shutdown_ || start_never_taken_ || never_finishes_ || this_never_finishes_) {
    return -1;
  }
  return result_mm_;
}

// The set-up a ranging start relies on: both reference calibrations (VHV and phase) since
// the last boot, the final-range step enabled in the sequence configuration, and the stop
// variable written back to page 1 before the start.
void Vl53l0x::checkSetup() {
  problems_.clear();
  if (!vhv_calibrated_ || !phase_calibrated_) {
    problems_.push_back("reference calibrations (VHV and phase) not run since boot");
  }
  if ((at(0, kSequenceConfig) & kSequenceFinalRange) == 0) {
    problems_.push_back("final-range step off in the sequence configuration (0x01)");
  }
  if (!stop_variable_restored_) {
    problems_.push_back("stop variable not written back to 0x91 before the start");
  }
  if (!problems_.empty() && params_.strict_setup && !reported_) {
    reported_ = true;
    std::fprintf(stderr, "sim: VL53L0X at 0x%02x ranges without its set-up: %s\n", address_,
                 problems_.front().c_str());
  }
}

// All three registers must match: a limit of at most 13/128, about 0.1 MCPS, and periods of 18 and
// 14 pclks. The boot limit of 32/128 = 0.25 MCPS does not qualify.
bool Vl53l0x::longRange() const {
  uint16_t limit =
      static_cast<uint16_t>((reg(0, kSignalRateLimit) << 8) | reg(0, kSignalRateLimit + 1));
  return limit <= kLongRangeSignalLimit && reg(0, kPreRangePeriod) == 0x08 &&
         reg(0, kFinalRangePeriod) == 0x06;
}

// Adds up the enabled steps. With the boot registers: 2870 + 2645 (TCC) + 5490 (DSS) + 8907
// (pre-range) + 14,105 (final range) = 34,017 us.
int64_t Vl53l0x::measurementTimeNs() const {
  if (!params_.budget_from_registers) return params_.default_measurement_ns;
  uint8_t sequence = reg(0, kSequenceConfig);
  int64_t pre_macro = macroPeriodNs(reg(0, kPreRangePeriod));
  int64_t final_macro = macroPeriodNs(reg(0, kFinalRangePeriod));
  int64_t msrc_us = mclksToUs(static_cast<int64_t>(reg(0, kMsrcTimeout)) + 1, pre_macro);
  int64_t pre_mclks = decodeTimeout(reg(0, kPreRangeTimeout), reg(0, kPreRangeTimeout + 1));
  int64_t pre_us = mclksToUs(pre_mclks, pre_macro);
  int64_t final_mclks = decodeTimeout(reg(0, kFinalRangeTimeout), reg(0, kFinalRangeTimeout + 1));
  // The final-range timeout includes the pre-range one, so that is taken off while both are in
  // macro periods: 509 - 154 = 355. The clamp below keeps a shorter final timeout from going
  // negative.
  if (sequence & kSequencePreRange) final_mclks -= pre_mclks;
  int64_t final_us = mclksToUs(std::max<int64_t>(final_mclks, 0), final_macro);

  int64_t budget_us = 1910 + 960;
  if (sequence & kSequenceTcc) budget_us += msrc_us + 590;
  // DSS takes the place of MSRC in the sum, so with both bits set only the DSS time counts.
  if (sequence & kSequenceDss)
    budget_us += 2 * (msrc_us + 690);
  else if (sequence & kSequenceMsrc)
    budget_us += msrc_us + 660;
  if (sequence & kSequencePreRange) budget_us += pre_us + 660;
  if (sequence & kSequenceFinalRange) budget_us += final_us + 550;
  // A budget outside what the chip can be set to means registers we do not understand.
  if (budget_us < 1'000 || budget_us > 2'000'000) return params_.default_measurement_ns;
  return budget_us * 1000;
}

uint16_t Vl53l0x::sampleRange(uint8_t& status) {
  double d = distance_override_ ? *distance_override_ : physics_.rangeMm(sensor_);
  bool unreliable = d < params_.min_reliable_mm;
  // Drawn before the range check, so each ranging uses one draw whether or not there is a target,
  // and later noise stays in step.
  double noise = noise_.normal(noise_sd_mm_ * (unreliable ? 3.0 : 1.0));
  // The limit applies to the distance before noise: 1199 mm is valid by default even if noise
  // lifts the reading to 1203.
  double limit = longRange() ? params_.long_range_limit_mm : params_.range_limit_mm;
  if (!(d <= limit)) {  // also catches NaN
    status = kStatusNoTarget;
    return kNoTargetMm;
  }
  status = kStatusValid;
  // The clamp keeps a valid reading between 0 and 8189, so it cannot be mistaken for the no-target
  // value.
  double mm = std::clamp(std::round(d + noise), 0.0, static_cast<double>(kNoTargetMm - 1));
  return static_cast<uint16_t>(mm);
}

}  // namespace sim
