// The extras record in the system save: GAL1 blobs whole and cut, the
// migration of gallerydata.dat and saves that fail.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/screens/extras.h"
#include "runtime/screens/gallery_services.h"

namespace torvex {
namespace {

// A GAL1 blob written field by field, independent of the engine's writer.
class Gal1Writer {
 public:
  // The header is four magic bytes and one all-unlocked byte. With the 32-bit CG count after it,
  // the shortest blob here is 9 bytes.
  explicit Gal1Writer(bool all) : m_bytes{'G', 'A', 'L', '1', static_cast<std::uint8_t>(all ? 1 : 0)} {}
  Gal1Writer& U8(std::uint8_t v) {
    m_bytes.push_back(v);
    return *this;
  }
  // Lowest byte first whatever the host's byte order: 0x40 becomes 40 00 00 00.
  Gal1Writer& U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  // The length counts bytes, not characters, and takes two bytes, low one first, with no
  // terminator after the text. "ev_a" therefore takes 2 + 4 = 6 bytes. A text must stay below
  // 65536 bytes for its length to fit.
  Gal1Writer& Text(const std::string& t) {
    m_bytes.push_back(static_cast<std::uint8_t>(t.size() & 0xFF));
    m_bytes.push_back(static_cast<std::uint8_t>(t.size() >> 8));
    m_bytes.insert(m_bytes.end(), t.begin(), t.end());
    return *this;
  }
  const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

 private:
  std::vector<std::uint8_t> m_bytes;
};

std::string Convert(const std::string& utf8, const char* to) {
  iconv_t cd = iconv_open(to, "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << to;
  std::string in = utf8;
  // Room for the largest growth needed here: UTF-16 takes at most two bytes for one byte of UTF-8.
  // iconv counts `room` down as it writes, so the resize below keeps exactly the bytes produced.
  std::string out(in.size() * 4 + 8, '\0');
  char* src = in.data();
  char* dst = out.data();
  std::size_t left = in.size();
  std::size_t room = out.size();
  EXPECT_NE(iconv(cd, &src, &left, &dst, &room), static_cast<std::size_t>(-1));
  iconv_close(cd);
  out.resize(out.size() - room);
  return out;
}

// The second CG has an empty id and must be skipped despite its mask. Mask 5 is 1 + 4, variants 0
// and 2. The Japanese id and title come out wrong if the file is read in the wrong encoding.
constexpr char kLegacyIni[] =
    "[CGGallery]\r\nAllUnlocked=0\r\nCount=3\r\nCG_0_Id=ev_夕焼け\r\nCG_0_Mask=5\r\nCG_1_Id=\r\nCG_1_Mask=9\r\n"
    "CG_2_Id=ev_b\r\nCG_2_Mask=1\r\n"
    "[SceneReplay]\r\nCount=1\r\nScene_0_Id=s1\r\nScene_0_Title=夕焼けの丘\r\nScene_0_Label=*s1\r\n"
    "Scene_0_Script=scenario/ch1\r\nScene_0_Unlocked=1\r\n";

// False makes a file step fail. Just the rename onto a system save path is refused, so the tests
// can still write other files while the hook is set.
bool FailSystemSaveWrites(FileStep step, std::string_view path) {
  return !(step == FileStep::kRename && path.find("systemdata") != std::string_view::npos);
}

class ExtrasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/extras-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    // The home and XDG folders point into the temporary folder before the save location is reset,
    // so that the saves of a test stay out of the user's own folders.
    setenv("HOME", (m_dir + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_dir + "/home/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_dir + "/home/.local/share").c_str(), 1);
    std::filesystem::create_directories(m_dir + "/home");
    ResetSaveLocationForTests();
    SetProgramFolderForTests(m_dir);
    ResetSystemSaveStateForTests();
    ResetGallery();
  }
  void TearDown() override {
    // Taken off first, as a test that stops at a failed ASSERT may leave the failing disk in place
    // for the next one.
    SetFileFaultHook(nullptr);
    ResetGallery();
    ResetSystemSaveStateForTests();
    ResetSaveLocationForTests();
    SetProgramFolderForTests("");
    std::filesystem::remove_all(m_dir);
  }
  std::string m_dir;
};

TEST_F(ExtrasTest, BlobsWholeEmptyAndCut) {
  Gal1Writer w(true);
  // Masks hold one bit per variant: 3 is variants 0 and 1, 0x40 is variant 6. Each CG record here
  // takes 2 + 4 + 4 = 10 bytes, so after_cgs is 9 + 20 = 29.
  w.U32(2).Text("ev_a").U32(3).Text("ev_b").U32(0x40);
  const std::size_t after_cgs = w.bytes().size();
  w.U32(1).Text("s1").Text("Title").Text("*s1").Text("scenario/ch1").U8(1);
  const std::vector<std::uint8_t> whole = w.bytes();

  ASSERT_TRUE(SaveGalleryBlob(whole));
  DebugCapture log;
  ASSERT_TRUE(LoadExtras());
  EXPECT_TRUE(IsAllCgsUnlocked());
  EXPECT_EQ(GetCgList(), (std::vector<std::string>{"ev_a", "ev_b"}));
  EXPECT_TRUE(IsReplaySceneUnlocked("s1"));
  EXPECT_NE(log.Text().find("[エクストラ] 読み込み完了: CG 2 件 / シーン 1 件"), std::string::npos);

  // Every cut keeps the records that lie wholly before it.
  for (std::size_t n = 9; n < whole.size(); ++n) {
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    bool scene_count = false;
    ASSERT_TRUE(ReadGalleryBlob(cut, &scene_count)) << n;
    const std::size_t cgs = n >= 9 + 10 + 10 ? 2u : n >= 9 + 10 ? 1u : 0u;
    EXPECT_EQ(GetCgList().size(), cgs) << n;
    // The flag reports whether the scene count itself could be read. Its four bytes end at 29 + 4
    // = 33, so a cut at 32 still gives false.
    EXPECT_EQ(scene_count, n >= after_cgs + 4) << n;
    // The scene's unlocked byte is the last byte of the blob, so even the longest cut leaves the
    // record incomplete.
    EXPECT_EQ(ReplaySceneCount(), 0u) << n;
  }

  // Exactly 9 bytes: nothing read, no completion line.
  ASSERT_TRUE(SaveGalleryBlob(Gal1Writer(false).U32(0).bytes()));
  DebugCapture log9;
  ASSERT_TRUE(LoadExtras());
  // The last cut above left two CGs in memory, so an empty list also shows that the load does not
  // keep the former entries.
  EXPECT_TRUE(GetCgList().empty());
  EXPECT_EQ(ReplaySceneCount(), 0u);
  EXPECT_EQ(log9.Text().find("読み込み完了"), std::string::npos);
}

TEST_F(ExtrasTest, BadVariantsChangeNothing) {
  // Variants run from 0 to 30. Anything outside must neither create an entry nor mark the gallery
  // dirty, or a needless save would follow. Variant 30 sets bit 30, 0x40000000.
  for (int variant : {31, -1, 99}) UnlockCg("ev", variant);
  EXPECT_TRUE(GetCgList().empty());
  EXPECT_EQ(GetCgMask("ev"), 0);
  EXPECT_FALSE(IsGalleryDirty());
  UnlockCg("ev", 30);
  EXPECT_EQ(GetCgMask("ev"), 0x40000000);
}

TEST_F(ExtrasTest, LegacyFileIsMigratedOnceAndDeleted) {
  // The UTF-16 case gets its byte order mark by hand, because iconv writes none for a target that
  // names the byte order. CP932 has no such mark.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cp932", Convert(kLegacyIni, "CP932")},
      {"utf-16le", std::string("\xFF\xFE", 2) + Convert(kLegacyIni, "UTF-16LE")},
  };
  for (const Case& c : cases) {
    // Both the state in memory and the save on disk go, so the second case cannot find what the
    // first one migrated.
    ResetSystemSaveStateForTests();
    std::filesystem::remove(GetSystemDataPath());
    const std::string legacy = LegacyGalleryFilePath();
    ASSERT_EQ(legacy, GetSaveFolderPath() + "gallerydata.dat");
    ASSERT_TRUE(CreateDirectoryTree(GetSaveFolderPath()));
    ASSERT_TRUE(WriteWholeFile(legacy, c.bytes)) << c.name;
    ASSERT_TRUE(LoadExtras()) << c.name;
    EXPECT_FALSE(FileExists(legacy)) << c.name;
    // Memory is cleared and the old file is already gone, so what the next load finds can come
    // from the system save alone.
    ResetGallery();
    ASSERT_TRUE(LoadExtras()) << c.name;  // now from the system save
    // The list comes back sorted, not in the order of the old file, and without the entry that had
    // no id.
    EXPECT_EQ(GetCgList(), (std::vector<std::string>{"ev_b", "ev_夕焼け"})) << c.name;
    EXPECT_EQ(GetCgMask("ev_夕焼け"), 5) << c.name;
    EXPECT_TRUE(IsReplaySceneUnlocked("s1")) << c.name;
  }

  // A failed migration keeps the file while nothing holds its entries; the
  // first save that writes them (the autosave here) deletes it, and the next
  // start reads them from the system save.
  ResetSystemSaveStateForTests();
  std::filesystem::remove(GetSystemDataPath());
  // Written unconverted, so this also covers a UTF-8 file without a byte order mark.
  ASSERT_TRUE(WriteWholeFile(LegacyGalleryFilePath(), std::string(kLegacyIni)));
  SetFileFaultHook(&FailSystemSaveWrites);
  {
    DebugCapture log;
    // A failed write does not fail the load: the entries are in memory, and the dirty mark makes
    // the autosave try again.
    ASSERT_TRUE(LoadExtras());
    EXPECT_NE(log.Text().find("[エクストラ] 移行の書き込みに失敗（旧ファイルは残します）"), std::string::npos);
  }
  EXPECT_TRUE(FileExists(LegacyGalleryFilePath()));
  EXPECT_TRUE(IsGalleryDirty());
  // The time is passed in, so the test steps past the autosave delay without sleeping. The change
  // time is read anew for each try because a failed one starts the delay again.
  SaveExtrasWhenDue(GalleryChangeTimeMs() + 800);
  EXPECT_TRUE(FileExists(LegacyGalleryFilePath())) << "the disk still fails";
  SetFileFaultHook(nullptr);
  {
    DebugCapture log;
    SaveExtrasWhenDue(GalleryChangeTimeMs() + 800);
    EXPECT_NE(log.Text().find("[エクストラ] 旧 gallerydata.dat を systemdata へ移行しました"), std::string::npos);
  }
  EXPECT_FALSE(FileExists(LegacyGalleryFilePath()));
  EXPECT_FALSE(IsGalleryDirty());
  ResetGallery();
  ASSERT_TRUE(LoadExtras());
  EXPECT_EQ(GetCgMask("ev_夕焼け"), 5);
  ASSERT_TRUE(SaveExtras());
  EXPECT_TRUE(WriteWholeFile(LegacyGalleryFilePath(), std::string(kLegacyIni)));
  ASSERT_TRUE(SaveExtras());
  EXPECT_TRUE(FileExists(LegacyGalleryFilePath())) << "only a failed migration's file is deleted by a save";
  std::filesystem::remove(LegacyGalleryFilePath());

  // Only the all-unlock flag: kept in memory, the file stays.
  ResetSystemSaveStateForTests();
  std::filesystem::remove(GetSystemDataPath());
  ASSERT_TRUE(WriteWholeFile(LegacyGalleryFilePath(), std::string("[CGGallery]\nAllUnlocked=1\n")));
  ASSERT_TRUE(LoadExtras());
  EXPECT_TRUE(IsAllCgsUnlocked());
  EXPECT_TRUE(FileExists(LegacyGalleryFilePath()));
}

// The older file kept texts in 512-unit buffers: a text cut there loses its
// tail, but a cut that would split a pair of UTF-16 units falls before it.
TEST_F(ExtrasTest, LegacyTextsAreCutBeforeASplitPair) {
  const std::string pair = "\xF0\x9F\x8C\x85";  // U+1F305, two UTF-16 units
  // At most 511 units survive, as the 600-letter case shows. After 510 letters the pair would need
  // units 511 and 512, so it is dropped whole. After 509 letters it ends exactly at 511 and stays,
  // and what follows it is lost.
  const struct {
    const char* name;
    std::string id;
    std::string kept;
  } cases[] = {
      {"pair across the cut", std::string(510, 'a') + pair + "b", std::string(510, 'a')},
      {"pair before the cut", std::string(509, 'a') + pair + "bc", std::string(509, 'a') + pair},
      {"pair ends the text", std::string(509, 'a') + pair, std::string(509, 'a') + pair},
      {"ascii over the cut", std::string(600, 'a'), std::string(511, 'a')},
  };
  for (const auto& c : cases) {
    ResetGallery();
    const std::string path = m_dir + "/legacy.dat";
    ASSERT_TRUE(WriteWholeFile(path, std::string("\xFF\xFE", 2) +
                                         Convert("[CGGallery]\r\nCount=1\r\nCG_0_Id=" + c.id + "\r\nCG_0_Mask=1\r\n",
                                                 "UTF-16LE")))
        << c.name;
    // Reads the file directly, so neither the migration nor the system save takes part.
    ASSERT_TRUE(ReadLegacyGalleryFile(path)) << c.name;
    EXPECT_EQ(GetCgList(), std::vector<std::string>{c.kept}) << c.name;
  }
}

TEST_F(ExtrasTest, FailedSaveStaysDirtyAndIsWrittenAtExit) {
  // With no save on disk yet the load still succeeds and leaves an empty gallery.
  ASSERT_TRUE(LoadExtras());
  UnlockCg("ev_sunset", 0);
  SetFileFaultHook(&FailSystemSaveWrites);
  DebugCapture log;
  EXPECT_FALSE(SaveExtras());
  EXPECT_NE(log.Text().find("[エクストラ] 保存に失敗しました"), std::string::npos);
  EXPECT_TRUE(IsGalleryDirty());
  // The autosave waits its delay again before the next try, and while the
  // disk keeps failing it logs nothing more.
  SaveExtrasWhenDue(GalleryChangeTimeMs() + 10);
  EXPECT_TRUE(IsGalleryDirty());
  // Each round is past the delay and fails again, but the failure was already logged by the
  // SaveExtras call above, so the count stays at 1.
  for (int i = 0; i < 3; ++i) SaveExtrasWhenDue(GalleryChangeTimeMs() + 800);
  const auto failures = [&log] {
    std::size_t n = 0;
    // Searched in one copy, so that the positions found stay valid from one step to the next.
    const std::string text = log.Text();
    for (std::size_t at = text.find("保存に失敗しました"); at != std::string::npos; at = text.find("保存に失敗しました", at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(failures(), 1u);
  EXPECT_TRUE(IsGalleryDirty());
  // A save asked for by the script logs its own failure.
  EXPECT_FALSE(SaveExtras());
  EXPECT_EQ(failures(), 2u);
  // Once a write succeeds, the next failure is logged again.
  SetFileFaultHook(nullptr);
  ASSERT_TRUE(SaveExtras());
  // A new change is needed here: the successful save cleared the dirty mark, and the autosave
  // would have nothing to write.
  UnlockCg("ev_sunset", 1);
  SetFileFaultHook(&FailSystemSaveWrites);
  SaveExtrasWhenDue(GalleryChangeTimeMs() + 800);
  EXPECT_EQ(failures(), 3u);
  SetFileFaultHook(nullptr);
  // Writes at once, without waiting for the autosave delay.
  EXPECT_TRUE(SaveExtrasIfDirty());  // the shutdown step
  EXPECT_FALSE(IsGalleryDirty());
  ResetGallery();
  ASSERT_TRUE(LoadExtras());
  // Variant 0 was unlocked before the first failure, so the failed saves in between lost nothing.
  EXPECT_TRUE(IsCgUnlocked("ev_sunset", 0));
}

}  // namespace
}  // namespace torvex
