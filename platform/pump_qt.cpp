// Message pump over Qt: one application object, an application-wide event
// filter that counts delivered events (so a wait knows a message arrived)
// and holds input for our windows while a wait wants to look at it.
//
// That filter is the one point where input enters the engine. The window
// system sends pointer input to the native window under the pointer, which
// for an engine window is mostly its drawing child; the filter moves such
// input over to the top-level window in its coordinates, so everything
// after it sees one window. Injected test input is posted where the window
// system would send it and takes the same way.
#include "platform/pump.h"
#include "platform/display_check.h"
#include "platform/key_state.h"
#include "platform/qt_keys.h"

#include "platform/debug_output.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <utility>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace torvex {
namespace {

// Dynamic property that window_qt.cpp sets on the QWindow of every engine
// window whose input may be held.
constexpr const char* kHoldProperty = "torvex_hold_input";
// Dynamic property of a child window whose input belongs to its top-level
// engine window (the drawing surface).
constexpr const char* kRouteProperty = "torvex_route_input";
// Set on an engine window whose menu bar is out of the player's reach (a
// question waits over it): a menu's access key is held with the rest of
// its input, in the order it came, instead of reaching the bar.
constexpr const char* kMenuOffProperty = "torvex_menu_off";

struct HeldInput {
  InputEvent info;
  std::unique_ptr<QEvent> event;
  QPointer<QObject> target;
};

class PumpObject;

int g_argc = 0;
char** g_argv = nullptr;
QApplication* g_app = nullptr;
bool g_owns_app = false;
PumpObject* g_pump = nullptr;
std::map<int, QTimer*> g_thread_timers;  // StartThreadTimer
std::atomic<QAbstractEventDispatcher*> g_dispatcher{nullptr};
std::atomic<Qt::HANDLE> g_main_thread{nullptr};

std::atomic<bool> g_quit{false};
std::atomic<int> g_quit_code{0};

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

// BeginQuitEnd: where the main thread is in carrying out a quit.
enum class QuitEnd : int { kNone, kSaving, kSaved };
std::mutex g_quit_end_mutex;
std::condition_variable g_quit_end_cv;
QuitEnd g_quit_end = QuitEnd::kNone;   // under g_quit_end_mutex
std::function<void()> g_quit_end_now;  // set once, before g_quit_end leaves kNone
std::atomic<bool> g_quit_end_claimed{false};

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
int g_hold_depth = 0;
int g_pointer_notes = 0;
int g_pointer_drops = 0;
bool g_replaying = false;
InputWatcher g_input_watcher;
std::deque<HeldInput> g_held;

int g_signal_pipe[2] = {-1, -1};
QSocketNotifier* g_signal_notifier = nullptr;

std::mutex g_early_mutex;
std::vector<std::function<void()>> g_early_posts;

bool OnMainThread() {
  return g_main_thread.load() != nullptr && QThread::currentThreadId() == g_main_thread.load();
}

// Qt key -> Windows virtual-key code (0 when there is none).
int ToVirtualKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 0x41 + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return 0x30 + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Return: case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Print: return 0x2C;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    default: return 0;
  }
}

// The left or right code (160..165) of a Shift, Ctrl or Alt press, read from
// the XKB key code the window system gives (the evdev code + 8); 0 for other
// keys and where no key code comes (the offscreen platform).
int SideOfModifierKey(int vk, std::uint32_t native_scan_code) {
  struct Side {
    int vk;
    std::uint32_t code;
    int side;
  };
  static constexpr Side kSides[] = {{0x10, 50, 0xA0}, {0x10, 62, 0xA1}, {0x11, 37, 0xA2},
                                    {0x11, 105, 0xA3}, {0x12, 64, 0xA4}, {0x12, 108, 0xA5}};
  for (const Side& s : kSides) {
    if (s.vk == vk && s.code == native_scan_code) return s.side;
  }
  return 0;
}

int FromVirtualKey(int vk) {
  if (vk >= 0x41 && vk <= 0x5A) return Qt::Key_A + (vk - 0x41);
  if (vk >= 0x30 && vk <= 0x39) return Qt::Key_0 + (vk - 0x30);
  if (vk >= 0x70 && vk <= 0x87) return Qt::Key_F1 + (vk - 0x70);
  for (int key : {int(Qt::Key_Backspace), int(Qt::Key_Tab), int(Qt::Key_Return), int(Qt::Key_Shift),
                  int(Qt::Key_Control), int(Qt::Key_Alt), int(Qt::Key_Escape), int(Qt::Key_Space),
                  int(Qt::Key_PageUp), int(Qt::Key_PageDown), int(Qt::Key_End), int(Qt::Key_Home),
                  int(Qt::Key_Left), int(Qt::Key_Up), int(Qt::Key_Right), int(Qt::Key_Down),
                  int(Qt::Key_Insert), int(Qt::Key_Delete)}) {
    if (ToVirtualKey(key) == vk) return key;
  }
  return 0;
}

MouseButton ToButton(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return MouseButton::kLeft;
    case Qt::RightButton: return MouseButton::kRight;
    case Qt::MiddleButton: return MouseButton::kMiddle;
    case Qt::BackButton: return MouseButton::kX1;
    case Qt::ForwardButton: return MouseButton::kX2;
    default: return MouseButton::kNone;
  }
}

Qt::MouseButton FromButton(MouseButton button) {
  switch (button) {
    case MouseButton::kLeft: return Qt::LeftButton;
    case MouseButton::kRight: return Qt::RightButton;
    case MouseButton::kMiddle: return Qt::MiddleButton;
    case MouseButton::kX1: return Qt::BackButton;
    case MouseButton::kX2: return Qt::ForwardButton;
    default: return Qt::NoButton;
  }
}

std::uint32_t ToModifiers(Qt::KeyboardModifiers mods) {
  std::uint32_t out = 0;
  if (mods & Qt::ShiftModifier) out |= kModShift;
  if (mods & Qt::ControlModifier) out |= kModControl;
  if (mods & Qt::AltModifier) out |= kModAlt;
  return out;
}

Qt::KeyboardModifiers FromModifiers(std::uint32_t mods) {
  Qt::KeyboardModifiers out;
  if (mods & kModShift) out |= Qt::ShiftModifier;
  if (mods & kModControl) out |= Qt::ControlModifier;
  if (mods & kModAlt) out |= Qt::AltModifier;
  return out;
}

// The client widget of an engine window (window_qt.cpp names it).
QWidget* ClientWidgetOf(QWindow* window) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->windowHandle() == window) {
      auto* client = top->findChild<QWidget*>(QStringLiteral("torvex_client"));
      return client != nullptr ? client : top;
    }
  }
  return nullptr;
}

QPoint WindowToClient(QWindow* window, QPointF pos) {
  QWidget* client = ClientWidgetOf(window);
  QPoint p = pos.toPoint();
  if (client == nullptr) return p;
  return client->mapFrom(client->window(), p);
}

QPoint ClientToWindow(QWindow* window, QPoint pos) {
  QWidget* client = ClientWidgetOf(window);
  if (client == nullptr) return pos;
  return client->mapTo(client->window(), pos);
}

bool IsHoldTarget(QObject* obj) {
  if (!obj->isWindowType()) return false;
  return obj->property(kHoldProperty).toBool();
}

// X11's automatic repeat sends a release and a press with the same time
// for every repeat; the toolkit calls the release a repeat only when the
// press is already in its queue, which under load it may not be yet. A
// release of a key the X server still holds down is such a repeat (the
// press is on its way): the key never went up. Asked once per release.
bool IsRepeatRelease(const QKeyEvent* key) {
  if (key->isAutoRepeat()) return true;
  static const QKeyEvent* s_last_event = nullptr;
  static quint64 s_last_time = 0;
  static quint32 s_last_code = 0;
  static bool s_last_answer = false;
  const quint32 code = key->nativeScanCode();
  if (key == s_last_event && key->timestamp() == s_last_time && code == s_last_code) return s_last_answer;
  bool down = false;
  auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (code > 0 && code < 256 && x11 != nullptr && x11->connection() != nullptr) {
    xcb_connection_t* connection = x11->connection();
    if (xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr)) {
      down = (reply->keys[code / 8] & (1u << (code % 8))) != 0;
      std::free(reply);
    }
  }
  s_last_event = key;
  s_last_time = key->timestamp();
  s_last_code = code;
  s_last_answer = down;
  return down;
}

bool ToInputEvent(QObject* obj, QEvent* ev, InputEvent* out) {
  auto* window = static_cast<QWindow*>(obj);
  out->time_ms = NowMs();
  switch (ev->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      auto* me = static_cast<QMouseEvent*>(ev);
      out->kind = ev->type() == QEvent::MouseButtonPress     ? InputKind::kMouseDown
                  : ev->type() == QEvent::MouseButtonRelease ? InputKind::kMouseUp
                                                             : InputKind::kMouseDoubleClick;
      out->button = ToButton(me->button());
      QPoint p = WindowToClient(window, me->position());
      out->x = p.x();
      out->y = p.y();
      out->modifiers = ToModifiers(me->modifiers());
      return true;
    }
    case QEvent::Wheel: {
      auto* we = static_cast<QWheelEvent*>(ev);
      out->kind = InputKind::kWheel;
      out->wheel_delta = we->angleDelta().y();
      // The toolkit counts a tilt to the left as positive.
      out->wheel_delta_x = -we->angleDelta().x();
      QPoint p = WindowToClient(window, we->position());
      out->x = p.x();
      out->y = p.y();
      out->modifiers = ToModifiers(we->modifiers());
      return true;
    }
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(ev);
      out->kind = InputKind::kMouseMove;
      QPoint p = WindowToClient(window, me->position());
      out->x = p.x();
      out->y = p.y();
      out->modifiers = ToModifiers(me->modifiers());
      return true;
    }
    case QEvent::Leave:
      out->kind = InputKind::kMouseLeave;
      return true;
    case QEvent::FocusOut:
      out->kind = InputKind::kFocusOut;
      return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* ke = static_cast<QKeyEvent*>(ev);
      out->kind = ev->type() == QEvent::KeyPress ? InputKind::kKeyDown : InputKind::kKeyUp;
      out->key = ToVirtualKey(ke->key());
      out->auto_repeat = ev->type() == QEvent::KeyRelease ? IsRepeatRelease(ke) : ke->isAutoRepeat();
      out->modifiers = ToModifiers(ke->modifiers());
      out->text = ke->text().toStdU16String();
      return true;
    }
    default:
      return false;
  }
}

// The engine window a routed child belongs to, and the child's offset in it.
QWindow* RoutedTop(QWindow* child, QPoint* offset) {
  QPoint at;
  for (QWindow* w = child; w != nullptr; w = w->parent()) {
    if (w->property(kHoldProperty).toBool()) {
      if (offset != nullptr) *offset = at;
      return w;
    }
    at += w->position();
  }
  return nullptr;
}

// The routed child of an engine window (its drawing surface), or null.
QWindow* RoutedChildOf(QWindow* top) {
  for (QWindow* window : QGuiApplication::allWindows()) {
    if (window != top && window->property(kRouteProperty).toBool() && RoutedTop(window, nullptr) == top) {
      return window;
    }
  }
  return nullptr;
}

bool IsPointerOrKey(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Enter:
    case QEvent::Leave:
      return true;
    default:
      return false;
  }
}

// Sends a routed child's input event to its top-level window as the same
// event in the top-level's coordinates.
void RouteToTop(QWindow* child, QEvent* ev) {
  QPoint offset;
  QWindow* top = RoutedTop(child, &offset);
  if (top == nullptr) return;
  switch (ev->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(ev);
      QMouseEvent routed(ev->type(), me->position() + QPointF(offset), me->globalPosition(), me->button(),
                         me->buttons(), me->modifiers(), me->pointingDevice());
      routed.setTimestamp(me->timestamp());
      QCoreApplication::sendEvent(top, &routed);
      return;
    }
    case QEvent::Wheel: {
      auto* we = static_cast<QWheelEvent*>(ev);
      QWheelEvent routed(we->position() + QPointF(offset), we->globalPosition(), we->pixelDelta(), we->angleDelta(),
                         we->buttons(), we->modifiers(), we->phase(), we->inverted(), we->source(),
                         we->pointingDevice());
      routed.setTimestamp(we->timestamp());
      QCoreApplication::sendEvent(top, &routed);
      return;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      std::unique_ptr<QEvent> routed(ev->clone());
      QCoreApplication::sendEvent(top, routed.get());
      return;
    }
    case QEvent::Leave: {
      // Into the band or another part of the same window is no leaving.
      const QRect area(top->mapToGlobal(QPoint(0, 0)), top->size());
      if (area.contains(QCursor::pos())) return;
      QEvent routed(QEvent::Leave);
      QCoreApplication::sendEvent(top, &routed);
      return;
    }
    default:
      return;  // Enter: the top-level window sees the moves that follow
  }
}


// Alt pressed and released alone asks for the menu bar, as F10 does. The
// press arms, any other key or a button disarms, the release fires.
QPointer<QWindow> g_alt_armed;

// Alt with a letter or digit: a menu's access key, which reaches the window
// (and its menu bar) even while a wait holds the game's keys, unless the
// window's menu bar is out of reach.
bool IsAltAccessKey(const QEvent* ev) {
  if (ev->type() != QEvent::KeyPress && ev->type() != QEvent::KeyRelease) return false;
  const auto* key = static_cast<const QKeyEvent*>(ev);
  const int k = key->key();
  return key->modifiers() == Qt::AltModifier && ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9));
}

// Alt+Enter switches the window between full screen and a window: a key
// of the window itself, which reaches its handler and never the game's
// input (no wait, screen or 2D run takes it as a Return). Its Return's
// release belongs to it too, with or without Alt still down.
bool g_own_return_down = false;
bool IsWindowOwnKey(const QEvent* ev) {
  if (ev->type() != QEvent::KeyPress && ev->type() != QEvent::KeyRelease) return false;
  const auto* key = static_cast<const QKeyEvent*>(ev);
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  if (ev->type() == QEvent::KeyRelease) {
    if (key->isAutoRepeat()) return g_own_return_down;
    return std::exchange(g_own_return_down, false);
  }
  const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  if (mods != Qt::AltModifier) return false;
  g_own_return_down = true;
  return true;
}

bool IsAltKey(int key) { return key == Qt::Key_Alt || key == Qt::Key_AltGr || key == Qt::Key_Meta; }

void NoteMenuKey(QWindow* window, QEvent* ev) {
  switch (ev->type()) {
    case QEvent::KeyPress: {
      auto* ke = static_cast<QKeyEvent*>(ev);
      if (ke->isAutoRepeat()) return;
      if (ke->key() == Qt::Key_Alt) {
        g_alt_armed = window;
        return;
      }
      g_alt_armed = nullptr;
      if (ke->key() == Qt::Key_F10 && ke->modifiers() == Qt::NoModifier) {
        QCoreApplication::postEvent(window, new QEvent(static_cast<QEvent::Type>(MenuKeyEventType())));
      }
      return;
    }
    case QEvent::KeyRelease: {
      auto* ke = static_cast<QKeyEvent*>(ev);
      if (ke->isAutoRepeat() || !IsAltKey(ke->key())) return;
      const bool tap = ke->key() == Qt::Key_Alt && g_alt_armed == window;
      g_alt_armed = nullptr;
      if (tap) QCoreApplication::postEvent(window, new QEvent(static_cast<QEvent::Type>(MenuKeyEventType())));
      return;
    }
    case QEvent::ShortcutOverride:
      // A key that a shortcut takes (Alt+G opening a menu) never reaches
      // the window as a press.
      if (static_cast<QKeyEvent*>(ev)->key() != Qt::Key_Alt) g_alt_armed = nullptr;
      return;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::FocusOut:
      g_alt_armed = nullptr;
      return;
    default:
      return;
  }
}

bool IsKeyEvent(QEvent::Type type) { return type == QEvent::KeyPress || type == QEvent::KeyRelease; }

bool IsPointerNote(QEvent::Type type) {
  return type == QEvent::MouseMove || type == QEvent::Leave || type == QEvent::FocusOut;
}

// Queues a copy of a move, leave or focus loss that goes on to its window;
// a move right after a queued move replaces it, as the window system
// compresses moves.
void QueuePointerNote(QObject* obj, QEvent* ev) {
  InputEvent info;
  if (!ToInputEvent(obj, ev, &info)) return;
  if (info.kind == InputKind::kMouseMove && !g_held.empty() && g_held.back().info.kind == InputKind::kMouseMove) {
    g_held.back().info = info;
    return;
  }
  HeldInput note;
  note.info = info;
  g_held.push_back(std::move(note));
}

// The key table follows each key and button event once, when it reaches an
// engine window (a held event replayed later is not counted again). X11's
// automatic repeat sends a release before every repeated press: the key
// stays down through it. A window that loses the keyboard releases
// everything, as its key-ups go elsewhere.
void NoteKeyState(QEvent* ev) {
  switch (ev->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* ke = static_cast<QKeyEvent*>(ev);
      if (ev->type() == QEvent::KeyRelease && IsRepeatRelease(ke)) return;
      const int vk = ToVirtualKey(ke->key());
      SetKeyStateDown(vk, ev->type() == QEvent::KeyPress);
      // Shift, Ctrl and Alt are also down under their side's own code.
      const int side = SideOfModifierKey(vk, ke->nativeScanCode());
      if (side != 0) SetKeyStateDown(side, ev->type() == QEvent::KeyPress);
      return;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
      const bool down = ev->type() != QEvent::MouseButtonRelease;
      switch (static_cast<QMouseEvent*>(ev)->button()) {
        case Qt::LeftButton: SetKeyStateDown(kVkLeftButton, down); return;
        case Qt::RightButton: SetKeyStateDown(kVkRightButton, down); return;
        case Qt::MiddleButton: SetKeyStateDown(kVkMiddleButton, down); return;
        default: return;
      }
    }
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate:
      ClearKeyStates();
      return;
    default:
      return;
  }
}

class PumpObject final : public QObject {
 public:
  PumpObject() { m_wake.setSingleShot(true); m_wake.setTimerType(Qt::PreciseTimer); }

  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (obj == &m_wake || obj == this) {
      return false;  // our own wake-ups and posted calls are counted elsewhere
    }
    NoteDelivery();
    if (IsPointerOrKey(ev->type())) ++g_input_and_calls;
    if (obj->isWindowType() && IsPointerOrKey(ev->type()) && obj->property(kRouteProperty).toBool()) {
      RouteToTop(static_cast<QWindow*>(obj), ev);
      return true;
    }
    const bool engine_window = IsHoldTarget(obj);
    if (!g_replaying && (engine_window || ev->type() == QEvent::ShortcutOverride)) {
      NoteMenuKey(engine_window ? static_cast<QWindow*>(obj) : nullptr, ev);
    }
    if (engine_window && IsWindowOwnKey(ev)) return false;
    if (!g_replaying && engine_window) NoteKeyState(ev);
    if (g_hold_depth > 0 && !g_replaying && engine_window && IsPointerNote(ev->type())) {
      if (g_pointer_drops > 0 && ev->type() != QEvent::FocusOut) return true;
      if (g_pointer_notes > 0) {
        QueuePointerNote(obj, ev);
        return false;
      }
    }
    if (g_hold_depth > 0 && !g_replaying && engine_window && !IsPointerNote(ev->type()) &&
        !(IsKeyEvent(ev->type()) && KeysBelongToToolkit(static_cast<QWindow*>(obj))) &&
        (!IsAltAccessKey(ev) || obj->property(kMenuOffProperty).toBool())) {
      InputEvent info;
      if (ToInputEvent(obj, ev, &info)) {
        HeldInput held;
        held.info = info;
        held.event.reset(ev->clone());
        held.target = obj;
        g_held.push_back(std::move(held));
        return true;
      }
    }
    if (g_input_watcher && !g_replaying && (engine_window || IsKeyEvent(ev->type())) && obj->isWindowType() &&
        IsPointerOrKey(ev->type())) {
      InputEvent info;
      if (ToInputEvent(obj, ev, &info)) {
        // Asked before the menu sees the key: the press that leaves the bar
        // still finds the bar holding the keyboard.
        const bool menu_key = IsKeyEvent(ev->type()) &&
                              KeysBelongToToolkit(engine_window ? static_cast<QWindow*>(obj) : nullptr);
        g_input_watcher(info, engine_window, menu_key);
      }
    }
    return false;
  }

  bool event(QEvent* ev) override {
    if (ev->type() == QEvent::MetaCall) {  // PostToPump counts as a message
      NoteDelivery();
      ++g_input_and_calls;
    }
    return QObject::event(ev);
  }

  QTimer m_wake;
};

std::function<void()> g_display_lost_handler;
std::function<void()> g_display_loss_deferred_handler;
std::function<void(const std::string&)> g_toolkit_start_failure_handler;
// While InitPump makes the application object: the toolkit's first warning,
// which names the display it could not reach before its fatal message.
bool g_making_app = false;
std::string g_start_warning;
// 0 while the display is there; 1 once a worker of the toolkit saw it go and
// handed the end to the main thread; 2 once the main thread took the loss
// (the handler runs, or is owed to work it waits for).
std::atomic<int> g_display_lost{0};

// The X connection in error, looked at by the main thread itself: the
// toolkit finds it only inside its own dispatch, and ends the process
// there once its warning is told.
bool XConnectionBroken() {
  if (g_app == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  auto* x11 = g_app->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr && x11->connection() != nullptr && xcb_connection_has_error(x11->connection()) != 0;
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
bool g_handler_called = false;
std::chrono::steady_clock::time_point g_loss_found;

// The display is gone: the program's handler, once, on the main thread. Once
// a quit's saving is done the end is the quit's own.
void EndForLostDisplay() {
  if (QuitEndNow() == QuitEnd::kSaved) EndQuitWithoutToolkit();
  if (g_handler_called) return;
  g_handler_called = true;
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

// The same, handed over by the toolkit's thread. A quit that the main thread
// carries out already keeps its saving whole: that thread ends the process
// once the saving is done.
void EndForLostDisplayHandedOver() {
  if (QuitEndNow() != QuitEnd::kNone) return;
  TakePostedDisplayLoss();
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

// Qt's own warnings join the debug output instead of the terminal. A warning
// that the display went away comes right before the toolkit ends the
// process; the main thread ends it the program's way first. Wayland reports
// it on its event thread: that thread hands the end to the main thread and
// waits (ten seconds at most, should the main thread never take it). When
// the main thread has left its loop to carry out a quit, it takes no more
// hand-overs: that thread waits for the quit's saving and ends the process
// with the quit's exit code (BeginQuitEnd).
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
  if (g_handler_called || (g_display_lost.load() == 0 && !DisplayConnectionBroken(message))) return;
  if (OnMainThread()) {
    // Told from inside the toolkit, which ends the process once this
    // returns: the end cannot wait for work still owed.
    EndForLostDisplay();
    return;
  }
  int none = 0;
  if (!g_display_lost.compare_exchange_strong(none, 1)) return;
  if (QuitEndNow() != QuitEnd::kNone) EndQuitOnceSaved();
  PostToPump(&EndForLostDisplayHandedOver);
  bool quit_end = false;
  {
    std::unique_lock<std::mutex> lock(g_quit_end_mutex);
    quit_end = g_quit_end_cv.wait_for(lock, std::chrono::seconds(10), [] { return g_quit_end != QuitEnd::kNone; });
  }
  if (quit_end) EndQuitOnceSaved();
}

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


int QtKeyToVirtualKey(int qt_key) { return ToVirtualKey(qt_key); }
int VirtualKeyToQtKey(int vk) { return FromVirtualKey(vk); }
std::uint32_t QtModifiersToKeyMods(int qt_modifiers) {
  return ToModifiers(Qt::KeyboardModifiers::fromInt(qt_modifiers));
}
int KeyModsToQtModifiers(std::uint32_t mods) { return FromModifiers(mods).toInt(); }

int MenuKeyEventType() {
  static const int type = QEvent::registerEventType();
  return type;
}

bool KeysBelongToToolkit(const QWindow* window) {
  if (QApplication::activePopupWidget() != nullptr) return true;
  const auto* focus = qobject_cast<const QWidget*>(window != nullptr ? window->focusObject() : nullptr);
  return focus != nullptr && !focus->isWindow() && focus->objectName() != QLatin1String("torvex_client");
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
  if (g_quit_end_now) {
    SetQuitEnd(QuitEnd::kSaved);
    // The toolkit's teardown would wait for its thread that saw the display
    // go, which never comes back.
    if (g_display_lost.load() != 0) EndQuitWithoutToolkit();
  }
  DiscardHeldInput();
  if (g_signal_notifier != nullptr) {
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    delete g_signal_notifier;
    g_signal_notifier = nullptr;
    ::close(g_signal_pipe[0]);
    ::close(g_signal_pipe[1]);
    g_signal_pipe[0] = g_signal_pipe[1] = -1;
  }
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

namespace {

// Inside work the end for a lost display waits for, only the calls posted
// to the pump are delivered: the toolkit's own dispatch and its own posted
// calls (the Wayland connection's flush among them) end the process
// themselves on a display they find gone.
void DeliverPumpCalls() { QCoreApplication::sendPostedEvents(g_pump, 0); }

// A wait inside such work: posted calls and the quit latch.
WaitResult WaitOutsideToolkit(WaitableEvent* event, std::uint32_t timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (event != nullptr && event->TryConsume()) return WaitResult::kSignalled;
    LookAtDisplayForDeferredWork();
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

}  // namespace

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
    DeliverPumpCalls();
    return static_cast<int>(g_delivered - before);
  }
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return static_cast<int>(g_delivered - before);
}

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

void SetDisplayLostHandler(std::function<void()> handler) { g_display_lost_handler = std::move(handler); }

void SetToolkitStartFailureHandler(std::function<void(const std::string& reason)> handler) {
  g_toolkit_start_failure_handler = std::move(handler);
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

void BeginInputHold() { ++g_hold_depth; }

void BeginPointerNotes() { ++g_pointer_notes; }

void EndPointerNotes() {
  if (g_pointer_notes > 0) --g_pointer_notes;
}

void BeginPointerDrop() { ++g_pointer_drops; }

void EndPointerDrop() {
  if (g_pointer_drops > 0) --g_pointer_drops;
}

void EndInputHold() {
  if (g_hold_depth <= 0) return;
  if (--g_hold_depth == 0) DispatchHeldInput();
}

bool PeekInputEvent(InputEvent* out, std::uint32_t kinds, bool remove) {
  for (auto it = g_held.begin(); it != g_held.end(); ++it) {
    if ((InputKindBit(it->info.kind) & kinds) == 0) continue;
    if (out != nullptr) *out = it->info;
    if (remove) g_held.erase(it);
    return true;
  }
  return false;
}

bool TakeHeldInput(const std::function<bool(const InputEvent&)>& match, InputEvent* out) {
  for (auto it = g_held.begin(); it != g_held.end(); ++it) {
    if (!match(it->info)) continue;
    if (out != nullptr) *out = it->info;
    g_held.erase(it);
    return true;
  }
  return false;
}

std::size_t HeldInputCount() { return g_held.size(); }

namespace {
void SendHeldInput(HeldInput& item) {
  if (item.target.isNull() || item.event == nullptr) return;  // notes were delivered already
  g_replaying = true;
  QCoreApplication::sendEvent(item.target, item.event.get());
  g_replaying = false;
}
}  // namespace

void DispatchHeldInput() {
  std::deque<HeldInput> held;
  held.swap(g_held);
  for (HeldInput& item : held) SendHeldInput(item);
}

bool DeliverHeldInput(std::uint32_t kinds) {
  for (auto it = g_held.begin(); it != g_held.end(); ++it) {
    if ((InputKindBit(it->info.kind) & kinds) == 0) continue;
    // Out of the queue before it is sent: the window may wait again and
    // look at the queue while it handles the event.
    HeldInput item = std::move(*it);
    g_held.erase(it);
    SendHeldInput(item);
    return true;
  }
  return false;
}

void DiscardHeldInput() { g_held.clear(); }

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

bool ModalDialogHasKeyboard() {
  return g_pump != nullptr && QApplication::activeModalWidget() != nullptr && QGuiApplication::focusWindow() != nullptr;
}

bool PostKeyToFocus(const InputEvent& event) {
  if (g_pump == nullptr || (event.kind != InputKind::kKeyDown && event.kind != InputKind::kKeyUp)) return false;
  auto ours = [](QWindow* w) { return w != nullptr && (IsHoldTarget(w) || RoutedTop(w, nullptr) != nullptr); };
  QWindow* target = QGuiApplication::focusWindow();
  // A modal dialog blocks our windows: the key is the dialog's even when
  // the window system has not given it the focus (no window manager).
  QWidget* modal = QApplication::activeModalWidget();
  if ((target == nullptr || ours(target)) && modal != nullptr && modal->windowHandle() != nullptr) {
    target = modal->windowHandle();
  }
  if (target == nullptr || ours(target)) return InjectInputEvent(event);
  const int key = FromVirtualKey(event.key);
  if (key == 0) return false;
  QString text;
  if (key == Qt::Key_Return) text = QStringLiteral("\r");
  if (key == Qt::Key_Escape) text = QString(QChar(0x1B));
  if (key == Qt::Key_Space) text = QStringLiteral(" ");
  // Sent, not posted: a key posted to a dialog window was never acted on.
  QKeyEvent key_event(event.kind == InputKind::kKeyDown ? QEvent::KeyPress : QEvent::KeyRelease, key,
                      FromModifiers(event.modifiers), text, event.auto_repeat);
  QCoreApplication::sendEvent(target, &key_event);
  return true;
}

void SetInputWatcher(InputWatcher watcher) { g_input_watcher = std::move(watcher); }

bool InjectInputEvent(const InputEvent& event) {
  if (g_pump == nullptr) return false;
  QWindow* target = nullptr;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (window->property(kHoldProperty).toBool()) {
      target = window;
      break;
    }
  }
  if (target == nullptr) return false;
  QPointF local = ClientToWindow(target, QPoint(event.x, event.y));
  QPointF global = target->mapToGlobal(local.toPoint());
  // Pointer input goes where the window system sends it: the drawing
  // window under the pointer (its coordinates are the client's); keys go to
  // the top-level window, which holds the keyboard focus.
  // A leave and a focus loss concern the whole top-level window.
  const bool whole_window = event.kind == InputKind::kMouseLeave || event.kind == InputKind::kFocusOut;
  if (event.kind != InputKind::kKeyDown && event.kind != InputKind::kKeyUp && !whole_window) {
    if (QWindow* surface = RoutedChildOf(target)) {
      QPoint offset;
      RoutedTop(surface, &offset);
      local -= QPointF(offset);
      target = surface;
    }
  }
  Qt::KeyboardModifiers mods = FromModifiers(event.modifiers);
  QEvent* ev = nullptr;
  switch (event.kind) {
    case InputKind::kMouseDown:
    case InputKind::kMouseUp:
    case InputKind::kMouseDoubleClick: {
      QEvent::Type type = event.kind == InputKind::kMouseDown ? QEvent::MouseButtonPress
                          : event.kind == InputKind::kMouseUp ? QEvent::MouseButtonRelease
                                                              : QEvent::MouseButtonDblClick;
      Qt::MouseButton button = FromButton(event.button);
      Qt::MouseButtons buttons = event.kind == InputKind::kMouseUp ? Qt::NoButton : Qt::MouseButtons(button);
      ev = new QMouseEvent(type, local, global, button, buttons, mods);
      break;
    }
    case InputKind::kWheel:
      ev = new QWheelEvent(local, global, QPoint(), QPoint(-event.wheel_delta_x, event.wheel_delta), Qt::NoButton, mods,
                           Qt::NoScrollPhase, false);
      break;
    case InputKind::kKeyDown:
    case InputKind::kKeyUp:
      ev = new QKeyEvent(event.kind == InputKind::kKeyDown ? QEvent::KeyPress : QEvent::KeyRelease,
                         FromVirtualKey(event.key), mods, QString::fromStdU16String(event.text), event.auto_repeat);
      break;
    case InputKind::kMouseMove:
      ev = new QMouseEvent(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, mods);
      break;
    case InputKind::kMouseLeave:
      ev = new QEvent(QEvent::Leave);
      break;
    case InputKind::kFocusOut:
      ev = new QFocusEvent(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
      break;
  }
  QCoreApplication::postEvent(target, ev);
  return true;
}

}  // namespace torvex
