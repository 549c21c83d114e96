// An RPG host for the 2D host's tests: its lifecycle does nothing, it has
// no database and no field, and it refuses every scene; tests override what
// they record.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/game2d/host/game2d_host.h"

namespace torvex::testing {

class QuietRpgHost : public IGame2DRpgModeHost {
 public:
  void Reset() override {}
  void Begin(std::int32_t, std::int32_t) override {}
  void ReleaseDrawing() override {}
  void SetServices(IGame2DRpgServices*) override {}
  bool EnsureDatabase(const std::string&) override { return false; }
  bool StartBattle(const std::string&, bool, const std::string&, std::string*) override { return false; }
  void OpenMenu() override {}
  bool OpenShop(const std::string&, std::string*) override { return false; }
  void ShowMessage(const std::string&) override {}
  std::string SceneResult() const override { return {}; }
  void CloseScene() override {}
  RpgDebugField DescribeField() const override { return {}; }
};

}  // namespace torvex::testing
