// The console printers' corner cases; whole reports are checked byte for byte by the
// run-sequence tests.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "maze/maze_func_output.h"

namespace {

TEST(Output, GridPrintsNorthRowFirstWithSignedValues) {
  const std::vector<int> arr{0, -1, 12, 3};  // (0,0) (0,1) (1,0) (1,1)
  testing::internal::CaptureStdout();
  output_arr2D(2, 2, arr.data());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "-1\t3\t\n0\t12\t\n\n");
}

TEST(Output, WallDrawingShowsOnlyFlagsOfOne) {
  // A 1 x 1 grid with flags 2 and -1 where walls would be: they draw spaces.
  const std::vector<int> arr{2, 1, 1, -1, 0, 2, 0, 0};
  testing::internal::CaptureStdout();
  output_arrwall(1, 1, arr.data());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " _  \n|   \n\n");
}

TEST(Output, MoveListOfNoMovesIsTwoLineEnds) {
  const std::vector<int> moves{3, 3, 0};
  for (int size : {0, -1}) {
    testing::internal::CaptureStdout();
    output_arrpath(size, moves.data());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\n") << size;
  }
  testing::internal::CaptureStdout();
  output_arrpath(3, moves.data());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "3 3 0 \n\n");
}

// A line end reaches whoever reads the output at once, pipe or file, not only when the
// buffer fills or the program ends: the child here ends without flushing anything itself.
TEST(Output, EveryLineEndIsFlushed) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  std::fflush(stdout);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    const std::vector<int> moves{3, 0};
    output_arrpath(2, moves.data());
    std::printf("unflushed");
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string got;
  char buf[64];
  for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) > 0;) got.append(buf, n);
  close(pipe_fds[0]);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(got, "3 0 \n\n");
}

}  // namespace
