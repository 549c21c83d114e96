// Pictures of the dialogs from disk, packs and VKC: size limits, failures
// and the one log line of an unreadable pack entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/dialog_test_pictures.h"
#include "image/image_test_util.h"
#include "platform/debug_output.h"
#include "platform/image_codec.h"
#include "runtime/dialogs/dialog_image_loader.h"
#include "storage/storage_test_util.h"
#include "tools/vkc_writer.h"

namespace torvex {
namespace {

using testing::BytesEntry;
using testing::ReadTestFile;
using testing::TempDir;
using testing::TestDataDir;

// Loads and measures dialog pictures from disk files and from a mounted pack, then checks sizes,
// pixels and the text written to the debug output. The fixture resets storage around each test, so
// a pack mounted in one does not reach the next, and it gathers debug text in a string that the
// tests filter by the loader's own tag. Measuring and loading are checked side by side because
// they differ: a picture too wide for dialog pixels can still be measured.
std::string DialogPngSuite(const std::string& name) { return TestDataDir() + "/pngsuite/" + name; }

std::vector<std::uint8_t> DialogPngBytes(int width, int height) { return testing::SolidPngBytes(width, height); }

class DialogImageLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetStorage();
    m_old_sink = SetDebugSink([this](std::string_view text) { m_log += text; });
  }
  void TearDown() override {
    // The sink installed in SetUp captures this fixture, so the old one must be back before the
    // fixture is destroyed.
    SetDebugSink(m_old_sink);
    testing::ResetStorage();
  }
  // The loader's own lines (the pack archive writes its own as well).
  std::string DialogLines() const {
    // Copies from each tag up to and including the newline, so exact comparisons cover the line
    // end too. A last line without a newline is taken to the end of the text, and moving the
    // position to the text's size then ends the search.
    std::string lines;
    std::size_t at = 0;
    while ((at = m_log.find("[ImageDialog]", at)) != std::string::npos) {
      const std::size_t end = m_log.find('\n', at);
      lines += m_log.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
      at = end == std::string::npos ? m_log.size() : end;
    }
    return lines;
  }
  std::string m_log;
  DebugSink m_old_sink;
};

TEST_F(DialogImageLoaderTest, VkcNames) {
  // The last extension decides, whatever its case: a.vkc.png is a PNG name, and vkc without a dot
  // is no pack name.
  const struct {
    const char* name;
    bool vkc;
  } cases[] = {{"a.vkc", true}, {"dir/A.VKC", true}, {"a.vkc.png", false},
               {"vkc", false},  {"a.vk", false},     {"x.y/.vkc", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsVkcPackName(c.name), c.vkc);
  }
}

TEST_F(DialogImageLoaderTest, PackPathsAndTheirFailures) {
  std::vector<std::uint8_t> rgba = testing::MakeTestPixels(5, 3, 4, 7);
  testing::VkcWriteOptions options;
  options.width = 5;
  options.height = 3;
  options.predictor = 4;
  TempDir packs;
  ASSERT_TRUE(testing::MountPack(packs.path(), {BytesEntry(u"ui\\pic.VKC", testing::WriteVkc(options, rgba)),
                                                BytesEntry(u"ui\\b.png", ReadTestFile(DialogPngSuite("basn6a08.png"))),
                                                BytesEntry(u"ui\\bad.vkc", {'V', 'K', 'C', '1'})}));
  DialogBitmap bitmap;
  ASSERT_TRUE(LoadDialogImagePixels("pack:///ui\\pic.VKC", &bitmap));
  EXPECT_TRUE(bitmap.IsValid());
  EXPECT_EQ(bitmap.width, 5);
  EXPECT_EQ(bitmap.height, 3);
  EXPECT_EQ(bitmap.pixels, testing::ToBgra(rgba, 4));
  int w = 0, h = 0;
  EXPECT_TRUE(MeasureDialogImage("pack:///ui\\b.png", &w, &h));
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
  EXPECT_EQ(DialogLines(), "");

  // A VKC entry that does not decode fails without a line; a missing entry
  // writes exactly one naming it.
  EXPECT_FALSE(LoadDialogImagePixels("pack:///ui\\bad.vkc", &bitmap));
  // The bitmap still held the 5 x 3 picture from the load above, so this also shows that a failed
  // load clears its output.
  EXPECT_FALSE(bitmap.IsValid());
  EXPECT_EQ(DialogLines(), "");
  EXPECT_FALSE(MeasureDialogImage("pack:///ui\\none.png", &w, &h));
  // Both were 32 from the measurement before; a failure must not leave the old size behind.
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(DialogLines(), "[ImageDialog] pack load failed: ui\\none.png\n");

  // The prefix alone, or in upper case, is a disk path: nothing in the
  // packs is asked and nothing is logged.
  m_log.clear();
  EXPECT_FALSE(MeasureDialogImage("pack:///", &w, &h));
  EXPECT_FALSE(MeasureDialogImage("PACK:///ui\\b.png", &w, &h));
  EXPECT_EQ(DialogLines(), "");
}

TEST_F(DialogImageLoaderTest, SideLimitRefusesPixelsButNotSize) {
  TempDir dir;
  // One pixel over the side limit; the 8192 below lies exactly on it and is accepted.
  const std::string wide = dir.Write("wide.png", DialogPngBytes(8193, 10));
  const std::string widest_ok = dir.Write("ok.png", DialogPngBytes(8192, 1));
  int w = 0, h = 0;
  EXPECT_TRUE(MeasureDialogImage(wide, &w, &h));
  EXPECT_EQ(w, 8193);
  EXPECT_EQ(h, 10);
  ImageBgra image;
  // The limit belongs to LoadDialogImagePixels: the plain image load accepts the same file.
  EXPECT_TRUE(LoadDialogImage(wide, &image));
  DialogBitmap bitmap;
  // A leftover value, so that the zero expected after the refusal proves a reset.
  bitmap.width = 3;
  EXPECT_FALSE(LoadDialogImagePixels(wide, &bitmap));
  EXPECT_TRUE(bitmap.pixels.empty());
  EXPECT_EQ(bitmap.width, 0);
  EXPECT_EQ(bitmap.height, 0);
  ASSERT_TRUE(LoadDialogImagePixels(widest_ok, &bitmap));
  EXPECT_EQ(bitmap.pixels.size(), 8192u * 4u);

  EXPECT_FALSE(MeasureDialogImage(dir.File("missing.png"), &w, &h));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_FALSE(LoadDialogImage("", &image));
}

// Every valid PngSuite picture loads; the broken ones (x*) fail cleanly.
TEST_F(DialogImageLoaderTest, PngSuite) {
  const std::vector<std::string> names = testing::PngSuiteNames();
  // Without this floor an empty or shortened list would let the loop pass with little or nothing
  // checked.
  ASSERT_GE(names.size(), 170u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    DialogBitmap bitmap;
    const bool ok = LoadDialogImagePixels(DialogPngSuite(name), &bitmap);
    EXPECT_EQ(ok, name[0] != 'x');
    EXPECT_EQ(bitmap.IsValid(), ok);
    if (ok) {
      // Rows are packed without padding, four bytes a pixel: a 32 x 32 picture gives 4096 bytes.
      EXPECT_EQ(bitmap.pixels.size(), static_cast<std::size_t>(bitmap.width) * bitmap.height * 4);
    }
  }
}

}  // namespace
}  // namespace torvex
