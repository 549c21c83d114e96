// Translucent top-level windows over Qt widgets, and the compositor check
// (the X11 manager selection read through xcb).
#include "platform/translucent_window.h"

#include "platform/cursor_file.h"
#include "platform/qt_cursor.h"
#include "platform/qt_keys.h"
#include "platform/qt_modal.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <qpa/qplatformnativeinterface.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>

namespace torvex {
namespace {

// The screen number the connection was opened on (DISPLAY's ".N").
int X11ScreenNumber() {
  if (QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface()) {
    const void* screen = native->nativeResourceForIntegration("x11screen");
    return static_cast<int>(reinterpret_cast<std::intptr_t>(screen));
  }
  return 0;
}

xcb_atom_t X11Atom(xcb_connection_t* connection, const std::string& name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : XCB_ATOM_NONE;
  std::free(reply);
  return atom;
}

bool X11SelectionHasOwner(xcb_connection_t* connection, const std::string& name) {
  const xcb_atom_t atom = X11Atom(connection, name);
  if (atom == XCB_ATOM_NONE) return false;
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom), nullptr);
  const bool owned = owner != nullptr && owner->owner != XCB_NONE;
  std::free(owner);
  return owned;
}

// Where a press on the shield lies over the owner's title bar: true for a
// point of the title bar of an owner that is neither maximised, minimised
// nor full screen.
bool OnOwnerTitleBar(QWidget* owner, const QPoint& global) {
  if (owner == nullptr || !owner->isWindow() ||
      (owner->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) != 0) {
    return false;
  }
  const QRect client = owner->geometry(), frame = owner->frameGeometry();
  return frame.contains(global) && global.y() < client.top() && global.x() >= client.left() &&
         global.x() <= client.right();
}

int MouseButtonNumber(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 3;
    default: return 4;
  }
}

// The widget: paints its picture with the picture's own alpha and queues
// the input that reaches it.
class TranslucentWidget final : public QWidget {
 public:
  TranslucentWidget(QWidget* owner, bool shield)
      : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint |
                           (shield ? Qt::WindowDoesNotAcceptFocus : Qt::WindowFlags{})),
        m_shield(shield) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(shield ? Qt::NoFocus : Qt::StrongFocus);
    setMouseTracking(true);
  }

  void SetPicture(QImage picture, qreal opacity) {
    m_picture = std::move(picture);
    m_opacity = opacity;
    update();
  }
  bool Take(TranslucentWindowEvent* event) {
    if (m_events.empty()) return false;
    *event = m_events.front();
    m_events.pop_front();
    return true;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (m_shield) {
      // Alpha 1 of 255: invisible, yet the pointer lands on it.
      painter.fillRect(rect(), QColor(0, 0, 0, 1));
      return;
    }
    painter.fillRect(rect(), Qt::transparent);
    if (m_picture.isNull()) return;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(m_opacity);
    painter.drawImage(rect(), m_picture);
  }
  void mousePressEvent(QMouseEvent* e) override {
    // The shield lies over the owner's frame too; a drag begun on its title
    // bar moves the owner as far as the pointer goes, from the first pixel:
    // a click that does not move moves nothing. The press is queued all the
    // same: the window manager has raised the shield it landed on, and the
    // question comes back over it.
    m_drag.reset();
    QWidget* owner = parentWidget();
    const QPoint at = e->globalPosition().toPoint();
    if (m_shield && e->button() == Qt::LeftButton && OnOwnerTitleBar(owner, at)) m_drag = OwnerDrag{at, owner->pos()};
    Queue(TranslucentWindowEvent::Kind::kMouseDown, e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (m_drag && (e->buttons() & Qt::LeftButton) != 0) FollowDrag(e->globalPosition().toPoint());
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override { Queue(TranslucentWindowEvent::Kind::kMouseDown, e); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (m_drag && e->button() == Qt::LeftButton) {
      FollowDrag(e->globalPosition().toPoint());
      m_drag.reset();
    }
    Queue(TranslucentWindowEvent::Kind::kMouseUp, e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    TranslucentWindowEvent event;
    event.kind = TranslucentWindowEvent::Kind::kKeyDown;
    event.key = QtKeyToVirtualKey(e->key());
    event.repeat = e->isAutoRepeat();
    if (event.key != 0) m_events.push_back(event);
  }
  void closeEvent(QCloseEvent* e) override {
    // The question decides when it goes; a close only asks it to.
    e->ignore();
    TranslucentWindowEvent event;
    event.kind = TranslucentWindowEvent::Kind::kClose;
    m_events.push_back(event);
  }

 private:
  void Queue(TranslucentWindowEvent::Kind kind, QMouseEvent* e) {
    TranslucentWindowEvent event;
    event.kind = kind;
    const QPoint at = e->position().toPoint();
    event.x = at.x();
    event.y = at.y();
    event.button = MouseButtonNumber(e->button());
    m_events.push_back(event);
  }

  // Moves the owner to its top-left at the press plus the pointer's travel
  // since; the question and the shield follow it from their loop. The press
  // holds the pointer to the shield until the button comes up.
  void FollowDrag(const QPoint& global) {
    QWidget* owner = parentWidget();
    if (owner == nullptr || !owner->isWindow()) return;
    const QPoint to = m_drag->owner_at + (global - m_drag->pressed);
    if (owner->pos() != to) owner->move(to);
  }

  // A drag of the owner by its title bar: where the left button went down
  // and the owner's top-left (frame included) then, both on the screen.
  struct OwnerDrag {
    QPoint pressed;
    QPoint owner_at;
  };

  bool m_shield;
  std::optional<OwnerDrag> m_drag;
  QImage m_picture;
  qreal m_opacity = 1.0;
  std::deque<TranslucentWindowEvent> m_events;
};

class QtTranslucentWindow final : public TranslucentWindow {
 public:
  QtTranslucentWindow(QWidget* owner, bool shield) : m_widget(new TranslucentWidget(owner, shield)) {}
  ~QtTranslucentWindow() override { delete m_widget.data(); }

  WindowHandle Handle() const override { return static_cast<QWidget*>(m_widget.data()); }
  void SetGeometry(const DesktopRect& r) override {
    if (m_widget) m_widget->setGeometry(r.x, r.y, r.width, r.height);
  }
  DesktopRect Geometry() const override {
    if (!m_widget) return {};
    const QRect g = m_widget->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
  }
  void SetPicture(const std::uint8_t* bgra, int width, int height, std::uint8_t opacity) override {
    if (!m_widget || bgra == nullptr || width <= 0 || height <= 0) return;
    // Format_ARGB32 is B G R A in memory on little-endian machines, as ours.
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
      std::memcpy(picture.scanLine(y), bgra + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4,
                  static_cast<std::size_t>(width) * 4);
    }
    m_widget->SetPicture(std::move(picture), opacity / 255.0);
  }
  void Show() override {
    if (m_widget) m_widget->show();
  }
  bool IsVisible() const override { return m_widget && m_widget->isVisible(); }
  void Raise(bool activate) override {
    if (!m_widget) return;
    m_widget->raise();
    if (activate) {
      m_widget->activateWindow();
      m_widget->setFocus();
    }
  }
  bool TakeEvent(TranslucentWindowEvent* event) override { return m_widget && m_widget->Take(event); }
  void SetCursor(CursorKind shape, const CursorImage* image) override {
    if (!m_widget) return;
    if (image != nullptr && image->width > 0 && image->height > 0) {
      if (image->serial == m_custom_serial) return;
      m_widget->setCursor(QtCursorFromImage(*image));
      m_custom_serial = image->serial;
      return;
    }
    const Qt::CursorShape q = QtCursorShape(shape);
    if (m_custom_serial == 0 && m_widget->cursor().shape() == q) return;
    m_widget->setCursor(q);
    m_custom_serial = 0;
  }

 private:
  QPointer<TranslucentWidget> m_widget;
  std::uint64_t m_custom_serial = 0;  ///< the picture shown, 0 for a standard shape
};

}  // namespace

bool IsCompositorRunning() {
  if (QCoreApplication::instance() == nullptr) return false;
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("wayland")) return true;
  if (platform != QLatin1String("xcb")) return false;
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return false;
  return X11SelectionHasOwner(x11->connection(), "_NET_WM_CM_S" + std::to_string(X11ScreenNumber()));
}

bool GetWindowFrameRect(WindowHandle handle, DesktopRect* rect) {
  *rect = DesktopRect{};
  QWidget* widget = ModalOwnerWidget(handle);
  if (widget == nullptr) return false;
  const QRect g = widget->frameGeometry();
  *rect = DesktopRect{g.x(), g.y(), g.width(), g.height()};
  return !rect->Empty();
}

std::unique_ptr<TranslucentWindow> CreateTranslucentWindow(WindowHandle owner, bool shield) {
  if (QCoreApplication::instance() == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  QWidget* widget = ModalOwnerWidget(owner);
  if (widget == nullptr) return nullptr;
  return std::make_unique<QtTranslucentWindow>(widget, shield);
}

}  // namespace torvex
