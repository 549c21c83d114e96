/*
 * Checks how an update is looked up: which server lists are accepted, how a signed manifest leads
 * to a result, and when the backup server is asked. The rules for version, app and key run through
 * FetchWith with a fetch function that reads local folders, so they need no network. The choice
 * between primary and backup runs through Fetch against real local HTTPS servers. Each test signs
 * its manifests with the fixture's own signer, whose public key goes into the settings.
 */
#include "tools/updater/update_checker.h"

#include <gtest/gtest.h>

#include <map>

#include "sign_manifest.h"
#include "update_server_fixture.h"
#include "updater_test_fixture.h"

namespace torvex::update {
namespace {

TEST(UpdateServerList, Rules) {
  std::vector<std::string> servers;
  EXPECT_TRUE(ParseServerList("https://a.example/", false, &servers));
  EXPECT_TRUE(ParseServerList("https://a.example/|https://b.example/u/", false, &servers));
  EXPECT_EQ(servers.size(), 2u);
  // The second entry repeats one server in different letter case and must count as a duplicate.
  // Others break the limit of two, lack the final slash, or carry a query, a fragment, a user name
  // or a space.
  for (const std::string& bad :
       {std::string(""), std::string("https://a.example/|HTTPS://A.example/"),
        std::string("https://a.example/|https://b.example/|https://c.example/"), std::string("https://a.example"),
        std::string("https://a.example/?x/"), std::string("https://a.example/#/"), std::string("https://u@a.example/"),
        std::string("https://a example/"), std::string("http://a.example/"), std::string("https://a.example/|"),
        std::string("https:/")}) {
    EXPECT_FALSE(ParseServerList(bad, true, &servers)) << bad;
    // The list still holds two servers when the loop begins, so this also shows that a failed
    // parse empties it.
    EXPECT_TRUE(servers.empty());
  }
  for (const std::string_view loopback : {"http://127.0.0.1/", "http://LOCALHOST:8080/", "http://[::1]:9/x/"}) {
    EXPECT_TRUE(IsValidServerUrl(loopback, true)) << loopback;
    EXPECT_FALSE(IsValidServerUrl(loopback, false)) << loopback;
  }
  // The host only begins with the loopback address; the whole host has to match.
  EXPECT_FALSE(IsValidServerUrl("http://127.0.0.1.example/", true));
}

class UpdateCheckerTest : public testing::GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    ASSERT_TRUE(m_signer.ok());
    m_settings.publicKey = m_signer.PublicKeyText();
    m_settings.appId = "game";
    m_settings.currentVersion = "1.2";
  }
  // A site folder serving a signed manifest of `version`.
  void Site(const std::string& name, const std::string& version, bool good_signature = true) {
    const std::string text = "TORVEX-UPDATE 1\nAppId=game\nVersion=" + version + "\n";
    Put(name + "/update.txt", text);
    // The bad signature is a real one made with the right key, but over the text plus one space,
    // so only the match with the served bytes fails.
    Put(name + "/update.sig", m_signer.Sign(good_signature ? text : text + " "));
  }
  UpdateChecker::FetchFunction FromFolders() {
    return [this](const std::string& url, std::uint64_t limit, std::string* body, std::string* error) {
      const std::string relative = url.substr(std::string("https://").size());
      if (!Has(relative)) {
        *error = "サーバーの返事が 404 でした";
        return false;
      }
      *body = Read(relative);
      if (body->size() > limit) {
        *error = "決まった大きさより多く届きました";
        return false;
      }
      return true;
    };
  }

  torvex::testing::ManifestSigner m_signer;
  UpdateChecker::Settings m_settings;
};

TEST_F(UpdateCheckerTest, VersionsWorkAndKey) {
  struct Case {
    std::string current;
    std::string offered;
    std::string app;
    UpdateChecker::Result result;
    std::string error;
  };
  // "1.2" equals "1.2.0", as a missing part counts as zero. An older offer gives kLatest, never a
  // downgrade. An empty current version is an error, and app ids are compared with case.
  const std::vector<Case> cases = {
      {"1.2", "1.2.0", "game", UpdateChecker::Result::kLatest, ""},
      {"1.2", "1.2.1", "game", UpdateChecker::Result::kAvailable, ""},
      {"1.3", "1.2.1", "game", UpdateChecker::Result::kLatest, ""},
      {"", "1.2.1", "game", UpdateChecker::Result::kError, "版の形が違います"},
      {"1.2", "1.2.1", "Game", UpdateChecker::Result::kError, "別の作品の更新の情報です"},
  };
  m_settings.servers = "https://a.example/";
  for (const Case& c : cases) {
    Site("a.example", c.offered);
    m_settings.currentVersion = c.current;
    m_settings.appId = c.app;
    UpdateManifest manifest;
    std::string error;
    EXPECT_EQ(UpdateChecker::FetchWith(m_settings, FromFolders(), &manifest, &error, nullptr), c.result)
        << c.current << " " << c.offered;
    EXPECT_EQ(error, c.error);
  }
  m_settings.publicKey = "TUPK1:00";
  UpdateManifest manifest;
  std::string error;
  EXPECT_EQ(UpdateChecker::FetchWith(m_settings, FromFolders(), &manifest, &error, nullptr),
            UpdateChecker::Result::kError);
  EXPECT_EQ(error, "公開鍵の形が違います");
  // The key is made valid again so that the next error can only come from the server list; the
  // list is repaired in turn before the cancel check.
  m_settings.publicKey = m_signer.PublicKeyText();
  m_settings.servers = "http://a.example/";
  UpdateChecker::FetchWith(m_settings, FromFolders(), &manifest, &error, nullptr);
  EXPECT_EQ(error, "サーバーの URL が使えません（https だけ・| でつないだ 2 つまで）");
  std::atomic<bool> cancel{true};
  m_settings.servers = "https://a.example/";
  UpdateChecker::FetchWith(m_settings, FromFolders(), &manifest, &error, &cancel);
  EXPECT_EQ(error, "中止しました");
}

TEST_F(UpdateCheckerTest, PrimaryAndBackupOverHttps) {
  testing::TrustTestCa trust;
  Site("bad", "1.3", false);
  Site("good", "1.3");
  Put("longsig/update.txt", "TORVEX-UPDATE 1\nAppId=game\nVersion=1.3\n");
  // The manifest itself is small; the 1025-byte signature is what exceeds the size limit, so the
  // fetch ends with the size error and not with a signature error.
  Put("longsig/update.sig", std::string(1025, ' '));
  testing::UpdateServer primary(m_dir, testing::UpdateServer::Kind::kHttps);
  testing::UpdateServer backup(m_dir, testing::UpdateServer::Kind::kHttps);
  ASSERT_TRUE(primary.ok() && backup.ok());
  const std::string down = "https://127.0.0.1:" + std::to_string(testing::UnusedPort()) + "/";
  // Adding one keeps the two URLs apart even if both probes return the same port, since a list
  // with duplicates is refused.
  const std::string down2 = "https://127.0.0.1:" + std::to_string(testing::UnusedPort() + 1) + "/";

  UpdateManifest manifest;
  std::string error;
  // A value no list of two servers can produce, so the 0 expected below must have been written by
  // Fetch.
  std::size_t index = 9;
  // A wrongly signed primary is final: the backup is never asked.
  m_settings.servers = primary.Url("bad/") + "|" + backup.Url("good/");
  EXPECT_EQ(UpdateChecker::Fetch(m_settings, &manifest, &error, nullptr, &index), UpdateChecker::Result::kError);
  EXPECT_EQ(error, "署名が合いません（更新の情報を使いません）");
  EXPECT_EQ(index, 0u);
  EXPECT_TRUE(backup.Requests().empty());

  // Unlike a bad signature, a failed connection does move on to the backup, and the index tells
  // which server answered.
  m_settings.servers = down + "|" + backup.Url("good/");
  EXPECT_EQ(UpdateChecker::Fetch(m_settings, &manifest, &error, nullptr, &index), UpdateChecker::Result::kAvailable);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(manifest.version, "1.3");

  m_settings.servers = down + "|" + down2;
  EXPECT_EQ(UpdateChecker::Fetch(m_settings, &manifest, &error, nullptr, &index), UpdateChecker::Result::kError);
  // With two servers each error carries its label, primary or backup; with a single server, as
  // below, the text stands alone.
  EXPECT_EQ(error, "主: つながりませんでした (7) / 予備: つながりませんでした (7)");

  m_settings.servers = down;
  UpdateChecker::Fetch(m_settings, &manifest, &error, nullptr, &index);
  EXPECT_EQ(error, "つながりませんでした (7)");

  m_settings.servers = primary.Url("longsig/");
  UpdateChecker::Fetch(m_settings, &manifest, &error, nullptr, &index);
  EXPECT_EQ(error, "決まった大きさより多く届きました");
}

}  // namespace
}  // namespace torvex::update
