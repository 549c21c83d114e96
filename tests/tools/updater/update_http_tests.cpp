/*
 * Tests UpdateHttp against local servers: size limits, certificate checks, the ban on plain http,
 * and cancelling in mid-transfer, followed by the escaping of manifest paths for URLs. Failures
 * are told apart by their exact error text, so a request that fails for the wrong reason also
 * fails the test. Trust in the test CA lasts only as long as a TrustTestCa object lives, and one
 * test relies on that by starting without it.
 */
#include "tools/updater/update_http.h"

#include <gtest/gtest.h>

#include <thread>

#include "update_server_fixture.h"
#include "updater_test_fixture.h"

namespace torvex::update {
namespace {

class UpdateHttpTest : public testing::GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    ASSERT_FALSE(testing::TestCertificates().empty()) << "openssl could not make the test certificates";
    Put("site/empty.txt", "");
    Put("site/ten.bin", "0123456789");
    Put("site/big.bin", std::string(200 * 1024, 'b'));
  }
  std::filesystem::path Site() const { return m_dir / "site"; }
};

TEST_F(UpdateHttpTest, AnswersAndLimits) {
  testing::TrustTestCa trust;
  testing::UpdateServer server(Site(), testing::UpdateServer::Kind::kHttps);
  ASSERT_TRUE(server.ok());
  UpdateHttp http;
  std::string body;
  std::string error;
  EXPECT_FALSE(http.GetText(server.Url("missing.txt"), 100, &body, nullptr, &error));
  EXPECT_EQ(error, "サーバーの返事が 404 でした");
  EXPECT_TRUE(http.GetText(server.Url("empty.txt"), 100, &body, nullptr, &error)) << error;
  EXPECT_EQ(body, "");
  // The limit is inclusive: ten bytes pass a limit of 10 and fail a limit of 9.
  EXPECT_TRUE(http.GetText(server.Url("ten.bin"), 10, &body, nullptr, &error)) << error;
  EXPECT_EQ(body, "0123456789");
  EXPECT_FALSE(http.GetText(server.Url("ten.bin"), 9, &body, nullptr, &error));
  EXPECT_EQ(error, "決まった大きさより多く届きました");
  // Same host and port, but with the http scheme, which is refused while allowLoopbackHttp is off.
  EXPECT_FALSE(http.GetText(server.Url("ten.bin", true), 10, &body, nullptr, &error));
  EXPECT_EQ(error, "https 以外の URL は使えません");
  EXPECT_FALSE(http.GetText("not a url", 10, &body, nullptr, &error));
  EXPECT_EQ(error, "URL の形が違います");
  // A sink that refuses with its own text keeps it.
  EXPECT_FALSE(http.Get(server.Url("ten.bin"), 10,
                        [&](const std::uint8_t*, std::size_t) {
                          error = "書けませんでした";
                          return false;
                        },
                        nullptr, &error));
  EXPECT_EQ(error, "書けませんでした");
  EXPECT_EQ(server.Requests().front(), "/missing.txt");
}

TEST_F(UpdateHttpTest, CertificateMustMatchAndBeTrusted) {
  std::string body;
  std::string error;
  UpdateHttp http;
  {
    // This server's certificate is good, so the missing trust in its CA is the only cause of
    // failure. Afterwards the CA is trusted and the name is wrong, which isolates the other check.
    testing::UpdateServer server(Site(), testing::UpdateServer::Kind::kHttps);
    ASSERT_TRUE(server.ok());
    EXPECT_FALSE(http.GetText(server.Url("ten.bin"), 10, &body, nullptr, &error));  // CA not trusted
    EXPECT_EQ(error, "サーバーの証明書を確かめられません");
  }
  testing::TrustTestCa trust;
  testing::UpdateServer wrong(Site(), testing::UpdateServer::Kind::kWrongName);
  ASSERT_TRUE(wrong.ok());
  EXPECT_FALSE(http.GetText(wrong.Url("ten.bin"), 10, &body, nullptr, &error));
  EXPECT_EQ(error, "サーバーの証明書を確かめられません");
}

TEST_F(UpdateHttpTest, PlainHttpOnlyToLoopbackWhenAllowed) {
  testing::UpdateServer server(Site(), testing::UpdateServer::Kind::kPlain);
  ASSERT_TRUE(server.ok());
  UpdateHttp http;
  std::string body;
  std::string error;
  EXPECT_FALSE(http.GetText(server.Url("ten.bin", true), 10, &body, nullptr, &error));
  EXPECT_EQ(error, "https 以外の URL は使えません");
  http.allowLoopbackHttp = true;
  EXPECT_TRUE(http.GetText(server.Url("ten.bin", true), 10, &body, nullptr, &error)) << error;
  EXPECT_EQ(body, "0123456789");
  // The flag opens http for loopback hosts only; any other host still gets the scheme error.
  EXPECT_FALSE(http.GetText("http://example.org/x", 10, &body, nullptr, &error));
  EXPECT_EQ(error, "https 以外の URL は使えません");
  EXPECT_FALSE(http.GetText("https://127.0.0.1:" + std::to_string(testing::UnusedPort()) + "/x", 10, &body, nullptr,
                            &error));
  EXPECT_EQ(error, "つながりませんでした (7)");
}

TEST_F(UpdateHttpTest, CancelDuringAThrottledBody) {
  testing::TrustTestCa trust;
  testing::UpdateServer server(Site(), testing::UpdateServer::Kind::kHttps);
  ASSERT_TRUE(server.ok());
  std::atomic<bool> cancel{false};
  std::size_t received = 0;
  std::string error;
  UpdateHttp http;
  // The limit of 1048576 bytes is well above the file's 204800, so it cannot be what ends the
  // transfer.
  const bool ok = http.Get(server.Url("slow/big.bin"), 1 << 20,
                           [&](const std::uint8_t*, std::size_t size) {
                             received += size;
                             // The sink raises the flag yet goes on returning true, so the stop
                             // must come from the cancel flag and not from a refusing sink.
                             if (received >= 4096) cancel = true;
                             return true;
                           },
                           &cancel, &error);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "中止しました");
  // Fewer bytes than the whole file prove that the transfer was cut short, not merely reported as
  // cancelled at its end.
  EXPECT_LT(received, 200u * 1024);
}

TEST(EncodeUrlPath, SegmentsAndEscapes) {
  // Backslash and slash both separate segments and come out as "/". Other characters are escaped
  // per UTF-8 byte, so the one kanji becomes three escapes.
  EXPECT_EQ(EncodeUrlPath(u"GameData\\sub dir/画.png"), "GameData/sub%20dir/%E7%94%BB.png");
  // The marks "-", ".", "_" and "~" stay as they are, while "+" is escaped because some servers
  // read it as a space.
  EXPECT_EQ(EncodeUrlPath(u"a-b._~+"), "a-b._~%2B");
}

}  // namespace
}  // namespace torvex::update
