// The --fault grammar: what each spec means, and the specs refused with their reason.
#include "sim/run/fault_spec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sim::Fault;
using sim::FaultKind;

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
  Fault front = make(FaultKind::TofFail), back = make(FaultKind::TofFail, 2.5);
  back.sensor = 3;
  Fault timeout = make(FaultKind::TofTimeout);
  timeout.amount = 0.05;
  Fault noise = make(FaultKind::Noise);
  noise.amount = 40;
  Fault dead = make(FaultKind::I2cDead, 20);
  dead.address = 0x27;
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
    std::string error;
    const auto f = sim::parseFault(c.spec, &error);
    ASSERT_TRUE(f) << c.spec << ": " << error;
    EXPECT_EQ(*f, c.want) << c.spec;
  }
}

TEST(FaultSpec, BadSpecsAreRefusedNamingTheSpec) {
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
    std::string error;
    EXPECT_FALSE(sim::parseFault(spec, &error)) << spec;
    EXPECT_NE(error.find(std::string("'") + spec + "'"), std::string::npos) << error;
  }
}

// A fault's own random streams follow from the run seed and its place (the injector's tests).
TEST(FaultSpec, EachFaultBelongsToItsRobot) {
  EXPECT_EQ(sim::faultIoVersion(FaultKind::I2cDead), 8);
  EXPECT_EQ(sim::faultIoVersion(FaultKind::BoardGone), 7);
  EXPECT_EQ(sim::faultIoVersion(FaultKind::WheelSlip), 0);
}

}  // namespace
