// The message window's controls: system buttons driven by client-pixel mouse
// input, the name box drawn into the window's bitmap, scene checkpoints and
// the back requests, and the backlog view's scrolling and sprites.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/pump.h"
#include "render/render_test_support.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/auto_skip.h"
#include "runtime/api/host/forwarding_setters.h"
#include "runtime/api/host/message_text_cache.h"
#include "runtime/api/host/scene_checkpoints.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/user_config.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "runtime/media/audio_channels.h"
#include "runtime/media/sound_settings.h"
#include "runtime/render/render_core.h"
#include "runtime/screens/action_handlers.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/storage/storage_resolver.h"
#include "runtime/text/backlog.h"
#include "runtime/text/backlog_view.h"
#include "runtime/text/choice_layout.h"
#include "runtime/text/choice_model.h"
#include "runtime/text/choice_settings.h"
#include "runtime/text/choice_sprites.h"
#include "runtime/text/font_settings.h"
#include "runtime/text/message_buttons.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_fade.h"
#include "runtime/text/message_window_services.h"
#include "runtime/text/name_box.h"
#include "runtime/text/player_name.h"
#include "runtime/text/nvl_page.h"
#include "runtime/text/scene_history.h"
#include "text/solid_picture.h"

namespace torvex {
namespace {

constexpr std::uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

using testing::WritePicture;

class MessageControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
    m_dir = std::filesystem::temp_directory_path() /
            ("torvex_controls_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_dir);
    StorageResolver::Instance().SetBaseDir(m_dir.string());
    SetMessageWindowClientSizeSource([](int* w, int* h) {
      *w = 1280;
      *h = 720;
      return true;
    });
    ResetMessageWindowForTest();
    ResetMessageWindowFadeForTest();
    GetAutoSkipState() = AutoSkipState{};
    ResetSceneHistory();
    TakeSceneBackRequest();
    SetMessageWindowActionHandler([this](const std::string& id) { m_delivered.push_back(id); });
  }
  void TearDown() override {
    GetPlayerName().ResetForTest();
    SetMessageWindowActionHandler(nullptr);
    SetMessageWindowClientSizeSource(nullptr);
    ResetMessageWindowForTest();
    ResetSceneHistory();
    TakeSceneBackRequest();
    StorageResolver::Instance().Reset();
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  // A visible window at (0, 500) with a 1280 x 200 text area.
  void ShowWindow() {
    SetMessageWindowPosition(0, 500);
    SetMessageTextArea(0, 0, 1280, 200);
    SetMessageWindowVisible(true);
  }
  void Button(const std::string& id, int x, int y, std::uint32_t colour = kRed) {
    const std::string normal = WritePicture(m_dir, id + "_n", 40, 20, colour);
    ASSERT_TRUE(AddMessageButton(id, x, y, normal, "", WritePicture(m_dir, id + "_p", 40, 20, kGreen), ""));
  }
  // A click in client pixels (the window's letterbox is 1:1 at 1280 x 720).
  bool Click(int x, int y) {
    MessageWindowMouseHandler(MessageMouse::kLeftDown, x, y);
    return MessageWindowMouseHandler(MessageMouse::kLeftUp, x, y);
  }
  std::uint32_t Pixel(int x, int y) {
    RenderMessageWindowImage(false);
    const TextCanvas* canvas = GetMessageWindowCanvasForTest();
    if (canvas == nullptr) return 0;
    const std::uint8_t* p = canvas->Pixels() + static_cast<std::size_t>(y) * canvas->Stride() + x * 4;
    return (static_cast<std::uint32_t>(p[3]) << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
  }
  std::filesystem::path m_dir;
  std::vector<std::string> m_delivered;
};

TEST_F(MessageControlsTest, APressOnOneButtonAndAReleaseOnAnotherRunsNothing) {
  ShowWindow();
  Button("skip", 0, 0);
  Button("auto", 100, 0);
  EXPECT_TRUE(MessageWindowMouseHandler(MessageMouse::kLeftDown, 10, 510));
  EXPECT_EQ(GetMessageWindowState().buttons[0].state, 2);
  EXPECT_FALSE(MessageWindowMouseHandler(MessageMouse::kLeftUp, 110, 510));
  EXPECT_FALSE(GetSkipMode());
  EXPECT_FALSE(GetAutoMode());
  EXPECT_EQ(GetMessageWindowState().buttons[0].state, 0);

  // A whole click on skip while auto runs: auto off, skip on.
  SetAutoMode(true);
  EXPECT_TRUE(Click(10, 510));
  EXPECT_TRUE(GetSkipMode());
  EXPECT_FALSE(GetAutoMode());
  EXPECT_EQ(GetMessageWindowState().buttons[0].state, 1);
  // A click beside every button belongs to the game.
  EXPECT_FALSE(Click(500, 510));
}

TEST_F(MessageControlsTest, UnknownActionsGoToTheHandlerAndFadedButtonsLetClicksThrough) {
  ShowWindow();
  Button("qsave", 0, 0);
  EXPECT_TRUE(Click(10, 510));
  EXPECT_EQ(m_delivered, std::vector<std::string>{"qsave"});
  InvokeMessageButtonAction("config");
  EXPECT_EQ(m_delivered.back(), "config");

  GetMessageWindowState().buttonsLocked = 0;
  GetMessageWindowState().buttonsFade.opacity = 0.05f;
  EXPECT_FALSE(Click(10, 510));
  EXPECT_EQ(m_delivered.size(), 2u);
  SetMessageButtonEnabled("qsave", false);
  GetMessageWindowState().buttonsFade.opacity = 1.0f;
  EXPECT_FALSE(Click(10, 510));
  EXPECT_EQ(HitTestMessageButton(10, 10), -1);
}

// Tab lights the system buttons in turn for the keys; the pointer and the
// keys share the one lit button.
TEST_F(MessageControlsTest, KeysLightTheButtonsInTurnAndPressTheLitOne) {
  ShowWindow();
  Button("qsave", 0, 0);
  Button("qload", 100, 0);
  Button("skip", 200, 0);
  SetMessageButtonEnabled("qload", false);
  const MessageWindowState& s = GetMessageWindowState();
  struct Case {
    std::vector<int> steps;
    int lit;
  } cases[] = {
      {{+1}, 0},
      {{+1, +1}, 2},          // the disabled one is passed
      {{+1, +1, +1}, 0},      // wraps
      {{-1}, 2},              // backwards from nothing lit: the last one
  };
  for (const Case& c : cases) {
    DropMessageButtonKeyFocus();
    for (int step : c.steps) EXPECT_TRUE(MoveMessageButtonKeyFocus(step));
    EXPECT_EQ(s.hoveredButton, c.lit);
    EXPECT_EQ(s.buttons[static_cast<std::size_t>(c.lit)].state, 1) << "drawn with its hover look";
    EXPECT_TRUE(HasMessageButtonKeyFocus());
  }
  DropMessageButtonKeyFocus();
  EXPECT_EQ(s.hoveredButton, -1);
  EXPECT_EQ(s.buttons[2].state, 0);
  EXPECT_FALSE(PressMessageButtonKeyFocus());
  EXPECT_TRUE(m_delivered.empty());

  MoveMessageButtonKeyFocus(+1);
  EXPECT_TRUE(PressMessageButtonKeyFocus());
  EXPECT_EQ(m_delivered, std::vector<std::string>{"qsave"});

  // The pointer onto another button takes the light; the keys then go on from it.
  MessageWindowMouseHandler(MessageMouse::kMove, 210, 510);
  EXPECT_EQ(s.hoveredButton, 2);
  EXPECT_EQ(s.buttons[0].state, 0);
  EXPECT_FALSE(HasMessageButtonKeyFocus()) << "a hovered button is not pressed by Return";
  MoveMessageButtonKeyFocus(+1);
  EXPECT_EQ(s.hoveredButton, 0);
  // Leaving the window keeps the keys' button lit; moving off the buttons does not.
  MessageWindowMouseHandler(MessageMouse::kLeave, 0, 0);
  EXPECT_TRUE(HasMessageButtonKeyFocus());
  MessageWindowMouseHandler(MessageMouse::kMove, 600, 600);
  EXPECT_FALSE(HasMessageButtonKeyFocus());
  EXPECT_EQ(s.hoveredButton, -1);

  // Faded-out buttons come back for the keys; a hidden window takes none.
  GetMessageWindowState().buttonsLocked = 0;
  GetMessageWindowState().buttonsFade.opacity = 0.0f;
  EXPECT_TRUE(MoveMessageButtonKeyFocus(+1));
  EXPECT_TRUE(s.buttonsFade.fadingIn);
  SetMessageWindowVisible(false);
  EXPECT_FALSE(HasMessageButtonKeyFocus());
  EXPECT_FALSE(MoveMessageButtonKeyFocus(+1));
  EXPECT_TRUE(IsMessageWindowButtonEnabled("skip"));
  EXPECT_FALSE(IsMessageWindowButtonEnabled("qload"));
  EXPECT_FALSE(IsMessageWindowButtonEnabled("nosuch"));
}

TEST_F(MessageControlsTest, LockFlipsAutoHideAndSwapsTheLockTooltip) {
  ShowWindow();
  Button("lock", 0, 0);
  EXPECT_TRUE(GetButtonsLocked());
  EXPECT_TRUE(Click(10, 510));
  EXPECT_FALSE(GetButtonsLocked());
  EXPECT_TRUE(UserConfig::Instance().sysBtnAutoHide);
  EXPECT_EQ(GetMessageWindowState().buttons[0].tooltipName, "meswnd/tooltip_lock");
  ToggleMessageButtonsLock();
  EXPECT_TRUE(GetButtonsLocked());
  EXPECT_FALSE(UserConfig::Instance().sysBtnAutoHide);
  EXPECT_EQ(GetMessageWindowState().buttons[0].tooltipName, "meswnd/tooltip_unlock");
  EXPECT_EQ(GetMessageWindowState().buttonsFade.opacity, 1.0f);
}

// With the buttons unlocked the whole window fades out once the pointer is
// farther than the margin (40) from it and back in when it returns; a fade
// that turns back goes on from the opacity it reached. Locking shows the
// window again at once.
TEST_F(MessageControlsTest, UnlockedWindowFadesWithThePointerBeyondItsMargin) {
  StartFrameClock(25);
  ShowWindow();  // (0, 500) to (1280, 700): outside below 460 or from 740 down
  MessageWindowState& s = GetMessageWindowState();
  SetButtonsLocked(false);
  const auto frames = [](int count) {
    for (int i = 0; i < count; ++i) {
      AdvanceFrameClock();
      TickMessageWindowFades();
    }
  };
  const struct {
    int x, y;
    bool fading_out;
  } kPoints[] = {{600, 460, false}, {0, 739, false},    {1319, 600, false}, {-40, 600, false},
                 {600, 459, true},  {600, 740, true},   {1320, 600, true},  {-41, 600, true}};
  for (const auto& p : kPoints) {
    s.hoverFade = ButtonFade{1.0f, 0.0f, false, false, 0, 250, 0.0f, 40, -1, 0, false};
    MessageWindowMouseHandler(MessageMouse::kMove, p.x, p.y);
    EXPECT_EQ(s.hoverFade.fadingOut, p.fading_out) << p.x << "," << p.y;
  }
  frames(10);  // 250 ms: gone
  EXPECT_EQ(s.hoverFade.opacity, 0.0f);
  EXPECT_FALSE(s.hoverFade.fadingOut);

  MessageWindowMouseHandler(MessageMouse::kMove, 600, 600);
  EXPECT_TRUE(s.hoverFade.fadingIn);
  frames(4);  // 100 of 250 ms
  EXPECT_NEAR(s.hoverFade.opacity, 0.4f, 0.01f);
  MessageWindowMouseHandler(MessageMouse::kMove, 600, 100);  // turns back from 0.4
  frames(1);
  EXPECT_NEAR(s.hoverFade.opacity, 0.3f, 0.01f);

  // Locked, the window shows whatever the pointer does.
  SetButtonsLocked(true);
  EXPECT_EQ(s.hoverFade.opacity, 1.0f);
  MessageWindowMouseHandler(MessageMouse::kMove, 600, 100);
  frames(2);
  EXPECT_EQ(s.hoverFade.opacity, 1.0f);
  StartFrameClock(0);
}

// A button pressed and taken out of the window with the button held is let
// go when the pointer leaves (its release outside finds no press), and the
// button row that began to fade with the pointer away turns back when the
// pointer comes straight back, before the fade's first step; the same for a
// fade-in that the pointer turns back at once.
TEST_F(MessageControlsTest, APressTakenOutOfTheWindowIsLetGoAndTheRowFollowsThePointerBack) {
  StartFrameClock(25);
  ShowWindow();
  Button("backlog", 0, 0);  // (0, 500) to (40, 520); green when pressed
  SetButtonsLocked(false);
  MessageWindowState& s = GetMessageWindowState();
  const auto frames = [](int count) {
    for (int i = 0; i < count; ++i) {
      AdvanceFrameClock();
      TickMessageWindowFades();
    }
  };
  MessageWindowMouseHandler(MessageMouse::kMove, 10, 510);
  frames(10);
  ASSERT_EQ(s.buttonsFade.opacity, 1.0f);
  EXPECT_TRUE(MessageWindowMouseHandler(MessageMouse::kLeftDown, 10, 510));
  EXPECT_EQ(Pixel(10, 505), kGreen);

  MessageWindowMouseHandler(MessageMouse::kMove, 640, 919);  // below the window, held
  EXPECT_TRUE(s.buttonsFade.fadingOut);
  MessageWindowMouseHandler(MessageMouse::kLeave, -1, -1);
  EXPECT_FALSE(MessageWindowMouseHandler(MessageMouse::kLeftUp, 640, 919));
  MessageWindowMouseHandler(MessageMouse::kMove, 640, 620);  // over the text
  EXPECT_TRUE(s.buttonsFade.fadingIn) << "the fade turns back before its first step";
  frames(10);
  EXPECT_EQ(s.buttonsFade.opacity, 1.0f);
  EXPECT_EQ(s.buttons[0].state, 0);
  EXPECT_EQ(s.pressedButton, -1);
  EXPECT_EQ(Pixel(10, 505), kRed) << "the row drawn, the button let go";

  MessageWindowMouseHandler(MessageMouse::kMove, 640, 100);
  frames(10);
  ASSERT_EQ(s.buttonsFade.opacity, 0.0f);
  MessageWindowMouseHandler(MessageMouse::kMove, 640, 620);
  MessageWindowMouseHandler(MessageMouse::kMove, 640, 100);
  EXPECT_TRUE(s.buttonsFade.fadingOut) << "a fade-in turns back before its first step";
  frames(10);
  EXPECT_EQ(s.buttonsFade.opacity, 0.0f);
  StartFrameClock(0);
}

TEST_F(MessageControlsTest, AnimationSettersKeepValuesForNegativeArguments) {
  SetButtonsAnimation(-1, -1, -1);
  EXPECT_EQ(GetMessageWindowState().buttonsFade.durationMs, 250);
  EXPECT_EQ(GetMessageWindowState().buttonsFade.slideDistance, 12.0f);
  EXPECT_EQ(GetMessageWindowState().buttonsFade.proximityMargin, 40);
  SetTooltipAnimation(-1, -1, 0);
  EXPECT_EQ(GetMessageWindowState().tooltipFade.durationMs, 200);
  EXPECT_EQ(GetMessageWindowState().tooltipFade.offsetY, 0);
}

// The window handed to a render core, which keeps its picture until the
// window changes.
class MessageButtonLightsTest : public MessageControlsTest {
 protected:
  static void SetUpTestSuite() { s_core = test::NewOffscreenRenderCore(1280, 720); }
  static void TearDownTestSuite() {
    delete s_core;
    s_core = nullptr;
  }
  void SetUp() override {
    if (!s_core) GTEST_SKIP() << "no Vulkan device or no GUI";
    MessageControlsTest::SetUp();
    SetMessageWindowRenderCore(s_core);
  }
  void TearDown() override {
    SetMessageWindowRenderCore(nullptr);
    MessageControlsTest::TearDown();
  }
  static RenderCore* s_core;
};
RenderCore* MessageButtonLightsTest::s_core = nullptr;

// The auto and skip buttons show their lit picture while their mode is on,
// whoever switched it: a key, the menu or a script sets the mode without
// touching the window, and the next drawing follows it.
TEST_F(MessageButtonLightsTest, AutoAndSkipLightsFollowTheModeHoweverItChanged) {
  ShowWindow();
  Button("auto", 0, 0);
  Button("skip", 100, 0);
  EXPECT_EQ(Pixel(10, 505), kRed);
  const struct {
    const char* what;
    void (*change)();
    std::uint32_t auto_light, skip_light;
  } cases[] = {
      {"auto cycled on", [] { CycleAutoMode(); }, kGreen, kRed},
      {"auto cycled off", [] { CycleAutoMode(); }, kRed, kRed},
      {"auto set on", [] { SetAutoMode(true); }, kGreen, kRed},
      {"auto set off", [] { SetAutoMode(false); }, kRed, kRed},
      {"skip set on", [] { SetSkipMode(true); }, kRed, kGreen},
      {"skip set off", [] { SetSkipMode(false); }, kRed, kRed},
  };
  for (const auto& c : cases) {
    c.change();
    EXPECT_EQ(Pixel(10, 505), c.auto_light) << c.what;
    EXPECT_EQ(Pixel(110, 505), c.skip_light) << c.what;
  }
  // Hidden while the mode changes: lit at once when it shows again.
  SetMessageWindowVisible(false);
  Pixel(10, 505);
  SetAutoMode(true);
  SetMessageWindowVisible(true);
  EXPECT_EQ(Pixel(10, 505), kGreen);
}

// An NVL page on a client of 1920 x 1200 (scale 1.5, the design area 60
// pixels down): the window's button is drawn on the page at the window's
// place through that fit, and a click there, in client pixels, finds it
// though no ADV line was drawn at that size; a click under it does not.
TEST_F(MessageButtonLightsTest, AnNvlPageDrawsTheButtonsWhereItsClicksFindThem) {
  SetMessageWindowClientSizeSource([](int* w, int* h) {
    *w = 1920;
    *h = 1200;
    return true;
  });
  ShowWindow();
  Button("auto", 100, 10);  // design 100..140 x 510..530
  SetTextSpeed(0);
  NvlSetEnabled(true);
  SetMessageText("page");
  RenderMessageWindowImage(false);
  const TextCanvas* page = GetMessageTextCache().OutputBitmap();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->Width() * 10000 + page->Height(), 1920 * 10000 + 1200);
  const auto at = [page](int x, int y) {
    const std::uint8_t* p = page->Pixels() + static_cast<std::size_t>(y) * page->Stride() + x * 4;
    return (static_cast<std::uint32_t>(p[3]) << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
  };
  EXPECT_EQ(at(180, 840), kRed) << "design (120, 520)";
  EXPECT_NE(at(180, 870), kRed) << "design (120, 540), under the button";
  EXPECT_FALSE(Click(180, 870));
  EXPECT_FALSE(GetAutoMode());
  EXPECT_TRUE(Click(180, 840));
  EXPECT_TRUE(GetAutoMode());
  SetAutoMode(false);
}

TEST_F(MessageControlsTest, ButtonsDrawAndAWideTooltipEndsAtTheRightEdge) {
  ShowWindow();
  Button("auto", 1240, 100, kRed);
  ASSERT_TRUE(SetMessageButtonTooltip("auto", WritePicture(m_dir, "tip", 100, 10, kBlue)));
  EXPECT_EQ(Pixel(1250, 610), kRed);
  MessageWindowMouseHandler(MessageMouse::kMove, 1250, 610);  // hover: the tooltip fades in
  ManualClock clock;
  clock.AdvanceMs(1000);
  TickMessageWindowFades();
  // Tooltip y: button y + offsetY (-4) - height (10) = 86 in the window.
  EXPECT_EQ(Pixel(1279, 500 + 90), kBlue);
  EXPECT_EQ(Pixel(1181, 500 + 90), kBlue);
  EXPECT_NE(Pixel(1179, 500 + 90), kBlue);
  MessageWindowMouseHandler(MessageMouse::kLeave, 0, 0);
  EXPECT_EQ(GetMessageWindowState().hoveredButton, -1);
}

// A button inside the text area: text at a size above 100 % is fitted above
// the button's top less 4, and the buttons are drawn under the text, so that
// words too many to fit even at 100 % run over the button, not under it.
TEST_F(MessageControlsTest, TextAbove100PercentFitsAboveAButtonInTheTextAreaAndIsDrawnOverIt) {
  ShowWindow();
  ASSERT_TRUE(SetMessageWindowFont("MS Gothic", 40, false, "#FFFFFF", false, "#000000", 0, 0));
  SetTextSpeed(0);
  Button("backlog", 0, 100, kRed);  // the text area is 0..200 high: the limit is 96
  MessageWindowState& s = GetMessageWindowState();
  s.requestedTextScale = 130;
  auto render = [] {
    RenderMessageWindowImage(false);
    return GetMessageWindowCanvasForTest();
  };
  auto white = [](const TextCanvas* canvas, int x, int y) {
    const std::uint8_t* p = canvas->Pixels() + static_cast<std::size_t>(y) * canvas->Stride() + x * 4;
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
  };

  // Two lines reach past the button's top at 130 %, not at the size they are fitted to.
  SetMessageText("WWWW\nWWWW");
  const TextCanvas* canvas = render();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(s.textBottomLimit, 96);
  EXPECT_LT(s.appliedTextScale, 130);
  EXPECT_GT(s.appliedTextScale, 100);
  int lowest_ink = -1;
  for (int y = 500; y < 700; ++y) {
    for (int x = 0; x < 400; ++x) {
      if (white(canvas, x, y)) lowest_ink = y;
    }
  }
  EXPECT_GT(lowest_ink, 500 + 48) << "the second line is drawn";
  EXPECT_LE(lowest_ink, 500 + 96) << "the text ends above the button's top less 4";

  // Four lines do not fit at 100 %: the third runs over the red button.
  SetMessageText("W\nW\nW\nW");
  canvas = render();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(s.appliedTextScale, 100);
  int ink_on_button = 0, red = 0;
  for (int y = 600; y < 620; ++y) {
    for (int x = 0; x < 40; ++x) {
      const std::uint8_t* p = canvas->Pixels() + static_cast<std::size_t>(y) * canvas->Stride() + x * 4;
      if (white(canvas, x, y)) ++ink_on_button;
      if (p[2] == 255 && p[1] == 0 && p[0] == 0) ++red;
    }
  }
  EXPECT_GT(ink_on_button, 10) << "the words are drawn over the button";
  EXPECT_GT(red, 200) << "the button is drawn under them";

  // Without the button the two lines keep their 130 %.
  SetMessageButtonVisible("backlog", false);
  SetMessageText("WWWW\nWWWW");
  render();
  EXPECT_EQ(s.textBottomLimit, 0);
  EXPECT_EQ(s.appliedTextScale, 130);
}

TEST_F(MessageControlsTest, AliceGetsHerNameImageOverTheSharedFrame) {
  ShowWindow();
  const std::string names = "names";
  WritePicture(m_dir, "names/namebox_frame", 200, 40, kBlue);
  WritePicture(m_dir, "names/name_A", 60, 20, kRed);
  LoadNameAssets(names);
  EXPECT_EQ(GetMessageWindowState().nameFrameWidth, 200);
  ASSERT_TRUE(SetNameDisplayMode("separated"));
  SetNameImagePosition(10, -40);
  SetSpeakerName("alice");
  EXPECT_EQ(CurrentNameImageKey(), "A");
  EXPECT_EQ(Pixel(20, 465), kRed);    // the name image at (10, -40)
  EXPECT_EQ(Pixel(150, 465), kBlue);  // the frame around it
  // A kanji name has no key: the text box is drawn instead.
  SetSpeakerName("漢字");
  EXPECT_EQ(CurrentNameImageKey(), "");
  EXPECT_NE(Pixel(150, 465), kBlue);
  // An explicit key wins; an empty key falls back to the letter.
  SetNameImageKey("Bob", "Z");
  SetSpeakerName("Bob");
  EXPECT_EQ(CurrentNameImageKey(), "Z");
  SetNameImageKey("Bob", "");
  EXPECT_EQ(CurrentNameImageKey(), "B");
}

TEST_F(MessageControlsTest, APlayerChosenNameIsShownAsTextNotAsTheLettersPicture) {
  ShowWindow();
  WritePicture(m_dir, "names/namebox_frame", 200, 40, kBlue);
  WritePicture(m_dir, "names/name_A", 60, 20, kRed);
  LoadNameAssets("names");
  ASSERT_TRUE(SetNameDisplayMode("separated"));
  SetNameImagePosition(10, -40);
  // The player names the hero "Alex": the "A" picture belongs to Alice.
  PlayerName::Set("hero", "Alex");
  SetSpeakerName("Alex");
  EXPECT_EQ(CurrentNameImageKey(), "");
  EXPECT_NE(Pixel(20, 465), kRed);
  EXPECT_NE(Pixel(150, 465), kBlue);
  // A default name the player has not replaced counts as well.
  PlayerName::SetDefault("rival", "Ann");
  SetSpeakerName("Ann");
  EXPECT_EQ(CurrentNameImageKey(), "");
  SetSpeakerName("Alice");
  EXPECT_EQ(CurrentNameImageKey(), "A");
  EXPECT_EQ(Pixel(20, 465), kRed);
}

TEST_F(MessageControlsTest, NameModesAndTheNameArea) {
  WritePicture(m_dir, "only_name/name_A", 60, 20, kRed);
  LoadNameAssets("only_name");
  SetNameMode(1);
  EXPECT_EQ(GetNameDisplayMode(), "separated");
  WritePicture(m_dir, "with_box/namebox_A", 60, 20, kRed);
  LoadNameAssets("with_box");
  SetNameMode(2);
  EXPECT_EQ(GetNameDisplayMode(), "integrated");
  EXPECT_EQ(GetNameMode(), 1);
  EXPECT_FALSE(SetNameDisplayMode("Text"));
  EXPECT_EQ(GetNameDisplayMode(), "integrated");

  SetNameTextArea(5, 6, 300, 50);
  SetNameImagePosition(100, -50);
  const MessageWindowState& s = GetMessageWindowState();
  EXPECT_EQ(s.nameAreaX, 100);
  EXPECT_EQ(s.nameAreaY, -50);
  EXPECT_EQ(s.nameAreaW, 300);
  SetNameTextAlign("右", 0, 0);
  EXPECT_EQ(s.nameTextAlign, 2);
  SetNameTextAlign("middle", 3, 4);
  EXPECT_EQ(s.nameTextAlign, 0);
}

TEST_F(MessageControlsTest, AutomaticNameBoxStartsAt24ForATextLeftOf20) {
  SetMessageWindowPosition(0, 500);
  SetMessageTextArea(20, 60, 1200, 120);
  SetMessageWindowVisible(true);
  SetSpeakerName("Kai");
  // The box: left 24 (L raised to 38, less 14), filled RGB(12, 20, 40) with a frame.
  EXPECT_EQ(Pixel(24, 540), 0xFF78BEF0u);
  EXPECT_EQ(Pixel(25, 545), 0xFF0C1428u);
  EXPECT_NE(Pixel(23, 545), 0xFF0C1428u);
}

SceneCheckpoint Point(const std::string& label, std::uint64_t index) {
  SceneCheckpoint c;
  c.scriptPath = "scenario/a.txt";
  c.label = label;
  c.index = index;
  c.variables["n"] = static_cast<int>(index);
  return c;
}

TEST_F(MessageControlsTest, CheckpointsSkipRepeatsAndKeepTheFirstWhenFull) {
  SceneCheckpoints::Record(Point("s", 1));
  SceneCheckpoints::Record(Point("s", 1));
  EXPECT_EQ(SceneCheckpoints::List().size(), 1u);
  SceneCheckpoints::Record(Point("s", 2));
  EXPECT_EQ(SceneCheckpoints::List().size(), 2u);
  for (std::uint64_t i = 3; i <= 600; ++i) SceneCheckpoints::Record(Point("s", i));
  ASSERT_EQ(SceneCheckpoints::List().size(), 512u);
  EXPECT_EQ(SceneCheckpoints::List().front().index, 1u);
  EXPECT_EQ(SceneCheckpoints::List()[1].index, 600u - 510u);
  EXPECT_EQ(SceneCheckpoints::List().back().index, 600u);
}

TEST_F(MessageControlsTest, BackAndBackFirstRequestTheRightCheckpoint) {
  SceneCheckpoints::Record(Point("one", 1));
  EXPECT_FALSE(CanGoBackScene());
  SceneBackAction(false);  // one checkpoint: nothing, no veil
  EXPECT_FALSE(IsSceneBackRequested());
  EXPECT_FALSE(IsSceneVeilUp());

  SceneCheckpoints::Record(Point("two", 2));
  SceneCheckpoints::Record(Point("three", 3));
  RequestSceneBack();
  ASSERT_TRUE(IsSceneBackRequested());
  SceneBackRequest r = TakeSceneBackRequest();
  EXPECT_EQ(r.label, "two");
  EXPECT_EQ(r.index, 2u);
  EXPECT_EQ(r.variables.at("n"), 2);
  EXPECT_EQ(SceneCheckpoints::List().size(), 2u);

  SceneCheckpoints::Record(Point("three", 3));
  RequestSceneBackFirst();
  r = TakeSceneBackRequest();
  EXPECT_EQ(r.label, "one");
  EXPECT_EQ(SceneCheckpoints::List().size(), 1u);
  EXPECT_FALSE(IsSceneBackRequested());
}

// The backlog view over an offscreen render core, so that its textures exist.
class BacklogViewTest : public MessageControlsTest {
 protected:
  static void SetUpTestSuite() {
    s_core = test::NewOffscreenRenderCore(320, 180);
  }
  static void TearDownTestSuite() {
    delete s_core;
    s_core = nullptr;
  }
  void SetUp() override {
    MessageControlsTest::SetUp();
    if (!s_core) GTEST_SKIP() << "no Vulkan device";
    SetMessageWindowRenderCore(s_core);
    GetBacklogLayout() = BacklogLayout{};
    for (const char* name : {"backlog_bg", "backlog_row"}) WritePicture(m_dir, std::string("backlog/") + name, 8, 8, kBlue);
    for (const char* state : {"_normal", "_rollover", "_active", "_inactive"}) {
      for (const char* name : {"backlog_sbthumb", "btn_scroll_up", "btn_jump", "btn_voice", "btn_back"}) {
        WritePicture(m_dir, std::string("backlog/") + name + state, 8, 8, kRed);
      }
    }
    BacklogUI::ResetTextures();
    Backlog::Clear();
    Backlog::SetMaxEntries(100);
    SetBacklogViewClientSizeForTest(1280, 720);
  }
  void TearDown() override {
    SetBacklogViewIdleHookForTest(nullptr);
    SetBacklogViewClientSizeForTest(0, 0);
    if (s_core) BacklogUI::ResetTextures();
    SetMessageWindowRenderCore(nullptr);
    Backlog::Clear();
    MessageControlsTest::TearDown();
  }
  void Fill(int n) {
    for (int i = 0; i < n; ++i) {
      Backlog::Push("Aki", "line " + std::to_string(i), "scenario/a.txt", i % 2 == 0 ? "s" : "", {}, i + 1);
    }
  }
  static InputEvent Key(int key) {
    InputEvent e;
    e.kind = InputKind::kKeyDown;
    e.key = key;
    return e;
  }
  // A left click at a client point of the view.
  static void ClickAt(int x, int y) {
    InputEvent down;
    down.kind = InputKind::kMouseDown;
    down.button = MouseButton::kLeft;
    down.x = x;
    down.y = y;
    InputEvent up = down;
    up.kind = InputKind::kMouseUp;
    BacklogUI::HandleInput(down);
    BacklogUI::HandleInput(up);
  }
  // A click on row 0's jump button (entry 0, labelled), at (64 + 124, 22 + 50).
  static void ClickFirstJumpButton() { ClickAt(64 + 130, 22 + 55); }
  // Opens the view and runs `inside` on its first idle pass, then closes it.
  void OpenWith(const std::function<void()>& inside) {
    SetBacklogViewIdleHookForTest([&] {
      inside();
      BacklogUI::Close();
    });
    BacklogUI::Open();
  }
  static RenderCore* s_core;
};
RenderCore* BacklogViewTest::s_core = nullptr;

TEST_F(BacklogViewTest, TwelveEntriesOpenAtOffsetSevenAndHomeAndEndMove) {
  Fill(12);
  std::vector<std::int32_t> seen;
  OpenWith([&] {
    seen.push_back(BacklogUI::GetScrollOffset());
    BacklogUI::HandleInput(Key(0x24));  // Home
    seen.push_back(BacklogUI::GetScrollOffset());
    BacklogUI::HandleInput(Key(0x22));  // Page Down
    seen.push_back(BacklogUI::GetScrollOffset());
    BacklogUI::HandleInput(Key(0x23));  // End
    seen.push_back(BacklogUI::GetScrollOffset());
    BacklogUI::HandleInput(Key(0x28));  // Down at the end stays
    seen.push_back(BacklogUI::GetScrollOffset());
  });
  EXPECT_EQ(seen, (std::vector<std::int32_t>{7, 0, 5, 7, 7}));
  EXPECT_FALSE(BacklogUI::IsOpen());
}

TEST_F(BacklogViewTest, SpritesFollowTheEntriesAndTheWindowScale) {
  Fill(3);
  std::vector<SystemUiSprite> sprites;
  OpenWith([&] { BacklogUI::AddSprites(&sprites); });
  // bg; per row its background, speaker, text and (inactive) voice button,
  // a jump button on the two labelled rows; the inactive line-up button and
  // back. Pictures that are missing add nothing; three rows need no thumb.
  ASSERT_EQ(sprites.size(), 1u + 3 * 4 + 2 + 1 + 1);
  EXPECT_EQ(sprites[0].width, 1280);
  EXPECT_EQ(sprites[0].samplerMode, 1);

  SetBacklogViewClientSizeForTest(1920, 1080);
  sprites.clear();
  OpenWith([&] { BacklogUI::AddSprites(&sprites); });
  ASSERT_FALSE(sprites.empty());
  EXPECT_EQ(sprites[0].width, 1920);
  EXPECT_EQ(sprites[0].x, 0);
  EXPECT_EQ(sprites[0].samplerMode, 2);
  SetBacklogViewClientSizeForTest(1280, 1024);
  sprites.clear();
  OpenWith([&] { BacklogUI::AddSprites(&sprites); });
  ASSERT_FALSE(sprites.empty());
  EXPECT_EQ(sprites[0].y, 152);
}

// A load asked from the menu while the view is up stops the story: the
// view closes at its next pass, with no input from the player.
TEST_F(BacklogViewTest, AQuitRequestClosesTheView) {
  Fill(3);
  int passes = 0;
  SetBacklogViewIdleHookForTest([&] {
    if (++passes == 1) RequestQuit();
    if (passes == 3) BacklogUI::Close();  // ends the test on a view that stays up
  });
  BacklogUI::Open();
  ClearQuitRequest();
  EXPECT_EQ(passes, 1);
  EXPECT_FALSE(BacklogUI::IsOpen());
}

TEST_F(BacklogViewTest, AnEmptyBacklogDoesNotOpenAndMutedVoicesDoNotReplay) {
  bool ran = false;
  OpenWith([&] { ran = true; });
  EXPECT_FALSE(ran);
  Backlog::SetPendingVoice("v/aki_01.ogg", "Aki");
  Fill(1);
  GetSoundSettings().voices["aki"].muted = true;
  EXPECT_FALSE(BacklogUI::ReplayVoice(0));
  GetSoundSettings().voices.clear();
  EXPECT_FALSE(BacklogUI::ReplayVoice(5));
}

// The row's voice button plays the line's voice at its character's volume
// as the scene's vo would: the script's voice table (VoiceCharacter) times
// the player's setting for the character, and nothing for a character
// either of them mutes.
TEST_F(BacklogViewTest, TheVoiceButtonFollowsTheScriptsVoiceTableAndThePlayersSetting) {
  struct Case {
    const char* what;
    bool table_muted;
    int table_volume;  // -1: not in the table
    int player_volume;
    int scale;  // the voice's character scale after the click; 77, as set before, when nothing plays
  };
  const Case cases[] = {{"muted by VoiceCharacter", true, -1, 100, 77},
                        {"turned down to 30", false, 30, 100, 30},
                        {"30 in the table, 50 by the player", false, 30, 50, 15},
                        {"only the player's 50", false, -1, 50, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Backlog::Clear();
    Backlog::SetPendingVoice("v/aki_01.ogg", "aki");
    Fill(1);
    GetPlayerVolumes().voice_characters.clear();
    GetPlayerVolumes().voice_character_muted.clear();
    if (c.table_muted) VoiceCharacter::SetMuted("aki", true);
    if (c.table_volume >= 0) SetVoiceCharacterVolume("aki", c.table_volume);
    GetSoundSettings().voices["aki"].volume = c.player_volume;
    SetVoiceCharaScale(77);
    OpenWith([] { ClickAt(64 + 130, 22 + 83); });  // row 0's voice button, at (64 + 124, 22 + 78)
    EXPECT_EQ(GetVoiceCharaScale(), c.scale);
  }
  GetPlayerVolumes().voice_characters.clear();
  GetPlayerVolumes().voice_character_muted.clear();
  GetSoundSettings().voices.clear();
  SetVoiceCharaScale(100);
}

// The player's config.logJump decides whether a row shows its jump button
// and whether a click there jumps.
TEST_F(BacklogViewTest, AJumpButtonClickRequestsTheJumpOnlyWhileTheSettingAllowsIt) {
  for (const bool allowed : {true, false}) {
    SCOPED_TRACE(allowed ? "config.logJump 1" : "config.logJump 0");
    Backlog::Clear();
    Fill(3);
    ASSERT_TRUE(UserConfig::Instance().SetFromVar("config.logJump", allowed ? 1 : 0));
    std::size_t jump_sprites = 0;
    OpenWith([&] {
      // Row 0's jump button at (64 + 124, 22 + 50).
      std::vector<SystemUiSprite> sprites;
      BacklogUI::AddSprites(&sprites);
      for (const SystemUiSprite& sprite : sprites) {
        jump_sprites += sprite.x == 64 + 124 && sprite.y == 22 + 50 ? 1 : 0;
      }
      ClickFirstJumpButton();
    });
    UserConfig::Instance().logJump = true;
    EXPECT_EQ(jump_sprites, allowed ? 1u : 0u);
    ASSERT_EQ(IsBacklogJumpRequested(), allowed);
    if (!allowed) {
      EXPECT_EQ(GetBacklogCount(), 3);
      continue;
    }
    const BacklogJumpRequest r = TakeBacklogJumpRequest();
    EXPECT_EQ(r.label, "s");
    EXPECT_EQ(r.index, 1u);
    EXPECT_EQ(GetBacklogCount(), 1);
  }
}

TEST_F(BacklogViewTest, KeysClampToTheBottomRowOfThirtyEntriesAndEveryKeyIsUsed) {
  Fill(30);
  GetBacklogLayout().rows = 10;
  std::vector<std::int32_t> seen;
  bool other_key_used = false;
  OpenWith([&] {
    seen.push_back(BacklogUI::GetScrollOffset());
    BacklogUI::HandleInput(Key(0x23));  // End
    seen.push_back(BacklogUI::GetScrollOffset());
    BacklogUI::HandleInput(Key(0x24));  // Home
    seen.push_back(BacklogUI::GetScrollOffset());
    BacklogUI::SetScroll(15);
    BacklogUI::HandleInput(Key(0x22));  // Page Down
    seen.push_back(BacklogUI::GetScrollOffset());
    other_key_used = BacklogUI::HandleInput(Key('A'));
  });
  EXPECT_EQ(seen, (std::vector<std::int32_t>{20, 20, 0, 20}));
  EXPECT_TRUE(other_key_used);
}

// The view's pointer rows, one a pass of its loop: the scroll buttons scroll
// when pressed, the thumb follows a drag until its release, a release away
// from the back button leaves the view open, and a release on it or a right
// button closes it (the loop then ends: no later row runs).
TEST_F(BacklogViewTest, ThePointerRowsScrollDragAndClose) {
  struct Row {
    InputKind kind;
    MouseButton button;
    int x, y;
    std::int32_t offset;  ///< the scroll offset afterwards
  };
  const auto play = [](const std::vector<Row>& rows) {
    std::size_t next = 0;
    std::vector<std::int32_t> seen;
    SetBacklogViewIdleHookForTest([&] {
      if (next == rows.size()) return BacklogUI::Close();
      // Moves come through the loop's queue too, in their place among the
      // presses.
      const Row& r = rows[next++];
      InputEvent e;
      e.kind = r.kind;
      e.button = r.button;
      e.x = r.x;
      e.y = r.y;
      EXPECT_TRUE(BacklogUI::HandleInput(e));
      seen.push_back(BacklogUI::GetScrollOffset());
    });
    BacklogUI::Open();
    return seen;
  };
  Fill(30);
  GetBacklogLayout().rows = 10;  // opens at offset 20
  const std::vector<Row> rows = {
      {InputKind::kMouseDown, MouseButton::kLeft, 1230, 20, 19},  // line up
      {InputKind::kMouseUp, MouseButton::kLeft, 1230, 20, 19},
      {InputKind::kMouseDown, MouseButton::kLeft, 1230, 60, 9},  // page up
      {InputKind::kMouseUp, MouseButton::kLeft, 1230, 60, 9},
      {InputKind::kMouseDown, MouseButton::kLeft, 1240, 310, 9},  // the thumb (y 298..377)
      {InputKind::kMouseMove, MouseButton::kNone, 1240, 358, 11},  // 48 of 480 pixels: 2 of 20 rows
      {InputKind::kMouseUp, MouseButton::kLeft, 1240, 358, 11},
      {InputKind::kMouseMove, MouseButton::kNone, 1240, 600, 11},  // the drag ended
      {InputKind::kMouseDown, MouseButton::kLeft, 1230, 660, 20},  // page down
      {InputKind::kMouseUp, MouseButton::kLeft, 1230, 660, 20},
      {InputKind::kMouseDown, MouseButton::kLeft, 1150, 690, 20},  // back, released away: open
      {InputKind::kMouseUp, MouseButton::kLeft, 600, 300, 20},
      {InputKind::kMouseDown, MouseButton::kLeft, 1150, 690, 20},  // back, released on it: closed
      {InputKind::kMouseUp, MouseButton::kLeft, 1150, 690, 20},
      {InputKind::kMouseDown, MouseButton::kLeft, 1230, 20, 19},  // never runs
  };
  std::vector<std::int32_t> expected;
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) expected.push_back(rows[i].offset);
  EXPECT_EQ(play(rows), expected);
  EXPECT_EQ(play({{InputKind::kMouseDown, MouseButton::kRight, 600, 300, 20},
                  {InputKind::kMouseDown, MouseButton::kLeft, 1230, 20, 19}}),
            std::vector<std::int32_t>{20})
      << "a right button closes the view";
  SetBacklogViewIdleHookForTest(nullptr);
}

// The wheel: quiet for 350 ms after opening; a downward notch at the bottom
// closes only once the view was armed there, and the notch that reaches the
// bottom only arms it.
TEST_F(BacklogViewTest, TheWheelIsQuietAtFirstAndClosesOnlyFromAnArmedBottom) {
  ManualClock clock;
  clock.SetUs(1'000'000'000);
  Fill(30);
  GetBacklogLayout().rows = 10;
  auto wheel = [](int delta) {
    InputEvent e;
    e.kind = InputKind::kWheel;
    e.wheel_delta = delta;
    e.time_ms = NowMs();
    return e;
  };
  std::vector<std::int32_t> seen;
  bool open_after_arming = false;
  DebugCapture log;
  OpenWith([&] {
    clock.AdvanceMs(349);
    BacklogUI::HandleInput(wheel(120));  // too early: nothing
    seen.push_back(BacklogUI::GetScrollOffset());
    clock.AdvanceMs(1);
    BacklogUI::HandleInput(wheel(120));  // up three rows: disarmed
    seen.push_back(BacklogUI::GetScrollOffset());
    clock.AdvanceMs(300);
    BacklogUI::HandleInput(wheel(-120));  // reaches the bottom: arms
    seen.push_back(BacklogUI::GetScrollOffset());
    open_after_arming = BacklogUI::IsOpen();
    clock.AdvanceMs(300);
    BacklogUI::HandleInput(wheel(-120));  // from the armed bottom: closes
  });
  EXPECT_EQ(seen, (std::vector<std::int32_t>{20, 17, 20}));
  EXPECT_TRUE(open_after_arming);
  EXPECT_TRUE(log.Contains("[バックログ] いちばん下でホイールを下へ回したので閉じる"));
  EXPECT_FALSE(BacklogUI::IsOpen());
}

TEST_F(BacklogViewTest, ARefusedJumpLeavesTheViewOpenAndTheBacklogWhole) {
  Fill(3);
  // The question borrows the message box look of "sceneJump"; the player
  // answers no.
  ResetConfirmSettingsForTests();
  SetDialogType("sceneJump", 1);
  std::vector<std::string> asked;
  SetConfirmLookHookForTests([&](const ConfirmAsked& a, bool*) {
    asked.push_back(a.kind + " " + a.caption);
    return 0;
  });
  int asked_entry = -2;
  bool open_after = false;
  OpenWith([&] {
    ClickFirstJumpButton();
    open_after = BacklogUI::IsOpen() && !IsBacklogJumpRequested();
    asked_entry = GetConfirmDialogContext().backlog_entry;
  });
  SetConfirmLookHookForTests(nullptr);
  ResetConfirmSettingsForTests();
  EXPECT_EQ(asked, (std::vector<std::string>{"backlogJump シーンジャンプ"}));
  EXPECT_TRUE(open_after);
  EXPECT_EQ(asked_entry, -1);  // taken by the question
  EXPECT_FALSE(IsBacklogJumpRequested());
  EXPECT_EQ(GetBacklogCount(), 3);
}

// Choice sprites over the same render core.
class ChoiceSpritesTest : public BacklogViewTest {
 protected:
  void SetUp() override {
    BacklogViewTest::SetUp();
    if (IsSkipped()) return;
    ResetChoicesForTest();
    WritePicture(m_dir, "choice/frame", 200, 40, kBlue);
    GetChoiceSettings().defaultImages[0] = "choice/frame";
  }
  void TearDown() override {
    if (s_core) ReleaseSelectTextures();
    ResetChoicesForTest();
    BacklogViewTest::TearDown();
  }
  ChoiceEntry& Add(const std::string& label, int x, int y) {
    ChoiceEntry e;
    e.label = e.value = label;
    e.x = x;
    e.y = y;
    GetChoiceEntries().push_back(e);
    return GetChoiceEntries().back();
  }
};

TEST_F(ChoiceSpritesTest, GridNavigationWrapsByColumns) {
  GetChoiceSettings().arrangement.columns = 3;
  for (int i = 0; i < 5; ++i) Add("e" + std::to_string(i), 0, 0);
  EXPECT_EQ(NavigateSelectGrid(1, 0, 1), 4);
  EXPECT_EQ(NavigateSelectGrid(4, 0, 1), 1);
  EXPECT_EQ(NavigateSelectGrid(0, 0, -1), 3);
  EXPECT_EQ(NavigateSelectGrid(2, 0, -1), 2);
  EXPECT_EQ(NavigateSelectGrid(-1, -1, 0), 4);
  GetChoiceEntries()[0].enabled = false;
  EXPECT_EQ(NavigateSelectGrid(-1, 1, 0), 1);
}

TEST_F(ChoiceSpritesTest, FadeUpStartsHigherAndTransparentThenEasesIn) {
  ManualClock clock;
  clock.SetUs(10'000'000);
  ChoiceEntry& e = Add("north", 100, 300);
  e.show = {"fadeUp", 300, 100};
  LoadSelectImages();
  ASSERT_EQ(GetChoiceEntries()[0].w, 200);
  const std::uint64_t start = NowMs();
  BuildSelectSprites(1.0, 0, 0, -1, -1, start, true, false);
  ASSERT_EQ(GetSelectSprites().size(), 2u);  // frame and label
  EXPECT_EQ(GetSelectSprites()[0].y, 300 - 2 * 40);
  EXPECT_EQ(GetSelectSprites()[0].opacity, 0.0f);
  clock.AdvanceMs(250);  // t = 0.5: 1 - 0.5^3
  BuildSelectSprites(1.0, 0, 0, -1, -1, start, true, false);
  EXPECT_NEAR(GetSelectSprites()[0].opacity, 0.875f, 1e-4);
  clock.AdvanceMs(200);
  BuildSelectSprites(2.0, 10, 20, -1, -1, start, true, false);
  EXPECT_EQ(GetSelectSprites()[0].x, 210);
  EXPECT_EQ(GetSelectSprites()[0].y, 620);
  EXPECT_EQ(GetSelectSprites()[0].width, 400);
  EXPECT_EQ(GetSelectSprites()[0].samplerMode, 2);
  EXPECT_EQ(MaxSelectAnimationMs(true), 400);
}

// Entries that share a frame picture each get a texture of their own; an
// entry's own picture, and one that cannot be read, stay that entry's.
TEST_F(ChoiceSpritesTest, EntriesSharingAFramePictureGetTexturesOfTheirOwn) {
  WritePicture(m_dir, "choice/wide", 300, 50, kBlue);
  Add("a", 0, 0);
  Add("b", 0, 60).images[0] = "choice/wide";
  Add("c", 0, 120);
  Add("d", 0, 180).images[0] = "choice/none";
  Add("e", 0, 240).images[0] = "choice/wide";
  LoadSelectImages();
  const std::vector<ChoiceEntry>& e = GetChoiceEntries();
  const std::vector<std::pair<int, int>> sizes{{200, 40}, {300, 50}, {200, 40}, {0, 0}, {300, 50}};
  std::set<int> ids;
  for (std::size_t i = 0; i < e.size(); ++i) {
    EXPECT_EQ(std::make_pair(e[i].w, e[i].h), sizes[i]) << i;
    if (i == 3) {
      EXPECT_EQ(e[i].textureIds[0], 0);
      continue;
    }
    EXPECT_GT(e[i].textureIds[0], 0) << i;
    ids.insert(e[i].textureIds[0]);
  }
  EXPECT_EQ(ids.size(), 4u);
}

TEST_F(ChoiceSpritesTest, TheTimeGaugeShrinksAndArrowsFollowThePage) {
  Add("a", 100, 300);
  LoadSelectImages();
  ChoiceTimeLimit& t = GetChoiceTimeLimit();
  t.limitMs = 10000;
  t.elapsedMs = 8000;
  BuildSelectSprites(1.0, 0, 0, -1, -1, 0, false, false);
  ASSERT_EQ(GetSelectSprites().size(), 4u);  // frame, label, gauge back, fill
  EXPECT_EQ(GetSelectSprites()[2].y, 300 - 18);
  EXPECT_EQ(GetSelectSprites()[2].width, 200);
  EXPECT_EQ(GetSelectSprites()[3].width, 40);
  t.limitMs = 0;

  ChoicePaging& p = GetChoicePaging();
  p.active = true;
  p.count = 3;
  p.perPage = 1;
  p.firstRow = 0;
  BuildSelectSprites(1.0, 0, 0, -1, -1, 0, false, false);
  ASSERT_EQ(GetSelectSprites().size(), 3u);  // frame, label, the down arrow only
  EXPECT_EQ(GetSelectSprites()[2].x, 310);
  EXPECT_EQ(HitTestSelectArrows(315, 300 + 13 - 8 + 5, 1.0, 0, 0), 1);
  EXPECT_EQ(HitTestSelectArrows(315, 100, 1.0, 0, 0), 0);
  p.firstRow = 2;
  BuildSelectSprites(1.0, 0, 0, -1, -1, 0, false, false);
  EXPECT_EQ(GetSelectSprites().size(), 3u) << "the up arrow only on the last page";
  p = ChoicePaging{};
}

}  // namespace
}  // namespace torvex
