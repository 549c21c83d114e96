// The quit latch of the pump (PostQuit), the listener told when it is first
// raised, SIGTERM, SIGINT and SIGHUP taken as quits, and the end of a quit the main
// thread carries out while the display may go away under it (BeginQuitEnd).
#include "platform/pump.h"
#include "platform/pump_qt_internal.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace torvex {
namespace pump_internal {

std::atomic<bool> g_quit{false};
std::atomic<int> g_quit_code{0};

}  // namespace pump_internal

using namespace pump_internal;

namespace {

// SetQuitListener: called once, when the latch is first raised.
std::mutex g_quit_listener_mutex;
std::function<void()> g_quit_listener;
std::atomic<bool> g_quit_heard{false};
// Posted by the signal handler (sem_post may be called there) for the thread
// that tells the listener while the main thread may be held elsewhere.
sem_t g_quit_signal_sem;
std::atomic<bool> g_quit_signal_sem_ready{false};

void NoteQuitRaised() {
  if (g_quit_heard.exchange(true)) return;
  std::function<void()> listener;
  {
    std::lock_guard<std::mutex> lock(g_quit_listener_mutex);
    listener = g_quit_listener;
  }
  if (listener) listener();
}

std::mutex g_quit_end_mutex;
std::condition_variable g_quit_end_cv;
QuitEnd g_quit_end = QuitEnd::kNone;   // under g_quit_end_mutex
std::function<void()> g_quit_end_now;  // set once, before g_quit_end leaves kNone
std::atomic<bool> g_quit_end_claimed{false};

int g_signal_pipe[2] = {-1, -1};
QSocketNotifier* g_signal_notifier = nullptr;
bool g_hangup_taken = false;  // SIGHUP is ours (it was not ignored)

}  // namespace

namespace pump_internal {

QuitEnd QuitEndNow() {
  std::lock_guard<std::mutex> lock(g_quit_end_mutex);
  return g_quit_end;
}

void SetQuitEnd(QuitEnd phase) {
  {
    std::lock_guard<std::mutex> lock(g_quit_end_mutex);
    g_quit_end = phase;
  }
  g_quit_end_cv.notify_all();
}

bool QuitEndBegun() { return static_cast<bool>(g_quit_end_now); }

bool WaitForQuitEndToBegin(std::chrono::seconds limit) {
  std::unique_lock<std::mutex> lock(g_quit_end_mutex);
  return g_quit_end_cv.wait_for(lock, limit, [] { return g_quit_end != QuitEnd::kNone; });
}

// The quit's saving is done and the display is gone: the process ends with
// the quit's exit code. Of two threads that get here, the second waits for
// the first to end it.
[[noreturn]] void EndQuitWithoutToolkit() {
  if (!g_quit_end_claimed.exchange(true)) {
    if (g_quit_end_now) g_quit_end_now();
    std::fflush(nullptr);
    std::_Exit(g_quit_code.load());
  }
  for (;;) ::pause();
}

// On the toolkit's thread that saw the display go, while the main thread
// carries out a quit: the process ends, with the quit's exit code, once the
// quit's saving is done. The shutdown watchdog, started with the quit, ends
// a saving that never does; the wait here has a bound of its own as well.
[[noreturn]] void EndQuitOnceSaved() {
  {
    std::unique_lock<std::mutex> lock(g_quit_end_mutex);
    g_quit_end_cv.wait_for(lock, std::chrono::seconds(30), [] { return g_quit_end == QuitEnd::kSaved; });
  }
  EndQuitWithoutToolkit();
}

void RemoveQuitSignalHandlers() {
  if (g_signal_notifier == nullptr) return;
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  if (g_hangup_taken) ::signal(SIGHUP, SIG_DFL);
  g_hangup_taken = false;
  delete g_signal_notifier;
  g_signal_notifier = nullptr;
  ::close(g_signal_pipe[0]);
  ::close(g_signal_pipe[1]);
  g_signal_pipe[0] = g_signal_pipe[1] = -1;
}

}  // namespace pump_internal

void PostQuit(int exit_code) {
  bool expected = false;
  if (g_quit.compare_exchange_strong(expected, true)) g_quit_code.store(exit_code);
  NoteQuitRaised();
  WakePump();
}

void SetQuitListener(std::function<void()> listener) {
  std::lock_guard<std::mutex> lock(g_quit_listener_mutex);
  g_quit_listener = std::move(listener);
}

void BeginQuitEnd(std::function<void()> end_now) {
  if (g_quit_end_now) return;
  g_quit_end_now = std::move(end_now);
  SetQuitEnd(QuitEnd::kSaving);
}

bool IsQuitPending() { return g_quit.load(); }
int QuitExitCode() { return g_quit_code.load(); }
void ClearQuit() {
  g_quit.store(false);
  g_quit_code.store(0);
}

namespace {
// Raises the latch itself, so start-up sees the request before any pump
// runs; the byte wakes a waiting pump.
void OnQuitSignal(int) {
  bool expected = false;
  if (g_quit.compare_exchange_strong(expected, true)) g_quit_code.store(0);
  char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(g_signal_pipe[1], &byte, 1);
  if (g_quit_signal_sem_ready.load()) ::sem_post(&g_quit_signal_sem);
}
}  // namespace

void InstallQuitSignalHandlers() {
  if (g_signal_pipe[0] < 0) {
    if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // The listener hears a signal on a thread of its own: the main thread
    // may be held where the pipe is not read (a driver's wait).
    [[maybe_unused]] static const bool s_listening = [] {
      if (::sem_init(&g_quit_signal_sem, 0, 0) != 0) return false;
      g_quit_signal_sem_ready.store(true);
      std::thread([] {
        while (::sem_wait(&g_quit_signal_sem) != 0 && errno == EINTR) {
        }
        NoteQuitRaised();
      }).detach();
      return true;
    }();
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    // A hangup (the terminal closed, a remote login dropped) is a quit as
    // well, unless the program was started to outlive one (nohup), which
    // left it ignored.
    struct sigaction hangup {};
    g_hangup_taken = ::sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN &&
                     ::sigaction(SIGHUP, &action, nullptr) == 0;
  }
  if (g_pump == nullptr || g_signal_notifier != nullptr) return;
  g_signal_notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, g_pump);
  QObject::connect(g_signal_notifier, &QSocketNotifier::activated, g_pump, [] {
    char buffer[16];
    while (::read(g_signal_pipe[0], buffer, sizeof buffer) > 0) {
    }
    PostQuit(0);
  });
}

}  // namespace torvex
