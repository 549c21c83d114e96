// The settings tool on copies of the sample game, driven by real X input on
// the private X server this test runs under. On a fresh copy the tool loads
// a settings text through its load button (the file chosen ahead by the
// test switch) and saves with real Enter keys; the game then opens at the
// size the tool saved and plays its steps as before. On copies of the
// sample after a whole play, keys set the window size on its page, a click
// starts the integrity check, and a backup is restored on the backup page;
// the game's next start shows what the tool wrote.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/x11_window_manager.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/text.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/system/system_save_data.h"
#include "tests/tools/settings/shown_page.h"
#include "tools/settings/kelvane/page_game_vars.h"
#include "tools/settings/kelvane/settings_model.h"

extern char** environ;

namespace torvex {
namespace {

namespace fs = std::filesystem;

const std::string kStepsFile = std::string(TORVEX_E2E_DATA_DIR) + "/sample_steps.txt";

// xdotool with the test's display; its exit code and what it printed.
int Xdo(const std::vector<std::string>& args, std::string* out = nullptr) {
  const fs::path file = fs::temp_directory_path() / ("kelvane_xdo_" + std::to_string(getpid()));
  std::vector<std::string> a = {"xdotool"};
  a.insert(a.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, "xdotool", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (out) ReadWholeFileText(file.string(), out);
  fs::remove(file);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> VisibleWindows(pid_t pid) {
  std::string out;
  std::vector<std::string> ids;
  if (Xdo({"search", "--onlyvisible", "--pid", std::to_string(pid)}, &out) != 0) return ids;
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = out.find('\n', at);
    const std::string id = out.substr(at, end - at);
    if (!id.empty()) ids.push_back(id);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return ids;
}

// Steps the tool's windows through: load, close the notice, save with
// Enter, close the notice with Enter. Each step waits for the window it
// needs.
class ToolDriver {
 public:
  void Poll(pid_t pid) {
    if (m_step >= 4) return;
    const std::vector<std::string> windows = VisibleWindows(pid);
    if (m_step == 0) {
      if (windows.size() != 1) return;
      m_main = windows.front();
      if (Xdo({"windowfocus", "--sync", m_main}) != 0) return;
      std::string geometry;
      Xdo({"getwindowgeometry", m_main}, &geometry);
      const std::size_t at = geometry.find("Geometry: ");
      const std::size_t x = geometry.find('x', at);
      if (at == std::string::npos || x == std::string::npos) return;
      const int height = std::atoi(geometry.c_str() + x + 1);
      // The load button sits at the bottom left.
      if (Xdo({"mousemove", "--window", m_main, "40", std::to_string(height - 24), "click", "1"}) != 0) return;
      m_log.push_back("load");
      m_step = 1;
    } else if (m_step == 1 || m_step == 3) {
      // A notice over the window: Enter closes it.
      if (windows.size() < 2) return;
      const std::string notice = windows.back() == m_main ? windows.front() : windows.back();
      if (Xdo({"windowfocus", "--sync", notice}) != 0 || Xdo({"key", "Return"}) != 0) return;
      m_log.push_back("notice");
      ++m_step;
    } else if (m_step == 2) {
      if (windows.size() != 1) return;
      if (Xdo({"windowfocus", "--sync", m_main}) != 0 || Xdo({"key", "Return"}) != 0) return;
      m_log.push_back("enter");
      m_step = 3;
    }
  }
  const std::vector<std::string>& log() const { return m_log; }

 private:
  int m_step = 0;
  std::string m_main;
  std::vector<std::string> m_log;
};

// The geometry of a window: its size, or false.
bool WindowSize(const std::string& window, int* width, int* height) {
  std::string geometry;
  if (Xdo({"getwindowgeometry", window}, &geometry) != 0) return false;
  const std::size_t at = geometry.find("Geometry: ");
  const std::size_t x = geometry.find('x', at);
  if (at == std::string::npos || x == std::string::npos) return false;
  *width = std::atoi(geometry.c_str() + at + 10);
  *height = std::atoi(geometry.c_str() + x + 1);
  return true;
}

// Real input in steps: each step waits until the tool shows that many
// windows (1: the main window alone, 2: a message over it), then acts on
// the main window or the message on top.
struct ToolStep {
  const char* name;
  std::size_t windows;
  std::function<bool(const std::string& main, const std::string& top, int width, int height)> act;
};

class ScriptedDriver {
 public:
  explicit ScriptedDriver(std::vector<ToolStep> steps) : m_steps(std::move(steps)) {}
  void Poll(pid_t pid) {
    if (m_next >= m_steps.size()) return;
    const std::vector<std::string> windows = VisibleWindows(pid);
    if (windows.size() != m_steps[m_next].windows) return;
    if (m_main.empty() || windows.size() == 1) m_main = windows.front();
    const std::string top = windows.back() == m_main ? windows.front() : windows.back();
    const std::string& target = windows.size() == 1 ? m_main : top;
    int width = 0;
    int height = 0;
    if (Xdo({"windowfocus", "--sync", target}) != 0 || !WindowSize(m_main, &width, &height)) return;
    // Let the window settle before real input reaches it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (!m_steps[m_next].act(m_main, top, width, height)) return;
    m_log.push_back(m_steps[m_next].name);
    ++m_next;
  }
  const std::vector<std::string>& log() const { return m_log; }

 private:
  std::vector<ToolStep> m_steps;
  std::size_t m_next = 0;
  std::string m_main;
  std::vector<std::string> m_log;
};

bool Keys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"key", "--delay", "120"};
  args.insert(args.end(), keys.begin(), keys.end());
  return Xdo(args) == 0;
}

// A fresh copy of the sample with the program beside it, in the folder
// `name` of the tests' work folder; answers the game folder.
fs::path FreshSample(const std::string& name) { return e2e::LayOutSampleGame(fs::path(TORVEX_E2E_WORK_DIR) / name); }

// The game started once more shows its title at that client size.
void ExpectGameOpensAt(const fs::path& game, int width, int height) {
  const fs::path work = game.parent_path();
  const fs::path steps = work / "size_steps.txt";
  ASSERT_TRUE(WriteWholeFile(steps.string(), "wait-log [Title] Show() 開始\nwait-frames 5\ncheckpoint size\nquit\n"));
  fs::create_directories(work / "captures");
  e2e::ProgramRun run;
  run.program = (game / "torvex").string();
  run.extra_env = e2e::TestRunEnvironment(work, steps.string(), work / "captures");
  run.output = (work / "output.txt").string();
  ASSERT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 3000);
  ImageBgra frame;
  ASSERT_EQ(DecodeImageFile((work / "captures/size.png").string(), &frame), ImageCodecStatus::kOk);
  EXPECT_EQ(frame.width, width);
  EXPECT_EQ(frame.height, height);
}

TEST(KelvaneOnTheSample, SavedWindowSizeIsTheGamesNextSize) {
  if (std::getenv("DISPLAY") == nullptr || !e2e::OnPath("xdotool")) GTEST_SKIP() << "no X server or xdotool";
  const fs::path game = FreshSample("kelvane");
  const fs::path work = game.parent_path();
  // The tool finds the game by its own folder, so it is copied, not linked.
  fs::copy_file(KELVANE_PROGRAM, game / "Kelvane");
  ASSERT_TRUE(WriteWholeFile((work / "settings.txt").string(), "ClientWidth=1024\nClientHeight=576\n"));

  ToolDriver driver;
  e2e::ProgramRun tool;
  tool.program = (game / "Kelvane").string();
  tool.extra_env = {"QT_QPA_PLATFORM=xcb", "TORVEX_TEST_FILE_CHOICE=" + (work / "settings.txt").string(),
                    "HOME=" + (work / "home").string()};
  tool.output = (work / "kelvane_output.txt").string();
  tool.seconds = 120;
  tool.poll = [&driver](pid_t pid) { driver.Poll(pid); };
  ASSERT_EQ(e2e::RunProgram(tool), 0) << e2e::TailOf(tool.output, 2000);
  EXPECT_EQ(driver.log(), (std::vector<std::string>{"load", "notice", "enter", "notice"}));

  SystemSaveData record;
  ASSERT_TRUE(LoadSystemDataFile((game / "save/systemdata.dat").string(), &record));
  EXPECT_EQ(record.ClientWidth, 1024);
  EXPECT_EQ(record.ClientHeight, 576);

  // The game opens at that size.
  ExpectGameOpensAt(game, 1024, 576);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((game / "torvex_diag.log").string(), &log));
  EXPECT_NE(log.find("-> 採用 1024x576"), std::string::npos) << e2e::TailOf((game / "torvex_diag.log").string(), 3000);

  // A whole play runs to its end at that size. (Its frames are the
  // goldens' scenes drawn at 1024 x 576; the goldens themselves belong to
  // the 1280 x 720 runs of the sample's own tests.)
  fs::remove_all(work / "captures");
  fs::create_directories(work / "captures");
  e2e::ProgramRun run;
  run.program = (game / "torvex").string();
  run.output = (work / "output.txt").string();
  run.extra_env = e2e::TestRunEnvironment(work, kStepsFile, work / "captures");
  run.seconds = 600;  // the whole sample: slow while other tests share the machine
  ASSERT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 3000);
  ASSERT_TRUE(ReadWholeFileText((game / "torvex_diag.log").string(), &log));
  EXPECT_NE(log.find("[TestSteps] 終わりまで進みました"), std::string::npos);
  int frames = 0;
  ImageBgra frame;
  for (const fs::directory_entry& file : fs::directory_iterator(work / "captures")) {
    ASSERT_EQ(DecodeImageFile(file.path().string(), &frame), ImageCodecStatus::kOk);
    EXPECT_EQ(frame.width * 10000 + frame.height, 1024 * 10000 + 576) << file.path().filename();
    ++frames;
  }
  EXPECT_GE(frames, 10);
}

// The sample started and quit once: its first start wrote its in-game
// settings and marked them written, so the tool's in-game pages open
// enabled, showing what the game wrote; the rows of what the game has no
// sound for (system voices, the movies' sound) stay grey.
TEST(KelvaneOnTheSample, OneStartAndQuitEnablesTheInGameSettingsPages) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X server";
  const fs::path game = FreshSample("kelvane_ingame");
  const fs::path work = game.parent_path();
  const fs::path steps = work / "quit_steps.txt";
  ASSERT_TRUE(WriteWholeFile(steps.string(), "wait-log [Title] Show() 開始\nwait-frames 5\nquit\n"));
  e2e::ProgramRun run;
  run.program = (game / "torvex").string();
  run.extra_env = e2e::TestRunEnvironment(work, steps.string(), work / "captures");
  run.output = (work / "output.txt").string();
  ASSERT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 3000);

  SetProgramFolderForTests(game.string());
  torvex_tools::settings::SettingsModel model;
  model.LoadAll();
  SetProgramFolderForTests("");
  SetSaveRedirect(false, "");
  EXPECT_TRUE(torvex_tools::settings::IsGameConfigInitialized(model));
  // The sound page and the text page, opened on what the tool loaded.
  torvex_tools::settings::page_testing::DisplayPagesApp();
  const torvex_tools::settings::page_testing::ShownPage sound(245, &model);
  for (int control : {2440, 2441, 2442, 2443, 2444, 2457}) {
    EXPECT_TRUE(sound.page->Control(control)->isEnabled()) << control;
  }
  for (int control : {2445, 2446}) EXPECT_FALSE(sound.page->Control(control)->isEnabled()) << control;
  EXPECT_EQ(sound.Description().find("※ いまは変えられません。"), std::string::npos);
  const torvex_tools::settings::page_testing::ShownPage text(246, &model);
  for (int control : {2463, 2464, 2465, 2469, 2472, 2488, 2490}) {
    EXPECT_TRUE(text.page->Control(control)->isEnabled()) << control;
  }
}

// The sample after a whole play (the steps of the sample's own test), made
// once per run; each test works on its own copy of it.
const fs::path& PlayedSample() {
  static const fs::path played = [] {
    const fs::path game = FreshSample("kelvane_played");
    const fs::path work = game.parent_path();
    fs::create_directories(work / "captures");
    e2e::ProgramRun run;
    run.program = (game / "torvex").string();
    run.extra_env = e2e::TestRunEnvironment(work, kStepsFile, work / "captures");
    run.output = (work / "output.txt").string();
    run.seconds = 600;
    EXPECT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 3000);
    fs::remove_all(work / "captures");
    return game;
  }();
  return played;
}

// A copy of the played sample with the tool beside the game.
fs::path CopyPlayedSample(const std::string& name) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / name;
  fs::remove_all(work);
  const fs::path game = work / "game";
  fs::create_directories(game);
  for (const fs::directory_entry& entry : fs::directory_iterator(PlayedSample())) {
    const std::string leaf = entry.path().filename().string();
    if (leaf == "torvex" || leaf == "DLL") continue;
    fs::copy(entry.path(), game / leaf, fs::copy_options::recursive);
  }
  e2e::PlaceProgram(game);
  fs::copy_file(KELVANE_PROGRAM, game / "Kelvane");
  return game;
}

// Lines of a plain-text systemdata.dat, each with its section in front.
std::set<std::string> SectionLines(const fs::path& file) {
  std::string bytes;
  std::string text;
  EXPECT_TRUE(ReadWholeFileText(file.string(), &bytes));
  EXPECT_TRUE(TextFileBytesToUtf8(bytes, &text));
  std::set<std::string> lines;
  std::string section;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') section = line;
    else if (!line.empty()) lines.insert(section + line);
    at = end + 1;
  }
  return lines;
}

std::set<std::string> Minus(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::set<std::string> out;
  for (const std::string& line : a) {
    if (b.count(line) == 0) out.insert(line);
  }
  return out;
}

e2e::ProgramRun ToolRun(const fs::path& game, const std::function<void(pid_t)>& poll) {
  e2e::ProgramRun tool;
  tool.program = (game / "Kelvane").string();
  tool.extra_env = {"QT_QPA_PLATFORM=xcb", "HOME=" + (game.parent_path() / "home").string()};
  tool.output = (game.parent_path() / "kelvane_output.txt").string();
  tool.seconds = 120;
  tool.poll = poll;
  return tool;
}

TEST(KelvaneOnThePlayedSample, WindowSizeTypedOnItsPageChangesOnlyThatGroup) {
  if (std::getenv("DISPLAY") == nullptr || !e2e::OnPath("xdotool")) GTEST_SKIP() << "no X server or xdotool";
  const fs::path game = CopyPlayedSample("kelvane_size");
  const fs::path data = game / "save/systemdata.dat";
  ASSERT_TRUE(fs::exists(data));
  const std::set<std::string> before = SectionLines(data);

  // A click gives the tree the focus on its first category; the keys fold
  // the categories on the way (a category shows no page, so the focus stays
  // in the tree) and open "ウィンドウ表示時サイズ", whose width spin then
  // has the focus. Enter is "設定".
  ScriptedDriver driver({
      {"page", 1,
       [](const std::string& main, const std::string&, int, int) {
         return Xdo({"mousemove", "--window", main, "30", "18", "click", "1"}) == 0 &&
                Keys({"Left", "Down", "Left", "Down", "Left", "Down", "Left", "Down", "Down"});
       }},
      {"size", 1,
       [](const std::string&, const std::string&, int, int) {
         return Keys({"ctrl+a"}) && Xdo({"type", "--delay", "120", "960"}) == 0 && Keys({"Tab", "ctrl+a"}) &&
                Xdo({"type", "--delay", "120", "540"}) == 0 && Keys({"Return"});
       }},
      {"saved", 2, [](const std::string&, const std::string&, int, int) { return Keys({"Return"}); }},
  });
  e2e::ProgramRun tool = ToolRun(game, [&driver](pid_t pid) { driver.Poll(pid); });
  ASSERT_EQ(e2e::RunProgram(tool), 0) << e2e::TailOf(tool.output, 2000);
  EXPECT_EQ(driver.log(), (std::vector<std::string>{"page", "size", "saved"}));

  const std::set<std::string> after = SectionLines(data);
  EXPECT_EQ(Minus(after, before), (std::set<std::string>{"[Window]ClientHeight=540", "[Window]ClientWidth=960"}));
  for (const std::string& line : Minus(before, after)) {
    EXPECT_TRUE(line.rfind("[Window]ClientWidth=", 0) == 0 || line.rfind("[Window]ClientHeight=", 0) == 0) << line;
  }

  ExpectGameOpensAt(game, 960, 540);
}

// The keys from the focused first category that fold every category on the
// way and stop on the first page of the `categories`-th one after it.
std::vector<std::string> FoldDown(int categories) {
  std::vector<std::string> keys;
  for (int i = 0; i < categories; ++i) {
    keys.push_back("Left");
    keys.push_back("Down");
  }
  keys.push_back("Down");
  return keys;
}

// The first category takes the focus by a click near the tree's top left.
bool FocusFirstCategory(const std::string& main) {
  return Xdo({"mousemove", "--window", main, "30", "18", "click", "1"}) == 0;
}

// Escape asks whether to quit without saving, No the default: Return there
// keeps the tool open with the size typed on its page, and Enter in the
// tool then saves that size.
TEST(KelvaneOnThePlayedSample, ReturnInTheCloseQuestionKeepsTheToolOpenWithItsEdits) {
  if (std::getenv("DISPLAY") == nullptr || !e2e::OnPath("xdotool")) GTEST_SKIP() << "no X server or xdotool";
  const fs::path game = CopyPlayedSample("kelvane_keep");
  const fs::path data = game / "save/systemdata.dat";
  const std::set<std::string> before = SectionLines(data);
  // As in WindowSizeTypedOnItsPageChangesOnlyThatGroup: the first category,
  // folded down to "ウィンドウ表示時サイズ", whose width spin then has the
  // focus. The tool's close question opens on いいえ; shift+Tab reaches はい
  // where a test leaves the tool.
  ScriptedDriver driver({
      {"page", 1,
       [](const std::string& main, const std::string&, int, int) {
         return FocusFirstCategory(main) && Keys(FoldDown(4));
       }},
      {"size", 1,
       [](const std::string&, const std::string&, int, int) {
         return Keys({"ctrl+a"}) && Xdo({"type", "--delay", "120", "960"}) == 0 && Keys({"Tab", "ctrl+a"}) &&
                Xdo({"type", "--delay", "120", "540"}) == 0 && Keys({"Escape"});
       }},
      {"ask", 2, [](const std::string&, const std::string&, int, int) { return Keys({"Return"}); }},
      {"kept", 1, [](const std::string&, const std::string&, int, int) { return Keys({"Return"}); }},
      {"saved", 2, [](const std::string&, const std::string&, int, int) { return Keys({"Return"}); }},
  });
  e2e::ProgramRun tool = ToolRun(game, [&driver](pid_t pid) { driver.Poll(pid); });
  ASSERT_EQ(e2e::RunProgram(tool), 0) << e2e::TailOf(tool.output, 2000);
  EXPECT_EQ(driver.log(), (std::vector<std::string>{"page", "size", "ask", "kept", "saved"}));
  EXPECT_EQ(Minus(SectionLines(data), before),
            (std::set<std::string>{"[Window]ClientHeight=540", "[Window]ClientWidth=960"}));
}

TEST(KelvaneOnThePlayedSample, IntegrityCheckStartedByAClickFindsNoError) {
  if (std::getenv("DISPLAY") == nullptr || !e2e::OnPath("xdotool")) GTEST_SKIP() << "no X server or xdotool";
  const fs::path game = CopyPlayedSample("kelvane_verify");
  const std::string before = [&] {
    std::string text;
    ReadWholeFileText((game / "save/systemdata.dat").string(), &text);
    return text;
  }();
  // "セーブファイルフォルダ" takes the focus off the tree; four steps back
  // along the tab order (cancel, save, load) return to it, and the next
  // item is the check, whose first input is "開始". The button is then
  // clicked where the page's layout puts it.
  ScriptedDriver driver({
      {"page", 1,
       [](const std::string& main, const std::string&, int, int) {
         return FocusFirstCategory(main) && Keys({"Left", "Down", "Down", "shift+Tab", "shift+Tab", "shift+Tab",
                                                  "shift+Tab", "Down"});
       }},
      {"start", 1,
       [](const std::string& main, const std::string&, int width, int height) {
         // The page host right of the tree, and the button at template
         // units 8,8 (60 x 16) of the 360 x 308 page.
         const int tree = std::clamp(width * 120 / 460, 120, 260);
         const int page_x = tree + 17;
         const int page_y = 11;
         const double sx = (width - tree - 28) / 540.0;
         const double sy = (height - 28 - 35) / 462.0;
         const int x = page_x + static_cast<int>((12 + 45) * sx);
         const int y = page_y + static_cast<int>((12 + 12) * sy);
         return Xdo({"mousemove", "--window", main, std::to_string(x), std::to_string(y), "click", "1"}) == 0;
       }},
      {"close", 1, [](const std::string&, const std::string&, int, int) { return Keys({"Escape"}); }},
      {"leave", 2, [](const std::string&, const std::string&, int, int) { return Keys({"shift+Tab", "Return"}); }},
  });
  e2e::ProgramRun tool = ToolRun(game, [&driver](pid_t pid) { driver.Poll(pid); });
  tool.extra_env.push_back("TORVEX_DEBUG_TERMINAL=1");
  ASSERT_EQ(e2e::RunProgram(tool), 0) << e2e::TailOf(tool.output, 2000);
  EXPECT_EQ(driver.log(), (std::vector<std::string>{"page", "start", "close", "leave"}));
  std::string output;
  ASSERT_TRUE(ReadWholeFileText(tool.output, &output));
  const std::size_t verdict = output.find("[Kelvane] 整合性チェック: ");
  ASSERT_NE(verdict, std::string::npos) << e2e::TailOf(tool.output, 3000);
  EXPECT_EQ(output.find("[NG]"), std::string::npos) << output;
  EXPECT_EQ(output.find("問題あり"), std::string::npos) << output;
  EXPECT_EQ(output.find("致命的"), std::string::npos) << output;
  EXPECT_NE(output.find("[OK]   systemdata.dat: OK ("), std::string::npos) << output;
  // The check wrote nothing and left no probe behind.
  std::string after;
  ReadWholeFileText((game / "save/systemdata.dat").string(), &after);
  EXPECT_EQ(after, before);
  for (const fs::directory_entry& entry : fs::directory_iterator(game / "save")) {
    EXPECT_NE(entry.path().filename().string().rfind(".kelvane", 0), 0u) << entry.path();
  }
}

TEST(KelvaneOnThePlayedSample, ABackupRestoredOnItsPageIsWhatTheGameLoadsNext) {
  if (std::getenv("DISPLAY") == nullptr || !e2e::OnPath("xdotool")) GTEST_SKIP() << "no X server or xdotool";
  const fs::path game = CopyPlayedSample("kelvane_restore");
  const fs::path data = game / "save/systemdata.dat";
  SystemSaveData record;
  ASSERT_TRUE(LoadSystemDataFile(data.string(), &record));
  ASSERT_NE(record.ClientWidth, 854);
  // A generation of the same file at another window size, the newest in
  // the list.
  record.ClientWidth = 854;
  record.ClientHeight = 480;
  record.presenceMask |= HasClientSize;
  fs::create_directories(game / "save/backup");
  const fs::path backup = game / "save/backup/systemdata.29991231-235959.bak";
  ASSERT_TRUE(WriteSystemDataFile(backup.string(), record, kWriteModeText));

  // The categories fold down to "バックアップ"; its page's list has the
  // focus with the newest generation chosen; Tab twice reaches
  // "選択を復元". "y" answers Yes to the confirmation.
  ScriptedDriver driver({
      {"page", 1,
       [](const std::string& main, const std::string&, int, int) {
         return FocusFirstCategory(main) && Keys(FoldDown(8));
       }},
      {"restore", 1, [](const std::string&, const std::string&, int, int) { return Keys({"Tab", "Tab", "space"}); }},
      {"confirm", 2, [](const std::string&, const std::string&, int, int) { return Keys({"y"}); }},
      {"restored", 2, [](const std::string&, const std::string&, int, int) { return Keys({"Return"}); }},
      {"close", 1, [](const std::string&, const std::string&, int, int) { return Keys({"Escape"}); }},
      {"leave", 2, [](const std::string&, const std::string&, int, int) { return Keys({"shift+Tab", "Return"}); }},
  });
  e2e::ProgramRun tool = ToolRun(game, [&driver](pid_t pid) { driver.Poll(pid); });
  ASSERT_EQ(e2e::RunProgram(tool), 0) << e2e::TailOf(tool.output, 2000);
  EXPECT_EQ(driver.log(), (std::vector<std::string>{"page", "restore", "confirm", "restored", "close", "leave"}));
  std::string restored;
  std::string kept;
  ASSERT_TRUE(ReadWholeFileText(data.string(), &restored));
  ASSERT_TRUE(ReadWholeFileText(backup.string(), &kept));
  EXPECT_EQ(restored, kept);
  int set_aside = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(game / "save/backup")) {
    if (entry.path().filename().string().find(".before-restore.bak") != std::string::npos) ++set_aside;
  }
  EXPECT_EQ(set_aside, 1);

  ExpectGameOpensAt(game, 854, 480);
}

// The peak of the title theme's first half second (its held A, on the
// audio library's player under SDL's disk driver) at one start of the game.
float TitleThemePeak(const fs::path& game, const std::string& name) {
  const fs::path work = game.parent_path();
  const fs::path steps = work / "title_steps.txt";
  // The theme needs real time to be heard: the frame clock runs ahead of it.
  EXPECT_TRUE(WriteWholeFile(steps.string(), "wait-log [Title] Show() 開始\nwait-frames 30\nwait-ms 1500\nquit\n"));
  const fs::path audio = work / ("audio-" + name);
  fs::remove_all(audio);
  fs::create_directories(audio);
  e2e::ProgramRun run;
  run.program = (game / "torvex").string();
  run.extra_env = e2e::TestRunEnvironment(work, steps.string(), work / "captures");
  run.extra_env.push_back("SDL_AUDIODRIVER=disk");
  run.extra_env.push_back("TORVEX_AUDIO_CAPTURE_DIR=" + audio.string());
  run.output = (work / ("output-" + name + ".txt")).string();
  EXPECT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 3000);
  const std::vector<fs::path> players = e2e::CapturesOf(audio, "player");
  EXPECT_EQ(players.size(), 1u) << name << ": the title theme";
  if (players.empty()) return 0.0f;
  const std::vector<float> theme = e2e::ReadCapture(players[0]);
  const std::size_t start = e2e::FirstSound(theme);
  EXPECT_LT(start + 24000, theme.size()) << name << ": the theme did not play";
  return e2e::PeakOf(theme, start, 24000);
}

// The sample started and quit once wrote its sound settings; the tool's
// 音量 page, reached by keys, sets BGM to step 3 and saves; at the next
// start the title theme plays at about 30 % of the first start's level.
TEST(KelvaneOnTheSample, BgmSetOnTheSoundPageIsTheMusicsLevelAtTheNextStart) {
  if (std::getenv("DISPLAY") == nullptr || !e2e::OnPath("xdotool")) GTEST_SKIP() << "no X server or xdotool";
  const fs::path game = FreshSample("kelvane_sound");
  e2e::CopySampleSounds(game);
  fs::create_directories(game.parent_path() / "captures");
  const float full = TitleThemePeak(game, "first");
  ASSERT_GT(full, 0.1f);
  fs::copy_file(KELVANE_PROGRAM, game / "Kelvane");
  // The categories fold down to "ゲーム内の設定", whose first page, 音量,
  // takes the focus on its 全体 slider; Tab reaches BGM, Home and three
  // steps right set it to 3, and Enter is "設定".
  ScriptedDriver driver({
      {"page", 1,
       [](const std::string& main, const std::string&, int, int) {
         return FocusFirstCategory(main) && Keys(FoldDown(5));
       }},
      {"bgm", 1,
       [](const std::string&, const std::string&, int, int) {
         return Keys({"Tab", "Home", "Right", "Right", "Right", "Return"});
       }},
      {"saved", 2, [](const std::string&, const std::string&, int, int) { return Keys({"Return"}); }},
  });
  e2e::ProgramRun tool = ToolRun(game, [&driver](pid_t pid) { driver.Poll(pid); });
  ASSERT_EQ(e2e::RunProgram(tool), 0) << e2e::TailOf(tool.output, 2000);
  EXPECT_EQ(driver.log(), (std::vector<std::string>{"page", "bgm", "saved"}));
  const std::set<std::string> lines = SectionLines(game / "save/systemdata.dat");
  EXPECT_EQ(lines.count("[GameConfig]config.vol.bgm=3"), 1u);
  EXPECT_EQ(lines.count("[GameConfig]config.vol.master=10"), 1u);

  const float next = TitleThemePeak(game, "next");
  EXPECT_NEAR(next / full, 0.3f, 0.03f) << "first " << full << ", next " << next;
  std::printf("title theme peak: first %.3f, after BGM 3 %.3f\n", full, next);
}

// The sample started and quit once; then its system save's config.vol.bgm
// line holds a NUL (a damaged disk), which the save's reader drops: the next
// start plays the title theme at the first start's level, not silent, and
// writes the game's own step again, so the tool's BGM slider is not grey.
TEST(KelvaneOnTheSample, BgmLostFromTheSystemSavePlaysAtTheGamesOwnLevel) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X server";
  const fs::path game = FreshSample("kelvane_lost_bgm");
  e2e::CopySampleSounds(game);
  fs::create_directories(game.parent_path() / "captures");
  const float full = TitleThemePeak(game, "first");
  ASSERT_GT(full, 0.1f);
  const fs::path data = game / "save/systemdata.dat";
  ASSERT_EQ(SectionLines(data).count("[GameConfig]config.vol.bgm=10"), 1u);
  std::string bytes;
  ASSERT_TRUE(ReadWholeFileText(data.string(), &bytes));
  const std::u16string name = u"config.vol.bgm=";
  const std::string name_bytes(reinterpret_cast<const char*>(name.data()), name.size() * 2);
  const std::size_t at = bytes.find(name_bytes);
  ASSERT_NE(at, std::string::npos) << "the save is not UTF-16";
  bytes[at + 22] = '\0';  // the 'b' of bgm
  ASSERT_TRUE(WriteWholeFile(data.string(), bytes));
  ASSERT_EQ(SectionLines(data).count("[GameConfig]config.vol.bgm=10"), 0u);

  const float next = TitleThemePeak(game, "next");
  EXPECT_NEAR(next / full, 1.0f, 0.03f) << "first " << full << ", next " << next;
  EXPECT_EQ(SectionLines(data).count("[GameConfig]config.vol.bgm=10"), 1u);
  SetProgramFolderForTests(game.string());
  torvex_tools::settings::SettingsModel model;
  model.LoadAll();
  SetProgramFolderForTests("");
  SetSaveRedirect(false, "");
  torvex_tools::settings::page_testing::DisplayPagesApp();
  const torvex_tools::settings::page_testing::ShownPage sound(245, &model);
  EXPECT_TRUE(sound.page->Control(2441)->isEnabled());
}

// The game folder as an author lays it out here: the program `Kelvane`
// beside the game and the tool's own files in `Kelvane.d` (the folder
// cannot take the program's name): its texts give the window's caption, and
// its author file lists the 2D game's actions, so in the 2D preview the 2D
// controls page is there. Real keys and a click open that page, and its
// description is copied from the box a click gives the focus.
TEST(KelvaneOnTheSample, ReadsItsTextsAndAuthorFileFromTheFolderBesideItsProgram) {
  if (std::getenv("DISPLAY") == nullptr || !e2e::OnPath("xdotool")) GTEST_SKIP() << "no X server or xdotool";
  const fs::path game = FreshSample("kelvane_files");
  fs::copy_file(KELVANE_PROGRAM, game / "Kelvane");
  fs::create_directories(game / "Kelvane.d");
  ASSERT_TRUE(WriteWholeFile((game / "Kelvane.d/Kelvane_gui_u.txt").string(), "MainForm.caption=サンプルの設定\n"));
  ASSERT_TRUE(WriteWholeFile((game / "Kelvane.d/Config.txt").string(), "config.g2d.keyRows=jump;dash\n"));
  fs::create_directories(game / "GameData/.author");
  ASSERT_TRUE(WriteWholeFile((game / "GameData/.author/torvex_work.key").string(), std::string(32, 'k')));

  // The start of the 2D controls page's description.
  static constexpr const char* kGame2DPage = "2D のゲームのキーの設定の画面と同じ値です";
  std::string caption, description;
  ScriptedDriver driver({
      {"fold", 1,
       [&caption](const std::string& main, const std::string&, int, int) {
         Xdo({"getwindowname", main}, &caption);
         // Up to the first page of "ゲーム内の設定", the sixth category,
         // whose page then takes the focus.
         return FocusFirstCategory(main) && Keys(FoldDown(5));
       }},
      {"page", 1,
       [](const std::string& main, const std::string&, int, int) {
         // The category's third page, the 2D one, is the tree's ninth row
         // (14 pixels each, the first at 18).
         return Xdo({"mousemove", "--window", main, "100", std::to_string(18 + 14 * 8), "click", "1"}) == 0;
       }},
      {"copy", 1,
       [&description](const std::string& main, const std::string&, int width, int height) {
         // The description box fills the page's lower part (template
         // units 8,200 of the 360 x 308 page, to its bottom).
         const int tree = std::clamp(width * 120 / 460, 120, 260);
         const double sx = (width - tree - 28) / 540.0;
         const double sy = (height - 28 - 35) / 462.0;
         const int x = tree + 17 + static_cast<int>((12 + 150) * sx);
         const int y = 11 + static_cast<int>((300 + 60) * sy);
         if (Xdo({"mousemove", "--window", main, std::to_string(x), std::to_string(y), "click", "1"}) != 0 ||
             !Keys({"ctrl+a", "ctrl+c"})) {
           return false;
         }
         const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         while (std::chrono::steady_clock::now() < deadline &&
                !(e2e::ReadClipboardText(std::getenv("DISPLAY"), &description) &&
                  description.find(kGame2DPage) != std::string::npos)) {
           std::this_thread::sleep_for(std::chrono::milliseconds(50));
         }
         return true;
       }},
      {"close", 1, [](const std::string&, const std::string&, int, int) { return Keys({"Escape"}); }},
      {"leave", 2, [](const std::string&, const std::string&, int, int) { return Keys({"shift+Tab", "Return"}); }},
  });
  e2e::ProgramRun tool = ToolRun(game, [&driver](pid_t pid) { driver.Poll(pid); });
  tool.extra_env.push_back("TORVEX_G2D_PREVIEW=1");
  ASSERT_EQ(e2e::RunProgram(tool), 0) << e2e::TailOf(tool.output, 2000);
  EXPECT_EQ(driver.log(), (std::vector<std::string>{"fold", "page", "copy", "close", "leave"}));
  EXPECT_EQ(caption, "サンプルの設定\n");
  EXPECT_NE(description.find(kGame2DPage), std::string::npos) << description;
}

}  // namespace
}  // namespace torvex
