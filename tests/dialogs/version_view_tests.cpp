// The version view: layout rectangles for a client size, row wrapping and
// scroll thumbs as pure functions, the view's keys, wheel, clicks and copy
// against a recording host, and the real window driven offscreen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/painted_dialog.h"
#include "platform/pump.h"
#include "runtime/dialogs/version/version_report.h"
#include "runtime/dialogs/version/version_view.h"
#include "runtime/dialogs/version/version_view_layout.h"
#include "dialog_test_window.h"
#include "text/golden_image.h"

namespace torvex {
namespace {

using Kind = VersionDialogItemKind;
// Windows virtual-key codes; the same numbers go to the view's OnKeyDown and to the window
// driver's Key.
constexpr int kVkTab = 0x09, kVkPageDown = 0x22, kVkEnd = 0x23, kVkHome = 0x24, kVkC = 0x43, kVkEscape = 0x1B;

// A stand-alone measure of half the font size per byte, so the expected rectangles don't depend on
// installed fonts. It counts bytes, which equals characters only for ASCII labels such as the ones
// used here.
int HalfSizeWidth(std::string_view text, int size) { return static_cast<int>(text.size()) * size / 2; }

// Runs the layout with a content size fixed at cw by ch whatever the measuring callback is asked,
// so a test decides directly whether the content overflows and scroll bars appear.
VersionViewLayout LayOut(const VersionDialogModel& model, int tab, int w, int h, float scale, int cw, int ch) {
  VersionViewLayout layout;
  ComputeVersionViewLayout(&layout, model, tab, w, h, scale, HalfSizeWidth, [cw, ch](int, int* ow, int* oh) {
    *ow = cw;
    *oh = ch;
  });
  return layout;
}

// SetTabHeader applies to the tab added last, so the header belongs to tab 1 and tab 0 has none.
VersionDialogModel TwoTabs(bool header_on_second) {
  VersionDialogModel model;
  model.AddTab("a");
  model.AddTab("b");
  if (header_on_second) model.SetTabHeader("x", "y");
  return model;
}

TEST(VersionViewLayout, DefaultStyleAt640x480) {
  const VersionDialogModel model = TwoTabs(true);
  // Content 1700 high is 100 lines of 17, far more than the body shows, so the vertical bar
  // appears; a width of 100 fits, so the horizontal rectangle stays empty.
  const VersionViewLayout l = LayOut(model, 1, 640, 480, 1.0f, 100, 1700);
  ASSERT_EQ(l.tabs.size(), 2u);
  EXPECT_EQ(l.tabs[0], (ViewRect{8, 8, 48, 25}));
  // The second tab starts two pixels after the first one ends: 8 + 48 + 2 = 58.
  EXPECT_EQ(l.tabs[1], (ViewRect{58, 8, 48, 25}));
  EXPECT_EQ(l.vscroll.width, 14);
  EXPECT_EQ(l.hscroll, ViewRect{});
  EXPECT_EQ(l.header.height, 48);
  EXPECT_EQ(l.body.y, 92);
  EXPECT_EQ(l.body.y + l.body.height, 431);
  // The button keeps 8 pixels from the right and bottom edges: 640 - 8 - 88 = 544 and 480 - 8 - 27
  // = 445.
  EXPECT_EQ(l.okButton, (ViewRect{544, 445, 88, 27}));
  EXPECT_EQ(l.lineHeight, 17);
  // The body is 431 - 92 = 339 high; less 16 that leaves 323, exactly 19 lines of 17.
  EXPECT_EQ(l.linesPerPage, (339 - 16) / 17);
  // The header of the inactive tab takes no room.
  EXPECT_EQ(LayOut(model, 0, 640, 480, 1.0f, 100, 1700).header.height, 0);
  // A tab index past the end must be tolerated and is laid out as a tab without a header.
  EXPECT_EQ(LayOut(model, 7, 640, 480, 1.0f, 100, 1700).header.height, 0);
}

TEST(VersionViewLayout, TabsOkButtonBarsAndScale) {
  VersionDialogModel one;
  one.AddTab("only");
  // A single tab needs no tab row, so the content begins right at the 8-pixel margin.
  VersionViewLayout l = LayOut(one, 0, 640, 480, 1.0f, 10, 10);
  EXPECT_TRUE(l.tabs.empty());
  EXPECT_EQ(l.tabBar.height, 0);
  EXPECT_EQ(l.content.y, 8);

  // An empty label removes the button, and the content takes its room down to the margin: 480 - 8
  // = 472.
  one.style.okLabel.clear();
  l = LayOut(one, 0, 640, 480, 1.0f, 10, 10);
  EXPECT_EQ(l.okButton.width, 0);
  EXPECT_EQ(l.content.y + l.content.height, 472);

  VersionDialogModel model = TwoTabs(false);
  // With both bars switched off in the style, even content of 5000 by 5000 gets none.
  model.style.vscroll = false;
  model.style.hscroll = false;
  l = LayOut(model, 0, 640, 480, 1.0f, 5000, 5000);
  EXPECT_EQ(l.vscroll.width + l.hscroll.width, 0);

  // Tall content whose vertical bar pushes it past the width gets both.
  model.style = VersionDialogStyle();
  // This is 596, so content 591 wide fits on its own. The vertical bar takes 14 of that and leaves
  // at most 582, so the horizontal bar is needed too; the layout has to check the width again
  // after adding the first bar.
  const int inner = 640 - 16 - 12 - 16;
  l = LayOut(model, 0, 640, 480, 1.0f, inner - 5, 5000);
  EXPECT_EQ(l.vscroll.width, 14);
  EXPECT_EQ(l.hscroll.height, 14);

  // The client is smaller than its own margins. Sizes stop at 1 instead of reaching zero or going
  // negative, so a page is still at least one line.
  l = LayOut(model, 0, 10, 10, 1.0f, 0, 0);
  EXPECT_GE(l.body.width, 1);
  EXPECT_GE(l.body.height, 1);
  EXPECT_GE(l.viewportWidth, 1);
  EXPECT_GE(l.linesPerPage, 1);

  // The same 640 by 480 window at one and a half times the size: the margin of 8 becomes 12.
  l = LayOut(model, 0, 960, 720, 1.5f, 10, 10);
  EXPECT_EQ(l.tabs[0].x, 12);
  EXPECT_EQ(l.okButton.height, 20 + 21);

  // The top header belongs to the whole report: it lies above the tab row, pushes it down and is
  // the same rectangle whichever tab is active, unlike a tab's own header.
  VersionDialogModel top = TwoTabs(false);
  top.SetTopHeader("work", "1.0");
  const VersionViewLayout l0 = LayOut(top, 0, 640, 480, 1.0f, 10, 10);
  const VersionViewLayout l1 = LayOut(top, 1, 640, 480, 1.0f, 10, 10);
  EXPECT_EQ(l0.tabs[0].y, l0.topHeader.y + l0.topHeader.height + 8);
  EXPECT_EQ(l0.topHeader, l1.topHeader);
}

TEST(VersionViewLayout, ScrollThumb) {
  const ViewRect track{100, 10, 14, 200};
  // Arguments after the direction are page, total and position. The length is 200 * 10 / 100 = 20,
  // and the thumb is set in by 2 pixels on each long side of the track.
  EXPECT_EQ(ComputeScrollThumb(track, true, 10, 100, 0), (ViewRect{102, 10, 10, 20}));
  // 90 is the last position, 100 - 10, so the thumb has used its whole travel of 200 - 20 = 180
  // and ends flush with the track: 10 + 180 = 190.
  EXPECT_EQ(ComputeScrollThumb(track, true, 10, 100, 90), (ViewRect{102, 190, 10, 20}));
  EXPECT_EQ(ComputeScrollThumb(track, true, 1, 1000, 0).height, 18);  // never thinner than 18
  // When the page holds everything there is nothing to scroll, and the thumb is an empty
  // rectangle.
  EXPECT_EQ(ComputeScrollThumb(track, true, 100, 100, 0), ViewRect{});
  EXPECT_EQ(ComputeScrollThumb({0, 0, 200, 14}, false, 50, 100, 50), (ViewRect{100, 2, 100, 10}));
}

// Wraps one line with a fake font. The callback answers how many UTF-16 units fit into a width,
// never more than the text has, so a surrogate pair counts as two units, or 20 pixels.
std::vector<TextRow> Wrap(std::u16string_view line, int width) {
  std::vector<TextRow> rows;
  // Ten pixels a unit.
  WrapLineRows(0, line, width, [](std::u16string_view text, int w) {
    return std::min<std::size_t>(text.size(), static_cast<std::size_t>(w / 10));
  }, &rows);
  return rows;
}

// Keeps only the row lengths in UTF-16 units; they add up to the length of the line, since a space
// at a break stays in the row it ends.
std::vector<std::size_t> Counts(const std::vector<TextRow>& rows) {
  std::vector<std::size_t> counts;
  for (const TextRow& row : rows) counts.push_back(row.count);
  return counts;
}

TEST(VersionViewRows, WrapsJapaneseAnywhereLatinAtSpacesPairsWhole) {
  // 35 pixels hold three units, and a break is allowed between any two of these characters.
  EXPECT_EQ(Counts(Wrap(u"あいうえおかきくけこ", 35)), (std::vector<std::size_t>{3, 3, 3, 1}));
  // Eight units fit, which would cut "hello wo"; the break goes back to just after the space,
  // giving "hello ", "world " and "foo".
  EXPECT_EQ(Counts(Wrap(u"hello world foo", 80)), (std::vector<std::size_t>{6, 6, 3}));
  // A space 24 or more units back is too far: the word is cut.
  const std::u16string long_word = u"a " + std::u16string(40, u'b');
  // 30 of the 42 units fit and the only space is at index 1, so the row is filled to 30 and the
  // other 12 follow.
  EXPECT_EQ(Counts(Wrap(long_word, 300)), (std::vector<std::size_t>{30, 12}));
  // Three units would end between the halves of the emoji's surrogate pair, so the first row stops
  // at "ab"; the next holds the pair and "c".
  EXPECT_EQ(Counts(Wrap(u"ab\U0001F600cd", 30)), (std::vector<std::size_t>{2, 3, 1}));
  // An empty line still yields one row, of length zero, so it keeps its height in the report.
  EXPECT_EQ(Counts(Wrap(u"", 30)), (std::vector<std::size_t>{0}));
  // Nothing fits into zero pixels, yet each row takes at least one unit; without that the wrapping
  // would never advance.
  EXPECT_EQ(Counts(Wrap(u"abc", 0)), (std::vector<std::size_t>{1, 1, 1}));
}

// Records what the view asks of its window.
class RecordingHost final : public PaintedDialogHost {
 public:
  void RequestPaint() override { ++paints; }
  void EndDialog(int code) override { ended.push_back(code); }
  // The capture is remembered and reported back through HasMouseCapture, so the view sees the
  // state it asked for, as with a real window.
  void SetMouseCapture(bool c) override { captured = c; }
  bool HasMouseCapture() const override { return captured; }
  bool HasKeyboardFocus() const override { return true; }
  // 96 DPI is a scale of 1, so pixel distances in these tests are unscaled.
  int Dpi() const override { return 96; }
  int paints = 0;
  bool captured = false;
  std::vector<int> ended;
};

// Drives a VersionView directly through its input methods, with the recording host in place of a
// window; the later tests use only the pump started here and open real windows.
class VersionViewInput : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // Skipping in SetUp also keeps the test body from running, so a machine without a usable
    // platform reports a skip and not a failure.
    if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
  }
  // Builds a fresh view with scroll and tab state at the start. The host is not replaced, so what
  // it recorded from an earlier view stays.
  void Open(const VersionDialogModel& model) {
    m_view = std::make_unique<VersionView>(model, std::string());
    m_view->Attach(&m_host);
    m_view->Resized(640, 480);
  }
  // Declared before the view so that it is destroyed after it: the view has been given a pointer
  // to this host.
  RecordingHost m_host;
  std::unique_ptr<VersionView> m_view;
};

TEST_F(VersionViewInput, CopyGivesHeaderAndLinesWithCrLf) {
  VersionDialogModel model;
  model.AddTab("t");
  model.SetTabHeader("title", "subtitle");
  model.AddTextLines("a\nb", Kind::Text);
  Open(model);
  // The header's two lines are followed by an empty line, and every line ends in CR LF, the last
  // one too. The "\n" in the added text has become two separate lines.
  EXPECT_EQ(m_view->CopyText(), u"title\r\nsubtitle\r\n\r\na\r\nb\r\n");
  // Set last but copied first: the top header precedes the tab's header regardless of the order of
  // calls. A key and value are joined by " : ", and a blank item becomes an empty line.
  model.SetTopHeader("work", "1.0");
  model.AddLine("key", "value");
  model.AddItem({Kind::Blank, {}, {}});
  Open(model);
  EXPECT_EQ(m_view->CopyText(), u"work\r\n1.0\r\n\r\ntitle\r\nsubtitle\r\n\r\na\r\nb\r\nkey : value\r\n\r\n");
}

TEST_F(VersionViewInput, WheelKeysAndTabs) {
  VersionDialogModel model;
  model.AddTab("one");
  for (int i = 0; i < 200; ++i) model.AddTextLines("row " + std::to_string(i), Kind::Text);
  model.AddTab("two");
  model.AddTextLines(std::string(400, 'w'), Kind::Text);
  Open(model);
  // A notch is 120 units and moves three rows, so 119 moves nothing. The next 120 must give
  // exactly one notch: even added together, 239 units are less than two.
  m_view->OnWheel(-119, false, false);
  EXPECT_EQ(m_view->scrollRow(), 0);
  m_view->OnWheel(-120, false, false);
  EXPECT_EQ(m_view->scrollRow(), 3);
  // Turning back stops at row 0 and doesn't go negative.
  m_view->OnWheel(240, false, false);
  EXPECT_EQ(m_view->scrollRow(), 0);
  // The last position is the one where the final page is full, not the last row itself, and Page
  // Down from there stays put.
  m_view->OnKeyDown(kVkEnd, 0);
  EXPECT_EQ(m_view->scrollRow(), 200 - m_view->layout().linesPerPage);
  m_view->OnKeyDown(kVkPageDown, 0);
  EXPECT_EQ(m_view->scrollRow(), 200 - m_view->layout().linesPerPage);

  m_view->OnKeyDown(kVkTab, kModControl);
  EXPECT_EQ(m_view->activeTab(), 1);
  EXPECT_EQ(m_view->scrollRow(), 0);
  EXPECT_GT(m_view->MaxScrollX(), 0);  // one long line stays on one row
  // The last argument is Shift, which turns the wheel sideways; a notch then moves three line
  // heights in pixels, matching three rows.
  m_view->OnWheel(-120, false, true);
  EXPECT_EQ(m_view->scrollX(), 3 * m_view->layout().lineHeight);
  m_view->OnKeyDown(kVkTab, kModControl | kModShift);
  EXPECT_EQ(m_view->activeTab(), 0);
  // Clicking the active tab keeps the place; another tab starts at the top.
  m_view->OnWheel(-120, false, false);
  const ViewRect first = m_view->layout().tabs[0];
  m_view->OnLeftButtonDown(first.x + 1, first.y + 1);
  EXPECT_EQ(m_view->scrollRow(), 3);

  VersionDialogModel single;
  single.AddTab("only");
  // With one tab there is no other to switch to, and both shortcuts must leave the index at 0.
  Open(single);
  m_view->OnKeyDown(kVkTab, kModControl);
  m_view->OnKeyDown(kVkPageDown, kModControl);
  EXPECT_EQ(m_view->activeTab(), 0);
}

TEST_F(VersionViewInput, OkClosesOnlyOnReleaseInsideAndThumbDrags) {
  VersionDialogModel model;
  model.AddTab("t");
  for (int i = 0; i < 300; ++i) model.AddTextLines("row", Kind::Text);
  Open(model);
  const ViewRect ok = m_view->layout().okButton;
  // The press takes the mouse capture so that a release outside the button still arrives; that
  // release drops the capture and closes nothing.
  m_view->OnLeftButtonDown(ok.x + 2, ok.y + 2);
  EXPECT_TRUE(m_host.captured);
  m_view->OnLeftButtonUp(ok.x - 5, ok.y - 5);
  EXPECT_TRUE(m_host.ended.empty());
  EXPECT_FALSE(m_host.captured);
  m_view->OnLeftButtonDown(ok.x + 2, ok.y + 2);
  m_view->OnLeftButtonUp(ok.x + 3, ok.y + 3);
  // The list holds exactly one code, so the cancelled press added none and the completed click
  // ended the dialog once.
  EXPECT_EQ(m_host.ended, std::vector<int>{1});

  const ViewRect bar = m_view->layout().vscroll;
  const ViewRect thumb = ComputeScrollThumb(bar, true, m_view->layout().linesPerPage, m_view->RowCount(), 0);
  m_view->OnLeftButtonDown(thumb.x + 1, thumb.y + 1);
  // The thumb can travel bar.height - thumb.height, so half of that must land halfway through the
  // scroll range; one row of tolerance covers pixel rounding.
  m_view->OnMouseMove(thumb.x + 1, thumb.y + 1 + (bar.height - thumb.height) / 2);
  const int half = (300 - m_view->layout().linesPerPage) / 2;
  EXPECT_NEAR(m_view->scrollRow(), half, 1);
  m_view->OnMouseMove(thumb.x + 1, bar.y + bar.height + 500);
  EXPECT_EQ(m_view->scrollRow(), 300 - m_view->layout().linesPerPage);
  // Ends the drag, wherever the pointer is; otherwise the next press would not start from a clean
  // state.
  m_view->OnLeftButtonUp(0, 0);
  m_view->OnLeftButtonDown(bar.x + 2, bar.y + 1);  // above the thumb: a page up
  EXPECT_EQ(m_view->scrollRow(), 300 - 2 * m_view->layout().linesPerPage);
  m_view->MouseButton(10, 10, 2, false, false);
  // The host still holds the 1 from OK; button 2 adds its own code, 2.
  EXPECT_EQ(m_host.ended, (std::vector<int>{1, 2}));
}

// The real window, offscreen: shown, driven through Qt's own events.
TEST_F(VersionViewInput, WindowRunsOffscreenWithTheTestDriver) {
  // The command takes no model, so the test has to fill the shared instance. It is reset before
  // and after to keep its tabs from leaking between tests.
  VersionDialogModel& model = VersionDialogModel::Instance();
  model.Reset();
  EXPECT_FALSE(ShowVersionDialog(model, {}));  // nothing to show
  model.AddTab("first");
  model.AddTextLines("alpha", Kind::Text);
  model.AddTab("second");
  model.AddTextLines("beta", Kind::Text);
  std::string answer;
  // A platform that shows nothing runs no modal window.
  ASSERT_TRUE(RunVersionDialogCommand("show", {}, &answer));
  EXPECT_EQ(answer, "0");

  int width = 0, height = 0;
  std::string pixels;
  bool finished_by_ok = false;
  SetPaintedDialogTestDriver([&](PaintedDialogDriver& driver) {
    driver.ClientSize(&width, &height);
    // Copying after the switch to the second tab shows that only the active tab is copied: the
    // clipboard must hold "beta" without "alpha".
    driver.Key(kVkTab, kModControl);
    driver.Key(kVkC, kModControl);
    driver.Wheel(100, 200, -120, 0);
    driver.ResizeClient(500, 300);
    int w = 0, h = 0;
    driver.Grab(&w, &h, &pixels);
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 300);
    // OK sits at the bottom right corner.
    driver.Press(500 - 8 - 40, 300 - 8 - 10, 1);
    driver.Release(500 - 8 - 40, 300 - 8 - 10, 1);
    finished_by_ok = driver.Finished();
  });
  ASSERT_TRUE(RunVersionDialogCommand("show", {}, &answer));
  // The driver refers to local variables, so it must be removed before they go out of scope.
  SetPaintedDialogTestDriver(nullptr);
  EXPECT_EQ(answer, "1");
  EXPECT_EQ(width, 560);
  EXPECT_EQ(height, 440);
  EXPECT_EQ(GetClipboardText(), u"beta\r\n");
  EXPECT_EQ(pixels.size(), 500u * 300u * 4u);
  EXPECT_TRUE(finished_by_ok);

  // Starts at -1 so that a driver that never ran fails the check below.
  int code = -1;
  SetPaintedDialogTestDriver([&](PaintedDialogDriver& driver) { driver.Key(kVkEscape, 0); code = driver.Finished(); });
  EXPECT_TRUE(ShowVersionDialog(model, {}));
  SetPaintedDialogTestDriver(nullptr);
  EXPECT_EQ(code, 1);
  model.Reset();
}

// A resizable report cannot be made smaller than its minimum size; a fixed
// one keeps its size.
// A tilt to the right shows what lies to the right, as Shift with the wheel
// turned towards the player does; a tilt to the left goes back.
TEST_F(VersionViewInput, SidewaysWheelScrollsTheWayItTilts) {
  VersionDialogModel& model = VersionDialogModel::Instance();
  model.Reset();
  model.AddTab("wide");
  for (int i = 0; i < 3; ++i) model.AddTextLines(std::to_string(i) + std::string(400, 'w'), Kind::Text);
  std::string start, shifted, tilted, back;
  SetPaintedDialogTestDriver([&](PaintedDialogDriver& driver) {
    int w = 0, h = 0;
    driver.Key(kVkHome, 0);
    driver.Grab(&w, &h, &start);
    driver.Wheel(100, 100, -120, kModShift);
    driver.Grab(&w, &h, &shifted);
    // Home brings the view back to the left edge; without it the tilt would add to the earlier
    // scroll and the two pictures could not match.
    driver.Key(kVkHome, 0);
    driver.TiltWheel(100, 100, 1, 0);
    driver.Grab(&w, &h, &tilted);
    driver.TiltWheel(100, 100, -1, 0);
    driver.Grab(&w, &h, &back);
  });
  EXPECT_TRUE(ShowVersionDialog(model, {}));
  SetPaintedDialogTestDriver(nullptr);
  // Reset before the assertion below, which may leave the test early, so the shared model is clean
  // either way.
  model.Reset();
  ASSERT_FALSE(start.empty());
  EXPECT_NE(shifted, start);
  // Comparing inside EXPECT_TRUE keeps a failure from printing whole pixel buffers.
  EXPECT_TRUE(tilted == shifted) << "a tilt to the right scrolls three line heights to the right";
  EXPECT_TRUE(back == start) << "a tilt to the left goes back";
}

TEST_F(VersionViewInput, WindowSizeFollowsTheStyle) {
  VersionDialogModel model;
  model.AddTab("t");
  std::vector<std::pair<int, int>> sizes;
  SetPaintedDialogTestDriver([&sizes](PaintedDialogDriver& driver) {
    // The same request is made of both windows: the resizable one stops at its minimum of 360 by
    // 260, the fixed one stays at 560 by 440.
    driver.ResizeClient(100, 100);
    int w = 0, h = 0;
    driver.ClientSize(&w, &h);
    sizes.emplace_back(w, h);
  });
  EXPECT_TRUE(ShowVersionDialog(model, {}));
  ParseVersionDialogStyle(&model.style, "resizable", "0");
  EXPECT_TRUE(ShowVersionDialog(model, {}));
  SetPaintedDialogTestDriver(nullptr);
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{360, 260}, {560, 440}}));
}

// The sample's report (its three tabs, with fixed facts in place of the
// machine's) as the window paints it at 96 DPI, scrolled by one notch,
// against its golden image; a copy moved by one pixel or with a region
// changed by 10/255 must fail.
// Without a picture of its own, the report's header shows the icon the game
// gave its window; with "icon" off it shows none.
TEST_F(VersionViewInput, WithoutAPictureTheHeaderShowsTheGameWindowsIcon) {
  MainWindow window;
  std::string error;
  ASSERT_TRUE(testing::ShowDialogTestMainWindow(&window, "icon", &error)) << error;
  HostWindow::Set(window.handle());
  std::vector<std::uint8_t> red(32 * 32 * 4);
  // Pixels are in blue, green, red, alpha order, so setting bytes 2 and 3 makes the icon opaque
  // red.
  for (std::size_t i = 0; i < red.size(); i += 4) {
    red[i + 2] = 255;
    red[i + 3] = 255;
  }
  window.platform()->SetIconImages({{red.data(), 32, 32, 32 * 4}});
  // Paints a small report with the icon on or off and counts clearly red pixels; the loose limits
  // also accept edges blended a little by scaling.
  auto red_pixels = [](bool icon) {
    VersionDialogModel model;
    ParseVersionDialogStyle(&model.style, "icon", icon ? "1" : "0");
    model.SetTopHeader("TORVEX", "1.0");
    model.AddTab("a");
    model.AddTextLines("x", Kind::Text);
    model.Normalize();
    int width = 0, height = 0;
    std::string pixels;
    SetPaintedDialogTestDriver([&](PaintedDialogDriver& driver) { driver.Grab(&width, &height, &pixels); });
    EXPECT_TRUE(ShowVersionDialog(model, {}));
    SetPaintedDialogTestDriver(nullptr);
    int count = 0;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
      const auto b = static_cast<unsigned char>(pixels[i]), g = static_cast<unsigned char>(pixels[i + 1]),
                 r = static_cast<unsigned char>(pixels[i + 2]);
      if (r > 200 && g < 60 && b < 60) ++count;
    }
    return count;
  };
  // 400 is a square of 20 by 20, so the 32 by 32 icon may be drawn somewhat smaller. The zero with
  // the icon off shows that nothing else in the window is this red.
  EXPECT_GE(red_pixels(true), 400);
  EXPECT_EQ(red_pixels(false), 0);
  // The handle is withdrawn before its window closes, so no later dialog finds a window that is
  // gone.
  HostWindow::Set(nullptr);
  testing::CloseDialogTestMainWindow(&window);
}

TEST_F(VersionViewInput, SampleReportPaintingMatchesItsGolden) {
  VersionDialogModel model;
  ParseVersionDialogStyle(&model.style, "title", "詳しい版情報");
  ParseVersionDialogStyle(&model.style, "width", "600");
  ParseVersionDialogStyle(&model.style, "height", "420");
  model.SetTopHeader("TORVEX サンプル", "版 0.1.0");
  model.AddTab("概要");
  model.SetTabHeader("TORVEX Engine", "版 1.1.0.0");
  model.AddTextLines("作品", Kind::Heading);
  model.AddLine("版", "0.1.0");
  model.AddLine("言語", "ja");
  model.AddLine("素材", "絵・音・曲・文はどれもこのサンプルのために作ったもので、エンジンの働きを一通り見せるためのものです");
  model.AddItem({Kind::Blank, {}, {}});
  model.AddTextLines("実行ファイル", Kind::Heading);
  model.AddLine("名前", "torvex");
  model.AddLine("大きさ", "12345678 バイト");
  model.AddLine("作成日", "2026-12-19 14:05");
  model.AddLine("SHA-256", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  model.AddItem({Kind::Blank, {}, {}});
  model.AddTextLines("動いている所", Kind::Heading);
  model.AddLine("システム", "Linux 6.1.0-18-amd64");
  model.AddLine("描画", "Vulkan");
  model.AddLine("画面", "1280 x 720 (monitor 1280 x 1024)");
  model.AddTab("パック");
  model.AddTextLines("パックはありません。", Kind::Text);
  model.AddTab("ライブラリ");
  model.AddTextLines("ゲームのフォルダのライブラリはありません。", Kind::Text);
  model.Normalize();

  ImageBgra painted;
  std::string pixels;
  SetPaintedDialogTestDriver([&](PaintedDialogDriver& driver) {
    driver.Wheel(300, 250, -120, 0);
    // The button spans 504 to 592 and 385 to 412 in a 600 by 420 client, so this is its middle.
    driver.Move(548, 398);  // the OK button lit
    driver.Grab(&painted.width, &painted.height, &pixels);
  });
  EXPECT_TRUE(ShowVersionDialog(model, {}));
  SetPaintedDialogTestDriver(nullptr);
  ASSERT_EQ(painted.width, 600);
  ASSERT_EQ(painted.height, 420);
  // The grabbed rows are packed without padding: 600 pixels of 4 bytes make 2400 bytes a row.
  painted.stride = painted.width * 4;
  painted.pixels.assign(pixels.begin(), pixels.end());
  EXPECT_TRUE(MatchesGoldenIn(painted, TORVEX_VERSION_GOLDEN_DIR, TORVEX_VERSION_DIFF_DIR, "sample_version_report"));
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    EXPECT_FALSE(MatchesGoldenIn(MovedRightByOnePixel(painted), TORVEX_VERSION_GOLDEN_DIR, TORVEX_VERSION_DIFF_DIR,
                                 "sample_version_report_moved"));
    EXPECT_FALSE(MatchesGoldenIn(RegionChangedByTenSteps(painted), TORVEX_VERSION_GOLDEN_DIR,
                                 TORVEX_VERSION_DIFF_DIR, "sample_version_report_changed"));
  }
}

}  // namespace
}  // namespace torvex
