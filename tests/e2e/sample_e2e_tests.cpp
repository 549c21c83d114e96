// The sample game played by the real torvex program, from the title through
// both endings and back to the title each time, on the offscreen platform with the
// software Vulkan device: once on the loose game folder and once on the same
// game built into a pack with enciphered scripts. The program plays the
// steps of tests/data/e2e/sample_steps.txt as synthetic input and captures
// the frames they name; each is compared, scaled down, with its golden image
// (TORVEX_UPDATE_GOLDEN=1 rewrites them). What the game stored on disk is
// checked afterwards, and a second start opens the title's gallery
// (tests/data/e2e/sample_gallery_steps.txt), which lists the event picture
// the story unlocked. A third run plays the loose game with the keys alone
// (tests/data/e2e/sample_keys_steps.txt); a short one draws chapter 2's
// lantern model in software (tests/data/e2e/lantern_steps.txt).
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "text/golden_image.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/text.h"
#include "runtime/core/exit_codes.h"
#include "runtime/input/design_pointer.h"
#include "runtime/input/test_steps.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/save/slots/save_slot_file.h"
#include "runtime/save/system/sectioned_text.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_data.h"
#include "runtime/storage/script_envelope.h"
#include "scene3d/hill_walk_scene.h"
#include "tools/envelope_writer.h"
#include "tools/pack_writer.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

const std::string kStepsFile = std::string(TORVEX_E2E_DATA_DIR) + "/sample_steps.txt";
const std::string kSoundStepsFile = std::string(TORVEX_E2E_DATA_DIR) + "/sound_steps.txt";
const std::string kKeysStepsFile = std::string(TORVEX_E2E_DATA_DIR) + "/sample_keys_steps.txt";
const std::string kMovieStepsFile = std::string(TORVEX_E2E_DATA_DIR) + "/movie_steps.txt";
const std::string kGalleryStepsFile = std::string(TORVEX_E2E_DATA_DIR) + "/sample_gallery_steps.txt";

// Share of the pixels in a design rectangle of a capture that differ from
// the colour (0xRRGGBB) by more than 24 in a channel.
double ShareUnlike(const ImageBgra& frame, int x, int y, int w, int h, std::uint32_t rgb) {
  int left = 0, top = 0, right = 0, bottom = 0;
  DesignToClientIn(frame.width, frame.height, 0, x, y, &left, &top);
  DesignToClientIn(frame.width, frame.height, 0, x + w, y + h, &right, &bottom);
  const int r = static_cast<int>(rgb >> 16) & 0xFF, g = static_cast<int>(rgb >> 8) & 0xFF, b = static_cast<int>(rgb) & 0xFF;
  int differing = 0, total = 0;
  for (int py = top; py < std::min(bottom, frame.height); ++py) {
    for (int px = left; px < std::min(right, frame.width); ++px) {
      const std::uint8_t* p = frame.pixels.data() + static_cast<std::size_t>(py) * frame.stride + px * 4;
      ++total;
      if (std::abs(p[0] - b) > 24 || std::abs(p[1] - g) > 24 || std::abs(p[2] - r) > 24) ++differing;
    }
  }
  return total > 0 ? static_cast<double>(differing) / total : 0.0;
}

// Share of the pixels that differ from the slot menu's empty picture frame.
double PictureShare(const ImageBgra& frame, int x, int y, int w, int h) {
  return ShareUnlike(frame, x, y, w, h, 0x182030);
}

// The game folder as a player's install of the packed form: the program
// beside data0.taf, which holds the pictures and the scripts, each script an
// enciphered .tsf envelope.
void BuildPackedGame(const fs::path& game, const fs::path& out) {
  testing::TestEnvelopeOptions envelope;
  envelope.pass_phrase = GetDefaultScriptPassPhrase();
  envelope.raw_plaintext = true;
  envelope.salt = std::array<std::uint8_t, 32>{7, 1, 7, 1};  // one key derivation for every script
  std::vector<testing::TestPackEntry> entries;
  for (const fs::directory_entry& file : fs::recursive_directory_iterator(game)) {
    if (!file.is_regular_file()) continue;
    std::string name = fs::relative(file.path(), game).generic_string();
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(file.path().string(), &bytes)) << name;
    if (name.rfind("script/", 0) == 0 && file.path().extension() == ".txt") {
      name = name.substr(0, name.size() - 4) + ".tsf";
      bytes = testing::BuildTestEnvelope(envelope, bytes);
    }
    testing::TestPackEntry entry;
    entry.name = Utf8ToWide(name);
    entry.content = std::move(bytes);
    // Pictures and movies are stored raw (movies are read in place), but
    // for the transition movie: compressed, it is played from a temporary
    // file that must be gone after the run.
    const fs::path ext = file.path().extension();
    entry.compress = (ext != ".png" && ext != ".mp4" && ext != ".ogv") || name == "movie/wipe.mp4";
    entries.push_back(std::move(entry));
  }
  testing::TestPackOptions options;
  options.version = 3;
  ASSERT_TRUE(testing::WriteTestPack((out / "data0.taf").string(), options, entries));
}

// Plays the game laid out in work/game with the steps, capturing into
// work/captures, its home and run folders inside work, with the switches
// of `extra_env` added, the program's arguments `args` (as e2e::StartAt
// gives) and `poll` called while it runs; the exit code. The play must
// leave the shipped files of the game's copy as they ship.
int PlayGame(const fs::path& work, const fs::path& game, const std::string& steps,
             const std::vector<std::string>& extra_env = {}, std::function<void(pid_t pid)> poll = nullptr,
             const std::vector<std::string>& args = {}) {
  fs::create_directories(work / "captures");
  e2e::ProgramRun run;
  run.program = (game / "torvex").string();
  run.args = args;
  run.extra_env = e2e::TestRunEnvironment(work, steps, work / "captures");
  run.extra_env.insert(run.extra_env.end(), extra_env.begin(), extra_env.end());
  run.output = (work / "output.txt").string();
  run.poll = std::move(poll);
  const int code = e2e::RunProgram(run);
  e2e::ExpectPlayLeftSampleAsShipped(work, game);
  return code;
}

// Lays the sample out in `work` and plays it from chapter 2's pages with the
// 2D games' test input and the steps file `steps` of the test data; true
// when the program ended with 0 (else the diagnostics' tail is reported).
bool PlayEpisodeFromPages(const fs::path& work, const std::string& steps) {
  const fs::path game = e2e::LayOutSampleGame(work);
  const int code = PlayGame(work, game, std::string(TORVEX_E2E_DATA_DIR) + "/" + steps, {"TORVEX_G2D_TEST_INPUT=1"},
                            nullptr, e2e::StartAt("scenario/pages.txt", "begin"));
  EXPECT_EQ(code, 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  return code == 0;
}

// Two frames of falling snow where nothing but the flakes moved: a small
// share of the pixels changed (above 0.00005: some flakes moved; below 0.05),
// fewer than 5% of them unlike a flake: not lighter in one frame than in the
// other on every channel, or, with `faint_edges`, lighter on one channel and
// darker on another (soft flakes over a light sky, whose blue leaves their
// faint rims within the 6 levels a channel must move).
void ExpectOnlySnowMoved(const std::string& first, const std::string& later, bool faint_edges = false) {
  ImageBgra snow_a, snow_b;
  ASSERT_EQ(DecodeImageFile(first, &snow_a), ImageCodecStatus::kOk) << first;
  ASSERT_EQ(DecodeImageFile(later, &snow_b), ImageCodecStatus::kOk) << later;
  ASSERT_EQ(snow_a.width, snow_b.width);
  long long changed = 0, unlike_flakes = 0;
  for (int y = 0; y < snow_a.height; ++y) {
    for (int x = 0; x < snow_a.width; ++x) {
      const std::uint8_t* p = &snow_a.pixels[static_cast<std::size_t>(y) * snow_a.stride + x * 4];
      const std::uint8_t* q = &snow_b.pixels[static_cast<std::size_t>(y) * snow_b.stride + x * 4];
      int up = 0, down = 0;
      for (int c = 0; c < 3; ++c) {
        up += q[c] > p[c] + 6;
        down += p[c] > q[c] + 6;
      }
      if (up + down == 0) continue;
      ++changed;
      if (faint_edges ? up != 0 && down != 0 : up != 3 && down != 3) ++unlike_flakes;
    }
  }
  const double share = static_cast<double>(changed) / (static_cast<double>(snow_a.width) * snow_a.height);
  EXPECT_GT(share, 0.00005) << later;
  EXPECT_LT(share, 0.05) << later;
  EXPECT_LT(static_cast<double>(unlike_flakes), 0.05 * static_cast<double>(changed)) << later;
}

// Mean difference per colour byte between `a` and `b` moved by (dx, dy),
// over the design rectangle [left, right) x [top, bottom) (1280x720 design
// points scaled to the pictures' size).
double ShiftedDifference(const ImageBgra& a, const ImageBgra& b, int dx, int dy, int left, int top, int right,
                         int bottom) {
  const double s = a.width / 1280.0;
  const int x0 = static_cast<int>(left * s), x1 = static_cast<int>(right * s);
  const int y0 = static_cast<int>(top * s), y1 = static_cast<int>(bottom * s);
  double sum = 0;
  long long count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* p = &a.pixels[static_cast<std::size_t>(y) * a.stride + x * 4];
      const std::uint8_t* q = &b.pixels[static_cast<std::size_t>(y + dy) * b.stride + (x + dx) * 4];
      for (int c = 0; c < 3; ++c) sum += std::abs(p[c] - q[c]);
      count += 3;
    }
  }
  return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

// The vertical offset (within +-range rows) at which the floor's edge of
// `a` best matches that of `b`, with the difference left there.
int FloorEdgeShift(const ImageBgra& a, const ImageBgra& b, int range, double* best_difference = nullptr) {
  int best_dy = 0;
  double best = 1e9;
  for (int dy = -range; dy <= range; ++dy) {
    const double d = ShiftedDifference(a, b, 0, dy, 560, 480, 700, 550);
    if (d < best) {
      best = d;
      best_dy = dy;
    }
  }
  if (best_difference != nullptr) *best_difference = best;
  return best_dy;
}

class SampleGameRun : public ::testing::Test {
 protected:
  // A fresh work folder named `form` with the game laid out in it.
  // `source` is the sample's data with the opening movie unless given.
  void Prepare(const std::string& form, bool packed, fs::path source = {}) {
    if (source.empty()) {
      source = fs::path(TORVEX_E2E_WORK_DIR) / (form + "-source");
      fs::remove_all(source);
      e2e::CopySampleData(source);
    }
    m_form = form;
    m_work = fs::path(TORVEX_E2E_WORK_DIR) / m_form;
    fs::remove_all(m_work);
    m_game = m_work / "game";
    fs::create_directories(m_game);
    if (packed) {
      ASSERT_NO_FATAL_FAILURE(BuildPackedGame(source, m_game));
    } else {
      fs::copy(source, m_game, fs::copy_options::recursive);
    }
    e2e::PlaceProgram(m_game);
    m_captures = m_work / "captures";
    fs::create_directories(m_captures);
  }

  int Play(const std::string& steps_file) { return PlayGame(m_work, m_game, steps_file); }

  // Plays with SDL's disk driver, each audio device writing its own file
  // into work/audio (m_audio); the exit code.
  // With `args`, the program's arguments (as e2e::StartAt gives).
  int PlayCapturingAudio(const std::string& steps_file, const std::vector<std::string>& extra_env = {},
                         const std::vector<std::string>& args = {}) {
    m_audio = m_work / "audio";
    fs::create_directories(m_audio);
    e2e::ProgramRun run;
    run.program = (m_game / "torvex").string();
    run.args = args;
    run.extra_env = e2e::TestRunEnvironment(m_work, steps_file, m_captures);
    run.extra_env.insert(run.extra_env.end(), extra_env.begin(), extra_env.end());
    run.extra_env.push_back("SDL_AUDIODRIVER=disk");
    run.extra_env.push_back("TORVEX_AUDIO_CAPTURE_DIR=" + m_audio.string());
    run.output = (m_work / "output.txt").string();
    const int code = e2e::RunProgram(run);
    e2e::ExpectPlayLeftSampleAsShipped(m_work, m_game);
    return code;
  }

  // A copy of the sample named `form` + "-source" with the sounds made at
  // build time added to it.
  static fs::path SourceWithSounds(const std::string& form) {
    const fs::path source = fs::path(TORVEX_E2E_WORK_DIR) / (form + "-source");
    fs::remove_all(source);
    e2e::CopySampleData(source);
    e2e::CopySampleSounds(source);
    return source;
  }

  // Every checkpoint of the steps, scaled down, against its golden image;
  // the number of checkpoints.
  int CompareCheckpoints(const std::string& steps_file) {
    return e2e::ExpectCheckpointsMatch(steps_file, m_captures, m_form);
  }

  std::string m_form;
  fs::path m_work, m_game, m_captures, m_audio;
};

class SampleGameTest : public SampleGameRun, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { Prepare(GetParam() ? "packed" : "loose", GetParam()); }
};

TEST_P(SampleGameTest, PlaysFromTitleToEndAndKeepsWhatItSaved) {
  const int code = Play(kStepsFile);
  const std::string log = (m_game / "torvex_diag.log").string();
  ASSERT_EQ(code, 0) << e2e::TailOf(log, 4000);
  std::string text;
  ReadWholeFileText(log, &text);
  if (GetParam()) {
    EXPECT_NE(text.find("Pack mode active: 1 archive(s) mounted"), std::string::npos);
  }
  // The audio library loads from the DLL folder under the game's allow
  // list; a library off the list is refused.
  std::string terminal;
  ReadWholeFileText((m_work / "output.txt").string(), &terminal);
  EXPECT_NE((text + terminal).find("[System] LoadPlugin: successfully loaded: libvelaudio.so"), std::string::npos);
  // The logs name the files as this system opens them.
  std::string debug_log;
  ReadWholeFileText((m_game / "torvex_debug.log").string(), &debug_log);
  EXPECT_EQ(e2e::LineWithBackslashedAbsolutePath(text + terminal + debug_log), "");
  // The NVL page's background movie played (the checkpoints nvl and
  // vertical show it), and no movie player left a temporary file behind.
  EXPECT_NE((text + terminal).find("[背景の動画] 再生: movie/pages"), std::string::npos);
  EXPECT_EQ(e2e::MovieTempFilesLeft(m_work), std::vector<std::string>{});
  // A sync fade holds the script: the scenario waits for the room's fade
  // after the movie and for the hill's after the curtain, and its next
  // command comes after the wait; the checkpoint halfway through the hill's
  // fade is taken inside that wait. (The room alone, a flat wall and floor,
  // makes no strict golden halfway.)
  const auto expect_held = [&terminal](const std::string& after, const std::string& image,
                                       const std::string& checkpoint) {
    const std::size_t wait = e2e::ExpectInOrder(terminal, {after, "[待機] start totalMs=499"});
    if (!checkpoint.empty()) {
      const std::size_t shot = terminal.find("[TestSteps] チェックポイント " + checkpoint, wait);
      EXPECT_LT(shot, terminal.find("[待機] end totalMs=499", wait)) << checkpoint;
    }
    e2e::ExpectInOrder(terminal, {"[待機] end totalMs=499", "[シナリオ] bg id=0 image=\"" + image + "\" result=ok",
                                  "[シナリオ] コマンド["}, wait);
  };
  // The walk on the hill builds its terrain and walk grid before the
  // checkpoint hillwalk; the grid has the cells the scene3d tests find.
  e2e::ExpectInOrder(terminal + text, {"[3D action] 地形: 4x4 区画",
                                       "[3D action] 経路の地図: 歩ける升目 " +
                                           std::to_string(test::kHillWalkWalkableCells) + "（"});
  // Then the walk is played: the box beside the path streams in, Escape
  // ends the run and the story says how it went.
  e2e::ExpectInOrder(terminal, {"[3D action] 開始", "[3D action] ストリーミング: 置いた model/hill3d/box.glb",
                                "[3D action] 終了: cancel", "表示: \"また今度、ゆっくり歩きましょう。\""});
  // Once the story has left the title the 3D renderer builds its pipelines
  // beside the story's frames: the first 3D view, chapter 3's look back,
  // builds none when it is set up.
  const std::size_t first_view = e2e::ExpectInOrder(
      terminal, {"[Startup] タイトルの最初の画面まで", "[Title] Hide", "[Renderer3D] パイプラインを先に ",
                 "[3D] 描画先を用意した"});
  ASSERT_NE(first_view, std::string::npos);
  const std::size_t first_end = terminal.find("[3D] 終了", first_view);
  EXPECT_EQ(terminal.substr(first_view, first_end - first_view).find("[3D] 描く前にパイプラインを"),
            std::string::npos);
  EXPECT_EQ(terminal.find("作れなかったので描く時に作る"), std::string::npos);
  expect_held("[シナリオ] movie 待ち終わり", "image/room", "");
  expect_held("[画面遷移] curtain", "image/hill", "hill-fadein");
  // The sample asks only for the libraries it ships: no refused or failed load.
  EXPECT_EQ((text + terminal).find("velanime"), std::string::npos);
  EXPECT_EQ((text + terminal).find("LoadPlugin: plugin not allowed"), std::string::npos);
  // The lantern of chapter 2 is drawn by the motion library's renderer on
  // our device (the checkpoint lantern).
  EXPECT_NE((text + terminal).find("[Motion] GPU renderer enabled"), std::string::npos);
  // One audio engine: the start-up service's is the one every sound call reaches.
  const std::string started = "[Quavena] audio engine started";
  const std::size_t first = text.find(started);
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(text.find(started, first + 1), std::string::npos);
  EXPECT_GE(CompareCheckpoints(kStepsFile), 10);
  if (!GetParam()) e2e::ExpectAlteredCopiesFail(kStepsFile, m_captures, m_work / "altered");
  // The load menu shows the quick save's picture (slot 10, the fourth row);
  // the empty first slot shows its dark frame with a short text only.
  ImageBgra menu;
  ASSERT_EQ(DecodeImageFile((m_captures / "loadmenu.png").string(), &menu), ImageCodecStatus::kOk);
  EXPECT_GT(PictureShare(menu, 150, 454, 128, 72), 0.3);
  EXPECT_LT(PictureShare(menu, 150, 154, 128, 72), 0.1);

  // The strip walks beside the box on the hill: twenty frames on, the
  // pixels that changed all lie around the strip (the box, the sky, the
  // grass and the two in front stay as they were).
  ImageBgra walking, walked;
  ASSERT_EQ(DecodeImageFile((m_captures / "hill3d-model.png").string(), &walking), ImageCodecStatus::kOk);
  ASSERT_EQ(DecodeImageFile((m_captures / "hill3d-model-later.png").string(), &walked), ImageCodecStatus::kOk);
  ASSERT_EQ(walking.width, walked.width);
  long long strip_changed = 0, elsewhere = 0;
  for (int y = 0; y < walking.height; ++y) {
    for (int x = 0; x < walking.width; ++x) {
      const std::uint8_t* p = &walking.pixels[static_cast<std::size_t>(y) * walking.stride + x * 4];
      const std::uint8_t* q = &walked.pixels[static_cast<std::size_t>(y) * walked.stride + x * 4];
      int d = 0;
      for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(p[c] - q[c]));
      if (d <= 2) continue;
      const bool near_strip = x >= 620 && x < 800 && y >= 150 && y < 530;
      ++(near_strip ? strip_changed : elsewhere);
    }
  }
  EXPECT_GT(strip_changed, 2000);
  EXPECT_EQ(elsewhere, 0);

  // The sideways shake moves the scene along x only: a strip of the frame's
  // left or right edge is uncovered while the top row and the floor's edge
  // stay where the scene at rest has them (the guide, fading in, is left out).
  ImageBgra shaken, settled;
  ASSERT_EQ(DecodeImageFile((m_captures / "quake.png").string(), &shaken), ImageCodecStatus::kOk);
  ASSERT_EQ(DecodeImageFile((m_captures / "rest.png").string(), &settled), ImageCodecStatus::kOk);
  ASSERT_EQ(shaken.width, settled.width);
  const double uncovered = std::max(ShiftedDifference(shaken, settled, 0, 0, 0, 40, 2, 500),
                                    ShiftedDifference(shaken, settled, 0, 0, 1278, 40, 1280, 500));
  EXPECT_GT(uncovered, 40.0);
  EXPECT_LT(ShiftedDifference(shaken, settled, 0, 0, 600, 0, 1200, 2), 4.0);
  EXPECT_EQ(FloorEdgeShift(shaken, settled, 6), 0);

  // The battle effect after the rest shakes the scene up and down: in the
  // frame read back during it the floor's edge stands off its place in the
  // scene before it, and the preset's summary reaches the script log.
  std::string script_log;
  ReadWholeFileText((m_game / "torvex_debug.log").string(), &script_log);
  EXPECT_NE(script_log.find("[battlefx] battle_fx ok: hit ("), std::string::npos);
  ImageBgra struck;
  ASSERT_EQ(DecodeImageFile((m_captures / "battlefx.png").string(), &struck), ImageCodecStatus::kOk);
  ASSERT_EQ(struck.width, settled.width);
  double struck_best = 0;
  const int struck_dy = FloorEdgeShift(struck, settled, 12, &struck_best);
  EXPECT_NE(struck_dy, 0);
  EXPECT_GT(ShiftedDifference(struck, settled, 0, 0, 560, 480, 700, 550), 2 * struck_best + 1);

  // Snow falls over the first ending: thirty frames later the flakes have
  // moved and nothing else has, so only a small share of the frame changed,
  // each changed pixel lighter in one frame than in the other on every channel.
  // How many flakes cross the frame in thirty frames varies from run to run
  // (170 pixels at the least seen), so the lower bound only asks
  // that some moved.
  ExpectOnlySnowMoved((m_captures / "ending1.png").string(), (m_captures / "ending1-snow.png").string());

  // On disk: the system save with the story's unlocks, and the last quick
  // save, made in chapter 3 before the timed choice, both as the quick save
  // and as its copy in slot 10 (the file of the "quicksave" series) that the
  // second ending was loaded from.
  const fs::path save = m_game / "save";
  e2e::ExpectStoryUnlocksKept(m_game, text + terminal);
  const std::string chapter3 = GetParam() ? "scenario/chapter3.tsf" : "scenario/chapter3.txt";
  ResumeState quick;
  ASSERT_TRUE(LoadState((save / "quicksave.dat").string(), "QuickSave", &quick));
  EXPECT_EQ(quick.scriptPath, chapter3);
  EXPECT_EQ(quick.label, "town");  // the last label passed: after the walk on the hill
  std::vector<std::uint8_t> slot_file;
  ASSERT_TRUE(ReadWholeFile((save / "quicksave01.dat").string(), &slot_file));
  SaveBlob slot;
  ASSERT_TRUE(DecodeSaveSlotFile(slot_file, &slot));
  EXPECT_EQ(slot.scenarioPath, chapter3);
  EXPECT_EQ(slot.lineIndex, quick.lineIndex);
  EXPECT_GT(slot.thumbWidth, 0u);
  // A story played to its end leaves no resume point.
  EXPECT_FALSE(fs::exists(save / "quickresume.dat"));

  // Started again, the game lists the event picture and the night of the
  // second ending in its gallery. The night's tile replays the scene, whose
  // star dust is its definition's own (60 flakes, where a weather start
  // would make 100), and the scene's end brings the gallery back.
  ASSERT_EQ(Play(kGalleryStepsFile), 0) << e2e::TailOf(log, 4000);
  ReadWholeFileText(log, &text);
  ReadWholeFileText((m_work / "output.txt").string(), &terminal);
  EXPECT_NE(text.find("[エクストラ] 読み込み完了: CG 1 件 / シーン 1 件"), std::string::npos);
  e2e::ExpectInOrder(text + terminal, {"[Screen] Show 終了: gallery -> \"scene:starnight\"", "[粒] 1 回の描き込み最大=",
                                       "個数=60 ", "[シナリオ] 回想の場面を見終えた: starnight",
                                       "[Screen] 開き終わり: gallery"});
  EXPECT_EQ(CompareCheckpoints(kGalleryStepsFile), 4);
  if (!GetParam()) e2e::ExpectAlteredCopiesFail(kGalleryStepsFile, m_captures, m_work / "altered");
  // Down lit the evening hill's tile (320 x 180 at 160, 200): its gold rim.
  EXPECT_GT(e2e::CountUnlikePixelsIn(e2e::LoadCapture(m_captures, "gallery"), e2e::LoadCapture(m_captures, "gallery-lit"),
                                     {160, 200, 480, 380}, 8),
            5000);
}

// ---- sound under SDL's disk driver

using e2e::CapturesOf;
using e2e::FirstSound;
using e2e::PeakOf;
using e2e::ReadCapture;

// Power of one frequency over a stretch (Goertzel).
double PowerAt(const float* x, std::size_t n, double hz) {
  const double k = 2.0 * std::cos(2.0 * M_PI * hz / 48000.0);
  double s1 = 0.0, s2 = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double s0 = x[i] + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - k * s1 * s2;
}

class SampleGameSoundTest : public SampleGameRun, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    const std::string form = GetParam() ? "sound-packed" : "sound-loose";
    Prepare(form, GetParam(), SourceWithSounds(form));
  }
};

TEST_P(SampleGameSoundTest, TitleThemeDecideSoundAndDuckedVoiceReachTheirDevices) {
  ASSERT_EQ(PlayCapturingAudio(kSoundStepsFile), 0) << e2e::TailOf((m_work / "output.txt").string(), 4000);

  const std::vector<fs::path> players = CapturesOf(m_audio, "player");
  const std::vector<fs::path> mixers = CapturesOf(m_audio, "mixer");
  ASSERT_GE(players.size(), 2u) << "the title theme and the first voice";
  ASSERT_EQ(mixers.size(), 1u);
  EXPECT_TRUE(CapturesOf(m_audio, "speech", "-").empty()) << "reading aloud is off unless the player chooses it";

  // The title theme opens on a held A: the strongest frequency of its first
  // note lies within 2 % of 440 Hz.
  const std::vector<float> title = ReadCapture(players[0]);
  const std::size_t start = FirstSound(title);
  ASSERT_LT(start + 16384, title.size());
  double best_hz = 0.0, best = 0.0;
  for (double hz = 200.0; hz <= 2000.0; hz += 1.0) {
    const double p = PowerAt(title.data() + start + 2048, 8192, hz);
    if (p > best) best = p, best_hz = hz;
  }
  EXPECT_NEAR(best_hz, 440.0, 440.0 * 0.02);

  // Its end (4 s in) goes back to the second bar, not to the first: C#5 on
  // both sides of the seam, then E5 half a second on; a theme that stopped
  // there is silent, one that started over plays its A again.
  auto strongest_note = [&](double from_s, double to_s) {
    const std::size_t at = start + static_cast<std::size_t>(from_s * 48000.0);
    const std::size_t n = static_cast<std::size_t>((to_s - from_s) * 48000.0);
    if (at + n > title.size()) return 0.0;
    double hz_best = 0.0, p_best = 0.0;
    for (double hz : {440.0, 554.37, 659.25, 880.0}) {
      const double p = PowerAt(title.data() + at, n, hz);
      if (p > p_best) p_best = p, hz_best = hz;
    }
    return PeakOf(title, at, n) > 0.05f ? hz_best : 0.0;
  };
  ASSERT_GT(title.size(), start + 5 * 48000) << "the title played less than five seconds";
  EXPECT_EQ(strongest_note(3.5, 3.9), 554.37) << "the last note before the seam";
  EXPECT_EQ(strongest_note(4.1, 4.4), 554.37) << "the second bar after the seam";
  EXPECT_EQ(strongest_note(4.6, 4.9), 659.25) << "the note after it";

  // The engine's own output is silent until the pointer reaches a button:
  // the title theme is on its own device, and nothing else plays.
  const std::vector<float> mixed = ReadCapture(mixers[0]);
  ASSERT_GT(mixed.size(), 48000u * 4);
  EXPECT_LT(PeakOf(mixed, 0, 48000 * 4), 1e-4f) << "the first four seconds of the engine's output";

  // The decide sound (987.77 Hz, then 1318.51 Hz) is in the engine's output.
  double decide = 0.0;
  for (std::size_t i = 0; i + 4096 <= mixed.size(); i += 2048)
    decide = std::max(decide, PowerAt(&mixed[i], 4096, 987.77));
  EXPECT_GT(decide, 1e4) << "a full-scale tone over 4096 samples gives about 4e6";

  // The first voice speaks on an Opus player, and meanwhile the chapter theme
  // (its file peaks at 0.355) stays near the ducking level of 30 %.
  const std::vector<float> voice = ReadCapture(players[1]);
  EXPECT_GT(PeakOf(voice, 0, voice.size()), 0.1f);
  int ducked_windows = 0, run_length = 0;
  for (std::size_t i = 0; i + 4800 <= mixed.size(); i += 4800) {
    const float peak = PeakOf(mixed, i, 4800);
    run_length = peak > 0.355f * 0.25f && peak < 0.355f * 0.36f ? run_length + 1 : 0;
    ducked_windows = std::max(ducked_windows, run_length);
  }
  EXPECT_GE(ducked_windows, 3) << "three tenths of a second or more at the ducking level";

  // The opening asks for the playing chapter theme a second time with
  // keep=1: one keep line, and the theme started once.
  std::string diag, terminal;
  ReadWholeFileText((m_game / "torvex_diag.log").string(), &diag);
  ReadWholeFileText((m_work / "output.txt").string(), &terminal);
  EXPECT_EQ(e2e::CountOf(terminal, "[シナリオ] bgm: 同じ曲が鳴っているので鳴らし直しません（sound/bgm/chapter.wav）"), 1u);
  EXPECT_EQ(e2e::CountOf(diag, "[Sound::BGM::Play] path=\"sound/bgm/chapter.wav\""), 1u);
}

INSTANTIATE_TEST_SUITE_P(Forms, SampleGameSoundTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Packed" : "Loose"; });

// From the title of a test game of its own (tests/data/e2e/voice_character_game)
// the script mutes the guide and turns the traveller down to 0 through
// VoiceCharacter: the guide's first line opens no player, the traveller's
// plays silent, and the guide unmuted is heard on the third; an expression
// reads the script's table back.
TEST(SampleVoiceCharacter, TheScriptsMuteAndVolumeReachTheVoicesOfTheStory) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "voice-character";
  const fs::path game = e2e::LayOutStoryTestGame(work, fs::path(TORVEX_E2E_DATA_DIR) / "voice_character_game");
  e2e::CopySampleSounds(game);
  const fs::path audio = work / "audio";
  fs::create_directories(audio);
  ASSERT_EQ(PlayGame(work, game, std::string(TORVEX_E2E_DATA_DIR) + "/voice_character_steps.txt",
                     {"SDL_AUDIODRIVER=disk", "TORVEX_AUDIO_CAPTURE_DIR=" + audio.string()}),
            0)
      << e2e::TailOf((work / "output.txt").string(), 4000);
  std::string terminal;
  ReadWholeFileText((work / "output.txt").string(), &terminal);
  e2e::ExpectInOrder(terminal, {"[Script] voices: guide muted 1, traveller volume 0", "表示: \"一つ目",
                                "表示: \"二つ目", "[Script] voices: guide muted 0", "表示: \"三つ目"});
  const std::vector<fs::path> players = CapturesOf(audio, "player");
  std::vector<float> peaks;
  for (const fs::path& player : players) {
    const std::vector<float> played = ReadCapture(player);
    peaks.push_back(PeakOf(played, 0, played.size()));
  }
  ASSERT_EQ(peaks.size(), 2u) << "the traveller's voice and the guide's last";
  EXPECT_LT(peaks[0], 1e-4f) << "the traveller at volume 0";
  EXPECT_GT(peaks[1], 0.1f) << "the guide heard again";
}

// ---- reading aloud

class SampleGameSpeechTest : public SampleGameRun {
 protected:
  void SetUp() override { Prepare("speech", false, SourceWithSounds("speech")); }
};

// Switched on in the settings (tests/data/e2e/speech_steps.txt), the
// switch shows itself in use and the opening's first line without a voice
// is heard on the speech device (mono 16-bit samples).
TEST_F(SampleGameSpeechTest, SwitchedOnInTheSettingsALineIsHeard) {
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/speech_steps.txt";
  ASSERT_EQ(PlayCapturingAudio(steps), 0) << e2e::TailOf((m_work / "output.txt").string(), 4000);
  EXPECT_EQ(CompareCheckpoints(steps), 1);
  e2e::ExpectAlteredCopiesFail(steps, m_captures, m_work / "altered");

  EXPECT_EQ(CapturesOf(m_audio, "speech", "-").size(), 1u);
  EXPECT_GT(e2e::SpokenSamplesIn(m_audio), 2000u) << "a spoken line, not a click";
}

// Whether the face of the traveller's picture `picture` (a 300x600 sample
// image, drawn unscaled at design x 703, y 120 at the middle right) shows
// in `frame` pixel for pixel: the eyes and the mouth, below the emotes.
bool ShowsTravellerFace(const ImageBgra& frame, const ImageBgra& picture) {
  constexpr int kLeft = 703, kTop = 120;
  for (int y = 90; y < 160; ++y) {
    for (int x = 100; x < 200; ++x) {
      const std::uint8_t* p = frame.pixels.data() + static_cast<std::size_t>(kTop + y) * frame.stride + (kLeft + x) * 4;
      const std::uint8_t* q = picture.pixels.data() + static_cast<std::size_t>(y) * picture.stride + x * 4;
      for (int c = 0; c < 3; ++c)
        if (std::abs(p[c] - q[c]) > 2) return false;
    }
  }
  return true;
}

// The traveller's voiced line moves the mouth: frames caught a few frames
// apart while the voice speaks each show either the open-mouthed frame or
// the smile, exactly where the picture stands, and both of them more than
// once; once the voice has ended the smile is back.
TEST_F(SampleGameRun, TheTravellersMouthMovesWithTheVoice) {
  Prepare("lip-sync", false, SourceWithSounds("lip-sync"));
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/sample_lip_sync_steps.txt";
  ASSERT_EQ(PlayCapturingAudio(steps), 0) << e2e::TailOf((m_work / "output.txt").string(), 4000);
  const fs::path pictures = fs::path(TORVEX_SAMPLE_DIR) / "image";
  const ImageBgra open = e2e::LoadCapture(pictures, "traveller_talk");
  const ImageBgra closed = e2e::LoadCapture(pictures, "traveller_smile");
  ASSERT_EQ(open.width, 300);
  int open_frames = 0, closed_frames = 0;
  for (int i = 0; i < 24; ++i) {
    const ImageBgra frame = e2e::LoadCapture(m_captures, "lip-" + std::to_string(i));
    ASSERT_EQ(frame.width, 1280);
    const bool is_open = ShowsTravellerFace(frame, open), is_closed = ShowsTravellerFace(frame, closed);
    EXPECT_TRUE(is_open != is_closed) << "lip-" << i << " shows neither mouth where the picture stands";
    open_frames += is_open;
    closed_frames += is_closed;
  }
  EXPECT_GE(open_frames, 2);
  EXPECT_GE(closed_frames, 2);
  const ImageBgra after = e2e::LoadCapture(m_captures, "lip-after");
  EXPECT_TRUE(ShowsTravellerFace(after, closed)) << "the smile comes back when the voice ends";
  EXPECT_FALSE(ShowsTravellerFace(after, open));
}

// ---- the opening movie

// The sample with its opening movie playing at the start of the opening
// scenario: a checkpoint on the movie's still card, a real Escape press
// skipping it. The packed form stores the movie raw and plays it in place.
class SampleGameMovieTest : public SampleGameRun, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    const std::string form = GetParam() ? "movie-packed" : "movie-loose";
    const fs::path source = SourceWithSounds(form);
    Prepare(form, GetParam(), source);
  }
};

TEST_P(SampleGameMovieTest, StillCardMatchesItsGoldenAndEscapeSkipsTheMovie) {
  const int code = PlayCapturingAudio(kMovieStepsFile);
  std::string diag, terminal;
  ReadWholeFileText((m_game / "torvex_diag.log").string(), &diag);
  ReadWholeFileText((m_work / "output.txt").string(), &terminal);
  const std::string log = diag + terminal;
  ASSERT_EQ(code, 0) << e2e::TailOf((m_work / "output.txt").string(), 4000);
  EXPECT_EQ(CompareCheckpoints(kMovieStepsFile), 1);
  EXPECT_NE(log.find("[シナリオ] movie 待ち終わり"), std::string::npos);
  EXPECT_NE(log.find("skipped=1"), std::string::npos) << "Escape ended the wait";
  if (GetParam()) {
    EXPECT_NE(log.find("[Movie] パックの中を直接"), std::string::npos) << "read in place";
  }
  EXPECT_EQ(log.find("pack展開完了"), std::string::npos) << "nothing extracted";

  // The movie's sound (16-bit stereo at 48000 Hz) holds the still card's
  // 660 Hz tone: the strongest frequency of its first sounding stretch.
  std::vector<fs::path> movie_sound;
  for (const fs::directory_entry& entry : fs::directory_iterator(m_audio)) {
    if (entry.path().filename().string().find("-movie-48000-2-s16.raw") != std::string::npos) {
      movie_sound.push_back(entry.path());
    }
  }
  ASSERT_EQ(movie_sound.size(), 1u);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(movie_sound[0].string(), &bytes));
  std::vector<float> left(bytes.size() / 4);
  for (std::size_t i = 0; i < left.size(); ++i) {
    std::int16_t v = 0;
    std::memcpy(&v, bytes.data() + i * 4, 2);
    left[i] = static_cast<float>(v) / 32768.0f;
  }
  const std::size_t start = FirstSound(left);
  ASSERT_LT(start + 8192, left.size());
  double best_hz = 0.0, best = 0.0;
  for (double hz = 200.0; hz <= 2000.0; hz += 1.0) {
    const double p = PowerAt(left.data() + start, 8192, hz);
    if (p > best) best = p, best_hz = hz;
  }
  EXPECT_NEAR(best_hz, 660.0, 660.0 * 0.02);
}

INSTANTIATE_TEST_SUITE_P(Forms, SampleGameMovieTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Packed" : "Loose"; });

// ---- an Ogg Theora movie

// The sample's title card as a still Ogg Theora movie (made here by
// ffmpeg's libtheora encoder, in 4:2:0 and in 4:4:4, every frame a key
// frame) played by a test scenario's movie command: the frame the movie library
// hands over is the card, against its golden.
TEST(SampleGameTheora, StillCardOfEachPixelFormatMatchesItsGolden) {
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / "theora";
  // The card passes a lossy video coder: the movie tolerance of the FX movie.
  const GoldenTolerance movie{4, 0.002};
  for (const std::string format : {"yuv420p", "yuv444p"}) {
    SCOPED_TRACE(format);
    const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / ("theora-" + format);
    const fs::path game = e2e::LayOutSampleGame(work);
    const std::vector<std::string> start = e2e::StartAtTestOpening(game, data);
    fs::create_directories(game / "movie");
    std::string out;
    ASSERT_EQ(e2e::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-loop", "1", "-framerate", "10", "-t", "4",
                            "-i", (game / "image/title_bg.png").string(), "-i",
                            (game / "image/title_logo.png").string(), "-filter_complex",
                            "[0:v][1:v]overlay=400:160,scale=1280:720,setsar=1", "-pix_fmt", format, "-c:v", "libtheora", "-q:v", "8", "-g", "1",
                            (game / "movie/card.ogv").string()},
                           {}, &out),
              0)
        << out;
    // The steps' checkpoint is named after the clip's format.
    const fs::path steps = work / "steps.txt";
    std::string text;
    ASSERT_TRUE(ReadWholeFileText((data / "steps.txt").string(), &text));
    const std::string named = "checkpoint theora-" + format.substr(3, 3);
    text.replace(text.find("checkpoint theora"), std::string("checkpoint theora").size(), named);
    ASSERT_TRUE(WriteWholeFile(steps.string(), text));
    ASSERT_EQ(PlayGame(work, game, steps.string(), {}, nullptr, start), 0)
        << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
    std::string log;
    ReadWholeFileText((game / "torvex_diag.log").string(), &log);
    EXPECT_NE(log.find("[シナリオ] movie 待ち終わり"), std::string::npos);
    // Not black: the card shows the title picture.
    const ImageBgra shot = e2e::LoadCapture(work / "captures", "theora-" + format.substr(3, 3));
    EXPECT_GT(ShareUnlike(shot, 0, 0, 1280, 720, 0x000000), 0.5);
    EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps.string(), work / "captures", "theora", "theora/", movie), 1);
    e2e::ExpectAlteredCopiesFail(steps.string(), work / "captures", work / "altered", "theora/", movie);
  }
}

// ---- a damaged opening movie

// The sample's opening movie cut after 4000 bytes and followed by 100000
// random bytes in its place, played by the opening: the
// library takes its start for longer than the watchdog time, so the start
// is logged and given up, the library is told to stop and gives up its
// wait for a first picture, the story goes on to its first line, and the
// program ends normally and at once (the library's wait is 15 s; the
// shutdown watchdog ends a program after 8).
TEST(SampleGameDamagedMovie, AStartThatBlocksIsGivenUpAndTheStoryGoesOn) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "damaged-movie";
  const fs::path game = e2e::LayOutSampleGame(work);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile((game / "movie" / "opening.mp4").string(), &bytes));
  ASSERT_GT(bytes.size(), 4000u);
  bytes.resize(4000);
  std::uint32_t noise = 0x2545F491u;
  for (int i = 0; i < 100000; ++i) {
    noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
    bytes.push_back(static_cast<std::uint8_t>(noise >> 24));
  }
  // The movie is made at build time beside the shipped files, so its copy
  // may be damaged in place.
  ASSERT_TRUE(WriteWholeFile((game / "movie" / "opening.mp4").string(), bytes.data(), bytes.size()));

  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/damaged_movie_steps.txt";
  ASSERT_EQ(PlayGame(work, game, steps), 0) << e2e::TailOf((work / "output.txt").string(), 4000);
  std::string diag, terminal;
  ReadWholeFileText((game / "torvex_diag.log").string(), &diag);
  ReadWholeFileText((work / "output.txt").string(), &terminal);
  const std::string log = diag + terminal;
  e2e::ExpectInOrder(log, {"[Movie] PlayMovie called: path=", "[Quenmovie] Movie_Play still blocking: 5s path=",
                           "[Quenmovie] Movie_Play (sync) given up (watchdog): ", "[Movie] PlayMovie returned: failed",
                           "ShowText 結果=成功、クリック待ち"});
  EXPECT_EQ(log.find("[Movie] PlayMovie returned: ok"), std::string::npos);
  e2e::ExpectInOrder(log, {"[Quenmovie] Movie_Play still blocking: 5s path=",
                           "[Quenmovie] Stop: a start is still inside Movie_Play; it gives up",
                           "[Quenmovie][MF(FrameCopy)] Play failed before first frame (hr=0x80004004)",
                           "[Quenmovie] Shutdown\n"});
  EXPECT_EQ(log.find("[Watchdog]"), std::string::npos);
  EXPECT_EQ(e2e::MovieTempFilesLeft(work), std::vector<std::string>{});
}

// The sample with the 2D test script called after a first line (the play
// starts at a label of a test scenario): a Simple-mode line Game2D.Begin before it is no method (no
// game begins and the script goes on); then the sample's 2D test counts its
// first pass in a persistent variable, and a free 640 x 360 game opens
// with a sprite batch on the display device, puts its picture on layer 5,
// runs until its half-second time-out with the message window hidden (shown
// again after the run), the script logs the run's word and its result code
// (a number), the game ends, the wait for a key for confirm runs out
// (confirm keeps Enter) as does a short one after it, and the script names
// the potion of the sample's item table on a message line, all logged in
// order.
// From the logo to the title no frame is black: every frame of start-up is
// read back (under the frame clock each redraw the start-up scripts ask for
// is presented, so a picture shown for one frame is seen), and from the
// first frame that shows the logo to the first that shows the title, the
// title's own included, each has a bright pixel.
TEST(SampleStart, NoFrameBetweenTheLogoAndTheTitleIsBlack) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "start-frames";
  const fs::path game = e2e::LayOutSampleGame(work);
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/start_frames_steps.txt";
  ASSERT_EQ(PlayGame(work, game, steps, {"TORVEX_TEST_START_FRAMES=1"}), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string diag;
  ASSERT_TRUE(ReadWholeFileText((game / "torvex_diag.log").string(), &diag));
  constexpr double kBlack = 16;  // the brightest channel of a black frame, at most
  int logo_frames = 0, title_frames = 0;
  std::string black;
  const std::string mark = "[起動の画面] 表示 ";
  for (std::size_t at = diag.find(mark); at != std::string::npos; at = diag.find(mark, at + mark.size())) {
    const std::string line = e2e::LineAt(diag, at);
    ASSERT_EQ(line.find("読めない"), std::string::npos) << line;
    const double brightest = e2e::NumberAfter(line, "最も明るい ");
    const bool title = line.find("タイトル=1") != std::string::npos;
    if (logo_frames == 0 && !title) {
      if (brightest > kBlack) ++logo_frames;  // the logo has faded in from black
      continue;
    }
    if (brightest <= kBlack) black += line;
    if (title) {
      ++title_frames;
      break;
    }
    ++logo_frames;
  }
  EXPECT_GT(logo_frames, 0) << "no frame showed the logo";
  EXPECT_EQ(title_frames, 1) << "no frame showed the title";
  EXPECT_EQ(black, "") << "black frames between the logo and the title";
}

// Every frame of start-up, from the first to the first that shows the title,
// keeps the run loop's pace (a frame 17 ms after the one before began, at the
// sample's 60 frames a second), on the frame clock of test runs, where the
// logo's waits still draw a frame on every pass, as on the real clock. Each
// `[起動の画面]` line is written after its frame's present and before the
// next frame begins, so the time between the first line and the title's
// holds an interval for each frame after the first but one: it bounds their
// count, and a loaded machine draws fewer, never more.
TEST(SampleStart, EveryStartUpFrameKeepsTheRunLoopsPace) {
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/start_frames_steps.txt";
  for (const bool frame_clock : {true, false}) {
    SCOPED_TRACE(frame_clock ? "frame clock" : "real clock");
    const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (frame_clock ? "start-pace" : "start-pace-real");
    const fs::path game = e2e::LayOutSampleGame(work);
    std::vector<std::string> env = {"TORVEX_TEST_START_FRAMES=1"};
    if (!frame_clock) env.emplace_back("TORVEX_TEST_CLOCK=");
    ASSERT_EQ(PlayGame(work, game, steps, env), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
    std::string diag;
    ASSERT_TRUE(ReadWholeFileText((game / "torvex_diag.log").string(), &diag));
    // The local time of a line, "[hh:mm:ss.mmm] ", in milliseconds.
    auto stamp_ms = [](const std::string& line) {
      int h = 0, m = 0, sec = 0, ms = 0;
      EXPECT_EQ(std::sscanf(line.c_str(), "[%d:%d:%d.%d]", &h, &m, &sec, &ms), 4) << line;
      return ((h * 60LL + m) * 60 + sec) * 1000 + ms;
    };
    const std::string mark = "[起動の画面] 表示 ";
    const std::size_t first = diag.find(mark);
    ASSERT_NE(first, std::string::npos) << "no start-up frame was logged";
    const std::size_t title = diag.find("タイトル=1", first);
    ASSERT_NE(title, std::string::npos) << "no frame showed the title";
    const std::string first_line = e2e::LineAt(diag, first), title_line = e2e::LineAt(diag, title);
    const double frames = e2e::NumberAfter(title_line, mark) - e2e::NumberAfter(first_line, mark);
    long long took_ms = stamp_ms(title_line) - stamp_ms(first_line);
    if (took_ms < 0) took_ms += 24LL * 3600 * 1000;  // past midnight
    // A stamp is cut to whole milliseconds: one more for each end.
    EXPECT_GE(static_cast<double>(took_ms + 2), (frames - 1) * 17)
        << frames << " frames after the first in " << took_ms << " ms:\n" << first_line << title_line;
  }
}

// The logo shown by Common.showImage keeps its shape from its first frame:
// fitted into the window and centred, never stretched over it.
TEST(SampleStart, TheLogoIsFittedWithItsShapeKept) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "logo";
  const fs::path game = e2e::LayOutSampleGame(work);
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/logo_steps.txt";
  ASSERT_EQ(PlayGame(work, game, steps), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps, work / "captures", "logo"), 1);
  e2e::ExpectAlteredCopiesFail(steps, work / "captures", work / "altered");
}

TEST(SampleGame2D, AFreeGameRunsUntilItsTimeOutWithTheMessageWindowHidden) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "game2d-run";
  const fs::path game = e2e::LayOutSampleGame(work);
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/sample_g2d_steps.txt";
  ASSERT_EQ(PlayGame(work, game, steps, {}, nullptr, e2e::StartAtGame2DTests(game)), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((game / "torvex_debug.log").string(), &log));
  e2e::ExpectInOrder(log, {"[Game2D] begin 640x360 ステップ 60/秒 まとめ描き=あり\n", "[Game2D] 2D のモードの種類: フリーモード（free）\n",
                           "[Game2D] run の終わり: timeout（", "[Game2D] end\n", "表示: \"きずぐすりは 30 円です。\""});
  EXPECT_EQ(e2e::CountOf(log, "[Game2D] begin "), 1u) << "Game2D.Begin began nothing";
  std::string terminal;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &terminal));
  e2e::ExpectInOrder(terminal, {"[Script] G2DSimple: after Begin\n", "[Script] clears 1\n", "[Script] G2DTest: timeout 0\n",
                                "[Script] captureKey -2\n", "[Script] confirm key Enter\n", "[Script] short wait -2\n"});
  EXPECT_EQ(log.find("表を読めません"), std::string::npos);
  EXPECT_EQ(e2e::CountOf(log, "[Game2D] end\n"), 1u);
  EXPECT_EQ(log.find("まだ描けないので"), std::string::npos) << "the first frame drawn at attach is on the layer";
  // The message window's panel (#0C1428 under the text) is off the screen
  // while the game runs and back after it.
  const fs::path captures = work / "captures";
  const ImageBgra running = e2e::LoadCapture(captures, "g2d-sprite");
  const ImageBgra after = e2e::LoadCapture(captures, "g2d-after-run");
  EXPECT_GT(ShareUnlike(running, 40, 600, 1200, 80, 0x0C1428), 0.9);
  EXPECT_LT(ShareUnlike(after, 40, 600, 1200, 80, 0x0C1428), 0.5);
  // The ship of the free game's sheet, in the middle of its picture.
  const std::string data = TORVEX_E2E_DATA_DIR;
  EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(running), data, (work / "diff").string(), "g2d-sprite"));
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(MovedRightByOnePixel(running)), data,
                                 (work / "altered").string(), "g2d-sprite"));
  }
  std::string diag;
  ASSERT_TRUE(ReadWholeFileText((game / "torvex_diag.log").string(), &diag));
  EXPECT_NE(diag.find("[TestSteps] 終わりまで進みました"), std::string::npos) << e2e::TailOf((game / "torvex_diag.log").string(), 2000);
}

// The sample with its platform test script called after a first line (the
// play starts at a label of a test scenario): the game loads the sample's tile map and draws its sky and
// tiles over the map's colour (0x203040); a copy of the map with a size
// out of range is reported with the reader's problem on its line, the frames
// stay black and the story goes on all the same.
TEST(SampleGame2DMap, TheMapsSkyAndTilesAreDrawnAndABrokenMapIsReported) {
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/sample_g2d_map_steps.txt";
  for (const bool broken : {false, true}) {
    SCOPED_TRACE(broken ? "broken size" : "sample map");
    const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (broken ? "game2d-map-broken" : "game2d-map");
    // The broken map is a data file of the game, so that play has a damaged
    // copy of the sample of its own.
    const fs::path game = !broken ? e2e::LayOutSampleGame(work) : e2e::LayOutDamagedSampleGame(work, [](const fs::path& source) {
      const fs::path map = source / "script/game2d/map/sample_room.txt";
      std::string text;
      ASSERT_TRUE(ReadWholeFileText(map.string(), &text));
      const std::size_t at = text.find("size 6 4");
      ASSERT_NE(at, std::string::npos);
      text.replace(at, 8, "size 2000 4");
      ASSERT_TRUE(WriteWholeFile(map.string(), text));
    });
    ASSERT_EQ(PlayGame(work, game, steps, {}, nullptr, e2e::StartAtTestScenario(game, "scripts_after_greeting.txt", "map")), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
    std::string log, terminal;
    ASSERT_TRUE(ReadWholeFileText((game / "torvex_debug.log").string(), &log));
    ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &terminal));
    e2e::ExpectInOrder(terminal, {broken ? "[Script] loadMap 0" : "[Script] loadMap 1", "[Script] map run timeout",
                                  "表示: \"よろしくお願いします。\""});
    if (broken) {
      e2e::ExpectInOrder(log, {"[Game2D] マップ sample_room の知らせ:\n行 4: size は 1〜1024 です",
                               "マップを読めません（sample_room。形が違う・頭の行が足りない）",
                               "[Game2D] run の終わり: timeout", "[Game2D] end\n"});
    } else {
      e2e::ExpectInOrder(log, {"[Game2D] 2D のモードの種類: アクション（platform）", "[Game2D] run の終わり: timeout",
                               "[Game2D] end\n"});
      EXPECT_EQ(log.find("マップ sample_room の知らせ"), std::string::npos) << "the reader found nothing to report";
    }
    // The game's picture fills the screen: the map's repeating sky over its
    // colour and a brick cell of the floor row, or black when the map was not
    // read.
    const ImageBgra running = e2e::LoadCapture(work / "captures", "g2d-map-clear");
    if (broken) {
      EXPECT_LT(ShareUnlike(running, 200, 100, 880, 400, 0x000000), 0.001);
    } else {
      EXPECT_GT(ShareUnlike(running, 200, 100, 880, 400, 0x203040), 0.999) << "the sky covers the map's colour";
      EXPECT_LT(ShareUnlike(running, 200, 100, 880, 400, 0x6ea0e1), 0.4) << "the sky's blue fills most of it";
      EXPECT_GT(ShareUnlike(running, 580, 428, 56, 56, 0x6ea0e1), 0.999) << "the floor's brick cell is drawn";
    }
  }
}

// The sample with its shoot-'em-up test script called after a first line
// (the play starts at a label of a test scenario): the three types of the sample's actor table are defined,
// the power is bound to the highest level, a spawned bat is counted and the
// camera bounds the shoot-'em-up mode does not have are refused with one
// line for two calls; the story goes on.
TEST(SampleGame2DShmup, TheActorTableDefinesThreeTypesAndASpawnedBatIsCounted) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "game2d-shmup";
  const fs::path game = e2e::LayOutSampleGame(work);
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/sample_g2d_shmup_steps.txt";
  ASSERT_EQ(PlayGame(work, game, steps, {}, nullptr, e2e::StartAtTestScenario(game, "scripts_after_greeting.txt", "shmup")), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log, terminal;
  ASSERT_TRUE(ReadWholeFileText((game / "torvex_debug.log").string(), &log));
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &terminal));
  e2e::ExpectInOrder(terminal, {"[Script] G2DShmupTest: enemies 3\n", "[Script] G2DShmupTest: player ",
                                "[Script] G2DShmupTest: power 30 level 1\n", "[Script] G2DShmupTest: spawned 1\n",
                                "[Script] G2DShmupTest: done\n"});
  EXPECT_EQ(terminal.find("G2DShmupTest: player 0"), std::string::npos) << "the player has an id";
  e2e::ExpectInOrder(log, {"[Game2D] 敵の表 enemy: 3 行 → 型 3\n", "[Game2D] end\n",
                           "[メッセージ] 表示: \"よろしくお願いします。\""});
  EXPECT_EQ(e2e::CountOf(log, "[Game2D] Game2D.setCameraBounds: この 2D のモードでは使えません"), 1u);
}

// A stage script that reads an enemy table of a million rows, each a type
// of its own (tests/data/e2e/huge_enemy_table; the table made by the test):
// SIGTERM while the rows are read stops the reading and ends the program
// (exit code 0) without the story going on.
TEST(SampleGame2DShmup, SigtermWhileAMillionRowEnemyTableIsReadEndsTheProgram) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "huge-enemy-table";
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / "huge_enemy_table";
  const fs::path game = e2e::LayOutHugeEnemyTableGame(work);
  // The signal goes a little after the script's line before the table:
  // sent at once, it could still meet the pump that follows the line
  // (which ends the script as well) instead of the reading, which lasts
  // far longer here.
  bool sent = false;
  std::optional<std::chrono::steady_clock::time_point> begun;
  const auto signal_at_the_table = [&](pid_t pid) {
    if (sent || !e2e::PastLineBy(work / "output.txt", "[Script] huge table begins", std::chrono::milliseconds(250),
                                 &begun)) {
      return;
    }
    sent = kill(pid, SIGTERM) == 0;
  };
  ASSERT_EQ(PlayGame(work, game, (data / "steps.txt").string(), {}, signal_at_the_table,
                     e2e::StartAtTestOpening(game, data)),
            0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  EXPECT_TRUE(sent);
  std::string terminal;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &terminal));
  e2e::ExpectInOrder(terminal, {"[Script] huge table begins", "[Game2D] 表 huge_foes: 終わりの求めがあったので ",
                                "[Shutdown] 完了"});
  EXPECT_EQ(terminal.find("[Script] huge table types 1000000"), std::string::npos) << "the reading stops";
  EXPECT_EQ(terminal.find("表を読み終えました。"), std::string::npos) << "the story does not go on";
}

// The sample with its platform methods test script called after a first line
// (the play starts at a label of a test scenario): the cave map loads at 20 cells wide, a tile written
// with a mirror mark reads back as its number, the player is placed with
// its feet on the floor and its hit points, the checkpoint is the map's and
// a lift is added; nothing is refused and the story goes on.
TEST(SampleGame2DPlatform, TheCaveMapsCellsPlayerAndLiftAnswerTheScript) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "game2d-platform";
  const fs::path game = e2e::LayOutSampleGame(work);
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/sample_g2d_platform_steps.txt";
  ASSERT_EQ(PlayGame(work, game, steps, {}, nullptr, e2e::StartAtTestScenario(game, "scripts_after_greeting.txt", "platform")), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log, terminal;
  ASSERT_TRUE(ReadWholeFileText((game / "torvex_debug.log").string(), &log));
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &terminal));
  e2e::ExpectInOrder(terminal, {"[Script] G2DPlatformTest: loadMap 1\n", "[Script] G2DPlatformTest: mapWidth 20 mapHeight 8\n",
                                "[Script] G2DPlatformTest: getTile 5\n", "[Script] G2DPlatformTest: playerY 112 hp 3\n",
                                "[Script] G2DPlatformTest: checkpoint ledge\n", "[Script] G2DPlatformTest: lift added\n",
                                "[Script] G2DPlatformTest: done\n"});
  e2e::ExpectInOrder(log, {"[Game2D] 2D のモードの種類: アクション（platform）", "[Game2D] end\n",
                           "[メッセージ] 表示: \"よろしくお願いします。\""});
  EXPECT_EQ(log.find("の知らせ"), std::string::npos) << "the map reads without a problem";
  EXPECT_EQ(log.find("[Game2D] Game2D."), std::string::npos) << "no method refused";
}

// The sample with its RPG functions test script called after a first line
// (the play starts at a label of a test scenario): the sample's tables load without a problem, a new
// game starts with its party and gold on the town map, the player moves and
// turns, a tile is written, a formula of the tables is evaluated and the bag
// grows; after the game ends a field function answers through the mode
// guard, and the story goes on.
TEST(SampleGame2DRpg, TheTownMapPartyAndFormulasAnswerTheScript) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "game2d-rpg";
  const fs::path game = e2e::LayOutSampleGame(work);
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/sample_g2d_rpg_steps.txt";
  ASSERT_EQ(PlayGame(work, game, steps, {}, nullptr, e2e::StartAtTestScenario(game, "scripts_after_greeting.txt", "rpg")), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log, terminal;
  ASSERT_TRUE(ReadWholeFileText((game / "torvex_debug.log").string(), &log));
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &terminal));
  e2e::ExpectInOrder(terminal, {"[Script] G2DRpgTest: problems 0\n", "[Script] G2DRpgTest: newGame 1 party 2 gold 100\n",
                                "[Script] G2DRpgTest: loadMap 1\n", "[Script] G2DRpgTest: town 12x9 at 5,6 up\n",
                                "[Script] G2DRpgTest: moved 6 left on town\n", "[Script] G2DRpgTest: tile 1 3\n",
                                "[Script] G2DRpgTest: eval 1\n", "[Script] G2DRpgTest: potions 5 lv 1\n",
                                "[Script] G2DRpgTest: facing after the end []\n", "[Script] G2DRpgTest: done\n"});
  e2e::ExpectInOrder(log, {"[Game2D] 2D のモードの種類: RPG（rpg）", "[Game2D] Rpg.eval: f.potion_heal + 1 = 1\n",
                           "[Game2D] end\n", "[Game2D] Game2D.facing: この 2D のモードでは使えません（RPG の関数。",
                           "[メッセージ] 表示: \"よろしくお願いします。\""});
  EXPECT_EQ(log.find("の知らせ"), std::string::npos) << "the map reads without a problem";
  EXPECT_EQ(log.find("Unknown Rpg method"), std::string::npos);
}

// The sample's RPG episode (scenario/rpgtown.txt, reached at once: the
// play starts at its *start): the hero walks up to
// the elder (checkpoint rpg-field) and talks to him, the story says his
// line over the open game, the hero opens the chest and the story counts
// the potion it held, meets the locked gate, walks down the road out of
// town; the transfer fades to the field, where the grass starts the troop
// on its fixed step (checkpoint rpg-grass-battle: the slimes' pictures) and
// two turns of "attack" win; at the road's end the
// story gets the win and tells the gold (checkpoint rpg-gold-line). Played
// twice from the same steps: both runs take the same words at the same
// cells and the same checkpoints.
TEST(SampleRpgEpisode, TheHeroTalksMeetsTheGateAndWinsInTheGrass) {
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/rpg_steps.txt";
  std::vector<std::string> words;
  for (const char* name : {"rpg-episode", "rpg-episode-again"}) {
    const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / name;
    const fs::path game = e2e::LayOutSampleGame(work);
    ASSERT_EQ(PlayGame(work, game, steps, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, e2e::StartAt("scenario/rpgtown.txt", "start")), 0)
        << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
    std::string terminal;
    ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &terminal));
    e2e::ExpectTheRpgEpisodePlayed(terminal);
    std::string said;
    for (std::size_t at = terminal.find("[Script] RpgTown "); at != std::string::npos;
         at = terminal.find("[Script] RpgTown ", at + 1)) {
      said += terminal.substr(at, terminal.find('\n', at) - at + 1);
    }
    words.push_back(said);
    EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps, work / "captures", name), 3) << name;
  }
  EXPECT_EQ(words[0], words[1]);
  e2e::ExpectAlteredCopiesFail(steps, fs::path(TORVEX_E2E_WORK_DIR) / "rpg-episode-again" / "captures",
                               fs::path(TORVEX_E2E_WORK_DIR) / "rpg-episode-altered");
}

// Saves made during the RPG episode's lines (rpg_save_steps.txt): the quick
// save after the chest, loaded on the notice board's first page, builds
// the field again with the hero before the opened chest and the gold and
// potions of the save; the quick save on the board's first page, loaded on
// its second, builds the field at the board and the conversation goes on
// from its first page.
TEST(SampleRpgEpisode, ConversationSavesBuildTheFieldAgainWhenLoaded) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "rpg-save";
  const fs::path game = e2e::LayOutSampleGame(work);
  ASSERT_EQ(PlayGame(work, game, std::string(TORVEX_E2E_DATA_DIR) + "/rpg_save_steps.txt", {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, e2e::StartAt("scenario/rpgtown.txt", "start")),
            0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string terminal;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &terminal));
  e2e::ExpectTheRpgSavesLoaded(terminal);
}

// The RPG episode's look: the hero walks with the sample's walk images and
// stands facing left with the right-facing one mirrored, the menu opens in
// the sample's window skin and text size (checkpoints rpg-walk-left and
// rpg-menu-skinned). The save made at the chest's line, loaded into the
// same game once its actor table lacks the mage, drops the mage with its
// line and the hero alone plays on to the notice board.
TEST(SampleRpgEpisode, TheLookOfTheFieldAndMenuAndASaveReadIntoTablesWithoutTheMage) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "rpg-look";
  const fs::path game = e2e::LayOutSampleGame(work);
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/rpg_look_steps.txt";
  ASSERT_EQ(PlayGame(work, game, steps, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, e2e::StartAt("scenario/rpgtown.txt", "start")), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string terminal;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &terminal));
  e2e::ExpectInOrder(terminal, {"[Script] RpgTown party 2\n", "[Script] RpgTown event:box_opened on town at 7,3\n",
                                "slots -> \"slot:1\""});
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps, work / "captures", "rpg-look"), 2);
  e2e::ExpectAlteredCopiesFail(steps, work / "captures", work / "altered");

  // The actor table is a data file of the game: from here on the game is a
  // damaged copy of the sample of its own.
  e2e::DamageSampleGame(work, [](const fs::path& changed) {
    std::ofstream actors(changed / "script" / "table" / "rpg_actor.txt", std::ios::trunc);
    actors << "id!,name!,class:ref(rpg_class)!,lv:int[1..99],equip:list(ref(rpg_equip)),face,walk,battle\n"
              "hero,ユウ,fighter,1,sword;leather;cap,,town_hero,\n";
  });
  const std::string load_steps = std::string(TORVEX_E2E_DATA_DIR) + "/rpg_look_load_steps.txt";
  ASSERT_EQ(
      PlayGame(work, game, load_steps, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, e2e::StartAt("scenario/rpgtown.txt", "start")),
      0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &terminal));
  e2e::ExpectInOrder(terminal, {"slots -> \"slot:1\"", "[Game2D] 表一式 rpg: ",
                                "[Game2D] 進み具合から捨てた物（表に無い）: RpgState: actor 'mage' is not in the "
                                "tables (dropped)\n",
                                "[Script] RpgTown party 1\n", "[Script] RpgTown map 1\n",
                                "[Script] RpgTown talk:board on town at 7,1\n"});
  EXPECT_EQ(e2e::CountOf(terminal, "is not in the tables (dropped)"), 1u);
}

// The field menu's セーブ (rpg_field_save_steps.txt): the mage walks one
// step behind the hero (checkpoint rpg-walk-left); the save screen opens
// over the field and closes back to it, the game still open and the story
// at no line (checkpoint rpg-after-save); the save loads back into the
// field before the chest was opened, so the chest opens once more.
TEST(SampleRpgEpisode, TheFieldMenuSavesAndTheSaveLoadsBackIntoTheField) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "rpg-field-save";
  const fs::path game = e2e::LayOutSampleGame(work);
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/rpg_field_save_steps.txt";
  ASSERT_EQ(PlayGame(work, game, steps, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, e2e::StartAt("scenario/rpgtown.txt", "start")), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string terminal;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &terminal));
  e2e::ExpectTheRpgFieldSaveLoaded(terminal);
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps, work / "captures", "rpg-field-save"), 2);
  e2e::ExpectAlteredCopiesFail(steps, work / "captures", work / "altered");
}

// The gate's key (rpg_key_steps.txt): the gate says the key is in the
// field's chest at the east wall, the chest there holds it, and back in
// town the gate opens with it and the story says so.
TEST(SampleRpgEpisode, TheGateOpensWithTheKeyOfTheFieldsChest) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "rpg-key";
  const fs::path game = e2e::LayOutSampleGame(work);
  ASSERT_EQ(PlayGame(work, game, std::string(TORVEX_E2E_DATA_DIR) + "/rpg_key_steps.txt", {"TORVEX_G2D_TEST_INPUT=1"},
                     nullptr, e2e::StartAt("scenario/rpgtown.txt", "start")),
            0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string terminal;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &terminal));
  e2e::ExpectInOrder(terminal, {"[Script] RpgTown event:meadow on field at 5,2\n",
                                "[Script] RpgTown door:gate on town at 10,2\n",
                                "表示: \"草原の 宝箱の 鍵で 北の門が 開きました。\""});
  EXPECT_EQ(terminal.find("[Script] RpgTown locked:gate"), std::string::npos);
  // The meadow's hint is told the first time the hero steps on it, not
  // again when the walk back to town crosses it.
  std::size_t hints = 0;
  const std::string hint = "[Script] RpgTown event:meadow";
  for (std::size_t at = terminal.find(hint); at != std::string::npos; at = terminal.find(hint, at + 1)) {
    ++hints;
  }
  EXPECT_EQ(hints, 1u);
}

// select_layout arranges the next choice and only that one
// (tests/data/e2e/start/select_layout.txt): select's four entries in two
// columns 300 wide from (200, 100), the select_add entries shown by
// select_show in four columns from (100, 400), then a plain select in the
// one centred column. Each list matches its golden.
TEST(SampleChoiceLayout, SelectLayoutArrangesTheNextChoiceOnly) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "select-layout";
  const fs::path game = e2e::LayOutSampleGame(work);
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/select_layout_steps.txt";
  ASSERT_EQ(PlayGame(work, game, steps, {}, nullptr, e2e::StartAtTestScenario(game, "select_layout.txt")), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps, work / "captures", "select-layout"), 3);
  e2e::ExpectAlteredCopiesFail(steps, work / "captures", work / "altered");
}

// The sample's 2D test with a copy of its item table broken on line 3 (a
// quote never closed): each Table call logs why the table cannot be read,
// the message line comes without the name, and the story goes on.
TEST(SampleGame2D, ABrokenTableIsLoggedAndTheStoryGoesOn) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "game2d-table";
  // The broken table is a data file of the game: a damaged copy of the
  // sample of its own.
  const fs::path game = e2e::LayOutDamagedSampleGame(work, [](const fs::path& source) {
    std::ofstream table(source / "script" / "table" / "items.txt", std::ios::trunc);
    table << "id,name,price:int\npotion,きずぐすり,30\nether,\"ふしぎな みず,120\n";
  });
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/sample_g2d_table_steps.txt";
  ASSERT_EQ(PlayGame(work, game, steps, {}, nullptr, e2e::StartAtTestScenario(game, "scripts_after_greeting.txt", "table")), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((game / "torvex_debug.log").string(), &log));
  const std::string why = "表を読めません: items items: unclosed quote (line 3)\n";
  e2e::ExpectInOrder(log, {"[Game2D] end\n", "[Game2D] Table.getStr: " + why, "[Game2D] Table.getInt: " + why,
                           "表示: \"は 0 円です。\"", "[メッセージ] 表示: \"よろしく"});
  EXPECT_EQ(log.find("きずぐすりは"), std::string::npos);
}

// Steps that cannot be played end the program with a status of their own,
// not the shutdown watchdog's (3): a step that fails (a dismiss, which only
// real input carries out) and a steps file with a bad line.
TEST(SampleTestSteps, StepsThatCannotBePlayedEndTheProgramWithTheirOwnStatus) {
  struct Case {
    const char* name;
    const char* steps;
    const char* line;  ///< what the log tells
  };
  const Case cases[] = {
      {"failed-step", "wait-log [Title] Show() 開始\ndismiss A About\nquit\n",
       "[TestSteps] 失敗: 2 行目: dismiss は実入力でだけ使えます"},
      {"bad-steps-file", "wait-log [Title] Show() 開始\nwait-frames many\nquit\n", "[TestSteps] 手順を読めません: "},
  };
  for (const Case& c : cases) {
    const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (std::string("test-steps-") + c.name);
    const fs::path game = e2e::LayOutSampleGame(work);
    const fs::path steps = work / "steps.txt";
    ASSERT_TRUE(WriteWholeFile(steps.string(), c.steps)) << c.name;
    EXPECT_EQ(PlayGame(work, game, steps.string()), kExitTestStepFailed)
        << c.name << "\n" << e2e::TailOf((game / "torvex_diag.log").string(), 2000);
    std::string log;
    ASSERT_TRUE(ReadWholeFileText((game / "torvex_diag.log").string(), &log)) << c.name;
    EXPECT_NE(log.find(c.line), std::string::npos) << c.name;
    EXPECT_EQ(log.find("[Watchdog]"), std::string::npos) << c.name;
  }
}

// The save screen opened from the ゲーム menu (Alt+G, S) and closed by Escape
// gives the game back as it found it (screen_close/steps.txt): at chapter
// 2's choice, which has no message window under it, the bottom band of the
// window is the same before the screen and 40 frames after its close; on a
// line the message window shows again, its band as before the screen.
TEST(SampleSaveScreen, ClosedItLeavesTheMessageWindowAsItWas) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "save-screen-close";
  const fs::path game = e2e::LayOutSampleGame(work);
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/screen_close/steps.txt";
  ASSERT_EQ(PlayGame(work, game, steps, {}, nullptr, e2e::StartAt("scenario/pages.txt", "begin")), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  ASSERT_NE(e2e::ExpectInOrder(log, {"[Screen] Show 終了: slots", "[TestSteps] チェックポイント choice-after",
                                     "表示: \"敵の群れが来ます。", "[Screen] Show 終了: slots",
                                     "[TestSteps] チェックポイント line-after"}),
            std::string::npos)
      << e2e::TailOf((work / "output.txt").string(), 4000);
  const fs::path captures = work / "captures";
  const ImageBgra choice = e2e::LoadCapture(captures, "choice-before");
  const ImageBgra line = e2e::LoadCapture(captures, "line-before");
  // The message window and its buttons lie in the bottom 180 rows.
  const e2e::PixelBox band{0, choice.height - 180, choice.width, choice.height};
  EXPECT_EQ(e2e::CountUnlikePixelsIn(choice, e2e::LoadCapture(captures, "choice-after"), band, 2), 0);
  EXPECT_EQ(e2e::CountUnlikePixelsIn(line, e2e::LoadCapture(captures, "line-after"), band, 2), 0);
  // The line's band holds the window the choice's lacks.
  EXPECT_GT(e2e::CountUnlikePixelsIn(choice, line, band, 2), 100000);
}

// A board saved in slot 1 through the save menu on the opening's first line
// comes back as saved when slot 1 is loaded after a script changed it.
TEST(SampleGame2D, LoadingASlotBringsTheSavedBoardBack) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "game2d-board-slot";
  const fs::path game = e2e::LayOutSampleGame(work);
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/sample_board_slot_steps.txt";
  ASSERT_EQ(PlayGame(work, game, steps, {}, nullptr, e2e::StartAtBoardScripts(game)), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Script] board set 7\n", "[Script] board was 7, now 9\n", "slots -> \"slot:1\"",
                           "[Script] board was 7, now 9\n"});
  EXPECT_EQ(log.find("board was 9"), std::string::npos);
}

// The sample's 2D stage in the story (scenario/g2dtest.txt, reached at once:
// the play starts at its *start): gs_set and
// g2d_run run; in the stage script Return closes the 2D message and Down,
// Return take the second entry of the choice tagged q1 (the open choice
// window against its golden), so gs_if takes the branch for q1 = 2; the run
// after it times out, rpg_new logs that the game has no RPG database named
// nodb and the story goes on, g2d_event_is takes the time-out branch whose line
// shows the coins through their tag, and a quick save and load from the
// window's buttons keep the coins at 3.
TEST(SampleGame2DStage, TimeOutBranchShowsTheCoinsAndAQuickLoadKeepsThem) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "game2d-stage";
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/g2d_state_steps.txt";
  const fs::path game = e2e::LayOutSampleGame(work);
  ASSERT_EQ(PlayGame(work, game, steps, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, e2e::StartAt("scenario/g2dtest.txt", "start")), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((game / "torvex_debug.log").string(), &log));
  e2e::ExpectInOrder(log, {"[Game2D] begin 320x180", "[Game2D] run の終わり: choose:q1",
                           "[Game2D] run の終わり: timeout", "[Game2D] end\n",
                           "[Game2D] g2d_run system/g2dstage → timeout (0)", "[Game2D] rpg_new nodb（表の間違い ",
                           "・はじめから: ", "表示: \"左の道を選びました。\"", "表示: \"時間切れでした（コイン 3）\"",
                           "表示: \"コインは 9 枚になりました。\"", "表示: \"時間切れでした（コイン 3）\"",
                           "表示: \"コインは 9 枚になりました。\""});
  EXPECT_EQ(log.find("時間に間に合いました"), std::string::npos);
  // The choice window in the middle of the game's picture, its cursor on
  // the second entry.
  const ImageBgra choice = e2e::LoadCapture(work / "captures", "g2d-choice");
  const std::string data = TORVEX_E2E_DATA_DIR;
  EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(choice), data, (work / "diff").string(), "g2d-choice"));
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(MovedRightByOnePixel(choice)), data,
                                 (work / "altered").string(), "g2d-choice"));
  }
}

// The RPG menu and the town's shop run over the story by the keys of the
// steps: the menu opens on the item list's targets and closes by its key,
// the shop sells two potions for 60 of the 100 gold.
TEST(SampleRpgMenu, TheMenuAndTheShopRunOverTheStory) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "rpg-menu";
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/rpg_menu_steps.txt";
  const fs::path game = e2e::LayOutSampleGame(work);
  ASSERT_EQ(PlayGame(work, game, steps, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr,
                     e2e::StartAtTestScenario(game, "rpg_menu_shop.txt")),
            0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((game / "torvex_debug.log").string(), &log));
  e2e::ExpectTheRpgMenuAndShopPlayed(log);
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps, work / "captures", "rpg-menu"), 2);
  e2e::ExpectAlteredCopiesFail(steps, work / "captures", work / "altered");
}

// A battle over the story: rpg_battle slime_pair after rpg_new, won in two
// turns by the keys of the steps ("attack" and the first enemy for each
// member), checkpoint rpg-battle-menu on the hero's first command menu, in
// the words of the sample's term table (じゅもん for the skills), and
// rpg-battle on the result lines. Under SDL's disk
// driver the battle plays the title theme (the sample's battle music) on a
// player of its own, and the chapter theme that played before comes back on
// another, fading in over the 300 ms the battle's end gives it.
class SampleRpgBattleTest : public SampleGameRun {
 protected:
  void SetUp() override { Prepare("rpg-battle", false, SourceWithSounds("rpg-battle")); }
};

TEST_F(SampleRpgBattleTest, TheKeysWinTheBattleAndTheStorysMusicComesBack) {
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/rpg_battle_steps.txt";
  ASSERT_EQ(PlayCapturingAudio(steps, {"TORVEX_G2D_TEST_INPUT=1"}, e2e::StartAtTestScenario(m_game, "rpg_battle.txt")),
            0)
      << e2e::TailOf((m_game / "torvex_diag.log").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((m_game / "torvex_debug.log").string(), &log));
  e2e::ExpectTheRpgBattleWon(log);
  EXPECT_EQ(CompareCheckpoints(steps), 2);
  e2e::ExpectAlteredCopiesFail(steps, m_captures, m_work / "altered");

  // The battle's music (the title screen's theme) on a player of its own,
  // opening on the theme's held A.
  const std::vector<fs::path> players = CapturesOf(m_audio, "player");
  ASSERT_EQ(players.size(), 1u);
  const std::vector<float> battle = ReadCapture(players[0]);
  const std::size_t start = FirstSound(battle);
  ASSERT_LT(start + 2048 + 8192, battle.size()) << "the battle's music did not play";
  EXPECT_GT(PowerAt(battle.data() + start + 2048, 8192, 440.0), 10.0 * PowerAt(battle.data() + start + 2048, 8192, 392.0));

  // The chapter theme on the engine's mixer: a short stretch before the
  // battle, a silence as long as the battle, then back by a fade in. The
  // battle's menus play their decide sound (987.77 Hz, then 1318.51 Hz) on
  // the same mixer; its windows are not the theme's.
  std::string terminal;
  ASSERT_TRUE(ReadWholeFileText((m_work / "output.txt").string(), &terminal));
  EXPECT_EQ(e2e::CountOf(terminal, "play failed"), 0u);
  const std::vector<fs::path> mixers = CapturesOf(m_audio, "mixer");
  ASSERT_EQ(mixers.size(), 1u);
  const std::vector<float> mixed = ReadCapture(mixers[0]);
  constexpr std::size_t kWindow = 480;  // 10 ms
  std::vector<float> level;
  std::vector<bool> decide;
  for (std::size_t at = 0; at + kWindow <= mixed.size(); at += kWindow) {
    level.push_back(PeakOf(mixed, at, kWindow));
    // A full-scale tone gives about 6e4 over a window; the theme's notes
    // leave well under 1e3 at these frequencies.
    decide.push_back(PowerAt(&mixed[at], kWindow, 987.77) + PowerAt(&mixed[at], kWindow, 1318.51) > 1e3);
  }
  EXPECT_GT(std::count(decide.begin(), decide.end(), true), 10) << "the battle's decide sounds";
  // A window of a decide sound, its onset just before and its fading tail
  // (60 ms) after count as silence of the theme.
  for (std::size_t at = 0; at < level.size(); ++at) {
    const std::size_t from = at >= 6 ? at - 6 : 0, to = std::min(level.size(), at + 3);
    if (std::find(decide.begin() + static_cast<std::ptrdiff_t>(from), decide.begin() + static_cast<std::ptrdiff_t>(to),
                  true) != decide.begin() + static_cast<std::ptrdiff_t>(to)) {
      level[at] = 0.0f;
    }
  }
  // The longest silence after the theme first sounds (the theme itself has
  // gaps of a few windows) and the window that ends it.
  std::size_t silent = 0, back = 0;
  for (std::size_t at = FirstSound(mixed) / kWindow, run = 0; at < level.size(); ++at) {
    run = level[at] <= 1e-3f ? run + 1 : 0;
    if (run > back - silent) silent = at + 1 - run, back = at + 1;
  }
  EXPECT_GT((back - silent) * kWindow, battle.size() / 2) << "silent for most of the battle";
  ASSERT_LT(back + 30, level.size()) << "the chapter theme did not come back";
  const float full = *std::max_element(level.begin() + static_cast<std::ptrdiff_t>(back),
                                       level.begin() + static_cast<std::ptrdiff_t>(back + 30));
  EXPECT_NEAR(full, 0.355f, 0.02f) << "at its own level within 300 ms";
  EXPECT_LT(level[back], 0.5f * full) << "it comes back fading in, not at once";
}

// A test scenario starts an RPG game: rpg_new loads the sample's RPG
// tables without a problem, rpg_goto names the town for the next run and
// rpg_get reads the start gold of the sample's system table. A copy whose
// tables hold the fault set logs each of that set's problems as its own line.
TEST(SampleRpgStart, RpgNewLoadsTheSampleTablesAndAFaultyCopyLogsEachProblem) {
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/rpg_new_steps.txt";
  {
    const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "rpg-new";
    const fs::path game = e2e::LayOutSampleGame(work);
    ASSERT_EQ(PlayGame(work, game, steps, {}, nullptr, e2e::StartAtTestScenario(game, "rpg_new.txt")), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
    std::string log;
    ASSERT_TRUE(ReadWholeFileText((game / "torvex_debug.log").string(), &log));
    // The game starts (a failed start would log "・はじめから: ") with the
    // sample's start gold, which the game state reads as rpg_get does.
    e2e::ExpectInOrder(log, {"[Game2D] 表一式 rpg: 間違い 0 件（仲間 2・技 4・道具 4・敵 2・敵の組 1・マップ 2）\n",
                             "[シナリオ] コマンド[3] rpg_goto", "[シナリオ] コマンド[4] rpg_get",
                             "表示: \"所持金は 100 です。\""});
    EXPECT_EQ(log.find("所持金が違います"), std::string::npos);
    EXPECT_EQ(log.find("はじめから: "), std::string::npos);
    EXPECT_EQ(log.find("表の間違い: "), std::string::npos) << e2e::TailOf((game / "torvex_debug.log").string(), 4000);
  }
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "rpg-new-faults";
  const fs::path faults = fs::path(TORVEX_E2E_DATA_DIR).parent_path() / "genres/rpgdb/faults";
  // The fault set's tables take the place of the sample's: a copy of the
  // sample of its own with them.
  const fs::path game = e2e::LayOutDamagedSampleGame(work, [&faults](const fs::path& source) {
    for (const auto& entry : fs::directory_iterator(faults)) {
      if (entry.path().filename() == "expected.txt") continue;
      fs::copy_file(entry.path(), source / "script/table" / entry.path().filename(), fs::copy_options::overwrite_existing);
    }
  });
  ASSERT_EQ(PlayGame(work, game, steps, {}, nullptr, e2e::StartAtTestScenario(game, "rpg_new.txt")), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log, expected;
  ASSERT_TRUE(ReadWholeFileText((game / "torvex_debug.log").string(), &log));
  ASSERT_TRUE(ReadWholeFileText((faults / "expected.txt").string(), &expected));
  std::istringstream lines(expected);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    ++count;
    EXPECT_NE(log.find("[Game2D] 表の間違い: " + line + "\n"), std::string::npos) << line;
  }
  EXPECT_GT(count, 0u);
  EXPECT_EQ(e2e::CountOf(log, "[Game2D] 表の間違い: "), count);
  EXPECT_NE(log.find("[Game2D] 表一式 rpg: 間違い " + std::to_string(count) + " 件"), std::string::npos);
}

// The sample's sim month (scenario/sim.txt), reached from chapter 2's
// choice (the play starts at chapter 2's pages), each week planned with 勉強する:
// the definition is read once within a run; a quick save after the second
// week, then a fresh start of the program that loads it, re-reads the
// definition the save notes, and the month goes on to the same ending and
// back to the story's pages.
TEST(SampleSim, AQuickSaveMidMonthGoesOnInAFreshStartToTheSameEnding) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "sim";
  const fs::path game = e2e::LayOutSampleGame(work);
  const std::string data = TORVEX_E2E_DATA_DIR;
  ASSERT_EQ(PlayGame(work, game, data + "/sim_steps.txt", {}, nullptr, e2e::StartAt("scenario/pages.txt", "begin")), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string first;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &first));
  e2e::ExpectInOrder(first, {"[Sim] 設定を読んだ: sim/demo（能力 2・予定 2・人物 1・デート先 1・行事 0・結末 2・4 週）",
                             "[Sim] 第 1 週: 予定 lesson\n", "[Sim] 第 1 週: mio と出会った",
                             "[Sim] 第 1 週おわり: study=15 stress=10 aff.mio=10/h1\n", "[Sim] 第 2 週: 予定 lesson\n",
                             "[Sim] 第 2 週おわり: study=20 stress=20 aff.mio=10/h2\n", "[QuickSave] SaveState"});
  EXPECT_EQ(first.find("[Sim] 設定を読んだ", first.find("[Sim] 設定を読んだ") + 1), std::string::npos);
  EXPECT_EQ(first.find("読み直した"), std::string::npos);

  ASSERT_EQ(PlayGame(work, game, data + "/sim_resume_steps.txt"), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string second;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &second));
  e2e::ExpectInOrder(second, {"[Sim] 設定を読んだ: sim/demo", "[Sim] セーブに控えた設定を読み直した: sim/demo",
                              "[Sim] 第 3 週おわり: study=25 stress=30 aff.mio=10/h3\n",
                              "[Sim] 第 4 週おわり: study=30 stress=40 aff.mio=10/h4\n", "[Sim] 結末: scholar\n",
                              "表示: \"よく学んだひと月でした。\"", "表示: \"ここからは頁に綴ります。"});
  EXPECT_EQ(second.find("穏やかなひと月でした"), std::string::npos);
}

// Chapter 2's pages, whose background movie plays under them, left at their
// first line (the play starts at chapter 2's pages; tests/data/e2e/pages_movie_*):
// by killing the program once the line has kept its resume point, and by
// ending it there. The next start takes the resume point up: the movie
// plays again on background layer 0 from its file, as the bgmovie command
// found it, nothing asks for a picture or a movie of the name without its
// extension, and the page holds the line once.
TEST(SampleResume, TheResumedPagesPlayTheirBackgroundMovieAgain) {
  for (const bool killed : {true, false}) {
    SCOPED_TRACE(killed ? "killed" : "ended");
    const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (killed ? "pages_resume_killed" : "pages_resume_ended");
    const fs::path game = e2e::LayOutSampleGame(work);
    const std::string data = TORVEX_E2E_DATA_DIR;
    // Killed once the line has written its resume point.
    const fs::path output_file = work / "output.txt";
    const auto kill_at_resume_point = [&output_file](pid_t pid) {
      std::string text;
      ReadWholeFileText(output_file.string(), &text);
      if (text.find("[QuickResume] SaveState: scriptPath=scenario/pages.txt") != std::string::npos) kill(pid, SIGKILL);
    };
    ASSERT_EQ(PlayGame(work, game, data + "/pages_movie_steps.txt", {},
                       killed ? std::function<void(pid_t)>(kill_at_resume_point) : nullptr, e2e::StartAt("scenario/pages.txt", "begin")),
              killed ? -1 : 0)
        << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
    ASSERT_TRUE(fs::exists(game / "save" / "quickresume.dat"));

    ASSERT_EQ(PlayGame(work, game, data + "/pages_movie_resume_steps.txt"), 0)
        << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
    // The second run's output.
    std::string output;
    ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &output));
    e2e::ExpectInOrder(output, {"[Scenario] QuickResume.load restoring pending visual state",
                                "[背景の動画] 再生: movie/pages", "表示: \"ここからは頁に綴ります。",
                                "[NVL] 段落 1 個目"});
    EXPECT_EQ(output.find("見つかりません"), std::string::npos);
    EXPECT_EQ(output.find("[背景の動画] 見つからない"), std::string::npos);
    // The movie's picture is on the screen, not a black layer: most of the
    // frame is away from black.
    const ImageBgra frame = e2e::ScaleDesignArea(e2e::LoadCapture(work / "captures", "pages-resumed"));
    std::size_t lit = 0;
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const std::uint8_t* p = frame.pixels.data() + static_cast<std::size_t>(y) * frame.stride + x * 4;
        if (p[0] + p[1] + p[2] > 60) ++lit;
      }
    }
    EXPECT_GT(lit, static_cast<std::size_t>(frame.width) * frame.height / 2);
  }
}

// The sample started over a damaged resume point, then again with a slot of
// another game chosen from the load menu (damaged_resume_steps.txt, then
// foreign_slot_steps.txt, with synthetic input): each load is refused, the
// player is at the title with the notice (goldens damaged-resume-title and
// foreign-slot-title), the resume file is kept aside byte for byte and the
// slot file is left as it was.
TEST(SampleResume, ADamagedResumePointAndAForeignSlotLeaveThePlayerAtTheTitle) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "damaged_saves";
  const fs::path game = e2e::LayOutSampleGame(work);
  std::vector<std::uint8_t> resume, slot;
  ASSERT_NO_FATAL_FAILURE(e2e::WriteDamagedResumeAndForeignSlot(game, &resume, &slot));
  const std::string data = TORVEX_E2E_DATA_DIR;
  std::string first, second;
  for (const char* name : {"damaged_resume_steps.txt", "foreign_slot_steps.txt"}) {
    SCOPED_TRACE(name);
    const std::string steps = data + "/" + name;
    ASSERT_EQ(PlayGame(work, game, steps), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
    EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps, work / "captures", "damaged_saves"), 1);
    e2e::ExpectAlteredCopiesFail(steps, work / "captures", work / "altered");
    ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), first.empty() ? &first : &second));
  }
  e2e::ExpectDamagedSavesKept(game, resume, slot, first, second);
}

// The same month on the planner with a command, a date (partner, then spot)
// and the status page (tests/data/e2e/sim_planner_steps.txt): the sim's
// lines come in the month's order with the same amounts and ending in every
// run, and the planner (also with the keys' focus on a command, which stands
// out) and the status page match their pictures.
TEST(SampleSim, ThePlannerTakesACommandADateAndTheStatusPage) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "sim_planner";
  const fs::path game = e2e::LayOutSampleGame(work);
  const std::string data = TORVEX_E2E_DATA_DIR;
  ASSERT_EQ(PlayGame(work, game, data + "/sim_planner_steps.txt", {}, nullptr, e2e::StartAt("scenario/sim.txt", "start")),
            0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectSimPlannerMonth(log);
  // Down lights 勉強する (690, 100, 250 x 56) clearly on the pale planner:
  // most of the button changes by more than a faint tint.
  EXPECT_GT(e2e::CountUnlikePixelsIn(e2e::LoadCapture(work / "captures", "sim-plan"),
                                     e2e::LoadCapture(work / "captures", "sim-plan-focus"), {690, 100, 940, 156}, 40),
            8000);
  for (const char* name : {"sim-plan", "sim-plan-focus", "sim-status"}) {
    const ImageBgra shot = e2e::LoadCapture(work / "captures", name);
    EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(shot), data, (work / "diff").string(), name)) << name;
    if (std::getenv("TORVEX_UPDATE_GOLDEN") != nullptr) continue;
    EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(MovedRightByOnePixel(shot)), data,
                                 (work / "altered").string(), name))
        << name;
  }
}

// The sample's tactics episode (scenario/tactics.txt, the play started at
// its *start): the story loads the set, chooses b1 and runs system/Tactics,
// in a copy changed by `change` when one is given; the battle menu's オート
// puts it on auto-battle and the battle is won, its line names the turn, the run's
// "clear" goes back to the story, whose tac_get reads that turn into the
// closing line, and a second play wins on the same turn.
std::string PlaySampleTactics(const fs::path& work, const std::function<void(const fs::path&)>& change = {}) {
  const fs::path game = e2e::LayOutSampleGame(work);
  if (change) e2e::DamageSampleGame(work, change);
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/tactics_auto_steps.txt";
  EXPECT_EQ(PlayGame(work, game, steps, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, e2e::StartAt("scenario/tactics.txt", "start")), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  EXPECT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  return log;
}

// The turn of "戦い b1: 勝ち（ターン N）" in the log; empty when missing.
std::string TacticsWinTurn(const std::string& log) {
  const std::string said = "[Game2D] 戦い b1: 勝ち（ターン ";
  const std::size_t at = log.find(said);
  if (at == std::string::npos) return {};
  const std::size_t from = at + said.size();
  return log.substr(from, log.find("）", from) - from);
}

TEST(SampleTactics, AutoBattleIsWonOnTheSameTurnEveryPlayAndTheStoryGoesOn) {
  std::string turns[2];
  for (int play = 0; play < 2; ++play) {
    const std::string log = PlaySampleTactics(fs::path(TORVEX_E2E_WORK_DIR) / ("tactics-" + std::to_string(play)));
    turns[play] = TacticsWinTurn(log);
    ASSERT_FALSE(turns[play].empty()) << e2e::TailOf(log, 3000);
    e2e::ExpectInOrder(log, {"[Game2D] 表一式 tac（戦略）: 間違い 0 件", "[Game2D] 2D のモードの種類: 戦略（tactics）",
                             "[Game2D] 戦い b1（草原の戦い）: マップ tac_b1 10x8・ユニット 2・ターン 1・player",
                             "[Game2D] 戦い b1: 勝ち（ターン " + turns[play] + "）", "[Game2D] run の終わり: clear",
                             "[Script] tactics clear turn " + turns[play], "[Game2D] g2d_run system/Tactics → clear",
                             "表示: \"勝ちました！　" + turns[play] + " ターン目に 決着です。\"",
                             "表示: \"ここからは頁に綴ります。"});
    EXPECT_EQ(log.find("負けてしまいました"), std::string::npos);
    EXPECT_EQ(log.find("表の間違い"), std::string::npos) << "the sample set reads cleanly";
    EXPECT_EQ(log.find("戦いとマップの知らせ"), std::string::npos);
  }
  EXPECT_EQ(turns[0], turns[1]) << "the battle's random stream comes from its id";
}

// The episode played with keys to its end (tactics_steps.txt): the hero
// selected by a click on its cell, the first turn ended from the battle
// menu, walks of three cells, an attack aimed with its forecast, and the
// enemies beaten in turn 5; the run's "clear" goes back to the story. The
// board with the move range and the aimed attack match their goldens. With
// the sample's sounds under SDL's disk driver, the sounds the menus play by
// name ("cursor", "decide", "cancel") and the blows' "attack" are found and
// played.
TEST(SampleTactics, PlayedWithKeysThroughMenuWalkAndAttackToTheClear) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "tactics-keys";
  const fs::path game = e2e::LayOutSampleGame(work);
  e2e::CopySampleSounds(game);
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/tactics_steps.txt";
  const fs::path audio = work / "audio";
  fs::create_directories(audio);
  ASSERT_EQ(PlayGame(work, game, steps,
                     {"TORVEX_G2D_TEST_INPUT=1", "SDL_AUDIODRIVER=disk", "TORVEX_AUDIO_CAPTURE_DIR=" + audio.string()},
                     nullptr, e2e::StartAt("scenario/tactics.txt", "start")),
            0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectTheTacticsEpisodePlayed(log);
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps, work / "captures", "tactics-keys"), 2);
  e2e::ExpectAlteredCopiesFail(steps, work / "captures", work / "altered");

  // Every menu sound names a file of sound/se, and the cursor sound (a C7,
  // 2093 Hz, which nothing else the episode plays has) is in the engine's
  // output.
  EXPECT_EQ(e2e::CountOf(log, "play failed"), 0u);
  const std::vector<fs::path> mixers = CapturesOf(audio, "mixer");
  ASSERT_EQ(mixers.size(), 1u);
  const std::vector<float> mixed = ReadCapture(mixers[0]);
  double cursor = 0.0;
  for (std::size_t i = 0; i + 2048 <= mixed.size(); i += 1024) cursor = std::max(cursor, PowerAt(&mixed[i], 2048, 2093.0));
  EXPECT_GT(cursor, 1e4) << "a full-scale tone over 2048 samples gives about 1e6";
  // So is the blow's (an E7, 2637 Hz) of the hero's attacks and the enemies'.
  double blow = 0.0;
  for (std::size_t i = 0; i + 2048 <= mixed.size(); i += 1024) blow = std::max(blow, PowerAt(&mixed[i], 2048, 2637.02));
  EXPECT_GT(blow, 1e4);
}

// The episode saved from the battle menu in turn 2 and loaded from the
// title in a second start (tactics_save_steps.txt, tactics_load_steps.txt):
// the soldier the stage script spawned at the start of turn 2 is in the
// save; the load's TAC1 line names the battle, turn and units, the first
// run of the rebuilt battle answers "restored" on the same turn with the
// same units and cursor (golden tactics-resumed), and the battle is played
// on to "clear".
TEST(SampleTactics, SavedFromTheBattleMenuAndLoadedFromTheTitleItGoesOnToClear) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "tactics-save";
  const fs::path game = e2e::LayOutSampleGame(work);
  const std::string data = TORVEX_E2E_DATA_DIR;
  ASSERT_EQ(PlayGame(work, game, data + "/tactics_save_steps.txt", {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, e2e::StartAt("scenario/tactics.txt", "start")), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string saving;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &saving));
  const std::string held = "turn 2 units 3 cursor 1,6";
  e2e::ExpectInOrder(saving, {"[Game2D] run の終わり: event:b1_reinforce", "[Script] tactics reinforcement 1 units 3",
                              "[Game2D] run の終わり: menu:save", "[Script] tactics menu:save " + held,
                              "表示: \"ここまでの 戦いを セーブできます。\"", "[QuickSave] SaveState"});
  EXPECT_EQ(saving.find("ブロックを書きません"), std::string::npos);
  EXPECT_EQ(saving.find("ゲームの途中ではセーブできません"), std::string::npos);
  // The line over the open board: the menu that gave the word is gone, not
  // left as an empty dark frame.
  const ImageBgra line = e2e::LoadCapture(work / "captures", "tactics-save-line");
  EXPECT_TRUE(e2e::MatchesGoldenWithTacticsCursor(e2e::ScaleDesignArea(line), data, (work / "diff").string(),
                                                  "tactics-save-line"));

  // The battle after the story's line is put on auto-battle from its menu.
  ASSERT_EQ(PlayGame(work, game, data + "/tactics_load_steps.txt", {"TORVEX_G2D_TEST_INPUT=1"}), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Game2D] 戦略の戦いの様子を読みました（戦い b1・ターン 2・ユニット 3）",
                           "[Game2D] 会話の間のセーブ: 再構築待ち（Tactics・マップ tac_b1）",
                           "[Game2D] 戦い b1（草原の戦い）: マップ tac_b1 10x8・ユニット 3・ターン 2・player（再構築）",
                           "[Game2D] 会話の間のセーブから再構築しました（戦略・戦い b1・ターン 2・陣営 0）",
                           "[Script] tactics restored " + held, "表示: \"ここまでの 戦いを セーブできます。\"",
                           "[Game2D] run の終わり: clear", "[Script] tactics clear", "表示: \"勝ちました！"});
  EXPECT_EQ(e2e::CountOf(log, "[Script] tactics reinforcement"), 0u) << "the soldier came back with the save";
  const ImageBgra frame = e2e::LoadCapture(work / "captures", "tactics-resumed");
  EXPECT_TRUE(e2e::MatchesGoldenWithTacticsCursor(e2e::ScaleDesignArea(frame), data, (work / "diff").string(),
                                                  "tactics-resumed"));
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    EXPECT_FALSE(e2e::MatchesGoldenWithTacticsCursor(e2e::ScaleDesignArea(MovedRightByOnePixel(frame)), data,
                                                     (work / "altered").string(), "tactics-resumed"));
  }
}

// The episode quick-saved at the battle menu's save line in turn 2 and
// quick-loaded from the ゲーム menu with the hero's command window open
// (tactics_qload_steps.txt): the battle is built again under the line with
// nothing of the window left, the same frame as the load from the title,
// and Down moves the board cursor from the saved cell with nothing drawn
// over the board. The goldens reject altered copies.
TEST(SampleTactics, AQuickLoadWithTheCommandWindowOpenLeavesABoardReadyForInput) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "tactics-qload";
  const fs::path game = e2e::LayOutSampleGame(work);
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/tactics_qload_steps.txt";
  ASSERT_EQ(PlayGame(work, game, steps, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr,
                     e2e::StartAt("scenario/tactics.txt", "start")),
            0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  e2e::ExpectTheTacticsQuickLoadPlayed(work);
  e2e::ExpectAlteredCopiesFail(steps, work / "captures", work / "altered");
}

// A copy of the sample whose battle spawns its reinforcement outside the
// board: loading the battle tells the finding and the battle starts anyway.
TEST(SampleTactics, ASpawnOutsideTheBoardIsToldAndTheBattleStillStarts) {
  const std::string log = PlaySampleTactics(fs::path(TORVEX_E2E_WORK_DIR) / "tactics-outside", [](const fs::path& game) {
    const fs::path events = game / "script/table/tac_event.txt";
    std::string text;
    ASSERT_TRUE(ReadWholeFileText(events.string(), &text));
    const std::size_t at = text.find("bat@9,1");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 7, "bat@12,1");
    std::ofstream(events, std::ios::binary | std::ios::trunc) << text;
  });
  e2e::ExpectInOrder(log, {"[シナリオ] コマンド[6] tac_select",
                           "[Game2D] 戦いとマップの知らせ: tac_event.txt 4 行目 units 列: マップ tactics field の盤の外のマスです（'bat@12,1'）",
                           "[Game2D] 戦い b1（草原の戦い）: マップ tac_b1 10x8", "[Game2D] run の終わり: clear"});
}

// A map test play of a copy of the tactics field outside the game, with
// one collision cell the map reader does not know: the built-in tactics
// runner loads the set and the battle of the map under test (none names
// the copy, so the first), whose map is read from the copy (its notice).
TEST(SampleTactics, MapTestPlayLoadsTheBattleOnTheCopyUnderTest) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "tactics-map-test";
  const fs::path game = e2e::LayOutSampleGame(work);
  std::string map;
  ASSERT_TRUE(ReadWholeFileText((game / "script/game2d/map/tac_b1.txt").string(), &map));
  const std::size_t row = map.find("\n..........\n", map.find("[collision]"));
  ASSERT_NE(row, std::string::npos);
  map[row + 1] = '~';
  const fs::path copy = work / "TacField.txt";
  { std::ofstream(copy, std::ios::binary) << map; }
  const fs::path steps = work / "steps.txt";
  {
    std::ofstream out(steps, std::ios::binary);
    out << "wait-log [Game2D] 戦い b1（草原の戦い）: マップ tac_b1 10x8\n"
           "quit\n";
  }
  ASSERT_EQ(PlayGame(work, game, steps.string(), {"TORVEX_G2D_MAPTEST_FILE=" + copy.string()}), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Game2D] テストプレイ: マップ TacField", "[Game2D] 2D のモードの種類: 戦略（tactics）",
                           "[Game2D] 表一式 tac（戦略）: 間違い 0 件", "[Game2D] マップ tac_b1 の知らせ:\n行 28: ",
                           "[Game2D] 戦い b1（草原の戦い）: マップ tac_b1 10x8"});
}

// A map test play of a copy of the RPG town outside the game, without its
// elder: the built-in RPG runner loads the map under test from the copy,
// not the town of the game's data.
TEST(SampleRpg, MapTestPlayLoadsTheCopyUnderTest) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "rpg-map-test";
  const fs::path game = e2e::LayOutSampleGame(work);
  std::string map;
  ASSERT_TRUE(ReadWholeFileText((game / "script/game2d/map/town.txt").string(), &map));
  const std::string elder = "npc elder 88 48 dir=down talk=elder sprite=elder\n";
  const std::size_t at = map.find(elder);
  ASSERT_NE(at, std::string::npos);
  map.erase(at, elder.size());
  const fs::path copy = work / "Town.txt";
  { std::ofstream(copy, std::ios::binary) << map; }
  const fs::path steps = work / "steps.txt";
  { std::ofstream(steps, std::ios::binary) << "wait-log [Game2D] マップ Town（RPG）\nquit\n"; }
  ASSERT_EQ(PlayGame(work, game, steps.string(), {"TORVEX_G2D_MAPTEST_FILE=" + copy.string()}), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Game2D] テストプレイ: マップ Town", "[Game2D] マップ Town（RPG）"});
  const std::size_t line = log.find("[Game2D] マップ Town（RPG）");
  ASSERT_NE(line, std::string::npos);
  EXPECT_NE(log.substr(line, log.find('\n', line) - line).find("・NPC 0"), std::string::npos)
      << "the town of the game's data was read, not the copy";
}

// The episode played through its menus (tactics_menu_steps.txt): the
// first turn ended from the battle menu's end-turn entry with the
// confirmation answered はい by clicks, the slime struck through the skill
// pick window, the bat beaten in turn 5 and the story's winning line. A
// second process playing the same steps ends on the same board with the
// same event words, byte for byte.
TEST(SampleTactics, PlayedThroughTheMenusAndThePickWindowTheSameInTwoProcesses) {
  std::string ends[2];
  for (int play = 0; play < 2; ++play) {
    const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / ("tactics-menus-" + std::to_string(play));
    const fs::path game = e2e::LayOutSampleGame(work);
    ASSERT_EQ(PlayGame(work, game, std::string(TORVEX_E2E_DATA_DIR) + "/tactics_menu_steps.txt",
                       {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, e2e::StartAt("scenario/tactics.txt", "start")),
              0)
        << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
    std::string log;
    ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
    e2e::ExpectTheTacticsMenusPlayed(log);
    ends[play] = e2e::TacticsEndOfBattle(log);
  }
  EXPECT_NE(ends[0].find("[Script] tactics unit hero at "), std::string::npos) << ends[0];
  EXPECT_EQ(ends[0], ends[1]);
}

// The battle menu's ユニット一覧 (tactics_units_steps.txt), the stage
// script's own entry: the run hands "menu:unit_list" to the script, which
// lists the slime and the hero with their hit points as a notice and runs
// the battle on. The guide's line
// before the battle names the key that shows the unit and terrain panels.
TEST(SampleTactics, TheUnitListEntryShowsTheUnitsAndTheGuideNamesTheInfoKey) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "tactics-units";
  const fs::path game = e2e::LayOutSampleGame(work);
  ASSERT_EQ(PlayGame(work, game, std::string(TORVEX_E2E_DATA_DIR) + "/tactics_units_steps.txt",
                     {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, e2e::StartAt("scenario/tactics.txt", "start")),
            0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Game2D] run の終わり: menu:unit_list", "[Script] tactics units スライム HP 18/18　ユウ HP 40/40"});
  EXPECT_EQ(log.find("tactics menu:unit_list"), std::string::npos) << "the battle goes on after the list";
  // The guide's line with the hint, against its golden.
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/tactics_units_steps.txt";
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps, work / "captures", "tactics-units"), 1);
  e2e::ExpectAlteredCopiesFail(steps, work / "captures", work / "altered");
}

// The hero's skill and item lists in turn 1 (tactics_lists_steps.txt): the
// skill it cannot afford and the items of no use now are greyed, and under
// the list the highlighted entry's range, why it cannot be chosen and the
// first line of its help (checkpoints tactics-skill-list and
// tactics-item-list). Choosing a greyed entry is refused with the buzzer.
TEST(SampleTactics, TheSkillAndItemListsSayWhyAnEntryCannotBeChosenAndWhatItDoes) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "tactics-lists";
  const fs::path game = e2e::LayOutSampleGame(work);
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/tactics_lists_steps.txt";
  ASSERT_EQ(PlayGame(work, game, steps, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr,
                     e2e::StartAt("scenario/tactics.txt", "start")),
            0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps, work / "captures", "tactics-lists"), 2);
  e2e::ExpectAlteredCopiesFail(steps, work / "captures", work / "altered");
}

// From the title of a test game of its own (tests/data/e2e/tactics_terms_game)
// with the sample's tables, maps, stage script and battle b1, whose term table
// renames the battle menu's end-turn and save entries: the open menu shows
// the game's words (checkpoint tactics-terms), the stage script's own
// ユニット一覧 and オート as it gives them.
TEST(SampleTactics, TheBattleMenuShowsTheGamesTermTable) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "tactics-terms";
  const fs::path game = e2e::LayOutStoryTestGame(work, fs::path(TORVEX_E2E_DATA_DIR) / "tactics_terms_game");
  const fs::path sample_scripts = fs::path(TORVEX_SAMPLE_DIR) / "script";
  for (const char* folder : {"table", "game2d"}) {
    fs::copy(sample_scripts / folder, game / "script" / folder, fs::copy_options::recursive);
  }
  fs::copy_file(sample_scripts / "system" / "Tactics.txt", game / "script" / "system" / "Tactics.txt");
  std::string terms;
  ASSERT_TRUE(ReadWholeFileText((game / "script/table/rpg_term.txt").string(), &terms));
  ASSERT_TRUE(WriteWholeFile((game / "script/table/rpg_term.txt").string(),
                             terms + "tac_menu_end_turn,ターンを渡す\ntac_menu_save,記録する\n"));
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/tactics_terms_steps.txt";
  ASSERT_EQ(PlayGame(work, game, steps, {"TORVEX_G2D_TEST_INPUT=1"}), 0)
      << e2e::TailOf((work / "output.txt").string(), 4000);
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps, work / "captures", "tactics-terms"), 1);
  e2e::ExpectAlteredCopiesFail(steps, work / "captures", work / "altered");
}

// Only ending turns from the battle menu (tactics_end_turns_steps.txt): the
// hero never leaves its cell, the slime falls to its counters, the bat
// waits far off, and the battle is lost when turn 6 would begin (b1 lasts
// five turns); the story takes its defeat branch.
TEST(SampleTactics, OnlyEndingTurnsLosesByTheTurnLimit) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "tactics-end-turns";
  const fs::path game = e2e::LayOutSampleGame(work);
  ASSERT_EQ(PlayGame(work, game, std::string(TORVEX_E2E_DATA_DIR) + "/tactics_end_turns_steps.txt",
                     {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, e2e::StartAt("scenario/tactics.txt", "start")),
            0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Game2D] 戦い b1（草原の戦い）: マップ tac_b1 10x8・ユニット 2・ターン 1・player",
                           "[Game2D] run の終わり: defeat", "[Script] tactics defeat turn 6",
                           "[Game2D] g2d_run system/Tactics → defeat", "表示: \"負けてしまいました。\"",
                           "表示: \"ここからは頁に綴ります。"});
  EXPECT_EQ(log.find("勝ちました"), std::string::npos);
}

// The RPG town and the tactics battle reached from the title by the
// story's own route (the shipped scripts as they are): chapter 2's
// 寄り道する opens the detour's choice; the town is reached by clicks and
// left at the brook (road_rpg_steps.txt), the battle by keys alone and
// lost by the turn limit (road_tactics_steps.txt); each comes back to
// chapter 2's pages.
TEST(SampleRoad, TheDetourReachesTheTownAndTheBattleAndComesBackToThePages) {
  for (const bool rpg : {true, false}) {
    SCOPED_TRACE(rpg ? "rpg" : "tactics");
    const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (rpg ? "road-rpg" : "road-tactics");
    const fs::path game = e2e::LayOutSampleGame(work);
    fs::create_directories(work / "captures");
    e2e::ProgramRun run;
    run.program = (game / "torvex").string();
    const std::string steps =
        std::string(TORVEX_E2E_DATA_DIR) + (rpg ? "/road_rpg_steps.txt" : "/road_tactics_steps.txt");
    run.extra_env = e2e::TestRunEnvironment(work, steps, work / "captures");
    run.extra_env.push_back("TORVEX_G2D_TEST_INPUT=1");
    run.output = (work / "output.txt").string();
    ASSERT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
    std::string log;
    ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
    e2e::ExpectTheDetourPlayed(log, rpg);
  }
}

// The sample's shoot-'em-up episode (scenario/shooter.txt, reached from
// chapter 2's choice; the play starts at chapter 2's pages): the stage's first 2.4 seconds play with no key,
// the run returns "intro" and the guide speaks over the open game (the
// ship, the enemies' shots and the HUD against their golden); Z held
// through the input seam plays the stage on until its run ends as
// "clear", and the story's closing line says the score.
TEST(SampleShooter, HeldShotClearsTheStageAndTheStorySaysTheScore) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "shooter";
  const fs::path game = e2e::LayOutSampleGame(work);
  const std::string data = TORVEX_E2E_DATA_DIR;
  ASSERT_EQ(PlayGame(work, game, data + "/shooter_steps.txt", {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, e2e::StartAt("scenario/pages.txt", "begin")), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Game2D] begin 640x360", "[Script] shooter types 4", "[Script] shooter waves 19",
                           "[Game2D] run の終わり: timer:intro", "[Script] shooter intro score 0", "[Game2D] g2d_run system/Shooter → intro",
                           "表示: \"来ました！", "[Game2D] run の終わり: clear", "[Script] shooter clear score ",
                           "[Game2D] g2d_run system/Shooter → clear", "表示: \"全部倒しました！", "[Game2D] end\n"});
  EXPECT_EQ(log.find("やられてしまいました"), std::string::npos);
  // The closing line says the score the run ended with.
  const std::string said = "[Script] shooter clear score ";
  const std::size_t at = log.find(said);
  ASSERT_NE(at, std::string::npos);
  const std::string score = log.substr(at + said.size(), log.find('\n', at) - at - said.size());
  EXPECT_NE(score, "0");
  EXPECT_NE(log.find("表示: \"全部倒しました！　点数は " + score + " 点です。\""), std::string::npos) << score;
  const ImageBgra frame = e2e::LoadCapture(work / "captures", "shooter");
  EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(frame), data, (work / "diff").string(), "shooter"));
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(MovedRightByOnePixel(frame)), data,
                                 (work / "altered").string(), "shooter"));
  }
  EXPECT_TRUE(fs::exists(work / "captures" / "shooter-score.png")) << "the closing line's picture";
}

// The same stage with the slow key (Shift) held from half a second into its
// first run to its end: over the ship the turning graze ring and the
// hitbox are drawn, so the picture is not the stage's golden without the
// key (shooter).
TEST(SampleShooter, TheSlowKeyShowsTheGrazeRingAndTheHitboxOverTheShip) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "shooter-slow";
  ASSERT_TRUE(PlayEpisodeFromPages(work, "shooter_slow_steps.txt"));
  const std::string data = TORVEX_E2E_DATA_DIR;
  const ImageBgra frame = e2e::LoadCapture(work / "captures", "shooter-slow");
  EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(frame), data, (work / "diff").string(), "shooter-slow"));
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(frame), data, (work / "altered").string(), "shooter"))
        << "the ring and the hitbox are not in the picture without the key";
    EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(MovedRightByOnePixel(frame)), data,
                                 (work / "altered").string(), "shooter-slow"));
  }
}

// The quick save button clicked during the guide's line over the open
// shoot-'em-up (shooter_quick_save_steps.txt): the stage's policy
// ("checkpoint") lets the save be written without the game, and no notice
// covers the game (golden shooter-quick-save); its load brings the line back
// with the stage closed, and the next run starts the stage afresh, back to
// the same line after its first 2.4 seconds.
TEST(SampleShooter, AQuickSaveDuringTheLineIsWrittenAndItsLoadStartsTheStageAfresh) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "shooter-quick-save";
  const fs::path game = e2e::LayOutSampleGame(work);
  const std::string data = TORVEX_E2E_DATA_DIR;
  const std::string steps = data + "/shooter_quick_save_steps.txt";
  ASSERT_EQ(PlayGame(work, game, steps, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, e2e::StartAt("scenario/pages.txt", "begin")), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Script] shooter intro score 0", "[QuickSave] SaveState", "[QuickSave] LoadState",
                           "表示: \"来ました！", "[Game2D] begin 640x360", "[Game2D] g2d_run system/Shooter → intro",
                           "表示: \"来ました！"});
  EXPECT_EQ(log.find("ゲームの途中ではセーブできません"), std::string::npos);
  EXPECT_EQ(log.find("やられてしまいました"), std::string::npos);
  EXPECT_TRUE(fs::exists(game / "save" / "quicksave.dat"));
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps, work / "captures", "shooter-quick-save"), 1);
  e2e::ExpectAlteredCopiesFail(steps, work / "captures", work / "altered");
}

// The sample's platform episode (scenario/platform.txt), reached from
// chapter 2's choice (the play starts at chapter 2's pages): Right held through the input seam runs the hero off the one-way
// plank onto the slime (a stomp), past the checkpoint to the half-way
// trigger, where the guide speaks over the open game (golden platform); the
// next run starts snow over the hero standing still (two captures where only
// flakes moved); Right held again runs it under the lift into the goal,
// whose event word ends the run, and the story says the score (golden
// platform-score).
TEST(SamplePlatform, HeldRightStompsPassesTheCheckpointAndReachesTheGoal) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "platform";
  const fs::path game = e2e::LayOutSampleGame(work);
  const std::string data = TORVEX_E2E_DATA_DIR;
  ASSERT_EQ(PlayGame(work, game, data + "/platform_steps.txt", {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, e2e::StartAt("scenario/pages.txt", "begin")), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Game2D] begin 320x180", "[Script] platform map 1", "[Game2D] run の終わり: trigger:half",
                           "[Script] platform half score 100 enemies 0", "[Game2D] g2d_run system/Platform → half",
                           "表示: \"半分まで来ました。", "[Game2D] run の終わり: stage_clear",
                           "[Script] platform stage_clear score 100", "[Game2D] end\n",
                           "[Game2D] g2d_run system/Platform → stage_clear", "表示: \"ゴールです！　点数は 100 点です。\""});
  EXPECT_EQ(log.find("やられてしまいました"), std::string::npos);
  EXPECT_EQ(e2e::CountOf(log, "[Script] platform at 348.333"), 1u) << "the half-way stop";
  EXPECT_EQ(e2e::CountOf(log, "[Script] platform at 1868.5 176"), 1u)
      << "the goal reached from a standstill: Right, let go during the line, was not held into the next run";
  EXPECT_EQ(e2e::CountOf(log, "[Game2D] 天気の粒: particle.json"), 1u);
  ExpectOnlySnowMoved((work / "captures" / "platform-snow.png").string(),
                      (work / "captures" / "platform-snow-later.png").string(), true);
  for (const char* name : {"platform", "platform-score"}) {
    const ImageBgra frame = e2e::LoadCapture(work / "captures", name);
    EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(frame), data, (work / "diff").string(), name)) << name;
    if (std::getenv("TORVEX_UPDATE_GOLDEN") != nullptr) continue;
    EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(MovedRightByOnePixel(frame)), data,
                                 (work / "altered").string(), name))
        << name;
  }
}

// The platform episode's snow follows the camera: in the second run Right
// held for 1.5 s carries the hero and the camera past the first screen;
// standing there, two captures show flakes falling in that view and nothing
// else moving.
TEST(SamplePlatform, TheSnowFallsInTheViewTheCameraScrolledTo) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "platform-snow-view";
  ASSERT_TRUE(PlayEpisodeFromPages(work, "platform_snow_view_steps.txt"));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Script] platform half score 100 enemies 0", "[Game2D] 天気の粒: particle.json",
                           "[Game2D] run の終わり: stage_clear", "表示: \"ゴールです！　点数は 100 点です。\""});
  // The yellow of the checkpoint's flag, in view at the run's start, has
  // left it: the camera scrolled past the first screen.
  const auto flag_pixels = [](const ImageBgra& frame) {
    int n = 0;
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const std::uint8_t* p = &frame.pixels[static_cast<std::size_t>(y) * frame.stride + x * 4];
        n += p[2] > 220 && p[1] > 180 && p[0] < 120 ? 1 : 0;
      }
    }
    return n;
  };
  EXPECT_GT(flag_pixels(e2e::LoadCapture(work / "captures", "platform-snow-start")), 1000);
  EXPECT_EQ(flag_pixels(e2e::LoadCapture(work / "captures", "platform-snow-scrolled")), 0);
  ExpectOnlySnowMoved((work / "captures" / "platform-snow-scrolled.png").string(),
                      (work / "captures" / "platform-snow-scrolled-later.png").string(), true);
}

// The platform episode saved at its checkpoint and loaded from the title
// in a second start: during the half-way line the window's quick save
// button saves and the program quits; at the next start the title's ロード
// loads that save, the stage is built again and its first run answers
// "restored" at the checkpoint with the score and the used-up slime and
// trigger (golden platform-resumed); the second run after the line has the
// snow, and Right held then reaches the goal.
TEST(SamplePlatform, SavedAtTheCheckpointAndLoadedFromTheTitleItGoesOnFromThere) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "platform-save";
  const fs::path game = e2e::LayOutSampleGame(work);
  const std::string data = TORVEX_E2E_DATA_DIR;
  ASSERT_EQ(PlayGame(work, game, data + "/platform_save_steps.txt", {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, e2e::StartAt("scenario/pages.txt", "begin")), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string saving;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &saving));
  e2e::ExpectInOrder(saving, {"[Script] platform half score 100 enemies 0", "表示: \"半分まで来ました。",
                              "[QuickSave] SaveState"});
  EXPECT_EQ(saving.find("ブロックを書きません"), std::string::npos);
  EXPECT_EQ(saving.find("ゲームの途中ではセーブできません"), std::string::npos);

  ASSERT_EQ(PlayGame(work, game, data + "/platform_load_steps.txt", {"TORVEX_G2D_TEST_INPUT=1"}), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(
      log, {"[Game2D] 会話の間のセーブ: 再構築待ち（Platform・マップ platform1）", "[Game2D] begin 320x180",
            "[Game2D] 会話の間のセーブから再構築しました（アクション・Platform・マップ platform1・チェックポイント mid・点 "
            "100・使った物 2）",
            "[Script] platform restored score 100 enemies 1", "表示: \"半分まで来ました。",
            "[Game2D] 天気の粒: particle.json", "[Game2D] run の終わり: stage_clear", "[Script] platform stage_clear score 100",
            "表示: \"ゴールです！　点数は 100 点です。\""});
  EXPECT_EQ(log.find("trigger:half"), std::string::npos) << "the used-up trigger stays used up";
  const ImageBgra frame = e2e::LoadCapture(work / "captures", "platform-resumed");
  EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(frame), data, (work / "diff").string(), "platform-resumed"));
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(MovedRightByOnePixel(frame)), data,
                                 (work / "altered").string(), "platform-resumed"));
  }
}

// A point inside a button's fill, clear of its label, in the golden's
// pixels, and the colour the button's picture has there.
struct ButtonPoint {
  const char* what;
  int x, y;
  int r, g, b;
};

// The sample's button pictures as the title shows them: the blue of
// はじめから, lit lighter, and the red of its last button (the exit).
constexpr int kButtonBlue[] = {60, 120, 200}, kButtonBlueLit[] = {90, 160, 240}, kButtonRed[] = {160, 60, 60};

ButtonPoint ButtonAt(const char* what, int x, int y, const int (&rgb)[3]) { return {what, x, y, rgb[0], rgb[1], rgb[2]}; }

// Each point of the capture (scaled to the golden's size) shows its
// button's own colour within 2 steps: nothing dims or tints the button.
void ExpectButtonsAsOnTheTitle(const fs::path& captures, const std::string& name, const std::vector<ButtonPoint>& points) {
  const ImageBgra frame = e2e::ScaleDesignArea(e2e::LoadCapture(captures, name));
  for (const ButtonPoint& point : points) {
    const std::uint8_t* p = &frame.pixels[static_cast<std::size_t>(point.y) * frame.stride + point.x * 4];
    const int seen[] = {p[2], p[1], p[0]}, want[] = {point.r, point.g, point.b};
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(seen[c], want[c], 2) << name << ", " << point.what << ": (" << seen[0] << "," << seen[1] << ","
                                       << seen[2] << ") for (" << want[0] << "," << want[1] << "," << want[2] << ")";
    }
  }
}

// Escape in the shoot-'em-up and in the platform stage opens their pause
// screen over the stopped game (its golden, and the game's last frame before
// it); つづける plays on where the game
// stopped, やめる ends the run as "cancel": the story closes the game, says
// the stage was left (its golden) and never takes it for a lost game.
// Where the hero stands at the half-way trigger after a pause follows the
// frames around the screen's return, so only the stop itself is checked.
// The screen's buttons show as on the title, unlit and lit by Down.
TEST(SampleStagePause, EscapePausesTheStageAndItsQuitChoiceLeavesItWithoutLosing) {
  struct Case {
    const char* name;
    const char* steps;
    std::vector<std::string> lines;
    int checkpoints = 3;
  };
  const std::vector<Case> cases = {
      {"shooter-pause", "shooter_pause_steps.txt",
       {"[Game2D] ポーズの画面: stagepause", "[Screen] Show 終了: stagepause -> \"pick:continue\"",
        "[Game2D] ポーズの画面: stagepause", "[Screen] Show 終了: stagepause -> \"pick:quit\"",
        "[Game2D] run の終わり: cancel", "[Script] shooter cancel score ", "[Game2D] g2d_run system/Shooter → cancel",
        "[Game2D] end\n", "表示: \"途中でやめました。"}},
      {"platform-pause", "platform_pause_steps.txt",
       {"[Game2D] ポーズの画面: stagepause", "[Screen] Show 終了: stagepause -> \"pick:continue\"",
        "[Script] platform half score 100 enemies 0", "[Script] platform at ",
        "[Game2D] ポーズの画面: stagepause", "[Screen] Show 終了: stagepause -> \"pick:quit\"",
        "[Game2D] run の終わり: cancel", "[Script] platform cancel score 100",
        "[Game2D] g2d_run system/Platform → cancel", "[Game2D] end\n", "表示: \"途中でやめました。"},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / c.name;
    const fs::path game = e2e::LayOutSampleGame(work);
    const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/" + c.steps;
    ASSERT_EQ(PlayGame(work, game, steps, {"TORVEX_G2D_TEST_INPUT=1"}, nullptr, e2e::StartAt("scenario/pages.txt", "begin")), 0)
        << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
    std::string log;
    ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
    e2e::ExpectInOrder(log, c.lines);
    EXPECT_EQ(log.find("やられてしまいました"), std::string::npos);
    EXPECT_EQ(log.find("[Game2D] run の終わり: pause"), std::string::npos);
    EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps, work / "captures", c.name), c.checkpoints);
    e2e::ExpectAlteredCopiesFail(steps, work / "captures", work / "altered");
  }
  // つづける at (520, 310) and やめる at (520, 400), 240 x 60 each.
  const fs::path captures = fs::path(TORVEX_E2E_WORK_DIR) / "platform-pause" / "captures";
  ExpectButtonsAsOnTheTitle(captures, "platform-pause",
                            {ButtonAt("つづける", 374, 159, kButtonBlue), ButtonAt("やめる", 374, 204, kButtonRed)});
  ExpectButtonsAsOnTheTitle(captures, "platform-pause-lit",
                            {ButtonAt("つづける lit", 374, 159, kButtonBlueLit), ButtonAt("やめる", 374, 204, kButtonRed)});
}

// A map test play of the sample's platform map from a copy outside the
// game as shipped (the switches of the map test launcher; the runner takes
// the place of the sample's logo script): the built-in player runs on it,
// and the copy saved again with one collision cell and two tiles changed is
// read back in place while the run goes on. The steps wait for the reload's line, then quit.
TEST(SamplePlatform, MapTestPlayReloadsTheResavedMapWhileItRuns) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "platform-map-test";
  const fs::path game = e2e::LayOutSampleGame(work);
  const fs::path copy = work / "Platform1.txt";
  std::string map;
  ASSERT_TRUE(ReadWholeFileText((game / "script/game2d/map/platform1.txt").string(), &map));
  { std::ofstream(copy, std::ios::binary) << map; }
  const fs::path steps = work / "steps.txt";
  {
    std::ofstream out(steps, std::ios::binary);
    out << "wait-log [Game2D] テストプレイ: マップ Platform1（組み込みの自機）・保存し直したら読み直す\n"
           "wait-log [Game2D] マップ Platform1: 120x12\n"
           "wait-log [Game2D] テストプレイ: 読み直し（変わったマス 3）\n"
           "quit\n";
  }
  // The saver: once the map is in play, the copy gets a brick in the air
  // (collision and tile) and a plank tile in place of a ground one.
  std::thread saver([&] {
    for (int i = 0; i < 600; ++i) {
      std::string log;
      if (ReadWholeFileText((work / "output.txt").string(), &log) && log.find("マップ Platform1: 120x12") != std::string::npos) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::string changed = map;
    const std::string air = "\n" + std::string(120, '.') + "\n";
    const std::size_t row = changed.find(air, changed.find("[collision]"));
    if (row != std::string::npos) changed[row + 1 + 30] = '#';
    std::string tiles = "\n0";
    for (int column = 1; column < 120; ++column) tiles += ",0";
    tiles += "\n";
    const std::size_t tile_row = changed.find(tiles, changed.find("[layer ground]"));
    if (tile_row != std::string::npos) changed[tile_row + 1 + 2 * 30] = '3';
    const std::size_t ground = changed.rfind("\n1,1,1");
    if (ground != std::string::npos) changed[ground + 1] = '2';
    { std::ofstream(copy, std::ios::binary | std::ios::trunc) << changed; }
    fs::last_write_time(copy, fs::last_write_time(copy) + std::chrono::seconds(5));
  });
  const int code = PlayGame(work, game, steps.string(),
                            {"TORVEX_G2D_MAPTEST_FILE=" + copy.string(), "TORVEX_G2D_MAPTEST_WATCH=1"});
  saver.join();
  ASSERT_EQ(code, 0) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Game2D] テストプレイ: マップ Platform1 を一時のファイルから読みます",
                           "[Game2D] テストプレイ: 読み直し（変わったマス 3）",
                           "[Game2D] テストプレイ: 保存し直したマップのタイル・当たりを読み直しました"});
}

// The sample laid out under `name`, started at chapter 2's pages and
// played by the steps with the 2D test
// input; the program's terminal output.
std::string PlayFromChapter2(const fs::path& work, const std::string& steps_file,
                             const std::vector<std::string>& extra_env = {}) {
  const fs::path game = e2e::LayOutSampleGame(work);
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/" + steps_file;
  std::vector<std::string> env = {"TORVEX_G2D_TEST_INPUT=1"};
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  EXPECT_EQ(PlayGame(work, game, steps, env, nullptr, e2e::StartAt("scenario/pages.txt", "begin")), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  EXPECT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  return log;
}

// A quick load from the ゲーム menu while the shoot-'em-up and then the
// platform stage play (the keys are taken in the 2D game's poll): the load's
// fade is drawn over frames as a load from the story's line is, half of its
// frames at least (500 ms fade and 500 ms black at 16 ms a frame: 62), the
// picture half-way through the fade the stage dimmed (against its golden),
// and the choice comes back.
TEST(SampleGame2DQuickLoad, TheFadeOfALoadAskedInsideAGamePlaysOverFrames) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "game2d-qload-fade";
  const std::string log = PlayFromChapter2(work, "g2d_qload_fade_steps.txt");
  e2e::ExpectInOrder(log, {"[QuickSave] SaveState", "[Game2D] g2d_run system/Shooter", "[QuickSave] LoadState",
                           "[ロード] 暗転 500ms", "[TestSteps] チェックポイント g2d-shooter-qload-fade",
                           "[ロード] 暗転の間に描いた画面 ", "[選択肢] 選ぶのを待つ（7 個）",
                           "[Script] platform map 1", "[QuickSave] LoadState", "[ロード] 暗転 500ms",
                           "[TestSteps] チェックポイント g2d-platform-qload-fade", "[ロード] 暗転の間に描いた画面 ",
                           "[選択肢] 選ぶのを待つ（7 個）"});
  for (std::size_t at = log.find("[ロード] 暗転の間に描いた画面 "), n = 0; n < 2; ++n) {
    ASSERT_NE(at, std::string::npos) << "load " << n;
    at += std::string("[ロード] 暗転の間に描いた画面 ").size();
    EXPECT_GE(std::atoi(log.c_str() + at), 31) << "load " << n << ": the fade drew too few frames";
    at = log.find("[ロード] 暗転の間に描いた画面 ", at);
  }
  const std::string data = TORVEX_E2E_DATA_DIR;
  for (const char* name : {"g2d-shooter-qload-fade", "g2d-platform-qload-fade"}) {
    const ImageBgra frame = e2e::LoadCapture(work / "captures", name);
    EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(frame), data, (work / "diff").string(), name));
    if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
      EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(MovedRightByOnePixel(frame)), data,
                                   (work / "altered").string(), name));
    }
  }
}

// The 2D walk of chapter 2 (system/walk): ひと休みして遊ぶ, Right held until
// the square stands at the right wall, where the walk returns "half" and
// the story says its half-way line over the open game (against its
// golden); a click runs the walk on, Down until it reaches the goal: the
// walk ends as clear, the square rests on the goal (its golden) and
// g2d_event_is takes the story to its clear line.
TEST(SampleGame2DWalk, HeldKeysTakeTheSquareToTheGoalAndTheStoryToItsClearLine) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "game2d-walk";
  const std::string log = PlayFromChapter2(work, "g2d_walk_steps.txt");
  e2e::ExpectInOrder(log, {"[Game2D] begin 320x180", "[Game2D] run の終わり: key:right", "[Script] walk corner",
                           "[Script] walk half at ", "[Game2D] g2d_run system/walk → half (3)",
                           "表示: \"半分まで来ました。", "[Game2D] run の終わり: key:down", "[Script] walk clear", "[Script] walk clear",
                           "[Game2D] end\n", "[Game2D] g2d_run system/walk → clear",
                           "表示: \"ゴールに着きました。"});
  EXPECT_EQ(log.find("時間切れです"), std::string::npos);
  const std::string data = TORVEX_E2E_DATA_DIR;
  for (const char* name : {"g2d-walk-half", "g2d-walk"}) {
    const ImageBgra frame = e2e::LoadCapture(work / "captures", name);
    EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(frame), data, (work / "diff").string(), name));
    if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
      EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(MovedRightByOnePixel(frame)), data,
                                   (work / "altered").string(), name));
    }
  }
}

// The same walk carried by the pointer: the left button pressed on the
// square, moved in steps onto the goal and released; the story sees the
// drag and the drop on the goal (its g2d_event_is branch) and the square
// rests on the goal (its golden).
TEST(SampleGame2DDrop, ThePointerCarriesTheSquareOntoTheGoal) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "game2d-drop";
  const std::string log = PlayFromChapter2(work, "g2d_drop_steps.txt");
  e2e::ExpectInOrder(log, {"[Game2D] begin 320x180", "[Game2D] run の終わり: drag:player", "[Script] walk drag:player",
                           "[Game2D] run の終わり: dragmove:player", "[Game2D] run の終わり: drop:goal",
                           "[Script] walk drop:goal", "[Game2D] g2d_run system/walk → drop:goal",
                           "表示: \"四角をゴールまで運びました。"});
  EXPECT_EQ(log.find("[Script] walk corner"), std::string::npos) << "a carried square is no half way";
  const std::string data = TORVEX_E2E_DATA_DIR;
  const ImageBgra frame = e2e::LoadCapture(work / "captures", "free-drop");
  EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(frame), data, (work / "diff").string(), "free-drop"));
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(MovedRightByOnePixel(frame)), data,
                                 (work / "altered").string(), "free-drop"));
  }
}

// The 2D host's choice window of the stars game (320 x 180, two pixels of
// the golden to one) is drawn in the default panel colour: a point of the
// panel above its first item is dark blue, not dark red.
void ExpectDarkBluePanel(const ImageBgra& golden_sized) {
  const std::uint8_t* pixel = &golden_sized.pixels[static_cast<std::size_t>(92) * golden_sized.stride + 320 * 4];
  EXPECT_GT(pixel[0], pixel[2] + 16) << "blue " << int{pixel[0]} << " red " << int{pixel[2]};
  EXPECT_LT(pixel[1], 0x30);
}

// The stars game of chapter 2 (system/stars): 星をつかまえる, the stars half
// way through their flight (against its golden), then a click on each star
// at rest: three catches end the game as clear, the host's choice window
// asks もう一度 or やめる (its dark blue panel against its golden), Down and
// Return take やめる, g2d_event_is takes the story to its win line, and the
// next line tells the catches that g2d_grid_get read from the game's board.
TEST(SampleGame2DStars, AClickOnEachRestingStarEndsTheGameAsClear) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "game2d-stars";
  const std::string log = PlayFromChapter2(work, "g2d_stars_steps.txt");
  e2e::ExpectInOrder(log, {"[Game2D] begin 320x180", "[Game2D] run の終わり: tap:star1",
                           "[Script] stars caught star1 (1)", "[Script] stars caught star2 (2)",
                           "[Script] stars caught star3 (3)", "[Script] stars clear 3",
                           "[Game2D] run の終わり: choose:stars_again", "[Script] stars again choose:stars_again 2",
                           "[Game2D] end\n", "[Game2D] g2d_run system/stars → clear",
                           "表示: \"三つの星をつかまえました。",
                           "表示: \"つかまえた星: 3\""});
  EXPECT_EQ(log.find("星は逃げてしまいました"), std::string::npos);
  EXPECT_EQ(e2e::CountOf(log, "[Script] stars fly"), 1u);
  const std::string data = TORVEX_E2E_DATA_DIR;
  const ImageBgra frame = e2e::LoadCapture(work / "captures", "g2d-stars");
  EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(frame), data, (work / "diff").string(), "g2d-stars"));
  const ImageBgra menu = e2e::ScaleDesignArea(e2e::LoadCapture(work / "captures", "g2d-menu"));
  EXPECT_TRUE(MatchesGoldenIn(menu, data, (work / "diff").string(), "g2d-menu"));
  ExpectDarkBluePanel(menu);
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(MovedRightByOnePixel(frame)), data,
                                 (work / "altered").string(), "g2d-stars"));
    EXPECT_FALSE(MatchesGoldenIn(RedAndBlueSwapped(menu), data, (work / "altered").string(), "g2d-menu"));
  }
}

// The same game with its first run (up to the first catch) fed from a
// stored recording (tests/data/e2e/g2d_stars_replay.txt, written by
// TORVEX_G2D_RECORD from these steps): the run replays all its steps with
// the recorded score and game hash every time (a process replays one run),
// the two later catches come from the steps' clicks, and the game ends as
// clear with all three stars.
TEST(SampleGame2DStars, AStoredRecordingOfTheFirstCatchReplaysWithTheSameHash) {
  const std::string recording = std::string(TORVEX_E2E_DATA_DIR) + "/g2d_stars_replay.txt";
  for (const char* name : {"game2d-stars-replay", "game2d-stars-replay-again"}) {
    const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / name;
    const std::string log = PlayFromChapter2(work, "g2d_stars_steps.txt", {"TORVEX_G2D_REPLAY=" + recording});
    e2e::ExpectInOrder(log, {"[Game2D] 再生: 記録を流します（" + recording + "・ステップ 210・記録のハッシュ値 09a51a103a362b28）",
                             "秒・得点 1）",
                             "[Game2D] 再生: run が先に終わりました（流したステップ 210/210・ゲームのハッシュ値 b43d81708f233128）",
                             "[Script] stars caught star1 (1)", "秒・得点 3）", "[Script] stars caught star3 (3)",
                             "[Script] stars clear 3", "[Game2D] g2d_run system/stars → clear"});
    EXPECT_EQ(log.find("[Game2D] 再生: 記録を流します", log.find("[Game2D] 再生: 記録を流します") + 1), std::string::npos)
        << "one replay per process";
  }
}

// A run recorded in one process and replayed in two new ones ends with the
// recording's game hash each time: the platform episode's first run (Right
// held onto the slime and on to the half-way trigger), and the shooter's
// stage run. The shooter's intro run has the stage run's header but starts
// from a new game, the stage run from the game the intro left open (its
// start is the game hash the intro ended with): the intro says so and
// plays live, and the stage run takes the log. The steps' keys are
// overwritten by the log.
TEST(SampleGame2DReplay, ARecordedRunEndsWithTheSameGameHashInTwoNewProcesses) {
  const struct {
    const char* name;
    const char* steps;
    const char* log;  // the run's file of the recording process
  } cases[] = {{"platform", "platform_steps.txt", "run.txt"}, {"shooter", "shooter_steps.txt", "run_1.txt"}};
  for (const auto& c : cases) {
    const fs::path folder = fs::path(TORVEX_E2E_WORK_DIR) / ("game2d-replay-log-" + std::string(c.name));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const auto play = [&](const std::string& work, const std::string& env) {
      const fs::path game = e2e::LayOutSampleGame(fs::path(TORVEX_E2E_WORK_DIR) / work);
      EXPECT_EQ(PlayGame(game.parent_path(), game, std::string(TORVEX_E2E_DATA_DIR) + "/" + c.steps,
                         {"TORVEX_G2D_TEST_INPUT=1", env}, nullptr, e2e::StartAt("scenario/pages.txt", "begin")),
                0)
          << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
      std::string log;
      EXPECT_TRUE(ReadWholeFileText((game.parent_path() / "output.txt").string(), &log));
      return log;
    };
    const std::string record = (folder / "run.txt").string(), run = (folder / c.log).string();
    const auto pattern_of = [](const std::string& path) {
      return std::regex_replace(path, std::regex(R"([\\^$.|?*+()\[\]{}])"), R"(\$&)");
    };
    const std::string run_pattern = pattern_of(run);
    const std::string recorded = play("game2d-replay-" + std::string(c.name), "TORVEX_G2D_RECORD=" + record);
    std::smatch written;
    ASSERT_TRUE(std::regex_search(recorded, written,
                                  std::regex("記録: 書きました（" + run_pattern +
                                             "・ステップ ([0-9]+)・記録のハッシュ値 [0-9a-f]{16}・ゲームのハッシュ値 "
                                             "([0-9a-f]{16})）")))
        << c.name << "\n" << recorded;
    const std::string steps = written[1], hash = written[2];
    EXPECT_GT(std::stoi(steps), 60) << c.name;
    // The shooter's intro: where it started (its own log) and where it
    // ended (its game hash), which is where the stage run started.
    std::string waits;
    if (run != record) {
      std::smatch intro;
      ASSERT_TRUE(std::regex_search(recorded, intro,
                                    std::regex("記録: 書きました（" + pattern_of(record) +
                                               "・ステップ [0-9]+・記録のハッシュ値 [0-9a-f]{16}・ゲームのハッシュ値 "
                                               "([0-9a-f]{16})）")))
          << recorded;
      std::string intro_log, stage_log;
      ASSERT_TRUE(ReadWholeFileText(record, &intro_log));
      ASSERT_TRUE(ReadWholeFileText(run, &stage_log));
      const std::string stage_start = e2e::ReplayLogItem(stage_log, "start");
      EXPECT_EQ(stage_start, intro[1].str());
      EXPECT_NE(e2e::ReplayLogItem(intro_log, "start"), stage_start);
      waits = "[Game2D] 再生: 記録の run とは始まりの状態が違うので流しません（記録 start=" + stage_start +
              "・今 start=" + e2e::ReplayLogItem(intro_log, "start") + "）";
    }
    for (const char* again : {"-again", "-third"}) {
      const std::string replayed =
          play("game2d-replay-" + std::string(c.name) + again, "TORVEX_G2D_REPLAY=" + run);
      if (!waits.empty()) {
        e2e::ExpectInOrder(replayed,
                           {waits, "[Game2D] run の終わり: timer:intro", "[Game2D] 再生: 記録を流します（" + run});
      }
      EXPECT_NE(replayed.find("（流したステップ " + steps + "/" + steps + "・ゲームのハッシュ値 " + hash + "）"),
                std::string::npos)
          << c.name << again << "\n" << replayed;
    }
  }
}

// The walk's music under SDL's disk driver, the play started at chapter 2's
// pages with the story's chapter theme playing (tests/data/e2e/start/
// chapter2_theme.txt): the theme (on the engine's mixer) fades out over the first half of the walk's
// one-second crossfade and is silent when the walk's own track (the title
// theme, which opens on a held A) starts on a player of its own.
class SampleGame2DMusicTest : public SampleGameRun {
 protected:
  void SetUp() override { Prepare("g2d-walk-music", false, SourceWithSounds("g2d-walk-music")); }
};

TEST_F(SampleGame2DMusicTest, TheStorysThemeFadesOutOverHalfTheCrossfadeBeforeTheWalksTrackStarts) {
  ASSERT_EQ(PlayCapturingAudio(std::string(TORVEX_E2E_DATA_DIR) + "/g2d_walk_music_steps.txt", {},
                               e2e::StartAtTestScenario(m_game, "chapter2_theme.txt")),
            0)
      << e2e::TailOf((m_work / "output.txt").string(), 4000);
  const std::vector<fs::path> mixers = CapturesOf(m_audio, "mixer");
  ASSERT_EQ(mixers.size(), 1u);
  const std::vector<float> mixed = ReadCapture(mixers[0]);
  // The peak of every 10 ms of the engine's output.
  constexpr std::size_t kWindow = 480;
  std::vector<float> level;
  for (std::size_t at = 0; at + kWindow <= mixed.size(); at += kWindow) level.push_back(PeakOf(mixed, at, kWindow));
  std::size_t end = level.size();
  while (end > 0 && level[end - 1] <= 1e-3f) --end;
  ASSERT_GT(end, 100u) << "the chapter theme never played";
  const float full = *std::max_element(level.begin() + static_cast<std::ptrdiff_t>(end - 100),
                                       level.begin() + static_cast<std::ptrdiff_t>(end - 40));
  EXPECT_NEAR(full, 0.355f, 0.02f) << "the chapter theme at its own level before the walk";
  // Then it fades instead of stopping: a fifth to a twelfth of a second
  // before its stop it is part way down (the theme's own notes have short
  // gaps, so the loudest window of that stretch is taken), and in the
  // mixer's last buffer (four windows) at most one step of the fade is
  // left. (The run's clock moves by drawn frames and the written samples
  // by real time, so the fade's 500 ms are not counted in samples.)
  const auto loudest = [&level](std::size_t from, std::size_t to) {
    return *std::max_element(level.begin() + static_cast<std::ptrdiff_t>(from),
                             level.begin() + static_cast<std::ptrdiff_t>(to));
  };
  std::string trace;
  for (std::size_t i = end - 30; i < end; ++i) trace += std::to_string(level[i]).substr(0, 5) + " ";
  const float midway = loudest(end - 20, end - 8);
  EXPECT_GT(midway, 0.25f * full) << trace;
  EXPECT_LT(midway, 0.9f * full) << trace;
  EXPECT_LT(loudest(end - 4, end), 0.35f * full) << "cut off before it faded out: " << trace;

  // The walk's track plays on the last player opened: its first note an A.
  const std::vector<fs::path> players = CapturesOf(m_audio, "player");
  ASSERT_FALSE(players.empty());
  const std::vector<float> walk = ReadCapture(players.back());
  const std::size_t start = FirstSound(walk);
  ASSERT_LT(start + 2048 + 8192, walk.size()) << "the walk's track did not play";
  EXPECT_GT(PowerAt(walk.data() + start + 2048, 8192, 440.0), 10.0 * PowerAt(walk.data() + start + 2048, 8192, 392.0));
}

// The same walk left alone: after its 20 seconds it ends as timeout and the
// story shows its other line.
TEST(SampleGame2DWalk, LeftAloneTheWalkTimesOutAndTheStoryShowsItsOtherLine) {
  const std::string log =
      PlayFromChapter2(fs::path(TORVEX_E2E_WORK_DIR) / "game2d-walk-timeout", "g2d_walk_timeout_steps.txt");
  e2e::ExpectInOrder(log, {"[Game2D] run の終わり: timeout", "[Script] walk timeout",
                           "[Game2D] g2d_run system/walk → timeout", "表示: \"時間切れです。先へ進みましょう。\""});
  EXPECT_EQ(log.find("ゴールに着きました"), std::string::npos);
}

// The sample laid out under `work`, played from chapter 3's start by the
// steps; the program's terminal output.
std::string PlayTheHillWalk(const fs::path& work, const std::string& steps_file) {
  const fs::path game = e2e::LayOutSampleGame(work);
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/" + steps_file;
  EXPECT_EQ(PlayGame(work, game, steps, {}, nullptr, e2e::StartAtHillWalk()), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  EXPECT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  return log;
}

// 丘を歩いてみる with the mouse and keys: the first click both starts
// looking and shoots, a turn and W held take the walker to the gem (its
// score on the HUD, checkpoint hillwalk-hud, against its golden), a turn
// and clicks bring the wolf down; the far strip streams in on the way. The
// wolf falls as a ragdoll (hillwalk-ragdoll, a second on) and stands again
// in its rest pose under the guide's line (hillwalk-restored).
TEST(SampleGameHillWalk, MouseAndKeysPickUpTheGemAndBringTheWolfDown) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "hillwalk";
  const std::string log = PlayTheHillWalk(work, "hillwalk_steps.txt");
  e2e::ExpectTheHillWalkWon(log);
  e2e::ExpectInOrder(log, {"[3D action] ストリーミング: 置いた model/hill3d/strip.glb", "[TestSteps] チェックポイント hillwalk-hud",
                           "[3D action] 終了: kill:boss"});
  const std::string data = TORVEX_E2E_DATA_DIR;
  for (const char* name : {"hillwalk-hud", "hillwalk-ragdoll", "hillwalk-restored"}) {
    const ImageBgra shot = e2e::LoadCapture(work / "captures", name);
    EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(shot), data, (work / "diff").string(), name)) << name;
    if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
      EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(MovedRightByOnePixel(shot)), data,
                                   (work / "altered").string(), name))
          << name;
    }
  }
}

// The same walk with the pad: its left stick walks to the gem and its B
// button shoots the wolf down (the turns still come from the mouse).
TEST(SampleGameHillWalk, PadStickAndButtonBReachTheSameEnd) {
  const std::string log = PlayTheHillWalk(fs::path(TORVEX_E2E_WORK_DIR) / "hillwalk-pad", "hillwalk_pad_steps.txt");
  e2e::ExpectTheHillWalkWon(log);
}

// The ゲーム menu's quick load (Alt+G, R) during the walk, from a quick save
// on the guide's line before it (waits/walk3d_qload_steps.txt): the walk
// ends as "cancel", the line comes back, and the walk played again from it
// is set up anew: 30 frames in, its view is that of a fresh walk (the
// golden the real-input resumes after a quit compare too, here strictly).
TEST(SampleGameHillWalk, AQuickLoadFromTheMenuEndsTheWalkAndTheWalkAfterItIsWhole) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "hillwalk-qload";
  const std::string log = PlayTheHillWalk(work, "waits/walk3d_qload_steps.txt");
  e2e::ExpectInOrder(log, {"[QuickSave] SaveState: scriptPath=scenario/chapter3.txt label=hillwalk ",
                           "[3D action] 開始", "[メニュー] 受け取り id=game.qload", "[QuickSave] LoadState",
                           "[3D action] 終了: cancel", "表示: \"少しだけ丘を歩いてみましょう。\"",
                           "[Script] ExecFile 開始: system/HillWalk.txt", "[3D action] 開始",
                           "[TestSteps] チェックポイント walk3d-resumed", "[3D action] 終了: cancel",
                           "表示: \"また今度、ゆっくり歩きましょう。\""});
  const ImageBgra shot = e2e::LoadCapture(work / "captures", "walk3d-resumed");
  EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(shot), TORVEX_E2E_DATA_DIR, (work / "diff").string(),
                              "waits/walk3d-resumed"));
  e2e::ExpectGoldenRejectsAlteredCopies(shot, "waits/walk3d-resumed", work / "altered");
}

// The walk played plainly (hillwalk_plain_steps.txt): no gem, no turns
// learnt from the script, only a small turn towards the wolf seen up the
// slope, a few steps and shots at it. It falls before it can do the walker
// much harm. The guide and the traveller are out of the view for the walk.
TEST(SampleGameHillWalk, APlainPlayerBringsTheWolfDownWithAFewShots) {
  const std::string log = PlayTheHillWalk(fs::path(TORVEX_E2E_WORK_DIR) / "hillwalk-plain", "hillwalk_plain_steps.txt");
  const std::size_t end = e2e::ExpectInOrder(log, {"[3D action] 開始", "[3D action] 終了: kill:boss（"});
  EXPECT_NE(e2e::LineAt(log, end).find(" 得点=100 倒した敵=1\n"), std::string::npos) << e2e::LineAt(log, end);
  e2e::ExpectInOrder(log, {"[Script] walk hp ", "表示: \"狼を追い払いましたね。お見事です。\""}, end);
  const std::string said = "[Script] walk hp ";
  const std::size_t at = log.find(said);
  ASSERT_NE(at, std::string::npos);
  EXPECT_GE(std::atoi(log.c_str() + at + said.size()), 60) << "the wolf took too much of the walker's hit points";
  // The guide and the traveller step aside before the walk's scene is
  // built and come back after it has ended.
  e2e::ExpectInOrder(log, {"chara_hide (行 ", "chara_hide (行 ", "[Script] ExecFile 開始: system/HillWalk.txt",
                           "[Script] ExecFile 開始: system/HillWalkEnd.txt",
                           "chara_show layer=0 spec=\"image/guide\" pos=\"middleleft\" frames=20 result=ok",
                           "chara_show layer=1 spec=\"image/traveller_sad\" pos=\"middleright\" frames=20 result=ok"},
                     log.find("[選択肢] 選ぶのを待つ"));
}

// A quick save taken while a scene transition's cover is up (the sample's
// curtain, a #203040 fill), loaded after the cover went down: the program
// writes the cover into the save and draws it again after the load.
TEST(SampleGameCover, QuickSaveUnderACoverBringsTheCoverBack) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "cover";
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / "cover";
  fs::remove_all(work);
  const fs::path game = work / "game";
  fs::create_directories(game);
  e2e::CopySampleData(game);
  e2e::PlaceProgram(game);
  ASSERT_EQ(PlayGame(work, game, (data / "steps.txt").string(), {}, nullptr, e2e::StartAtTestOpening(game, data)), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);

  // The scene above the message window: covered, uncovered, covered again.
  const auto capture = [&work](const std::string& name) {
    ImageBgra frame;
    EXPECT_EQ(DecodeImageFile((work / "captures" / (name + ".png")).string(), &frame), ImageCodecStatus::kOk) << name;
    return frame;
  };
  const ImageBgra saved = capture("cover-saved");
  const ImageBgra gone = capture("cover-gone");
  const ImageBgra loaded = capture("cover-after-load");
  EXPECT_LT(ShareUnlike(saved, 0, 0, 1280, 480, 0x203040), 0.02);
  EXPECT_GT(ShareUnlike(gone, 0, 0, 1280, 480, 0x203040), 0.5);
  EXPECT_LT(ShareUnlike(loaded, 0, 0, 1280, 480, 0x203040), 0.02);
  EXPECT_TRUE(MatchesGoldenIn(e2e::ScaleDesignArea(loaded), data.string(), (work / "diff").string(), "cover-after-load"));
  if (std::getenv("TORVEX_UPDATE_GOLDEN") != nullptr) return;
  EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(MovedRightByOnePixel(loaded)), data.string(),
                               (work / "altered").string(), "cover-after-load"));
}

// The sample laid out under the work folder `name` with the test scenario
// of the test data folder of that name, played from its start with that
// folder's steps.
void PlayOpeningOverlay(const std::string& name, fs::path* work, fs::path* game) {
  *work = fs::path(TORVEX_E2E_WORK_DIR) / name;
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / name;
  *game = e2e::LayOutSampleGame(*work);
  ASSERT_EQ(PlayGame(*work, *game, (data / "steps.txt").string(), {}, nullptr, e2e::StartAtTestOpening(*game, data)), 0)
      << e2e::TailOf((*game / "torvex_diag.log").string(), 4000);
}

// The window closed during an automatic RPG battle that nobody can win
// (tests/data/e2e/endless_battle, whose tables have no attack skill): the
// battle ends as cancelled and the program ends, its script (whose next
// call logs the result) and the story going no further.
TEST(SampleRpgBattle, ClosingTheWindowEndsAnAutomaticBattleNobodyCanWin) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "endless_battle";
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / "endless_battle";
  // Its tables take the place of the sample's: a copy of the sample of its
  // own with them.
  const fs::path game = e2e::LayOutDamagedSampleGame(work, [&data](const fs::path& source) {
    for (const fs::directory_entry& entry : fs::directory_iterator(data / "table")) {
      fs::copy_file(entry.path(), source / "script/table" / entry.path().filename(), fs::copy_options::overwrite_existing);
    }
  });
  ASSERT_EQ(PlayGame(work, game, (data / "steps.txt").string(), {}, nullptr, e2e::StartAtTestOpening(game, data)), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  e2e::ExpectInOrder(log, {"[Game2D] 戦闘: bad_pair（逃げられない）", "[TestSteps] 窓を閉じます",
                           "[Game2D] run の終わり: cancel"});
  EXPECT_EQ(log.find("[Script] endless battle result"), std::string::npos) << "the script does not go on";
  EXPECT_EQ(log.find("戦いは終わりました。"), std::string::npos) << "the story does not go on";
}

// A quick save chosen from the window's menu while the eyecatch plays (the
// scenario of tests/data/e2e/eyecatch_save played from its start) writes
// no file; the same keys after the eyecatch make the save.
TEST(SampleGameEyecatch, AQuickSaveFromTheMenuDuringTheEyecatchWritesNothing) {
  fs::path work, game;
  ASSERT_NO_FATAL_FAILURE(PlayOpeningOverlay("eyecatch_save", &work, &game));
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((game / "torvex_diag.log").string(), &log));
  e2e::ExpectInOrder(log, {"[アイキャッチ] 絵", "[アイキャッチ] 終わり", "[メニュー] 受け取り id=game.qsave",
                           "[SaveSeries] push quicksave"});
  // The keys pressed during the eyecatch chose nothing, not even later.
  const std::size_t chosen = log.find("[メニュー] 受け取り id=game.qsave");
  EXPECT_EQ(log.find("[メニュー] 受け取り id=game.qsave", chosen + 1), std::string::npos);
  EXPECT_EQ(log.find("[SaveSeries] push quicksave"), log.rfind("[SaveSeries] push quicksave"));
}

// A screen whose tab: picks keep it up, shown twice by a system script of a
// scenario (tests/data/e2e/keep_open): each pick of its tab leaves it up,
// the second show goes on from the first, and the end of the story's
// script run closes it. The story has ended by then: the title shows with
// no message window over it (keep-open-title).
TEST(SampleGameKeepOpen, AKeptScreenStaysUpUntilTheScriptRunEnds) {
  fs::path work, game;
  ASSERT_NO_FATAL_FAILURE(PlayOpeningOverlay("keep_open", &work, &game));
  std::string terminal;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &terminal));
  e2e::ExpectTheKeepOpenScreenPlayed(terminal);
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/keep_open/steps.txt";
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps, work / "captures", "keep_open"), 1);
  e2e::ExpectAlteredCopiesFail(steps, work / "captures", work / "altered");
}

// A quick save taken while a circle mask clips the background (the scenario
// of tests/data/e2e/mask played from its start), loaded after the scenario
// took the mask away: the scene after the load is the one before the save.
TEST(SampleGameMask, QuickLoadBringsTheCircleMaskBack) {
  fs::path work, game;
  ASSERT_NO_FATAL_FAILURE(PlayOpeningOverlay("mask", &work, &game));
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / "mask";
  const ImageBgra saved = e2e::LoadCapture(work / "captures", "mask-saved");
  const ImageBgra loaded = e2e::LoadCapture(work / "captures", "mask-after-load");
  // The scene above the message window (its text turns to the read colour
  // after the load) is the one before the save.
  const int far = e2e::CountUnlikePixels(saved, loaded, saved.height * 500 / 720, 2);
  EXPECT_GE(far, 0);
  EXPECT_LE(far, saved.width * saved.height / 1000) << "the scene after the load differs from the one before the save";
  EXPECT_GE(e2e::ExpectCheckpointsMatch((data / "steps.txt").string(), work / "captures", "mask", "mask/"), 3);
  e2e::ExpectAlteredCopiesFail((data / "steps.txt").string(), work / "captures", work / "altered", "mask/");
}

// The traveller's note stays until the scenario clears it: a quick save
// taken while it shows (tests/data/e2e/emote), loaded after the next line
// cleared it, shows it again at the left of the head.
TEST(SampleGameEmote, QuickLoadBringsTheEndlessNoteBack) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "emote";
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / "emote";
  const fs::path game = e2e::LayOutSampleGame(work);
  ASSERT_EQ(PlayGame(work, game, (data / "steps.txt").string()), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  const ImageBgra saved = e2e::LoadCapture(work / "captures", "emote-saved");
  const ImageBgra gone = e2e::LoadCapture(work / "captures", "emote-gone");
  const ImageBgra loaded = e2e::LoadCapture(work / "captures", "emote-after-load");
  // Where the note hangs (design pixels): drawn before the save and after
  // the load, gone in between.
  const int left = 770, top = 100, right = 840, bottom = 185;
  EXPECT_GT(ShiftedDifference(saved, gone, 0, 0, left, top, right, bottom), 8.0);
  EXPECT_GT(ShiftedDifference(loaded, gone, 0, 0, left, top, right, bottom), 8.0);
  EXPECT_GE(e2e::ExpectCheckpointsMatch((data / "steps.txt").string(), work / "captures", "emote", "emote/"), 3);
  e2e::ExpectAlteredCopiesFail((data / "steps.txt").string(), work / "captures", work / "altered", "emote/");
}

// A quick save taken while the sample's spark plays as an FX movie over the
// room (the scenario of tests/data/e2e/fxmovie played from its start),
// loaded after the scenario stopped it: the spark is back where it was.
TEST(SampleGameFxMovie, QuickLoadBringsTheSparkBack) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "fxmovie";
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / "fxmovie";
  const fs::path game = e2e::LayOutSampleGame(work);
  ASSERT_EQ(PlayGame(work, game, (data / "steps.txt").string(), {}, nullptr, e2e::StartAtTestOpening(game, data)), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  const ImageBgra saved = e2e::LoadCapture(work / "captures", "fxmovie-saved");
  const ImageBgra gone = e2e::LoadCapture(work / "captures", "fxmovie-gone");
  const ImageBgra loaded = e2e::LoadCapture(work / "captures", "fxmovie-after-load");
  // The spark's centre (design 640, 268) is light over the dim room, and
  // only while it plays.
  EXPECT_GT(ShareUnlike(gone, 636, 264, 8, 8, 0xFFFFFF), 0.9);
  EXPECT_LT(ShareUnlike(saved, 636, 264, 8, 8, 0xFFFFFF), 0.5);
  const int far = e2e::CountUnlikePixels(saved, loaded, saved.height * 500 / 720, 2);
  EXPECT_GE(far, 0);
  EXPECT_LE(far, saved.width * saved.height / 1000) << "the scene after the load differs from the one before the save";
  // The movie's colours pass a video decoder: a little more room than the
  // still pictures get, still short of a one-pixel move.
  const GoldenTolerance movie{4, 0.002};
  EXPECT_EQ(e2e::ExpectCheckpointsMatch((data / "steps.txt").string(), work / "captures", "fxmovie", "fxmovie/", movie),
            3);
  e2e::ExpectAlteredCopiesFail((data / "steps.txt").string(), work / "captures", work / "altered", "fxmovie/", movie);
}

// The lantern of chapter 2 drawn by the motion library in software
// (TORVEX_MOTION_SOFTWARE=1), reached at once (the play starts at its
// *begin): the same frame as the device renderer's, the golden of the full
// run, but for the message window's 戻る. A play begun at the chapter has no
// scene to go back to, so its 戻る is drawn off, as on the story's first
// line (the golden opening); the full run's, which came through the story,
// is live.
TEST(SampleGameMotionSoftware, LanternMatchesTheDeviceRenderersFrame) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "motion-software";
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/lantern_steps.txt";
  const fs::path game = e2e::LayOutSampleGame(work);
  ASSERT_EQ(PlayGame(work, game, steps, {"TORVEX_MOTION_SOFTWARE=1"}, nullptr, e2e::StartAt("scenario/lantern.txt", "begin")), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log, terminal;
  ReadWholeFileText((game / "torvex_diag.log").string(), &log);
  ReadWholeFileText((work / "output.txt").string(), &terminal);
  EXPECT_NE((log + terminal).find("[Motion] velmotion initialized"), std::string::npos);
  EXPECT_EQ((log + terminal).find("[Motion] GPU renderer"), std::string::npos) << "the device renderer was asked";
  const ImageBgra capture = e2e::LoadCapture(work / "captures", "lantern");
  const ImageBgra frame = e2e::ScaleDesignArea(capture);
  // 戻る at design 704, 524 (72 x 28), in the goldens' half size; the box
  // left out of the comparison holds the pixels its edges blend into too.
  const e2e::PixelBox scene_back{352, 262, 388, 276};
  const e2e::PixelBox left_out{351, 261, 389, 277};
  ImageBgra opening;
  ASSERT_EQ(DecodeImageFile(std::string(TORVEX_E2E_DATA_DIR) + "/opening.png", &opening), ImageCodecStatus::kOk);
  EXPECT_EQ(e2e::CountUnlikePixelsIn(frame, opening, scene_back, 2), 0) << "戻る is not drawn off";
  const std::string diffs = (work / "diff").string();
  EXPECT_TRUE(e2e::MatchesGoldenOutside(frame, TORVEX_E2E_DATA_DIR, diffs, "lantern", left_out));
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    EXPECT_FALSE(e2e::MatchesGoldenOutside(e2e::ScaleDesignArea(MovedRightByOnePixel(capture)), TORVEX_E2E_DATA_DIR,
                                           diffs, "lantern", left_out))
        << "moved by a pixel";
  }
}

// The sample's bar of picture buttons (tests/data/e2e/skinned_bar in place
// of the opening): the pointer on the top edge slides it down with the
// pointed-at button lit, a click on the bell runs the bell's action (its
// picture shows over the room) and the bar slides away once the pointer
// leaves it. The bell rings the same way at the choice after the next line,
// at the plain text list of the choice after it and over the pause screen
// after that, where the bar is drawn over the screen.
TEST(SampleGameSkinnedBar, HoverShowsTheBarAndTheBellButtonRingsTheBell) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "skinned_bar";
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / "skinned_bar";
  const fs::path game = e2e::LayOutSampleGame(work);
  ASSERT_EQ(PlayGame(work, game, (data / "steps.txt").string(), {}, nullptr, e2e::StartAtTestOpening(game, data)), 0)
      << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  // The bell at the line, at the choice, at the plain text list and over the screen.
  e2e::ExpectInOrder(log, {"表示: \"上の端に触れてみましょう。\"", "[System.notify] メニュー帯: 鐘",
                           "[選択肢] 選ぶのを待つ（2 個）", "[System.notify] メニュー帯: 鐘", "[選択肢] 抜ける: \"",
                           "[選択肢] 選ぶのを待つ（2 個）", "[System.notify] メニュー帯: 鐘",
                           "[選択肢] 抜ける: \"screen\"", "[Screen] 開き終わり: stagepause",
                           "[System.notify] メニュー帯: 鐘", "[Screen] Show 終了: stagepause",
                           "表示: \"画面の上でも鳴りました。\""});
  const ImageBgra shown = e2e::LoadCapture(work / "captures", "skinned-bar-shown");
  const ImageBgra gone = e2e::LoadCapture(work / "captures", "skinned-bar-gone");
  const ImageBgra over_screen = e2e::LoadCapture(work / "captures", "skinned-bar-screen");
  // The bar's navy strip across the top, then the room again; the lit
  // bell button (design 1040..1136 x 6..34) has its gold rim, also over the
  // screen's black.
  EXPECT_LT(ShareUnlike(shown, 300, 10, 600, 20, 0x2D3456), 0.05);
  EXPECT_GT(ShareUnlike(gone, 300, 10, 600, 20, 0x2D3456), 0.5);
  EXPECT_LT(ShareUnlike(shown, 1044, 6, 88, 2, 0xE6C86E), 0.1);
  EXPECT_LT(ShareUnlike(over_screen, 300, 10, 600, 20, 0x2D3456), 0.05);
  EXPECT_LT(ShareUnlike(over_screen, 1044, 6, 88, 2, 0xE6C86E), 0.1);
  EXPECT_EQ(e2e::ExpectCheckpointsMatch((data / "steps.txt").string(), work / "captures", "skinned_bar",
                                        "skinned_bar/"),
            3);
  e2e::ExpectAlteredCopiesFail((data / "steps.txt").string(), work / "captures", work / "altered", "skinned_bar/");
}

// The sample's transition movie (the scenario of tests/data/e2e/transmovie,
// started at) masks the held room over the hill, in both forms.
// The packed form stores that movie compressed, so it is played from a
// temporary file, which is gone when the program has ended.
class SampleGameTransitionMovieTest : public SampleGameRun, public ::testing::WithParamInterface<bool> {};

TEST_P(SampleGameTransitionMovieTest, HeldSceneGivesWayThroughTheMovieAndLeavesNoFile) {
  const fs::path data = fs::path(TORVEX_E2E_DATA_DIR) / "transmovie";
  const std::string form = GetParam() ? "transmovie-packed" : "transmovie-loose";
  const fs::path source = fs::path(TORVEX_E2E_WORK_DIR) / (form + "-source");
  fs::remove_all(source);
  e2e::CopySampleData(source);
  // Added to the data before packing, so the packed form has it in its pack,
  // and started at by its name without the ending, as the sample's scripts
  // name scenarios: the pack holds it as a .tsf.
  e2e::StartAtTestOpening(source, data);
  const std::vector<std::string> start = e2e::StartAt("scenario/test_transmovie", "start");
  Prepare(form, GetParam(), source);
  const std::string steps = (data / "steps.txt").string();
  const std::string log = (m_game / "torvex_diag.log").string();
  ASSERT_EQ(PlayGame(m_work, m_game, steps, {}, nullptr, start), 0) << e2e::TailOf(log, 4000);
  std::string text, terminal;
  ReadWholeFileText(log, &text);
  ReadWholeFileText((m_work / "output.txt").string(), &terminal);
  const std::string extracting =
      "[透過ムービー] パックの中を直接読めない（暗号化・圧縮したパック）ので一時ファイルへ出す: movie/wipe";
  EXPECT_EQ((text + terminal).find(extracting) != std::string::npos, GetParam());
  EXPECT_EQ(e2e::MovieTempFilesLeft(m_work), std::vector<std::string>{});
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps, m_captures, m_form, "transmovie/"), 2);
  e2e::ExpectAlteredCopiesFail(steps, m_captures, m_work / "altered", "transmovie/");
}

INSTANTIATE_TEST_SUITE_P(Forms, SampleGameTransitionMovieTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Packs" : "LooseFiles"; });

INSTANTIATE_TEST_SUITE_P(Forms, SampleGameTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Packs" : "LooseFiles"; });

class SampleGameKeysTest : public SampleGameRun {
 protected:
  void SetUp() override { Prepare("keys", false); }
};

// The loose game played with the keys alone: the lit buttons show in the
// captured frames, the quick save made with the keys holds the opening, and
// slot 1, saved through the menu bar by keys, holds chapter 3 before the
// timed choice, where the second ending was loaded from.
TEST_F(SampleGameKeysTest, PlaysFromTitleToEndWithTheKeysAlone) {
  const int code = Play(kKeysStepsFile);
  ASSERT_EQ(code, 0) << e2e::TailOf((m_game / "torvex_diag.log").string(), 4000);
  EXPECT_GE(CompareCheckpoints(kKeysStepsFile), 10);
  e2e::ExpectAlteredCopiesFail(kKeysStepsFile, m_captures, m_work / "altered");
  // The star log's 下へ (800, 296) lit by Down, its 上へ (800, 220) greyed
  // at the top (its red picture) and 閉じる (520, 560), 240 x 60 each.
  ExpectButtonsAsOnTheTitle(m_captures, "keys-starlog",
                            {ButtonAt("下へ lit", 514, 152, kButtonBlueLit), ButtonAt("上へ", 514, 114, kButtonRed),
                             ButtonAt("閉じる", 374, 284, kButtonRed)});
  const fs::path save = m_game / "save";
  std::string diag, terminal;
  ReadWholeFileText((m_game / "torvex_diag.log").string(), &diag);
  ReadWholeFileText((m_work / "output.txt").string(), &terminal);
  e2e::ExpectStoryUnlocksKept(m_game, diag + terminal);
  ResumeState quick;
  ASSERT_TRUE(LoadState((save / "quicksave.dat").string(), "QuickSave", &quick));
  EXPECT_EQ(quick.scriptPath, "scenario/opening.txt");
  std::vector<std::uint8_t> slot_file;
  ASSERT_TRUE(ReadWholeFile((save / "save002.dat").string(), &slot_file));  // slot 1
  SaveBlob slot;
  ASSERT_TRUE(DecodeSaveSlotFile(slot_file, &slot));
  EXPECT_EQ(slot.scenarioPath, "scenario/chapter3.txt");
  EXPECT_GT(slot.thumbWidth, 0u);
  EXPECT_FALSE(fs::exists(save / "quickresume.dat"));
  // The state dump chosen from the ヘルプ menu names the town on layer 0.
  std::string script_log;
  ReadWholeFileText((m_game / "torvex_debug.log").string(), &script_log);
  e2e::ExpectInOrder(script_log, {"=== TORVEX Debug Dump ===", "Run Mode: Debug", "Client Size: ", "Window Handle: 0x",
                                  "--- Placement Dump ---", "bg.layer=0", "bg.image=image/town", "bg.alpha=1",
                                  "----------------------", "========================"});
}

// A system save that holds a window size no screen can show (written by a
// damaged disk or an older program) does not ruin the start: the window
// opens at its default size with one log line, at this start and the next,
// and the title's 終了 asks before quitting (no answer on this platform: the
// game goes on).
class DamagedSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_work = fs::path(TORVEX_E2E_WORK_DIR) / "damaged_save";
    fs::remove_all(m_work);
    m_game = m_work / "game";
    fs::create_directories(m_game);
    e2e::CopySampleData(m_game);
    e2e::PlaceProgram(m_game);
  }
  int Play(const std::string& steps) {
    const fs::path steps_file = m_work / "steps.txt";
    EXPECT_TRUE(WriteWholeFile(steps_file.string(), steps));
    fs::remove(m_game / "torvex_diag.log");
    return PlayGame(m_work, m_game, steps_file.string());
  }
  // The diagnostic log of the last run (the terminal shows the same lines).
  std::string Log() {
    std::string text;
    ReadWholeFileText((m_game / "torvex_diag.log").string(), &text);
    return text;
  }
  std::string Terminal() {
    std::string text;
    ReadWholeFileText((m_work / "output.txt").string(), &text);
    return text;
  }
  fs::path m_work, m_game;
};

TEST_F(DamagedSaveTest, HugeSavedWindowSizeFallsBackAndTheExitButtonEndsTheGameOffscreen) {
  const std::string title_steps = "wait-log [Title] Show() 開始\nwait-frames 20\ncheckpoint start-size\n";
  // A first start makes the system save; then its window size is ruined.
  ASSERT_EQ(Play(title_steps + "quit\n"), 0) << e2e::TailOf((m_game / "torvex_diag.log").string(), 3000);
  const fs::path save = m_game / "save" / "systemdata.dat";
  SystemSaveData record;
  ASSERT_TRUE(LoadSystemDataFile(save.string(), &record));
  record.ClientWidth = 100000;
  record.ClientHeight = 100000;
  record.presenceMask |= HasClientSize;
  ASSERT_TRUE(WriteSystemDataFile(save.string(), record, GetSystemSaveWriteMode()));

  const std::string fallback = "[窓の大きさ] 保存された大きさ 100000x100000 は使えないので既定の大きさで始めます";
  ASSERT_EQ(Play(title_steps + "wait-frames 70\nclick 300 610\nwait-log 本当に終了しますか？\nwait-frames 20\nquit\n"), 0)
      << e2e::TailOf((m_game / "torvex_diag.log").string(), 3000);
  std::string log = Log();
  EXPECT_EQ(e2e::CountOf(log, fallback), 1u) << log.substr(0, 3000);
  EXPECT_EQ(e2e::CountOf(log + Terminal(), "ResizeBuffers"), 0u);
  // Offscreen no window can show the question: it is logged and takes its
  // default, so the button ends the game there and then.
  EXPECT_EQ(e2e::CountOf(log + Terminal(), "終了確認: 本当に終了しますか？（画面が無いので出さず、既定の OK で答えます）"), 1u);
  EXPECT_EQ(log.find("[TestSteps] 終わりまで進みました"), std::string::npos) << "the game went on after the question";
  EXPECT_NE(log.find("-> 採用 1280x720"), std::string::npos);

  // That run kept the size its window really had: a later start reads it
  // and opens at the default size without falling back.
  ASSERT_TRUE(LoadSystemDataFile(save.string(), &record));
  EXPECT_EQ(record.ClientWidth * 10000 + record.ClientHeight, 1280 * 10000 + 720);
  ASSERT_EQ(Play(title_steps + "quit\n"), 0);
  log = Log();
  EXPECT_EQ(e2e::CountOf(log, fallback), 0u);
  EXPECT_EQ(e2e::CountOf(log + Terminal(), "ResizeBuffers"), 0u);
  EXPECT_NE(log.find("-> 採用 1280x720"), std::string::npos);
}

// A system save whose blocks were zeroed, all of them or its first half
// (the byte-order mark with it), is damaged, not an empty save or one of
// other sections: the start keeps it aside with a line and makes a new one,
// and the file the run leaves holds none of its NULs.
TEST_F(DamagedSaveTest, AZeroedSystemSaveIsKeptAsideAndTheNextFileHoldsNoNul) {
  const std::string steps = "wait-log [Title] Show() 開始\nwait-frames 5\nquit\n";
  const fs::path save = m_game / "save" / "systemdata.dat";
  for (const bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "all of it zeroed" : "its first half zeroed");
    fs::remove_all(m_game / "save");
    ASSERT_EQ(Play(steps), 0) << e2e::TailOf((m_game / "torvex_diag.log").string(), 3000);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(save.string(), &bytes));
    std::vector<std::uint8_t> damaged = bytes;
    std::fill_n(damaged.begin(), whole ? damaged.size() : damaged.size() / 2, std::uint8_t{0});
    ASSERT_TRUE(WriteWholeFile(save.string(), damaged.data(), damaged.size()));

    ASSERT_EQ(Play(steps), 0) << e2e::TailOf((m_game / "torvex_diag.log").string(), 3000);
    e2e::ExpectInOrder(Terminal(), {"[SystemSave] systemdata holds NUL bytes and is no UTF-16 text (" +
                                         std::to_string(damaged.size()) +
                                         " bytes, the first NUL at 0); treated as damaged path=\"" + save.string(),
                                     "[SystemSave] EnsureSystemSaveExists: load failed, will try restore",
                                     "[SystemSave] EnsureSystemSaveExists: restore not available, will recreate"});
    std::vector<fs::path> kept;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_game / "save")) {
      if (entry.path().filename().string().rfind("systemdata.dat.bad-load-", 0) == 0) kept.push_back(entry.path());
    }
    ASSERT_EQ(kept.size(), 1u);
    std::vector<std::uint8_t> kept_bytes;
    ASSERT_TRUE(ReadWholeFile(kept.front().string(), &kept_bytes));
    EXPECT_EQ(kept_bytes, damaged);
    ASSERT_TRUE(ReadWholeFile(save.string(), &bytes));
    const std::u16string text = DecodeSaveText(bytes);
    EXPECT_NE(text.find(u"[Display]"), std::u16string::npos);
    EXPECT_EQ(text.find(u'\0'), std::u16string::npos) << "the old file's NULs were carried into the new one";
  }
}


// A system save with a NUL inside its [GameConfig] header, or with its last
// KiB zeroed (the end of [GameConfig]), as a damaged disk leaves it: the
// start keeps the file in place and drops only the lines it cannot place,
// with a line. No setting is read or written under another section: with its
// header gone, the settings are missing, not persistent flags, and the
// sample writes its own values for them again; with the tail gone, every
// setting before it is kept. The window's new size written at
// the end of the run leaves none of the NULs in the file.
TEST_F(DamagedSaveTest, ANulInASectionHeaderOrAZeroedTailOfTheSystemSaveCostsOnlyTheirLines) {
  const std::string steps = "wait-log [Title] Show() 開始\nwait-frames 5\n";
  const fs::path save = m_game / "save" / "systemdata.dat";
  for (const bool header : {true, false}) {
    SCOPED_TRACE(header ? "a NUL in the header" : "the last KiB zeroed");
    fs::remove_all(m_game / "save");
    ASSERT_EQ(Play(steps + "quit\n"), 0) << e2e::TailOf((m_game / "torvex_diag.log").string(), 3000);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(save.string(), &bytes));
    const std::u16string good = DecodeSaveText(bytes);
    const std::size_t at = good.find(u"[GameConfig]\r\n");
    ASSERT_NE(at, std::u16string::npos);
    ASSERT_LT(good.find(u"[PersistFlags]"), at);
    ASSERT_GT(bytes.size(), 2 + 2 * at + 1024);
    SectionedText good_text;
    good_text.LoadText(good);
    TextPairs flags;
    ASSERT_TRUE(good_text.GetEntries(u"PersistFlags", &flags));
    std::size_t from = bytes.size() - 1024;
    if (header) {
      from = 2 + 2 * (at + 3);
      std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), 2, std::uint8_t{0});
    } else {
      std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), std::uint8_t{0});
    }
    ASSERT_TRUE(WriteWholeFile(save.string(), bytes.data(), bytes.size()));
    // The settings that lie wholly before the zeroed bytes.
    SectionedText kept_text;
    kept_text.LoadText(DecodeSaveText(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + from)));
    TextPairs kept;
    if (!header) {
      ASSERT_TRUE(kept_text.GetEntries(u"GameConfig", &kept));
      kept.pop_back();  // the line the zeroed bytes began in
      ASSERT_GT(kept.size(), 10u);
    }

    ASSERT_EQ(Play(steps + "resize 960 540\nwait-frames 10\nquit\n"), 0)
        << e2e::TailOf((m_game / "torvex_diag.log").string(), 3000);
    EXPECT_NE(Terminal().find("[SystemSave] systemdata drops 1 line(s) holding NUL characters"), std::string::npos)
        << Terminal().substr(0, 3000);
    EXPECT_EQ(Terminal().find("treated as damaged"), std::string::npos);
    for (const fs::directory_entry& entry : fs::directory_iterator(m_game / "save")) {
      EXPECT_NE(entry.path().filename().string().rfind("systemdata.dat.bad-", 0), 0u) << entry.path();
    }
    ASSERT_TRUE(ReadWholeFile(save.string(), &bytes));
    EXPECT_EQ(DecodeSaveText(bytes).find(u'\0'), std::u16string::npos) << "the old file's NULs were carried on";
    SectionedText written;
    ASSERT_TRUE(written.LoadFile(save.string()));
    TextPairs written_flags;
    ASSERT_TRUE(written.GetEntries(u"PersistFlags", &written_flags));
    EXPECT_EQ(written_flags, flags);
    TextPairs settings;
    ASSERT_TRUE(written.GetEntries(u"GameConfig", &settings));
    if (header) {
      // The settings lost with their header are missing, so that start wrote
      // the game's own values again, as at a first start.
      for (const auto& own : TextPairs{{u"config.vol.bgm", u"10"}, {u"config.textSpeed", u"8"},
                                       {u"config.msgWindowOpacity", u"85"}}) {
        EXPECT_NE(std::find(settings.begin(), settings.end(), own), settings.end()) << WideToUtf8(own.first);
      }
    }
    for (const auto& pair : kept) {
      EXPECT_NE(std::find(settings.begin(), settings.end(), pair), settings.end()) << WideToUtf8(pair.first);
    }
  }
}

// The sample's Scene3DTest called from a test scenario's start: the 3D view is
// begun at 320 x 180 on the program's device, attached to layer 5 and
// ended; begun again, it answers that it is ready (so the test script attaches
// it to layer 7) and refuses a damaged model file, until it ends. Then the
// story goes on to its first line.
TEST(SampleGameScene3D, ViewIsBegunAttachedAndEndedBeforeTheStory) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "scene3d";
  const fs::path game = e2e::LayOutSampleGame(work);
  fs::copy_file(fs::path(TORVEX_E2E_DATA_DIR) / "start" / "Scene3DBadModel.txt",
                game / "script" / "system" / "Scene3DBadModel.txt");
  const std::vector<std::string> start = e2e::StartAtTestScenario(game, "scripts_after_greeting.txt", "scene3d");
  // A GLB header without any chunk.
  const std::string bad("glTF\x02\0\0\0\x10\0\0\0", 12);
  ASSERT_TRUE(WriteWholeFile((game / "model" / "bad.glb").string(), bad));
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/scene3d_steps.txt";
  ASSERT_EQ(PlayGame(work, game, steps, {}, nullptr, start), 0) << e2e::TailOf((work / "output.txt").string(), 4000);
  std::string diag, terminal;
  ReadWholeFileText((game / "torvex_diag.log").string(), &diag);
  ReadWholeFileText((work / "output.txt").string(), &terminal);
  const std::string log = diag + terminal;
  e2e::ExpectInOrder(log, {"[3D] 描画先を用意した", "[3D] 開始 320x180", "[3D] 層 5 へ載せた（テクスチャ ",
                           "/ 320x180）", "[3D] 終了", "[3D] 開始 320x180", "[3D] 層 7 へ載せた",
                           "Scene3D.loadModel failed", "[3D] 終了", "ShowText 結果=成功、クリック待ち"});
  EXPECT_EQ(log.find("[3D] 使えない環境"), std::string::npos);
}

}  // namespace
}  // namespace torvex
