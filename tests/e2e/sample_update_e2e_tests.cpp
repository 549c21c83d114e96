// An update of the sample game applied by the Brannock program from a local
// HTTPS server: the title logo is replaced and one file deleted, and the
// updater restarts torvex, which inherits the test run's environment, plays
// tests/data/e2e/update_steps.txt and shows the new logo on its title. A
// test game whose title declares the server offers the update and quits for
// the updater.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/process_list.h"
#include "sign_manifest.h"
#include "text/golden_image.h"
#include "tools/updater/signature.h"
#include "updater/update_server_fixture.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

// The processes running the program at `path`.
int CountRunning(const fs::path& path) {
  std::vector<std::string> programs;
  if (!ListProcessPrograms(&programs)) return 0;
  return static_cast<int>(std::count(programs.begin(), programs.end(), path.string()));
}

// The sample's title logo with its colours turned over, alpha kept.
std::string NewTitleLogo() {
  ImageBgra logo;
  EXPECT_EQ(DecodeImageFile(std::string(TORVEX_SAMPLE_DIR) + "/image/title_logo.png", &logo), ImageCodecStatus::kOk);
  for (std::size_t i = 0; i + 3 < logo.pixels.size(); i += 4) {
    for (int c = 0; c < 3; ++c) logo.pixels[i + c] = static_cast<std::uint8_t>(255 - logo.pixels[i + c]);
  }
  std::vector<std::uint8_t> png;
  EXPECT_TRUE(EncodePng(logo, &png));
  return std::string(png.begin(), png.end());
}

void WriteText(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(WriteWholeFile(path.string(), bytes.data(), bytes.size())) << path;
}

TEST(SampleGameUpdate, TheUpdaterReplacesTheLogoAndRestartsTheGame) {
  ASSERT_FALSE(update::testing::TestCertificates().empty());
  const std::string steps = std::string(TORVEX_E2E_DATA_DIR) + "/update_steps.txt";
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "update";
  const fs::path game = e2e::LayOutSampleGame(work);
  fs::copy_file(TORVEX_BRANNOCK_PROGRAM, game / "Brannock");
  WriteText(game / "docs" / "old_notes.txt", "notes of the first release\n");

  // The update: a new title logo, the old notes deleted.
  const std::string logo = NewTitleLogo();
  WriteText(work / "site" / "files" / "image" / "title_logo.png", logo);
  const std::string manifest = "TORVEX-UPDATE 1\nAppId=sample\nVersion=1.1\n[Files]\nimage\\title_logo.png|" +
                               std::to_string(logo.size()) + "|" + update::Sha256Hex(logo) +
                               "\n[Delete]\ndocs\\old_notes.txt\n";
  testing::ManifestSigner signer;
  ASSERT_TRUE(signer.ok());
  update::testing::PublishSignedManifest(work / "site", manifest, signer);
  update::testing::UpdateServer server(work / "site", update::testing::UpdateServer::Kind::kHttps);
  ASSERT_TRUE(server.ok());

  const fs::path captures = work / "captures";
  fs::create_directories(captures);
  e2e::ProgramRun run;
  run.program = (game / "Brannock").string();
  run.extra_env = e2e::TestRunEnvironment(work, steps, captures);
  run.extra_env.push_back("TORVEX_UPDATE_TEST_CA=" + (update::testing::TestCertificates() / "ca.pem").string());
  run.output = (work / "updater_output.txt").string();
  run.args = {"--apply", "--server", server.Url(), "--key", signer.PublicKeyText(),
               "--app", "sample", "--current", "1.0", "--exe", "torvex"};
  ASSERT_EQ(e2e::RunProgram(run), 0) << e2e::TailOf((game / "_update" / "update_log.txt").string(), 4000);

  std::string log;
  ReadWholeFileText((game / "_update" / "update_log.txt").string(), &log);
  EXPECT_NE(log.find("ゲームを起動し直しました"), std::string::npos) << log;
  std::string installed;
  ReadWholeFileText((game / "_update" / "installed.txt").string(), &installed);
  EXPECT_EQ(installed, "AppId=sample\nVersion=1.1\n");
  EXPECT_FALSE(fs::exists(game / "docs" / "old_notes.txt"));
  std::string now_logo;
  ReadWholeFileText((game / "image" / "title_logo.png").string(), &now_logo);
  EXPECT_EQ(now_logo, logo);

  // The restarted game plays its steps and quits by itself.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
  while (CountRunning(game / "torvex") > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(CountRunning(game / "torvex"), 0) << "the restarted game did not end";
  ASSERT_TRUE(fs::exists(captures / "title.png")) << e2e::TailOf((game / "torvex_diag.log").string(), 4000);
  EXPECT_EQ(e2e::ExpectCheckpointsMatch(steps, captures, "update", "update-"), 1);
  e2e::ExpectAlteredCopiesFail(steps, captures, work / "diffs", "update-");
  // The title before the update is not what the restarted game shows.
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    ImageBgra frame;
    ASSERT_EQ(DecodeImageFile((captures / "title.png").string(), &frame), ImageCodecStatus::kOk);
    EXPECT_FALSE(MatchesGoldenIn(e2e::ScaleDesignArea(frame), TORVEX_E2E_DATA_DIR, (work / "diffs").string(), "title"));
  }
}

// A test game of its own whose title declares a local HTTPS update server:
// the menu's form of the notice checks, waits for the answer and offers the
// update, the offer is taken and the game quits for the updater, which is
// started with the update settings.
TEST(GameUpdateOffer, TheTitleOffersTheUpdateAndTheGameQuitsForTheUpdater) {
  ASSERT_FALSE(update::testing::TestCertificates().empty());
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "update_offer";
  const fs::path game = e2e::LayOutTestGame(work, {fs::path(TORVEX_E2E_DATA_DIR) / "update_game"});
  update::testing::WriteArgvRecorder(game / "Brannock");
  const std::string manifest = "TORVEX-UPDATE 1\nAppId=sample\nVersion=1.1\n[Description]\nA new title logo\n";
  testing::ManifestSigner signer;
  ASSERT_TRUE(signer.ok());
  update::testing::PublishSignedManifest(work / "site", manifest, signer);
  update::testing::UpdateServer server(work / "site", update::testing::UpdateServer::Kind::kHttps);
  ASSERT_TRUE(server.ok());
  ASSERT_NO_FATAL_FAILURE(e2e::DeclareTestUpdateServer(game, server.Url(), signer.PublicKeyText()));

  const fs::path captures = work / "captures";
  fs::create_directories(captures);
  e2e::ProgramRun run;
  run.program = (game / "torvex").string();
  run.extra_env = e2e::TestRunEnvironment(work, std::string(TORVEX_E2E_DATA_DIR) + "/update_offer_steps.txt", captures);
  run.extra_env.push_back("TORVEX_UPDATE_TEST_CA=" + (update::testing::TestCertificates() / "ca.pem").string());
  run.extra_env.push_back("TORVEX_UPDATE_TEST_ACCEPT=1");
  run.output = (work / "game_output.txt").string();
  ASSERT_EQ(e2e::RunPlay(work, run), 0) << e2e::TailOf(run.output, 4000);

  const std::vector<std::string> args = update::testing::RecordedArgs(game / "_update" / "run");
  std::string log;
  ReadWholeFileText((game / "_update" / "update_log.txt").string(), &log);
  ASSERT_FALSE(args.empty()) << log;
  EXPECT_NE(log.find("[torvex] 確かめ: available 新しい版 1.1"), std::string::npos) << log;
  EXPECT_NE(log.find("[torvex] アップデートする"), std::string::npos) << log;
  const std::vector<std::string> expected = {"--apply", "--server", server.Url(), "--key", signer.PublicKeyText(),
                                             "--app", "sample", "--current", "1.0", "--pid"};
  ASSERT_EQ(args.size(), 14u);
  EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 10), expected);
  EXPECT_EQ(std::vector<std::string>(args.begin() + 11, args.end()),
            (std::vector<std::string>{"--exe", "torvex", "--allow-loopback-http"}));
}

}  // namespace
}  // namespace torvex
