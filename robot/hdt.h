// The hardware description file: its line format, the loaders of motor and
// distance-sensor entries with their calibration tables, and the reader of MOTION lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct HDTTable {
  HDTTable* next;
  char name[80];
  int32_t length;
  int32_t* values;  // none when length is 0
};

struct HDTDevice {
  HDTDevice* next;
  char name[80];       // type word, one blank, number field as written
  char tablename[80];  // field 3 of the line
  HDTTable* table;     // none until HDTLoadTable, and when the table was not found
  uint32_t number;     // field 2 read as hexadecimal
};

// The line HDTFindEntry hands over; the caller owns `line` and frees it with free().
struct HDTEntry {
  size_t capacity;
  char* line;
};

// One setting of a MOTION line, written name=value.
struct HDTSetting {
  char name[32];  // 31 characters and a terminator
  double value;
};

int HDTFindEntry(FILE* stream, const char* type, HDTEntry* entry);
int HDTFindTable(FILE* stream, const char* name, HDTTable* table);
HDTTable* HDTLoadTable(const char* path, HDTDevice* first);
HDTDevice* HDTLoadMOTOR(const char* path, const char* name);
HDTDevice* HDTLoadPSD(const char* path, const char* name);
int HDTClearMOTOR(HDTDevice* first);
int HDTClearPSD(HDTDevice* first);
int HDTClearTable(HDTTable* first);

// The settings of every MOTION line in file order (a later one overrides an earlier one of
// the same name), at most `capacity`: their count, 0 for a bare MOTION line, or -1 when the
// file has no MOTION line or cannot be opened (no line means the drive as specified, so a
// missing file is left to the other readers to report). Fields are name=value with a
// decimal number, separated by blanks, tabs or a carriage return; any other field is
// reported on standard error and skipped.
int HDTLoadMOTION(const char* path, HDTSetting* settings, int capacity);
