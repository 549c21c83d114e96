// The text-input popup driven by synthetic keys and clicks over an offscreen
// render core, and its native-dialog fallback.
#include <gtest/gtest.h>

#include <array>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

#include "api/api_test_util.h"
#include "platform/input_events.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/text_input.h"
#include "runtime/render/render_core.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex::testing {
namespace {

// Characters come from the text, not from the key code, so an editing key such as backspace (0x08)
// or Escape (0x1B) is sent without any.
InputEvent Key(int key, std::u16string text = {}) {
  InputEvent e;
  e.kind = InputKind::kKeyDown;
  e.key = key;
  e.text = std::move(text);
  return e;
}

// A release with no press before it is enough to click here.
InputEvent Up(MouseButton button, int x, int y) {
  InputEvent e;
  e.kind = InputKind::kMouseUp;
  e.button = button;
  e.x = x;
  e.y = y;
  return e;
}

// ShowTextInput does not return until the popup closes, so a test cannot send input after calling
// it. It queues groups of events in m_steps beforehand, and the idle hook injects one group per
// pass while the popup runs.
class TextInputTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    std::string error;
    ASSERT_TRUE(InitPump(nullptr, nullptr, &error)) << error;
    // The skip leaves SetUp here, but TearDown still runs, so TearDown must cope with a null
    // m_window and an idle hook that was not set.
    if (!GetRenderCore().InitializeOffscreen(320, 180)) GTEST_SKIP() << "no Vulkan device";
    m_window = CreatePlatformWindow(WindowCreateInfo{"input", 320, 180, true}, {});
    ASSERT_NE(m_window, nullptr);
    while (PumpPendingMessages() > 0) {
    }
    ImageBgra panel;
    panel.width = panel.height = 4;
    panel.stride = 16;
    panel.pixels.assign(64, 0x80);
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(EncodePng(panel, &png));
    ASSERT_TRUE(WriteWholeFile(m_dir + "/panel.png", png.data(), png.size()));
    StorageResolver::SetExeDirectoryForTesting(m_dir);
    StorageResolver::Instance().Reset();
    // At this client size the popup's coordinates are also the pointer's; at 320 x 180 they shrink
    // to a quarter.
    GetHostScreen().surroundings.textInput.SetClientSize(1280, 720);
    GetHostScreen().surroundings.textInput.idle = [this] {
      // m_passes runs on over the popups of one test. Past 2000, every pass sends Escape, so a
      // popup that fails to close gives a failed expectation and not a hung run.
      if (++m_passes > 2000) InjectInputEvent(Key(0x1B));  // a stuck popup ends
      if (m_steps.empty()) return;
      for (const InputEvent& e : m_steps.front()) InjectInputEvent(e);
      m_steps.pop_front();
    };
  }
  void TearDown() override {
    // The hook captures the fixture, and a test's own hook or dialog may capture its locals, so
    // neither may outlive the test.
    GetHostScreen().surroundings.textInput.idle = nullptr;
    GetHostScreen().surroundings.textInput.SetClientSize(0, 0);
    GetHostScreen().surroundings.textInputDialog = nullptr;
    StorageResolver::SetExeDirectoryForTesting("");
    StorageResolver::Instance().Reset();
    m_window.reset();
    GetRenderCore().Finalize();
    ApiTest::TearDown();
  }
  // The popup's panel at (100, 100), 600 x 200: OK at (412..532, 242..272),
  // cancel at (552..672, 242..272).
  std::string Ask(const std::string& initial, int max) {
    return ShowTextInput("panel", 100, 100, 600, 200, initial, max);
  }
  std::unique_ptr<PlatformWindow> m_window;
  std::deque<std::vector<InputEvent>> m_steps;
  int m_passes = 0;
};

// The initial text is cut to "abcde", x finds no room, two backspaces leave "abc", and Z makes
// "abcZ". Key 0x41 adds nothing because its text is a control character.
TEST_F(TextInputTest, TypedTextIsCutToTheMaximumAndEnterAccepts) {
  m_steps.push_back({Key(0x58, u"x")});           // full: ignored
  m_steps.push_back({Key(0x08), Key(0x08)});       // two units removed
  m_steps.push_back({Key(0x5A, u"Z"), Key(0x41, u"\u0001")});  // a control character is ignored
  m_steps.push_back({Key(0x0D)});
  EXPECT_EQ(Ask("abcdefg", 5), "abcZ");
  EXPECT_EQ(GetTextInputDepth(), 0);
}

TEST_F(TextInputTest, EveryCancelAnswersEmptyAndOkAnswersTheText) {
  const std::vector<std::vector<InputEvent>> cancels = {
      {Key(0x1B)}, {Up(MouseButton::kRight, 10, 10)}, {Up(MouseButton::kLeft, 600, 250)}};
  for (const auto& cancel : cancels) {
    m_steps.push_back(cancel);
    EXPECT_EQ(Ask("keep", 64), "");
  }
  m_steps.push_back({Up(MouseButton::kLeft, 450, 250)});  // OK during the fade-in
  EXPECT_EQ(Ask("名前", 64), "名前");
  // This Enter brings a carriage return as text, which must not end up in the answer. The result
  // equals that of a cancel, so a caller cannot tell the two apart.
  m_steps.push_back({Key(0x08), Key(0x08), Key(0x0D, u"\r")});
  EXPECT_EQ(Ask("ab", 64), "") << "an emptied text is accepted as empty";
}

// The buttons light under the pointer: on a 320x180 client the OK button
// lies at (103..133, 60..67) and cancel at (138..168, 60..67); the frame
// shows the lit one's lighter blue, and a move away puts it out.
TEST_F(TextInputTest, AButtonLightsUnderThePointer) {
  GetHostScreen().surroundings.textInput.SetClientSize(320, 180);
  GetRenderCore().SetSystemUiFadeInMs(0);
  GetRenderCore().SetSystemUiFadeOutMs(0);
  const auto move = [](int x, int y) { return test::Mouse(InputKind::kMouseMove, MouseButton::kNone, x, y); };
  std::vector<std::array<int, 2>> blue;  // OK's and cancel's blue, left of their labels
  const auto look = [&blue] {
    RenderCore& core = GetRenderCore();
    core.StepSystemUiForTest();
    core.DrawFrame();
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;
    // A failed assertion leaves only this lambda, without adding to blue, so the hook looks again
    // on the next pass.
    ASSERT_TRUE(core.CaptureFrameBgra32(&w, &h, &px) && w == 320 && h == 180);
    // Rows are 320 pixels of 4 bytes with blue first: (105, 63) starts at byte (63 x 320 + 105) x
    // 4 = 81060.
    const auto at = [&](int x, int y) { return static_cast<int>(px[(static_cast<std::size_t>(y) * 320 + x) * 4]); };
    blue.push_back({at(105, 63), at(140, 63)});
  };
  const std::vector<std::vector<InputEvent>> rows = {{move(105, 63)}, {move(140, 63)}, {move(10, 10)}, {Key(0x1B)}};
  std::size_t next = 0;
  int passes = 0;
  GetHostScreen().surroundings.textInput.idle = [&] {
    if (++passes > 2000) InjectInputEvent(Key(0x1B));
    if (passes < 15) return;  // the fade-in (160 ms at a pass a frame) is over
    // Each look comes one pass after its move, so the popup has had time to react. Pass 15 sends
    // row 0, pass 16 looks and sends row 1, and pass 18 takes the third look and sends Escape,
    // after which no look follows.
    if (next > 0 && next <= 3 && blue.size() < next) look();
    if (next < rows.size() && blue.size() == next) {
      for (const InputEvent& e : rows[next]) InjectInputEvent(e);
      ++next;
    }
  };
  EXPECT_EQ(ShowTextInput("panel", 100, 100, 600, 200, "", 8), "");
  ASSERT_EQ(blue.size(), 3u);
  EXPECT_GT(blue[0][0], blue[0][1] + 20) << "OK lit";
  EXPECT_GT(blue[1][1], blue[1][0] + 20) << "cancel lit";
  EXPECT_NEAR(blue[2][0], blue[2][1], 2) << "neither lit";
}

TEST_F(TextInputTest, PicturesBecomeTexturesWithTheirSizeOnSuccessOnly) {
  int w = -1, h = -1;
  EXPECT_EQ(LoadImageFileAsTexture("", &w, &h), 0);
  EXPECT_EQ(LoadImageFileAsTexture("missing_panel.png", &w, &h), 0);
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
  const int id = LoadImageFileAsTexture("panel.png", &w, &h);
  EXPECT_GT(id, 0);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 4);
  if (id > 0) GetRenderCore().ReleaseTexture(id);
}

TEST_F(TextInputTest, WithoutAPanelTheNativeDialogAsks) {
  // Starting from another value proves that the dialog was really handed an empty initial text.
  std::string seen_initial = "unset";
  int seen_max = 0;
  GetHostScreen().surroundings.textInputDialog = [&](const std::string& initial, int max, std::string* text) {
    seen_initial = initial;
    seen_max = max;
    *text = "typed";
    return true;
  };
  ASSERT_TRUE(Call("TextInput", "show"));
  EXPECT_EQ(m_result, "[Line 1] typed");
  EXPECT_EQ(seen_initial, "");
  EXPECT_EQ(seen_max, 64);
  // A panel that does not load falls back too; a refused dialog answers empty.
  GetHostScreen().surroundings.textInputDialog = [](const std::string&, int, std::string*) { return false; };
  EXPECT_EQ(ShowTextInput("missing_panel", 0, 0, 0, 0, "x", 0), "");
}

}  // namespace
}  // namespace torvex::testing
