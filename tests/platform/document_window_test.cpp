// The document viewer over a private X server: an RTF document whose
// Japanese is stored in its code page is drawn as Japanese (the viewer's
// text area as shown, against its golden).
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

// Each row's document is drawn as its Japanese: stored as \'hh bytes of
// code page 932 only, and as writers store it, a trail byte of 0x40-0x7E
// written as the plain character after its escaped lead byte, or as the
// control symbol \\, \{ or \} (drawn as the same text in \'hh bytes is).
TEST(DocumentWindowTest, CodePageBytesOfAnRtfDocumentAreDrawnAsJapanese) {
  std::string why;
  if (!StartX11TestPump(&why)) GTEST_SKIP() << why;
  struct Row {
    const char* name;
    const char* rtf;
    const char* text;
    const char* golden;
  };
  const Row rows[] = {
      {"rtf_cp932_viewer",
       R"({\rtf1\ansi\ansicpg932\deff0{\fonttbl{\f0\fnil\fcharset128 Gothic;}})"
       R"(\'82\'a0\'82\'a2\par \'93\'fa\'96\'7b\'8c\'ea})",
       "あい\n日本語", "rtf_cp932_viewer"},
      {"rtf_cp932_plain_trail_viewer",
       R"({\rtf1\ansi\ansicpg932\deff0{\fonttbl{\f0\fnil\fcharset128 Gothic;}})"
       R"(\'83e\'83X\'83g\par \'83J\'83i})",
       "テスト\nカナ", "rtf_cp932_plain_trail_viewer"},
      {"rtf_cp932_hex_trail_viewer",
       R"({\rtf1\ansi\ansicpg932\deff0{\fonttbl{\f0\fnil\fcharset128 Gothic;}})"
       R"(\'83\'5c\'83\'7b\'83\'7d\par \'93\'fa\'96\'7b\'8c\'ea\'95\'5c\'8e\'a6})",
       "ソボマ\n日本語表示", "rtf_cp932_symbol_trail_viewer"},
      {"rtf_cp932_symbol_trail_viewer",
       R"({\rtf1\ansi\ansicpg932\deff0{\fonttbl{\f0\fnil\fcharset128 Gothic;}})"
       R"(\'83\\\'83\{\'83\}\par \'93\'fa\'96\{\'8c\'ea\'95\\\'8e\'a6})",
       "ソボマ\n日本語表示", "rtf_cp932_symbol_trail_viewer"},
  };
  std::filesystem::create_directories(TORVEX_PLATFORM_WORK_DIR);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = std::string(TORVEX_PLATFORM_WORK_DIR) + "/" + row.name + ".rtf";
    ASSERT_TRUE(WriteWholeFile(path, row.rtf));
    // The viewer runs its own loop: once it is up, its text area is taken
    // as shown and the viewer closed.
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
    ASSERT_TRUE(ShowTextDocumentWindow(nullptr, "バージョン情報", path, DesktopRect{40, 40, 320, 120}));
    EXPECT_EQ(text, row.text);
    ASSERT_GT(shown.width, 0);
    const std::string goldens = TORVEX_PLATFORM_GOLDEN_DIR;
    const std::string diffs = std::string(TORVEX_PLATFORM_WORK_DIR) + "/diff";
    EXPECT_TRUE(MatchesGoldenIn(shown, goldens, diffs, row.golden));
    if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
      EXPECT_FALSE(MatchesGoldenIn(MovedRightByOnePixel(shown), goldens, diffs + "/altered", row.golden));
    }
  }
}

}  // namespace
}  // namespace torvex
