// Family names read from hand-built font blobs and installed fonts, and the
// queue of embedded fonts.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/debug_output.h"
#include "platform/pump.h"
#include "runtime/core/run_mode.h"
#include "runtime/text/font_families.h"
#include "runtime/text/line_break.h"
#include "runtime/text/font_settings.h"

namespace torvex {
namespace {

// High byte first, the order of font files. It overwrites bytes that must already be there, and
// bits above the low 16 are dropped, which Put32 relies on for its second half.
void Put16(std::vector<std::uint8_t>* b, std::size_t at, std::uint32_t v) {
  (*b)[at] = static_cast<std::uint8_t>(v >> 8);
  (*b)[at + 1] = static_cast<std::uint8_t>(v);
}
void Put32(std::vector<std::uint8_t>* b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v >> 16);
  Put16(b, at + 2, v);
}

// Platform 3 is Windows and 1 is Macintosh; name ID 1 is the family and 2 the style.
struct NameRecord {
  std::uint16_t platform, encoding, language, nameId;
  std::u16string text;
};

// A name table of Windows records, strings in UTF-16 big-endian.
std::vector<std::uint8_t> NameTable(const std::vector<NameRecord>& records) {
  // The strings follow a 6-byte header and one 12-byte record for each name, so five records put
  // them at 66.
  const std::size_t storage = 6 + 12 * records.size();
  std::vector<std::uint8_t> t(storage);
  Put16(&t, 2, static_cast<std::uint32_t>(records.size()));
  Put16(&t, 4, static_cast<std::uint32_t>(storage));
  // String offsets count from the start of the storage, not of the table: "Police" takes 12 bytes,
  // so the string after it is at 12.
  std::size_t offset = 0;
  for (std::size_t k = 0; k < records.size(); ++k) {
    const NameRecord& r = records[k];
    const std::size_t at = 6 + 12 * k;
    Put16(&t, at, r.platform);
    Put16(&t, at + 2, r.encoding);
    Put16(&t, at + 4, r.language);
    Put16(&t, at + 6, r.nameId);
    Put16(&t, at + 8, static_cast<std::uint32_t>(r.text.size() * 2));
    Put16(&t, at + 10, static_cast<std::uint32_t>(offset));
    for (char16_t c : r.text) {
      t.push_back(static_cast<std::uint8_t>(c >> 8));
      t.push_back(static_cast<std::uint8_t>(c));
    }
    offset += r.text.size() * 2;
  }
  return t;
}

// A font with one table directory at `dir` and its name table at `nameAt`
// (0: right after the directory); with `collection`, a ttcf header first.
std::vector<std::uint8_t> Font(const std::vector<std::uint8_t>& name, bool collection = false,
                               std::size_t nameAt = 0) {
  // A collection header with one directory offset takes 16 bytes, and the directory then starts
  // right behind it.
  const std::size_t dir = collection ? 16 : 0;
  std::vector<std::uint8_t> b(dir + 12 + 16 * 2);
  if (collection) {
    std::copy_n("ttcf", 4, b.begin());
    Put32(&b, 12, static_cast<std::uint32_t>(dir));
  }
  Put16(&b, dir + 4, 2);
  // The head record keeps its offset and length at zero; it stands first, so the reader has to
  // search the directory for the name table.
  std::copy_n("head", 4, b.begin() + static_cast<std::ptrdiff_t>(dir + 12));
  std::copy_n("name", 4, b.begin() + static_cast<std::ptrdiff_t>(dir + 28));
  // A given position counts from the start of the blob and has to lie behind the directory, since
  // the resize below would otherwise cut the directory off.
  const std::size_t at = nameAt != 0 ? nameAt : b.size();
  Put32(&b, dir + 28 + 8, static_cast<std::uint32_t>(at));
  Put32(&b, dir + 28 + 12, static_cast<std::uint32_t>(name.size()));
  b.resize(at, 0);
  b.insert(b.end(), name.begin(), name.end());
  return b;
}

std::string Family(const std::vector<std::uint8_t>& b) { return ReadFontFamilyName(b.data(), b.size()); }

// The languages are French (0x040C), English (0x0409) and Japanese (0x0411). Japanese stands last,
// behind a Macintosh name and a style name, so taking the first record or the first family name
// would give a wrong result.
const std::vector<std::uint8_t> kNames = NameTable({{3, 1, 0x040C, 1, u"Police"},
                                                   {1, 0, 0, 1, u"Mac"},
                                                   {3, 1, 0x0409, 1, u"Sample Sans"},
                                                   {3, 1, 0x0409, 2, u"Regular"},
                                                   {3, 1, 0x0411, 1, u"見本ゴシック"}});

TEST(FontFamilyName, LanguagesAndCollections) {
  EXPECT_EQ(Family(Font(kNames)), "見本ゴシック");
  EXPECT_EQ(Family(Font(kNames, true)), "見本ゴシック");
  // Japanese is preferred, then English, then another Windows name; a Macintosh record alone gives
  // nothing.
  EXPECT_EQ(Family(Font(NameTable({{3, 1, 0x040C, 1, u"Police"}, {3, 1, 0x0409, 1, u"English"}}))), "English");
  EXPECT_EQ(Family(Font(NameTable({{3, 1, 0x040C, 1, u"Police"}}))), "Police");
  EXPECT_EQ(Family(Font(NameTable({{1, 0, 0, 1, u"Mac only"}}))), "");
  // A name table far into the blob is still read from the bytes.
  EXPECT_EQ(Family(Font(kNames, false, 100000)), "見本ゴシック");
}

TEST(FontFamilyName, OutOfRangeOffsetsAreRefused) {
  const std::vector<std::uint8_t> good = Font(kNames);
  EXPECT_EQ(ReadFontFamilyName(good.data(), 11), "");
  EXPECT_EQ(ReadFontFamilyName(nullptr, 100), "");
  // Patches one field in a copy of the good font. There, 28 is the directory record of the name
  // table and 44 the table itself, so the sums below are fields within those two.
  auto broken = [&](std::size_t at, std::uint32_t value, bool wide) {
    std::vector<std::uint8_t> b = good;
    wide ? Put32(&b, at, value) : Put16(&b, at, value);
    return Family(b);
  };
  EXPECT_EQ(broken(4, 0xFFFF, false), "");              // more table records than bytes
  // The name table has 132 bytes: a 32-bit sum of this offset and that length would wrap to 116,
  // inside the 176-byte font, and look in range.
  EXPECT_EQ(broken(28 + 8, 0xFFFFFFF0u, true), "");     // name table past the end
  EXPECT_EQ(broken(28 + 12, 0xFFFFFFFFu, true), "");    // name table length past the end
  EXPECT_EQ(broken(44 + 2, 0xFFFF, false), "");         // more name records than the table holds
  EXPECT_EQ(broken(44 + 4, 0xFFFF, false), "");         // string storage past the table
  std::vector<std::uint8_t> ttc = Font(kNames, true);
  Put32(&ttc, 12, 0xFFFFFFF0u);
  EXPECT_EQ(Family(ttc), "");
  // Truncated anywhere: never read past the end, and nothing found.
  for (std::size_t size = 0; size < good.size(); ++size) {
    // A buffer of exactly this size lets a memory checker see a read past the end. Even the loss
    // of the last byte counts, as the name table's length then passes the blob.
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(ReadFontFamilyName(cut.data(), cut.size()), "") << size;
  }
}

TEST(FontFamilyName, FileWithTheNameTableAfterTheFirst64KiB) {
  const std::string path = ::testing::TempDir() + "/far_name.ttf";
  const std::vector<std::uint8_t> font = Font(kNames, false, 100000);
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before it is read.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(font.data()),
                                              static_cast<std::streamsize>(font.size()));
  EXPECT_EQ(ReadFontFamilyNameFromFile(path), "見本ゴシック");
  EXPECT_EQ(ReadFontFamilyNameFromFile(path + ".missing"), "");
  std::filesystem::remove(path);
}

// fc-query's family names of the file, comma-separated.
std::string FcQueryFamilies(const std::string& path) {
  // Errors are discarded, so a missing fc-query gives an empty result, which the caller treats as
  // nothing to compare.
  const std::string command = "fc-query --format '%{family}' '" + path + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return {};
  std::string out;
  std::array<char, 256> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) out += buffer.data();
  return out;
}

TEST(FontFamilyName, AgreesWithFcQueryOnInstalledFonts) {
  int checked = 0;
  for (const char* path : {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                           "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
    if (!std::filesystem::exists(path)) continue;
    const std::string families = FcQueryFamilies(path);
    if (families.empty()) continue;
    const std::string ours = ReadFontFamilyNameFromFile(path);
    ASSERT_FALSE(ours.empty()) << path;
    // Commas around both sides make it a match of a whole name: "Sans" would not be found in
    // "DejaVu Sans".
    EXPECT_NE(("," + families + ",").find("," + ours + ","), std::string::npos) << path << ": " << ours << " vs "
                                                                                  << families;
    ++checked;
  }
  // Reported as skipped, so that a machine with none of these fonts does not count as a pass.
  if (checked == 0) GTEST_SKIP() << "no installed font or fc-query";
}

TEST(EmbeddedFonts, AQueuedFontRegistersOnceOnItsExactName) {
  std::string error;
  if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
  const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no DejaVu Sans";
  SetRunMode("debug");
  ResetEmbeddedFontsForTest();
  ClearFontAliases();
  QueueEmbeddedFont(path, "Menu Font");
  QueueEmbeddedFont(path, "Menu Font");  // replaces the queued entry
  EXPECT_EQ(GetEmbeddedFontNames(), std::vector<std::string>{"Menu Font"});
  DebugCapture capture;
  EXPECT_EQ(ResolveFontFamily("menu font"), "menu font");  // case differs: not this one
  // The first use of the exact name loads the queued font and gives its real family. The second
  // finds it registered, and the queue has nothing left for RegisterQueuedFont.
  EXPECT_EQ(ResolveFontFamily("Menu Font"), "DejaVu Sans");
  EXPECT_EQ(ResolveFontFamily("Menu Font"), "DejaVu Sans");
  EXPECT_FALSE(RegisterQueuedFont("Menu Font"));
  const std::string log = capture.Text();
  const std::size_t first = log.find("RegisterEmbeddedFont: loaded");
  ASSERT_NE(first, std::string::npos) << log;
  // The search goes on just past the first hit; another one would mean the font was loaded twice.
  EXPECT_EQ(log.find("RegisterEmbeddedFont: loaded", first + 1), std::string::npos);
  // Only game data and the system font folders are read.
  EXPECT_FALSE(RegisterEmbeddedFont("/etc/passwd", ""));
  // The path begins with a font folder but resolves to /etc/passwd, so comparing the start of the
  // raw path is not enough.
  EXPECT_FALSE(RegisterEmbeddedFont("/usr/share/fonts/../../../etc/passwd", ""));
  EXPECT_EQ(PrewarmEmbeddedFonts(0), 0);
  ResetEmbeddedFontsForTest();
  ClearFontAliases();
  SetRunMode("release");
}

TEST(EmbeddedFonts, TheLaterPathOfADisplayNameWinsAndShutdownReleasesEverything) {
  std::string error;
  if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
  const char* first = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const char* later = "/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf";
  if (!std::filesystem::exists(first) || !std::filesystem::exists(later)) GTEST_SKIP() << "no DejaVu fonts";
  ResetEmbeddedFontsForTest();
  ClearFontAliases();
  QueueEmbeddedFont(first, "Title Font");
  QueueEmbeddedFont(later, "Title Font");
  // The result is not the number registered, since one font is registered here and 0 comes back.
  EXPECT_EQ(PrewarmEmbeddedFonts(0), 0) << "0 still registers one";
  EXPECT_EQ(ResolveFontFamily("Title Font"), "DejaVu Math TeX Gyre");
  SetFontLicence("Title Font", "licence/a.txt");
  SetFontLicence("Title Font", "licence/b.txt");
  EXPECT_EQ(GetFontLicence("Title Font"), "licence/b.txt");

  RefreshFontFamilies();
  const int count = GetFontFamilyCount();
  ASSERT_GE(count, 1);
  EXPECT_EQ(GetFontFamilyAt(0), "Title Font");
  for (int i = 1; i < count; ++i) EXPECT_NE(GetFontFamilyAt(i), "DejaVu Math TeX Gyre") << "hidden behind its alias";
  EXPECT_EQ(GetFontFamilyAt(count), "");

  // Kept to compare after unloading: only a change matters, not the value.
  const std::uint32_t generation = GetFontGeneration();
  UnloadEmbeddedFonts();
  EXPECT_NE(GetFontGeneration(), generation);
  EXPECT_TRUE(GetEmbeddedFontNames().empty());
  EXPECT_EQ(GetFontLicence("Title Font"), "");
  EXPECT_EQ(ResolveFontFamily("Title Font"), "Title Font");
  EXPECT_EQ(GetFontFamilyCount(), count) << "the family list stays until refreshed";
}

}  // namespace
}  // namespace torvex
