// A window under a modal dialog or its own window menu (X server needed,
// e.g. Xvfb): the pointer moves it missed while the dialog blocked it are
// made good when the dialog is gone, so whatever lit up under the pointer
// follows where it is now; a pointer placed where it already is is reported
// there all the same; the owner is asked just before the window menu
// opens, and the entries given then are the ones it shows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/key_state.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "x11_pump.h"

namespace torvex {
namespace {

struct Move {
  int x, y;
  bool inside;
};

class WindowModalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!StartX11TestPump(&why)) GTEST_SKIP() << why;
    std::string error;
    WindowCallbacks callbacks;
    callbacks.mouse_moved = [this](int x, int y, bool inside) { moves.push_back({x, y, inside}); };
    callbacks.system_menu_opening = [this] {
      ++system_menu_openings;
      window->SetSystemMenuEntries(system_entries_given);
    };
    WindowCreateInfo info;
    info.title = "modal";
    info.client_width = 320;
    info.client_height = 180;
    info.visible = true;
    window = CreatePlatformWindow(info, std::move(callbacks), &error);
    ASSERT_TRUE(window) << error;
    window->Show();
    for (int i = 0; i < 20; ++i) PumpPendingMessages();
  }
  void TearDown() override {
    window.reset();
    ClearQuit();
  }

  // Shows a question over the window while the pointer goes to the client
  // point (or outside the window); the quit latch ends the dialog.
  void AskWhilePointerGoesTo(int x, int y) {
    PostToPump([this, x, y] {
      window->SetCursorPos(x, y);
      PostToPump([] { PostQuit(0); });
    });
    moves.clear();
    ShowTwoButtonDialog(window->Handle(), "question", "?", "Yes", "No", false);
    ClearQuit();
    for (int i = 0; i < 20; ++i) PumpPendingMessages();
  }

  // Shows the window menu and closes it from the menu's own loop as soon
  // as it is up; the texts of what it showed.
  std::vector<std::string> ShowSystemMenuAndClose() {
    auto shown = std::make_shared<std::vector<std::string>>();
    auto waiting = std::make_shared<bool>(true);
    auto close_when_shown = std::make_shared<std::function<void()>>();
    *close_when_shown = [shown, waiting, close_when_shown] {
      if (!*waiting) return;
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) {
        QTimer::singleShot(10, *close_when_shown);
        return;
      }
      for (QAction* action : menu->actions()) shown->push_back(action->text().toStdString());
      menu->close();
    };
    QTimer::singleShot(0, *close_when_shown);
    window->ShowSystemMenu(10, 10);
    *waiting = false;
    *close_when_shown = nullptr;
    return *shown;
  }

  std::unique_ptr<PlatformWindow> window;
  std::vector<Move> moves;
  int system_menu_openings = 0;
  std::vector<MenuItemSpec> system_entries_given;
};

MenuItemSpec SystemEntryNamed(const char* text, int id) {
  MenuItemSpec spec;
  spec.id = id;
  spec.text = text;
  return spec;
}

TEST_F(WindowModalTest, AfterADialogThePointerIsReportedWhereItIs) {
  struct Case {
    int x, y;
    bool inside;
  };
  for (const Case& c : {Case{40, 30, true}, Case{600, 400, false}, Case{300, 170, true}}) {
    AskWhilePointerGoesTo(c.x, c.y);
    ASSERT_FALSE(moves.empty()) << c.x << "," << c.y;
    EXPECT_EQ(moves.back().inside, c.inside) << c.x << "," << c.y;
    if (c.inside) {
      EXPECT_EQ(moves.back().x, c.x);
      EXPECT_EQ(moves.back().y, c.y);
    }
  }
}

// The window system reports no move of a pointer placed where it is: the
// window hears of the placement all the same, each time.
TEST_F(WindowModalTest, APointerPlacedWhereItIsIsReportedThere) {
  for (int round = 0; round < 2; ++round) {
    moves.clear();
    ASSERT_TRUE(window->SetCursorPos(120, 70));
    for (int i = 0; i < 50 && moves.empty(); ++i) WaitEventOrMessage(nullptr, 20);
    ASSERT_FALSE(moves.empty()) << "round " << round;
    EXPECT_TRUE(moves.back().inside);
    EXPECT_EQ(moves.back().x, 120);
    EXPECT_EQ(moves.back().y, 70);
  }
}

TEST_F(WindowModalTest, TheWindowMenuShowsTheEntriesGivenAsItOpens) {
  // Entries set before but none given at the opening: no menu shows.
  window->SetSystemMenuEntries({SystemEntryNamed("old", 0x3000)});
  EXPECT_TRUE(ShowSystemMenuAndClose().empty());
  EXPECT_EQ(system_menu_openings, 1);

  system_entries_given = {SystemEntryNamed("設定", 0x3000), SystemEntryNamed("情報", 0x3010)};
  EXPECT_EQ(ShowSystemMenuAndClose(), (std::vector<std::string>{"設定", "情報"}));
  EXPECT_EQ(system_menu_openings, 2);
}

// The plain yes/no question on the window system: a short message keeps
// the 200-pixel minimum width with the buttons centred under it, and the
// owner takes no input until a quit ends the question with no.
TEST_F(WindowModalTest, YesNoQuestionIsSizedToItsTextOverADisabledOwner) {
  struct Seen {
    bool owner_enabled = true;
    bool buttons_enabled = true;
    int width = 0;
    std::vector<int> button_x;
    std::vector<std::string> labels;
  };
  auto seen = std::make_shared<Seen>();
  auto look = std::make_shared<std::function<void()>>();
  *look = [this, seen, look] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) {
      QTimer::singleShot(10, *look);
      return;
    }
    seen->owner_enabled = IsWindowHandleEnabled(window->Handle());
    seen->width = dialog->width();
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      seen->button_x.push_back(button->x());
      seen->labels.push_back(button->text().toStdString());
      seen->buttons_enabled = seen->buttons_enabled && button->isEnabled();
    }
    PostQuit(0);
  };
  QTimer::singleShot(0, *look);
  EXPECT_FALSE(ShowProgrammaticYesNoDialog(window->Handle(), "確認", "ok?", "はい", "いいえ"));
  EXPECT_TRUE(IsQuitPending());
  ClearQuit();
  EXPECT_FALSE(seen->owner_enabled);
  EXPECT_TRUE(seen->buttons_enabled) << "the question itself takes input";
  EXPECT_TRUE(IsWindowHandleEnabled(window->Handle()));
  EXPECT_EQ(seen->width, 200);
  EXPECT_EQ(seen->button_x, (std::vector<int>{25, 105}));
  EXPECT_EQ(seen->labels, (std::vector<std::string>{"はい", "いいえ"}));
}

// The update question's fallback on the window system: "アップデートする"
// fits its button, and a Return held down since before the question opened
// (the story's advance key) answers nothing, also while it repeats; after
// it was let go a new press answers yes.
TEST_F(WindowModalTest, YesNoQuestionTakesOnlyKeysPressedWhileItIsShown) {
  struct Seen {
    int yes_width = 0, yes_text = 0;
    bool open_after_held_keys = false;
  };
  auto seen = std::make_shared<Seen>();
  auto look = std::make_shared<std::function<void()>>();
  *look = [seen, look] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) {
      QTimer::singleShot(10, *look);
      return;
    }
    QPushButton* yes = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (button->isDefault()) yes = button;
    }
    if (yes == nullptr) return PostQuit(0);
    seen->yes_width = yes->width();
    seen->yes_text = yes->fontMetrics().horizontalAdvance(yes->text());
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : yes;
    auto send = [target](QEvent::Type type, bool repeat) {
      QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, QString("\r"), repeat);
      QApplication::sendEvent(target, &key);
    };
    send(QEvent::KeyPress, false);  // queued before the question showed
    send(QEvent::KeyRelease, true);
    send(QEvent::KeyPress, true);
    seen->open_after_held_keys = dialog->isVisible();
    send(QEvent::KeyRelease, false);
    send(QEvent::KeyPress, false);
    send(QEvent::KeyRelease, false);
  };
  ClearKeyStates();
  SetKeyStateDown(kVkReturn, true);
  QTimer::singleShot(0, *look);
  const bool answer = ShowProgrammaticYesNoDialog(window->Handle(), "アップデート", "新しい版があります。",
                                                  "アップデートする", "後で");
  ClearKeyStates();
  ClearQuit();
  EXPECT_TRUE(seen->open_after_held_keys);
  EXPECT_TRUE(answer);
  EXPECT_GE(seen->yes_width, seen->yes_text + 8);
  EXPECT_GT(seen->yes_text, 70);
}

}  // namespace
}  // namespace torvex
