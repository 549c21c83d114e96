// The display check before the toolkit starts: which platform it judges
// (the command line's -platform, else QT_QPA_PLATFORM, each entry of a list)
// and whether that platform's display server answers. Run under a private X
// server, whose DISPLAY the reachable cases use.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/display_check.h"
#include "fake_x_server.h"

namespace torvex {
namespace {

// "server" stands for the test's X server, "listening" for a socket the
// test listens on; kUnset leaves the variable out.
constexpr const char* kUnset = nullptr;

// One row of the table: what the command line and the environment hold, and the answer expected
// from them. In the three variable fields a null pointer removes the variable, while "" sets it to
// an empty text.
struct DisplayCase {
  const char* name;
  std::vector<std::string> args;  ///< after the program's name
  const char* platform;           ///< QT_QPA_PLATFORM
  const char* display;            ///< DISPLAY
  const char* wayland;            ///< WAYLAND_DISPLAY
  bool reachable;
  // Compared when the check says no; on a yes the caller's string must stay as it was.
  const char* reason;
};

// A list succeeds when one of its entries does, so "wayland;offscreen" with a dead Wayland socket
// is still reachable. When no entry answers, the reasons are joined with "; " in list order. In
// "xcb:nograb" the part after the colon does not show in the reason.
const DisplayCase kCases[] = {
    {"Offscreen", {}, "offscreen", kUnset, kUnset, true, ""},
    {"XcbAtTheServer", {}, "xcb", "server", kUnset, true, ""},
    {"XcbWithoutDisplay", {}, "xcb", kUnset, kUnset, false, "no display for the xcb platform (DISPLAY is not set)"},
    {"XcbAtNoServer", {}, "xcb:nograb", ":59999", kUnset, false, "cannot connect to the X display \":59999\""},
    {"WaylandAtNoSocket", {}, "wayland", kUnset, "/nonexistent/wayland-9", false,
     "cannot connect to the Wayland display \"/nonexistent/wayland-9\""},
    {"WaylandAtASocket", {}, "wayland", kUnset, "listening", true, ""},
    {"ListFallsBackToOffscreen", {}, "wayland;offscreen", kUnset, "/nonexistent/wayland-9", true, ""},
    {"ListFallsBackToXcb", {}, "wayland;xcb", "server", "/nonexistent/wayland-9", true, ""},
    {"ListWithNoneReachable", {}, "wayland;xcb", kUnset, "/nonexistent/wayland-9", false,
     "cannot connect to the Wayland display \"/nonexistent/wayland-9\"; no display for the xcb platform (DISPLAY is "
     "not set)"},
    {"CommandLineOverEnvironment", {"-platform", "offscreen"}, "xcb", kUnset, kUnset, true, ""},
    {"CommandLineDisplay", {"--display", ":59999"}, "xcb", "server", kUnset, false,
     "cannot connect to the X display \":59999\""},
    {"DesktopsChoiceAtTheServer", {}, "", "server", kUnset, true, ""},
    {"DesktopsChoiceWithNothing", {}, "", kUnset, kUnset, false,
     "no display (DISPLAY and WAYLAND_DISPLAY are not set)"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DisplayCase; a failed row is then shown by its name and not as raw bytes.
void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class DisplayCheckTest : public ::testing::TestWithParam<DisplayCase> {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    // GoogleTest runs TearDown after a skipped SetUp too. Here m_saved is still empty and m_socket
    // is -1, so it restores and closes nothing.
    if (display == nullptr || display[0] == '\0') GTEST_SKIP() << "no X server for the test";
    m_server = display;
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"}) {
      const char* value = std::getenv(name);
      // An unset variable is kept as nullopt and not as "", so TearDown can remove it again. The
      // text is copied because a later setenv may invalidate what getenv returned.
      m_saved.push_back({name, value != nullptr ? std::optional<std::string>(value) : std::nullopt});
    }
    // The process number keeps test programs running side by side apart. bind fails on a path that
    // exists, so a leftover socket file is unlinked first.
    m_socket_path = "/tmp/torvex-display-check-" + std::to_string(::getpid());
    ::unlink(m_socket_path.c_str());
    m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    m_socket_path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    // No accept is needed: the kernel completes a client's connect into the listen queue, so the
    // socket answers by itself.
    ASSERT_EQ(::listen(m_socket, 4), 0);
  }
  void TearDown() override {
    for (const auto& [name, value] : m_saved) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    if (m_socket >= 0) ::close(m_socket);
    ::unlink(m_socket_path.c_str());
  }
  static void Put(const char* name, const char* value) {
    if (value == nullptr) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value, 1);
    }
  }

  std::string m_server, m_socket_path;
  int m_socket = -1;
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_P(DisplayCheckTest, JudgesThePlatformTheToolkitWouldStartOn) {
  const DisplayCase& c = GetParam();
  Put("QT_QPA_PLATFORM", c.platform);
  Put("DISPLAY", c.display != nullptr && std::string(c.display) == "server" ? m_server.c_str() : c.display);
  Put("WAYLAND_DISPLAY",
      c.wayland != nullptr && std::string(c.wayland) == "listening" ? m_socket_path.c_str() : c.wayland);
  // Wayland clients take an inherited connection named by this variable before they look at
  // WAYLAND_DISPLAY, so it is removed to let the row decide.
  Put("WAYLAND_SOCKET", nullptr);
  std::vector<std::string> words = {"program"};
  words.insert(words.end(), c.args.begin(), c.args.end());
  // argv points into the strings of words, so words must not change from here on. The closing null
  // pointer is not counted: for --display :59999 the count is 3 and argv has 4 entries.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::string reason = "untouched";
  EXPECT_EQ(HasDisplayForPlatform(static_cast<int>(words.size()), argv.data(), &reason), c.reachable);
  EXPECT_EQ(reason, c.reachable ? "untouched" : c.reason);
}

// The row names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Platforms, DisplayCheckTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DisplayCase>& info) { return info.param.name; });

// Handed a holder, the check keeps the connection that answered until the
// holder closes it, so an X server with no other client does not reset
// before the toolkit has connected; without one it closes it at once.
TEST(DisplayCheckConnection, StaysOpenUntilTheHolderClosesIt) {
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY"}) {
    const char* value = std::getenv(name);
    saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
  }
  char arg0[] = "program";
  char* argv[] = {arg0, nullptr};
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  testing::FakeXServer held_server;
  ASSERT_FALSE(held_server.display().empty());
  ::setenv("DISPLAY", held_server.display().c_str(), 1);
  DisplayCheckConnection keep;
  EXPECT_TRUE(HasDisplayForPlatform(1, argv, nullptr, &keep));
  EXPECT_TRUE(keep.held());
  EXPECT_TRUE(held_server.FirstClientConnected(200));
  keep.Close();
  EXPECT_FALSE(keep.held());
  EXPECT_FALSE(held_server.FirstClientConnected(5000));

  testing::FakeXServer closed_server;
  ASSERT_FALSE(closed_server.display().empty());
  ::setenv("DISPLAY", closed_server.display().c_str(), 1);
  EXPECT_TRUE(HasDisplayForPlatform(1, argv, nullptr));
  // The count of 1 shows that a connection was made, so the false below means it was closed and
  // not that it was missing from the start.
  EXPECT_EQ(closed_server.clients(), 1);
  EXPECT_FALSE(closed_server.FirstClientConnected(5000));
  for (const auto& [name, value] : saved) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
}

}  // namespace
}  // namespace torvex
