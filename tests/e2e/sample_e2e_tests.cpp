// The sample game played by the real torvex program, from the title through
// both endings and back to the title each time, on the offscreen platform with the
// software Vulkan device: once on the loose game folder and once on the same
// game built into a pack with enciphered scripts. The program plays the
// steps of tests/data/e2e/sample_steps.txt and captures the frames they
// name; each is compared, scaled down, with its golden image
// (TORVEX_UPDATE_GOLDEN=1 rewrites them). What the game stored on disk is
// checked afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/text.h"
#include "runtime/input/test_steps.h"
#include "runtime/render/render_core.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/save/slots/save_slot_file.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_data.h"
#include "runtime/storage/script_envelope.h"
#include "runtime/screens/gallery_services.h"
#include "text/golden_image.h"
#include "tools/envelope_writer.h"
#include "tools/pack_writer.h"

extern char** environ;

namespace torvex {
namespace {

namespace fs = std::filesystem;

constexpr int kGoldenWidth = 320, kGoldenHeight = 180;
constexpr int kRunSeconds = 150;

const std::string kStepsFile = std::string(TORVEX_E2E_DATA_DIR) + "/sample_steps.txt";

// The design area of a capture (the window may letterbox it), scaled down.
ImageBgra ScaleDesignArea(const ImageBgra& frame) {
  int left = 0, top = 0, right = 0, bottom = 0;
  DesignToClientPoint(frame.width, frame.height, 0, 0, &left, &top);
  DesignToClientPoint(frame.width, frame.height, 1280, 720, &right, &bottom);
  right = std::min(right, frame.width);
  bottom = std::min(bottom, frame.height);
  ImageBgra out;
  out.width = kGoldenWidth;
  out.height = kGoldenHeight;
  out.stride = kGoldenWidth * 4;
  out.pixels.assign(static_cast<std::size_t>(out.stride) * out.height, 255);
  DownscaleSource source;
  source.pixels = frame.pixels.data() + static_cast<std::size_t>(top) * frame.stride + static_cast<std::size_t>(left) * 4;
  source.rowPitch = static_cast<std::uint32_t>(frame.stride);
  DownscaleBox2x2(right - left, bottom - top, false, false, out.width, out.height, &out.pixels, 0, out.height, source);
  return out;
}

// Share of the pixels in a design rectangle of a capture that differ from
// the slot menu's empty picture frame (0x182030) by more than 24 in a channel.
double PictureShare(const ImageBgra& frame, int x, int y, int w, int h) {
  int left = 0, top = 0, right = 0, bottom = 0;
  DesignToClientPoint(frame.width, frame.height, x, y, &left, &top);
  DesignToClientPoint(frame.width, frame.height, x + w, y + h, &right, &bottom);
  int differing = 0, total = 0;
  for (int py = top; py < std::min(bottom, frame.height); ++py) {
    for (int px = left; px < std::min(right, frame.width); ++px) {
      const std::uint8_t* p = frame.pixels.data() + static_cast<std::size_t>(py) * frame.stride + px * 4;
      ++total;
      if (std::abs(p[0] - 0x30) > 24 || std::abs(p[1] - 0x20) > 24 || std::abs(p[2] - 0x18) > 24) ++differing;
    }
  }
  return total > 0 ? static_cast<double>(differing) / total : 0.0;
}

// Runs the program with this environment added; its exit code, or -1 when
// it had to be stopped.
int RunProgram(const std::string& program, const std::vector<std::string>& extra_env, const std::string& output) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const std::string& add : extra_env) {
    const std::string key = add.substr(0, add.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.rfind(key, 0) == 0; });
    env.push_back(add);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string arg0 = program;
  char* argv[] = {arg0.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kRunSeconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string TailOf(const std::string& path, std::size_t bytes) {
  std::string text;
  ReadWholeFileText(path, &text);
  return text.size() > bytes ? text.substr(text.size() - bytes) : text;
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
    entry.compress = file.path().extension() != ".png";
    entries.push_back(std::move(entry));
  }
  testing::TestPackOptions options;
  options.version = 3;
  ASSERT_TRUE(testing::WriteTestPack((out / "data0.taf").string(), options, entries));
}

// The program beside the game's data, linked rather than copied (it is large);
// it finds its data through its own path.
void PlaceProgram(const fs::path& folder) {
  std::error_code error;
  fs::create_hard_link(TORVEX_PROGRAM, folder / "torvex", error);
  if (error) fs::copy_file(TORVEX_PROGRAM, folder / "torvex");
}

class SampleGameTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    m_form = GetParam() ? "packed" : "loose";
    m_work = fs::path(TORVEX_E2E_WORK_DIR) / m_form;
    fs::remove_all(m_work);
    m_game = m_work / "game";
    fs::create_directories(m_game);
    if (GetParam()) {
      ASSERT_NO_FATAL_FAILURE(BuildPackedGame(TORVEX_SAMPLE_DIR, m_game));
    } else {
      fs::copy(TORVEX_SAMPLE_DIR, m_game, fs::copy_options::recursive);
    }
    PlaceProgram(m_game);
    m_captures = m_work / "captures";
    fs::create_directories(m_captures);
    for (const char* folder : {"home", "run"}) fs::create_directories(m_work / folder);
    fs::permissions(m_work / "run", fs::perms::owner_all, fs::perm_options::replace);
  }

  int Play() {
    const std::string home = (m_work / "home").string();
    return RunProgram((m_game / "torvex").string(),
                      {"TORVEX_TEST_NO_ACTIVATE=1", "TORVEX_TEST_STEPS=" + kStepsFile,
                       "TORVEX_TEST_CAPTURE_DIR=" + m_captures.string(), "TORVEX_RUNMODE=1", "HOME=" + home,
                       "XDG_CONFIG_HOME=" + home + "/.config", "XDG_DATA_HOME=" + home + "/.local/share",
                       "XDG_CACHE_HOME=" + home + "/.cache", "XDG_RUNTIME_DIR=" + (m_work / "run").string()},
                      (m_work / "output.txt").string());
  }

  std::string m_form;
  fs::path m_work, m_game, m_captures;
};

TEST_P(SampleGameTest, PlaysFromTitleToEndAndKeepsWhatItSaved) {
  const int code = Play();
  const std::string log = (m_game / "torvex_diag.log").string();
  ASSERT_EQ(code, 0) << TailOf(log, 4000);
  if (GetParam()) {
    std::string text;
    ReadWholeFileText(log, &text);
    EXPECT_NE(text.find("Pack mode active: 1 archive(s) mounted"), std::string::npos);
  }

  // Every checkpoint of the steps, scaled down, against its golden image.
  std::string steps_text;
  ASSERT_TRUE(ReadWholeFileText(kStepsFile, &steps_text));
  std::vector<TestStep> steps;
  std::string error;
  ASSERT_TRUE(ParseTestSteps(steps_text, &steps, &error)) << error;
  int checkpoints = 0;
  for (const TestStep& step : steps) {
    if (step.kind != TestStepKind::kCheckpoint) continue;
    ++checkpoints;
    ImageBgra frame;
    ASSERT_EQ(DecodeImageFile((m_captures / (step.name + ".png")).string(), &frame), ImageCodecStatus::kOk)
        << step.name;
    const double allowed = step.tolerance > 0 ? step.tolerance / 100.0 : 0.01;
    EXPECT_TRUE(MatchesGoldenIn(ScaleDesignArea(frame), TORVEX_E2E_DATA_DIR,
                                std::string(TORVEX_E2E_WORK_DIR) + "/diff_" + m_form, step.name, allowed))
        << step.name;
  }
  EXPECT_GE(checkpoints, 10);
  // The load menu shows the quick save's picture (slot 10, the fourth row);
  // the empty first slot shows its dark frame with a short text only.
  ImageBgra menu;
  ASSERT_EQ(DecodeImageFile((m_captures / "loadmenu.png").string(), &menu), ImageCodecStatus::kOk);
  EXPECT_GT(PictureShare(menu, 150, 454, 128, 72), 0.3);
  EXPECT_LT(PictureShare(menu, 150, 154, 128, 72), 0.1);

  // On disk: the system save with the unlocked event picture, and the last
  // quick save, made in chapter 3 before the timed choice, both as the quick
  // save and as its copy in slot 10 (the file of the "quicksave" series)
  // that the second ending was loaded from.
  const fs::path save = m_game / "save";
  SystemSaveData system;
  ASSERT_TRUE(LoadSystemDataFile((save / "systemdata.dat").string(), &system));
  ASSERT_TRUE(ReadGalleryBlob(system.GalleryBlob));
  EXPECT_TRUE(IsCgUnlocked("ev_sunset", 0));
  const std::string chapter3 = GetParam() ? "scenario/chapter3.tsf" : "scenario/chapter3.txt";
  ResumeState quick;
  ASSERT_TRUE(LoadState((save / "quicksave.dat").string(), "QuickSave", &quick));
  EXPECT_EQ(quick.scriptPath, chapter3);
  EXPECT_EQ(quick.label, "begin");
  std::vector<std::uint8_t> slot_file;
  ASSERT_TRUE(ReadWholeFile((save / "quicksave01.dat").string(), &slot_file));
  SaveBlob slot;
  ASSERT_TRUE(DecodeSaveSlotFile(slot_file, &slot));
  EXPECT_EQ(slot.scenarioPath, chapter3);
  EXPECT_EQ(slot.lineIndex, quick.lineIndex);
  EXPECT_GT(slot.thumbWidth, 0u);
  // A story played to its end leaves no resume point.
  EXPECT_FALSE(fs::exists(save / "quickresume.dat"));
}

INSTANTIATE_TEST_SUITE_P(Forms, SampleGameTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Packs" : "LooseFiles"; });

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
    fs::copy(TORVEX_SAMPLE_DIR, m_game, fs::copy_options::recursive);
    PlaceProgram(m_game);
    for (const char* folder : {"home", "run", "captures"}) fs::create_directories(m_work / folder);
    fs::permissions(m_work / "run", fs::perms::owner_all, fs::perm_options::replace);
  }
  int Play(const std::string& steps) {
    const fs::path steps_file = m_work / "steps.txt";
    EXPECT_TRUE(WriteWholeFile(steps_file.string(), steps));
    const std::string home = (m_work / "home").string();
    fs::remove(m_game / "torvex_diag.log");
    return RunProgram((m_game / "torvex").string(),
                      {"TORVEX_TEST_NO_ACTIVATE=1", "TORVEX_TEST_STEPS=" + steps_file.string(),
                       "TORVEX_TEST_CAPTURE_DIR=" + (m_work / "captures").string(), "TORVEX_RUNMODE=1", "HOME=" + home,
                       "XDG_CONFIG_HOME=" + home + "/.config", "XDG_DATA_HOME=" + home + "/.local/share",
                       "XDG_CACHE_HOME=" + home + "/.cache", "XDG_RUNTIME_DIR=" + (m_work / "run").string()},
                      (m_work / "output.txt").string());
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
  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  fs::path m_work, m_game;
};

TEST_F(DamagedSaveTest, HugeSavedWindowSizeFallsBackAndTheExitButtonAsks) {
  const std::string title_steps = "wait-log [Title] Show() 開始\nwait-frames 20\ncheckpoint start-size\n";
  // A first start makes the system save; then its window size is ruined.
  ASSERT_EQ(Play(title_steps + "quit\n"), 0) << TailOf((m_game / "torvex_diag.log").string(), 3000);
  const fs::path save = m_game / "save" / "systemdata.dat";
  SystemSaveData record;
  ASSERT_TRUE(LoadSystemDataFile(save.string(), &record));
  record.ClientWidth = 100000;
  record.ClientHeight = 100000;
  record.presenceMask |= HasClientSize;
  ASSERT_TRUE(WriteSystemDataFile(save.string(), record, GetSystemSaveWriteMode()));

  const std::string fallback = "[窓の大きさ] 保存された大きさ 100000x100000 は使えないので既定の大きさで始めます";
  ASSERT_EQ(Play(title_steps + "wait-frames 70\nclick 300 610\nwait-log 終了しますか?\nwait-frames 20\nquit\n"), 0)
      << TailOf((m_game / "torvex_diag.log").string(), 3000);
  std::string log = Log();
  EXPECT_EQ(Count(log, fallback), 1u) << log.substr(0, 3000);
  EXPECT_EQ(Count(log + Terminal(), "ResizeBuffers"), 0u);
  EXPECT_NE(log.find("[TestSteps] 終わりまで進みました"), std::string::npos) << "the game went on after No";
  EXPECT_NE(log.find("-> 採用 1280x720"), std::string::npos);

  // Every later start does the same: the file is left as it is, the window
  // opens at its default size.
  ASSERT_EQ(Play(title_steps + "quit\n"), 0);
  log = Log();
  EXPECT_EQ(Count(log, fallback), 1u);
  EXPECT_EQ(Count(log + Terminal(), "ResizeBuffers"), 0u);
  EXPECT_NE(log.find("-> 採用 1280x720"), std::string::npos);
}

}  // namespace
}  // namespace torvex
