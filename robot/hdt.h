// The hardware description file: its line format and the loaders of motor and
// distance-sensor entries with their calibration tables.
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

int HDTFindEntry(FILE* stream, const char* type, HDTEntry* entry);
int HDTFindTable(FILE* stream, const char* name, HDTTable* table);
HDTTable* HDTLoadTable(const char* path, HDTDevice* first);
HDTDevice* HDTLoadMOTOR(const char* path, const char* name);
HDTDevice* HDTLoadPSD(const char* path, const char* name);
int HDTClearMOTOR(HDTDevice* first);
int HDTClearPSD(HDTDevice* first);
int HDTClearTable(HDTTable* first);
