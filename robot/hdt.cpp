// The hardware description file: finding entry lines, reading TABLE blocks, and loading the
// MOTOR and PSD chains with their calibration tables. The loaders keep no state: each call
// opens the file, reads it and closes it; the chains belong to the caller.
#include "robot/hdt.h"

#include <sys/types.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "robot/text_tokens.h"

namespace {

constexpr size_t kFirstLineCapacity = 128;
constexpr size_t kNameCapacity = sizeof(HDTDevice::name);  // 79 characters and a terminator

// Copies at most 79 characters: longer names are cut, never overrun.
void copyName(char (&dst)[kNameCapacity], std::string_view src) {
  size_t n = src.size() < kNameCapacity - 1 ? src.size() : kNameCapacity - 1;
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

// Reads one line into a malloc'd buffer that grows as needed; the newline is removed.
// Returns the characters read (newline included), or -1 at end of file.
ssize_t readLine(FILE* stream, char*& buf, size_t& capacity) {
  ssize_t n = getline(&buf, &capacity, stream);
  if (n > 0 && buf[n - 1] == '\n') buf[n - 1] = '\0';
  return n;
}

char* newLineBuffer(size_t& capacity) {
  capacity = kFirstLineCapacity;
  return static_cast<char*>(std::malloc(capacity));
}

// Signed decimal the way atoi reads it: leading white space, optional sign, digits up to the
// first other character, 0 without digits. Out-of-range values saturate instead of being
// undefined.
int32_t decimalValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

// Hexadecimal with an optional 0x prefix, up to the first non-hex character; saturates.
uint32_t hexValue(std::string_view text) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  uint64_t value = 0;
  for (char ch : text) {
    int digit;
    if (ch >= '0' && ch <= '9') {
      digit = ch - '0';
    } else if (ch >= 'a' && ch <= 'f') {
      digit = ch - 'a' + 10;
    } else if (ch >= 'A' && ch <= 'F') {
      digit = ch - 'A' + 10;
    } else {
      break;
    }
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > UINT32_MAX) value = UINT32_MAX;
  }
  return static_cast<uint32_t>(value);
}

bool isEndLine(std::string_view line) {
  std::string_view token;
  return TXTNextToken(line, " \r\n", token) && token == "END";
}

// A value line: the first token also ends at a tab, later ones do not (a tab after the
// second value hides the rest of that token). `capacity` is how many values the block's
// storage holds; it doubles when full, so a large table costs few reallocations.
void appendValues(std::string_view line, HDTTable* table, size_t& capacity) {
  std::string_view token;
  std::string_view seps = " ,\t\r\n";
  while (TXTNextToken(line, seps, token)) {
    seps = " ,\r\n";
    if (table->length == INT32_MAX) return;
    const auto length = static_cast<size_t>(table->length);
    if (length == capacity) {
      const size_t more = std::max<size_t>(16, capacity);
      auto* grown =
          static_cast<int32_t*>(std::realloc(table->values, sizeof(int32_t) * (capacity + more)));
      if (grown == nullptr) return;
      table->values = grown;
      capacity += more;
    }
    table->values[table->length++] = decimalValue(token);
  }
}

struct DeviceKind {
  const char* type;  // also the name prefix, without its blank
  const char* numberMessage;
  const char* tablenameMessage;
};

constexpr DeviceKind kMotorKind{"MOTOR", "Cannot get MOTOR_NUMBER value!\n",
                                "Cannot get MOTOR_TABLENAME value!\n"};
constexpr DeviceKind kPsdKind{"PSD", "Cannot get PSD_NUMBER value!\n",
                              "Cannot get PSD_TABLENAME value!\n"};

// Fills a device from its entry line; false when a field is missing (messages printed).
bool parseDevice(const DeviceKind& kind, std::string_view line, HDTDevice* dev) {
  constexpr std::string_view seps = " \n";
  std::string_view field;
  bool good = true;
  TXTNextToken(line, seps, field);  // the type word
  if (TXTNextToken(line, seps, field)) {
    dev->number = hexValue(field);
    std::string name = std::string(kind.type) + ' ' + std::string(field);
    copyName(dev->name, name);
  } else {
    std::fputs(kind.numberMessage, stderr);
    good = false;
  }
  if (TXTNextToken(line, seps, field)) {
    copyName(dev->tablename, field);
  } else {
    std::fputs(kind.tablenameMessage, stderr);
    good = false;
  }
  return good;
}

HDTDevice* loadDevices(const DeviceKind& kind, const char* path, const char* wanted) {
  FILE* stream = std::fopen(path, "r");
  if (stream == nullptr) {
    std::fprintf(stderr, "Cannot open filename \"%s\"!\n", path);
    return nullptr;
  }
  HDTDevice* first = nullptr;
  HDTDevice** tail = &first;
  HDTEntry entry{};
  while (HDTFindEntry(stream, kind.type, &entry) != -1) {
    auto* dev = static_cast<HDTDevice*>(std::calloc(1, sizeof(HDTDevice)));
    bool good = dev != nullptr && parseDevice(kind, entry.line, dev);
    std::free(entry.line);
    entry = {};
    if (!good) {
      std::free(dev);
      continue;
    }
    if (wanted == nullptr) {
      *tail = dev;
      tail = &dev->next;
    } else if (std::strcmp(dev->name, wanted) == 0) {
      first = dev;
      break;
    } else {
      std::free(dev);
    }
  }
  std::fclose(stream);
  return first;
}

constexpr size_t kSettingNameCapacity = sizeof(HDTSetting::name);

// A decimal number that fills the whole text, and is finite.
bool settingValue(std::string_view text, double& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && std::isfinite(value);
}

// Appends the settings of one MOTION line; returns the new count.
int appendSettings(std::string_view line, HDTSetting* settings, int count, int capacity) {
  constexpr std::string_view seps = " \t\r\n";
  std::string_view field;
  TXTNextToken(line, seps, field);  // the type word
  while (TXTNextToken(line, seps, field)) {
    const std::string text(field);
    const size_t eq = field.find('=');
    double value = 0.0;
    if (eq == std::string_view::npos || eq == 0 || eq >= kSettingNameCapacity) {
      std::fprintf(stderr, "MOTION: field \"%s\" is not name=value, ignored\n", text.c_str());
    } else if (!settingValue(field.substr(eq + 1), value)) {
      std::fprintf(stderr, "MOTION: setting \"%s\" has no number, ignored\n", text.c_str());
    } else if (count >= capacity) {
      std::fprintf(stderr, "MOTION: more than %d settings, \"%s\" ignored\n", capacity,
                   text.c_str());
    } else {
      HDTSetting& s = settings[count++];
      std::memcpy(s.name, field.data(), eq);
      s.name[eq] = '\0';
      s.value = value;
    }
  }
  return count;
}

}  // namespace

int HDTFindEntry(FILE* stream, const char* type, HDTEntry* entry) {
  if (stream == nullptr || type == nullptr || entry == nullptr) return -1;
  size_t capacity = 0;
  char* buf = newLineBuffer(capacity);
  size_t typeLength = std::strlen(type);
  ssize_t n;
  while ((n = readLine(stream, buf, capacity)) != -1) {
    if (std::strncmp(buf, type, typeLength) == 0) {
      entry->capacity = capacity;
      entry->line = buf;
      return static_cast<int>(n);
    }
  }
  std::free(buf);
  return -1;
}

int HDTFindTable(FILE* stream, const char* name, HDTTable* table) {
  if (stream == nullptr || name == nullptr || table == nullptr) return -1;
  size_t capacity = 0;
  char* buf = newLineBuffer(capacity);
  bool searching = true;
  int count = -1;
  size_t value_capacity = 0;
  ssize_t n;
  while ((n = readLine(stream, buf, capacity)) != -1) {
    std::string_view line(buf, std::strlen(buf));
    if (searching) {
      std::string_view rest = line, token;
      if (line.substr(0, 5) == "TABLE" && TXTNextToken(rest, " \t\n", token) &&
          TXTNextToken(rest, " \t\n", token)) {
        char header[kNameCapacity];
        copyName(header, token);
        if (std::strcmp(header, name) == 0) {
          std::memcpy(table->name, header, sizeof header);
          table->length = 0;
          table->values = nullptr;
          count = 0;
          searching = false;
        }
      }
      continue;
    }
    if (isEndLine(line)) {
      std::free(buf);
      return count;
    }
    appendValues(line, table, value_capacity);
    count = table->length;
  }
  std::free(buf);
  if (!searching) {
    // Cut off by the end of the file: the block counts as not found.
    std::free(table->values);
    table->values = nullptr;
    table->length = 0;
    table->name[0] = '\0';
  }
  return -1;
}

HDTTable* HDTLoadTable(const char* path, HDTDevice* first) {
  FILE* stream = std::fopen(path, "r");
  if (stream == nullptr) {
    std::fprintf(stderr, "Cannot open filename \"%s\"!\n", path);
    return nullptr;
  }
  HDTTable* tables = nullptr;
  HDTTable** tail = &tables;
  for (HDTDevice* dev = first; dev != nullptr; dev = dev->next) {
    HDTTable* found = nullptr;
    for (HDTTable* t = tables; t != nullptr && found == nullptr; t = t->next) {
      if (std::strcmp(t->name, dev->tablename) == 0) found = t;
    }
    if (found == nullptr) {
      // Forward only: a block standing before one already read is never reached.
      HDTTable read{};
      if (HDTFindTable(stream, dev->tablename, &read) == -1) {
        std::fprintf(stderr, "Cannot find table \"%s\" for Device \"%s\"!\n", dev->tablename,
                     dev->name);
      } else if ((found = static_cast<HDTTable*>(std::malloc(sizeof(HDTTable)))) != nullptr) {
        *found = read;
        found->next = nullptr;
        *tail = found;
        tail = &found->next;
      } else {
        std::free(read.values);
      }
    }
    dev->table = found;
  }
  std::fclose(stream);
  return tables;
}

HDTDevice* HDTLoadMOTOR(const char* path, const char* name) {
  return loadDevices(kMotorKind, path, name);
}

HDTDevice* HDTLoadPSD(const char* path, const char* name) {
  return loadDevices(kPsdKind, path, name);
}

int HDTClearMOTOR(HDTDevice* first) {
  while (first != nullptr) {
    HDTDevice* next = first->next;
    std::free(first);
    first = next;
  }
  return 0;
}

int HDTClearPSD(HDTDevice* first) {
  return HDTClearMOTOR(first);
}

int HDTClearTable(HDTTable* first) {
  while (first != nullptr) {
    HDTTable* next = first->next;
    std::free(first->values);
    std::free(first);
    first = next;
  }
  return 0;
}

int HDTLoadMOTION(const char* path, HDTSetting* settings, int capacity) {
  if (path == nullptr) return -1;
  FILE* stream = std::fopen(path, "r");
  if (stream == nullptr) return -1;
  if (settings == nullptr || capacity < 0) capacity = 0;
  int count = -1;
  HDTEntry entry{};
  while (HDTFindEntry(stream, "MOTION", &entry) != -1) {
    count = appendSettings(entry.line, settings, count < 0 ? 0 : count, capacity);
    std::free(entry.line);
    entry = {};
  }
  std::fclose(stream);
  return count;
}
