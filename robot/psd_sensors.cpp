// Distance-sensor operations. IO version 7: the board's sensor command, whose reply holds
// exactly six characters between its two '>'. IO version 8: the time-of-flight sensors.
#include "robot/psd_sensors.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "robot/8-tof_sensors.h"
#include "robot/kit_dir.h"
#include "robot/message_repeats.h"
#include "robot/safe_stop.h"
#include "robot/serial.h"
#include "robot/servos_and_motors.h"
#include "robot/system.h"
#include "robot/timer.h"

// Module state, owned by the main flow.
int PSDInitialised = 0;
HDTDevice* PSDFirst = nullptr;

namespace {

HDTTable* psd_tables = nullptr;
char ver[20];

constexpr int BOARD = 1;
constexpr int CMD_PSD = 0xF0;
constexpr int PSD_REPLY_LENGTH = 6;
// What the time-of-flight driver gives when a measurement did not finish.
constexpr int TOF_TIMED_OUT = 65535;

HDTDevice* nthDevice(HDTDevice* first, int n) {
  if (n < 1) return nullptr;
  HDTDevice* device = first;
  for (int i = 1; i < n && device != nullptr; ++i) device = device->next;
  return device;
}

}  // namespace

int PSDInit() {
  if (PSDInitialised == 1) return 0;
  TIMHoldScope hold;
  if (OSVersionIO(ver) == 8) {
    hold.release();
    TOFInit();
  } else if (SERInit(BOARD, 115200, 0) != 0) {
    return 1;
  }
  // As for the motors: a failed probe brings the module back here, so the chain and tables
  // of the last initialisation are freed before the file is read again.
  HDTClearPSD(PSDFirst);
  HDTClearTable(psd_tables);
  psd_tables = nullptr;
  PSDFirst = HDTLoadPSD(KITHdtPath(), nullptr);
  if (PSDFirst != nullptr) {
    psd_tables = HDTLoadTable(KITHdtPath(), PSDFirst);
    PSDFirst->table = psd_tables;
  }
  PSDInitialised = 1;
  return 0;
}

int PSDGetRaw(int psd) {
  SAFECheck();
  TIMHoldScope hold;
  if (PSDInitialised == 0 && PSDInit() != 0) return -1;
  if (OSVersionIO(ver) == 8) {
    hold.release();
    // A timed-out measurement is a failure, not open space: the explorer must see a wall.
    const int reading = TOFGet(psd);
    return reading == TOF_TIMED_OUT ? -1 : reading;
  }
  if (SERCheck(BOARD) != 0) {
    MSGPrint(stdout, "PSD: Timeout Check!!!\n");
    PSDInitialised = 0;
    SERClose(BOARD);
    return -1;
  }
  SERSendChar(BOARD, CMD_PSD);
  SERSendChar(BOARD, psd & 0xFF);
  char value[11];
  int length = 0;
  bool closed = false;
  if (BOARDReadReply(value, length, closed) != 0) {
    MSGPrint(stdout, "PSD: Timeout Receive!!!\n");
    return -1;
  }
  // Six characters that read as one number and nothing else: a garbled byte must not pass
  // for a reading, which could look like open space where there is a wall.
  if (length != PSD_REPLY_LENGTH || !BOARDDecimalValue(value, length, closed)) return -1;
  return static_cast<int>(std::strtol(value, nullptr, 10));
}

int PSDGet(int psd) {
  if (PSDInitialised == 0 && PSDInit() != 0) return -1;
  const int raw = PSDGetRaw(psd);
  const HDTDevice* device = nthDevice(PSDFirst, psd);
  if (device == nullptr || device->table == nullptr || device->table->length <= 0 ||
      device->table->values == nullptr) {
    MSGPrint(stderr, "PSD: No table, returning raw value\n");
    return raw;
  }
  if (raw == -1) return -1;
  const HDTTable* table = device->table;
  // In 64 bits: the product overflows int for large readings. Outside the table the
  // nearest end is taken.
  const int64_t index = static_cast<int64_t>(raw) * table->length / 4096 - 1;
  return table->values[std::clamp<int64_t>(index, 0, table->length - 1)];
}
