#include <gtest/gtest.h>

#include "platform/debug_output.h"
#include "runtime/core/command_line.h"
#include "runtime/core/core_test_hooks.h"

namespace torvex {
namespace {

CommandLineOptions Parse(std::initializer_list<std::string_view> args) {
  return ParseCommandLine(std::span<const std::string_view>(args.begin(), args.size()));
}

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDistributionBuildForTests(false); }
  void TearDown() override { SetDistributionBuildForTests(std::nullopt); }
};

TEST_F(CommandLineTest, StartLineIsTakenOnlyWhenWhollyANumberInRange) {
  struct Case {
    const char* arg;
    std::optional<int> line;
  };
  const Case cases[] = {
      {"--start-line=120", 120},     {"--START-LINE=7", 7},          {"--start-line=abc", {}},
      {"--start-line=", {}},         {"--start-line=0", {}},         {"--start-line=9999999", 9999999},
      {"--start-line=10000000", {}}, {"--start-line=12x", {}},       {"--start-line=-5", {}},
      {"--start-line= 5", {}},       {"--start-line=99999999999", {}},
  };
  for (const Case& c : cases) {
    const CommandLineOptions options = Parse({c.arg});
    EXPECT_EQ(options.start_line, c.line) << c.arg;
    EXPECT_EQ(options.HasStartPosition(), c.line.has_value()) << c.arg;
  }
}

TEST_F(CommandLineTest, StartPositionPrefixesIgnoreCase) {
  const CommandLineOptions options =
      Parse({"--Start-Scenario=第一章.txt", "--START-label=*開始", "unrelated", "--start-line=3"});
  EXPECT_EQ(options.start_scenario, "第一章.txt");
  EXPECT_EQ(options.start_label, "*開始");
  EXPECT_EQ(options.start_line, 3);
  EXPECT_TRUE(options.HasStartPosition());
  EXPECT_FALSE(Parse({"--start", "-start-line=3"}).HasStartPosition());
}

TEST_F(CommandLineTest, SystemSaveSwitchesInADevelopmentBuild) {
  CommandLineOptions options = Parse({"--smoke-test-systemdata", "--systemsave-mode=Z"});
  EXPECT_TRUE(options.smoke_test_systemdata);
  EXPECT_EQ(options.systemsave_mode, "z");
  EXPECT_EQ(Parse({"--systemsave-mode=x"}).systemsave_mode, "");
}

TEST_F(CommandLineTest, DistributionBuildDropsSystemSaveSwitchesWithOneNotice) {
  SetDistributionBuildForTests(true);
  DebugCapture capture;
  CommandLineOptions options =
      Parse({"--smoke-test-systemdata", "--systemsave-mode=c", "--start-line=5"});
  EXPECT_FALSE(options.smoke_test_systemdata);
  EXPECT_EQ(options.systemsave_mode, "");
  // The start position is reported by its consumer, not here.
  EXPECT_EQ(options.start_line, 5);
  const std::string notice =
      "[WorkKey] 配布物のため 起動引数 --smoke-test-systemdata / --systemsave-mode= を無視します\n";
  EXPECT_EQ(capture.Text(), notice);
  Parse({"--smoke-test-systemdata", "--systemsave-mode=c"});
  EXPECT_EQ(capture.Text(), notice);  // once
}

TEST_F(CommandLineTest, MainArgumentsSkipProgramName) {
  const char* argv[] = {"--start-line=4", "--start-line=8", nullptr};
  EXPECT_EQ(ParseCommandLine(2, argv).start_line, 8);
}

}  // namespace
}  // namespace torvex
