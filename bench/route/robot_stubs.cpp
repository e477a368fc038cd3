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
void clockSleepUs(int64_t) {}
int OSVersionIO(char* text) {
  text[0] = '\0';
  return 8;
}
const char* KITHdtPath() {
  return "";
}
int HDTLoadMOTION(const char*, HDTSetting*, int) {
  return -1;
}
std::atomic<float> tick_ratio{1.0f};
std::atomic<int32_t> wheel_dist{90};
std::atomic<int32_t> F_CONTROL{10};
