// The message window's buttons and click-wait icon over the sample's NVL
// pages (tests/data/e2e/nvl_buttons: the sample's window with a small down
// arrow as its icon, one ADV line, one page line under a choice, then
// chapter 2's pages as shipped), as synthetic steps and with real X input
// without and with a window manager: the captured pages show the buttons at
// the window's place and the icon beside the page's last glyph, a click on
// Qセーブ quick-saves there as on the ADV line and leaves the page waiting,
// and a click on the page away from the buttons goes on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/x11_input_driver.h"
#include "platform/files.h"
#include "platform/image_codec.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

// A picture of the sample's game folder.
ImageBgra SamplePicture(const std::string& name) {
  ImageBgra image;
  EXPECT_EQ(DecodeImageFile(std::string(TORVEX_SAMPLE_DIR) + "/" + name, &image), ImageCodecStatus::kOk) << name;
  return image;
}

// Pixels of the opaque picture that the 1280x720 capture does not show at
// (x, y): a channel more than 2 steps off.
int UnlikeToPicture(const ImageBgra& frame, const ImageBgra& picture, int x, int y) {
  int unlike = 0;
  for (int py = 0; py < picture.height; ++py) {
    for (int px = 0; px < picture.width; ++px) {
      const std::uint8_t* want = picture.pixels.data() + static_cast<std::size_t>(py) * picture.stride + px * 4;
      if (x + px >= frame.width || y + py >= frame.height) {
        ++unlike;
        continue;
      }
      const std::uint8_t* got = frame.pixels.data() + static_cast<std::size_t>(y + py) * frame.stride + (x + px) * 4;
      for (int c = 0; c < 3; ++c) {
        if (std::abs(want[c] - got[c]) > 2) {
          ++unlike;
          break;
        }
      }
    }
  }
  return unlike;
}

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  ///< right and bottom excluded
  bool found = false;
};

// The box of the pixels for which `is` holds inside (x0, y0)..(x1, y1).
template <typename Is>
Box BoxOf(const ImageBgra& frame, int x0, int y0, int x1, int y1, Is&& is) {
  Box box{x1, y1, x0, y0, false};
  for (int y = std::max(0, y0); y < std::min(y1, frame.height); ++y) {
    for (int x = std::max(0, x0); x < std::min(x1, frame.width); ++x) {
      const std::uint8_t* p = frame.pixels.data() + static_cast<std::size_t>(y) * frame.stride + x * 4;
      if (!is(p[2], p[1], p[0])) continue;
      box.found = true;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  return box;
}

// The arrow's cream (250, 245, 230), which neither the text nor the page has.
bool IsIcon(int r, int g, int b) { return std::abs(r - 250) <= 4 && std::abs(g - 245) <= 4 && std::abs(b - 230) <= 4; }
// The text's white face.
bool IsText(int r, int g, int b) { return r >= 235 && g >= 235 && b >= 235 && std::abs(r - b) <= 3; }

// The buttons of the sample's window (at 0, 520) as their plain pictures:
// Qロード (on since the ADV line's quick save), オート and ログ (戻る and
// スキップ may be drawn off, and Qセーブ lit after its click).
void ExpectButtonsDrawn(const ImageBgra& frame, const std::string& name) {
  const struct {
    const char* picture;
    int x;
  } buttons[] = {
      {"image/meswnd/btn_qload.png", 864}, {"image/meswnd/btn_auto.png", 944}, {"image/meswnd/btn_backlog.png", 1104}};
  for (const auto& b : buttons) {
    EXPECT_EQ(UnlikeToPicture(frame, SamplePicture(b.picture), b.x, 524), 0) << name << ": " << b.picture;
  }
}

// The icon (the arrow, 46 x 47 of its 64 x 64 picture, drawn at 24 x 24)
// beside the page's last glyph: right of the last line's end and centred on
// the line on a horizontal page, with nothing written after it; under the
// last column's end and centred on it on a vertical one. No icon while the
// choices show.
void ExpectIcon(const ImageBgra& frame, const std::string& name, bool shown, bool vertical) {
  const Box icon = BoxOf(frame, 0, 0, 1280, 720, IsIcon);
  if (!shown) {
    EXPECT_FALSE(icon.found) << name;
    return;
  }
  ASSERT_TRUE(icon.found) << name << ": no click-wait icon";
  EXPECT_NEAR(icon.right - icon.left, 17, 2) << name;
  EXPECT_NEAR(icon.bottom - icon.top, 17, 2) << name;
  if (!vertical) {
    EXPECT_TRUE(BoxOf(frame, icon.left - 40, icon.top - 8, icon.left, icon.bottom + 8, IsText).found)
        << name << ": no glyph just left of the icon";
    EXPECT_FALSE(BoxOf(frame, icon.right, icon.top - 8, icon.right + 60, icon.bottom + 8, IsText).found)
        << name << ": text after the icon";
    const Box line = BoxOf(frame, icon.left - 200, icon.top - 12, icon.left, icon.bottom + 12, IsText);
    EXPECT_NEAR((line.top + line.bottom) / 2.0, (icon.top + icon.bottom) / 2.0, 6.0) << name;
  } else {
    const Box column = BoxOf(frame, icon.left - 8, icon.top - 40, icon.right + 8, icon.top, IsText);
    ASSERT_TRUE(column.found) << name << ": no glyph just above the icon";
    EXPECT_NEAR((column.left + column.right) / 2.0, (icon.left + icon.right) / 2.0, 4.0) << name;
    EXPECT_FALSE(BoxOf(frame, icon.left - 8, icon.bottom, icon.right + 8, icon.bottom + 60, IsText).found)
        << name << ": text under the icon";
    EXPECT_FALSE(BoxOf(frame, icon.left - 60, 60, icon.left - 8, 650, IsText).found)
        << name << ": a column after the icon's";
  }
}

// The lines of a play's output that tell what the clicks did: each line
// shown, each quick save written (with its result), the choice's wait and
// its pick.
std::vector<std::string> StoryMarks(const fs::path& output) {
  std::vector<std::string> marks =
      e2e::StoryLines(output, {"表示: \"", "[QuickSave] SaveState", "[選択肢] 選ぶのを待つ", "[選択肢] 抜ける"});
  for (std::string& mark : marks) {
    if (mark.starts_with("[QuickSave] SaveState") && mark.find(" ok ") != std::string::npos) {
      mark = "[QuickSave] SaveState ok";
    }
  }
  return marks;
}

class SampleNvlButtonsTest : public e2e::PlayInputTest {};

TEST_P(SampleNvlButtonsTest, ThePagesShowTheWindowsButtonsAndIconAndClicksFindThem) {
  const fs::path work = Work("NvlButtons");
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / "nvl_buttons";
  fs::path game;
  ASSERT_EQ(e2e::PlayTestOpening(work, data, GetParam(), &game), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  // Qセーブ quick-saves on each page as on the ADV line and the page waits
  // on: the next line shows only after the click left of the buttons, and
  // the choice goes on only by its band.
  const std::string saved = "[QuickSave] SaveState ok";
  EXPECT_EQ(StoryMarks(work / "output.txt"),
            (std::vector<std::string>{
                "表示: \"窓の行です。\"", saved, "表示: \"頁の上で選びます。\"", saved, "[選択肢] 選ぶのを待つ（2 個）",
                saved, "[選択肢] 抜ける: \"go\"", "表示: \"ここからは頁に綴ります。一行ごとに段落が...\"", saved,
                "表示: \"「この先には何があるのですか」\"", "表示: \"道は丘を越え、遠くに小さな町の灯りが見え...\"",
                "表示: \"旅人は足を止め、Torvex の地図を広げました...\"",
                "表示: \"縦書きの頁です。文字は上から下へ、行は右...\"", saved,
                "表示: \"<ruby=たびびと>旅人</ruby>はゆっくりと歩き出...\""}));
  EXPECT_EQ(e2e::CountOf(log, "LoadState"), 0u) << "a click loaded the quick save";
  const struct {
    const char* name;
    bool icon, vertical;
  } pages[] = {
      {"nvl-line", true, false}, {"nvl-choice", false, false}, {"nvl-page", true, false}, {"nvl-vertical", true, true}};
  for (const auto& page : pages) {
    const ImageBgra frame = e2e::LoadCapture(work / "captures", page.name);
    ASSERT_EQ(frame.width * 10000 + frame.height, 1280 * 10000 + 720) << page.name;
    ExpectButtonsDrawn(frame, page.name);
    ExpectIcon(frame, page.name, page.icon, page.vertical);
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, SampleNvlButtonsTest,
                         ::testing::Values(e2e::PlayInput::kSynthetic, e2e::PlayInput::kX11,
                                           e2e::PlayInput::kX11Openbox),
                         e2e::PlayInputName);

}  // namespace
}  // namespace torvex
