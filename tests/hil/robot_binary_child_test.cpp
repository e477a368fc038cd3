// How maze-sim starts a robot binary on the emulated devices: through the loader the binary
// itself names, with the library preloaded and the binary's canonical path for the library to
// know it by; what cannot be started so is said before anything runs; the options that ask for
// it, and those that cannot go with it.
#include "sim/launcher/robot_binary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sim/hil/hil_env.h"
#include "sim/launcher/launcher_options.h"
#include "tests/hil/robot_binary_job.h"

namespace {

TEST(RobotBinaryChild, RunsTheBinaryThroughItsOwnLoaderWithTheLibraryFirst) {
  // The loader's path is read out of the binary itself, so the expected program below follows
  // whatever the build's toolchain put there.
  const sim::Expected<std::string> loader = sim::programInterpreter(hil_test::robotProgram());
  ASSERT_TRUE(loader) << loader.message();
  EXPECT_NE(loader->find("ld-linux"), std::string::npos) << *loader;
  const auto child = sim::robotBinaryChild(hil_test::robotProgram(), HIL_LIBRARY_PATH, {"--spin"},
                                           {{"ROBOT_KIT_DIR", "/kit"}});
  ASSERT_TRUE(child) << child.message();
  EXPECT_EQ(child->program, *loader);
  const std::string binary = std::filesystem::canonical(hil_test::robotProgram()).string();
  // The process started is the loader, so its own option --preload and the library must stand
  // before the binary's path; what stands after that path goes to the binary as its arguments.
  // Both paths are compared in canonical form, because the build may hand over a path with links
  // or dots in it.
  EXPECT_EQ(child->args, (std::vector<std::string>{
                             "--preload", std::filesystem::canonical(HIL_LIBRARY_PATH).string(),
                             binary, "--spin"}));
  // The caller's variables come first and the binary's path is added after them. A process started
  // through its loader has the loader as /proc/self/exe, so the path has to be passed separately.
  EXPECT_EQ(child->env, (std::vector<std::pair<std::string, std::string>>{
                            {"ROBOT_KIT_DIR", "/kit"}, {sim::hil::kProgramEnvVar, binary}}));
}

TEST(RobotBinaryChild, SaysWhyAFileCannotBeRunSo) {
  const std::string text = testing::TempDir() + "/not-a-program.txt";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // check reads it. A script names no ELF loader and so cannot be started this way.
  std::ofstream(text) << "#!/bin/sh\necho hello\n";
  struct Case {
    std::string binary;
    std::string library;
    std::string says;
  };
  // Each case spoils one input and keeps the other good, so the message must point at the spoiled
  // one.
  for (const Case& c : {Case{text, HIL_LIBRARY_PATH, "not an ELF executable"},
                        Case{"/no/such/program", HIL_LIBRARY_PATH, "the robot binary"},
                        Case{hil_test::robotProgram(), "/no/such/library.so", "library"}}) {
    const auto child = sim::robotBinaryChild(c.binary, c.library, {}, {});
    ASSERT_FALSE(child) << c.binary;
    EXPECT_NE(child.message().find(c.says), std::string::npos) << child.message();
  }
}

}  // namespace

namespace {

// Puts the program name in front, as main would receive it. The insert comes before the pointers
// are taken, since it can move the strings they point into.
sim::Expected<sim::CommandLine> parse(std::vector<std::string> args) {
  args.insert(args.begin(), "maze-sim");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  return sim::parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Repeated options add up in the order given. The form with an equals sign carries a value that
// itself begins with dashes.
TEST(RobotBinaryOptions, AreReadInOrder) {
  const std::string binary = hil_test::robotProgram();
  const auto p = parse({"--robot-binary", binary, "--robot-arg=--spin", "--robot-arg", "x",
                        "--robot-library", HIL_LIBRARY_PATH, "--line-record", "lines.csv",
                        "--miswire", "motors-swapped", "--miswire", "left-encoder-reversed"});
  ASSERT_TRUE(p) << p.message();
  const sim::LaunchOptions& o = p->options;
  EXPECT_EQ(o.robot_binary, binary);
  EXPECT_EQ(o.robot_args, (std::vector<std::string>{"--spin", "x"}));
  EXPECT_EQ(o.robot_library, HIL_LIBRARY_PATH);
  EXPECT_EQ(o.line_record_path, "lines.csv");
  EXPECT_EQ(o.miswiring, (std::vector<std::string>{"motors-swapped", "left-encoder-reversed"}));
}

// What only the robot binary takes, without it; what it cannot do, with it.
TEST(RobotBinaryOptions, ThatCannotHoldAreUsageErrors) {
  const std::string binary = hil_test::robotProgram();
  // The first four leave out --robot-binary and the fifth names a file that does not exist. The
  // last four use the real binary, so a missing program cannot be what refuses them.
  const std::vector<std::vector<std::string>> bad = {
      {"--robot-arg", "x"},
      {"--line-record", "lines.csv"},
      {"--miswire", "motors-swapped"},
      {"--robot-library", HIL_LIBRARY_PATH},
      {"--robot-binary", "/no/such/program"},
      {"--robot-binary", binary, "--miswire", "wheels-off"},
      {"--robot-binary", binary, "--paced", "2"},
      {"--robot-binary", binary, "--start-delay", "1"},
      {"--robot-binary", binary, "--io", "7", "--fault", "board:gone@1-2"},
  };
  for (const auto& args : bad) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    const auto p = parse(args);
    ASSERT_FALSE(p) << joined;
    EXPECT_FALSE(p.message().empty()) << joined;
  }
}

}  // namespace
