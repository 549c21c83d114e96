// The end of the program when its display goes away: the toolkit's warning
// that its connection broke, taken on the main thread or handed over to it,
// and the work the end waits for (DisplayEndDeferral), whose waits deliver
// only the pump's own posted calls and look at the display themselves. The
// toolkit's messages join the debug output.
#include "platform/pump.h"
#include "platform/pump_qt_internal.h"

#include "platform/debug_output.h"
#include "platform/text.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

namespace torvex {
namespace pump_internal {

// While InitPump makes the application object: the toolkit's first warning,
// which names the display it could not reach before its fatal message.
bool g_making_app = false;
std::string g_start_warning;
// 0 while the display is there; 1 once a worker of the toolkit saw it go and
// handed the end to the main thread; 2 once the main thread took the loss
// (the handler runs, or is owed to work it waits for).
std::atomic<int> g_display_lost{0};

namespace {

std::function<void()> g_display_lost_handler;
std::function<void()> g_display_loss_deferred_handler;
std::function<void(const std::string&)> g_toolkit_start_failure_handler;

// The X connection in error, looked at by the main thread itself: the
// toolkit finds it only inside its own dispatch, and ends the process
// there once its warning is told.
bool XConnectionBroken() {
  if (g_app == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  auto* x11 = g_app->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr && x11->connection() != nullptr && xcb_connection_has_error(x11->connection()) != 0;
}

// The toolkit's warning that the connection to its window system broke,
// after which it ends the process: the compositor's, or the X server's.
bool TellsDisplayLoss(const QString& message) {
  return message.startsWith(QLatin1String("The Wayland connection broke")) ||
         message.startsWith(QLatin1String("The X11 connection broke"));
}

// The toolkit warns once the connection to its window system broke, then
// ends the process at once: an X connection in error, or the compositor's.
bool DisplayConnectionBroken(const QString& message) {
  return message.startsWith(QLatin1String("The Wayland connection broke")) || XConnectionBroken();
}

// Work the end for a lost display waits for (DisplayEndDeferral), and a
// loss found while it runs. Main thread only.
int g_deferrals = 0;
int g_deferral_hold_depth = 0;  // the input holds when the first began
bool g_loss_owed = false;
std::atomic<bool> g_handler_called{false};  // written on the main thread
std::chrono::steady_clock::time_point g_loss_found;

// The display is gone: the program's handler, once, on the main thread. Once
// a quit's saving is done the end is the quit's own.
void EndForLostDisplay() {
  if (QuitEndNow() == QuitEnd::kSaved) EndQuitWithoutToolkit();
  if (g_handler_called.exchange(true)) return;
  g_display_lost.store(2);
  g_quit.store(true);  // every wait of the handler's saving answers at once
  if (g_display_lost_handler) g_display_lost_handler();
}

// A loss found while work the end waits for runs: the work goes on as
// under a quit, and the end follows it.
void OweDisplayEnd() {
  if (g_loss_owed || g_handler_called) return;
  g_loss_owed = true;
  g_loss_found = std::chrono::steady_clock::now();
  g_display_lost.store(2);
  g_quit.store(true);
  if (g_display_loss_deferred_handler) g_display_loss_deferred_handler();
}

// The loss as a worker of the toolkit saw it, handed to the main thread:
// inside such work it is owed (the call came from a wait of the work's,
// which goes on outside the toolkit), otherwise the end runs now.
void TakePostedDisplayLoss() {
  if (g_deferrals > 0) {
    OweDisplayEnd();
    return;
  }
  EndForLostDisplay();
}

}  // namespace

// The waits inside such work look at the display; the end owed runs once
// the work has had its time.
void LookAtDisplayForDeferredWork() {
  if (g_handler_called) return;
  if (!g_loss_owed) {
    if (g_display_lost.load() != 0 || XConnectionBroken()) OweDisplayEnd();
    return;
  }
  if (std::chrono::steady_clock::now() - g_loss_found >= std::chrono::milliseconds(kDeferredDisplayEndMs)) {
    EndForLostDisplay();
  }
}

// Whether the waits leave the toolkit's own dispatch alone: inside work the
// end waits for, and once the main thread took a loss. A wait for the
// player begun inside such work (a question, a screen: a further input
// hold) takes the window system's events as always, or it could never be
// answered.
bool WaitsOutsideToolkit() {
  return g_display_lost.load() == 2 || (g_deferrals > 0 && g_hold_depth <= g_deferral_hold_depth);
}

namespace {

// The same, handed over by the toolkit's thread. A quit that the main thread
// carries out already keeps its saving whole: that thread ends the process
// once the saving is done.
void EndForLostDisplayHandedOver() {
  if (QuitEndNow() != QuitEnd::kNone) return;
  TakePostedDisplayLoss();
}

// The toolkit told of the loss once more while its end is under way (a
// step of the end reached the toolkit, or another of its threads met the
// broken connection), and ends the process once this returns. On the main
// thread the handler goes on with the end from where it was; another
// thread waits for the end the main thread carries out (that of a quit,
// once its saving is done), a minute at most.
void GoOnWithTheEnd() {
  if (OnMainThread()) {
    if (g_display_lost_handler) g_display_lost_handler();
    return;
  }
  if (QuitEndNow() != QuitEnd::kNone) EndQuitOnceSaved();
  std::this_thread::sleep_for(std::chrono::minutes(1));
}

}  // namespace

// Qt's own warnings join the debug output instead of the terminal. A warning
// that the display went away comes right before the toolkit ends the
// process; the main thread ends it the program's way first. Wayland reports
// it on its event thread: that thread hands the end to the main thread and
// waits (ten seconds at most, should the main thread never take it). When
// the main thread has left its loop to carry out a quit, it takes no more
// hand-overs: that thread waits for the quit's saving and ends the process
// with the quit's exit code (BeginQuitEnd). The loss told again once the
// main thread took it is the same end (GoOnWithTheEnd), never the toolkit's.
void ForwardQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  DebugOut("[Qt] " + message.toStdString() + "\n");
  if (g_making_app) {
    if (type != QtFatalMsg) {
      if (g_start_warning.empty()) g_start_warning = message.toStdString();
      return;
    }
    // The toolkit aborts once this returns: the start ends the program's way.
    constexpr std::size_t kMaxReason = 160;
    std::string reason = !g_start_warning.empty() ? g_start_warning : message.toStdString();
    reason = reason.substr(0, reason.find('\n'));
    if (reason.size() > kMaxReason) {
      reason = std::string(CutUtf8(reason, kMaxReason)) + "...";
    }
    g_making_app = false;
    if (g_toolkit_start_failure_handler) g_toolkit_start_failure_handler(reason);
    std::fflush(nullptr);
    std::_Exit(1);
  }
  if (g_handler_called.load()) {
    if (TellsDisplayLoss(message)) GoOnWithTheEnd();
    return;
  }
  if (g_display_lost.load() == 0 && !DisplayConnectionBroken(message)) return;
  if (OnMainThread()) {
    // Told from inside the toolkit, which ends the process once this
    // returns: the end cannot wait for work still owed.
    EndForLostDisplay();
    return;
  }
  int none = 0;
  if (!g_display_lost.compare_exchange_strong(none, 1)) {
    // The main thread was handed the loss, or found it, already.
    if (TellsDisplayLoss(message)) GoOnWithTheEnd();
    return;
  }
  if (QuitEndNow() != QuitEnd::kNone) EndQuitOnceSaved();
  PostToPump(&EndForLostDisplayHandedOver);
  if (WaitForQuitEndToBegin(std::chrono::seconds(10))) EndQuitOnceSaved();
  if (g_display_lost.load() == 2) GoOnWithTheEnd();  // taken, and its end is under way
}

// Inside work the end for a lost display waits for, only the calls posted
// to the pump are delivered (a window's close is heard as a quit,
// HearWindowSystemCloses): the toolkit's own dispatch and its own posted
// calls (the Wayland connection's flush among them) end the process
// themselves on a display they find gone.
void DeliverPumpCalls() { QCoreApplication::sendPostedEvents(g_pump, 0); }

// A wait inside such work: posted calls and the quit latch, which a close
// of a game window raises.
WaitResult WaitOutsideToolkit(WaitableEvent* event, std::uint32_t timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (event != nullptr && event->TryConsume()) return WaitResult::kSignalled;
    LookAtDisplayForDeferredWork();
    HearWindowSystemCloses();
    if (g_quit.load()) return WaitResult::kMessageArrived;
    const std::uint64_t before = g_delivered;
    DeliverPumpCalls();
    if (g_delivered != before) return WaitResult::kMessageArrived;
    if (event != nullptr && event->TryConsume()) return WaitResult::kSignalled;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return WaitResult::kTimedOut;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(1)));
  }
}

}  // namespace pump_internal

using namespace pump_internal;

void BeginDisplayEndDeferral() {
  if (g_deferrals++ == 0) g_deferral_hold_depth = g_hold_depth;
}

void EndDisplayEndDeferral() {
  if (g_deferrals <= 0 || --g_deferrals > 0 || g_pump == nullptr || g_handler_called) return;
  // The work is done: a loss owed, or found only now, ends the program here,
  // in the program's own code.
  if (g_loss_owed || g_display_lost.load() != 0 || XConnectionBroken()) EndForLostDisplay();
}

void SetDisplayLossDeferredHandler(std::function<void()> handler) {
  g_display_loss_deferred_handler = std::move(handler);
}

void SetDisplayLostHandler(std::function<void()> handler) { g_display_lost_handler = std::move(handler); }

void SetToolkitStartFailureHandler(std::function<void(const std::string& reason)> handler) {
  g_toolkit_start_failure_handler = std::move(handler);
}

}  // namespace torvex
