// StorageResolver and asset path safety.
#include <gtest/gtest.h>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/storage/path_forms.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/storage_resolver.h"
#include "storage/storage_test_util.h"

namespace torvex {
namespace {

using testing::MakeEntry;
using testing::TempDir;

class StorageResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PackArchive::Instance().Shutdown();
    StorageResolver::SetExeDirectoryForTesting(game.path());
    resolver.Reset();
  }
  void TearDown() override {
    PackArchive::Instance().Shutdown();
    StorageResolver::SetExeDirectoryForTesting("");
    resolver.Reset();
  }
  std::string Resolve(std::string_view name) {
    std::string out;
    return resolver.ResolvePath(name, &out) ? out : "<none>";
  }
  void MountPack(const std::vector<testing::TestPackEntry>& entries) {
    packs.Write("data0.taf", testing::BuildTestPack(testing::TestPackOptions{}, entries));
    ASSERT_EQ(PackArchive::Instance().Init(packs.path(), u"", false), 1);
  }
  TempDir game;
  TempDir packs;
  StorageResolver& resolver = StorageResolver::Instance();
};

TEST_F(StorageResolverTest, DiskNamesMatchAnyCaseAndSeparator) {
  const std::string file = game.Write("Bg/Title.PNG", std::string("png"));
  EXPECT_EQ(Resolve("bg\\title.png"), file);
  EXPECT_EQ(Resolve("BG/TITLE.png"), file);
  DebugCapture capture;
  EXPECT_EQ(Resolve(""), "<none>");
  EXPECT_EQ(capture.Text(), "");
  EXPECT_EQ(Resolve("bg/missing.png"), "<none>");
  EXPECT_EQ(Resolve("bg/missing.png"), "<none>");
  const std::string log = capture.Text();
  const std::string line = "[StorageResolver] ResolvePath: \"bg\\missing.png\" -> NOT FOUND (checked 0 auto paths + pack)\n";
  ASSERT_NE(log.find(line), std::string::npos);
  EXPECT_EQ(log.find(line), log.rfind(line));
}

// A script that names ever new files (found or not) keeps the cache within
// its bound, and what is on the disk is still found after the cache began
// again.
TEST_F(StorageResolverTest, TheCacheOfNamesStaysWithinItsBound) {
  const std::string file = game.Write("bg/title.png", std::string("png"));
  EXPECT_EQ(Resolve("bg/title.png"), file);
  for (std::size_t i = 0; i < StorageResolver::kMaxCachedNames + 100; ++i) {
    Resolve("bg/missing" + std::to_string(i) + ".png");
    ASSERT_LE(resolver.CachedNameCount(), StorageResolver::kMaxCachedNames);
  }
  EXPECT_LT(resolver.CachedNameCount(), 200u);
  EXPECT_EQ(Resolve("bg/title.png"), file);
}

TEST_F(StorageResolverTest, PacksFillInPreferredExtensionsAndPackForm) {
  MountPack({MakeEntry(u"bg/title.png", "png"), MakeEntry(u"bg/title.vkc", "vkc"), MakeEntry(u"se/click.ogg", "ogg"),
             MakeEntry(u"v.1/voice", "dot folder")});
  EXPECT_EQ(Resolve("bg\\title"), "pack:///bg\\title.vkc");
  EXPECT_EQ(Resolve("se/click"), "pack:///se\\click.ogg");
  EXPECT_EQ(Resolve("v.1/voice"), "pack:///v.1\\voice");
  EXPECT_EQ(Resolve("v.1/other"), "<none>");  // a dot anywhere: no extension attempts
  EXPECT_EQ(Resolve("pack:///bg/title.png"), "pack:///bg\\title.png");
  // A pack name is never searched on disk; its miss is cached without a line.
  game.Write("bg/only_disk.png", std::string("disk"));
  DebugCapture capture;
  EXPECT_EQ(Resolve("pack:///bg/only_disk.png"), "<none>");
  EXPECT_EQ(capture.Text(), "");
  // The prefix alone is refused as a name.
  EXPECT_EQ(Resolve("pack:///"), "<none>");
  EXPECT_NE(capture.Text().find("[AssetName] ゲームのフォルダの外を指す名前は開きません（素材）: pack:///"), std::string::npos);
}

TEST_F(StorageResolverTest, OverlayWinsAndAutoPathsRefreshMisses) {
  MountPack({MakeEntry(u"bg/a.png", "pack"), MakeEntry(u"en/bg/b.png", "overlay in pack")});
  game.Write("bg/a.png", std::string("disk"));
  const std::string overlay = game.Write("en/bg/a.png", std::string("overlay"));
  EXPECT_EQ(Resolve("bg/a.png"), MakeLongPath(game.File("bg/a.png")));
  resolver.SetOverlayDir("GameData/en/");
  EXPECT_EQ(Resolve("data0\\bg\\a.png"), overlay);
  EXPECT_EQ(Resolve("bg/a.png"), overlay);
  EXPECT_EQ(Resolve("bg/b"), "pack:///en\\bg\\b.png");
  std::string out;
  EXPECT_TRUE(resolver.ResolveOverlayFile("bg/a.png", &out));
  EXPECT_EQ(out, overlay);
  {
    DebugCapture capture;
    resolver.SetOverlayDir("en");  // unchanged: caches kept, no line
    EXPECT_EQ(capture.Text(), "");
    resolver.SetOverlayDir("../x");
    EXPECT_NE(capture.Text().find("[StorageResolver] SetOverlayDir: rejected path with '..'"), std::string::npos);
  }
  EXPECT_EQ(Resolve("bg/a.png"), MakeLongPath(game.File("bg/a.png")));

  EXPECT_EQ(Resolve("click.ogg"), "<none>");
  const std::string sound = game.Write("sound/se/click.ogg", std::string("ogg"));
  resolver.AddAutoPath("sound/se");
  EXPECT_EQ(Resolve("click.ogg"), sound);
  DebugCapture capture;
  resolver.AddAutoPath("SOUND\\SE\\");
  EXPECT_NE(capture.Text().find("-> duplicate, skipped"), std::string::npos);
  EXPECT_EQ(resolver.GetAutoPaths().size(), 1u);
  resolver.AddAutoPath("../outside");
  resolver.AddAutoPath("/etc");
  EXPECT_EQ(resolver.GetAutoPaths().size(), 1u);
  EXPECT_NE(capture.Text().find("（検索パス）: ../outside"), std::string::npos);
  resolver.AddAutoPath(game.path());  // the exe folder itself is accepted
  EXPECT_EQ(resolver.GetAutoPaths().size(), 2u);
}

// An auto path's candidate that the pack answers only with its leading
// folders dropped: the answer and the found line name the entry used, the
// line the candidate looked for too; a candidate read as it is is named
// alone.
TEST_F(StorageResolverTest, APackHitNamesTheEntryItReads) {
  MountPack({MakeEntry(u"image/packbg.png", "png"), MakeEntry(u"sound/se/click.ogg", "ogg")});
  game.Write("sound/se/readme.txt", std::string("disk folder"));
  resolver.AddAutoPath("sound/se");
  DebugCapture capture;
  EXPECT_EQ(Resolve("image/packbg"), "pack:///image\\packbg.png");
  EXPECT_EQ(Resolve("click"), "pack:///sound\\se\\click.ogg");
  const std::string log = capture.Text();
  EXPECT_NE(log.find("[StorageResolver] ResolvePath: \"image\\packbg\" -> found in pack (auto path): "
                     "\"image\\packbg.png\" (looked for as \"sound\\se\\image\\packbg.png\")\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("-> found in pack (auto path): \"sound\\se\\click.ogg\"\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("looked for as \"sound\\se\\click"), std::string::npos) << log;
}

TEST_F(StorageResolverTest, BaseFolderAndExeFallback) {
  TempDir base;
  const std::string in_base = base.Write("bg/a.png", std::string("base"));
  const std::string in_exe = game.Write("bg/exe_only.png", std::string("exe"));
  resolver.SetBaseDir(base.path());
  EXPECT_EQ(Resolve("bg/a.png"), in_base);
  DebugCapture capture;
  EXPECT_EQ(Resolve("bg/exe_only.png"), in_exe);
  EXPECT_NE(capture.Text().find("-> found (exe fallback): "), std::string::npos);
  // Absolute names inside the folders are allowed; outside them they are not.
  EXPECT_EQ(Resolve(in_base), in_base);
  EXPECT_EQ(Resolve(in_exe), in_exe);
  EXPECT_EQ(Resolve("/etc/passwd"), "<none>");
}

TEST(AssetPathSafetyTest, PredicatesOfTheFolderRules) {
  StorageResolver& resolver = StorageResolver::Instance();
  resolver.Reset();
  StorageResolver::SetExeDirectoryForTesting("C:\\Game");
  struct Case {
    std::string name;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"pack:///bg/a.png", true},
      {"pack:///../a.png", false},
      {"pack:///C:/x", false},
      {"pack:///bg//.../a", false},
      {"pack:////a", false},
      {"pack:///bg/a\x01.png", false},
      {"", false},
      {std::string(1024, 'a'), true},
      {std::string(1025, 'a'), false},
      {"C:\\Game\\data0\\bg\\a.png", true},
      {"c:/game/data0/bg/a.png", true},
      {"C:\\Game", false},
      {"C:\\Game\\", false},
      {"C:\\Game\\..\\x", false},
      {"C:\\Gamer\\x.png", false},
      {"D:\\Game\\x.png", false},
      {"\\\\server\\share\\x", false},
      {"\\x", false},
      {"/x", false},
      {"bg/. ./a.png", false},
      {"bg/./a.png", true},
      {"bg/ /a.png", false},
      {"bg/.../a.png", false},
      {"..", false},
      {"../a.png", false},
      {"bg/../../a.png", false},
      {"bg\\..\\a.png", false},
      {"bg/..", false},
      {"C:a.png", false},
      {"bg/a:b.png", false},
      {"CON", true},
      {"bg%2F..%2Fa.png", true},
      {"bg/a\tb.png", false},
      {"bg/a\x7f.png", false},
      {"bg/\xff.png", true},  // allowed as bytes; it never converts, so never resolves
  };
  for (const Case& c : cases) EXPECT_EQ(resolver.IsPathAllowed(c.name), c.allowed) << c.name.substr(0, 60);
  std::string out;
  EXPECT_FALSE(resolver.ResolvePath("bg/\xff.png", &out));
  resolver.AddAutoPath("C:\\Game\\sound");
  EXPECT_EQ(resolver.GetAutoPaths().size(), 1u);
  StorageResolver::SetExeDirectoryForTesting("");
  resolver.Reset();
}

TEST(AssetPathSafetyTest, HelpersAndWarnings) {
  EXPECT_TRUE(IsDriveAbsolutePath(u"C:\\x"));
  EXPECT_TRUE(IsDriveAbsolutePath(u"z:/x"));
  EXPECT_FALSE(IsDriveAbsolutePath(u"C:x"));
  EXPECT_FALSE(IsDriveAbsolutePath(u"1:\\x"));
  EXPECT_FALSE(IsDriveAbsolutePath(u"\\\\server\\x"));
  EXPECT_TRUE(HasEscapingComponent(u"a/. ./b"));
  EXPECT_TRUE(HasEscapingComponent(u"a\\ \\b"));
  EXPECT_FALSE(HasEscapingComponent(u"a/./b//c"));
  EXPECT_TRUE(IsPathUnder(u"C:/Game/a", u"c:\\game\\"));
  EXPECT_FALSE(IsPathUnder(u"/game/a", u"/"));
  EXPECT_FALSE(IsPathUnder(u"C:\\Game\\\\a", u"C:\\Game"));
  EXPECT_TRUE(IsRelativePathForm("C:\\x", 1));
  EXPECT_FALSE(IsRelativePathForm("C:\\x", 0));
  EXPECT_TRUE(IsRelativePathForm("a:b", 2));

  DebugCapture capture;
  ReportRefusedAssetName("アイコン", "../warned once");
  ReportRefusedAssetName("アイコン", "../warned once");
  ReportRefusedAssetName("", "../warned once");
  const std::string long_name = "../" + std::string(300, 'x');
  ReportRefusedAssetName("素材", long_name);
  ReportRefusedAssetName("素材", long_name + "tail");
  const std::string text = capture.Text();
  EXPECT_EQ(text,
            "[AssetName] ゲームのフォルダの外を指す名前は開きません（アイコン）: ../warned once\n"
            "[AssetName] ゲームのフォルダの外を指す名前は開きません（素材）: ../warned once\n"
            "[AssetName] ゲームのフォルダの外を指す名前は開きません（素材）: " +
                long_name.substr(0, 200) + "\n");
}

TEST_F(StorageResolverTest, TraversalFormsNeverReachTheDisk) {
  // A file outside the game folder that every form below tries to reach.
  TempDir outside;
  outside.Write("secret.txt", std::string("secret"));
  const std::string parent_name = outside.path().substr(outside.path().find_last_of('/') + 1);
  const std::vector<std::string> forms = {
      "../" + parent_name + "/secret.txt", "..\\" + parent_name + "\\secret.txt",
      "bg/../../" + parent_name + "/secret.txt", "./../" + parent_name + "/secret.txt",
      "bg/..\\../" + parent_name + "/secret.txt", ". ./" + parent_name + "/secret.txt",
      ".../" + parent_name + "/secret.txt", outside.File("secret.txt"), "//" + outside.File("secret.txt"),
      "\\" + outside.File("secret.txt"), "C:" + outside.File("secret.txt"), "C:\\secret.txt",
      "pack:///../" + parent_name + "/secret.txt", "file://" + outside.File("secret.txt"),
      "..%2F" + parent_name + "%2Fsecret.txt", "..%5C" + parent_name + "%5Csecret.txt",
      "bg/\xc0\xae\xc0\xae/secret.txt", "\\\\?\\" + outside.File("secret.txt"), "NUL", "bg/con",
      "\\\\.\\" + outside.File("secret.txt"),
  };
  for (const std::string& form : forms) {
    std::string out;
    EXPECT_FALSE(resolver.ResolvePath(form, &out)) << form;
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace
}  // namespace torvex
