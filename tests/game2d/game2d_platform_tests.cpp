// Installing the 2D platform: one sound-effect player for the process, the
// platform and its player handed to the host on every install.
#include <gtest/gtest.h>

#include "runtime/game2d/game2d_host.h"
#include "runtime/game2d/game2d_platform.h"

namespace torvex {
namespace {

TEST(Game2DPlatformInstall, FirstInstallMakesThePlayerAndEveryInstallHandsItToTheHost) {
  Game2DHost& host = Game2DHost::Instance();
  InstallGame2DPlatform();
  ASSERT_NE(host.platform(), nullptr);
  Game2DSePlayerWin* player = host.sePlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player, host.platform()->SePlayer());
  EXPECT_TRUE(player->aliases.empty() && player->lengthsMs.empty());
  player->aliases["hit"] = "se/hit.ogg";

  host.SetPlatform(nullptr);
  EXPECT_EQ(host.sePlayer(), nullptr);
  InstallGame2DPlatform();
  EXPECT_EQ(host.sePlayer(), player) << "the player is made once";
  EXPECT_EQ(player->aliases.at("hit"), "se/hit.ogg");
}

}  // namespace
}  // namespace torvex
