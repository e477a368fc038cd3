/*
 * Routes the wiringPi and softPwm calls to the simulated machine. A call that needs the machine
 * passes a lambda to visitMachine, which runs it under the lock and hands back its int result. Bus
 * transfers can be slowed first; setup, open and PWM calls are not.
 */
#include "fakes/locked_machine.h"

#include <chrono>
#include <thread>

#include "platform/softPwm.h"
#include "platform/wiringPi.h"
#include "platform/wiringPiI2C.h"
#include "sim/devices/machine.h"

namespace fake {

std::atomic<int> transfer_delay_us{0};

std::mutex& machineLock() {
  // Never freed, so no static destructor can end the mutex before a late caller locks it.
  static std::mutex* const lock = new std::mutex;  // the exit hooks still take it
  return *lock;
}

namespace {

// Runs `visit` on the machine under the lock, after the bus's delay when it is a transfer.
template <class Visit>
int visitMachine(bool transfer, Visit visit) {
  // Read once, so the check and the sleep use the same value even if another thread changes it
  // meanwhile.
  if (const int us = transfer_delay_us.load(); transfer && us > 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(us));
  }
  // The mutex is not recursive: a thread that holds machineLock() must release it before making
  // one of these calls.
  std::lock_guard<std::mutex> lock(machineLock());
  return visit(sim::machine());
}

}  // namespace

}  // namespace fake

using fake::visitMachine;
using sim::Machine;

int wiringPiSetup() {
  return visitMachine(false, [](Machine& m) {
    m.pwm().setUp();
    return 0;
  });
}
int softPwmCreate(int pin, int initial, int range) {
  // The clock is read inside the visit, so the lock covers the time stamp too.
  return visitMachine(
      false, [=](Machine& m) { return m.pwm().create(pin, initial, range, m.clock().now()); });
}
void softPwmWrite(int pin, int value) {
  visitMachine(false,
               [=](Machine& m) { return m.pwm().write(pin, value, m.clock().now()) ? 1 : 0; });
}
// The simulated motors need no halt.
int softPwmHaltAll() {
  return 0;
}
void softPwmResumeAll() {}

int wiringPiI2CSetup(int devId) {
  return visitMachine(false, [=](Machine& m) { return m.bus().open(devId); });
}
int wiringPiI2CRead(int fd) {
  return visitMachine(true, [=](Machine& m) { return m.bus().receiveByte(fd); });
}
int wiringPiI2CWrite(int fd, int data) {
  return visitMachine(true, [=](Machine& m) { return m.bus().sendByte(fd, data); });
}
int wiringPiI2CReadReg8(int fd, int reg) {
  return visitMachine(true, [=](Machine& m) { return m.bus().readByteData(fd, reg); });
}
int wiringPiI2CReadReg16(int fd, int reg) {
  return visitMachine(true, [=](Machine& m) { return m.bus().readWordData(fd, reg); });
}
int wiringPiI2CWriteReg8(int fd, int reg, int data) {
  return visitMachine(true, [=](Machine& m) { return m.bus().writeByteData(fd, reg, data); });
}
int wiringPiI2CWriteReg16(int fd, int reg, int data) {
  return visitMachine(true, [=](Machine& m) { return m.bus().writeWordData(fd, reg, data); });
}
