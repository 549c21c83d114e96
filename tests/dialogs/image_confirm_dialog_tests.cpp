// The image confirm dialog without its window: layout, input on fed events,
// fades, composition and snapshots.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/dialog_test_window.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/user_config.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "runtime/dialogs/image_confirm_dialog.h"
#include "runtime/dialogs/image_confirm_window.h"
#include "runtime/render/render_core.h"
#include "tests/platform/input_events.h"

namespace torvex {
namespace {

DialogBitmap Solid(int w, int h, std::uint32_t argb) {
  DialogBitmap b;
  b.width = w;
  b.height = h;
  b.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (std::size_t i = 0; i < b.pixels.size(); i += 4) {
    b.pixels[i] = static_cast<std::uint8_t>(argb);
    b.pixels[i + 1] = static_cast<std::uint8_t>(argb >> 8);
    b.pixels[i + 2] = static_cast<std::uint8_t>(argb >> 16);
    b.pixels[i + 3] = static_cast<std::uint8_t>(argb >> 24);
  }
  return b;
}

// A 1280 x 720 background with 200 x 60 buttons: yes green, its rollover
// yellow, its pressed picture red; no blue, its rollover white.
ImageConfirmRequest MakeRequest() {
  ImageConfirmRequest r;
  r.background = Solid(1280, 720, 0xFF202020u);
  r.yesImages[0] = Solid(200, 60, 0xFF00FF00u);
  r.yesImages[1] = Solid(200, 60, 0xFFFFFF00u);
  r.yesImages[2] = Solid(200, 60, 0xFFFF0000u);
  r.noImages[0] = Solid(200, 60, 0xFF0000FFu);
  r.noImages[1] = Solid(200, 60, 0xFFFFFFFFu);
  return r;
}

class ImageConfirmDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Test runs are in the no-activate mode, read once by the first dialog.
    setenv("TORVEX_TEST_NO_ACTIVATE", "1", 1);
    ResetConfirmSettingsForTests();
  }
  void TearDown() override { ResetConfirmSettingsForTests(); }
};

TEST_F(ImageConfirmDialogTest, DefaultRowCheckBoxAndScale) {
  ImageConfirmRequest r = MakeRequest();
  {
    ImageConfirmDialog d(r);
    ASSERT_TRUE(d.LoadAssets(1280, 720));
    EXPECT_EQ(d.yesButton().rect, (DialogRect{428, 636, 628, 696}));
    EXPECT_EQ(d.noButton().rect, (DialogRect{652, 636, 852, 696}));
    EXPECT_TRUE(d.checkRect().IsEmpty());
  }
  r.showDontAsk = true;
  {
    ImageConfirmDialog d(r);
    ASSERT_TRUE(d.LoadAssets(1280, 720));
    EXPECT_EQ(d.yesButton().rect.top, 606);
    EXPECT_EQ(d.noButton().rect.top, 606);
    EXPECT_EQ(d.checkRect(), (DialogRect{553, 680, 727, 696}));
  }
  const struct {
    int w, h;
    float scale;
    int offset_x;
  } owners[] = {{1920, 1080, 1.5f, 0}, {1920, 1200, 1.5f, 0}, {40, 20, 1.0f, 0},
                {2000, 720, 1.0f, 360}, {0, 0, 1.0f, 0}};
  for (const auto& o : owners) {
    SCOPED_TRACE(std::to_string(o.w) + "x" + std::to_string(o.h));
    ImageConfirmDialog d(r);
    ASSERT_TRUE(d.LoadAssets(o.w, o.h));
    EXPECT_FLOAT_EQ(d.scale(), o.scale);
    EXPECT_EQ(d.offsetX(), o.offset_x);
    EXPECT_EQ(d.offsetY(), 0);
  }
}

TEST_F(ImageConfirmDialogTest, SuspendRowAndCustomPositionsKeptInsideTheBackground) {
  ImageConfirmRequest r = MakeRequest();
  ImageConfirmDialog plain(r);
  ASSERT_TRUE(plain.LoadAssets(1280, 720));
  EXPECT_FALSE(plain.suspendPresent());

  r.customLayout = true;
  r.yesPos[0] = -5;
  r.yesPos[1] = 10;
  r.noPos[0] = 5000;
  r.noPos[1] = 5000;
  // In a 1920 x 1080 window the positions still stay on the 1280 x 720 background.
  ImageConfirmDialog d(r);
  ASSERT_TRUE(d.LoadAssets(1920, 1080));
  EXPECT_EQ(d.yesButton().rect, (DialogRect{0, 10, 200, 70}));
  EXPECT_EQ(d.noButton().rect, (DialogRect{1080, 660, 1280, 720}));

  r.singleButton = true;
  ImageConfirmDialog single(r);
  ASSERT_TRUE(single.LoadAssets(1280, 720));
  EXPECT_TRUE(single.noButton().rect.IsEmpty());

  // The picture check box is kept inside the background too.
  r.showDontAsk = true;
  r.checkOffImages[0] = Solid(30, 20, 0xFF808080u);
  r.checkOnImages[0] = Solid(30, 20, 0xFFC0C0C0u);
  r.checkPos[0] = 1270;
  r.checkPos[1] = -3;
  ImageConfirmDialog boxed(r);
  ASSERT_TRUE(boxed.LoadAssets(1280, 720));
  EXPECT_EQ(boxed.checkRect(), (DialogRect{1250, 0, 1280, 20}));
}

TEST_F(ImageConfirmDialogTest, MissingRequiredPicturesRefuse) {
  ImageConfirmRequest no_missing = MakeRequest();
  no_missing.noImages[0] = {};
  no_missing.singleButton = true;
  no_missing.customLayout = true;
  ImageConfirmRequest yes_missing = MakeRequest();
  yes_missing.yesImages[0] = {};
  ImageConfirmRequest background_missing = MakeRequest();
  background_missing.background = {};
  for (const ImageConfirmRequest* r : {&no_missing, &yes_missing, &background_missing}) {
    ImageConfirmDialog d(*r);
    EXPECT_FALSE(d.LoadAssets(1280, 720));
  }
  // Shown modally it answers "not shown" and leaves the open count at 0.
  bool shown = true;
  EXPECT_FALSE(ShowImageConfirmDialog(no_missing, &shown));
  EXPECT_FALSE(shown);
  EXPECT_FALSE(IsImageDialogOpen());
}

// Window points at scale 1: yes spans x 428..627, no 652..851, y 636..695.
TEST_F(ImageConfirmDialogTest, MouseAnswersOnlyForPressAndReleaseOnOneButton) {
  ImageConfirmRequest r = MakeRequest();
  ImageConfirmDialog d(r);
  ASSERT_TRUE(d.LoadAssets(1280, 720));
  EXPECT_TRUE(d.OnMouseMove(500, 650));
  EXPECT_TRUE(d.yesButton().hover);
  EXPECT_TRUE(d.OnMouseDown(500, 650));
  EXPECT_TRUE(d.yesButton().pressed);
  EXPECT_TRUE(d.OnMouseUp(640, 650));  // released in the gap
  EXPECT_FALSE(d.yesButton().pressed);
  EXPECT_FALSE(d.closing());
  EXPECT_FALSE(d.OnMouseUp(500, 650));  // nothing pressed any more
  EXPECT_FALSE(d.OnMouseDown(10, 10));
  EXPECT_FALSE(d.closing());

  ASSERT_TRUE(d.OnMouseDown(700, 650));
  ASSERT_TRUE(d.OnMouseUp(851, 695));  // the last pixel inside
  EXPECT_TRUE(d.closing());
  EXPECT_FALSE(d.yes());
  EXPECT_EQ(d.result(), kDialogResultNo);

  ImageConfirmDialog y(r);
  ASSERT_TRUE(y.LoadAssets(1280, 720));
  y.OnMouseDown(428, 636);
  y.OnMouseUp(627, 695);
  EXPECT_TRUE(y.yes());
  EXPECT_EQ(y.result(), kDialogResultYes);
  y.Cancel();  // a second decision is ignored
  EXPECT_TRUE(y.yes());
}

TEST_F(ImageConfirmDialogTest, KeysEscapeAndDefaultNo) {
  ImageConfirmRequest r = MakeRequest();
  {
    ImageConfirmDialog d(r);
    ASSERT_TRUE(d.LoadAssets(1280, 720));
    d.OnKey(DialogKey::kEnter, false);
    EXPECT_TRUE(d.yes());  // Enter without a choice is yes
  }
  {
    ImageConfirmDialog d(r);
    ASSERT_TRUE(d.LoadAssets(1280, 720));
    d.OnKey(DialogKey::kEscape, false);
    EXPECT_TRUE(d.closing());
    EXPECT_EQ(d.result(), kDialogResultNo);
  }
  r.defaultNo = true;
  {
    ImageConfirmDialog d(r);
    ASSERT_TRUE(d.LoadAssets(1280, 720));
    d.ApplyDefaultFocus();
    EXPECT_EQ(d.focus(), kDialogFocusNo);
    EXPECT_TRUE(d.noButton().hover);
    // The move that comes with the opening keeps the highlight; another clears it.
    EXPECT_FALSE(d.OnMouseMove(5, 5));
    EXPECT_EQ(d.focus(), kDialogFocusNo);
    EXPECT_FALSE(d.OnMouseMove(5, 5));
    EXPECT_EQ(d.focus(), kDialogFocusNo);
    d.OnMouseMove(6, 5);
    EXPECT_EQ(d.focus(), kDialogFocusNone);
    EXPECT_FALSE(d.noButton().hover);
    // Focus 0 with defaultNo: a held Enter does nothing, a fresh one answers No.
    d.OnKey(DialogKey::kEnter, true);
    EXPECT_FALSE(d.closing());
    d.OnKey(DialogKey::kEnter, false);
    EXPECT_TRUE(d.closing());
    EXPECT_FALSE(d.yes());
  }
  {
    ImageConfirmDialog d(r);
    ASSERT_TRUE(d.LoadAssets(1280, 720));
    d.ApplyDefaultFocus();
    d.OnKey(DialogKey::kEnter, false);
    EXPECT_TRUE(d.closing());
    EXPECT_FALSE(d.yes());
  }
}

TEST_F(ImageConfirmDialogTest, ArrowKeysWalkTheButtonsAndTheCheckBox) {
  ImageConfirmRequest r = MakeRequest();
  r.showDontAsk = true;
  ImageConfirmDialog d(r);
  ASSERT_TRUE(d.LoadAssets(1280, 720));
  const struct {
    DialogKey key;
    int focus;
  } steps[] = {
      {DialogKey::kLeft, kDialogFocusYes},  {DialogKey::kLeft, kDialogFocusYes},   {DialogKey::kRight, kDialogFocusNo},
      {DialogKey::kRight, kDialogFocusNo},  {DialogKey::kUp, kDialogFocusNo},      {DialogKey::kDown, kDialogFocusCheck},
      {DialogKey::kLeft, kDialogFocusCheck}, {DialogKey::kUp, kDialogFocusNo},
  };
  for (const auto& s : steps) {
    d.OnKey(s.key, false);
    EXPECT_EQ(d.focus(), s.focus);
  }
  d.OnKey(DialogKey::kDown, false);
  d.OnKey(DialogKey::kSpace, false);
  EXPECT_TRUE(d.ticked());
  d.OnKey(DialogKey::kSpace, true);  // held: no second toggle
  EXPECT_TRUE(d.ticked());
  EXPECT_FALSE(d.closing());
  d.OnKey(DialogKey::kUp, false);
  d.OnKey(DialogKey::kEnter, false);
  EXPECT_TRUE(d.closing());
  EXPECT_FALSE(d.yes());
  EXPECT_TRUE(d.ticked());
}

TEST_F(ImageConfirmDialogTest, FadesFollowTheClockAndSlowFramesSkipThem) {
  ImageConfirmRequest r = MakeRequest();
  r.animation = 0;
  ImageConfirmDialog d(r);
  ASSERT_TRUE(d.LoadAssets(1280, 720));
  d.BeginFadeIn(1000, 5);
  EXPECT_EQ(d.alpha(), 0);
  EXPECT_EQ(d.Advance(1150), ImageConfirmDialog::Phase::kOpening);
  EXPECT_EQ(d.alpha(), 223);  // (0.5 - 1)^3 + 1 = 0.875
  EXPECT_EQ(d.Advance(1300), ImageConfirmDialog::Phase::kOpen);
  EXPECT_EQ(d.alpha(), 255);
  d.Cancel();
  EXPECT_EQ(d.Advance(2000), ImageConfirmDialog::Phase::kClosing);
  d.Advance(2100);
  EXPECT_EQ(d.alpha(), 127);
  EXPECT_EQ(d.Advance(2200), ImageConfirmDialog::Phase::kDone);

  r.animation = 3;
  ImageConfirmDialog slide(r);
  ASSERT_TRUE(slide.LoadAssets(1280, 720));
  slide.BeginFadeIn(0, 5);
  EXPECT_EQ(slide.slide(), 108);  // 0.3 x half the window height
  EXPECT_FLOAT_EQ(slide.zoom(), 0.85f);

  ImageConfirmDialog slow(r);
  ASSERT_TRUE(slow.LoadAssets(1280, 720));
  slow.BeginFadeIn(0, kDialogSlowPaintMs + 1);
  EXPECT_EQ(slow.phase(), ImageConfirmDialog::Phase::kOpen);
  EXPECT_EQ(slow.alpha(), 255);
  slow.Cancel();
  EXPECT_EQ(slow.phase(), ImageConfirmDialog::Phase::kDone);
}

std::uint32_t PixelAt(const std::vector<std::uint8_t>& frame, int width, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  return (static_cast<std::uint32_t>(frame[i + 3]) << 24) | (static_cast<std::uint32_t>(frame[i + 2]) << 16) |
         (static_cast<std::uint32_t>(frame[i + 1]) << 8) | frame[i];
}

TEST_F(ImageConfirmDialogTest, ComposedFrameShowsEachPictureInItsRectangle) {
  std::string error;
  if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
  ImageConfirmRequest r = MakeRequest();
  ImageConfirmDialog d(r);
  ASSERT_TRUE(d.LoadAssets(1280, 720));
  std::vector<std::uint8_t> frame;
  ASSERT_TRUE(d.Compose(&frame));
  ASSERT_EQ(frame.size(), 1280u * 720u * 4u);
  // The backdrop at 0.6 alpha (153, give or take the painter's rounding); the
  // buttons exactly inside their rectangles.
  EXPECT_NEAR(static_cast<int>(PixelAt(frame, 1280, 10, 10) >> 24), 153, 1);
  EXPECT_EQ(PixelAt(frame, 1280, 428, 636), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(frame, 1280, 627, 695), 0xFF00FF00u);
  EXPECT_NEAR(static_cast<int>(PixelAt(frame, 1280, 628, 695) >> 24), 153, 1);
  EXPECT_NEAR(static_cast<int>(PixelAt(frame, 1280, 427, 636) >> 24), 153, 1);
  EXPECT_EQ(PixelAt(frame, 1280, 652, 636), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(frame, 1280, 851, 695), 0xFF0000FFu);
  EXPECT_NEAR(static_cast<int>(PixelAt(frame, 1280, 852, 695) >> 24), 153, 1);
  // Rollover and pressed pictures.
  d.OnMouseMove(700, 650);
  d.OnMouseDown(500, 650);
  ASSERT_TRUE(d.Compose(&frame));
  EXPECT_EQ(PixelAt(frame, 1280, 700, 650), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(frame, 1280, 500, 650), 0xFFFF0000u);

  // A wider window: the background centred, bands on both sides.
  ImageConfirmDialog wide(r);
  ASSERT_TRUE(wide.LoadAssets(1480, 720));
  ASSERT_TRUE(wide.Compose(&frame));
  EXPECT_EQ(PixelAt(frame, 1480, 99, 10), 0x99202020u);
  EXPECT_EQ(PixelAt(frame, 1480, 528, 636), 0xFF00FF00u);
  EXPECT_NEAR(static_cast<int>(PixelAt(frame, 1480, 527, 636) >> 24), 153, 1);
}

// A question drawn on the canvases an earlier one handed back shows its own
// background and buttons: its frame is the one a question on fresh canvases
// composes, byte for byte, after one of another background and size.
TEST_F(ImageConfirmDialogTest, CanvasesKeptFromAnEarlierQuestionComposeTheSameFrame) {
  std::string error;
  if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
  ImageConfirmRequest fresh_request = MakeRequest();
  fresh_request.background = Solid(1280, 720, 0xFF3060A0u);
  ImageConfirmDialog fresh(fresh_request);
  ASSERT_TRUE(fresh.LoadAssets(1280, 720));
  std::vector<std::uint8_t> expected;
  ASSERT_TRUE(fresh.Compose(&expected));

  for (const int earlier_width : {1280, 1480}) {
    SCOPED_TRACE(earlier_width);
    ImageConfirmDialog earlier(MakeRequest());
    ASSERT_TRUE(earlier.LoadAssets(earlier_width, 720));
    std::vector<std::uint8_t> frame;
    ASSERT_TRUE(earlier.Compose(&frame));
    ImageConfirmDialog next(fresh_request);
    next.AdoptCanvases(earlier.ReleaseCanvases());
    ASSERT_TRUE(next.LoadAssets(1280, 720));
    ASSERT_TRUE(next.Compose(&frame));
    EXPECT_TRUE(frame == expected) << "the background at (10, 10): " << std::hex << PixelAt(frame, 1280, 10, 10)
                                   << " for " << PixelAt(expected, 1280, 10, 10);
  }
}

// A quit that arrives while the question opens ends it at once: it was
// shown, the answer is no, and the quit stays raised for the run loop.
TEST_F(ImageConfirmDialogTest, QuitWhileOpeningAnswersNoAndKeepsTheQuit) {
  std::string error;
  if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
  ImageConfirmRequest r = MakeRequest();
  PostQuit(7);
  bool shown = false;
  EXPECT_EQ(ShowImageChoiceDialog(r, &shown), kDialogResultNo);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(IsQuitPending());
  EXPECT_EQ(QuitExitCode(), 7);
  EXPECT_FALSE(IsImageDialogOpen());
  ClearQuit();
}

// The question shown over a 1280 x 720 main window (scale 1: yes spans
// x 428..627, y 636..695), answered by what reaches that window while the
// question waits. A quit raised after a while stops a question that never
// got its input.
class ImageConfirmOverWindowTest : public ImageConfirmDialogTest {
 protected:
  void SetUp() override {
    ImageConfirmDialogTest::SetUp();
    std::string error;
    if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
    ClearQuit();
    ASSERT_TRUE(testing::ShowDialogTestMainWindow(&m_window, "question", &error)) << error;
    m_stuck_timer = StartThreadTimer(10000, [] { PostQuit(kStuckQuitCode); });
  }
  void TearDown() override {
    StopThreadTimer(m_stuck_timer);
    testing::CloseDialogTestMainWindow(&m_window);
    ClearQuit();
    ImageConfirmDialogTest::TearDown();
  }
  // Shows the question; `input` runs from the pump once the question waits.
  int Ask(std::function<void()> input, bool* shown) {
    PostToPump(std::move(input));
    return ShowImageChoiceDialog(MakeRequest(), shown);
  }
  static constexpr int kStuckQuitCode = 99;
  MainWindow m_window;
  int m_stuck_timer = 0;
};

// A right click answers no wherever it lands, even on yes; a left click
// there is yes, Escape no. None of them ends the program.
TEST_F(ImageConfirmOverWindowTest, RightClickOrEscapeAnswersNoEvenOverYes) {
  const struct {
    const char* name;
    std::vector<InputEvent> input;
    int answer;
  } cases[] = {
      {"left click on yes",
       {test::Mouse(InputKind::kMouseDown, MouseButton::kLeft, 500, 650),
        test::Mouse(InputKind::kMouseUp, MouseButton::kLeft, 500, 650)},
       kDialogResultYes},
      {"right click on yes", {test::Mouse(InputKind::kMouseDown, MouseButton::kRight, 500, 650)}, kDialogResultNo},
      {"right click outside", {test::Mouse(InputKind::kMouseDown, MouseButton::kRight, 10, 10)}, kDialogResultNo},
      {"Escape", {test::Key(0x1B)}, kDialogResultNo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool shown = false;
    const int answer = Ask(
        [&c] {
          for (const InputEvent& e : c.input) EXPECT_TRUE(InjectInputEvent(e));
        },
        &shown);
    EXPECT_TRUE(shown);
    EXPECT_EQ(answer, c.answer);
    EXPECT_FALSE(IsQuitPending()) << "exit code " << QuitExitCode();
    EXPECT_FALSE(IsImageDialogOpen());
    ClearQuit();
  }
}

// The player's config.mouseAutoMove takes the pointer to the question's
// default button (no) as it opens; test runs never move the real pointer,
// so the log says where it would go.
TEST_F(ImageConfirmOverWindowTest, TheAutoMoveSettingAimsThePointerAtTheDefaultButton) {
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "config.mouseAutoMove 1" : "config.mouseAutoMove 0");
    ASSERT_TRUE(UserConfig::Instance().SetFromVar("config.mouseAutoMove", on ? 1 : 0));
    DebugCapture log;
    bool shown = false;
    EXPECT_EQ(Ask([] { EXPECT_TRUE(InjectInputEvent(test::Key(0x1B))); }, &shown), kDialogResultNo);
    EXPECT_TRUE(shown);
    EXPECT_EQ(log.Contains("[ダイアログ] 自動カーソル移動 -> 画面("), on) << log.Text();
    EXPECT_EQ(log.Contains("[ImageConfirmDialog] autoCursor: btn=("), on) << "the debug output names the button too";
    EXPECT_EQ(log.Contains("[ダイアログ] 自動カーソル: 有効=0"), !on);
  }
  UserConfig::Instance().SetMouseAutoMove(true);
}

// Closing the window the question covers ends the question as a quit does:
// it was shown, the answer is no, the overlay is gone, and the quit (exit
// code 0) stays raised so that the program ends.
TEST_F(ImageConfirmOverWindowTest, ClosingTheWindowAnswersNoAndEndsTheProgram) {
  PostToPump([this] { m_window.platform()->RequestClose(); });
  bool shown = false;
  const bool yes = ShowImageConfirmDialog(MakeRequest(), &shown);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(yes);
  ASSERT_TRUE(IsQuitPending());
  EXPECT_EQ(QuitExitCode(), 0);
  EXPECT_FALSE(IsImageDialogOpen());
  std::vector<SystemUiSprite> sprites;
  AppendImageDialogSprites(&sprites);
  EXPECT_TRUE(sprites.empty());
}

TEST_F(ImageConfirmDialogTest, SnapshotsOnlyOfOpaqueFramesInTheTestMode) {
  const std::string dir = std::filesystem::temp_directory_path() /
      ("torvex_dialog_snap_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  setenv("TORVEX_TEST_DIALOG_SNAP", dir.c_str(), 1);
  ResetDialogSnapshotsForTest();
  const std::vector<std::uint8_t> pixels = {10, 20, 30, 128, 1, 2, 3, 255};
  WriteDialogSnapshot(pixels.data(), 2, 1, 254);
  WriteDialogSnapshot(pixels.data(), 2, 1, 255);
  std::vector<std::uint8_t> bmp;
  ASSERT_TRUE(ReadWholeFile(dir + "/dlg_000.bmp", &bmp));
  EXPECT_FALSE(FileExists(dir + "/dlg_001.bmp"));
  ASSERT_EQ(bmp.size(), 54u + 8u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[22], 0xFF);  // height -1: rows from the top
  EXPECT_EQ(bmp[28], 32);
  const std::vector<std::uint8_t> expected = {5, 10, 15, 128, 1, 2, 3, 255};  // premultiplied
  EXPECT_EQ(std::vector<std::uint8_t>(bmp.begin() + 54, bmp.end()), expected);
  for (int i = 0; i < 205; ++i) WriteDialogSnapshot(pixels.data(), 2, 1, 255);
  EXPECT_TRUE(FileExists(dir + "/dlg_199.bmp"));
  EXPECT_FALSE(FileExists(dir + "/dlg_200.bmp"));
  ResetDialogSnapshotsForTest();
  unsetenv("TORVEX_TEST_DIALOG_SNAP");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace torvex
