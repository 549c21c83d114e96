// Drawing shared by the skinned dialogs: shield and backdrop, the caption
// picture, the thumbnail crop, fixed-count wrapping and the slot question on
// real slot files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "dialogs/dialog_test_pictures.h"
#include "dialogs/dialog_test_window.h"
#include "platform/debug_output.h"
#include "platform/file_read_observer.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/pump.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/dialogs/image_confirm_dialog.h"
#include "runtime/save/slots/save_slot_file.h"
#include "runtime/api/system_screen_settings.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "runtime/dialogs/dialog_image_skin.h"
#include "runtime/dialogs/markup_tags.h"
#include "runtime/dialogs/skinned_dialog_renderer.h"
#include "runtime/dialogs/slot_confirm.h"
#include "save/save_test_support.h"
#include "storage/storage_test_util.h"
#include "tests/platform/input_events.h"

namespace torvex {
namespace {

// Tests the drawing helpers of the skinned dialogs on bitmaps in memory, then the whole slot
// question in a real window. The helper tests call one function each and check sizes, single
// pixels or where ink lies, since exact glyph shapes depend on the font. The last fixture runs the
// question through the frame loop: its hooks record reads, frames and paints in one list and press
// Escape once a snapshot file exists. The skin, look and slot settings are shared by the process,
// so the tests reset them around their work.
std::string Repeat(std::string_view character, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += character;
  return text;
}

TEST(WrapByCharacterCountTest, CountsCharactersAndEndsWithEllipsis) {
  // Four rows of 21 hold 84 characters. The 90 do not fit, so the last row gives up one place to
  // the ellipsis and is still 21 characters long.
  const std::vector<std::string> cut = WrapByCharacterCount(Repeat("あ", 90), 21, 4);
  ASSERT_EQ(cut.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cut[i], Repeat("あ", 21));
  EXPECT_EQ(cut[3], Repeat("あ", 20) + "…");

  // Exactly 84 characters fill the rows, so nothing is cut and no ellipsis may appear.
  const std::vector<std::string> full = WrapByCharacterCount(Repeat("a", 84), 21, 4);
  ASSERT_EQ(full.size(), 4u);
  EXPECT_EQ(full[3], Repeat("a", 21));

  const std::vector<std::string> thirty = WrapByCharacterCount(Repeat("い", 30), 21, 3);
  ASSERT_EQ(thirty.size(), 2u);
  // The rows are measured in characters, not bytes: each い takes three bytes in UTF-8, and 30 of
  // them give 21 and 9.
  EXPECT_EQ(SplitUtf8Characters(thirty[0]).size(), 21u);
  EXPECT_EQ(SplitUtf8Characters(thirty[1]).size(), 9u);

  // The line break becomes a space and counts as a character, so the text fills the five places
  // exactly.
  EXPECT_EQ(WrapByCharacterCount("ab\ncd", 5, 1), std::vector<std::string>{"ab cd"});
  EXPECT_TRUE(WrapByCharacterCount("abc", 2, 0).empty());
  // With a single place left, the ellipsis takes it and no letter remains.
  EXPECT_EQ(WrapByCharacterCount("abc", 1, 1), std::vector<std::string>{"…"});
}

TEST(CoverCropSourceTest, TakesTheCentralBandOfTheAreaShape) {
  const DialogSourceRect square = CoverCropSource(400, 400, 432, 243);
  EXPECT_DOUBLE_EQ(square.x, 0.0);
  EXPECT_DOUBLE_EQ(square.width, 400.0);
  // The full width is kept, so the height is 400 * 243 / 432 = 225, and the band starts at (400 -
  // 225) / 2 = 87.5. The second picture already has the area's shape and is taken whole.
  EXPECT_NEAR(square.height, 225.0, 1e-9);
  EXPECT_NEAR(square.y, 87.5, 1e-9);
  const DialogSourceRect wide = CoverCropSource(1920, 1080, 432, 243);
  EXPECT_NEAR(wide.x, 0.0, 1e-9);
  EXPECT_NEAR(wide.y, 0.0, 1e-9);
  EXPECT_NEAR(wide.width, 1920.0, 1e-9);
  EXPECT_NEAR(wide.height, 1080.0, 1e-9);
}

TEST(SkinnedDialogDrawingTest, ShieldBackdropAndCaption) {
  std::string error;
  if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
  ResetConfirmSettingsForTests();
  testing::TempDir dir;
  dir.Write("veil.png", testing::SolidPngBytes(640, 360, 0xFF));
  SetDialogImageDirectory(dir.path());

  const DialogBitmap shield = MakeDefaultShield();
  ASSERT_EQ(shield.width, 1280);
  ASSERT_EQ(shield.height, 720);
  // The fourth byte of a pixel is its alpha, so the default shield is a partly transparent black.
  EXPECT_EQ(shield.pixels[3], 140);
  EXPECT_EQ(shield.pixels[0], 0);

  const DialogBitmap missing = MakeBackdrop("none.png");
  // A veil that cannot be found gives the default shield, pixel for pixel, and not an empty
  // bitmap.
  EXPECT_EQ(missing.pixels, shield.pixels);
  const DialogBitmap stretched = MakeBackdrop("veil.png");
  ASSERT_EQ(stretched.width, 1280);
  ASSERT_EQ(stretched.height, 720);
  // Byte offset of the last pixel, column 1279 of row 719. The veil is 640 x 360, so a copy
  // without stretching would leave this corner untouched; alpha 0xFF also tells it from the
  // default's 140.
  const std::size_t far_corner = (static_cast<std::size_t>(719) * 1280 + 1279) * 4;
  EXPECT_EQ(stretched.pixels[far_corner + 3], 0xFF);  // the stretch reaches the far corner

  DialogBitmap caption;
  ASSERT_TRUE(RenderCaptionImage("一行目\n二行目\n三行目", &caption));
  EXPECT_EQ(caption.width, 470);
  // Each line takes 34 rows and there are 6 above and below: 3 * 34 + 12 = 114, and 80 for the two
  // lines further down.
  EXPECT_EQ(caption.height, 114);
  bool drawn = false;
  // Starts at byte 3 and steps by 4, so it looks at alpha alone: any pixel that is not fully
  // transparent counts as ink.
  for (std::size_t i = 3; i < caption.pixels.size(); i += 4) drawn = drawn || caption.pixels[i] != 0;
  EXPECT_TRUE(drawn);
  // A line wider than the picture wraps onto a line of its own below, so
  // that none of it runs off the sides.
  const std::string wide_line = "この確認の文はとても長いので一行には収まらず二行目に続いて最後まで読めます";
  ASSERT_TRUE(RenderCaptionImage(wide_line, &caption));
  EXPECT_EQ(caption.width, 470);
  ASSERT_EQ(caption.height, 80);
  // Both helpers refer to the caption itself, so they see whatever was rendered last. The upper
  // bound is left out of the range: (0, 1) is the first column alone.
  auto ink_in_columns = [&caption](int from, int to) {
    for (int y = 0; y < caption.height; ++y) {
      for (int x = from; x < to; ++x) {
        if (caption.pixels[(static_cast<std::size_t>(y) * caption.width + x) * 4 + 3] != 0) return true;
      }
    }
    return false;
  };
  auto ink_in_rows = [&caption](int from, int to) {
    for (std::size_t i = static_cast<std::size_t>(from) * caption.width * 4 + 3;
         i < static_cast<std::size_t>(to) * caption.width * 4; i += 4) {
      if (caption.pixels[i] != 0) return true;
    }
    return false;
  };
  EXPECT_TRUE(ink_in_rows(6, 40)) << "the first line";
  EXPECT_TRUE(ink_in_rows(40, 74)) << "the wrapped rest";
  EXPECT_FALSE(ink_in_columns(0, 1)) << "nothing is cut at the left edge";
  EXPECT_FALSE(ink_in_columns(469, 470)) << "nothing is cut at the right edge";
  // The bitmap still holds the wrapped caption here. An empty text must fail and also clear it, so
  // that no old picture is used by mistake.
  EXPECT_FALSE(RenderCaptionImage("", &caption));
  EXPECT_EQ(caption.width, 0);
  ResetConfirmSettingsForTests();
}

}  // namespace
}  // namespace torvex

namespace torvex {
namespace {

// The bytes lie in memory as B, G, R, A and come back as 0xAARRGGBB. The alpha is widened before
// the shift because 0xFF << 24 does not fit a signed int. The caller keeps x and y inside the
// image.
std::uint32_t PixelAt(const DialogBitmap& image, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
  return static_cast<std::uint32_t>(image.pixels[at + 3]) << 24 | image.pixels[at + 2] << 16 |
         image.pixels[at + 1] << 8 | image.pixels[at];
}

class SlotDialogDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
    // The tests change colours and texts in a look shared by the process, so each one starts from
    // the defaults.
    ResetSystemScreenSettings();
  }
  void TearDown() override { ResetSystemScreenSettings(); }
};

TEST_F(SlotDialogDrawingTest, NoImageTextIsCentredInTheDarkArea) {
  SlotDialogContent content;
  content.noImageText = "NO IMAGE";
  DialogBitmap panel;
  ASSERT_TRUE(DrawSlotDialogPanel(content, &panel));
  ASSERT_EQ(panel.width, 820);
  ASSERT_EQ(panel.height, 430);
  // Three pixels in from the corner is plain background; the scan below treats every other colour
  // as the text's ink.
  EXPECT_EQ(PixelAt(panel, kSlotThumbX + 3, kSlotThumbY + 3), 0xFF040810u);
  // The text's ink: its bounding box is centred in the 432 x 243 area.
  int left = 10000, right = -1, top = 10000, bottom = -1;
  // The scan stays two pixels inside the area, so that the pixels along its edge are not taken for
  // ink.
  for (int y = kSlotThumbY + 2; y < kSlotThumbY + kSlotThumbHeight - 2; ++y) {
    for (int x = kSlotThumbX + 2; x < kSlotThumbX + kSlotThumbWidth - 2; ++x) {
      if (PixelAt(panel, x, y) == 0xFF040810u) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  // Without any ink left stays at 10000 and right at -1, so this stops the test before the centre
  // is worked out from those starting values.
  ASSERT_GE(right, left);
  EXPECT_NEAR((left + right) / 2.0, kSlotThumbX + kSlotThumbWidth / 2.0, 3.0);
  EXPECT_NEAR((top + bottom) / 2.0, kSlotThumbY + kSlotThumbHeight / 2.0, 6.0);
}

TEST_F(SlotDialogDrawingTest, SquareThumbnailShowsItsCentralBand) {
  SlotDialogContent content;
  content.thumbnailWidth = 400;
  content.thumbnailHeight = 400;
  content.thumbnail.resize(400 * 400 * 4);
  // The visible band runs from 87.5 to 312.5. Rows 87 and 312, which its edges cut through, stay
  // black and belong to no colour.
  for (int y = 0; y < 400; ++y) {
    // Red above the central 225-row band, green inside it, blue below.
    const std::uint8_t b = y >= 313 ? 0xFF : 0, g = (y >= 88 && y < 312) ? 0xFF : 0, r = y < 87 ? 0xFF : 0;
    for (int x = 0; x < 400; ++x) {
      std::uint8_t* p = &content.thumbnail[(static_cast<std::size_t>(y) * 400 + x) * 4];
      p[0] = b, p[1] = g, p[2] = r, p[3] = 0;  // the fourth byte is ignored
    }
  }
  DialogBitmap panel;
  ASSERT_TRUE(DrawSlotDialogPanel(content, &panel));
  // Samples near the top, in the middle and near the bottom. A squeezed picture would show red or
  // blue at the outer two, and a band taken from the top would start in red.
  for (int y : {kSlotThumbY + 3, kSlotThumbY + kSlotThumbHeight / 2, kSlotThumbY + kSlotThumbHeight - 4}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(PixelAt(panel, kSlotThumbX + kSlotThumbWidth / 2, y), 0xFF00FF00u);
  }
}

TEST_F(SlotDialogDrawingTest, ButtonFaceColours) {
  DialogBitmap face;
  const struct {
    int state;
    std::uint32_t base;
  } cases[] = {{0, 0xFF2E6EB8u}, {1, 0xFF5292DCu}, {2, 0xFF10509Au}, {3, 0xFF505860u}};
  // State 1 adds 0x24 to each channel of the normal colour (2E 6E B8 becomes 52 92 DC), state 2
  // takes 0x1E away (10 50 9A), and state 3 has a grey of its own. The label is empty so that the
  // centre pixel shows the face.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    ASSERT_TRUE(DrawSlotButtonFace("", c.state, &face));
    EXPECT_EQ(face.width, 180);
    EXPECT_EQ(face.height, 46);
    EXPECT_EQ(PixelAt(face, 90, 23), c.base);
    // The corner lies outside the button's shape and has to be fully transparent.
    EXPECT_EQ(PixelAt(face, 0, 0) >> 24, 0u);
  }
  GetSaveLoadDialogLook().colours["button"] = 0xFFF01020u;
  ASSERT_TRUE(DrawSlotButtonFace("", 1, &face));
  // The lightening stops at the top of the range: F0 + 24 would be 114 and becomes FF, while 10
  // and 20 become 34 and 44. Without the limit the red would wrap round to 14.
  EXPECT_EQ(PixelAt(face, 90, 23), 0xFFFF3444u);
}

}  // namespace
}  // namespace torvex

namespace torvex {
namespace {

TEST(SlotDialogTextTest, DefaultsAndScriptTexts) {
  ResetSystemScreenSettings();
  EXPECT_EQ(GetSlotDialogText("yesOverwrite"), "上書き");
  EXPECT_EQ(GetSlotDialogText("other"), "");
  // A text set to empty by the script is kept as an empty label and is not replaced by the
  // default. The title comes from a text of its own and still reads as before.
  GetSaveLoadDialogLook().texts["yesOverwrite"] = "";
  SlotDialogContent content;
  BuildSlotDialogContent(true, &content);
  EXPECT_EQ(content.title, "上書き");
  EXPECT_EQ(content.firstButton, "");
  EXPECT_EQ(content.secondButton, "キャンセル");
  EXPECT_EQ(content.tags[1], "セーブ日時");
  BuildSlotDialogContent(false, &content);
  EXPECT_EQ(content.firstButton, "ロード");
  bool ticked = true;
  // A negative slot gives -1, apart from the 0 that means no, and the tick is cleared although it
  // came in as true.
  EXPECT_EQ(RunSlotConfirm(-1, true, false, &ticked), -1);
  EXPECT_FALSE(ticked);
  ResetSystemScreenSettings();
}

}  // namespace
}  // namespace torvex

namespace torvex {
namespace {

// The drawn slot question over a 1280 x 720 main window, on the real slot
// files: the slot is read and its panel drawn in a frame of their own, the
// frame before the question's timed paint, and every opening shows the slot
// as it is on disk now. The frames are counted by the run loop's keep-alive;
// the question's last opaque frame is written as a snapshot, and Escape
// answers it once that snapshot is there.
class SlotQuestionTest : public test::SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    std::string error;
    if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
    setenv("TORVEX_TEST_NO_ACTIVATE", "1", 1);
    ResetConfirmSettingsForTests();
    ResetSystemScreenSettings();
    ClearQuit();
    m_snaps = m_root + "/snaps";
    std::filesystem::create_directories(m_snaps);
    setenv("TORVEX_TEST_DIALOG_SNAP", m_snaps.c_str(), 1);
    ASSERT_TRUE(testing::ShowDialogTestMainWindow(&m_window, "slot question", &error)) << error;
    s_test = this;
    SetFileReadObserver(&NoteRead);
    // The timed paint is recognised by its log line. The text is then passed to the sink that was
    // there before, so normal output is kept.
    m_previous_sink = SetDebugSink([this](std::string_view text) {
      if (text.find("[ダイアログ] 1 枚=") != std::string_view::npos) m_events.push_back("paint");
      if (m_previous_sink) m_previous_sink(text);
    });
    // The loop is told that the window exists, is visible and is not minimised, whatever the
    // desktop reports, so that frames keep being drawn.
    KeepAliveProbes probes;
    probes.window_state = [](bool* exists, bool* visible, bool* minimised) {
      *exists = *visible = true;
      *minimised = false;
    };
    SetKeepAliveProbes(probes);
    FrameDrawHooks hooks;
    // Runs once per drawn frame. Escape is sent when the snapshot file appears, so the question is
    // drawn before it is answered, and m_answered keeps later frames from sending the key again.
    hooks.draw_frame = [this] {
      m_events.push_back("frame");
      if (!m_answered && FileExists(m_snaps + "/dlg_000.bmp")) {
        m_answered = true;
        InjectInputEvent(test::Key(0x1B));
      }
      return true;
    };
    hooks.present = [] { return true; };
    SetFrameDrawHooks(hooks);
    // Ends the loop after ten seconds if the question stays open; the pending quit is then
    // reported by AskAndReadPicture.
    m_stuck_timer = StartThreadTimer(10000, [] { PostQuit(99); });
  }
  // The hooks and the read observer reach into this fixture, so they are removed before the window
  // closes and the base class cleans up.
  void TearDown() override {
    StopThreadTimer(m_stuck_timer);
    SetFrameDrawHooks({});
    SetKeepAliveProbes({});
    SetDebugSink(m_previous_sink);
    SetFileReadObserver(nullptr);
    s_test = nullptr;
    testing::CloseDialogTestMainWindow(&m_window);
    ClearQuit();
    unsetenv("TORVEX_TEST_DIALOG_SNAP");
    ResetDialogSnapshotsForTest();
    ResetSystemScreenSettings();
    ResetConfirmSettingsForTests();
    SaveTest::TearDown();
  }
  static void NoteRead(std::string_view path) {
    // Compares the whole path, so reads of other files do not enter the event list.
    if (s_test != nullptr && path == s_test->m_slot_path) s_test->m_events.push_back("read");
  }
  // A used slot whose 16 x 9 picture is one colour (B, G, R).
  void WriteSlot(int slot, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    SaveBlob blob;
    blob.scenarioPath = "scenario/a.txt";
    blob.label = "*here";
    blob.meta = {{"sceneTitle", "森"}, {"__savedAt__", "2026/01/02 03:04:05"}};
    blob.thumbWidth = 16;
    blob.thumbHeight = 9;
    for (int i = 0; i < 16 * 9; ++i) blob.thumbPixels.insert(blob.thumbPixels.end(), {b, g, r, 0xFF});
    // This assertion leaves just the helper: after a failed write the test goes on, already marked
    // as failed.
    ASSERT_TRUE(WriteSaveSlotBlob(slot, blob));
  }
  // Asks the overwrite question about the slot until Escape answers it, and
  // gives the middle of the picture's area in its snapshot as B, G, R.
  std::vector<int> AskAndReadPicture(int slot) {
    m_events.clear();
    m_answered = false;
    m_slot_path = GetSaveSlotPath(slot);
    // The old snapshot must go before the question opens, or the frame hook would find it and
    // press Escape at once. The reset that follows makes the next snapshot dlg_000 again.
    std::filesystem::remove(m_snaps + "/dlg_000.bmp");
    ResetDialogSnapshotsForTest();
    bool ticked = true;
    EXPECT_EQ(RunSlotConfirm(slot, true, false, &ticked), 0) << "answered no by Escape";
    EXPECT_FALSE(IsQuitPending()) << "the question was stuck";
    std::vector<std::uint8_t> bmp;
    // A 54-byte header and 1280 x 720 pixels of four bytes make 3686454 bytes. A missing or
    // shorter file gives an empty result, which fails the caller's comparison without reading past
    // the end.
    if (!ReadWholeFile(m_snaps + "/dlg_000.bmp", &bmp) || bmp.size() < 54u + 1280u * 720u * 4u) return {};
    // The 820 x 430 panel is centred; its picture area is 432 x 243 at (22, 66).
    const std::size_t at = 54 + (static_cast<std::size_t>(145 + 66 + 121) * 1280 + 230 + 22 + 216) * 4;
    return {bmp[at], bmp[at + 1], bmp[at + 2]};
  }
  // The observer is a plain function without a context argument, so it finds the running test
  // through this pointer; it is null outside a test.
  static inline SlotQuestionTest* s_test = nullptr;
  std::string m_snaps, m_slot_path;
  std::vector<std::string> m_events;
  bool m_answered = false;
  DebugSink m_previous_sink;
  MainWindow m_window;
  int m_stuck_timer = 0;
};

TEST_F(SlotQuestionTest, TheSlotIsReadAFrameBeforeTheTimedPaintAndShownAsItIsNow) {
  WriteSlot(1, 0, 0, 0xFF);
  EXPECT_EQ(AskAndReadPicture(1), (std::vector<int>{0, 0, 0xFF})) << "slot 1's red picture";
  const auto paint = std::find(m_events.begin(), m_events.end(), "paint");
  ASSERT_NE(paint, m_events.end());
  // Searches backwards from the first paint for the nearest read before it.
  const auto read = std::find(std::make_reverse_iterator(paint), m_events.rend(), "read");
  ASSERT_NE(read, m_events.rend()) << "the slot is read when the question opens";
  // read.base() points just after that read, so the range holds what came between. The events
  // read, frame, paint pass; frame, read, paint fail.
  EXPECT_NE(std::find(read.base(), paint, "frame"), paint)
      << "no frame between the slot's read and the timed paint";

  // Saved over, the slot shows its new picture; another slot its own.
  WriteSlot(1, 0, 0xFF, 0);
  // The same slot is asked about twice with different files behind it, so a picture kept from the
  // first opening would show up as red.
  EXPECT_EQ(AskAndReadPicture(1), (std::vector<int>{0, 0xFF, 0})) << "slot 1 saved over in green";
  WriteSlot(2, 0xFF, 0, 0);
  EXPECT_EQ(AskAndReadPicture(2), (std::vector<int>{0xFF, 0, 0})) << "slot 2's blue picture";
}

}  // namespace
}  // namespace torvex
