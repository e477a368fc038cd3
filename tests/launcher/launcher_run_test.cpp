// Whole launcher runs against a scripted stand-in for the control program, started through
// the same process code as the real one.
#include "sim/launcher/launcher_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "sim/launcher/robot_description.h"
#include "sim/report/program_report.h"

namespace sim {
namespace {

// Held as a std::string so that scripts and expected output can be joined with +.
const std::string kPrompt(kPromptLine);

// A file that cannot be opened reads as an empty string, which run() relies on when no summary was
// written. Binary mode keeps the bytes comparable one for one.
std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string lastLine(const std::string& text) {
  if (text.empty()) return "";
  // The search starts at the last character but one, so a closing newline does not count as the
  // start of an empty last line: "a\nb\n" has size 4, the search from index 2 finds index 1, and
  // "b\n" is returned with its newline. For a single character the subtraction wraps round to a
  // huge position, which rfind treats as the end of the text.
  const size_t from = text.rfind('\n', text.size() - 2);
  return from == std::string::npos ? text : text.substr(from + 1);
}

// What one launcher run left behind, copied out of the files so that a test can run again in the
// same folder. The summary stays null when the file is absent or empty.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
  nlohmann::json summary;
};

// Gives each test its own folder, named after the process and the test so that tests running in
// parallel do not share files. Runs within one test do share it and reuse the same file names.
class LauncherRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("launcher_test_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  std::string writeFile(const std::string& name, const std::string& bytes) const {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed out.
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }

  // Runs maze-sim with `args` and a summary; the stand-in follows `script`. Input comes
  // from `input_fd` when given, else from a file holding `input`.
  RunResult run(std::vector<std::string> args, const std::string& script,
                const std::string& input = "", int input_fd = -1,
                const std::string& program = FAKE_PROGRAM_PATH,
                const std::string& stdout_path = "") {
    // The script travels in the environment, so the launcher's command line stays as the test
    // wrote it. The 1 replaces the script of an earlier run in the same test.
    setenv("FAKE_PROGRAM_SCRIPT", script.c_str(), 1);
    args.insert(args.begin(), {"maze-sim", "--summary", path("summary.json")});
    std::vector<const char*> argv;
    // These pointers refer to the strings in args, so args must not change from here on; the
    // insertion above has to come first.
    for (const auto& a : args) argv.push_back(a.c_str());
    const Expected<CommandLine> cli = parseCommandLine(static_cast<int>(argv.size()), argv.data());

    // A descriptor passed in belongs to this function from here: it is closed below with the
    // others, so the caller must not close it again.
    const int in = input_fd >= 0 ? input_fd : ::open(writeFile("stdin", input).c_str(), O_RDONLY);
    const std::string out_path = stdout_path.empty() ? path("stdout") : stdout_path;
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const SessionIo io{in, out, err};
    RunResult r;
    if (cli) {
      r.status = runMazeSim(cli->options, program, io);
    } else {
      // A command line that failed to parse yields no options to read the summary path from, so
      // the path is given directly.
      r.status = finishUsageError(cli.message(), path("summary.json"), io);
    }
    ::close(in);
    ::close(out);
    ::close(err);
    // With a stdout_path of its own, a run writes elsewhere, and r.out then says nothing about
    // that run's output.
    r.out = readAll(path("stdout"));
    r.err = readAll(path("stderr"));
    const std::string summary = readAll(path("summary.json"));
    // Parsing empty text would throw, so a missing summary is left null.
    if (!summary.empty()) r.summary = nlohmann::json::parse(summary);
    return r;
  }

  std::filesystem::path dir_;
};

// A normal exit keeps its number; death by a signal becomes 128 plus the signal, so 15 gives 143
// and 9 gives 137.
TEST_F(LauncherRun, ExitsWithTheProgramsOwnStatus) {
  struct Case {
    const char* script;
    int status;
  };
  for (const Case& c :
       {Case{"exit:0", 0}, Case{"exit:3", 3}, Case{"signal:15", 143}, Case{"signal:9", 137}}) {
    const RunResult r = run({}, c.script);
    EXPECT_EQ(r.status, c.status) << c.script;
    EXPECT_EQ(r.summary["exit_status"], c.status) << c.script;
    EXPECT_TRUE(r.summary["aborted"].is_null()) << c.script;
    // The space after the number makes the match exact: looking for status 3 must not accept 31.
    EXPECT_NE(lastLine(r.err).find("exit_status=" + std::to_string(c.status) + " "),
              std::string::npos)
        << r.err;
  }
}

TEST_F(LauncherRun, WatchdogEndsAProgramWhoseTimeStandsStill) {
  // Simulated time reaches 1.5 s and then stays there while the process lives on, which is what
  // the one-second watchdog is meant to notice. What was printed before the hang must still
  // arrive.
  const RunResult r = run({"--watchdog-seconds", "1"}, "time:1.5;say:started;hang");
  EXPECT_EQ(r.status, 70);
  EXPECT_EQ(r.out, "started\n");
  EXPECT_EQ(r.summary["exit_status"], 70);
  ASSERT_TRUE(r.summary["aborted"].is_string());
  EXPECT_NE(r.summary["aborted"].get<std::string>().find("watchdog"), std::string::npos);
  EXPECT_DOUBLE_EQ(r.summary["sim_seconds"].get<double>(), 1.5);
  EXPECT_NE(r.err.find("maze-sim: watchdog"), std::string::npos);
  EXPECT_NE(lastLine(r.err).find("aborted=watchdog"), std::string::npos);
}

TEST_F(LauncherRun, SimulatedTimeCapEndsTheRunWithStatus75) {
  struct Case {
    const char* script;
    int status;
    const char* tag;
  };
  const Case cases[] = {
      // Past the cap and still running: the launcher stops it.
      {"time:100;tick", 75, "sim_time_cap"},
      // The machine ends the run itself and says why.
      {"time:50;abort:cap;exit:75", 75, "sim_time_cap"},
      {"abort:fault;exit:1", 70, "internal_fault"},
  };
  for (const Case& c : cases) {
    // The watchdog is set to 30 s to keep it out of the way, so that the cap or the reported abort
    // decides the status. In the last case the reported fault outranks the program's own exit 1
    // and gives 70.
    const RunResult r = run({"--max-sim-seconds", "50", "--watchdog-seconds", "30"}, c.script);
    EXPECT_EQ(r.status, c.status) << c.script;
    EXPECT_EQ(r.summary["exit_status"], c.status) << c.script;
    EXPECT_TRUE(r.summary["aborted"].is_string()) << c.script;
    EXPECT_NE(lastLine(r.err).find(std::string("aborted=") + c.tag), std::string::npos) << r.err;
  }
}

TEST_F(LauncherRun, AProgramThatCannotStartIsAnInternalFault) {
  if (std::getenv("MAZE_UNDER_EMULATION") != nullptr) {
    GTEST_SKIP() << "qemu-user runs posix_spawn's vfork as a fork, so a failed exec shows as "
                    "the child's status 127 instead of the spawn's error (tested natively)";
  }
  // The default input arguments are spelled out only to reach the program path after them.
  const RunResult r = run({}, "exit:0", "", -1, path("no-such-program"));
  EXPECT_EQ(r.status, 70);
  EXPECT_EQ(r.summary["exit_status"], 70);
  EXPECT_TRUE(r.summary["aborted"].is_string());
  EXPECT_NE(r.err.find("no-such-program"), std::string::npos);
}

TEST_F(LauncherRun, OutputAndErrorPassThroughUnchanged) {
  std::string bytes = "PID 100 20 1 20 -- F 10 DR 20\n访问数组打印：\n1\t\n\n";
  // The length is explicit because a bare literal would end at its leading NUL. The text has
  // twelve characters, so 13 also takes in the literal's terminator and puts a second NUL in the
  // stream.
  bytes += std::string("\0\x01\xff binary\r\n", 13);
  for (int i = 0; i < 5000; ++i) bytes += "line " + std::to_string(i) + "\n";
  bytes += "no newline at the end";
  const std::string file = writeFile("program-output", bytes);
  const RunResult r = run({}, "err:first;out:" + file + ";err:second");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, bytes);
  // Stops the test here if the prefix is missing, which also keeps substr(13) below within range.
  ASSERT_EQ(r.err.rfind("first\nsecond\n", 0), 0u) << r.err;
  // "first\nsecond\n" is 13 bytes long, so this shows that the launcher adds exactly one line of
  // its own to standard error.
  EXPECT_EQ(r.err.substr(13), lastLine(r.err));
  EXPECT_EQ(lastLine(r.err).rfind("maze-sim: ", 0), 0u);
}

// The second read must fail: once the target is typed, the program sees the end of its input
// instead of waiting. Typed 2 1 is 1-based, while the summary gives the 0-based cell (1, 0).
TEST_F(LauncherRun, TargetIsTypedOnceThenInputEnds) {
  const RunResult r =
      run({"--generate", "2x2", "--target", "2,1"},
          "visit:0,0;visit:1,0;visit:0,1;visit:1,1;say:" + kPrompt + ";read;read;final:1,0");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kPrompt + "\nread 2 1\nread failed\n");
  EXPECT_EQ(r.summary["target_cell"], nlohmann::json({1, 0}));
  EXPECT_EQ(r.summary["final_cell"], nlohmann::json({1, 0}));
  EXPECT_EQ(r.summary["target_reached"], true);
}

TEST_F(LauncherRun, GoalIsConvertedFromTheCellsVisitedAtThePrompt) {
  std::string visits;
  for (int x = 0; x < 3; ++x) {
    for (int y = 0; y < 3; ++y)
      visits += "visit:" + std::to_string(x) + "," + std::to_string(y) + ";";
  }
  // Facing east from the middle: true east is the program's north, and its map grew west
  // and south of the start.
  const RunResult r =
      run({"--generate", "3x3", "--start", "1,1", "--heading", "E", "--goal", "2,1"},
          visits + "say:" + kPrompt + ";read;read;final:2,1;moves:3");
  EXPECT_EQ(r.status, 0);
  // The goal is one cell ahead of the start and none to the side. With the start at map (1, 1)
  // that is map (1, 2), typed as 2 3.
  EXPECT_EQ(r.out, kPrompt + "\nread 2 3\nread failed\n");
  EXPECT_EQ(r.summary["target_cell"], nlohmann::json({2, 1}));
  EXPECT_EQ(r.summary["target_reached"], true);
  EXPECT_EQ(r.summary["cells_visited"], 9);
  EXPECT_EQ(r.summary["cells_reachable"], 9);
  EXPECT_EQ(r.summary["moves"], 3);
}

// The script visits only (0, 1), so cell (2, 2) has no coordinates in the program's map. Its input
// ends without a target, the run still exits normally, and the summary keeps the goal that was
// asked for.
TEST_F(LauncherRun, AGoalOutsideTheExploredMapGetsNoInput) {
  const RunResult r =
      run({"--generate", "3x3", "--goal", "2,2"}, "visit:0,1;say:" + kPrompt + ";read");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kPrompt + "\nread failed\n");
  EXPECT_NE(r.err.find("goal cell 2,2 lies outside the map"), std::string::npos) << r.err;
  EXPECT_EQ(r.summary["target_cell"], nlohmann::json({2, 2}));
  EXPECT_EQ(r.summary["target_reached"], false);
}

TEST_F(LauncherRun, WithoutTargetOrGoalOurInputIsTheProgramsInput) {
  // The explicit length of 20 carries the bytes after the NUL, which must pass through too.
  const std::string bytes("typed\0bytes\nand more", 20);
  const RunResult echo = run({}, "echo", bytes);
  EXPECT_EQ(echo.out, bytes);

  const RunResult r =
      run({"--generate", "2x2"}, "visit:1,1;say:" + kPrompt + ";read;final:1,1", "2 2\n");
  EXPECT_EQ(r.out, kPrompt + "\nread 2 2\n");
  // A target typed by hand is converted as well: 2 2 becomes cell (1, 1).
  EXPECT_EQ(r.summary["target_cell"], nlohmann::json({1, 1}));
  EXPECT_EQ(r.summary["target_reached"], true);
}

TEST_F(LauncherRun, WaitingForTypedInputIsNotAStall) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // Someone types well after the watchdog's second; the program waits for it meanwhile.
  std::thread typist([w = pipe_fds[1]] {
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(write(w, "1 1\n", 4), 4);
    close(w);
  });
  const RunResult r = run({"--watchdog-seconds", "1"}, "say:" + kPrompt + ";read", "", pipe_fds[0]);
  // Nothing between the thread's start and this join may return early, since destroying a joinable
  // thread ends the process. The typist closes the write end and run() closes the read end.
  typist.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kPrompt + "\nread 1 1\n");
  EXPECT_TRUE(r.summary["aborted"].is_null());
}

TEST_F(LauncherRun, TheWaitAtThePromptIsBoundedInWallTime) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // Our input stays open and nothing comes: past the bound the program's input is closed.
  const RunResult r = run({"--prompt-seconds", "1", "--watchdog-seconds", "30"},
                          "say:" + kPrompt + ";read", "", pipe_fds[0]);
  // The write end has to stay open until the run is over; closed earlier, it would give the
  // program an end of input at once and the bound would not be tested.
  close(pipe_fds[1]);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kPrompt + "\nread failed\n");
  EXPECT_NE(r.err.find("maze-sim: no target accepted in 1 s of wall time at the prompt; the "
                       "program's input is closed\n"),
            std::string::npos)
      << r.err;
  // The program ends by itself with status 0 after its failed read, yet the summary still records
  // why its input was closed.
  ASSERT_TRUE(r.summary["aborted"].is_string());
  EXPECT_EQ(r.summary["aborted"].get<std::string>().rfind("no target accepted", 0), 0u);
  EXPECT_NE(lastLine(r.err).find("aborted=input_closed"), std::string::npos);
}

TEST_F(LauncherRun, TheDefaultTimeCapGrowsWithTheMaze) {
  // Far past six hours, then still: the small maze's cap ends the run; the large maze's cap
  // lies further out, so only the watchdog does.
  const std::string script = "time:30000;hang";
  // 30000 s is 8 h 20 min of simulated time. No cap is given on the command line, so the two mazes
  // differ only in the default derived from their size.
  const RunResult small = run({"--generate", "8x8", "--watchdog-seconds", "6"}, script);
  EXPECT_EQ(small.status, 75) << small.err;
  const RunResult large = run({"--generate", "64x64", "--watchdog-seconds", "6"}, script);
  EXPECT_EQ(large.status, 70) << large.err;
  EXPECT_NE(lastLine(large.err).find("aborted=watchdog"), std::string::npos) << large.err;
}

TEST_F(LauncherRun, OutputThatCannotBeWrittenEndsAsLost) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* script;
    // Empty means the usual file in the test's folder. Writes to /dev/full fail with "No space
    // left on device" on Linux.
    std::string stdout_path;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"standard output full",
       {},
       "say:lost;exit:0",
       "/dev/full",
       74,
       "maze-sim: cannot write standard output (No space left on device)"},
      // The program's own failure is the bigger news; the loss is still said.
      {"standard output full, program failed",
       {},
       "say:lost;exit:3",
       "/dev/full",
       3,
       "maze-sim: cannot write standard output"},
      {"trace folder missing",
       {"--trace", "/nonexistent-folder/t.txt"},
       "exit:0",
       "",
       74,
       "maze-sim: cannot write the trace /nonexistent-folder/t.txt: No such file"},
      {"picture folder missing",
       {"--svg", "/nonexistent-folder/p.svg"},
       "exit:0",
       "",
       74,
       "maze-sim: cannot write the picture /nonexistent-folder/p.svg: no folder"},
  };
  for (const Case& c : cases) {
    const RunResult r = run(c.args, c.script, "", -1, FAKE_PROGRAM_PATH, c.stdout_path);
    // Status 74 replaces only a success: the case that exits with 3 keeps its 3.
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.summary["exit_status"], c.status) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
  }
}

TEST_F(LauncherRun, TheProgramFindsItsKitAndConfiguration) {
  const RunResult r =
      run({"--io", "7", "--seed", "42", "--start", "1,2", "--heading", "W", "--robot", "realistic"},
          "kit");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(std::string("USB 1 ") + kSimBoardName + "\n"), std::string::npos) << r.out;
  // The leading newline ties the word to the start of a line.
  EXPECT_NE(r.out.find("\nVOMEGA "), std::string::npos);
  EXPECT_NE(r.out.find(usbSearchLine(kSimBoardName, kSimBoardPath)), std::string::npos);
  EXPECT_NE(
      r.out.find("config io=7 seed=42 start=1,2 heading=W robot=realistic-io7 maze=6x6 trace=-\n"),
      std::string::npos)
      << r.out;
  EXPECT_EQ(r.summary["io"], 7);
  EXPECT_EQ(r.summary["seed"], 42);

  const std::string own = "# the user's own robot\nDRIVE 95 0 0 0\n";
  const RunResult mine = run({"--hdt", writeFile("my-hdt.txt", own)}, "kit");
  // The user's file must come first and byte for byte, its comment line included.
  EXPECT_EQ(mine.out.rfind(own, 0), 0u) << mine.out;
}

TEST_F(LauncherRun, APictureIsWrittenAndKeepsATraceForIt) {
  const RunResult r = run({"--svg", path("run.svg")}, "kit");
  EXPECT_EQ(r.status, 0);
  // No --trace was given, yet the program is told to keep one, because the picture is drawn from
  // it.
  EXPECT_NE(r.out.find(" trace=set\n"), std::string::npos);
  EXPECT_EQ(readAll(path("run.svg")).rfind("<svg", 0), 0u);
}

// The scripts would print if they ran, so empty output shows the program was not started. A broken
// maze file gives 65, a bad option value 64; rows in a 3 x 3 maze run from 0 to 2, which puts
// start 0,3 outside.
TEST_F(LauncherRun, BadMazeAndStartEndBeforeTheProgramWithASummary) {
  const RunResult bad_maze =
      run({"--maze", writeFile("broken.txt", "o---o\n| x\n")}, "say:should not run");
  EXPECT_EQ(bad_maze.status, 65);
  EXPECT_EQ(bad_maze.out, "");
  EXPECT_NE(bad_maze.err.find("broken.txt"), std::string::npos) << bad_maze.err;
  EXPECT_EQ(bad_maze.summary["exit_status"], 65);
  EXPECT_TRUE(bad_maze.summary["aborted"].is_string());

  const RunResult outside = run({"--generate", "3x3", "--start", "0,3"}, "say:should not run");
  EXPECT_EQ(outside.status, 64);
  EXPECT_EQ(outside.out, "");
  EXPECT_EQ(outside.summary["exit_status"], 64);

  const RunResult usage = run({"--io", "6"}, "say:should not run");
  EXPECT_EQ(usage.status, 64);
  EXPECT_EQ(usage.summary["exit_status"], 64);
  EXPECT_NE(lastLine(usage.err).find("aborted=usage"), std::string::npos);
}

// The script visits nothing, so these counts come from the maze itself: 5 x 3 is 15 and 6 x 6 is
// 36.
TEST_F(LauncherRun, CountsTheCellsReachableFromTheTrueStart) {
  EXPECT_EQ(run({"--generate", "5x3"}, "exit:0").summary["cells_reachable"], 15);
  EXPECT_EQ(run({}, "exit:0").summary["cells_reachable"], 36);  // the built-in 6 x 6
}

}  // namespace
}  // namespace sim
