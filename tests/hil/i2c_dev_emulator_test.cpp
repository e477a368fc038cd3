// One descriptor of the emulated /dev/i2c-1 answers as the kernel's i2c-dev does over the
// simulated bus: the address it is bound to, the SMBus transfers and the same transfers
// written as I2C_RDWR messages reach the part byte for byte, an address nobody answers fails
// as on the Pi, and what no part here speaks is refused.
#include "sim/hil/i2c_dev_emulator.h"

#include <gtest/gtest.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cerrno>
#include <vector>

namespace {

using sim::hil::I2cDevEmulator;

// A part that keeps what it was sent and answers with fixed bytes.
class ScriptedPart : public sim::I2cDevice {
 public:
  std::vector<std::vector<uint8_t>> received;
  std::vector<uint8_t> answer = {0x34, 0x12};

  bool answers(uint8_t, int64_t) const override { return true; }
  bool receive(std::span<const uint8_t> bytes, int64_t) override {
    received.emplace_back(bytes.begin(), bytes.end());
    return true;
  }
  bool transmit(std::span<uint8_t> bytes, int64_t) override {
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = answer[i % answer.size()];
    return true;
  }
};

class I2cDevEmulatorTest : public testing::Test {
 protected:
  I2cDevEmulatorTest() {
    const auto attached =
        bus_.attach(sim::I2cBus::kPiBus, 0x29, sim::I2cAddressing::Fixed, "part", part_);
    EXPECT_TRUE(attached) << attached.message();
  }

  int smbus(uint8_t read_write, uint8_t command, uint32_t size, i2c_smbus_data* data) {
    i2c_smbus_ioctl_data call{read_write, command, size, data};
    return dev_.ioctl(I2C_SMBUS, &call);
  }
  int rdwr(std::vector<i2c_msg> messages) {
    i2c_rdwr_ioctl_data call{messages.data(), static_cast<uint32_t>(messages.size())};
    return dev_.ioctl(I2C_RDWR, &call);
  }
  void bindTo(unsigned long address) {
    ASSERT_EQ(dev_.ioctl(I2C_SLAVE, reinterpret_cast<void*>(address)), 0);
  }

  sim::VirtualClock clock_;
  sim::FileDescriptors fds_;
  sim::MachineTiming timing_;
  sim::I2cBus bus_{clock_, fds_, timing_};
  ScriptedPart part_;
  I2cDevEmulator dev_{bus_};
};

TEST_F(I2cDevEmulatorTest, SmbusTransfersReachThePartAtTheBoundAddress) {
  bindTo(0x29);
  i2c_smbus_data data{};
  ASSERT_EQ(smbus(I2C_SMBUS_READ, 0xC0, I2C_SMBUS_WORD_DATA, &data), 0);
  EXPECT_EQ(data.word, 0x1234);  // low byte first on the wire
  ASSERT_EQ(smbus(I2C_SMBUS_READ, 0x00, I2C_SMBUS_BYTE, &data), 0);
  EXPECT_EQ(data.byte, 0x34);
  data.byte = 0x7F;
  ASSERT_EQ(smbus(I2C_SMBUS_WRITE, 0x01, I2C_SMBUS_BYTE_DATA, &data), 0);
  data.word = 0xBEEF;
  ASSERT_EQ(smbus(I2C_SMBUS_WRITE, 0x02, I2C_SMBUS_WORD_DATA, &data), 0);
  ASSERT_EQ(smbus(I2C_SMBUS_WRITE, 0x55, I2C_SMBUS_BYTE, nullptr), 0);
  EXPECT_EQ(part_.received,
            (std::vector<std::vector<uint8_t>>{{0xC0}, {0x01, 0x7F}, {0x02, 0xEF, 0xBE}, {0x55}}));
  // Every transfer took its wire time on the world's clock.
  EXPECT_GT(clock_.now(), 5 * 250'000);
}

TEST_F(I2cDevEmulatorTest, ReadWriteMessagesCarryTheSameTransfers) {
  uint8_t reg = 0xC0;
  uint8_t word[2] = {};
  ASSERT_EQ(rdwr({{0x29, 0, 1, &reg}, {0x29, I2C_M_RD, 2, word}}), 2);
  EXPECT_EQ(word[0], 0x34);
  EXPECT_EQ(word[1], 0x12);
  uint8_t write3[3] = {0x02, 0xEF, 0xBE};
  ASSERT_EQ(rdwr({{0x29, 0, 3, write3}}), 1);
  EXPECT_EQ(part_.received.back(), (std::vector<uint8_t>{0x02, 0xEF, 0xBE}));
}

TEST_F(I2cDevEmulatorTest, AnAddressNobodyAnswersFailsAsOnThePi) {
  bindTo(0x50);
  i2c_smbus_data data{};
  EXPECT_EQ(smbus(I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE, &data), -EREMOTEIO);
  uint8_t byte = 0;
  EXPECT_EQ(rdwr({{0x51, I2C_M_RD, 1, &byte}}), -EREMOTEIO);
  EXPECT_TRUE(part_.received.empty());
}

TEST_F(I2cDevEmulatorTest, RefusesWhatNoPartHereSpeaks) {
  EXPECT_EQ(dev_.ioctl(I2C_SLAVE, reinterpret_cast<void*>(0x80ul)), -EINVAL);
  EXPECT_EQ(dev_.ioctl(I2C_TENBIT, reinterpret_cast<void*>(1ul)), -EINVAL);
  i2c_smbus_data data{};
  EXPECT_EQ(smbus(I2C_SMBUS_READ, 0, I2C_SMBUS_BLOCK_DATA, &data), -EOPNOTSUPP);
  EXPECT_EQ(smbus(I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE_DATA, nullptr), -EFAULT);
  uint8_t four[4] = {};
  EXPECT_EQ(rdwr({{0x29, 0, 4, four}}), -EOPNOTSUPP);
  EXPECT_EQ(rdwr({}), -EINVAL);
  EXPECT_EQ(dev_.ioctl(0x1234, nullptr), -ENOTTY);
  unsigned long functions = 0;
  ASSERT_EQ(dev_.ioctl(I2C_FUNCS, &functions), 0);
  EXPECT_NE(functions & I2C_FUNC_SMBUS_WORD_DATA, 0u);
  EXPECT_EQ(functions & I2C_FUNC_SMBUS_BLOCK_DATA, 0u);
  EXPECT_TRUE(part_.received.empty());
}

}  // namespace
