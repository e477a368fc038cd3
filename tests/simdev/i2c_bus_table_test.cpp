// The bus table: two parts on one address clash when they are attached, unless both boot
// there to be moved by their driver; a transfer reaches only the parts of its bus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_fixture.h"
#include "sim/devices/i2c_bus.h"

namespace {

using sim::I2cAddressing;
using sim::I2cBus;

// Acknowledges whatever address it is asked about; reads give its byte.
class Yes : public sim::I2cDevice {
 public:
  explicit Yes(uint8_t byte) : byte_(byte) {}
  // Accepting every address leaves it to the bus alone to decide which part a transfer reaches.
  bool answers(uint8_t, int64_t) const override { return true; }
  bool receive(std::span<const uint8_t>, int64_t) override { return true; }
  bool transmit(std::span<uint8_t> bytes, int64_t) override {
    for (uint8_t& b : bytes) b = byte_;
    return true;
  }

 private:
  uint8_t byte_;
};

class BusTable : public ::testing::Test {
 protected:
  sim::VirtualClock clock_;
  sim::FileDescriptors fds_;
  sim::MachineTiming timing_;
  // The bus is built from the three members above, so they must be declared before it.
  I2cBus bus_{clock_, fds_, timing_};
  Yes a_{0x0A}, b_{0x0B};
};

TEST_F(BusTable, TwoPartsOnOneAddressClashUnlessBothAreMovable) {
  struct Case {
    const char* name;
    int bus_a, address_a;
    I2cAddressing first;
    int bus_b, address_b;
    I2cAddressing second;
    bool clash;
  };
  const auto F = I2cAddressing::Fixed;
  const auto M = I2cAddressing::Movable;
  const Case cases[] = {
      {"two wired to one address", 1, 0x20, F, 1, 0x20, F, true},
      {"a booting part on a wired one's address", 1, 0x29, F, 1, 0x29, M, true},
      {"a wired part on a booting one's address", 1, 0x29, M, 1, 0x29, F, true},
      {"two booting at one address", 1, 0x29, M, 1, 0x29, M, false},
      {"other addresses", 1, 0x20, F, 1, 0x21, F, false},
      {"other buses", 1, 0x20, F, 0, 0x20, F, false},
  };
  for (const Case& c : cases) {
    // A bus of its own for each case, so no earlier attachment can cause a clash.
    I2cBus bus(clock_, fds_, timing_);
    ASSERT_TRUE(bus.attach(c.bus_a, c.address_a, c.first, "part A", a_).ok()) << c.name;
    const sim::Expected<void> second = bus.attach(c.bus_b, c.address_b, c.second, "part B", b_);
    EXPECT_EQ(!second.ok(), c.clash) << c.name;
    if (c.clash) {
      // The newcomer is named first, then the part already there. Clashing rows use only 0x20 and
      // 0x29, hence the two-way choice of digits.
      EXPECT_EQ(second.message(), "I2C bus 1, address 0x" +
                                      std::string(c.address_a == 0x20 ? "20" : "29") +
                                      ": part B clashes with part A")
          << c.name;
    }
    // A refused part must leave no entry: the table stays at one row.
    EXPECT_EQ(bus.table().size(), c.clash ? 1u : 2u) << c.name;
  }
}

TEST_F(BusTable, ATransferReachesTheWiredPartOfItsAddressOnThePisBusOnly) {
  ASSERT_TRUE(bus_.attach(I2cBus::kPiBus, 0x20, I2cAddressing::Fixed, "A", a_).ok());
  ASSERT_TRUE(bus_.attach(0, 0x21, I2cAddressing::Fixed, "B", b_).ok());
  EXPECT_EQ(bus_.receiveByte(bus_.open(0x20)), 0x0A);
  // The part itself would acknowledge this address, so -1 shows that its bus number kept the
  // transfer from it.
  EXPECT_EQ(bus_.receiveByte(bus_.open(0x21)), -1) << "B sits on another bus";
  // The part at 0x20 would accept 0x22 as well; the address it was attached with is what rules it
  // out.
  EXPECT_EQ(bus_.receiveByte(bus_.open(0x22)), -1) << "A is wired to 0x20 alone";
}

class MachineBus : public simtest::MachineTest {};

TEST_F(MachineBus, TheMachineWiresItsPartsAsTheRobotIs) {
  struct Part {
    int address;
    I2cAddressing addressing;
    std::string name;
  };
  // Rows are compared by position, so attaching the parts in another order fails here. The four
  // sensors can share 0x29 only because all are Movable; a Fixed part there would clash.
  const std::vector<Part> robot = {
      {0x29, I2cAddressing::Movable, "front VL53L0X"},
      {0x29, I2cAddressing::Movable, "left VL53L0X"},
      {0x29, I2cAddressing::Movable, "right VL53L0X"},
      {0x29, I2cAddressing::Movable, "back VL53L0X"},
      {0x20, I2cAddressing::Fixed, "shutdown-line PCF8574"},
      {0x21, I2cAddressing::Fixed, "counter-control PCF8574"},
      {0x27, I2cAddressing::Fixed, "counter-data PCF8574"},
  };
  const auto& table = machine().bus().table();
  // A table of another size must stop the test here, because the loop indexes it by the expected
  // size.
  ASSERT_EQ(table.size(), robot.size());
  for (size_t i = 0; i < robot.size(); ++i) {
    EXPECT_EQ(table[i].bus, I2cBus::kPiBus);
    EXPECT_EQ(table[i].address, robot[i].address) << robot[i].name;
    EXPECT_EQ(table[i].addressing, robot[i].addressing) << robot[i].name;
    EXPECT_EQ(table[i].name, robot[i].name);
  }
}

}  // namespace
