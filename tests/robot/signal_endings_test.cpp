// The endings the signal handlers take in hand themselves: a fault or an abort halts the
// motor outputs and ends by its signal; SIGQUIT and SIGPIPE are stop signals like Ctrl-C;
// Ctrl-Z holds the outputs low while the process is stopped and the run goes on after it.
// The halt is the motor layer's, recorded in place of the simulator back-end's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "fakes/pwm_halt_recorder.h"
#include "rig/kit_dir.h"
#include "rig/sim_robot.h"
#include "robot/8-vomega.h"
#include "robot/psd_sensors.h"
#include "robot/servos_and_motors.h"
#include "robot/timer.h"

namespace {

using namespace std::chrono_literals;

void useBackEnd(int io_version) {
  rig::SimRobot::install(io_version);
  rig::writeHdt("VOMEGA 100 20 1 20 10 20 0\n");
}

void driveBoth() {
  MOTORDriveRaw(1, 60);
  MOTORDriveRaw(2, -40);
}

void noCoreFiles() {
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

// A write into a page that allows none: a fault of the instruction itself.
void faultForReal() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(page) = 1;
}

// Ended by `sig`; in a build under the address sanitizer its own handler, which ours hands
// the fault on to, reports it and exits non-zero instead.
std::function<bool(int)> endedBy(int sig) {
  return [sig](int status) {
#if defined(__SANITIZE_ADDRESS__)
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) return true;
#endif
    return WIFSIGNALED(status) && WTERMSIG(status) == sig;
  };
}

struct Fault {
  const char* name;
  int signal;
  void (*cause)();
};

void PrintTo(const Fault& f, std::ostream* os) {
  *os << f.name;
}

const Fault kFaults[] = {
    {"Segv", SIGSEGV, faultForReal},
    {"RaisedSegv", SIGSEGV, [] { std::raise(SIGSEGV); }},
    {"Bus", SIGBUS, [] { std::raise(SIGBUS); }},
    {"Fpe", SIGFPE, [] { std::raise(SIGFPE); }},
    {"Ill", SIGILL, [] { std::raise(SIGILL); }},
    {"Abort", SIGABRT, [] { std::abort(); }},
    {"AbortOfAWaitUnderTheHold", SIGABRT,
     [] {
       TIMHoldScope hold;
       VWWait();
     }},
};

class FaultSignal : public testing::TestWithParam<Fault> {};

TEST_P(FaultSignal, HaltsEveryMotorOutputAndEndsByItsSignal) {
  const Fault& f = GetParam();
  useBackEnd(8);
  const std::string said = "fatal signal " + std::to_string(f.signal) + ": motor outputs set low\n";
  EXPECT_EXIT(
      {
        noCoreFiles();
        driveBoth();
        f.cause();
        std::exit(99);
      },
      endedBy(f.signal), testing::HasSubstr(said));
}

TEST_P(FaultSignal, OnTheBoardRobotClaimsNoHalt) {
  const Fault& f = GetParam();
  useBackEnd(7);
  EXPECT_EXIT(
      {
        noCoreFiles();
        driveBoth();
        f.cause();
        std::exit(99);
      },
      endedBy(f.signal), testing::Not(testing::HasSubstr("fatal signal")));
}

INSTANTIATE_TEST_SUITE_P(Endings, FaultSignal, testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// A write to a pipe nobody reads any more, as when the output's reader ends.
void writeToAClosedPipe() {
  int fds[2];
  if (pipe(fds) != 0) std::exit(98);
  close(fds[0]);
  const ssize_t ignored = write(fds[1], "x", 1);
  (void)ignored;
}

void reportPins() {
  rig::SimRobot& robot = rig::robot();
  std::fprintf(stderr, "pins %d %d %d %d\n", robot.duty(1), robot.duty(2), robot.duty(3),
               robot.duty(4));
}

struct StopSignal {
  const char* name;
  int signal;
  void (*cause)();
};

void PrintTo(const StopSignal& s, std::ostream* os) {
  *os << s.name;
}

const StopSignal kStopSignals[] = {
    {"Quit", SIGQUIT, [] { std::raise(SIGQUIT); }},
    {"PipeOfAReaderThatEnded", SIGPIPE, writeToAClosedPipe},
};

class QuitAndPipe : public testing::TestWithParam<StopSignal> {};

// The outputs go low at the signal; the main flow's next check stops the motors and ends.
TEST_P(QuitAndPipe, HaltsAtOnceThenStopsTheMotorsAndEnds) {
  const StopSignal& s = GetParam();
  useBackEnd(8);
  EXPECT_EXIT(
      {
        std::atexit(reportPins);
        driveBoth();
        s.cause();
        std::fprintf(stderr, "halts %d\n", fake::pwmHalts().halts.load());
        PSDGetRaw(1);
        std::exit(99);
      },
      testing::ExitedWithCode(128 + s.signal),
      "^stop signal: stopping the motors\nhalts 1\npins 0 0 0 0\n$");
}

TEST_P(QuitAndPipe, OnTheBoardRobotSendsSpeedZeroToBothMotors) {
  const StopSignal& s = GetParam();
  useBackEnd(7);
  EXPECT_EXIT(
      {
        std::atexit([] {
          rig::advanceMs(2);  // what is still on the wire lands first
          const std::vector<int>& sent = rig::robot().sentToBoard();
          const std::vector<int> last(sent.end() - std::min<size_t>(sent.size(), 8), sent.end());
          const std::vector<int> stop = {0x0D, 0xED, 1, 0, 0x0D, 0xED, 2, 0};  // each probed
          std::fprintf(stderr, "last %s\n", last == stop ? "speed 0 to both" : "something else");
        });
        driveBoth();
        s.cause();
        PSDGetRaw(1);
        std::exit(99);
      },
      testing::ExitedWithCode(128 + s.signal), "last speed 0 to both\n$");
}

INSTANTIATE_TEST_SUITE_P(Endings, QuitAndPipe, testing::ValuesIn(kStopSignals),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Ctrl-Z and fg ----------------------------------------------------------------------
// The child stops for real, so these fork by hand: the parent sees it stopped, reads what
// the recorded halt and resume wrote, and continues it.

struct Child {
  pid_t pid = -1;
  int report = -1;  // read end: the halts and resumes, as they happen
};

// Runs `body` in a child of its own process group (a job of its own, as a shell makes it:
// the kernel discards Ctrl-Z in a group with no parent outside it).
Child startChild(const std::function<void()>& body) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    close(fds[0]);
    fake::pwmHalts().report_fd = fds[1];
    body();
    std::exit(97);
  }
  close(fds[1]);
  return {pid, fds[0]};
}

// What the child reported so far, waiting up to `wait` for the first bytes.
std::string reported(const Child& child, std::chrono::milliseconds wait = 0ms) {
  std::string text;
  pollfd p{child.report, POLLIN, 0};
  char buffer[64];
  while (poll(&p, 1, static_cast<int>(wait.count())) > 0 && (p.revents & POLLIN) != 0) {
    const ssize_t n = read(child.report, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    wait = 0ms;
  }
  return text;
}

// The child's next change of state (stopped or ended), or -1 after 10 s.
int nextState(const Child& child) {
  for (int i = 0; i < 1000; ++i) {
    int status = 0;
    if (waitpid(child.pid, &status, WNOHANG | WUNTRACED) == child.pid) return status;
    std::this_thread::sleep_for(10ms);
  }
  kill(child.pid, SIGKILL);
  waitpid(child.pid, nullptr, 0);
  return -1;
}

TEST(CtrlZ, HoldsTheOutputsLowWhileStoppedAndTheRunGoesOnAfterIt) {
  useBackEnd(8);
  const Child child = startChild([] {
    driveBoth();
    std::raise(SIGTSTP);
    OSWait(1);  // a checked operation: no stop is pending
    const bool kept = rig::robot().duty(1) == 60 && rig::robot().duty(3) == 40;
    std::exit(kept ? 0 : 1);
  });
  const int stopped = nextState(child);
  ASSERT_TRUE(WIFSTOPPED(stopped)) << "status " << stopped;
  EXPECT_EQ(WSTOPSIG(stopped), SIGTSTP);
  EXPECT_EQ(reported(child), "halt\n") << "halted before the process stopped";
  kill(child.pid, SIGCONT);
  const int ended = nextState(child);
  EXPECT_EQ(reported(child, 1000ms), "resume\n");
  ASSERT_TRUE(WIFEXITED(ended)) << "status " << ended;
  EXPECT_EQ(WEXITSTATUS(ended), 0) << "the duties are the run's own again";
  close(child.report);
}

// A stop signal and Ctrl-Z, in either order: the shell's kill of a stopped job sends
// SIGTERM, then SIGCONT; a signal taken before the stop (the main flow had not reached its
// check yet) comes first. Either way the continue must not undo the halt, and the run ends.
struct StopAndCtrlZ {
  const char* name;
  bool signal_first;
};

void PrintTo(const StopAndCtrlZ& c, std::ostream* os) {
  *os << c.name;
}

class CtrlZWithAStopSignal : public testing::TestWithParam<StopAndCtrlZ> {};

TEST_P(CtrlZWithAStopSignal, KeepsTheOutputsLowAndEndsTheRun) {
  useBackEnd(8);
  const bool signal_first = GetParam().signal_first;
  const Child child = startChild([signal_first] {
    driveBoth();
    if (signal_first) std::raise(SIGTERM);
    std::raise(SIGTSTP);
    OSWait(1);
    std::exit(0);
  });
  ASSERT_TRUE(WIFSTOPPED(nextState(child)));
  if (!signal_first) kill(child.pid, SIGTERM);
  kill(child.pid, SIGCONT);
  const int ended = nextState(child);
  ASSERT_TRUE(WIFEXITED(ended)) << "status " << ended;
  EXPECT_EQ(WEXITSTATUS(ended), 128 + SIGTERM);
  EXPECT_EQ(reported(child, 1000ms), "halt\nhalt\n") << "halted again, never resumed";
  close(child.report);
}

INSTANTIATE_TEST_SUITE_P(Orders, CtrlZWithAStopSignal,
                         testing::Values(StopAndCtrlZ{"WhileStopped", false},
                                         StopAndCtrlZ{"BeforeTheStop", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The target prompt reads standard input: a stop and continue there must not look like its
// end.
TEST(CtrlZ, AReadInterruptedByTheStopGoesOnAfterIt) {
  useBackEnd(8);
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  const Child child = startChild([&] {
    close(input[1]);
    OSWait(1);  // the layer's first use installs the handlers
    FILE* in = fdopen(input[0], "r");
    std::exit(std::fgetc(in) == '7' ? 0 : 1);
  });
  close(input[0]);
  std::this_thread::sleep_for(200ms);  // the child is waiting in its read by now
  kill(child.pid, SIGTSTP);
  ASSERT_TRUE(WIFSTOPPED(nextState(child)));
  kill(child.pid, SIGCONT);
  std::this_thread::sleep_for(50ms);
  ASSERT_EQ(write(input[1], "7\n", 2), 2);
  close(input[1]);
  const int ended = nextState(child);
  ASSERT_TRUE(WIFEXITED(ended)) << "status " << ended;
  EXPECT_EQ(WEXITSTATUS(ended), 0) << "the read gave up at the stop";
  close(child.report);
}

}  // namespace
