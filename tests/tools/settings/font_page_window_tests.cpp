// The font page on a real X server (a private Xvfb) against its golden
// picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <cstdlib>

#include "tests/text/golden_image.h"
#include "tests/tools/qt_image_bgra.h"
#include "tools/settings/kelvane/page_base.h"
#include "tools/settings/kelvane/settings_model.h"

using namespace torvex_tools::settings;

namespace {

TEST(FontPageWindow, PictureMatchesItsGolden) {
  // Other Qt platforms may draw the page differently, so the picture is compared only under xcb.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  SettingsModel model;
  model.Edit.FontFamily = "Sans";
  model.Edit.StyleColor = "#203040";
  model.Edit.Quality = 4;
  model.Edit.Bold = 1;
  model.Edit.Outline = 1;
  model.FontSaved = false;
  QWidget frame;
  std::unique_ptr<PageBase> page = CreatePage(238);
  // The page takes its values from the model, so this has to be set before its window is created.
  page->model = &model;
  ASSERT_TRUE(page->CreatePageWindow(&frame));
  frame.resize(page->window->size());
  frame.show();
  // The picture is grabbed only after the window is exposed, with a short wait so that pending
  // paint events are handled.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  QTest::qWait(50);
  const torvex::ImageBgra picture = QtImageToBgra(page->window->grab().toImage());
  EXPECT_TRUE(torvex::MatchesGoldenIn(picture, TORVEX_SETTINGS_GOLDEN_DIR, TORVEX_SETTINGS_DIFF_DIR, "font_page"));
  // With the variable set, the shifted picture is not passed on under the golden's name.
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    EXPECT_FALSE(torvex::MatchesGoldenIn(torvex::MovedRightByOnePixel(picture), TORVEX_SETTINGS_GOLDEN_DIR,
                                         TORVEX_SETTINGS_DIFF_DIR, "font_page"))
        << "the comparison must notice a one-pixel move";
  }
}

}  // namespace
