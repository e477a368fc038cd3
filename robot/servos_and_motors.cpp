// Motor and encoder operations. IO version 7: one ready probe, then the command bytes on
// serial interface 1, then for readings a reply framed by '>'. IO version 8: forwarded to
// the direct-wired operations. A failed probe marks the module uninitialised, so the next
// call sets it up again.
#include "robot/servos_and_motors.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "platform/clock.h"
#include "robot/8-motor.h"
#include "robot/kit_dir.h"
#include "robot/message_repeats.h"
#include "robot/safe_stop.h"
#include "robot/serial.h"
#include "robot/system.h"
#include "robot/timer.h"

// Module state, owned by the main flow (the control period reaches it only through
// MOTORDrive while the controller is active, and through ENCODERBoardCount).
int MOTORInitialised = 0;
HDTDevice* MOTORFirst = nullptr;
int ENCODERBaseVal[4] = {0, 0, 0, 0};
int BOARDReplyReads = 1000;

namespace {

HDTTable* motor_tables = nullptr;
// Only the first initialisation zeroes the bases: a re-initialisation in the middle of a
// turn must not make the next ENCODERRead return the board's whole count.
bool bases_zeroed = false;
char vers[20];

constexpr int BOARD = 1;
constexpr int CMD_DRIVE = 0xED;
constexpr int CMD_SPEED = 0xCD;
constexpr int CMD_PID = 0xE4;
constexpr int CMD_PID_OFF = 0xC4;
constexpr int CMD_ENCODER = 0xE5;
constexpr int ENCODERS = 4;
// Reads of a reply's start once the process is on its way out (0.5 s each when silent).
constexpr int kEndingReplyReads = 2;
// Time for the last commands to leave the serial line before the process ends.
constexpr int64_t kBoardDrainUs = 5000;

bool ensureInitialised() {
  return MOTORInitialised != 0 || MOTORInit() == 0;
}

// Probe, then the bytes, each cut to its low 8 bits. False when the board was not ready.
bool sendCommand(std::initializer_list<int> bytes) {
  if (SERCheck(BOARD) != 0) return false;
  for (int byte : bytes) SERSendChar(BOARD, byte & 0xFF);
  return true;
}

// A command without a reply; on a failed probe the module falls back to uninitialised.
int boardCommand(std::initializer_list<int> bytes, const char* timeout_message) {
  if (!sendCommand(bytes)) {
    MSGPrint(stderr, "%s", timeout_message);
    MOTORInitialised = 0;
    return 1;
  }
  return 0;
}

int16_t toInt16(long value) {
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// The board's count of an encoder, as a signed 16-bit value. Result 0, or the failure's
// message and -1.
int readBoardEncoder(int encoder, int16_t& count, const char* check_message,
                     const char* receive_message) {
  if (!sendCommand({CMD_ENCODER, encoder})) {
    MSGPrint(stdout, "%s", check_message);
    MOTORInitialised = 0;
    SERClose(BOARD);
    return -1;
  }
  char value[11];
  int length = 0;
  bool closed = false;
  if (BOARDReadReply(value, length, closed) != 0) {
    MSGPrint(stdout, "%s", receive_message);
    return -1;
  }
  // A garbled count would end a turn early or late: it fails like a lost reply.
  if (!BOARDDecimalValue(value, length, closed)) {
    MSGPrint(stdout, "ENCODER: garbled reply\n");
    return -1;
  }
  count = toInt16(std::strtol(value, nullptr, 10));
  return 0;
}

HDTDevice* nthDevice(HDTDevice* first, int n) {
  if (n < 1) return nullptr;
  HDTDevice* device = first;
  for (int i = 1; i < n && device != nullptr; ++i) device = device->next;
  return device;
}

// The safe stop's way to the motors: both to 0 on the present back-end.
int stopBothMotors() {
  const int left = MOTORDriveRaw(1, 0);
  const int right = MOTORDriveRaw(2, 0);
  if (OSVersionIO(vers) != 8) clockSleepUs(kBoardDrainUs);
  return left != 0 || right != 0 ? 1 : 0;
}

}  // namespace

int BOARDReadReply(char* value, int& length, bool& closed) {
  length = 0;
  closed = false;
  value[0] = '\0';
  bool opened = false;
  for (int read = 0; read < BOARDReplyReads && !opened; ++read) {
    if (read >= kEndingReplyReads && SAFEEnding() != 0) break;  // keep a stop bounded
    opened = SERReceiveChar(BOARD) == '>';
  }
  if (!opened) return 1;
  while (length < 10) {
    const int c = SERReceiveChar(BOARD);  // a time-out gives a blank
    if (c == '>') {
      closed = true;
      break;
    }
    value[length++] = static_cast<char>(c);
  }
  value[length] = '\0';
  return 0;
}

bool BOARDDecimalValue(const char* value, int length, bool closed) {
  if (!closed || length < 1) return false;
  int i = 0;
  while (i < length && (value[i] == ' ' || (value[i] >= '\t' && value[i] <= '\r'))) ++i;
  if (i < length && (value[i] == '-' || value[i] == '+')) ++i;
  if (i == length) return false;
  for (; i < length; ++i) {
    if (value[i] < '0' || value[i] > '9') return false;
  }
  return true;
}

int MOTORInit() {
  SAFESetMotorStop(stopBothMotors);  // before the first drive is noted
  TIMHoldScope hold;
  if (OSVersionIO(vers) == 8) {
    MOTORInit8();
  } else if (SERInit(BOARD, 115200, 0) != 0) {
    return 1;
  }
  if (!bases_zeroed) {
    std::fill(std::begin(ENCODERBaseVal), std::end(ENCODERBaseVal), 0);
    bases_zeroed = true;
  }
  // Every failed probe brings the module back here: the chain and tables the last
  // initialisation loaded are freed, or a board that keeps dropping out leaks one set each.
  HDTClearMOTOR(MOTORFirst);
  HDTClearTable(motor_tables);
  motor_tables = nullptr;
  MOTORFirst = HDTLoadMOTOR(KITHdtPath(), nullptr);
  if (MOTORFirst != nullptr) {
    motor_tables = HDTLoadTable(KITHdtPath(), MOTORFirst);
    MOTORFirst->table = motor_tables;
  }
  MOTORInitialised = 1;
  return 0;
}

int MOTORDriveRaw(int motor, int value) {
  SAFECheck();
  TIMHoldScope hold;
  if (!ensureInitialised()) return 1;
  SAFENoteDriven();
  if (OSVersionIO(vers) == 8) {
    hold.release();
    return MOTORDrive8(motor, value);
  }
  return boardCommand({CMD_DRIVE, motor, value}, "MOTOR: Timeout1\n");
}

int MOTORDrive(int motor, int speed) {
  TIMHoldScope hold;
  if (!ensureInitialised()) return 1;
  const HDTDevice* device = nthDevice(MOTORFirst, motor);
  if (device == nullptr || device->table == nullptr || device->table->length <= 0 ||
      device->table->values == nullptr) {
    MSGPrint(stdout, "No Motor Table\n");
    MOTORDriveRaw(motor, speed);
    return 0;
  }
  // Out-of-range speeds are clamped first, so the index stays inside the table.
  const int clamped = std::clamp(speed, -100, 100);
  const HDTTable* table = device->table;
  const int64_t index = static_cast<int64_t>(std::abs(clamped)) * table->length / 101;
  const int mapped = clamped < 0 ? -table->values[index] : table->values[index];
  MOTORDriveRaw(motor, mapped);
  return 0;
}

int MOTORSpeed(int motor, int speed) {
  TIMHoldScope hold;
  if (!ensureInitialised()) return 1;
  SAFENoteDriven();
  if (OSVersionIO(vers) == 8) {
    hold.release();
    return MOTORDrive8(motor, speed / 10);
  }
  return boardCommand({CMD_SPEED, motor, speed}, "MOTOR: Timeout4\n");
}

int MOTORPID(int motor, int p, int i, int d) {
  TIMHoldScope hold;
  if (!ensureInitialised()) return 1;
  const int version = OSVersionIO(vers);
  if (version != 7) return version;
  return boardCommand({CMD_PID, motor, p, i, d}, "MOTOR: Timeout2\n");
}

int MOTORPIDOff(int motor) {
  TIMHoldScope hold;
  if (!ensureInitialised()) return 1;
  const int version = OSVersionIO(vers);
  if (version != 7) return version;
  return boardCommand({CMD_PID_OFF, motor}, "MOTOR: Timeout3\n");
}

int ENCODERRead(int encoder) {
  SAFECheck();
  TIMHoldScope hold;
  if (!ensureInitialised()) return -1;
  if (OSVersionIO(vers) == 8) {
    hold.release();
    return ENCODERRead8(encoder);
  }
  if (encoder < 1 || encoder > ENCODERS) {
    MSGPrint(stderr, "ENCODERRead: encoder %d is not 1..4\n", encoder);
    return -1;
  }
  int16_t count = 0;
  if (readBoardEncoder(encoder, count, "ENCODER: Timeout Check1\n",
                       "ENCODER: Timeout Receive2\n") != 0) {
    return -1;
  }
  // The difference taken in the counter's own 16 bits: a count that crosses the wrap since
  // the reset reads on (a turn there would otherwise see 65536 counts and end at once).
  return static_cast<int16_t>(static_cast<uint16_t>(count - ENCODERBaseVal[encoder - 1]));
}

int ENCODERReset(int encoder) {
  SAFECheck();
  TIMHoldScope hold;
  if (!ensureInitialised()) return 1;
  if (OSVersionIO(vers) == 8) {
    ENCODERClear8();  // the counter board clears both wheels at once
    return 0;
  }
  if (encoder < 1 || encoder > ENCODERS) {
    MSGPrint(stderr, "ENCODERReset: encoder %d is not 1..4\n", encoder);
    return 1;
  }
  int16_t count = 0;
  if (readBoardEncoder(encoder, count, "ENCODER: Timeout Check3\n",
                       "ENCODER: Timeout Receive4\n") != 0) {
    return -1;
  }
  ENCODERBaseVal[encoder - 1] = count;
  return 0;
}

int ENCODERBoardCount(int encoder, int& count) {
  // Re-initialising after a lost board is the main flow's business.
  if (MOTORInitialised == 0) return 1;
  if (!sendCommand({CMD_ENCODER, encoder})) return 1;
  char value[11];
  int length = 0;
  bool closed = false;
  if (BOARDReadReply(value, length, closed) != 0) return 1;
  if (!BOARDDecimalValue(value, length, closed)) return 1;
  count = toInt16(std::strtol(value, nullptr, 10));
  return 0;
}
