// The input side of the pump over Qt: an application-wide event filter that
// counts delivered events (so a wait knows a message arrived) and holds input
// for our windows while a wait wants to look at it.
//
// That filter is the one point where input enters the engine. The window
// system sends pointer input to the native window under the pointer, which
// for an engine window is mostly its drawing child; the filter moves such
// input over to the top-level window in its coordinates, so everything
// after it sees one window. Injected test input is posted where the window
// system would send it and takes the same way.
#include "platform/pump.h"
#include "platform/pump_qt_internal.h"
#include "platform/key_state.h"
#include "platform/qt_keys.h"

#include "platform/clock.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <utility>

namespace torvex {
namespace pump_internal {

int g_hold_depth = 0;

}  // namespace pump_internal

using namespace pump_internal;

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

int g_pointer_notes = 0;
int g_pointer_drops = 0;
bool g_replaying = false;
InputWatcher g_input_watcher;
std::deque<HeldInput> g_held;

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

}  // namespace

namespace pump_internal {

bool IsEngineWindow(const QObject* obj) {
  if (!obj->isWindowType()) return false;
  return obj->property(kHoldProperty).toBool();
}

bool PumpObject::eventFilter(QObject* obj, QEvent* ev) {
  if (obj == &m_wake || obj == this) {
    return false;  // our own wake-ups and posted calls are counted elsewhere
  }
  NoteDelivery();
  if (HoldWindowSystemClose(obj, ev)) return true;
  if (IsPointerOrKey(ev->type())) ++g_input_and_calls;
  if (obj->isWindowType() && IsPointerOrKey(ev->type()) && obj->property(kRouteProperty).toBool()) {
    RouteToTop(static_cast<QWindow*>(obj), ev);
    return true;
  }
  const bool engine_window = IsEngineWindow(obj);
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

bool PumpObject::event(QEvent* ev) {
  if (ev->type() == QEvent::MetaCall) {  // PostToPump counts as a message
    NoteDelivery();
    ++g_input_and_calls;
  }
  return QObject::event(ev);
}

}  // namespace pump_internal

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

bool ModalDialogHasKeyboard() {
  return g_pump != nullptr && QApplication::activeModalWidget() != nullptr && QGuiApplication::focusWindow() != nullptr;
}

bool PostKeyToFocus(const InputEvent& event) {
  if (g_pump == nullptr || (event.kind != InputKind::kKeyDown && event.kind != InputKind::kKeyUp)) return false;
  auto ours = [](QWindow* w) { return w != nullptr && (IsEngineWindow(w) || RoutedTop(w, nullptr) != nullptr); };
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
