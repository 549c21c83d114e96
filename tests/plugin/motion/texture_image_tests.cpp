// Texture loading: the host image loader first, then the library's decoder
// over disk files and `pack:///` files read through the host.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "plugin/motion/io/host_files.h"
#include "plugin/motion/render/texture_image.h"
#include "tests/plugin/motion/png_writer.h"
#include "tests/plugin/motion/test_host.h"

namespace velmotion {
namespace {

using velmotion_test::Host;
using velmotion_test::WritePng;

// Six RGBA pixels, 3 x 2. The third, 4, 5, 6 with alpha 0, would lose its colour if the decoder
// multiplied by alpha, so an exact match proves straight alpha.
const std::vector<std::uint8_t> kPixels = {0x00, 0x80, 0xFF, 0x80, 1, 2, 3, 255, 4, 5, 6, 0,
                                           7,    8,    9,    10,   11, 12, 13, 14, 15, 16, 17, 18};

// Host image loader that serves one 2 x 1 image, or a forced size.
struct FakeLoader {
  // Tests fill this struct by position, so the field order matters.
  int calls = 0;
  std::int32_t width = 2;
  std::int32_t height = 1;
  bool fail_second = false;
};
FakeLoader g_loader;

// Called in two steps: with a null buffer it only reports the size, then it fills the buffer the
// caller made from that size. The count in calls therefore shows how far a load got.
bool LoaderCall(const char*, std::int32_t* width, std::int32_t* height, std::uint8_t* out, std::int32_t size) {
  ++g_loader.calls;
  *width = g_loader.width;
  *height = g_loader.height;
  if (out == nullptr) return true;
  if (g_loader.fail_second || size < g_loader.width * g_loader.height * 4) return false;
  // The bytes run from 200 to 207 for the 2 x 1 image, values that kPixels does not contain.
  for (std::int32_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(200 + i);
  return true;
}

class Textures : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    m_folder = std::filesystem::temp_directory_path() / ("velmotion_tex_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_folder / "models");
    m_old = std::filesystem::current_path();
    // Relative image names resolve against the working directory, so the tests can use short paths
    // such as a.png.
    std::filesystem::current_path(m_folder);
    // The host and the loader are process-wide, so counts and forced answers from an earlier test
    // would otherwise carry over.
    Host() = {};
    g_loader = {};
    SetHostIo(&velmotion_test::HostRead, &velmotion_test::HostFree);
  }
  void TearDown() override {
    SetHostIo(nullptr, nullptr);
    SetHostImageLoaderCallback(nullptr);
    // The old directory is restored before the folder goes, so the process is never left inside a
    // deleted one.
    std::filesystem::current_path(m_old);
    std::filesystem::remove_all(m_folder);
  }
  static void Write(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(torvex::WriteWholeFile(name, bytes));
  }
  std::filesystem::path m_folder;
  std::filesystem::path m_old;
};

TEST_F(Textures, DiskAndPackPngsDecodeToStraightRgba) {
  Write("models/a.png", WritePng(3, 2, kPixels));
  Host().files["pack:///chara/a.png"] = WritePng(3, 2, kPixels);
  for (const char* path : {"models/a.png", "pack:///chara/a.png"}) {
    SCOPED_TRACE(path);
    TextureImage image;
    ASSERT_TRUE(LoadTextureImage(path, &image));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    // Rows are packed: 3 pixels x 4 bytes.
    EXPECT_EQ(image.stride, 12);
    EXPECT_EQ(image.pixels, kPixels);
  }
  // The counts cover both loads, so a single read and free also shows that the disk file did not
  // pass through the host.
  EXPECT_EQ(Host().reads, 1);
  EXPECT_EQ(Host().frees, 1);
}

TEST_F(Textures, SizeLimitsAndBrokenFilesEmptyTheImage) {
  Write("wide.png", WritePng(8193, 1, {}));
  Write("edge.png", WritePng(8192, 1, {}));
  Write("junk.png", "not an image");
  // A PNG signature and header chunk take 33 bytes, so 60 bytes still state a valid size and the
  // load fails later, on the picture data.
  Write("cut.png", WritePng(3, 2, kPixels).substr(0, 60));
  TextureImage image;
  // The largest accepted width loads first, so the image holds pixels that the refused 8193 has to
  // clear.
  ASSERT_TRUE(LoadTextureImage("edge.png", &image));
  EXPECT_EQ(image.pixels.size(), 8192u * 4u);
  torvex::DebugCapture log;
  EXPECT_FALSE(LoadTextureImage("wide.png", &image));
  EXPECT_TRUE(image.Empty());
  EXPECT_EQ(image.width, 0);
  EXPECT_TRUE(log.Contains("[velmotion] 無効な画像サイズ\n"));
  EXPECT_FALSE(LoadTextureImage("junk.png", &image));
  EXPECT_TRUE(log.Contains("[velmotion] 画像デコーダ作成失敗: hr=0x88982F50\n"));
  EXPECT_FALSE(LoadTextureImage("cut.png", &image));
  EXPECT_TRUE(image.Empty());
  EXPECT_FALSE(LoadTextureImage("missing.png", &image));
  EXPECT_TRUE(log.Contains("[velmotion] 画像デコーダ作成失敗: hr=0x80070002\n"));
  // Emptied so that the last check sees only what the refused path logs.
  log.Clear();
  // The path leads to a file that exists, so the refusal comes from the ".." segment and not from
  // a failed open.
  EXPECT_FALSE(LoadTextureImage("models/../wide.png", &image));  // refused without a message
  EXPECT_EQ(log.Text(), "");
}

TEST_F(Textures, PackReadsThatGiveNoBytesAreReportedAndBuffersStillFreed) {
  // Only the address matters: HostFree recognises it as the forced buffer and does not pass it to
  // free.
  static char buffer[1];
  torvex::DebugCapture log;
  TextureImage image;
  Host().forced_answer = 1;  // success without data: nothing to free
  EXPECT_FALSE(LoadTextureImage("pack:///a.png", &image));
  EXPECT_EQ(Host().frees, 0);
  Host().forced_data = buffer;  // success with a buffer but no size: freed once
  EXPECT_FALSE(LoadTextureImage("pack:///a.png", &image));
  EXPECT_EQ(Host().frees, 1);
  EXPECT_TRUE(log.Contains("[velmotion] pack の画像を読めません\n"));
  SetHostIo(nullptr, nullptr);  // without host IO a pack image cannot be read
  EXPECT_FALSE(LoadTextureImage("pack:///a.png", &image));
  // Still 2, so the load without host IO never reached HostRead.
  EXPECT_EQ(Host().reads, 2);
}

TEST_F(Textures, HostLoaderComesFirstAndFallsBackToTheDecoder) {
  // The file is 3 x 2 and the loader's image 2 x 1, so the size tells which source was used.
  Write("a.png", WritePng(3, 2, kPixels));
  SetHostImageLoaderCallback(&LoaderCall);
  TextureImage image;
  ASSERT_TRUE(LoadTextureImage("a.png", &image));
  EXPECT_EQ(g_loader.calls, 2);
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.pixels.size(), 8u);
  EXPECT_EQ(image.pixels[0], 200);
  struct Case {
    std::int32_t width;
    std::int32_t height;
    bool fail_second;
    int calls;
  };
  // An empty size and one above the 8192 limit end after the size query; a good size whose second
  // call fails takes both calls. Each time the file is decoded instead.
  for (const Case& c : {Case{0, 0, false, 1}, Case{9000, 10, false, 1}, Case{2, 1, true, 2}}) {
    g_loader = {0, c.width, c.height, c.fail_second};
    ASSERT_TRUE(LoadTextureImage("a.png", &image));
    EXPECT_EQ(g_loader.calls, c.calls);
    EXPECT_EQ(image.pixels, kPixels);  // decoded from the file instead
  }
}

TEST(TexturePaths, RulesCountedInUtf16Units) {
  // Accepted are pack paths, drive paths with either slash, one leading slash, and "." or empty
  // segments inside a relative path.
  for (const char16_t* path : {u"pack:///chara/face.png", u"C:\\m\\a.png", u"C:/m/a.png", u"models/./a.png",
                               u"models//a.png", u"\u00e9/a.png", u"/game/m/a.png"}) {
    EXPECT_TRUE(IsSafeImagePath(path));
  }
  // Refused are an empty pack name, a colon or ".." inside a pack path, leading backslashes or
  // double slashes, a drive that is not a letter or has no slash after it, segments of only spaces
  // or of two or more dots, and control characters.
  for (const char16_t* path : {u"pack:////face.png", u"pack:///a:b.png", u"pack:///x/../y.png", u"pack:///",
                               u"\\a.png", u"\\\\srv\\a.png", u"//a.png", u"1:/a.png", u"C:a.png",
                               u"models/ /a.png", u"models/../a.png", u"models/.../a.png", u"a\tb.png", u""}) {
    EXPECT_FALSE(IsSafeImagePath(path));
  }
  // The limit is inclusive: 4096 units pass and 4097 do not.
  EXPECT_TRUE(IsSafeImagePath(std::u16string(4096, u'a')));
  EXPECT_FALSE(IsSafeImagePath(std::u16string(4097, u'a')));
}


}  // namespace
}  // namespace velmotion
