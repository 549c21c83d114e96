// The native text input window under real X input: keys typed by xdotool
// come back as typed (within the edit's limit), and the window's close (by
// openbox on Alt+F4, or without a window manager the message one sends)
// answers cancelled and keeps the initial text. Registered twice: without a
// window manager, and with TORVEX_TEST_OPENBOX=1 under openbox, which is
// started once for the whole program (the toolkit learns the window manager
// when it connects).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/x11_window_manager.h"
#include "platform/pump.h"
#include "platform/text_input_dialog.h"
#include "platform/window.h"
#include "runtime/api/host/text_input.h"

extern char** environ;

namespace torvex {
namespace {

constexpr const char* kOwnerTitle = "text input owner";

bool OpenboxWanted() {
  const char* v = std::getenv("TORVEX_TEST_OPENBOX");
  return v != nullptr && std::string(v) == "1";
}

std::vector<std::string> TextInputTestEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  return env;
}

// Openbox for the whole program, when asked for.
class OpenboxForTheProgram final : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!OpenboxWanted() || std::getenv("DISPLAY") == nullptr || !e2e::OnPath("openbox")) return;
    m_wm = e2e::StartOpenbox(TextInputTestEnvironment(), &m_why);
  }
  void TearDown() override { e2e::Stop(&m_wm); }
  static bool Running() { return m_wm > 0; }
  static const std::string& Why() { return m_why; }

 private:
  static inline pid_t m_wm = -1;
  static inline std::string m_why;
};

[[maybe_unused]] ::testing::Environment* const g_openbox_environment =
    ::testing::AddGlobalTestEnvironment(new OpenboxForTheProgram);

class TextInputWindowRealXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_wm_wanted = OpenboxWanted();
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    for (const char* tool : {"xdotool", "xprop", m_wm_wanted ? "openbox" : "xdotool"}) {
      if (!e2e::OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    ASSERT_EQ(OpenboxForTheProgram::Running(), m_wm_wanted) << OpenboxForTheProgram::Why();
    m_env = TextInputTestEnvironment();
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "text_input_window_x11_tests";
    static char* argv[] = {name, nullptr};
    std::string error;
    if (!IsPumpReady() && !InitPump(&argc, argv, &error)) GTEST_SKIP() << "no pump: " << error;
    WindowCreateInfo info;
    info.title = kOwnerTitle;
    info.client_width = 480;
    info.client_height = 270;
    info.visible = true;
    m_window = CreatePlatformWindow(info, WindowCallbacks{}, &error);
    ASSERT_TRUE(m_window) << error;
    m_window->Show();
    PumpPendingMessages();
    ASSERT_TRUE(Focus(FindWindow(kOwnerTitle)));
    for (int i = 0; i < 500 && GetActiveWindowHandle() == nullptr; ++i) WaitEventOrMessage(nullptr, 10);
  }
  void TearDown() override {
    m_window.reset();
    ClearQuit();
  }
  // The X id of the visible window with exactly this title; waits for it to
  // be mapped (xdotool's --sync, bounded by RunTool's 20 s).
  std::string FindWindow(const std::string& title) const {
    std::string out;
    if (e2e::RunTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + title + "$"}, m_env, &out) !=
        0) {
      return "";
    }
    return out.substr(0, out.find('\n'));
  }
  // Gives the window the keyboard and waits until it has it.
  bool Focus(const std::string& id) const {
    return !id.empty() &&
           e2e::RunTool({"xdotool", m_wm_wanted ? "windowactivate" : "windowfocus", "--sync", id}, m_env) == 0;
  }
  // Runs `play` beside the window's own loop; a play that fails (or a
  // window that never ends) is ended by a quit request.
  template <typename Fn, typename Play>
  auto WhilePlaying(Fn show, Play play) {
    std::atomic<bool> ended{false};
    std::atomic<bool> played{false};
    std::thread player([&] {
      played = play();
      for (int i = 0; i < 1000 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!ended) PostQuit(1);
    });
    auto result = show();
    ended = true;
    player.join();
    EXPECT_TRUE(played) << "xdotool could not play its part";
    EXPECT_FALSE(IsQuitPending()) << "the window did not end by the player's input";
    return result;
  }

  bool m_wm_wanted = false;
  std::vector<std::string> m_env;
  std::unique_ptr<PlatformWindow> m_window;
};

TEST_F(TextInputWindowRealXTest, TypedKeysComeBackAsTypedWithinTheLimit) {
  const std::string text = WhilePlaying([] { return ShowTextInput("", 0, 0, 0, 0, "初期値", 8); },
                                        [this] {
                                          // The initial text is selected: typing replaces it.
                                          return Focus(FindWindow("入力")) &&
                                                 e2e::RunTool({"xdotool", "type", "--delay", "30", "Torvex 42"},
                                                              m_env) == 0 &&
                                                 e2e::RunTool({"xdotool", "key", "Return"}, m_env) == 0;
                                        });
  EXPECT_EQ(text, "Torvex 4") << "at most 8 characters";
}

TEST_F(TextInputWindowRealXTest, ClosingTheWindowCancelsAndKeepsTheInitialText) {
  TextInputWindowState state;
  state.text = "初期値";
  state.maxLength = 0;
  const bool shown = WhilePlaying([&state] { return RunTextInputWindow(&state); },
                                  [this] {
                                    const std::string id = FindWindow("入力");
                                    if (!Focus(id) || e2e::RunTool({"xdotool", "type", "abc"}, m_env) != 0) {
                                      return false;
                                    }
                                    if (m_wm_wanted) return e2e::RunTool({"xdotool", "key", "alt+F4"}, m_env) == 0;
                                    // The toolkit sometimes lets a close message that comes
                                    // right after the keys pass; like a player, press the
                                    // button again while the window is still there.
                                    for (int i = 0; i < 50; ++i) {
                                      if (!e2e::SendDeleteWindow(std::getenv("DISPLAY"), id)) return false;
                                      std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                      std::string out;
                                      e2e::RunTool({"xdotool", "search", "--onlyvisible", "--name", "^入力$"}, m_env,
                                                   &out);
                                      if (out.empty()) return true;
                                    }
                                    return false;
                                  });
  ASSERT_TRUE(shown);
  EXPECT_FALSE(state.accepted);
  EXPECT_EQ(state.text, "初期値");
  EXPECT_EQ(state.maxLength, 64);
}

}  // namespace
}  // namespace torvex
