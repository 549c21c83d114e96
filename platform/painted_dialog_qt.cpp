// The painted dialog over Qt Widgets: a QDialog whose one child widget
// hands painting and input to the client. The client paints into a text
// canvas of the client size, which is copied to the widget in one draw.
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include <cstring>

#include "platform/info_windows.h"
#include "platform/painted_dialog.h"
#include "platform/pump.h"
#include "platform/qt_keys.h"
#include "platform/qt_modal.h"
#include "platform/text_canvas.h"

namespace torvex {
namespace {

// Empty unless a test sets it. ShowPaintedDialog copies it on each call, so a change made while a
// dialog runs counts only for later dialogs.
PaintedDialogTestDriver g_painted_driver;

std::uint32_t PaintedModifiers(Qt::KeyboardModifiers mods) { return QtModifiersToKeyMods(mods.toInt()); }
Qt::KeyboardModifiers PaintedQtModifiers(std::uint32_t mods) {
  return Qt::KeyboardModifiers::fromInt(KeyModsToQtModifiers(mods));
}

class PaintedSurface;

// Window and host in one: the client talks to it as PaintedDialogHost, while Qt drives it as a
// QDialog. The surface is its child widget, so Qt deletes it with the dialog; the client is only
// borrowed and must outlive the dialog.
class PaintedDialog final : public QDialog, public PaintedDialogHost {
 public:
  PaintedDialog(QWidget* owner, const PaintedDialogSpec& spec, PaintedDialogClient* client);

  void RequestPaint() override;
  // The zero timer lets the client's handler return before done() ends the modal loop. The code is
  // read when the timer fires, so of two requests made in one handler the later code counts. With
  // the dialog as context, a timer still waiting is dropped when the dialog is destroyed.
  void EndDialog(int code) override {
    m_end_code = code;
    QTimer::singleShot(0, this, [this] { done(m_end_code); });
  }
  void SetMouseCapture(bool captured) override;
  bool HasMouseCapture() const override;
  bool HasKeyboardFocus() const override;
  // Rounds to the nearest whole number (119.6 gives 120). Without a screen, or with a value that
  // is not positive, it answers 96, so callers can divide by it.
  int Dpi() const override {
    const QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    const int dpi = s != nullptr ? static_cast<int>(s->logicalDotsPerInch() + 0.5) : 96;
    return dpi > 0 ? dpi : 96;
  }

  PaintedSurface* surface() const { return m_surface; }
  PaintedDialogClient* client() const { return m_client; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Escape and Enter arrive here because the surface ignores them and Qt passes an ignored key on
  // to the parent widget.
  void keyPressEvent(QKeyEvent* event) override {
    // Escape closes as the close box does; Enter as an OK command.
    if (event->key() == Qt::Key_Escape) return done(2);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return done(1);
    QDialog::keyPressEvent(event);
  }
  // The base handler goes through the virtual reject() while the dialog is visible; setting the
  // result afterwards keeps it at 2 when the base only accepts the event.
  void closeEvent(QCloseEvent* event) override {
    QDialog::closeEvent(event);
    setResult(2);
  }
  // QDialog's own reject would finish with 0, so it is redirected to the code of the close box.
  void reject() override { done(2); }

 private:
  PaintedDialogClient* m_client;
  PaintedSurface* m_surface = nullptr;
  int m_end_code = 2;
};

// Turns Qt events into client calls and the client's canvas into widget pixels. It keeps no
// picture between paints: each paint event asks the client for a whole new one.
class PaintedSurface final : public QWidget {
 public:
  PaintedSurface(PaintedDialog* dialog, PaintedDialogClient* client) : QWidget(dialog), m_client(client) {
    setObjectName(QStringLiteral("paintedSurface"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is down, and the client would get no
    // hover.
    setMouseTracking(true);
    // Qt then does not clear the background before a paint, which avoids flicker; in return the
    // client has to cover the whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  bool captured = false;

  // A surface of zero width or height still gets a canvas of 1 pixel that way. When no canvas can
  // be made the image stays null, which both callers check.
  void PaintInto(QImage* image) {
    std::unique_ptr<TextCanvas> canvas = TextCanvas::Create(std::max(width(), 1), std::max(height(), 1));
    if (!canvas) return;
    m_client->Paint(canvas.get());
    // This QImage only borrows the canvas's memory, which goes when the function returns, so the
    // caller must be given a deep copy.
    QImage painted(canvas->Pixels(), canvas->Width(), canvas->Height(), canvas->Stride(), QImage::Format_ARGB32);
    *image = painted.copy();
  }

 protected:
  bool focusNextPrevChild(bool) override { return false; }
  bool event(QEvent* event) override {
    // Tab belongs to the view (tab switching), not to the focus chain.
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        keyPressEvent(key);
        return true;
      }
    }
    return QWidget::event(event);
  }
  void paintEvent(QPaintEvent*) override {
    QImage image;
    PaintInto(&image);
    QPainter painter(this);
    if (!image.isNull()) painter.drawImage(0, 0, image);
  }
  // Escape and Enter are left to the dialog and never reach the client. Other keys go on as
  // virtual-key codes, and a key without one is dropped.
  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) return event->ignore();
    std::uint32_t mods = PaintedModifiers(event->modifiers());
    // Qt reports Shift+Tab as a key of its own, so Shift is added here for the client to tell it
    // from plain Tab.
    if (key == Qt::Key_Backtab) mods |= kModShift;
    const int vk = QtKeyToVirtualKey(key);
    if (vk != 0) m_client->KeyDown(vk, mods);
  }
  void mousePressEvent(QMouseEvent* event) override {
    const int button = ButtonNumber(event->button());
    if (button == 0) return;
    const QPoint p = event->position().toPoint();
    m_client->MouseButton(p.x(), p.y(), button, true, false);
  }
  // Qt sends this event in place of the second press. A double click therefore reaches the client
  // as down, up, down with doubleClick set, up, and presses and releases still pair up.
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    const int button = ButtonNumber(event->button());
    if (button == 0) return;
    const QPoint p = event->position().toPoint();
    m_client->MouseButton(p.x(), p.y(), button, true, true);
  }
  // The client hears of the release first. If it gives up the capture in that call, the flag is
  // already false below and no CaptureLost follows.
  void mouseReleaseEvent(QMouseEvent* event) override {
    const int button = ButtonNumber(event->button());
    if (button == 0) return;
    const QPoint p = event->position().toPoint();
    m_client->MouseButton(p.x(), p.y(), button, false, false);
    // Qt takes the pointer for a pressed button by itself; the capture of
    // the client ends with the release as a Windows capture would.
    if (captured) {
      captured = false;
      m_client->CaptureLost();
    }
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    m_client->MouseMove(p.x(), p.y());
  }
  // One event may carry both axes and then makes two client calls. An x of -120, one notch to the
  // right, arrives as Wheel(120, true, mods).
  void wheelEvent(QWheelEvent* event) override {
    const QPoint delta = event->angleDelta();
    const std::uint32_t mods = PaintedModifiers(event->modifiers());
    if (delta.y() != 0) m_client->Wheel(delta.y(), false, mods);
    // The toolkit gives a tilt to the right as a negative x (X's button 7);
    // the client counts it positive.
    if (delta.x() != 0) m_client->Wheel(-delta.x(), true, mods);
    event->accept();
  }
  // Repaints on a focus change, so that what the client draws can follow HasKeyboardFocus.
  void focusInEvent(QFocusEvent*) override { update(); }
  void focusOutEvent(QFocusEvent*) override { update(); }

 private:
  static int ButtonNumber(Qt::MouseButton button) {
    return button == Qt::LeftButton ? 1 : button == Qt::RightButton ? 2 : 0;
  }
  PaintedDialogClient* m_client;
};

PaintedDialog::PaintedDialog(QWidget* owner, const PaintedDialogSpec& spec, PaintedDialogClient* client)
    : QDialog(owner), m_client(client) {
  setObjectName(QStringLiteral("paintedDialog"));
  setWindowTitle(QString::fromUtf8(spec.caption.data(), static_cast<qsizetype>(spec.caption.size())));
  setSizeGripEnabled(false);
  // The surface has to exist before the sizing and Attach below, because resizeEvent and the host
  // methods use it without a null check.
  m_surface = new PaintedSurface(this, client);
  if (spec.resizable) {
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setMinimumSize(spec.minClientWidth, spec.minClientHeight);
    resize(spec.clientWidth, spec.clientHeight);
  } else {
    setFixedSize(spec.clientWidth, spec.clientHeight);
  }
  // Attach comes before the first Resized, as the client interface promises. Qt holds back the
  // resize event of a hidden window until it is shown, so the surface is sized and the client told
  // by hand here.
  m_client->Attach(this);
  m_surface->setGeometry(0, 0, width(), height());
  m_client->Resized(width(), height());
}

void PaintedDialog::RequestPaint() { m_surface->update(); }
// The flag is what HasMouseCapture answers and what the release handler tests, so it changes
// together with Qt's grab. A client that gives up the capture itself gets no CaptureLost.
void PaintedDialog::SetMouseCapture(bool captured) {
  m_surface->captured = captured;
  if (captured) m_surface->grabMouse();
  else m_surface->releaseMouse();
}
bool PaintedDialog::HasMouseCapture() const { return m_surface->captured; }
bool PaintedDialog::HasKeyboardFocus() const { return m_surface->hasFocus(); }

// The surface takes its new size before the client is told, so a paint that follows finds both in
// agreement.
void PaintedDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  m_surface->setGeometry(0, 0, width(), height());
  m_client->Resized(width(), height());
  m_surface->update();
}

// Centres the dialog over a visible, unminimised owner, else in the work area, then pulls it
// inside the work area. With a work area of 1920 from x = 0, a dialog of 400 over an owner at x =
// 1800 and 300 wide is first put at 1750, then moved back to 1520.
void PlacePaintedDialog(PaintedDialog* dialog, QWidget* owner, WindowHandle owner_handle) {
  DesktopRect work;
  const bool have_work = GetWorkArea(owner_handle, &work);
  QRect frame(QPoint(0, 0), dialog->size());
  if (have_work) {
    frame.setWidth(std::min(frame.width(), work.width));
    frame.setHeight(std::min(frame.height(), work.height));
  }
  const QRect reference = owner != nullptr && owner->isVisible() && !owner->isMinimized()
                              ? owner->frameGeometry()
                              : (have_work ? QRect(work.x, work.y, work.width, work.height) : frame);
  int x = reference.x() + (reference.width() - frame.width()) / 2;
  int y = reference.y() + (reference.height() - frame.height()) / 2;
  if (have_work) {
    // The size was cut to the work area above, so the right-hand limit is never left of work.x and
    // both edges fit.
    x = std::max(std::min(x, work.x + work.width - frame.width()), work.x);
    y = std::max(std::min(y, work.y + work.height - frame.height()), work.y);
  }
  if (frame.size() != dialog->size()) dialog->resize(frame.size());
  dialog->move(x, y);
}

// Sends events straight to the widgets, so the handlers have run when a call returns, and then
// lets queued work finish through Settle.
class QtPaintedDriver final : public PaintedDialogDriver {
 public:
  explicit QtPaintedDriver(PaintedDialog* dialog) : m_dialog(dialog) {}
  // The key is a Windows virtual-key code, mapped back to Qt's; Tab with Shift becomes Backtab, as
  // from a real keyboard.
  void Key(int vk, std::uint32_t modifiers) override {
    int key = VirtualKeyToQtKey(vk);
    if (key == Qt::Key_Tab && (modifiers & kModShift)) key = Qt::Key_Backtab;
    QKeyEvent press(QEvent::KeyPress, key, PaintedQtModifiers(modifiers));
    QCoreApplication::sendEvent(Target(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, PaintedQtModifiers(modifiers));
    // The target is looked up again, since the press may have moved the focus.
    QCoreApplication::sendEvent(Target(), &release);
    Settle();
  }
  void Wheel(int x, int y, int delta, std::uint32_t modifiers) override {
    const QPointF at(x, y);
    QWheelEvent wheel(at, m_dialog->surface()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      PaintedQtModifiers(modifiers), Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_dialog->surface(), &wheel);
    Settle();
  }
  void TiltWheel(int x, int y, int notches, std::uint32_t modifiers) override {
    // As the xcb platform reports X's buttons 6 (left) and 7 (right).
    const QPointF at(x, y);
    // One notch to the right is sent as -120, which the surface's wheelEvent turns back into +120
    // for the client.
    QWheelEvent wheel(at, m_dialog->surface()->mapToGlobal(at), QPoint(), QPoint(-120 * notches, 0), Qt::NoButton,
                      PaintedQtModifiers(modifiers), Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_dialog->surface(), &wheel);
    Settle();
  }
  void Press(int x, int y, int button) override { SendMouse(QEvent::MouseButtonPress, x, y, button); }
  void Release(int x, int y, int button) override { SendMouse(QEvent::MouseButtonRelease, x, y, button); }
  void Move(int x, int y) override { SendMouse(QEvent::MouseMove, x, y, 0); }
  void ResizeClient(int width, int height) override {
    m_dialog->resize(width, height);
    Settle();
  }
  void ClientSize(int* width, int* height) const override {
    *width = m_dialog->surface()->width();
    *height = m_dialog->surface()->height();
  }
  // Has the client paint afresh instead of reading the screen, so it also works offscreen and
  // counts as one more Paint call.
  bool Grab(int* width, int* height, std::string* bgra) override {
    QImage image;
    m_dialog->surface()->PaintInto(&image);
    if (image.isNull()) return false;
    image = image.convertToFormat(QImage::Format_ARGB32);
    *width = image.width();
    *height = image.height();
    bgra->resize(static_cast<std::size_t>(image.width()) * image.height() * 4);
    for (int row = 0; row < image.height(); ++row)
      std::memcpy(bgra->data() + static_cast<std::size_t>(row) * image.width() * 4, image.constScanLine(row),
                  static_cast<std::size_t>(image.width()) * 4);
    return true;
  }
  bool Finished() const override { return m_finished; }
  void MarkFinished() { m_finished = true; }

 private:
  // Keys go to the focused widget only if it lies inside this dialog; otherwise the surface gets
  // them.
  QWidget* Target() const {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && m_dialog->isAncestorOf(focus) ? focus : m_dialog->surface();
  }
  // Held buttons are remembered between calls, so a Move after a Press carries the button as in a
  // real drag.
  void SendMouse(QEvent::Type type, int x, int y, int button) {
    const Qt::MouseButton qt_button = button == 1 ? Qt::LeftButton : button == 2 ? Qt::RightButton : Qt::NoButton;
    if (type == QEvent::MouseButtonPress) m_buttons |= qt_button;
    const QPointF at(x, y);
    QMouseEvent event(type, at, m_dialog->surface()->mapToGlobal(at), qt_button, m_buttons, Qt::NoModifier);
    if (type == QEvent::MouseButtonRelease) m_buttons &= ~qt_button;
    QCoreApplication::sendEvent(m_dialog->surface(), &event);
    Settle();
  }
  // Also runs timers that are due, so an EndDialog asked for by the client can take effect before
  // the driver's call returns.
  void Settle() { QCoreApplication::processEvents(); }
  PaintedDialog* m_dialog;
  Qt::MouseButtons m_buttons;
  bool m_finished = false;
};

}  // namespace

void SetPaintedDialogTestDriver(PaintedDialogTestDriver driver) { g_painted_driver = std::move(driver); }

int ShowPaintedDialog(WindowHandle owner, const PaintedDialogSpec& spec, PaintedDialogClient* client) {
  // Widgets need a full QApplication; a core or GUI-only application object is not enough.
  if (client == nullptr || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return 0;
  QWidget* owner_widget = ModalOwnerWidget(owner);
  PaintedDialog dialog(owner_widget, spec, client);
  PlacePaintedDialog(&dialog, owner_widget, owner);
  // A copy, so a driver that sets or clears the global one does not destroy the function it is
  // running in.
  PaintedDialogTestDriver driver = g_painted_driver;
  // The dialog is already built here, so a client may have seen Attach and Resized although the
  // answer is 0; the host it was given is then gone.
  if (!driver && !ModalCanWait(spec.caption, std::string())) return 0;
  // exec() makes the dialog application-modal, which keeps input from the
  // owner; disabling the owner would disable its child dialog with it.
  QObject::connect(&dialog, &QDialog::finished, &dialog, [&dialog] { dialog.surface()->releaseMouse(); });
  std::unique_ptr<QtPaintedDriver> test_driver;
  if (driver) {
    test_driver = std::make_unique<QtPaintedDriver>(&dialog);
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&test_driver] { test_driver->MarkFinished(); });
    // Fires once the modal loop runs. The lambda holds references to locals, which stay valid
    // because this function does not return before the loop ends.
    QTimer::singleShot(0, &dialog, [&dialog, &driver, &test_driver] {
      dialog.surface()->setFocus();
      driver(*test_driver);
      if (!test_driver->Finished()) dialog.done(2);
    });
  }
  // Put off until the loop runs, when the window is shown and can be activated.
  QTimer::singleShot(0, &dialog, [&dialog] {
    dialog.activateWindow();
    dialog.surface()->setFocus();
  });
  const int result = ExecUntilQuit(&dialog);
  // Any other code counts as a close: EndDialog(7) is answered as 2.
  return result == 1 || result == 2 ? result : 2;
}

}  // namespace torvex
