// How maze-sim starts a robot binary on the emulated devices: through the loader the binary
// itself names, with the library preloaded and the binary's canonical path for the library to
// know it by; what cannot be started so is said before anything runs.
#include "sim/launcher/robot_binary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sim/hil/hil_env.h"
#include "tests/hil/robot_binary_job.h"

namespace {

TEST(RobotBinaryChild, RunsTheBinaryThroughItsOwnLoaderWithTheLibraryFirst) {
  const sim::Expected<std::string> loader = sim::programInterpreter(hil_test::robotProgram());
  ASSERT_TRUE(loader) << loader.message();
  EXPECT_NE(loader->find("ld-linux"), std::string::npos) << *loader;
  const auto child = sim::robotBinaryChild(hil_test::robotProgram(), HIL_LIBRARY_PATH, {"--spin"},
                                           {{"ROBOT_KIT_DIR", "/kit"}});
  ASSERT_TRUE(child) << child.message();
  EXPECT_EQ(child->program, *loader);
  const std::string binary = std::filesystem::canonical(hil_test::robotProgram()).string();
  EXPECT_EQ(child->args, (std::vector<std::string>{
                             "--preload", std::filesystem::canonical(HIL_LIBRARY_PATH).string(),
                             binary, "--spin"}));
  EXPECT_EQ(child->env, (std::vector<std::pair<std::string, std::string>>{
                            {"ROBOT_KIT_DIR", "/kit"}, {sim::hil::kProgramEnvVar, binary}}));
}

TEST(RobotBinaryChild, SaysWhyAFileCannotBeRunSo) {
  const std::string text = testing::TempDir() + "/not-a-program.txt";
  std::ofstream(text) << "#!/bin/sh\necho hello\n";
  struct Case {
    std::string binary;
    std::string library;
    std::string says;
  };
  for (const Case& c : {Case{text, HIL_LIBRARY_PATH, "not an ELF executable"},
                        Case{"/no/such/program", HIL_LIBRARY_PATH, "the robot binary"},
                        Case{hil_test::robotProgram(), "/no/such/library.so", "library"}}) {
    const auto child = sim::robotBinaryChild(c.binary, c.library, {}, {});
    ASSERT_FALSE(child) << c.binary;
    EXPECT_NE(child.message().find(c.says), std::string::npos) << child.message();
  }
}

}  // namespace
