// The message-box asker over QMessageBox.
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include "tools/settings/tool_asker.h"

namespace torvex_tools {
namespace {

QString ToQ(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Used for the default button. QMessageBox ignores a default that is not among the buttons shown,
// so a mismatched defaultAnswer has no effect.
QMessageBox::StandardButton ToButton(AskAnswer answer) {
  switch (answer) {
    case AskAnswer::kYes: return QMessageBox::Yes;
    case AskAnswer::kNo: return QMessageBox::No;
    case AskAnswer::kCancel: return QMessageBox::Cancel;
    case AskAnswer::kOk: break;
  }
  return QMessageBox::Ok;
}

// The answer a box gives when nobody can see it or it is closed.
AskAnswer Dismissed(AskButtons buttons) {
  switch (buttons) {
    case AskButtons::kYesNoCancel: return AskAnswer::kCancel;
    case AskButtons::kYesNo: return AskAnswer::kNo;
    case AskButtons::kOk: break;
  }
  return AskAnswer::kOk;
}

// Keeps no state between questions: each Ask builds its own box, blocks in exec until it is
// closed, and maps the button back to an AskAnswer. Where no box can be shown, it answers at once
// through Dismissed.
class MessageBoxAsker final : public ToolAsker {
 public:
  AskAnswer Ask(const AskRequest& request) override {
    // A widget needs a QApplication, and Qt aborts when one is created without it. The cast gives
    // null both when no application object exists and when it is a QCoreApplication or
    // QGuiApplication without widgets.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return Dismissed(request.buttons);
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
      // Nobody could answer a modal box here; the safe answer is taken.
      return Dismissed(request.buttons);
    }
    // The owner travels as void*, and this cast does no checking or adjustment, so callers must
    // store a QWidget* (or null) there, not a pointer to another base class.
    QMessageBox box(static_cast<QWidget*>(request.owner));
    box.setWindowTitle(ToQ(request.caption));
    box.setText(ToQ(request.text));
    switch (request.icon) {
      case AskIcon::kInformation: box.setIcon(QMessageBox::Information); break;
      case AskIcon::kWarning: box.setIcon(QMessageBox::Warning); break;
      case AskIcon::kQuestion: box.setIcon(QMessageBox::Question); break;
      case AskIcon::kError: box.setIcon(QMessageBox::Critical); break;
      case AskIcon::kNone: break;
    }
    switch (request.buttons) {
      case AskButtons::kOk: box.setStandardButtons(QMessageBox::Ok); break;
      case AskButtons::kYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
      case AskButtons::kYesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // The tools speak Japanese: the buttons carry the words a Japanese
    // system gives its own questions, with the same access keys.
    for (QAbstractButton* button : box.buttons()) {
      switch (box.standardButton(button)) {
        case QMessageBox::Yes: button->setText(QStringLiteral("はい(&Y)")); break;
        case QMessageBox::No: button->setText(QStringLiteral("いいえ(&N)")); break;
        case QMessageBox::Cancel: button->setText(QStringLiteral("キャンセル")); break;
        default: break;
      }
    }
    // Must come after setStandardButtons, because the default is looked up among the buttons
    // already in the box.
    box.setDefaultButton(ToButton(request.defaultAnswer));
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // The answer is read from the button's standard role, not its label, so the Japanese texts set
    // above do not affect it. With no clicked button, NoButton falls through to Dismissed: Cancel
    // for kYesNoCancel, No for kYesNo.
    switch (clicked == nullptr ? QMessageBox::NoButton : box.standardButton(clicked)) {
      case QMessageBox::Yes: return AskAnswer::kYes;
      case QMessageBox::No: return AskAnswer::kNo;
      case QMessageBox::Cancel: return AskAnswer::kCancel;
      case QMessageBox::Ok: return AskAnswer::kOk;
      default: break;
    }
    return Dismissed(request.buttons);
  }
};

// The single slot shared by GetToolAsker and SetToolAsker. It starts null, which stands for the
// message-box asker, and is not guarded by a lock.
ToolAsker*& Installed() {
  static ToolAsker* asker = nullptr;
  return asker;
}

}  // namespace

ToolAsker& GetToolAsker() {
  static MessageBoxAsker message_box;
  return Installed() != nullptr ? *Installed() : message_box;
}

// Only the pointer is kept. The caller still owns the asker and must keep it alive until another
// one or null is installed.
void SetToolAsker(ToolAsker* asker) { Installed() = asker; }

AskAnswer Ask(void* owner, const std::string& caption, const std::string& text, AskIcon icon, AskButtons buttons,
              AskAnswer default_answer) {
  AskRequest request;
  request.owner = owner;
  request.caption = caption;
  request.text = text;
  request.icon = icon;
  request.buttons = buttons;
  request.defaultAnswer = default_answer;
  return GetToolAsker().Ask(request);
}

AskAnswer AskYesNo(void* owner, const std::string& caption, const std::string& text, AskIcon icon,
                   AskAnswer default_answer) {
  return Ask(owner, caption, text, icon, AskButtons::kYesNo, default_answer);
}

// With only an OK button there is nothing to decide, so the answer is dropped.
void Tell(void* owner, const std::string& caption, const std::string& text, AskIcon icon) {
  Ask(owner, caption, text, icon, AskButtons::kOk, AskAnswer::kOk);
}

}  // namespace torvex_tools
