// The title's pointer extras: hit alpha, decide voices, the hint plate, drag
// and drop, scroll dragging and the wheel, cover transitions and the
// requested cursor warp with the idle mouse's auto-hide; the keys' focus and
// how it shares the lit button with the pointer.
#include <gtest/gtest.h>

#include "api_host_test_util.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/image_codec.h"
#include "platform/key_state.h"
#include "render/recording_frame_target.h"
#include "runtime/api/host/forwarding_setters.h"
#include "runtime/api/host/hit_alpha.h"
#include "runtime/api/host/splash_and_text.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/user_config.h"
#include "runtime/effects/particle_slots.h"
#include "runtime/input/cursor_target.h"
#include "runtime/input/design_pointer.h"
#include "runtime/input/test_steps.h"
#include "runtime/render/render_core.h"

namespace torvex::testing {
namespace {

// 100x40, the left half fully transparent, the right half opaque.
std::vector<std::uint8_t> HalfTransparentPng() {
  ImageBgra image;
  image.width = 100;
  image.height = 40;
  image.stride = 400;
  image.pixels.assign(400 * 40, 200);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 100; ++x) image.pixels[static_cast<std::size_t>(y * 400 + x * 4 + 3)] = x < 50 ? 0 : 255;
  }
  std::vector<std::uint8_t> png;
  EncodePng(image, &png);
  return png;
}

// "start" at (100, 100) and "other" at (100, 200), both 100x40, on a
// 1280x720 client (scale 1).
class TitlePointerTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    EnsureTestPump();
    // No cursor move an earlier test asked for is waiting.
    GetCursorWarpRequest() = CursorWarpRequest{};
    UserConfig::Instance().sysAnim = true;
    WritePng("bg.png", 8, 8);
    WritePng("b.png", 100, 40);
    const std::vector<std::uint8_t> half = HalfTransparentPng();
    Write("half.png", std::string(half.begin(), half.end()));
    GetHostScreen().surroundings.hasMainWindow = [] { return true; };
    // The left button reads as held while the tests press and move; a test
    // lets it go where the release must go missing.
    SetKeyStateDown(kVkLeftButton, true);
    // A drop's glide moves on the test clock.
    SetTitleGlideFrameWaitForTest([this] { m_now += 8; });
    ASSERT_TRUE(Call("Title", "setBackground", {Arg("bg")}));
    AddButton("start", 100, "b");
    AddButton("other", 200, "b");
    ASSERT_TRUE(Call("Title", "register", {Arg("start"), Arg("Debug.go(1);")}));
    ASSERT_TRUE(Call("Title", "register", {Arg("other"), Arg("Debug.go(2);")}));
  }
  void TearDown() override {
    ClearKeyStates();
    SetTitleGlideFrameWaitForTest(nullptr);
    SetComposedFrameTargetForTest(nullptr);
    SetPointerWindowForTest({});
    ResetDesignPointerForTest();
    GetCursorWarpRequest() = CursorWarpRequest{};
    ClearTitleButtons();
    ClearTitle();
    SetTitleFadeEasing(1, 2);
    GetHitAlphaTable() = HitAlphaTable{};
    GetHostScreen().surroundings.hasMainWindow = nullptr;
    HostTest::TearDown();
  }
  void AddButton(const std::string& id, int y, const std::string& image, int x = 100) {
    ASSERT_TRUE(Call("Title", "addButton", {Arg(id), Arg(std::to_string(x)), Arg(std::to_string(y)), Arg(image),
                                            Arg(image), Arg(image), Arg("")}));
  }
  void Click(int x, int y) {
    TitleMouseButton(x, y, 1, true);
    TitleMouseButton(x, y, 1, false);
  }
  void Drag(int from_x, int from_y, int to_x, int to_y) {
    TitleMouseButton(from_x, from_y, 1, true);
    TitlePointerMoved((from_x + to_x) / 2, (from_y + to_y) / 2, true);
    TitlePointerMoved(to_x, to_y, true);
  }
  RecordingFrameTarget m_target;
};

TEST_F(TitlePointerTest, HitAlphaHitsOnlyWhereTheNormalImageIsOpaqueEnough) {
  AddButton("start", 100, "half");
  ASSERT_TRUE(Call("Title", "show"));
  struct Case {
    const char* threshold;  // nullptr: the default 16
    int x;
    bool hit;
  } cases[] = {
      {nullptr, 120, false},  // transparent half
      {nullptr, 180, true},   // opaque half
      {"300", 180, true},     // stored as 255: the opaque half still hits
      {"0", 120, true},       // removed: the whole rectangle hits
  };
  for (const Case& c : cases) {
    m_calls.clear();
    std::vector<ScriptArg> args{Arg("start")};
    if (c.threshold != nullptr) args.push_back(Arg(c.threshold));
    ASSERT_TRUE(Call("Title", "setHitAlpha", args));
    EXPECT_EQ(m_result, "[Line 1] Title.setHitAlpha ok");
    Click(c.x, 120);
    EXPECT_EQ(m_calls.size(), c.hit ? 1u : 0u) << (c.threshold ? c.threshold : "16") << " at " << c.x;
  }
  EXPECT_FALSE(Call("Title", "setHitAlpha"));
  EXPECT_EQ(m_result, "[Line 1] Title.setHitAlpha requires (actionId[, threshold])");
  // Clearing the buttons forgets the thresholds.
  ASSERT_TRUE(Call("Title", "setHitAlpha", {Arg("start")}));
  ASSERT_TRUE(Call("Title", "clearButtons"));
  EXPECT_TRUE(GetHitAlphaTable().thresholds.empty());
}

// Keys over the title: "start" (0) and "other" (1) from the fixture, then a
// disabled "off" (2).
TEST_F(TitlePointerTest, KeysLightOneButtonAtATimeAndDecideIt) {
  AddButton("off", 300, "b");
  ASSERT_TRUE(Call("Title", "setButtonEnabled", {Arg("off"), Arg("0")}));
  ASSERT_TRUE(Call("Title", "register", {Arg("title.cancel"), Arg("Debug.go(9);")}));
  ASSERT_TRUE(Call("Title", "show"));
  TitleState& t = GetTitleState();
  auto press = [](const std::string& keys) {
    std::size_t at = 0;
    while (at < keys.size()) {
      const std::size_t end = std::min(keys.find(' ', at), keys.size());
      EXPECT_TRUE(TitleKeyDown(TestKeyCode(keys.substr(at, end - at)))) << keys;
      at = end + 1;
    }
  };
  struct Case {
    const char* keys;
    int focus;
    std::vector<std::string> calls;
  } cases[] = {
      {"Down", 0, {}},
      {"Up", 1, {}},                 // from nothing lit: the last enabled button
      {"Tab Tab", 1, {}},
      {"Down Down Down", 0, {}},     // wraps, passing the disabled button
      {"Up Up", 0, {}},
      {"Down Return", 0, {"go(1)"}},
      {"Up Space", 1, {"go(2)"}},
      {"Down Escape", -1, {"go(9)"}},
      {"Escape", -1, {"go(9)"}},
      {"Return", -1, {}},            // nothing lit or pointed at: nothing runs
  };
  for (const Case& c : cases) {
    t.focusIndex = t.hoverIndex = -1;
    m_calls.clear();
    press(c.keys);
    EXPECT_EQ(t.focusIndex, c.focus) << c.keys;
    EXPECT_EQ(m_calls, c.calls) << c.keys;
  }
  EXPECT_FALSE(TitleKeyDown(TestKeyCode("F5"))) << "other keys are left to the window";

  // The pointer and the keys share one lit button: the keys go on from the
  // hovered one and put the hover out; the pointer puts the keys' focus out.
  t.focusIndex = t.hoverIndex = -1;
  m_calls.clear();
  TitlePointerMoved(150, 220, true);
  EXPECT_EQ(t.hoverIndex, 1);
  press("Down");
  EXPECT_EQ(t.focusIndex, 0);
  EXPECT_EQ(t.hoverIndex, -1);
  TitlePointerMoved(150, 220, true);
  EXPECT_EQ(t.focusIndex, -1);
  EXPECT_EQ(t.hoverIndex, 1);
  press("Return");
  EXPECT_EQ(m_calls, (std::vector<std::string>{"go(2)"}));

  // Hiding the title ends hover and press but keeps the button chosen by key.
  press("Down");
  TitleHide();
  EXPECT_EQ(t.focusIndex, 0);
  EXPECT_EQ(t.hoverIndex, -1);
  EXPECT_EQ(t.pressedIndex, -1);
  ASSERT_TRUE(Call("Title", "show"));

  // Without buttons only Escape is taken.
  ASSERT_TRUE(Call("Title", "clearButtons"));
  m_calls.clear();
  EXPECT_FALSE(TitleKeyDown(TestKeyCode("Down")));
  EXPECT_TRUE(TitleKeyDown(TestKeyCode("Escape")));
  EXPECT_EQ(m_calls, (std::vector<std::string>{"go(9)"}));
}

// After a click whose action asked a question, the window reports where the
// pointer is now: the light follows that report, and a button lit again
// from the same spot does not sound a second time.
TEST_F(TitlePointerTest, ThePointerReportedAfterAQuestionMovesTheLight) {
  ASSERT_TRUE(Call("Title", "setSounds", {Arg("se/hover"), Arg("se/click"), Arg("se/cancel")}));
  ASSERT_TRUE(Call("Title", "show"));
  TitleState& t = GetTitleState();
  struct Case {
    int x, y;
    bool inside;
    int lit;
    bool sounds;
  } cases[] = {
      {150, 120, true, 0, false},   // still on the clicked button
      {640, 640, true, -1, false},  // moved off it while the question was open
      {-1, -1, false, -1, false},   // left the window
      {150, 220, true, 1, true},    // onto another button
  };
  for (const Case& c : cases) {
    TitlePointerMoved(150, 120, true);
    Click(150, 120);
    ASSERT_EQ(t.hoverIndex, 0);
    DebugCapture capture;
    TitlePointerMoved(c.x, c.y, c.inside);
    EXPECT_EQ(t.hoverIndex, c.lit) << c.x << "," << c.y;
    EXPECT_EQ(capture.Contains("se/hover"), c.sounds) << c.x << "," << c.y;
    TitlePointerMoved(-1, -1, false);
  }
}

TEST_F(TitlePointerTest, EachDecideRequestsItsVoiceOnce) {
  ASSERT_TRUE(Call("Title", "setDecideVoice", {Arg("v/any")}));
  ASSERT_TRUE(Call("Title", "setButtonDecideVoice", {Arg("start"), Arg("v/start")}));
  ASSERT_TRUE(Call("Title", "show"));
  DebugCapture capture;
  Click(120, 120);
  TitleMouseButton(120, 120, 1, true);
  TitleMouseButton(700, 500, 1, false);  // released elsewhere: no decide
  Click(120, 220);
  EXPECT_EQ(CountOf(capture.Text(), "[Sound::SysVoice] Quavena play failed (no such file): \"v/start"), 1u);
  EXPECT_EQ(CountOf(capture.Text(), "[Sound::SysVoice] Quavena play failed (no such file): \"v/any"), 1u);
  ASSERT_TRUE(Call("Title", "clearButtonDecideVoices"));
  ASSERT_TRUE(Call("Title", "setDecideVoice"));
  Click(120, 120);
  EXPECT_EQ(CountOf(capture.Text(), "[Sound::SysVoice]"), 2u) << "no voice left to play";
  EXPECT_EQ(m_calls, (std::vector<std::string>{"go(1)", "go(2)", "go(1)"}));
}

// The diagnostic log gets the title's layout when it changes, and a click
// that took more than 99 ms to the title's next frame, once.
TEST_F(TitlePointerTest, TheLayoutAndASlowClickReachTheDiagnosticLog) {
  SetComposedFrameTargetForTest(&m_target);
  DebugCapture capture;
  ASSERT_TRUE(Call("Title", "show"));
  RebuildSystemUiSprites();
  RebuildSystemUiSprites();
  EXPECT_EQ(CountOf(capture.Text(), "[TitleLayout] client=1280x720 bg=8x8 scale=1.0000 off=(0,0) draw=1280x720 override=0"),
            1u)
      << capture.Text();
  ASSERT_TRUE(Call("Title", "setLayout", {Arg("0"), Arg("0"), Arg("640"), Arg("360")}));
  RebuildSystemUiSprites();
  EXPECT_EQ(CountOf(capture.Text(), "[TitleLayout] client=1280x720 bg=8x8 scale=0.5000 off=(0,0) draw=640x360 override=1"),
            1u);
  ASSERT_TRUE(Call("Title", "setLayout", {Arg("0"), Arg("0"), Arg("1280"), Arg("720")}));
  // Snow started on the title: its canvas and the client, once.
  ResetParticlesForTest();
  StartWeatherParticles(0, 10);
  RebuildSystemUiSprites();
  RebuildSystemUiSprites();
  EXPECT_EQ(CountOf(capture.Text(), "[粒] 絵="), 1u);
  EXPECT_EQ(CountOf(capture.Text(), " 貼り付け先=1280x720"), 1u);
  ResetParticlesForTest();

  const std::string line = "[押して出るまで] ";
  Click(120, 120);
  m_now += 99;
  RebuildSystemUiSprites();
  EXPECT_EQ(CountOf(capture.Text(), line), 0u) << "99 ms is quick enough";
  Click(120, 120);
  m_now += 250;
  RebuildSystemUiSprites();
  RebuildSystemUiSprites();
  EXPECT_EQ(CountOf(capture.Text(), line + "250ms (決定音=0 ハンドラ=0 残り=250 / ボタン 2 個)"), 1u) << capture.Text();
  EXPECT_EQ(CountOf(capture.Text(), line), 1u);
  EXPECT_EQ(m_calls, (std::vector<std::string>{"go(1)", "go(1)"}));
}

TEST_F(TitlePointerTest, HintShowsOnHoverAndHidesOnLeave) {
  SetComposedFrameTargetForTest(&m_target);
  AddButton("edge", 300, "b", 1250);  // reaches past the right edge
  ASSERT_TRUE(Call("Title", "setButtonHint", {Arg("start"), Arg("Begin a new story")}));
  ASSERT_TRUE(Call("Title", "setButtonHint", {Arg("edge"), Arg("Edge")}));
  ASSERT_TRUE(Call("Title", "setHintStyle", {Arg("20"), Arg("#FFFF00"), Arg("0"), Arg("0")}));
  EXPECT_EQ(GetTitleState().hintStyle.textColor, 0xFFFFFF00u);
  ASSERT_TRUE(Call("Title", "show"));
  auto plate = [&]() -> const SystemUiSprite* {
    const std::int32_t texture = GetTitleState().hintPlate.texture;
    for (const SystemUiSprite& s : m_target.sprites) {
      if (texture != 0 && s.textureId == texture) return &s;
    }
    return nullptr;
  };
  EXPECT_EQ(plate(), nullptr);
  TitlePointerMoved(150, 120, true);
  const SystemUiSprite* shown = plate();
  ASSERT_NE(shown, nullptr);
  EXPECT_NEAR(shown->x + shown->width / 2, 150, 1) << "centred on the button";
  EXPECT_EQ(shown->y + shown->height, 140) << "its bottom on the button's bottom";
  TitlePointerMoved(1260, 320, true);
  shown = plate();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->x + shown->width, 1280) << "kept inside the client";
  TitlePointerMoved(120, 220, true);  // a button without a hint
  EXPECT_EQ(plate(), nullptr);
  TitlePointerMoved(150, 120, true);
  ASSERT_NE(plate(), nullptr);
  TitlePointerMoved(-1, -1, false);
  EXPECT_EQ(plate(), nullptr);
  EXPECT_FALSE(Call("Title", "setHintStyle", {Arg("13")}));
  // Title.clear keeps the hints and their style; clearButtons drops the hints.
  ASSERT_TRUE(Call("Title", "clear"));
  EXPECT_EQ(GetTitleState().hints.size(), 2u);
  EXPECT_EQ(GetTitleState().hintStyle.fontSize, 20.0f);
  ASSERT_TRUE(Call("Title", "clearButtons"));
  EXPECT_TRUE(GetTitleState().hints.empty());
}

TEST_F(TitlePointerTest, DropsNeedMostOfTheGhostOverATargetAndOtherwiseStayHeld) {
  SetComposedFrameTargetForTest(&m_target);
  ASSERT_TRUE(Call("Title", "setDraggable", {Arg("start")}));
  ASSERT_TRUE(Call("Title", "addDropTarget", {Arg("slot"), Arg("400"), Arg("100"), Arg("100"), Arg("100")}));
  ASSERT_TRUE(Call("Title", "setDragContextVar", {Arg("list.page")}));
  ASSERT_TRUE(Call("Title", "addDragFollower", {Arg("start"), Arg("other")}));
  ASSERT_TRUE(Call("Title", "register", {Arg("title.drop"), Arg("Debug.go(3);")}));
  ASSERT_TRUE(Call("Title", "show"));
  m_engine->SetVarInt("list.page", 7);
  // The button (100x40) is grabbed 20, 10 into it: the ghost's left edge is
  // the release x - 20; 80 % of it (3200 of 4000) must lie on the target.
  struct Case {
    int x, y;
    bool drops;
  } cases[] = {{420, 110, true}, {400, 110, true}, {700, 500, false}, {399, 110, false}};
  for (const Case& c : cases) {
    m_calls.clear();
    GetTitleState().drag.held = false;
    Drag(120, 110, c.x, c.y);
    ASSERT_TRUE(GetTitleState().drag.dragging);
    // The ghost and its follower at the pointer.
    const std::int32_t normal = GetTitleState().textures[0].normal;
    int ghosts = 0;
    for (const SystemUiSprite& s : m_target.sprites) {
      if (s.textureId == normal && s.x == c.x - 20 && s.y == c.y - 10) ++ghosts;
      if (s.textureId == normal && s.x == c.x - 20 && s.y == c.y - 10 + 100) ++ghosts;
    }
    EXPECT_EQ(ghosts, 2) << c.x;
    TitleMouseButton(c.x, c.y, 1, false);
    EXPECT_FALSE(GetTitleState().drag.dragging);
    EXPECT_EQ(m_calls, c.drops ? std::vector<std::string>{"go(3)"} : std::vector<std::string>{}) << c.x;
    EXPECT_EQ(GetTitleState().drag.held, !c.drops) << c.x;
    EXPECT_EQ(GetTitleState().buttons[0].x, 100) << "only free-move buttons move";
  }
  EXPECT_EQ(m_engine->GetVarString("drag.source"), "start");
  EXPECT_EQ(m_engine->GetVarString("drag.target"), "slot");
  EXPECT_EQ(m_engine->GetVarInt("drag.sourceContext"), 7);
  // The item let go at (399, 110) is held at (379, 100) with its ghost; a
  // press on the ghost picks it up, and a drop on the target raises the drop.
  const TitleDrag& d = GetTitleState().drag;
  ASSERT_TRUE(d.held);
  EXPECT_EQ(std::make_pair(d.heldX, d.heldY), std::make_pair(379, 100));
  ASSERT_EQ(d.ghost.size(), 2u) << "the button and its follower";
  m_engine->SetVarString("drag.source", "");
  m_calls.clear();
  Drag(385, 105, 426, 115);
  ASSERT_TRUE(d.heldDragging);
  TitleMouseButton(426, 115, 1, false);
  EXPECT_EQ(m_calls, std::vector<std::string>{"go(3)"});
  EXPECT_EQ(m_engine->GetVarString("drag.source"), "start");
  EXPECT_FALSE(d.held);
  // A free-move button dropped elsewhere moves there with its follower.
  ASSERT_TRUE(Call("Title", "setDragFreeMove", {Arg("start")}));
  m_calls.clear();
  Drag(120, 110, 620, 310);
  TitleMouseButton(620, 310, 1, false);
  EXPECT_EQ(m_calls, std::vector<std::string>{"go(3)"});
  EXPECT_EQ(GetTitleState().buttons[0].x, 600);
  EXPECT_EQ(GetTitleState().buttons[1].y, 400);
  EXPECT_EQ(m_engine->GetVarInt("drag.x"), 600);
  ASSERT_TRUE(Call("Title", "clearDropTargets"));
  Drag(620, 310, 700, 400);
  EXPECT_FALSE(GetTitleState().drag.dragging) << "not draggable any more";
}

TEST_F(TitlePointerTest, APressBecomesADragFromFourPixelsAndPagingKeepsTheHeldItem) {
  ASSERT_TRUE(Call("Title", "setDraggable", {Arg("start")}));
  AddButton("sl.next", 300, "b");
  ASSERT_TRUE(Call("Title", "register", {Arg("sl.next"), Arg("Debug.go(4);")}));
  ASSERT_TRUE(Call("Title", "show"));
  TitleMouseButton(120, 110, 1, true);
  TitlePointerMoved(122, 112, true);  // 4 + 4 < 16
  EXPECT_FALSE(GetTitleState().drag.dragging);
  TitleMouseButton(122, 112, 1, false);
  EXPECT_EQ(m_calls, std::vector<std::string>{"go(1)"}) << "a click";
  TitleMouseButton(120, 110, 1, true);
  TitlePointerMoved(123, 113, true);  // 9 + 9 >= 16
  EXPECT_TRUE(GetTitleState().drag.dragging);
  // No target: the item stays held; the list's paging keeps it, any other
  // click ends it.
  TitleMouseButton(700, 600, 1, false);
  ASSERT_TRUE(GetTitleState().drag.held);
  Click(120, 310);
  EXPECT_TRUE(GetTitleState().drag.held);
  Click(120, 210);
  EXPECT_FALSE(GetTitleState().drag.held);
  EXPECT_EQ(m_calls, (std::vector<std::string>{"go(1)", "go(4)", "go(2)"}));
}

// A drop glides its ghost from where it was let go onto the target over
// 160 ms, easing out, with a fading trail and the dropped button and its
// follower hidden; the drop's action runs after it landed. Frames here are
// 40 ms apart.
TEST_F(TitlePointerTest, ADropGlidesOntoItsTargetWithATrailUnlessAnimationsAreOff) {
  SetComposedFrameTargetForTest(&m_target);
  ASSERT_TRUE(Call("Title", "setDraggable", {Arg("start")}));
  ASSERT_TRUE(Call("Title", "addDragFollower", {Arg("start"), Arg("other")}));
  ASSERT_TRUE(Call("Title", "addDropTarget", {Arg("slot"), Arg("400"), Arg("100"), Arg("100"), Arg("100")}));
  ASSERT_TRUE(Call("Title", "register", {Arg("title.drop"), Arg("Debug.go(3);")}));
  ASSERT_TRUE(Call("Title", "show"));
  const TitleDrag& d = GetTitleState().drag;
  const std::int32_t normal = GetTitleState().textures[0].normal;
  auto drawn_at = [&](int x, int y) {
    int n = 0;
    for (const SystemUiSprite& s : m_target.sprites) n += s.textureId == normal && s.x == x && s.y == y ? 1 : 0;
    return n;
  };
  struct Frame {
    int x, y;
    std::vector<std::pair<int, int>> trail;
    float newestAlpha;
    bool ticking, sourceDrawn, ghostAndFollowerDrawn;
  };
  std::vector<Frame> frames;
  SetTitleGlideFrameWaitForTest([&] {
    Frame f{d.glideX, d.glideY, {}, d.trail.empty() ? -1.0f : d.trail.back().alpha, IsMainLoopTicking(),
            drawn_at(100, 100) + drawn_at(100, 200) > 0, drawn_at(d.glideX, d.glideY) + drawn_at(d.glideX, d.glideY + 100) == 2};
    for (const TitleGlideTrail& copy : d.trail) f.trail.emplace_back(copy.x, copy.y);
    frames.push_back(f);
    m_now += 40;
  });
  SetMainLoopTicking(true);
  // Grabbed 20, 10 into the button and let go at (430, 125): the ghost's
  // corner is at (410, 115), 10 and 15 pixels from the target's.
  Drag(120, 110, 430, 125);
  TitleMouseButton(430, 125, 1, false);
  ASSERT_EQ(frames.size(), 4u) << "t = 0, 0.25, 0.5, 0.75; the frame at 1 needs no wait";
  const std::vector<std::pair<int, int>> positions{{410, 115}, {405, 107}, {402, 103}, {401, 101}};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(std::make_pair(frames[i].x, frames[i].y), positions[i]) << i;
    EXPECT_EQ(frames[i].trail.size(), i + 1) << i;
    EXPECT_FALSE(frames[i].ticking) << "the glide presents its own frames";
    EXPECT_FALSE(frames[i].sourceDrawn) << i;
    EXPECT_TRUE(frames[i].ghostAndFollowerDrawn) << i;
  }
  // The trail holds where the ghost was before each frame (the first copy
  // where the glide was placed: the end); the newest copy is the brightest.
  EXPECT_EQ(frames[3].trail, (std::vector<std::pair<int, int>>{{400, 100}, {410, 115}, {405, 107}, {402, 103}}));
  EXPECT_NEAR(frames[0].newestAlpha, 0.15f, 1e-6);         // 1 / 2 * 0.3
  EXPECT_NEAR(frames[3].newestAlpha, 0.06f, 1e-6);         // 4 / 5 * 0.3 * 0.25
  EXPECT_TRUE(IsMainLoopTicking());
  EXPECT_EQ(m_calls, std::vector<std::string>{"go(3)"});
  EXPECT_TRUE(d.trail.empty());
  EXPECT_EQ(std::make_pair(d.glideX, d.glideY), std::make_pair(400, 100));
  EXPECT_FALSE(d.glideVisible) << "after the drop's action the title shows what the script made of it";
  EXPECT_EQ(drawn_at(100, 100), 1);

  // With the player's system animations off the drop lands at once.
  UserConfig::Instance().sysAnim = false;
  frames.clear();
  m_calls.clear();
  Drag(120, 110, 430, 125);
  TitleMouseButton(430, 125, 1, false);
  EXPECT_TRUE(frames.empty());
  EXPECT_EQ(m_calls, std::vector<std::string>{"go(3)"});
  UserConfig::Instance().sysAnim = true;
}

// While the picture of Common.showImage covers the title, the title's
// input only closes it: Return or Space (other keys do nothing), or a
// press, which then goes on as a press; moves and the wheel are taken
// without effect.
TEST_F(TitlePointerTest, APictureOverTheTitleTakesItsInputUntilClosed) {
  ASSERT_TRUE(Call("Title", "setWheelAction", {Arg(""), Arg(""), Arg("list.top"), Arg("2"), Arg("5")}));
  ASSERT_TRUE(Call("Title", "show"));
  TitleState& t = GetTitleState();
  SplashState& picture = GetSplashState();
  auto cover = [&] {
    picture.textureId = 77;  // stands for the shown picture's texture
    picture.imagePath = "logo";
  };
  cover();
  EXPECT_TRUE(TitlePointerMoved(150, 120, true));
  EXPECT_EQ(t.hoverIndex, -1);
  EXPECT_TRUE(TitleMouseWheel(640, 360, -120));
  EXPECT_EQ(m_engine->GetVarInt("list.top"), 0);
  EXPECT_TRUE(TitleKeyDown(TestKeyCode("Down")));
  EXPECT_TRUE(TitleKeyDown(TestKeyCode("Escape")));
  EXPECT_TRUE(TitleKeyDown(TestKeyCode("F5"))) << "every key is taken";
  EXPECT_EQ(t.focusIndex, -1);
  EXPECT_EQ(picture.textureId, 77);
  EXPECT_TRUE(TitleKeyDown(TestKeyCode("Return")));
  EXPECT_EQ(picture.textureId, 0);
  EXPECT_TRUE(m_calls.empty()) << "closing the picture decides nothing";
  // A click closes the picture with its press and is a click as well.
  cover();
  Click(150, 120);
  EXPECT_EQ(picture.textureId, 0);
  EXPECT_EQ(m_calls, std::vector<std::string>{"go(1)"});
  // Without the picture the keys reach the buttons again.
  EXPECT_TRUE(TitleKeyDown(TestKeyCode("Down")));
  EXPECT_EQ(t.focusIndex, 0);
  GetSplashState() = SplashState{};
}

// A release that never reached the title (a window opened over it took
// it): the next move, with the left button up, ends the press and its drag
// or scroll drag instead of letting them follow the pointer.
TEST_F(TitlePointerTest, AMoveWithTheButtonUpEndsAPressWhoseReleaseWentElsewhere) {
  SetComposedFrameTargetForTest(&m_target);
  ASSERT_TRUE(Call("Title", "setDraggable", {Arg("start")}));
  ASSERT_TRUE(Call("Title", "setScrollDrag", {Arg("other"), Arg(""), Arg("list.row"), Arg("10")}));
  ASSERT_TRUE(Call("Title", "show"));
  const TitleDrag& d = GetTitleState().drag;
  Drag(120, 110, 130, 120);
  ASSERT_TRUE(d.dragging);
  ClearKeyStates();
  EXPECT_TRUE(TitlePointerMoved(300, 300, true));
  EXPECT_FALSE(d.dragging);
  EXPECT_EQ(d.source, -1);
  const std::int32_t normal = GetTitleState().textures[0].normal;
  int ghosts = 0;
  for (const SystemUiSprite& s : m_target.sprites) ghosts += s.textureId == normal && s.x == 280 ? 1 : 0;
  EXPECT_EQ(ghosts, 0) << "the ghost is gone from the frame";
  TitleMouseButton(300, 300, 1, false);
  EXPECT_FALSE(d.held) << "nothing was dragged any more";
  // A press that had not moved yet ends too: the button is no longer
  // pressed-and-draggable when the pointer comes back.
  SetKeyStateDown(kVkLeftButton, true);
  TitleMouseButton(120, 110, 1, true);
  ClearKeyStates();
  TitlePointerMoved(140, 130, true);
  EXPECT_EQ(d.source, -1);
  // The scroll drag stops following the pointer.
  SetKeyStateDown(kVkLeftButton, true);
  TitleMouseButton(150, 200, 1, true);
  TitlePointerMoved(150, 220, true);
  EXPECT_EQ(m_engine->GetVarInt("list.row"), 5);
  ClearKeyStates();
  TitlePointerMoved(150, 239, true);
  EXPECT_EQ(m_engine->GetVarInt("list.row"), 5);
  EXPECT_FALSE(GetTitleState().scrollDrag.active);
  EXPECT_TRUE(m_calls.empty());
}

// The pointer leaving the window ends a press: the release back on the
// button is no click, and the button is drawn unpressed meanwhile.
TEST_F(TitlePointerTest, APressEndsWhenThePointerLeavesTheWindow) {
  ASSERT_TRUE(Call("Title", "show"));
  TitleState& t = GetTitleState();
  TitlePointerMoved(120, 110, true);
  TitleMouseButton(120, 110, 1, true);
  ASSERT_EQ(t.pressedIndex, 0);
  TitlePointerMoved(-1, -1, false);
  EXPECT_EQ(t.pressedIndex, -1);
  EXPECT_EQ(t.hoverIndex, -1);
  TitlePointerMoved(120, 110, true);
  TitleMouseButton(120, 110, 1, false);
  EXPECT_TRUE(m_calls.empty());
  Click(120, 110);
  EXPECT_EQ(m_calls, (std::vector<std::string>{"go(1)"})) << "a whole click inside still runs";
}

TEST(TitleDropTargetTest, TheLargestOverlapOfAtLeastEightyPercentWins) {
  // A 100x50 ghost (5000 square pixels, 4000 needed) with its top-left at
  // (0, 0): grabbed at its corner, scale 1.
  auto find = [](std::vector<TitleDropTarget> targets) {
    return FindTitleDropTarget(targets, 0, 0, 0, 0, 1.0f, 100, 50);
  };
  EXPECT_EQ(find({{"a", 20, 0, 100, 50}, {"b", 0, 10, 100, 50}}), 0) << "4000 each: the first wins";
  EXPECT_EQ(find({{"a", 7, 7, 100, 50}}), -1) << "93 x 43 = 3999";
  EXPECT_EQ(find({{"a", 20, 0, 100, 50}, {"b", 10, 0, 100, 50}}), 1) << "a later, larger overlap wins";
  EXPECT_EQ(find({{"a", 0, 0, 10, 10}}), -1) << "the ghost's point alone does not count";
  // Grab offset and scale: the ghost's design rectangle starts at
  // ((u - grab) / scale).
  EXPECT_EQ(FindTitleDropTarget({{"a", 50, 0, 100, 50}}, 120, 0, 20, 0, 2.0f, 100, 50), 0);
  // A ghost without size tests the point (client pixels over the scale).
  EXPECT_EQ(FindTitleDropTarget({{"a", 100, 100, 10, 10}}, 218, 218, 0, 0, 2.0f, 0, 0), 0);
  EXPECT_EQ(FindTitleDropTarget({{"a", 100, 100, 10, 10}}, 198, 218, 0, 0, 2.0f, 0, 0), -1);
}

TEST_F(TitlePointerTest, WheelAndScrollDragMoveTheirVariableWithinLimits) {
  ASSERT_TRUE(Call("Title", "setWheelAction", {Arg(""), Arg(""), Arg("list.top"), Arg("2"), Arg("5")}));
  ASSERT_TRUE(Call("Title", "show"));
  std::vector<int> seen;
  // One step a wheel message, whatever its count of notches.
  for (int delta : {-120, -240, 120, -240, -120, -120}) {
    TitleMouseWheel(640, 360, delta);
    seen.push_back(m_engine->GetVarInt("list.top"));
  }
  EXPECT_EQ(seen, (std::vector<int>{2, 4, 2, 4, 5, 5}));
  EXPECT_TRUE(TakeTitleSkipWait()) << "a moved variable wakes the title's wait";

  // Scroll dragging over "other" (y 200..240) in 10 steps.
  ASSERT_TRUE(Call("Title", "setScrollDrag", {Arg("other"), Arg(""), Arg("list.row"), Arg("10")}));
  seen.clear();
  TitleMouseButton(150, 200, 1, true);
  seen.push_back(m_engine->GetVarInt("list.row"));
  for (int y : {220, 239, 500, 0}) {
    TitlePointerMoved(150, y, true);
    seen.push_back(m_engine->GetVarInt("list.row"));
  }
  TitleMouseButton(150, 0, 1, false);
  TitlePointerMoved(150, 220, true);  // released: no longer dragging
  seen.push_back(m_engine->GetVarInt("list.row"));
  EXPECT_EQ(seen, (std::vector<int>{0, 5, 10, 10, 0, 0})) << "the press alone moves nothing";
  EXPECT_TRUE(m_calls.empty()) << "released off the scroll button: no click";

  // Without a variable the wheel runs its actions and the drag its action, at most every 60 ms.
  ASSERT_TRUE(Call("Title", "setWheelAction", {Arg("start"), Arg("other")}));
  TitleMouseWheel(640, 360, 120);
  TitleMouseWheel(640, 360, -240);
  ASSERT_TRUE(Call("Title", "setScrollDrag", {Arg("other"), Arg("start")}));
  TitleMouseButton(150, 210, 1, true);
  TitlePointerMoved(150, 220, true);
  m_now += 60;
  TitlePointerMoved(150, 230, true);
  TitleMouseButton(150, 230, 1, false);
  // The first move acts at once, the next one 60 ms later; released on the
  // scroll button it was pressed on, the press is that button's click.
  EXPECT_EQ(m_calls, (std::vector<std::string>{"go(1)", "go(2)", "go(1)", "go(1)", "go(2)"}));
  m_calls.clear();
  // The drag's action finds where along the scroll button the pointer is.
  std::vector<float> fractions;
  TitleMouseButton(150, 200, 1, true);
  for (int y : {210, 230, 500, 0}) {
    m_now += 60;
    TitlePointerMoved(150, y, true);
    fractions.push_back(GetTitleState().lastClickFracY);
  }
  TitleMouseButton(150, 0, 1, false);
  EXPECT_EQ(fractions, (std::vector<float>{0.25f, 0.75f, 1.0f, 0.0f}));
  m_calls.clear();
  Click(150, 210);
  EXPECT_EQ(m_calls, std::vector<std::string>{"go(2)"}) << "a click on the scroll button runs its action";
}

TEST_F(TitlePointerTest, CoverTransitionFadesTheNewTitleInOverTheFadeInTime) {
  ManualClock clock;
  RenderCore& core = GetRenderCore();
  ASSERT_TRUE(Call("Title", "setFade", {Arg("400"), Arg("0")}));
  ASSERT_TRUE(Call("Title", "show"));
  core.StepSystemUiForTest();
  ASSERT_TRUE(Call("Title", "beginCoverTransition"));
  EXPECT_EQ(m_result, "[Line 1] Title.beginCoverTransition");
  EXPECT_TRUE(TitleHoldOffActive());
  EXPECT_TRUE(core.IsSystemUiFadeActive());
  ASSERT_TRUE(Call("Title", "clearButtons"));
  AddButton("next", 300, "b");
  ASSERT_TRUE(Call("Title", "show"));
  clock.AdvanceMs(200);
  core.StepSystemUiForTest();
  EXPECT_TRUE(core.IsSystemUiFadeActive());
  EXPECT_GT(core.GetSystemUiAlpha(), 0.0f);
  EXPECT_LT(core.GetSystemUiAlpha(), 1.0f);
  clock.AdvanceMs(200);
  core.StepSystemUiForTest();
  EXPECT_FALSE(core.IsSystemUiFadeActive()) << "the cover ends with the 400 ms fade-in";
  EXPECT_FLOAT_EQ(core.GetSystemUiAlpha(), 1.0f);
  ASSERT_TRUE(Call("Title", "setFade", {Arg("300"), Arg("300")}));
  core.ClearSystemUiSprites();

  // Background only: the background's client rectangle (1000x1000 letterboxed).
  SetComposedFrameTargetForTest(&m_target);
  GetHostScreen().surroundings.SetCompositionSize(1000, 1000);
  ASSERT_TRUE(Call("Title", "show"));
  ASSERT_TRUE(Call("Title", "beginCoverTransitionBackgroundOnly"));
  ASSERT_TRUE(Call("Title", "show"));
  ASSERT_TRUE(Call("Title", "show"));
  ASSERT_EQ(m_target.covers.size(), 2u) << "one fade per cover";
  EXPECT_EQ(m_target.covers[0], "rect:0,218,1000x563");
  EXPECT_EQ(m_target.covers[1].rfind("fade:", 0), 0u);
}

// The curves the scripts set shape the system-UI fades the title shows and
// hides with, and the fade-in of the story screen that takes its place:
// Title.setFadeEasing and System.setFadeEasing set the one pair of curves
// these fades are drawn with (a mode outside 0..3 gives 1 in and 2 out).
TEST_F(TitlePointerTest, TheCurvesTheScriptsSetShapeTheTitlesFadesAndTheScreensAfterIt) {
  ManualClock clock;
  RenderCore& core = GetRenderCore();
  WritePng("story.png", 8, 8);
  auto curve = [](int mode, float t) {
    switch (mode) {
      case 0: return t;
      case 1: return 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
      case 2: return t * t * t;
      default: return t * t * (3.0f - 2.0f * t);
    }
  };
  struct Case {
    const char* object;  // nullptr: no call, the curves at start
    const char* in;
    const char* out;
    int inCurve, outCurve;
  } cases[] = {
      {nullptr, "", "", 1, 2},    {"Title", "0", "0", 0, 0},  {"Title", "3", "1", 3, 1},
      {"Title", "2", "3", 2, 3},  {"Title", "1", "2", 1, 2},  {"Title", "0", "3", 0, 3},
      {"Title", "7", "9", 1, 2},  {"System", "0", "3", 0, 3}, {"System", "3", "0", 3, 0},
      {"System", "2", "1", 2, 1}, {"System", "1", "2", 1, 2}, {"System", "3", "0", 3, 0},
      {"System", "-1", "4", 1, 2},
  };
  ASSERT_TRUE(Call("Title", "setFade", {Arg("400"), Arg("400")}));
  const float quarters[] = {0.25f, 0.5f, 0.75f};
  for (const Case& c : cases) {
    const std::string name = c.object ? std::string(c.object) + "(" + c.in + ", " + c.out + ")" : "defaults";
    SCOPED_TRACE(name);
    // Nothing shown, no fade running.
    core.SetSystemUiVisible(false);
    core.ClearSystemUiSprites();
    clock.AdvanceMs(1000);
    core.StepSystemUiForTest();
    if (c.object != nullptr) {
      ASSERT_TRUE(Call(c.object, "setFadeEasing", {Arg(c.in), Arg(c.out)}));
      EXPECT_EQ(m_result, std::string("[Line 1] ") + c.object + ".setFadeEasing(" + c.in + ", " + c.out + ") ok");
    }
    // The title fades in, and out to nothing.
    ASSERT_TRUE(Call("Title", "show"));
    core.StepSystemUiForTest();
    EXPECT_FLOAT_EQ(core.GetSystemUiAlpha(), 0.0f);
    for (float q : quarters) {
      clock.AdvanceMs(100);
      core.StepSystemUiForTest();
      EXPECT_NEAR(core.GetSystemUiAlpha(), curve(c.inCurve, q), 1e-4) << "title fade-in at " << q;
    }
    clock.AdvanceMs(100);
    core.StepSystemUiForTest();
    EXPECT_FLOAT_EQ(core.GetSystemUiAlpha(), 1.0f);
    ASSERT_TRUE(Call("Title", "hide"));
    for (float q : quarters) {
      clock.AdvanceMs(100);
      core.StepSystemUiForTest();
      EXPECT_NEAR(core.GetSystemUiAlpha(), 1.0f - curve(c.outCurve, q), 1e-4) << "title fade-out at " << q;
    }
    clock.AdvanceMs(100);
    core.StepSystemUiForTest();
    EXPECT_FLOAT_EQ(core.GetSystemUiAlpha(), 0.0f);
    // Shown again, then left for the story: the story's screen fades in
    // over the title, which goes as a cover.
    ASSERT_TRUE(Call("Title", "show"));
    core.StepSystemUiForTest();
    clock.AdvanceMs(1000);
    core.StepSystemUiForTest();
    ASSERT_FLOAT_EQ(core.GetSystemUiAlpha(), 1.0f);
    ASSERT_TRUE(Call("Bg", "show", {Arg("story")}));
    ASSERT_TRUE(Call("Title", "hide"));
    core.StepSystemUiForTest();
    EXPECT_TRUE(core.IsSystemUiFadeActive()) << "the title is held as a cover";
    EXPECT_FLOAT_EQ(core.GetSystemUiAlpha(), 0.0f);
    for (float q : quarters) {
      clock.AdvanceMs(100);
      core.StepSystemUiForTest();
      EXPECT_NEAR(core.GetSystemUiAlpha(), curve(c.inCurve, q), 1e-4) << "story fade-in at " << q;
    }
    ASSERT_TRUE(Call("Bg", "hideAll"));
  }
}

TEST_F(TitlePointerTest, CursorWarpWaitsForTheTitleToAppearAndGivesUpAfterThreeSeconds) {
  std::vector<std::pair<int, int>> moves;
  PointerWindowProbe probe;
  probe.clientSize = [](int* w, int* h) { return *w = 1000, *h = 1000, true; };
  probe.inFront = [] { return true; };
  probe.setCursorPos = [&](int x, int y) { return moves.emplace_back(x, y), true; };
  SetPointerWindowForTest(probe);
  SetComposedFrameTargetForTest(&m_target);  // scale mode 0: letterboxed
  GetHostScreen().surroundings.SetCompositionSize(1000, 1000);
  ASSERT_TRUE(Call("Title", "setFade", {Arg("200"), Arg("0")}));
  ASSERT_TRUE(Call("Title", "show"));
  RequestCursorWarp(640, 360);
  m_now += 100;
  TickCursorWarpAndAutoHide();
  EXPECT_TRUE(moves.empty()) << "still fading in";
  m_now += 100;
  TickCursorWarpAndAutoHide();
  TickCursorWarpAndAutoHide();
  EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{500, 499}}));
  // Hiding the title forgets a pending warp; one requested while it is
  // hidden is dropped after 3 s.
  RequestCursorWarp(10, 10);
  TitleHide();
  EXPECT_FALSE(GetCursorWarpRequest().pending);
  RequestCursorWarp(0, 0);
  TickCursorWarpAndAutoHide();
  m_now += 3001;
  TickCursorWarpAndAutoHide();
  EXPECT_FALSE(GetCursorWarpRequest().pending);
  ASSERT_TRUE(Call("Title", "show"));
  TickCursorWarpAndAutoHide();
  EXPECT_EQ(moves.size(), 1u);
  ASSERT_TRUE(Call("Title", "setFade", {Arg("300"), Arg("300")}));
}

TEST_F(TitlePointerTest, InputPointerRowsAndCursorMovesUseTheDesignSpace) {
  std::vector<std::pair<int, int>> moves;
  PointerWindowProbe probe;
  probe.clientSize = [](int* w, int* h) { return *w = 1920, *h = 1080, true; };
  probe.cursorPos = [](int* x, int* y) { return *x = 960, *y = 540, true; };
  probe.inFront = [] { return true; };
  probe.setCursorPos = [&](int x, int y) { return moves.emplace_back(x, y), true; };
  SetPointerWindowForTest(probe);
  ClearKeyStates();
  ASSERT_TRUE(Call("Input", "getMouseX"));
  EXPECT_EQ(m_result, "[Line 1] 640");
  ASSERT_TRUE(Call("Input", "getMouseY"));
  EXPECT_EQ(m_result, "[Line 1] 360");
  ASSERT_TRUE(Call("Input", "hitTest", {Arg("0"), Arg("0"), Arg("1280"), Arg("720")}));
  EXPECT_EQ(m_result, "[Line 1] 1");
  EXPECT_FALSE(Call("Input", "hitTest", {Arg("0"), Arg("0"), Arg("1280")}));
  EXPECT_NE(m_result.find("Input.hitTest requires x, y, w, h"), std::string::npos) << m_result;
  SetKeyStateDown(kVkLeftButton, true);
  ASSERT_TRUE(Call("Input", "isMouseClicked"));
  EXPECT_EQ(m_result, "[Line 1] 1");
  ASSERT_TRUE(Call("Input", "isMouseClicked"));
  EXPECT_EQ(m_result, "[Line 1] 0") << "once per press";
  ASSERT_TRUE(Call("Input", "isMouseDown"));
  EXPECT_EQ(m_result, "[Line 1] 1");
  ClearKeyStates();

  ASSERT_TRUE(Call("Cursor", "moveTo", {Arg("640"), Arg("360")}));
  EXPECT_EQ(m_result, "[Line 1] 1");
  EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{960, 540}}));
  ASSERT_TRUE(Call("Cursor", "moveToChoice", {Arg("0")}));
  EXPECT_EQ(m_result, "[Line 1] 0") << "no choice is shown";
  UserConfig::Instance().mouseAutoMove = false;
  ASSERT_TRUE(Call("Cursor", "moveToAuto", {Arg("10"), Arg("20")}));
  EXPECT_EQ(m_result, "[Line 1] 0");
  EXPECT_TRUE(GetAutoCursorTarget().set) << "the point is kept for the title's Enter";
  EXPECT_FALSE(GetCursorWarpRequest().pending);
  UserConfig::Instance().mouseAutoMove = true;
  ASSERT_TRUE(Call("Cursor", "moveToAuto", {Arg("10"), Arg("20")}));
  EXPECT_EQ(m_result, "[Line 1] 1");
  EXPECT_TRUE(GetCursorWarpRequest().pending);
  GetAutoCursorTarget() = AutoCursorTarget{};
}

TEST_F(TitlePointerTest, AnIdleMouseHidesAfterThreeSecondsInFront) {
  ResetMouseAutoHideForTest();
  UserConfig::Instance().mouseAutoHide = true;
  TickMouseAutoHide(true);
  m_now += 5000;
  TickMouseAutoHide(true);
  EXPECT_FALSE(IsCursorAutoHidden()) << "no mouse activity seen yet";
  NoteMouseActivity();
  m_now += 2999;
  TickMouseAutoHide(true);
  EXPECT_FALSE(IsCursorAutoHidden());
  m_now += 1;
  TickMouseAutoHide(true);
  EXPECT_TRUE(IsCursorAutoHidden());
  NoteMouseActivity();
  EXPECT_FALSE(IsCursorAutoHidden()) << "moving the mouse shows it";
  // Time behind another window does not count as idle.
  m_now += 5000;
  TickMouseAutoHide(false);
  m_now += 2999;
  TickMouseAutoHide(true);
  EXPECT_FALSE(IsCursorAutoHidden());
  m_now += 1;
  TickMouseAutoHide(true);
  ASSERT_TRUE(IsCursorAutoHidden());
  UserConfig::Instance().mouseAutoHide = false;
  TickMouseAutoHide(true);
  EXPECT_FALSE(IsCursorAutoHidden()) << "switching the option off shows it";
  UserConfig::Instance().mouseAutoHide = true;
  ResetMouseAutoHideForTest();
}

}  // namespace
}  // namespace torvex::testing
