// Message pump over Qt: one application object, the waits of the main thread
// over its dispatch, calls posted to the pump and its thread timers. The
// input the waits hold is pump_input_qt.cpp's, the quit latch
// pump_quit_qt.cpp's, and the end for a lost display, with the work it waits
// for, pump_display_qt.cpp's.
#include "platform/pump.h"
#include "platform/pump_qt_internal.h"
#include "platform/display_check.h"

#include "platform/clock.h"
#include "platform/files.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QThread>
#include <QTimer>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

namespace torvex {
namespace pump_internal {

QApplication* g_app = nullptr;
PumpObject* g_pump = nullptr;
std::atomic<Qt::HANDLE> g_main_thread{nullptr};

std::uint64_t g_delivered = 0;  // main thread only
std::uint64_t g_input_and_calls = 0;  // main thread only
// The outermost WaitEventOrMessage running (depth) and when it delivered its
// first message (0: none yet). Main thread only.
int g_wait_depth = 0;
std::uint64_t g_outer_wait_woke_us = 0;

void NoteDelivery() {
  ++g_delivered;
  if (g_wait_depth > 0 && g_outer_wait_woke_us == 0) g_outer_wait_woke_us = std::max<std::uint64_t>(NowUs(), 1);
}

bool OnMainThread() {
  return g_main_thread.load() != nullptr && QThread::currentThreadId() == g_main_thread.load();
}

}  // namespace pump_internal

using namespace pump_internal;

namespace {

int g_argc = 0;
char** g_argv = nullptr;
bool g_owns_app = false;
std::map<int, QTimer*> g_thread_timers;  // StartThreadTimer
std::atomic<QAbstractEventDispatcher*> g_dispatcher{nullptr};

std::mutex g_early_mutex;
std::vector<std::function<void()>> g_early_posts;

void RunEarlyPosts() {
  std::vector<std::function<void()>> posts;
  {
    std::lock_guard<std::mutex> lock(g_early_mutex);
    posts.swap(g_early_posts);
  }
  for (auto& fn : posts) PostToPump(std::move(fn));
}

}  // namespace

// The window system libraries want a private runtime folder. Where the
// environment names none that may be used (none, a relative path, a file, a
// folder others may enter), the folder the locks use is taken
// (StartupRuntimeFolder); only when there is none, a fresh one, removed
// again when the process ends.
void EnsureRuntimeFolder() {
  const char* current = std::getenv("XDG_RUNTIME_DIR");
  if (current != nullptr && current[0] == '/' && IsOwnPrivateFolder(current)) return;
  std::string folder = StartupRuntimeFolder();
  if (folder.empty()) {
    static std::string s_fresh;
    if (s_fresh.empty()) {
      s_fresh = MakePrivateTempFolder("torvex-runtime-");
      if (!s_fresh.empty()) std::atexit([] { RemovePrivateFolder(s_fresh); });
    }
    folder = s_fresh;
  }
  if (!folder.empty()) ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

namespace {
// The tools' display check keeps its connection until their application
// object has connected (its constructor runs the pre-routines then).
DisplayCheckConnection g_tool_display_check;
void CloseToolDisplayCheck() { g_tool_display_check.Close(); }
}  // namespace

bool PrepareToolkitStart(const char* program, int argc, char** argv) {
  std::string reason;
  if (!HasDisplayForPlatform(argc, argv, &reason, &g_tool_display_check)) {
    std::fprintf(stderr, "%s: %s\n", program, reason.c_str());
    return false;
  }
  EnsureRuntimeFolder();
  if (g_tool_display_check.held()) qAddPreRoutine(&CloseToolDisplayCheck);
  return true;
}

bool InitPump(int* argc, char** argv, std::string* error) {
  if (g_pump != nullptr) return true;
  if (QCoreApplication::instance() == nullptr) {
    g_argc = argc != nullptr ? *argc : 0;
    g_argv = argv;
    static char arg0[] = "torvex";
    static char* fallback_argv[] = {arg0, nullptr};
    if (g_argv == nullptr || g_argc == 0) {
      g_argc = 1;
      g_argv = fallback_argv;
    }
    // QApplication aborts when no display can be opened; test first so the
    // caller can report the failure. The check's connection stays open until
    // the toolkit has its own, so a server with no other client does not
    // reset in between.
    DisplayCheckConnection check;
    if (!HasDisplayForPlatform(g_argc, g_argv, error, &check)) return false;
    EnsureRuntimeFolder();
    qInstallMessageHandler(&ForwardQtMessage);
    g_making_app = true;
    g_start_warning.clear();
    g_app = new QApplication(g_argc, g_argv);
    g_making_app = false;
    g_start_warning.clear();
    check.Close();
    g_owns_app = true;
    QApplication::setQuitOnLastWindowClosed(false);
  } else {
    g_app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (g_app == nullptr) {
      if (error != nullptr) *error = "a non-GUI application object already exists";
      return false;
    }
  }
  g_main_thread.store(QThread::currentThreadId());
  g_pump = new PumpObject();
  g_app->installEventFilter(g_pump);
  g_dispatcher.store(QAbstractEventDispatcher::instance(g_app->thread()));
  RunEarlyPosts();
  return true;
}

bool IsPumpReady() { return g_pump != nullptr; }

bool IsOffPumpThread() {
  const Qt::HANDLE main = g_main_thread.load();
  return main != nullptr && QThread::currentThreadId() != main;
}

void ShutdownPump() {
  if (g_pump == nullptr) return;
  if (QuitEndBegun()) {
    SetQuitEnd(QuitEnd::kSaved);
    // The toolkit's teardown would wait for its thread that saw the display
    // go, which never comes back.
    if (g_display_lost.load() != 0) EndQuitWithoutToolkit();
  }
  DiscardHeldInput();
  RemoveQuitSignalHandlers();
  for (auto& [id, timer] : g_thread_timers) delete timer;
  g_thread_timers.clear();
  g_dispatcher.store(nullptr);
  g_app->removeEventFilter(g_pump);
  delete g_pump;
  g_pump = nullptr;
  if (g_owns_app) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete g_app;
    g_owns_app = false;
  }
  g_app = nullptr;
  g_main_thread.store(nullptr);
}

std::string PumpPlatformName() {
  if (g_app == nullptr) return {};
  return QGuiApplication::platformName().toStdString();
}

WaitableEvent::WaitableEvent(bool manual_reset, bool initially_set)
    : m_set(initially_set), m_manual_reset(manual_reset) {}

void WaitableEvent::Set() {
  m_set.store(true, std::memory_order_release);
  WakePump();
}

void WaitableEvent::Reset() { m_set.store(false, std::memory_order_release); }

bool WaitableEvent::TryConsume() {
  if (m_manual_reset) return m_set.load(std::memory_order_acquire);
  bool expected = true;
  return m_set.compare_exchange_strong(expected, false, std::memory_order_acq_rel);
}

WaitResult WaitEventOrMessage(WaitableEvent* event, std::uint32_t timeout_ms) {
  if (g_pump == nullptr || !OnMainThread()) return WaitResult::kFailed;
  if (event != nullptr && event->TryConsume()) return WaitResult::kSignalled;
  if (WaitsOutsideToolkit()) return WaitOutsideToolkit(event, timeout_ms);
  if (g_quit.load()) return WaitResult::kMessageArrived;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  if (g_wait_depth == 0) g_outer_wait_woke_us = 0;
  struct Depth {
    Depth() { ++g_wait_depth; }
    ~Depth() { --g_wait_depth; }
  } depth;
  // Anything already queued counts as arrived at once.
  std::uint64_t before = g_delivered;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (g_delivered != before) return WaitResult::kMessageArrived;

  for (;;) {
    if (event != nullptr && event->TryConsume()) return WaitResult::kSignalled;
    if (g_quit.load()) return WaitResult::kMessageArrived;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return WaitResult::kTimedOut;
    auto remaining = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
    int wake_ms = static_cast<int>((remaining + 999) / 1000);
    g_pump->m_wake.start(wake_ms);
    before = g_delivered;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    g_pump->m_wake.stop();
    if (event != nullptr && event->TryConsume()) return WaitResult::kSignalled;
    if (g_delivered != before) return WaitResult::kMessageArrived;
  }
}

std::uint64_t OuterWaitWokeUs() { return g_outer_wait_woke_us; }

std::uint64_t InputAndCallCount() { return g_input_and_calls; }

int PumpPendingMessages() {
  if (g_pump == nullptr || !OnMainThread()) return 0;
  std::uint64_t before = g_delivered;
  if (WaitsOutsideToolkit()) {
    LookAtDisplayForDeferredWork();
    HearWindowSystemCloses();
    DeliverPumpCalls();
    return static_cast<int>(g_delivered - before);
  }
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return static_cast<int>(g_delivered - before);
}

void PostToPump(std::function<void()> fn) {
  if (!fn) return;
  if (g_pump == nullptr) {
    std::lock_guard<std::mutex> lock(g_early_mutex);
    g_early_posts.push_back(std::move(fn));
    return;
  }
  QMetaObject::invokeMethod(g_pump, std::move(fn), Qt::QueuedConnection);
}

int StartThreadTimer(int interval_ms, std::function<void()> fn) {
  if (g_pump == nullptr || !fn) return 0;
  static int s_next_id = 0;
  const int id = ++s_next_id;
  auto* timer = new QTimer();
  QObject::connect(timer, &QTimer::timeout, std::move(fn));
  timer->start(interval_ms);
  g_thread_timers[id] = timer;
  return id;
}

void StopThreadTimer(int id) {
  auto it = g_thread_timers.find(id);
  if (it == g_thread_timers.end()) return;
  // A timer may be stopped from its own callback: delete it later.
  it->second->stop();
  it->second->deleteLater();
  g_thread_timers.erase(it);
}

void WakePump() {
  if (QAbstractEventDispatcher* dispatcher = g_dispatcher.load()) dispatcher->wakeUp();
}

double ProcessUptimeSeconds() {
  // Field 22 of /proc/self/stat: start time in clock ticks after boot.
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1.0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long start_ticks = 0;
  for (int i = 3; i <= 22 && (fields >> field); ++i) {
    if (i == 22) start_ticks = std::strtoull(field.c_str(), nullptr, 10);
  }
  long ticks_per_second = sysconf(_SC_CLK_TCK);
  timespec now{};
  if (start_ticks == 0 || ticks_per_second <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1.0;
  double boot_now = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  return boot_now - static_cast<double>(start_ticks) / static_cast<double>(ticks_per_second);
}

}  // namespace torvex
