// The robot layer and clock for the route benchmark, which plans but never drives: the
// planning units link against them and never call them.
#include "platform/clock.h"
#include "robot/robot.h"

int PSDGetRaw(int) {
  return -1;
}
int MOTORDriveRaw(int, int) {
  return 0;
}
int ENCODERReset(int) {
  return 0;
}
int ENCODERRead(int) {
  return -1;
}
int VWGetPosition(int& x, int& y, int& phi) {
  x = y = phi = 0;
  return 0;
}
int VWWait() {
  return 0;
}
int OSWait(int) {
  return 0;
}
int MISSINGReport() {
  return 0;
}
int64_t clockMonotonicUs() {
  return 0;
}
