// Windows over Qt Widgets: a QMainWindow whose central widget is the client
// area (a native child window that the renderer presents into), a QMenuBar
// built from MenuItemSpec lists that lies over the top of the client area
// while it is shown, and timers by id (the modal dialogs the engine core
// shows itself are in window_dialogs_qt.cpp). Input that the window system
// sends to the client's native window is routed to the top-level window by
// the pump (pump_input_qt.cpp).
#include "platform/window.h"
#include "platform/window_qt_internal.h"
#include "platform/cursor_file.h"

#include "platform/key_state.h"
#include "platform/pump.h"
#include "platform/qt_cursor.h"
#include "platform/qt_keys.h"

#include <QAction>
#include <QActionGroup>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOption>
#include <QTextBrowser>
#include <QTimer>
#include <QWheelEvent>
#include <QStyle>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <qpa/qplatformnativeinterface.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace torvex {
namespace {

using window_qt_internal::WidgetOf;
using window_qt_internal::WindowToQ;

std::mutex g_registry_mutex;
std::set<WindowHandle> g_live_windows;

void RegisterWindow(WindowHandle handle) {
  std::lock_guard<std::mutex> lock(g_registry_mutex);
  g_live_windows.insert(handle);
}

void UnregisterWindow(WindowHandle handle) {
  std::lock_guard<std::mutex> lock(g_registry_mutex);
  g_live_windows.erase(handle);
}

std::mutex g_quiet_mutex;
std::function<void()> g_quiet_refused;

// True (and the listener told) while windows must not come to the front.
bool RefuseActivation() {
  std::function<void()> listener;
  {
    std::lock_guard<std::mutex> lock(g_quiet_mutex);
    listener = g_quiet_refused;
  }
  if (!listener) return false;
  listener();
  return true;
}

// The client area: paints one colour until a renderer owns the surface.
// Under X the server fills it: the window's background pixel is that
// colour, so nothing is painted into the toolkit's window-sized backing
// store (3.5 MB at 1280x720 that would stay resident for a fill a frame
// covers at once); an expose still shows the colour until the next frame.
// On the offscreen platform nobody sees the toolkit's picture of the window
// (frames are read from the renderer's own image), so nothing is painted and
// the backing store's pages are never touched.
class ClientWidget final : public QWidget {
 public:
  explicit ClientWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("torvex_client"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
  }
  // After the native window exists: from then on the X server fills it.
  void FillByServer() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return;
    m_connection = x11->connection();
    setAttribute(Qt::WA_PaintOnScreen);
    ApplyServerFill();
  }
  void SetFill(std::uint32_t rgb) {
    m_fill = QColor::fromRgb(rgb);
    if (m_connection != nullptr) ApplyServerFill();
  }
  void PaintNothing() {
    m_paint_nothing = true;
    setAttribute(Qt::WA_PaintOnScreen);
  }
  bool PaintsNothing() const { return m_connection != nullptr || m_paint_nothing; }
  std::function<void(int, int)> resized;

 protected:
  QPaintEngine* paintEngine() const override { return PaintsNothing() ? nullptr : QWidget::paintEngine(); }
  void paintEvent(QPaintEvent*) override {
    if (PaintsNothing()) return;
    QPainter painter(this);
    painter.fillRect(rect(), m_fill);
  }
  void resizeEvent(QResizeEvent* ev) override {
    QWidget::resizeEvent(ev);
    if (resized) resized(width(), height());
  }
  // Tab belongs to the game (it moves the focus among the game's own buttons).
  bool focusNextPrevChild(bool) override { return false; }

 private:
  // A TrueColor visual takes the colour as its pixel value.
  void ApplyServerFill() {
    const auto window = static_cast<xcb_window_t>(winId());
    const std::uint32_t pixel = m_fill.rgb() & 0xFFFFFFu;
    xcb_change_window_attributes(m_connection, window, XCB_CW_BACK_PIXEL, &pixel);
    xcb_clear_area(m_connection, 0, window, 0, 0, 0, 0);
    xcb_flush(m_connection);
  }

  QColor m_fill = Qt::black;
  xcb_connection_t* m_connection = nullptr;
  bool m_paint_nothing = false;
};

// The menu bar's look is the application's; only its keyboard mode (a menu
// title lit, arrows move, Return or Down opens, Escape leaves) is switched
// on, as players know it from menu bars elsewhere, and the title the keys
// lit is drawn as an open one (the style would draw it plain).
class MenuBarStyle final : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* answer) const override {
    if (hint == QStyle::SH_MenuBar_AltKeyNavigation) return 1;
    return QProxyStyle::styleHint(hint, option, widget, answer);
  }
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element == QStyle::CE_MenuBarItem && item != nullptr && (item->state & QStyle::State_Selected) &&
        widget != nullptr && widget->window()->focusWidget() == widget) {
      QStyleOptionMenuItem lit(*item);
      lit.state |= QStyle::State_Sunken;
      QProxyStyle::drawControl(element, &lit, painter, widget);
      return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

class QtWindow;

// Where the pointer is, kept from the pointer events of the program's own
// windows, so that asking (the menu band's hover check does every 30 ms)
// needs no round trip to the display server. Unknown once the pointer has
// left them: then the server is asked.
class PointerTracker final : public QObject {
 public:
  static PointerTracker& Get() {
    static PointerTracker* tracker = [] {
      auto* made = new PointerTracker();
      made->setParent(qApp);
      qApp->installEventFilter(made);
      return made;
    }();
    return *tracker;
  }
  QPoint Global() const { return m_global ? *m_global : QCursor::pos(); }

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (!obj->isWindowType()) return false;
    switch (ev->type()) {
      case QEvent::Enter:
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
        m_global = static_cast<QSinglePointEvent*>(ev)->globalPosition().toPoint();
        break;
      case QEvent::Leave:
        m_global.reset();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  std::optional<QPoint> m_global;
};

// Hears from the X server that the top-level window of one of ours was
// destroyed by someone else (a client that crashed holding it, a window
// manager killed with its frames): Qt takes no note of that by itself.
class DestroyedWindowWatch final : public QAbstractNativeEventFilter {
 public:
  DestroyedWindowWatch(const QWidget* widget, std::function<void()> gone)
      : m_widget(widget), m_gone(std::move(gone)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~DestroyedWindowWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
  DestroyedWindowWatch(const DestroyedWindowWatch&) = delete;
  DestroyedWindowWatch& operator=(const DestroyedWindowWatch&) = delete;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (m_told || type != QByteArrayLiteral("xcb_generic_event_t")) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
    const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
    // The id the widget holds now: a window Qt made again in its place
    // (a change of its flags) keeps the widget.
    const WId current = m_widget->internalWinId();
    if (current == 0 || destroyed->window != static_cast<xcb_window_t>(current)) return false;
    m_told = true;
    m_gone();
    return false;
  }

 private:
  const QWidget* m_widget;
  std::function<void()> m_gone;
  bool m_told = false;
};

class QtMainWidget final : public QMainWindow {
 public:
  explicit QtMainWidget(QtWindow* owner) : m_owner(owner) {}
  bool m_closing_allowed = false;

 protected:
  void closeEvent(QCloseEvent* ev) override;
  void changeEvent(QEvent* ev) override;
  void resizeEvent(QResizeEvent* ev) override;
  void moveEvent(QMoveEvent* ev) override;
  void keyPressEvent(QKeyEvent* ev) override;
  bool eventFilter(QObject* obj, QEvent* ev) override;
  bool focusNextPrevChild(bool) override { return false; }

 private:
  QtWindow* m_owner;
};

class QtWindow final : public PlatformWindow {
 public:
  QtWindow(const WindowCreateInfo& info, WindowCallbacks callbacks) : m_callbacks(std::move(callbacks)) {
    PointerTracker::Get();  // from the first window on, so its first Enter is heard
    m_widget = new QtMainWidget(this);
    m_widget->setAttribute(Qt::WA_DeleteOnClose, false);
    m_client = new ClientWidget(m_widget);
    m_client->resized = [this](int w, int h) {
      if (m_callbacks.client_resized) m_callbacks.client_resized(w, h);
    };
    m_widget->setCentralWidget(m_client);
    m_widget->setWindowTitle(WindowToQ(info.title));
    // The band lies over the client area instead of taking rows from it, so
    // showing it moves and scales nothing. It is a native window made after
    // the client's, which keeps it above the presented picture.
    m_bar = new QMenuBar(m_widget);
    m_bar->setNativeMenuBar(false);
    m_bar->setAttribute(Qt::WA_NativeWindow);
    auto* bar_style = new MenuBarStyle();
    bar_style->setParent(m_bar);
    m_bar->setStyle(bar_style);
    m_bar->installEventFilter(m_widget);
    // The bar watches the window's keys for its keyboard mode; the window's
    // own filter comes after it, so it sees them first.
    m_widget->installEventFilter(m_bar);
    m_widget->installEventFilter(m_widget);
    m_bar->hide();
    m_client->resize(info.client_width, info.client_height);
    m_widget->resize(info.client_width, info.client_height);
    m_widget->winId();  // creates the platform window so input can be held
    m_client->setAttribute(Qt::WA_NativeWindow);
    m_client->winId();  // the drawing surface: a child window of its own
    if (QGuiApplication::platformName() == QLatin1String("xcb")) m_client->FillByServer();
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) m_client->PaintNothing();
    m_bar->winId();
    m_bar->raise();
    if (QWindow* window = m_widget->windowHandle()) {
      window->setProperty("torvex_hold_input", true);
      window->installEventFilter(m_widget);
    }
    if (QWindow* surface = m_client->windowHandle()) {
      // Pointer input of the drawing window belongs to the top-level window.
      surface->setProperty("torvex_route_input", true);
      surface->installEventFilter(m_widget);
    }
    PlaceBar();
    RegisterWindow(Handle());
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
      m_destroy_watch = std::make_unique<DestroyedWindowWatch>(m_widget, [this] {
        if (m_callbacks.destroyed) m_callbacks.destroyed();
      });
    }
    if (info.visible) Show();
  }

  ~QtWindow() override {
    m_destroy_watch.reset();
    UnregisterWindow(Handle());
    for (auto& [id, timer] : m_timers) delete timer;
    m_timers.clear();
    m_widget->m_closing_allowed = true;
    delete m_widget;
  }

  WindowHandle Handle() const override { return static_cast<QWidget*>(m_widget); }

  NativeWindowInfo NativeInfo() const override {
    NativeWindowInfo info;
    info.platform_name = QGuiApplication::platformName().toStdString();
    if (info.platform_name == "xcb") {
      if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        info.type = NativeWindowInfo::Type::kXcb;
        info.display = x11->connection();
        info.window = static_cast<std::uint64_t>(m_client->winId());
      }
    } else if (info.platform_name == "wayland") {
      // The drawing area is a subsurface of the window's surface; the toolkit
      // draws the widget into the top-level surface only, so the frames
      // presented into this one are never painted over.
      QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
      QWindow* surface = m_client->windowHandle();
      void* display = native != nullptr ? native->nativeResourceForIntegration("wl_display") : nullptr;
      void* wl_surface = native != nullptr && surface != nullptr ? native->nativeResourceForWindow("surface", surface) : nullptr;
      if (display != nullptr && wl_surface != nullptr) {
        info.type = NativeWindowInfo::Type::kWayland;
        info.display = display;
        info.surface = wl_surface;
      }
    }
    return info;
  }

  void Show() override {
    if (RefuseActivation()) {
      m_widget->setAttribute(Qt::WA_ShowWithoutActivating, true);
      m_widget->show();
    } else {
      m_widget->show();
      m_widget->raise();
      // Without a window manager nobody hands a new window the keyboard: the
      // server's focus follows the pointer, which Qt does not count as the
      // window being active, so the game's keys would wait for a click. The
      // window asks for the focus itself (under a window manager this is the
      // manager's usual request, which it grants or not).
      if (QGuiApplication::platformName() == QLatin1String("xcb")) m_widget->activateWindow();
    }
    WaitUntilMapped();
  }
  void Hide() override { m_widget->hide(); }
  bool IsVisible() const override { return m_widget->isVisible(); }
  bool IsMinimised() const override { return m_widget->isMinimized(); }
  bool IsActive() const override { return m_widget->isActiveWindow(); }
  void Activate() override {
    if (!RefuseActivation()) m_widget->activateWindow();
  }
  void BringToFront() override {
    if (m_widget->isMinimized()) m_widget->setWindowState(m_widget->windowState() & ~Qt::WindowMinimized);
    m_widget->show();
    m_widget->raise();
    Activate();
  }

  void SetTitle(const std::string& title) override { m_widget->setWindowTitle(WindowToQ(title)); }
  std::string Title() const override { return m_widget->windowTitle().toStdString(); }
  void SetIconImages(const std::vector<IconPicture>& pictures) override {
    QIcon icon;
    QImage largest;
    for (const IconPicture& p : pictures) {
      if (p.bgra == nullptr || p.width <= 0 || p.height <= 0 || p.stride < p.width * 4) continue;
      const QImage image = QImage(p.bgra, p.width, p.height, p.stride, QImage::Format_ARGB32).copy();
      icon.addPixmap(QPixmap::fromImage(image));
      if (static_cast<qint64>(image.width()) * image.height() > static_cast<qint64>(largest.width()) * largest.height()) {
        largest = image;
      }
    }
    if (icon.isNull()) return;
    m_icon_image = largest;
    m_widget->setWindowIcon(icon);
    if (QWindow* window = m_widget->windowHandle()) window->setIcon(icon);
  }
  bool GetLargestIconImage(std::vector<std::uint8_t>* bgra, int* width, int* height) const override {
    if (m_icon_image.isNull()) return false;
    const int w = m_icon_image.width(), h = m_icon_image.height();
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    bgra->resize(row * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) std::memcpy(bgra->data() + row * y, m_icon_image.constScanLine(y), row);
    *width = w;
    *height = h;
    return true;
  }

  void SetClientSize(int width, int height) override {
    if (m_resizable) {
      m_widget->resize(width, height);
    } else {
      m_widget->setFixedSize(width, height);
    }
    SettleLayout();
  }
  void GetClientSize(int* width, int* height) const override {
    if (width != nullptr) *width = m_client->width();
    if (height != nullptr) *height = m_client->height();
  }
  bool GetFrameRect(int* x, int* y, int* width, int* height) const override {
    const QRect frame = m_widget->frameGeometry();
    if (frame.width() <= 0 || frame.height() <= 0) return false;
    *x = frame.x();
    *y = frame.y();
    *width = frame.width();
    *height = frame.height();
    return true;
  }
  // While the frame is not known (before the window manager has framed the
  // window) the point places the client area; once the frame is known at
  // the first expose, the window is moved by it so that the frame's corner
  // is at the point, the measure GetFrameRect reads.
  void SetFramePosition(int x, int y) override {
    m_widget->move(x, y);
    m_wanted_frame = QPoint(x, y);
  }
  void SettleFramePosition() {
    if (!m_wanted_frame || !m_widget->isVisible()) return;
    const QPoint wanted = *m_wanted_frame;
    m_wanted_frame.reset();
    if (m_widget->frameGeometry().topLeft() != wanted) m_widget->move(wanted);
  }
  void SetTopMost(bool top_most) override {
    if (top_most == IsTopMost()) return;
    bool visible = m_widget->isVisible();
    m_widget->setWindowFlag(Qt::WindowStaysOnTopHint, top_most);
    if (visible) m_widget->show();
  }
  bool IsTopMost() const override { return m_widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }
  void SetResizable(bool resizable) override {
    if (resizable == m_resizable) return;
    m_resizable = resizable;
    if (resizable) {
      m_widget->setMinimumSize(0, 0);
      m_widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
      m_widget->setFixedSize(m_widget->size());
    }
  }
  bool IsResizable() const override { return m_resizable; }
  bool SetFullScreen(bool full_screen) override {
    if (full_screen == IsFullScreen()) return true;
    m_full_screen = full_screen;
    // Without a window manager nobody answers the full-screen request: the
    // window covers its screen itself and gets its windowed place back.
    // (Through the native window: the widget's own geometry call would
    // take the full-screen state away again.)
    if (full_screen) {
      m_normal_geometry = m_widget->geometry();
      m_widget->showFullScreen();
      QWindow* window = m_widget->windowHandle();
      if (const QScreen* screen = m_widget->screen(); window != nullptr && screen != nullptr) {
        window->setGeometry(screen->geometry());
      }
    } else {
      m_widget->showNormal();
      QWindow* window = m_widget->windowHandle();
      if (window != nullptr && m_normal_geometry.isValid()) window->setGeometry(m_normal_geometry);
    }
    return true;
  }
  // The mode asked for: the toolkit's state follows the window manager, which
  // may not answer at all.
  bool IsFullScreen() const override { return m_full_screen; }
  bool GetScreenMode(int* width, int* height, int* refresh_hz) const override {
    const QScreen* screen = m_widget->screen();
    if (screen == nullptr) return false;
    const QSize size = screen->size();  // the units of the client size
    if (size.width() <= 0 || size.height() <= 0) return false;
    *width = size.width();
    *height = size.height();
    *refresh_hz = static_cast<int>(screen->refreshRate() + 0.5);
    return true;
  }

  void SetMenuBar(const std::vector<MenuItemSpec>& menus) override {
    QMenuBar* bar = m_bar;
    bar->clear();
    for (const MenuItemSpec& spec : menus) {
      if (spec.separator) {
        bar->addSeparator();
        continue;
      }
      if (spec.children.empty()) {
        AddCommand(bar, spec);
        continue;
      }
      QMenu* menu = bar->addMenu(WindowToQ(spec.text));
      menu->setEnabled(spec.enabled);
      FillMenu(menu, spec.children);
      QObject::connect(menu, &QMenu::aboutToShow, m_widget, [this] {
        ++m_open_menus;
        RefreshMenuLoop();
      });
      QObject::connect(menu, &QMenu::aboutToHide, m_widget, [this] {
        m_open_menus = std::max(0, m_open_menus - 1);
        // Escape goes back to the lit title after the menu is gone.
        RefreshMenuLoopLater();
      });
    }
  }
  void SetMenuBarVisible(bool visible) override {
    if (visible == !m_bar->isHidden()) return;
    if (visible) PlaceBar();
    if (!visible) LeaveMenuBarKeyboard();
    m_bar->setVisible(visible);
    if (visible) m_bar->raise();
  }
  void SetMenuBarReachable(bool reachable) override {
    if (reachable == m_bar_reachable) return;
    m_bar_reachable = reachable;
    if (!reachable) LeaveMenuBarKeyboard();
    // A disabled bar takes no click and answers none of its shortcuts; the
    // pump holds the access keys with the window's other input meanwhile
    // (whoever waits takes them, in the order they came).
    m_bar->setEnabled(reachable);
    if (QWindow* window = m_widget->windowHandle()) window->setProperty("torvex_menu_off", !reachable);
    RefreshMenuLoop();
  }
  bool IsMenuBarReachable() const override { return m_bar_reachable; }
  bool EnterMenuBarKeyboard() override {
    if (!m_bar_reachable || m_bar->isHidden() || m_bar->actions().isEmpty()) return false;
    if (InMenuBarKeyboard()) return true;
    // The bar enters its keyboard mode the way a lone Alt leads it there;
    // the window's filter lets this one through.
    QWidget* focus = m_widget->focusWidget() != nullptr ? m_widget->focusWidget() : m_widget;
    m_entering = true;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(focus, &release);
    m_entering = false;
    RefreshMenuLoop();
    return InMenuBarKeyboard();
  }
  bool IsMenuBarKeyboardActive() const override { return InMenuBarKeyboard(); }
  bool IsMenuBarVisible() const override { return !m_bar->isHidden(); }
  bool SetMenuItemState(int id, bool enabled, bool radio, bool checked) override {
    QAction* action = FindCommand(m_bar->actions(), id);
    if (action == nullptr) return false;
    action->setEnabled(enabled);
    if (radio && action->actionGroup() == nullptr) {
      action->setCheckable(true);
      GiveRadioDot(action);
    }
    if (action->isCheckable()) action->setChecked(checked);
    return true;
  }
  int MenuBarHeight() const override { return m_bar->sizeHint().height(); }
  void SetSystemMenuEntries(const std::vector<MenuItemSpec>& entries) override { m_system_entries = entries; }
  void ShowSystemMenu(int screen_x, int screen_y) override {
    if (m_callbacks.system_menu_opening) m_callbacks.system_menu_opening();
    if (m_system_entries.empty()) return;
    QMenu menu(m_widget);
    FillMenu(&menu, m_system_entries);
    menu.exec(QPoint(screen_x, screen_y));
  }

  void SetCursor(CursorKind shape) override {
    const Qt::CursorShape q = QtCursorShape(shape);
    m_custom_serial = 0;
    if (m_client->cursor().shape() != q) m_client->setCursor(q);
  }
  void SetCursorImage(const CursorImage& image) override {
    if (image.serial == m_custom_serial || image.width <= 0 || image.height <= 0) return;
    m_client->setCursor(QtCursorFromImage(image));
    m_custom_serial = image.serial;
  }
  bool GetCursorPos(int* x, int* y) const override {
    QPoint p = m_client->mapFromGlobal(PointerTracker::Get().Global());
    // Without a real pointer (offscreen) the last position set is the answer.
    if (m_set_cursor && QGuiApplication::platformName() == QLatin1String("offscreen")) p = *m_set_cursor;
    if (x != nullptr) *x = p.x();
    if (y != nullptr) *y = p.y();
    return true;
  }
  bool SetCursorPos(int x, int y) override {
    if (QGuiApplication::platformName() == QLatin1String("wayland")) return false;
    m_set_cursor = QPoint(x, y);
    const QPoint global = m_client->mapToGlobal(QPoint(x, y));
    // A pointer already there does not move, and the window system tells
    // of no move (the toolkit does not even ask it to): the window hears of
    // the placement all the same, so what lies under the pointer lights as
    // after any other placement (a game started again under a pointer left
    // on the spot it places it on).
    const bool already_there = QCursor::pos() == global;
    QCursor::setPos(global);
    if (already_there && m_client->rect().contains(QPoint(x, y))) {
      InputEvent move;
      move.kind = InputKind::kMouseMove;
      move.x = x;
      move.y = y;
      InjectInputEvent(move);
    }
    return true;
  }

  // The drawing area takes the pointer: Qt's grab of a native child window
  // is the window system's pointer grab.
  void SetMouseCapture(bool captured) override {
    if (captured) {
      if (m_client->isVisible() && QWidget::mouseGrabber() != m_client) m_client->grabMouse();
    } else if (QWidget::mouseGrabber() == m_client) {
      m_client->releaseMouse();
    }
  }
  bool HasMouseCapture() const override { return QWidget::mouseGrabber() == m_client; }

  void StartTimer(int timer_id, int interval_ms) override {
    QTimer*& timer = m_timers[timer_id];
    if (timer == nullptr) {
      timer = new QTimer();
      timer->setTimerType(Qt::PreciseTimer);
      QObject::connect(timer, &QTimer::timeout, m_widget, [this, timer_id] {
        if (m_callbacks.timer) m_callbacks.timer(timer_id);
      });
    }
    timer->start(interval_ms);
  }
  void StopTimer(int timer_id) override {
    auto it = m_timers.find(timer_id);
    if (it != m_timers.end()) it->second->stop();
  }
  bool IsTimerRunning(int timer_id) const override {
    auto it = m_timers.find(timer_id);
    return it != m_timers.end() && it->second->isActive();
  }

  void Post(std::function<void()> fn) override {
    QPointer<QWidget> guard(m_widget);
    QMetaObject::invokeMethod(
        m_widget, [guard, fn = std::move(fn)] {
          if (!guard.isNull()) fn();
        },
        Qt::QueuedConnection);
  }
  void RequestClose() override { m_widget->close(); }
  void RequestPaint() override { m_client->update(); }
  void FillClient(std::uint32_t rgb) override {
    m_client->SetFill(rgb);
    if (m_client->isVisible() && !m_client->PaintsNothing()) m_client->repaint();
  }

  // Under Wayland the drawing area's surface is shown only once the window's
  // own surface is: until the compositor has configured the window and its
  // first picture is committed, a swap chain waiting for the display would
  // wait forever. The wait ends after a few seconds whatever happens.
  void WaitUntilMapped() {
    if (QGuiApplication::platformName() != QLatin1String("wayland")) return;
    QWindow* window = m_widget->windowHandle();
    if (window == nullptr) return;
    QElapsedTimer waited;
    waited.start();
    while (!window->isExposed() && waited.elapsed() < 3000) {
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    }
    // The expose paints and commits the window's first picture.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }

  // Called by QtMainWidget.
  bool OnCloseRequested() { return !m_callbacks.close_requested || m_callbacks.close_requested(); }
  void OnClosed() {
    if (m_callbacks.closed) m_callbacks.closed();
  }
  void OnActivation(bool active) {
    if (m_callbacks.activation_changed) m_callbacks.activation_changed(active);
  }
  void OnMoved() {
    if (m_callbacks.moved) m_callbacks.moved();
  }
  void OnMouse(QPoint window_pos, bool inside) {
    if (!m_callbacks.mouse_moved) return;
    QPoint p = m_client->mapFrom(m_widget, window_pos);
    m_callbacks.mouse_moved(p.x(), p.y(), inside);
  }
  void OnMouseButton(QPoint window_pos, Qt::MouseButton button, bool down) {
    if (!m_callbacks.mouse_button) return;
    int code = 0;
    if (button == Qt::LeftButton) code = 1;
    if (button == Qt::RightButton) code = 2;
    if (button == Qt::MiddleButton) code = 3;
    if (code == 0) return;
    QPoint p = m_client->mapFrom(m_widget, window_pos);
    m_callbacks.mouse_button(p.x(), p.y(), code, down);
  }
  // Pointer moves over a window that a modal dialog blocks are not
  // delivered, so once the window takes input again its owner hears where
  // the pointer is now (over the client area or not), as after a move.
  void OnUnblocked() {
    if (!m_callbacks.mouse_moved) return;
    const QPoint global = QCursor::pos();
    const QPoint p = m_client->mapFromGlobal(global);
    const bool over_bar = m_bar->isVisible() && m_bar->geometry().contains(m_widget->mapFromGlobal(global));
    if (m_client->rect().contains(p) && !over_bar) {
      m_callbacks.mouse_moved(p.x(), p.y(), true);
    } else {
      OnMouse(QPoint(-1, -1), false);
    }
  }
  void OnWheel(QPointF window_pos, int delta) {
    if (!m_callbacks.mouse_wheel || delta == 0) return;
    QPoint p = m_client->mapFrom(m_widget, window_pos.toPoint());
    m_callbacks.mouse_wheel(p.x(), p.y(), delta);
  }
  void OnExpose() {
    if (m_callbacks.paint_needed) m_callbacks.paint_needed();
    if (QGuiApplication::modalWindow() != nullptr) OnBlocked();
  }
  // The server fills what a closed menu or a moved window uncovered with
  // the window's background; under a modal window nothing draws it again
  // unless asked here.
  void OnBlocked() {
    if (m_callbacks.modal_repaint_needed) m_callbacks.modal_repaint_needed();
  }
  bool OnKey(QKeyEvent* ev) {
    // F10 belongs to the menu bar (the pump reports it); keys the lit bar
    // left over belong to nobody.
    if (ev->key() == Qt::Key_F10 && ev->modifiers() == Qt::NoModifier) return true;
    if (m_entering || InMenuBarKeyboard()) return true;
    // A menu's access key reaches the window even while a wait holds the
    // game's keys; with the bar out of reach nobody takes it.
    if (!m_bar_reachable && ev->modifiers() == Qt::AltModifier &&
        ((ev->key() >= Qt::Key_A && ev->key() <= Qt::Key_Z) || (ev->key() >= Qt::Key_0 && ev->key() <= Qt::Key_9))) {
      return true;
    }
    if (OpenMenuOfAccessKey(ev)) return true;
    if (!m_callbacks.key_pressed) return false;
    const int vk = QtKeyToVirtualKey(ev->key());
    if (vk == 0) return false;
    std::uint32_t mods = 0;
    if (ev->modifiers() & Qt::ShiftModifier) mods |= 1;
    if (ev->modifiers() & Qt::ControlModifier) mods |= 2;
    if (ev->modifiers() & Qt::AltModifier) mods |= 4;
    return m_callbacks.key_pressed(vk, mods);
  }
  // Alt with a menu title's access key that the bar did not take as its
  // own shortcut: the bar is away (an auto-hidden bar), or the window is
  // not the active one (the toolkit matches a bar's shortcuts in the active
  // window only, and a test run's window stays behind: its steps' keys
  // reach it all the same). The owner brings the bar as for a lone Alt, and
  // that menu opens; on a shown bar with its first item lit, as the bar's
  // own shortcut opens it for a player's key. Keys held while the bar was
  // out of reach (a question up) and handed on now come here as well.
  bool OpenMenuOfAccessKey(QKeyEvent* ev) {
    if (ev->modifiers() != Qt::AltModifier || ev->key() == Qt::Key_Alt) return false;
    const bool was_hidden = m_bar->isHidden();
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, static_cast<Qt::Key>(ev->key())));
    QAction* title = nullptr;
    for (QAction* action : m_bar->actions()) {
      if (action->menu() != nullptr && action->isEnabled() && QKeySequence::mnemonic(action->text()) == pressed) {
        title = action;
        break;
      }
    }
    if (title == nullptr || !m_callbacks.menu_key) return false;
    m_callbacks.menu_key();
    if (m_bar->isHidden()) return false;
    m_bar->setActiveAction(title);
    if (!was_hidden) LightFirstItem(title->menu());
    RefreshMenuLoop();
    return true;
  }
  static void LightFirstItem(QMenu* menu) {
    if (menu == nullptr || !menu->isVisible()) return;
    for (QAction* item : menu->actions()) {
      if (!item->isSeparator() && item->isVisible() && item->isEnabled()) {
        menu->setActiveAction(item);
        return;
      }
    }
  }
  // The band spans the top of the client area.
  void PlaceBar() { m_bar->setGeometry(0, 0, m_widget->width(), m_bar->sizeHint().height()); }
  void OnSystemMenuKey() {
    QPoint p = m_widget->mapToGlobal(QPoint(0, 0));
    ShowSystemMenu(p.x(), p.y());
  }
  // Alt alone or F10: leaves the bar's keyboard mode when it is on, else
  // asks the owner, which shows the bar and enters it.
  void OnMenuKey() {
    if (InMenuBarKeyboard()) {
      LeaveMenuBarKeyboard();
      return;
    }
    if (m_bar_reachable && m_callbacks.menu_key) m_callbacks.menu_key();
  }
  bool entering_menu_bar() const { return m_entering; }
  bool IsBar(QObject* obj) const { return obj == m_bar; }
  void RefreshMenuLoopLater() {
    QPointer<QWidget> guard(m_widget);
    QMetaObject::invokeMethod(
        m_widget, [this, guard] {
          if (!guard.isNull()) RefreshMenuLoop();
        },
        Qt::QueuedConnection);
  }

 private:
  void FillMenu(QMenu* menu, const std::vector<MenuItemSpec>& items) {
    for (const MenuItemSpec& item : items) {
      if (item.separator) {
        menu->addSeparator();
        continue;
      }
      if (!item.children.empty()) {
        QMenu* sub = menu->addMenu(WindowToQ(item.text));
        sub->setEnabled(item.enabled);
        FillMenu(sub, item.children);
        continue;
      }
      AddCommand(menu, item);
    }
  }

  // A radio item gets a group of its own: the group draws the dot, the check
  // marks stay the owner's (it sets them from its settings, several groups
  // may share one menu).
  static void GiveRadioDot(QAction* action) {
    auto* group = new QActionGroup(action);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    group->addAction(action);
  }

  void AddCommand(QWidget* holder, const MenuItemSpec& item) {
    auto* action = new QAction(WindowToQ(item.text), holder);
    action->setEnabled(item.enabled);
    action->setData(item.id);
    if (item.radio) {
      action->setCheckable(true);
      action->setChecked(item.checked);
      GiveRadioDot(action);
    }
    holder->addAction(action);
    const int id = item.id;
    QObject::connect(action, &QAction::triggered, m_widget, [this, id] {
      if (m_callbacks.menu_command) m_callbacks.menu_command(id);
    });
  }

  QAction* FindCommand(const QList<QAction*>& actions, int id) const {
    for (QAction* action : actions) {
      if (QMenu* sub = action->menu()) {
        if (QAction* found = FindCommand(sub->actions(), id)) return found;
      } else if (!action->isSeparator() && action->data().isValid() && action->data().toInt() == id) {
        return action;
      }
    }
    return nullptr;
  }

  // One of the bar's menus is open, or the bar holds the keyboard with a
  // title lit (its focus is the window's focus widget whether or not the
  // window is active).
  bool InMenuBarKeyboard() const {
    return m_open_menus > 0 || (m_widget->focusWidget() == m_bar && m_bar->activeAction() != nullptr);
  }

  void LeaveMenuBarKeyboard() {
    if (!InMenuBarKeyboard()) return;
    for (QAction* action : m_bar->actions()) {
      if (QMenu* menu = action->menu(); menu != nullptr && menu->isVisible()) menu->hide();
    }
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    if (m_widget->focusWidget() == m_bar) QCoreApplication::sendEvent(m_bar, &escape);
    RefreshMenuLoop();
  }

  // Reports the menu loop (a menu open or the bar lit by the keyboard) to
  // the owner when it starts or ends.
  void RefreshMenuLoop() {
    const bool active = InMenuBarKeyboard();
    // The bar gives the keys back even where the toolkit could not (a
    // window that is not the active one).
    if (!active && m_widget->focusWidget() == m_bar) m_client->setFocus(Qt::MenuBarFocusReason);
    if (active == m_menu_loop) return;
    m_menu_loop = active;
    if (m_callbacks.menu_loop) m_callbacks.menu_loop(active);
  }

  // Lays the menu bar and the client area out now, so that the client size
  // reads back at once. A hidden window hears of its new size only when it
  // is shown; until then its layout is given that size here, or the client
  // area would read back the size it had before (and a caller correcting
  // by the difference would give the window a wrong one).
  void SettleLayout() {
    QLayout* layout = m_widget->layout();
    if (layout == nullptr) return;
    if (!m_widget->isVisible()) layout->setGeometry(m_widget->rect());
    layout->activate();
  }

  WindowCallbacks m_callbacks;
  QImage m_icon_image;  ///< the largest picture of the window's icon
  QtMainWidget* m_widget = nullptr;
  ClientWidget* m_client = nullptr;
  QMenuBar* m_bar = nullptr;
  int m_open_menus = 0;
  bool m_menu_loop = false;
  bool m_entering = false;
  bool m_bar_reachable = true;
  bool m_resizable = true;
  bool m_full_screen = false;
  QRect m_normal_geometry;  ///< the windowed place before full screen
  std::map<int, QTimer*> m_timers;
  std::unique_ptr<DestroyedWindowWatch> m_destroy_watch;
  std::optional<QPoint> m_wanted_frame;
  std::vector<MenuItemSpec> m_system_entries;
  std::optional<QPoint> m_set_cursor;
  std::uint64_t m_custom_serial = 0;
};

void QtMainWidget::closeEvent(QCloseEvent* ev) {
  if (m_closing_allowed) {
    ev->accept();
    return;
  }
  if (!m_owner->OnCloseRequested()) {
    ev->ignore();
    return;
  }
  ev->accept();
  m_owner->OnClosed();
}

void QtMainWidget::changeEvent(QEvent* ev) {
  if (ev->type() == QEvent::ActivationChange) {
    m_owner->OnActivation(isActiveWindow());
  }
  QMainWindow::changeEvent(ev);
}

void QtMainWidget::moveEvent(QMoveEvent* ev) {
  QMainWindow::moveEvent(ev);
  m_owner->OnMoved();
}

void QtMainWidget::resizeEvent(QResizeEvent* ev) {
  QMainWindow::resizeEvent(ev);
  m_owner->PlaceBar();
}

void QtMainWidget::keyPressEvent(QKeyEvent* ev) {
  // Alt+Space opens the window menu, as on Windows.
  if (ev->key() == Qt::Key_Space && ev->modifiers() == Qt::AltModifier) {
    m_owner->OnSystemMenuKey();
    return;
  }
  if (m_owner->OnKey(ev)) return;
  QMainWindow::keyPressEvent(ev);
}

bool QtMainWidget::eventFilter(QObject* obj, QEvent* ev) {
  if (obj == this) {
    // A lone Alt reaches the bar through the pump, whether or not a wait
    // holds the keys; the bar's own watch for it stays out of the way.
    if (ev->type() == QEvent::ShortcutOverride && !m_owner->entering_menu_bar() &&
        static_cast<QKeyEvent*>(ev)->key() == Qt::Key_Alt) {
      return true;
    }
    return QMainWindow::eventFilter(obj, ev);
  }
  if (m_owner->IsBar(obj)) {
    // Keys, focus, the pointer leaving and hiding may end the bar's
    // keyboard mode.
    switch (ev->type()) {
      case QEvent::KeyPress:
      case QEvent::FocusIn:
      case QEvent::FocusOut:
      case QEvent::Leave:
      case QEvent::Hide:
        m_owner->RefreshMenuLoopLater();
        break;
      default:
        break;
    }
    return QMainWindow::eventFilter(obj, ev);
  }
  if (obj == windowHandle() && ev->type() == MenuKeyEventType()) {
    m_owner->OnMenuKey();
    return true;
  }
  // The drawing window is what the renderer shows: its expose asks for a frame.
  if (obj != windowHandle() && ev->type() == QEvent::Expose) m_owner->OnExpose();
  if (obj == windowHandle()) {
    switch (ev->type()) {
      case QEvent::MouseMove:
        m_owner->OnMouse(static_cast<QMouseEvent*>(ev)->position().toPoint(), true);
        break;
      case QEvent::Leave:
        m_owner->OnMouse(QPoint(-1, -1), false);
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(ev);
        m_owner->OnMouseButton(mouse->position().toPoint(), mouse->button(), ev->type() == QEvent::MouseButtonPress);
        break;
      }
      case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(ev);
        m_owner->OnWheel(wheel->position(), wheel->angleDelta().y());
        break;
      }
      case QEvent::Expose:
        m_owner->SettleFramePosition();
        m_owner->OnExpose();
        break;
      case QEvent::WindowBlocked:
        m_owner->OnBlocked();
        break;
      case QEvent::WindowUnblocked:
        m_owner->OnUnblocked();
        break;
      default:
        break;
    }
  }
  return QMainWindow::eventFilter(obj, ev);
}

}  // namespace

std::unique_ptr<PlatformWindow> CreatePlatformWindow(const WindowCreateInfo& info, WindowCallbacks callbacks,
                                                     std::string* error) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    if (error != nullptr) *error = "the message pump is not initialised";
    return nullptr;
  }
  return std::make_unique<QtWindow>(info, std::move(callbacks));
}

bool IsWindowHandle(WindowHandle handle) {
  if (handle == nullptr) return false;
  std::lock_guard<std::mutex> lock(g_registry_mutex);
  return g_live_windows.count(handle) != 0;
}

void GetIconSizes(int* small_size, int* large_size) {
  int small = 16, large = 32;
  if (const QStyle* style = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr ? QApplication::style() : nullptr) {
    small = std::max(1, style->pixelMetric(QStyle::PM_SmallIconSize));
    large = std::max(1, style->pixelMetric(QStyle::PM_LargeIconSize));
  }
  *small_size = small;
  *large_size = large;
}

WindowHandle GetActiveWindowHandle() {
  if (QCoreApplication::instance() == nullptr) return nullptr;
  WindowHandle active = QApplication::activeWindow();
  return IsWindowHandle(active) ? active : nullptr;
}

bool GetScreenAvailableSize(int* width, int* height) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
  // The offscreen and minimal platforms report a made-up screen.
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return false;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return false;
  const QRect area = screen->availableGeometry();
  if (area.width() <= 0 || area.height() <= 0) return false;
  *width = area.width();
  *height = area.height();
  return true;
}

std::vector<DesktopRect> GetScreenAvailableAreas() {
  std::vector<DesktopRect> areas;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return areas;
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return areas;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->availableGeometry();
    if (area.width() > 0 && area.height() > 0) areas.push_back(DesktopRect{area.x(), area.y(), area.width(), area.height()});
  }
  return areas;
}

bool SetApplicationId(const std::string& id) {
  if (id.empty()) return false;
  QGuiApplication::setDesktopFileName(WindowToQ(id));
  return true;
}

bool IsWindowHandleEnabled(WindowHandle handle) {
  QWidget* widget = IsWindowHandle(handle) ? WidgetOf(handle) : nullptr;
  return widget != nullptr && widget->isEnabled();
}

bool SetWindowActivationRefusal(std::function<void()> on_refused) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
  std::lock_guard<std::mutex> lock(g_quiet_mutex);
  g_quiet_refused = std::move(on_refused);
  return true;
}

namespace {

class QtImageWindow final : public ImageOverlayWindow {
 public:
  QtImageWindow(QWidget* owner, const QImage& image) {
    m_label = new QLabel(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                    Qt::WindowDoesNotAcceptFocus);
    m_label->setAttribute(Qt::WA_ShowWithoutActivating);
    m_label->setPixmap(QPixmap::fromImage(image));
    m_label->resize(image.size());
    m_image = image;
    RegisterWindow(Handle());
  }
  ~QtImageWindow() override {
    UnregisterWindow(Handle());
    delete m_label;
  }
  WindowHandle Handle() const override { return static_cast<QWidget*>(m_label); }
  void MoveTo(int x, int y) override { m_label->move(x, y); }
  void Show() override { m_label->show(); }
  void Hide() override { m_label->hide(); }
  int Width() const override { return m_label->width(); }
  int Height() const override { return m_label->height(); }
  int ImageWidth() const override { return m_image.width(); }
  int ImageHeight() const override { return m_image.height(); }
  void SetPlacement(int x, int y, int width, int height) override {
    if (width != m_label->width() || height != m_label->height()) {
      m_label->setPixmap(QPixmap::fromImage(
          m_image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
      m_label->resize(width, height);
    }
    m_label->move(x, y);
  }
  void Lower() override { m_label->lower(); }

 private:
  QLabel* m_label;
  QImage m_image;
};

}  // namespace

std::unique_ptr<ImageOverlayWindow> CreateImageOverlayWindow(WindowHandle owner, const std::string& image_path) {
  if (QCoreApplication::instance() == nullptr) return nullptr;
  QImageReader reader(WindowToQ(image_path));
  QImage image = reader.read();
  if (image.isNull()) return nullptr;
  return std::make_unique<QtImageWindow>(WidgetOf(owner), image);
}

bool GetClientAndMonitorRects(WindowHandle handle, DesktopRect* client_rect, DesktopRect* monitor_rect) {
  *client_rect = DesktopRect{};
  *monitor_rect = DesktopRect{};
  if (QCoreApplication::instance() == nullptr || !IsWindowHandle(handle)) return false;
  QWidget* widget = WidgetOf(handle);
  QWidget* client = widget->findChild<QWidget*>(QStringLiteral("torvex_client"));
  if (client == nullptr) client = widget;
  const QPoint at = client->mapToGlobal(QPoint(0, 0));
  *client_rect = DesktopRect{at.x(), at.y(), client->width(), client->height()};
  if (const QScreen* screen = client->screen()) {
    const QRect g = screen->geometry();
    *monitor_rect = DesktopRect{g.x(), g.y(), g.width(), g.height()};
  }
  return true;
}

}  // namespace torvex
