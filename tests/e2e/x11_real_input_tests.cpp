// The private X server of the real-input plays, without and under openbox,
// as a play finds it: the keys a play sends with xdotool change no keyboard
// mapping. A change makes every client reload its key table and openbox let
// go of its key grabs and take them again one by one; a play's Alt+F4 that
// came meanwhile reached the game as a plain key, and the close never came.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/x11_input_driver.h"
#include "e2e/x11_window_manager.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

class RealInputServerTest : public ::testing::TestWithParam<bool> {};

TEST_P(RealInputServerTest, KeysAPlaySendsChangeNoKeyboardMapping) {
  const bool window_manager = GetParam();
  if (const char* tool = e2e::MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work =
      fs::path(TORVEX_E2E_WORK_DIR) / (window_manager ? "real-input-server-openbox" : "real-input-server");
  fs::create_directories(work / "home");
  e2e::XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", window_manager, &why)) << why;
  // The first keys of a play: no window is there to take them.
  for (const char* key : {"alt+F4", "Return"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(e2e::KeyboardMappingChangesDuring(
                  x.display(), [&] { EXPECT_EQ(e2e::RunTool({"xdotool", "key", key}, x.env()), 0); }),
              0);
  }
  // The watch sees a change: xdotool gives a key of a sign the keyboard
  // lacks a place in the mapping for as long as it types it.
  EXPECT_GT(e2e::KeyboardMappingChangesDuring(
                x.display(), [&] { EXPECT_EQ(e2e::RunTool({"xdotool", "key", "EuroSign"}, x.env()), 0); }),
            0);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, RealInputServerTest, ::testing::Bool(), e2e::WindowManagerCaseName);

}  // namespace
}  // namespace torvex
