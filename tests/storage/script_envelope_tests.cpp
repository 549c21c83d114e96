// Script envelopes: both versions, every failure code and text, the shared
// and fallback decryptors, the key cache and the background pass.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "runtime/core/work_key.h"
#include "runtime/storage/script_envelope.h"
#include "storage/storage_test_util.h"
#include "tools/envelope_writer.h"

namespace torvex {
namespace {

using testing::BuildTestEnvelope;
using testing::TestEnvelopeOptions;

const std::vector<std::uint8_t> kContent = testing::ToBytes("System.title = \"ゲーム\";\n");

std::array<std::uint8_t, 32> WorkKeyBytes(std::uint8_t seed) {
  std::array<std::uint8_t, 32> key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(seed + i);
  return key;
}

struct Outcome {
  bool ok;
  int code;
  std::string error;
};

Outcome Open(const std::vector<std::uint8_t>& bytes, std::u16string pass = u"QuodrixAlpen",
             const std::array<std::uint8_t, 32>* key = nullptr, const std::array<std::uint8_t, 4>* id = nullptr) {
  ScriptEnvelope envelope(std::move(pass));
  if (key) envelope.SetWorkKey(key->data(), id->data(), true);
  std::vector<std::uint8_t> out;
  const bool ok = envelope.Decrypt(bytes.data(), bytes.size(), &out);
  return {ok, envelope.last_error_code(), envelope.last_error()};
}

class ScriptEnvelopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = GetWorkKeyStore();
    SetWorkKeyStore(WorkKeyStore{});
    ResetScriptEnvelopes();
  }
  void TearDown() override {
    SetWorkKeyStore(saved_);
    ResetScriptEnvelopes();
  }
  WorkKeyStore saved_;
};

TEST_F(ScriptEnvelopeTest, BothVersionsOpen) {
  const std::vector<std::uint8_t> v1 = BuildTestEnvelope(TestEnvelopeOptions{}, kContent);
  std::vector<std::uint8_t> out;
  ScriptEnvelope envelope(u"QuodrixAlpen");
  ASSERT_TRUE(envelope.Decrypt(v1.data(), v1.size(), &out)) << envelope.last_error();
  EXPECT_EQ(out, kContent);
  EXPECT_EQ(envelope.last_error_code(), 0);

  TestEnvelopeOptions v2_options;
  v2_options.version = 2;
  v2_options.work_key = WorkKeyBytes(3);
  const std::vector<std::uint8_t> v2 = BuildTestEnvelope(v2_options, kContent);
  const Outcome ok = Open(v2, u"", &v2_options.work_key, &v2_options.key_id);
  EXPECT_TRUE(ok.ok) << ok.error;

  TestEnvelopeOptions raw;
  raw.raw_plaintext = true;
  std::vector<std::uint8_t> zero_first = {0, 0, 'a', 'b'};
  const std::vector<std::uint8_t> whole = BuildTestEnvelope(raw, zero_first);
  ASSERT_TRUE(envelope.Decrypt(whole.data(), whole.size(), &out));
  EXPECT_EQ(out, zero_first);
  EXPECT_TRUE(IsScriptEnvelope(v1.data(), 8));
  EXPECT_FALSE(IsScriptEnvelope(v1.data(), 7));
  EXPECT_FALSE(IsScriptEnvelope(nullptr, 100));
}

TEST_F(ScriptEnvelopeTest, FailuresGiveTheirCodesAndTexts) {
  TestEnvelopeOptions v2_options;
  v2_options.version = 2;
  v2_options.work_key = WorkKeyBytes(3);
  const std::vector<std::uint8_t> v2 = BuildTestEnvelope(v2_options, kContent);
  const std::array<std::uint8_t, 4> other_id = {0xde, 0xad, 0xbe, 0xef};
  const std::array<std::uint8_t, 32> key = v2_options.work_key;
  const std::vector<std::uint8_t> v1 = BuildTestEnvelope(TestEnvelopeOptions{}, kContent);

  std::vector<std::uint8_t> short_buffer(v1.begin(), v1.begin() + 123);
  std::vector<std::uint8_t> bad_magic = v1;
  bad_magic[0] = 'X';
  std::vector<std::uint8_t> version3 = v1;
  version3[8] = 3;
  TestEnvelopeOptions scheme_options = v2_options;
  scheme_options.scheme = 2;
  TestEnvelopeOptions many_dummies;
  many_dummies.dummy_count_field = 1001;
  TestEnvelopeOptions long_dummy;
  long_dummy.dummy_lengths = {4097};

  struct Case {
    std::string label;
    Outcome outcome;
    int code;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"123 bytes", Open(short_buffer), 8, "データが短すぎます (最小サイズ不足)"},
      {"magic", Open(bad_magic), 1, "マジックナンバー不一致: .tsf ファイルではないか破損しています"},
      {"version 3", Open(version3), 2, "ファイルバージョン不一致（版 3）"},
      {"no work key", Open(v2), 3, "作品の鍵がありません（このファイルは作品の鍵で暗号化されています。鍵 ID 1234abcd）"},
      {"other key", Open(v2, u"", &key, &other_id), 4, "鍵が違います（鍵 ID 1234abcd。読み込んだ作品の鍵は deadbeef）"},
      {"scheme", Open(BuildTestEnvelope(scheme_options, kContent)), 5,
       "版 2 の鍵の作り方の番号が分かりません（番号 2、鍵 ID 1234abcd）"},
      {"wrong pass", Open(v1, u"wrong"), 7, "HMAC 検証失敗: パスワード誤りまたはデータ改ざん"},
      {"dummy count", Open(BuildTestEnvelope(many_dummies, kContent)), 8, "不正なダミーカウント (改ざんの可能性)"},
      {"dummy size", Open(BuildTestEnvelope(long_dummy, kContent)), 8, "不正なダミーエントリサイズ (改ざんの可能性)"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.outcome.ok) << c.label;
    EXPECT_EQ(c.outcome.code, c.code) << c.label;
    EXPECT_EQ(c.outcome.error, c.error) << c.label;
  }
}

TEST_F(ScriptEnvelopeTest, EveryFlippedByteFailsTheHmac) {
  const std::vector<std::uint8_t> v1 = BuildTestEnvelope(TestEnvelopeOptions{}, kContent);
  TestEnvelopeOptions v2_options;
  v2_options.version = 2;
  v2_options.work_key = WorkKeyBytes(9);
  const std::vector<std::uint8_t> v2 = BuildTestEnvelope(v2_options, kContent);
  for (std::size_t pos = 16; pos < v1.size(); ++pos) {
    std::vector<std::uint8_t> bad = v1;
    bad[pos] ^= 0x80;
    const Outcome o = Open(bad);
    EXPECT_FALSE(o.ok) << pos;
    if (pos >= 48) {
      EXPECT_EQ(o.code, 7) << pos;  // bytes 16..47 change the salt, so the keys
    }
  }
  for (std::size_t pos : {std::size_t{20}, std::size_t{64}, std::size_t{95}, v2.size() - 1}) {
    std::vector<std::uint8_t> bad = v2;
    bad[pos] ^= 0x01;
    const Outcome o = Open(bad, u"", &v2_options.work_key, &v2_options.key_id);
    EXPECT_EQ(o.code, 7) << pos;
    EXPECT_EQ(o.error, "HMAC 検証失敗: データが壊れているか書き換えられています（鍵 ID 1234abcd）") << pos;
  }
}

TEST_F(ScriptEnvelopeTest, SharedDecryptorFallsBackForVersionOneOnly) {
  const std::vector<std::uint8_t> v1_default = BuildTestEnvelope(TestEnvelopeOptions{}, kContent);
  TestEnvelopeOptions game_options;
  game_options.pass_phrase = u"game pass";
  const std::vector<std::uint8_t> v1_game = BuildTestEnvelope(game_options, kContent);
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(DecryptScriptEnvelope(v1_default.data(), v1_default.size(), &out));
  EXPECT_FALSE(DecryptScriptEnvelope(v1_game.data(), v1_game.size(), &out));
  SetScriptPassPhrase(u"game pass");
  EXPECT_TRUE(DecryptScriptEnvelope(v1_game.data(), v1_game.size(), &out));
  EXPECT_TRUE(DecryptScriptEnvelope(v1_default.data(), v1_default.size(), &out));
  EXPECT_EQ(out, kContent);

  TestEnvelopeOptions v2_options;
  v2_options.version = 2;
  v2_options.work_key = WorkKeyBytes(5);
  const std::vector<std::uint8_t> v2 = BuildTestEnvelope(v2_options, kContent);
  DebugCapture capture;
  EXPECT_FALSE(DecryptScriptEnvelope(v2.data(), v2.size(), &out));
  EXPECT_FALSE(DecryptScriptEnvelope(v2.data(), v2.size(), &out));
  const std::string line =
      "[WorkKey] .tsf（版 2）を開けません: 作品の鍵がありません（このファイルは作品の鍵で暗号化されています。鍵 ID "
      "1234abcd）\n";
  EXPECT_EQ(capture.Text(), line);
  WorkKeyStore store;
  std::memcpy(store.key, v2_options.work_key.data(), 32);
  std::memcpy(store.key_id, v2_options.key_id.data(), 4);
  store.present = true;
  SetWorkKeyStore(store);
  UpdateSharedEnvelopeWorkKey();
  EXPECT_TRUE(DecryptScriptEnvelope(v2.data(), v2.size(), &out));

  // The default pass phrase is a setting.
  EXPECT_EQ(GetDefaultScriptPassPhrase(), u"QuodrixAlpen");
  SetDefaultScriptPassPhrase(u"changed");
  SetScriptPassPhrase(u"");
  EXPECT_FALSE(DecryptScriptEnvelope(v1_default.data(), v1_default.size(), &out));
  SetDefaultScriptPassPhrase(u"QuodrixAlpen");
  EXPECT_TRUE(DecryptScriptEnvelope(v1_default.data(), v1_default.size(), &out));
}

TEST_F(ScriptEnvelopeTest, KeyCacheEmptiesAtItsBound) {
  ClearEnvelopeKeyCache();
  std::vector<std::vector<std::uint8_t>> envelopes(513);
  std::atomic<std::size_t> built{0};
  std::vector<std::thread> builders;
  for (int t = 0; t < 8; ++t) {
    builders.emplace_back([&] {
      for (std::size_t i; (i = built.fetch_add(1)) < envelopes.size();) {
        TestEnvelopeOptions options;
        std::array<std::uint8_t, 32> salt{};
        salt[0] = static_cast<std::uint8_t>(i);
        salt[1] = static_cast<std::uint8_t>(i >> 8);
        options.salt = salt;
        envelopes[i] = BuildTestEnvelope(options, kContent);
      }
    });
  }
  for (std::thread& t : builders) t.join();
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (std::size_t k; (k = next.fetch_add(1)) < 512;) {
        ScriptEnvelope envelope(u"QuodrixAlpen");
        std::vector<std::uint8_t> out;
        EXPECT_TRUE(envelope.Decrypt(envelopes[k].data(), envelopes[k].size(), &out));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(EnvelopeKeyCacheSize(), 512u);
  EXPECT_TRUE(Open(envelopes[512]).ok);
  EXPECT_EQ(EnvelopeKeyCacheSize(), 1u);
}

std::atomic<int> g_observed_workers{-1};
std::atomic<std::size_t> g_observed_files{0};

TEST_F(ScriptEnvelopeTest, BackgroundPassWarmsVersionOneScriptsOnAtMostSixWorkers) {
  EXPECT_EQ(ScriptWarmPassWorkerCount(16), 6);
  EXPECT_EQ(ScriptWarmPassWorkerCount(0), 2);
  EXPECT_EQ(ScriptWarmPassWorkerCount(3), 3);
  testing::TempDir dir;
  TestEnvelopeOptions options;
  auto salted = [](std::uint8_t b) {
    std::array<std::uint8_t, 32> salt{};
    salt.fill(b);
    return salt;
  };
  options.salt = salted(201);
  dir.Write("a.tsf", BuildTestEnvelope(options, kContent));
  options.salt = salted(202);
  dir.Write("B.TSF", BuildTestEnvelope(options, kContent));
  options.salt = salted(203);
  dir.Write("c.tsf.bak", BuildTestEnvelope(options, kContent));
  options.salt = salted(204);
  dir.Write("sub/d.tsf", BuildTestEnvelope(options, kContent));
  TestEnvelopeOptions v2 = options;
  v2.version = 2;
  dir.Write("e.tsf", BuildTestEnvelope(v2, kContent));
  dir.Write("empty.tsf", std::string());

  std::string error;
  EXPECT_TRUE(StartScriptWarmPass(dir.File("missing"), &error));
  EXPECT_TRUE(StartScriptWarmPass(dir.File("sub/nothing"), &error));
  ClearEnvelopeKeyCache();
  SetWarmPassObserver([](int workers, std::size_t files) {
    g_observed_workers = workers;
    g_observed_files = files;
  });
  ASSERT_TRUE(StartScriptWarmPass(dir.path(), &error)) << error;
  SetWarmPassObserver(nullptr);
  EXPECT_EQ(g_observed_workers.load(), ScriptWarmPassWorkerCount(std::thread::hardware_concurrency()));
  EXPECT_EQ(g_observed_files.load(), 4u);  // a, B, e and empty
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (EnvelopeKeyCacheSize() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(EnvelopeKeyCacheSize(), 2u);
}

}  // namespace
}  // namespace torvex
