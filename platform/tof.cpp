// Our VL53L0X driver over the wiringPi I2C calls: the long-range initialisation, the
// address change and single-shot ranging. Written from the chip's register facts (datasheet
// figures and the vendor's published default tuning values); it serves both back-ends.
#include "platform/tof.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>

#include "platform/clock.h"
#include "platform/wiringPiI2C.h"

namespace {

// ---- Registers ---------------------------------------------------------------------------
// Page 0 unless marked "page 1"; 0xFF selects the page.
constexpr int kSysRangeStart = 0x00;
constexpr int kSequenceConfig = 0x01;
constexpr int kInterruptConfigGpio = 0x0A;
constexpr int kInterruptClear = 0x0B;
constexpr int kResultInterruptStatus = 0x13;
constexpr int kResultRange = 0x1E;            // 16 bits, millimetres
constexpr int kPhasecalConfigTimeout = 0x30;  // page 1: the phase-calibration limit
constexpr int kVcselWidth = 0x32;
constexpr int kFinalRateLimit = 0x44;  // 16 bits, MCPS x 128
constexpr int kMsrcTimeout = 0x46;
constexpr int kFinalValidPhaseLow = 0x47;
constexpr int kFinalValidPhaseHigh = 0x48;
constexpr int kDynamicSpadsRequested = 0x4E;  // page 1
constexpr int kDynamicSpadsOffset = 0x4F;     // page 1
constexpr int kPreRangeVcselPeriod = 0x50;
constexpr int kPreRangeTimeout = 0x51;  // 16 bits, encoded macro periods
constexpr int kPreValidPhaseLow = 0x56;
constexpr int kPreValidPhaseHigh = 0x57;
constexpr int kMsrcControl = 0x60;
constexpr int kFinalVcselPeriod = 0x70;
constexpr int kFinalTimeout = 0x71;  // 16 bits, encoded macro periods
constexpr int kPrivateAccess = 0x80;
constexpr int kSpadInfoEnable = 0x81;
constexpr int kSpadInfoControl = 0x83;
constexpr int kGpioHvMuxActiveHigh = 0x84;
constexpr int kI2cMode = 0x88;
constexpr int kPadConfig = 0x89;
constexpr int kSlaveAddress = 0x8A;
constexpr int kStopVariable = 0x91;  // page 1
constexpr int kSpadInfo = 0x92;      // page 7
constexpr int kSpadInfoSelect = 0x94;
constexpr int kSpadEnables = 0xB0;  // six bytes, 48 reference SPADs
constexpr int kRefEnStartSelect = 0xB6;
constexpr int kModelId = 0xC0;
constexpr int kPageSelect = 0xFF;

constexpr int kExpectedModelId = 0xEE;
constexpr int kSpadBytes = 6;

// Sequence-step enables in kSequenceConfig.
constexpr int kStepTcc = 0x10;
constexpr int kStepDss = 0x08;
constexpr int kStepMsrc = 0x04;
constexpr int kStepPreRange = 0x40;
constexpr int kStepFinalRange = 0x80;
constexpr int kAllSteps = 0xFF;
constexpr int kRangingSteps = 0xE8;  // final, pre-range and DSS; MSRC and TCC off
constexpr int kVhvCalibrationSteps = 0x01;
constexpr int kPhaseCalibrationSteps = 0x02;
constexpr int kVhvCalibrationStart = 0x40;

// Signal-rate limits, MCPS x 128 (9.7 fixed point): 0.25 by default, 0.1 for long range.
constexpr int kDefaultRateLimit = 32;
constexpr int kLongRangeRateLimit = 12;
constexpr int kLongRangePreRangePclks = 18;
constexpr int kLongRangeFinalPclks = 14;

// ---- Timing ------------------------------------------------------------------------------
// Ranging polls: 51 tries 5 ms apart, about 255 ms before giving up.
constexpr int kPollTries = 51;
constexpr int64_t kPollIntervalUs = 5000;
// A chip just out of shutdown needs up to 1.2 ms to boot; wait for it up to 5 ms.
constexpr int kBootPolls = 25;
constexpr int64_t kBootPollIntervalUs = 200;
constexpr int64_t kAddressChangeSettleUs = 100;
// The SPAD-information handshake and the reference calibrations take a few ms at most.
constexpr int kSetupPollTries = 100;
constexpr int64_t kSetupPollIntervalUs = 1000;

// The vendor's default tuning, applied in this order (page switches included).
struct RegisterValue {
  uint8_t reg;
  uint8_t value;
};
constexpr RegisterValue kDefaultTuning[] = {
    {0xFF, 0x01}, {0x00, 0x00}, {0xFF, 0x00}, {0x09, 0x00}, {0x10, 0x00}, {0x11, 0x00},
    {0x24, 0x01}, {0x25, 0xFF}, {0x75, 0x00}, {0xFF, 0x01}, {0x4E, 0x2C}, {0x48, 0x00},
    {0x30, 0x20}, {0xFF, 0x00}, {0x30, 0x09}, {0x54, 0x00}, {0x31, 0x04}, {0x32, 0x03},
    {0x40, 0x83}, {0x46, 0x25}, {0x60, 0x00}, {0x27, 0x00}, {0x50, 0x06}, {0x51, 0x00},
    {0x52, 0x96}, {0x56, 0x08}, {0x57, 0x30}, {0x61, 0x00}, {0x62, 0x00}, {0x64, 0x00},
    {0x65, 0x00}, {0x66, 0xA0}, {0xFF, 0x01}, {0x22, 0x32}, {0x47, 0x14}, {0x49, 0xFF},
    {0x4A, 0x00}, {0xFF, 0x00}, {0x7A, 0x0A}, {0x7B, 0x00}, {0x78, 0x21}, {0xFF, 0x01},
    {0x23, 0x34}, {0x42, 0x00}, {0x44, 0xFF}, {0x45, 0x26}, {0x46, 0x05}, {0x40, 0x40},
    {0x0E, 0x06}, {0x20, 0x1A}, {0x43, 0x40}, {0xFF, 0x00}, {0x34, 0x03}, {0x35, 0x44},
    {0xFF, 0x01}, {0x31, 0x04}, {0x4B, 0x09}, {0x4C, 0x05}, {0x4D, 0x04}, {0xFF, 0x00},
    {0x44, 0x00}, {0x45, 0x20}, {0x47, 0x08}, {0x48, 0x28}, {0x67, 0x00}, {0x70, 0x04},
    {0x71, 0x01}, {0x72, 0xFE}, {0x76, 0x00}, {0x77, 0x00}, {0xFF, 0x01}, {0x0D, 0x01},
    {0xFF, 0x00}, {0x80, 0x01}, {0x01, 0xF8}, {0xFF, 0x01}, {0x8E, 0x01}, {0x00, 0x01},
    {0xFF, 0x00}, {0x80, 0x00},
};
static_assert(std::size(kDefaultTuning) == 80);

// ---- Stop variables ------------------------------------------------------------------------
// Each chip's stop variable, keyed by the handle that reaches it; the chips need not agree.
// Owned by this driver; only the main flow calls it, the lock keeps it sound regardless.
class StopVariables {
 public:
  void set(int handle, uint8_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    by_handle_[handle] = value;
  }
  std::optional<uint8_t> get(int handle) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = by_handle_.find(handle);
    if (it == by_handle_.end()) return std::nullopt;
    return it->second;
  }
  void move(int from, int to) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = by_handle_.find(from);
    if (it == by_handle_.end()) return;
    const uint8_t value = it->second;
    by_handle_.erase(it);
    by_handle_[to] = value;
  }

 private:
  mutable std::mutex mutex_;
  std::map<int, uint8_t> by_handle_;
};

StopVariables& stopVariables() {
  static StopVariables* const table = new StopVariables;
  return *table;
}

// ---- Register access ---------------------------------------------------------------------
// One chip's registers. The chip keeps 16-bit values high byte first, the SMBus word calls
// move the low byte first, so words are swapped on the way in and out. After the first
// failed transfer every later one is skipped and reads give 0, so a read-modify-write never
// writes back an error value.
class Registers {
 public:
  explicit Registers(int handle) : handle_(handle) {}

  int read8(int reg) {
    if (failed_) return 0;
    const int value = wiringPiI2CReadReg8(handle_, reg);
    if (value < 0) failed_ = true;
    return value < 0 ? 0 : value;
  }
  void write8(int reg, int value) {
    if (!failed_ && wiringPiI2CWriteReg8(handle_, reg, value & 0xFF) < 0) failed_ = true;
  }
  int read16(int reg) {
    if (failed_) return 0;
    const int word = wiringPiI2CReadReg16(handle_, reg);
    if (word < 0) failed_ = true;
    return word < 0 ? 0 : swapBytes(word);
  }
  void write16(int reg, int value) {
    if (!failed_ && wiringPiI2CWriteReg16(handle_, reg, swapBytes(value)) < 0) failed_ = true;
  }

  bool failed() const { return failed_; }

  static int swapBytes(int word) { return ((word & 0xFF) << 8) | ((word >> 8) & 0xFF); }

 private:
  int handle_;
  bool failed_ = false;
};

// Reads `reg` up to `tries` times, `interval_us` apart, until `done` holds for a value the
// chip returned. A failed read never counts as done.
template <typename Done>
bool pollRegister(int handle, int reg, int tries, int64_t interval_us, Done done) {
  for (int i = 0; i < tries; ++i) {
    const int value = wiringPiI2CReadReg8(handle, reg);
    if (value >= 0 && done(value)) return true;
    clockSleepUs(interval_us);
  }
  return false;
}

// ---- Timing budget -------------------------------------------------------------------------
// Timeouts count macro periods (mclks), whose length follows the VCSEL pulse period (pclks).

uint64_t macroPeriodNs(uint64_t pclks) {
  return (2304 * pclks * 1655 + 500) / 1000;
}

uint64_t mclksToUs(uint64_t mclks, uint64_t pclks) {
  const uint64_t macro_ns = macroPeriodNs(pclks);
  return (mclks * macro_ns + macro_ns / 2) / 1000;
}

uint64_t usToMclks(uint64_t us, uint64_t pclks) {
  const uint64_t macro_ns = macroPeriodNs(pclks);
  return (us * 1000 + macro_ns / 2) / macro_ns;
}

// A timeout register holds (LSB << MSB) + 1 macro periods.
uint64_t decodeTimeout(int reg_value) {
  const unsigned exponent = static_cast<unsigned>(reg_value >> 8) & 0xFF;
  if (exponent > 32) return UINT32_MAX;  // nonsense from the chip: saturate, never overflow
  return (static_cast<uint64_t>(reg_value & 0xFF) << exponent) + 1;
}

int encodeTimeout(uint64_t mclks) {
  if (mclks == 0) return 0;
  uint64_t mantissa = mclks - 1;
  int exponent = 0;
  while (mantissa > 0xFF) {
    mantissa >>= 1;
    ++exponent;
  }
  if (exponent > 0xFF) return 0xFFFF;
  return (exponent << 8) | static_cast<int>(mantissa);
}

int pclksFromRegister(int reg_value) {
  return (reg_value + 1) * 2;
}
int registerFromPclks(int pclks) {
  return pclks / 2 - 1;
}

struct SequenceSteps {
  bool tcc, dss, msrc, pre_range, final_range;
};

struct StepTimeouts {
  int pre_range_pclks;
  int final_pclks;
  uint64_t msrc_us;
  uint64_t pre_range_mclks;
  uint64_t pre_range_us;
  uint64_t final_us;
};

SequenceSteps readSteps(Registers& regs) {
  const int config = regs.read8(kSequenceConfig);
  return {(config & kStepTcc) != 0, (config & kStepDss) != 0, (config & kStepMsrc) != 0,
          (config & kStepPreRange) != 0, (config & kStepFinalRange) != 0};
}

StepTimeouts readTimeouts(Registers& regs, const SequenceSteps& steps) {
  StepTimeouts t{};
  t.pre_range_pclks = pclksFromRegister(regs.read8(kPreRangeVcselPeriod));
  t.msrc_us = mclksToUs(static_cast<uint64_t>(regs.read8(kMsrcTimeout)) + 1, t.pre_range_pclks);
  t.pre_range_mclks = decodeTimeout(regs.read16(kPreRangeTimeout));
  t.pre_range_us = mclksToUs(t.pre_range_mclks, t.pre_range_pclks);
  t.final_pclks = pclksFromRegister(regs.read8(kFinalVcselPeriod));
  uint64_t final_mclks = decodeTimeout(regs.read16(kFinalTimeout));
  if (steps.pre_range) final_mclks -= std::min(final_mclks, t.pre_range_mclks);
  t.final_us = mclksToUs(final_mclks, t.final_pclks);
  return t;
}

// Fixed costs of a measurement and of each step, in microseconds.
constexpr uint64_t kStartOverheadUs = 1910;
constexpr uint64_t kEndOverheadUs = 960;
constexpr uint64_t kTccOverheadUs = 590;
constexpr uint64_t kDssOverheadUs = 690;
constexpr uint64_t kMsrcOverheadUs = 660;
constexpr uint64_t kPreRangeOverheadUs = 660;
constexpr uint64_t kFinalRangeOverheadUs = 550;
constexpr uint64_t kMinimumBudgetUs = 20000;

// Everything but the final range's own time. The same start cost is used both ways, so a
// budget read back and applied again gives the same registers.
uint64_t budgetBesideFinalRange(const SequenceSteps& steps, const StepTimeouts& t) {
  uint64_t us = kStartOverheadUs + kEndOverheadUs;
  if (steps.tcc) us += t.msrc_us + kTccOverheadUs;
  if (steps.dss) {
    us += 2 * (t.msrc_us + kDssOverheadUs);
  } else if (steps.msrc) {
    us += t.msrc_us + kMsrcOverheadUs;
  }
  if (steps.pre_range) us += t.pre_range_us + kPreRangeOverheadUs;
  if (steps.final_range) us += kFinalRangeOverheadUs;
  return us;
}

uint64_t readTimingBudgetUs(Registers& regs) {
  const SequenceSteps steps = readSteps(regs);
  const StepTimeouts t = readTimeouts(regs, steps);
  uint64_t us = budgetBesideFinalRange(steps, t);
  if (steps.final_range) us += t.final_us;
  return us;
}

bool applyTimingBudget(Registers& regs, uint64_t budget_us) {
  if (budget_us < kMinimumBudgetUs) return false;
  const SequenceSteps steps = readSteps(regs);
  const StepTimeouts t = readTimeouts(regs, steps);
  const uint64_t used = budgetBesideFinalRange(steps, t);
  if (used > budget_us) return false;
  if (!steps.final_range) return true;
  uint64_t final_mclks = usToMclks(budget_us - used, t.final_pclks);
  if (steps.pre_range) final_mclks += t.pre_range_mclks;
  regs.write16(kFinalTimeout, encodeTimeout(final_mclks));
  return true;
}

// ---- Set-up ----------------------------------------------------------------------------------

void openPrivateRegisters(Registers& regs) {
  regs.write8(kPrivateAccess, 0x01);
  regs.write8(kPageSelect, 0x01);
  regs.write8(kSysRangeStart, 0x00);
}

void closePrivateRegisters(Registers& regs) {
  regs.write8(kSysRangeStart, 0x01);
  regs.write8(kPageSelect, 0x00);
  regs.write8(kPrivateAccess, 0x00);
}

// Waits for a chip that has just left shutdown: it does not answer until it has booted.
bool waitForBoot(int handle) {
  for (int i = 0; i < kBootPolls; ++i) {
    if (wiringPiI2CReadReg8(handle, kModelId) >= 0) return true;
    clockSleepUs(kBootPollIntervalUs);
  }
  return false;
}

struct SpadInfo {
  int count;
  bool aperture;
};

std::optional<SpadInfo> readSpadInfo(Registers& regs, int handle) {
  openPrivateRegisters(regs);
  regs.write8(kPageSelect, 0x06);
  regs.write8(kSpadInfoControl, regs.read8(kSpadInfoControl) | 0x04);
  regs.write8(kPageSelect, 0x07);
  regs.write8(kSpadInfoEnable, 0x01);
  regs.write8(kPrivateAccess, 0x01);
  regs.write8(kSpadInfoSelect, 0x6B);
  regs.write8(kSpadInfoControl, 0x00);
  if (regs.failed()) return std::nullopt;
  if (!pollRegister(handle, kSpadInfoControl, kSetupPollTries, kSetupPollIntervalUs,
                    [](int v) { return v != 0; })) {
    std::fputs("Timeout while waiting for SPAD info\n", stderr);
    return std::nullopt;
  }
  regs.write8(kSpadInfoControl, 0x01);
  const int info = regs.read8(kSpadInfo);
  regs.write8(kSpadInfoEnable, 0x00);
  regs.write8(kPageSelect, 0x06);
  regs.write8(kSpadInfoControl, regs.read8(kSpadInfoControl) & ~0x04);
  regs.write8(kPageSelect, 0x01);
  closePrivateRegisters(regs);
  if (regs.failed()) return std::nullopt;
  return SpadInfo{info & 0x7F, (info & 0x80) != 0};
}

// Keeps the first `count` good reference SPADs, counted from bit 12 for aperture SPADs and
// from bit 0 otherwise, and turns every other one off.
void setReferenceSpads(Registers& regs, const SpadInfo& info) {
  std::array<int, kSpadBytes> map{};
  for (int i = 0; i < kSpadBytes; ++i) map[i] = regs.read8(kSpadEnables + i);
  regs.write8(kPageSelect, 0x01);
  regs.write8(kDynamicSpadsOffset, 0x00);
  regs.write8(kDynamicSpadsRequested, 0x2C);
  regs.write8(kPageSelect, 0x00);
  regs.write8(kRefEnStartSelect, 0xB4);
  const int first = info.aperture ? 12 : 0;
  int kept = 0;
  for (int bit = 0; bit < kSpadBytes * 8; ++bit) {
    int& byte = map[bit / 8];
    const int mask = 1 << (bit % 8);
    if (bit < first || kept == info.count) {
      byte &= ~mask;
    } else if ((byte & mask) != 0) {
      ++kept;
    }
  }
  for (int i = 0; i < kSpadBytes; ++i) regs.write8(kSpadEnables + i, map[i]);
}

// One reference calibration: VHV with kVhvCalibrationStart, phase with 0.
bool calibrate(Registers& regs, int handle, int start_bits) {
  regs.write8(kSysRangeStart, 0x01 | start_bits);
  if (regs.failed()) return false;
  if (!pollRegister(handle, kResultInterruptStatus, kSetupPollTries, kSetupPollIntervalUs,
                    [](int v) { return (v & 0x07) != 0; })) {
    return false;
  }
  regs.write8(kInterruptClear, 0x01);
  regs.write8(kSysRangeStart, 0x00);
  return !regs.failed();
}

bool recalibratePhase(Registers& regs, int handle) {
  const int steps = regs.read8(kSequenceConfig);
  regs.write8(kSequenceConfig, kPhaseCalibrationSteps);
  const bool ok = calibrate(regs, handle, 0);
  regs.write8(kSequenceConfig, steps);
  return ok;
}

void setPreRangePeriod(Registers& regs, int pclks) {
  const SequenceSteps steps = readSteps(regs);
  const StepTimeouts t = readTimeouts(regs, steps);
  // Valid-phase window for 18 pclks.
  regs.write8(kPreValidPhaseHigh, 0x50);
  regs.write8(kPreValidPhaseLow, 0x08);
  regs.write8(kPreRangeVcselPeriod, registerFromPclks(pclks));
  regs.write16(kPreRangeTimeout, encodeTimeout(usToMclks(t.pre_range_us, pclks)));
  const uint64_t msrc_mclks = usToMclks(t.msrc_us, pclks);
  const int msrc_register =
      msrc_mclks == 0 ? 0 : static_cast<int>(std::min<uint64_t>(msrc_mclks - 1, 255));
  regs.write8(kMsrcTimeout, msrc_register);
}

void setFinalRangePeriod(Registers& regs, int pclks) {
  const SequenceSteps steps = readSteps(regs);
  const StepTimeouts t = readTimeouts(regs, steps);
  // Phase window, VCSEL width and phase-calibration settings for 14 pclks.
  regs.write8(kFinalValidPhaseHigh, 0x48);
  regs.write8(kFinalValidPhaseLow, 0x08);
  regs.write8(kVcselWidth, 0x03);
  regs.write8(kPhasecalConfigTimeout, 0x07);
  regs.write8(kPageSelect, 0x01);
  regs.write8(kPhasecalConfigTimeout, 0x20);
  regs.write8(kPageSelect, 0x00);
  regs.write8(kFinalVcselPeriod, registerFromPclks(pclks));
  uint64_t final_mclks = usToMclks(t.final_us, pclks);
  if (steps.pre_range) final_mclks += t.pre_range_mclks;
  regs.write16(kFinalTimeout, encodeTimeout(final_mclks));
}

bool applyLongRange(Registers& regs, int handle, uint64_t budget_us) {
  regs.write16(kFinalRateLimit, kLongRangeRateLimit);
  setPreRangePeriod(regs, kLongRangePreRangePclks);
  if (!applyTimingBudget(regs, budget_us) || !recalibratePhase(regs, handle)) return false;
  setFinalRangePeriod(regs, kLongRangeFinalPclks);
  return applyTimingBudget(regs, budget_us) && recalibratePhase(regs, handle);
}

// The chip's data init, static init and reference calibration; `address` is for messages.
void initialiseChip(int handle, int address, bool long_range) {
  if (!waitForBoot(handle)) {
    std::fprintf(stderr, "tofInit: no VL53L0X answers at 0x%02X\n", address);
    return;
  }
  Registers regs(handle);
  const int model = regs.read8(kModelId);
  if (model != kExpectedModelId) {
    std::fprintf(stderr, "tofInit: device at 0x%02X reports model 0x%02X, not a VL53L0X\n", address,
                 model);
  }
  regs.write8(kPadConfig, regs.read8(kPadConfig) | 0x01);  // 2.8 V I/O
  regs.write8(kI2cMode, 0x00);

  openPrivateRegisters(regs);
  const int stop_variable = regs.read8(kStopVariable);
  closePrivateRegisters(regs);
  if (regs.failed()) {
    std::fprintf(stderr, "tofInit: VL53L0X at 0x%02X stopped answering\n", address);
    return;
  }
  stopVariables().set(handle, static_cast<uint8_t>(stop_variable));

  regs.write8(kMsrcControl, regs.read8(kMsrcControl) | 0x12);
  regs.write16(kFinalRateLimit, kDefaultRateLimit);
  regs.write8(kSequenceConfig, kAllSteps);

  const std::optional<SpadInfo> spads = readSpadInfo(regs, handle);
  if (!spads) {
    if (regs.failed())
      std::fprintf(stderr, "tofInit: VL53L0X at 0x%02X stopped answering\n", address);
    return;
  }
  setReferenceSpads(regs, *spads);
  for (const RegisterValue& rv : kDefaultTuning) regs.write8(rv.reg, rv.value);

  regs.write8(kInterruptConfigGpio, 0x04);  // new sample ready
  regs.write8(kGpioHvMuxActiveHigh, regs.read8(kGpioHvMuxActiveHigh) & ~0x10);
  regs.write8(kInterruptClear, 0x01);

  const uint64_t budget_us = readTimingBudgetUs(regs);
  regs.write8(kSequenceConfig, kRangingSteps);
  bool ok = applyTimingBudget(regs, budget_us);

  regs.write8(kSequenceConfig, kVhvCalibrationSteps);
  ok = ok && calibrate(regs, handle, kVhvCalibrationStart);
  regs.write8(kSequenceConfig, kPhaseCalibrationSteps);
  ok = ok && calibrate(regs, handle, 0);
  regs.write8(kSequenceConfig, kRangingSteps);

  if (ok && long_range) ok = applyLongRange(regs, handle, budget_us);
  if (!ok || regs.failed()) {
    std::fprintf(stderr, "tofInit: VL53L0X at 0x%02X did not finish its set-up\n", address);
  }
}

}  // namespace

int tofInit(int address, int longRange) {
  const int handle = wiringPiI2CSetup(address);
  if (handle < 0) return handle;
  initialiseChip(handle, address, longRange != 0);
  return handle;
}

int tofChangeAddress(int handle, int newAddress) {
  if (newAddress < 0x01 || newAddress > 0x7F) {
    std::fprintf(stderr, "tofChangeAddress: 0x%X is not a 7-bit I2C address\n",
                 static_cast<unsigned>(newAddress));
    return -1;
  }
  wiringPiI2CWriteReg8(handle, kSlaveAddress, newAddress);
  clockSleepUs(kAddressChangeSettleUs);
  const int moved = wiringPiI2CSetup(newAddress);
  if (moved >= 0) stopVariables().move(handle, moved);
  return moved;
}

int tofReadDistance(int handle) {
  // The stop variable goes back into the chip before every start.
  if (const std::optional<uint8_t> stop = stopVariables().get(handle)) {
    wiringPiI2CWriteReg8(handle, kPrivateAccess, 0x01);
    wiringPiI2CWriteReg8(handle, kPageSelect, 0x01);
    wiringPiI2CWriteReg8(handle, kSysRangeStart, 0x00);
    wiringPiI2CWriteReg8(handle, kStopVariable, *stop);
    wiringPiI2CWriteReg8(handle, kSysRangeStart, 0x01);
    wiringPiI2CWriteReg8(handle, kPageSelect, 0x00);
    wiringPiI2CWriteReg8(handle, kPrivateAccess, 0x00);
  }
  wiringPiI2CWriteReg8(handle, kSysRangeStart, 0x01);
  if (!pollRegister(handle, kSysRangeStart, kPollTries, kPollIntervalUs,
                    [](int v) { return (v & 0x01) == 0; })) {
    return -1;
  }
  if (!pollRegister(handle, kResultInterruptStatus, kPollTries, kPollIntervalUs,
                    [](int v) { return (v & 0x07) != 0; })) {
    return 65535;
  }
  const int word = wiringPiI2CReadReg16(handle, kResultRange);
  // A result that cannot be read is no result: the same answer as one that never came.
  if (word < 0) return 65535;
  wiringPiI2CWriteReg8(handle, kInterruptClear, 0x01);
  return Registers::swapBytes(word);
}
