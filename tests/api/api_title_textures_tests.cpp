// The title's records and pictures: removal by prefix and the hit-alpha
// table, the wait for the end of the hide, the budgeted texture pass with a
// missing background, the hint plate, picture names through the event CG
// loader, Title.clear beside the scene's layers, and the background preload.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <set>

#include "api_host_test_util.h"
#include "platform/debug_output.h"
#include "platform/text_canvas.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/api/host/data_root_and_overlay.h"
#include "runtime/api/host/hit_alpha.h"
#include "runtime/api/host/title_preload.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/core/user_config.h"
#include "runtime/render/render_core.h"
#include "runtime/screens/part_image_loader.h"
#include "runtime/text/text_textures.h"

namespace torvex::testing {
namespace {

// SetUp lays down the two pictures the tests lean on, an 8x8 bg and a 100x40 b, and makes the host
// report a main window. The event CG loader is reset on both sides of a test because its base
// part, search folders and remembered names would otherwise change how the next test's picture
// names resolve.
class TitleRecordTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    WritePng("bg.png", 8, 8);
    WritePng("b.png", 100, 40);
    GetHostScreen().surroundings.hasMainWindow = [] { return true; };
    GetCgImageLoader().ResetForTest();
  }
  void TearDown() override {
    // The title's state is reached through a global accessor, so records left here would still be
    // there in the next test. It is cleared while the host fixture is still up.
    ClearTitle();
    GetHostScreen().surroundings.hasMainWindow = nullptr;
    GetCgImageLoader().ResetForTest();
    HostTest::TearDown();
  }
  // Goes through the script call, so the picture name is resolved and its texture loaded right
  // away. A failed ASSERT in this helper leaves the helper, not the test that called it.
  void AddButton(const std::string& id, const std::string& picture = "b") {
    ASSERT_TRUE(Call("Title", "addButton", {Arg(id), Arg("0"), Arg("0"), Arg(picture), Arg(""), Arg(""), Arg("")}));
  }
  void AddLabel(const std::string& id) {
    TitleLabel label;
    label.id = id;
    label.w = label.h = 10;
    label.text = "x";
    ASSERT_TRUE(TitleAddLabel(label));
  }
  // Ids in stored order, so a comparison checks both which buttons survive and that their order is
  // unchanged.
  static std::vector<std::string> ButtonIds() {
    std::vector<std::string> ids;
    for (const TitleButtonSpec& b : GetTitleState().buttons) ids.push_back(b.actionId);
    return ids;
  }
  static std::vector<std::string> LabelIds() {
    std::vector<std::string> ids;
    for (const TitleLabel& l : GetTitleState().labels) ids.push_back(l.id);
    return ids;
  }
};

TEST_F(TitleRecordTest, RemovalByPrefixesAndTheHitAlphaTable) {
  // No prefix left after the split: everything goes, as with clearButtons.
  for (const char* prefixes : {"", "|", "||"}) {
    // The records are filled afresh on each round, because the round before emptied them.
    AddButton("menu_a");
    AddLabel("menu_a");
    ASSERT_TRUE(TitleAddImage("pic", "b", 0, 0, 4, 2));
    // Hints and hit-alpha thresholds are kept apart from the button records, so the removal has to
    // empty them as well. Both are checked below.
    SetTitleButtonHint("menu_a", "hint");
    SetTitleHitAlpha("menu_a", 40);
    EXPECT_TRUE(Call("Title", "clearButtonsExceptPrefixes", {Arg(prefixes)}));
    const TitleState& t = GetTitleState();
    EXPECT_TRUE(t.buttons.empty() && t.textures.empty() && t.labels.empty() && t.images.empty()) << prefixes;
    EXPECT_TRUE(t.hints.empty()) << prefixes;
    EXPECT_TRUE(GetHitAlphaTable().thresholds.empty()) << prefixes;
  }

  // A prefix matches the start of the id, in the same case; the rest keep their order.
  for (const char* id : {"Menu_a", "menu_b", "x_menu_c", "menu_d", "keep"}) AddButton(id);
  for (const char* id : {"menu_label", "Menu_label"}) AddLabel(id);
  // One rectangle for each of the five buttons, with the hover on index 3, menu_d, which is about
  // to be removed. Left in place, both would refer to positions in the old list.
  GetTitleState().hitRects.assign(5, TitleRect{0, 0, 10, 10});
  GetTitleState().hoverIndex = 3;
  // Traced: menu_b and menu_d go. Menu_a differs in case and x_menu_c has the prefix only in its
  // middle, so both stay, as does keep. The label menu_label goes by the same rule.
  EXPECT_TRUE(Call("Title", "clearButtonsWithPrefix", {Arg("menu_")}));
  EXPECT_EQ(ButtonIds(), (std::vector<std::string>{"Menu_a", "x_menu_c", "keep"}));
  EXPECT_EQ(LabelIds(), (std::vector<std::string>{"Menu_label"}));
  // The texture list runs parallel to the buttons, so it must shrink from five entries to the same
  // three.
  EXPECT_EQ(GetTitleState().textures.size(), 3u);
  EXPECT_TRUE(GetTitleState().hitRects.empty()) << "nothing is hit before the next layout";
  EXPECT_EQ(GetTitleState().hoverIndex, -1);

  // The cases run in order on one id: 300 is held to 255, a missing value means 16, and 0 or less
  // removes the entry. The case with 0 follows a stored 16, so it shows a real removal and not
  // just an entry never made.
  struct Case {
    std::vector<std::string> args;
    int stored;  ///< 0: no entry
  } cases[] = {{{"b", "300"}, 255}, {{"b", "16"}, 16}, {{"b"}, 16}, {{"b", "0"}, 0}, {{"b", "-4"}, 0}};
  for (const Case& c : cases) {
    std::vector<ScriptArg> args;
    for (const std::string& a : c.args) args.push_back(Arg(a));
    EXPECT_TRUE(Call("Title", "setHitAlpha", args));
    EXPECT_EQ(m_result, "[Line 1] Title.setHitAlpha ok");
    const auto& thresholds = GetHitAlphaTable().thresholds;
    const auto found = thresholds.find("b");
    EXPECT_EQ(found == thresholds.end() ? 0 : found->second, c.stored) << c.args.back();
  }
}

// lastWaitReason tells the three endings apart: 2 for a timeout, 1 for a skip, 0 when the title is
// really gone. A skip and a real end both give the result text "ok", so only the reason separates
// them.
TEST_F(TitleRecordTest, WaitUntilHiddenReportsWhyItEnded) {
  UserConfig::Instance().sysAnim = true;
  ASSERT_TRUE(Call("Title", "setBackground", {Arg("bg")}));
  ASSERT_TRUE(Call("Title", "show"));
  EXPECT_TRUE(Call("Title", "waitUntilHidden", {Arg("100")}));
  EXPECT_EQ(m_result, "[Line 1] Title.waitUntilHidden timeout");
  EXPECT_EQ(GetTitleState().lastWaitReason, 2);
  // The skip is asked for before the wait begins and still ends it, although the title is showing.
  // The request is therefore kept until a wait takes it up.
  ASSERT_TRUE(Call("Title", "skipWait"));
  EXPECT_TRUE(Call("Title", "waitUntilHidden", {Arg("5000")}));
  EXPECT_EQ(m_result, "[Line 1] Title.waitUntilHidden ok");
  EXPECT_EQ(GetTitleState().lastWaitReason, 1);

  // A hidden title is waited for until its fade-out has passed (host clock).
  ASSERT_TRUE(Call("Title", "setFade", {Arg("0"), Arg("40")}));
  // Created before the hide, so that the line logged by the hide itself is caught.
  DebugCapture capture;
  ASSERT_TRUE(Call("Title", "hide"));
  EXPECT_TRUE(capture.Contains("[Title] Hide() called"));
  EXPECT_FALSE(GetTitleState().showing);
  EXPECT_TRUE(IsTitleFadeOutActive());
  // With a timeout of 0 the wait gives up at once: showing is already false, but the 40 ms
  // fade-out still counts as not hidden.
  EXPECT_TRUE(Call("Title", "waitUntilHidden", {Arg("0")}));
  EXPECT_EQ(m_result, "[Line 1] Title.waitUntilHidden timeout");
  // Moves the host clock by exactly the fade-out length, so the fade is over without any real
  // waiting.
  m_now += 40;
  // Without an argument there is no time limit, which the log shows as timeout=-1.
  EXPECT_TRUE(Call("Title", "waitUntilHidden"));
  EXPECT_EQ(m_result, "[Line 1] Title.waitUntilHidden ok");
  EXPECT_EQ(GetTitleState().lastWaitReason, 0);
  EXPECT_TRUE(capture.Contains("[Title] waitUntilHidden begin (IsVisible=0, IsFadeOutActive=0, timeout=-1)"));
  // The buttons and their textures stay for the next show.
  EXPECT_NE(GetTitleState().backgroundTexture, 0);
  ASSERT_TRUE(Call("Title", "setFade", {Arg("0"), Arg("0")}));
}

TEST_F(TitleRecordTest, ABackgroundFoundNowhereIsReportedOnceAndTheTitleUsesTheDesignSize) {
  AddButton("start");
  ASSERT_TRUE(Call("Title", "setBackground", {Arg("nowhere")}));
  DebugCapture capture;
  // The first pass logs the missing picture and falls back to 1280x720. The second returns false
  // again but adds no line, hence the counts of one below. Nothing stays pending, so the missing
  // file does not hold up the title.
  EXPECT_FALSE(EnsureTitleTexturesLoaded(2));
  EXPECT_FALSE(EnsureTitleTexturesLoaded(2));
  EXPECT_EQ(CountOf(capture.Text(), "[Title] 背景の絵が見つかりません"), 1u) << capture.Text();
  EXPECT_EQ(CountOf(capture.Text(), "[Title] 背景テクスチャ読込失敗: nowhere"), 1u);
  // A reference, not a copy: the last check of the test reads the width of the new background
  // through it.
  const TitleState& t = GetTitleState();
  EXPECT_EQ(t.backgroundTexture, 0);
  EXPECT_EQ(t.backgroundWidth, 1280);
  EXPECT_EQ(t.backgroundHeight, 720);
  EXPECT_FALSE(TitleTexturesPending());
  ASSERT_TRUE(Call("Title", "show"));
  std::vector<SystemUiSprite> sprites;
  AppendTitleBackground(0, 0, 1, &sprites);
  EXPECT_TRUE(sprites.empty());
  AppendTitleButtonPass(false, 0, 0, 1, &sprites);
  EXPECT_EQ(sprites.size(), 1u) << "the buttons show without a background";
  // Another background is loaded at once.
  ASSERT_TRUE(Call("Title", "setBackground", {Arg("bg")}));
  EXPECT_TRUE(EnsureTitleTexturesLoaded(2));
  EXPECT_EQ(t.backgroundWidth, 8);
}

TEST_F(TitleRecordTest, APassDefersWhatIsOverItsBudgetAndReportsRealFailures) {
  // Six buttons with real pictures, then one whose file does not exist, make seven in total. The
  // missing one is last, at index 6, the number the failure line names.
  for (int i = 0; i < 6; ++i) {
    WritePng("p" + std::to_string(i) + ".png");
    TitleButtonSpec spec;  // put in place without the load of addButton
    spec.actionId = "b" + std::to_string(i);
    spec.normal = "p" + std::to_string(i);
    GetTitleState().buttons.push_back(spec);
  }
  TitleButtonSpec gone;
  gone.actionId = "gone";
  gone.normal = "gone";
  GetTitleState().buttons.push_back(gone);
  // Every reading of the clock moves it 3 ms: a load takes a few readings.
  GetHostScreen().surroundings.UseClock([this] { return m_now += 3; });
  DebugCapture capture;
  EnsureTitleTexturesLoaded(2);
  int loaded = 0;
  // A zero handle means not loaded, whether the load was put off or failed. The log checks below
  // tell the two apart.
  for (const TitleButtonTextures& e : GetTitleState().textures) loaded += e.normal != 0 ? 1 : 0;
  EXPECT_EQ(loaded, 2) << "two loads always, then none once 12 ms have passed";
  EXPECT_FALSE(capture.Contains("画像読込失敗")) << "a deferral is no failure";
  // The five buttons not reached are counted neither as loaded nor as failed, so 2 and 0 do not
  // add up to 7.
  EXPECT_TRUE(capture.Contains("[Title] ボタンテクスチャ読込: 成功=2 失敗=0 (全7)"));
  capture.Clear();
  // The high limit lets the pass reach the remaining buttons. The four good pictures join the two
  // loaded before, and the logged 6 is the total so far, not the work of this pass alone.
  EnsureTitleTexturesLoaded(9999);
  loaded = 0;
  for (const TitleButtonTextures& e : GetTitleState().textures) loaded += e.normal != 0 ? 1 : 0;
  EXPECT_EQ(loaded, 6);
  EXPECT_TRUE(capture.Contains("[Title] ボタン[6] 画像読込失敗: gone"));
  EXPECT_TRUE(capture.Contains("成功=6 失敗=1 (全7)"));
  // A picture that fails is not tried again.
  ASSERT_TRUE(TitleAddImage("deco", "missing_deco", 0, 0, 4, 4));
  EnsureTitleTexturesLoaded(9999);
  EXPECT_TRUE(capture.Contains("[Title] 画像読込失敗: missing_deco"));
  // The failed record stays in the list with its path emptied, which leaves a later pass nothing
  // to load.
  EXPECT_TRUE(GetTitleState().images[0].path.empty());
}

TEST_F(TitleRecordTest, ASecondHintStyleRendersANewPlate) {
  EnsureTestPump();
  // An empty text gives no plate and returns false.
  EXPECT_FALSE(EnsureTitleHintTexture(""));
  ASSERT_TRUE(EnsureTitleHintTexture("はじめから"));
  const std::int32_t first = GetTitleState().hintPlate.texture;
  ASSERT_TRUE(EnsureTitleHintTexture("はじめから"));
  EXPECT_EQ(GetTitleState().hintPlate.texture, first) << "the same text keeps its plate";
  // The plate is kept by its text, so a change of style alone would go unnoticed. Setting the
  // style empties the stored text, and the same hint is then rendered again.
  EXPECT_TRUE(Call("Title", "setHintStyle", {Arg("13"), Arg("#FFFFFF"), Arg("#CC203040"), Arg("26")}));
  EXPECT_TRUE(GetTitleState().hintPlate.text.empty());
  ASSERT_TRUE(EnsureTitleHintTexture("はじめから"));
  EXPECT_NE(GetTitleState().hintPlate.texture, first);
  EXPECT_EQ(m_sink.live.count(first), 0u) << "the old plate is released";
}

// The plate is the measured text with 8 pixels either side and 2 above and
// below, filled with the plate colour and outlined along its edge pixels in
// a half-transparent brown blended over the plate.
TEST_F(TitleRecordTest, TheHintPlateFramesTheMeasuredText) {
  EnsureTestPump();
  // The plate colour is fully opaque here, so the blended outline is opaque too and can be
  // compared with fixed values.
  ASSERT_TRUE(Call("Title", "setHintStyle", {Arg("13"), Arg("#FFFFFF"), Arg("#FF203040"), Arg("0")}));
  ASSERT_TRUE(EnsureTitleHintTexture("OK"));
  // This canvas is never drawn on. It measures with the same family choice and the same 13 pixel
  // height as the plate, so the expected size follows whatever font the machine provides.
  auto measure = TextCanvas::Create(1, 1);
  ASSERT_NE(measure, nullptr);
  TextFontSpec font;
  font.family = ChooseTextTextureFamily("");
  font.pixelHeight = 13;
  measure->SetFont(font);
  const int w = measure->MeasureText(u"OK"), h = measure->Metrics().height;
  const TitleHintPlate& plate = GetTitleState().hintPlate;
  EXPECT_EQ(plate.width, w + 16);
  EXPECT_EQ(plate.height, h + 4);
  // The plate is the latest upload at this point. Its size is asserted before the loops, since
  // they index pixels by it.
  const FakeTextureSink::Upload& pixels = m_sink.last;
  ASSERT_EQ(pixels.width, plate.width);
  ASSERT_EQ(pixels.height, plate.height);
  // 0x8C5A4628 over 0xFF203040, channel by channel.
  auto near = [](std::uint32_t got, std::uint32_t want) {
    // Compares the four 8-bit channels one at a time and allows a difference of 1, because
    // blending may round either way.
    for (int shift = 0; shift < 32; shift += 8) {
      const int a = static_cast<int>(got >> shift & 0xFF), b = static_cast<int>(want >> shift & 0xFF);
      if (std::abs(a - b) > 1) return false;
    }
    return true;
  };
  // The outline's alpha is 0x8C, 140 of 255 or about 0.549. Red: 32 + (90 - 32) * 0.549 = 64,
  // 0x40. Green: 48 + (70 - 48) * 0.549 = 60, 0x3C. Blue: 64 + (40 - 64) * 0.549 = 51, 0x33.
  constexpr std::uint32_t kOutline = 0xFF403C33u, kPlate = 0xFF203040u;
  for (int x = 0; x < pixels.width; ++x) {
    EXPECT_PRED2(near, pixels.At(x, 0), kOutline) << "top, x " << x;
    EXPECT_PRED2(near, pixels.At(x, pixels.height - 1), kOutline) << "bottom, x " << x;
  }
  for (int y = 0; y < pixels.height; ++y) {
    EXPECT_PRED2(near, pixels.At(0, y), kOutline) << "left, y " << y;
    EXPECT_PRED2(near, pixels.At(pixels.width - 1, y), kOutline) << "right, y " << y;
  }
  // Inside the outline and left of the text: the plate colour as given.
  for (int y = 1; y < pixels.height - 1; ++y) {
    // Columns 1 to 5 lie between the outline at 0 and the text, which starts at 8. Nothing is
    // blended there, so the match is exact.
    for (int x = 1; x < 6; ++x) EXPECT_EQ(pixels.At(x, y), kPlate) << x << "," << y;
  }
}

TEST_F(TitleRecordTest, PictureNamesGoThroughTheEventCgLoader) {
  for (const char* file : {"ev/base.png", "ev/cg1.png", "ev/sub/cg1.png", "data7/ev/cg2.png", "ev/base2.png"}) {
    WritePng(file);
  }
  // Without folders or bases every name is kept.
  EXPECT_EQ(GetCgImageLoader().ResolveTitleImageName("cg1"), "cg1");
  // From here a picture of the folder ev is composed as base+picture, with the base drawn from
  // ev/base.
  GetCgImageLoader().SetBasePart("ev", "base");
  GetCgImageLoader().AddSearchFolder("ev");
  // Folder matching ignores case and the kind of slash, yet the result keeps the caller's
  // spelling. A leading data7 does not count as a folder level, whereas ev/sub does. A name with
  // no file, or one already holding a plus or comma, comes back unchanged.
  const struct {
    const char* name;
    const char* resolved;
  } cases[] = {
      {"ev/cg1", "ev/base+ev/cg1"},
      {"EV\\cg1", "ev/base+EV\\cg1"},
      {"ev/base", "ev/base"},  // never composed with itself
      {"cg1", "ev/base+ev/cg1"},  // found in a search folder
      {"data7/ev/cg2", "ev/base+data7/ev/cg2"},
      {"ev/sub/cg1", "ev/sub/cg1"},  // two folder levels
      {"ev/none", "ev/none"},
      {"a+b", "a+b"},
      {"ev/cg,1", "ev/cg,1"},
      {"bg", "bg"},  // exists as it is
  };
  for (const auto& c : cases) EXPECT_EQ(GetCgImageLoader().ResolveTitleImageName(c.name), c.resolved) << c.name;
  // A new base empties the remembered names.
  GetCgImageLoader().SetBasePart("ev", "base2");
  // The same name gave ev/base+ev/cg1 a moment ago, so a remembered answer would show up here.
  EXPECT_EQ(GetCgImageLoader().ResolveTitleImageName("ev/cg1"), "ev/base2+ev/cg1");
  AddButton("start", "ev/cg1");
  // The record stores the resolved name, not the one the script passed.
  EXPECT_EQ(GetTitleState().buttons[0].normal, "ev/base2+ev/cg1");
  EXPECT_NE(GetTitleState().textures[0].normal, 0) << "the composed picture loads";
  ASSERT_TRUE(Call("Title", "setBackground", {Arg("cg1")}));
  EXPECT_EQ(GetTitleState().background, "ev/base2+ev/cg1");
}

// Scene and title textures live in one sink, so clearing the title must release its own handles
// and no others. The handles of a background layer and a character are noted first and must be
// alive and unchanged at the end.
TEST_F(TitleRecordTest, ClearingTheTitleLeavesTheScenesPicturesAlone) {
  WritePng("room.png");
  WritePng("alice_smile.png");
  WritePng("bg2.png", 8, 8);
  ASSERT_TRUE(Call("Bg", "show", {Arg("room")}));
  ASSERT_TRUE(Call("Character", "show", {Arg("1"), Arg("alice,smile"), Arg("left"), Arg("0")}));
  const std::int32_t layer = GetHostScreen().layers[0].texture;
  const std::int32_t character = GetHostScreen().characters[1].texture;
  ASSERT_NE(layer, 0);
  ASSERT_NE(character, 0);
  ASSERT_TRUE(Call("Title", "setBackground", {Arg("bg")}));
  AddButton("start");
  ASSERT_TRUE(Call("Title", "show"));
  // Noted before the clear, which drops the handle from the title's state.
  const std::int32_t old_background = GetTitleState().backgroundTexture;
  EXPECT_TRUE(Call("Title", "clear"));
  EXPECT_EQ(m_sink.live.count(old_background), 0u) << "the title's own pictures go";
  // A new background is loaded after the clear to show that it neither takes over nor replaces a
  // handle the scene still uses.
  ASSERT_TRUE(Call("Title", "setBackground", {Arg("bg2")}));
  ASSERT_TRUE(Call("Title", "show"));
  EXPECT_EQ(m_sink.live.count(layer), 1u);
  EXPECT_EQ(m_sink.live.count(character), 1u);
  EXPECT_EQ(GetHostScreen().layers[0].texture, layer);
  EXPECT_EQ(GetHostScreen().characters[1].texture, character);
  EXPECT_NE(GetTitleState().backgroundTexture, layer);
  EXPECT_NE(GetTitleState().backgroundTexture, character);
}

// Preloading has two halves: a worker thread decodes the files, and PumpTitlePreloads, called by
// the test, uploads the results. The fixture replaces the decoder and the movie probe to control
// each half by itself.
class TitlePreloadTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    SetTitlePreloadMovieProbeForTest([this] { return m_movie; });
  }
  void TearDown() override {
    // The worker is stopped first because the decoder and the probe capture this fixture. Running
    // on, it could call into an object that is being torn down.
    StopTitlePreloadWorker();
    SetTitlePreloadDecoderForTest(nullptr);
    SetTitlePreloadMovieProbeForTest(nullptr);
    SetOverlayFolder("");
    HostTest::TearDown();
  }
  // A decoder that answers one pixel for any file, counting its calls.
  void DecodeAnything() {
    SetTitlePreloadDecoderForTest([this](const std::string& path, HostImage* out) {
      ++m_decoded;
      m_paths.push_back(path);
      // One pixel of four bytes, so width, stride and buffer size agree and the image can be
      // uploaded.
      out->width = out->height = 1;
      out->stride = 4;
      out->pixels.assign(4, 0xFF);
      return true;
    });
  }
  // Waits for the worker to go idle, then pumps, ten times over, so that work left by one pump is
  // taken up by the next.
  void Settle() {
    for (int frame = 0; frame < 10; ++frame) {
      ASSERT_TRUE(WaitTitlePreloadIdleForTest(5000));
      PumpTitlePreloads();
    }
  }
  // Atomic because the worker raises it while the test thread reads it.
  std::atomic<int> m_decoded{0};
  std::vector<std::string> m_paths;  // written by the worker; read after it idles
  bool m_movie = false;
};

TEST_F(TitlePreloadTest, FoldersOutsideTheDataAreRefusedWithALogLine) {
  // Covers a plain step up, a path that enters a folder and then climbs out past the root, a drive
  // with and without a path, and a root written with either slash.
  for (const char* folder : {"..", "ui/../..", "C:", "c:/ui", "/x", "\\x"}) {
    DebugCapture capture;
    // A refused folder is not a script error: the call succeeds and reports 0 queued. Leaving the
    // argument out, further down, is one and returns false.
    EXPECT_TRUE(Call("Title", "preloadImagesInBackground", {Arg(folder)}));
    EXPECT_EQ(m_result, "[Line 1] Title.preloadImagesInBackground 0") << folder;
    EXPECT_TRUE(capture.Contains(std::string("[Title] 背景先読み: 不正なフォルダ指定を拒否: ") + folder)) << folder;
  }
  DebugCapture capture;
  EXPECT_EQ(PreloadTitleFolder(""), 0);
  EXPECT_TRUE(capture.Text().empty()) << "an empty folder is no request";
  EXPECT_FALSE(Call("Title", "preloadImagesInBackground"));
  EXPECT_EQ(m_result, "[Line 1] Title.preloadImagesInBackground requires (folder)");
  EXPECT_FALSE(TitlePreloadWorkerRunning()) << "nothing queued, no worker";
}

TEST_F(TitlePreloadTest, OnlyPicturesOfTheConfiguredKindAreQueuedOnce) {
  DecodeAnything();
  WritePng("ui/a.png");
  // Plain text will do as content, since the replaced decoder never reads the file.
  Write("ui/a.vkc", "not decoded here");
  Write("ui/notes.txt", "x");
  WritePng("ui/deep/b.png");  // not a picture of this folder
  DebugCapture capture;
  EXPECT_TRUE(Call("Title", "preloadImagesInBackground", {Arg("ui")}));
  EXPECT_EQ(m_result, "[Line 1] Title.preloadImagesInBackground 2") << "both kinds of one name";
  EXPECT_TRUE(capture.Contains("[Title] 背景先読み(小分け): \"ui\" -> 2 枚"));
  EXPECT_TRUE(TitlePreloadWorkerRunning());
  Settle();
  // Both files are decoded, but the cache key ui/a has no extension, so the second result finds
  // the first already there and only one texture is made.
  EXPECT_EQ(m_decoded.load(), 2);
  EXPECT_EQ(m_sink.live.size(), 1u) << "the second copy finds the name cached";
  EXPECT_NE(PeekUiTexture("ui/a"), 0);
  // Cached pictures are not queued again.
  EXPECT_TRUE(Call("Title", "preloadImagesInBackground", {Arg("ui\\")}));
  EXPECT_EQ(m_result, "[Line 1] Title.preloadImagesInBackground 0");

  // With ui/a still cached, the two counts that follow would be 0 whatever kind is set.
  ClearUiTextureCache();
  SetKindExtension("image", "png");
  EXPECT_EQ(PreloadTitleFolder("ui"), 1);
  SetKindExtension("image", "VKC");
  // The extension is matched without regard to case, so VKC finds a.vkc. No pump has run since the
  // png was queued, so ui/a is not cached yet and the file still counts.
  EXPECT_EQ(PreloadTitleFolder("ui"), 1);
  SetKindExtension("image", "");
  Settle();
  StopTitlePreloadWorker();
  EXPECT_FALSE(TitlePreloadWorkerRunning()) << "the worker ends at shutdown";
}

TEST_F(TitlePreloadTest, AnotherOverlayFolderDiscardsWhatWasQueuedAndMoviesHoldTheUploads) {
  DecodeAnything();
  WritePng("ui/a.png");
  WritePng("ui/b.png");
  m_movie = true;
  ASSERT_EQ(PreloadTitleFolder("ui"), 2);
  // The worker goes idle even with a movie playing: decoding carries on and just the uploads are
  // held back.
  ASSERT_TRUE(WaitTitlePreloadIdleForTest(5000));
  PumpTitlePreloads();
  EXPECT_TRUE(m_sink.live.empty()) << "no uploads while a movie plays";
  // Both pictures are decoded but not uploaded at this moment, which is the state the overlay
  // change has to discard.
  ASSERT_TRUE(SetOverlayFolder("lang_en"));
  // With the movie over, uploads are allowed again, so an empty sink below can only come from the
  // change of overlay.
  m_movie = false;
  Settle();
  EXPECT_TRUE(m_sink.live.empty()) << "pictures of the old overlay are dropped";
  EXPECT_EQ(TitlePreloadJobCount(), 0u);
  // With the overlay set, its copy of a picture is the one decoded.
  WritePng("lang_en/ui/a.png");
  // The worker is idle after Settle, so the list can be emptied here without a lock.
  m_paths.clear();
  // Still 2: the dropped pictures never reached the cache, and the overlay's copy of ui/a replaces
  // the plain one instead of adding a third.
  ASSERT_EQ(PreloadTitleFolder("ui"), 2);
  Settle();
  ASSERT_EQ(m_paths.size(), 2u);
  // The jobs run in name order, a before b. The overlay holds no ui/b, so that one falls back to
  // the ordinary folder.
  EXPECT_NE(m_paths[0].find("lang_en"), std::string::npos) << m_paths[0];
  EXPECT_EQ(m_paths[1].find("lang_en"), std::string::npos) << m_paths[1];
  EXPECT_NE(PeekUiTexture("ui/a"), 0);
  EXPECT_NE(PeekUiTexture("ui/b"), 0);
}

}  // namespace
}  // namespace torvex::testing
