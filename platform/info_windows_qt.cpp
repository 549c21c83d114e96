// The information windows over Qt Widgets. With a DialogShownHook set they
// are built and placed as for the screen, reported, and not run.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTabBar>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "platform/info_windows.h"
#include "platform/qt_modal.h"
#include "platform/rtf_text.h"

namespace torvex {
namespace {

QString InfoQ(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

DesktopRect InfoRectOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
QRect InfoQRect(const DesktopRect& r) { return QRect(r.x, r.y, r.width, r.height); }

void PlaceInfoWindow(QWidget* window, const DesktopRect& placement) {
  // The size is that of the client area, while move places the frame's corner.
  window->setFixedSize(placement.width, placement.height);
  window->move(placement.x, placement.y);
}

// Disables a live owner for the time of a modal run, then gives it back
// the front and the focus, as the dialog's owner expects.
class OwnerDisabled final {
 public:
  // Remembers whether this object did the disabling: an owner that was disabled before, say by an
  // outer modal run, stays so afterwards.
  explicit OwnerDisabled(QWidget* owner) : m_owner(owner) {
    if (m_owner != nullptr && m_owner->isEnabled()) {
      m_owner->setEnabled(false);
      m_disabled = true;
    }
  }
  ~OwnerDisabled() {
    // The QPointer turns null when the owner is destroyed during the run.
    if (m_owner.isNull()) return;
    // Enabled before it is activated, because a disabled window takes no input.
    if (m_disabled) m_owner->setEnabled(true);
    m_owner->raise();
    m_owner->activateWindow();
  }
  OwnerDisabled(const OwnerDisabled&) = delete;
  OwnerDisabled& operator=(const OwnerDisabled&) = delete;

 private:
  QPointer<QWidget> m_owner;
  bool m_disabled = false;
};

// The tabbed text window: tab bar on top, text box under it, OK at the
// bottom right; the layout follows the window's size. Owned, not a child:
// the owner is disabled while it runs.
class TabbedTextWindow final : public QDialog {
 public:
  TabbedTextWindow(QWidget* owner, const std::vector<TabbedTextPage>& pages) : QDialog(nullptr) {
    setObjectName(QStringLiteral("tabbedText"));
    KeepAboveOwner(this, owner);
    m_tabs = new QTabBar(this);
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    for (const TabbedTextPage& page : pages) {
      m_tabs->addTab(InfoQ(page.name));
      // The text box breaks lines at LF only: one CR LF, lone CR or lone LF
      // is one break.
      QString text = InfoQ(page.text);
      // CR LF goes first; replacing lone CRs before it would turn each pair into two breaks.
      text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
      m_pages.push_back(text);
    }
    // Connected after the tabs are added, because the first addTab already signals a change; the
    // first page is therefore shown by the call below.
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { ShowSelectedPage(); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    ShowSelectedPage();
  }

  // The snapshot for the dialog report: tab rectangles count from the tab bar's corner, text box
  // and button from the window's, and the text is that of the selected page, with LF breaks.
  ShownDialog Shown() const {
    ShownDialog shown;
    shown.caption = windowTitle().toStdString();
    shown.geometry = InfoRectOf(geometry());
    for (int i = 0; i < m_tabs->count(); ++i) {
      shown.items.push_back({"tab", m_tabs->tabText(i).toStdString(), InfoRectOf(m_tabs->tabRect(i))});
    }
    shown.items.push_back({"text", m_text->toPlainText().toStdString(), InfoRectOf(m_text->geometry())});
    shown.items.push_back({"button", m_ok->text().toStdString(), InfoRectOf(m_ok->geometry())});
    return shown;
  }

  // For 600 x 400 and a bar 30 high, OK sits at (500, 362), 10 from the right and bottom edges.
  // The text box starts at 42 and is 400 - 50 - 42 - 2 = 306 high, so it ends at 348, 14 above the
  // button.
  void LayOut(int w, int h) {
    m_ok->setGeometry(w - 100, h - 38, 90, 28);
    const int bar = m_tabs->sizeHint().height();
    m_tabs->setGeometry(10, 10, w - 20, bar);
    m_text->setGeometry(12, 10 + bar + 2, w - 24, h - 50 - (10 + bar + 2) - 2);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QDialog::resizeEvent(event);
    LayOut(event->size().width(), event->size().height());
  }

 private:
  void ShowSelectedPage() {
    // Without tabs the index is -1 and becomes 0; without pages the box is empty. Tabs and m_pages
    // are filled in the same loop, so their indexes agree.
    int index = m_tabs->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_pages.size())) index = 0;
    m_text->setPlainText(m_pages.empty() ? QString() : m_pages[static_cast<std::size_t>(index)]);
    m_text->moveCursor(QTextCursor::Start);
  }

  QTabBar* m_tabs;
  QPlainTextEdit* m_text;
  QPushButton* m_ok;
  std::vector<QString> m_pages;
};

}  // namespace

// Reads the file before all else, so a missing or empty one answers false even when a hook would
// have answered. A hook's answer needs no QApplication.
bool ShowTextDocumentWindow(WindowHandle owner, const std::string& caption, const std::string& path,
                            const DesktopRect& placement) {
  QFile file(InfoQ(path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  if (bytes.isEmpty()) return false;
  int answer = 0;
  if (AnswerByDialogHook(caption, bytes.toStdString(), &answer)) return true;
  // Widgets need a QApplication; a plain GUI application is not enough.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
  QDialog dialog(ModalOwnerWidget(owner));
  dialog.setObjectName(QStringLiteral("textDocument"));
  dialog.setWindowTitle(InfoQ(caption));
  auto* layout = new QVBoxLayout(&dialog);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* view = new QTextBrowser(&dialog);
  // A click on a link must not load another document into the viewer.
  view->setOpenLinks(false);
  // The extension decides before the content: RTF inside an .html file is treated as HTML.
  const bool html = path.ends_with(".html") || path.ends_with(".htm");
  if (html) {
    view->setHtml(QString::fromUtf8(bytes));
  } else if (bytes.startsWith("{\\rtf")) {
    view->setHtml(InfoQ(RtfToHtml(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))));
  } else {
    view->setPlainText(QString::fromUtf8(bytes));
  }
  layout->addWidget(view);
  dialog.setGeometry(InfoQRect(placement));
  // Reports the text as displayed, after conversion, whereas the hook above gets the raw file
  // bytes.
  ShownDialog shown{caption, InfoRectOf(dialog.geometry()), {{"text", view->toPlainText().toStdString(), {}}}};
  if (ReportShownDialog(shown)) return true;
  if (!ModalCanWait(caption, path)) return false;
  ExecUntilQuit(&dialog);
  return true;
}

bool ShowTabbedTextWindow(WindowHandle owner, const std::string& caption, const std::vector<TabbedTextPage>& pages,
                          const DesktopRect& placement) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
  QWidget* owner_widget = ModalOwnerWidget(owner);
  TabbedTextWindow window(owner_widget, pages);
  window.setWindowTitle(InfoQ(caption));
  window.setGeometry(InfoQRect(placement));
  // A hidden window gets no resize event until it is shown, so the layout is done here for the
  // report.
  window.LayOut(placement.width, placement.height);
  if (ReportShownDialog(window.Shown())) return true;
  if (!ModalCanWait(caption, pages.empty() ? std::string() : pages.front().name)) return false;
  // Declared after the window, so it is destroyed first: the owner is enabled and activated before
  // the window object goes. Created after the report, so a dialog that is just reported leaves the
  // owner alone.
  OwnerDisabled disabled(owner_widget);
  ExecUntilQuit(&window);
  return true;
}

// Builds each control as a child at its rectangle and records it, as given, in `shown` for the
// report. A reported dialog answers 1, as if OK had been pressed.
int ShowFixedLayoutDialog(WindowHandle owner, const std::string& caption, const DesktopRect& placement,
                          const std::vector<FixedDialogControl>& controls) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return 0;
  QWidget* owner_widget = ModalOwnerWidget(owner);
  // Owned, not a child: the owner is disabled while it runs.
  QDialog dialog(nullptr);
  KeepAboveOwner(&dialog, owner_widget);
  dialog.setObjectName(QStringLiteral("fixedLayout"));
  dialog.setWindowTitle(InfoQ(caption));
  PlaceInfoWindow(&dialog, placement);
  ShownDialog shown{caption, {placement.x, placement.y, placement.width, placement.height}, {}};
  QPushButton* ok = nullptr;
  for (const FixedDialogControl& control : controls) {
    QWidget* widget = nullptr;
    const char* role = "label";
    switch (control.kind) {
      case FixedDialogControl::Kind::kIcon: {
        auto* label = new QLabel(&dialog);
        const QIcon icon = QApplication::windowIcon();
        if (!icon.isNull()) label->setPixmap(icon.pixmap(control.rect.width, control.rect.height));
        widget = label;
        role = "icon";
        break;
      }
      case FixedDialogControl::Kind::kLabel: widget = new QLabel(InfoQ(control.text), &dialog); break;
      case FixedDialogControl::Kind::kReadOnlyEdit: {
        auto* edit = new QLineEdit(InfoQ(control.text), &dialog);
        edit->setReadOnly(true);
        // Shows the start of a long text; the cursor would otherwise be at its end.
        edit->setCursorPosition(0);
        widget = edit;
        role = "edit";
        break;
      }
      case FixedDialogControl::Kind::kSeparator: {
        auto* line = new QFrame(&dialog);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        widget = line;
        role = "separator";
        break;
      }
      case FixedDialogControl::Kind::kOkButton: {
        ok = new QPushButton(InfoQ(control.text), &dialog);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(1); });
        widget = ok;
        role = "button";
        break;
      }
    }
    // Each kind above sets `widget`; a new kind has to do so as well, or this dereferences null.
    widget->setGeometry(InfoQRect(control.rect));
    shown.items.push_back({role, control.text, control.rect});
  }
  // Otherwise a read-only edit could take the focus first. With several OK buttons the last one
  // gets it.
  if (ok != nullptr) ok->setFocus();
  if (ReportShownDialog(shown)) return 1;
  if (!ModalCanWait(caption, controls.empty() ? std::string() : controls.front().text)) return 0;
  OwnerDisabled disabled(owner_widget);
  const int result = ExecUntilQuit(&dialog);
  // Closing and Escape end a QDialog with 0, which here means not shown, so anything but 1 becomes
  // 2.
  return result == 1 ? 1 : 2;
}

// The destructor gives the owner back even when `modal` throws.
void RunWithOwnerDisabled(WindowHandle owner, const std::function<void()>& modal) {
  OwnerDisabled disabled(ModalOwnerWidget(owner));
  modal();
}

int GetWindowDpi(WindowHandle window) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return 96;
  const QScreen* screen = nullptr;
  if (QWidget* widget = ModalOwnerWidget(window)) screen = widget->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 96;
  // Rounds to the nearest whole number, 95.6 to 96; a result of 0 or less falls back to 96.
  const int dpi = static_cast<int>(screen->logicalDotsPerInch() + 0.5);
  return dpi > 0 ? dpi : 96;
}

// Tries the window's screen, then the one at 0, 0, then the primary one, since no screen need
// cover that point. `area` stays untouched when no screen is found; an empty area is written but
// answers false.
bool GetWorkArea(WindowHandle window, DesktopRect* area) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
  const QScreen* screen = nullptr;
  if (QWidget* widget = ModalOwnerWidget(window)) screen = widget->screen();
  if (screen == nullptr) screen = QGuiApplication::screenAt(QPoint(0, 0));
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return false;
  *area = InfoRectOf(screen->availableGeometry());
  return !area->Empty();
}

}  // namespace torvex
