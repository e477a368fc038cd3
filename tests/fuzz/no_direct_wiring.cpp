// The direct-wired devices for fuzz targets that stay on IO version 7: linked because the
// robot layer names them, answering as absent devices would if ever reached.
#include "platform/softPwm.h"
#include "platform/wiringPi.h"
#include "platform/wiringPiI2C.h"

int wiringPiSetup() {
  return -1;
}

int softPwmCreate(int, int, int) {
  return -1;
}

void softPwmWrite(int, int) {}

int softPwmHaltAll() {
  return 0;
}

void softPwmResumeAll() {}

int wiringPiI2CRead(int) {
  return -1;
}

int wiringPiI2CWrite(int, int) {
  return -1;
}

int wiringPiI2CReadReg8(int, int) {
  return -1;
}

int wiringPiI2CReadReg16(int, int) {
  return -1;
}

int wiringPiI2CWriteReg8(int, int, int) {
  return -1;
}

int wiringPiI2CWriteReg16(int, int, int) {
  return -1;
}
