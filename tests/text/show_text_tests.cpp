// Visibility, showText paths, the message editor, the opacity fade, the
// pre-warm worker and the typewriter's pauses.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/message_edit_dialog.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/message_window_tick.h"
#include "runtime/core/run_mode.h"
#include "runtime/text/message_window.h"

namespace torvex {
namespace {

// Drives the message window through its public functions and reads the result back from its state,
// its displayed text or the debug log. Window, settings and callbacks are shared by the whole
// process, so the fixture starts from a reset window and undoes the settings that tests change.
// Typing and preview tests move time by hand with ManualClock, and what is shown follows from the
// elapsed milliseconds. The pre-warm test needs no window and works on real files in a temporary
// folder.
class ShowTextTest : public ::testing::Test {
 protected:
  // Speed 0 shows a text complete at once, so tests that are not about typing can read Shown()
  // right after the call.
  void SetUp() override {
    ResetMessageWindowForTest();
    SetShowTextBound(true);
    SetTextSpeed(0);
  }
  // The dialog and popup callbacks capture local variables of the test bodies by reference, so
  // they must be dropped once the body has returned. The widest capture range lets any y through
  // again.
  void TearDown() override {
    SetShowTextBound(false);
    SetShowTextCaptureRange(INT32_MIN, INT32_MAX);
    SetMessageEditStyle("dialog");
    GetHostScreen().surroundings.messageEditDialog = nullptr;
    SetTextInputPopup(nullptr);
    ResetMessageWindowForTest();
  }
  static std::string Shown() { return GetDisplayedMessageText(); }
};

// Position 0, 0 takes the automatic path, which makes the window visible by itself. An empty text
// on that path is a request to hide, and clears the full text as well as the displayed part.
TEST_F(ShowTextTest, AutomaticPathShowsAndEmptyTextHidesAndClears) {
  EXPECT_TRUE(ShowTextInMessageWindow("hello", 0, 0));
  EXPECT_EQ(GetMessageWindowState().visible, 1);
  EXPECT_EQ(Shown(), "hello");
  EXPECT_TRUE(ShowTextInMessageWindow("", 0, 0));
  EXPECT_EQ(GetMessageWindowState().visible, 0);
  EXPECT_EQ(Shown(), "");
  EXPECT_TRUE(GetMessageWindowState().fullText.empty());
}

TEST_F(ShowTextTest, PositionedCallsNeedAVisibleWindowAndTheRange) {
  SetMessageWindowVisible(false);
  EXPECT_TRUE(ShowTextInMessageWindow("x", 10, 10));  // fallback answers by the text
  EXPECT_EQ(Shown(), "");
  EXPECT_FALSE(ShowTextInMessageWindow("", 10, 10));
  SetMessageWindowVisible(true);
  EXPECT_TRUE(ShowTextInMessageWindow("inside", 10, 10));
  EXPECT_EQ(Shown(), "inside");
  // Both ends of the range belong to it: y 200 is taken, y 50 is not. A call outside the range
  // still answers true but leaves the earlier text in place.
  SetShowTextCaptureRange(100, 200);
  EXPECT_TRUE(ShowTextInMessageWindow("outside", 10, 50));
  EXPECT_EQ(Shown(), "inside");
  EXPECT_TRUE(ShowTextInMessageWindow("edge", 10, 200));
  EXPECT_EQ(Shown(), "edge");
  // Unbinding also switches off the automatic path, so even 0, 0 no longer reaches the window.
  SetShowTextBound(false);
  EXPECT_TRUE(ShowTextInMessageWindow("unbound", 0, 0));
  EXPECT_EQ(Shown(), "edge");
}

// A positioned text that the window does not take is drawn nowhere, though
// the call answers success: debug mode says so once, with the reason.
TEST_F(ShowTextTest, AFallbackTellsInDebugModeThatNothingWasShown) {
  SetRunMode("debug");
  // The first row breaks two rules at once, a hidden window and y 50 outside 100 to 200; the
  // hidden window is the reason that gets told.
  const struct {
    bool bound, visible;
    int y;
    const char* why;  // null: the window takes the text
  } cases[] = {
      {true, false, 50, "メッセージウィンドウが隠れています"},
      {true, true, 50, "y が System.messageWindow.setCaptureRange の 100〜200 の外です"},
      {false, true, 150, "System.messageWindow.bindShowText が切れています"},
      {true, true, 150, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    SetShowTextBound(c.bound);
    SetShowTextCaptureRange(100, 200);
    SetMessageWindowVisible(c.visible);
    // A fresh capture for each row keeps the messages of earlier rows out of the search.
    DebugCapture capture;
    EXPECT_TRUE(ShowTextInMessageWindow("一行", 10, c.y));
    const std::string log = capture.Text();
    const std::string note = "[テキスト表示] x=10 y=" + std::to_string(c.y) + " には何も描きません（";
    if (c.why == nullptr) {
      EXPECT_EQ(log.find("何も描きません"), std::string::npos) << log;
      continue;
    }
    const std::size_t at = log.find(note);
    ASSERT_NE(at, std::string::npos) << log;
    // Takes the log from the note through its line end, so reason, quoted text and newline must
    // match exactly. The search after it starts behind the note and finds any repetition.
    EXPECT_EQ(log.substr(at, log.find('\n', at) + 1 - at), note + c.why + "）: \"一行\"\n");
    EXPECT_EQ(log.find("何も描きません", at + note.size()), std::string::npos) << "told twice: " << log;
  }
  // The fixture's TearDown does not touch the run mode, so the test sets it back itself.
  SetRunMode("release");
}

TEST_F(ShowTextTest, DialogStyleCancelLeavesTheValuesAndConfirmWritesThem) {
  bool on = false;
  std::string name = "old", body = "text";
  // Starts at -1 so that the later check for 1 also proves the callback ran.
  int depth_inside = -1;
  // The dialog edits a set of fields apart from the caller's variables: this one changes the name
  // and then cancels, and the caller still has "old". The input depth is 1 while the dialog is
  // open and must return to 0 on cancel too.
  GetHostScreen().surroundings.messageEditDialog = [&](MessageEditFields* f) {
    depth_inside = GetTextInputDepth();
    f->name = "changed";
    return false;
  };
  EXPECT_FALSE(EditMessage(&on, &name, &body));
  EXPECT_EQ(depth_inside, 1);
  EXPECT_EQ(GetTextInputDepth(), 0);
  EXPECT_EQ(name, "old");
  GetHostScreen().surroundings.messageEditDialog = [](MessageEditFields* f) {
    f->on = true;
    f->name = "Aki";
    f->body = "new";
    return true;
  };
  EXPECT_TRUE(EditMessage(&on, &name, &body));
  EXPECT_TRUE(on);
  EXPECT_EQ(name, "Aki");
  EXPECT_EQ(body, "new");
}

TEST_F(ShowTextTest, ImageStyleUsesTwoPopups) {
  SetMessageEditStyle("image");
  bool on = false;
  std::string name = "Aki", body = "old";
  // Without a popup both answers are empty: cancelled.
  EXPECT_FALSE(EditMessage(&on, &name, &body));
  EXPECT_EQ(name, "Aki");
  // The name popup cancelled, a body entered: the name empties, text goes on.
  std::vector<int> max_chars;
  // The maximum length tells the two popups apart: 64 for the name, 1000 for the body, asked in
  // that order. Only the name popup answers empty here.
  SetTextInputPopup([&](const std::string& panel, int, int, int, int, const std::string&, int max) {
    EXPECT_EQ(panel, "data1/extra/chara/dialog_panel");
    max_chars.push_back(max);
    return max == 64 ? std::string() : std::string("body");
  });
  EXPECT_TRUE(EditMessage(&on, &name, &body));
  EXPECT_EQ(max_chars, (std::vector<int>{64, 1000}));
  // Unlike a cancelled dialog, an empty answer from the name popup is written through as long as a
  // body was entered.
  EXPECT_EQ(name, "");
  EXPECT_EQ(body, "body");
  EXPECT_TRUE(on);
  EXPECT_EQ(GetTextInputDepth(), 0);
}

TEST_F(ShowTextTest, FadeOpacityStepsToTheClampedTarget) {
  SetBackgroundOpacity(1.0f);
  EXPECT_EQ(FadeMessageWindowOpacity(0.25, 0, 3), "System.messageWindow.fadeOpacity from 1.000000 to 0.250000 in 0ms");
  EXPECT_FLOAT_EQ(GetBackgroundOpacity(), 0.25f);
  // The target is held to 1 and the negative duration becomes 0. The starting value in the text is
  // the 0.25 left by the call before.
  EXPECT_EQ(FadeMessageWindowOpacity(7, -5, 0), "System.messageWindow.fadeOpacity from 0.250000 to 1.000000 in 0ms");
}

TEST_F(ShowTextTest, TypewriterPausesAndSpeedRules) {
  ManualClock clock;
  // A negative speed is stored as 0, the setting that completes a text immediately.
  SetTextSpeed(-5);
  EXPECT_EQ(GetTextSpeed(), 0);
  SetMessageText("abc");
  EXPECT_TRUE(IsTextComplete());
  SetTextSpeed(10);
  SetMessageText("");
  EXPECT_TRUE(IsTextComplete());
  SetMessageText("abcdef");
  // Holds the typing for 100 ms once "ab" is shown.
  SetMessagePauseSegments({{"ab", 100}});
  EXPECT_FALSE(IsTextComplete());
  // At 10 ms a character "ab" is out at 20 ms and the pause lasts until 120. The steps land at 10,
  // 20, 70, 120, 130 and 160 ms, so the third character appears at 130 and the sixth at 160.
  struct Step {
    int advance_ms, shown;
  } steps[] = {{10, 1}, {10, 2}, {50, 2}, {50, 2}, {10, 3}, {30, 6}};
  for (const Step& s : steps) {
    clock.AdvanceMs(s.advance_ms);
    TickMessageWindow();
    EXPECT_EQ(GetMessageWindowState().shownChars, s.shown);
  }
  EXPECT_TRUE(IsTextComplete());
  EXPECT_EQ(CharsShownAt(1e9, 0, 7, {}), 7);
  // Two characters take 20 ms, the pause 5 and the third 10, which is exactly 35.
  EXPECT_EQ(CharsShownAt(35, 10, 7, {{2, 5}}), 3);
  EXPECT_EQ(CharsShownAt(95, 30, 10, {}), 3);
  EXPECT_EQ(CharsShownAt(95, 30, 10, {{2, 500}}), 2);
  // The pause runs from 60 to 560 ms; taking its 500 off leaves 100 ms, enough for three
  // characters at 30 each.
  EXPECT_EQ(CharsShownAt(600, 30, 10, {{2, 500}}), 3);
  EXPECT_EQ(CharsShownAt(-50, 30, 10, {{0, 500}}), 0);
  // Skip mode shows a new page complete on the next tick, paused or not.
  SetMessageSkipProbe([] { return true; });
  SetMessageText("abcdef");
  SetMessagePauseSegments({{"a", 1000}});
  EXPECT_TRUE(TickMessageWindow());
  EXPECT_EQ(Shown(), "abcdef");
  SetTextSpeed(30);
  SetMessageText("ghijkl");
  EXPECT_FALSE(IsTextComplete());
  EXPECT_TRUE(TickMessageWindow());
  EXPECT_EQ(Shown(), "ghijkl");
  SetMessageSkipProbe(nullptr);
}

TEST_F(ShowTextTest, LayoutSettersKeepTheirRules) {
  MessageWindowState& s = GetMessageWindowState();
  // The arguments are left, top, width and height. A negative width counts as zero, which puts
  // right on left; bottom is 20 + 30.
  SetMessageTextArea(10, 20, -5, 30);
  EXPECT_EQ(s.textRight, s.textLeft);
  EXPECT_EQ(s.textBottom, 50);
  // Zero frames and a zero interval are replaced by 1 and 100 ms, and without an icon name no size
  // can be had.
  SetAdvanceIcon("", 0, 0, 0, 0);
  EXPECT_EQ(s.iconFrames, 1);
  EXPECT_EQ(s.iconIntervalMs, 100);
  EXPECT_TRUE(s.advanceIconName.empty());
  std::int32_t w = 0, h = 0;
  EXPECT_FALSE(GetAdvanceIconSize(&w, &h));
  // The alpha byte is dropped and the colour is stored as 0x00BBGGRR, so 11 22 33 becomes
  // 0x332211. The six-digit form gives the same value, and a three-digit one is ignored.
  SetMessageBackgroundColour("#80112233");
  const std::uint32_t eight = s.backgroundColour;
  SetMessageBackgroundColour("#112233");
  EXPECT_EQ(s.backgroundColour, eight);
  EXPECT_EQ(eight, 0x332211u);
  SetMessageBackgroundColour("#123");
  EXPECT_EQ(s.backgroundColour, eight);
  EndAssetBatch();  // unmatched: harmless
  BeginAssetBatch();
  EndAssetBatch();
  // The ruby colour keeps the order 0xRRGGBB, unlike the background colour above.
  EXPECT_TRUE(SetRubyColourText("#FF8000"));
  EXPECT_EQ(GetRubyColourSetting().rubyColour, 0xFF8000u);
  EXPECT_FALSE(SetRubyColourText("orange"));
  EXPECT_TRUE(SetRubyColourText("default"));
  EXPECT_EQ(GetRubyColourSetting().hasRubyColour, 0);
}

TEST_F(ShowTextTest, PreviewTypesLoopsAndBlinks) {
  ManualClock clock;
  SetTextSpeed(30);
  SetMessagePreview(0, 0, 100, 50, "0123456789", "");
  SetPreviewLineSpacing(20);
  EXPECT_EQ(GetMessagePreview().previewLineSpacing, 50);
  SetPreviewLineSpacing(500);
  EXPECT_EQ(GetMessagePreview().previewLineSpacing, 300);
  // Ten characters at 30 ms are complete at 300 ms, stay for 1400 ms and start over at 1700.
  struct Step {
    int at_ms, shown;
  } steps[] = {{0, 0}, {30, 1}, {299, 9}, {300, 10}, {1699, 10}, {1700, 0}, {1730, 1}};
  int now = 0;
  for (const Step& step : steps) {
    // The table holds absolute times, so the clock moves by the difference to the row before.
    clock.AdvanceMs(static_cast<std::uint64_t>(step.at_ms - now));
    now = step.at_ms;
    EXPECT_EQ(GetPreviewShownChars(), step.shown) << step.at_ms;
  }
  SetTextSpeed(0);
  // At speed 0 the preview blinks in cycles of 1600 ms. The clock stands at 1730, 130 ms into a
  // cycle, so 1470 ms finish it and 100 more reach the blank part.
  clock.AdvanceMs(1600 - 1730 % 1600 + 100);  // 100 ms into a cycle
  EXPECT_EQ(GetPreviewShownChars(), 0);
  clock.AdvanceMs(100);
  EXPECT_EQ(GetPreviewShownChars(), 10);
}

TEST(PrewarmWorker, ReadsMatchingFilesAndStopsOnCancel) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const std::string dir = std::filesystem::temp_directory_path() /
      ("torvex_prewarm_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/sub");
  ASSERT_TRUE(WriteWholeFile(dir + "/frame.PNG", std::string(200000, 'x')));
  ASSERT_TRUE(WriteWholeFile(dir + "/icon.png", std::string_view("y")));
  ASSERT_TRUE(WriteWholeFile(dir + "/notes.txt", std::string_view("z")));
  // The worker takes the flag by reference and is called here on the test's own thread. With the
  // flag set beforehand it counts no file at all.
  std::atomic<bool> cancel{false};
  EXPECT_EQ(PrewarmFrameImagesWorker({{dir, false}}, ".png", cancel), 2);
  EXPECT_EQ(PrewarmFrameImagesWorker({{dir, true}, {dir + "/missing", false}}, ".png", cancel), 3);
  cancel = true;
  EXPECT_EQ(PrewarmFrameImagesWorker({{dir, true}}, ".png", cancel), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace torvex
