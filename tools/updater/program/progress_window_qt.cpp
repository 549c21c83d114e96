// Progress window over Qt Widgets.
#include "tools/updater/program/progress_window_qt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QWidget>

#include "tools/updater/updater_files.h"

namespace torvex::update {
namespace {

constexpr int kWidth = 460;
constexpr int kHeight = 170;

// Only raises the caller's cancel flag and never closes itself on the player's request. The flag
// is not owned and must outlive the widget.
class ProgressWidget final : public QWidget {
 public:
  explicit ProgressWidget(std::atomic<bool>* cancel) : m_cancel(cancel) {
    setObjectName("BrannockProgress");
    setWindowTitle(QString::fromUtf8("アップデート"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);
    m_status = new QLabel(QString::fromUtf8("準備しています..."), this);
    m_status->setObjectName("status");
    m_status->setGeometry(16, 14, 420, 40);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_status->setWordWrap(true);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName("progressBar");
    m_bar->setGeometry(16, 60, 420, 20);
    // The range is per mille, the unit ApplierProgress reports in.
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_button = new QPushButton(QString::fromUtf8("キャンセル"), this);
    m_button->setObjectName("cancelButton");
    m_button->setGeometry(336, 92, 100, 28);
    connect(m_button, &QPushButton::clicked, this, [this] { RequestCancel(); });
    if (IsTestNoActivate()) setAttribute(Qt::WA_ShowWithoutActivating);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->geometry();
      move(area.x() + (area.width() - kWidth) / 2, area.y() + (area.height() - kHeight) / 2);
    }
  }

  void SetStatus(const QString& text) { m_status->setText(text); }
  void SetProgress(int value) { m_bar->setValue(value); }
  void EnableCancel(bool enabled) { m_button->setEnabled(enabled); }

 protected:
  void closeEvent(QCloseEvent* event) override {
    // Closing by the player counts as a cancel request and the window stays open; only
    // CloseFromWorker sets `m_closing` to let it close.
    if (m_closing) {
      event->accept();
      return;
    }
    if (m_button->isEnabled()) RequestCancel();
    event->ignore();
  }

 public:
  bool m_closing = false;

 private:
  void RequestCancel() {
    // A disabled button blocks the title bar's close button too, so no cancel gets through while
    // EnableCancel(false) holds.
    if (m_cancel == nullptr || !m_button->isEnabled()) return;
    m_cancel->exchange(true);
    m_button->setEnabled(false);
  }

  std::atomic<bool>* m_cancel;
  QLabel* m_status = nullptr;
  QProgressBar* m_bar = nullptr;
  QPushButton* m_button = nullptr;
};

// Progress calls and CloseFromWorker are posted to the application's thread, so a worker may call
// them. The other methods touch widgets or the loop directly and belong on the GUI thread, with
// Open first.
class QtApplyWindow final : public ApplyWindow, private ApplierProgress {
 public:
  bool Open(std::atomic<bool>* cancel) override {
    m_widget = new ProgressWidget(cancel);
    m_widget->show();
    return true;
  }
  ApplierProgress* Progress() override { return this; }
  // Blocks while handling the posted calls, until CloseFromWorker's quit. That quit is queued, so
  // a worker that finishes before exec starts does not lose it.
  void RunUntilClosed() override { m_loop.exec(); }
  void CloseFromWorker() override {
    Post([this] {
      // Must be set before close(), or closeEvent would ignore the request.
      m_widget->m_closing = true;
      m_widget->close();
      // Deleting clears the QPointer, so updates still queued behind this one are dropped by Post.
      delete m_widget.data();
      m_loop.quit();
    });
  }
  // Yes is the default button: Enter opens the page.
  bool AskOpenReleasePage(std::string_view text) override {
    return QMessageBox::warning(nullptr, QString::fromUtf8("アップデート"),
                                QString::fromUtf8(text.data(), static_cast<int>(text.size())),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
  }
  void OpenUrl(std::string_view url) override {
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(url.data(), static_cast<int>(url.size()))));
  }

 private:
  void SetStatusText(std::string_view text) override {
    // Copies the text now, because the view may be gone by the time the posted call runs.
    const QString value = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
    Post([this, value] { m_widget->SetStatus(value); });
  }
  void SetProgress(int per_mille) override {
    Post([this, per_mille] { m_widget->SetProgress(per_mille); });
  }
  void EnableCancel(bool enabled) override {
    Post([this, enabled] { m_widget->EnableCancel(enabled); });
  }
  template <typename F>
  void Post(F&& function) {
    // Queued calls run later in the order they were posted. They hold `this`, so the window object
    // must outlive them; the widget is tested when the call runs, not when it is posted.
    QMetaObject::invokeMethod(qApp, [this, function = std::forward<F>(function)] {
      if (m_widget) function();
    }, Qt::QueuedConnection);
  }

  QPointer<ProgressWidget> m_widget;
  QEventLoop m_loop;
};

}  // namespace

std::unique_ptr<ApplyWindow> MakeQtApplyWindow() { return std::make_unique<QtApplyWindow>(); }

void InstallQtNoticePresenter() {
  // These message boxes return only when closed, which gives ShowNotice its waiting behaviour.
  // They need the QApplication and its thread.
  SetNoticePresenter([](std::string_view text, NoticeIcon icon) {
    const QString body = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
    const QString title = QString::fromUtf8("アップデート");
    switch (icon) {
      case NoticeIcon::kInformation: QMessageBox::information(nullptr, title, body); break;
      case NoticeIcon::kWarning: QMessageBox::warning(nullptr, title, body); break;
      case NoticeIcon::kError: QMessageBox::critical(nullptr, title, body); break;
    }
  });
}

}  // namespace torvex::update
