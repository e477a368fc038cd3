// PWM motors on four GPIO pins and the wheel-counter board behind the expanders at 0x27
// (data, bits reversed) and 0x21 (control, active low, idle 0xFF). The counters count up
// whatever the direction; the commanded directions give the counts their signs.
#include "robot/8-motor.h"

#include <algorithm>

#include "platform/softPwm.h"
#include "platform/wiringPi.h"
#include "robot/8-PCF8574.h"
#include "robot/8-vomega_shared.h"
#include "robot/safe_stop_signal.h"
#include "robot/timer.h"

// Module state. The handles and signed counts are shared with the control period; the
// main flow touches the counter board only under the tick hold.
std::atomic<int> ENC_DATA_FD{-1};
std::atomic<int> ENC_CONTROL_FD{-1};
std::atomic<int32_t> Acurrent{0};
std::atomic<int32_t> Bcurrent{0};
int MOTORPwmMissing = 0;  // main flow only

namespace {

// This back-end's own set-up flag (the board-level module has one of the same name).
int MOTORInitialised = 0;

// Directions at the previous counter read; owned by ENCODERglobal8.
float v_last_L = 1.0f;
float v_last_R = 1.0f;

// The drive controller's, registered before main and only read after.
std::atomic<ENCODERStart> keeper_start{nullptr};
std::atomic<ENCODERRebase> keeper_rebase{nullptr};

constexpr int PWM_RANGE = 100;
constexpr int PIN_A_FORWARD = 1;
constexpr int PIN_A_BACKWARD = 2;
constexpr int PIN_B_BACKWARD = 3;
constexpr int PIN_B_FORWARD = 4;

constexpr int ENC_DATA_ADDRESS = 0x27;
constexpr int ENC_CONTROL_ADDRESS = 0x21;

// Control-port values: one active-low line each.
constexpr int CTRL_IDLE = 0xFF;
constexpr int CTRL_LATCH = 0xFB;
constexpr int CTRL_CLEAR = 0xF7;
constexpr int CTRL_A_LOW = 0xEF;
constexpr int CTRL_A_HIGH = 0xDF;
constexpr int CTRL_B_LOW = 0xBF;
constexpr int CTRL_B_HIGH = 0x7F;

// The data bus is wired to the expander in reverse bit order.
int reverseBits(int byte) {
  int out = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if ((byte >> bit) & 1) out |= 1 << (7 - bit);
  }
  return out;
}

void setControl(int value) {
  PCFSetPort(ENC_CONTROL_FD.load(), value);
}
int readData() {
  return reverseBits(PCFGetPort(ENC_DATA_FD.load()));
}

// Off pin first, so both sides of the H-bridge are never driven at once.
void driveBridge(int forward_pin, int backward_pin, int speed) {
  speed = std::clamp(speed, -PWM_RANGE, PWM_RANGE);
  if (speed < 0) {
    softPwmWrite(forward_pin, 0);
    softPwmWrite(backward_pin, -speed);
  } else {
    softPwmWrite(backward_pin, 0);
    softPwmWrite(forward_pin, speed);
  }
}

bool opposite(float before, float now) {
  return (before > 0.0f && now < 0.0f) || (before < 0.0f && now > 0.0f);
}

// The counts fall to 0; the controller hears of it first. Under the tick hold.
void zeroCounts() {
  const ENCODERRebase rebase = keeper_rebase.load();
  if (rebase != nullptr) rebase(Acurrent.load(), Bcurrent.load());
  Acurrent = 0;
  Bcurrent = 0;
}

}  // namespace

int MOTORInit8() {
  if (MOTORInitialised == 1) return 0;
  wiringPiSetup();
  // Before the first output exists: from here a signal handler can hold the outputs low.
  SAFESetSignalMotorStop(softPwmHaltAll, softPwmResumeAll);
  {
    TIMHoldScope hold;
    zeroCounts();
  }
  // The layer goes on without an output; each one missing is counted for the account the
  // program gives when it gives up.
  for (int pin : {PIN_A_BACKWARD, PIN_A_FORWARD, PIN_B_BACKWARD, PIN_B_FORWARD}) {
    if (softPwmCreate(pin, 0, PWM_RANGE) != 0) ++MOTORPwmMissing;
  }
  ENCODERInit8();
  MOTORInitialised = 1;
  return 0;
}

int MOTORSetASpeed8(int speed) {
  if (MOTORInitialised == 0) MOTORInit8();
  driveBridge(PIN_A_FORWARD, PIN_A_BACKWARD, speed);
  return 0;
}

int MOTORSetBSpeed8(int speed) {
  if (MOTORInitialised == 0) MOTORInit8();
  driveBridge(PIN_B_FORWARD, PIN_B_BACKWARD, speed);
  return 0;
}

int MOTORSetSpeed8(int speed_a, int speed_b) {
  MOTORSetASpeed8(speed_a);
  MOTORSetBSpeed8(speed_b);
  return 0;
}

int MOTORStop8() {
  if (MOTORInitialised == 0) MOTORInit8();
  softPwmWrite(PIN_A_BACKWARD, 0);
  softPwmWrite(PIN_A_FORWARD, 0);
  softPwmWrite(PIN_B_BACKWARD, 0);
  softPwmWrite(PIN_B_FORWARD, 0);
  return 0;
}

int MOTORDrive8(int motor, int speed) {
  if (motor != 1 && motor != 2) return 1;
  if (MOTORInitialised == 0) MOTORInit8();
  // While the controller is active it keeps its own desired speeds in the direction cells.
  std::atomic<float>& direction = motor == 1 ? v_des_L : v_des_R;
  if (VWActive.load() == 0) {
    if (speed > 0) direction = 1.0f;
    if (speed < 0) direction = -1.0f;
  }
  return motor == 1 ? MOTORSetASpeed8(speed) : MOTORSetBSpeed8(speed);
}

void ENCODERInit8() {
  TIMHoldScope hold;
  v_des_L = 1.0f;
  v_des_R = 1.0f;
  ENC_DATA_FD = PCFInit(ENC_DATA_ADDRESS);
  ENC_CONTROL_FD = PCFInit(ENC_CONTROL_ADDRESS);
  PCFSetPort(ENC_DATA_FD.load(), 0xFF);  // release the bus lines so they can be read
  setControl(CTRL_IDLE);
  ENCODERClear8();
}

void ENCODERClear8() {
  TIMHoldScope hold;
  setControl(CTRL_CLEAR);
  setControl(CTRL_IDLE);
  zeroCounts();
}

void ENCODERUpdate8() {
  setControl(CTRL_LATCH);
  setControl(CTRL_IDLE);
}

void GAU() {
  setControl(CTRL_A_HIGH);
}
void GAL() {
  setControl(CTRL_A_LOW);
}
void GBU() {
  setControl(CTRL_B_HIGH);
}
void GBL() {
  setControl(CTRL_B_LOW);
}

int ENCODERGetA8() {
  TIMHoldScope hold;
  ENCODERUpdate8();
  GAU();
  const int upper = readData();
  GAL();
  const int lower = readData();
  return upper * 256 + lower;
}

int ENCODERGetB8() {
  TIMHoldScope hold;
  ENCODERUpdate8();
  GBU();
  const int upper = readData();
  GBL();
  const int lower = readData();
  return upper * 256 + lower;
}

void ENCODERglobal8(int& left, int& right) {
  const int a = ENCODERGetA8();
  const int b = ENCODERGetB8();
  const float dir_L = v_des_L.load();
  const float dir_R = v_des_R.load();
  // A change of direction restarts both counts: the up-counters cannot say which pulses
  // came before the change and which after.
  if (opposite(v_last_L, dir_L) || opposite(v_last_R, dir_R)) {
    ENCODERClear8();
  } else {
    Acurrent = dir_L < 0.0f ? -a : a;
    Bcurrent = dir_R < 0.0f ? -b : b;
  }
  v_last_L = dir_L;
  v_last_R = dir_R;
  left = Acurrent.load();
  right = Bcurrent.load();
}

int ENCODERRead8(int encoder) {
  // Only the controller's period brings the counts up to date; a started one returns at once.
  const ENCODERStart start = keeper_start.load();
  if (start != nullptr) start();
  return encoder == 1 ? Acurrent.load() : Bcurrent.load();
}

bool ENCODERSetKeeper(ENCODERStart start, ENCODERRebase rebase) {
  keeper_start = start;
  keeper_rebase = rebase;
  return true;
}
