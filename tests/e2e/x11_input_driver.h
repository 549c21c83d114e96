// Real X input for the end-to-end plays: a private X server (Xvfb, its
// display chosen with -displayfd), optionally with openbox on it, and the
// driver that carries out a program's input requests with xdotool once its
// window is mapped and focused (TORVEX_TEST_INPUT_DRIVER).
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/x11_window_manager.h"
#include "platform/files.h"

extern char** environ;

namespace torvex::e2e {

namespace fs = std::filesystem;

// Environment with DISPLAY set (and HOME, so a window manager reads no
// configuration of the user's).
inline std::vector<std::string> DisplayEnvironment(const std::string& display, const fs::path& home) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("HOME=", 0) != 0) env.push_back(entry);
  }
  env.push_back("DISPLAY=" + display);
  env.push_back("HOME=" + home.string());
  return env;
}

// The xdotool key name of a Windows virtual-key code with its kMod* bits.
inline std::string KeyName(int vk, unsigned modifiers) {
  std::string name;
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
    name = std::string(1, static_cast<char>(vk >= 'A' ? vk - 'A' + 'a' : vk));
  } else if (vk >= 0x70 && vk <= 0x87) {
    name = "F" + std::to_string(vk - 0x6F);
  } else {
    static const struct {
      int vk;
      const char* name;
    } kNames[] = {{0x0D, "Return"}, {0x1B, "Escape"}, {0x20, "space"},   {0x09, "Tab"},      {0x08, "BackSpace"},
                  {0x25, "Left"},   {0x26, "Up"},     {0x27, "Right"},   {0x28, "Down"},     {0x21, "Prior"},
                  {0x22, "Next"},   {0x24, "Home"},   {0x23, "End"},     {0x2E, "Delete"},   {0x10, "Shift_L"},
                  {0x11, "Control_L"}, {0x12, "Alt_L"}};
    for (const auto& k : kNames) {
      if (k.vk == vk) name = k.name;
    }
  }
  if (modifiers & 1) name = "shift+" + name;
  if (modifiers & 2) name = "ctrl+" + name;
  if (modifiers & 4) name = "alt+" + name;
  return name;
}

// The shown windows of the process `pid` (decimal X ids, its native
// children and the windows of its questions included, in no fixed order);
// empty when it shows none.
inline std::vector<std::string> ShownWindowsOf(pid_t pid, const std::vector<std::string>& env) {
  std::string out;
  std::vector<std::string> found;
  if (RunTool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, env, &out) != 0) return found;
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = std::min(out.find('\n', at), out.size());
    if (end > at) found.push_back(out.substr(at, end - at));
    at = end + 1;
  }
  return found;
}

// A private X server, optionally with openbox on it, of the screen size
// `screen` (Xvfb's WIDTHxHEIGHTxDEPTH).
class XServer {
 public:
  bool Start(const fs::path& home, bool window_manager, std::string* why, const char* screen = "1280x1024x24") {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    // No reset when the last client leaves: without a window manager the
    // server is now and then left with none between the helpers' short
    // connections, and one that connects while it resets is refused
    // (xcompmgr then exited at once with "Can't open display").
    m_xvfb = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                   DisplayEnvironment(":0", home), -1, std::make_pair(fds[1], 3));
    ::close(fds[1]);
    std::string number;
    char c = 0;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) {
      *why = "Xvfb did not start";
      return false;
    }
    m_display = ":" + number;
    m_env = DisplayEnvironment(m_display, home);
    // The server's first key from xdotool's device (XTEST) moves the core
    // keyboard over to that device, which every client hears as a new
    // keyboard mapping: openbox then lets go of its key grabs and takes them
    // again one by one, and a key that comes meanwhile goes to the focused
    // window instead (a play's first key, its Alt+F4, now and then reached
    // the game as a plain key and the close never came). One key before any
    // client connects makes that move while nobody listens.
    if (RunTool({"xdotool", "key", "Shift_L"}, m_env) != 0) {
      *why = "xdotool could not press a key on " + m_display;
      return false;
    }
    if (!window_manager) return true;
    m_wm = e2e::StartOpenbox(m_env, why);
    return m_wm > 0;
  }
  ~XServer() {
    Stop(&m_wm);
    Stop(&m_xvfb);
  }
  const std::string& display() const { return m_display; }
  const std::vector<std::string>& env() const { return m_env; }
  /// Ends the server under its clients, as a session's end or a dropped
  /// remote display does; the window manager goes with it.
  void End() {
    Stop(&m_xvfb);
    Stop(&m_wm);
  }

 private:
  pid_t m_xvfb = -1, m_wm = -1;
  std::string m_display;
  std::vector<std::string> m_env;
};

// Carries out the program's input requests with xdotool once its window is
// mapped and focused, answering each with one byte.
class XInputDriver {
 public:
  XInputDriver(const XServer& x, bool window_manager) : m_x(x), m_window_manager(window_manager) {
    ::pipe2(m_requests, O_CLOEXEC);
    ::pipe2(m_answers, O_CLOEXEC);
    ::fcntl(m_requests[0], F_SETFL, O_NONBLOCK);
  }
  ~XInputDriver() {
    for (int fd : {m_requests[0], m_requests[1], m_answers[0], m_answers[1]}) ::close(fd);
  }
  /// The program's ends: it writes requests to 3 and reads answers from 4.
  std::vector<std::pair<int, int>> ProgramFds() const { return {{m_requests[1], 3}, {m_answers[0], 4}}; }

  void Poll(pid_t pid) {
    m_pid = pid;
    // A Yes to the exit question ends the program; one that is still there
    // a minute later failed to.
    if (m_exit_answered && std::chrono::steady_clock::now() - *m_exit_answered > std::chrono::seconds(60)) {
      kill(pid, SIGKILL);
      m_exit_answered.reset();
    }
    if (m_watch && FindWindow(pid)) m_watch(m_window);
    char buffer[256];
    ssize_t n = 0;
    while ((n = ::read(m_requests[0], buffer, sizeof buffer)) > 0) m_pending.append(buffer, static_cast<std::size_t>(n));
    if (m_pending.empty() || !FindWindow(pid)) return;
    std::size_t end = 0;
    while ((end = m_pending.find('\n')) != std::string::npos) {
      const std::string request = m_pending.substr(0, end);
      m_pending.erase(0, end + 1);
      const auto start = std::chrono::steady_clock::now();
      if (m_before) m_before(request);
      if (!Carry(request)) m_failures.push_back(request);
      m_carried_requests.push_back(request);
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      m_slowest = std::max(m_slowest, static_cast<int>(ms.count()));
      const char done = 1;
      [[maybe_unused]] ssize_t w = ::write(m_answers[1], &done, 1);
      ++m_carried;
    }
  }

  const std::string& window() const { return m_window; }
  const std::string& geometry() const { return m_geometry; }
  int carried() const { return m_carried; }
  /// The requests carried out, in order.
  const std::vector<std::string>& requests() const { return m_carried_requests; }
  int slowest_ms() const { return m_slowest; }
  /// Questions answered (e.g. "終了確認 no"), in order.
  const std::vector<std::string>& answers() const { return m_answers_given; }
  const std::vector<std::string>& failures() const { return m_failures; }
  /// Works the modal window of that title that a dismiss step opens before
  /// it is closed: `work` gets its id and answers true when it closed the
  /// window itself (else Escape closes it). Before a confirm step answers
  /// its window, the work of that title runs the same way and answers
  /// false when the step fails. One work per title.
  void set_dialog_work(std::string title, std::function<bool(const std::string& id)> work) {
    m_work[std::move(title)] = std::move(work);
  }
  /// Under a window manager, waits for it to focus the new window by itself
  /// instead of activating it (a player's desktop gives the focus so).
  void leave_focus_to_window_manager() { m_focus_by_window_manager = true; }
  /// Called on every poll once the program's window is found, with its id.
  void set_watch(std::function<void(const std::string& id)> watch) { m_watch = std::move(watch); }
  /// Called with each request before it is carried out (the program waits
  /// for its answer meanwhile).
  void set_before_request(std::function<void(const std::string& request)> before) { m_before = std::move(before); }

 private:
  // The program's main window, brought into focus the way a player's
  // desktop would: by the window manager when there is one, else by
  // setting the input focus. The search lists the window's native children
  // too, in no fixed order.
  bool FindWindow(pid_t pid) {
    if (!m_window.empty()) return true;
    const std::vector<std::string> found = ShownWindowsOf(pid, m_x.env());
    const std::string id = e2e::MainWindowAmong(m_x.display(), found);
    if (id.empty()) return false;
    if (m_window_manager && m_focus_by_window_manager) {
      // Only the window manager's own focus of the new window: no
      // activation and no click before the first key.
      std::string focus;
      if (RunTool({"xdotool", "getwindowfocus"}, m_x.env(), &focus) != 0) return false;
      while (!focus.empty() && (focus.back() == '\n' || focus.back() == ' ')) focus.pop_back();
      if (std::find(found.begin(), found.end(), focus) == found.end()) return false;
    } else {
      const int focused = m_window_manager ? RunTool({"xdotool", "windowactivate", "--sync", id}, m_x.env())
                                           : RunTool({"xdotool", "windowfocus", "--sync", id}, m_x.env());
      if (focused != 0) return false;
    }
    RunTool({"xdotool", "getwindowgeometry", id}, m_x.env(), &m_geometry);
    m_window = id;
    return true;
  }

  bool Carry(const std::string& request) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < request.size()) {
      const std::size_t space = request.find(' ', at);
      words.push_back(request.substr(at, space - at));
      if (space == std::string::npos) break;
      at = space + 1;
    }
    if (words.empty()) return false;
    // The server takes the move before the button that follows it.
    const std::vector<std::string> move = {"xdotool", "mousemove", "--window", m_window};
    auto with = [&](std::vector<std::string> head, std::initializer_list<std::string> tail) {
      head.insert(head.end(), tail);
      return head;
    };
    if (words[0] == "move" && words.size() == 3) return RunTool(with(move, {words[1], words[2]}), m_x.env()) == 0;
    if (words[0] == "click" && words.size() == 4) {
      return RunTool(with(move, {words[1], words[2], "click", words[3]}), m_x.env()) == 0;
    }
    // One half of a click: the button stays down over the moves between.
    if ((words[0] == "press" || words[0] == "release") && words.size() == 4) {
      return RunTool(with(move, {words[1], words[2], words[0] == "press" ? "mousedown" : "mouseup", words[3]}),
                     m_x.env()) == 0;
    }
    // The wheel's buttons: 4 away from the player, 5 towards; a tilt, 6 to
    // the left and 7 to the right.
    if ((words[0] == "wheel" || words[0] == "tilt") && words.size() == 4) {
      const int notches = std::atoi(words[3].c_str());
      const char* button = words[0] == "wheel" ? (notches > 0 ? "4" : "5") : (notches > 0 ? "7" : "6");
      return RunTool(with(move, {words[1], words[2], "click", "--repeat", std::to_string(std::abs(notches)), button}),
                     m_x.env()) == 0;
    }
    if (words[0] == "confirm" && words.size() == 5) return Confirm(words);
    if (words[0] == "dismiss" && words.size() == 4) return Dismiss(words);
    // The window manager closes the window on its Alt+F4; without one the
    // message it would send is sent here.
    if (words[0] == "close" && words.size() == 1) {
      if (m_window_manager) return CloseByWindowManager();
      return e2e::SendDeleteWindow(m_x.display(), m_window);
    }
    // The window destroyed by another client, as after a crash of ours or
    // of the window manager: no close message, the window is simply gone.
    if (words[0] == "destroy" && words.size() == 1) {
      return RunTool({"xdotool", "windowclose", m_window}, m_x.env()) == 0;
    }
    // The player's drag of the frame, as the window system carries it out
    // (without a window manager there is no frame to drag).
    if ((words[0] == "resize" || (words[0] == "drag" && !m_window_manager)) && words.size() == 3) {
      return RunTool({"xdotool", "windowsize", "--sync", m_window, words[1], words[2]}, m_x.env()) == 0;
    }
    // The same by a drag of the frame's bottom right corner (a window
    // manager's frame only).
    if (words[0] == "drag" && words.size() == 3 && m_window_manager) {
      return DragFrameCorner(std::atoi(words[1].c_str()), std::atoi(words[2].c_str()));
    }
    if ((words[0] == "keydown" || words[0] == "keyup") && words.size() == 2) {
      return RunTool({"xdotool", words[0], KeyName(std::atoi(words[1].c_str()), 0)}, m_x.env()) == 0;
    }
    if (words[0] == "key" && words.size() == 3) {
      const std::string name = KeyName(std::atoi(words[1].c_str()), static_cast<unsigned>(std::atoi(words[2].c_str())));
      return RunTool({"xdotool", "key", name}, m_x.env()) == 0;
    }
    return false;
  }

  // Alt+F4 closes the active window: the game's, brought to the front first
  // as the player's own window would be (a dialog closed before may have
  // left the focus elsewhere). Done once the program says it was asked to
  // close; a key the window manager never took fails here, with its reason,
  // and ends the program rather than leaving the play to wait to its time
  // limit. The key is not sent again: a program that lost a close it was
  // sent must fail.
  bool CloseByWindowManager() {
    // The program's terminal output, where its log lines go (fd 1).
    std::error_code error;
    const fs::path output = fs::read_symlink("/proc/" + std::to_string(m_pid) + "/fd/1", error);
    const std::uintmax_t before = error ? 0 : fs::file_size(output, error);
    if (error) {
      ADD_FAILURE() << "close: the program's output is not to be found";
      return false;
    }
    if (RunTool({"xdotool", "windowactivate", "--sync", m_window}, m_x.env()) != 0 ||
        RunTool({"xdotool", "key", "--clearmodifiers", "alt+F4"}, m_x.env()) != 0) {
      return false;
    }
    const std::string taken = "[MainWindow] 閉じる操作を受けました";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(output, std::ios::binary);
      in.seekg(static_cast<std::streamoff>(before));
      const std::string since((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (since.find(taken) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "close: 30 s after Alt+F4 under the window manager the program has not logged \"" << taken
                  << "\"";
    kill(m_pid, SIGKILL);
    return false;
  }

  // Waits for a shown window of that title other than the game's and brings
  // it forward: by the window manager when there is one, else by the focus.
  bool FocusWindowTitled(const std::string& title, std::string* found = nullptr) {
    std::string out;
    if (RunTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", title}, m_x.env(), &out) != 0) {
      return false;
    }
    const std::string id = out.substr(0, out.find('\n'));
    if (id.empty() || id == m_window) return false;
    const int focused = m_window_manager ? RunTool({"xdotool", "windowactivate", "--sync", id}, m_x.env())
                                         : RunTool({"xdotool", "windowfocus", "--sync", id}, m_x.env());
    if (found != nullptr) *found = id;
    return focused == 0;
  }

  // Drags the bottom right corner of the window manager's frame with the
  // mouse (the grip at the right end of the handle under the window) until
  // the client area is width x height; done once the server has it so.
  bool DragFrameCorner(int width, int height) {
    std::string info, extents;
    if (RunTool({"xwininfo", "-id", m_window}, m_x.env(), &info) != 0) return false;
    if (RunTool({"xprop", "-id", m_window, "_NET_FRAME_EXTENTS"}, m_x.env(), &extents) != 0) return false;
    const auto field = [&info](const std::string& name) {
      const std::size_t at = info.find(name + ":");
      return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + name.size() + 1);
    };
    // The client area on the screen.
    const int x = field("Absolute upper-left X"), y = field("Absolute upper-left Y");
    const int w = field("Width"), h = field("Height");
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    int left = 0, right = 0, top = 0, bottom = 0;
    const std::size_t equals = extents.find('=');
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || equals == std::string::npos ||
        std::sscanf(extents.c_str() + equals + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom) != 4 || bottom < 2) {
      return false;
    }
    // The handle under the client (its borders included in `bottom`).
    const int from_x = x + w - 4, from_y = y + h + bottom / 2;
    const int to_x = from_x + (width - w), to_y = from_y + (height - h);
    std::vector<std::string> drag = {"xdotool", "mousemove", std::to_string(from_x), std::to_string(from_y),
                                     "mousedown", "1"};
    for (int step = 1; step <= 4; ++step) {
      drag.insert(drag.end(), {"mousemove", std::to_string(from_x + (to_x - from_x) * step / 4),
                               std::to_string(from_y + (to_y - from_y) * step / 4), "sleep", "0.05"});
    }
    drag.insert(drag.end(), {"mouseup", "1"});
    if (RunTool(drag, m_x.env()) != 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int got_w = 0, got_h = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (ReadWindowSize(m_x.display(), m_window, &got_w, &got_h) && got_w == width && got_h == height) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the drag left the window at " << got_w << "x" << got_h;
    return false;
  }

  // Clicks, waits for the question window the click opens (found by its
  // title), brings it forward and answers it with keys: Return for Yes (the
  // default button), Tab and Return for No.
  bool Confirm(const std::vector<std::string>& words) {
    const std::vector<std::string> click = {"xdotool", "mousemove", "--window", m_window, words[1], words[2], "click", "1"};
    if (RunTool(click, m_x.env()) != 0) return false;
    std::string id;
    if (!FocusWindowTitled(words[3], &id)) return false;
    const auto work = m_work.find(words[3]);
    if (work != m_work.end() && !work->second(id)) return false;
    const bool yes = words[4] == "yes";
    if (yes) m_exit_answered = std::chrono::steady_clock::now();
    m_answers_given.push_back(words[3] + " " + words[4]);
    return RunTool(yes ? std::vector<std::string>{"xdotool", "key", "Return"}
                       : std::vector<std::string>{"xdotool", "key", "Tab", "Return"},
                   m_x.env()) == 0;
  }

  // Presses the key that opens a modal window, waits for the window of that
  // title, brings it forward and closes it with Escape; done once no window
  // of that title is shown any more.
  bool Dismiss(const std::vector<std::string>& words) {
    const std::string key = KeyName(std::atoi(words[1].c_str()), static_cast<unsigned>(std::atoi(words[2].c_str())));
    if (RunTool({"xdotool", "key", key}, m_x.env()) != 0) return false;
    std::string id;
    if (!FocusWindowTitled(words[3], &id)) return false;
    const auto work = m_work.find(words[3]);
    const bool closed = work != m_work.end() && work->second(id);
    if (!closed && RunTool({"xdotool", "key", "Escape"}, m_x.env()) != 0) return false;
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (RunTool({"xdotool", "search", "--onlyvisible", "--name", words[3]}, m_x.env(), &out) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
    m_answers_given.push_back(words[3] + " escape");
    return true;
  }

  const XServer& m_x;
  bool m_window_manager;
  bool m_focus_by_window_manager = false;
  pid_t m_pid = -1;
  int m_requests[2] = {-1, -1}, m_answers[2] = {-1, -1};
  std::string m_pending, m_window, m_geometry;
  int m_carried = 0, m_slowest = 0;
  std::vector<std::string> m_failures, m_carried_requests;
  std::vector<std::string> m_answers_given;
  std::optional<std::chrono::steady_clock::time_point> m_exit_answered;
  std::map<std::string, std::function<bool(const std::string& id)>> m_work;
  std::function<void(const std::string& id)> m_watch;
  std::function<void(const std::string& request)> m_before;
};

// A run of the prepared game on this X server, its input requests carried
// out by the driver.
inline ProgramRun RealInputRun(const fs::path& work, const std::string& steps, const XServer& x, XInputDriver& driver,
                               int seconds) {
  ProgramRun run;
  run.program = (work / "game" / "torvex").string();
  run.extra_env = TestRunEnvironment(work, steps, work / "captures");
  run.extra_env.push_back("DISPLAY=" + x.display());
  run.extra_env.push_back("QT_QPA_PLATFORM=xcb");
  run.extra_env.push_back("TORVEX_TEST_INPUT_DRIVER=3,4");
  run.output = (work / "output.txt").string();
  run.seconds = seconds;
  run.fds = driver.ProgramFds();
  run.poll = [&driver](pid_t pid) { driver.Poll(pid); };
  return run;
}

// The same run on the real clock (without the test's frame clock), as a
// player plays: a fade lasts its milliseconds and the input that comes
// meanwhile lands where a player's would.
inline ProgramRun RealClockInputRun(const fs::path& work, const std::string& steps, const XServer& x,
                                    XInputDriver& driver, int seconds) {
  ProgramRun run = RealInputRun(work, steps, x, driver, seconds);
  std::erase(run.extra_env, std::string("TORVEX_TEST_CLOCK=16"));
  return run;
}

// Lets the run's poll carry the driver's requests out and, once `request`
// has been carried out, call `act` once with the program's pid (it may
// take its time: the program runs on meanwhile). *acted tells whether it
// came to that.
inline void ActOnceAfterRequest(ProgramRun* run, XInputDriver& driver, std::string request,
                                std::function<void(pid_t pid)> act, bool* acted) {
  *acted = false;
  run->poll = [&driver, request = std::move(request), act = std::move(act), acted](pid_t pid) {
    driver.Poll(pid);
    const std::vector<std::string>& done = driver.requests();
    if (*acted || std::find(done.begin(), done.end(), request) == done.end()) return;
    *acted = true;
    act(pid);
  };
}

// A preparation of a real-input play: while `wanted` says yes to the run's
// output so far, the xdotool command `tap` goes to the X server every `gap`,
// `most` times at most; *taps counts them.
inline std::function<void(const XServer& x, XInputDriver& driver)> TapWhile(
    const fs::path& output, std::function<bool(const std::string& log)> wanted, std::vector<std::string> tap,
    std::chrono::milliseconds gap, int most, int* taps) {
  return [=](const XServer& x, XInputDriver& driver) {
    auto last_tap = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    driver.set_watch([=, env = x.env()](const std::string& /*id*/) {
      if (*taps >= most || std::chrono::steady_clock::now() - *last_tap < gap) return;
      std::string log;
      ReadWholeFileText(output.string(), &log);
      if (!wanted(log)) return;
      *last_tap = std::chrono::steady_clock::now();
      ++*taps;
      RunTool(tap, env);
    });
  };
}

// The plays parametrised by the window manager: the first tool such a play
// needs that is not installed (null when all are), and the cases' names.
inline const char* MissingRealInputTool(bool window_manager) {
  for (const char* tool :
       {"Xvfb", "xdotool", "xprop", "xwininfo", window_manager ? "openbox" : "xdotool"}) {
    if (!OnPath(tool)) return tool;
  }
  return nullptr;
}

inline std::string WindowManagerCaseName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "Openbox" : "NoWindowManager";
}

// How the input of a play parametrised by it reaches the program: synthetic
// steps, or real input on a private X server without or under openbox; and
// the cases' names.
enum class PlayInput { kSynthetic, kX11, kX11Openbox };

inline std::string PlayInputName(const ::testing::TestParamInfo<PlayInput>& info) {
  switch (info.param) {
    case PlayInput::kSynthetic:
      return "SyntheticSteps";
    case PlayInput::kX11:
      return "RealInput";
    case PlayInput::kX11Openbox:
      return "RealInputOpenbox";
  }
  return "";
}

// The fixture of such plays: a real-input case is skipped when a tool it
// needs is not installed; each case works in a folder of its own.
class PlayInputTest : public ::testing::TestWithParam<PlayInput> {
 protected:
  void SetUp() override {
    if (GetParam() == PlayInput::kSynthetic) return;
    if (const char* tool = MissingRealInputTool(GetParam() == PlayInput::kX11Openbox)) {
      GTEST_SKIP() << tool << " is not installed";
    }
  }
  /// `name` + "_" + the case's name, under the work folder of the plays.
  fs::path Work(const std::string& name) const {
    return fs::path(TORVEX_E2E_WORK_DIR) / (name + "_" + PlayInputName({GetParam(), 0}));
  }
};

// One start of the game laid out in `work`/game, playing `steps` with the
// input given, its output to `work`/`output`; `poll` is called while it
// runs; `args`, the program's switches (a start position). RunPlay's exit
// code, -2 when the X server did not start.
inline int RunPlayWith(const fs::path& work, const fs::path& steps, const std::string& output, PlayInput input,
                       std::function<void(pid_t)> poll = nullptr, const std::vector<std::string>& args = {}) {
  fs::create_directories(work / "captures");
  if (input == PlayInput::kSynthetic) {
    ProgramRun run;
    run.program = (work / "game" / "torvex").string();
    run.args = args;
    run.extra_env = TestRunEnvironment(work, steps.string(), work / "captures");
    run.output = (work / output).string();
    run.seconds = 120;
    run.poll = std::move(poll);
    run.args = args;
    return RunPlay(work, run);
  }
  const bool window_manager = input == PlayInput::kX11Openbox;
  XServer x;
  std::string why;
  if (!x.Start(work / "home", window_manager, &why)) {
    ADD_FAILURE() << why;
    return -2;
  }
  XInputDriver driver(x, window_manager);
  ProgramRun run = RealInputRun(work, steps.string(), x, driver, 120);
  run.output = (work / output).string();
  run.args = args;
  if (poll) {
    run.poll = [driven = run.poll, poll](pid_t pid) {
      driven(pid);
      poll(pid);
    };
  }
  const int code = RunPlay(work, run);
  EXPECT_TRUE(driver.failures().empty());
  return code;
}

// A copy of the sample laid out in `work` (its folder in `game` when asked)
// playing the test opening of `data` with `data`/steps.txt and the input
// given, its output to `work`/output.txt; RunPlayWith's exit code.
inline int PlayTestOpening(const fs::path& work, const fs::path& data, PlayInput input, fs::path* game = nullptr) {
  const fs::path laid_out = LayOutSampleGame(work);
  if (game != nullptr) *game = laid_out;
  return RunPlayWith(work, data / "steps.txt", "output.txt", input, nullptr, StartAtTestOpening(laid_out, data));
}

// The pixels of a shown X window (decimal id) as a picture; empty when they
// cannot be read.
inline ImageBgra WindowPicture(const std::string& display, const std::string& window) {
  ImageBgra picture;
  if (!ReadWindowPixels(display, window, &picture.width, &picture.height, &picture.pixels)) return {};
  picture.stride = picture.width * 4;
  for (std::size_t i = 3; i < picture.pixels.size(); i += 4) picture.pixels[i] = 255;
  return picture;
}

// A window's place on the screen and its size (xwininfo's absolute
// upper-left corner: under a window manager that of the client, not of its
// frame); false when it cannot be read.
inline bool ReadScreenRect(const std::vector<std::string>& env, const std::string& window, int* x, int* y, int* w,
                           int* h) {
  std::string info;
  if (RunTool({"xwininfo", "-id", window}, env, &info) != 0) return false;
  const auto field = [&info](const char* name, int* value) {
    const std::size_t at = info.find(name);
    if (at == std::string::npos) return false;
    *value = std::atoi(info.c_str() + at + std::strlen(name));
    return true;
  };
  return field("Absolute upper-left X:", x) && field("Absolute upper-left Y:", y) && field("Width:", w) &&
         field("Height:", h);
}

// What the screen shows of the window's client area (decimal id), as far
// as it lies on the screen (a window manager's frame may push its right
// edge off it); empty when it cannot be read.
inline ImageBgra ShownClientArea(const XServer& x, const std::string& window) {
  std::string root;
  int wx = 0, wy = 0, ww = 0, wh = 0;
  if (RunTool({"xwininfo", "-root"}, x.env(), &root) != 0 || !ReadScreenRect(x.env(), window, &wx, &wy, &ww, &wh)) {
    return {};
  }
  const std::size_t id = root.find("Window id: ");
  if (id == std::string::npos) return {};
  const ImageBgra screen =
      WindowPicture(x.display(), std::to_string(std::strtoul(root.c_str() + id + 11, nullptr, 16)));
  ImageBgra area;
  area.width = std::max(0, std::min(ww, screen.width - wx));
  area.height = std::max(0, std::min(wh, screen.height - wy));
  if (wx < 0 || wy < 0 || area.width == 0 || area.height == 0) return {};
  area.stride = area.width * 4;
  for (int row = 0; row < area.height; ++row) {
    const auto from = screen.pixels.begin() + static_cast<std::ptrdiff_t>(wy + row) * screen.stride + wx * 4;
    area.pixels.insert(area.pixels.end(), from, from + area.stride);
  }
  return area;
}

}  // namespace torvex::e2e
