// The test's stand-in for the I2C set-up call, so the back-end probe's answer is chosen by
// each test. It defaults to -1, as on a machine without an I2C bus.
#pragma once

extern int fakeI2CSetupResult;
extern int fakeI2CSetupCalls;
extern int fakeI2CSetupAddress;  // the device address of the last call
