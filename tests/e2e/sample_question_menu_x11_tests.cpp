// The window's menu is out of the player's reach while the slot question is
// up, with real input only (a private X server; xdotool) on the real clock:
// on the second line, with slot 1's overwrite question open (a quick save
// made on the first line), the ゲーム menu's クイックロード by its keys
// (Alt+G, R) does nothing. The question stays on the screen the whole time
// (the shown panel is compared with the one before the keys, picture by
// picture, for two seconds), no load runs, and the click on 上書き then
// writes slot 1 whole with the second line: its position, its picture and
// its backlog with the second line's text. Without a window manager and
// under openbox the question is drawn in the game window; under openbox
// with xcompmgr it is a window of its own. The steps are
// tests/data/e2e/question_menu_off/steps.txt. Then a save menu's keys held
// behind the yes (tests/data/e2e/held_save_picture/steps.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/x11_input_driver.h"
#include "e2e/x11_window_manager.h"
#include "platform/files.h"
#include "runtime/save/slots/save_slot_file.h"

namespace torvex::question_menu_off {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(TORVEX_E2E_DATA_DIR) / "question_menu_off";
const std::string kOntoYes = "move 538 498";
const std::string kOnClick = "click 640 640 1";

// The question's panel in the window's client area (1280 x 720).
constexpr int kPanelLeft = 240, kPanelTop = 150, kPanelRight = 1040, kPanelBottom = 570;

struct Case {
  const char* name;
  bool window_manager;
  bool compositor;  // the question in a window of its own
};

const Case kCases[] = {
    {"Bare", false, false},
    {"Openbox", true, false},
    {"OpenboxOwnWindow", true, true},
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// The pixels of the panel, or empty when the shown area is too small.
std::vector<std::uint8_t> Panel(const ImageBgra& shown) {
  std::vector<std::uint8_t> panel;
  if (shown.width < kPanelRight || shown.height < kPanelBottom) return panel;
  for (int y = kPanelTop; y < kPanelBottom; ++y) {
    const auto row = shown.pixels.begin() + static_cast<std::ptrdiff_t>(y) * shown.stride + kPanelLeft * 4;
    panel.insert(panel.end(), row, row + (kPanelRight - kPanelLeft) * 4);
  }
  return panel;
}

// The share of the panel's pixels that differ by more than 8 in a channel.
double ChangedShare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.empty() || a.size() != b.size()) return 1.0;
  std::size_t changed = 0;
  for (std::size_t i = 0; i + 3 < a.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (std::abs(static_cast<int>(a[i + c]) - static_cast<int>(b[i + c])) > 8) {
        ++changed;
        break;
      }
    }
  }
  return static_cast<double>(changed) / static_cast<double>(a.size() / 4);
}

// The question's title band (a blue row across the panel's top) is shown.
bool TitleBandShown(const std::vector<std::uint8_t>& panel) {
  constexpr int kRow = 165 - kPanelTop, kWidth = kPanelRight - kPanelLeft;
  if (panel.size() < static_cast<std::size_t>((kRow + 1) * kWidth * 4)) return false;
  int blue = 0;
  for (int x = 0; x < kWidth; ++x) {
    const std::uint8_t* p = &panel[static_cast<std::size_t>(kRow * kWidth + x) * 4];
    if (p[0] > 120 && p[0] > p[2] + 60) ++blue;
  }
  return blue > kWidth * 3 / 4;
}

bool Contains(const std::vector<std::uint8_t>& bytes, const std::string& text) {
  return std::string(bytes.begin(), bytes.end()).find(text) != std::string::npos;
}

class SampleQuestionMenuOffTest : public ::testing::TestWithParam<Case> {};

TEST_P(SampleQuestionMenuOffTest, TheMenuKeysDoNothingUnderTheSlotQuestion) {
  const Case& c = GetParam();
  if (const char* tool = e2e::MissingRealInputTool(c.window_manager)) GTEST_SKIP() << tool << " is not installed";
  if (c.compositor && !e2e::OnPath("xcompmgr")) GTEST_SKIP() << "xcompmgr is not installed";
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (std::string("QuestionMenuOff") + c.name);
  const fs::path game = e2e::LayOutSampleGame(work);
  const fs::path slot_file = game / "save" / "save002.dat";
  e2e::XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", c.window_manager, &why)) << why;
  pid_t compositor = c.compositor ? e2e::StartCompositor(x.env(), x.display(), &why) : -1;
  if (c.compositor) ASSERT_GT(compositor, 0) << why;
  e2e::XInputDriver driver(x, c.window_manager);
  std::vector<std::uint8_t> first_bytes;
  driver.set_before_request([&](const std::string& request) {
    if (request == kOnClick && first_bytes.empty()) ReadWholeFile(slot_file.string(), &first_bytes);
  });
  e2e::ProgramRun run = e2e::RealClockInputRun(work, (kData / "steps.txt").string(), x, driver, 240);
  bool sent = false;
  std::vector<double> changes;  // the panel against the one before the keys
  e2e::ActOnceAfterRequest(&run, driver, kOntoYes, [&](pid_t) {
    const std::string window = driver.window();
    // The question faded in and settled under the pointer: its title band
    // shown in blue, and two pictures alike.
    std::vector<std::uint8_t> before = Panel(e2e::ShownClientArea(x, window));
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::vector<std::uint8_t> again = Panel(e2e::ShownClientArea(x, window));
      const bool settled = ChangedShare(before, again) == 0.0 && TitleBandShown(again);
      before = std::move(again);
      if (settled) break;
    }
    EXPECT_TRUE(TitleBandShown(before)) << "the question did not fade in";
    EXPECT_EQ(e2e::RunTool({"xdotool", "key", "alt+g", "r"}, x.env()), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
      changes.push_back(ChangedShare(before, Panel(e2e::ShownClientArea(x, window))));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(e2e::RunTool({"xdotool", "mousemove", "--window", window, "538", "498", "click", "1"}, x.env()), 0);
  }, &sent);
  const int status = e2e::RunPlay(work, run);
  e2e::Stop(&compositor);
  ASSERT_EQ(status, 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  EXPECT_TRUE(driver.failures().empty());
  ASSERT_TRUE(sent);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  EXPECT_EQ(log.find("[TestSteps] 失敗"), std::string::npos) << e2e::TailOf((work / "output.txt").string(), 6000);
  EXPECT_NE(log.find(c.compositor ? "[ダイアログ] 形: 重ねた窓" : "[ダイアログ] 形: 画面の中"), std::string::npos)
      << why;

  // The question was on the screen throughout, unchanged.
  ASSERT_GE(changes.size(), 10u);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    EXPECT_LT(changes[i], 0.002) << "picture " << i << " after the keys: the question's panel changed";
  }
  // The keys did nothing: no load, then or later.
  const std::size_t asked = log.rfind("[ダイアログ] 1 枚=");
  ASSERT_NE(asked, std::string::npos);
  EXPECT_EQ(log.find("[QuickSave] LoadState", asked), std::string::npos) << "the quick load ran";
  EXPECT_EQ(log.find("[メニュー] 受け取り id=game.qload"), std::string::npos) << "the menu took the quick load";

  // Slot 1 holds the second line whole, written by the slot's three writes
  // (state, picture, key) after the yes.
  const std::size_t answered = log.find("[ダイアログ] 答え=1", asked);
  ASSERT_NE(answered, std::string::npos);
  std::size_t writes = 0;
  for (std::size_t at = log.find("[計測] 書込 save002.dat ", answered); at != std::string::npos;
       at = log.find("[計測] 書込 save002.dat ", at + 1)) {
    ++writes;
  }
  EXPECT_EQ(writes, 3u);
  SaveBlob first, last;
  std::vector<std::uint8_t> last_bytes;
  ASSERT_TRUE(DecodeSaveSlotFile(first_bytes, &first)) << "slot 1's first save was not taken";
  ASSERT_TRUE(ReadWholeFile(slot_file.string(), &last_bytes));
  ASSERT_TRUE(DecodeSaveSlotFile(last_bytes, &last));
  EXPECT_GT(last.lineIndex, first.lineIndex) << "slot 1 still holds the first line's position";
  EXPECT_NE(last.thumbPixels, first.thumbPixels) << "slot 1 still holds the first line's picture";
  EXPECT_GT(last.backlogBlob.size(), first.backlogBlob.size()) << "slot 1 holds the first line's backlog";
  EXPECT_TRUE(Contains(last.backlogBlob, "よろしくお願いします。")) << "the second line's text is not in slot 1's backlog";
  EXPECT_FALSE(Contains(first.backlogBlob, "よろしくお願いします。"));
}

INSTANTIATE_TEST_SUITE_P(Forms, SampleQuestionMenuOffTest, ::testing::ValuesIn(kCases), CaseName);

// The share of a slot picture's pixels that differ from another's by more
// than 24 in a channel (1 for pictures of different sizes).
double PictureChange(const SaveBlob& a, const SaveBlob& b) {
  if (a.thumbWidth != b.thumbWidth || a.thumbHeight != b.thumbHeight || a.thumbPixels.size() != b.thumbPixels.size() ||
      a.thumbPixels.empty()) {
    return 1.0;
  }
  std::size_t changed = 0;
  for (std::size_t i = 0; i + 3 < a.thumbPixels.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (std::abs(static_cast<int>(a.thumbPixels[i + c]) - static_cast<int>(b.thumbPixels[i + c])) > 24) {
        ++changed;
        break;
      }
    }
  }
  return static_cast<double>(changed) / static_cast<double>(a.thumbPixels.size() / 4);
}

// A save to slot 2 asked for by its keys (Alt+G, S) right behind the click
// on 上書き waits until slot 1 is written, and is then made as the player
// saw the line: slot 2's picture shows the message window as slot 1's does
// (both are of the second line), not the frame the save screen had left
// without it. Without a window manager and under openbox.
class SampleHeldSlotSavePictureTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleHeldSlotSavePictureTest, ASaveHeldBehindTheYesKeepsTheMessageWindowInItsPicture) {
  const bool window_manager = GetParam();
  if (const char* tool = e2e::MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work =
      fs::path(TORVEX_E2E_WORK_DIR) / (window_manager ? "HeldSlotSavePictureOpenbox" : "HeldSlotSavePicture");
  const fs::path game = e2e::LayOutSampleGame(work);
  e2e::XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", window_manager, &why)) << why;
  e2e::XInputDriver driver(x, window_manager);
  const fs::path steps = fs::path(TORVEX_E2E_DATA_DIR) / "held_save_picture" / "steps.txt";
  e2e::ProgramRun run = e2e::RealClockInputRun(work, steps.string(), x, driver, 240);
  bool sent = false;
  e2e::ActOnceAfterRequest(&run, driver, kOntoYes, [&](pid_t) {
    // One xdotool run: the keys come right behind the click's release.
    EXPECT_EQ(e2e::RunTool({"xdotool", "mousemove", "--window", driver.window(), "538", "498", "click", "1", "key",
                            "alt+g", "s"},
                           x.env()),
              0);
  }, &sent);
  ASSERT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf((work / "output.txt").string(), 4000);
  EXPECT_TRUE(driver.failures().empty());
  ASSERT_TRUE(sent);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  const std::size_t answered = log.find("[ダイアログ] 答え=1");
  ASSERT_NE(answered, std::string::npos);
  // The save menu's keys were held behind the yes, in the hold that began
  // with the pick of slot 1 before its question: kept by the hold, or (the
  // window's input waits for the writes) taken after slot 1's writes and
  // kept until the save screen has given the game back.
  const std::size_t held = log.rfind("[メニュー] スロットを書き終えるまで操作を待たせます", log.find("[ダイアログ] 1 枚="));
  ASSERT_NE(held, std::string::npos);
  EXPECT_TRUE(log.find("[メニュー] スロットを書き終えてから動かします id=game.save", held) != std::string::npos ||
              log.find("[メニュー] 画面が閉じてから動かします id=game.save", held) != std::string::npos)
      << e2e::TailOf((work / "output.txt").string(), 4000);
  SaveBlob one, two;
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile((game / "save" / "save002.dat").string(), &bytes) && DecodeSaveSlotFile(bytes, &one));
  ASSERT_TRUE(ReadWholeFile((game / "save" / "save003.dat").string(), &bytes) && DecodeSaveSlotFile(bytes, &two));
  EXPECT_EQ(two.lineIndex, one.lineIndex) << "both slots hold the second line";
  EXPECT_LT(PictureChange(one, two), 0.02) << "slot 2's picture is not the line the player saw";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleHeldSlotSavePictureTest, ::testing::Bool(), e2e::WindowManagerCaseName);

}  // namespace
}  // namespace torvex::question_menu_off
