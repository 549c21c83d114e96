// Shared by the pump's Qt files only (pump_qt.cpp, pump_input_qt.cpp,
// pump_quit_qt.cpp, pump_display_qt.cpp, pump_close_qt.cpp): the application object, the pump's
// own object with its event filter, the counts of what the waits delivered,
// the quit latch, where a quit's end is, and what the waits inside work the
// end for a lost display waits for do instead of the toolkit's dispatch.
#pragma once

#include "platform/pump.h"

#include <QApplication>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace torvex::pump_internal {

// The pump's own object: its wake-up timer, the posted calls (PostToPump)
// and the application-wide event filter (pump_input_qt.cpp) that counts
// what is delivered and holds input for our windows.
class PumpObject final : public QObject {
 public:
  PumpObject() { m_wake.setSingleShot(true); m_wake.setTimerType(Qt::PreciseTimer); }

  bool eventFilter(QObject* obj, QEvent* ev) override;
  bool event(QEvent* ev) override;

  QTimer m_wake;
};

extern QApplication* g_app;
extern PumpObject* g_pump;
extern std::atomic<Qt::HANDLE> g_main_thread;

bool OnMainThread();

// What the waits delivered. Main thread only.
extern std::uint64_t g_delivered;
extern std::uint64_t g_input_and_calls;
// The outermost WaitEventOrMessage running (depth) and when it delivered its
// first message (0: none yet). Main thread only.
extern int g_wait_depth;
extern std::uint64_t g_outer_wait_woke_us;
void NoteDelivery();

// The input holds now active (BeginInputHold). Main thread only.
extern int g_hold_depth;
// A window of the game (window_qt.cpp marks it): its input may be held.
bool IsEngineWindow(const QObject* obj);

// The quit latch (PostQuit) and its exit code.
extern std::atomic<bool> g_quit;
extern std::atomic<int> g_quit_code;

// BeginQuitEnd: where the main thread is in carrying out a quit.
enum class QuitEnd : int { kNone, kSaving, kSaved };
QuitEnd QuitEndNow();
void SetQuitEnd(QuitEnd phase);
// True once BeginQuitEnd was given the way to end the process.
bool QuitEndBegun();
// Waits up to `limit` for the main thread to begin carrying out a quit
// (BeginQuitEnd); true when it did.
bool WaitForQuitEndToBegin(std::chrono::seconds limit);
// The quit's saving is done and the display is gone: the process ends with
// the quit's exit code. Of two threads that get here, the second waits for
// the first to end it.
[[noreturn]] void EndQuitWithoutToolkit();
// On the toolkit's thread that saw the display go, while the main thread
// carries out a quit: the process ends, with the quit's exit code, once the
// quit's saving is done.
[[noreturn]] void EndQuitOnceSaved();
// ShutdownPump: SIGTERM, SIGINT and SIGHUP (when it was taken) take their
// default action again, and the pipe the pump watched for them is closed.
void RemoveQuitSignalHandlers();

// 0 while the display is there; 1 once a worker of the toolkit saw it go and
// handed the end to the main thread; 2 once the main thread took the loss
// (the handler runs, or is owed to work it waits for).
extern std::atomic<int> g_display_lost;
// While InitPump makes the application object: the toolkit's first warning,
// which names the display it could not reach before its fatal message.
extern bool g_making_app;
extern std::string g_start_warning;
void ForwardQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);

// Inside work the end for a lost display waits for (DisplayEndDeferral).
bool WaitsOutsideToolkit();
WaitResult WaitOutsideToolkit(WaitableEvent* event, std::uint32_t timeout_ms);
void LookAtDisplayForDeferredWork();
void DeliverPumpCalls();
// A close of a game window that the window system asked for meanwhile
// raises the quit latch, as SIGTERM does (pump_close_qt.cpp); nothing is
// dispatched but, at a Wayland compositor, its messages to the toolkit.
void HearWindowSystemCloses();
// The pump's filter: a close of a game window the window system brings
// while the waits leave the toolkit's dispatch alone (a compositor's, handed
// in by HearWindowSystemCloses) raises the quit latch the same way and is
// put back for the toolkit's next dispatch; true when it was taken.
bool HoldWindowSystemClose(QObject* obj, QEvent* ev);

}  // namespace torvex::pump_internal
