// Reading the typed target: white space of any kind, words that are not integers, cells
// off the map and the end of input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "maze/maze_func_input.h"
#include "maze/maze_target_rules.h"
#include "maze_state.h"
#include "robot_double.h"

namespace {

// Feeds read_target typed text through stdio streams and checks its return value, the cell it
// leaves in target_x and target_y, and what it prints. Table rows cover valid, refused and ended
// input on a 4 by 3 map and compare the question and the error text exactly. Two custom streams
// add what plain text can't show: input that never ends while a stop signal is noted, and a read
// that is interrupted once. The target is global state, so each test resets the maze state before
// it reads.
const std::string question = "请输入目标点的X,Y坐标值 用空格隔开并回车\n";

struct InputCase {
  const char* name;
  const char* input;
  bool read;
  // Compared only when read is true; rows that end without a target hold zeros as filler.
  int x, y;
  int asked_again;  // how often the question was repeated
};

class TargetInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(TargetInput, ReadsAValidCellOrReportsTheEnd) {
  const InputCase c = GetParam();
  maze_test::reset_maze_state();
  std::string text = c.input;
  // The stream reads straight from text's own buffer, so text must stay alive and unchanged until
  // fclose.
  std::FILE* in = fmemopen(text.data(), text.size(), "r");
  if (text.empty()) in = std::fopen("/dev/null", "r");
  ASSERT_NE(in, nullptr);

  // Capturing starts after the stream check because a failed ASSERT returns at once and would
  // leave the output captured.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const bool read = read_target(in, 4, 3);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string messages = testing::internal::GetCapturedStderr();
  std::fclose(in);

  EXPECT_EQ(read, c.read);
  if (c.read) {
    EXPECT_EQ(target_x, c.x);
    EXPECT_EQ(target_y, c.y);
  }
  // Each refusal adds one copy of both texts, so a valid first line must print nothing at all: the
  // first question is not read_target's to ask.
  std::string repeated;
  std::string message_lines;
  for (int i = 0; i < c.asked_again; ++i) {
    repeated += question;
    message_lines += "target must be two integers: X in 1..4, Y in 1..3\n";
  }
  EXPECT_EQ(out, repeated);
  EXPECT_EQ(messages, message_lines);
}

// 65 characters that read as 25, off the map; their first 64 would read as 2.
const std::string long_number_word = std::string(63, '0') + "25 1\n2 3\n";

INSTANTIATE_TEST_SUITE_P(
    Inputs, TargetInput,
    ::testing::Values(InputCase{"SpaceSeparated", "3 2\n", true, 3, 2, 0},
                      InputCase{"OnTwoLines", "3\n2\n", true, 3, 2, 0},
                      InputCase{"TabsAndNoFinalNewline", "\t 4\t\t3", true, 4, 3, 0},
                      InputCase{"SignedPlus", "+1 +1\n", true, 1, 1, 0},
                      InputCase{"OutsideThenInside", "5 1\n4 4\n0 1\n1 0\n2 2\n", true, 2, 2, 4},
                      InputCase{"NegativeThenInside", "-1 1\n1 1\n", true, 1, 1, 1},
                      InputCase{"HugeNumbersAreOffTheMap",
                                "99999999999999999999 1\n-99999999999 2\n1 2\n", true, 1, 2, 2},
                      // As an int the magnitude would wrap to 1.
                      InputCase{"HugeNegativeIsOffTheMap", "-4294967295 1\n2 2\n", true, 2, 2, 1},
                      InputCase{"WordLongerThanAnyNumberIsNone", long_number_word.c_str(), true, 2,
                                3, 1},
                      InputCase{"WordDropsTheRestOfItsLine", "abc 2 2\n3 3\n", true, 3, 3, 1},
                      InputCase{"DigitsWithTrailingLetters", "2x 1\n1 1\n", true, 1, 1, 1},
                      InputCase{"SecondWordNotANumber", "1 y 2 2\n1 3\n", true, 1, 3, 1},
                      InputCase{"WordAtTheEndOfItsLine", "4 q\n2 1\n", true, 2, 1, 1},
                      // Left over, the 2 would pair with the next line's 1.
                      InputCase{"RefusedLineIsDroppedWhole", "5 1 2\n1 1\n", true, 1, 1, 1},
                      InputCase{"RefusedPairWithTrailingBlanks", "0 0 \t\n3 3\n", true, 3, 3, 1},
                      InputCase{"EmptyInput", "", false, 0, 0, 0},
                      InputCase{"OnlyWhiteSpace", " \n\t\n", false, 0, 0, 0},
                      InputCase{"OneNumberThenEnd", "3", false, 0, 0, 0},
                      InputCase{"OnlyBadWords", "what\nno\n", false, 0, 0, 2},
                      InputCase{"OutsideThenEnd", "9 9\n", false, 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The 1 1 after the long word would be a valid cell, so ending at 2 3 shows that the whole line
// went with the word.
TEST(TargetInputWord, VeryLongWordIsNotANumberAndIsDroppedWithItsLine) {
  maze_test::reset_maze_state();
  std::string text = std::string(10000, '7') + " 1 1\n2 3\n";
  std::FILE* in = fmemopen(text.data(), text.size(), "r");
  ASSERT_NE(in, nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(read_target(in, 4, 3));
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  std::fclose(in);
  EXPECT_EQ(target_x, 2);
  EXPECT_EQ(target_y, 3);
}

// Input of one endless word (/dev/zero types one): only its first characters are kept.
TEST(TargetInputWord, EndlessWordKeepsOnlyItsFirstCharacters) {
  target_words words;
  int x = 0, y = 0;
  for (int i = 0; i < 100000; ++i)
    ASSERT_EQ(target_feed(words, '7', 4, 3, x, y), target_step::more);
  EXPECT_EQ(words.word.size(), max_target_word);
  EXPECT_TRUE(words.too_long);
}

// Input that never ends: the same refused line for ever, as `yes 9` types it. After
// `stop_after` reads the robot layer notes a stop signal.
struct EndlessInput {
  int reads = 0;
  int stop_after = 0;
};

ssize_t endlessRead(void* cookie, char* buf, size_t size) {
  auto& input = *static_cast<EndlessInput*>(cookie);
  // Equality makes the signal arrive once, at an exact read, so the test doesn't depend on timing.
  if (++input.reads == input.stop_after) maze_double::world().note_stop_signal(SIGTERM);
  // With stop_after at 100, read 10001 reports end of input, so a reader that ignores the stop
  // fails the test instead of hanging it.
  if (input.reads > 100 * input.stop_after) return 0;  // a reader that never stops, caught
  size_t n = 0;
  // Copies whole pairs only; an odd size leaves its last byte unused, so every read begins at the
  // start of a line.
  for (; n + 2 <= size; n += 2) std::memcpy(buf + n, "9\n", 2);
  return static_cast<ssize_t>(n);
}

void readEndlessInputAndStop() {
  maze_test::reset_maze_state();
  EndlessInput input{0, 100};
  std::FILE* in = fopencookie(&input, "r", {endlessRead, nullptr, nullptr, nullptr});
  // This runs in the death test's child process, so discarding the flood of repeated questions
  // leaves the parent's streams alone.
  std::freopen("/dev/null", "w", stdout);
  std::freopen("/dev/null", "w", stderr);
  read_target(in, 4, 3);
}

// The child must exit by itself with 128 plus the signal number; a plain return from read_target
// counts as a failure.
TEST(TargetInputStop, AStopSignalIsTakenWhileInputKeepsComing) {
  EXPECT_EXIT(readEndlessInputAndStop(), testing::ExitedWithCode(128 + SIGTERM), "");
}

// Input whose first read fails with `error`; the reads after it give "2 2".
struct FailingOnce {
  int error;
  int reads = 0;
  const char* text = "2 2\n";
  size_t at = 0;
};

ssize_t failingOnceRead(void* cookie, char* buf, size_t size) {
  auto& input = *static_cast<FailingOnce*>(cookie);
  if (++input.reads == 1) {
    errno = input.error;
    return -1;
  }
  const size_t n = std::min(size, std::strlen(input.text + input.at));
  std::memcpy(buf, input.text + input.at, n);
  input.at += n;
  return static_cast<ssize_t>(n);
}

// A read cut short by a signal that is no stop is not the end of the input, and is made
// again. A read that fails for good (a terminal that went away gives EIO) is the end: it is
// not tried again and again, though here a retry would find a target.
TEST(TargetInputStop, AnInterruptedReadGoesOnAFailedOneEndsTheInput) {
  struct Case {
    int error;
    bool read;
    int reads;
  };
  for (const Case c : {Case{EINTR, true, 2}, Case{EIO, false, 1}}) {
    maze_test::reset_maze_state();
    FailingOnce input{c.error};
    std::FILE* in = fopencookie(&input, "r", {failingOnceRead, nullptr, nullptr, nullptr});
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(read_target(in, 4, 3), c.read) << c.error;
    std::fclose(in);
    EXPECT_EQ(input.reads, c.reads) << c.error;
    if (c.read) {
      EXPECT_EQ(target_x, 2);
      EXPECT_EQ(target_y, 2);
    }
  }
}

}  // namespace
