// The sample game played by the real torvex program with real input only: a
// private X server (Xvfb, its display chosen with -displayfd), the xcb
// platform, and every click, wheel turn and key press sent through the X
// server by xdotool (XTEST), so the events reach the program the way a
// player's do. Played once without a window manager and once under openbox.
// The program plays a steps file as usual, but hands each input step to this
// test over a pipe; the test waits for the window to be mapped and focused,
// then carries each request out and answers it. Checkpoints are compared
// strictly with golden images of these runs (tests/data/e2e/x11-NAME.png),
// and the window and every captured frame must be the design size exactly
// (no bars).
//
// The keyboard-only path is one more row of kPlays; a new player's play
// with clicks alone, not one key, reaches both endings on its own. The
// mouse path ends with the title's 終了: its question window is found by
// its title and answered No (the game goes on), then Yes (the program ends
// with exit code 0).
// After each play the game is started once more and its gallery opened with
// a real click (tests/data/e2e/sample_gallery_steps.txt): the event picture
// the story unlocked is listed. Closing the window mid-transition, by
// openbox or as a window manager would without one, ends the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/x11_input_driver.h"
#include "e2e/x11_window_manager.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "runtime/input/test_steps.h"
#include "runtime/save/system/system_save.h"
#include "sign_manifest.h"
#include "updater/update_server_fixture.h"

extern char** environ;

namespace torvex {
namespace {

namespace fs = std::filesystem;
using e2e::OnPath;
using e2e::RunTool;
using e2e::Spawn;
using e2e::StoryLines;
using e2e::ReadScreenRect;
using e2e::ShownClientArea;
using e2e::Stop;
using e2e::WindowPicture;
using e2e::DisplayEnvironment;
using e2e::KeyName;
using e2e::MissingRealInputTool;
using e2e::RealInputRun;
using e2e::TapWhile;
using e2e::WindowManagerCaseName;
using e2e::XInputDriver;
using e2e::XServer;

// A fresh copy of the sample with the program beside it, under the work
// folder of this name.
fs::path PrepareGame(const std::string& name) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / name;
  fs::remove_all(work);
  fs::create_directories(work / "captures");
  e2e::CopySampleData(work / "game");
  e2e::PlaceProgram(work / "game");
  return work;
}

// The same run without the driver: the steps inject their input, into a
// window of the offscreen platform, which is in front from the start.
void UseSyntheticInput(e2e::ProgramRun* run) {
  run->extra_env.pop_back();  // the driver's descriptors
  run->extra_env.back() = "QT_QPA_PLATFORM=offscreen";
  run->fds.clear();
  run->poll = nullptr;
}

// The prepared game in `work` played with these steps on a fresh X server
// (under openbox when asked) with real input, with `extra_env` added to its
// environment: exit code 0 and every request carried out, else a test
// failure. The requests carried out go to `carried` when one is given; the
// program's arguments are `args` (as e2e::StartAt gives).
void PlayWithRealInput(const fs::path& work, const std::string& steps, bool window_manager, int seconds,
                       const std::vector<std::string>& extra_env = {},
                       const std::function<void(const XServer& x, XInputDriver& driver)>& prepare = nullptr,
                       std::vector<std::string>* carried = nullptr, const std::vector<std::string>& args = {}) {
  XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", window_manager, &why)) << why;
  XInputDriver driver(x, window_manager);
  if (prepare) prepare(x, driver);
  e2e::ProgramRun run = RealInputRun(work, steps, x, driver, seconds);
  run.extra_env.insert(run.extra_env.end(), extra_env.begin(), extra_env.end());
  run.args = args;
  const int code = e2e::RunPlay(work, run);
  if (carried != nullptr) *carried = driver.requests();
  ASSERT_EQ(code, 0) << e2e::TailOf((work / "game" / "torvex_diag.log").string(), 4000);
  EXPECT_TRUE(driver.failures().empty());
}

// The sample prepared under the work folder `name` (*work) with the test
// scenario of the overlay folder `data` and the system scripts it calls,
// played from its start with that folder's steps by PlayWithRealInput.
// Tables of the folder (cut ones, as a damaged data file) take the place of
// the sample's in a damaged copy (e2e::DamageSampleGame).
void PlayOverlayWithRealInput(const std::string& name, const fs::path& data, bool window_manager, int seconds,
                              fs::path* work_out,
                              const std::function<void(const XServer& x, XInputDriver& driver)>& prepare = nullptr) {
  const fs::path work = *work_out = PrepareGame(name);
  if (fs::is_directory(data / "table")) {
    e2e::DamageSampleGame(work, [&data](const fs::path& game) {
      for (const fs::directory_entry& entry : fs::directory_iterator(data / "table")) {
        fs::copy_file(entry.path(), game / "script/table" / entry.path().filename(), fs::copy_options::overwrite_existing);
      }
    });
  }
  PlayWithRealInput(work, (data / "steps.txt").string(), window_manager, seconds, {}, prepare, nullptr,
                    e2e::StartAtTestOpening(work / "game", data));
}

// PlayOverlayWithRealInput of the overlay folder `overlay` of the test data
// (work folder `name`, with "Openbox" added under the window manager), then
// the run's terminal output; false after a failure.
bool PlayOverlayForLog(const std::string& name, const char* overlay, bool window_manager, int seconds,
                       std::string* log,
                       const std::function<void(const XServer& x, XInputDriver& driver)>& prepare = nullptr) {
  fs::path work;
  PlayOverlayWithRealInput(name + (window_manager ? "Openbox" : ""), fs::path(TORVEX_E2E_DATA_DIR) / overlay,
                           window_manager, seconds, &work, prepare);
  if (::testing::Test::HasFatalFailure()) return false;
  return ReadWholeFileText((work / "output.txt").string(), log);
}

// Mean brightness ((r + g + b) / 3) and mean colourfulness (largest minus
// smallest channel) of a rectangle of a 1280x720 capture.
struct AreaTone {
  double light = 0, colour = 0;
};
AreaTone ToneOf(const ImageBgra& frame, int x, int y, int w, int h) {
  AreaTone tone;
  int count = 0;
  for (int py = y; py < y + h && py < frame.height; ++py) {
    for (int px = x; px < x + w && px < frame.width; ++px) {
      const std::uint8_t* p = frame.pixels.data() + static_cast<std::size_t>(py) * frame.stride + px * 4;
      tone.light += (p[0] + p[1] + p[2]) / 3.0;
      tone.colour += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
      ++count;
    }
  }
  if (count > 0) tone.light /= count, tone.colour /= count;
  return tone;
}

// The old-photograph filter (checkpoint filter-old) against the same room
// unfiltered a line earlier (chapter1): darker corners, a greyer guide. The
// guide's face cut-in (box 880..1120 x 110..350, a 4-pixel white frame)
// caught mid-slide stands left of its place and at rest on it: its top
// frame bar crosses x = 1100 at rest only and x = 850 while sliding only.
void ExpectFilterAndCutinFrames(const fs::path& captures) {
  ImageBgra plain, old, sliding, rest;
  for (auto [name, frame] : {std::pair{"chapter1", &plain}, std::pair{"filter-old", &old},
                             std::pair{"cutin-slide", &sliding}, std::pair{"cutin", &rest}}) {
    ASSERT_EQ(DecodeImageFile((captures / (std::string(name) + ".png")).string(), frame), ImageCodecStatus::kOk)
        << name;
  }
  for (const int corner_x : {0, 1200}) {
    EXPECT_LT(ToneOf(old, corner_x, 0, 80, 80).light, 0.7 * ToneOf(plain, corner_x, 0, 80, 80).light) << corner_x;
  }
  EXPECT_LT(ToneOf(old, 360, 360, 120, 100).colour, 0.5 * ToneOf(plain, 360, 360, 120, 100).colour);
  const AreaTone wall = ToneOf(rest, 1140, 100, 40, 16);
  EXPECT_GT(ToneOf(rest, 1090, 107, 20, 2).light, 250.0);
  EXPECT_NEAR(ToneOf(sliding, 1090, 107, 20, 2).light, wall.light, 4.0);
  EXPECT_NEAR(ToneOf(rest, 840, 107, 20, 2).light, wall.light, 4.0);
  EXPECT_GT(ToneOf(sliding, 840, 107, 20, 2).light, wall.light + 15.0);
}

struct Play {
  const char* name;
  const char* steps;
  bool window_manager;
  const char* title_checkpoint;  ///< the capture of the title, checked for bars
  bool ends_by_exit_question;    ///< the title's 終了 is answered No, then Yes
};

const Play kPlays[] = {
    {"MouseNoWindowManager", "sample_x11_steps.txt", false, "title", true},
    {"MouseOpenbox", "sample_x11_steps.txt", true, "title", true},
    {"KeysNoWindowManager", "sample_keys_steps.txt", false, "keys-title", false},
};

class SampleRealInputTest : public ::testing::TestWithParam<Play> {};

TEST_P(SampleRealInputTest, PlaysFromTitleToEndWithXInputOnly) {
  const Play& play = GetParam();
  for (const char* tool : {"Xvfb", "xdotool", "xprop", play.window_manager ? "openbox" : "xdotool"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const fs::path work = PrepareGame(play.name);
  const fs::path game = work / "game", captures = work / "captures";
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/" + play.steps;

  XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", play.window_manager, &why)) << why;
  XInputDriver driver(x, play.window_manager);
  // Every frame goes through the X server: slow on a busy machine.
  e2e::ProgramRun run = RealInputRun(work, steps, x, driver, 600);
  const auto start = std::chrono::steady_clock::now();
  const int code = e2e::RunPlay(work, run);
  std::printf("%s: %d requests, the slowest %d ms, %lld s in all\n", play.name, driver.carried(),
              driver.slowest_ms(),
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count()));
  ASSERT_EQ(code, 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  EXPECT_TRUE(driver.failures().empty()) << driver.failures().front();
  EXPECT_GT(driver.carried(), 40);
  if (std::string(play.steps) == "sample_x11_steps.txt") {
    // The walk on the hill was ended by the real Escape key.
    std::string walk_log;
    ASSERT_TRUE(ReadWholeFileText((game / "torvex_diag.log").string(), &walk_log));
    EXPECT_NE(walk_log.find("[3D action] 終了: cancel"), std::string::npos);
  }
  if (play.ends_by_exit_question) {
    // No left the game running (its title was captured after it); the
    // program ended with Yes, not with a quit step of its own.
    EXPECT_EQ(driver.answers(), (std::vector<std::string>{"終了確認 no", "終了確認 yes"}));
    std::string log;
    ASSERT_TRUE(ReadWholeFileText((game / "torvex_diag.log").string(), &log));
    EXPECT_EQ(log.find("[TestSteps] 終わりまで進みました"), std::string::npos);
  }

  // The window's client area is the design size, and so is every frame.
  EXPECT_NE(driver.geometry().find("Geometry: 1280x720"), std::string::npos) << driver.geometry();
  // Real input lands a frame or so later than synthetic input, so these
  // runs have golden images of their own (the same with or without a
  // window manager). The frame clock holds still while the driver works
  // and for one frame after its answer; an event later than that would
  // land a frame late. Before that frame was held too, the title's
  // drifting cloud then differed in 27 of 57600 pixels; the comparison
  // lets that much pass and no more: 0.1 % of the pixels more than 2 steps
  // off.
  const GoldenTolerance real_input{2, 0.001};
  EXPECT_GE(e2e::ExpectCheckpointsMatch(steps, captures, play.name, "x11-", real_input), 10);
  e2e::ExpectAlteredCopiesFail(steps, captures, work / "altered", "x11-", real_input);
  if (std::string(play.steps) == "sample_x11_steps.txt") ExpectFilterAndCutinFrames(captures);
  ImageBgra title;
  ASSERT_EQ(DecodeImageFile((captures / (std::string(play.title_checkpoint) + ".png")).string(), &title),
            ImageCodecStatus::kOk);
  EXPECT_EQ(title.width, 1280);
  EXPECT_EQ(title.height, 720);
  // No black band at the top or the bottom of the picture.
  for (int row : {0, title.height - 1}) {
    int dark = 0;
    for (int px = 0; px < title.width; ++px) {
      const std::uint8_t* p = title.pixels.data() + static_cast<std::size_t>(row) * title.stride + px * 4;
      if (p[0] < 8 && p[1] < 8 && p[2] < 8) ++dark;
    }
    EXPECT_LT(dark, title.width / 2) << "row " << row;
  }
  // Both endings were played: the story's unlocks are on disk, each notice
  // was shown once.
  std::string diag, terminal;
  ReadWholeFileText((game / "torvex_diag.log").string(), &diag);
  ReadWholeFileText((work / "output.txt").string(), &terminal);
  e2e::ExpectStoryUnlocksKept(game, diag + terminal);

  // Started again on the same X server, the gallery opened with a real click
  // lists the event picture and the night of the second ending; a real Down
  // lights the first tile, a real click on the night's tile replays it, and
  // one on its line brings the gallery back.
  const std::string gallery_steps = std::string(TORVEX_E2E_DATA_DIR) + "/sample_gallery_steps.txt";
  XInputDriver gallery_driver(x, play.window_manager);
  ASSERT_EQ(e2e::RunPlay(work, RealInputRun(work, gallery_steps, x, gallery_driver, 300)), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  EXPECT_TRUE(gallery_driver.failures().empty());
  EXPECT_EQ(gallery_driver.carried(), 5);
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(gallery_steps, captures, play.name, "x11-", real_input), 4);
  // A real Down lit the evening hill's tile: its gold rim.
  EXPECT_GT(e2e::CountUnlikePixelsIn(e2e::LoadCapture(captures, "gallery"), e2e::LoadCapture(captures, "gallery-lit"),
                                     {160, 200, 480, 380}, 8),
            5000);
  e2e::ExpectAlteredCopiesFail(gallery_steps, captures, work / "altered", "x11-", real_input);

  for (const fs::directory_entry& file : fs::directory_iterator(captures)) {
    ImageBgra frame;
    ASSERT_EQ(DecodeImageFile(file.path().string(), &frame), ImageCodecStatus::kOk);
    EXPECT_EQ(frame.width * 10000 + frame.height, 1280 * 10000 + 720) << file.path().filename();
  }
}

// ---- The window's size kept for the next start ----
// The window given another size at the title (xdotool windowsize, as a drag
// of its frame would), the game ended by the title's 終了: the next start
// reads that size from the system save and opens the window with it, shaped
// to the content aspect (16:9: the width kept, the height following it).
// Five starts in a row then each come up at the size the last one kept, as
// the window system reports it, and keep that size again; a window moved
// comes back where it was left unless that place is on no screen. Without a
// window manager and under openbox.
class SampleWindowSizeRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleWindowSizeRealInputTest, APlayersWindowSizeComesBackAtTheNextStart) {
  if (const char* tool = MissingRealInputTool(GetParam())) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("WindowSize") + (GetParam() ? "Openbox" : ""));
  const fs::path diag = work / "game" / "torvex_diag.log";
  PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/window_size_steps.txt", GetParam(), 300);
  if (HasFatalFailure()) return;
  std::string log;
  ASSERT_TRUE(ReadWholeFileText(diag.string(), &log));
  e2e::ExpectInOrder(log, {"[大きさ変化] 通知あり クライアント=1100x620", "[SystemSave] 窓の実寸を控える: 1100x620",
                           "[Shutdown] window state"});
  const auto kept_size = [&] {
    SystemSaveData system;
    if (!LoadSystemDataFile((work / "game" / "save" / "systemdata.dat").string(), &system)) return std::string();
    return std::to_string(system.ClientWidth) + "x" + std::to_string(system.ClientHeight);
  };
  EXPECT_EQ(kept_size(), "1100x620");

  // 1100 wide at 16:9 is 618 high (integer division).
  const std::string shaped = "1100x618";
  // In the first two starts the window is moved by the window system
  // (xdotool windowmove, as a drag of its title bar would) before the run
  // ends: to (200, 150), then off every screen. The second start
  // opens where the first left it, the third at the window system's own
  // place on the screen.
  const auto position_of = [](const std::string& geometry) {
    int px = 0, py = 0;
    const std::size_t at = geometry.find("Position: ");
    if (at == std::string::npos || std::sscanf(geometry.c_str() + at, "Position: %d,%d", &px, &py) != 2) {
      return std::pair<int, int>(-100000, -100000);
    }
    return std::pair<int, int>(px, py);
  };
  std::pair<int, int> moved_to, at_title;
  std::string last_place;
  for (int start = 1; start <= 5; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    const std::string saved = start == 1 ? "1100x620" : shaped;
    XServer x;
    std::string why;
    ASSERT_TRUE(x.Start(work / "home", GetParam(), &why)) << why;
    XInputDriver driver(x, GetParam());
    std::string id;
    driver.set_watch([&id](const std::string& found) { id = found; });  // finds the window, and its geometry
    driver.set_before_request([&](const std::string& request) {
      if (request.rfind("move ", 0) != 0 || start > 2) return;
      std::string geometry;
      RunTool({"xdotool", "getwindowgeometry", id}, x.env(), &geometry);
      at_title = position_of(geometry);
      EXPECT_EQ(RunTool({"xdotool", "windowmove", "--sync", id, start == 1 ? "200" : "5000", start == 1 ? "150" : "5000"},
                        x.env()),
                0);
      RunTool({"xdotool", "getwindowgeometry", id}, x.env(), &geometry);
      if (start == 1) moved_to = position_of(geometry);
    });
    const std::string steps =
        std::string(TORVEX_E2E_DATA_DIR) + (start <= 2 ? "/window_move_steps.txt" : "/window_size_again_steps.txt");
    ASSERT_EQ(e2e::RunPlay(work, RealInputRun(work, steps, x, driver, 300)), 0) << e2e::TailOf(diag.string(), 4000);
    EXPECT_TRUE(driver.failures().empty());
    // The window as the X server has it once it was mapped.
    EXPECT_NE(driver.geometry().find("Geometry: " + shaped), std::string::npos) << driver.geometry();
    const std::pair<int, int> opened_at = position_of(driver.geometry());
    if (start == 2) {
      EXPECT_EQ(at_title, moved_to);
    } else if (start == 3) {
      EXPECT_TRUE(opened_at.first >= 0 && opened_at.first < 1280 - 120 && opened_at.second >= 0 &&
                  opened_at.second < 1024 - 100)
          << driver.geometry();
    }
    std::string both;
    ASSERT_TRUE(ReadWholeFileText(diag.string(), &both));
    ASSERT_GT(both.size(), log.size());
    const std::string run = both.substr(log.size());
    log = both;
    if (start == 2) EXPECT_NE(run.find("[窓の位置] 前回の位置 ("), std::string::npos);
    // Left alone, the window keeps its place from start to start (no drift
    // by its frame's border).
    const std::size_t placed = run.find("[窓の位置] 前回の位置 (");
    const std::string place = placed == std::string::npos ? "" : run.substr(placed, run.find(')', placed) - placed);
    if (start == 5) EXPECT_EQ(place, last_place);
    last_place = place;
    if (start == 3) EXPECT_NE(run.find("はどの画面にも掛からないので、既定の位置に出します"), std::string::npos);
    e2e::ExpectInOrder(run, {"窓の実寸を読む: 成功 " + saved, "[4:3] 窓の大きさの出どころ: 保存値=保存値 " + saved + " -> 採用 " + saved,
                             "[4:3] 描画 1 回目: バックバッファ=" + shaped, "[Shutdown] window state"});
    // No other size was kept on the way.
    for (std::size_t at = run.find("窓の実寸を控える: "); at != std::string::npos;
         at = run.find("窓の実寸を控える: ", at + 1)) {
      const std::string kept = run.substr(at, run.find('\n', at) - at);
      EXPECT_TRUE(kept == "窓の実寸を控える: " + shaped || kept == "窓の実寸を控える: 同じなので書かない") << kept;
    }
    EXPECT_EQ(kept_size(), shaped);
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleWindowSizeRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// A top-down 32-bit BMP dialog snapshot as a picture, its premultiplied
// colours as they show over black.
ImageBgra SnapshotImage(const std::vector<std::uint8_t>& bmp, int width, int height) {
  ImageBgra image;
  image.width = width;
  image.height = height;
  image.stride = width * 4;
  image.pixels.assign(bmp.begin() + 54, bmp.begin() + 54 + static_cast<std::ptrdiff_t>(image.stride) * height);
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  return image;
}

// ---- A resize while the game waits for the player ----
// Each play of tests/data/e2e/resize/ reaches a wait (the title, the
// settings screen, the opening movie, a story line, a choice, the stars
// game's もう一度/やめる window, the RPG battle's commands, the tactics
// battle menu, the platform stage's pause screen, the save menu's slot
// question, the 3D walk before its first click) and resizes the window there, by xdotool and under openbox also
// by a drag of the frame's corner. The frame after each resize is captured:
// it is the window's new size, and the whole picture, letterboxed, matches
// its golden (resize/NAME.png, the capture at half size); the click after
// it lands on an entry where that frame shows it, and the step after waits
// for that entry's line.
struct ResizePlay {
  const char* name;
  const char* steps;  ///< in tests/data/e2e/resize/
  const char* scenario;  ///< the play starts at this scenario's label; null: at the title
  const char* label;     ///< with an empty scenario: the test scenario of that name
  /// The slot question is a window of its own over the game's: its first
  /// snapshot at the size of the last resize is compared with this golden.
  const char* dialog = nullptr;
  /// A box of the halved frames left out of the comparison (filled black):
  /// the RPG status panel's cursor pulses with the 2D clock, which the
  /// window manager's frames before the battle move on.
  int maskX = 0, maskY = 0, maskW = 0, maskH = 0;
};

// The frame at half size with the play's box filled black.
ImageBgra HalvedAndMasked(const ImageBgra& frame, const ResizePlay& play) {
  ImageBgra out = e2e::HalveFrame(frame);
  for (int y = play.maskY; y < std::min(out.height, play.maskY + play.maskH); ++y) {
    for (int x = play.maskX; x < std::min(out.width, play.maskX + play.maskW); ++x) {
      std::uint8_t* p = out.pixels.data() + static_cast<std::size_t>(y) * out.stride + static_cast<std::size_t>(x) * 4;
      p[0] = p[1] = p[2] = 0;
    }
  }
  return out;
}

const ResizePlay kResizePlays[] = {
    {"Title", "title_steps.txt", nullptr, nullptr},
    {"Stars", "stars_steps.txt", "scenario/pages.txt", "begin"},
    {"Pause", "pause_steps.txt", "scenario/pages.txt", "begin"},
    {"SlotQuestion", "slot_steps.txt", nullptr, nullptr, "slot-question"},
    {"RpgBattle", "rpg_steps.txt", "", "rpg_battle.txt", nullptr, 10, 214, 118, 46},
    {"Tactics", "tactics_steps.txt", "scenario/tactics.txt", "start"},
    {"Walk3D", "walk3d_steps.txt", "scenario/chapter3.txt", "begin"},
};

class SampleResizeRealInputTest : public ::testing::TestWithParam<std::tuple<ResizePlay, bool>> {};

// The steps' checkpoints with the client size each was taken at (that of
// the resize before it), and the size of the last resize.
struct ResizeSteps {
  std::vector<std::pair<std::string, std::pair<int, int>>> checkpoints;
  std::pair<int, int> last{1280, 720};
};
ResizeSteps ReadResizeSteps(const std::string& steps_file) {
  std::string text;
  EXPECT_TRUE(ReadWholeFileText(steps_file, &text)) << steps_file;
  std::vector<TestStep> steps;
  std::string error;
  EXPECT_TRUE(ParseTestSteps(text, &steps, &error)) << error;
  ResizeSteps out;
  for (const TestStep& step : steps) {
    if (step.kind == TestStepKind::kResize) out.last = {step.x, step.y};
    if (step.kind == TestStepKind::kCheckpoint) out.checkpoints.emplace_back(step.name, out.last);
  }
  return out;
}

TEST_P(SampleResizeRealInputTest, TheFrameAfterAResizeShowsTheWholePictureAndClicksLandOnIt) {
  const auto& [play, window_manager] = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const std::string name = std::string("Resize") + play.name + (window_manager ? "Openbox" : "");
  const fs::path work = PrepareGame(name);
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/resize/" + play.steps;
  std::vector<std::string> args;
  if (play.scenario != nullptr) {
    args = play.scenario[0] != '\0' ? e2e::StartAt(play.scenario, play.label)
                                     : e2e::StartAtTestScenario(work / "game", play.label);
  }
  const fs::path snaps = work / "snaps";
  fs::create_directories(snaps);
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, steps, window_manager, 300,
                                            {"TORVEX_G2D_TEST_INPUT=1", "TORVEX_TEST_DIALOG_SNAP=" + snaps.string()},
                                            nullptr, nullptr, args));
  const GoldenTolerance real_input{2, 0.001};
  const std::string goldens = std::string(TORVEX_E2E_DATA_DIR) + "/resize";
  const std::string diffs = std::string(TORVEX_E2E_WORK_DIR) + "/diff_" + name;
  const ResizeSteps resize = ReadResizeSteps(steps);
  for (const auto& [checkpoint, size] : resize.checkpoints) {
    SCOPED_TRACE(checkpoint);
    const ImageBgra frame = e2e::LoadCapture(work / "captures", checkpoint);
    ASSERT_EQ(std::make_pair(frame.width, frame.height), size);
    EXPECT_TRUE(MatchesGoldenIn(HalvedAndMasked(frame, play), goldens, diffs, checkpoint, real_input));
  }
  if (play.dialog == nullptr) {
    EXPECT_FALSE(resize.checkpoints.empty());
    return;
  }
  // The question's first picture laid out for the window's new size.
  const auto [width, height] = resize.last;
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(snaps)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  const std::size_t bytes = 54 + static_cast<std::size_t>(width) * height * 4;
  const auto resized = std::find_if(files.begin(), files.end(), [&](const fs::path& f) { return fs::file_size(f) == bytes; });
  ASSERT_NE(resized, files.end()) << "no snapshot of the question at " << width << "x" << height;
  std::vector<std::uint8_t> bmp;
  ASSERT_TRUE(ReadWholeFile(resized->string(), &bmp));
  EXPECT_TRUE(MatchesGoldenIn(e2e::HalveFrame(SnapshotImage(bmp, width, height)), goldens, diffs, play.dialog,
                              GoldenTolerance{8, 0.002}));
}

INSTANTIATE_TEST_SUITE_P(Plays, SampleResizeRealInputTest, ::testing::Combine(::testing::ValuesIn(kResizePlays), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<ResizePlay, bool>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Openbox" : "NoWindowManager");
                         });

// ---- Alt+Enter, the settings screen's mark, the movie and logo waits ----
// Alt+Enter with real keys on the title, in the settings screen, on a story
// line (window_keys/alt_enter_steps.txt) and at the stars game's window
// (alt_enter_2d_steps.txt): each press switches the window, as the X server
// has it, to the whole screen and the next one back, and no Return reaches
// the game (the screen ends only by Escape, the story goes on by one line
// for the one click, and the 2D window's lit entry is not taken).
class SampleAltEnterRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleAltEnterRealInputTest, AltEnterSwitchesTheWindowEverywhereAndIsNoReturn) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const struct {
    const char* steps;
    const char* scenario;
    const char* label;
    int switches;  ///< to full screen and back
  } plays[] = {{"alt_enter_steps.txt", nullptr, nullptr, 3}, {"alt_enter_2d_steps.txt", "scenario/pages.txt", "begin", 1}};
  for (const auto& play : plays) {
    SCOPED_TRACE(play.steps);
    const fs::path work = PrepareGame(std::string("AltEnter") + (play.scenario ? "2D" : "") + (window_manager ? "Openbox" : ""));
    std::vector<std::pair<int, int>> sizes;  // the window's size at each change
    const auto watch_sizes = [&sizes](const XServer& x, XInputDriver& driver) {
      driver.set_watch([&sizes, display = x.display()](const std::string& window) {
        int width = 0, height = 0;
        if (e2e::ReadWindowSize(display, window, &width, &height) && (sizes.empty() || sizes.back() != std::pair{width, height})) {
          sizes.emplace_back(width, height);
        }
      });
    };
    ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/window_keys/" + play.steps,
                                              window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}, watch_sizes, nullptr,
                                              play.scenario ? e2e::StartAt(play.scenario, play.label)
                                                            : std::vector<std::string>{}));
    std::string seen;
    for (const auto& [width, height] : sizes) seen += " " + std::to_string(width) + "x" + std::to_string(height);
    // The X server shows each switch; a window manager may pass through a
    // size twice on its way, so the count of switches is the program's own.
    EXPECT_GE(std::count(sizes.begin(), sizes.end(), std::pair{1280, 1024}), play.switches) << seen;
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), std::make_pair(1280, 720)) << seen;
    std::string log;
    ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
    EXPECT_EQ(e2e::CountOf(log, "[画面] 表示の仕方=1"), static_cast<std::size_t>(play.switches)) << seen;
    EXPECT_EQ(e2e::CountOf(log, "[画面] 表示の仕方=0"), static_cast<std::size_t>(play.switches)) << seen;
    if (play.scenario == nullptr) {
      EXPECT_EQ(log.find("[Screen] Show 終了: settings -> \"pick:window\""), std::string::npos);
      e2e::ExpectInOrder(log, {"[Screen] Show 終了: settings -> \"pick:close\"", "表示: \"ようこそ、Torvex のサンプルへ。\"",
                               "[TestSteps] 終わりまで進みました"});
      // The one click shows the second line, no third.
      std::size_t lines = 0;
      for (std::size_t at = log.find("[メッセージ] 表示: "); at != std::string::npos; at = log.find("[メッセージ] 表示: ", at + 1)) {
        ++lines;
      }
      EXPECT_EQ(lines, 2u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleAltEnterRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// 全画面 chosen in the settings screen with keys, F11 back to the window,
// Alt+Enter to full screen and back, and the game ended: while the screen is
// shown its screen row follows each switch (x11-settings-mark-f11.png marks
// ウィンドウ, x11-settings-mark-alt-enter.png 全画面), and the next start
// opens the window, whose settings screen marks ウィンドウ, the window's real
// state (x11-settings-mark.png).
class SampleSettingsMarkRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleSettingsMarkRealInputTest, TheScreenRowMarksWhatTheWindowIs) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("SettingsMark") + (window_manager ? "Openbox" : ""));
  const std::string data = std::string(TORVEX_E2E_DATA_DIR) + "/window_keys/";
  const GoldenTolerance real_input{2, 0.001};
  // The screen row follows F11 and Alt+Enter while the screen is shown.
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, data + "settings_mark_steps.txt", window_manager, 300));
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(data + "settings_mark_steps.txt", work / "captures",
                                        std::string("SettingsMarkKeys") + (window_manager ? "Openbox" : ""), "x11-",
                                        real_input),
            2);
  std::pair<int, int> size;
  const auto watch_size = [&size](const XServer& x, XInputDriver& driver) {
    driver.set_watch([&size, display = x.display()](const std::string& window) {
      e2e::ReadWindowSize(display, window, &size.first, &size.second);
    });
  };
  const std::string again = data + "settings_mark_again_steps.txt";
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, again, window_manager, 300, {}, watch_size));
  EXPECT_EQ(size, std::make_pair(1280, 720)) << "the game opens in its window";
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(again, work / "captures", std::string("SettingsMark") + (window_manager ? "Openbox" : ""),
                                        "x11-", real_input),
            1);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleSettingsMarkRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The movie and logo waits of a system script (movie_waits/): a real click
// in the window ends WaitMovieEnd's mode 1, a real Escape its mode 3, and
// both buttons held over the window WaitLogoSkip's mode 2, each long before
// the movie (6 s) or the wait (8 s) would end.
class SampleMovieWaitsRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleMovieWaitsRealInputTest, ClicksEscapeAndBothButtonsEndTheWaits) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  bool held = false;
  const fs::path output =
      fs::path(TORVEX_E2E_WORK_DIR) / (std::string("MovieWaits") + (window_manager ? "Openbox" : "")) / "output.txt";
  std::string log;
  ASSERT_TRUE(PlayOverlayForLog("MovieWaits", "movie_waits", window_manager, 300, &log,
                                [&held, output](const XServer& x, XInputDriver& driver) {
                                  driver.set_watch([&held, output, env = x.env()](const std::string& window) {
                                    std::string so_far;
                                    if (held || !ReadWholeFileText(output.string(), &so_far) ||
                                        so_far.find("[Script] logo wait") == std::string::npos) {
                                      return;
                                    }
                                    held = true;
                                    RunTool({"xdotool", "mousemove", "--window", window, "640", "360", "mousedown", "1",
                                             "mousedown", "3", "sleep", "0.5", "mouseup", "3", "mouseup", "1"},
                                            env);
                                  });
                                }));
  EXPECT_TRUE(held);
  e2e::ExpectInOrder(log, {"[Script] movie wait 1", "(finished=false, cancelled=true) mode=1", "[Script] movie wait 2",
                           "(finished=false, cancelled=true) mode=3", "[Script] logo wait",
                           "[ロゴ待ち] WaitLogoSkip 8000ms (skipped=true) mode=2", "表示: \"待つのはおしまいです。\""});
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleMovieWaitsRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// ---- A key for the 2D game's "confirm", chosen by a press ----
// The sample's G2DTest waits for one key (Game2D.captureKey 5000) while the
// test taps F through the X server until the script reports what came: 70,
// which it binds to "confirm" and saves; a wait of 100 ms after it, with no
// key, answers -2. The system save then holds "config.g2d.key.confirm" with
// that key and bit 24, and the next start names it "F" (its own capture
// times out untouched). Each start also adds 1 to the persistent variable
// "clears": 1 in the first run, 2 in the next, as the system save keeps it.
// Without a window manager and under openbox.
class SampleGame2DKeyRealInputTest : public ::testing::TestWithParam<bool> {};

// The integer configuration variable of the game's system save; none when absent.
std::optional<std::int32_t> SavedGameConfigVar(const fs::path& game, const std::string& name) {
  SystemSaveData system;
  if (!LoadSystemDataFile((game / "save" / "systemdata.dat").string(), &system)) return std::nullopt;
  for (const SavedVar& var : system.GameConfigVars) {
    if (var.name == name) return var.value;
  }
  return std::nullopt;
}

TEST_P(SampleGame2DKeyRealInputTest, ACapturedKeyAndAPersistentCountAreKeptForTheNextStart) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("Game2DKey") + (window_manager ? "Openbox" : ""));
  const fs::path game = work / "game";
  const std::vector<std::string> start = e2e::StartAtTestScenario(game, "scripts_after_greeting.txt", "g2dtest");
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/g2d_key_steps.txt";
  // The script's lines reach the run's output.
  const fs::path debug_log = work / "output.txt";
  int taps = 0;
  const auto tap_until_captured =
      TapWhile(debug_log, [](const std::string& log) { return log.find("[Script] captureKey ") == std::string::npos; },
               {"xdotool", "key", "f"}, std::chrono::milliseconds(250), 60, &taps);
  // Test runs never put the window in front; the 2D input then counts the
  // window's own key events.
  const std::vector<std::string> g2d_input = {"TORVEX_G2D_TEST_INPUT=1"};
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, steps, window_manager, 300, g2d_input, tap_until_captured, nullptr, start));
  EXPECT_GT(taps, 0);
  std::string first;
  ASSERT_TRUE(ReadWholeFileText(debug_log.string(), &first));
  e2e::ExpectInOrder(first, {"[Script] clears 1\n", "[Script] captureKey 70\n", "[Script] confirm key F\n",
                             "[Script] short wait -2\n"});

  const std::optional<std::int32_t> stored = SavedGameConfigVar(game, "config.g2d.key.confirm");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(*stored & 0xFF, 70);
  EXPECT_NE(*stored & (1 << 24), 0);
  EXPECT_EQ(SavedGameConfigVar(game, "config.g2d.persist.clears"), 1);

  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, steps, window_manager, 300, g2d_input, nullptr, nullptr, start));
  std::string both;
  ASSERT_TRUE(ReadWholeFileText(debug_log.string(), &both));
  // The log goes on from the first run's or starts afresh.
  const std::string second = both.compare(0, first.size(), first) == 0 ? both.substr(first.size()) : both;
  e2e::ExpectInOrder(second, {"[Script] clears 2\n", "[Script] captureKey -2\n", "[Script] confirm key F\n"});
  EXPECT_EQ(SavedGameConfigVar(game, "config.g2d.persist.clears"), 2);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleGame2DKeyRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The sample's tactics episode put on auto-battle from its battle menu
// (tests/data/e2e/tactics_auto_steps.txt, as in the synthetic run) with its
// clicks and keys through the X server: the battle is won, the story's closing line says the turn of the
// battle's line, and the story goes on. Without a window manager and under
// openbox.
class SampleTacticsRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleTacticsRealInputTest, TheAutoBattleIsWonAndTheStoryGoesOn) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("Tactics") + (window_manager ? "Openbox" : ""));
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/tactics_auto_steps.txt",
                                            window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, nullptr, e2e::StartAt("scenario/tactics.txt", "start")));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  const std::string said = "[Game2D] 戦い b1: 勝ち（ターン ";
  const std::size_t at = log.find(said);
  ASSERT_NE(at, std::string::npos);
  const std::string turn = log.substr(at + said.size(), log.find("）", at) - at - said.size());
  e2e::ExpectInOrder(log, {"[Game2D] run の終わり: clear", "[Game2D] g2d_run system/Tactics → clear",
                           "表示: \"勝ちました！　" + turn + " ターン目に 決着です。\"", "表示: \"ここからは頁に綴ります。"});
}

// The episode played by the player to its end (tests/data/e2e/tactics_steps.txt)
// with its keys and its click on the hero's cell through the X server: the
// hero selected by the click, the first turn ended from the battle menu,
// the walks and the attack, and the run's "clear" back in the story.
TEST_P(SampleTacticsRealInputTest, ThePlayerSelectsWalksAndAttacksWithRealKeysToTheClear) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("TacticsKeys") + (window_manager ? "Openbox" : ""));
  // Started at the episode's label as the synthetic play is (its steps are these).
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/tactics_steps.txt",
                                            window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, nullptr,
                                            e2e::StartAt("scenario/tactics.txt", "start")));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectTheTacticsEpisodePlayed(log);
}

// The episode played through its menus (tests/data/e2e/tactics_menu_steps.txt)
// with real keys and clicks through the X server: the turn ended from the
// battle menu with the confirmation clicked, the slime struck through the
// skill pick window, the battle won in turn 5, ending on the same board as
// the synthetic play.
TEST_P(SampleTacticsRealInputTest, ThePlayerWinsThroughTheMenusWithRealKeysAndClicks) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("TacticsMenus") + (window_manager ? "Openbox" : ""));
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/tactics_menu_steps.txt",
                                            window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, nullptr, e2e::StartAt("scenario/tactics.txt", "start")));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectTheTacticsMenusPlayed(log);
  EXPECT_NE(e2e::TacticsEndOfBattle(log).find("[Script] tactics unit hero at "), std::string::npos);
}

// The hero's skill and item lists opened with real keys through the X
// server (tests/data/e2e/tactics_lists_steps.txt): the greyed skill and
// items with why they cannot be chosen and the first line of their help,
// against the synthetic run's goldens.
TEST_P(SampleTacticsRealInputTest, TheSkillAndItemListsSayWhyAndWhatWithRealKeys) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("TacticsLists") + (window_manager ? "Openbox" : ""));
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/tactics_lists_steps.txt",
                                            window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, nullptr,
                                            e2e::StartAt("scenario/tactics.txt", "start")));
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(std::string(TORVEX_E2E_DATA_DIR) + "/tactics_lists_steps.txt",
                                        work / "captures", "x11-tactics-lists"),
            2);
}

// The episode saved from the battle menu in turn 2 with real keys and the
// message window's quick save clicked for real, the program quit, and the
// save loaded from the title's ロード at the next start: the battle is built
// again on turn 2 with the spawned soldier and the cursor where they were
// (against the synthetic run's golden), and オート chosen from the battle
// menu with real keys plays it to "clear".
TEST_P(SampleTacticsRealInputTest, SavedFromTheBattleMenuAndLoadedFromTheTitleWithRealKeys) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("TacticsSave") + (window_manager ? "Openbox" : ""));
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/tactics_save_steps.txt",
                                            window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, nullptr, e2e::StartAt("scenario/tactics.txt", "start")));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  // The menu's two Downs leave the board cursor on the hero's cell.
  e2e::ExpectInOrder(log, {"[Script] tactics reinforcement 1 units 3", "[Game2D] run の終わり: menu:save",
                           "[Script] tactics menu:save turn 2 units 3 cursor 1,6", "[QuickSave] SaveState"});
  const ImageBgra line = e2e::LoadCapture(work / "captures", "tactics-save-line");
  EXPECT_TRUE(e2e::MatchesGoldenWithTacticsCursor(e2e::ScaleDesignArea(line), TORVEX_E2E_DATA_DIR,
                                                  (work / "diff").string(), "tactics-save-line"));
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/tactics_load_steps.txt",
                                            window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}));
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Game2D] 戦略の戦いの様子を読みました（戦い b1・ターン 2・ユニット 3）",
                           "[Game2D] 会話の間のセーブから再構築しました（戦略・戦い b1・ターン 2・陣営 0）",
                           "[Script] tactics restored turn 2 units 3 cursor 1,6", "[Game2D] run の終わり: clear",
                           "表示: \"勝ちました！"});
  const ImageBgra resumed = e2e::LoadCapture(work / "captures", "tactics-resumed");
  EXPECT_TRUE(e2e::MatchesGoldenWithTacticsCursor(e2e::ScaleDesignArea(resumed), TORVEX_E2E_DATA_DIR,
                                                  (work / "diff").string(), "tactics-resumed"));
}

// The episode quick-saved at the save line of turn 2 and quick-loaded by
// Alt+G, R with the hero's command window open (tests/data/e2e/tactics_qload_steps.txt),
// with real keys and clicks through the X server: the battle is built again
// with no window left over it, and Down moves the board cursor from the
// saved cell, against the synthetic run's goldens.
TEST_P(SampleTacticsRealInputTest, AQuickLoadWithTheCommandWindowOpenLeavesABoardReadyForRealKeys) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("TacticsQload") + (window_manager ? "Openbox" : ""));
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/tactics_qload_steps.txt",
                                            window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, nullptr,
                                            e2e::StartAt("scenario/tactics.txt", "start")));
  e2e::ExpectTheTacticsQuickLoadPlayed(work);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleTacticsRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The sample's 2D test called after a first line of a test scenario, as
// in the synthetic run (tests/data/e2e/sample_g2d_steps.txt), with the
// clicks and keys through the X server: the frame of the running game
// shows its ship, compared with the synthetic run's golden (the moved copy
// fails it). Without a window manager and under openbox.
class SampleGame2DSpriteRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleGame2DSpriteRealInputTest, TheRunningGameShowsItsShip) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("Game2DSprite") + (window_manager ? "Openbox" : ""));
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/sample_g2d_steps.txt",
                                            window_manager, 300, {}, nullptr, nullptr,
                                            e2e::StartAtGame2DTests(work / "game")));
  const ImageBgra ship = e2e::LoadCapture(work / "captures", "g2d-sprite");
  EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(ship), TORVEX_E2E_DATA_DIR, (work / "diff").string(), "g2d-sprite"));
  EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(MovedRightByOnePixel(ship)), TORVEX_E2E_DATA_DIR,
                               (work / "altered").string(), "g2d-sprite"));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleGame2DSpriteRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// A circle mask bound to the background (the scenario of
// tests/data/e2e/mask played from its start), kept by a quick save, taken
// away by the scenario and brought back by the quick load, all with real X
// input: outside the circle the room is hidden, inside it shows, and the
// scene after the load is the one before the save. Played without a window
// manager and under openbox, against the same golden image.
class SampleMaskRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleMaskRealInputTest, QuickLoadBringsTheCircleMaskBack) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / "mask";
  fs::path work;
  ASSERT_NO_FATAL_FAILURE(
      PlayOverlayWithRealInput(window_manager ? "MaskOpenbox" : "Mask", data, window_manager, 300, &work));

  const fs::path captures = work / "captures";
  const ImageBgra saved = e2e::LoadCapture(captures, "mask-saved");
  const ImageBgra gone = e2e::LoadCapture(captures, "mask-gone");
  const ImageBgra loaded = e2e::LoadCapture(captures, "mask-after-load");
  ASSERT_EQ(saved.width * 10000 + saved.height, 1280 * 10000 + 720);
  // Inside the circle (centre 640, 240) the room shows as without the mask;
  // outside it (the top-left corner) the masked room is gone.
  EXPECT_NEAR(ToneOf(saved, 600, 200, 80, 80).light, ToneOf(gone, 600, 200, 80, 80).light, 2.0);
  EXPECT_GT(std::abs(ToneOf(saved, 20, 20, 200, 150).light - ToneOf(gone, 20, 20, 200, 150).light), 20.0);
  // The scene above the message window (its text turns to the read colour
  // after the load) is the one before the save.
  const int far = e2e::CountUnlikePixels(saved, loaded, 500, 2);
  EXPECT_GE(far, 0);
  EXPECT_LE(far, 1280 * 500 / 1000) << "the scene after the load differs from the one before the save";
  const GoldenTolerance real_input{2, 0.001};
  EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(loaded), data.string(), (work / "diff").string(),
                              "x11-mask-after-load", real_input));
  if (std::getenv("TORVEX_UPDATE_GOLDEN") != nullptr) return;
  EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(MovedRightByOnePixel(loaded)), data.string(),
                               (work / "altered").string(), "x11-mask-after-load", real_input));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleMaskRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The traveller's endless note of the sample's opening, kept by a quick
// save, cleared by the scenario's next line and brought back by the quick
// load (the steps of tests/data/e2e/emote), all with real X input: the
// note's corner of the head is coloured before the save and after the load,
// bare in between. Played without a window manager and under openbox.
class SampleEmoteRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleEmoteRealInputTest, QuickLoadBringsTheEndlessNoteBack) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / "emote";
  const fs::path work = PrepareGame(window_manager ? "EmoteOpenbox" : "Emote");
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, (data / "steps.txt").string(), window_manager, 300));

  const fs::path captures = work / "captures";
  const ImageBgra saved = e2e::LoadCapture(captures, "emote-saved");
  const ImageBgra gone = e2e::LoadCapture(captures, "emote-gone");
  const ImageBgra loaded = e2e::LoadCapture(captures, "emote-after-load");
  ASSERT_EQ(saved.width * 10000 + saved.height, 1280 * 10000 + 720);
  const double bare = ToneOf(gone, 770, 100, 70, 85).colour;
  EXPECT_GT(ToneOf(saved, 770, 100, 70, 85).colour, bare + 10.0);
  EXPECT_GT(ToneOf(loaded, 770, 100, 70, 85).colour, bare + 10.0);
  const GoldenTolerance real_input{2, 0.001};
  EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(loaded), data.string(), (work / "diff").string(),
                              "x11-emote-after-load", real_input));
  if (std::getenv("TORVEX_UPDATE_GOLDEN") != nullptr) return;
  EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(MovedRightByOnePixel(loaded)), data.string(),
                               (work / "altered").string(), "x11-emote-after-load", real_input));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleEmoteRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The sample's spark played as an FX movie over the room (the scenario of
// tests/data/e2e/fxmovie played from its start), kept by a quick save,
// stopped by the scenario and brought back by the quick load, all with real
// X input; without a window manager and under openbox.
class SampleFxMovieRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleFxMovieRealInputTest, QuickLoadBringsTheSparkBack) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / "fxmovie";
  fs::path work;
  ASSERT_NO_FATAL_FAILURE(
      PlayOverlayWithRealInput(window_manager ? "FxMovieOpenbox" : "FxMovie", data, window_manager, 300, &work));

  const fs::path captures = work / "captures";
  const ImageBgra saved = e2e::LoadCapture(captures, "fxmovie-saved");
  const ImageBgra gone = e2e::LoadCapture(captures, "fxmovie-gone");
  const ImageBgra loaded = e2e::LoadCapture(captures, "fxmovie-after-load");
  ASSERT_EQ(saved.width * 10000 + saved.height, 1280 * 10000 + 720);
  // The spark's centre (640, 268) is lighter than the room only while it plays.
  EXPECT_GT(ToneOf(saved, 630, 258, 20, 20).light - ToneOf(gone, 630, 258, 20, 20).light, 10.0);
  const int far = e2e::CountUnlikePixels(saved, loaded, 500, 2);
  EXPECT_GE(far, 0);
  EXPECT_LE(far, 1280 * 500 / 1000) << "the scene after the load differs from the one before the save";
  // A little more room than still pictures: the colours pass a video decoder.
  const GoldenTolerance movie{4, 0.002};
  EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(loaded), data.string(), (work / "diff").string(),
                              "x11-fxmovie-after-load", movie));
  if (std::getenv("TORVEX_UPDATE_GOLDEN") != nullptr) return;
  EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(MovedRightByOnePixel(loaded)), data.string(),
                               (work / "altered").string(), "x11-fxmovie-after-load", movie));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleFxMovieRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// ---- A damaged resume point and a slot of another game ----
// The sample started over a damaged save/quickresume.dat (a changed byte,
// as a disk error leaves it; tests/data/e2e/damaged_resume_steps.txt): the
// load is refused, the title shows with the notice, and a real click on
// つづきから opens the load menu. The file is kept aside byte for byte
// under a name of its own, so the next start
// (tests/data/e2e/foreign_slot_steps.txt) tries no resume point; there slot
// 1, a save of another game whose scenario this game lacks, is chosen with
// real clicks: the load is refused, the title comes back with the notice,
// and the slot file is left as it was. Without a window manager and under
// openbox, against the same golden images.
class SampleDamagedSaveRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleDamagedSaveRealInputTest, ADamagedResumePointAndAForeignSlotLeaveThePlayerAtTheTitle) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const std::string name = window_manager ? "DamagedSaveOpenbox" : "DamagedSave";
  const fs::path work = PrepareGame(name);
  std::vector<std::uint8_t> resume, slot;
  ASSERT_NO_FATAL_FAILURE(e2e::WriteDamagedResumeAndForeignSlot(work / "game", &resume, &slot));
  const GoldenTolerance real_input{2, 0.001};
  const std::string resume_steps = std::string(TORVEX_E2E_DATA_DIR) + "/damaged_resume_steps.txt";
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, resume_steps, window_manager, 300));
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(resume_steps, work / "captures", name, "x11-", real_input), 1);
  e2e::ExpectAlteredCopiesFail(resume_steps, work / "captures", work / "altered", "x11-", real_input);
  std::string first, second;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &first));
  const std::string slot_steps = std::string(TORVEX_E2E_DATA_DIR) + "/foreign_slot_steps.txt";
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, slot_steps, window_manager, 300));
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(slot_steps, work / "captures", name, "x11-", real_input), 1);
  e2e::ExpectAlteredCopiesFail(slot_steps, work / "captures", work / "altered", "x11-", real_input);
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &second));
  e2e::ExpectDamagedSavesKept(work / "game", resume, slot, first, second);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleDamagedSaveRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// Reading aloud switched on with a real click on the settings screen's
// switch (tests/data/e2e/speech_steps.txt), without a window manager and
// under openbox: the switch shows itself in use, and the opening's first
// line without a voice is heard on the speech device of SDL's disk driver.
class SampleSpeechRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleSpeechRealInputTest, AClickOnTheSwitchHasALineReadAloud) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const std::string name = window_manager ? "SpeechOpenbox" : "Speech";
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/speech_steps.txt";
  const fs::path work = PrepareGame(name);
  e2e::CopySampleSounds(work / "game");
  const fs::path audio = work / "audio";
  fs::create_directories(audio);
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, steps, window_manager, 300,
                                            {"SDL_AUDIODRIVER=disk", "TORVEX_AUDIO_CAPTURE_DIR=" + audio.string()}));
  const GoldenTolerance real_input{2, 0.001};
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps, work / "captures", name, "x11-", real_input), 1);
  e2e::ExpectAlteredCopiesFail(steps, work / "captures", work / "altered", "x11-", real_input);
  EXPECT_GT(e2e::SpokenSamplesIn(audio), 2000u) << "a spoken line, not a click";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleSpeechRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The window's state as the desktop keeps it (WM_STATE: "Normal" or
// "Iconic"); empty when it has none.
std::string WindowManagerState(const XServer& x, const std::string& window) {
  std::string out;
  if (e2e::RunTool({"xprop", "-id", window, "WM_STATE"}, x.env(), &out) != 0) return {};
  const std::size_t at = out.find("window state: ");
  if (at == std::string::npos) return {};
  return out.substr(at + 14, out.find('\n', at) - at - 14);
}

// The game started a second time in its folder while it runs: the second
// copy ends at once (exit code 1) with one line that says the first copy's
// window was brought to the front, and that window, minimised by openbox
// before, is shown again (without a window manager it is raised).
class SampleSecondStartRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleSecondStartRealInputTest, TheRunningCopysWindowComesToTheFront) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  if (!e2e::OnPath("xprop")) GTEST_SKIP() << "xprop is not installed";
  const fs::path work = PrepareGame(std::string("SecondStart") + (window_manager ? "Openbox" : ""));
  XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", window_manager, &why)) << why;
  XInputDriver driver(x, window_manager);
  e2e::ProgramRun run = RealInputRun(work, std::string(TORVEX_E2E_DATA_DIR) + "/second_start_steps.txt", x, driver, 120);
  e2e::ProgramRun second = run;
  second.extra_env.pop_back();  // the driver's descriptors: the second copy asks nothing
  second.fds.clear();
  second.poll = nullptr;
  second.seconds = 60;
  second.output = (work / "second.txt").string();
  bool started = false;
  int second_code = -2;
  std::string minimised, shown;
  driver.set_watch([&](const std::string& id) {
    if (started) return;
    std::string log;
    // The first copy listens once its title shows.
    if (!ReadWholeFileText((work / "output.txt").string(), &log) || log.find("[Title] Show() 開始") == std::string::npos) {
      return;
    }
    started = true;
    if (window_manager) {
      e2e::RunTool({"xdotool", "windowminimize", id}, x.env());
      for (int i = 0; i < 100 && (minimised = WindowManagerState(x, id)) != "Iconic"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    second_code = e2e::RunProgram(second);
    for (int i = 0; i < 100 && (shown = WindowManagerState(x, id)) != "Normal"; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  ASSERT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf((work / "game" / "torvex_diag.log").string(), 4000);
  ASSERT_TRUE(started);
  EXPECT_EQ(second_code, 1);
  std::string said;
  ASSERT_TRUE(ReadWholeFileText(second.output, &said));
  EXPECT_NE(said.find("torvex: another torvex is already running this game ("), std::string::npos) << said;
  EXPECT_NE(said.find("; its window was brought to the front\n"), std::string::npos) << said;
  if (window_manager) {
    EXPECT_EQ(minimised, "Iconic");
    EXPECT_EQ(shown, "Normal") << "the first copy's window is still minimised";
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleSecondStartRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The window closed while the opening's ten-minute cross-fade runs (the
// scenario of tests/data/e2e/close played from its start): by openbox on a
// real Alt+F4, or without a window manager by the message one would send.
// The transition ends at once (a run waiting for its end would be stopped
// after two minutes) and the program exits with code 0.
class SampleCloseRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleCloseRealInputTest, ClosingTheWindowMidTransitionEndsItAndTheProgram) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  // The terminal output holds the scenario's lines.
  std::string log;
  ASSERT_TRUE(PlayOverlayForLog("Close", "close", window_manager, 120, &log));
  e2e::ExpectInOrder(log, {"[シナリオ] trans rule=fade ms=600000", "[TestSteps] 窓を閉じます",
                           "[MainWindow] 閉じる操作を受けました", "[MainWindow] 窓が閉じられました",
                           "[シナリオ] trans result=ok"});
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleCloseRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The keep-open screen of tests/data/e2e/keep_open, its tab clicked at each
// show through the X server: the screen stays up from a pick to the next
// show and closes when the story's script run ends, over the title that the
// story's end brought back with no message window (x11-keep-open-title).
class SampleKeepOpenRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleKeepOpenRealInputTest, AKeptScreenStaysUpUntilTheScriptRunEnds) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const std::string name = std::string("KeepOpen") + (window_manager ? "Openbox" : "");
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / "keep_open";
  fs::path work;
  PlayOverlayWithRealInput(name, data, window_manager, 120, &work);
  if (HasFatalFailure()) return;
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectTheKeepOpenScreenPlayed(log);
  const GoldenTolerance real_input{2, 0.001};
  const std::string steps = (data / "steps.txt").string();
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps, work / "captures", name, "x11-", real_input), 1);
  e2e::ExpectAlteredCopiesFail(steps, work / "captures", work / "altered", "x11-", real_input);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleKeepOpenRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The window closed during an automatic RPG battle that neither side can
// win (tests/data/e2e/endless_battle: tables without an attack skill): no
// command is asked, yet the close ends the battle as cancelled, its script
// (whose next call, the log of the result, no longer runs) and the program
// (exit code 0), as it ends everything else.
class SampleEndlessBattleCloseRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleEndlessBattleCloseRealInputTest, ClosingTheWindowEndsAnAutomaticBattleNobodyCanWin) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  std::string log;
  ASSERT_TRUE(PlayOverlayForLog("EndlessBattle", "endless_battle", window_manager, 120, &log));
  e2e::ExpectInOrder(log, {"戦闘: bad_pair（逃げられない）", "[TestSteps] 窓を閉じます",
                           "[MainWindow] 閉じる操作を受けました", "[Game2D] run の終わり: cancel"});
  EXPECT_EQ(log.find("[Script] endless battle result"), std::string::npos) << "the script does not go on";
  EXPECT_EQ(log.find("戦いは終わりました。"), std::string::npos) << "the story does not go on";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleEndlessBattleCloseRealInputTest, ::testing::Bool(),
                         WindowManagerCaseName);

// The window closed while a stage script reads an enemy table of a million
// rows (tests/data/e2e/huge_enemy_table, the table made by the test), a
// little after the script's line before it: by openbox on a real Alt+F4, or
// without a window manager by the message one would send. The reading
// hears the close, stops, and the program ends (exit code 0) without the
// story going on.
class SampleHugeTableCloseRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleHugeTableCloseRealInputTest, ClosingTheWindowDuringALongTableReadEndsTheProgram) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (window_manager ? "HugeTableCloseOpenbox" : "HugeTableClose");
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / "huge_enemy_table";
  const fs::path game = e2e::LayOutHugeEnemyTableGame(work);
  fs::create_directories(work / "captures");
  bool closed = false;
  std::optional<std::chrono::steady_clock::time_point> begun;
  const auto close_at_the_table = [&](const XServer& x, XInputDriver& driver) {
    driver.set_watch([&, window_manager](const std::string& id) {
      // As SIGTERM in the synthetic run: past the pump after the line.
      if (closed || !e2e::PastLineBy(work / "output.txt", "[Script] huge table begins",
                                     std::chrono::milliseconds(250), &begun)) {
        return;
      }
      closed = window_manager ? RunTool({"xdotool", "key", "alt+F4"}, x.env()) == 0
                              : e2e::SendDeleteWindow(x.display(), id);
    });
  };
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, (data / "steps.txt").string(), window_manager, 120, {},
                                            close_at_the_table, nullptr, e2e::StartAtTestOpening(game, data)));
  EXPECT_TRUE(closed);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Script] huge table begins", "[MainWindow] 閉じる操作を受けました",
                           "[Game2D] 表 huge_foes: 終わりの求めがあったので ", "[Shutdown] 完了"});
  EXPECT_EQ(log.find("[Script] huge table types 1000000"), std::string::npos) << "the reading stops";
  EXPECT_EQ(log.find("表を読み終えました。"), std::string::npos) << "the story does not go on";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleHugeTableCloseRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The window destroyed by the window system while the story waits for a
// click (tests/data/e2e/destroyed_window; xdotool windowclose, as a crashed
// X client or a killed window manager leaves it): no close message comes,
// yet the program ends (exit code 0) and the story does not go on.
class SampleDestroyedWindowRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleDestroyedWindowRealInputTest, AWindowThatIsGoneEndsTheGame) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  std::string log;
  ASSERT_TRUE(PlayOverlayForLog("DestroyedWindow", "destroyed_window", window_manager, 60, &log));
  e2e::ExpectInOrder(log, {"表示: \"部屋で待っています。\"", "[TestSteps] 窓を壊します",
                           "[MainWindow] 窓がなくなったので終わります", "[Shutdown] 完了"});
  EXPECT_EQ(log.find("次の行です。"), std::string::npos) << "the story does not go on";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleDestroyedWindowRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// A quick save chosen from the ゲーム menu with real keys while the eyecatch
// plays (tests/data/e2e/eyecatch_save) writes nothing; the same keys after
// the eyecatch save once.
class SampleEyecatchSaveRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleEyecatchSaveRealInputTest, AQuickSaveFromTheMenuDuringTheEyecatchWritesNothing) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  std::string log;
  ASSERT_TRUE(PlayOverlayForLog("EyecatchSave", "eyecatch_save", window_manager, 120, &log));
  e2e::ExpectInOrder(log, {"[アイキャッチ] 絵", "[アイキャッチ] 終わり", "[メニュー] 受け取り id=game.qsave",
                           "[QuickSave] SaveState"});
  EXPECT_EQ(log.find("[メニュー] 受け取り id=game.qsave"), log.rfind("[メニュー] 受け取り id=game.qsave"));
  EXPECT_EQ(log.find("[QuickSave] SaveState"), log.rfind("[QuickSave] SaveState"));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleEyecatchSaveRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// A test game of its own (tests/data/e2e/update_game) whose title declares a
// local HTTPS update server, its update dialog's panel and button pictures
// from the sample's dialog skin: its title asks in the update dialog's
// picture look, a real click on yes quits the game, and the fake updater (a
// script writing its arguments to argv.txt) is started from "_update/run/"
// with the update settings.
class GameUpdateRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(GameUpdateRealInputTest, AClickOnYesQuitsTheGameForTheUpdater) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  ASSERT_FALSE(update::testing::TestCertificates().empty());
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (window_manager ? "UpdateOpenbox" : "Update");
  const fs::path game = e2e::LayOutTestGame(work, {fs::path(TORVEX_E2E_DATA_DIR) / "update_game"});
  fs::create_directories(work / "captures");
  update::testing::WriteArgvRecorder(game / "Brannock");
  const std::string manifest = "TORVEX-UPDATE 1\nAppId=sample\nVersion=1.1\n[Description]\nA new title logo\n";
  testing::ManifestSigner signer;
  ASSERT_TRUE(signer.ok());
  update::testing::PublishSignedManifest(work / "site", manifest, signer);
  update::testing::UpdateServer server(work / "site", update::testing::UpdateServer::Kind::kHttps);
  ASSERT_TRUE(server.ok());
  ASSERT_NO_FATAL_FAILURE(e2e::DeclareTestUpdateServer(
      game, server.Url(), signer.PublicKeyText(),
      "Confirm.setImageDirectory(\"image/dialog\");\nSystem.setExtension(\"image\", \"png\");\n"));
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(
      work, std::string(TORVEX_E2E_DATA_DIR) + "/sample_update_click_steps.txt", window_manager, 300,
      {"TORVEX_UPDATE_TEST_CA=" + (update::testing::TestCertificates() / "ca.pem").string(),
       "TORVEX_UPDATE_TEST_SHOW=1"}));
  const std::vector<std::string> args = update::testing::RecordedArgs(game / "_update" / "run");
  std::string log;
  ReadWholeFileText((game / "_update" / "update_log.txt").string(), &log);
  EXPECT_NE(log.find("[torvex] アップデートする"), std::string::npos) << log;
  ASSERT_EQ(args.size(), 14u) << log;
  EXPECT_EQ(args[2], server.Url());
  EXPECT_EQ(args.back(), "--allow-loopback-http");
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, GameUpdateRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The walk on the hill (from chapter 3's start, as in the synthetic run)
// with the mouse and keys through the X server: the click that captures the pointer, the
// turns and W held to the gem as in the synthetic steps, then clicks where
// the pointer stands until the wolf falls. The run ends as kill:boss and the story goes on with the guide's
// line for the win. Without a window manager and under openbox.
class SampleHillWalkRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleHillWalkRealInputTest, MouseAndKeysBringTheWolfDown) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("HillWalk") + (window_manager ? "Openbox" : ""));
  const fs::path output = work / "output.txt";
  int shots = 0;
  const auto shoot_until_the_wolf_falls = TapWhile(
      output,
      [](const std::string& log) {
        return log.find("チェックポイント hillwalk-hud") != std::string::npos &&
               log.find("[3D action] 終了: kill:boss") == std::string::npos;
      },
      {"xdotool", "click", "1"}, std::chrono::milliseconds(300), 400, &shots);
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/hillwalk_x11_steps.txt",
                                            window_manager, 300, {}, shoot_until_the_wolf_falls, nullptr,
                                            e2e::StartAtHillWalk()));
  EXPECT_GT(shots, 0);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText(output.string(), &log));
  e2e::ExpectTheHillWalkWon(log);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleHillWalkRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// Of the action trace: the yaw of its last line before `at`, the look
// motion (x) of its lines from `at` up to `until` summed, and the yaw of the
// last of them; a yaw is NaN when its side has no trace line.
struct TracedTurn {
  double yaw_before = std::nan(""), yaw_after = std::nan("");
  int look_x = 0;
};
TracedTurn TurnBetween(const std::string& log, std::size_t at, std::size_t until) {
  const std::string key = "[3D action] trace ";
  auto number_after = [&](std::size_t line, const char* label) {
    const std::size_t found = line == std::string::npos ? line : log.find(label, line);
    return found == std::string::npos ? std::nan("") : std::atof(log.c_str() + found + std::strlen(label));
  };
  TracedTurn turn;
  turn.yaw_before = number_after(log.rfind(key, at), "yaw=");
  for (std::size_t line = log.find(key, at); line != std::string::npos && line < until; line = log.find(key, line + 1)) {
    turn.look_x += static_cast<int>(number_after(line, "look=("));
    turn.yaw_after = number_after(line, "yaw=");
  }
  return turn;
}

// Three relative moves of the pointer by `dx`, a little apart.
std::vector<std::string> ThreeMoves(const std::string& dx) {
  std::vector<std::string> command = {"xdotool"};
  for (int n = 0; n < 3; ++n) {
    if (n > 0) command.insert(command.end(), {"sleep", "0.3"});
    command.insert(command.end(), {"mousemove_relative", "--", dx, "0"});
  }
  return command;
}

// The mouse look keeps answering after a shot and after a bite of the wolf,
// as it does for a player, whose pointer goes back to the middle of the
// window after each turn: three moves right after the shot and three left
// after the bite (600 pixels each way, more than the pointer could go from
// where it stands if it were left there) each turn the walker all the way
// in the action trace. Without a window manager and under openbox.
class SampleHillWalkLookTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleHillWalkLookTest, TurnsAfterAShotAndAfterABiteStillTurn) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("HillWalkLook") + (window_manager ? "Openbox" : ""));
  const fs::path output = work / "output.txt";
  const std::vector<std::pair<std::string, std::vector<std::string>>> sends = {
      {"チェックポイント look-turn", {"xdotool", "mousemove_relative", "--", "466", "0"}},
      {"チェックポイント look-aim", {"xdotool", "click", "1"}},
      {"チェックポイント look-fired", ThreeMoves("200")},
      {"チェックポイント look-hit", ThreeMoves("-200")}};
  auto sent = std::make_shared<std::size_t>(0);
  const auto send_at_checkpoints = [&](const XServer& x, XInputDriver& driver) {
    driver.set_watch([=, env = x.env()](const std::string& /*id*/) {
      if (*sent >= sends.size()) return;
      std::string log;
      ReadWholeFileText(output.string(), &log);
      if (log.find(sends[*sent].first) == std::string::npos) return;
      RunTool(sends[(*sent)++].second, env);
    });
  };
  // The wolf's bite comes some 300 frames after the shot: on a loaded machine
  // the play takes over five minutes.
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/hillwalk_x11_look_steps.txt",
                                            window_manager, 480, {"TORVEX_ACTION_TRACE=1"},
                                            send_at_checkpoints, nullptr, e2e::StartAtHillWalk()));
  EXPECT_EQ(*sent, sends.size());
  std::string log;
  ASSERT_TRUE(ReadWholeFileText(output.string(), &log));
  const std::size_t fired = e2e::ExpectInOrder(log, {"[TestSteps] チェックポイント look-fired"});
  const std::size_t hit = e2e::ExpectInOrder(log, {"[TestSteps] チェックポイント look-hit"});
  const std::size_t end = e2e::ExpectInOrder(log, {"[3D action] 終了: cancel"}, hit);
  ASSERT_NE(end, std::string::npos);
  const std::size_t hp = log.rfind(" HP=", hit);
  ASSERT_NE(hp, std::string::npos);
  EXPECT_LT(std::atoi(log.c_str() + hp + 4), 100) << "bitten before the second turn";
  // 600 pixels turn about 86 degrees; a pointer stopped by the screen's
  // edge turns a third of that or less.
  const TracedTurn after_shot = TurnBetween(log, fired, hit);
  EXPECT_GE(after_shot.look_x, 540) << "the turn after the shot";
  EXPECT_LT(after_shot.yaw_after - after_shot.yaw_before, -60) << "the turn after the shot";
  const TracedTurn after_bite = TurnBetween(log, hit, end);
  EXPECT_LE(after_bite.look_x, -540) << "the turn after the bite";
  EXPECT_GT(after_bite.yaw_after - after_bite.yaw_before, 60) << "the turn after the bite";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleHillWalkLookTest, ::testing::Bool(), WindowManagerCaseName);

// The command practice (the scenario of tests/data/e2e/command played from
// its start) played on a virtual pad with the real keys and clicks before
// it: down, down-forward, forward + A is logged as the executed command.
class SampleCommandRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleCommandRealInputTest, APadQuarterCircleWithAIsTheExecutedCommand) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  fs::path work;
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / "command";
  ASSERT_NO_FATAL_FAILURE(
      PlayOverlayWithRealInput(window_manager ? "CommandOpenbox" : "Command", data, window_manager, 120, &work));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[System.notify] コマンド練習: ↓↘→＋A", "[System.notify] コマンド成立: Hadouken",
                           "表示: \"練習はおしまいです。\""});
  EXPECT_EQ(e2e::CountOf(log, "コマンド不成立"), 0u);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleCommandRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The message window with its buttons unlocked (tests/data/e2e/hoverfade in
// place of the opening) under the real pointer: shown while the pointer is
// over it or within its margin, faded away when the pointer is far above,
// shown again when it comes back. Its ログ button lights under the pointer;
// pressed and let go out of the window, it opens nothing and goes out, the
// drag runs no gesture, and the button row is drawn again once the pointer
// is back.
// Without a window manager and under openbox.
class SampleHoverFadeRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleHoverFadeRealInputTest, TheWindowFadesWhileThePointerIsAway) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  fs::path work;
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / "hoverfade";
  ASSERT_NO_FATAL_FAILURE(
      PlayOverlayWithRealInput(window_manager ? "HoverFadeOpenbox" : "HoverFade", data, window_manager, 120, &work));
  const fs::path captures = work / "captures";
  const ImageBgra shown = e2e::LoadCapture(captures, "hover-shown");
  const ImageBgra margin = e2e::LoadCapture(captures, "hover-margin");
  const ImageBgra away = e2e::LoadCapture(captures, "hover-away");
  const ImageBgra back = e2e::LoadCapture(captures, "hover-back");
  ASSERT_EQ(shown.width * 10000 + shown.height, 1280 * 10000 + 720);
  // The window's dark panel (0, 520 and down) over the lighter room.
  const double panel = ToneOf(shown, 100, 600, 300, 80).light;
  EXPECT_GT(ToneOf(away, 100, 600, 300, 80).light, panel + 20.0) << "the window faded with the pointer away";
  EXPECT_NEAR(ToneOf(margin, 100, 600, 300, 80).light, panel, 2.0) << "within the margin it stays";
  EXPECT_NEAR(ToneOf(back, 100, 600, 300, 80).light, panel, 2.0) << "the pointer back over it brings it back";
  // Above the window nothing changes.
  EXPECT_LE(e2e::CountUnlikePixels(shown, away, 470, 2), 1280 * 470 / 1000);
  // ログ (1104..1184) lit under the pointer and plain once let go out of
  // the window, with the pointer straight back and after the row faded away
  // while it was out; スキップ beside it is drawn as before. The releases
  // opened nothing, ran no gesture and left the line waiting.
  const ImageBgra lit = e2e::LoadCapture(captures, "button-hover");
  const auto log_button = [](const ImageBgra& frame) { return ToneOf(frame, 1112, 528, 64, 18); };
  const auto skip_button = [](const ImageBgra& frame) { return ToneOf(frame, 1032, 528, 64, 18); };
  for (const char* name : {"button-let-go", "button-back"}) {
    const ImageBgra let_go = e2e::LoadCapture(captures, name);
    EXPECT_GT(std::abs(log_button(lit).light - log_button(let_go).light), 5.0) << name << ": ログ lit, then plain";
    EXPECT_NEAR(log_button(let_go).light, log_button(shown).light, 1.0) << name << ": ログ is as before the hover";
    EXPECT_NEAR(skip_button(let_go).light, skip_button(shown).light, 1.0) << name << ": the row is drawn";
  }
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  EXPECT_EQ(log.find("[BacklogUI] Open"), std::string::npos) << "the release away from ログ opened the backlog";
  EXPECT_EQ(log.find("[ジェスチャー]"), std::string::npos) << "the drag from ログ ran a gesture";
  EXPECT_EQ(e2e::CountOf(log, "[クリック待ち] ループ終了"), 1u) << "the line waited until the quit";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleHoverFadeRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The sample's choice of two (chapter 1) and of seven (chapter 2) in
// tests/data/e2e/choice_hover, with hover and decide sounds the device
// cannot play (each one asked for writes a line), under the real pointer
// and keys: each band the pointer comes onto lights, alone, with one hover
// sound; after a hover, Down lights the first band and Up the last. Without
// a window manager and under openbox.
class SampleChoiceHoverRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleChoiceHoverRealInputTest, EachBandLightsUnderThePointerAndKeysStartFromNoFocus) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  fs::path work;
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / "choice_hover";
  ASSERT_NO_FATAL_FAILURE(
      PlayOverlayWithRealInput(window_manager ? "ChoiceHoverOpenbox" : "ChoiceHover", data, window_manager, 180, &work));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  // The bands (x 280..1000, 56 high, 66 apart) from y 199 for two, y 34 for
  // seven; a lit one has its blue fill, an unlit one the navy.
  const auto lit_bands = [](const ImageBgra& frame, int top, int count) {
    std::vector<int> lit;
    for (int i = 0; i < count; ++i) {
      const AreaTone fill = ToneOf(frame, 290, top + 66 * i + 8, 60, 40);
      EXPECT_TRUE(fill.colour > 25.0 && fill.colour < 200.0) << "band " << i << " is drawn";
      if (fill.colour > 90.0) lit.push_back(i);
    }
    return lit;
  };
  struct Checkpoint {
    std::string name;
    int top, count;
    int lit;      ///< the one lit band
    int hovers;   ///< hover sounds asked for since the checkpoint before
  };
  std::vector<Checkpoint> checkpoints = {{"hover-two-1", 199, 2, 0, 1}, {"hover-two-2", 199, 2, 1, 1},
                                         {"hover-two-down", 199, 2, 0, 1}};
  for (int i = 0; i < 7; ++i) checkpoints.push_back({"hover-seven-" + std::to_string(i + 1), 34, 7, i, 1});
  checkpoints.push_back({"hover-seven-down", 34, 7, 0, 2});  // onto the third band, then Down
  checkpoints.push_back({"hover-seven-up", 34, 7, 6, 2});    // onto the fourth band, then Up
  const std::string hover = "\"script/system/ChoiceHover.wav\"";
  const std::string decide = "\"script/system/ChoiceDecide.wav\"";
  std::size_t from = log.find("[選択肢] 選ぶのを待つ（2 個）");
  ASSERT_NE(from, std::string::npos);
  for (const Checkpoint& c : checkpoints) {
    const std::size_t at = log.find("[TestSteps] チェックポイント " + c.name + "\n", from);
    ASSERT_NE(at, std::string::npos) << c.name;
    const std::string part = log.substr(from, at - from);
    EXPECT_EQ(e2e::CountOf(part, hover), static_cast<std::size_t>(c.hovers)) << c.name;
    // The click on the second band picks it, with the decide sound.
    EXPECT_EQ(e2e::CountOf(part, decide), c.name == "hover-seven-1" ? 1u : 0u) << c.name;
    const ImageBgra frame = e2e::LoadCapture(work / "captures", c.name);
    ASSERT_EQ(frame.width * 10000 + frame.height, 1280 * 10000 + 720) << c.name;
    EXPECT_EQ(lit_bands(frame, c.top, c.count), std::vector<int>{c.lit}) << c.name;
    from = at;
  }
  const std::string rest = log.substr(from);
  EXPECT_EQ(e2e::CountOf(rest, hover), 0u);
  EXPECT_EQ(e2e::CountOf(rest, decide), 1u);
  e2e::ExpectInOrder(log, {"[選択肢] 抜ける: \"seven\"", "[選択肢] 抜ける: \"done\"", "表示: \"おしまいです。\""});
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleChoiceHoverRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The sample's pause screen (tests/data/e2e/screen_hover) under the real
// keys and pointer: Down lights its first button; the pointer moved onto
// the second takes the light and the hover shape, so Return picks the
// second. Without a window manager and under openbox.
class SampleScreenHoverRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleScreenHoverRealInputTest, ThePointerTakesTheLightFromTheKeys) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  fs::path work;
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / "screen_hover";
  ASSERT_NO_FATAL_FAILURE(
      PlayOverlayWithRealInput(window_manager ? "ScreenHoverOpenbox" : "ScreenHover", data, window_manager, 120, &work));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Cursor] 押せる所の形: 入", "[Screen] Show 終了: stagepause -> \"pick:quit\""});
  // A lit button's fill is lighter, right of its label.
  const ImageBgra keys = e2e::LoadCapture(work / "captures", "screen-keys");
  const ImageBgra pointer = e2e::LoadCapture(work / "captures", "screen-pointer");
  ASSERT_EQ(keys.width * 10000 + keys.height, 1280 * 10000 + 720);
  ASSERT_EQ(pointer.width * 10000 + pointer.height, 1280 * 10000 + 720);
  const auto fill = [](const ImageBgra& frame, int top) { return ToneOf(frame, 650, top, 90, 18).light; };
  EXPECT_GT(fill(keys, 345), fill(pointer, 345) + 5.0) << "the keys lit つづける";
  EXPECT_GT(fill(pointer, 435), fill(keys, 435) + 5.0) << "the pointer lit やめる";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleScreenHoverRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// A name popup (tests/data/e2e/text_input_hover) under the real pointer:
// its OK and キャンセル buttons light while the pointer is over them, and
// neither once it is away; a real click on OK takes the typed name.
// Without a window manager and under openbox.
class SampleTextInputHoverRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleTextInputHoverRealInputTest, EachButtonLightsUnderThePointer) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  fs::path work;
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / "text_input_hover";
  ASSERT_NO_FATAL_FAILURE(PlayOverlayWithRealInput(window_manager ? "TextInputHoverOpenbox" : "TextInputHover", data,
                                                   window_manager, 120, &work));
  // The buttons' fill left of their labels: OK x 656..676, キャンセル x 796..816.
  const auto fills = [&work](const char* name) {
    const ImageBgra frame = e2e::LoadCapture(work / "captures", name);
    EXPECT_EQ(frame.width * 10000 + frame.height, 1280 * 10000 + 720) << name;
    return std::pair{ToneOf(frame, 656, 408, 20, 18).light, ToneOf(frame, 796, 408, 20, 18).light};
  };
  const auto [ok_lit, cancel_dark] = fills("input-ok");
  const auto [ok_dark, cancel_lit] = fills("input-cancel");
  const auto [ok_away, cancel_away] = fills("input-away");
  EXPECT_GT(ok_lit, cancel_dark + 15.0);
  EXPECT_GT(cancel_lit, ok_dark + 15.0);
  EXPECT_NEAR(ok_away, cancel_away, 2.0);
  EXPECT_NEAR(ok_away, ok_dark, 2.0);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleTextInputHoverRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The sample's bar of picture buttons (tests/data/e2e/skinned_bar in place
// of the opening) worked with the real pointer: resting on the top edge
// slides the bar down with the bell button lit and the pointer in the
// hover cursor over it, a real click on the bell
// runs its action, and the next click on the text goes on; the bell rings
// so at the choice after the next line, at the plain text list of the
// choice after it and over the pause screen after that, with the bar drawn
// over the screen. Without a window manager and under openbox.
class SampleSkinnedBarRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleSkinnedBarRealInputTest, HoverShowsTheBarAndAClickRunsTheButton) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  fs::path work;
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / "skinned_bar";
  ASSERT_NO_FATAL_FAILURE(PlayOverlayWithRealInput(window_manager ? "SkinnedBarOpenbox" : "SkinnedBar", data,
                                                   window_manager, 180, &work));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  // The bell at the line, at the choice, at the plain text list and over the screen.
  e2e::ExpectInOrder(log, {"表示: \"上の端に触れてみましょう。\"", "[Cursor] 押せる所の形: 入",
                           "[System.notify] メニュー帯: 鐘", "[Cursor] 押せる所の形: 切",
                           "表示: \"鐘が鳴りました。\"", "[選択肢] 選ぶのを待つ（2 個）",
                           "[System.notify] メニュー帯: 鐘", "[選択肢] 抜ける: \"", "[選択肢] 選ぶのを待つ（2 個）",
                           "[System.notify] メニュー帯: 鐘", "[選択肢] 抜ける: \"screen\"",
                           "[Screen] 開き終わり: stagepause", "[System.notify] メニュー帯: 鐘",
                           "[Screen] Show 終了: stagepause", "表示: \"画面の上でも鳴りました。\""});
  const ImageBgra shown = e2e::LoadCapture(work / "captures", "skinned-bar-shown");
  const ImageBgra gone = e2e::LoadCapture(work / "captures", "skinned-bar-gone");
  const ImageBgra over_screen = e2e::LoadCapture(work / "captures", "skinned-bar-screen");
  ASSERT_EQ(shown.width * 10000 + shown.height, 1280 * 10000 + 720);
  ASSERT_EQ(over_screen.width * 10000 + over_screen.height, 1280 * 10000 + 720);
  // The navy strip lies across the top only while the bar is down; over
  // the screen it lies on the screen's black.
  EXPECT_LT(ToneOf(shown, 300, 10, 600, 20).light, 70.0);
  EXPECT_GT(ToneOf(gone, 300, 10, 600, 20).light - ToneOf(shown, 300, 10, 600, 20).light, 20.0);
  EXPECT_GT(ToneOf(over_screen, 300, 10, 600, 20).light, ToneOf(over_screen, 300, 100, 600, 20).light + 20.0);
  const GoldenTolerance real_input{2, 0.001};
  for (const auto& [frame, golden] :
       {std::pair{&shown, "x11-skinned-bar-shown"}, std::pair{&over_screen, "x11-skinned-bar-screen"}}) {
    EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(*frame), data.string(), (work / "diff").string(), golden,
                                real_input));
    if (std::getenv("TORVEX_UPDATE_GOLDEN") != nullptr) continue;
    EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(MovedRightByOnePixel(*frame)), data.string(),
                                 (work / "altered").string(), golden, real_input));
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleSkinnedBarRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// In debug mode a scene naming a missing picture twice (the opening of
// tests/data/e2e/about) reports it once; the about box opened from the menu
// bar (ヘルプ, バージョン情報) shows the sample's docs/about.rtf and is closed
// by a real Escape, after which the next click shows the next line.
class SampleAboutRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleAboutRealInputTest, MissingPictureOnceAndAboutBoxClosedByEscape) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  std::string log;
  ASSERT_TRUE(PlayOverlayForLog("About", "about", window_manager, 180, &log));
  const std::string missing = "[MissingResource] 見つかりません: image/no_such_picture";
  const std::size_t first = log.find(missing);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find(missing, first + 1), std::string::npos) << "reported twice";
  e2e::ExpectInOrder(log, {"表示: \"お知らせを確かめましょう。\"", "表示: \"丘に着きました。\"",
                           "[TestSteps] 終わりまで進みました"});
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleAboutRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The screen saved from the menu bar with real keys (ファイル, 画面を保存;
// the steps of tests/data/e2e/capture) is the first numbered PNG of the
// game's capture folder and holds the frame of the checkpoint taken just
// before, alpha dropped.
class SampleCaptureRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleCaptureRealInputTest, MenuCaptureWritesTheShownFrame) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  std::string log;
  ASSERT_TRUE(PlayOverlayForLog("Capture", "capture", window_manager, 180, &log));
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (window_manager ? "CaptureOpenbox" : "Capture");
  const fs::path saved_path = work / "game/capture/capture_0001.png";
  ASSERT_NE(log.find("[画面保存] "), std::string::npos) << log;
  const ImageBgra checkpoint = e2e::LoadCapture(work / "captures", "capture-before");
  ImageBgra saved;
  ASSERT_EQ(DecodeImageFile(saved_path.string(), &saved), ImageCodecStatus::kOk);
  ASSERT_EQ(saved.width, checkpoint.width);
  ASSERT_EQ(saved.height, checkpoint.height);
  int unlike = 0;
  for (int y = 0; y < saved.height; ++y) {
    for (int x = 0; x < saved.width; ++x) {
      const std::uint8_t* a = saved.pixels.data() + static_cast<std::size_t>(y) * saved.stride + x * 4;
      const std::uint8_t* b = checkpoint.pixels.data() + static_cast<std::size_t>(y) * checkpoint.stride + x * 4;
      if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2] || a[3] != 255) ++unlike;
    }
  }
  EXPECT_EQ(unlike, 0);
  EXPECT_FALSE(fs::exists(work / "game/capture/capture_0002.png"));
  e2e::ExpectInOrder(log, {"表示: \"この画面を保存しましょう。\"", "[画面保存] ", "表示: \"保存できました。\""});
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleCaptureRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The title and the icon that the sample's Config script gives before the
// window exists are the window's on the X server (_NET_WM_NAME with the
// debug-mode marker after it; _NET_WM_ICON with the icon file's picture of
// each size the desktop asks for, told apart by their ground colours), and
// full screen and back from the 設定 menu with real keys (the steps of
// tests/data/e2e/window_modes) leaves the window at its size from before.
class SampleWindowModesRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleWindowModesRealInputTest, TitleIconAndFullScreenAndBack) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  std::string title;
  std::vector<e2e::WindowIconPicture> icon;
  std::vector<std::pair<int, int>> sizes;  // the window's size at each change
  std::string log;
  ASSERT_TRUE(PlayOverlayForLog("WindowModes", "window_modes", window_manager, 180, &log,
                                [&](const XServer& x, XInputDriver& driver) {
                                  driver.set_watch([&, display = x.display()](const std::string& window) {
                                    e2e::ReadWindowTitle(display, window, &title);
                                    if (icon.empty()) e2e::ReadWindowIcon(display, window, &icon);
                                    int width = 0, height = 0;
                                    if (e2e::ReadWindowSize(display, window, &width, &height) &&
                                        (sizes.empty() || sizes.back() != std::pair{width, height})) {
                                      sizes.emplace_back(width, height);
                                    }
                                  });
                                }));
  EXPECT_TRUE(title.starts_with("Torvex サンプル [Debug Mode")) << title;

  // The sample's tool writes each size on a ground of its own (ARGB here).
  const std::map<int, std::uint32_t> grounds = {{16, 0xFFC83C3Cu}, {32, 0xFF3C9650u}, {48, 0xFF3250BEu}};
  std::set<int> widths;
  for (const e2e::WindowIconPicture& picture : icon) {
    widths.insert(picture.width);
    ASSERT_EQ(picture.width, picture.height);
    ASSERT_TRUE(grounds.contains(picture.width)) << picture.width;
    EXPECT_EQ(picture.argb.front(), grounds.at(picture.width)) << picture.width;
    const int middle = picture.width / 2;
    EXPECT_EQ(picture.argb[static_cast<std::size_t>(middle * picture.width + middle)], 0xFFFAF0BEu) << "the moon";
  }
  EXPECT_EQ(widths, (std::set<int>{16, 32})) << "the desktop's small and large icons";

  std::string seen;
  for (const auto& [width, height] : sizes) seen += " " + std::to_string(width) + "x" + std::to_string(height);
  ASSERT_GE(sizes.size(), 3u) << "windowed, full screen, windowed:" << seen;
  EXPECT_NE(std::find(sizes.begin(), sizes.end(), std::pair{1280, 1024}), sizes.end()) << "the whole screen";
  EXPECT_EQ(sizes.back(), sizes.front()) << seen;
  EXPECT_EQ(sizes.front(), std::make_pair(1280, 720)) << seen;
  e2e::ExpectInOrder(log, {"表示: \"全画面にして、また窓に戻しましょう。\"", "[メニュー] 受け取り id=settings.fullscreen",
                           "[メニュー] 受け取り id=settings.window", "表示: \"窓に戻りました。\""});
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleWindowModesRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// In debug mode the ヘルプ menu's 画面の状態を書き出す, reached with real keys
// (Alt+H, then D; tests/data/e2e/debug_dump), writes the state dump with the
// town on background layer 0 and the guide on character layer 0, and the
// game goes on.
class SampleDebugDumpRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleDebugDumpRealInputTest, HelpMenuKeyWritesTheShownBackgroundAndCharacter) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  std::string log;
  ASSERT_TRUE(PlayOverlayForLog("DebugDump", "debug_dump", window_manager, 180, &log));
  e2e::ExpectInOrder(log, {"表示: \"画面の状態を書き出しましょう。\"", "[メニュー] 受け取り id=help.debugDump",
                           "=== TORVEX Debug Dump ===", "Run Mode: Debug", "Window Handle: 0x",
                           "--- Placement Dump ---", "bg.layer=0", "bg.image=image/town", "bg.x=0", "bg.y=0",
                           "bg.alpha=1", "chara[0].image=image/guide", "chara[0].position=middleleft",
                           "chara[0].alpha=1", "========================", "表示: \"書き出しました。\"",
                           "[TestSteps] 終わりまで進みました"});
  EXPECT_EQ(log.find("Window Handle: 0x0\n"), std::string::npos) << "the X window has an id";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleDebugDumpRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// Pixels of a rectangle of the picture whose three channels are all below
// `below`: text drawn in the palette's black counts, greyed text does not.
int CountDarkPixels(const ImageBgra& picture, int x, int y, int w, int h, int below) {
  int count = 0;
  for (int py = std::max(y, 0); py < y + h && py < picture.height; ++py) {
    for (int px = std::max(x, 0); px < x + w && px < picture.width; ++px) {
      const std::uint8_t* p = picture.pixels.data() + static_cast<std::size_t>(py) * picture.stride + px * 4;
      if (p[0] < below && p[1] < below && p[2] < below) ++count;
    }
  }
  return count;
}

// Waits up to ten seconds for the window's pixels to differ from `before`.
bool WaitForRepaint(const std::string& display, const std::string& window, std::uint64_t before) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::uint64_t now = e2e::WindowPixelHash(display, window);
    if (now != 0 && now != before) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void SavePicture(const ImageBgra& picture, const fs::path& path) {
  std::vector<std::uint8_t> png;
  if (EncodePngOpaque(picture, &png)) WriteWholeFile(path.string(), png.data(), png.size());
}

// What the game's window shows of the frame `frame` (the renderer's, the
// client's size) around a rectangle left out (the modal window over it with
// a margin for its frame) and below the menu band: the pixels nearly black
// where the frame is not, and those more than 2 steps off the frame.
struct UnderModal {
  int black = 0, unlike = 0, compared = 0;
};
UnderModal CompareUnderModal(const ImageBgra& shown, const ImageBgra& frame, int skip_x, int skip_y, int skip_w,
                             int skip_h) {
  UnderModal result;
  constexpr int kBand = 24;
  for (int y = kBand; y < std::min(shown.height, frame.height); ++y) {
    for (int x = 0; x < std::min(shown.width, frame.width); ++x) {
      if (x >= skip_x && x < skip_x + skip_w && y >= skip_y && y < skip_y + skip_h) continue;
      const std::uint8_t* s = shown.pixels.data() + static_cast<std::size_t>(y) * shown.stride + x * 4;
      const std::uint8_t* f = frame.pixels.data() + static_cast<std::size_t>(y) * frame.stride + x * 4;
      ++result.compared;
      if (std::max({s[0], s[1], s[2]}) < 8 && std::max({f[0], f[1], f[2]}) >= 8) ++result.black;
      if (std::abs(s[0] - f[0]) > 2 || std::abs(s[1] - f[1]) > 2 || std::abs(s[2] - f[2]) > 2) ++result.unlike;
    }
  }
  return result;
}

// The version report opened from the menu bar (ヘルプ, 詳しい版情報; the
// steps of tests/data/e2e/version_report) is worked with real input: the
// wheel over the first tab scrolls its rows (the window's pixels change), a
// tilt to the right scrolls it sideways and a tilt to the left back,
// Ctrl+C puts its text on the clipboard (its language line names the
// default language), Ctrl+Tab shows the packs tab and Ctrl+C puts that
// tab's text on the clipboard; the report is closed by its OK button without a window manager
// and by Escape under openbox, and the next click shows the next line.
class SampleVersionReportRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleVersionReportRealInputTest, WheelTabCopyAndCloseWithRealInput) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  bool scrolled = false, tilted_right = false, tilted_back = false;
  std::string first_tab, clipboard;
  const fs::path captures =
      fs::path(TORVEX_E2E_WORK_DIR) / (window_manager ? "VersionReportOpenbox" : "VersionReport") / "captures";
  ImageBgra frame;
  UnderModal under, after;
  auto prepare = [&](const XServer& x, XInputDriver& driver) {
    driver.set_dialog_work("詳しい版情報", [&, window_manager](const std::string& id) {
      // The game's window under the report: the frame from before the menu
      // opened, the place of the dropped menu included (its pixels come
      // back once drawn, so they are waited for).
      DecodeImageFile((captures / "report-before.png").string(), &frame);
      int gx = 0, gy = 0, gw = 0, gh = 0, dx = 0, dy = 0, dw = 0, dh = 0;
      if (ReadScreenRect(x.env(), driver.window(), &gx, &gy, &gw, &gh) &&
          ReadScreenRect(x.env(), id, &dx, &dy, &dw, &dh)) {
        constexpr int kFrame = 40;  // a window manager's frame around the report
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
          under = CompareUnderModal(ShownClientArea(x, driver.window()), frame, dx - gx - kFrame,
                                    dy - gy - kFrame, dw + 2 * kFrame, dh + 2 * kFrame);
        } while (under.black > 0 && std::chrono::steady_clock::now() < until &&
                 (std::this_thread::sleep_for(std::chrono::milliseconds(50)), true));
      }
      const std::uint64_t before = e2e::WindowPixelHash(x.display(), id);
      RunTool({"xdotool", "mousemove", "--window", id, "300", "250", "click", "--repeat", "3", "5"}, x.env());
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!scrolled && std::chrono::steady_clock::now() < deadline) {
        const std::uint64_t now = e2e::WindowPixelHash(x.display(), id);
        scrolled = before != 0 && now != 0 && now != before;
        if (!scrolled) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      // The sideways wheel: the first tab's 素材 line is wider than the view
      // (the SHA-256 line alone is about as wide as the view, more or less
      // by its digits, so a build whose hash was narrow could not scroll).
      // A tilt to the right (X's button 7) shows its right edge; a tilt to
      // the left (button 6) brings the view back as it was.
      auto settled = [&] {
        std::uint64_t last = e2e::WindowPixelHash(x.display(), id);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
          std::this_thread::sleep_for(std::chrono::milliseconds(150));
          const std::uint64_t now = e2e::WindowPixelHash(x.display(), id);
          if (now == last) break;
          last = now;
        }
        return last;
      };
      auto tilt = [&](const char* button, std::uint64_t from, bool same_as, std::uint64_t target) {
        RunTool({"xdotool", "mousemove", "--window", id, "300", "250", "click", button}, x.env());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
          const std::uint64_t now = e2e::WindowPixelHash(x.display(), id);
          if (now != 0 && (same_as ? now == target : now != from)) return true;
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
      };
      const std::uint64_t unscrolled = settled();
      tilted_right = tilt("7", unscrolled, false, 0);
      tilted_back = tilted_right && tilt("6", settled(), true, unscrolled);
      // The first tab's text, then the next tab's.
      auto copy = [&](const char* keys, std::string* text, bool first_tab) {
        RunTool({"xdotool", "key", keys}, x.env());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
          if (e2e::ReadClipboardText(x.display(), text) && text->find("TORVEX") != std::string::npos &&
              (text->find("SHA-256") != std::string::npos) == first_tab) {
            break;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
      };
      copy("ctrl+c", &first_tab, true);
      RunTool({"xdotool", "key", "ctrl+Tab"}, x.env());
      copy("ctrl+c", &clipboard, false);
      if (window_manager) return false;
      // OK sits at the bottom right of the 600 x 420 client area.
      RunTool({"xdotool", "mousemove", "--window", id, "548", "398", "click", "1"}, x.env());
      return true;
    });
    // The click after the report: the window shows the same frame again.
    driver.set_before_request([&](const std::string& request) {
      if (request.rfind("click ", 0) == 0 && after.compared == 0) {
        after = CompareUnderModal(ShownClientArea(x, driver.window()), frame, 0, 0, 0, 0);
      }
    });
  };
  std::string log;
  ASSERT_TRUE(PlayOverlayForLog("VersionReport", "version_report", window_manager, 180, &log, prepare));
  EXPECT_TRUE(scrolled);
  EXPECT_TRUE(tilted_right) << "a tilt to the right showed nothing more";
  EXPECT_TRUE(tilted_back) << "a tilt to the left did not bring the view back";
  // Under the report and after it, the frame from before the menu opened.
  ASSERT_GT(under.compared, 100000);
  EXPECT_EQ(under.black, 0) << "black under the report";
  EXPECT_LE(under.unlike, under.compared / 200) << "not the last frame under the report";
  ASSERT_GT(after.compared, 100000);
  EXPECT_EQ(after.black, 0) << "black left after the report";
  EXPECT_LE(after.unlike, after.compared / 200) << "not the frame after the report";
  // The sample chose no language: the report names the default one.
  EXPECT_NE(first_tab.find("\r\n言語 : ja\r\n"), std::string::npos) << first_tab;
  EXPECT_EQ(clipboard.rfind("TORVEX サンプル\r\n版 0.1.0\r\n\r\n", 0), 0u) << clipboard;
  EXPECT_EQ(clipboard.find("SHA-256"), std::string::npos) << "still the first tab: " << clipboard;
  e2e::ExpectInOrder(log, {"表示: \"版情報を確かめましょう。\"", "表示: \"丘に着きました。\"",
                           "[TestSteps] 終わりまで進みました"});
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleVersionReportRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The licence window and the version window that a script opens (the steps
// of tests/data/e2e/licence_windows) answer real input, without a window
// manager and under openbox. The licence window's text is drawn black, not
// greyed; a click on its second tab shows that page (Ctrl+A and Ctrl+C in
// the text box put the page's text on the clipboard); a click on the
// game's window meanwhile reaches nothing; its OK closes it. The version
// window's texts are black too and its OK closes it. The second opening of
// each is closed by Escape, and the story goes on after each.
class SampleLicenceWindowsRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleLicenceWindowsRealInputTest, TabsOkAndEscapeWorkWithRealInput) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (window_manager ? "LicenceWindowsOpenbox" : "LicenceWindows");
  int licence_opened = 0, version_opened = 0;
  std::string page, game_window;
  ImageBgra first_page, second_page, version;
  auto prepare = [&](const XServer& x, XInputDriver& driver) {
    driver.set_dialog_work("ライセンス", [&, env = x.env(), display = x.display()](const std::string& id) {
      if (++licence_opened > 1) return false;
      first_page = WindowPicture(display, id);
      // The bar at the top splits its width between the two tabs.
      const std::uint64_t before = e2e::WindowPixelHash(display, id);
      RunTool({"xdotool", "mousemove", "--window", id, "565", "22", "click", "1"}, env);
      if (WaitForRepaint(display, id, before)) second_page = WindowPicture(display, id);
      RunTool({"xdotool", "mousemove", "--window", id, "300", "200", "click", "1"}, env);
      RunTool({"xdotool", "key", "ctrl+a", "ctrl+c"}, env);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < deadline) {
        if (e2e::ReadClipboardText(display, &page) && page.find("second page") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      // The game's window takes no click while the licence is up: one that
      // reached it would show the next line with the window still open.
      game_window = driver.window();
      RunTool({"xdotool", "mousemove", "--window", game_window, "640", "640", "click", "1"}, env);
      // OK sits at the bottom right of the 760 x 540 client area.
      RunTool({"xdotool", "mousemove", "--window", id, "715", "516", "click", "1"}, env);
      return true;
    });
    driver.set_dialog_work("バージョン情報", [&, env = x.env(), display = x.display()](const std::string& id) {
      if (++version_opened > 1) return false;
      version = WindowPicture(display, id);
      // OK at the bottom right of the 760 x 380 client area.
      RunTool({"xdotool", "mousemove", "--window", id, "699", "314", "click", "1"}, env);
      return true;
    });
  };
  std::string log;
  ASSERT_TRUE(PlayOverlayForLog("LicenceWindows", "licence_windows", window_manager, 180, &log, prepare));
  SavePicture(first_page, work / "licence-first.png");
  SavePicture(second_page, work / "licence-second.png");
  SavePicture(version, work / "version.png");
  EXPECT_EQ(licence_opened, 2);
  EXPECT_EQ(version_opened, 2);
  EXPECT_EQ(log.find("[TScript] 実行失敗"), std::string::npos) << "a window did not open";
  EXPECT_EQ(page, "second page: the libraries' notices");
  // Black text in the text box and in the version window's first label.
  EXPECT_GT(CountDarkPixels(first_page, 12, 40, 736, 60, 60), 40) << "greyed text";
  EXPECT_GT(CountDarkPixels(second_page, 12, 40, 736, 60, 60), 40) << "greyed text";
  EXPECT_GT(CountDarkPixels(version, 80, 16, 664, 22, 60), 20) << "greyed text";
  e2e::ExpectInOrder(log, {"表示: \"ライセンスを確かめましょう。\"", "licence window closed",
                           "表示: \"もう一度ライセンスです。\"", "licence window closed",
                           "表示: \"版を確かめましょう。\"", "version window closed",
                           "表示: \"もう一度版です。\"", "version window closed", "表示: \"丘に着きました。\"",
                           "[TestSteps] 終わりまで進みました"});
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleLicenceWindowsRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The checkpoints of a play in `work` against their goldens (NAME.png for
// synthetic steps, x11-NAME.png with a little room for real input), and the
// same frames moved by a pixel or changed must not match; the number of
// checkpoints.
int ExpectPlayCheckpoints(const std::string& steps, const fs::path& work, bool real) {
  const fs::path captures = work / "captures";
  const char* prefix = real ? "x11-" : "";
  const GoldenTolerance tolerance = real ? GoldenTolerance{2, 0.001} : GoldenTolerance{};
  const int count = e2e::ExpectCheckpointsMatch(steps, captures, work.filename().string(), prefix, tolerance);
  e2e::ExpectAlteredCopiesFail(steps, captures, work / "altered", prefix, tolerance);
  return count;
}

// Plays a steps file three times: as synthetic steps, then with real X
// input without and with a window manager (work folders NAME + "Steps",
// "Real", "Openbox"). Each run must end with exit code 0 and every request
// carried out; `check` then looks at its work folder. With `with_sound` the
// game has the sounds made at build time and its audio is captured through
// SDL's disk driver into the work folder's audio/. With an `overlay` folder
// of the test data each run starts at its test scenario
// (e2e::StartAtTestOpening) instead of `args`. The StoryLines of the runs
// with these marks, in that order (fewer when a run failed).
std::vector<std::vector<std::string>> PlaySyntheticAndReal(
    const std::string& name, const std::string& steps_file, const std::vector<const char*>& marks,
    const std::function<void(const fs::path& work, bool real)>& check = nullptr, bool with_sound = false,
    const std::vector<std::string>& args = {}, const fs::path& overlay = {}) {
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/" + steps_file;
  const struct {
    const char* suffix;
    bool real;
    bool window_manager;
  } runs[] = {{"Steps", false, false}, {"Real", true, false}, {"Openbox", true, true}};
  std::vector<std::vector<std::string>> seen;
  for (const auto& r : runs) {
    SCOPED_TRACE(name + r.suffix);
    const fs::path work = PrepareGame(name + r.suffix);
    XServer x;
    std::string why;
    if (!x.Start(work / "home", r.window_manager, &why)) {
      ADD_FAILURE() << why;
      return seen;
    }
    XInputDriver driver(x, r.window_manager);
    e2e::ProgramRun run = RealInputRun(work, steps, x, driver, 300);
    run.args = overlay.empty() ? args : e2e::StartAtTestOpening(work / "game", overlay);
    if (!r.real) UseSyntheticInput(&run);
    if (with_sound) {
      e2e::CopySampleSounds(work / "game");
      fs::create_directories(work / "audio");
      run.extra_env.push_back("SDL_AUDIODRIVER=disk");
      run.extra_env.push_back("TORVEX_AUDIO_CAPTURE_DIR=" + (work / "audio").string());
    }
    const int code = e2e::RunPlay(work, run);
    if (code != 0) {
      ADD_FAILURE() << "exit code " << code << "\n" << e2e::TailOf((work / "game" / "torvex_diag.log").string(), 4000);
      return seen;
    }
    EXPECT_TRUE(driver.failures().empty());
    seen.push_back(StoryLines(work / "output.txt", marks));
    if (check) check(work, r.real);
  }
  return seen;
}

// A virtual game pad (a test switch of the steps) plays from the title to
// chapter 1's choice through the pad watcher alone; the one real key before
// it brings the window forward, as a player's desktop would. The pad's Down
// presses light ここで休む (the second band brighter than the first) and its
// A takes it: the guide's surprised line after the rest is shown. Both
// frames match their goldens.
TEST(SamplePadTest, PadPlaysTitleLinesAndChoiceThroughTheWatcher) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const fs::path work = PrepareGame("Pad");
  const fs::path game = work / "game";
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/sample_pad_steps.txt";
  XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", false, &why)) << why;
  XInputDriver driver(x, false);
  const int code = e2e::RunPlay(work, RealInputRun(work, steps, x, driver, 300));
  ASSERT_EQ(code, 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  EXPECT_TRUE(driver.failures().empty());
  EXPECT_EQ(driver.carried(), 1);  // the one real key; the pad did the rest
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((game / "torvex_diag.log").string(), &log));
  EXPECT_NE(log.find("[TestSteps] 終わりまで進みました"), std::string::npos);
  const ImageBgra lit = e2e::LoadCapture(work / "captures", "pad-choice");
  ASSERT_EQ(lit.width, 1280);
  EXPECT_GT(ToneOf(lit, 284, 272, 40, 40).light, ToneOf(lit, 284, 206, 40, 40).light + 20.0)
      << "the pad's Down lit the second choice";
  EXPECT_EQ(ExpectPlayCheckpoints(steps, work, true), 2);
}

// A new player's play with the mouse alone (the steps of
// tests/data/e2e/sample_mouse_steps.txt): はやく picked on the settings
// screen, the story from はじめから to the first ending by clicks, then
// from the title's つづきから on from the quick save to the second ending.
// Every request the X server carried was the pointer's, both endings'
// frames match their goldens, and the story's unlocks are kept. Without a
// window manager and under openbox.
class SampleMouseOnlyRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleMouseOnlyRealInputTest, ClicksAloneReachBothEndings) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(window_manager ? "MouseOnlyOpenbox" : "MouseOnly");
  const fs::path game = work / "game";
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/sample_mouse_steps.txt";
  std::vector<std::string> requests;
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, steps, window_manager, 600, {}, nullptr, &requests));
  EXPECT_GT(requests.size(), 40u);
  for (const std::string& request : requests) {
    EXPECT_TRUE(request.starts_with("click ") || request.starts_with("move ")) << request;
  }
  EXPECT_EQ(ExpectPlayCheckpoints(steps, work, true), 2);
  std::string diag, terminal;
  ReadWholeFileText((game / "torvex_diag.log").string(), &diag);
  ReadWholeFileText((work / "output.txt").string(), &terminal);
  e2e::ExpectStoryUnlocksKept(game, diag + terminal);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleMouseOnlyRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The opening movie skipped by a real Escape press: the scenario's movie
// wait ends on it, long before the movie's end.
TEST(SampleMovieRealInputTest, RealEscapeSkipsTheOpeningMovie) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const fs::path work = PrepareGame("MovieReal");
  XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", false, &why)) << why;
  XInputDriver driver(x, false);
  const int code =
      e2e::RunPlay(work, RealInputRun(work, std::string(TORVEX_E2E_DATA_DIR) + "/movie_steps.txt", x, driver, 300));
  ASSERT_EQ(code, 0) << e2e::TailOf((work / "output.txt").string(), 4000);
  EXPECT_TRUE(driver.failures().empty());
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "game" / "torvex_diag.log").string(), &log));
  EXPECT_NE(log.find("[シナリオ] movie 待ち終わり"), std::string::npos);
  EXPECT_NE(log.find("skipped=1"), std::string::npos);
  EXPECT_NE(log.find("[TestSteps] 終わりまで進みました"), std::string::npos);
}

// Holding Ctrl skips while it is held and stops at its release; F11 toggles
// full screen once. Played with real X input and as synthetic steps: the
// same lines in the same order.
TEST(SampleCtrlF11Test, RealInputShowsWhatTheStepsShow) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/sample_ctrl_f11_steps.txt";
  std::vector<std::string> seen[2];
  for (const bool real : {false, true}) {
    const fs::path work = PrepareGame(real ? "CtrlF11Real" : "CtrlF11Steps");
    XServer x;
    std::string why;
    ASSERT_TRUE(x.Start(work / "home", false, &why)) << why;
    XInputDriver driver(x, false);
    e2e::ProgramRun run = RealInputRun(work, steps, x, driver, 300);
    if (!real) UseSyntheticInput(&run);
    ASSERT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf((work / "game" / "torvex_diag.log").string(), 4000);
    seen[real ? 1 : 0] = StoryLines(work / "output.txt");
  }
  const std::vector<std::string>& lines = seen[1];
  EXPECT_EQ(seen[0], lines);
  // Skipped into chapter 1 and stopped there: the wait looks at Ctrl before it
  // reads the release, so at most the line after the chapter's first one shows.
  auto first = std::find(lines.begin(), lines.end(), "表示: \"第一章の始まりです。\"");
  ASSERT_NE(first, lines.end());
  EXPECT_LE(std::count_if(first + 1, lines.end(), [](const std::string& l) { return l.starts_with("表示"); }), 1);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("[画面]"); }), 1);
}

// Ctrl skips only while it is held, whichever wait takes its release: a
// line, a choice, a screen or a transition. Its marks in the story's log.
const std::vector<const char*> kCtrlReleaseMarks = {
    "表示: \"", "[クリック待ち] Ctrlスキップ", "[クリック待ち] 入力受付", "[クリック待ち] スキップモードON",
    "[クリック待ち] 右クリック", "[BacklogUI] Closed", "[Screen] Show 終了", "[画面遷移] curtain"};
// The curtain's first line, in the debug output and the diagnostic log.
const std::string kCurtainLine = "[画面遷移] curtain 既読=0 判定=play length=800 cover=400 out=400";

// Held from the opening's first line and let go while chapter 1's choice
// shows (sample_ctrl_choice_steps.txt): after 先へ進む the next line, never
// read, waits for a click, and S on it leaves skip mode off (only read lines
// may be skipped); the backlog closed with a right click leaves the message
// window shown, so one click goes on to the hill's line. Synthetic steps and
// real X input, without and with a window manager, see the same.
TEST(SampleCtrlReleaseTest, LetGoAtTheChoiceTheNextLineWaits) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "openbox"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const std::vector<std::vector<std::string>> seen =
      PlaySyntheticAndReal("CtrlChoice", "sample_ctrl_choice_steps.txt", kCtrlReleaseMarks);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], seen[2]);
  const std::vector<std::string>& lines = seen[1];
  const auto onward = std::find(lines.begin(), lines.end(), "表示: \"先へ進みます。\"");
  ASSERT_NE(onward, lines.end());
  EXPECT_EQ(std::vector<std::string>(onward + 1, lines.end()),
            (std::vector<std::string>{"[BacklogUI] Closed", "[クリック待ち] 入力受付(ジェスチャー判定後)",
                                      kCurtainLine, kCurtainLine, "表示: \"夕焼けの丘に着きました。\""}))
      << ::testing::PrintToString(lines);
}

// The test scenario of ctrl_release/: Ctrl held from its first line is let
// go over a screen, then held again and let go during a curtain that Ctrl
// may not shorten; the line after each waits for a click. Synthetic steps
// and real X input, without and with a window manager.
TEST(SampleCtrlReleaseTest, LetGoOverAScreenOrDuringATransitionTheNextLineWaits) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "openbox"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const std::vector<std::vector<std::string>> seen =
      PlaySyntheticAndReal("CtrlRelease", "ctrl_release/steps.txt", kCtrlReleaseMarks, nullptr, false, {},
                           fs::path(TORVEX_E2E_DATA_DIR) / "ctrl_release");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], seen[2]);
  const std::string skipped = "[クリック待ち] Ctrlスキップ（スキップモード互換）";
  const std::string clicked = "[クリック待ち] 入力受付(ジェスチャー判定後)";
  EXPECT_EQ(seen[1], (std::vector<std::string>{"表示: \"一つ目の行です。\"", skipped, "表示: \"二つ目の行です。\"",
                                               skipped, "[Screen] Show 終了: ctrlscreen -> \"pick:close\"",
                                               "表示: \"画面の後の行です。\"", clicked, "表示: \"遷移の前の行です。\"",
                                               skipped, kCurtainLine, kCurtainLine,
                                               "表示: \"遷移の後の行です。\"", clicked}))
      << ::testing::PrintToString(seen[1]);
}

// The lights of the message window's buttons (sample_lights_steps.txt, from
// chapter 3's start): skip mode run over read lines keeps the skip button
// lit at the walk's choice and S there puts it out, and once the backlog is
// closed by a right click far from the buttons none is lit. Synthetic steps
// and real X input, without and with a window manager, each frame against
// its golden.
TEST(SampleLightsTest, TheSkipLightFollowsTheModeAtAChoiceAndNoneStaysLitAfterTheBacklog) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "openbox"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const std::string steps = "sample_lights_steps.txt";
  const auto check = [&steps](const fs::path& work, bool real) {
    EXPECT_EQ(ExpectPlayCheckpoints(std::string(TORVEX_E2E_DATA_DIR) + "/" + steps, work, real), 3);
  };
  const std::vector<std::vector<std::string>> seen =
      PlaySyntheticAndReal("Lights", steps, {"表示: \"", "[選択肢] S: ", "[BacklogUI] Closed"}, check, false,
                           e2e::StartAtHillWalk());
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], seen[2]);
}

// A free 2D game run by a system script of a test scenario (the test data's
// g2d_run), with the 2D test input on (the window is never brought to the
// front in a test run): its first run ends at its time-out, and in the
// second P, as synthetic steps and as real X input with and without a window
// manager, pauses it; the script ends the game and the story goes on.
class SampleGame2DRunTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleGame2DRunTest, PPausesTheSecondRunAndTheStoryGoesOn) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/sample_g2d_run_steps.txt";
  const std::vector<bool> kinds = window_manager ? std::vector<bool>{true} : std::vector<bool>{false, true};
  for (const bool real : kinds) {
    const fs::path work = PrepareGame(std::string("Game2DRun") + (real ? "Real" : "Steps") + (window_manager ? "Openbox" : ""));
    const fs::path game = work / "game";
    const std::vector<std::string> args = e2e::StartAtTestOpening(game, fs::path(TORVEX_E2E_DATA_DIR) / "g2d_run");
    if (real) {
      ASSERT_NO_FATAL_FAILURE(
          PlayWithRealInput(work, steps, window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, nullptr, args));
    } else {
      XServer x;
      std::string why;
      ASSERT_TRUE(x.Start(work / "home", false, &why)) << why;
      XInputDriver driver(x, false);
      e2e::ProgramRun run = RealInputRun(work, steps, x, driver, 300);
      UseSyntheticInput(&run);
      run.extra_env.push_back("TORVEX_G2D_TEST_INPUT=1");
      run.args = args;
      ASSERT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
    }
    std::string log;
    ASSERT_TRUE(ReadWholeFileText((game / "torvex_debug.log").string(), &log));
    e2e::ExpectInOrder(log, {"[Game2D] begin 320x180 ステップ 60/秒 ", "[Game2D] 2D のモードの種類: フリーモード（free）\n",
                             "[Game2D] run の終わり: timeout（", "[Game2D] run の終わり: pause（", "[Game2D] end\n"});
    EXPECT_EQ(e2e::CountOf(log, "[Game2D] run の終わり: "), 2u) << (real ? "real" : "steps");
    std::string output;
    ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &output));
    e2e::ExpectInOrder(output, {"[Script] first run timeout\n", "[Script] second run pause\n"});
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleGame2DRunTest, ::testing::Bool(), WindowManagerCaseName);

// The sample's 2D stage in the story (the play starts at its *start) played with
// real X input, the 2D test input on: Return closes the 2D game's message,
// Down and Return take the second way of its choice tagged q1 (the open
// choice window against its golden), so the scenario's branch for q1 = 2
// shows its line; the clicks on the text and on the window's quick save
// and quick load buttons keep the coins the stage left over the load.
TEST(SampleGame2DStageRealInput, TheChoiceKeysTakeTheirBranchAndQuickSaveAndLoadKeepTheCoins) {
  if (const char* tool = MissingRealInputTool(false)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame("Game2DStageReal");
  const fs::path game = work / "game";
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/g2d_state_steps.txt", false,
                                            300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, nullptr, e2e::StartAt("scenario/g2dtest.txt", "start")));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((game / "torvex_debug.log").string(), &log));
  e2e::ExpectInOrder(log, {"[Game2D] run の終わり: choose:q1", "[Game2D] g2d_run system/g2dstage → timeout (0)",
                           "表示: \"左の道を選びました。\"", "表示: \"時間切れでした（コイン 3）\"",
                           "表示: \"コインは 9 枚になりました。\"", "表示: \"時間切れでした（コイン 3）\"",
                           "表示: \"コインは 9 枚になりました。\""});
  const ImageBgra choice = e2e::LoadCapture(work / "captures", "g2d-choice");
  EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(choice), TORVEX_E2E_DATA_DIR, (work / "diff").string(), "g2d-choice"));
  EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(MovedRightByOnePixel(choice)), TORVEX_E2E_DATA_DIR,
                               (work / "altered").string(), "g2d-choice"));
}

// The 2D walk of chapter 2 (the play starts at chapter 2's pages) with real keys:
// ひと休みして遊ぶ, then xdotool holds Right until the square stands at the
// right wall and Down until it reaches the goal; the walk ends as clear,
// the square rests on the goal (its golden; with real keys the frame each
// move arrives in varies, so only the frame at rest is compared) and the
// story shows its clear line. Without a window manager and under openbox.
class SampleGame2DWalkRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleGame2DWalkRealInputTest, HeldKeysTakeTheSquareToTheGoal) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("Game2DWalk") + (window_manager ? "Openbox" : ""));
  const fs::path game = work / "game";
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/g2d_walk_steps.txt",
                                            window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, nullptr, e2e::StartAt("scenario/pages.txt", "begin")));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Script] walk corner", "[Script] walk clear", "[Game2D] g2d_run system/walk → clear",
                           "表示: \"ゴールに着きました。"});
  const ImageBgra rest = e2e::LoadCapture(work / "captures", "g2d-walk");
  EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(rest), TORVEX_E2E_DATA_DIR, (work / "diff").string(), "g2d-walk"));
  EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(MovedRightByOnePixel(rest)), TORVEX_E2E_DATA_DIR,
                               (work / "altered").string(), "g2d-walk"));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleGame2DWalkRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The RPG menu and the town's shop over the story (made ready as in the
// synthetic run) with real keys: the potion tried on the hero, two potions
// bought; the story reads the count, gold and trades. With real keys the
// frame each press arrives in varies, so only the log is compared. Without
// a window manager and under openbox.
class SampleRpgMenuRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleRpgMenuRealInputTest, KeysUseTheMenuAndBuyTwoPotions) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("RpgMenu") + (window_manager ? "Openbox" : ""));
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/rpg_menu_steps.txt",
                                            window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, nullptr,
                                            e2e::StartAtTestScenario(work / "game", "rpg_menu_shop.txt")));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectTheRpgMenuAndShopPlayed(log);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleRpgMenuRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// rpg_battle slime_pair over the story, fought by the steps of
// rpg_battle_steps.txt with real keys: "attack" and the first enemy for each
// member, two turns; the battle is won and the story reads the answer and
// the gold; the command menu and the result line match the synthetic run's
// goldens. Without a window manager and under openbox.
class SampleRpgBattleRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleRpgBattleRealInputTest, KeysWinTheBattle) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const std::string name = std::string("RpgBattle") + (window_manager ? "Openbox" : "");
  const fs::path work = PrepareGame(name);
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/rpg_battle_steps.txt";
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, steps, window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr,
                                            nullptr, e2e::StartAtTestScenario(work / "game", "rpg_battle.txt")));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectTheRpgBattleWon(log);
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps, work / "captures", name), 2);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleRpgBattleRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The sample's RPG episode played by the steps of rpg_steps.txt with real
// keys: the hero walks up to the elder (checkpoint rpg-field against the
// synthetic run's golden) and talks to him, opens the chest, meets the
// locked gate, walks out to the field and wins the battle the grass starts
// (checkpoint rpg-grass-battle); the story tells the gold (checkpoint
// rpg-gold-line). Without a window manager and under openbox.
class SampleRpgEpisodeRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleRpgEpisodeRealInputTest, KeysTakeTheHeroThroughTheTownAndWinInTheGrass) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const std::string name = std::string("RpgEpisode") + (window_manager ? "Openbox" : "");
  const fs::path work = PrepareGame(name);
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/rpg_steps.txt";
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, steps, window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, nullptr, e2e::StartAt("scenario/rpgtown.txt", "start")));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectTheRpgEpisodePlayed(log);
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps, work / "captures", name), 3);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleRpgEpisodeRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The RPG town and the tactics battle reached from the story with real
// input from the title by the story's own route (the shipped scripts as
// they are); road_rpg_steps.txt clicks its way to 寄り道する and 町を歩く
// and leaves the town at the brook, road_tactics_steps.txt gets there with
// keys before any click and loses the battle by the turn limit; each
// comes back to chapter 2's pages. Under openbox the window is not
// activated: the keys work with the focus the window manager gave the new
// window. Without a window manager the window is given the input focus
// first, as a player's first click on it does. Without a window manager
// and under openbox.
class SampleRoadRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleRoadRealInputTest, TheDetourReachesTheTownAndTheBattleAndComesBack) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  for (const bool rpg : {true, false}) {
    SCOPED_TRACE(rpg ? "rpg" : "tactics");
    const fs::path work =
        PrepareGame(std::string(rpg ? "RoadRpg" : "RoadTactics") + (window_manager ? "Openbox" : ""));
    XServer x;
    std::string why;
    ASSERT_TRUE(x.Start(work / "home", window_manager, &why)) << why;
    XInputDriver driver(x, window_manager);
    driver.leave_focus_to_window_manager();
    const std::string steps =
        std::string(TORVEX_E2E_DATA_DIR) + (rpg ? "/road_rpg_steps.txt" : "/road_tactics_steps.txt");
    e2e::ProgramRun run = RealInputRun(work, steps, x, driver, 300);
    run.extra_env.push_back("TORVEX_G2D_TEST_INPUT=1");
    ASSERT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf((work / "game" / "torvex_diag.log").string(), 4000);
    EXPECT_TRUE(driver.failures().empty());
    std::string log;
    ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
    e2e::ExpectTheDetourPlayed(log, rpg);
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleRoadRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The RPG episode's look played by the steps of rpg_look_steps.txt with
// real keys: the hero stands facing left mirrored at the west wall, the
// menu opens in the sample's skin (both against their goldens), and the
// game is saved at the chest's line. Without a window manager and
// under openbox.
class SampleRpgLookRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleRpgLookRealInputTest, KeysWalkTheMirroredHeroOpenTheSkinnedMenuAndSave) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("RpgLook") + (window_manager ? "Openbox" : ""));
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/rpg_look_steps.txt";
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, steps, window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, nullptr, e2e::StartAt("scenario/rpgtown.txt", "start")));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Script] RpgTown party 2\n", "[Script] RpgTown event:box_opened on town at 7,3\n",
                           "slots -> \"slot:1\""});
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps, work / "captures", "rpg-look"), 2);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleRpgLookRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The saves of rpg_save_steps.txt made and loaded with real keys and clicks
// (without a window manager): each load builds the field again where its
// save stood and the saved line comes back.
TEST(SampleRpgSaveRealInputTest, QuickSavesDuringTheLinesBuildTheFieldAgain) {
  if (const char* tool = MissingRealInputTool(false)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame("RpgSave");
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/rpg_save_steps.txt", false,
                                            300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, nullptr, e2e::StartAt("scenario/rpgtown.txt", "start")));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectTheRpgSavesLoaded(log);
}

// The field menu's save of rpg_field_save_steps.txt with real keys and
// clicks: the mage follows the hero, the save screen closes back to the
// field (both against the synthetic run's goldens) and the save loads back
// into the field. Without a window manager and under openbox.
class SampleRpgFieldSaveRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleRpgFieldSaveRealInputTest, TheMenuSavesOnTheFieldAndTheSaveLoadsBackIntoIt) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const std::string name = std::string("RpgFieldSave") + (window_manager ? "Openbox" : "");
  const fs::path work = PrepareGame(name);
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/rpg_field_save_steps.txt";
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, steps, window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr,
                                            nullptr, e2e::StartAt("scenario/rpgtown.txt", "start")));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectTheRpgFieldSaveLoaded(log);
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps, work / "captures", name), 2);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleRpgFieldSaveRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The walk carried by the real mouse: xdotool presses the left button on
// the square, moves it in steps onto the goal and releases it there; the
// story sees the drag and the drop on the goal and the square rests on the
// goal (its golden). Without a window manager and under openbox.
class SampleGame2DDropRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleGame2DDropRealInputTest, TheMouseCarriesTheSquareOntoTheGoal) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("Game2DDrop") + (window_manager ? "Openbox" : ""));
  const fs::path game = work / "game";
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/g2d_drop_steps.txt",
                                            window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, nullptr, e2e::StartAt("scenario/pages.txt", "begin")));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Script] walk drag:player", "[Script] walk drop:goal",
                           "[Game2D] g2d_run system/walk → drop:goal", "表示: \"四角をゴールまで運びました。"});
  const ImageBgra rest = e2e::LoadCapture(work / "captures", "free-drop");
  EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(rest), TORVEX_E2E_DATA_DIR, (work / "diff").string(), "free-drop"));
  EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(MovedRightByOnePixel(rest)), TORVEX_E2E_DATA_DIR,
                               (work / "altered").string(), "free-drop"));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleGame2DDropRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The sample's shoot-'em-up episode with real input: a click on chapter 2's
// 敵を迎え撃つ (the play starts at chapter 2's pages), then its first 2.4 seconds play with no key held (the open game under
// the guide's line against its golden), then xdotool holds Left and Right
// for a moment each and Z until the stage is cleared, and the story says
// the score in its closing line. Without a window manager and under openbox.
class SampleShooterRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleShooterRealInputTest, HeldArrowsAndZClearTheStage) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("Shooter") + (window_manager ? "Openbox" : ""));
  const fs::path game = work / "game";
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/shooter_steps.txt",
                                            window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, nullptr, e2e::StartAt("scenario/pages.txt", "begin")));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Game2D] g2d_run system/Shooter → intro", "[Game2D] run の終わり: clear",
                           "[Game2D] g2d_run system/Shooter → clear", "表示: \"全部倒しました！"});
  EXPECT_EQ(log.find("やられてしまいました"), std::string::npos);
  const ImageBgra intro = e2e::LoadCapture(work / "captures", "shooter");
  EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(intro), TORVEX_E2E_DATA_DIR, (work / "diff").string(), "shooter"));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleShooterRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The shoot-'em-up with Shift (the slow key) pressed and held through the X
// server in its first run, as the synthetic steps of shooter_slow_steps.txt
// do: the ship shows its turning graze ring and its hitbox over it, the
// picture of the synthetic run's golden. Without a window manager and
// under openbox.
class SampleShooterSlowRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleShooterSlowRealInputTest, TheHeldSlowKeyShowsTheGrazeRingAndTheHitbox) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("ShooterSlow") + (window_manager ? "Openbox" : ""));
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/shooter_slow_steps.txt",
                                            window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, nullptr,
                                            e2e::StartAt("scenario/pages.txt", "begin")));
  const ImageBgra slow = e2e::LoadCapture(work / "captures", "shooter-slow");
  EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(slow), TORVEX_E2E_DATA_DIR, (work / "diff").string(), "shooter-slow"));
  EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(slow), TORVEX_E2E_DATA_DIR, (work / "altered").string(), "shooter"))
      << "the ring and the hitbox are not in the picture without the key";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleShooterSlowRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The sample's platform episode with real input: a click on chapter 2's
// 跳んで進む (the play starts at chapter 2's pages), then xdotool holds Right from the start to the half-way trigger, where the
// guide speaks over the open game (against its golden); the hero stands
// still in the snow of the next run until Right is held again to the goal,
// stopping where the synthetic keys stop it; the story says the score. Without a window manager and under
// openbox.
class SamplePlatformRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SamplePlatformRealInputTest, HeldRightRunsThroughTheStompAndTheCheckpointToTheGoal) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("Platform") + (window_manager ? "Openbox" : ""));
  const fs::path game = work / "game";
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/platform_steps.txt",
                                            window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, nullptr, e2e::StartAt("scenario/pages.txt", "begin")));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Script] platform half score 100 enemies 0", "[Game2D] g2d_run system/Platform → half",
                           "[Game2D] run の終わり: stage_clear", "表示: \"ゴールです！　点数は 100 点です。\""});
  EXPECT_EQ(log.find("やられてしまいました"), std::string::npos);
  // Both stops leave the hero where the synthetic keys do: the world runs
  // in fixed steps from the standstill where each held run starts, and the
  // key stays held through the window system's automatic repeat.
  EXPECT_EQ(e2e::CountOf(log, "[Script] platform at 348.333"), 1u);
  EXPECT_EQ(e2e::CountOf(log, "[Script] platform at 1868.5 176\n"), 1u);
  const ImageBgra half = e2e::LoadCapture(work / "captures", "platform");
  EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(half), TORVEX_E2E_DATA_DIR, (work / "diff").string(), "platform"));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SamplePlatformRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// Pixels more than 2 steps apart between two frames of a size, in the rows
// above and below the pause screen's shade (design rows 180 to 540); -1 for
// frames of two sizes.
int UnlikeAroundTheShade(const ImageBgra& a, const ImageBgra& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  const int top = 180 * a.height / 720, bottom = 540 * a.height / 720;
  const auto rows_from = [](const ImageBgra& image, int from) {
    ImageBgra rows = image;
    rows.height = image.height - from;
    rows.pixels.assign(image.pixels.begin() + static_cast<std::ptrdiff_t>(from) * image.stride, image.pixels.end());
    return rows;
  };
  return e2e::CountUnlikePixels(a, b, top, 2) +
         e2e::CountUnlikePixels(rows_from(a, bottom), rows_from(b, bottom), a.height - bottom, 2);
}

// Escape pressed for real in the shoot-'em-up and in the platform stage
// (the play starts at chapter 2's pages): the pause screen stands over the
// stopped game, whose picture above and below the shade is the last one
// before Escape (a frame or two of shots and foes in flight apart: real keys
// land a frame or so late); a real click on つづける plays on, and Escape and
// a click on やめる leave the stage with the story's line for it, not the
// lost game's. Without a window manager and under openbox.
class SampleStagePauseRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleStagePauseRealInputTest, EscapePausesAndTheQuitChoiceLeavesWithoutLosing) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  for (const std::string stage : {"shooter", "platform"}) {
    SCOPED_TRACE(stage);
    const fs::path work = PrepareGame("StagePause-" + stage + (window_manager ? "Openbox" : ""));
    ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/" + stage + "_pause_steps.txt",
                                              window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, nullptr,
                                              e2e::StartAt("scenario/pages.txt", "begin")));
    std::string log;
    ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
    e2e::ExpectInOrder(log, {"[Screen] Show 終了: stagepause -> \"pick:continue\"",
                             "[Screen] Show 終了: stagepause -> \"pick:quit\"", "[Game2D] run の終わり: cancel",
                             "表示: \"途中でやめました。"});
    EXPECT_EQ(log.find("やられてしまいました"), std::string::npos);
    const ImageBgra paused = e2e::LoadCapture(work / "captures", stage + "-pause");
    const ImageBgra before = e2e::LoadCapture(work / "captures", stage + "-before-pause");
    if (::testing::Test::HasFatalFailure()) return;
    const int unlike = UnlikeAroundTheShade(paused, before);
    EXPECT_GE(unlike, 0);
    EXPECT_LT(unlike, paused.width * paused.height / 2 / 50) << "the game's picture does not show around the shade";
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleStagePauseRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The platform episode saved at its checkpoint with the message window's
// quick save button clicked for real, the program quit, and at the next
// start the quick save loaded from the title's ロード with real clicks: the
// stage is built again at the checkpoint (its first run answers
// "restored" with the score and the used-up slime and trigger), under the
// guide's line (against its golden), and real Right held reaches the goal.
// Without a window manager and under openbox.
class SamplePlatformSaveRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SamplePlatformSaveRealInputTest, SavedAtTheCheckpointAndLoadedFromTheTitle) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("PlatformSave") + (window_manager ? "Openbox" : ""));
  const fs::path game = work / "game";
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/platform_save_steps.txt",
                                            window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, nullptr, e2e::StartAt("scenario/pages.txt", "begin")));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Script] platform half score 100 enemies 0", "[QuickSave] SaveState"});
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/platform_load_steps.txt",
                                            window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}));
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(
      log, {"[Game2D] 会話の間のセーブ: 再構築待ち（Platform・マップ platform1）",
            "[Game2D] 会話の間のセーブから再構築しました（アクション・Platform・マップ platform1・チェックポイント mid・点 "
            "100・使った物 2）",
            "[Script] platform restored score 100 enemies 1", "[Script] platform stage_clear score 100",
            "表示: \"ゴールです！　点数は 100 点です。\""});
  EXPECT_EQ(log.find("trigger:half"), std::string::npos);
  const ImageBgra resumed = e2e::LoadCapture(work / "captures", "platform-resumed");
  EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(resumed), TORVEX_E2E_DATA_DIR, (work / "diff").string(),
                              "platform-resumed"));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SamplePlatformSaveRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The stars game of chapter 2 (the play starts at chapter 2's pages) with real
// clicks: 星をつかまえる, then xdotool clicks each star where it rests once
// the stars have flown in; three catches end the game as clear, then real
// Down and Return in the host's choice window (against its golden) give the
// script its second item, やめる, and the story shows its win line. Without a
// window manager and under openbox.
class SampleGame2DStarsRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleGame2DStarsRealInputTest, ClicksOnTheRestingStarsCatchAllThree) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("Game2DStars") + (window_manager ? "Openbox" : ""));
  const fs::path game = work / "game";
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/g2d_stars_steps.txt",
                                            window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, nullptr, e2e::StartAt("scenario/pages.txt", "begin")));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Game2D] run の終わり: tap:star1", "[Script] stars caught star1 (1)",
                           "[Script] stars caught star2 (2)", "[Script] stars caught star3 (3)",
                           "[Script] stars clear 3", "[Script] stars again choose:stars_again 2",
                           "[Game2D] g2d_run system/stars → clear", "表示: \"三つの星をつかまえました。",
                           "表示: \"つかまえた星: 3\""});
  EXPECT_EQ(log.find("星は逃げてしまいました"), std::string::npos);
  const ImageBgra menu = e2e::ScaleDesignArea(e2e::LoadCapture(work / "captures", "g2d-menu"));
  EXPECT_TRUE(MatchesGoldenIn(menu, TORVEX_E2E_DATA_DIR, (work / "diff").string(), "g2d-menu"));
  EXPECT_FALSE(MatchesGoldenIn(RedAndBlueSwapped(menu), TORVEX_E2E_DATA_DIR, (work / "altered").string(), "g2d-menu"));
}

// The same game with the choice window answered by the mouse: the pointer
// over the drawn やめる moves the highlight to it (the same golden as with
// the Down key) and a real click there takes it, although the window's
// items lie at a quarter of those design pixels in the game's own pixels.
TEST_P(SampleGame2DStarsRealInputTest, AClickOnTheDrawnItemOfTheChoiceWindowTakesIt) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("Game2DStarsMouse") + (window_manager ? "Openbox" : ""));
  const fs::path game = work / "game";
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/g2d_stars_mouse_steps.txt",
                                            window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, nullptr, e2e::StartAt("scenario/pages.txt", "begin")));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Script] stars clear 3", "[Script] stars again choose:stars_again 2",
                           "[Game2D] g2d_run system/stars → clear", "表示: \"つかまえた星: 3\""});
  const ImageBgra menu = e2e::ScaleDesignArea(e2e::LoadCapture(work / "captures", "g2d-menu"));
  EXPECT_TRUE(MatchesGoldenIn(menu, TORVEX_E2E_DATA_DIR, (work / "diff").string(), "g2d-menu"));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleGame2DStarsRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// A zoomed free game (tests/data/e2e/zoom_tap: a box in a 1280 x 720 game),
// as synthetic steps and with real X input without and with a window
// manager: in the captured frames the box is drawn about the middle of the
// picture (at zoom 2 at 560..720 x 280..440, at zoom 0.5 at 320..400 x
// 180..260), a click on it is a tap on the box and Game2D.spriteAt finds it
// under the pointer, and a click on empty black where a picture zoomed from
// its corner would show it is a tap on nothing.
TEST(SampleZoomedTapTest, AClickOnTheDrawnBoxTapsItAtZoom2AndAHalf) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "openbox"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  auto check = [](const fs::path& work, bool) {
    const struct {
      const char* capture;
      int left, top, right, bottom;  // the drawn box, right and bottom excluded
      int empty_x, empty_y;          // the click on black
    } zooms[] = {{"zoomtap-2", 560, 280, 720, 440, 1250, 700}, {"zoomtap-half", 320, 180, 400, 260, 40, 40}};
    for (const auto& z : zooms) {
      const ImageBgra frame = e2e::LoadCapture(work / "captures", z.capture);
      ASSERT_EQ(frame.width * 10000 + frame.height, 1280 * 10000 + 720) << z.capture;
      // The box is #40C0FF; the picture around it black.
      const auto is_box = [&frame](int x, int y) {
        const std::uint8_t* p = frame.pixels.data() + static_cast<std::size_t>(y) * frame.stride + x * 4;
        return std::abs(p[0] - 0xFF) <= 2 && std::abs(p[1] - 0xC0) <= 2 && std::abs(p[2] - 0x40) <= 2;
      };
      const auto is_black = [&frame](int x, int y) {
        const std::uint8_t* p = frame.pixels.data() + static_cast<std::size_t>(y) * frame.stride + x * 4;
        return p[0] <= 2 && p[1] <= 2 && p[2] <= 2;
      };
      const int mid_x = (z.left + z.right) / 2, mid_y = (z.top + z.bottom) / 2;
      for (const auto& [x, y] : {std::pair{z.left, z.top}, {z.right - 1, z.bottom - 1}, {mid_x, mid_y}}) {
        EXPECT_TRUE(is_box(x, y)) << z.capture << ": the box at " << x << "," << y;
      }
      for (const auto& [x, y] : {std::pair{z.left - 1, mid_y}, {z.right, mid_y}, {mid_x, z.top - 1},
                                 {mid_x, z.bottom}, {z.empty_x, z.empty_y}}) {
        EXPECT_TRUE(is_black(x, y)) << z.capture << ": black at " << x << "," << y;
      }
    }
  };
  const std::vector<std::vector<std::string>> seen =
      PlaySyntheticAndReal("ZoomTap", "zoom_tap/steps.txt", {"[Script] zoomtap", "表示: \""}, check, false, {},
                           fs::path(TORVEX_E2E_DATA_DIR) / "zoom_tap");
  ASSERT_EQ(seen.size(), 3u);
  const std::vector<std::string> expected = {"[Script] zoomtap ready 2",
                                             "[Script] zoomtap 2 tap 1: tap:box [box]",
                                             "[Script] zoomtap 2 tap 2: tap []",
                                             "[Script] zoomtap ready 0.5",
                                             "[Script] zoomtap 0.5 tap 1: tap:box [box]",
                                             "[Script] zoomtap 0.5 tap 2: tap []",
                                             "表示: \"ズームした箱のゲームが終わりました。\""};
  for (const std::vector<std::string>& lines : seen) EXPECT_EQ(lines, expected);
}

// The same walk saved during its half-way line with the message window's
// quick save button and loaded back with its quick load button: the load
// builds the walk again, whose first run answers "restored" with the saved
// play time (the free mode keeps only the score and the time, so the
// square is back at its start: its golden), and the walk goes on to the
// goal. Without a window manager and under openbox.
class SampleGame2DResumeRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleGame2DResumeRealInputTest, AQuickLoadDuringTheHalfWayLineBuildsTheWalkAgain) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("Game2DResume") + (window_manager ? "Openbox" : ""));
  const fs::path game = work / "game";
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/g2d_walk_resume_steps.txt",
                                            window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, nullptr, e2e::StartAt("scenario/pages.txt", "begin")));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Script] walk half at ", "[QuickSave] SaveState", "[QuickSave] LoadState",
                           "[Game2D] 会話の間のセーブ: 再構築待ち（walk・マップ ）", "[Game2D] begin 320x180",
                           "[Game2D] 会話の間のセーブから再構築しました（フリーモード・walk・物 3・点 0）",
                           "[Script] walk restored at ", "[Script] walk clear", "[Game2D] g2d_run system/walk → clear",
                           "表示: \"ゴールに着きました。"});
  EXPECT_EQ(log.find("ゲームの途中ではセーブできません"), std::string::npos);
  // The play time at the half way point comes back with the load.
  const auto time_after = [&log](const std::string& head) {
    const std::size_t at = log.find(head);
    return at == std::string::npos ? std::string("(none)") : log.substr(at + head.size(), log.find('\n', at) - at - head.size());
  };
  EXPECT_EQ(time_after("[Script] walk restored at "), time_after("[Script] walk half at "));
  const ImageBgra resumed = e2e::LoadCapture(work / "captures", "g2d-resumed");
  EXPECT_TRUE(
      MatchesGoldenIn(e2e::ScaleDesignArea(resumed), TORVEX_E2E_DATA_DIR, (work / "diff").string(), "g2d-resumed"));
  // (An update of the goldens must not write the moved copy.)
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(MovedRightByOnePixel(resumed)), TORVEX_E2E_DATA_DIR,
                                 (work / "altered").string(), "g2d-resumed"));
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleGame2DResumeRealInputTest, ::testing::Bool(), WindowManagerCaseName);
// The text after `key` up to the next "・" or "）" in the first line of the
// log that holds `start`; empty when there is none.
std::string Game2DRecordField(const std::string& log, const std::string& start, const std::string& key) {
  const std::size_t line = log.find(start);
  if (line == std::string::npos) return {};
  const std::size_t end_of_line = log.find('\n', line);
  const std::size_t at = log.find(key, line);
  if (at == std::string::npos || at > end_of_line) return {};
  const std::size_t from = at + key.size();
  const std::size_t stop = std::min(log.find("・", from), log.find("）", from));
  return log.substr(from, stop - from);
}

// The walk of chapter 2 recorded with real keys (TORVEX_G2D_RECORD), then
// played in a second process under TORVEX_G2D_REPLAY with the same keys:
// the walk's first run (up to the first move) comes from the log there, its
// record hash and game hash are the recording's, and the story takes the
// same branch. Each move ends a run of the walk, and a process replays one
// log once, so the later runs of the replaying process are played live.
class SampleGame2DRecordReplayTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleGame2DRecordReplayTest, TheReplayedRunHasTheRecordedHashesAndTheSameBranch) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const std::string suffix = window_manager ? "Openbox" : "";
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/g2d_walk_steps.txt";
  const auto play = [&](const std::string& name, const std::string& env) {
    const fs::path work = PrepareGame(name + suffix);
    PlayWithRealInput(work, steps, window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1", env}, nullptr, nullptr, e2e::StartAt("scenario/pages.txt", "begin"));
    std::string log;
    EXPECT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
    return log;
  };
  const fs::path record = fs::path(TORVEX_E2E_WORK_DIR) / ("Game2DRecordLog" + suffix) / "walk.txt";
  fs::remove_all(record.parent_path());
  fs::create_directories(record.parent_path());
  std::string recorded;
  ASSERT_NO_FATAL_FAILURE(recorded = play("Game2DRecord", "TORVEX_G2D_RECORD=" + record.string()));
  ASSERT_TRUE(fs::exists(record));
  const std::string written = "[Game2D] 記録: 書きました（" + record.string() + "・";
  const std::string steps_recorded = Game2DRecordField(recorded, written, "ステップ ");
  const std::string record_hash = Game2DRecordField(recorded, written, "記録のハッシュ値 ");
  const std::string game_hash = Game2DRecordField(recorded, written, "ゲームのハッシュ値 ");
  ASSERT_EQ(record_hash.size(), 16u) << recorded;
  ASSERT_EQ(game_hash.size(), 16u) << recorded;
  EXPECT_NE(steps_recorded, "0");

  std::string replayed;
  ASSERT_NO_FATAL_FAILURE(replayed = play("Game2DReplay", "TORVEX_G2D_REPLAY=" + record.string()));
  const std::string begun = "[Game2D] 再生: 記録を流します（" + record.string() + "・";
  EXPECT_EQ(Game2DRecordField(replayed, begun, "ステップ "), steps_recorded) << replayed;
  EXPECT_EQ(Game2DRecordField(replayed, begun, "記録のハッシュ値 "), record_hash);
  EXPECT_EQ(Game2DRecordField(replayed, "[Game2D] 再生: run が先に終わりました（", "流したステップ "),
            steps_recorded + "/" + steps_recorded);
  EXPECT_EQ(Game2DRecordField(replayed, "[Game2D] 再生: run が先に終わりました（", "ゲームのハッシュ値 "), game_hash);
  EXPECT_EQ(replayed.find("[Game2D] 記録: 書"), std::string::npos) << "the replaying process records nothing";
  for (const std::string* log : {&recorded, &replayed}) {
    e2e::ExpectInOrder(*log, {"[Game2D] g2d_run system/walk → clear", "表示: \"ゴールに着きました。"});
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleGame2DRecordReplayTest, ::testing::Bool(), WindowManagerCaseName);

// The shoot-'em-up episode recorded with real keys (TORVEX_G2D_RECORD: its
// intro run writes the file itself, the run played with the arrows and Z
// the "_1" file), then played in a second process under TORVEX_G2D_REPLAY
// with that "_1" log: the run ends with the same word and logs the same
// fingerprint and game hash. Both runs have one header; the stage log
// starts from the game the intro left open (the game hash the intro ended
// with), so the intro run of the replaying process, which starts from a
// new game, does not take it (it says so and plays live, as it always plays
// the same way) and the second run does.
class SampleShooterRecordReplayTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleShooterRecordReplayTest, TheReplayedStageEndsTheSameWayWithTheRecordedFingerprint) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const std::string suffix = window_manager ? "Openbox" : "";
  const auto play = [&](const std::string& name, const std::string& env) {
    const fs::path work = PrepareGame(name + suffix);
    PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/shooter_steps.txt", window_manager, 300,
                      {"TORVEX_G2D_TEST_INPUT=1", env}, nullptr, nullptr, e2e::StartAt("scenario/pages.txt", "begin"));
    std::string log;
    EXPECT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
    return log;
  };
  const fs::path folder = fs::path(TORVEX_E2E_WORK_DIR) / ("ShooterRecordLog" + suffix);
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path record = folder / "stage.txt";
  const fs::path stage = folder / "stage_1.txt";
  std::string recorded;
  ASSERT_NO_FATAL_FAILURE(recorded = play("ShooterRecord", "TORVEX_G2D_RECORD=" + record.string()));
  ASSERT_TRUE(fs::exists(stage)) << recorded;
  const std::string written = "[Game2D] 記録: 書きました（" + stage.string() + "・";
  const std::string steps_recorded = Game2DRecordField(recorded, written, "ステップ ");
  const std::string fingerprint = Game2DRecordField(recorded, written, "記録のハッシュ値 ");
  const std::string game_hash = Game2DRecordField(recorded, written, "ゲームのハッシュ値 ");
  ASSERT_EQ(fingerprint.size(), 16u) << recorded;
  ASSERT_EQ(game_hash.size(), 16u) << recorded;
  EXPECT_GT(std::atoi(steps_recorded.c_str()), 144) << "more than the intro's 2.4 seconds";
  std::string text;
  ASSERT_TRUE(ReadWholeFileText(stage.string(), &text));
  EXPECT_EQ(text.rfind("#torvex-g2d-replay 1\nworld=shmup\nseed=0\nhz=60\nwidth=640\nheight=360\n", 0), 0u) << text;
  const std::string intro_written = "[Game2D] 記録: 書きました（" + record.string() + "・";
  const std::string stage_start = e2e::ReplayLogItem(text, "start");
  EXPECT_EQ(stage_start, Game2DRecordField(recorded, intro_written, "ゲームのハッシュ値 ")) << recorded;
  std::string intro_text;
  ASSERT_TRUE(ReadWholeFileText(record.string(), &intro_text));
  const std::string intro_start = e2e::ReplayLogItem(intro_text, "start");
  EXPECT_NE(intro_start, stage_start);
  // Left, Right and Z (the shot, bit 0) held through the window system are in the log.
  bool left = false, right = false, shot = false;
  std::istringstream lines(text.substr(text.find("---\n") + 4));
  for (std::string line; std::getline(lines, line);) {
    float move_x = 0, move_y = 0;
    unsigned held = 0;
    if (std::sscanf(line.c_str(), "%f %f %x", &move_x, &move_y, &held) != 3) continue;
    left = left || move_x < 0;
    right = right || move_x > 0;
    shot = shot || (held & 1u) != 0;
  }
  EXPECT_TRUE(left && right && shot) << text;

  std::string replayed;
  ASSERT_NO_FATAL_FAILURE(replayed = play("ShooterReplay", "TORVEX_G2D_REPLAY=" + stage.string()));
  EXPECT_NE(replayed.find("[Game2D] 再生: 記録の run とは始まりの状態が違うので流しません（記録 start=" + stage_start +
                          "・今 start=" + intro_start + "）"),
            std::string::npos)
      << replayed;
  const std::string begun = "[Game2D] 再生: 記録を流します（" + stage.string() + "・";
  EXPECT_EQ(Game2DRecordField(replayed, begun, "ステップ "), steps_recorded) << replayed;
  EXPECT_EQ(Game2DRecordField(replayed, begun, "記録のハッシュ値 "), fingerprint);
  const std::string ended = "[Game2D] 再生: run が先に終わりました（";
  EXPECT_EQ(Game2DRecordField(replayed, ended, "流したステップ "), steps_recorded + "/" + steps_recorded);
  EXPECT_EQ(Game2DRecordField(replayed, ended, "ゲームのハッシュ値 "), game_hash);
  EXPECT_EQ(replayed.find("[Game2D] 記録: 書"), std::string::npos) << "the replaying process records nothing";
  for (const std::string* log : {&recorded, &replayed}) {
    e2e::ExpectInOrder(*log, {"[Game2D] g2d_run system/Shooter → intro", "[Game2D] run の終わり: clear",
                              "[Game2D] g2d_run system/Shooter → clear", "表示: \"全部倒しました！"});
  }
  // The same score is said.
  const auto score = [](const std::string& log) {
    const std::string said = "[Script] shooter clear score ";
    const std::size_t at = log.find(said);
    return at == std::string::npos ? std::string("(none)") : log.substr(at + said.size(), log.find('\n', at) - at - said.size());
  };
  EXPECT_EQ(score(replayed), score(recorded));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleShooterRecordReplayTest, ::testing::Bool(), WindowManagerCaseName);
// The same walk with the author tools on (TORVEX_G2D_DEBUG=1, the frame
// profiler writing a CSV file): F9 pressed through the window system shows
// the overlay, whose picture matches its golden below the panel (the panel
// shows changing timings and may be as wide as the game, so its rows are
// blanked); the profile has its header and one row per frame the runs
// counted, and the log its run summaries; played once more in log mode
// (without a window manager only), the log has the 60-frame summaries.
// Without a window manager and under openbox.
class SampleGame2DOverlayRealInputTest : public ::testing::TestWithParam<bool> {};

// The panel's rows of a capture scaled to the golden's size: cleared.
ImageBgra WithoutOverlayPanel(ImageBgra image) {
  const int rows = std::min(image.height, image.height * 130 / 180);
  for (int y = 0; y < rows; ++y) std::fill_n(&image.pixels[static_cast<std::size_t>(y * image.stride)], image.width * 4, 0);
  return image;
}

TEST_P(SampleGame2DOverlayRealInputTest, F9ShowsTheOverlayAndTheProfileHasARowPerFrame) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("Game2DOverlay") + (window_manager ? "Openbox" : ""));
  const fs::path game = work / "game";
  const fs::path csv = work / "Walk-Frames.CSV";
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(
      work, std::string(TORVEX_E2E_DATA_DIR) + "/g2d_overlay_steps.txt", window_manager, 300,
      {"TORVEX_G2D_TEST_INPUT=1", "TORVEX_G2D_DEBUG=1", "TORVEX_G2D_PROFILE=" + csv.string()}, nullptr, nullptr, e2e::StartAt("scenario/pages.txt", "begin")));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Game2D] 測定: 1 コマの内訳を記録します（" + csv.string() + "）", "[Game2D] 測定 run（run ",
                           "[Script] walk clear", "[Game2D] g2d_run system/walk → clear"});
  // Frames of every run as its end line counts them.
  std::size_t frames = 0, runs = 0;
  for (std::size_t at = log.find("run の終わり: "); at != std::string::npos; at = log.find("run の終わり: ", at + 1)) {
    const std::size_t open = log.find("（", at), line_end = log.find('\n', at);
    if (open == std::string::npos || open > line_end) continue;
    const std::string count = log.substr(open + std::string("（").size());
    if (count.find(" コマ・") == std::string::npos || !std::isdigit(static_cast<unsigned char>(count[0]))) continue;
    frames += static_cast<std::size_t>(std::atoi(count.c_str()));
    ++runs;
  }
  EXPECT_EQ(e2e::CountOf(log, "[Game2D] 測定 run（"), runs);
  std::ifstream rows_file(csv, std::ios::binary);
  ASSERT_TRUE(rows_file.good()) << "the file of exactly that name";
  std::vector<std::string> rows;
  for (std::string row; std::getline(rows_file, row);) rows.push_back(row);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].rfind("run,frame,total_ms,steps,input_ms,", 0), 0u);
  EXPECT_EQ(rows.size(), frames + 1) << "one header, then a row per frame";
  EXPECT_EQ(std::count(rows.back().begin(), rows.back().end(), ','), 38);

  const ImageBgra shown = WithoutOverlayPanel(e2e::ScaleDesignArea(e2e::LoadCapture(work / "captures", "g2d-overlay")));
  EXPECT_TRUE(MatchesGoldenIn(shown, TORVEX_E2E_DATA_DIR, (work / "diff").string(), "g2d-overlay"));
  EXPECT_FALSE(MatchesGoldenIn(MovedRightByOnePixel(shown), TORVEX_E2E_DATA_DIR, (work / "altered").string(),
                               "g2d-overlay"));
  if (window_manager) return;

  // In log mode the long first run (over 60 frames) is summarised every 60
  // frames as well.
  const fs::path again = PrepareGame("Game2DOverlayLog");
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(again, std::string(TORVEX_E2E_DATA_DIR) + "/g2d_overlay_steps.txt", false,
                                            300, {"TORVEX_G2D_TEST_INPUT=1", "TORVEX_G2D_DEBUG=1", "TORVEX_G2D_PROFILE=log"}, nullptr, nullptr, e2e::StartAt("scenario/pages.txt", "begin")));
  ASSERT_TRUE(ReadWholeFileText((again / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Game2D] 測定: 1 コマの内訳を記録します（記録へ 60 コマごと）", "[Game2D] 測定 60 コマ（run 0・60 コマ）: 平均 ",
                           "[Game2D] 測定 run（run 1・", "[Game2D] g2d_run system/walk → clear"});
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleGame2DOverlayRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The RPG town with the debug overlay (TORVEX_G2D_DEBUG=1): F9 pressed
// through the window system over the field, the pointer on the west wall,
// shows the walls tinted as code 1, the elder boxed grey on his feet, the
// player boxed green and the pointer's cell outlined; the town's part of the
// picture matches its golden (the panel beside it shows changing timings
// and is left out). Without a window manager and under openbox.
class SampleRpgDebugViewRealInputTest : public ::testing::TestWithParam<bool> {};

// A capture scaled to the golden's size with everything but the town (192
// x 144 pixels in the middle, 8 pixels round it) cleared.
ImageBgra OnlyTheTown(ImageBgra image) {
  const int left = image.width / 2 - 104, right = image.width / 2 + 104;
  const int top = image.height / 2 - 80, bottom = image.height / 2 + 80;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (x >= left && x < right && y >= top && y < bottom) continue;
      std::fill_n(&image.pixels[static_cast<std::size_t>(y * image.stride + x * 4)], 4, 0);
    }
  }
  return image;
}

TEST_P(SampleRpgDebugViewRealInputTest, F9ShowsTheTownsWallsAndPeople) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(std::string("RpgDebugView") + (window_manager ? "Openbox" : ""));
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/rpg_debug_view_steps.txt",
                                            window_manager, 300, {"TORVEX_G2D_TEST_INPUT=1", "TORVEX_G2D_DEBUG=1"},
                                            nullptr, nullptr, e2e::StartAt("scenario/rpgtown.txt", "start")));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Script] RpgTown map 1"});
  const ImageBgra shown = OnlyTheTown(e2e::ScaleDesignArea(e2e::LoadCapture(work / "captures", "rpg-debug-view")));
  EXPECT_TRUE(MatchesGoldenIn(shown, TORVEX_E2E_DATA_DIR, (work / "diff").string(), "rpg-debug-view"));
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    EXPECT_FALSE(MatchesGoldenIn(MovedRightByOnePixel(shown), TORVEX_E2E_DATA_DIR, (work / "altered").string(),
                                 "rpg-debug-view"));
  }
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleRpgDebugViewRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// The same walk on SDL's virtual game pad: its left stick pushed right,
// then down, takes the square to the goal, and the story shows its clear
// line.
TEST(SampleGame2DWalkPadTest, TheStickTakesTheSquareToTheGoal) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const fs::path work = PrepareGame("Game2DWalkPad");
  const fs::path game = work / "game";
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/g2d_walk_pad_steps.txt",
                                            false, 300, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, nullptr, e2e::StartAt("scenario/pages.txt", "begin")));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Script] walk corner", "[Script] walk clear", "[Game2D] g2d_run system/walk → clear",
                           "表示: \"ゴールに着きました。"});
}

// Little-endian 32-bit B G R A of a top-down BMP snapshot at (x, y).
std::uint32_t SnapshotPixel(const std::vector<std::uint8_t>& bmp, int width, int x, int y) {
  const std::size_t i = 54 + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  if (i + 4 > bmp.size()) return 0;
  return bmp[i] | (bmp[i + 1] << 8) | (bmp[i + 2] << 16) | (static_cast<std::uint32_t>(bmp[i + 3]) << 24);
}

// The sample prepared under `name` with the test scenario of the test data's
// question, which asks the sample's test question (system/TestQuestion) over
// the room, and the empty folder its dialog snapshots go to (work/snaps);
// the switches that start the story there go to `args`.
fs::path PrepareQuestionGame(const std::string& name, std::vector<std::string>* args) {
  const fs::path work = PrepareGame(name);
  *args = e2e::StartAtTestOpening(work / "game", fs::path(TORVEX_E2E_DATA_DIR) / "question");
  fs::create_directories(work / "snaps");
  return work;
}

// The picture-look question asked by a system script of a scenario: the
// pointer, moved by the X server onto No, lights it (a snapshot of the
// dialog shows No's rollover picture), a real click answers No, and the
// game's frames keep being presented while the question waits. Played
// without a window manager and under openbox.
class SampleDialogTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleDialogTest, PictureQuestionAnsweredNoWithRealInput) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  std::vector<std::string> args;
  const fs::path work = PrepareQuestionGame(window_manager ? "DialogOpenbox" : "Dialog", &args);
  const fs::path game = work / "game", snaps = work / "snaps";
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/sample_dialog_steps.txt",
                                            window_manager, 300, {"TORVEX_TEST_DIALOG_SNAP=" + snaps.string()},
                                            nullptr, nullptr, args));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((game / "torvex_diag.log").string(), &log));
  EXPECT_NE(log.find("[ダイアログ] 形: 画面の中"), std::string::npos) << "no compositor: drawn in the main window";
  EXPECT_NE(log.find("[ダイアログ] 答え=0"), std::string::npos);
  EXPECT_NE(log.find("[TestSteps] 終わりまで進みました"), std::string::npos);
  // Snapshots: No in its normal blue (50, 80, 180) at first, then lit
  // (140, 170, 250) once the pointer rests on it; yes stays green.
  bool normal = false, lit = false;
  for (const auto& entry : fs::directory_iterator(snaps)) {
    std::vector<std::uint8_t> bmp;
    ASSERT_TRUE(ReadWholeFile(entry.path().string(), &bmp));
    ASSERT_GE(bmp.size(), 54u + 1280u * 720u * 4u) << entry.path();
    const std::uint32_t no = SnapshotPixel(bmp, 1280, 752, 666);
    if (no == 0xFF3250B4u) normal = true;
    if (no == 0xFF8CAAFAu) lit = true;
    EXPECT_EQ(SnapshotPixel(bmp, 1280, 528, 666), 0xFF28A050u) << entry.path();
  }
  EXPECT_TRUE(normal);
  EXPECT_TRUE(lit);
  // The game's own frame carries the question: lit No, green yes.
  ImageBgra frame;
  ASSERT_EQ(DecodeImageFile((work / "captures" / "dialog.png").string(), &frame), ImageCodecStatus::kOk);
  ASSERT_EQ(frame.width, 1280);
  auto at = [&frame](int x, int y) {
    const std::uint8_t* p = &frame.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.stride) + static_cast<std::size_t>(x) * 4];
    return static_cast<std::uint32_t>(p[0]) | (p[1] << 8) | (p[2] << 16) | 0xFF000000u;
  };
  EXPECT_EQ(at(752, 666), 0xFF8CAAFAu);
  EXPECT_EQ(at(528, 666), 0xFF28A050u);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleDialogTest, ::testing::Bool(), WindowManagerCaseName);

// The same question answered with the keys alone (real X key presses, no
// pointer step): drawn in the game's window and, with a compositor, in its
// own window over it; without a window manager and under openbox.
class SampleDialogKeysTest : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(SampleDialogKeysTest, PictureQuestionAnsweredNoWithTheKeysAlone) {
  const auto [window_manager, composited] = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  if (composited && !OnPath("xcompmgr")) GTEST_SKIP() << "xcompmgr is not installed";
  std::vector<std::string> args;
  const fs::path work = PrepareQuestionGame(std::string("DialogKeys") + (composited ? "Composited" : "") +
                                                (window_manager ? "Openbox" : ""),
                                            &args);
  pid_t compositor = -1;
  std::string why;
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(
      work, std::string(TORVEX_E2E_DATA_DIR) + "/sample_dialog_keys_steps.txt", window_manager, 300, {},
      [&, composited = composited](const XServer& x, XInputDriver&) {
        if (composited) compositor = e2e::StartCompositor(x.env(), x.display(), &why);
      },
      nullptr, args));
  Stop(&compositor);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "game" / "torvex_diag.log").string(), &log));
  EXPECT_NE(log.find(composited ? "[ダイアログ] 形: 重ねた窓" : "[ダイアログ] 形: 画面の中"), std::string::npos) << why;
  EXPECT_NE(log.find("[ダイアログ] 答え=0"), std::string::npos);
  EXPECT_NE(log.find("[TestSteps] 終わりまで進みました"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(WindowManagersAndForms, SampleDialogKeysTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
                           return std::string(std::get<0>(info.param) ? "Openbox" : "NoWindowManager") +
                                  (std::get<1>(info.param) ? "Composited" : "Drawn");
                         });

// The same question with a compositor (xcompmgr) on the X server: it comes
// up as its own translucent window over the drawing area (the game's frame
// no longer carries it; the capture composes it in, as the compositor shows
// it), the pointer moved there by the X server lights No
// and the real click on it reaches that window and answers No.
class SampleDialogCompositedTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleDialogCompositedTest, PictureQuestionInItsOwnWindowAnsweredNo) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  if (!OnPath("xcompmgr")) GTEST_SKIP() << "xcompmgr is not installed";
  std::vector<std::string> args;
  const fs::path work = PrepareQuestionGame(window_manager ? "DialogCompositedOpenbox" : "DialogComposited", &args);
  const fs::path game = work / "game", snaps = work / "snaps";
  pid_t compositor = -1;
  std::string why;
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(
      work, std::string(TORVEX_E2E_DATA_DIR) + "/sample_dialog_steps.txt", window_manager, 300,
      {"TORVEX_TEST_DIALOG_SNAP=" + snaps.string()},
      [&](const XServer& x, XInputDriver&) { compositor = e2e::StartCompositor(x.env(), x.display(), &why); }, nullptr,
      args));
  Stop(&compositor);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((game / "torvex_diag.log").string(), &log));
  EXPECT_NE(log.find("[ダイアログ] 形: 重ねた窓"), std::string::npos) << why;
  EXPECT_NE(log.find("[ダイアログ] 答え=0"), std::string::npos);
  EXPECT_NE(log.find("[TestSteps] 終わりまで進みました"), std::string::npos);
  bool lit = false;
  for (const auto& entry : fs::directory_iterator(snaps)) {
    std::vector<std::uint8_t> bmp;
    ASSERT_TRUE(ReadWholeFile(entry.path().string(), &bmp));
    if (SnapshotPixel(bmp, 1280, 752, 666) == 0xFF8CAAFAu) lit = true;
  }
  EXPECT_TRUE(lit);
  ImageBgra frame;
  ASSERT_EQ(DecodeImageFile((work / "captures" / "dialog.png").string(), &frame), ImageCodecStatus::kOk);
  ASSERT_EQ(frame.width, 1280);
  // The capture holds what the player sees: the question's own window over
  // the game's frame, lit No and green yes, as in the drawn form.
  auto at = [&frame](int x, int y) {
    const std::uint8_t* p = &frame.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.stride) + static_cast<std::size_t>(x) * 4];
    return static_cast<std::uint32_t>(p[0]) | (p[1] << 8) | (p[2] << 16) | 0xFF000000u;
  };
  EXPECT_EQ(at(752, 666), 0xFF8CAAFAu);
  EXPECT_EQ(at(528, 666), 0xFF28A050u);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleDialogCompositedTest, ::testing::Bool(), WindowManagerCaseName);

// What the X server shows as the pointer's cursor: "arrow" and "hand" for
// the desktop's shapes (by the theme names the toolkit made them under),
// "custom" for a picture of the game's own (no name, gold pixels).
std::string CursorShown(const std::string& display) {
  e2e::PointerCursor cursor;
  if (!e2e::ReadPointerCursor(display, &cursor)) return "unread";
  for (const char* arrow : {"left_ptr", "default", "arrow"}) {
    if (cursor.name == arrow) return "arrow";
  }
  for (const char* hand : {"pointer", "pointing_hand", "hand2", "hand1"}) {
    if (cursor.name == hand) return "hand";
  }
  if (!cursor.name.empty()) return cursor.name;
  for (const std::uint32_t argb : cursor.argb) {
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    if ((argb >> 24) > 128 && r > 150 && g > 100 && b < 100) return "custom";
  }
  return "unnamed";
}

// The pointer over the picture question (tests/data/e2e/question_cursor),
// as the X server shows it, drawn in the main window (no compositor) and in
// a window of its own (xcompmgr), without a window manager and under
// openbox: without a cursor of the game's, the hand over No and the arrow
// away from the buttons; with the game's gold arrow, that arrow over both.
// In a window of its own under openbox the shield over the frame's title
// bar shows the game's cursor too: the arrow, then the gold arrow.
TEST(SampleQuestionPointerTest, TheQuestionShowsTheGamesCursorOrTheHandOverItsButtons) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "openbox", "xcompmgr", "xwininfo"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  for (const bool composited : {false, true}) {
    for (const bool window_manager : {false, true}) {
      const std::string name = std::string("QuestionPointer") + (composited ? "Composited" : "") +
                               (window_manager ? "Openbox" : "");
      SCOPED_TRACE(name);
      std::vector<std::string> shapes, shield;
      pid_t compositor = -1;
      std::string why;
      const auto prepare = [&](const XServer& x, XInputDriver& driver) {
        if (composited) compositor = e2e::StartCompositor(x.env(), x.display(), &why);
        driver.set_before_request([&, display = x.display(), env = x.env()](const std::string& request) {
          const bool away = request.rfind("move ", 0) == 0 && request != "move 752 666";
          if (!away && request.rfind("click ", 0) != 0) return;
          shapes.push_back(CursorShown(display));
          if (!away || !composited || !window_manager) return;
          // The frame's title bar, 10 pixels over the client area.
          std::string info;
          RunTool({"xwininfo", "-id", driver.window()}, env, &info);
          const std::size_t at = info.find("Absolute upper-left Y:");
          const int top = at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 22);
          RunTool({"xdotool", "mousemove", "400", std::to_string(top - 10)}, env);
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          shield.push_back(CursorShown(display));
        });
      };
      fs::path work;
      ASSERT_NO_FATAL_FAILURE(PlayOverlayWithRealInput(name, fs::path(TORVEX_E2E_DATA_DIR) / "question_cursor",
                                                       window_manager, 180, &work, prepare));
      Stop(&compositor);
      std::string log;
      ASSERT_TRUE(ReadWholeFileText((work / "game" / "torvex_diag.log").string(), &log));
      EXPECT_NE(log.find(composited ? "[ダイアログ] 形: 重ねた窓" : "[ダイアログ] 形: 画面の中"), std::string::npos) << why;
      // Over No, then away, for each question.
      EXPECT_EQ(shapes, (std::vector<std::string>{"hand", "arrow", "custom", "custom"}));
      if (composited && window_manager) EXPECT_EQ(shield, (std::vector<std::string>{"arrow", "custom"}));
    }
  }
}

// The client area's top-left corner on the screen (xwininfo); false when
// the window is not found.
bool ClientCorner(const std::vector<std::string>& env, const std::string& window, int* x, int* y) {
  std::string info;
  if (RunTool({"xwininfo", "-id", window}, env, &info) != 0) return false;
  const auto field = [&info](const char* name) {
    const std::size_t at = info.find(name);
    return at == std::string::npos ? -100000 : std::atoi(info.c_str() + at + std::strlen(name));
  };
  *x = field("Absolute upper-left X:");
  *y = field("Absolute upper-left Y:");
  return *x > -100000 && *y > -100000;
}

// A yes/no question in a window of its own (Confirm.askYesNo, the steps of
// tests/data/e2e/yesno_shield) while the game window is put over it (raised
// by another client; under openbox it stays under the question): a real
// click on the game window brings the question on top again and reaches
// nothing of the game's (the line after the question still waits), and
// under openbox the game window is moved by its frame's title bar while the
// question waits. Without a window manager and under openbox.
class SampleYesNoShieldRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleYesNoShieldRealInputTest, AClickOnTheGameWindowBringsTheQuestionBack) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  if (!OnPath("xwininfo")) GTEST_SKIP() << "xwininfo is not installed";
  int before = 0, after = 0;  // the question's place less the game's: put under it, then after the click
  int moved_x = 0, moved_y = 0;
  const auto prepare = [&](const XServer& x, XInputDriver& driver) {
    driver.set_dialog_work("進む確認", [&, env = x.env(), display = x.display()](const std::string& id) {
      const std::string game = driver.window();
      RunTool({"xdotool", "windowraise", game}, env);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      before = e2e::StackingPlace(display, id) - e2e::StackingPlace(display, game);
      RunTool({"xdotool", "mousemove", "--window", game, "300", "200", "click", "1"}, env);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      do {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        after = e2e::StackingPlace(display, id) - e2e::StackingPlace(display, game);
      } while (after < 0 && std::chrono::steady_clock::now() < until);
      if (!window_manager) return true;
      // The frame's title bar, 10 pixels over the client area, dragged
      // 120 right and 60 down.
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      if (!ClientCorner(env, game, &x0, &y0)) return false;
      RunTool({"xdotool", "mousemove", std::to_string(x0 + 400), std::to_string(y0 - 10), "mousedown", "1"}, env);
      for (int step = 1; step <= 6; ++step) {
        RunTool({"xdotool", "mousemove", std::to_string(x0 + 400 + 20 * step), std::to_string(y0 - 10 + 10 * step)},
                env);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      RunTool({"xdotool", "mouseup", "1"}, env);
      // The window manager moves the window as it takes the pointer's moves.
      const auto moved_until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      do {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!ClientCorner(env, game, &x1, &y1)) return false;
        moved_x = x1 - x0;
        moved_y = y1 - y0;
      } while ((moved_x != 120 || moved_y != 60) && std::chrono::steady_clock::now() < moved_until);
      RunTool({"xdotool", "windowactivate", "--sync", id}, env);
      return true;
    });
  };
  fs::path work;
  ASSERT_NO_FATAL_FAILURE(PlayOverlayWithRealInput(window_manager ? "YesNoShieldOpenbox" : "YesNoShield",
                                                   fs::path(TORVEX_E2E_DATA_DIR) / "yesno_shield", window_manager, 120,
                                                   &work, prepare));
  // openbox keeps the question over the window it belongs to.
  if (!window_manager) EXPECT_LT(before, 0) << "the game window was put over the question";
  EXPECT_GT(after, 0) << "the click on the game window brought the question on top";
  if (window_manager) {
    EXPECT_EQ(moved_x, 120);
    EXPECT_EQ(moved_y, 60);
  }
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"表示: \"問いの前の行です。\"", "表示: \"問いに答えました。\""});
  EXPECT_EQ(log.find("表示: \"おしまい。\""), std::string::npos) << "the click on the game window went on";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleYesNoShieldRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// What the screen shows at (px, py) of the window's client area, as
// 0xFFRRGGBB; 0 when it cannot be read.
std::uint32_t ShownClientPixel(const XServer& x, const std::string& window, int px, int py) {
  const ImageBgra area = ShownClientArea(x, window);
  if (px < 0 || py < 0 || px >= area.width || py >= area.height) return 0;
  const std::size_t at = static_cast<std::size_t>(py) * static_cast<std::size_t>(area.stride) + px * 4u;
  const std::uint8_t* p = &area.pixels[at];
  return static_cast<std::uint32_t>(p[0]) | (p[1] << 8) | (p[2] << 16) | 0xFF000000u;
}

// Asks `ready` every 20 ms for up to `ms` milliseconds; its last answer.
bool WaitUntil(const std::function<bool()>& ready, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Plays tests/data/e2e/question_drag_steps.txt: the picture question in
// its own window (xcompmgr) under openbox, asked over the room. Before the
// click on No, `act` gets the game window's client corner once the
// question's green yes shows there, and works the title bar. Checks that
// the question came up in its own window and that the click on No answered
// it; `log` gets the diagnostic log.
void PlayOverTheQuestionWindow(const std::string& name,
                               const std::function<void(const XServer&, const std::string&, int, int)>& act,
                               std::string* log) {
  std::vector<std::string> args;
  const fs::path work = PrepareQuestionGame(name, &args);
  pid_t compositor = -1;
  std::string why;
  bool acted = false;
  std::uint32_t yes_before = 0;
  const auto prepare = [&](const XServer& x, XInputDriver& driver) {
    compositor = e2e::StartCompositor(x.env(), x.display(), &why);
    driver.set_before_request([&, server = &x](const std::string& request) {
      if (acted || request.rfind("click 752 666", 0) != 0) return;
      acted = true;
      const std::string game = driver.window();
      int x0 = 0, y0 = 0;
      if (!ClientCorner(server->env(), game, &x0, &y0)) return;
      WaitUntil([&] { return (yes_before = ShownClientPixel(*server, game, 528, 666)) == 0xFF28A050u; }, 10000);
      act(*server, game, x0, y0);
    });
  };
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/question_drag_steps.txt", true,
                                            300, {}, prepare, nullptr, args));
  Stop(&compositor);
  ASSERT_TRUE(ReadWholeFileText((work / "game" / "torvex_diag.log").string(), log));
  EXPECT_NE(log->find("[ダイアログ] 形: 重ねた窓"), std::string::npos) << why;
  ASSERT_TRUE(acted);
  EXPECT_EQ(yes_before, 0xFF28A050u) << "the question's yes on the screen before the title bar was worked";
  EXPECT_NE(log->find("[ダイアログ] 答え=0"), std::string::npos) << "the click on No answered nothing";
  EXPECT_NE(log->find("[TestSteps] 終わりまで進みました"), std::string::npos);
}

// Whether the game window leaves (x, y) while the pointer goes its way
// over the screen with no button down, each step given time to move a
// window that follows it (as a move the window manager began and was never
// ended would); `*dx`, `*dy` get how far it went.
bool FollowsThePointerButtonUp(const std::vector<std::string>& env, const std::string& game, int x, int y, int* dx,
                               int* dy) {
  bool moved = false;
  for (int step = 1; step <= 6; ++step) {
    RunTool({"xdotool", "mousemove", std::to_string(x + 400 + 30 * step), std::to_string(y - 10 + 40 * step)}, env);
    int x1 = 0, y1 = 0;
    moved |= WaitUntil([&] { return ClientCorner(env, game, &x1, &y1) && (x1 != x || y1 != y); }, 250);
    if (x1 != x || y1 != y) *dx = x1 - x, *dy = y1 - y;
  }
  return moved;
}

// A real drag of the game window's title bar, 10 pixels over the client
// area: the pointer's travel from the press, in `steps` moves, each waited
// for until the window is there (up to 2 s), or with `at_once` the release
// sent in the same xdotool run as the last move, no wait between.
struct TitleBarDrag {
  const char* name;
  int dx, dy;
  int steps;
  bool at_once;
};

void PrintTo(const TitleBarDrag& drag, std::ostream* out) { *out << drag.name; }

// The picture question in its own window under openbox: while it waits, a
// drag of the game window's title bar, long or of a few pixels only, moves
// the game window by the pointer's travel, and the question comes along:
// the screen shows its green yes and blue No at their places in the moved
// window, the window stays there as the pointer then goes its way with the
// button up, and the click on No there answers the question.
class SampleQuestionDragTest : public ::testing::TestWithParam<TitleBarDrag> {};

TEST_P(SampleQuestionDragTest, TheTitleBarDraggedMovesTheGameWindowAndTheQuestionWithIt) {
  if (const char* tool = MissingRealInputTool(true)) GTEST_SKIP() << tool << " is not installed";
  if (!OnPath("xcompmgr")) GTEST_SKIP() << "xcompmgr is not installed";
  const TitleBarDrag drag = GetParam();
  int dx = 0, dy = 0, after_dx = 0, after_dy = 0;
  bool followed = false;
  std::uint32_t yes_after = 0, no_after = 0;
  std::string log;
  PlayOverTheQuestionWindow(
      std::string("QuestionDrag") + drag.name + "Openbox",
      [&](const XServer& server, const std::string& game, int x0, int y0) {
        const std::vector<std::string>& env = server.env();
        int x1 = 0, y1 = 0;
        RunTool({"xdotool", "mousemove", std::to_string(x0 + 400), std::to_string(y0 - 10), "mousedown", "1"}, env);
        for (int step = 1; step <= drag.steps; ++step) {
          const int sx = drag.dx * step / drag.steps, sy = drag.dy * step / drag.steps;
          std::vector<std::string> move = {"xdotool", "mousemove", std::to_string(x0 + 400 + sx),
                                           std::to_string(y0 - 10 + sy)};
          if (drag.at_once && step == drag.steps) {
            move.insert(move.end(), {"mouseup", "1"});
            RunTool(move, env);
            break;
          }
          RunTool(move, env);
          WaitUntil([&] { return ClientCorner(env, game, &x1, &y1) && x1 == x0 + sx && y1 == y0 + sy; }, 2000);
        }
        if (!drag.at_once) RunTool({"xdotool", "mouseup", "1"}, env);
        WaitUntil([&] { return ClientCorner(env, game, &x1, &y1) && x1 == x0 + drag.dx && y1 == y0 + drag.dy; },
                  5000);
        dx = x1 - x0;
        dy = y1 - y0;
        WaitUntil([&] { return (yes_after = ShownClientPixel(server, game, 528, 666)) == 0xFF28A050u; }, 5000);
        no_after = ShownClientPixel(server, game, 752, 666);
        followed = FollowsThePointerButtonUp(env, game, x1, y1, &after_dx, &after_dy);
      },
      &log);
  EXPECT_EQ(dx, drag.dx) << "the game window moved across by the drag";
  EXPECT_EQ(dy, drag.dy) << "the game window moved down by the drag";
  EXPECT_EQ(yes_after, 0xFF28A050u) << "the question's yes moved with the window";
  EXPECT_EQ(no_after, 0xFF3250B4u) << "the question's No moved with the window";
  EXPECT_FALSE(followed) << "the game window went with the pointer after the drag, by " << after_dx << "," << after_dy;
}

std::string TitleBarDragName(const ::testing::TestParamInfo<TitleBarDrag>& info) { return info.param.name; }

// 120 right and 60 down in six steps; 3 right, and 5 right and 3 down (8
// pixels of way), each in one move, under the toolkit's drag distance; 8
// right with the release at once.
INSTANTIATE_TEST_SUITE_P(Drags, SampleQuestionDragTest,
                         ::testing::Values(TitleBarDrag{"Long", 120, 60, 6, false},
                                           TitleBarDrag{"ThreePixels", 3, 0, 1, false},
                                           TitleBarDrag{"EightPixels", 5, 3, 1, false},
                                           TitleBarDrag{"EightPixelsReleasedAtOnce", 8, 0, 1, true}),
                         TitleBarDragName);

// The same question: one real click on the game window's title bar (press
// and release, no move in between) moves nothing. The pointer then goes
// its way over the screen with no button down and the game window stays
// where it was (a move the window manager began would drag it along), and
// the next click, on No, answers the question.
TEST(SampleQuestionTitleClickTest, AClickOnTheTitleBarMovesNothingAndTheNextClickAnswers) {
  if (const char* tool = MissingRealInputTool(true)) GTEST_SKIP() << tool << " is not installed";
  if (!OnPath("xcompmgr")) GTEST_SKIP() << "xcompmgr is not installed";
  bool moved = false;
  int dx = 0, dy = 0;
  std::string log;
  PlayOverTheQuestionWindow(
      "QuestionTitleClickOpenbox",
      [&](const XServer& server, const std::string& game, int x0, int y0) {
        const std::vector<std::string>& env = server.env();
        RunTool({"xdotool", "mousemove", std::to_string(x0 + 400), std::to_string(y0 - 10), "click", "1"}, env);
        moved = FollowsThePointerButtonUp(env, game, x0, y0, &dx, &dy);
      },
      &log);
  EXPECT_FALSE(moved) << "the game window went with the pointer after the click, by " << dx << "," << dy;
}

// A board travels in a save slot with real X input: set to 7 before the
// opening's first line, saved there in slot 1, set to 9 a line on; loading
// slot 1 brings the 7 back, which the logging script reads once more.
class SampleBoardSlotTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleBoardSlotTest, LoadingASlotBringsTheSavedBoardBack) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(window_manager ? "BoardSlotOpenbox" : "BoardSlot");
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/sample_board_slot_steps.txt",
                                            window_manager, 300, {}, nullptr, nullptr,
                                            e2e::StartAtBoardScripts(work / "game")));
  std::string log, terminal;
  ReadWholeFileText((work / "game" / "torvex_diag.log").string(), &log);
  ReadWholeFileText((work / "output.txt").string(), &terminal);
  const std::string all = log + terminal;
  EXPECT_GE(e2e::CountOf(all, "SaveSlot.saveState enter slot=1"), 1u) << e2e::TailOf((work / "output.txt").string(), 4000);
  EXPECT_EQ(e2e::CountOf(terminal, "[Script] board was 7, now 9\n"), 2u) << e2e::TailOf((work / "output.txt").string(), 4000);
  EXPECT_EQ(e2e::CountOf(terminal, "[Script] board was 9"), 0u);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleBoardSlotTest, ::testing::Bool(), WindowManagerCaseName);

// The sample's sim month on the planner (tests/data/e2e/sim_planner_steps.txt)
// with real X clicks: a command, a date (partner, then spot) and the status
// page take the month to the same lines, amounts and ending as the
// synthetic run. Without a window manager and under openbox.
class SampleSimPlannerRealInputTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleSimPlannerRealInputTest, RealClicksPlanTheMonthAsSyntheticStepsDo) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(window_manager ? "SimPlannerOpenbox" : "SimPlanner");
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/sim_planner_steps.txt",
                                            window_manager, 300, {}, nullptr, nullptr,
                                            e2e::StartAt("scenario/sim.txt", "start")));
  std::string terminal;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &terminal));
  e2e::ExpectSimPlannerMonth(terminal);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleSimPlannerRealInputTest, ::testing::Bool(), WindowManagerCaseName);

// Saving over a used slot with real X input: slot 1 saved on the opening's
// first line, a line on, the save menu's slot 1 again asks in the drawn slot
// dialog, whose snapshot shows slot 1's picture, chapter and time (its
// golden allows the picture's few stray pixels and nothing of a one-pixel
// move); a click on yes writes the slot over. Without a window manager and
// under openbox.
class SampleSlotOverwriteTest : public ::testing::TestWithParam<bool> {};

TEST_P(SampleSlotOverwriteTest, YesInTheSlotDialogWritesTheUsedSlotOver) {
  const bool window_manager = GetParam();
  if (const char* tool = MissingRealInputTool(window_manager)) GTEST_SKIP() << tool << " is not installed";
  const fs::path work = PrepareGame(window_manager ? "SlotOverwriteOpenbox" : "SlotOverwrite");
  const fs::path snaps = work / "snaps";
  fs::create_directories(snaps);
  ASSERT_NO_FATAL_FAILURE(PlayWithRealInput(work, std::string(TORVEX_E2E_DATA_DIR) + "/sample_slot_overwrite_steps.txt",
                                            window_manager, 300, {"TORVEX_TEST_DIALOG_SNAP=" + snaps.string()}));
  std::string log, terminal;
  ASSERT_TRUE(ReadWholeFileText((work / "game" / "torvex_diag.log").string(), &log));
  ReadWholeFileText((work / "output.txt").string(), &terminal);
  EXPECT_NE(log.find("[Dialog] kind=overwrite key=overwrite enabled=1"), std::string::npos) << log;
  EXPECT_NE(log.find("[ダイアログ] 答え=1"), std::string::npos);
  const std::string all = log + terminal;
  std::size_t saves = 0;
  for (std::size_t at = all.find("SaveSlot.saveState enter slot=1"); at != std::string::npos;
       at = all.find("SaveSlot.saveState enter slot=1", at + 1)) {
    ++saves;
  }
  EXPECT_EQ(saves, 2u) << "slot 1 written on the first line and over after yes";
  // The first full frame of the question, before the pointer reaches yes.
  std::vector<std::uint8_t> bmp;
  ASSERT_TRUE(ReadWholeFile((snaps / "dlg_000.bmp").string(), &bmp));
  ASSERT_GE(bmp.size(), 54u + 1280u * 720u * 4u);
  const ImageBgra shown = SnapshotImage(bmp, 1280, 720);
  // The message row (under 表示メッセージ) shows the line slot 1 was saved on.
  int message_pixels = 0;
  for (int y = 356; y < 386; ++y) {
    for (int x = 708; x < 1040; ++x) {
      const std::uint8_t* p = shown.pixels.data() + static_cast<std::size_t>(y) * shown.stride + x * 4;
      if (p[0] > 160 && p[1] > 160 && p[2] > 160) ++message_pixels;
    }
  }
  EXPECT_GT(message_pixels, 200) << "the slot question's message is empty";
  const GoldenTolerance tolerance{8, 0.002};
  EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(shown), TORVEX_E2E_DATA_DIR,
                              std::string(TORVEX_E2E_WORK_DIR) + "/diff_slot_overwrite", "x11-slot-overwrite",
                              tolerance));
  e2e::ExpectGoldenRejectsAlteredCopies(shown, "x11-slot-overwrite",
                                        fs::path(TORVEX_E2E_WORK_DIR) / "diff_slot_overwrite_altered", tolerance);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, SampleSlotOverwriteTest, ::testing::Bool(), WindowManagerCaseName);

// A jump back from the backlog, asked in the picture look the sample gives
// "backlogJump": Page Up, a click on the first line's jump button, a click
// on yes. The question comes up once, in the picture look, is answered yes,
// and the first line shows again after it. Synthetic steps and real X
// input, without and with a window manager, see the same.
TEST(SampleBacklogJumpTest, TheJumpIsAskedInThePictureLookAndYesJumpsBack) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "openbox"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const std::vector<std::vector<std::string>> seen = PlaySyntheticAndReal(
      "BacklogJump", "sample_backlog_jump_steps.txt",
      {"表示: \"", "[Dialog] kind=backlogJump", "[ダイアログ] 答え=", "[BacklogUI] Closed"});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], seen[2]);
  const std::vector<std::string>& lines = seen[1];
  const std::string first = "表示: \"ようこそ、Torvex のサンプルへ。\"";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[Dialog] kind=backlogJump key=jump enabled=1 type=3"), 1);
  const auto answered = std::find(lines.begin(), lines.end(), "[ダイアログ] 答え=1");
  ASSERT_NE(answered, lines.end());
  EXPECT_EQ(std::count(lines.begin(), answered, first), 1);
  EXPECT_NE(std::find(answered, lines.end(), first), lines.end()) << "the first line shows again after the jump";
}

// Jumps back from the backlog (tests/data/e2e/sample_backlog_scene_steps.txt,
// from chapter 2's pages to chapter 3's first choice): from the choice to
// the guide's lantern line, then from there to the last line of the
// vertical NVL page. Before the first, the backlog's thumb dragged up
// scrolls its rows back (its golden). Each jump's picture is the picture
// the story showed at that line (its golden, taken as the story went by):
// the guide and the lantern with 案内役 on the plate, and the vertical page
// on its movie without a name, not the characters and name of the line the
// jump left.
// Synthetic steps and real X input, without and with a window manager.
TEST(SampleBacklogJumpTest, AJumpShowsTheScreenOfTheLineItReaches) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "openbox"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const GoldenTolerance tolerance{8, 0.002};
  // The thumb dragged up scrolls the rows back with it.
  const char* const kThumbDrag = "blj-thumb-drag";
  // The lantern line comes back read, in the read colour: its picture is
  // held to the golden above the text (design rows 0..571, the name plate
  // included); the vertical page's text colours do not change.
  const struct {
    const char* line;
    int rows;
  } lines[] = {{"page", 360}, {"lantern", 286}};
  auto check = [&](const fs::path& work, bool) {
    const fs::path captures = work / "captures";
    const std::string diffs = (work / "diff").string();
    const ImageBgra dragged = e2e::ScaleDesignArea(e2e::LoadCapture(captures, kThumbDrag));
    EXPECT_TRUE(MatchesGoldenIn(dragged, TORVEX_E2E_DATA_DIR, diffs, kThumbDrag, tolerance));
    e2e::ExpectGoldenRejectsAlteredCopies(dragged, kThumbDrag, work / "altered", tolerance);
    for (const auto& [line, rows] : lines) {
      const std::string golden_name = std::string("blj-") + line + "-line";
      const ImageBgra played = e2e::LoadCapture(captures, golden_name);
      EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(played), TORVEX_E2E_DATA_DIR, diffs, golden_name, tolerance))
          << line;
      e2e::ExpectGoldenRejectsAlteredCopies(played, golden_name, work / "altered", tolerance);
      if (std::getenv("TORVEX_UPDATE_GOLDEN") != nullptr) continue;
      ImageBgra golden;
      ASSERT_EQ(DecodeImageFile(std::string(TORVEX_E2E_DATA_DIR) + "/" + golden_name + ".png", &golden),
                ImageCodecStatus::kOk);
      const ImageBgra jumped = e2e::ScaleDesignArea(e2e::LoadCapture(captures, std::string("blj-") + line + "-jump"));
      // The line comes back read, so its スキップ (design 1024, 524, 72 x 28)
      // is on where the story, at the line not read yet, drew it off, and
      // the jump left a scene to go back to, so 戻る (704, 524) is on where
      // the story, started at the pages, drew it off: the buttons and the
      // pixels their edges blend into are left out.
      const int unlike = e2e::CountUnlikePixels(jumped, golden, rows, tolerance.channel) -
                         e2e::CountUnlikePixelsIn(jumped, golden, {511, 261, 549, 277}, tolerance.channel) -
                         e2e::CountUnlikePixelsIn(jumped, golden, {351, 261, 389, 277}, tolerance.channel);
      EXPECT_GE(unlike, 0);
      EXPECT_LE(unlike, static_cast<int>(tolerance.fraction * 640 * rows))
          << "the jump to the " << line << " line shows another picture than the story did";
    }
  };
  const std::vector<std::vector<std::string>> seen = PlaySyntheticAndReal(
      "BacklogScene", "sample_backlog_scene_steps.txt", {"表示: \"", "[ダイアログ] 答え="}, check, false,
      e2e::StartAt("scenario/pages.txt", "pages"));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], seen[2]);
}

// Pixels of the rectangle (x, y, w, h) whose colour differs by more than
// `channel` in some channel between two frames of one size; -1 when the
// sizes differ.
int CountUnlikeIn(const ImageBgra& a, const ImageBgra& b, int x, int y, int w, int h, int channel) {
  if (a.width != b.width || a.height != b.height) return -1;
  int far = 0;
  for (int py = y; py < y + h && py < a.height; ++py) {
    for (int px = x; px < x + w && px < a.width; ++px) {
      const std::uint8_t* p = a.pixels.data() + static_cast<std::size_t>(py) * a.stride + px * 4;
      const std::uint8_t* q = b.pixels.data() + static_cast<std::size_t>(py) * b.stride + px * 4;
      if (std::abs(p[0] - q[0]) > channel || std::abs(p[1] - q[1]) > channel || std::abs(p[2] - q[2]) > channel) ++far;
    }
  }
  return far;
}

// The backlog's thumb dragged up and let go right of the window and below it
// (tests/data/e2e/backlog_thumb_out_steps.txt, in a window of 960x540): the
// rows stay where the drag left them. Synthetic steps and real X input,
// without and with a window manager.
TEST(SampleBacklogThumbOutTest, AThumbLetGoOutsideTheWindowKeepsTheRows) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "openbox"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  auto check = [](const fs::path& work, bool) {
    const fs::path captures = work / "captures";
    const ImageBgra foot = e2e::LoadCapture(captures, "thumb-foot");
    const ImageBgra held = e2e::LoadCapture(captures, "thumb-held");
    ASSERT_EQ(held.width * 10000 + held.height, 960 * 10000 + 540);
    // The rows left of the scroll bar (design x 0..1200, y 60..660).
    const auto rows_unlike = [&held](const ImageBgra& frame) {
      return CountUnlikeIn(frame, held, 0, 45, 900, 450, 2);
    };
    EXPECT_GT(rows_unlike(foot), 1000) << "the drag scrolled the rows";
    // Right of the window at the same height the rows stay; below it the
    // pointer lies past the track's foot, where the thumb follows it.
    EXPECT_EQ(rows_unlike(e2e::LoadCapture(captures, "thumb-out-right")), 0) << "let go right of the window";
    EXPECT_EQ(CountUnlikeIn(e2e::LoadCapture(captures, "thumb-out-below"), foot, 0, 45, 900, 450, 2), 0)
        << "let go below the window";
  };
  const std::vector<std::vector<std::string>> seen =
      PlaySyntheticAndReal("BacklogThumbOut", "backlog_thumb_out_steps.txt", {"[BacklogUI] Open"}, check, false,
                           e2e::StartAt("scenario/pages.txt", "pages"));
  ASSERT_EQ(seen.size(), 3u);
}

// The sample's bar of picture buttons over the backlog
// (tests/data/e2e/skinned_bar/backlog_steps.txt): the backlog takes every
// move, so the pointer resting on the top edge leaves the top of the screen
// as it was (no bar slides down) and a click where the bell would be rings
// nothing; once the backlog is closed the bar comes down and the bell rings.
// Synthetic steps and real X input, without and with a window manager.
TEST(SampleSkinnedBarBacklogTest, TheBarStaysAwayOverTheBacklogAndAnswersOnceItCloses) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "openbox"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  auto check = [](const fs::path& work, bool) {
    const fs::path captures = work / "captures";
    const ImageBgra open = e2e::LoadCapture(captures, "bar-backlog-open");
    const ImageBgra top = e2e::LoadCapture(captures, "bar-backlog-top");
    const ImageBgra after = e2e::LoadCapture(captures, "bar-after-backlog");
    ASSERT_EQ(top.width * 10000 + top.height, 1280 * 10000 + 720);
    // The bar's strip (design y 0..40) over the backlog is the backlog's own.
    EXPECT_EQ(CountUnlikeIn(top, open, 0, 0, 1280, 40, 2), 0) << "no bar over the backlog";
    // Closed, the bar's navy strip lies across the top again.
    EXPECT_LT(ToneOf(after, 300, 10, 600, 20).light, 70.0);
  };
  const std::vector<std::vector<std::string>> seen = PlaySyntheticAndReal(
      "SkinnedBarBacklog", "skinned_bar/backlog_steps.txt",
      {"[BacklogUI] Open", "[BacklogUI] Closed", "[System.notify] メニュー帯: 鐘"}, check, false, {},
      fs::path(TORVEX_E2E_DATA_DIR) / "skinned_bar");
  ASSERT_EQ(seen.size(), 3u);
  for (const std::vector<std::string>& lines : seen) {
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("[BacklogUI] Open", 0), 0u);
    EXPECT_EQ(lines[1], "[BacklogUI] Closed") << "no bell while the backlog is open";
    EXPECT_EQ(lines[2], "[System.notify] メニュー帯: 鐘");
  }
}

// The sample's bar of picture buttons during a timed wait
// (tests/data/e2e/skinned_bar_waits/wait_steps.txt): the wait hands the
// player's input on to the window, so a click on the bell rings it (its
// picture of the hill shows over the room) and ends the wait at once, as a
// click elsewhere does. Synthetic steps and real X input, without and with
// a window manager.
TEST(SampleSkinnedBarWaitTest, TheBellRingsInATimedWaitAndTheClickEndsTheWait) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "openbox"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  auto check = [](const fs::path& work, bool) {
    const fs::path captures = work / "captures";
    const ImageBgra shown = e2e::LoadCapture(captures, "bar-wait-shown");
    const ImageBgra bell = e2e::LoadCapture(captures, "bar-wait-bell");
    ASSERT_EQ(bell.width * 10000 + bell.height, 1280 * 10000 + 720);
    // The bar's navy strip lies across the top during the wait.
    EXPECT_LT(ToneOf(shown, 300, 10, 600, 20).light, 70.0);
    // The bell's picture (880, 60, 320 x 180) over the room.
    EXPECT_GT(CountUnlikeIn(bell, shown, 880, 60, 320, 180, 8), 320 * 180 / 2) << "the bell's picture shows";
    std::string log;
    ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
    const std::size_t started = log.find("[待機] start totalMs=6000");
    ASSERT_NE(started, std::string::npos);
    EXPECT_NE(log.find("[待機] クリックで演出スキップ（進行）", started), std::string::npos);
    // The wait ended at the click, long before its six seconds.
    const std::string end = "[待機] end totalMs=6000 actualMs=";
    const std::size_t ended = log.find(end, started);
    ASSERT_NE(ended, std::string::npos);
    EXPECT_LT(std::stoi(log.substr(ended + end.size())), 3000);
    EXPECT_NE(log.find("表示: \"鐘が鳴りました。\"", ended), std::string::npos);
  };
  const std::vector<std::vector<std::string>> seen = PlaySyntheticAndReal(
      "SkinnedBarWait", "skinned_bar_waits/wait_steps.txt", {"[System.notify] メニュー帯: 鐘"}, check, false, {},
      fs::path(TORVEX_E2E_DATA_DIR) / "skinned_bar_waits");
  ASSERT_EQ(seen.size(), 3u);
  for (const std::vector<std::string>& lines : seen) EXPECT_EQ(lines.size(), 1u) << "one bell";
}

// The sample's bar of picture buttons over the save screen opened from the
// ゲーム menu (tests/data/e2e/skinned_bar_waits/screen_steps.txt): the screen
// switches the bar off, so the pointer on the top edge leaves the top of the
// screen as it opened and a click where the disk would be writes no quick
// save; once the screen has closed the bar is on again, comes down and
// rings. Synthetic steps and real X input, without and with a window
// manager.
TEST(SampleSkinnedBarScreenTest, TheBarIsOffOverTheSaveScreenAndOnAgainAfterIt) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "openbox"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  auto check = [](const fs::path& work, bool) {
    const fs::path captures = work / "captures";
    const ImageBgra open = e2e::LoadCapture(captures, "bar-screen-open");
    const ImageBgra top = e2e::LoadCapture(captures, "bar-screen-top");
    const ImageBgra after = e2e::LoadCapture(captures, "bar-after-screen");
    ASSERT_EQ(top.width * 10000 + top.height, 1280 * 10000 + 720);
    // The bar's strip (design y 0..40) over the screen is the screen's own.
    EXPECT_EQ(CountUnlikeIn(top, open, 0, 0, 1280, 40, 2), 0) << "no bar over the save screen";
    EXPECT_FALSE(fs::exists(work / "game" / "save" / "quicksave.dat")) << "the disk's quick save";
    // After the screen the navy strip lies across the top again.
    EXPECT_LT(ToneOf(after, 300, 10, 600, 20).light, 70.0);
  };
  const std::vector<std::vector<std::string>> seen = PlaySyntheticAndReal(
      "SkinnedBarScreen", "skinned_bar_waits/screen_steps.txt",
      {"[Screen] 開き終わり: slots", "[Screen] Show 終了: slots", "[System.notify] メニュー帯: 鐘"}, check, false, {},
      fs::path(TORVEX_E2E_DATA_DIR) / "skinned_bar_waits");
  ASSERT_EQ(seen.size(), 3u);
  for (const std::vector<std::string>& lines : seen) {
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind("[Screen] Show 終了: slots", 0), 0u);
    EXPECT_EQ(lines[2], "[System.notify] メニュー帯: 鐘");
  }
}

// The keys at a choice drawn as the plain text list
// (tests/data/e2e/text_list_keys, skip mode on from the line before): the
// list keeps Up, Down, Return and Space and passes every other key on, so
// Page Up and L open no backlog over it and leave the list and the message
// window as they were, while S still ends skip mode there and puts the skip
// button's light out. Synthetic steps and real X input, without and with a
// window manager.
TEST(SampleTextListKeysTest, PageUpAndLOpenNoBacklogAndSEndsSkipMode) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "openbox"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  auto check = [](const fs::path& work, bool) {
    const fs::path captures = work / "captures";
    const ImageBgra before = e2e::LoadCapture(captures, "list-skip-on");
    ASSERT_EQ(before.width * 10000 + before.height, 1280 * 10000 + 720);
    // The list's rows (x 256..1024, y 310..410) and the message window's
    // band under them (y 520..720), the skip button (1024, 524) in it.
    const struct {
      const char* capture;
      bool skip_lit;
    } rows[] = {{"list-page-up", true}, {"list-l", true}, {"list-skip-off", false}};
    for (const auto& row : rows) {
      SCOPED_TRACE(row.capture);
      const ImageBgra frame = e2e::LoadCapture(captures, row.capture);
      EXPECT_EQ(CountUnlikeIn(frame, before, 256, 310, 768, 100, 2), 0) << "the list as it was";
      EXPECT_EQ(CountUnlikeIn(frame, before, 0, 560, 1280, 160, 2), 0) << "the window's text as it was";
      const int skip_unlike = CountUnlikeIn(frame, before, 1024, 524, 72, 32, 2);
      if (row.skip_lit) {
        EXPECT_EQ(skip_unlike, 0) << "the skip button still lit";
      } else {
        EXPECT_GT(skip_unlike, 100) << "the skip button's light is out";
      }
    }
  };
  const std::vector<std::vector<std::string>> seen = PlaySyntheticAndReal(
      "TextListKeys", "text_list_keys/steps.txt", {"表示: \"", "[選択肢] ", "[BacklogUI] Open"}, check, false, {},
      fs::path(TORVEX_E2E_DATA_DIR) / "text_list_keys");
  ASSERT_EQ(seen.size(), 3u);
  const std::vector<std::string> expected = {"表示: \"一つ目の行です。\"", "表示: \"二つ目の行です。\"",
                                             "[選択肢] 選ぶのを待つ（2 個）", "[選択肢] S: スキップモードを止める",
                                             "[選択肢] 抜ける: \"after\"", "表示: \"選んだ後の行です。\""};
  for (const std::vector<std::string>& lines : seen) EXPECT_EQ(lines, expected) << ::testing::PrintToString(lines);
}

// The wheel tilted sideways in a screen wider than its view
// (tests/data/e2e/screen_tilt): each capture shows the view's content of the
// first moved left by 100 pixels for each notch to the right on balance, and
// not moved the other way. Synthetic steps and real X input (buttons 7 and
// 6), without and with a window manager.
TEST(SampleScreenTiltTest, ASidewaysWheelMovesTheContentAHundredPixelsANotch) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "openbox"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  // Pixels of the view (x 140..1140) whose colour is not the one `shift`
  // pixels further right in `start`, in the rows of the cards above the
  // background's arc (y 160..450: plain navy behind them; the background
  // stays where it is).
  const auto unlike_shifted = [](const ImageBgra& moved, const ImageBgra& start, int shift) {
    int far = 0;
    for (int y = 160; y < 450; ++y) {
      for (int x = std::max(140, 140 - shift); x < std::min(1140, 1140 - shift); ++x) {
        const std::uint8_t* p = moved.pixels.data() + static_cast<std::size_t>(y) * moved.stride + x * 4;
        const std::uint8_t* q = start.pixels.data() + static_cast<std::size_t>(y) * start.stride + (x + shift) * 4;
        if (std::abs(p[0] - q[0]) > 2 || std::abs(p[1] - q[1]) > 2 || std::abs(p[2] - q[2]) > 2) ++far;
      }
    }
    return far;
  };
  auto check = [&](const fs::path& work, bool) {
    const fs::path captures = work / "captures";
    const ImageBgra start = e2e::LoadCapture(captures, "tilt-start");
    ASSERT_EQ(start.width * 10000 + start.height, 1280 * 10000 + 720);
    const struct {
      const char* name;
      int offset;
    } moves[] = {{"tilt-right-1", 100}, {"tilt-right-3", 300}, {"tilt-left-2", 100}};
    for (const auto& m : moves) {
      const ImageBgra moved = e2e::LoadCapture(captures, m.name);
      ASSERT_EQ(moved.width * 10000 + moved.height, 1280 * 10000 + 720) << m.name;
      EXPECT_EQ(unlike_shifted(moved, start, m.offset), 0) << m.name << ": moved by " << m.offset;
      EXPECT_GT(unlike_shifted(moved, start, 0), 1000) << m.name << ": the content moved";
      EXPECT_GT(unlike_shifted(moved, start, -m.offset), 1000) << m.name << ": not the other way";
    }
  };
  const std::vector<std::vector<std::string>> seen =
      PlaySyntheticAndReal("ScreenTilt", "screen_tilt/steps.txt", {"[Screen] Show 終了"}, check, false, {},
                           fs::path(TORVEX_E2E_DATA_DIR) / "screen_tilt");
  ASSERT_EQ(seen.size(), 3u);
}

// The A key on a line waiting for a click switches auto mode on, and again
// off (tests/data/e2e/sample_auto_light_steps.txt): the オート button lights
// with the first press and goes out with the second, as a click on it
// would show. Synthetic steps and real X input, without and with a window
// manager.
TEST(SampleAutoLightTest, TheAutoButtonLightsAndGoesOutWithTheAKey) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "openbox"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  auto check = [](const fs::path& work, bool) {
    const fs::path captures = work / "captures";
    const ImageBgra before = e2e::ScaleDesignArea(e2e::LoadCapture(captures, "auto-before"));
    const ImageBgra on = e2e::ScaleDesignArea(e2e::LoadCapture(captures, "auto-on"));
    const ImageBgra off = e2e::ScaleDesignArea(e2e::LoadCapture(captures, "auto-off"));
    // The button in golden pixels (half the design), inside its border.
    const auto button = [](const ImageBgra& frame) { return ToneOf(frame, 474, 263, 33, 12); };
    EXPECT_GT(button(on).light - button(before).light, 10.0) << "the button does not light with auto mode";
    EXPECT_NEAR(button(off).light, button(before).light, 1.0) << "the button stays lit after auto mode went off";
    EXPECT_NEAR(button(off).colour, button(before).colour, 1.0);
  };
  const std::vector<std::vector<std::string>> seen = PlaySyntheticAndReal(
      "AutoLight", "sample_auto_light_steps.txt", {"[クリック待ち] オートモード"}, check, false, e2e::StartAtHillWalk());
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], seen[2]);
  EXPECT_EQ(seen[0].size(), 2u) << ::testing::PrintToString(seen[0]);
}

// A voiced line played again from the backlog: a line on from the guide's
// voiced greeting, Page Up opens the backlog and a click on the first row's
// voice button speaks the greeting once more. Synthetic steps and real X
// input, without and with a window manager: the replay opens its own player
// after the click, and what it plays is the greeting, sample for sample.
TEST(SampleBacklogVoiceTest, TheRowsVoiceButtonSpeaksItsLineAgain) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "openbox"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  auto check = [](const fs::path& work, bool) {
    // The title theme, the greeting, the traveller's line, the replay.
    const std::vector<fs::path> players = e2e::CapturesOf(work / "audio", "player");
    ASSERT_EQ(players.size(), 4u);
    const std::vector<float> greeting = e2e::ReadCapture(players[1]);
    const std::vector<float> replay = e2e::ReadCapture(players[3]);
    const std::size_t from = e2e::FirstSound(greeting), again = e2e::FirstSound(replay);
    constexpr std::size_t kStretch = 12000;  // a quarter second, shorter than the greeting's first play
    ASSERT_LE(from + kStretch, greeting.size());
    ASSERT_LE(again + kStretch, replay.size()) << "the replay is silent or cut short";
    EXPECT_GT(e2e::PeakOf(replay, again, kStretch), 0.1f);
    float largest = 0.0f;
    for (std::size_t i = 0; i < kStretch; ++i) largest = std::max(largest, std::fabs(greeting[from + i] - replay[again + i]));
    EXPECT_LT(largest, 1e-3f) << "the replay plays the greeting from its start";
  };
  const std::vector<std::vector<std::string>> seen = PlaySyntheticAndReal(
      "BacklogVoice", "sample_backlog_voice_steps.txt", {"表示: \"", "[BacklogUI] Open", "[Backlog] 声をもう一度"},
      check, true);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], seen[2]);
  const std::vector<std::string>& lines = seen[1];
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[Backlog] 声をもう一度: sound/voice/guide_001.opus ok"), 1)
      << ::testing::PrintToString(lines);
}

// A notch of the wheel down advances a line; a right click hides the
// message window and a second one restores it without advancing. Played as
// synthetic steps and with real X input without and with a window manager:
// the same lines in the same order.
TEST(SampleWheelRightClickTest, RealInputShowsWhatTheStepsShow) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "openbox"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const std::vector<std::vector<std::string>> seen =
      PlaySyntheticAndReal("WheelRight", "sample_wheel_right_steps.txt",
                           {"表示: \"", "[クリック待ち] ホイール", "[クリック待ち] 入力受付", "[クリック待ち] 右クリック",
                            "[TestSteps] 終わりまで"});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], seen[2]);
  const std::vector<std::string>& lines = seen[1];
  auto at = [&lines](const std::string& line) { return std::find(lines.begin(), lines.end(), line); };
  const auto wheel = at("[クリック待ち] ホイール下: advance");
  const auto hide = at("[クリック待ち] 右クリック: メッセージ非表示");
  const auto restore = at("[クリック待ち] 右クリック: メッセージ復帰");
  ASSERT_NE(wheel, lines.end());
  ASSERT_NE(hide, lines.end());
  ASSERT_NE(restore, lines.end());
  EXPECT_EQ(*(wheel + 1), "[クリック待ち] 入力受付（ホイール）");
  EXPECT_TRUE((wheel + 2)->starts_with("表示: \"")) << "the wheel advanced a line";
  EXPECT_LT(hide, restore);
  EXPECT_EQ(std::count_if(hide, restore, [](const std::string& l) { return l.starts_with("表示"); }), 0)
      << "hiding and restoring advance nothing";
  EXPECT_EQ(*(restore + 1), "[クリック待ち] 入力受付");
  EXPECT_TRUE((restore + 2)->starts_with("表示: \""));
}

// A mouse gesture at the opening's first waiting line: the left button held
// and the pointer moved right show the ring of arrows around the press point
// (right lit, left without an action left out), and the release runs the
// right gesture's action, the next line. Played as synthetic steps and with
// real X input without and with a window manager: the same lines in the
// same order, and the ring's frame matches its golden image.
TEST(SampleGestureTest, HeldButtonShowsTheRingAndTheReleaseRunsItsAction) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "openbox"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/sample_gesture_steps.txt";
  const auto frames = [&steps](const fs::path& work, bool real) {
    const fs::path captures = work / "captures";
    EXPECT_EQ(ExpectPlayCheckpoints(steps, work, real), 1);
    // The press was at (640, 300): the lit plate 150 to the right, the right
    // arrow's light shaft on it, and nothing drawn where left would be.
    const ImageBgra ring = e2e::LoadCapture(captures, "gesture-ring");
    ASSERT_EQ(ring.width, 1280);
    const std::uint8_t* lit_plate = ring.pixels.data() + static_cast<std::size_t>(300 - 40) * ring.stride + 790 * 4;
    EXPECT_GT(lit_plate[2], lit_plate[0] + 60) << "the lit plate is orange";
    EXPECT_GT(ToneOf(ring, 770, 290, 40, 20).light, 200.0) << "the right arrow";
    EXPECT_GT(ToneOf(ring, 600, 108, 80, 16).colour, ToneOf(ring, 450, 292, 80, 16).colour + 25.0)
        << "up has its blue plate, left none";
  };
  const std::vector<std::vector<std::string>> seen = PlaySyntheticAndReal(
      "Gesture", "sample_gesture_steps.txt",
      {"表示: \"", "[ジェスチャー]", "[クリック待ち] ジェスチャー", "[TestSteps] 終わりまで"},
      frames);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], seen[2]);
  const std::vector<std::string>& lines = seen[0];
  const auto gesture = std::find(lines.begin(), lines.end(), "[ジェスチャー] right -> advance");
  ASSERT_NE(gesture, lines.end());
  ASSERT_NE(gesture + 1, lines.end());
  EXPECT_TRUE(std::find_if(gesture + 1, lines.end(), [](const std::string& l) { return l.starts_with("表示: \""); }) !=
              lines.end())
      << "the release advanced a line";
}

// The title under the pointer: moved onto はじめから it lights the button
// and takes the hover shape; pressed there and held while the pointer
// leaves the window, it goes out, and the release out there starts
// nothing; Down and Return open the load menu from the
// next button; a right click opens the guide's faces, whose strip the
// wheel scrolls; a click starts the story. Played as synthetic steps and
// with real X input without and with a window manager: the same lines in
// the same order, and the frames of each kind match their golden images.
TEST(SamplePointerTest, HoverKeysAndAScrollingScreenShowWhatTheStepsShow) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "openbox"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/sample_pointer_steps.txt";
  const auto frames = [&steps](const fs::path& work, bool real) {
    const fs::path captures = work / "captures";
    EXPECT_EQ(ExpectPlayCheckpoints(steps, work, real), 5);
    // はじめから in its lit blue under the pointer and pressed with the
    // pointer off the window, in its plain look once let go out there; the
    // strip's window changed with the wheel.
    const ImageBgra hover = e2e::LoadCapture(captures, "pointer-hover");
    ASSERT_EQ(hover.width, 1280);
    const std::uint8_t* lit = hover.pixels.data() + static_cast<std::size_t>(306) * hover.stride + 190 * 4;
    EXPECT_EQ(std::vector<int>(lit, lit + 3), (std::vector<int>{240, 160, 90}));
    // The strip above the label of はじめから beside that of つづきから.
    const auto lighter = [&captures](const char* name) {
      const ImageBgra frame = e2e::LoadCapture(captures, name);
      EXPECT_EQ(frame.width, 1280) << name;
      return ToneOf(frame, 186, 304, 30, 8).light - ToneOf(frame, 186, 374, 30, 8).light;
    };
    EXPECT_GT(lighter("pointer-hover"), 10.0);
    EXPECT_NEAR(lighter("title-held-out"), 0.0, 1.0) << "the pointer leaving the window let go of the press";
    EXPECT_NEAR(lighter("title-released-out"), 0.0, 1.0);
    EXPECT_GT(std::abs(ToneOf(e2e::LoadCapture(captures, "faces-open"), 565, 165, 150, 150).light -
                       ToneOf(e2e::LoadCapture(captures, "faces-scrolled"), 565, 165, 150, 150).light),
              1.0);
  };
  const std::vector<std::vector<std::string>> seen = PlaySyntheticAndReal(
      "Pointer", "sample_pointer_steps.txt",
      {"表示: \"", "[Cursor] 押せる所の形", "[Screen] 開き終わり", "[Screen] Show 終了", "[TestSteps] 終わりまで"},
      frames);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], seen[2]);
  const std::vector<std::string>& lines = seen[0];
  const std::vector<std::string> expected_start = {"[Cursor] 押せる所の形: 入",
                                                   "[Cursor] 押せる所の形: 切",
                                                   "[Cursor] 押せる所の形: 入",
                                                   "[Screen] 開き終わり: slots",
                                                   "[Screen] Show 終了: slots -> \"pick:close\"",
                                                   "[Cursor] 押せる所の形: 切",
                                                   "[Screen] 開き終わり: faces",
                                                   "[Screen] Show 終了: faces -> \"pick:close\"",
                                                   "[Cursor] 押せる所の形: 入"};
  ASSERT_GE(lines.size(), expected_start.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 9), expected_start);
  EXPECT_NE(std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("表示: \""); }),
            lines.end())
      << "the click started the story";
}

INSTANTIATE_TEST_SUITE_P(Plays, SampleRealInputTest, ::testing::ValuesIn(kPlays),
                         [](const ::testing::TestParamInfo<Play>& info) { return std::string(info.param.name); });

// Synthetic steps played at a window of the X server (the xcb platform, no
// input driver), where the steps' window is not the active one and the menu
// bar's own shortcuts do not answer: the window's menus open by their access
// keys all the same, with the bar away and with the bar shown
// (menu_access_keys_steps.txt, without a window manager and under openbox),
// and the keys-only play of the sample goes from the title through both
// endings (sample_keys_steps.txt, its menu keys included).
// A run of the prepared game in `work` on this X server (the xcb platform)
// with the synthetic steps of this file in tests/data/e2e.
e2e::ProgramRun SyntheticRunAt(const fs::path& work, const std::string& steps, const XServer& x, int seconds) {
  e2e::ProgramRun run;
  run.program = (work / "game" / "torvex").string();
  run.extra_env = e2e::TestRunEnvironment(work, std::string(TORVEX_E2E_DATA_DIR) + "/" + steps, work / "captures");
  run.extra_env.push_back("DISPLAY=" + x.display());
  run.extra_env.push_back("QT_QPA_PLATFORM=xcb");
  run.output = (work / "output.txt").string();
  run.seconds = seconds;
  return run;
}

struct SyntheticWindowPlay {
  const char* name;
  const char* steps;
  bool window_manager;
  std::vector<const char*> menu_items;  ///< the menu items the play chooses, in order
};

const SyntheticWindowPlay kSyntheticWindowPlays[] = {
    {"MenuKeysNoWindowManager", "menu_access_keys_steps.txt", false, {"settings.window", "game.save"}},
    {"MenuKeysOpenbox", "menu_access_keys_steps.txt", true, {"settings.window", "game.save"}},
    {"KeysNoWindowManager", "sample_keys_steps.txt", false, {"settings.window", "help.debugDump", "game.save"}},
};

class SampleSyntheticStepsAtWindowTest : public ::testing::TestWithParam<SyntheticWindowPlay> {};

TEST_P(SampleSyntheticStepsAtWindowTest, TheMenusAccessKeysReachTheWindowsMenu) {
  const SyntheticWindowPlay& play = GetParam();
  for (const char* tool : {"Xvfb", play.window_manager ? "openbox" : "Xvfb"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const fs::path work = PrepareGame(std::string("SyntheticAtWindow") + play.name);
  XServer x;
  std::string why;
  ASSERT_TRUE(x.Start(work / "home", play.window_manager, &why)) << why;
  const e2e::ProgramRun run = SyntheticRunAt(work, play.steps, x, 600);
  const fs::path diag = work / "game" / "torvex_diag.log";
  ASSERT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf(diag.string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText(diag.string(), &log));
  EXPECT_NE(log.find("[TestSteps] 終わりまで進みました"), std::string::npos);
  std::vector<std::string> chosen;
  for (const char* item : play.menu_items) chosen.push_back(std::string("[メニュー] 受け取り id=") + item);
  e2e::ExpectInOrder(log, chosen);
}

INSTANTIATE_TEST_SUITE_P(Plays, SampleSyntheticStepsAtWindowTest, ::testing::ValuesIn(kSyntheticWindowPlays),
                         [](const ::testing::TestParamInfo<SyntheticWindowPlay>& info) {
                           return std::string(info.param.name);
                         });

// The program's own capture of the slot question holds the question as the
// player sees it (overwrite_question_capture_steps.txt, synthetic steps on
// the xcb platform, captured once the save screen's black curtain is gone):
// drawn in the game's window without a compositor, and in a window of its
// own over that window with one (xcompmgr). In both the panel's title bar
// and body show their colours where no text lies, the game shows dimmed
// around the panel, nothing under the question moves (a capture 5 frames
// later is the same picture), and the two forms' captures are the same
// picture; yes then writes the slot again.
TEST(SampleQuestionCapture, TheCaptureOfTheSlotQuestionIsWhatThePlayerSeesInBothForms) {
  for (const char* tool : {"Xvfb", "xcompmgr"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  ImageBgra shots[2];
  for (const bool composited : {false, true}) {
    const fs::path work = PrepareGame(composited ? "QuestionCaptureOwnWindow" : "QuestionCaptureDrawn");
    XServer x;
    std::string why;
    ASSERT_TRUE(x.Start(work / "home", false, &why)) << why;
    pid_t compositor = composited ? e2e::StartCompositor(x.env(), x.display(), &why) : -1;
    ASSERT_TRUE(!composited || compositor > 0) << why;
    const e2e::ProgramRun run = SyntheticRunAt(work, "overwrite_question_capture_steps.txt", x, 300);
    const fs::path diag = work / "game" / "torvex_diag.log";
    const int code = e2e::RunPlay(work, run);
    Stop(&compositor);
    ASSERT_EQ(code, 0) << e2e::TailOf(diag.string(), 4000);
    std::string log;
    ASSERT_TRUE(ReadWholeFileText(diag.string(), &log));
    e2e::ExpectInOrder(log, {composited ? "[ダイアログ] 形: 重ねた窓" : "[ダイアログ] 形: 画面の中",
                             "[TestSteps] チェックポイント overwrite-question", "[ダイアログ] 答え=1",
                             "[TestSteps] 終わりまで進みました"});
    const ImageBgra& shot = shots[composited ? 1 : 0] = e2e::LoadCapture(work / "captures", "overwrite-question");
    ASSERT_EQ(shot.width * 10000 + shot.height, 1280 * 10000 + 720);
    // The two forms' captures are taken after steps that wait for log
    // lines, as many frames as the machine needs: they are the same picture
    // only when nothing under the question moves from frame to frame.
    const ImageBgra later = e2e::LoadCapture(work / "captures", "overwrite-question-later");
    ASSERT_EQ(later.width * 10000 + later.height, 1280 * 10000 + 720);
    EXPECT_EQ(e2e::CountUnlikePixelsIn(shot, later, e2e::PixelBox{0, 0, 1280, 720}, 2), 0)
        << (composited ? "own window" : "drawn") << ": the picture under the question moved";
    // The 820x430 panel lies centred (230..1050 x 145..575): its title bar
    // (0x1E5096) right of the title, its body (0x0C1428) below the summary;
    // above it the room's wall (0x87806B at the shield's dimming).
    struct Spot {
      int x, y;
      std::uint32_t rgb;
    };
    for (const Spot spot : {Spot{900, 165, 0x1E5096u}, Spot{600, 170, 0x1E5096u}, Spot{1000, 470, 0x0C1428u},
                            Spot{300, 550, 0x0C1428u}, Spot{100, 60, 0x87806Bu}}) {
      const std::uint8_t* p = shot.pixels.data() + static_cast<std::size_t>(spot.y) * shot.stride + spot.x * 4;
      const int want[3] = {static_cast<int>(spot.rgb & 0xFF), static_cast<int>((spot.rgb >> 8) & 0xFF),
                           static_cast<int>(spot.rgb >> 16)};
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(p[k], want[k], 3) << (composited ? "own window " : "drawn ") << spot.x << "," << spot.y
                                      << " channel " << k;
      }
    }
  }
  EXPECT_EQ(e2e::CountUnlikePixelsIn(shots[0], shots[1], e2e::PixelBox{0, 0, 1280, 720}, 2), 0);
}

}  // namespace
}  // namespace torvex
