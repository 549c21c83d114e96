// The cursor service: cursor files (.cur, .ico, first frame of .ani), the
// current cursor from standard names, disk and packs, the hover cursor and
// the choice between them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "image/image_test_util.h"
#include "platform/cursor_file.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/window.h"
#include "runtime/input/cursor_service.h"
#include "runtime/storage/storage_resolver.h"
#include "tools/ico_writer.h"

namespace torvex {
namespace {

// Builds cursor, icon and animated cursor files in memory and checks how they are decoded, chosen
// as the current or hover cursor, and refused. The byte helpers feed the animated file builder,
// whose frames are whole icon files; the results go straight to the decoder, or reach the service
// through a disk file or a mounted pack. The service keeps its state outside the fixture, so the
// fixture resets it, along with storage and the clickable probe, before and after each of its
// tests. It also points TMPDIR at a folder of its own, which lets a test prove that no temporary
// copy stays behind.
void Put32(std::vector<std::uint8_t>* b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutId(std::vector<std::uint8_t>* b, const char* id) { b->insert(b->end(), id, id + 4); }

// A one-picture icon directory (type 1 icon, 2 cursor) of one colour.
std::vector<std::uint8_t> MakeIconFile(int type, int w, int h, int hot_x, int hot_y, std::uint32_t bgra = 0xFF3366CCu) {
  testing::IcoPicture picture;
  picture.width = w;
  picture.height = h;
  picture.bgra = bgra;
  picture.hot_x = hot_x;
  picture.hot_y = hot_y;
  return testing::WriteIcoFile(type, {picture});
}

// RIFF "ACON" with an "anih" header and a LIST "fram" of the frames.
std::vector<std::uint8_t> MakeAniFile(const std::vector<std::vector<std::uint8_t>>& frames) {
  std::vector<std::uint8_t> list;
  PutId(&list, "fram");
  // Each frame is a chunk of its own: id, byte count, then the file's bytes. With no frames the
  // list holds just its "fram" tag, which gives the "ani without frames" case below.
  for (const auto& f : frames) {
    PutId(&list, "icon");
    Put32(&list, static_cast<std::uint32_t>(f.size()));
    list.insert(list.end(), f.begin(), f.end());
    // RIFF chunks start at even offsets. The pad byte is not part of the count written above, so a
    // reader has to skip it by itself; a 7-byte frame is written as count 7 and 8 bytes.
    if (f.size() % 2 != 0) list.push_back(0);
  }
  std::vector<std::uint8_t> body;
  PutId(&body, "ACON");
  PutId(&body, "anih");
  Put32(&body, 36);
  // The header's 36 bytes stay zero, so its frame count is zero as well: a decoder that relied on
  // it would find no picture in these files.
  body.resize(body.size() + 36, 0);
  PutId(&body, "LIST");
  Put32(&body, static_cast<std::uint32_t>(list.size()));
  body.insert(body.end(), list.begin(), list.end());
  std::vector<std::uint8_t> b;
  PutId(&b, "RIFF");
  Put32(&b, static_cast<std::uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

class CursorServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureImageCodecs());
    testing::ResetStorage();
    ResetCursorServiceForTest();
    SetClickableProbe(&Probe);
    s_clickable = false;
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/cursor_testXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    ASSERT_TRUE(CreateDirectoryTree(m_dir + "/tmp"));
    const char* old = std::getenv("TMPDIR");
    // Copied before setenv below, which may invalidate the pointer that getenv returned.
    m_old_tmpdir = old != nullptr ? old : "";
    // Kept apart from the text, because a variable that was unset must be unset again and not left
    // as an empty one.
    m_had_tmpdir = old != nullptr;
    setenv("TMPDIR", (m_dir + "/tmp").c_str(), 1);
    StorageResolver::Instance().SetBaseDir(m_dir);
  }
  void TearDown() override {
    if (m_had_tmpdir) {
      setenv("TMPDIR", m_old_tmpdir.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    ResetCursorServiceForTest();
    SetClickableProbe(nullptr);
    testing::ResetStorage();
    // The folder goes last, after storage has been reset, since a test may have mounted a pack
    // from inside it.
    std::filesystem::remove_all(m_dir);
  }
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = m_dir + "/" + name;
    EXPECT_TRUE(WriteWholeFile(path, bytes.data(), bytes.size()));
    return path;
  }
  // Looks at folders as well as files: a private temporary file sits in a folder of its own, so
  // deleting just the file would still leave something here.
  bool TempFolderEmpty() const { return ListSubdirectories(m_dir + "/tmp").empty() && ListFiles(m_dir + "/tmp").empty(); }

  static bool Probe() { return s_clickable; }
  static inline bool s_clickable = false;
  std::string m_dir;
  std::string m_old_tmpdir;
  bool m_had_tmpdir = false;
};

TEST(CursorFileTest, DecodesCursorIconAndFirstAniFrameAndRefusesBrokenFiles) {
  ASSERT_TRUE(EnsureImageCodecs());
  // Width, height and both hot spot values all differ, so a mix-up of any two fields shows.
  const std::vector<std::uint8_t> cur = MakeIconFile(2, 5, 3, 4, 2, 0xFF102030u);
  CursorImage image;
  ASSERT_TRUE(DecodeCursorBytes(cur.data(), cur.size(), &image));
  EXPECT_EQ(image.width, 5);
  EXPECT_EQ(image.height, 3);
  EXPECT_EQ(image.hot_x, 4);
  EXPECT_EQ(image.hot_y, 2);
  ASSERT_EQ(image.bgra.size(), 5u * 3u * 4u);
  // The colour 0xFF102030 is stored lowest byte first: blue 0x30, green 0x20, red 0x10, alpha
  // 0xFF.
  EXPECT_EQ(image.bgra[0], 0x30);
  EXPECT_EQ(image.bgra[1], 0x20);
  EXPECT_EQ(image.bgra[2], 0x10);
  EXPECT_EQ(image.bgra[3], 0xFF);
  const std::uint64_t first_serial = image.serial;

  // An icon's planes and bit count are not a hot spot.
  const std::vector<std::uint8_t> ico = MakeIconFile(1, 4, 4, 0, 0);
  ASSERT_TRUE(DecodeCursorBytes(ico.data(), ico.size(), &image));
  EXPECT_EQ(image.hot_x, 0);
  EXPECT_EQ(image.hot_y, 0);
  // Decoding into the same object again must give a new serial, so equal serials never stand for
  // these two different pictures.
  EXPECT_NE(image.serial, first_serial);

  // Animated: the first frame only (odd sizes are padded between chunks).
  std::vector<std::uint8_t> odd = MakeIconFile(2, 7, 9, 3, 3);
  // Forces an odd length so that the padding branch of the builder runs. The extra byte lies
  // behind the picture and the decoder has to ignore it.
  if (odd.size() % 2 == 0) odd.push_back(0);
  const std::vector<std::uint8_t> ani = MakeAniFile({odd, MakeIconFile(2, 2, 2, 0, 0)});
  ASSERT_TRUE(DecodeCursorBytes(ani.data(), ani.size(), &image));
  EXPECT_EQ(image.width, 7);
  EXPECT_EQ(image.height, 9);
  EXPECT_EQ(image.hot_x, 3);

  std::vector<std::uint8_t> bad_type = cur;
  // Byte 2 is the low byte of the type field, where 1 and 2 are the accepted values.
  bad_type[2] = 3;
  std::vector<std::uint8_t> bad_offset = cur;
  // Low byte of the picture's offset. A one-picture directory takes 6 + 16 bytes, so the offset
  // goes from 22 to 240.
  bad_offset[18] = 0xF0;
  std::vector<std::uint8_t> bad_size = cur;
  // Top byte of the picture's 32-bit size, which becomes more than two billion bytes. Adding
  // offset and size in signed 32-bit arithmetic could overflow here.
  bad_size[17] = 0x7F;
  std::vector<std::uint8_t> bad_png = cur;
  bad_png[23] ^= 0xFF;  // the picture's signature
  // Keeps the 22 directory bytes and 18 bytes of the picture, so the directory reads well but its
  // picture is cut short.
  const std::vector<std::uint8_t> truncated(cur.begin(), cur.begin() + 40);
  const std::vector<std::uint8_t> ani_without_frames = MakeAniFile({});
  std::vector<std::uint8_t> ani_oversized_chunk = ani;
  // The RIFF header with its form tag takes 12 bytes, the anih chunk 44 and the LIST tag 4, so the
  // LIST size fills bytes 60 to 63 and this is its top byte.
  ani_oversized_chunk[63] = 0x7F;  // the LIST chunk claims more than the file holds
  const struct {
    const char* what;
    const std::vector<std::uint8_t>* bytes;
  } broken[] = {
      {"type 3", &bad_type},
      {"offset past the end", &bad_offset},
      {"size past the end", &bad_size},
      {"corrupt picture", &bad_png},
      {"truncated", &truncated},
      {"ani without frames", &ani_without_frames},
      {"ani chunk past the end", &ani_oversized_chunk},
  };
  for (const auto& c : broken) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(DecodeCursorBytes(c.bytes->data(), c.bytes->size(), &image));
    // A refusal must also empty the output. The first row proves it, as the image still holds the
    // 7x9 frame at that point.
    EXPECT_TRUE(image.bgra.empty());
  }
  EXPECT_FALSE(DecodeCursorBytes(nullptr, 0, &image));
}

// Every standard cursor name, in any case, gives its shape; any other name
// is looked for as a file and falls back to the arrow.
TEST_F(CursorServiceTest, StandardNamesInAnyCase) {
  const struct {
    const char* name;
    CursorKind kind;
    bool ok;
  } cases[] = {
      {"HAND", CursorKind::kHand, true},          {"hand", CursorKind::kHand, true},
      {"IBeam", CursorKind::kIBeam, true},        {"wait", CursorKind::kWait, true},
      {"Cross", CursorKind::kCross, true},        {"help", CursorKind::kHelp, true},
      {"NO", CursorKind::kNo, true},              {"AppStarting", CursorKind::kAppStarting, true},
      {"SizeAll", CursorKind::kSizeAll, true},    {"sizeNS", CursorKind::kSizeNS, true},
      {"SIZEWE", CursorKind::kSizeWE, true},      {"sizenesw", CursorKind::kSizeNESW, true},
      {"SizeNWSE", CursorKind::kSizeNWSE, true},  {"UpArrow", CursorKind::kUpArrow, true},
      {"arrow", CursorKind::kArrow, true},        {"hands", CursorKind::kArrow, false},
      {"size-all", CursorKind::kArrow, false},    {"", CursorKind::kArrow, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting each row from another shape shows that a failed name really moves the cursor to the
    // arrow and does not leave the previous one in place.
    ASSERT_TRUE(Cursor::Set("wait"));
    // The result separates a fallback from a real match: "hands" and "arrow" both end as the
    // arrow, but the first returns false.
    EXPECT_EQ(Cursor::Set(c.name), c.ok);
    // A non-null marker that is never dereferenced. The null check below passes only if the call
    // writes the pointer even for a standard shape.
    const CursorImage* image = reinterpret_cast<const CursorImage*>(1);
    EXPECT_EQ(GetCurrentCursor(&image), c.kind);
    EXPECT_EQ(image, nullptr);
  }
  ResetCursor();
  EXPECT_EQ(GetCurrentCursor(nullptr), CursorKind::kArrow);
}

TEST_F(CursorServiceTest, CustomCursorFromDiskAndPackAndFallbacks) {
  const std::string disk = Write("point.cur", MakeIconFile(2, 6, 6, 1, 2));
  ASSERT_TRUE(Cursor::Set(disk));
  const CursorImage* image = nullptr;
  GetCurrentCursor(&image);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 6);
  EXPECT_EQ(image->hot_y, 2);

  // Missing and unreadable files fall back to the arrow.
  EXPECT_FALSE(Cursor::Set(m_dir + "/missing.cur"));
  EXPECT_EQ(GetCurrentCursor(&image), CursorKind::kArrow);
  EXPECT_EQ(image, nullptr);
  // Loads the good cursor again, so that the null image after the broken file comes from dropping
  // it and not from the earlier miss.
  ASSERT_TRUE(Cursor::Set(disk));
  // A valid directory header for one cursor, followed by just two bytes of its 16-byte entry.
  EXPECT_FALSE(Cursor::Set(Write("broken.cur", {0, 0, 2, 0, 1, 0, 9, 9})));
  GetCurrentCursor(&image);
  EXPECT_EQ(image, nullptr);

  // A packed cursor is read through a private copy that is gone afterwards.
  ASSERT_TRUE(testing::MountPack(m_dir + "/pack",
                                 {testing::BytesEntry(u"cursors/packed.ani", MakeAniFile({MakeIconFile(2, 9, 8, 4, 4)}))}));
  // The image was null just before, so the 9-pixel width below can only come from the pack.
  ASSERT_TRUE(Cursor::Set("cursors/packed.ani"));
  GetCurrentCursor(&image);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 9);
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(CursorServiceTest, PrivateTemporaryFileLivesInItsOwnFolder) {
  const std::string path = WritePrivateTempFile("cur_", ".ani", "abc", 3);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(GetFileName(path).substr(0, 4), "cur_");
  EXPECT_EQ(path.substr(path.size() - 4), ".ani");
  struct stat folder {};
  ASSERT_EQ(stat(GetParentPath(path).c_str(), &folder), 0);
  // Only the owner may enter the folder, which keeps other users away from the file whatever its
  // own mode is.
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(GetParentPath(GetParentPath(path)), m_dir + "/tmp");
  std::string text;
  ASSERT_TRUE(ReadWholeFileText(path, &text));
  EXPECT_EQ(text, "abc");
  RemovePrivateTempFile(path);
  // Removing the file must take its folder along.
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(CursorServiceTest, HoverCursorShowsOnlyOverClickablePartsAndKeepsItsLimits) {
  // Unset: never a hover shape, whatever is under the pointer.
  ASSERT_TRUE(Cursor::Set("cross"));
  // The popup flag and the probe both report a clickable part here, yet without a hover cursor
  // neither changes the shape.
  SetHoverFlags(kHoverFlagPopup, true);
  s_clickable = true;
  EXPECT_EQ(GetCurrentCursor(nullptr), CursorKind::kCross);

  ASSERT_TRUE(SetHoverCursor("Hand"));
  EXPECT_EQ(GetHoverCursorName(), "Hand");
  EXPECT_EQ(GetCurrentCursor(nullptr), CursorKind::kHand);
  SetHoverFlags(kHoverFlagPopup, false);
  EXPECT_EQ(GetCurrentCursor(nullptr), CursorKind::kHand);  // the probe still says clickable
  s_clickable = false;
  EXPECT_EQ(GetCurrentCursor(nullptr), CursorKind::kCross);

  // A name with a tab, or over 1024 bytes, is refused and the old one stays.
  const int version = GetHoverCursorNameVersion();
  EXPECT_FALSE(SetHoverCursor("a\tb.cur"));
  EXPECT_FALSE(SetHoverCursor(std::string(1025, 'x')));
  EXPECT_EQ(GetHoverCursorNameVersion(), version);
  EXPECT_EQ(GetHoverCursorName(), "Hand");
  s_clickable = true;
  EXPECT_EQ(GetCurrentCursor(nullptr), CursorKind::kHand);

  // A file that does not load empties the name and drops the hover cursor.
  EXPECT_FALSE(SetHoverCursor(std::string(1024, 'x')));
  EXPECT_EQ(GetHoverCursorName(), "");
  // Two steps are expected, in line with one for taking the name and one for emptying it again.
  EXPECT_EQ(GetHoverCursorNameVersion(), version + 2);
  // The probe still says clickable, so the cross proves that the hover cursor itself is gone.
  EXPECT_EQ(GetCurrentCursor(nullptr), CursorKind::kCross);

  // Off.
  ASSERT_TRUE(SetHoverCursor("wait"));
  ASSERT_TRUE(SetHoverCursor(""));
  EXPECT_EQ(GetCurrentCursor(nullptr), CursorKind::kCross);
}

// A packed hover cursor is extracted up to 4 MiB; one byte more and the name
// is tried as a file beside the executable (where it is not).
TEST_F(CursorServiceTest, PackedHoverCursorSizeLimit) {
  std::vector<std::uint8_t> at_limit = MakeIconFile(2, 3, 3, 1, 1);
  // Zeros after the picture bring the file to exactly the limit and still decode, because the
  // directory entry gives the picture's own size.
  at_limit.resize(kMaxPackedHoverCursorBytes, 0);
  std::vector<std::uint8_t> over_limit = at_limit;
  over_limit.push_back(0);
  ASSERT_TRUE(testing::MountPack(m_dir + "/pack", {testing::BytesEntry(u"hover_at.cur", at_limit),
                                                   testing::BytesEntry(u"hover_over.cur", over_limit)}));
  // Without a clickable part the hover image would not be reported, and the checks below would see
  // the ordinary cursor.
  s_clickable = true;
  ASSERT_TRUE(SetHoverCursor("hover_at.cur"));
  const CursorImage* image = nullptr;
  GetCurrentCursor(&image);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 3);
  EXPECT_TRUE(TempFolderEmpty());

  // The hover cursor from the previous step is still set, so the null image below also shows that
  // a failed name drops it.
  EXPECT_FALSE(SetHoverCursor("hover_over.cur"));
  EXPECT_EQ(GetHoverCursorName(), "");
  GetCurrentCursor(&image);
  EXPECT_EQ(image, nullptr);
  EXPECT_TRUE(TempFolderEmpty());
}

}  // namespace
}  // namespace torvex
