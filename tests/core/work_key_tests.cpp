#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/crypto.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/core/dev_switches.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/work_key.h"

namespace torvex {
namespace {

std::string MakeTempFolder() {
  char pattern[] = "/tmp/torvex_core_XXXXXX";
  const char* made = mkdtemp(pattern);
  return made != nullptr ? made : "";
}

std::array<std::uint8_t, 32> TestKey(std::uint8_t seed) {
  std::array<std::uint8_t, 32> key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(seed + i * 7);
  return key;
}

std::string KeyIdHex(const std::array<std::uint8_t, 32>& key) {
  WorkKeyStore store;
  EXPECT_TRUE(ComputeKeyId(key.data(), nullptr, &store));
  return BytesToHex(store.key_id, 4);
}

// Every test starts in a development build with no key and release mode.
class WorkKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDistributionBuildForTests(false);
    ResetRunModeForTests();
    SetWorkKey(nullptr, nullptr, 0);
  }
  void TearDown() override {
    SetWorkKey(nullptr, nullptr, 0);
    SetWorkKeyListener(nullptr);
    SetPackPassPhraseHooks({});
    ResetRunModeForTests();
    SetDistributionBuildForTests(std::nullopt);
  }
};

TEST_F(WorkKeyTest, KeyIdIsHmacOfTheLabel) {
  const auto key = TestKey(1);
  std::uint8_t mac[32];
  const std::string label = GetWorkKeySettings().key_id_label;
  ASSERT_EQ(label.size(), 12u);
  ASSERT_TRUE(HmacSha256(ByteSpan(key.data(), 32),
                         ByteSpan(reinterpret_cast<const std::uint8_t*>(label.data()), 12), mac));
  WorkKeyStore store;
  ASSERT_TRUE(ComputeKeyId(key.data(), nullptr, &store));
  EXPECT_TRUE(store.present);
  EXPECT_EQ(std::memcmp(store.key_id, mac, 4), 0);
  EXPECT_EQ(std::memcmp(store.key, key.data(), 32), 0);

  // A matching expected ID passes; another one wipes the output.
  WorkKeyStore checked;
  EXPECT_TRUE(ComputeKeyId(key.data(), mac, &checked));
  std::uint8_t wrong[4] = {mac[0], mac[1], mac[2], static_cast<std::uint8_t>(mac[3] ^ 1)};
  EXPECT_FALSE(ComputeKeyId(key.data(), wrong, &checked));
  EXPECT_FALSE(checked.present);
  const WorkKeyStore zero{};
  EXPECT_EQ(std::memcmp(&checked, &zero, sizeof(zero)), 0);
}

TEST_F(WorkKeyTest, SetWorkKeyKeepsOldKeyOnMismatchAndClears) {
  const auto first = TestKey(10);
  const auto second = TestKey(20);
  int notified = 0;
  SetWorkKeyListener([&](const WorkKeyStore&) { ++notified; });
  DebugCapture capture;
  ASSERT_TRUE(SetWorkKey(first.data(), nullptr, 2));
  EXPECT_TRUE(capture.Contains("[WorkKey] 作品の鍵を設定しました（exe のリソース、鍵 ID " +
                               KeyIdHex(first) + "）\n"));
  const std::uint8_t bad_id[4] = {0, 0, 0, 0};
  EXPECT_FALSE(SetWorkKey(second.data(), bad_id, 4));
  EXPECT_TRUE(capture.Contains("[WorkKey] 作品の鍵を設定できません（鍵 ID が合いません）\n"));
  EXPECT_EQ(std::memcmp(GetWorkKeyStore().key, first.data(), 32), 0);
  EXPECT_TRUE(SetWorkKey(second.data(), nullptr, 9));
  EXPECT_TRUE(capture.Contains("（なし、鍵 ID "));
  EXPECT_TRUE(SetWorkKey(nullptr, nullptr, 0));
  EXPECT_FALSE(GetWorkKeyStore().present);
  EXPECT_EQ(notified, 3);
}

TEST_F(WorkKeyTest, WrappedKeyRoundTripAndTampering) {
  const auto key = TestKey(3);
  const std::string blob = WrapWorkKey(key.data());
  ASSERT_EQ(blob.size(), kWrappedWorkKeySize);
  EXPECT_EQ(blob.substr(0, 4), "TWK1");
  std::uint8_t out[32];
  std::uint8_t id[4];
  ASSERT_TRUE(UnwrapWorkKey(blob, out, id));
  EXPECT_EQ(std::memcmp(out, key.data(), 32), 0);
  EXPECT_EQ(BytesToHex(id, 4), KeyIdHex(key));
  for (std::size_t pos : {4u, 10u, 30u, 60u}) {
    std::string broken = blob;
    broken[pos] ^= 0x40;
    EXPECT_FALSE(UnwrapWorkKey(broken, out, id)) << pos;
  }
  EXPECT_FALSE(UnwrapWorkKey(blob.substr(0, 67), out, id));
  EXPECT_FALSE(UnwrapWorkKey("TWK2" + blob.substr(4), out, id));
}

TEST_F(WorkKeyTest, KeySearchOrderOverFiles) {
  const std::string folder = MakeTempFolder();
  ASSERT_FALSE(folder.empty());
  const std::string not_elf = JoinPath(folder, "not-an-executable");
  ASSERT_TRUE(WriteWholeFile(not_elf, std::string_view("plain text")));
  WorkKeySearch search{not_elf, folder};

  // Nothing: the sample key.
  EXPECT_EQ(AcquireWorkKey(search), 1);
  EXPECT_EQ(std::memcmp(GetWorkKeyStore().key, GetWorkKeySettings().sample_key.data(), 32), 0);

  // The author key file (64 hex digits) comes before the sample key.
  const auto author = TestKey(40);
  ASSERT_TRUE(CreateDirectoryTree(JoinPath(folder, "GameData/.author")));
  ASSERT_TRUE(WriteWholeFile(JoinPath(folder, "GameData/.author/torvex_work.key"),
                             BytesToHex(author.data(), 32) + "\n"));
  EXPECT_EQ(AcquireWorkKey(search), 3);
  EXPECT_EQ(std::memcmp(GetWorkKeyStore().key, author.data(), 32), 0);

  // A broken wrapped file is skipped, a good one wins over the author key.
  DebugCapture capture;
  ASSERT_TRUE(WriteWholeFile(JoinPath(folder, "GameData/torvex.wkey"), std::string_view("TWK1")));
  EXPECT_EQ(AcquireWorkKey(search), 3);
  EXPECT_TRUE(capture.Contains("torvex.wkey を開けません"));
  const auto wrapped = TestKey(50);
  ASSERT_TRUE(WriteWholeFile(JoinPath(folder, "GameData/torvex.wkey"), WrapWorkKey(wrapped.data())));
  EXPECT_EQ(AcquireWorkKey(search), 4);
  EXPECT_EQ(std::memcmp(GetWorkKeyStore().key, wrapped.data(), 32), 0);
  EXPECT_FALSE(IsKeyFromExecutable());

  // A settings change of the wrapping secret makes the file unreadable.
  WorkKeySettings settings = GetWorkKeySettings();
  WorkKeySettings changed = settings;
  changed.wrap_secret = "another secret";
  SetWorkKeySettings(changed);
  EXPECT_EQ(AcquireWorkKey(search), 3);
  SetWorkKeySettings(settings);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// The search of one data folder answers the key without touching the store,
// from the source asked for on.
TEST_F(WorkKeyTest, FindWorkKeyInAFolderLeavesTheStore) {
  const std::string folder = MakeTempFolder();
  ASSERT_FALSE(folder.empty());
  const std::string not_elf = JoinPath(folder, "not-an-executable");
  ASSERT_TRUE(WriteWholeFile(not_elf, std::string_view("plain text")));
  const auto author = TestKey(41);
  const auto wrapped = TestKey(51);
  ASSERT_TRUE(CreateDirectoryTree(JoinPath(folder, ".author")));
  ASSERT_TRUE(WriteWholeFile(JoinPath(folder, ".author/torvex_work.key"), author.data(), 32));
  ASSERT_TRUE(WriteWholeFile(JoinPath(folder, "torvex.wkey"), WrapWorkKey(wrapped.data())));
  const WorkKeyStore before = GetWorkKeyStore();

  std::uint8_t key[32];
  std::uint8_t key_id[4];
  int at = -1;
  EXPECT_EQ(FindWorkKey(folder, not_elf, 0, key, key_id, &at), 4);
  EXPECT_EQ(at, 1);
  EXPECT_EQ(std::memcmp(key, wrapped.data(), 32), 0);
  EXPECT_EQ(FindWorkKey(folder, not_elf, at + 1, key, key_id, &at), 3);
  EXPECT_EQ(at, 2);
  EXPECT_EQ(std::memcmp(key, author.data(), 32), 0);
  WorkKeyStore expected;
  ASSERT_TRUE(ComputeKeyId(author.data(), nullptr, &expected));
  EXPECT_EQ(std::memcmp(key_id, expected.key_id, 4), 0);
  EXPECT_EQ(FindWorkKey(folder, not_elf, 3, key, key_id, &at), 0);
  EXPECT_EQ(std::memcmp(GetWorkKeyStore().key, before.key, 32), 0);
  EXPECT_EQ(GetWorkKeyStore().present, before.present);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

TEST_F(WorkKeyTest, ScriptLocationPaths) {
  const std::pair<const char16_t*, bool> cases[] = {
      {u"startup.txt", true},
      {u"", true},
      {u"C:\\game\\system\\Config.tsf", true},
      {u"/game/Scenario/ch1.txt", true},
      {u"/game/MACROS/m.txt", true},
      {u"/game/data0/x.txt", true},
      {u"/game/DATA0/sub/x.txt", false},
      {u"/game/image/bg.png", false},
      {u"/game/system", false},  // the last component is the file
      {u"/system/data3/bg/a.png", false},
      {u"/game/data3/system/a.txt", true},
      {u"/game/data12/system/a.txt", true},  // not a numbered data folder
      {u"/game/datax/a.txt", false},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(IsScriptLocationPath(path), expected) << WideToUtf8(path);
  }
}

TEST_F(WorkKeyTest, ContentPolicyFollowsBuildKind) {
  EXPECT_FALSE(IsStrictContentPolicy());
  EXPECT_FALSE(IsScriptSourcePolicyOn());
  SetDistributionBuildForTests(true);
  EXPECT_TRUE(IsStrictContentPolicy());
  EXPECT_TRUE(IsScriptSourcePolicyOn());

  bool stored_policy = false;
  const auto key = TestKey(60);
  ASSERT_TRUE(SetWorkKey(key.data(), nullptr, 3));
  SetPackPassPhraseHooks({[&](bool strict) { stored_policy = strict; },
                          [](std::u16string* out) {
                            *out = u"phrase";
                            return true;
                          }});
  EXPECT_EQ(PreparePackPassPhrase(), u"phrase");
  EXPECT_TRUE(stored_policy);
  SetDistributionBuildForTests(false);
  EXPECT_EQ(PreparePackPassPhrase(), u"");
  EXPECT_FALSE(stored_policy);
}

TEST_F(WorkKeyTest, RefusedScriptSourceReportedOncePerPathInDistributionOnly) {
  DebugCapture capture;
  ReportRefusedScriptSource(u"システムスクリプト", u"/g/system/a.txt");
  EXPECT_EQ(capture.Text(), "");
  SetDistributionBuildForTests(true);
  ReportRefusedScriptSource(u"システムスクリプト", u"/g/system/a.txt");
  ReportRefusedScriptSource(u"システムスクリプト", u"/g/system/a.txt");
  EXPECT_EQ(capture.Text(),
            "[ScriptSource] 配布物のため システムスクリプト を読みません: /g/system/a.txt\n");
  for (int i = 0; i < 300; ++i) {
    ReportRefusedScriptSource(u"k", Utf8ToWide("/p" + std::to_string(i)));
  }
  EXPECT_TRUE(capture.Contains("/p254\n"));
  EXPECT_FALSE(capture.Contains("/p255\n"));  // the set holds 256 paths
}

TEST_F(WorkKeyTest, DeveloperSwitchGate) {
  DebugCapture capture;
  EXPECT_FALSE(IgnoresDeveloperSwitch(u"環境変数 TORVEX_ACTION_TRACE"));
  EXPECT_FALSE(ReportRefusedSwitch("TORVEX_X"));
  ReportIgnoredDevSwitch(u"a");
  EXPECT_EQ(capture.Text(), "");

  SetDistributionBuildForTests(true);
  EXPECT_TRUE(IgnoresDeveloperSwitch(u"環境変数 TORVEX_ACTION_TRACE"));
  EXPECT_TRUE(IgnoresDeveloperSwitch(u"環境変数 TORVEX_ACTION_TRACE"));
  NoteIgnoredDeveloperSwitch("TORVEX_G2D_TEST_INPUT");
  ReportIgnoredDevSwitch(u"TORVEX_G2D_TEST_INPUT");
  EXPECT_EQ(capture.Text(),
            "[WorkKey] 配布物のため 環境変数 TORVEX_ACTION_TRACE を無視します\n"
            "[WorkKey] 配布物のため TORVEX_G2D_TEST_INPUT を無視します\n");
  capture.Clear();
  for (int i = 0; i < 70; ++i) ReportIgnoredDevSwitch(Utf8ToWide("s" + std::to_string(i)));
  EXPECT_TRUE(capture.Contains(" s61 "));
  EXPECT_FALSE(capture.Contains(" s62 "));  // 64 descriptions remembered

  setenv("TORVEX_CORE_TEST_SWITCH", "on", 1);
  setenv("OTHER_CORE_TEST_SWITCH", "on", 1);
  EXPECT_EQ(GetDeveloperEnv("TORVEX_CORE_TEST_SWITCH"), std::nullopt);
  EXPECT_EQ(GetDeveloperEnv("OTHER_CORE_TEST_SWITCH"), "on");
  SetDistributionBuildForTests(false);
  EXPECT_EQ(GetDeveloperEnv("TORVEX_CORE_TEST_SWITCH"), "on");
  EXPECT_EQ(GetDeveloperEnv("TORVEX_CORE_UNSET_SWITCH"), std::nullopt);
}

TEST_F(WorkKeyTest, RunModeWords) {
  std::vector<bool> changes;
  SetRunModeListener([&](bool debug) { changes.push_back(debug); });
  SetRunMode("  DEV \t");
  EXPECT_TRUE(IsDebugMode());
  EXPECT_EQ(GetRunMode(), "Debug");
  EXPECT_TRUE(DiagLog::IsEnabled());
  SetRunMode("debugging");
  EXPECT_FALSE(IsDebugMode());
  EXPECT_FALSE(DiagLog::IsEnabled());
  for (const char* word : {"debug", "Dbg", "development"}) {
    SetRunMode(word);
    EXPECT_TRUE(IsDebugMode()) << word;
    SetRunMode("release");
  }
  EXPECT_EQ(GetRunMode(), "Release");
  EXPECT_EQ(changes.size(), 8u);
}

TEST_F(WorkKeyTest, RunModeInDistributionBuild) {
  SetDistributionBuildForTests(true);
  DebugCapture capture;
  SetRunMode("debug");
  SetRunMode("DEBUG");
  EXPECT_FALSE(IsDebugMode());
  EXPECT_EQ(capture.Text(), "[WorkKey] 配布物のため setRunMode('Debug') を無視します\n");
  SetRunMode("release");
  EXPECT_FALSE(IsDebugMode());

  // Debug mode turned on before the build kind was known is dropped later.
  SetDistributionBuildForTests(false);
  SetRunMode("debug");
  ASSERT_TRUE(IsDebugMode());
  SetDistributionBuildForTests(true);
  capture.Clear();
  SettleRunModeAfterStartup();
  EXPECT_FALSE(IsDebugMode());
  EXPECT_FALSE(DiagLog::IsEnabled());
  EXPECT_TRUE(capture.Contains("[WorkKey] 配布物のため TORVEX_RUNMODE を無視します"));
}

TEST_F(WorkKeyTest, DebugTitleMarker) {
  EXPECT_EQ(ApplyDebugTitleMarker("物語のタイトルです、長い名前", true),
            "物語のタイトルです、長い名前 [Debug Mode | 0.0 FPS]");
  const std::string marked = ApplyDebugTitleMarker("Game", true);
  EXPECT_EQ(marked, "Game [Debug Mode | 0.0 FPS]");
  EXPECT_EQ(ApplyDebugTitleMarker(marked, true), marked);  // once
  EXPECT_EQ(ApplyDebugTitleMarker("Game [Debug Mode | 59.9 FPS]", false), "Game");
  EXPECT_EQ(ApplyDebugTitleMarker("Plain title here", false), "Plain title here");
  // Titles shorter than 12 characters are not searched.
  EXPECT_EQ(ApplyDebugTitleMarker("[Debug Mode", false), "[Debug Mode");
}

TEST_F(WorkKeyTest, UnreadableScriptsReportedOnce) {
  DebugCapture capture;
  ReportUnreadableScriptV2(u"/g/system/a.tsf");
  ReportUnreadableScriptV2(u"/g/system/a.tsf");
  EXPECT_EQ(capture.Text(), "[WorkKey] .tsf（版 2）を開けません: /g/system/a.tsf\n");
  for (int i = 0; i < 70; ++i) ReportUnreadableScriptV2(Utf8ToWide("/q" + std::to_string(i)));
  EXPECT_TRUE(capture.Contains("/q63\n"));
  EXPECT_FALSE(capture.Contains("/q64\n"));  // 65 paths at most
  EXPECT_EQ(GetLastUnreadableScript(), u"/q69");
  const std::u16string long_path(600, u'x');
  ReportUnreadableScriptV2(long_path);
  EXPECT_EQ(GetLastUnreadableScript().size(), 512u);
}

TEST_F(WorkKeyTest, ScriptPassword) {
  int changes = 0;
  SetScriptPasswordListener([&] { ++changes; });
  EXPECT_EQ(GetScriptPassword(), u"");
  SetScriptPassword(u"秘密");
  EXPECT_EQ(GetScriptPassword(), u"秘密");
  SetScriptPassword(u"");
  EXPECT_EQ(GetScriptPassword(), u"");
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace torvex
