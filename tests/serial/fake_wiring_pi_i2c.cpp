/*
 * Records the I2C set-up request and answers with the test's chosen result.
 */
#include "fake_wiring_pi_i2c.h"

#include "platform/wiringPiI2C.h"

int fakeI2CSetupResult = -1;
int fakeI2CSetupCalls = 0;
int fakeI2CSetupAddress = -1;

int wiringPiI2CSetup(int devId) {
  ++fakeI2CSetupCalls;
  fakeI2CSetupAddress = devId;
  return fakeI2CSetupResult;
}
