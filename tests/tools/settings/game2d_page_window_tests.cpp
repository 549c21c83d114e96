// The 2D controls page on a real X server: keys pressed with xdotool on a
// key list choose those keys.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "tools/settings/kelvane/page_base.h"
#include "tools/settings/kelvane/settings_model.h"

// POSIX leaves the declaration of environ to the program. It is handed to the child so that
// xdotool finds the same DISPLAY as this process.
extern char** environ;

using namespace torvex_tools::settings;

namespace {

// Presses a key with xdotool while the page keeps handling events; true
// once the list shows `expected`.
bool PressUntil(QComboBox* combo, const std::string& key, const QString& expected) {
  // args owns the characters that argv points into, so it has to outlive the spawn and must not
  // grow once the pointers are taken.
  std::vector<std::string> args = {"xdotool", "key", key};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return false;
  QElapsedTimer timer;
  timer.start();
  while (combo->currentText() != expected && timer.elapsed() < 10000) QTest::qWait(10);
  int status = 0;
  // Reaps the child after a timeout too. The exit status is not looked at: an xdotool that failed
  // shows as a text that did not change.
  waitpid(pid, &status, 0);
  return combo->currentText() == expected;
}

TEST(Game2DPageWindow, RealKeysChooseThemselves) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  SettingsModel model;
  model.AuthorConfigText = "config.g2d.keyRows=jump\n";
  model.GameConfigLoaded = true;
  // With no saved variables the page keeps its key lists disabled.
  model.Edit.GameConfigVars = {{"config.initialized", 1}};
  QWidget frame;
  std::unique_ptr<PageBase> page = CreatePage(247);
  page->model = &model;
  ASSERT_TRUE(page->CreatePageWindow(&frame));
  frame.resize(page->window->size());
  frame.show();
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  auto* key1 = qobject_cast<QComboBox*>(page->Control(2510));
  ASSERT_NE(key1, nullptr);
  key1->setFocus();
  EXPECT_TRUE(PressUntil(key1, "space", "Space"));
  EXPECT_TRUE(PressUntil(key1, "x", "X"));
  EXPECT_TRUE(PressUntil(key1, "Shift_R", QString::fromUtf8("右 Shift")));
  page->StoreControls();
  ASSERT_EQ(model.Edit.GameConfigVars.size(), 2u);
  EXPECT_EQ(model.Edit.GameConfigVars[1].name, "config.g2d.key.jump");
  // The low byte is key 1, here 0xA1 for the right Shift. Key 2 and the pad stay 0, and the top
  // byte is 1 in a row the page has written.
  EXPECT_EQ(model.Edit.GameConfigVars[1].value, 0x010000A1);
}

}  // namespace
