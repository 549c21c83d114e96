// The sim screens on the script-defined screens: definitions in the screen
// registry, shown with the modal screen loop; a screen without a button that
// can be pressed does not come up. Main thread only.
#pragma once

#include "runtime/genres/sim/sim_screens.h"

namespace torvex {

class RegistrySimScreens : public sim::ISimScreens {
 public:
  void Create(const std::string& screen) override;
  void SetBackground(const std::string& screen, const std::string& image) override;
  void AddButton(const std::string& screen, const std::string& action, int x, int y,
                 const sim::SimButtonImages& images) override;
  void AddLabel(const std::string& screen, const sim::SimScreenLabel& label) override;
  void AddGauge(const std::string& screen, const sim::SimScreenGauge& gauge) override;
  void SetLabelText(const std::string& screen, const std::string& id, const std::string& text) override;
  void SetGaugeValue(const std::string& screen, const std::string& id, float value) override;
  void SetButtonEnabled(const std::string& screen, const std::string& action, bool enabled) override;
  bool Show(const std::string& screen, std::string* answer) override;
  bool QuitRequested() override;
  std::int64_t NowMs() override;
};

}  // namespace torvex
