// A save over a used slot that the player confirmed is written whole
// whatever comes right behind its yes, with real input only (a private X
// server; xdotool) on the real clock: SIGTERM without a window manager and
// the close box (Alt+F4) under openbox 100 ms after the release of the
// click on 上書き, and the ゲーム menu's クイックロード by its keys (Alt+G, R)
// 0, 20 and 100 ms after it. Each leaves slot 1 holding the second line's
// save: its scenario position and its picture, written by the slot's three
// writes (state, picture, key), the last of them the file on disk. The quit
// is carried out after the three writes; the load is taken after them and
// lands on the first line, whose frame is compared with its golden
// (slot_save_whole/x11-qload-after-overwrite.png). The steps are
// tests/data/e2e/slot_save_whole/steps.txt.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/x11_input_driver.h"
#include "platform/files.h"
#include "runtime/save/slots/save_slot_file.h"
#include "text/golden_image.h"

namespace torvex::slot_save_whole {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(TORVEX_E2E_DATA_DIR) / "slot_save_whole";
const GoldenTolerance kRealInput{2, 0.001};

// The request that puts the pointer on the slot question's yes, and the
// one that goes on from the first line after slot 1's first save.
const std::string kOntoYes = "move 538 498";
const std::string kOnClick = "click 640 640 1";

enum class Behind { kSigterm, kClose, kQuickLoad };

struct Case {
  const char* name;
  bool window_manager;
  Behind behind;
  int delay_ms;  // from the yes's release
};

const Case kCases[] = {
    {"SigtermBare", false, Behind::kSigterm, 100},
    {"CloseBoxOpenbox", true, Behind::kClose, 100},
    {"QuickLoadAt0Bare", false, Behind::kQuickLoad, 0},
    {"QuickLoadAt20Openbox", true, Behind::kQuickLoad, 20},
    {"QuickLoadAt100Bare", false, Behind::kQuickLoad, 100},
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

bool ReadSlot(const fs::path& file, SaveBlob* blob, std::vector<std::uint8_t>* bytes) {
  return ReadWholeFile(file.string(), bytes) && DecodeSaveSlotFile(*bytes, blob);
}

std::string Meta(const SaveBlob& blob, const std::string& key) {
  for (const auto& [k, v] : blob.meta) {
    if (k == key) return v;
  }
  return "(none)";
}

// The flushed writes of `name` logged from `from` on ("[計測] 書込 NAME NB
// ..."): where each line is and the size it gives.
struct Write {
  std::size_t at = 0, bytes = 0;
};
std::vector<Write> WritesOf(const std::string& log, const std::string& name, std::size_t from) {
  std::vector<Write> writes;
  const std::string mark = "[計測] 書込 " + name + " ";
  for (std::size_t at = log.find(mark, from); at != std::string::npos; at = log.find(mark, at + 1)) {
    writes.push_back({at, static_cast<std::size_t>(std::strtoull(log.c_str() + at + mark.size(), nullptr, 10))});
  }
  return writes;
}

class SampleSlotSaveWholeTest : public ::testing::TestWithParam<Case> {};

TEST_P(SampleSlotSaveWholeTest, TheConfirmedSaveIsWrittenWholeBeforeWhatCameBehindIt) {
  const Case& c = GetParam();
  if (const char* tool = e2e::MissingRealInputTool(c.window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (std::string("SlotSaveWhole") + c.name);
  const fs::path game = e2e::LayOutSampleGame(work);
  fs::create_directories(work / "captures");
  const fs::path slot_file = game / "save" / "save002.dat";
  e2e::XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", c.window_manager, &why)) << why;
  e2e::XInputDriver driver(x, c.window_manager);
  // Slot 1 as its first save left it, taken before the click that goes on.
  std::vector<std::uint8_t> first_bytes;
  driver.set_before_request([&](const std::string& request) {
    if (request == kOnClick && first_bytes.empty()) ReadWholeFile(slot_file.string(), &first_bytes);
  });
  e2e::ProgramRun run = e2e::RealInputRun(work, (kData / "steps.txt").string(), x, driver, 240);
  // On the real clock, as a player plays: the question fades out over 200 ms
  // after the yes and each write draws frames, so the delays land where a
  // player's would. Under the frame clock the fade is over as fast as frames
  // can be drawn.
  std::erase(run.extra_env, std::string("TORVEX_TEST_CLOCK=16"));
  // Once the pointer is on yes: one xdotool run clicks it and, the delay
  // after the release, sends the keys, so that the delay is not lost in
  // starting a second one; SIGTERM is sent by the test that long after the
  // click's run returned.
  bool sent = false;
  run.poll = [&](pid_t pid) {
    driver.Poll(pid);
    const std::vector<std::string>& done = driver.requests();
    if (sent || std::find(done.begin(), done.end(), kOntoYes) == done.end()) return;
    sent = true;
    char delay[16];
    std::snprintf(delay, sizeof delay, "%.3f", c.delay_ms / 1000.0);
    std::vector<std::string> click = {"xdotool", "mousemove", "--window", driver.window(), "538", "498", "click", "1"};
    if (c.behind != Behind::kSigterm && c.delay_ms > 0) click.insert(click.end(), {"sleep", delay});
    if (c.behind != Behind::kSigterm) click.push_back("key");
    if (c.behind == Behind::kClose) click.insert(click.end(), {"--clearmodifiers", "alt+F4"});
    if (c.behind == Behind::kQuickLoad) click.insert(click.end(), {"alt+g", "r"});
    EXPECT_EQ(e2e::RunTool(click, x.env()), 0);
    if (c.behind == Behind::kSigterm) {
      std::this_thread::sleep_for(std::chrono::milliseconds(c.delay_ms));
      kill(pid, SIGTERM);
    }
  };
  ASSERT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  EXPECT_TRUE(driver.failures().empty());
  ASSERT_TRUE(sent);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  EXPECT_EQ(log.find("[TestSteps] 失敗"), std::string::npos) << e2e::TailOf((work / "output.txt").string(), 6000);

  SaveBlob first, last;
  std::vector<std::uint8_t> last_bytes;
  ASSERT_TRUE(DecodeSaveSlotFile(first_bytes, &first)) << "slot 1's first save was not taken";
  ASSERT_TRUE(ReadSlot(slot_file, &last, &last_bytes));
  // The second line's save: a later position, the picture of that line and
  // the scene's key, written by the last of the slot's three writes.
  EXPECT_EQ(last.scenarioPath, first.scenarioPath);
  EXPECT_GT(last.lineIndex, first.lineIndex) << "slot 1 still holds the first line's position";
  EXPECT_NE(last.thumbPixels, first.thumbPixels) << "slot 1 still holds the first line's picture";
  EXPECT_NE(Meta(last, "sceneTitle"), "(none)");
  const std::size_t answered = log.find("[ダイアログ] 答え=1");
  ASSERT_NE(answered, std::string::npos);
  const std::vector<Write> writes = WritesOf(log, "save002.dat", answered);
  ASSERT_EQ(writes.size(), 3u) << "saveState, saveThumbnail and save each write the slot";
  EXPECT_EQ(writes.back().bytes, last_bytes.size());
  const std::size_t after_writes = writes.back().at;
  if (c.behind == Behind::kQuickLoad) {
    // The menu's action is taken (its last "受け取り", which runs it) after
    // the third write, and the load runs once, after it, and lands on the
    // first line.
    const std::size_t taken = log.rfind("[メニュー] 受け取り id=game.qload");
    ASSERT_NE(taken, std::string::npos);
    EXPECT_GT(taken, after_writes) << "the load was taken before the slot's save was written";
    EXPECT_NE(log.find("[QuickSave] LoadState", after_writes), std::string::npos) << "the load ran before the save";
    EXPECT_EQ(log.find("[QuickSave] LoadState", answered), log.find("[QuickSave] LoadState", after_writes));
    const std::string steps = (kData / "steps.txt").string();
    e2e::ExpectCheckpointsMatch(steps, work / "captures", std::string("SlotSaveWhole") + c.name, "slot_save_whole/x11-",
                                kRealInput);
    e2e::ExpectAlteredCopiesFail(steps, work / "captures", work / "altered", "slot_save_whole/x11-", kRealInput);
  } else {
    EXPECT_EQ(log.find("[QuickSave] LoadState"), std::string::npos);
    EXPECT_NE(log.find("[シナリオ実行] 終了要求を検出", after_writes), std::string::npos) << "the quit came before the save";
  }
}

INSTANTIATE_TEST_SUITE_P(Behind, SampleSlotSaveWholeTest, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace torvex::slot_save_whole
