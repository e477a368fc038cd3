/*
 * Stands in for the serial line, the version query and the device tables, so that the robot layer
 * runs without hardware. Bytes sent one by one are gathered into a command, and its last byte
 * queues the framed reply, which the layer then takes back character by character. Tests steer the
 * answers and read the counters through the shared board() and hdt() objects. The version is
 * probed once and then kept until OSInitialised is 0 again.
 */
#include "fake_board.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "robot/command_runner.h"
#include "robot/hdt.h"
#include "robot/serial.h"
#include "robot/system.h"

namespace fake {

Board& board() {
  static Board& b = *new Board;  // never destroyed: the layer's exit hook may still use it
  return b;
}

// Left undestroyed for the same reason as the board: clean-up at exit may still reach it.
Hdt& hdt() {
  static Hdt& h = *new Hdt;
  return h;
}

namespace {

int io_version = 8;
int probes = 0;

// The byte stream has no end mark, so the length follows from the opcode. A new opcode that is not
// two bytes long needs its case here, or its reply is queued at the wrong byte and the bytes after
// it are split wrongly.
size_t commandLength(int first) {
  switch (first) {
    case 0xED:
    case 0xCD:
      return 3;
    case 0xE4:
      return 5;
    default:
      return 2;
  }
}

// A count of 40 goes out as "..>40>". The cast keeps a byte such as 0xE9 at 233, where a signed
// char would make it negative.
void queueReply(const std::string& value) {
  for (char c : "..>" + value + ">") board().incoming.push_back(static_cast<unsigned char>(c));
}

// The text in encoder_value, if there is any, overrides the number, which lets a test send a
// garbled count. The distance is queued as it stands, even when empty.
void commandComplete(const std::vector<int>& cmd) {
  if (!board().replies) return;
  if (cmd[0] == 0xE5 && cmd[1] >= 1 && cmd[1] <= 4)
    queueReply(board().encoder_value.empty() ? std::to_string(board().encoder[cmd[1]])
                                             : board().encoder_value);
  if (cmd[0] == 0xF0) queueReply(board().psd_value);
}

// Appending through the tail pointer keeps the order of the names, with numbers from 1. The zeroed
// memory leaves next and table null until they are set.
HDTDevice* buildChain(const std::vector<std::string>& tablenames, const char* kind) {
  HDTDevice* first = nullptr;
  HDTDevice** tail = &first;
  int number = 1;
  for (const std::string& name : tablenames) {
    auto* device = static_cast<HDTDevice*>(calloc(1, sizeof(HDTDevice)));
    snprintf(device->name, sizeof device->name, "%s %d", kind, number);
    snprintf(device->tablename, sizeof device->tablename, "%s", name.c_str());
    device->number = static_cast<uint32_t>(number++);
    *tail = device;
    tail = &device->next;
  }
  return first;
}

}  // namespace

// Takes effect at the next probe, so it must come before the first device call of a test.
void setIoVersion(int version) {
  io_version = version;
}
int versionProbes() {
  return probes;
}

}  // namespace fake

int OSInitialised = 0;
int OSVersionNUM = 0;

// The text is written by the probing call alone; later calls return the stored number and leave
// the buffer untouched. The buffer needs five bytes, for "7.5x" and its end.
int OSVersionIO(char* text) {
  if (OSInitialised != 0) return OSVersionNUM;
  ++fake::probes;
  OSVersionNUM = fake::io_version;
  snprintf(text, 5, "%s", OSVersionNUM == 8 ? "8.0" : "7.5x");
  OSInitialised = 1;
  return OSVersionNUM;
}
int OSVersionIO7(char*) {
  return 0;
}
int OSVersion(char* text) {
  snprintf(text, 4, "7.5");
  return 0;
}
char* OSExecute(const char*) {
  static char empty[1] = "";
  return empty;
}

int SERGetPaths() {
  return 0;
}
// The attempt is counted even when open_ok makes it fail.
int SERInit(int, int, int) {
  ++fake::board().inits;
  return fake::board().open_ok ? 0 : 1;
}
int SERSet_interface_attribs(int, int, int, int) {
  return 0;
}
int SERSet_blocking(int, int) {
  return 0;
}
// Bytes are kept twice: sent is the full record for the test, command the part not yet complete.
// The reply is queued before the last byte's call returns, so it is ready when the layer starts to
// listen.
int SERSendChar(int, int c) {
  fake::Board& b = fake::board();
  b.sent.push_back(c & 0xFF);
  b.command.push_back(c & 0xFF);
  if (b.command.size() == fake::commandLength(b.command[0])) {
    fake::commandComplete(b.command);
    b.command.clear();
  }
  return 0;
}
int SERSend(int, const char*) {
  return 0;
}
int SERReceive(int, char* buf, int) {
  buf[0] = '\0';
  return 0;
}
int SERReceiveChar(int) {
  fake::Board& b = fake::board();
  if (b.incoming.empty()) return ' ';  // a time-out reads as a blank
  const int c = b.incoming.front();
  b.incoming.pop_front();
  return c;
}
// A probe marks the start of a new exchange, so leftover bytes of an unfinished command are
// dropped and the next byte counts as an opcode.
int SERCheck(int) {
  ++fake::board().checks;
  if (!clockTickHeld() && !clockInTick()) ++fake::board().unheld_checks;
  fake::board().command.clear();
  return fake::board().ready ? 0 : 1;
}
int SERFlush(int) {
  return 0;
}
int SERClose(int) {
  ++fake::board().closes;
  return 0;
}
int SERCommand(const char*) {
  return 0;
}
// The command runner's calls report success but leave the reference arguments as the caller set
// them.
int SERComRet(const char*, int, int&, int&, int&, char*) {
  return 0;
}
int SERComRet1(const char*, int&) {
  return 0;
}
int SERComRet2(const char*, int&, int&) {
  return 0;
}
int SERComRet3(const char*, int&, int&, int&) {
  return 0;
}
int SERComRet4(const char*, char*) {
  return 0;
}

// Each load builds a new chain that belongs to the caller, who gives it back through
// HDTClearMOTOR.
HDTDevice* HDTLoadMOTOR(const char*, const char*) {
  ++fake::hdt().motor_loads;
  return fake::buildChain(fake::hdt().motors, "MOTOR");
}
HDTDevice* HDTLoadPSD(const char*, const char*) {
  ++fake::hdt().psd_loads;
  return fake::buildChain(fake::hdt().psds, "PSD");
}
// Devices that name the same table share one copy, and the list keeps the order of first use. A
// name the test did not supply leaves that device's table null.
HDTTable* HDTLoadTable(const char*, HDTDevice* first) {
  HDTTable* tables = nullptr;
  HDTTable** tail = &tables;
  for (HDTDevice* device = first; device != nullptr; device = device->next) {
    HDTTable* found = nullptr;
    for (HDTTable* t = tables; t != nullptr && found == nullptr; t = t->next)
      if (strcmp(t->name, device->tablename) == 0) found = t;
    auto entry = fake::hdt().tables.find(device->tablename);
    if (found == nullptr && entry != fake::hdt().tables.end()) {
      found = static_cast<HDTTable*>(calloc(1, sizeof(HDTTable)));
      snprintf(found->name, sizeof found->name, "%s", device->tablename);
      found->length = static_cast<int32_t>(entry->second.size());
      // An empty table keeps a null values pointer and length 0.
      if (found->length > 0) {
        found->values = static_cast<int32_t*>(calloc(entry->second.size(), sizeof(int32_t)));
        for (size_t i = 0; i < entry->second.size(); ++i) found->values[i] = entry->second[i];
      }
      *tail = found;
      tail = &found->next;
    }
    device->table = found;
  }
  return tables;
}
// The tables are not freed here, because several devices may point to the same one; HDTClearTable
// frees each once from its own list.
int HDTClearMOTOR(HDTDevice* first) {
  while (first != nullptr) {
    HDTDevice* next = first->next;
    free(first);
    first = next;
  }
  return 0;
}
int HDTClearPSD(HDTDevice* first) {
  return HDTClearMOTOR(first);
}
int HDTClearTable(HDTTable* first) {
  // The successor is read before the node is freed. A null values pointer is fine, as free ignores
  // it.
  while (first != nullptr) {
    HDTTable* next = first->next;
    free(first->values);
    free(first);
    first = next;
  }
  return 0;
}
// File searches find nothing, since the tables come from hdt() and not from the description file.
int HDTFindEntry(FILE*, const char*, HDTEntry*) {
  return -1;
}
int HDTFindTable(FILE*, const char*, HDTTable*) {
  return -1;
}
