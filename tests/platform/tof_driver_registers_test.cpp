// The VL53L0X driver against the chip as it is documented (documented_vl53l0x.h), a model
// written apart from the driver and from the simulator's chip: what the initialisation
// leaves in the registers, the SPAD-information fetch, the reference SPADs it keeps and each
// chip's own stop variable.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "documented_vl53l0x.h"
#include "platform/tof.h"

namespace {

// Runs tofInit, tofChangeAddress and tofReadDistance against a modelled chip, then compares what
// the driver left in its registers or wrote on the way. A test makes a documented::Bus, adds a
// chip with its factory data and calls the driver, which reaches that chip through address 0x29.
// End states are read with chip.reg(page, reg); where the number or order of writes matters,
// bus.log is searched instead. RegisterExpectation is one row of the end-state tables: registers
// are paged, so a number such as 0x30 needs its page to mean one register.
struct RegisterExpectation {
  const char* what;
  int page;
  int reg;
  int value;
};

// Final register values, worked out by hand from the vendor's default tuning and the
// timing-budget arithmetic (a budget of 33971 us read back after the tuning).
void expectRegisters(const documented::Vl53l0x& chip,
                     std::initializer_list<RegisterExpectation> table) {
  // EXPECT rather than ASSERT, so one run lists each register that differs.
  for (const RegisterExpectation& e : table) {
    EXPECT_EQ(chip.reg(e.page, e.reg), e.value)
        << e.what << " (page " << e.page << ", register 0x" << std::hex << e.reg << ")";
  }
}

TEST(TofInit, LongRangeLeavesTheChipInTheLongRangeProfile) {
  documented::Bus bus;
  documented::Vl53l0x& chip = bus.addChip();
  const int handle = tofInit(0x29, 1);
  ASSERT_GE(handle, 0);

  // The limit is a fixed-point number with seven fraction bits: 0.1 x 128 = 12.8, cut to 12.
  // Swapped bytes would read back as 0x0C00.
  EXPECT_EQ(chip.bigEndian(0, 0x44), 12) << "signal-rate limit 0.1 MCPS, high byte first";
  // A period register holds half the period less one: 18 is stored as 0x08 and 14 as 0x06. The
  // final timeout is a mantissa byte with an exponent byte above it, so 0x01D2 stands for (0xD2 <<
  // 1) + 1 = 421 periods. A change to the budget or to either period moves these values together.
  expectRegisters(chip, {
                            {"2.8 V I/O", 0, 0x89, 0x01},
                            {"standard I2C mode", 0, 0x88, 0x00},
                            {"interrupt on new sample", 0, 0x0A, 0x04},
                            {"interrupt pin active low", 0, 0x84, 0x01},
                            {"ranging steps", 0, 0x01, 0xE8},
                            {"pre-range period 18", 0, 0x50, 0x08},
                            {"pre-range phase high", 0, 0x57, 0x50},
                            {"pre-range phase low", 0, 0x56, 0x08},
                            {"pre-range timeout high", 0, 0x51, 0x00},
                            {"pre-range timeout low", 0, 0x52, 0x75},
                            {"MSRC timeout", 0, 0x46, 0x1D},
                            {"final-range period 14", 0, 0x70, 0x06},
                            {"final phase high", 0, 0x48, 0x48},
                            {"final phase low", 0, 0x47, 0x08},
                            {"VCSEL width", 0, 0x32, 0x03},
                            {"phase-cal timeout", 0, 0x30, 0x07},
                            {"phase-cal limit", 1, 0x30, 0x20},
                            {"final timeout high", 0, 0x71, 0x01},
                            {"final timeout low", 0, 0x72, 0xD2},
                            {"reference SPAD start", 0, 0xB6, 0xB4},
                            {"dynamic SPADs requested", 1, 0x4E, 0x2C},
                            {"dynamic SPAD offset", 1, 0x4F, 0x00},
                            {"a page-1 tuning value", 1, 0x4B, 0x09},
                            {"a page-0 tuning value", 0, 0x78, 0x21},
                            {"private access closed", 0, 0x80, 0x00},
                        });
  // Register numbers depend on the selected page, so a set-up ending on another page would send
  // the next plain access to the wrong register.
  EXPECT_EQ(chip.page(), 0);
}

TEST(TofInit, DefaultRangeKeepsTheDefaultProfile) {
  documented::Bus bus;
  documented::Vl53l0x& chip = bus.addChip();
  ASSERT_GE(tofInit(0x29, 0), 0);
  EXPECT_EQ(chip.bigEndian(0, 0x44), 32) << "signal-rate limit 0.25 MCPS";
  // The budget is the same as in long range, but a shorter period needs more of them: 0x0290
  // stands for (0x90 << 2) + 1 = 577 periods of 10, against 421 periods of 14.
  expectRegisters(chip, {
                            {"ranging steps", 0, 0x01, 0xE8},
                            {"pre-range period 14", 0, 0x50, 0x06},
                            {"final-range period 10", 0, 0x70, 0x04},
                            {"final timeout re-applied high", 0, 0x71, 0x02},
                            {"final timeout re-applied low", 0, 0x72, 0x90},
                        });
}

// Counts the start commands in the log, because the final content of register 0x00 cannot show how
// often a calibration ran.
TEST(TofInit, RunsBothReferenceCalibrations) {
  documented::Bus bus;
  bus.addChip();
  tofInit(0x29, 1);
  int vhv = 0, phase = 0;
  for (const documented::Access& a : bus.log) {
    // Only writes on page 0 count: 0x00 on another page is a different register.
    if (!a.write || a.page != 0 || a.reg != 0x00) continue;
    vhv += a.value == 0x41 ? 1 : 0;
    phase += a.value == 0x01 ? 1 : 0;
  }
  EXPECT_EQ(vhv, 1);
  EXPECT_EQ(phase, 3) << "one at set-up, one after each period change";
}

// The reference SPADs kept are the first `count` good ones of the factory map, from bit 12
// for aperture SPADs and from bit 0 otherwise; the count and kind come from the chip's
// memory, which answers only to the whole fetch.
TEST(TofInit, KeepsTheFirstGoodReferenceSpads) {
  // `good` is the factory map, 48 bits with bit 0 the lowest of byte 0, and `kept` is what must
  // stand in registers 0xB0 to 0xB5.
  struct Case {
    const char* what;
    int count;
    bool aperture;
    std::array<uint8_t, 6> good;
    std::array<int, 6> kept;
  };
  // Five aperture SPADs from bit 12 are bits 12 to 16, hence 0xF0 in byte 1 and 0x01 in byte 2. In
  // 0xAA the first three good bits are 1, 3 and 5, hence 0x2A. A count of 65 exceeds the 48 bits
  // of the map, so nothing is dropped; cut to six bits it would be 1 and keep bit 0 alone.
  const Case cases[] = {
      {"aperture SPADs start at bit 12",
       5,
       true,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       {0x00, 0xF0, 0x01, 0x00, 0x00, 0x00}},
      {"others start at bit 0",
       3,
       false,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       {0x07, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"bad SPADs are skipped",
       3,
       false,
       {0xAA, 0x00, 0x00, 0x00, 0x00, 0xFF},
       {0x2A, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"too few good SPADs keeps all of them",
       10,
       false,
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x81},
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x81}},
      {"a count of 65 keeps every good SPAD",
       0x41,
       false,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    documented::Bus bus;
    // A new bus and chip for each case, so no kept bits carry over from the case before.
    documented::Vl53l0x& chip = bus.addChip({0x3C, c.count, c.aperture, c.good});
    tofInit(0x29, 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(chip.reg(0, 0xB0 + i), c.kept[i]) << "byte " << i;
  }
}

TEST(TofInit, SpadInformationThatNeverComesIsReported) {
  documented::Bus bus;
  documented::Vl53l0x& chip = bus.addChip();
  chip.memory_answers = false;
  testing::internal::CaptureStderr();
  tofInit(0x29, 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Timeout while waiting for SPAD info"), std::string::npos) << err;
  // A completed set-up leaves 0xB4 here, as the long-range table shows, so zero means the driver
  // stopped before the SPAD writes.
  EXPECT_EQ(chip.reg(0, 0xB6), 0x00) << "no reference SPADs set without their information";
}

TEST(TofInit, LeavesTheChipsMemoryClosedAfterTheFetch) {
  documented::Bus bus;
  documented::Vl53l0x& chip = bus.addChip();
  tofInit(0x29, 1);
  EXPECT_EQ(chip.reg(7, 0x81), 0x00);
  // Only bit 0x04 is checked; the other bits of 0x83 may hold anything.
  EXPECT_EQ(chip.reg(6, 0x83) & 0x04, 0x00);
  EXPECT_EQ(chip.reg(0, 0x80), 0x00);
}

TEST(TofChangeAddress, MovesEachChipWithItsOwnStopVariable) {
  documented::Bus bus;
  documented::Vl53l0x& first = bus.addChip({0x3C});
  documented::Vl53l0x& second = bus.addChip({0x5A});
  // Both chips start at 0x29, so with both powered they would take the same writes and move
  // together.
  second.powered = false;  // held in shutdown until the first has moved

  const int a = tofChangeAddress(tofInit(0x29, 1), 0x30);
  second.powered = true;
  // The second set-up runs after the first chip has moved and reads 0x5A. A driver with one stop
  // variable for all chips would now have lost the first chip's 0x3C, which the loop below would
  // show.
  const int at_default = tofInit(0x29, 1);
  const int64_t slept_before = bus.slept_us;
  const int b = tofChangeAddress(at_default, 0x39);
  EXPECT_GE(bus.slept_us - slept_before, 100) << "settles after the address write";
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(first.address(), 0x30);
  EXPECT_EQ(second.address(), 0x39);

  struct Case {
    int handle;
    int address;
    int stop_variable;
  };
  for (const Case& c : {Case{a, 0x30, 0x3C}, Case{b, 0x39, 0x5A}}) {
    // Clearing the log leaves only this reading's transfers, so a write made during set-up cannot
    // satisfy the search.
    bus.log.clear();
    tofReadDistance(c.handle);
    bool found = false;
    for (const documented::Access& x : bus.log) {
      // The address is part of the match: the right value sent to the other chip does not count.
      found = found || (x.write && x.page == 1 && x.reg == 0x91 && x.address == c.address &&
                        x.value == c.stop_variable);
    }
    EXPECT_TRUE(found) << "chip at 0x" << std::hex << c.address << " gets its own stop variable";
  }
}

}  // namespace
