// The document viewer over a private X server: an RTF document whose
// Japanese is stored as \'hh bytes of its code page is drawn as Japanese
// (the viewer's text area as shown, against its golden).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QTextBrowser>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/info_windows.h"
#include "platform/pump.h"
#include "text/golden_image.h"
#include "x11_pump.h"

namespace torvex {
namespace {

ImageBgra ImageOfWidget(QWidget* widget) {
  const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  ImageBgra out;
  out.width = image.width();
  out.height = image.height();
  out.stride = out.width * 4;
  out.pixels.resize(static_cast<std::size_t>(out.stride) * out.height);
  for (int y = 0; y < out.height; ++y) {
    std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * out.stride, image.constScanLine(y),
                static_cast<std::size_t>(out.stride));
  }
  return out;
}

TEST(DocumentWindowTest, CodePageBytesOfAnRtfDocumentAreDrawnAsJapanese) {
  std::string why;
  if (!StartX11TestPump(&why)) GTEST_SKIP() << why;
  const std::string path = std::string(TORVEX_PLATFORM_WORK_DIR) + "/about_cp932.rtf";
  std::filesystem::create_directories(TORVEX_PLATFORM_WORK_DIR);
  const std::string rtf = R"({\rtf1\ansi\ansicpg932\deff0{\fonttbl{\f0\fnil\fcharset128 Gothic;}})"
                          R"(\'82\'a0\'82\'a2\par \'93\'fa\'96\'7b\'8c\'ea})";
  ASSERT_TRUE(WriteWholeFile(path, rtf));
  // The viewer runs its own loop: once it is up, its text area is taken as
  // shown and the viewer closed.
  std::string text;
  ImageBgra shown;
  auto look = std::make_shared<std::function<void()>>();
  *look = [&, look] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(top);
      if (dialog == nullptr || dialog->objectName() != QStringLiteral("textDocument") || !dialog->isVisible()) continue;
      auto* view = dialog->findChild<QTextBrowser*>();
      if (view == nullptr || !view->viewport()->isVisible()) continue;
      text = view->toPlainText().toStdString();
      shown = ImageOfWidget(view->viewport());
      dialog->reject();
      return;
    }
    QTimer::singleShot(20, *look);
  };
  QTimer::singleShot(0, *look);
  ASSERT_TRUE(ShowTextDocumentWindow(nullptr, "バージョン情報", path,
                                     DesktopRect{40, 40, 320, 120}));
  EXPECT_EQ(text, "あい\n日本語");
  ASSERT_GT(shown.width, 0);
  const std::string goldens = TORVEX_PLATFORM_GOLDEN_DIR;
  const std::string diffs = std::string(TORVEX_PLATFORM_WORK_DIR) + "/diff";
  EXPECT_TRUE(MatchesGoldenIn(shown, goldens, diffs, "rtf_cp932_viewer"));
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    EXPECT_FALSE(MatchesGoldenIn(MovedRightByOnePixel(shown), goldens, diffs + "/altered", "rtf_cp932_viewer"));
  }
}

}  // namespace
}  // namespace torvex
