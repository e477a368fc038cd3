// maze-sim runs on both robots: a stop signal raised while the robot drives ends the program
// with 128 + N and both motors at 0; so does every other ending. The same run cut by the
// simulated-time cap at that moment shows the motors were running, so the stop is the
// program's doing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace {

// 12.5 s into the built-in maze run both robots are driving.
constexpr const char* kMidDrive = "12.5";

struct SimRun {
  int status = -1;
  nlohmann::json summary;
};

SimRun runMazeSim(const std::string& name, const std::string& args, const std::string& input = "") {
  const std::string dir = testing::TempDir();
  const std::string tag = "safestop_" + name + "." + std::to_string(getpid());
  const std::string summary = dir + tag + ".json";
  std::remove(summary.c_str());
  std::string command = std::string(MAZE_SIM_PATH) + " " + args + " --summary " + summary;
  command += input.empty() ? " < /dev/null" : " < " + input;
  command += " > /dev/null 2> " + dir + tag + ".err";
  SimRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(summary);
  if (in) run.summary = nlohmann::json::parse(in, nullptr, false);
  return run;
}

std::pair<int, int> motorsAtEnd(const SimRun& run) {
  const auto& m = run.summary.at("motors_at_end");
  return {m.at(0).get<int>(), m.at(1).get<int>()};
}

struct SignalCase {
  const char* name;
  int io;
  int signal;
};

class SignalMidDrive : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalMidDrive, EndsWith128PlusNAndBothMotorsStopped) {
  const SignalCase& c = GetParam();
  const std::string base = "--io " + std::to_string(c.io) + " --goal 3,3";
  const std::string signal_name = c.signal == SIGINT ? "INT" : c.signal == SIGTERM ? "TERM" : "HUP";

  const SimRun cut =
      runMazeSim(std::string(c.name) + "_cap", base + " --max-sim-seconds " + kMidDrive);
  ASSERT_FALSE(cut.summary.is_discarded());
  EXPECT_NE(motorsAtEnd(cut), std::make_pair(0, 0)) << "the signal time is not mid-drive";

  const SimRun run = runMazeSim(c.name, base + " --signal " + signal_name + "@" + kMidDrive);
  ASSERT_FALSE(run.summary.is_discarded());
  EXPECT_EQ(run.status, 128 + c.signal);
  EXPECT_EQ(run.summary.at("exit_status").get<int>(), 128 + c.signal);
  EXPECT_EQ(motorsAtEnd(run), std::make_pair(0, 0));
  EXPECT_EQ(run.summary.at("collisions").get<int>(), 0);
  // Stopped promptly: well before the next cell move could have finished.
  EXPECT_LT(run.summary.at("sim_seconds").get<double>(), 13.0);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalMidDrive,
    testing::Values(SignalCase{"DirectInt", 8, SIGINT}, SignalCase{"DirectTerm", 8, SIGTERM},
                    SignalCase{"DirectHup", 8, SIGHUP}, SignalCase{"BoardInt", 7, SIGINT},
                    SignalCase{"BoardTerm", 7, SIGTERM}, SignalCase{"BoardHup", 7, SIGHUP}),
    [](const auto& info) { return std::string(info.param.name); });

struct EndingCase {
  const char* name;
  std::string args;
  int status;
};

class ProgramEnding : public testing::TestWithParam<EndingCase> {};

TEST_P(ProgramEnding, LeavesBothMotorsStopped) {
  const EndingCase& c = GetParam();
  const SimRun run = runMazeSim(c.name, c.args);
  ASSERT_FALSE(run.summary.is_discarded());
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(motorsAtEnd(run), std::make_pair(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Endings, ProgramEnding,
                         testing::Values(EndingCase{"NormalEnd", "--goal 3,3", 0},
                                         // No target arrives: the program gives up after exploring.
                                         EndingCase{"NoTargetOnTheBoard", "--io 7", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SignalOption, RefusesOtherSignalsAndBadTimes) {
  for (const char* bad : {"KILL@1", "INT", "INT@", "INT@-1", "INT@x", "@3"}) {
    const SimRun run = runMazeSim("bad", std::string("--signal ") + bad);
    EXPECT_EQ(run.status, 64) << bad;
  }
}

}  // namespace
