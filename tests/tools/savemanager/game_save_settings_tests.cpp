/*
 * Checks how a game's save settings are read from its Config. Each case lays out files under
 * m_game, calls ReadGameSaveSettings and compares the settings, the path they came from and the
 * error state left behind. Together the cases pin down the search: script/ before data0/, a plain
 * file when the sealed one beside it does not open, a folder one level down, and the data pack.
 * ConfigErrorText and IsEncryptedConfigUnreadable take no argument and tell of the latest read, so
 * they are checked before the next one.
 */
#include "tools/savemanager/game_save_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "runtime/save/location/save_location.h"
#include "runtime/core/work_key.h"
#include "runtime/storage/pack_crypto.h"
#include "runtime/storage/pack_format.h"
#include "tools/envelope_writer.h"
#include "tools/pack_writer.h"
#include "tools/savemanager/manager_test_fixture.h"
#include "tools/settings/keyed_config_pack.h"

namespace fs = std::filesystem;
using namespace torvex_tools::savemanager;
using namespace torvex_tools::savemanager::testing;

namespace {

class GameSaveSettingsTest : public ManagerTest {
 protected:
  void Write(const std::string& relative, const std::string& text) {
    fs::create_directories((m_game / relative).parent_path());
    // ASSERT_TRUE returns from this helper only: after a failed write the test body still goes on.
    ASSERT_TRUE(torvex::WriteWholeFile((m_game / relative).string(), text));
  }
  // An envelope sealed with a work key the game folder does not hold.
  void WriteUnopenable(const std::string& relative) {
    torvex::testing::TestEnvelopeOptions options;
    options.raw_plaintext = true;
    options.version = 2;
    options.work_key.fill(0x5A);
    // The sealed text is a valid Config, so opening it by mistake would show up as the brand
    // "Sealed".
    const std::string text = "System.setSaveProduct(\"Sealed\", \"X\");";
    const std::vector<std::uint8_t> bytes =
        torvex::testing::BuildTestEnvelope(options, std::vector<std::uint8_t>(text.begin(), text.end()));
    fs::create_directories((m_game / relative).parent_path());
    ASSERT_TRUE(torvex::WriteWholeFile((m_game / relative).string(), bytes.data(), bytes.size()));
  }

};

TEST_F(GameSaveSettingsTest, ScriptRootsInOrder) {
  // Has a brand of its own, so BrandName tells which root won while both exist.
  Write("data0/system/Config.txt", "System.setSaveProduct(\"Data\", \"Zero\");");
  // The file starts with a UTF-8 byte order mark; setSaveRoot right behind it must still be
  // recognised.
  Write("script/system/Config.tsf",
        "\xEF\xBB\xBFSystem.setSaveRoot(\"MyDocuments\");\nSystem.setSaveProduct(\"Brand\", \"Game\");\n"
        "System.setSaveFolder(\"slot\");\nSystem.setSaveDataId(\"ID-1\");\n");
  GameSaveSettings settings;
  std::string source;
  ASSERT_TRUE(ReadGameSaveSettings(m_game.string(), &settings, &source));
  EXPECT_EQ(source, (m_game / "script/system/Config.tsf").string());
  EXPECT_EQ(settings.BrandName, "Brand");
  EXPECT_EQ(settings.GameName, "Game");
  EXPECT_EQ(settings.SaveRoot, "MyDocuments");
  EXPECT_EQ(settings.SaveFolder, "slot");
  EXPECT_EQ(settings.SaveDataID, "ID-1");
  // The root kind passed in decides, not settings.SaveRoot, which is "MyDocuments" here. Brand and
  // game are part of the My Games path, while InstallPath puts "slot/" straight into the game
  // folder.
  EXPECT_EQ(SaveFolderForRootKind(settings, "MyGamesDocuments"), (m_root / "docs/My Games/Brand/Game/slot/").string());
  EXPECT_EQ(SaveFolderForRootKind(settings, "InstallPath"), (m_game / "slot/").string());

  // A sealed envelope that does not open gives way to the plain file beside it.
  WriteUnopenable("script/system/Config.tsf");
  Write("script/system/Config.txt", "System.setSaveProduct(\"Plain\", \"Text\");");
  ASSERT_TRUE(ReadGameSaveSettings(m_game.string(), &settings, &source));
  EXPECT_EQ(source, (m_game / "script/system/Config.txt").string());
  EXPECT_EQ(settings.BrandName, "Plain");
  // Config.tsf failed to open, but the read as a whole succeeded, so the flag stays false.
  EXPECT_FALSE(IsEncryptedConfigUnreadable());

  // With nothing readable under script/, data0/ is next.
  fs::remove(m_game / "script/system/Config.txt");
  ASSERT_TRUE(ReadGameSaveSettings(m_game.string(), &settings, &source));
  EXPECT_EQ(settings.BrandName, "Data");
}

TEST_F(GameSaveSettingsTest, ConfigOneFolderDeeperAndRefusedId) {
  // The hidden folder must be skipped: reading it would give the brand "Hidden" instead of an
  // empty one.
  Write(".hidden/script/system/Config.txt", "System.setSaveProduct(\"Hidden\", \"X\");");
  // An id of 1025 characters does not fail the read; it is dropped and only its length is kept.
  Write("Sub/script/system/Config.txt", "System.setSaveDataId(\"" + std::string(1025, 'a') + "\");");
  GameSaveSettings settings;
  std::string source;
  ASSERT_TRUE(ReadGameSaveSettings(m_game.string(), &settings, &source));
  EXPECT_EQ(source, (m_game / "Sub/script/system/Config.txt").string());
  EXPECT_EQ(settings.BrandName, "");
  EXPECT_EQ(settings.SaveDataID, "");
  EXPECT_EQ(settings.RejectedIdLength, 1025u);
}

TEST_F(GameSaveSettingsTest, FailuresLeaveEmptySettingsAndTheirReason) {
  GameSaveSettings settings;
  // Stale values show that a failed read clears its outputs instead of leaving them untouched.
  settings.BrandName = "stale";
  std::string source = "stale";
  EXPECT_FALSE(ReadGameSaveSettings(m_game.string(), &settings, &source));
  EXPECT_EQ(settings.BrandName, "");
  EXPECT_EQ(source, "");
  EXPECT_EQ(ConfigErrorText(), "");
  EXPECT_FALSE(IsEncryptedConfigUnreadable());

  WriteUnopenable("script/system/Config.tsf");
  EXPECT_FALSE(ReadGameSaveSettings(m_game.string(), &settings, &source));
  EXPECT_EQ(settings.BrandName, "");
  EXPECT_EQ(ConfigErrorText(), "");
  // Only this flag tells a sealed Config from a missing one; the error text is empty in both
  // cases.
  EXPECT_TRUE(IsEncryptedConfigUnreadable());

  SetConfigErrorText("");
  EXPECT_EQ(ConfigErrorText(), "パックの中の Config を読めません。");
}

TEST_F(GameSaveSettingsTest, ConfigInsideTheDataPack) {
  const torvex_tools::testing::KeyedConfigPack pack =
      torvex_tools::testing::MakeKeyedConfigPack("System.setSaveProduct(\"Packed\", \"Game\");");
  const std::array<std::uint8_t, 32>& key = pack.key;
  // Also creates GameData, which the pack is written into.
  fs::create_directories(m_game / "GameData/.author");
  ASSERT_TRUE(torvex::testing::WriteTestPack((m_game / "GameData/data0.taf").string(), pack.options, {pack.entry}));

  // Without the work key the pack's reason is kept for the dialog.
  GameSaveSettings settings;
  std::string source;
  EXPECT_FALSE(ReadGameSaveSettings(m_game.string(), &settings, &source));
  EXPECT_EQ(ConfigErrorText(), "作品の鍵が見つからないので、パック（data0.taf）の中の Config を読めません。");

  ASSERT_TRUE(torvex::WriteWholeFile((m_game / "GameData/.author/torvex_work.key").string(), key.data(), key.size()));
  // Nothing is reset after the failed read, so the key file must be noticed on the next call and
  // the old error text cleared.
  ASSERT_TRUE(ReadGameSaveSettings(m_game.string(), &settings, &source)) << ConfigErrorText();
  EXPECT_EQ(settings.BrandName, "Packed");
  EXPECT_FALSE(source.empty());
  EXPECT_EQ(ConfigErrorText(), "");

  // A Config file on disk that cannot be read keeps the pack out of it.
  WriteUnopenable("script/system/Config.tsf");
  // Pack and key are still in place and would open. An unreadable loose Config stops the search
  // before the pack, although it does not stop data0/ from being tried.
  EXPECT_FALSE(ReadGameSaveSettings(m_game.string(), &settings, &source));
  EXPECT_EQ(settings.BrandName, "");
  EXPECT_TRUE(IsEncryptedConfigUnreadable());
}

}  // namespace
