// The exit-confirmation page over a config.ini the game refuses, on a real X
// server (a private Xvfb), against its golden picture: the player sees why
// the file is left alone, above the page's own text, with every input grey.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/text/golden_image.h"
#include "tests/tools/qt_image_bgra.h"
#include "tools/settings/kelvane/page_base.h"
#include "tools/settings/settings_tool_fixture.h"

using namespace torvex_tools::settings;
using torvex_tools::savemanager::testing::WriteText;

namespace {

class RefusedConfigIniWindow : public page_testing::SettingsToolTest {};

TEST_F(RefusedConfigIniWindow, TheExitPageShowsWhyTheFileIsLeftAlone) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  WriteText(m_game / "config.ini", "[Window]\r\nTitle=Sample" + std::string(6, '\0') + "\r\n[Confirm]\r\nExitType=1\r\n");
  SettingsModel model;
  model.LoadAll();
  QWidget frame;
  std::unique_ptr<PageBase> page = CreatePage(242);
  page->model = &model;
  ASSERT_TRUE(page->CreatePageWindow(&frame));
  frame.resize(page->window->size());
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  const torvex::ImageBgra picture = QtImageToBgra(page->window->grab().toImage());
  EXPECT_TRUE(torvex::MatchesGoldenIn(picture, TORVEX_SETTINGS_GOLDEN_DIR, TORVEX_SETTINGS_DIFF_DIR,
                                      "exit_page_refused_config_ini"));
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    EXPECT_FALSE(torvex::MatchesGoldenIn(torvex::MovedRightByOnePixel(picture), TORVEX_SETTINGS_GOLDEN_DIR,
                                         TORVEX_SETTINGS_DIFF_DIR, "exit_page_refused_config_ini"))
        << "the comparison must notice a one-pixel move";
  }
}

}  // namespace
