// A stand-in for the control program, for the launcher's tests. It follows a script from
// the environment variable FAKE_PROGRAM_SCRIPT, steps separated by ';':
//   out:FILE      copy FILE to standard output, byte for byte
//   say:TEXT      print TEXT and a newline on standard output
//   err:TEXT      print TEXT and a newline on standard error
//   read          read two integers as the program does; print "read X Y" or "read failed"
//   echo          copy standard input to standard output up to its end
//   kit           print the kit's description file, the usbSearch output and the config
//   time:S        set the simulated time to S seconds
//   visit:X,Y     mark a true cell visited     final:X,Y  set the final cell
//   moves:N  collisions:N  motors:L,R  abort:cap|fault  finish
//   exit:N        exit with N               signal:N   end by signal N
//   hang          wait for ever without moving simulated time
//   tick          move simulated time on, in small steps, for ever
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "sim/run/run_status.h"
#include "sim/run/sim_config.h"

namespace {

std::pair<int, int> pairOf(const std::string& text) {
  const size_t comma = text.find(',');
  return {std::stoi(text.substr(0, comma)), std::stoi(text.substr(comma + 1))};
}

void copyFile(const std::string& path, std::FILE* to) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::fwrite(bytes.data(), 1, bytes.size(), to);
  std::fflush(to);
}

}  // namespace

int main() {
  const char* script_env = std::getenv("FAKE_PROGRAM_SCRIPT");
  const std::string script = script_env ? script_env : "";
  std::string error;
  auto status_map = sim::RunStatusMap::openFromEnvironment();
  if (!status_map) {
    std::fprintf(stderr, "fake program: %s\n", status_map.message().c_str());
    return 99;
  }
  sim::RunStatus& status = status_map->status();

  std::istringstream steps(script);
  std::string step;
  while (std::getline(steps, step, ';')) {
    const size_t colon = step.find(':');
    const std::string verb = step.substr(0, colon);
    const std::string arg = colon == std::string::npos ? "" : step.substr(colon + 1);
    if (verb == "out") {
      copyFile(arg, stdout);
    } else if (verb == "say") {
      std::printf("%s\n", arg.c_str());
      std::fflush(stdout);
    } else if (verb == "err") {
      std::fprintf(stderr, "%s\n", arg.c_str());
    } else if (verb == "read") {
      int x = 0, y = 0;
      if (std::scanf("%d %d", &x, &y) == 2) {
        std::printf("read %d %d\n", x, y);
      } else {
        std::printf("read failed\n");
      }
      std::fflush(stdout);
    } else if (verb == "echo") {
      int c;
      while ((c = std::getchar()) != EOF) std::putchar(c);
      std::fflush(stdout);
    } else if (verb == "kit") {
      const std::string kit = std::getenv("ROBOT_KIT_DIR");
      copyFile(kit + "/bin/hdt.txt", stdout);
      std::fflush(stdout);
      if (std::system((kit + "/bin/usbSearch").c_str()) != 0) std::printf("usbSearch failed\n");
      auto config = sim::readRunConfigFromEnvironment();
      if (!config) {
        std::printf("config: %s\n", config.message().c_str());
      } else {
        std::printf("config io=%d seed=%llu start=%d,%d heading=%c robot=%s maze=%dx%d trace=%s\n",
                    config->io_version, static_cast<unsigned long long>(config->seed),
                    config->start.x, config->start.y, sim::sideLetter(config->heading),
                    config->robot.name.c_str(), config->maze.width(), config->maze.height(),
                    config->trace_path.empty() ? "-" : "set");
      }
      std::fflush(stdout);
    } else if (verb == "time") {
      status.sim_time_ns.store(static_cast<uint64_t>(std::stod(arg) * 1e9));
    } else if (verb == "visit") {
      const auto [x, y] = pairOf(arg);
      status.markVisited({x, y});
    } else if (verb == "final") {
      const auto [x, y] = pairOf(arg);
      status.final_x.store(x);
      status.final_y.store(y);
    } else if (verb == "moves") {
      status.moves.store(static_cast<uint32_t>(std::stoi(arg)));
    } else if (verb == "collisions") {
      status.collisions.store(static_cast<uint32_t>(std::stoi(arg)));
    } else if (verb == "motors") {
      const auto [l, r] = pairOf(arg);
      status.motor_left.store(l);
      status.motor_right.store(r);
    } else if (verb == "abort") {
      status.abort_code.store(static_cast<uint32_t>(arg == "cap" ? sim::AbortCode::SimTimeCap
                                                                 : sim::AbortCode::InternalFault));
    } else if (verb == "finish") {
      status.finished.store(1);
    } else if (verb == "exit") {
      return std::stoi(arg);
    } else if (verb == "signal") {
      std::fflush(nullptr);
      raise(std::stoi(arg));
    } else if (verb == "hang") {
      while (true) pause();
    } else if (verb == "tick") {
      while (true) {
        status.sim_time_ns.fetch_add(1000000);
        usleep(10000);
      }
    } else if (!verb.empty()) {
      std::fprintf(stderr, "fake program: unknown step %s\n", step.c_str());
      return 98;
    }
  }
  return 0;
}
