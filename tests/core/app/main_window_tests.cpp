// The main window: host-window access, private messages, close handling,
// resize deferral and the menu-bar state.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/pump.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/run_loop.h"

namespace torvex {
namespace {

// A handler may post further messages, so the loop stops only when a pass dispatches nothing.
// Tests call this before they check anything that arrives through the pump.
void Drain() {
  while (PumpPendingMessages() > 0) {
  }
}

// Each test gets a shown 640 by 360 window, registered both as the main window and as the host
// window. Those registrations, the quit latch and the dialog hook live outside the fixture, so
// they must be set or reset around each test.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitPump(nullptr, nullptr));
    // The quit latch is global: left set by an earlier test, it would make waits return at once
    // and IsQuitPending() read true from the start.
    ClearQuit();
    WindowCreateInfo info;
    info.title = "test";
    info.client_width = 640;
    info.client_height = 360;
    ASSERT_TRUE(m_window.Create(info, nullptr));
    SetMainWindow(&m_window);
    HostWindow::Set(m_window.handle());
    m_window.platform()->Show();
    // Showing the window may queue messages; they are dispatched here so that a test begins with
    // an empty queue.
    Drain();
  }
  void TearDown() override {
    // The global pointer goes first, so nothing can reach the window through it during
    // destruction. A test may already have destroyed the window itself, so Destroy() has to bear a
    // second call.
    SetMainWindow(nullptr);
    m_window.Destroy();
    // Hooks capture locals of the test body by reference, and those are gone by now.
    SetDialogAnswerHook(nullptr);
    ClearQuit();
  }
  MainWindow m_window;
};

TEST_F(MainWindowTest, HostWindowAnswersOnlyALiveWindow) {
  // The capture must exist before the first Get(), whose log lines are checked at the end. The two
  // checks look at the whole log, so the handle and valid=0 need not stand on one line.
  DebugCapture capture;
  WindowHandle handle = m_window.handle();
  EXPECT_EQ(HostWindow::Get(), handle);
  EXPECT_EQ(HostWindow::GetOrActive(), handle);
  m_window.Destroy();
  EXPECT_EQ(HostWindow::Get(), nullptr);
  HostWindow::Set(handle);  // a stale handle is not a window
  EXPECT_EQ(HostWindow::Get(), nullptr);
  EXPECT_TRUE(capture.Contains("[HostWindow::Get] hwnd=0x"));
  EXPECT_TRUE(capture.Contains("valid=0"));
  // TearDown() does not reset the host window, so the stale handle is cleared here.
  HostWindow::Set(nullptr);
}

TEST_F(MainWindowTest, PrivateMessages) {
  EXPECT_EQ(m_window.SendPrivateMessage(MainWindowMessage::kFullscreenQuery, 0), 0);
  // The rate is clamped to 1 through 1000 and the message still answers 1: 5000 is stored as 1000,
  // and 0 as 1.
  EXPECT_EQ(m_window.SendPrivateMessage(MainWindowMessage::kSetFps, 5000), 1);
  EXPECT_EQ(RunLoop::GetTargetFps(), 1000);
  EXPECT_EQ(m_window.SendPrivateMessage(MainWindowMessage::kSetFps, 0), 1);
  EXPECT_EQ(RunLoop::GetTargetFps(), 1);
  // The target rate belongs to the run loop, not to the window, and would carry over into later
  // tests.
  RunLoop::SetTargetFps(60);
  // No set_screen_mode hook is installed at this point, so the 0 does not tell whether the missing
  // hook or the mode number 7 was the reason.
  EXPECT_EQ(m_window.SendPrivateMessage(MainWindowMessage::kSetScreenMode, 7), 0);
  EXPECT_EQ(m_window.SendPrivateMessage(MainWindowMessage::kResizeDeferralQuery, 0), 0);
  bool full = false;
  m_window.hooks().set_virtual_fullscreen = [&](bool on) {
    full = on;
    return true;
  };
  // Reads the same variable the setter hook writes, so the toggle below finds full screen on and
  // asks for off. Both the set and the toggle answer 1 for a request carried out, not for the new
  // state.
  m_window.hooks().is_fullscreen = [&] { return full; };
  EXPECT_EQ(m_window.SendPrivateMessage(MainWindowMessage::kSetVirtualFullscreen, 1), 1);
  EXPECT_EQ(m_window.SendPrivateMessage(MainWindowMessage::kFullscreenQuery, 0), 1);
  EXPECT_EQ(m_window.SendPrivateMessage(MainWindowMessage::kToggleVirtualFullscreen, 0), 1);
  EXPECT_FALSE(full);
}

TEST_F(MainWindowTest, DeferredResizeIsPostedOnce) {
  int resizes = 0;
  m_window.hooks().resize_swap_chain = [&] { ++resizes; };
  DeferSwapChainResize(true);
  // Two notes during one deferral merge into a single pending mark, which is why one resize is
  // expected and not two.
  NoteSwapChainResizePending();
  NoteSwapChainResizePending();
  Drain();
  EXPECT_EQ(resizes, 0) << "collected while deferred";
  DeferSwapChainResize(false);
  // Comes before the pump has run: the first release must already have used up the pending mark,
  // or this call would post a second resize.
  DeferSwapChainResize(false);
  Drain();
  EXPECT_EQ(resizes, 1);
  DeferSwapChainResize(false);
  Drain();
  EXPECT_EQ(resizes, 1) << "nothing pending";
}

TEST_F(MainWindowTest, CloseConfirmationDecides) {
  int fades = 0, suspends = 0;
  CloseChoice answer = CloseChoice::kCancel;
  // The answer is captured by reference, so changing the variable later changes what the second
  // close request is told.
  m_window.hooks().confirm_close = [&] { return answer; };
  m_window.hooks().close_fade = [&] { ++fades; };
  m_window.hooks().request_suspend = [&] { ++suspends; };
  m_window.platform()->RequestClose();
  Drain();
  EXPECT_FALSE(IsQuitPending());
  EXPECT_TRUE(m_window.platform()->IsVisible());
  // The fade belongs to a close that goes ahead; a cancelled one leaves the window visible and
  // runs no hook but the question.
  EXPECT_EQ(fades, 0);
  answer = CloseChoice::kSuspend;
  m_window.platform()->RequestClose();
  Drain();
  EXPECT_TRUE(IsQuitPending());
  EXPECT_EQ(QuitExitCode(), 0);
  EXPECT_EQ(suspends, 1);
  EXPECT_EQ(fades, 1);
}

TEST_F(MainWindowTest, ExitMenuItemClosesThroughTheSameRoad) {
  m_window.InstallDefaultMenu();
  // No confirm_close hook is installed here, so the close goes through without a question and ends
  // in a pending quit.
  m_window.OnCommand(kMenuIdExit);
  Drain();
  EXPECT_TRUE(IsQuitPending());
}

// The game's menu bar numbers its items from 1000 as well: once it replaced
// the default menu, an item of the game with the exit item's id is no exit.
TEST_F(MainWindowTest, DefaultMenuIdsMeanNothingOnceTheGamesMenuReplacedIt) {
  m_window.InstallDefaultMenu();
  MenuItemSpec note;
  note.id = kMenuIdExit;
  note.text = "Note";
  m_window.ReplaceMenuBar({note});
  m_window.OnCommand(kMenuIdExit);
  Drain();
  EXPECT_FALSE(IsQuitPending());
}

// The flag accessors follow the main window's menu state and read false
// once no main window is set.
TEST_F(MainWindowTest, NativeMenuFlagsFollowTheMainWindow) {
  m_window.InstallDefaultMenu();
  m_window.menu_state().default_mode = "dynamic";
  m_window.ApplyAutoHideMode(true);
  EXPECT_TRUE(IsNativeMenuAutoHide()) << "lower-cased mode decides";
  m_window.ApplyAutoHideMode(false);
  EXPECT_FALSE(IsNativeMenuAutoHide());
  EXPECT_TRUE(IsNativeMenuVisible()) << "auto-hide off attaches a band that is neither shown nor put away";
  // Written straight into the state, because the accessor has to read this very field and keep no
  // copy of its own.
  m_window.menu_state().manual_hidden = true;
  EXPECT_TRUE(IsNativeMenuManuallyHidden());
  SetNativeMenuAutoHide(true);
  EXPECT_TRUE(m_window.menu_state().auto_hide);
  // The window keeps its flags, with auto-hide and manual hiding both on, so the false answers
  // below come from the missing main window alone.
  SetMainWindow(nullptr);
  EXPECT_FALSE(IsNativeMenuVisible() || IsNativeMenuManuallyHidden() || IsNativeMenuAutoHide());
  SetNativeMenuAutoHide(false);  // nothing to store in
  EXPECT_TRUE(m_window.menu_state().auto_hide);
}

TEST_F(MainWindowTest, AltEnterSwitchesScreenModes) {
  std::vector<int> modes;
  bool full = false;
  // The first Alt+Enter asks for mode 1, is refused and falls back to 2, which sets full. The
  // second sees full screen on and asks for 0, giving 1, 2, 0.
  m_window.hooks().set_screen_mode = [&](int mode) {
    modes.push_back(mode);
    if (mode == 1) return false;  // swap-chain full screen refused: borderless next
    full = mode != 0;
    return true;
  };
  m_window.hooks().is_fullscreen = [&] { return full; };
  InputEvent key;
  key.kind = InputKind::kKeyDown;
  key.key = 0x0D;
  key.modifiers = kModAlt;
  ASSERT_TRUE(InjectInputEvent(key));
  // The first press must be handled before the second is injected, since the second one's choice
  // depends on the full-screen state the first leaves.
  Drain();
  ASSERT_TRUE(InjectInputEvent(key));
  Drain();
  EXPECT_EQ(modes, (std::vector<int>{1, 2, 0}));
}

// The default menu on an auto-hidden band, the pointer far below it.
class MenuKeyTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // Placed before Dynamic is chosen: at y 300 the pointer is far below the zone that shows the
    // band, so the hover check cannot bring the bar and only keys can.
    m_window.platform()->SetCursorPos(100, 300);
    m_window.InstallDefaultMenu();
    m_window.OnSystemCommand(kSysMenuDynamic);
    Drain();
  }
  // Injects press and release with the same modifiers, then pumps. A failed ASSERT leaves only
  // this helper, not the calling test. The event carries no text, so a menu that matches on text
  // needs an event built by hand.
  void Press(int key, std::uint32_t modifiers = 0) {
    InputEvent e;
    e.kind = InputKind::kKeyDown;
    e.key = key;
    e.modifiers = modifiers;
    ASSERT_TRUE(InjectInputEvent(e));
    e.kind = InputKind::kKeyUp;
    ASSERT_TRUE(InjectInputEvent(e));
    Drain();
  }
  // Lets the 30 ms hover check run a few times.
  void LetHoverRun() {
    // 120 ms leaves room for about four checks; waiting in slices of 10 ms keeps the pump
    // dispatching the timer meanwhile.
    const std::uint64_t until = NowMs() + 120;
    while (NowMs() < until) WaitEventOrMessage(nullptr, 10);
  }
  // The platform's bar and the stored state must agree for a true answer; one of them being off is
  // enough for false.
  bool BarShown() { return m_window.platform()->IsMenuBarVisible() && m_window.menu_state().visible; }
  bool BarLit() { return m_window.platform()->IsMenuBarKeyboardActive() && m_window.menu_state().menu_loop_active; }
};

// Win32 virtual-key codes. Letters have their upper-case ASCII value there, which is why tests
// pass 'A' or 'H' directly.
constexpr int kAlt = 0x12, kF10 = 0x79, kEscape = 0x1B, kReturn = 0x0D, kRight = 0x27, kDown = 0x28;

TEST_F(MenuKeyTest, AltOrF10ShowsTheHiddenBarLitAndEscapeOrTheKeyAgainPutsItAway) {
  ASSERT_TRUE(m_window.menu_state().auto_hide);
  ASSERT_FALSE(BarShown());
  for (int key : {kAlt, kF10}) {
    SCOPED_TRACE(key);
    Press(key);
    EXPECT_TRUE(BarShown());
    EXPECT_TRUE(BarLit());
    // With the pointer at y 300 a shown bar would normally be hidden by these checks; the active
    // menu loop is what prevents it.
    LetHoverRun();
    EXPECT_TRUE(BarShown()) << "the pointer's distance does not take a lit bar away";
    Press(kEscape);
    LetHoverRun();
    EXPECT_FALSE(BarLit());
    EXPECT_FALSE(BarShown());
    Press(key);
    EXPECT_TRUE(BarLit());
    // The second press works as a toggle, and nothing waits for the hover check before the bar is
    // expected to be gone.
    Press(key);
    EXPECT_FALSE(BarLit());
    EXPECT_FALSE(BarShown());
  }
}

TEST_F(MenuKeyTest, AltWithAnotherKeyOrAPutAwayBarLeavesItHidden) {
  InputEvent e;
  e.kind = InputKind::kKeyDown;
  e.key = kAlt;
  // Press() would release Alt at once, so Alt is held by hand around the A. Alt counts as the menu
  // key only if no other key came between its press and its release.
  ASSERT_TRUE(InjectInputEvent(e));
  Press('A', kModAlt);
  e.kind = InputKind::kKeyUp;
  ASSERT_TRUE(InjectInputEvent(e));
  Drain();
  EXPECT_FALSE(BarShown());
  // Asks the platform directly, because BarLit() would also be false if just the state's flag were
  // off.
  EXPECT_FALSE(m_window.platform()->IsMenuBarKeyboardActive());

  m_window.OnSystemCommand(kSysMenuAlwaysHide);
  Drain();
  Press(kAlt);
  EXPECT_FALSE(BarShown());
  EXPECT_FALSE(m_window.platform()->IsMenuBarKeyboardActive());
}

// Alt with a title's access key brings the auto-hidden bar with that menu
// open; the item's own access key chooses it, and the bar goes away again.
TEST_F(MenuKeyTest, AltWithAnAccessKeyOpensItsMenuOnTheHiddenBar) {
  int chosen = 0;
  m_window.hooks().handle_command = [&](int id) {
    chosen = id;
    return true;
  };
  ASSERT_FALSE(BarShown());
  BeginInputHold();  // a wait holds the game's keys: not the access key
  Press('H', kModAlt);
  EXPECT_TRUE(BarShown());
  EXPECT_TRUE(BarLit());
  // バージョン情報(&A): a menu matches the key's text.
  InputEvent a;
  a.kind = InputKind::kKeyDown;
  a.key = 'A';
  a.text = u"a";
  ASSERT_TRUE(InjectInputEvent(a));
  Drain();
  // The chosen id is read only after the hold has ended and the pump has run once more, so it does
  // not matter on which side of the hold the command arrives.
  EndInputHold();
  Drain();
  EXPECT_EQ(chosen, kMenuIdAbout);
  LetHoverRun();
  EXPECT_FALSE(BarShown());
}

// Alt+H on a shown bar opens ヘルプ through its access key; the window
// system hands the H to the shortcut alone, so the window sees only Alt
// pressed and released, which must not count as Alt alone.
TEST_F(MenuKeyTest, AnAccessKeysMenuStaysOpenWhenAltIsReleased) {
  // The band chosen Dynamic stays away a while before the pointer brings it.
  const std::uint64_t held_until = m_window.menu_state().hold_until_ms;
  while (NowMs() < held_until) WaitEventOrMessage(nullptr, 10);
  // Row 5 lies inside the zone that shows the band, and the hover is evaluated directly instead of
  // waiting for the timer.
  m_window.platform()->SetCursorPos(100, 5);
  m_window.EvaluateHover();
  ASSERT_TRUE(BarShown());
  InputEvent alt;
  alt.kind = InputKind::kKeyDown;
  alt.key = kAlt;
  ASSERT_TRUE(InjectInputEvent(alt));
  Drain();
  auto* top = static_cast<QWidget*>(m_window.handle());
  // focusWidget() is null while no child has the focus; the key then goes to the top-level widget
  // itself.
  QWidget* focus = top->focusWidget() != nullptr ? top->focusWidget() : top;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_H, Qt::AltModifier, QStringLiteral("h"));
  // sendEvent() delivers synchronously and does not take ownership, so the event may live on the
  // stack.
  QCoreApplication::sendEvent(focus, &press);
  Drain();
  ASSERT_TRUE(BarLit()) << "Alt+H opened ヘルプ";
  alt.kind = InputKind::kKeyUp;
  ASSERT_TRUE(InjectInputEvent(alt));
  Drain();
  EXPECT_TRUE(BarLit());
  // A lit bar with no menu open needs one Escape; here a menu is open as well, so two are pressed.
  Press(kEscape);
  Press(kEscape);
  EXPECT_FALSE(BarLit());
}

TEST_F(MenuKeyTest, KeysAloneChooseAnItemWhileAWaitHoldsTheGamesInput) {
  int chosen = 0;
  m_window.hooks().handle_command = [&](int id) {
    chosen = id;
    return true;
  };
  BeginInputHold();
  Press(kAlt);
  ASSERT_TRUE(BarLit()) << "the menu key is no input a wait keeps";
  // Without this the Alt press would still be in the held queue, and the peek for key presses
  // below would find it.
  DiscardHeldInput();  // the wait took the Alt press and release
  Press(kRight);       // ヘルプ(&H)
  Press(kDown);        // opens it; its first item is lit
  Press(kReturn);
  // Only the release of the Return that chose the item is left to the game.
  EXPECT_FALSE(PeekInputEvent(nullptr, InputKindBit(InputKind::kKeyDown), false)) << "the bar's keys are not the game's";
  EndInputHold();
  Drain();
  EXPECT_EQ(chosen, kMenuIdHelp);
  LetHoverRun();
  EXPECT_FALSE(BarLit());
  EXPECT_FALSE(BarShown());
}

TEST_F(MainWindowTest, ExitDialogAndHelpUseTheirTexts) {
  std::string caption, text;
  // The hook's return value stands for the player's answer: 0 makes the exit dialog return true, 1
  // makes it return false.
  SetDialogAnswerHook([&](const std::string& c, const std::string& t) {
    caption = c;
    text = t;
    return 0;
  });
  EXPECT_TRUE(ShowExitResourceDialog(m_window.handle()));
  EXPECT_EQ(caption, "終了確認");
  EXPECT_EQ(text, "本当に終了しますか？");
  SetDialogAnswerHook([](const std::string&, const std::string&) { return 1; });
  EXPECT_FALSE(ShowExitResourceDialog(m_window.handle()));
  SetDialogAnswerHook([&](const std::string& c, const std::string&) {
    caption = c;
    return 0;
  });
  EXPECT_TRUE(ShowHelp(m_window.handle()));
  EXPECT_EQ(caption, "Help");
}

// The player chooses Dynamic in the window menu with the pointer still at
// the top of the window: the band goes at once and stays away a while
// before the pointer may bring it again.
TEST_F(MainWindowTest, ChoosingDynamicTakesTheBandOffUnderThePointer) {
  m_window.InstallDefaultMenu();
  ASSERT_TRUE(m_window.platform()->IsMenuBarVisible());
  m_window.platform()->SetCursorPos(100, 5);
  Drain();
  // Taken before the choice, so the hold's start cannot be earlier and the bound of 600 ms below
  // holds on a slow machine too.
  const std::uint64_t chosen_at = NowMs();
  m_window.OnSystemCommand(kSysMenuDynamic);
  Drain();
  EXPECT_FALSE(m_window.platform()->IsMenuBarVisible()) << "the pointer on the band kept it";
  EXPECT_FALSE(m_window.menu_state().visible);
  EXPECT_TRUE(m_window.menu_state().auto_hide);
  const std::uint64_t held_until = m_window.menu_state().hold_until_ms;
  EXPECT_GE(held_until, chosen_at + 600);
  // A pointer that has not moved shows nothing, so each evaluation gets a new row. Left at 5, the
  // band could stay away for that reason and the hold would not be tested.
  m_window.platform()->SetCursorPos(100, 6);
  m_window.EvaluateHover();
  EXPECT_FALSE(m_window.platform()->IsMenuBarVisible()) << "held away";
  while (NowMs() < held_until) WaitEventOrMessage(nullptr, 10);
  m_window.platform()->SetCursorPos(100, 7);
  m_window.EvaluateHover();
  EXPECT_TRUE(m_window.platform()->IsMenuBarVisible()) << "the pointer brings it after the hold";
}

TEST(MenuBar, DescribeState) {
  MainMenuState state;
  EXPECT_EQ(DescribeMenuBarState(state), "feature=1 visible=0 manualHidden=0 autoHide=0 defaultMode=AlwaysShow");
  state.visible = true;
  state.auto_hide = true;
  state.default_mode = "Dynamic";
  EXPECT_EQ(DescribeMenuBarState(state), "feature=1 visible=1 manualHidden=0 autoHide=1 defaultMode=Dynamic");
}

TEST(MenuBar, BuiltinEntriesFollowFlags) {
  // With both flags off not even the separator is added.
  EXPECT_TRUE(BuiltinSystemMenuEntries({}, "AlwaysShow").empty());
  auto entries = BuiltinSystemMenuEntries({true, true}, "dynamic");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_TRUE(entries[0].separator);
  EXPECT_EQ(entries[1].id, kSysMenuSystemInfo);
  EXPECT_EQ(entries[1].text, "システム情報(&I)...");
  EXPECT_EQ(entries[2].text, "メニューバー");
  ASSERT_EQ(entries[2].children.size(), 3u);
  EXPECT_EQ(entries[2].children[0].id, kSysMenuAlwaysShow);
  EXPECT_FALSE(entries[2].children[0].checked);
  // The lower-case mode still ticks the Dynamic entry, as mode names are compared without regard
  // to case.
  EXPECT_TRUE(entries[2].children[2].checked);
}

TEST(MenuBar, AutoHideModeAndHold) {
  // The first argument is a gate: when false, nothing else counts. When it is true, either the
  // second argument or the mode Dynamic is enough.
  EXPECT_FALSE(AutoHideWanted(false, true, "Dynamic"));
  EXPECT_TRUE(AutoHideWanted(true, true, "AlwaysShow"));
  EXPECT_TRUE(AutoHideWanted(true, false, "DYNAMIC"));
  EXPECT_FALSE(AutoHideWanted(true, false, "AlwaysShow"));
  MainMenuState state;
  // The arguments are the duration and then the current time: 1000 + 800 gives 1800. The next call
  // would give 1100, which is earlier and so ignored.
  MenuBarHoldMessage(&state, 800, 1000);
  EXPECT_EQ(state.hold_until_ms, 1800u);
  MenuBarHoldMessage(&state, 100, 1000);
  EXPECT_EQ(state.hold_until_ms, 1800u) << "a later deadline stays";
  MenuBarHoldMessage(&state, 1000000, 1000);
  EXPECT_EQ(state.hold_until_ms, 61000u) << "capped at 60000 ms";
}

TEST(MenuBar, HoverDecisions) {
  using A = MenuHoverAction;
  struct Case {
    const char* name;
    MainMenuState state;
    MenuHoverInput input;
    A expected;
  };
  MainMenuState hidden;
  hidden.auto_hide = true;
  MainMenuState shown = hidden;
  shown.visible = true;
  MainMenuState manual = hidden;
  manual.manual_hidden = true;
  MainMenuState held = hidden;
  // The sample inputs use a time of 1000, so this hold is still running when its case is
  // evaluated.
  held.hold_until_ms = 5000;
  MainMenuState looping = shown;
  looping.menu_loop_active = true;
  MainMenuState off;
  auto at = [](int x, int y) {
    MenuHoverInput in;
    in.now_ms = 1000;
    in.x = x;
    in.y = y;
    return in;
  };
  // The coordinates alone would keep the band; only the inside flag makes this case hide it.
  MenuHoverInput outside = at(10, 10);
  outside.inside_window = false;
  // Row 200 in the window is far below the zone, so the case can show the band only if full screen
  // goes by screen_y.
  MenuHoverInput full_top = at(10, 200);
  full_top.full_screen = true;
  full_top.screen_y = 30;
  const Case cases[] = {
      {"near the top shows", hidden, at(10, 20), A::kShow},
      {"below the zone stays hidden", hidden, at(10, 40), A::kNone},
      {"shown band has the wider zone", shown, at(10, 40), A::kNone},
      {"shown band hides below its zone", shown, at(10, 60), A::kHide},
      {"leaving the window hides", shown, outside, A::kHide},
      {"manual hide wins", manual, at(10, 5), A::kNone},
      {"held", held, at(10, 5), A::kNone},
      {"open menu keeps the band", looping, at(10, 400), A::kNone},
      {"full screen top of the screen", hidden, full_top, A::kShow},
      {"auto-hide off", off, at(10, 5), A::kNone},
  };
  // Each case is copied because the evaluation writes to the state it is given. Row 40 gives no
  // action for a hidden or a shown band: the showing zone ends above it and the hiding zone below,
  // so a pointer there does not make the band flicker.
  for (Case c : cases) EXPECT_EQ(EvaluateMenuBarHover(&c.state, c.input), c.expected) << c.name;
  MainMenuState state = hidden;
  EXPECT_EQ(EvaluateMenuBarHover(&state, at(10, 20)), A::kShow);
  // Hides the band again but leaves the pointer position remembered from the first evaluation,
  // which is what stops the second one.
  state.visible = false;
  EXPECT_EQ(EvaluateMenuBarHover(&state, at(10, 20)), A::kNone) << "a pointer that did not move shows nothing";
}

TEST(ImageWindowPlacement, FitsShrinksCentresAndCoversAFullMonitor) {
  const DesktopRect area{100, 50, 800, 600};
  struct Case {
    const char* name;
    int iw, ih;
    bool covers;
    int dx, dy;
    DesktopRect expected;
  } cases[] = {
      {"small picture centred, never grown", 400, 300, false, 0, 0, {300, 200, 400, 300}},
      {"offsets move it", 400, 300, false, 10, -20, {310, 180, 400, 300}},
      {"wide picture shrunk to the width", 1600, 600, false, 0, 0, {100, 200, 800, 300}},
      {"tall picture shrunk to the height", 300, 1200, false, 0, 0, {425, 50, 150, 600}},
      {"a huge picture stops at 1 percent", 100000, 10, false, 0, 0, {0, 349, 1000, 1}},
      {"full-monitor main window: the whole area", 400, 300, true, 10, 10, area},
  };
  for (const Case& c : cases) {
    DesktopRect out;
    ASSERT_TRUE(PlaceImageWindow(c.iw, c.ih, area, c.covers, c.dx, c.dy, &out)) << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
  }
  DesktopRect out;
  // A picture without width has no scale, so the call reports failure instead of a rectangle.
  EXPECT_FALSE(PlaceImageWindow(0, 300, area, false, 0, 0, &out));
}

}  // namespace
}  // namespace torvex
