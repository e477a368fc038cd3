// The description file's line format and its loaders.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "robot/hdt.h"
#include "test_files.h"

namespace {

// The counter gives every call its own file, hdt1.txt, hdt2.txt and so on, so a test can load
// several texts without one overwriting another.
std::string fileWith(const std::string& text) {
  static int serial = 0;
  std::string path = test_files::scratchDir() + "/hdt" + std::to_string(++serial) + ".txt";
  test_files::write(path, text);
  return path;
}

// A device left without a table compares as an empty list instead of crashing the test. An empty
// block gives the same result, since its null pointer plus length 0 is an empty range.
std::vector<int32_t> valuesOf(const HDTTable* table) {
  if (table == nullptr) return {};
  return std::vector<int32_t>(table->values, table->values + table->length);
}

// The pointers are borrowed from the chain, so they dangle once the chain is cleared. Tests take
// the size first and index afterwards.
std::vector<HDTDevice*> devicesOf(HDTDevice* first) {
  std::vector<HDTDevice*> devices;
  for (HDTDevice* d = first; d != nullptr; d = d->next) devices.push_back(d);
  return devices;
}

// A whole MOTOR load as the motor module does it, with what it printed.
struct Loaded {
  HDTDevice* devices = nullptr;
  HDTTable* tables = nullptr;
  std::string err;
  // Tables are released through their own chain and not through the devices, because two devices
  // may point at the same table. Copying a filled Loaded would release both chains twice, which is
  // why loadMotors fills one by reference.
  ~Loaded() {
    HDTClearMOTOR(devices);
    HDTClearTable(tables);
  }
};

// The devices must be loaded first: HDTLoadTable walks their chain to learn which names to look
// for and sets each found table in its device. Both calls run under one capture, so err holds the
// messages of the two in order.
void loadMotors(const std::string& text, Loaded& loaded) {
  std::string path = fileWith(text);
  testing::internal::CaptureStderr();
  loaded.devices = HDTLoadMOTOR(path.c_str(), nullptr);
  loaded.tables = HDTLoadTable(path.c_str(), loaded.devices);
  loaded.err = testing::internal::GetCapturedStderr();
}

// One table read by HDTFindTable from a file holding only its block.
struct ReadTable {
  int result;
  HDTTable table{};
  // The values come from the C heap and belong to the caller of HDTFindTable. After a missing
  // table or an empty block the pointer is null, which free accepts.
  ~ReadTable() { std::free(table.values); }
};

// Results go out through a reference because ASSERT_NE can only be used in a function returning
// void.
void readTable(const std::string& text, const char* name, ReadTable& read) {
  std::string path = fileWith(text);
  FILE* stream = std::fopen(path.c_str(), "r");
  ASSERT_NE(stream, nullptr);
  read.result = HDTFindTable(stream, name, &read.table);
  std::fclose(stream);
}

// The PSD line between the motors is passed over, and the words after the table name are ignored.
TEST(HdtLoad, MotorsLinkToTheirTablesInFileOrder) {
  Loaded l;
  loadMotors(
      "# robot\n"
      "MOTOR 1 MT1 left wheel\n"
      "PSD 1 PT\n"
      "MOTOR 2 MT2\n"
      "TABLE MT1\n10 20\nEND\n"
      "TABLE MT2\n30\nEND\n",
      l);
  auto devices = devicesOf(l.devices);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_STREQ(devices[0]->name, "MOTOR 1");
  EXPECT_STREQ(devices[0]->tablename, "MT1");
  EXPECT_EQ(devices[0]->number, 1u);
  EXPECT_STREQ(devices[1]->name, "MOTOR 2");
  ASSERT_NE(l.tables, nullptr);
  EXPECT_STREQ(l.tables->name, "MT1");
  ASSERT_NE(l.tables->next, nullptr);
  EXPECT_STREQ(l.tables->next->name, "MT2");
  EXPECT_EQ(l.tables->next->next, nullptr);
  // Comparing addresses shows that a device points into the table chain itself and holds no copy
  // of its own.
  EXPECT_EQ(devices[0]->table, l.tables);
  EXPECT_EQ(devices[1]->table, l.tables->next);
  EXPECT_EQ(valuesOf(devices[0]->table), (std::vector<int32_t>{10, 20}));
  EXPECT_EQ(valuesOf(devices[1]->table), (std::vector<int32_t>{30}));
  EXPECT_EQ(l.err, "");
}

// The search for one device's table goes on from where the previous one ended. MT1 is found in the
// second block, so looking for MT2 from there misses the first block and runs to the end of the
// file.
TEST(HdtLoad, TableBeforeAnEarlierDevicesTableIsNotFound) {
  Loaded l;
  loadMotors(
      "MOTOR 1 MT1\nMOTOR 2 MT2\nMOTOR 3 MT3\n"
      "TABLE MT2\n2\nEND\nTABLE MT1\n1\nEND\nTABLE MT3\n3\nEND\n",
      l);
  auto devices = devicesOf(l.devices);
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(valuesOf(devices[0]->table), (std::vector<int32_t>{1}));
  EXPECT_EQ(devices[1]->table, nullptr);
  // The failed search left the stream at the end: MT3 is lost too.
  EXPECT_EQ(devices[2]->table, nullptr);
  EXPECT_EQ(l.err,
            "Cannot find table \"MT2\" for Device \"MOTOR 2\"!\n"
            "Cannot find table \"MT3\" for Device \"MOTOR 3\"!\n");
}

// The second motor is given the table already loaded under that name, so the file is not searched
// again and the later block with 6 never enters the chain.
TEST(HdtLoad, SharedTableIsReadOnce) {
  Loaded l;
  loadMotors("MOTOR 1 T\nMOTOR 2 T\nTABLE T\n5\nEND\nTABLE T\n6\nEND\n", l);
  auto devices = devicesOf(l.devices);
  ASSERT_EQ(devices.size(), 2u);
  ASSERT_NE(l.tables, nullptr);
  EXPECT_EQ(l.tables->next, nullptr);
  EXPECT_EQ(devices[0]->table, l.tables);
  EXPECT_EQ(devices[1]->table, l.tables);
  EXPECT_EQ(valuesOf(l.tables), (std::vector<int32_t>{5}));  // the first block of the name
}

// The block has values but no END before the file ends. It is dropped whole, not linked with three
// values, and the message is the same as for a table that does not exist.
TEST(HdtLoad, TruncatedBlockCountsAsNotFound) {
  Loaded l;
  loadMotors("MOTOR 1 T\nTABLE T\n1 2 3\n", l);
  ASSERT_EQ(devicesOf(l.devices).size(), 1u);
  EXPECT_EQ(l.devices->table, nullptr);
  EXPECT_EQ(l.tables, nullptr);
  EXPECT_EQ(l.err, "Cannot find table \"T\" for Device \"MOTOR 1\"!\n");
}

// Only the newline is cut from a line, so both the device's field and the table header keep the
// carriage return and compare equal. A name with it would not match one without. The END line
// closes the block despite its carriage return, so 7 is not read.
TEST(HdtLoad, CarriageReturnsStayInFieldsAndStillMatch) {
  Loaded l;
  loadMotors("MOTOR 1 MT1\r\nTABLE MT1\r\n4,5\r\nEND\r\n7\r\n", l);
  ASSERT_NE(l.devices, nullptr);
  EXPECT_STREQ(l.devices->tablename, "MT1\r");
  ASSERT_NE(l.tables, nullptr);
  EXPECT_STREQ(l.tables->name, "MT1\r");
  EXPECT_EQ(valuesOf(l.tables), (std::vector<int32_t>{4, 5}));
}

// With no newline to cut, the last character belongs to the name. Cutting one regardless would
// leave "MT".
TEST(HdtLoad, LastLineWithoutNewlineKeepsAllItsCharacters) {
  Loaded l;
  loadMotors("TABLE MTX\n1\nEND\nMOTOR 1 MTX", l);
  ASSERT_NE(l.devices, nullptr);
  EXPECT_STREQ(l.devices->tablename, "MTX");
}

// Device lines are split at blanks alone, so the line with tabs is a single token and lacks both
// number and table name. The second line lacks just its table, and the bare word lacks both again.
TEST(HdtLoad, BadEntriesAreReportedAndSkipped) {
  Loaded l;
  loadMotors("MOTOR\t1\tMT\nMOTOR 2\nMOTORS 3 MT\nMOTOR\nTABLE MT\nEND\n", l);
  auto devices = devicesOf(l.devices);
  ASSERT_EQ(devices.size(), 1u);
  // A longer type word counts as the type word: its first token is skipped.
  EXPECT_STREQ(devices[0]->name, "MOTOR 3");
  // The first two messages come from the line with tabs, the third from "MOTOR 2" and the last two
  // from the bare "MOTOR". "MOTORS 3 MT" is accepted without a message.
  EXPECT_EQ(l.err,
            "Cannot get MOTOR_NUMBER value!\nCannot get MOTOR_TABLENAME value!\n"
            "Cannot get MOTOR_TABLENAME value!\n"
            "Cannot get MOTOR_NUMBER value!\nCannot get MOTOR_TABLENAME value!\n");
}

struct NumberCase {
  const char* field;
  uint32_t number;
};

class HdtDeviceNumber : public testing::TestWithParam<NumberCase> {};

// The number is read in base 16, so "10" gives 16, while the name keeps the field's own spelling.
// Looking a device up by name therefore needs the same spelling as in the file.
TEST_P(HdtDeviceNumber, IsHexadecimalAndNamedAsWritten) {
  Loaded l;
  loadMotors(std::string("MOTOR ") + GetParam().field + " T\nTABLE T\nEND\n", l);
  ASSERT_NE(l.devices, nullptr);
  EXPECT_EQ(l.devices->number, GetParam().number);
  EXPECT_EQ(std::string(l.devices->name), std::string("MOTOR ") + GetParam().field);
}

// Reading stops at the first character that is no hexadecimal digit: "7g" gives 7, and "zz", with
// no digit at all, gives 0 without the entry being refused.
INSTANTIATE_TEST_SUITE_P(Fields, HdtDeviceNumber,
                         testing::Values(NumberCase{"a", 10}, NumberCase{"10", 16},
                                         NumberCase{"01", 1}, NumberCase{"0x1F", 31},
                                         NumberCase{"7g", 7}, NumberCase{"zz", 0},
                                         NumberCase{"f", 15}, NumberCase{"0xfF", 255},
                                         NumberCase{"FFFFFFFFFF", 0xFFFFFFFFu},
                                         // Past 32 bits it stays at the most, not wrapped.
                                         NumberCase{"100000000", 0xFFFFFFFFu}));

// The limit covers the whole device name, type word included: "MOTOR " takes 6 of the 79
// characters and leaves 73 for the number field. The device's table name and the header's are cut
// alike, so they still match.
TEST(HdtLoad, LongNamesAreCutTo79Characters) {
  std::string longName(200, 'n');
  Loaded l;
  loadMotors("MOTOR " + longName + " " + longName + "\nTABLE " + longName + "\n1\nEND\n", l);
  ASSERT_NE(l.devices, nullptr);
  EXPECT_EQ(std::string(l.devices->name), "MOTOR " + std::string(73, 'n'));
  EXPECT_EQ(std::string(l.devices->tablename), std::string(79, 'n'));
  ASSERT_NE(l.devices->table, nullptr);
  EXPECT_EQ(std::string(l.tables->name), std::string(79, 'n'));
}

// Eighty is the shortest length that gets cut, the place where an off-by-one would lose the
// terminator or the match.
TEST(HdtLoad, NamesOfExactlyEightyCharactersAreCutToo) {
  const std::string name(80, 'n');
  Loaded l;
  loadMotors("MOTOR 1 " + name + "\nTABLE " + name + "\n1\nEND\n", l);
  ASSERT_NE(l.devices, nullptr);
  EXPECT_EQ(std::string(l.devices->tablename), std::string(79, 'n'));
  ASSERT_NE(l.devices->table, nullptr);
  EXPECT_EQ(std::string(l.tables->name), std::string(79, 'n'));
}

// The value line runs to 23890 characters, far past the reader's first buffer, so it must grow
// without splitting a number. The comma at its end adds no value, which keeps the count at exactly
// 5000.
TEST(HdtLoad, LinesOfAnyLength) {
  std::string values;
  for (int i = 0; i < 5000; ++i) values += std::to_string(i) + ",";
  Loaded l;
  loadMotors("MOTOR 1 T\nTABLE T\n" + values + "\nEND\n", l);
  ASSERT_NE(l.tables, nullptr);
  ASSERT_EQ(l.tables->length, 5000);
  EXPECT_EQ(l.tables->values[4999], 4999);
}

// The wanted name is compared with the built name, type word and number together. The result is a
// chain of one that the caller still has to clear, and a name that is not there gives null.
TEST(HdtLoad, WantedNameGivesTheFirstSuchDeviceAlone) {
  std::string path = fileWith("MOTOR 1 A\nMOTOR 2 B\nMOTOR 2 C\nMOTOR 3 D\n");
  HDTDevice* found = HDTLoadMOTOR(path.c_str(), "MOTOR 2");
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->tablename, "B");
  EXPECT_EQ(found->next, nullptr);
  HDTClearMOTOR(found);
  EXPECT_EQ(HDTLoadMOTOR(path.c_str(), "MOTOR 9"), nullptr);
}

// The MOTOR line is passed over in silence, while the bare PSD is reported with the sensor's own
// field names. "0x2" is kept in the name although the number is 2.
TEST(HdtLoad, PsdEntriesUseTheirOwnWordAndMessages) {
  std::string path = fileWith("PSD 1 front\nMOTOR 1 M\nPSD\nPSD 0x2 left\n");
  testing::internal::CaptureStderr();
  HDTDevice* first = HDTLoadPSD(path.c_str(), nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  auto devices = devicesOf(first);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_STREQ(devices[0]->name, "PSD 1");
  EXPECT_STREQ(devices[1]->name, "PSD 0x2");
  EXPECT_EQ(devices[1]->number, 2u);
  EXPECT_EQ(err, "Cannot get PSD_NUMBER value!\nCannot get PSD_TABLENAME value!\n");
  EXPECT_EQ(HDTClearPSD(first), 0);
}

// HDTLoadTable gives up before it touches the devices, so a table pointer set earlier survives the
// failure. That is checked with a local table that must never be freed.
TEST(HdtLoad, MissingFileIsReportedByEveryLoader) {
  std::string path = test_files::scratchDir() + "/no such file.txt";
  HDTTable keep{};
  HDTDevice dev{};
  std::snprintf(dev.tablename, sizeof dev.tablename, "T");
  dev.table = &keep;
  testing::internal::CaptureStderr();
  EXPECT_EQ(HDTLoadMOTOR(path.c_str(), nullptr), nullptr);
  EXPECT_EQ(HDTLoadPSD(path.c_str(), nullptr), nullptr);
  EXPECT_EQ(HDTLoadTable(path.c_str(), &dev), nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  std::string once = "Cannot open filename \"" + path + "\"!\n";
  EXPECT_EQ(err, once + once + once);
  EXPECT_EQ(dev.table, &keep);
}

// Loaded's destructor relies on this whenever a load found no devices or no tables.
TEST(HdtLoad, ReleasingEmptyChainsIsAllowed) {
  EXPECT_EQ(HDTClearMOTOR(nullptr), 0);
  EXPECT_EQ(HDTClearPSD(nullptr), 0);
  EXPECT_EQ(HDTClearTable(nullptr), 0);
}

// The type word must start in the first column, so the indented line and the commented one are
// both passed over. The second result is 9, not 10, because the last line has no newline to count,
// and in neither case is the newline kept in the text.
TEST(HdtFindEntry, ReturnsSuccessiveLinesOfTheKind) {
  std::string path = fileWith("PSD 1 A\n MOTOR 0 X\nMOTOR 1 A\n#MOTOR 9\nMOTOR 2 B");
  FILE* stream = std::fopen(path.c_str(), "r");
  ASSERT_NE(stream, nullptr);
  HDTEntry entry{};
  EXPECT_EQ(HDTFindEntry(stream, "MOTOR", &entry), 10);  // newline counted
  EXPECT_STREQ(entry.line, "MOTOR 1 A");
  EXPECT_GE(entry.capacity, 128u);
  // Each line found is a buffer the caller must free. The next call gets the same entry with its
  // old pointer still in it, so it has to start a new buffer and not reuse that one.
  std::free(entry.line);
  EXPECT_EQ(HDTFindEntry(stream, "MOTOR", &entry), 9);
  EXPECT_STREQ(entry.line, "MOTOR 2 B");
  std::free(entry.line);
  // Clearing the entry first makes the null check below meaningful, since the pointer left in it
  // has already been freed.
  entry = {};
  EXPECT_EQ(HDTFindEntry(stream, "MOTOR", &entry), -1);
  EXPECT_EQ(entry.line, nullptr);
  std::fclose(stream);
}

struct ValueCase {
  const char* lines;  // the block's value lines
  std::vector<int32_t> values;
};

class HdtValueLine : public testing::TestWithParam<ValueCase> {};

// The return value is the number of values, so it has to agree with the stored length for every
// line format.
TEST_P(HdtValueLine, Tokenizes) {
  ReadTable r;
  readTable(std::string("TABLE T\n") + GetParam().lines + "END\n", "T", r);
  EXPECT_EQ(r.result, static_cast<int>(GetParam().values.size()));
  EXPECT_EQ(valuesOf(&r.table), GetParam().values);
}

// The first token ends at a blank or a tab, later ones at a blank or a comma. In "10 20\t30" the
// second token is "20\t30", which reads as 20 and loses the 30. A token without digits counts as
// 0, so "7 # comment" gives three values, and numbers beyond 32 bits stay at the nearest limit.
INSTANTIATE_TEST_SUITE_P(
    Lines, HdtValueLine,
    testing::Values(ValueCase{"1, 2,3\n4 5\n", {1, 2, 3, 4, 5}},
                    ValueCase{"10 20\t30\n", {10, 20}},  // a later tab does not separate
                    ValueCase{"5\t6 7\n", {5, 6, 7}},    // the first tab does
                    ValueCase{"\t8\n", {8}}, ValueCase{"7 # comment\n", {7, 0, 0}},
                    ValueCase{"-3,+4 -\n", {-3, 4, 0}}, ValueCase{"\n\n", {}},
                    ValueCase{"MOTOR 9 X\n", {0, 9, 0}}, ValueCase{"1\r\n", {1}},
                    ValueCase{"12abc\n", {12}},
                    ValueCase{"99999999999 -99999999999\n", {INT32_MAX, INT32_MIN}}));

struct EndCase {
  const char* line;
  bool closes;
};

class HdtEndLine : public testing::TestWithParam<EndCase> {};

// The tested line stands between 1 and 2. If it closes the block, 2 is never reached; otherwise
// reading goes on to the real END.
TEST_P(HdtEndLine, ClosesTheBlockOnlyAsAWholeFirstToken) {
  ReadTable r;
  readTable(std::string("TABLE T\n1\n") + GetParam().line + "\n2\nEND\n", "T", r);
  if (GetParam().closes) {
    EXPECT_EQ(valuesOf(&r.table), (std::vector<int32_t>{1}));
  } else {
    // A line that does not close the block is read as values itself: "ENDS" becomes 0 and the
    // table holds 1, 0, 2. Hence more than two values, with 2 the last.
    EXPECT_GT(r.table.length, 2);
    EXPECT_EQ(r.table.values[r.table.length - 1], 2);
  }
}

// Blanks before the word and further words after it do no harm, but a comma does not end the first
// token, so "END," is another word. Case counts too.
INSTANTIATE_TEST_SUITE_P(Lines, HdtEndLine,
                         testing::Values(EndCase{"END", true}, EndCase{"END of table", true},
                                         EndCase{"END\r", true}, EndCase{"  END", true},
                                         EndCase{"ENDS", false}, EndCase{"END,", false},
                                         EndCase{"end", false}));

// An empty block is a success with 0 values, unlike the -1 for a missing one. Callers must go by
// the length, as the pointer is null here.
TEST(HdtFindTable, EmptyBlockHasNoValues) {
  ReadTable r;
  readTable("TABLE E\nEND\n", "E", r);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.table.length, 0);
  EXPECT_EQ(r.table.values, nullptr);
  EXPECT_STREQ(r.table.name, "E");
}

// A header without a name is passed over, and so is the block of another table. Unlike in a device
// line, a tab does separate the name here, and words after it are ignored.
TEST(HdtFindTable, HeaderNameIsTheSecondTokenOfBlanksAndTabs) {
  ReadTable r;
  readTable("TABLE\nTABLE other\n9\nEND\nTABLE\tT extra\n3\nEND\n", "T", r);
  EXPECT_EQ(valuesOf(&r.table), (std::vector<int32_t>{3}));
}

// The block of another name is read past up to the end of the file, and nothing is left for the
// caller to free.
TEST(HdtFindTable, MissingHeaderGivesMinusOne) {
  ReadTable r;
  readTable("TABLE A\n1\nEND\n", "B", r);
  EXPECT_EQ(r.result, -1);
  EXPECT_EQ(r.table.values, nullptr);
}

// The repository's sample files, comments and all, load as the motor and sensor modules
// load them: two motors with the 101-value speed table, four sensors with the 64-step
// table, not a word on standard error (a comment inside a block would add values).
class SampleFile : public testing::TestWithParam<const char*> {};

// Motors and sensors are loaded as two separate pairs of chains, each pair reading the file
// afresh, so the order of the two kinds in the file does not matter.
TEST_P(SampleFile, LoadsEveryDeviceWithItsWholeTable) {
  const std::string path = std::string(MAZE_SOURCE_DIR) + "/descriptions/" + GetParam();
  testing::internal::CaptureStderr();
  HDTDevice* motors = HDTLoadMOTOR(path.c_str(), nullptr);
  HDTTable* motor_tables = HDTLoadTable(path.c_str(), motors);
  HDTDevice* sensors = HDTLoadPSD(path.c_str(), nullptr);
  HDTTable* sensor_tables = HDTLoadTable(path.c_str(), sensors);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // The speed table maps 0 to 100 onto themselves, and the sensor table climbs in steps of 64 from
  // 0 to 63 * 64 = 4032.
  std::vector<int32_t> identity(101), steps(64);
  for (int i = 0; i < 101; ++i) identity[i] = i;
  for (int i = 0; i < 64; ++i) steps[i] = i * 64;
  const std::vector<HDTDevice*> m = devicesOf(motors);
  ASSERT_EQ(m.size(), 2u);
  for (const HDTDevice* d : m) EXPECT_EQ(valuesOf(d->table), identity) << d->name;
  EXPECT_STREQ(m[1]->name, "MOTOR 2");
  const std::vector<HDTDevice*> p = devicesOf(sensors);
  ASSERT_EQ(p.size(), 4u);
  for (const HDTDevice* d : p) EXPECT_EQ(valuesOf(d->table), steps) << d->name;
  EXPECT_STREQ(p[3]->name, "PSD 4");
  HDTClearMOTOR(motors);
  HDTClearTable(motor_tables);
  HDTClearPSD(sensors);
  HDTClearTable(sensor_tables);
}

INSTANTIATE_TEST_SUITE_P(, SampleFile,
                         testing::Values("direct-wired.txt", "direct-wired-200hz.txt",
                                         "io-board.txt"),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter's name, so "io-board.txt" is shown as "io_board_txt".
                           std::string name = info.param;
                           for (char& c : name) {
                             // The cast is needed because isalnum is undefined for a negative
                             // char.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// ---- MOTION lines -------------------------------------------------------------------------

struct Motion {
  // The count is kept apart from the settings because -1 and 0 both leave the list empty but mean
  // different things.
  int count = 0;
  std::vector<std::pair<std::string, double>> settings;
  std::string err;
};

// The capacity must not be negative here, as the cast would turn it into a huge size. A count of
// -1 skips the copying loop.
Motion loadMotion(const std::string& text, int capacity = 8) {
  std::string path = fileWith(text);
  std::vector<HDTSetting> read(static_cast<size_t>(capacity));
  Motion m;
  testing::internal::CaptureStderr();
  m.count = HDTLoadMOTION(path.c_str(), read.data(), capacity);
  m.err = testing::internal::GetCapturedStderr();
  for (int i = 0; i < m.count; ++i) m.settings.emplace_back(read[i].name, read[i].value);
  return m;
}

using Settings = std::vector<std::pair<std::string, double>>;

// A longer word, a comment and an indented MOTION all fail to count as a MOTION line. The -1 lets
// a caller tell this from a line without settings, which gives 0.
TEST(HdtMotion, NoLineMeansMinusOneAndSilence) {
  const Motion m = loadMotion("MOTOR 1 MT\nMOTORS 2 MT\n# MOTION pitch=1\n MOTION pitch=1\n");
  EXPECT_EQ(m.count, -1);
  EXPECT_EQ(m.err, "");
}

// The device loaders report a file they cannot open, so a message here as well would repeat
// theirs.
TEST(HdtMotion, MissingFileIsMinusOneAndLeftToTheOtherReaders) {
  HDTSetting read[2];
  testing::internal::CaptureStderr();
  EXPECT_EQ(HDTLoadMOTION("/nonexistent/hdt.txt", read, 2), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(HdtMotion, BareLineHasNoSettings) {
  const Motion m = loadMotion("MOTION\n");
  EXPECT_EQ(m.count, 0);
  EXPECT_EQ(m.err, "");
}

// Settings from several lines are gathered into one list, and a repeated name is kept twice: pitch
// appears as 347 and again as 350. Which one counts is left to the caller. A tab, a carriage
// return and a missing last newline are all tolerated.
TEST(HdtMotion, SettingsOfEveryLineInFileOrder) {
  const Motion m = loadMotion(
      "MOTION pitch=347 front_centre=72.5\nVOMEGA 1 2 3 4\nMOTION\tsteer=-0.25\r\n"
      "MOTION pitch=+350");
  EXPECT_EQ(m.settings,
            (Settings{{"pitch", 347}, {"front_centre", 72.5}, {"steer", -0.25}, {"pitch", 350}}));
  EXPECT_EQ(m.err, "");
}

struct BadField {
  const char* field;
  const char* message;
};

class HdtMotionField : public testing::TestWithParam<BadField> {};

// The good settings on both sides show that a bad field costs only itself and the rest of the line
// is still read.
TEST_P(HdtMotionField, IsReportedAndSkipped) {
  const BadField c = GetParam();
  const Motion m = loadMotion(std::string("MOTION a=1 ") + c.field + " b=2\n");
  EXPECT_EQ(m.settings, (Settings{{"a", 1}, {"b", 2}}));
  EXPECT_EQ(m.err, c.message);
}

// There are two kinds of refusal. A missing "=", an empty name or one of 32 characters is not
// name=value; a value that is absent, has trailing text, or is not finite, like nan or 1e999, has
// no number.
INSTANTIATE_TEST_SUITE_P(
    Fields, HdtMotionField,
    testing::Values(
        BadField{"pitch", "MOTION: field \"pitch\" is not name=value, ignored\n"},
        BadField{"=3", "MOTION: field \"=3\" is not name=value, ignored\n"},
        BadField{"pitch=", "MOTION: setting \"pitch=\" has no number, ignored\n"},
        BadField{"pitch=3mm", "MOTION: setting \"pitch=3mm\" has no number, ignored\n"},
        BadField{"pitch=nan", "MOTION: setting \"pitch=nan\" has no number, ignored\n"},
        BadField{"pitch=1e999", "MOTION: setting \"pitch=1e999\" has no number, ignored\n"},
        BadField{"a_name_of_thirty_two_characters_=1",
                 "MOTION: field \"a_name_of_thirty_two_characters_=1\" is not name=value, "
                 "ignored\n"}));

// This name has 31 characters, the most that are accepted; one more is refused in the cases above.
TEST(HdtMotion, LongestNameFits) {
  const Motion m = loadMotion("MOTION a_name_of_thirty_one_characters=4\n");
  EXPECT_EQ(m.settings, (Settings{{"a_name_of_thirty_one_characters", 4}}));
}

TEST(HdtMotion, SettingsBeyondTheCapacityAreReportedNotWritten) {
  std::string path = fileWith("MOTION a=1 b=2 c=3\n");
  HDTSetting read[3] = {};
  // The third element lies beyond the stated capacity of 2, and its 99 would change if the loader
  // wrote past the limit.
  read[2].value = 99;
  testing::internal::CaptureStderr();
  // The result counts the settings stored, not those found, so it can be used directly as the
  // bound for reading the array.
  EXPECT_EQ(HDTLoadMOTION(path.c_str(), read, 2), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "MOTION: more than 2 settings, \"c=3\" ignored\n");
  EXPECT_EQ(read[2].value, 99);
}

// No room at all, or none to write to: every setting is reported, nothing written.
TEST(HdtMotion, NoRoomTakesNoSetting) {
  std::string path = fileWith("MOTION a=1\n");
  HDTSetting read[1] = {};
  read[0].value = 99;
  for (HDTSetting* settings : {static_cast<HDTSetting*>(nullptr), read}) {
    testing::internal::CaptureStderr();
    // The null array is passed with a capacity of 4 and the real one with -1. Both are treated as
    // room for 0, and the result is 0, not -1, because a MOTION line is there.
    EXPECT_EQ(HDTLoadMOTION(path.c_str(), settings, settings == nullptr ? 4 : -1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "MOTION: more than 0 settings, \"a=1\" ignored\n");
  }
  EXPECT_EQ(read[0].value, 99);
}

}  // namespace
