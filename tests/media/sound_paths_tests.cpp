// Folder settings of the resource kinds, the channel base folders and the
// resolution of sound names against a scratch game folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/debug_output.h"
#include "platform/scratch_dir.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/media/media_folders.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex::testing {
namespace {

// Checks how folder settings and kind extensions turn a sound name into a path, using a scratch
// folder in place of the game folder. The resolver, folder and host settings live outside the
// fixture, so SetUp and TearDown both reset them to keep one test's folders from reaching the
// next. A test first sets folders or puts files in place, then calls ResolveSoundPath and compares
// the answer, the log or the cache size. The cache size is compared with exact counts, so those
// tests depend on starting with no entries.
class SoundPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StorageResolver::SetExeDirectoryForTesting(m_game.path());
    StorageResolver::Instance().Reset();
    ResetMediaFolders();
    ResetApiHostSettings();
  }
  void TearDown() override {
    ResetMediaFolders();
    ResetApiHostSettings();
    StorageResolver::SetExeDirectoryForTesting("");
    StorageResolver::Instance().Reset();
  }
  ScratchDir m_game;
};

TEST_F(SoundPathTest, FoldersStartPerKindAndSetFolderFeedsTheChannelAndTheResolver) {
  EXPECT_EQ(GetFolder("script"), "script");
  EXPECT_EQ(GetFolder("BgImage"), "image");
  EXPECT_EQ(GetFolder("voice"), "sound");
  EXPECT_EQ(GetFolder("sysse"), "");
  EXPECT_EQ(GetSoundBaseDir(SoundChannel::kBgm), "") << "channel base folders start empty";

  SetFolder("bgm", "x");  // set and then changed: each kind has its own text
  // Kind names match without regard to case, and trailing separators are dropped from the stored
  // text and the return value: "music//" becomes "music" here, as "sys\" becomes "sys" below.
  EXPECT_EQ(SetFolder("BGM", "music//"), "music");
  EXPECT_EQ(GetFolder("bgm"), "music");
  EXPECT_EQ(GetFolder("se"), "sound");
  EXPECT_EQ(GetSoundBaseDir(SoundChannel::kBgm), "music");
  SetFolder("SysVoice", "sys\\");
  EXPECT_EQ(GetSoundBaseDir(SoundChannel::kSysVoice), "sys");
  // Setting a folder also gives the resolver a search path. The check looks for a substring, so it
  // does not depend on how the rest of the entry is written.
  const auto auto_paths = StorageResolver::Instance().GetAutoPaths();
  EXPECT_NE(std::find_if(auto_paths.begin(), auto_paths.end(),
                         [](const std::string& p) { return p.find("music") != std::string::npos; }),
            auto_paths.end());

  // The base-folder setters store as given and leave the folder table alone.
  SetBgmBaseDir("bgm//");
  SetSeBaseDir("se");
  EXPECT_EQ(GetSoundBaseDir(SoundChannel::kBgm), "bgm//");
  EXPECT_EQ(GetSoundBaseDir(SoundChannel::kSe), "se");
  EXPECT_EQ(GetFolder("bgm"), "music");
}

TEST_F(SoundPathTest, RefusedNamesAnswerEmptyWithTheirLine) {
  DebugCapture log;
  EXPECT_EQ(ResolveSoundPath("sound", "/a.ogg", "bgm"), "");
  EXPECT_TRUE(log.Contains("[Sound] 頭が区切りの名前は開きません: /a.ogg"));
  EXPECT_EQ(ResolveSoundPath("sound", "\\a.ogg", "bgm"), "");
  // A refused name is logged once a process: each run refuses names of its own.
  static int runs = 0;
  // The first run in a process refuses a/../b1.ogg, the second a/../b2.ogg, so a repeated run
  // still finds a fresh log line.
  const std::string run = std::to_string(++runs);
  for (const std::string& name : {"a/../b" + run + ".ogg", "c:/x" + run + ".ogg", "C:\\x" + run + ".ogg",
                                  "a/ /b" + run + ".ogg"}) {
    // Without the clear, the line logged for the previous name would satisfy the check.
    log.Clear();
    EXPECT_EQ(ResolveSoundPath("sound", name, "bgm"), "") << name;
    EXPECT_TRUE(log.Contains("[AssetName]")) << name;
  }
  EXPECT_EQ(ResolveSoundPath("sound", "", "bgm"), "");
  // An unsafe base folder is refused only when the name is not found.
  EXPECT_EQ(ResolveSoundPath("../up", "missing.ogg", "bgm"), "");
  EXPECT_EQ(SoundPathCacheSize(), 0u);
}

TEST_F(SoundPathTest, ExtensionsAndFallbackJoin) {
  SetKindExtension("bgm", "ogg");
  // No theme.ogg exists in the scratch folder, so the answer is the plain join of base folder,
  // separator, name and the kind's extension.
  EXPECT_EQ(ResolveSoundPath("sound", "theme", "bgm"), "sound/theme.ogg");
  EXPECT_EQ(ResolveSoundPath("sound", "v1.2/theme", "bgm"), "sound/v1.2/theme") << "a dot anywhere: no extension";
  EXPECT_EQ(ResolveSoundPath("sound/", "a.wav", "se"), "sound/a.wav");
  EXPECT_EQ(ResolveSoundPath("", "a.wav", "se"), "a.wav");

  EXPECT_EQ(ExtensionOfPath("dir/A.OGG"), ".ogg");
  // The cut is made on the whole path, so a dot in a folder part counts as the start of the
  // extension.
  EXPECT_EQ(ExtensionOfPath("v1.2/theme"), ".2/theme");
  EXPECT_EQ(ExtensionOfPath("theme"), "");
  for (const char* ok : {"a.wav", "b.OGG", "c.opus"}) EXPECT_TRUE(IsSupportedSoundExtension(ok)) << ok;
  // The whole extension has to match: "opus2" begins with a supported one and is still refused.
  for (const char* no : {"a.oga", "b.opus2", "c", "d.mp3"}) EXPECT_FALSE(IsSupportedSoundExtension(no)) << no;
}

TEST_F(SoundPathTest, FoundNamesAreCachedPerBaseFolderUpToTheLimit) {
  m_game.Put("sound/theme.ogg", "x");
  SetFolder("bgm", "sound");
  // The scratch folder has no a or b; the file is found through the folder set for bgm, so both
  // base folders lead to the same path.
  const std::string found = ResolveSoundPath("a", "theme.ogg", "bgm");
  EXPECT_TRUE(found.ends_with("sound/theme.ogg")) << found;
  EXPECT_EQ(ResolveSoundPath("b", "theme.ogg", "bgm"), found);
  EXPECT_EQ(SoundPathCacheSize(), 2u) << "one name under two base folders takes two entries";
  // A cached answer stands even after the file is gone.
  std::filesystem::remove(m_game.Sub("sound/theme.ogg"));
  EXPECT_EQ(ResolveSoundPath("a", "theme.ogg", "bgm"), found);

  for (int i = 0; i < 300; ++i) m_game.Put("sound/s" + std::to_string(i) + ".ogg", "x");
  // Two entries are already held, so 254 new names fill the cache to exactly 256. The name s299 is
  // not among them and would need an entry of its own.
  for (int i = 0; i < 254; ++i) ResolveSoundPath("", "s" + std::to_string(i) + ".ogg", "se");
  EXPECT_EQ(SoundPathCacheSize(), 256u);
  const std::string late = ResolveSoundPath("", "s299.ogg", "se");
  EXPECT_TRUE(late.ends_with("sound/s299.ogg")) << "the 257th resolution is answered";
  EXPECT_EQ(SoundPathCacheSize(), 256u) << "but not cached";
  ClearSoundPathCache();
  EXPECT_EQ(SoundPathCacheSize(), 0u);
}

}  // namespace
}  // namespace torvex::testing
