/*
 * Checks how save settings and the language table are read out of config script text, and how that
 * text is reached inside a pack or a file on disk. The scan tests feed literal text to a scanner
 * and compare the parsed result. The pack tests build a temporary game folder and go from
 * ReadScriptsFromPacks to DecryptPackScript to the scanner, each step using the bytes and key
 * folder of the one before. Their order matters, because the key file and the patch pack appear,
 * and the patch goes again, between reads of the same folder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "runtime/core/work_key.h"
#include "runtime/storage/pack_crypto.h"
#include "tools/envelope_writer.h"
#include "runtime/storage/pack_format.h"
#include "tools/pack_writer.h"
#include "tools/settings/config_readers.h"
#include "tools/settings/keyed_config_pack.h"

namespace torvex_tools {
namespace {

TEST(ConfigScanTest, SaveSettingCalls) {
  const ConfigSaveSettings s = ScanConfigSaveSettings(
      "System.setSaveRoot(\"AppData\");\n"
      "System.setSaveRoot('MyDocuments');\n"
      "a.System.setSaveRoot(\"InstallPath\");\n"
      "// System.setSaveRoot(\"exe\");\n"
      "/* System.setSaveFolder(\"x\"); */ const t = `System.setSaveFolder(\"y\")`;\n"
      "System.setSaveProduct(\"Brand\", \"Game\");\n"
      "System.setSaveFolder(\"data\");\n"
      "System.setSaveDataMode(\"c\");\n"
      "System.setSaveDataId(\"first\"); System.setSaveDataID(\"sec\\\"ond\");\n");
  // The last accepted call wins, with either quote style, so MyDocuments replaces AppData.
  // InstallPath, behind another object, and exe, in a line comment, come later in the text and
  // still do not replace it.
  EXPECT_EQ(s.saveRoot, "MyDocuments");
  EXPECT_EQ(s.brand, "Brand");
  EXPECT_EQ(s.game, "Game");
  EXPECT_EQ(s.folderName, "data");
  EXPECT_EQ(s.dataMode, "c");
  // Both spellings of the id call fill the same field, and the escaped quote is unescaped.
  EXPECT_EQ(s.dataId, "sec\"ond");
  EXPECT_FALSE(s.dataIdNotLiteral);

  // One character over the longest accepted id. A literal this long leaves the earlier "ok" in
  // place and reports only its length.
  const std::string long_id(1025, 'x');
  ConfigSaveSettings r = ScanConfigSaveSettings("System.setSaveDataId(\"ok\"); System.setSaveDataId(\"" + long_id +
                                                "\");");
  EXPECT_EQ(r.dataId, "ok");
  EXPECT_EQ(r.dataIdRejectedLength, 1025u);
  // An expression such as "a" + b is no literal, so the earlier id stays and the flag tells why
  // the later call was not taken.
  r = ScanConfigSaveSettings("System.setSaveDataId(\"ok\"); System.setSaveDataId(\"a\" + b);");
  EXPECT_EQ(r.dataId, "ok");
  EXPECT_TRUE(r.dataIdNotLiteral);
  // A good literal after an expression clears the flag again, and exactly 1024 characters still
  // fit.
  r = ScanConfigSaveSettings("System.setSaveDataId(\"a\" + b); System.setSaveDataId(\"" + std::string(1024, 'y') +
                             "\");");
  EXPECT_EQ(r.dataId.size(), 1024u);
  EXPECT_FALSE(r.dataIdNotLiteral);
  EXPECT_EQ(r.dataIdRejectedLength, 0u);
}

TEST(ConfigScanTest, RootKindWordsAndKeyValueLines) {
  // Upper, lower and mixed case words are accepted, and an unknown word gives -1 rather than a
  // default root.
  EXPECT_EQ(SaveRootKindFromText("EXEDIR"), 0);
  EXPECT_EQ(SaveRootKindFromText("my games"), 3);
  EXPECT_EQ(SaveRootKindFromText("Roaming"), 2);
  EXPECT_EQ(SaveRootKindFromText("desktop"), -1);
  // Both line endings work, blanks around the equals sign are dropped and text after a semicolon
  // is cut. The line "C" has no equals sign and makes no entry, which leaves two.
  const auto map = ParseKeyValueLines("; note\r\nA = 1\r\nB=two ; comment\nC\n");
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at("A"), "1");
  EXPECT_EQ(map.at("B"), "two");
}

TEST(ConfigScanTest, IniEnabledCall) {
  // Text without the call counts as enabled. Only false or 0 turns it off, the last call decides,
  // and an argument that cannot be read, such as flag, leaves it on.
  EXPECT_TRUE(ScanConfigSaveSettings("System.setSaveRoot(\"AppData\");").iniEnabled);
  EXPECT_FALSE(ScanConfigSaveSettings("System.setIniEnabled(false);").iniEnabled);
  EXPECT_FALSE(ScanConfigSaveSettings("System.setIniEnabled( 0 )").iniEnabled);
  EXPECT_TRUE(ScanConfigSaveSettings("System.setIniEnabled(false);\nSystem.setIniEnabled(true);").iniEnabled);
  EXPECT_TRUE(ScanConfigSaveSettings("// System.setIniEnabled(false);\nSystem.setIniEnabled(flag);").iniEnabled);
}

TEST(ConfigScanTest, LanguageTableEntries) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // The commented table and the later OTHER table add nothing. The row with only "en" has no name
  // and is dropped, while the object row gives the pair from id and name. Extra elements after the
  // name, even a nested array, are ignored.
  EXPECT_EQ(ScanLanguageTable("// LANG_TABLE = [[\"xx\", \"no\"]];\n"
                              "const LANG_TABLE = [\n  [\"ja\", \"日本語\", \"font.ttf\"],\n"
                              "  [\"en\"],\n  { id: 'en', name: 'English' },\n  [\"zh\", \"中文\", [\"a\", \"b\"]],\n];\n"
                              "var OTHER = [[\"de\", \"Deutsch\"]];"),
            (Pairs{{"ja", "日本語"}, {"en", "English"}, {"zh", "中文"}}));
  // A table assigned to a member of another object is not taken, and neither is one that comes
  // from a call. A missing closing bracket at the end still yields the rows read so far.
  EXPECT_TRUE(ScanLanguageTable("Text.LANG_TABLE = [[\"ja\", \"日本語\"]];").empty());
  EXPECT_TRUE(ScanLanguageTable("LANG_TABLE = loadTable();").empty());
  EXPECT_TRUE(ScanLanguageTable("LANG_TABLE = [[\"ja\", \"日本語\"]").empty() == false);
}

class PackConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/torvex_toolcfg_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    std::filesystem::create_directories(m_root + "/GameData/.author");
  }
  void TearDown() override { std::filesystem::remove_all(m_root); }
  std::string m_root;
};

TEST_F(PackConfigTest, KeyedPackWithVersionTwoEnvelope) {
  const std::string config = "System.setSaveProduct(\"Brand\", \"Game\");\nSystem.setSaveDataId(\"game-id\");\n";
  const testing::KeyedConfigPack pack = testing::MakeKeyedConfigPack(config);
  const std::array<std::uint8_t, 32>& key = pack.key;
  const torvex::testing::TestPackOptions& options = pack.options;
  const torvex::testing::TestPackEntry& entry = pack.entry;
  ASSERT_TRUE(torvex::testing::WriteTestPack(m_root + "/GameData/data0.taf", options, {entry}));

  // Without the key.
  std::vector<PackScriptResult> results = ReadScriptsFromPacks(m_root, {"Config"});
  // Results come one per requested name, in the order asked. Without the key the pack still counts
  // as present, but the script is not found and the error names the pack.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].packsPresent);
  EXPECT_FALSE(results[0].found);
  EXPECT_EQ(results[0].error, "作品の鍵が見つからないので、パック（data0.taf）の中の Config を読めません。");

  // The same read succeeds once the raw key bytes lie in the .author folder. The second name steps
  // out of the folder and is refused alone, without spoiling the result for Config.
  ASSERT_TRUE(torvex::WriteWholeFile(m_root + "/GameData/.author/torvex_work.key", key.data(), key.size()));
  results = ReadScriptsFromPacks(m_root, {"Config", "../x"});
  ASSERT_TRUE(results[0].found) << results[0].error;
  EXPECT_EQ(results[1].error, "読む名前が正しくありません。");
  std::string text;
  ASSERT_TRUE(DecryptPackScript(results[0].bytes, results[0].keyFolder, &text));
  const ConfigSaveSettings s = ScanConfigSaveSettings(text);
  EXPECT_EQ(s.brand, "Brand");
  EXPECT_EQ(s.game, "Game");
  EXPECT_EQ(s.dataId, "game-id");

  // A patch pack of the data pack wins over it, as in the game.
  const std::vector<std::uint8_t> base = torvex::testing::BuildTestPack(options, {entry});
  const std::string patched = "System.setSaveDataId(\"patched\");";
  torvex::testing::TestPackEntry patch_config;
  // The entry name starts with the patched pack's name without its extension, followed by the path
  // inside that pack.
  patch_config.name = u"data0\\system\\Config.tsf";
  patch_config.content.assign(patched.begin(), patched.end());
  torvex::testing::TestPackEntry info;
  info.name = u"torvex_patch.txt";
  const std::string info_text = torvex::testing::MakePatchInfo(
      1, {{"data0.taf", base.size(), torvex::testing::PackMarkOf(base)}});
  info.content.assign(info_text.begin(), info_text.end());
  ASSERT_TRUE(torvex::testing::WriteTestPack(m_root + "/GameData/patch01.taf", options, {patch_config, info}));
  results = ReadScriptsFromPacks(m_root, {"Config"});
  ASSERT_TRUE(results[0].found) << results[0].error;
  ASSERT_TRUE(DecryptPackScript(results[0].bytes, results[0].keyFolder, &text));
  EXPECT_EQ(ScanConfigSaveSettings(text).dataId, "patched");
  // The check below needs the base pack's envelope again, so the patch goes away and the results
  // are read anew.
  std::filesystem::remove(m_root + "/GameData/patch01.taf");
  results = ReadScriptsFromPacks(m_root, {"Config"});
  ASSERT_TRUE(results[0].found);

  // The envelope alone without a key in its folder does not open.
  EXPECT_FALSE(DecryptPackScript(results[0].bytes, m_root, &text));
  // The text still held the patched script before the call, so this shows that a failed open
  // clears the output.
  EXPECT_TRUE(text.empty());
}

TEST_F(PackConfigTest, ConfigScriptFileOnDisk) {
  const std::string folder = m_root + "/GameData/data/system";
  std::filesystem::create_directories(folder);
  const std::string plain = "\xEF\xBB\xBFSystem.setSaveRoot(\"AppData\");";
  ASSERT_TRUE(torvex::WriteWholeFile(folder + "/Config.txt", plain));
  std::string text;
  // Starts as true so that the check below proves a good read sets it to false.
  bool unreadable = true;
  ASSERT_TRUE(ReadConfigScriptFile(folder + "/Config.txt", "[Ostrel] ", &text, &unreadable));
  EXPECT_EQ(text, plain);  // the byte-order mark stays
  EXPECT_FALSE(unreadable);

  // Skips the three bytes of the byte-order mark, so the envelope holds only the script itself.
  const std::vector<std::uint8_t> content(plain.begin() + 3, plain.end());
  torvex::testing::TestEnvelopeOptions v1;
  v1.raw_plaintext = true;
  const std::vector<std::uint8_t> sealed = torvex::testing::BuildTestEnvelope(v1, content);
  ASSERT_TRUE(torvex::WriteWholeFile(folder + "/Config.tsf", sealed.data(), sealed.size()));
  ASSERT_TRUE(ReadConfigScriptFile(folder + "/Config.tsf", "[Ostrel] ", &text, &unreadable));
  EXPECT_EQ(ScanConfigSaveSettings(text).saveRoot, "AppData");

  torvex::testing::TestEnvelopeOptions v2 = v1;
  v2.version = 2;
  // This test writes no key file, so an envelope sealed with this key cannot be opened from the
  // folder.
  v2.work_key.fill(0x5A);
  const std::vector<std::uint8_t> keyed = torvex::testing::BuildTestEnvelope(v2, content);
  ASSERT_TRUE(torvex::WriteWholeFile(folder + "/Config.tsf", keyed.data(), keyed.size()));
  // Has to exist before the read, since the read is what writes the message.
  torvex::DebugCapture capture;
  EXPECT_FALSE(ReadConfigScriptFile(folder + "/Config.tsf", "[Ostrel] ", &text, &unreadable));
  EXPECT_TRUE(unreadable);
  EXPECT_TRUE(text.empty());
  EXPECT_TRUE(capture.Contains("[Ostrel] Config を開けません: ")) << capture.Text();
}

}  // namespace
}  // namespace torvex_tools
