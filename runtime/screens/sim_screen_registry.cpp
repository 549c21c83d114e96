/*
 * Serves the sim screen interface by passing its calls on, converting the sim structs on the way:
 * labels and gauges go straight to the item functions, the other definition changes to the screen
 * object host. The class keeps no state of its own; a screen is known by its name alone. Show is
 * the one method with an order to keep: build, check the buttons, then run the screen.
 */
#include "runtime/screens/sim_screen_registry.h"

#include <algorithm>
#include <chrono>

#include "runtime/api/host/screen_object_host.h"
#include "runtime/api/host/screen_show.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/screens/screen_definitions.h"
#include "runtime/screens/screen_items.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {

void RegistrySimScreens::Create(const std::string& screen) { GetScreenObjectHost().Create(screen); }

void RegistrySimScreens::SetBackground(const std::string& screen, const std::string& image) {
  GetScreenObjectHost().SetBackground(screen, image);
}

void RegistrySimScreens::AddButton(const std::string& screen, const std::string& action, int x, int y,
                                   const sim::SimButtonImages& images) {
  GetScreenObjectHost().AddButton(screen,
                                  ScreenButtonArgs{action, x, y, images.normal, images.rollover, images.active,
                                                   images.inactive});
}

void RegistrySimScreens::AddLabel(const std::string& screen, const sim::SimScreenLabel& l) {
  // The values are matched by position, so they must follow the member order of ScreenLabel; the
  // three zeros are outline colour, outline width and texture.
  AddScreenLabel(screen, ScreenLabel{l.id, l.x, l.y, l.w, l.h, l.text, l.size, l.color, l.bold, 0, 0, 0});
}

void RegistrySimScreens::AddGauge(const std::string& screen, const sim::SimScreenGauge& g) {
  AddScreenGauge(screen, ScreenGauge{g.id, g.x, g.y, g.w, g.h, g.value, g.back, g.fill});
}

void RegistrySimScreens::SetLabelText(const std::string& screen, const std::string& id, const std::string& text) {
  GetScreenObjectHost().SetLabelText(screen, id, text);
}

void RegistrySimScreens::SetGaugeValue(const std::string& screen, const std::string& id, float value) {
  GetScreenObjectHost().SetGaugeValue(screen, id, value);
}

void RegistrySimScreens::SetButtonEnabled(const std::string& screen, const std::string& action, bool enabled) {
  GetScreenObjectHost().SetButtonEnabled(screen, action, enabled);
}

bool RegistrySimScreens::Show(const std::string& screen, std::string* answer) {
  answer->clear();
  // A sim screen none of whose buttons can be pressed (their pictures did
  // not read) could never be left with a choice: it does not come up.
  if (FindScreen(screen) != nullptr) {
    // Must precede the check, which counts a button as usable only with a normal texture and a
    // size.
    BuildScreenSprites(screen);
    const ScreenDef* s = FindScreen(screen);
    // Also true for a screen with no buttons, which is therefore refused too. Scroll buttons at
    // their limit do not count as usable either.
    if (s != nullptr && std::none_of(s->buttons.begin(), s->buttons.end(),
                                     [&](const ScreenButton& b) { return IsScreenButtonUsable(*s, b); })) {
      return false;
    }
  }
  return ShowScreen(*answer, screen);
}

bool RegistrySimScreens::QuitRequested() { return IsQuitRequested(); }

std::int64_t RegistrySimScreens::NowMs() {
  // The steady clock does not follow changes of the system time; only differences between two
  // results have a meaning.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace torvex
