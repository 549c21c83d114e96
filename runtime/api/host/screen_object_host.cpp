#include "runtime/api/host/screen_object_host.h"

#include "runtime/api/scenario_host_services.h"
#include "runtime/core/stand_in_log.h"

namespace torvex {
namespace {

// Answers while the script-defined screens are not joined: logs the first
// call of each operation, keeps nothing.
class StandInScreenHost final : public ScreenObjectHost {
 public:
  void Create(const std::string&) override { Log("Screen.create"); }
  void Destroy(const std::string&) override { Log("Screen.destroy"); }
  void Clear(const std::string&) override { Log("Screen.clear"); }
  void ClearButtons(const std::string&) override { Log("Screen.clearButtons"); }
  bool SetBackground(const std::string&, const std::string&) override { return Log("Screen.setBackground"); }
  bool AddButton(const std::string&, const ScreenButtonArgs&) override { return Log("Screen.addButton"); }
  bool AddScrollItem(const std::string&, const ScreenButtonArgs&, bool) override {
    return Log("Screen.addScrollItem");
  }
  void SetButtonEnabled(const std::string&, const std::string&, bool) override { Log("Screen.setButtonEnabled"); }
  bool AddLabel(const std::string&, const ScreenLabelArgs&) override { return Log("Screen.addLabel"); }
  void SetLabelOutline(const std::string&, const std::string&, std::uint32_t, int) override {
    Log("Screen.setLabelOutline");
  }
  void SetLabelText(const std::string&, const std::string&, const std::string&) override {
    Log("Screen.setLabelText");
  }
  bool AddGauge(const std::string&, const ScreenGaugeArgs&) override { return Log("Screen.addGauge"); }
  void SetGaugeValue(const std::string&, const std::string&, float) override { Log("Screen.setGaugeValue"); }
  void SetScrollArea(const std::string&, const ScreenRect&) override { Log("Screen.setScrollArea"); }
  void SetScrollContent(const std::string&, double, double, double, double) override {
    Log("Screen.setScrollContent");
  }
  void SetScroll(const std::string&, double, double) override { Log("Screen.setScroll"); }
  int GetScrollX(const std::string&) override {
    Log("Screen.getScrollX");
    return 0;
  }
  int GetScrollY(const std::string&) override {
    Log("Screen.getScrollY");
    return 0;
  }
  void SetScrollStep(const std::string&, int) override { Log("Screen.setScrollStep"); }
  void SetMinimap(const std::string&, const ScreenMinimapArgs&) override { Log("Screen.setMinimap"); }
  void AddMapItem(const std::string&, int, int, int, int, std::uint32_t) override { Log("Screen.addMapItem"); }
  void SetKeepOpen(const std::string&, const std::string&) override { Log("Screen.setKeepOpen"); }
  void SetCancelAction(const std::string&, const std::string&) override { Log("Screen.setCancelAction"); }
  void SetPopup(const std::string&, const ScreenRect&, int) override { Log("Screen.setPopup"); }
  bool IsVisible() override { return Log("Screen.isVisible"); }
  std::string Show(const std::string& name) override {
    std::string answer;
    ShowScreen(answer, name);
    return answer;
  }

 private:
  static bool Log(const char* name) {
    LogStandInOnce(name);
    return false;
  }
};

StandInScreenHost g_stand_in;
ScreenObjectHost* g_host = nullptr;

}  // namespace

ScreenObjectHost& GetScreenObjectHost() { return g_host != nullptr ? *g_host : g_stand_in; }

void SetScreenObjectHost(ScreenObjectHost* host) { g_host = host; }

}  // namespace torvex
