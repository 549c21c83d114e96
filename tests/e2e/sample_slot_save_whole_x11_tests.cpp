// A save over a used slot that the player confirmed is written whole
// whatever comes right behind its yes, with real input only (a private X
// server; xdotool) on the real clock: SIGTERM without a window manager and
// the close box (Alt+F4) under openbox 100 ms after the release of the
// click on 上書き, a hangup (SIGHUP) right after it, and the ゲーム menu's
// クイックロード by its keys (Alt+G, R) 0, 20 and 100 ms after it. Each leaves slot 1 holding the second line's
// save: its scenario position and its picture, written by the slot's three
// writes (state, picture, key), the last of them the file on disk. The quit
// is carried out after the three writes; the load is taken after them and
// lands on the first line, whose frame is compared with its golden
// (slot_save_whole/x11-qload-on-first-line.png). Save scripts of the
// test's own keep the load back as well: one that logs a line before the
// three calls, and one that asks for the quit between them, which is
// carried out with the load never run. The X server ended 0, 20 and 100 ms
// after the click still leaves the three writes, and the program ends with
// the status of a lost display. A save script of the test's own that spins
// in a loop after `saveState` never reaches its save: a close of the window
// (Alt+F4 under openbox, the window manager's close message sent by the test
// without one) is a quit within 2 s all the same, as SIGTERM is: the loop
// stops at it and the two other calls still write. The steps are
// tests/data/e2e/slot_save_whole/steps.txt.
//
// A first save into an empty slot is the same: the click on the slot is the
// player's word for it. SIGTERM, the close box and the X server ended 0, 50
// and 100 ms after the click's release, without and under openbox, leave
// the slot's three writes, and the next start loads the slot from the load
// screen (its line compared with slot_save_whole/x11-first-save-loaded.png);
// the ゲーム menu's クイックロード behind the click waits for the writes. A
// save script of the test's own that asks for the quit before the slot's
// state keeps the music the player heard in it, which the loaded slot plays
// again. The steps are tests/data/e2e/slot_save_whole/first_save_steps.txt
// and load_first_save_steps.txt.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/x11_input_driver.h"
#include "e2e/x11_window_manager.h"
#include "platform/files.h"
#include "runtime/core/exit_codes.h"
#include "runtime/save/slots/save_slot_file.h"
#include "text/golden_image.h"

namespace torvex::slot_save_whole {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kData = fs::path(TORVEX_E2E_DATA_DIR) / "slot_save_whole";
const GoldenTolerance kRealInput{2, 0.001};

// The request that puts the pointer on the slot question's yes, and the
// one that goes on from the first line after slot 1's first save.
const std::string kOntoYes = "move 538 498";
const std::string kOnClick = "click 640 640 1";

// What comes right behind the click: nothing (the save script's own quit)
// or one of these.
enum class Behind { kNothing, kSigterm, kSighup, kClose, kCloseNotice, kQuickLoad, kDisplayEnd };

// The save script the play runs: the sample's, or one of the test's own
// with a call of another kind before the slot's three calls (a log line),
// a quit it asks for between them or before them, or a loop that never
// ends between them.
enum class SaveScript { kShipped, kLogFirst, kExitBetween, kExitBeforeState, kLoopAfterState };

struct Case {
  const char* name;
  bool window_manager;
  Behind behind;
  int delay_ms;  // from the yes's release
  SaveScript script = SaveScript::kShipped;
};

const Case kCases[] = {
    {"SigtermBare", false, Behind::kSigterm, 100},
    {"CloseBoxOpenbox", true, Behind::kClose, 100},
    {"SighupAt0Bare", false, Behind::kSighup, 0},
    {"QuickLoadAt0Bare", false, Behind::kQuickLoad, 0},
    {"QuickLoadAt20Openbox", true, Behind::kQuickLoad, 20},
    {"QuickLoadAt100Bare", false, Behind::kQuickLoad, 100},
    {"LogFirstQuickLoadAt0Bare", false, Behind::kQuickLoad, 0, SaveScript::kLogFirst},
    {"LogFirstQuickLoadAt20Openbox", true, Behind::kQuickLoad, 20, SaveScript::kLogFirst},
    {"ExitBetweenQuickLoadAt0Bare", false, Behind::kQuickLoad, 0, SaveScript::kExitBetween},
    {"ExitBetweenQuickLoadAt20Openbox", true, Behind::kQuickLoad, 20, SaveScript::kExitBetween},
    {"DisplayEndAt0Bare", false, Behind::kDisplayEnd, 0},
    {"DisplayEndAt20Openbox", true, Behind::kDisplayEnd, 20},
    {"DisplayEndAt100Bare", false, Behind::kDisplayEnd, 100},
    // The close comes once the save script loops, whatever the delay.
    {"LoopAfterStateCloseBoxOpenbox", true, Behind::kClose, 0, SaveScript::kLoopAfterState},
    {"LoopAfterStateCloseNoticeBare", false, Behind::kCloseNotice, 0, SaveScript::kLoopAfterState},
};

constexpr char kLoopBegins[] = "[Script] slot save loops";
constexpr char kLoopStopped[] = "[Script] 終わりの求めでループを止めました: ";

// The sample's save script with the change of `script`.
void ChangeSaveScript(const fs::path& game, SaveScript script) {
  const fs::path file = game / "script" / "system" / "SlotMenu.txt";
  std::string text;
  ASSERT_TRUE(ReadWholeFileText(file.string(), &text));
  const std::string state = "      SaveSlot.saveState(slots[i]);\n";
  const std::size_t at = text.find(state);
  ASSERT_NE(at, std::string::npos);
  if (script == SaveScript::kLogFirst) text.insert(at, "      System.log(\"slot save begins\");\n");
  if (script == SaveScript::kExitBeforeState) text.insert(at, "      System.exit(\"menuExit\");\n");
  if (script == SaveScript::kExitBetween || script == SaveScript::kLoopAfterState) {
    // Only the save over a used slot, after its question, asks for the quit
    // or spins.
    text.insert(at + state.size(),
                script == SaveScript::kExitBetween
                    ? "      if (overwritten) System.exit(\"menuExit\");\n"
                    : "      if (overwritten) {\n"
                      "        System.log(\"slot save loops\");\n"
                      "        var spins = 0;\n"
                      "        while (true) { spins = spins + 1; }\n"
                      "      }\n");
    const std::string ask = "      Confirm.showSlot(\"overwrite\", slots[i]);\n";
    const std::size_t asked = text.find(ask);
    ASSERT_NE(asked, std::string::npos);
    text.insert(asked + ask.size(), "      overwritten = true;\n");
    const std::string write = "    var write = true;\n";
    const std::size_t declared = text.find(write);
    ASSERT_NE(declared, std::string::npos);
    text.insert(declared, "    var overwritten = false;\n");
  }
  ASSERT_TRUE(WriteWholeFile(file.string(), text));
}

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

// Plays `steps` on the real clock, as a player plays (a fade lasts its
// milliseconds and each write draws frames, so the delays land where a
// player's would; under the frame clock a fade is over as fast as frames can
// be drawn). Once `onto` (the request that puts the pointer on the spot) is
// carried out, one xdotool run clicks there and, the case's delay after the
// release, sends the keys of what comes behind, so that the delay is not
// lost in starting a second one; a signal and the X server's end are the
// test's that long after the click's run returned. Behind a save script
// that loops, the close is sent once the loop has begun, and it must be
// heard as a quit (the loop told as stopped) within 2 s. The program ends as
// the case has it; its output in *log.
void PlayClickThenBehind(const fs::path& work, const std::string& steps, e2e::XServer& x, e2e::XInputDriver& driver,
                         const std::string& onto, const char* at_x, const char* at_y, const Case& c, std::string* log) {
  e2e::ProgramRun run = e2e::RealClockInputRun(work, steps, x, driver, 240);
  const bool loops = c.script == SaveScript::kLoopAfterState;
  bool sent = false, gave_up = false;
  std::optional<Clock::time_point> closed, stopped;
  Clock::time_point looked;
  run.poll = [&](pid_t pid) {
    driver.Poll(pid);
    if (loops && sent && !stopped && Clock::now() - looked >= std::chrono::milliseconds(10)) {
      looked = Clock::now();
      std::string out;
      ReadWholeFileText(run.output, &out);
      const std::size_t begun = out.find(kLoopBegins);
      if (!closed && begun != std::string::npos) {
        // Alt+F4 reaches the window manager, which sends the window its close
        // message; without one the test sends that message itself.
        EXPECT_TRUE(c.behind == Behind::kClose
                        ? e2e::RunTool({"xdotool", "key", "--clearmodifiers", "alt+F4"}, x.env()) == 0
                        : e2e::SendDeleteWindow(x.display(), driver.window()));
        closed = Clock::now();
      } else if (closed && out.find(kLoopStopped, begun) != std::string::npos) {
        stopped = Clock::now();
      } else if (closed && !gave_up && Clock::now() - *closed > std::chrono::seconds(10)) {
        gave_up = true;
        kill(pid, SIGKILL);  // the close was never heard
      }
    }
    const std::vector<std::string>& done = driver.requests();
    if (sent || std::find(done.begin(), done.end(), onto) == done.end()) return;
    sent = true;
    char delay[16];
    std::snprintf(delay, sizeof delay, "%.3f", c.delay_ms / 1000.0);
    const bool by_test = loops || c.behind == Behind::kSigterm || c.behind == Behind::kSighup ||
                         c.behind == Behind::kDisplayEnd || c.behind == Behind::kNothing;
    std::vector<std::string> click = {"xdotool", "mousemove", "--window", driver.window(), at_x, at_y, "click", "1"};
    if (!by_test && c.delay_ms > 0) click.insert(click.end(), {"sleep", delay});
    if (!by_test) click.push_back("key");
    if (!by_test && c.behind == Behind::kClose) click.insert(click.end(), {"--clearmodifiers", "alt+F4"});
    if (c.behind == Behind::kQuickLoad) click.insert(click.end(), {"alt+g", "r"});
    EXPECT_EQ(e2e::RunTool(click, x.env()), 0);
    if (by_test) std::this_thread::sleep_for(std::chrono::milliseconds(c.delay_ms));
    if (c.behind == Behind::kSigterm) kill(pid, SIGTERM);
    if (c.behind == Behind::kSighup) kill(pid, SIGHUP);
    if (c.behind == Behind::kDisplayEnd) x.End();
  };
  const fs::path game = work / "game";
  const int code = e2e::RunPlay(work, run);
  if (loops) {
    ASSERT_TRUE(closed.has_value()) << "the save script's loop never began";
    ASSERT_TRUE(stopped.has_value()) << "the loop never stopped for the close";
    EXPECT_LT(*stopped - *closed, std::chrono::seconds(2));
  }
  ASSERT_EQ(code, c.behind == Behind::kDisplayEnd ? kExitDisplayLost : kExitOk)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  EXPECT_FALSE(fs::exists(game / "torvex_crash.log"));
  EXPECT_TRUE(driver.failures().empty());
  ASSERT_TRUE(sent);
  ASSERT_TRUE(ReadWholeFileText(run.output, log));
  EXPECT_EQ(log->find("[TestSteps] 失敗"), std::string::npos) << e2e::TailOf(run.output, 6000);
}

class SampleSlotSaveWholeTest : public ::testing::TestWithParam<Case> {};

TEST_P(SampleSlotSaveWholeTest, TheConfirmedSaveIsWrittenWholeBeforeWhatCameBehindIt) {
  const Case& c = GetParam();
  if (const char* tool = e2e::MissingRealInputTool(c.window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (std::string("SlotSaveWhole") + c.name);
  const fs::path game = e2e::LayOutSampleGame(work);
  if (c.script != SaveScript::kShipped) {
    e2e::DamageSampleGame(work, [&](const fs::path& folder) { ChangeSaveScript(folder, c.script); });
  }
  fs::create_directories(work / "captures");
  const fs::path slot_file = game / "save" / "save002.dat";
  e2e::XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", c.window_manager, &why)) << why;
  e2e::XInputDriver driver(x, c.window_manager);
  // Slot 1 as its first save left it, taken before the click that goes on.
  std::vector<std::uint8_t> first_bytes;
  driver.set_before_request([&](const std::string& request) {
    if (request != kOnClick || !first_bytes.empty()) return;
    // The first save's three writes may still be on the look-ahead's worker
    // on a loaded machine: the slot is read once the last has landed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      std::string out;
      const bool landed = ReadWholeFileText((work / "output.txt").string(), &out) &&
                          WritesOf(out, "save002.dat", 0).size() >= 3;
      if (landed || std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ReadWholeFile(slot_file.string(), &first_bytes);
  });
  // The question fades out over 200 ms after the yes; the pointer is left
  // on yes.
  std::string log;
  ASSERT_NO_FATAL_FAILURE(
      PlayClickThenBehind(work, (kData / "steps.txt").string(), x, driver, kOntoYes, "538", "498", c, &log));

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
  if (c.behind == Behind::kQuickLoad && c.script == SaveScript::kExitBetween) {
    // The quit the save script asked for is carried out after the three
    // writes, and the load behind it never runs.
    EXPECT_EQ(log.find("[QuickSave] LoadState", answered), std::string::npos) << "the load ran under the quit";
    EXPECT_NE(log.find("[シナリオ実行] 終了要求を検出", after_writes), std::string::npos) << "the quit came before the save";
  } else if (c.behind == Behind::kQuickLoad) {
    if (c.script == SaveScript::kLogFirst) {
      EXPECT_LT(log.find("[Script] slot save begins", answered), writes.front().at);
    }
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
  } else if (c.script == SaveScript::kLoopAfterState) {
    // The close was heard as a quit while the save script spun: the loop
    // stopped (told once the run is over), the picture and the keys were
    // written, and the quit was carried out after them. The window's own
    // close, if it comes at all, comes after the save.
    const std::size_t stop = log.find(kLoopStopped, log.find(kLoopBegins, answered));
    ASSERT_NE(stop, std::string::npos);
    EXPECT_NE(e2e::LineAt(log, stop).find("SlotMenu.txt"), std::string::npos) << e2e::LineAt(log, stop);
    EXPECT_GT(log.find("[MainWindow] 閉じる操作を受けました", answered), after_writes);
    EXPECT_LE(e2e::CountOf(log, "[MainWindow] 閉じる操作を受けました"), 1u);
    EXPECT_NE(log.find("[シナリオ実行] 終了要求を検出", after_writes), std::string::npos) << "the quit came before the save";
  } else if (c.behind == Behind::kDisplayEnd) {
    // The lost display's end came after the three writes.
    EXPECT_EQ(log.find("[QuickSave] LoadState"), std::string::npos);
    EXPECT_NE(log.find("[Shutdown] 完了（画面なし）", after_writes), std::string::npos) << "the end came before the save";
  } else {
    EXPECT_EQ(log.find("[QuickSave] LoadState"), std::string::npos);
    EXPECT_NE(log.find("[シナリオ実行] 終了要求を検出", after_writes), std::string::npos) << "the quit came before the save";
  }
}

INSTANTIATE_TEST_SUITE_P(Behind, SampleSlotSaveWholeTest, ::testing::ValuesIn(kCases), CaseName);

// The first save into slot 1: the request that puts the pointer on the
// empty slot, which the test then clicks.
const std::string kOntoEmptySlot = "move 420 190";

const Case kFirstSaveCases[] = {
    {"SigtermAt0Bare", false, Behind::kSigterm, 0},
    {"SigtermAt50Openbox", true, Behind::kSigterm, 50},
    {"SigtermAt100Bare", false, Behind::kSigterm, 100},
    {"CloseBoxAt0Openbox", true, Behind::kClose, 0},
    {"CloseBoxAt50Openbox", true, Behind::kClose, 50},
    {"CloseBoxAt100Openbox", true, Behind::kClose, 100},
    {"DisplayEndAt0Bare", false, Behind::kDisplayEnd, 0},
    {"DisplayEndAt50Openbox", true, Behind::kDisplayEnd, 50},
    {"DisplayEndAt100Bare", false, Behind::kDisplayEnd, 100},
    {"QuickLoadAt0Bare", false, Behind::kQuickLoad, 0},
    {"QuickLoadAt20Openbox", true, Behind::kQuickLoad, 20},
    {"ExitBeforeStateBare", false, Behind::kNothing, 0, SaveScript::kExitBeforeState},
    {"ExitBeforeStateOpenbox", true, Behind::kNothing, 0, SaveScript::kExitBeforeState},
};

// Whether the slot's screen state names the music (its file's name is kept
// in the record as the script gave it).
bool HoldsMusic(const SaveBlob& blob, const std::string& music) {
  return std::search(blob.visualBlob.begin(), blob.visualBlob.end(), music.begin(), music.end()) !=
         blob.visualBlob.end();
}

class SampleFirstSlotSaveWholeTest : public ::testing::TestWithParam<Case> {};

TEST_P(SampleFirstSlotSaveWholeTest, TheClickOnAnEmptySlotIsWrittenWholeBeforeWhatCameBehindIt) {
  const Case& c = GetParam();
  if (const char* tool = e2e::MissingRealInputTool(c.window_manager)) GTEST_SKIP() << tool << " is not installed";
  const std::string name = std::string("FirstSlotSave") + c.name;
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / name;
  const fs::path game = e2e::LayOutSampleGame(work);
  const bool exits = c.script == SaveScript::kExitBeforeState;
  if (c.script != SaveScript::kShipped) {
    e2e::DamageSampleGame(work, [&](const fs::path& folder) {
      ChangeSaveScript(folder, c.script);
      // The music the save must keep is heard: the sample's own sounds.
      if (exits) e2e::CopySampleSounds(folder);
    });
  }
  fs::create_directories(work / "captures");
  const fs::path slot_file = game / "save" / "save002.dat";
  const std::string steps = (kData / "first_save_steps.txt").string();
  std::string log;
  {
    e2e::XServer x;
    std::string why;
    ASSERT_TRUE(x.Start(work / "home", c.window_manager, &why)) << why;
    e2e::XInputDriver driver(x, c.window_manager);
    // The save screen darkens for 280 ms after the click, and the writes
    // come after it.
    ASSERT_NO_FATAL_FAILURE(PlayClickThenBehind(work, steps, x, driver, kOntoEmptySlot, "420", "190", c, &log));
  }
  const std::size_t opened = log.rfind("[Screen] 開き終わり: slots");
  ASSERT_NE(opened, std::string::npos);
  const std::vector<Write> writes = WritesOf(log, "save002.dat", opened);
  ASSERT_EQ(writes.size(), 3u) << "saveState, saveThumbnail and save each write the slot"
                               << e2e::TailOf((work / "output.txt").string(), 6000);
  const std::size_t after_writes = writes.back().at;
  SaveBlob slot;
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(ReadSlot(slot_file, &slot, &bytes));
  EXPECT_EQ(writes.back().bytes, bytes.size());
  EXPECT_EQ(slot.scenarioPath, "scenario/opening.txt");
  EXPECT_FALSE(slot.thumbPixels.empty());
  EXPECT_NE(Meta(slot, "sceneTitle"), "(none)");
  if (c.behind == Behind::kQuickLoad) {
    // The load is taken after the third write, runs once and lands on the
    // first line, where the quick save was made.
    const std::size_t taken = log.rfind("[メニュー] 受け取り id=game.qload");
    ASSERT_NE(taken, std::string::npos);
    EXPECT_GT(taken, after_writes) << "the load was taken before the slot's save was written";
    EXPECT_NE(log.find("[QuickSave] LoadState", after_writes), std::string::npos) << "the load ran before the save";
    EXPECT_EQ(log.find("[QuickSave] LoadState", opened), log.find("[QuickSave] LoadState", after_writes));
    e2e::ExpectCheckpointsMatch(steps, work / "captures", name, "slot_save_whole/x11-", kRealInput);
    e2e::ExpectAlteredCopiesFail(steps, work / "captures", work / "altered", "slot_save_whole/x11-", kRealInput);
    return;
  }
  EXPECT_EQ(log.find("[QuickSave] LoadState"), std::string::npos);
  if (c.behind == Behind::kDisplayEnd) {
    EXPECT_NE(log.find("[Shutdown] 完了（画面なし）", after_writes), std::string::npos) << "the end came before the save";
  } else {
    EXPECT_NE(log.find("[シナリオ実行] 終了要求を検出", after_writes), std::string::npos) << "the quit came before the save";
  }
  const std::string music = "sound/bgm/chapter.wav";
  if (exits) EXPECT_TRUE(HoldsMusic(slot, music)) << "the slot lost the music the player heard";

  // The next start: the load screen lists the slot, and the slot goes on
  // from its line (the resume point the quit left is set aside, so that the
  // title waits for the player).
  fs::remove(game / "save" / "quickresume.dat");
  e2e::XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", c.window_manager, &why)) << why;
  e2e::XInputDriver driver(x, c.window_manager);
  const std::string load_steps = (kData / "load_first_save_steps.txt").string();
  e2e::ProgramRun run = e2e::RealInputRun(work, load_steps, x, driver, 240);
  run.output = (work / "load_output.txt").string();
  ASSERT_EQ(e2e::RunPlay(work, run), kExitOk) << e2e::TailOf(run.output, 4000);
  EXPECT_TRUE(driver.failures().empty());
  std::string loaded;
  ASSERT_TRUE(ReadWholeFileText(run.output, &loaded));
  EXPECT_EQ(loaded.find("[TestSteps] 失敗"), std::string::npos) << e2e::TailOf(run.output, 6000);
  const std::size_t picked = e2e::ExpectInOrder(
      loaded, {"[Screen] Show 終了: slots -> \"slot:1\"", "[メッセージ] 表示: \"よろしくお願いします。\""});
  ASSERT_NE(picked, std::string::npos) << e2e::TailOf(run.output, 6000);
  if (exits) {
    EXPECT_NE(loaded.find("[Sound::BGM::Play] path=\"" + music + "\"", loaded.find("[Screen] Show 終了: slots")),
              std::string::npos)
        << "the loaded slot does not play the music again";
    return;
  }
  // A lost display's end saves what a quit saves while the line still waits
  // for its click, which the quit's end takes: the line is not marked read
  // then, and is drawn in the colour of a line not read.
  const std::string golden =
      c.behind == Behind::kDisplayEnd ? "slot_save_whole/x11-display-end-" : "slot_save_whole/x11-";
  e2e::ExpectCheckpointsMatch(load_steps, work / "captures", name, golden, kRealInput);
  e2e::ExpectAlteredCopiesFail(load_steps, work / "captures", work / "altered", golden, kRealInput);
}

INSTANTIATE_TEST_SUITE_P(Behind, SampleFirstSlotSaveWholeTest, ::testing::ValuesIn(kFirstSaveCases), CaseName);

}  // namespace
}  // namespace torvex::slot_save_whole
