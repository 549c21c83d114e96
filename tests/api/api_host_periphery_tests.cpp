// The API host's periphery: the UI image preload, program execution with
// its allow list, the run mode in a distribution build, the version text and
// the shutdown order.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <filesystem>
#include <set>
#include <tuple>

#include "api_host_test_util.h"
#include "platform/debug_output.h"
#include "platform/launcher.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/host_images.h"
#include "runtime/api/host/data_root_and_overlay.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/program_execute.h"
#include "runtime/api/host/screen_object_host.h"
#include "runtime/api/host/screen_show.h"
#include "runtime/api/host/splash_and_text.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/host/title_preload.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/api/host/window_settings.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/user_config.h"
#include "runtime/render/image/image_preload.h"
#include "runtime/render/render_core.h"
#include "runtime/screens/screen_capture.h"
#include "runtime/screens/screen_definitions.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/storage_resolver.h"
#include "tools/pack_writer.h"
#include "runtime/core/config_state.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/core/run_mode.h"

namespace torvex::testing {
namespace {

// Runs the preload with a fake decoder that makes a 1x1 picture for any path, so names such as
// "/x/img3" need no file. Decodes are counted and the upload budget runs on a clock that moves
// only when it is read, which makes the number of uploads in a frame exact.
class UiPreload : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The lambda captures the fixture, so it has to be taken out again before the fixture dies.
    // One pixel of four bytes gives the stride of 4 and the 4 bytes of data.
    SetTitlePreloadDecoderForTest([this](const std::string&, HostImage* out) {
      ++m_decoded;
      out->width = out->height = 1;
      out->stride = 4;
      out->pixels.assign(4, 0xFF);
      return true;
    });
    // Every reading of the budget clock moves it 1.5 ms on.
    SetTitlePreloadBudgetClockForTest([this] { return m_budget += 1.5; });
  }
  // The worker stops first: a decode still running would call a lambda whose fixture is about to
  // go. Only then are both hooks cleared and the base torn down.
  void TearDown() override {
    StopTitlePreloadWorker();
    SetTitlePreloadDecoderForTest(nullptr);
    SetTitlePreloadBudgetClockForTest(nullptr);
    HostTest::TearDown();
  }
  // Atomic because the decoder raises it from the preload's worker while the test thread reads it.
  std::atomic<int> m_decoded{0};
  // In milliseconds and not reset between frames, so only the difference between two readings
  // means anything.
  double m_budget = 0;
};

TEST_F(UiPreload, DecodesAtMostEightAheadAndUploadsWithinTheBudget) {
  for (int i = 0; i < 20; ++i) QueueTitlePreload("img" + std::to_string(i), "/x/img" + std::to_string(i));
  ASSERT_TRUE(WaitTitlePreloadIdleForTest(5000));
  // The worker counts as idle although twelve names are still waiting: it has reached its limit of
  // eight decoded pictures and goes on only when uploads make room.
  EXPECT_EQ(m_decoded.load(), 8);
  EXPECT_EQ(TitlePreloadDecodedCount(), 8u);
  // 1.5 ms a reading: the third upload passes 4 ms and ends the frame.
  PumpTitlePreloads();
  // The budget counts from the frame's first reading: after one, two and three uploads 1.5, 3.0
  // and 4.5 ms have passed, and 4.5 is the first value above 4. So img0 to img2 are up and img3 is
  // not.
  EXPECT_EQ(m_sink.live.size(), 3u);
  EXPECT_TRUE(PeekUiTexture("img0") != 0);
  EXPECT_FALSE(PeekUiTexture("img3") != 0);
  // Each frame waits for the worker to refill the places that the last uploads freed. At three
  // uploads a frame the other 17 pictures need six frames; the limit of 20 turns a stuck preload
  // into a failure instead of an endless loop.
  for (int frame = 0; frame < 20 && m_sink.live.size() < 20; ++frame) {
    ASSERT_TRUE(WaitTitlePreloadIdleForTest(5000));
    PumpTitlePreloads();
  }
  EXPECT_EQ(m_sink.live.size(), 20u);
  EXPECT_EQ(m_decoded.load(), 20);
  PumpTitlePreloads();
  EXPECT_EQ(TitlePreloadJobCount(), 0u);
}

TEST_F(UiPreload, CachedNamesAndOldGenerationsAreNotUploaded) {
  // Stored straight through the sink, so one texture is live before the preload starts. The job
  // for the same name is still decoded, as the count of 1 below shows, but its pixels are dropped
  // at the pump and no second texture appears.
  StoreUiTexture("have", HostTexture{m_sink.CreateSystemUiTextureFromBgra32(nullptr, 1, 1, 4), 1, 1});
  QueueTitlePreload("have", "/x/have");
  ASSERT_TRUE(WaitTitlePreloadIdleForTest(5000));
  PumpTitlePreloads();
  EXPECT_EQ(m_decoded.load(), 1);
  EXPECT_EQ(m_sink.live.size(), 1u);
  QueueTitlePreload("old", "/x/old");
  ASSERT_TRUE(WaitTitlePreloadIdleForTest(5000));
  // The generation changes after the decode is done, so the finished picture itself must be
  // recognised as old when the pump reaches it.
  StartTitlePreloadGeneration();
  PumpTitlePreloads();
  EXPECT_FALSE(PeekUiTexture("old") != 0);
  // The hold-off mark of a title rebuild holds the uploads back.
  QueueTitlePreload("held", "/x/held");
  ASSERT_TRUE(WaitTitlePreloadIdleForTest(5000));
  BeginTitleHoldOff();
  PumpTitlePreloads();
  EXPECT_FALSE(PeekUiTexture("held") != 0);
  // The hold-off runs on the host clock. The held picture is kept, not dropped: 500 ms later it
  // goes up without being queued again.
  m_now += 500.0;
  PumpTitlePreloads();
  EXPECT_TRUE(PeekUiTexture("held") != 0);
}

TEST_F(UiPreload, TitleQueuesAFolderUnderItsImageNames) {
  // Takes out the fixture's fake decoder, so the PNG files written below are really decoded.
  SetTitlePreloadDecoderForTest(nullptr);
  WritePng("ui/start.png");
  // The upper-case extension shows that file types are matched without regard to case. The cached
  // name has no extension, so this file becomes "ui/exit".
  WritePng("ui/exit.PNG");
  Write("ui/notes.txt", "x");
  EXPECT_TRUE(Call("Title", "preloadImagesInBackground", {Arg("ui")}));
  EXPECT_EQ(m_result, "[Line 1] Title.preloadImagesInBackground 2");
  ASSERT_TRUE(WaitTitlePreloadIdleForTest(5000));
  PumpTitlePreloads();
  EXPECT_TRUE(PeekUiTexture("ui/start") != 0);
  EXPECT_TRUE(PeekUiTexture("ui/exit") != 0);
  // A folder outside the game is no script error: the call succeeds and reports 0 queued pictures.
  EXPECT_TRUE(Call("Title", "preloadImagesInBackground", {Arg("../ui")}));
  EXPECT_EQ(m_result, "[Line 1] Title.preloadImagesInBackground 0");
}

TEST_F(UiPreload, TitleUploadsAFolderAndItsSubfoldersNow) {
  WritePng("ui/start.png");
  WritePng("ui/deep/exit.PNG");
  Write("ui/notes.txt", "x");
  // Unlike the background call, this one has uploaded everything when it returns, so the textures
  // are checked with no wait and no pump.
  EXPECT_TRUE(Call("Title", "preloadImages", {Arg("ui")}));
  EXPECT_EQ(m_result, "[Line 1] Title.preloadImages: ui -> 2");
  EXPECT_TRUE(PeekUiTexture("ui/start") != 0);
  EXPECT_TRUE(PeekUiTexture("ui/deep/exit") != 0);
  // Cached pictures are neither loaded nor counted again.
  EXPECT_TRUE(Call("Title", "preloadImages", {Arg("ui/")}));
  EXPECT_EQ(m_result, "[Line 1] Title.preloadImages: ui/ -> 0");
  // Four forms of refused path: a leading parent step, a parent step in the middle even though it
  // leads back to ui, an absolute path and a drive prefix. The answer repeats the argument as
  // given, with a count of 0.
  for (const char* refused : {"../ui", "ui/../ui", "/ui", "c:ui"}) {
    EXPECT_TRUE(Call("Title", "preloadImages", {Arg(refused)})) << refused;
    EXPECT_EQ(m_result, std::string("[Line 1] Title.preloadImages: ") + refused + " -> 0");
  }
  // A missing argument does fail the call, while a refused folder only counts 0.
  EXPECT_FALSE(Call("Title", "preloadImages", {}));
}

TEST_F(UiPreload, TitleUploadsTheOverlayCopyAndTheSearchFoldersPictures) {
  // Each source has its own picture size, so the width tells where a texture came from: 4 for the
  // game folder, 6 for the overlay, 2 for the search folder. The fixture's fake decoder would give
  // 1.
  WritePng("ui/start.png", 4, 2);
  WritePng("ui/exit.png", 4, 2);
  WritePng("lang_en/ui/start.png", 6, 3);
  WritePng("extra/ui/more.png", 2, 2);
  StorageResolver::Instance().AddAutoPath("extra");
  ASSERT_TRUE(SetOverlayFolder("lang_en"));
  EXPECT_TRUE(Call("Title", "preloadImages", {Arg("ui")}));
  // Four files but three names: ui/start lies in both the game folder and the overlay and is
  // counted once.
  EXPECT_EQ(m_result, "[Line 1] Title.preloadImages: ui -> 3");
  // The overlay's picture is the one the title shows under the name.
  const HostTexture start = GetUiTexture("ui/start", false);
  EXPECT_NE(start.id, 0);
  EXPECT_EQ(start.width, 6);
  EXPECT_EQ(start.height, 3);
  EXPECT_EQ(GetUiTexture("ui/exit", false).width, 4) << "a picture the overlay lacks comes from the game";
  EXPECT_EQ(GetUiTexture("ui/more", false).width, 2);
}

// Writes each request down as one line of text instead of starting anything, and reports success
// each time. A refused command must therefore leave the list empty.
class RecordingLauncher final : public ProgramLauncher {
 public:
  bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) override {
    std::string line = "start " + program;
    // The brackets keep the argument borders visible: [two words] is one argument, [two] [words]
    // would be two.
    for (const std::string& a : arguments) line += " [" + a + "]";
    calls.push_back(line);
    return true;
  }
  bool OpenUrl(const std::string& url) override {
    calls.push_back("url " + url);
    return true;
  }
  bool OpenDocument(const std::string& path) override {
    calls.push_back("doc " + path);
    return true;
  }
  // Grows over the whole test, so a test clears it before it compares the next command.
  std::vector<std::string> calls;
};

// Gives the execute tests a game folder with one program and one document, an execute policy of
// their own and a launcher that only records. Policy and launcher are shared by the whole process,
// so both are set up afresh and put back for each test.
class ExecuteTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    SetProgramLauncher(&m_launcher);
    GetExecutePolicy() = ExecutePolicy{};
    GetExecutePolicy().gameFolder = m_dir;
    GetExecutePolicy().allowAll = false;
    Write("tools/Helper.sh", "#!/bin/sh\n");
    // Helper.sh gets the owner's execute bit and Manual.txt does not; the tests expect the first
    // to be started and the second to be opened as a document.
    std::filesystem::permissions(m_dir + "/tools/Helper.sh", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    Write("Manual.txt", "read me");
    // The launcher receives resolved paths. Where the temporary folder is reached through a link,
    // m_dir would differ from them, so expected paths are built on the canonical form. The folder
    // has to exist for this call.
    m_root = std::filesystem::canonical(m_dir).string();
  }
  void TearDown() override {
    // The launcher is a member of the fixture, so the global pointer must let go of it before the
    // fixture is destroyed.
    SetProgramLauncher(nullptr);
    GetExecutePolicy() = ExecutePolicy{};
    HostTest::TearDown();
  }
  RecordingLauncher m_launcher;
  std::string m_root;
};

// A quoted name ends at the closing quote, or at the end of the text if there is none, and text
// stuck to the closing quote is dropped. Without quotes the first blank ends the name. Blanks
// inside the parameters stay as they are.
TEST(ExecuteSplit, QuotesAndBlanks) {
  struct Case {
    const char* command;
    const char* file;
    const char* parameters;
  } cases[] = {
      {"\"C:/a b/x.exe\" -opt", "C:/a b/x.exe", "-opt"},
      {"\"open only", "open only", ""},
      {"\"name\"x", "name", ""},
      {"prog a  b", "prog", "a  b"},
      {"prog", "prog", ""},
  };
  for (const Case& c : cases) {
    const ExecuteCommand split = SplitExecuteCommand(c.command);
    EXPECT_EQ(split.file, c.file) << c.command;
    EXPECT_EQ(split.parameters, c.parameters) << c.command;
  }
}

TEST_F(ExecuteTest, AllowListTable) {
  ASSERT_TRUE(Call("System", "setExecuteAllowList", {Arg("[tools/helper.sh, Manual.txt]")}));
  EXPECT_EQ(m_result, "[Line 1] System.setExecuteAllowList -> 2 items");
  // The first list stands: the second call succeeds but is ignored, which is why evil.sh is still
  // refused in the table below.
  EXPECT_TRUE(Call("System", "setExecuteAllowList", {Arg("evil.sh")}));
  EXPECT_EQ(m_result, "[Line 1] System.setExecuteAllowList -> 1 (ignored)");
  // The rows set a build kind against a command. The https addresses open without being on the
  // list, whatever the case of the scheme, but not with a blank inside. An entry covers just its
  // own path, so sub/Manual.txt does not pass for Manual.txt.
  struct Case {
    bool distribution;
    const char* command;
    const char* launched;  ///< empty: refused
  } cases[] = {
      {true, "https://example.org/support", "url https://example.org/support"},
      {true, "HTTPS://EXAMPLE.ORG/", "url HTTPS://EXAMPLE.ORG/"},
      {true, "https://example.org/a b", ""},
      {true, "Manual.txt", "doc /Manual.txt"},
      {true, "manual.txt", ""},  // listed, but no such file on a case-sensitive disk
      {true, "sub/Manual.txt", ""},
      {false, "evil.sh", ""},   // development runs keep the list too
      {false, "sh -c ls", ""},  // a bare name is never looked up on PATH
      {false, "../outside.sh", ""},
  };
  for (const Case& c : cases) {
    SetDistributionBuildForTests(c.distribution);
    m_launcher.calls.clear();
    const bool ok = Call("System", "execute", {Arg(c.command)});
    // A refusal needs both signs: the call fails with the command in its text, and the launcher
    // was not reached.
    if (std::string(c.launched).empty()) {
      EXPECT_FALSE(ok) << c.command;
      EXPECT_EQ(m_result, std::string("[Line 1] System.execute failed: ") + c.command);
      EXPECT_TRUE(m_launcher.calls.empty()) << c.command;
    } else {
      EXPECT_TRUE(ok) << c.command << " " << m_result;
      std::string expected = c.launched;
      // The table cannot know the temporary folder, so the root is put in here: substr(4) of "doc
      // /Manual.txt" is "/Manual.txt", which follows "doc " and m_root.
      if (expected.starts_with("doc /")) expected = "doc " + m_root + expected.substr(4);
      EXPECT_EQ(m_launcher.calls, std::vector<std::string>{expected}) << c.command;
    }
  }
}

// The refusal names its reason: a development run is no distribution.
TEST_F(ExecuteTest, RefusalTextFollowsTheRun) {
  for (const bool distribution : {true, false}) {
    SetDistributionBuildForTests(distribution);
    // Made anew for each run, so the text of the distribution run cannot satisfy the check of the
    // development run.
    DebugCapture capture;
    EXPECT_FALSE(Call("System", "execute", {Arg("evil.sh")}));
    // The first text says "because this is a distribution", the second "refused because there is
    // no permission". Each must appear in its own kind of run and be absent from the other.
    EXPECT_EQ(capture.Contains("配布物のため"), distribution) << capture.Text();
    EXPECT_EQ(capture.Contains("[System] ExecuteProgram: 許可が無いので断りました file=\"evil.sh\""), !distribution)
        << capture.Text();
  }
}

TEST_F(ExecuteTest, ProgramsStartWithAnArgumentListAndTheSwitchOpensDevelopmentRuns) {
  ASSERT_TRUE(SetExecuteAllowList({"tools/Helper.sh"}));
  SetDistributionBuildForTests(true);
  // The quotes hold two words together as one argument and are themselves removed. The program is
  // passed on as a full path below the game folder.
  ASSERT_TRUE(ExecuteProgram("tools/Helper.sh --page \"two words\""));
  EXPECT_EQ(m_launcher.calls,
            std::vector<std::string>{"start " + m_root + "/tools/Helper.sh [--page] [two words]"});
  // The config.ini switch opens development runs only.
  GetExecutePolicy().allowAll = true;
  m_launcher.calls.clear();
  // Manual.txt is not on the list set above, so only the switch could let it through, and in a
  // distribution build the switch has no effect. The same command passes two lines later, when
  // only the build kind has changed.
  EXPECT_FALSE(ExecuteProgram("Manual.txt"));
  SetDistributionBuildForTests(false);
  EXPECT_TRUE(ExecuteProgram("Manual.txt"));
  // Even with everything allowed, a name without a file and an empty command are refused. The
  // single recorded call below confirms that neither reached the launcher.
  EXPECT_FALSE(ExecuteProgram("nothing-here"));
  EXPECT_FALSE(ExecuteProgram(""));
  EXPECT_EQ(m_launcher.calls, std::vector<std::string>{"doc " + m_root + "/Manual.txt"});
}

TEST_F(HostTest, DistributionBuildRefusesDebugModeOnce) {
  // Starts from release, so that an answer of "Release" below means the mode did not change.
  SetRunMode("release");
  SetDistributionBuildForTests(true);
  DebugCapture capture;
  // The word is trimmed and compared without regard to case, and "dev" means the same as "debug".
  // A refused change is still a successful call that reports the mode in force.
  EXPECT_TRUE(Call("System", "setRunMode", {Arg(" DEV ")}));
  EXPECT_EQ(m_result, "[Line 1] System.setRunMode -> Release");
  EXPECT_TRUE(Call("System", "setRunMode", {Arg("debug")}));
  EXPECT_TRUE(Call("System", "isDebugMode"));
  EXPECT_EQ(m_result, "[Line 1] System.isDebugMode -> false");
  const std::string text = capture.Text();
  const std::string line = "[WorkKey] 配布物のため setRunMode('Debug') を無視します";
  // Two requests were refused above but the notice may appear only once, so a second search starts
  // just behind the first hit and must find nothing.
  const std::size_t first = text.find(line);
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find(line, first + 1), std::string::npos);
  // With only the build flag changed, "dev" now works: the refusal came from the build and not
  // from the spelling.
  SetDistributionBuildForTests(false);
  EXPECT_TRUE(Call("System", "setRunMode", {Arg("dev")}));
  EXPECT_EQ(m_result, "[Line 1] System.setRunMode -> Debug");
  EXPECT_FALSE(Call("System", "setRunMode"));
  EXPECT_EQ(m_result, "[Line 1] System.setRunMode requires 1 argument (\"Debug\" or \"Release\")");
}

TEST_F(HostTest, VersionTextAndSplashDelay) {
  // An empty version stands for the default text, both at the start and after another version was
  // set.
  SetAppVersion("");
  EXPECT_EQ(GetAppVersion(), "1.0.0");
  EXPECT_TRUE(Call("System", "setVersion", {Arg("2.1")}));
  EXPECT_EQ(GetAppVersion(), "2.1");
  SetAppVersion("");
  EXPECT_EQ(GetAppVersion(), "1.0.0");
  GetSplashState() = SplashState{};
  SetSplashHold(9000);
  SetSplashFade(800, 800);
  // The hold gives way to the fades: 9000 + 800 + 800 would be 10600 ms, and a hold of 8400 brings
  // the sum to 10000.
  EXPECT_EQ(GetSplashState().holdMs, 8400);
  EXPECT_TRUE(Call("System", "setSplashDelay", {Arg("5000")}));
  // Hold and fades already fill the 10000 ms, so the delay of 5000 is accepted by the call but
  // comes out as 0.
  EXPECT_EQ(GetSplashState().delayMs, 0);
  GetSplashState() = SplashState{};
}

TEST_F(HostTest, ShutdownStopsThePreloadThenReleasesTitleAndLayers) {
  WritePng("a.png");
  WritePng("b.png");
  ASSERT_TRUE(ShowBgLayer(0, "a", 0, 0));
  TitleButtonSpec spec;
  spec.actionId = "x";
  spec.normal = "b";
  ASSERT_TRUE(TitleAddButton(spec));
  // No fake decoder is set in this fixture, so the job points at a real file. It is decoded but
  // not pumped before the shutdown, which leaves pixels without a texture.
  QueueTitlePreload("b2", m_dir + "/b.png");
  ASSERT_TRUE(WaitTitlePreloadIdleForTest(5000));
  // One texture for the layer and one for the button; b2 has none yet.
  EXPECT_EQ(m_sink.live.size(), 2u);
  ShutdownApiHost();
  EXPECT_TRUE(m_sink.live.empty());
  // The decoded pixels of b2 are thrown away too. If they were kept, the pump at the end would
  // create a texture after the shutdown.
  EXPECT_EQ(TitlePreloadDecodedCount(), 0u);
  EXPECT_TRUE(GetTitleState().buttons.empty());
  EXPECT_FALSE(GetHostScreen().layers[0].shown);
  // Nothing decoded before the shutdown is uploaded after it.
  PumpTitlePreloads();
  EXPECT_TRUE(m_sink.live.empty());
}

}  // namespace
}  // namespace torvex::testing

namespace torvex::testing {
namespace {

TEST_F(HostTest, DataRootAndOverlayRefuseParentFolders) {
  Write("data1/x.txt", "x");
  // The trailing slashes are cut off before the folder is stored, as the log line shows.
  EXPECT_TRUE(Call("System", "setDataRoot", {Arg("data1//")}));
  EXPECT_NE(ReadDebugLog().find("[DataRoot] set to \"data1\""), std::string::npos);
  // A refused data root fails the call, whereas a refused overlay further down succeeds and
  // reports the folder still in force.
  EXPECT_FALSE(Call("System", "setDataRoot", {Arg("../elsewhere")}));
  EXPECT_EQ(m_result, "[Line 1] System.setDataRoot: refused");
  EXPECT_TRUE(Call("System", "setDataRoot", {Arg("")}));
  EXPECT_NE(ReadDebugLog().find("[DataRoot] cleared (using exe directory)"), std::string::npos);

  WritePng("en/b.png");
  WritePng("b.png");
  EXPECT_TRUE(Call("Storages", "setOverlay", {Arg("en")}));
  EXPECT_EQ(m_result, "[Line 1] SetOverlay: en");
  // Refused: the old folder stays.
  EXPECT_TRUE(Call("Storages", "setOverlay", {Arg("../x")}));
  EXPECT_EQ(m_result, "[Line 1] SetOverlay: en");
  // "en/" is the same folder as "en" once the slash is cut off, so it must not refresh the
  // pictures again.
  EXPECT_TRUE(Call("Storages", "setOverlay", {Arg("en/")}));
  // Read before the overlay is cleared below, because that is a further switch and the count of
  // one is meant for "en" alone.
  const std::string log = ReadDebugLog();
  const std::string line = "[多言語] 絵の控えを見直し";
  const std::size_t first = log.find(line);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "the same folder refreshes once";
  // A cached picture is dropped by a switch and loads again on use.
  ASSERT_NE(GetUiTexture("b", true).id, 0);
  EXPECT_TRUE(Call("Storages", "setOverlay", {Arg("")}));
  EXPECT_FALSE(PeekUiTexture("b") != 0);
  // The switch must release the texture as well as forget its name.
  EXPECT_TRUE(m_sink.live.empty());
}

}  // namespace
}  // namespace torvex::testing

namespace torvex::testing {
namespace {

// The rows run in order on settings shared by the whole process, so a row may start from the value
// the one before it left. The petal count shows three different cases: a missing argument gives 0,
// an unreadable one 24 and a negative one 0.
TEST_F(HostTest, SettingClampTables) {
  struct Case {
    const char* object;
    const char* method;
    std::vector<std::string> args;
    int expected;
    // A plain function pointer: getters that return int fit directly, and the lambdas convert
    // because they capture nothing. They turn switches into 1 or 0.
    int (*read)();
  } cases[] = {
      {"Sound", "setVoiceCharaScale", {"150"}, 100, &GetVoiceCharaScale},
      {"Sound", "voice.setCharaScale", {"-3"}, 0, &GetVoiceCharaScale},
      {"Sound", "voice.setCharaScale", {"abc"}, 100, &GetVoiceCharaScale},
      {"Sound", "setVoiceCharaScale", {"40"}, 40, &GetVoiceCharaScale},
      {"SaveSlot", "setMaxSlots", {"-5"}, 20, &GetMaxSaveSlots},
      {"SaveSlot", "setMaxSlots", {"5000"}, 2000, &GetMaxSaveSlots},
      {"SaveSlot", "setMaxSlots", {"30"}, 30, &GetMaxSaveSlots},
      {"StaffRoll", "setSkippable", {"0"}, 0, [] { return IsStaffRollSkippable() ? 1 : 0; }},
      {"StaffRoll", "setPetalCount", {}, 0, &GetStaffRollPetalCount},
      {"StaffRoll", "setPetalCount", {"x"}, 24, &GetStaffRollPetalCount},
      {"StaffRoll", "setPetalCount", {"-3"}, 0, &GetStaffRollPetalCount},
      {"StaffRoll", "setSpeed", {"0"}, 1, &GetStaffRollSpeed},
      {"StaffRoll", "setSpeed", {"90"}, 90, &GetStaffRollSpeed},
      {"System", "setExitDialog", {"0"}, 0, [] { return GetSystemDialogSettings().exit_dialogs_enabled ? 1 : 0; }},
      {"StaffRoll", "setSkippable", {}, 1, [] { return IsStaffRollSkippable() ? 1 : 0; }},
      {"StaffRoll", "setSkippable", {"x"}, 1, [] { return IsStaffRollSkippable() ? 1 : 0; }},
      {"FX", "setDesignSize", {"-4", "x"}, 720, [] {  // 0 x 720: unreadable gives 720
         int w = 0, h = 0;
         GetFxDesignSize(&w, &h);
         return w * 10000 + h;
       }},
      {"FX", "setDesignSize", {"640", "360"}, 6400360, [] {
         // Packs both sizes into one number to fit the table: 640 x 360 gives 640 * 10000 + 360 =
         // 6400360. This stays unambiguous while the height is below 10000.
         int w = 0, h = 0;
         GetFxDesignSize(&w, &h);
         return w * 10000 + h;
       }},
  };
  SetMaxSaveSlots(20);
  for (const Case& c : cases) {
    std::vector<ScriptArg> args;
    for (const std::string& a : c.args) args.push_back(Arg(a));
    // Out-of-range and unreadable values do not fail the call; they are only replaced.
    EXPECT_TRUE(Call(c.object, c.method, args)) << c.object << "." << c.method << " " << m_result;
    EXPECT_EQ(c.read(), c.expected) << c.object << "." << c.method;
  }
  EXPECT_FALSE(Call("Sound", "setVoiceCharaScale"));
  // The message names voice.setCharaScale although the call used setVoiceCharaScale: both names
  // lead to the same command.
  EXPECT_EQ(m_result, "[Line 1] Sound.voice.setCharaScale requires 1 argument");
  // Puts the shared settings back for the tests that follow. The skippable switch needs no line,
  // since its last row leaves it on.
  SetVoiceCharaScale(100);
  SetMaxSaveSlots(20);
  SetStaffRollPetalCount(24);
  SetStaffRollSpeed(70);
  GetSystemDialogSettings().exit_dialogs_enabled = true;
  SetFxDesignSize(1280, 720);
}

TEST_F(HostTest, SaveSlotThumbnails) {
  // The slot number picks the fault: slot 3 cannot be read, slot 4 is 4097 pixels wide with
  // complete data, slot 5 has 8 bytes where 8 x 1 pixels need 32. Any other slot gives a good
  // picture.
  SetSaveSlotThumbnailReader([](int slot, SaveSlotThumbnail* out) {
    if (slot == 3) return false;  // another game's save-data ID
    out->width = slot == 4 ? 4097 : 8;
    out->height = 1;
    out->pixels.assign(static_cast<std::size_t>(out->width) * 4, 0x80);
    if (slot == 5) out->pixels.resize(8);  // short pixel data
    return true;
  });
  EXPECT_TRUE(Call("SaveSlot", "loadThumbnail", {Arg("1")}));
  EXPECT_NE(m_result, "0");
  EXPECT_EQ(m_sink.live.size(), 1u);
  // The reader would deliver pictures for 20 and -1, so these two are turned down by the slot
  // range. Each refusal is a successful call with the answer "0", and the live count of one must
  // not grow.
  for (const char* slot : {"20", "-1", "3", "4", "5"}) {
    EXPECT_TRUE(Call("SaveSlot", "loadThumbnail", {Arg(slot)}));
    EXPECT_EQ(m_result, "0") << slot;
  }
  SetSaveSlotThumbnailReader(nullptr);
  EXPECT_EQ(LoadSaveSlotThumbnail(1).id, 0);
  // Loops over a copy, because releasing a texture removes it from the live set and would upset a
  // loop over the set itself.
  for (int id : std::set<int>(m_sink.live)) m_sink.ReleaseTexture(id);
}

// A screen sprite takes its texture over: a replaced sprite and a cleared
// screen release theirs.
TEST_F(HostTest, ScreenSpritesOwnTheirTextures) {
  const std::uint8_t px[4] = {};
  const int a = CreateHostTexture(px, 1, 1, 4), b = CreateHostTexture(px, 1, 1, 4);
  // Only the sprite's id, texture and width vary between the calls; position and height stay
  // fixed.
  const auto add = [&](const std::string& id, int texture, const char* w) {
    return Call("Screen", "addSprite",
                {Arg("slots"), Arg(id), Arg(std::to_string(texture)), Arg("300"), Arg("160"), Arg(w), Arg("108")});
  };
  // One fault per row: no texture, an empty id, a width of 0. The call succeeds and adds nothing,
  // and texture a, offered twice, still belongs to the caller.
  for (const auto& [id, texture, w] : {std::tuple{"thumb", 0, "192"}, {"", a, "192"}, {"thumb", a, "0"}}) {
    EXPECT_TRUE(add(id, texture, w));
    EXPECT_EQ(m_result, "[Line 1] Screen.addSprite skipped");
  }
  EXPECT_FALSE(Call("Screen", "addSprite", {Arg("slots"), Arg("thumb"), Arg("1")}));
  EXPECT_EQ(m_result, "[Line 1] Screen.addSprite requires (name, id, texId, x, y, w, h)");
  EXPECT_EQ(m_sink.live, (std::set<int>{a, b})) << "a refused texture is not taken";

  EXPECT_TRUE(add("thumb", a, "192"));
  EXPECT_EQ(m_result, "[Line 1] Screen.addSprite ok");
  // The same id replaces the sprite instead of adding a second one: the list keeps one entry, now
  // with b, and a is released.
  EXPECT_TRUE(add("thumb", b, "192"));
  const ScreenDef* s = FindScreen("slots");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->sprites.size(), 1u);
  EXPECT_EQ(s->sprites[0].texture, b);
  EXPECT_EQ(m_sink.live, std::set<int>{b});
  EXPECT_TRUE(Call("Screen", "clear", {Arg("slots")}));
  EXPECT_TRUE(m_sink.live.empty());
  EXPECT_TRUE(Call("Screen", "destroy", {Arg("slots")}));
}

TEST_F(HostTest, CameraTweenAndCaptureNames) {
  CameraTween& cam = GetCameraTween();
  cam.Start(100, 0, 2, 0, 1000);
  EXPECT_TRUE(cam.active);
  m_now += 500.0;
  // The tween follows the host clock, not the 16 ms passed in: 500 of 1000 ms puts x half way from
  // 0 to 100 and zoom half way from 1 to 2.
  TickAnimations(16.0);
  EXPECT_NEAR(cam.x, 50.0f, 1e-3);
  EXPECT_NEAR(cam.zoom, 1.5f, 1e-3);
  // Without a duration the commands use 1.2 ms per pixel from the target, in 250..2000.
  EXPECT_EQ(CameraCommandDurationMs(100, 0, -1), 250);
  // The distance counts from the running tween's target of 100, not from its present 50: 1000
  // pixels at 1.2 ms make 1200. Likewise 9000 gives 8900 pixels or 10680 ms, cut to 2000, and 100
  // gives no distance, raised to 250.
  EXPECT_EQ(CameraCommandDurationMs(1100, 0, -1), 1200);
  EXPECT_EQ(CameraCommandDurationMs(9000, 0, -1), 2000);
  // A duration given by the caller is used as it is, even below the 250 of the automatic range.
  EXPECT_EQ(CameraCommandDurationMs(9000, 0, 30), 30);
  // Finishing jumps to the target instead of stopping at the half-way point.
  FinishViewTweens();
  EXPECT_FALSE(cam.active);
  EXPECT_FLOAT_EQ(cam.x, 100.0f);
  // With a duration of 0 the target applies at once, without a tick.
  cam.Start(0, 0, 1, 0, 0);
  EXPECT_FLOAT_EQ(cam.zoom, 1.0f);
  struct Case {
    const char* given;
    const char* saved;
  } names[] = {{"shot", "shot.png"}, {"shot.BMP", "shot.BMP"}, {"a.dib", "a.dib"}, {"x.jpg", "x.jpg.png"},
               {"", ".png"}};
  // Bitmap extensions are kept whatever their case; any other ending in the table gets .png
  // appended, not exchanged, so x.jpg becomes x.jpg.png.
  for (const Case& c : names) EXPECT_EQ(CaptureSavePathWithExtension(c.given), c.saved) << c.given;
}

}  // namespace
}  // namespace torvex::testing

namespace torvex::testing {
namespace {

TEST_F(HostTest, WindowSettings) {
  GetPendingWindowSettings() = PendingWindowSettings{};
  // Fails because no rate has been set yet.
  EXPECT_FALSE(Call("Window", "applyFPS"));
  EXPECT_EQ(m_result, "[Line 1] Window.applyFPS failed");
  EXPECT_TRUE(Call("Window", "setFPS", {Arg("0")}));
  // A rate of 0 is stored as 1000, while a negative one is refused and leaves that 1000 in place.
  EXPECT_EQ(GetPendingWindowSettings().fps, 1000);
  EXPECT_FALSE(Call("Window", "setFPS", {Arg("-1")}));
  EXPECT_EQ(m_result, "[Line 1] Window.setFPS failed");
  EXPECT_EQ(GetPendingWindowSettings().fps, 1000);
  EXPECT_FALSE(Call("Window", "applyFPS")) << "no window: the rate stays pending";
  EXPECT_TRUE(GetPendingWindowSettings().fpsSet);
  // The key is trimmed first, so one made of blanks is empty and refused.
  EXPECT_FALSE(Call("Window", "setSingleInstanceKey", {Arg("  ")}));
  EXPECT_TRUE(Call("Window", "setSingleInstanceKey", {Arg(" game-1 ")}));
  EXPECT_EQ(GetPendingWindowSettings().singleInstanceKey, "game-1");
  // The scale mode is clamped; a start-up script after a saved game keeps the player's choice.
  const int before = GetRenderCore().GetAspectMode();
  EXPECT_TRUE(Call("Window", "setScaleMode", {Arg("9")}));
  EXPECT_EQ(GetRenderCore().GetAspectMode(), 3);
  SetStartupScriptsRunning(true);
  SetSystemSaveExisted(true);
  // The call reports success although the mode stays at 3. Both flags are set here: scripts are
  // starting up and a system save existed.
  EXPECT_TRUE(Call("Window", "setScaleMode", {Arg("1")}));
  EXPECT_EQ(GetRenderCore().GetAspectMode(), 3);
  SetStartupScriptsRunning(false);
  SetSystemSaveExisted(false);
  GetRenderCore().SetAspectMode(before);
  EXPECT_FALSE(Call("Window", "setVSync"));
  EXPECT_EQ(m_result, "[Line 1] Window.setVSync requires 1 argument (true:on, false:off)");
  GetPendingWindowSettings() = PendingWindowSettings{};
}

}  // namespace
}  // namespace torvex::testing

namespace torvex::testing {
namespace {

// A texture upload that takes `ms` of the host clock.
class SlowUploadSink final : public ImageTextureSink {
 public:
  // Keeps a pointer to the caller's clock and does not own it, so the clock must outlive the sink.
  SlowUploadSink(double* now, double ms) : m_now(now), m_ms(ms) {}
  int CreateSystemUiTextureFromBgra32(const std::uint8_t*, int, int, int) override {
    *m_now += m_ms;
    // Ids begin at 1, because 0 means no texture.
    return ++next;
  }
  void ReleaseTexture(int) override {}
  int next = 0;

 private:
  double* m_now;
  double m_ms;
};

using UiTextureCache = HostTest;

TEST_F(UiTextureCache, ResolvesTheConfiguredExtensionFirstAndOnlyForNamesWithoutADot) {
  ASSERT_TRUE(SetExtensionOfKind("image", "png"));
  WritePng("pic.png", 2, 2);
  // Files without an extension still hold PNG data. Each picture has its own size, so the loaded
  // one can be told by its width.
  WritePng("pic", 3, 3);
  WritePng("v1.2/pic", 4, 4);
  WritePng("v1.2/pic.png", 5, 5);
  WritePng("only", 6, 6);
  struct Case {
    const char* name;
    const char* file;  ///< null: not found
  };
  // A dot anywhere in the name counts, even in a folder: "v1.2/pic" is taken literally although
  // v1.2/pic.png exists. "only" falls back to the bare file because there is no only.png, and
  // "pic.jpg" is not exchanged for pic.png.
  for (const Case& c : {Case{"pic", "pic.png"}, Case{"pic.png", "pic.png"}, Case{"v1.2/pic", "v1.2/pic"},
                        Case{"only", "only"}, Case{"pic.jpg", nullptr}, Case{"", nullptr}}) {
    std::string path;
    EXPECT_EQ(ResolveUiImagePath(c.name, &path), c.file != nullptr) << c.name;
    if (c.file != nullptr) EXPECT_TRUE(path.ends_with(c.file)) << c.name << " -> " << path;
  }
  // The cache keeps the size of the picture it loaded.
  const HostTexture pic = GetUiTexture("pic", true);
  // Width 2 is pic.png; the bare file would give 3.
  EXPECT_EQ(pic.width, 2);
  EXPECT_EQ(PeekUiTexture("pic"), pic.id);
  EXPECT_EQ(PeekUiTexture("pic.png"), 0) << "names are not normalised";
}

// A screen's background is decoded on the look-ahead's worker while the
// script builds the screen: each call answers as before and a button's size
// is known right after its call; the background waits for the show's build,
// which takes the worker's pixels instead of decoding them again.
TEST_F(UiTextureCache, AScreenBackgroundIsDecodedAheadWhileTheButtonsAreBuilt) {
  ASSERT_TRUE(SetExtensionOfKind("image", "png"));
  WritePng("shade.png", 64, 36);
  WritePng("btn.png", 24, 6);
  ClearScreenRegistry();
  preload::ImagePreloadStore& store = WinImagePreload::Store();
  std::promise<void> release;
  // Shared so that the task can hold its own copy. If an assertion leaves the test early,
  // destroying the promise also ends the wait, so the worker is not left hanging.
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> holding;
  // A task runs before the queued decodes: the worker holds them back.
  ASSERT_TRUE(store.Post([released, &holding] {
    holding.set_value();
    released.wait();
  }));
  // Makes sure the worker is inside the task before anything is queued, and that the task has no
  // more use for the local promise it refers to.
  holding.get_future().wait();
  // The store outlives a single test, so hits are compared with this starting value.
  const std::uint64_t hits = store.GetStats().hits;
  ScreenObjectHost& host = GetScreenObjectHost();
  EXPECT_TRUE(host.SetBackground("panel", "shade"));
  EXPECT_TRUE(IsUiPictureAheadPending("shade"));
  EXPECT_TRUE(host.AddButton("panel", ScreenButtonArgs{"pick:a", 10, 20, "btn", "", "", ""}));
  const ScreenDef* s = FindScreen("panel");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->buttons.size(), 1u);
  // The size is known while the worker is still held, so the button's picture cannot have waited
  // for it.
  EXPECT_EQ(std::make_pair(s->buttons[0].width, s->buttons[0].height), std::make_pair(24, 6));
  EXPECT_EQ(s->backgroundTexture, 0) << "left to the show while it is decoded";
  // Must come before the wait for idle, which would otherwise run into its 5000 ms limit.
  release.set_value();
  ASSERT_TRUE(store.WaitIdle(5000));
  EXPECT_FALSE(IsUiPictureAheadPending("shade"));
  BuildScreenSprites("panel");
  // The button's texture came first, so the latest id belongs to the background; the 64 x 36 size
  // below confirms it.
  EXPECT_EQ(s->backgroundTexture, m_sink.next) << "the background is the last picture made";
  EXPECT_EQ(std::make_pair(m_sink.last.width, m_sink.last.height), std::make_pair(64, 36));
  EXPECT_EQ(store.GetStats().hits, hits + 1) << "the worker's pixels were taken";
  ClearScreenRegistry();
}

TEST_F(UiTextureCache, FailuresAreNotCachedAndComposedNamesLoadOnlyWhenAsked) {
  ASSERT_TRUE(SetExtensionOfKind("image", "png"));
  // (The resolver keeps its own record of missing names: the picture is
  // there from the start, unreadable at first.)
  Write("late.png", "not a picture");
  // The failure must not be stored under the name, or the repaired file would not be tried again
  // below.
  EXPECT_EQ(GetUiTexture("late", true).id, 0);
  WritePng("late.png");
  EXPECT_NE(GetUiTexture("late", true).id, 0) << "the mended picture loads on the next request";
  // A name joined with + is only composed on a request to load; with false the answer is 0 and
  // nothing enters the cache.
  EXPECT_EQ(GetUiTexture("a+b", false).id, 0);
  EXPECT_EQ(PeekUiTexture("a+b"), 0);
  EXPECT_EQ(m_sink.live.size(), 1u) << "nothing was composed";
}

// A damaged picture that the pack holds, found through an auto path whose
// candidate the pack answers only with its leading folders dropped: the
// resolver's line and the failed load name the entry used.
TEST_F(UiTextureCache, ADamagedPackedPictureIsNamedByItsEntry) {
  // The entry exists but its content is no picture, so the search succeeds and only the decoding
  // fails, which yields both log lines.
  const std::vector<std::uint8_t> pack =
      BuildTestPack(TestPackOptions{}, {MakeEntry(u"image/packprobe.png", "not a picture")});
  Write("packs/data0.taf", std::string(pack.begin(), pack.end()));
  ASSERT_EQ(PackArchive::Instance().Init(m_dir + "/packs", u"", false), 1);
  // The candidate becomes sound/se/image/packprobe.png. The pack has no such entry and answers
  // once sound/se is dropped.
  StorageResolver::Instance().AddAutoPath("sound/se");
  DebugCapture capture;
  HostTexture texture;
  EXPECT_FALSE(LoadImageTexture("image/packprobe.png", &texture));
  // The archive is shared by the whole process, so it is closed before the checks; the capture
  // already holds the text they need.
  PackArchive::Instance().Shutdown();
  const std::string log = capture.Text();
  EXPECT_NE(log.find("-> found in pack (auto path): \"image\\packprobe.png\" "
                     "(looked for as \"sound\\se\\image\\packprobe.png\")\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[Scenario] image load failed: pack:///image\\packprobe.png\n"), std::string::npos) << log;
}

// Budget 2 over ten pictures of 5 ms each: two loads always, the third at
// 10 ms (not past 11), the rest wait for a later pass.
TEST_F(UiTextureCache, BudgetedPassLoadsItsBudgetThenOnlyWithinItsFirst11Ms) {
  for (int i = 0; i < 10; ++i) WritePng("b" + std::to_string(i) + ".png");
  SlowUploadSink slow(&m_now, 5.0);
  // The sink pointer is global and this sink is a local object, so the fixture's own sink must be
  // back before the test returns.
  SetImageTextureSink(&slow);
  UiTextureLoadStats pass = BeginUiTextureLoadPass(2);
  int loaded = 0, deferred = 0;
  for (int i = 0; i < 10; ++i) {
    HostTexture texture;
    // False can mean put off or failed. Only the state of the pass tells them apart, which is why
    // it is checked in the other branch.
    if (LoadUiTextureBudgeted(&pass, "b" + std::to_string(i), &texture)) {
      EXPECT_NE(texture.id, 0);
      ++loaded;
    } else {
      EXPECT_TRUE(UiTextureLoadPassOver(pass)) << "a deferral, not a failure";
      ++deferred;
    }
  }
  // The loads start at 0, 5 and 10 ms: the first two are within the budget, the third is still
  // inside 11 ms. At 15 ms the pass is over and seven names are put off.
  EXPECT_EQ(loaded, 3);
  EXPECT_EQ(deferred, 7);
  EXPECT_EQ(pass.loaded, 3u);
  EXPECT_EQ(pass.upload_ms, 15u);
  EXPECT_TRUE(pass.attempted);
  // The next pass finds the three in the cache and goes on.
  UiTextureLoadStats next = BeginUiTextureLoadPass(2);
  HostTexture texture;
  EXPECT_TRUE(LoadUiTextureBudgeted(&next, "b0", &texture));
  EXPECT_EQ(next.cache_hits, 1u);
  EXPECT_TRUE(LoadUiTextureBudgeted(&next, "b3", &texture));
  EXPECT_FALSE(LoadUiTextureBudgeted(&next, "missing", &texture));
  EXPECT_FALSE(UiTextureLoadPassOver(next)) << "a real failure";
  SetImageTextureSink(&m_sink);
}

}  // namespace
}  // namespace torvex::testing
