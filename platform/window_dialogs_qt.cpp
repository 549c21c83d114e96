// The modal dialogs the engine core shows itself over Qt Widgets (message,
// question, two- and three-button and file-open boxes), with the hooks
// that answer them in tests and the wait that ends them on quit.
#include "platform/window.h"
#include "platform/debug_output.h"
#include "platform/key_state.h"
#include "platform/pump.h"
#include "platform/qt_keys.h"
#include "platform/qt_modal.h"
#include "platform/window_qt_internal.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QPointer>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace torvex {
namespace {

using window_qt_internal::WidgetOf;
using window_qt_internal::WindowToQ;

// Nearly every dialog here goes through the same gates in the same order. A test hook answers
// first if one is set, then ModalCanWait turns the dialog away when there is no screen or the
// program is quitting, and only then is a Qt dialog run by ExecUntilQuit, which rejects it once a
// quit is pending. Each way out without a choice yields the declining answer: the closed answer,
// false, or no path. The yes/no question also disables its owner, filters stale keys and raises
// itself on stray clicks while it waits. The hooks are plain globals without a lock.
DialogAnswerHook g_dialog_hook;
OpenFileDialogHook g_open_file_hook;

// Each button answers its place in `buttons`. `default_button` is the one
// Return presses, and it has the focus first (a focused button would
// otherwise be the one Return presses).
QMessageBox::Icon ToQtIcon(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::kNone: break;
    case MessageBoxIcon::kInformation: return QMessageBox::Information;
    case MessageBoxIcon::kWarning: return QMessageBox::Warning;
    case MessageBoxIcon::kError: return QMessageBox::Critical;
    case MessageBoxIcon::kQuestion: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

// Returns the index of the clicked button, or `closed_answer` when the dialog is closed, cannot be
// shown or is ended by a quit. With a hook set, the hook's number is returned as it is, so it must
// follow the same numbering as `buttons`.
int AskDialog(WindowHandle owner, const std::string& caption, const std::string& text,
              const std::vector<std::string>& buttons, std::size_t default_button, bool top_most, int closed_answer,
              MessageBoxIcon icon = MessageBoxIcon::kNone) {
  // Asked before ModalCanWait, so a hook answers even on a platform without a screen.
  if (g_dialog_hook) return g_dialog_hook(caption, text);
  if (!ModalCanWait(caption, text)) return closed_answer;
  QDialog dialog(WidgetOf(owner));
  dialog.setWindowTitle(WindowToQ(caption));
  if (top_most) dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // The dialog owns everything made with new here: widgets through their parent, the inner layouts
  // once addLayout takes them. Nothing is deleted by hand.
  auto* layout = new QVBoxLayout(&dialog);
  auto* message = new QHBoxLayout();
  if (icon != MessageBoxIcon::kNone) {
    // The message box's own picture for that icon, beside the text.
    auto* picture = new QLabel(&dialog);
    const QStyle::StandardPixmap which = icon == MessageBoxIcon::kQuestion    ? QStyle::SP_MessageBoxQuestion
                                         : icon == MessageBoxIcon::kWarning   ? QStyle::SP_MessageBoxWarning
                                         : icon == MessageBoxIcon::kError     ? QStyle::SP_MessageBoxCritical
                                                                              : QStyle::SP_MessageBoxInformation;
    QStyle* style = dialog.style();
    const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialog);
    picture->setPixmap(style->standardIcon(which, nullptr, &dialog).pixmap(size, size));
    picture->setAlignment(Qt::AlignTop);
    message->addWidget(picture);
  }
  auto* label = new QLabel(WindowToQ(text), &dialog);
  label->setWordWrap(true);
  message->addWidget(label, 1);
  layout->addLayout(message);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  // Escape, the close box and the quit watch never touch this value, so it must start as the
  // closed answer.
  int answer = closed_answer;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    auto* button = new QPushButton(WindowToQ(buttons[i]), &dialog);
    if (i == default_button) {
      button->setDefault(true);
      button->setFocus();
    }
    // `i` is captured by value because the loop moves on. `answer` and `dialog` are captured by
    // reference, which holds because both outlive the exec below.
    QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &answer, i] {
      answer = static_cast<int>(i);
      dialog.accept();
    });
    row->addWidget(button);
  }
  layout->addLayout(row);
  if (QWidget* parent = WidgetOf(owner)) {
    // The size must be settled before the move, or rect().center() would be that of a dialog not
    // yet laid out and the box would sit off the owner's centre.
    dialog.adjustSize();
    dialog.move(parent->geometry().center() - dialog.rect().center());
  }
  ExecUntilQuit(&dialog);
  return answer;
}

}  // namespace

// There is nothing to answer, so the hook's return value is dropped. The hook still hears of the
// message.
void ShowMessageBox(WindowHandle owner, const std::string& caption, const std::string& text, MessageBoxIcon icon) {
  if (g_dialog_hook) {
    g_dialog_hook(caption, text);
    return;
  }
  if (!ModalCanWait(caption, text)) return;
  QMessageBox box(WidgetOf(owner));
  box.setWindowTitle(WindowToQ(caption));
  box.setText(WindowToQ(text));
  box.setIcon(ToQtIcon(icon));
  ExecUntilQuit(&box);
}

// Returns true only with a non-empty `*path`, unless a hook answers, whose result is passed on
// unchanged.
bool ShowOpenFileDialog(WindowHandle owner, const std::string& caption, const std::string& folder,
                        const std::vector<FileDialogFilter>& filters, std::string* path) {
  // Cleared before anything else, so a cancelled or refused dialog leaves an empty path and not
  // the caller's earlier one.
  path->clear();
  if (g_open_file_hook) return g_open_file_hook(caption, folder, path);
  if (!ModalCanWait(caption, folder)) return false;
  QStringList names;
  for (const FileDialogFilter& filter : filters) {
    QString patterns = WindowToQ(filter.patterns);
    // Qt separates patterns with spaces. A label "Images (*.png)" with patterns "*.png;*.jpg"
    // becomes "Images (*.png *.jpg)": the label is cut at its first parenthesis, trimmed, and
    // given the converted patterns.
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    names << WindowToQ(filter.label).section(QLatin1Char('('), 0, 0).trimmed() + QStringLiteral(" (") + patterns +
                 QLatin1Char(')');
  }
  QFileDialog dialog(WidgetOf(owner), WindowToQ(caption), WindowToQ(folder));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(names);
  // front() needs a non-empty list; without filters the dialog keeps its own default.
  if (!names.isEmpty()) dialog.selectNameFilter(names.front());
  ExecUntilQuit(&dialog);
  // A quit ends the dialog by reject(), so it takes this way out just like Cancel.
  if (dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  *path = dialog.selectedFiles().front().toStdString();
  return !path->empty();
}

void SetOpenFileDialogHook(OpenFileDialogHook hook) { g_open_file_hook = std::move(hook); }

bool ShowTwoButtonDialog(WindowHandle owner, const std::string& caption, const std::string& text,
                         const std::string& accept_text, const std::string& reject_text, bool top_most,
                         TwoButtonDefault default_button, MessageBoxIcon icon) {
  // The accept button is index 0 and the reject button index 1, matching the list passed below.
  // Passing 1 as the closed answer makes closing, quitting and having no screen all count as a
  // rejection.
  const std::size_t pressed_by_return = default_button == TwoButtonDefault::kReject ? 1 : 0;
  return AskDialog(owner, caption, text, {accept_text, reject_text}, pressed_by_return, top_most, 1, icon) == 0;
}

bool ShowQuestionBox(WindowHandle owner, const std::string& caption, const std::string& text, bool top_most) {
  if (g_dialog_hook) return g_dialog_hook(caption, text) == 0;
  if (!ModalCanWait(caption, text)) return false;
  QMessageBox box(QMessageBox::Question, WindowToQ(caption), WindowToQ(text), QMessageBox::Yes | QMessageBox::No,
                  WidgetOf(owner));
  // Return answers No unless the player moves to Yes.
  box.setDefaultButton(QMessageBox::No);
  if (top_most) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  ExecUntilQuit(&box);
  // Only a click on Yes compares equal; No, closing the box and a quit all give false.
  return box.clickedButton() == box.button(QMessageBox::Yes);
}

// Pure arithmetic in client coordinates. With text 300x40 and buttons 50 and 90 wide, Yes grows to
// 70, the row is 70+10+90=170 and the client is 340x111. The message lies at (20,14), Yes at
// (85,72) and No at (165,72).
YesNoDialogLayout LayoutYesNoDialog(int text_width, int text_height, int yes_width, int no_width) {
  constexpr int kButtonGap = 10;
  yes_width = std::max(70, yes_width);
  no_width = std::max(70, no_width);
  const int row = yes_width + kButtonGap + no_width;
  YesNoDialogLayout layout;
  // The widest of three wins: a floor of 200, the text, or the button row, the last two with 20 on
  // each side.
  layout.clientWidth = std::max({200, text_width + 40, row + 40});
  // 71 is 14 above the text, 18 between text and buttons, 25 for the buttons and 14 below, so it
  // must change together with the offsets used for the rectangles.
  layout.clientHeight = text_height + 71;
  layout.message = {20, 14, layout.clientWidth - 40, text_height};
  const int x = (layout.clientWidth - row) / 2;
  layout.yes = {x, text_height + 32, yes_width, 25};
  layout.no = {x + yes_width + kButtonGap, text_height + 32, no_width, 25};
  return layout;
}

namespace {

// Key events reach the question's widgets only when the gate lets them: a
// key held down since before the question opened (the story's Return)
// answers nothing.
class FreshKeyFilter final : public QObject {
 public:
  explicit FreshKeyFilter(const QWidget* dialog) : m_dialog(dialog) {}

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    const bool press = event->type() == QEvent::KeyPress;
    if (!press && event->type() != QEvent::KeyRelease) return false;
    const auto* widget = qobject_cast<const QWidget*>(target);
    // Keys for other windows, and events sent to objects that are not widgets, pass without
    // reaching the gate, so they don't change its state.
    if (widget == nullptr || widget->window() != m_dialog) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    const int vk = QtKeyToVirtualKey(key->key());
    const bool pass = press ? m_gate.Press(vk, key->isAutoRepeat()) : m_gate.Release(vk, key->isAutoRepeat());
    // Returning true swallows the event, hence the negation: a key the gate refuses never reaches
    // its widget.
    return !pass;
  }

 private:
  const QWidget* m_dialog;
  FreshKeyGate m_gate;
};

// While the question waits, the game window is its shield: the toolkit
// hands the game none of its input (the question is modal), and a button
// pressed on it, or on any other window of ours, brings the question on
// top again, as the window system may have left it behind the game window
// (without a window manager nothing raises it). The presses are seen as
// the X server sends them, since the toolkit drops the input of a blocked
// window before anyone sees it. A window manager's frame is left alone:
// the game window is still moved by its title bar.
class YesNoShield final : public QAbstractNativeEventFilter {
 public:
  // Without an X11 connection the shield stays inactive: no filter, no cursor change, and a
  // destructor that does nothing.
  explicit YesNoShield(QDialog* dialog) : m_dialog(dialog) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) return;
    constexpr char kInput[] = "XInputExtension";
    // The server hands out extension opcodes at run time, so the number has to be asked for. If
    // the extension is absent the opcode stays 0 and only core button presses are recognised.
    xcb_query_extension_reply_t* input = xcb_query_extension_reply(
        connection, xcb_query_extension(connection, sizeof kInput - 1, kInput), nullptr);
    if (input != nullptr && input->present != 0) m_input_opcode = input->major_opcode;
    std::free(input);
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_installed = true;
    // The pointer is the arrow over the game window meanwhile.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  }
  ~YesNoShield() override {
    // The override cursor is a stack, so it may be popped only if the constructor pushed one.
    if (!m_installed) return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    QGuiApplication::restoreOverrideCursor();
  }
  YesNoShield(const YesNoShield&) = delete;
  YesNoShield& operator=(const YesNoShield&) = delete;

  // Only watches: each path returns false, so Qt still handles the event as usual.
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || m_dialog == nullptr) return false;
    const auto* event = static_cast<const std::uint8_t*>(message);
    std::uint32_t button = 0, window = 0;
    // The top bit marks events sent by another client and is not part of the event type.
    const std::uint8_t kind = event[0] & 0x7F;
    if (kind == XCB_BUTTON_PRESS) {
      button = event[1];
      // In a core button press the button is byte 1 and the window it was reported to starts at
      // byte 12. memcpy reads the field without relying on alignment.
      std::memcpy(&window, event + 12, 4);
    } else if (kind == XCB_GE_GENERIC && m_input_opcode != 0 && event[1] == m_input_opcode) {
      // An input 2 device event: type at 8, button at 16, window at 24.
      std::uint16_t input_type = 0;
      std::memcpy(&input_type, event + 8, 2);
      constexpr std::uint16_t kButtonPress = 4;
      if (input_type != kButtonPress) return false;
      std::memcpy(&button, event + 16, 4);
      std::memcpy(&window, event + 24, 4);
    } else {
      return false;
    }
    // The wheel's buttons press nothing.
    if (button >= 4 && button <= 7) return false;
    const QWindow* own = m_dialog->windowHandle();
    // A press on the question itself needs no raising.
    if (own != nullptr && own->winId() == window) return false;
    // Raised from the event loop and not inside the filter. The dialog is the timer's context and
    // is also held by a QPointer, so a question closed in the meantime is left alone.
    QTimer::singleShot(0, m_dialog, [dialog = m_dialog] {
      if (dialog == nullptr) return;
      dialog->raise();
      dialog->activateWindow();
    });
    return false;
  }

 private:
  QPointer<QDialog> m_dialog;
  std::uint8_t m_input_opcode = 0;
  bool m_installed = false;
};

}  // namespace

// Returns true only for a clicked Yes with no quit pending, or when a hook says so. The dialog
// hook counts 0 as yes, while the shown hook's listener makes the answer yes by itself.
bool ShowProgrammaticYesNoDialog(WindowHandle owner, const std::string& caption, const std::string& message,
                                 const std::string& yes_label, const std::string& no_label) {
  if (g_dialog_hook) return g_dialog_hook(caption, message) == 0;
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
  // The handle is checked against the live windows before it is used, so a handle to a window
  // already gone simply means no owner.
  QWidget* parent = IsWindowHandle(owner) ? WidgetOf(owner) : nullptr;
  // Not the owner's child: a disabled owner would disable the question too.
  // It stays above the owner as its transient window.
  QDialog dialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  dialog.setWindowTitle(WindowToQ(caption));
  KeepAboveOwner(&dialog, parent);
  const QFont font = QApplication::font("QMessageBox");
  dialog.setFont(font);
  // Wraps the text at 520 pixels. The height of 0 is no limit, as the result grows to what the
  // wrapped text needs.
  const QRect measured = QFontMetrics(font).boundingRect(QRect(0, 0, 520, 0), Qt::TextWordWrap, WindowToQ(message));
  auto* yes = new QPushButton(WindowToQ(yes_label), &dialog);
  yes->setDefault(true);
  auto* no = new QPushButton(WindowToQ(no_label), &dialog);
  // A button is at least as wide as its label and a margin on each side.
  constexpr int kLabelMargins = 16;
  // A 40-pixel label asks for 56 and is raised to 70 by the layout, while a 60-pixel label gives
  // 76.
  const QFontMetrics metrics(font);
  const YesNoDialogLayout layout =
      LayoutYesNoDialog(measured.width(), measured.height(),
                        metrics.horizontalAdvance(WindowToQ(yes_label)) + kLabelMargins,
                        metrics.horizontalAdvance(WindowToQ(no_label)) + kLabelMargins);
  dialog.setFixedSize(layout.clientWidth, layout.clientHeight);
  auto* label = new QLabel(WindowToQ(message), &dialog);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(layout.message.x, layout.message.y, layout.message.width, layout.message.height);
  yes->setGeometry(layout.yes.x, layout.yes.y, layout.yes.width, layout.yes.height);
  no->setGeometry(layout.no.x, layout.no.y, layout.no.width, layout.no.height);
  bool answer = false;
  QObject::connect(yes, &QPushButton::clicked, &dialog, [&dialog, &answer] {
    answer = true;
    dialog.accept();
  });
  QObject::connect(no, &QPushButton::clicked, &dialog, &QDialog::reject);
  // Centres on the owner's frame, else on the primary screen's free area. The last fallback is a
  // rectangle of the dialog's own size, which puts it at 0,0. With an area at x 100, 800 wide, and
  // a client 340 wide, x becomes 100+230=330.
  const QRect area = parent != nullptr ? parent->frameGeometry()
                     : QGuiApplication::primaryScreen() != nullptr ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                  : QRect(0, 0, layout.clientWidth, layout.clientHeight);
  dialog.move(area.x() + (area.width() - layout.clientWidth) / 2, area.y() + (area.height() - layout.clientHeight) / 2);
  // The owner takes no input while the question waits, and takes it again
  // on every way out.
  const bool disable_owner = parent != nullptr && parent->isEnabled();
  if (disable_owner) parent->setEnabled(false);
  // Runs on each return below. The QPointer covers an owner destroyed while the question waited.
  struct OwnerEnabler {
    QPointer<QWidget> owner;
    bool active;
    ~OwnerEnabler() {
      if (active && owner) owner->setEnabled(true);
    }
  } enabler{parent, disable_owner};
  // The outer rectangle carries the dialog's position with its client size; the item rectangles
  // are relative to the client area.
  const ShownDialog shown{caption,
                          {dialog.x(), dialog.y(), layout.clientWidth, layout.clientHeight},
                          {{"text", message, layout.message},
                           {"button", yes_label, layout.yes},
                           {"button", no_label, layout.no}}};
  // Comes before ModalCanWait and exec, so with a listener set the question is laid out and
  // reported but never put on screen or waited for.
  if (ReportShownDialog(shown)) return !IsQuitPending();
  if (!ModalCanWait(caption, message)) return false;
  yes->setFocus();
  FreshKeyFilter fresh_keys(&dialog);
  QApplication::instance()->installEventFilter(&fresh_keys);
  // Declared after the dialog, so it is destroyed first and its native filter is gone before the
  // dialog is.
  const YesNoShield shield(&dialog);
  ExecUntilQuit(&dialog);
  QApplication::instance()->removeEventFilter(&fresh_keys);
  // A Yes clicked as the program began to quit still counts as no.
  return answer && !IsQuitPending();
}

void SetDialogAnswerHook(DialogAnswerHook hook) { g_dialog_hook = std::move(hook); }

namespace {
// Names the platforms that draw nowhere a player could see; a dialog there would wait for a click
// that cannot come.
bool PlatformShowsWindows() {
  if (QCoreApplication::instance() == nullptr) return false;
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}
}  // namespace

// Ignores a pending quit, which ModalCanWait checks in addition.
bool ModalDialogsCanBeSeen() { return static_cast<bool>(g_dialog_hook) || PlatformShowsWindows(); }

// Call this before each blocking dialog. On refusal the caption and text go to the debug output,
// so the message is not lost; without an application object it refuses silently.
bool ModalCanWait(const std::string& caption, const std::string& text) {
  if (QCoreApplication::instance() == nullptr) return false;
  const bool shown = PlatformShowsWindows();
  if (shown && !IsQuitPending()) return true;
  // With no screen, that reason is logged even if a quit is pending too.
  DebugOut("[Dialog] " + caption + ": " + text + (shown ? "（終了の途中なので出しません）\n" : "（画面が無いので出しません）\n"));
  return false;
}

QWidget* ModalOwnerWidget(WindowHandle owner) { return WidgetOf(owner); }

void KeepAboveOwner(QWidget* dialog, QWidget* owner) {
  if (owner == nullptr || owner->window()->windowHandle() == nullptr) return;
  // Called for its side effect: it creates the native window, without which windowHandle() would
  // be null and no transient parent could be set.
  dialog->winId();
  if (QWindow* handle = dialog->windowHandle()) handle->setTransientParent(owner->window()->windowHandle());
}

// Leaves `*answer` untouched when it returns false, so the caller must go on to show its own
// dialog.
bool AnswerByDialogHook(const std::string& caption, const std::string& text, int* answer) {
  if (!g_dialog_hook) return false;
  *answer = g_dialog_hook(caption, text);
  return true;
}

namespace {
DialogShownHook g_shown_hook;
}  // namespace

void SetDialogShownHook(DialogShownHook hook) { g_shown_hook = std::move(hook); }

// True means a listener took the report and the caller should not show the dialog.
bool ReportShownDialog(const ShownDialog& shown) {
  if (!g_shown_hook) return false;
  g_shown_hook(shown);
  return true;
}

// exec() runs a nested event loop, so a quit is noticed by polling every 50 ms. reject() then ends
// the loop with the same result as a cancel, which is why callers treat both alike. The timer
// lives on the stack and stops when this returns.
int ExecUntilQuit(QDialog* dialog) {
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, dialog, [dialog] {
    if (IsQuitPending()) dialog->reject();
  });
  watch.start(50);
  return dialog->exec();
}

}  // namespace torvex
