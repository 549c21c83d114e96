// The version report: its style parsers, the document the script object
// builds with its limits, the information sources, the digest, and the
// built-in self test.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "image/image_test_util.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "runtime/core/localization.h"
#include "runtime/dialogs/app_version_export.h"
#include "runtime/dialogs/licence_viewer.h"
#include "runtime/dialogs/version/version_info_sources.h"
#include "runtime/dialogs/version/version_report.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/storage/storage_resolver.h"
#include "storage/storage_test_util.h"

namespace torvex {
namespace {

using Kind = VersionDialogItemKind;

// Runs one method as the script object would and returns its answer. The marker keeps an unknown
// method apart from a known one that answers with an empty text, as "info" does for "device".
std::string Cmd(const std::string& method, const std::vector<std::string>& args = {}) {
  std::string answer = "<unhandled>";
  if (!RunVersionDialogCommand(method, args, &answer)) return "<unhandled>";
  return answer;
}

// The report model and the storage resolver are single objects shared by all tests. Both are
// therefore reset around each test, and the temporary folder takes the place of the program's
// folder for files and icons.
class VersionReport : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetStorage();
    StorageResolver::SetExeDirectoryForTesting(m_dir.path());
    // Reset after the folder was changed, so that nothing the resolver kept from the earlier
    // folder is used.
    StorageResolver::Instance().Reset();
    Cmd("reset");
  }
  void TearDown() override {
    Cmd("reset");
    StorageResolver::SetExeDirectoryForTesting("");
    testing::ResetStorage();
  }
  static VersionDialogModel& Model() { return VersionDialogModel::Instance(); }
  testing::TempDir m_dir;
};

TEST(VersionDialogStyleParse, ColoursAcceptedAndRefused) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> colour;
  };
  // Short hex doubles each digit, and in eight digits the first two are dropped, so #80FF0000
  // gives FF0000. A component of 300 is lowered to 255, but 100001 is refused outright. As a plain
  // number, 16777215 (FFFFFF) is the largest accepted. Five hex digits, a fourth component or an
  // empty one are refused.
  const Case cases[] = {
      {"#3C3C3C", 0x3C3C3C}, {"#fff", 0xFFFFFF},          {"0x102030", 0x102030},    {"255, 0, 16", 0xFF0010},
      {"#80FF0000", 0xFF0000}, {"300,0,0", 0xFF0000},     {"16777215", 0xFFFFFF},    {" 0 x", std::nullopt},
      {"#12345", std::nullopt}, {"red", std::nullopt},     {"16777216", std::nullopt}, {"100001,0,0", std::nullopt},
      {"1,2,3,4", std::nullopt}, {"1,,3", std::nullopt},   {"", std::nullopt},        {"0x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseVersionDialogColor(c.text), c.colour) << c.text;
  VersionDialogStyle style;
  EXPECT_FALSE(ParseVersionDialogStyle(&style, "panelColor", "red"));
  // A refused value leaves the field as it was, here at its default.
  EXPECT_EQ(style.panelColor, 0x3C3C3Cu);
  EXPECT_TRUE(ParseVersionDialogStyle(&style, "panelColor", "#fff"));
  EXPECT_EQ(style.panelColor, 0xFFFFFFu);
}

TEST(VersionDialogStyleParse, IntegersFlagsTextsAndScale) {
  VersionDialogStyle style;
  struct IntCase {
    const char* key;
    const char* value;
    bool ok;
    std::int32_t VersionDialogStyle::*field;
    std::int32_t stored;
  };
  // Numbers out of range are accepted and moved to the nearest limit: a width of 100000 becomes
  // 4096, a font size of 2 becomes 6. Fractions are cut off, and spaces are skipped, so "1 2"
  // reads as 12. The rows share one style, so the refused padding rows must still find the 12
  // stored by that row.
  const IntCase ints[] = {
      {"width", "100000", true, &VersionDialogStyle::width, 4096},
      {"fontSize", "2", true, &VersionDialogStyle::fontSize, 6},
      {"initialTab", "-3", true, &VersionDialogStyle::initialTab, 0},
      {"iconSize", "1000", true, &VersionDialogStyle::iconSize, 256},
      {"margin", "12.9", true, &VersionDialogStyle::margin, 12},
      {"padding", "1 2", true, &VersionDialogStyle::padding, 12},
      {"padding", "1\t2", false, &VersionDialogStyle::padding, 12},
      {"padding", "1000001", false, &VersionDialogStyle::padding, 12},
      {"padding", ".5", false, &VersionDialogStyle::padding, 12},
      {"padding", "-", false, &VersionDialogStyle::padding, 12},
  };
  for (const IntCase& c : ints) {
    EXPECT_EQ(ParseVersionDialogStyle(&style, c.key, c.value), c.ok) << c.key << "=" << c.value;
    EXPECT_EQ(style.*c.field, c.stored) << c.key << "=" << c.value;
  }
  // Every text is accepted for a flag. The comparison is by exact spelling: "off" and "FALSE"
  // switch it off, while "Off" counts as any other text and switches it on.
  for (auto [value, flag] : std::vector<std::pair<const char*, bool>>{
           {"0", false}, {"off", false}, {"Off", true}, {"", false}, {"FALSE", false}, {"yes", true}}) {
    EXPECT_TRUE(ParseVersionDialogStyle(&style, "resizable", value));
    EXPECT_EQ(style.resizable, flag) << value;
  }
  // Keys have to match in case as well, so "Width" is as unknown as "nosuch".
  EXPECT_FALSE(ParseVersionDialogStyle(&style, "Width", "300"));
  EXPECT_FALSE(ParseVersionDialogStyle(&style, "nosuch", "1"));
  EXPECT_TRUE(ParseVersionDialogStyle(&style, "mobileScale", "10"));
  EXPECT_FLOAT_EQ(style.mobileScale, 3.0f);
  EXPECT_TRUE(ParseVersionDialogStyle(&style, "mobileScale", "0.1"));
  EXPECT_FLOAT_EQ(style.mobileScale, 0.5f);
  for (const char* bad : {"2x", "", "nan", "1.000000000000000000000000000000001"})
    EXPECT_FALSE(ParseVersionDialogStyle(&style, "mobileScale", bad)) << bad;
  // Still the 0.5 from the last accepted value: none of the refused texts changed it.
  EXPECT_FLOAT_EQ(style.mobileScale, 0.5f);
  // 300 bytes of three-byte characters: 256 bytes would cut one in half.
  std::string title;
  for (int i = 0; i < 100; ++i) title += "\xE3\x81\x82";
  EXPECT_TRUE(ParseVersionDialogStyle(&style, "title", title));
  // The cut falls between characters: 85 of them make 255 bytes, and one more would make 258, past
  // the limit of 256.
  EXPECT_EQ(style.title.size(), 255u);
  EXPECT_TRUE(ParseVersionDialogStyle(&style, "separator", std::string(20, '-')));
  EXPECT_EQ(style.separator.size(), 16u);
}

TEST_F(VersionReport, TextSplitsIntoItemsOnTheFirstTab) {
  // No tab exists yet, so the first item creates one named "version". The text splits at each line
  // break, the carriage return is dropped, and the empty line between "b" and "c" becomes a blank
  // item, which makes four.
  EXPECT_EQ(Cmd("text", {"a\nb\r\n\nc"}), "1");
  ASSERT_EQ(Model().tabs.size(), 1u);
  EXPECT_EQ(Model().tabs[0].name, "version");
  // This reference leads into the shared model, so it must not be used after the reset further
  // down.
  const auto& items = Model().tabs[0].items;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].kind, Kind::Text);
  EXPECT_EQ(items[0].text, "a");
  EXPECT_EQ(items[1].text, "b");
  EXPECT_EQ(items[2].kind, Kind::Blank);
  EXPECT_EQ(items[3].text, "c");
  Cmd("reset");
  // An empty text still adds one blank item. The heading's line break splits it into the heading
  // and a second blank, which makes three in all.
  Cmd("text", {""});
  Cmd("heading", {"h\n"});
  ASSERT_EQ(Model().tabs[0].items.size(), 3u);
  EXPECT_EQ(Model().tabs[0].items[0].kind, Kind::Blank);
  EXPECT_EQ(Model().tabs[0].items[1].kind, Kind::Heading);
  EXPECT_EQ(Model().tabs[0].items[2].kind, Kind::Blank);
}

TEST_F(VersionReport, TabsHeadersAndLinesKeepTheirLimits) {
  EXPECT_EQ(Cmd("header", {"t", "s"}), "1");
  ASSERT_EQ(Model().tabs.size(), 1u);
  EXPECT_TRUE(Model().tabs[0].hasHeader);
  // The header has already made the first tab, so these fifteen fill the report to its limit of 16
  // and the next one is refused.
  for (int i = 1; i < 16; ++i) EXPECT_EQ(Cmd("addTab", {"t" + std::to_string(i)}), "1");
  EXPECT_EQ(Cmd("addTab", {"seventeenth"}), "0");
  // Items go to the newest tab. The refused tab changed nothing, so this line lands in the
  // sixteenth.
  Cmd("line", {"k", "v"});
  EXPECT_EQ(Model().tabs[15].items.size(), 1u);

  Cmd("reset");
  // 61 ASCII bytes then a three-byte character across byte 64.
  Cmd("addTab", {std::string(62, 'n') + "\xE3\x81\x82" + "xxxxx"});
  EXPECT_EQ(Model().tabs[0].name, std::string(62, 'n'));
  Cmd("line", {std::string(600, 'k'), std::string("a\tb\x01\r") + std::string(10000, 'v')});
  const VersionDialogItem& line = Model().tabs[0].items[0];
  EXPECT_EQ(line.kind, Kind::Line);
  EXPECT_EQ(line.text.size(), 512u);
  // The tab character has become four spaces, so the first six bytes are "a", the spaces and "b".
  // The limits, 512 bytes for the key and 8,192 for the value, are separate.
  EXPECT_EQ(line.value.substr(0, 6), "a    b");
  EXPECT_EQ(line.value.size(), 8192u);
}

TEST_F(VersionReport, ItemLimitsRefuseUntilReset) {
  const std::string big(1 << 20, 'x');  // each costs 1 MiB + 8
  // Budget: seven values of 1 MiB fit, the eighth would pass 8 MiB.
  for (int i = 0; i < 8; ++i) {
    Cmd("addTab", {"t"});
    VersionDialogItem item{Kind::Text, big, {}};
    // Seven items cost 7 MiB and 56 bytes. The eighth would bring the sum to 8 MiB and 64 bytes,
    // so it is refused, although its tab has been added.
    EXPECT_EQ(Model().AddItem(item), i < 7) << i;
  }
  EXPECT_EQ(Cmd("blank"), "1");
  EXPECT_EQ(Model().tabs.back().items.size(), 1u);  // the eighth refused, the blank still fits
  Cmd("reset");
  // A reset gives the whole budget back, and an item may be added before any tab exists.
  EXPECT_TRUE(Model().AddItem({Kind::Text, big, {}}));

  Cmd("reset");
  // Blank items carry no text, so this loop reaches the limit on the number of items without
  // passing the one on size.
  for (std::size_t i = 0; i < kVersionDialogMaxItems; ++i) Model().AddItem({Kind::Blank, {}, {}});
  // The commands still answer "1" at the limit, while AddItem returns false. The unchanged count
  // below is what shows that nothing was added.
  EXPECT_EQ(Cmd("line", {"k", "v"}), "1");
  EXPECT_EQ(Cmd("text", {"a\nb"}), "1");
  EXPECT_EQ(Model().tabs[0].items.size(), kVersionDialogMaxItems);
}

TEST_F(VersionReport, FileReadsSafeRelativePathsOnly) {
  // The file starts with a UTF-8 byte order mark and uses Windows line ends. Neither may show up
  // in the items.
  m_dir.Write("docs/notes.txt", std::string("\xEF\xBB\xBFone\r\ntwo"));
  EXPECT_EQ(Cmd("file", {"docs/notes.txt"}), "1");
  ASSERT_EQ(Model().tabs[0].items.size(), 2u);
  EXPECT_EQ(Model().tabs[0].items[0].text, "one");
  // Refused are a step to the parent folder, a colon anywhere, and a leading slash of either kind.
  // A missing file gives the same answer.
  for (const char* path : {"../docs/notes.txt", "docs:notes.txt", "/docs/notes.txt", "\\docs\\notes.txt",
                           "C:docs", "", "docs/missing.txt"}) {
    Cmd("reset");
    EXPECT_EQ(Cmd("file", {path}), "0") << path;
    EXPECT_TRUE(Model().tabs.empty()) << path;
    // The fallback text is added, but the answer stays "0", so a script can still tell that the
    // file was not read.
    EXPECT_EQ(Cmd("file", {path, "fallback"}), "0") << path;
    ASSERT_EQ(Model().tabs.size(), 1u);
    EXPECT_EQ(Model().tabs[0].items[0].text, "fallback");
  }
}

TEST_F(VersionReport, ListsInfoAndUnknownMethods) {
  // The answer is the number of entries found. Without a fallback text an empty list adds nothing,
  // not even a tab.
  EXPECT_EQ(Cmd("list", {"packs"}), "0");
  EXPECT_TRUE(Model().tabs.empty());
  EXPECT_EQ(Cmd("list", {"packs", "no packs"}), "0");
  EXPECT_EQ(Model().tabs[0].items[0].text, "no packs");
  // An unknown kind of list is treated as an empty one: it answers "0" and adds its fallback as
  // the second item.
  EXPECT_EQ(Cmd("list", {"gadgets", "none"}), "0");
  EXPECT_EQ(Model().tabs[0].items.size(), 2u);

  EXPECT_EQ(Cmd("info", {"engine.version"}), "1.1.0.0");
  EXPECT_EQ(Cmd("info", {"platform"}), "Linux");
  EXPECT_EQ(Cmd("info", {"renderer"}), "Vulkan");
  EXPECT_EQ(Cmd("info", {"device"}), "");
  EXPECT_EQ(Cmd("info", {"screen"}), "");
  EXPECT_EQ(Cmd("info", {"os"}).rfind("Linux ", 0), 0u);
  EXPECT_EQ(Cmd("info", {"packs.count"}), "0");
  // The current language, the default one while none was chosen.
  ASSERT_EQ(GetLocalization().CurrentLanguage(), "");
  EXPECT_EQ(Cmd("info", {"language"}), "ja");
  // The name is answered in lower case however it was set. The language belongs to the whole
  // process, so it is put back below, as is the configured version.
  SetLanguage("EN");
  EXPECT_EQ(Cmd("info", {"language"}), "en");
  SetLanguage("");
  SetConfiguredAppVersionW(u"2.3.4");
  EXPECT_EQ(Cmd("info", {"work.version"}), "2.3.4");
  SetConfiguredAppVersionW(u"");
  EXPECT_EQ(Cmd("info", {"work.version"}), "1.0.0");
  // Still the two items from the lists: "info" only answers and adds nothing to the report.
  EXPECT_EQ(Model().tabs[0].items.size(), 2u);

  EXPECT_EQ(Cmd("explode"), "<unhandled>");
  EXPECT_EQ(Cmd("Reset"), "<unhandled>");
}

// The inputs have the form of the compiler's __DATE__ and __TIME__, where a day below 10 is padded
// with a space. "Dec  9 2026" therefore has to become 2026-12-09. The seconds are dropped, which
// leaves 16 characters.
TEST(VersionInfoSources, BuildDateFromCompileTexts) {
  EXPECT_EQ(FormatBuildDate("Dec  9 2026", "14:05:33"), "2026-12-09 14:05");
  EXPECT_EQ(FormatBuildDate("Feb 28 2031", "01:02:03"), "2031-02-28 01:02");
  EXPECT_EQ(GetBuildDateText().size(), 16u);
}

TEST(VersionInfoSources, Sha256MatchesPublishedVectors) {
  struct Vector {
    std::string message;
    const char* digest;
  };
  // The lengths matter as much as the digests. With 56 bytes, the end mark and the 8-byte length
  // no longer fit into the same 64-byte block, so a second one is needed. One million bytes fill
  // exactly 15,625 blocks, which leaves the padding a block of its own.
  const Vector vectors[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      // NIST short-message vectors (8 and 64 bits).
      {"\xd3", "28969cdfa74a12c82f3bad960b0b000aca2ac329deea5c2328ebc6f2ba9802c1"},
      {"\x57\x38\xc9\x29\xc4\xf4\xcc\xb6", "963bb88f27f512777aab6c8b1a02c70ec0ad651d428f870036e1917120fb48bf"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Vector& v : vectors) EXPECT_EQ(Sha256Hex(v.message), v.digest) << v.message.size();
}

TEST(VersionInfoSources, ExecutableDigestIsReadOnce) {
  const std::string first = GetVersionInfoValue("exe.sha256");
  ASSERT_EQ(first.size(), 64u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(GetVersionInfoValue("exe.sha256"), first);
  EXPECT_EQ(GetExeSha256Hex(), first);
  // Three requests, by two routes, share one read of the file. Dropping the stored digest would
  // raise this count.
  EXPECT_EQ(ExeSha256ReadCount(), 1);
  EXPECT_FALSE(GetVersionInfoValue("exe.size").empty());
  // This is the name of the test program itself, so renaming its build target means changing this
  // line.
  EXPECT_EQ(GetVersionInfoValue("exe.name"), "dialogs_version_tests");
}

TEST_F(VersionReport, ModulesAreGameFolderLibrariesOnly) {
  // One copy of a small library in a sub-folder of the program's folder,
  // the original loaded from outside it; and a plug-in name the loader
  // recorded for each of them plus one it never found.
  const std::filesystem::path folder = std::filesystem::path(GetExeDirectory()) / "report_libs";
  std::filesystem::create_directories(folder);
  const std::filesystem::path copy = folder / "libReportTest.so";
  std::filesystem::copy_file(TORVEX_PELLICK_TEST_LIBRARY, copy, std::filesystem::copy_options::overwrite_existing);
  void* outside = dlopen(TORVEX_PELLICK_TEST_LIBRARY, RTLD_NOW);
  void* inside = dlopen(copy.c_str(), RTLD_NOW);
  ASSERT_NE(inside, nullptr);
  // The loader's name "reporttest.dll" has to match libReportTest.so despite the prefix, the
  // ending and the case. Otherwise it would be listed a second time as not found, the way
  // ghost.dll is.
  PluginRegistry::Instance().loadedNames = {"reporttest.dll", "ghost.dll"};
  const std::vector<VersionListEntry> entries = ListModulesForReport();
  // The library loaded from outside the program's folder does not appear. The copy is listed by
  // its path relative to that folder, with an empty version.
  EXPECT_EQ(entries, (std::vector<VersionListEntry>{{"ghost.dll", ""}, {"report_libs/libReportTest.so", ""}}));
  EXPECT_EQ(Cmd("list", {"plugins"}), "2");
  // An empty version is shown as "-" in the report.
  EXPECT_EQ(Model().tabs[0].items[1].value, "-");
  // The registry is shared by the process, so the invented names are removed again. The libraries
  // are closed before their folder is deleted.
  PluginRegistry::Instance().loadedNames.clear();
  dlclose(inside);
  if (outside != nullptr) dlclose(outside);
  std::filesystem::remove_all(folder);

  EXPECT_TRUE(IsAbsoluteReportPath("/a"));
  EXPECT_TRUE(IsAbsoluteReportPath("\\a"));
  // A drive letter with a colon counts as absolute even without a slash after it.
  EXPECT_TRUE(IsAbsoluteReportPath("c:x"));
  EXPECT_FALSE(IsAbsoluteReportPath("a/b"));
  EXPECT_FALSE(IsAbsoluteReportPath(""));
  // An absolute path comes back unchanged. A relative one is joined to the program's folder, with
  // backslashes turned into slashes.
  EXPECT_EQ(ResolveBesideExe("/x/y"), "/x/y");
  EXPECT_NE(ResolveBesideExe("docs\\a.txt").find("/docs/a.txt"), std::string::npos);
}

TEST_F(VersionReport, SelfTestPassesAndLeavesTheReportAlone) {
  Cmd("addTab", {"mine"});
  Cmd("line", {"k", "v"});
  // Has to exist before the command runs, as the self test reports its details through the debug
  // output.
  DebugCapture capture;
  EXPECT_EQ(Cmd("selftest"), "0");
  EXPECT_NE(capture.Text().find("[VersionDialog] selftest ok\n"), std::string::npos);
  EXPECT_EQ(capture.Text().find("NG"), std::string::npos);
  // The self test works on the same shared model as the script, so the report built above must be
  // there again afterwards, with its tab and its item.
  ASSERT_EQ(Model().tabs.size(), 1u);
  EXPECT_EQ(Model().tabs[0].name, "mine");
  EXPECT_EQ(Model().tabs[0].items.size(), 1u);
}

TEST_F(VersionReport, IconBytesTryTheNameThenVkcThenPng) {
  m_dir.Write("img/icon.png", std::string("png bytes"));
  // The dot in the folder name is deliberate: for "img.d/logo" it must not be taken for the start
  // of an extension, or the search would leave the folder.
  m_dir.Write("img.d/logo.vkc", std::string("vkc bytes"));
  m_dir.Write("img.d/logo.png", std::string("png bytes 2"));
  EXPECT_EQ(LoadVersionDialogIconBytes("img/icon.png"), "png bytes");
  // No logo.bmp exists, so the ending is replaced, and the .vkc file wins over the .png beside it.
  // A name without an ending is searched in the same order.
  EXPECT_EQ(LoadVersionDialogIconBytes("img.d/logo.bmp"), "vkc bytes");
  EXPECT_EQ(LoadVersionDialogIconBytes("img.d/logo"), "vkc bytes");
  // Paths that leave the folder or contain a colon give empty bytes, the same answer as for a
  // picture that does not exist.
  EXPECT_EQ(LoadVersionDialogIconBytes("../img/icon.png"), "");
  EXPECT_EQ(LoadVersionDialogIconBytes("img:icon.png"), "");
  EXPECT_EQ(LoadVersionDialogIconBytes("img/none.png"), "");
}

}  // namespace
}  // namespace torvex
