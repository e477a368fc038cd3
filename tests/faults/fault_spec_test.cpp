// The --fault grammar: what each spec means, and the specs refused with their reason.
#include "sim/run/fault_spec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sim::Fault;
using sim::FaultKind;

// Fields not set here keep the defaults of Fault, so each expected value below spells out only
// what its spec changes.
Fault make(FaultKind kind, double from_s = 0.0) {
  Fault f;
  f.kind = kind;
  f.from_s = from_s;
  return f;
}

TEST(FaultSpec, GoodSpecsNameTheFaultAndItsTime) {
  struct Case {
    const char* spec;
    Fault want;
  };
  // A spec without @ starts at 0 s. front leaves sensor at its default, so the word "front" has to
  // parse to that default, while "back" is 3.
  Fault front = make(FaultKind::TofFail), back = make(FaultKind::TofFail, 2.5);
  back.sensor = 3;
  Fault timeout = make(FaultKind::TofTimeout);
  timeout.amount = 0.05;
  Fault noise = make(FaultKind::Noise);
  noise.amount = 40;
  Fault dead = make(FaultKind::I2cDead, 20);
  dead.address = 0x27;
  // The stall leaves wheel at its default, which the spec calls left; the slip below sets 1 for
  // right.
  Fault stall = make(FaultKind::WheelStall, 30);
  Fault slip = make(FaultKind::WheelSlip);
  slip.wheel = 1;
  slip.amount = 0.2;
  Fault garbage = make(FaultKind::BoardGarbage);
  garbage.amount = 0.01;
  Fault gone = make(FaultKind::BoardGone, 10);
  gone.until_s = 20;
  for (const Case& c :
       {Case{"tof-fail:front", front}, Case{"tof-fail:back@2.5", back},
        Case{"tof-timeout:0.05", timeout}, Case{"noise:40", noise}, Case{"i2c-dead:0x27@20", dead},
        Case{"wheel-stall:left@30", stall}, Case{"wheel-slip:right:0.2", slip},
        Case{"board:refuse@10", make(FaultKind::BoardRefuse, 10)},
        Case{"board:silent@10", make(FaultKind::BoardSilent, 10)},
        Case{"board:garbage:0.01", garbage}, Case{"board:gone@10-20", gone}}) {
    const auto f = sim::parseFault(c.spec);
    // Stops the test here on a refusal, since the next line reads the parsed fault.
    ASSERT_TRUE(f) << c.spec << ": " << f.message();
    EXPECT_EQ(*f, c.want) << c.spec;
    // The written form is the SPEC text as typed, so the run configuration carries it unchanged.
    EXPECT_EQ(sim::formatFault(*f), c.spec);
  }
}

// Numbers that have no short decimal form still come back as the same double.
TEST(FaultSpec, WrittenFaultsReadBackExactly) {
  // 0.30000000000000004 is the double just above 0.3, so a form with too few digits would read
  // back as a different start. The tiny board:gone window matters because a written exponent, as
  // in 1e-09-2e-07, has minus signs of its own beside the dash that parts start from end.
  for (const char* spec : {"tof-timeout:0.1", "noise:1e-7@0.30000000000000004",
                           "wheel-slip:left:0.3333333333333333@1e+300", "board:garbage:1",
                           "board:gone@0.000000001-0.0000002", "board:gone@1e300-1.5e300",
                           "i2c-dead:0x20@7", "tof-fail:right@0.5"}) {
    const auto f = sim::parseFault(spec);
    ASSERT_TRUE(f) << spec << ": " << f.message();
    const auto back = sim::parseFault(sim::formatFault(*f));
    ASSERT_TRUE(back) << sim::formatFault(*f) << ": " << back.message();
    // Compares values and not text, because one number can be written in several ways: 0.000000001
    // and 1e-09 are the same start.
    EXPECT_EQ(*back, *f) << spec << " written as " << sim::formatFault(*f);
  }
}

TEST(FaultSpec, BadSpecsAreRefusedNamingTheSpec) {
  // Some refusals sit right beside a good spec: 39 is 0x27 in decimal, yet the address must be
  // typed in hex; a slip of exactly 0 or 1 is refused though 0.2 passes; board:gone needs both
  // ends of its window, in rising order.
  for (const char* spec : {"",
                           "tof-fail",
                           "tof-fail:middle",
                           "tof-fail:front:1",
                           "tof-timeout:0",
                           "tof-timeout:1.5",
                           "tof-timeout:x",
                           "noise:-3",
                           "noise:",
                           "i2c-dead:0x29",
                           "i2c-dead:39",
                           "wheel-stall:both",
                           "wheel-slip:left",
                           "wheel-slip:left:1",
                           "wheel-slip:left:0",
                           "board:refuse:1",
                           "board:melt",
                           "board:gone",
                           "board:gone@20-10",
                           "board:gone@5",
                           "board:silent@",
                           "board:silent@-1",
                           "noise:40@1@2",
                           "noise:40@1s",
                           "smoke:1"}) {
    const auto f = sim::parseFault(spec);
    ASSERT_FALSE(f) << spec;
    // rfind with position 0 can match only at the start, so this is a prefix check; the reason
    // after the colon is left open.
    EXPECT_EQ(f.message().rfind(std::string("bad fault '") + spec + "': ", 0), 0u) << f.message();
  }
}

// A fault's own random streams follow from the run seed and its place (the injector's tests).
TEST(FaultSpec, EachFaultBelongsToItsRobot) {
  // The versions match the --io robots: 8 for the I2C fault, 7 for the board fault. Wheel slip
  // gives 0, which is neither.
  EXPECT_EQ(sim::faultIoVersion(FaultKind::I2cDead), 8);
  EXPECT_EQ(sim::faultIoVersion(FaultKind::BoardGone), 7);
  EXPECT_EQ(sim::faultIoVersion(FaultKind::WheelSlip), 0);
}

}  // namespace
