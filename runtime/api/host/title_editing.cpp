// Editing the title's records: clearing buttons and labels by prefix, the
// front layer, enabling by prefix, hints and the pointer settings (scroll
// drag, wheel, ticker).
#include <algorithm>

#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/core/app/run_loop.h"
#include "runtime/screens/action_handlers.h"

namespace torvex {
namespace {

bool StartsWithAny(const std::string& id, const std::vector<std::string>& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](const std::string& prefix) { return id.compare(0, prefix.size(), prefix) == 0; });
}

void RebuildIfShowing() {
  if (GetTitleState().showing) RebuildSystemUiSprites();
}

// Removes the buttons (with their texture entries and rectangles) and the
// labels whose id `remove` accepts.
template <typename Remove>
void RemoveButtonsAndLabels(Remove&& remove) {
  TitleState& t = GetTitleState();
  t.textures.resize(t.buttons.size());
  t.hitRects.resize(t.buttons.size());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < t.buttons.size(); ++i) {
    if (remove(t.buttons[i].actionId)) continue;
    if (kept != i) {
      t.buttons[kept] = std::move(t.buttons[i]);
      t.textures[kept] = t.textures[i];
      t.hitRects[kept] = t.hitRects[i];
    }
    ++kept;
  }
  t.buttons.resize(kept);
  t.textures.resize(kept);
  t.hitRects.resize(kept);
  std::erase_if(t.labels, [&](const TitleLabel& label) { return remove(label.id); });
  t.hoverIndex = t.pressedIndex = t.focusIndex = -1;
  RebuildIfShowing();
}

}  // namespace

void SetTitleFrontLayer(const std::string& id, bool front) {
  TitleState& t = GetTitleState();
  for (TitleButtonSpec& b : t.buttons) {
    if (b.actionId == id) b.front = front;
  }
  for (TitleLabel& label : t.labels) {
    if (label.id == id) label.front = front;
  }
  RebuildIfShowing();
}

void SetTitleButtonsEnabledExceptPrefixes(const std::vector<std::string>& prefixes, bool enabled) {
  for (TitleButtonSpec& b : GetTitleState().buttons) {
    if (!StartsWithAny(b.actionId, prefixes)) b.enabled = enabled;
  }
  RebuildSystemUiSprites();
}

void ClearTitleButtons() {
  TitleState& t = GetTitleState();
  t.buttons.clear();
  t.textures.clear();
  t.hitRects.clear();
  t.labels.clear();
  t.hints.clear();
  t.hoverIndex = t.pressedIndex = t.focusIndex = -1;
  RebuildIfShowing();
}

void ClearTitleButtonsWithPrefix(const std::string& prefix) {
  if (prefix.empty()) return;
  RemoveButtonsAndLabels([&](const std::string& id) { return id.compare(0, prefix.size(), prefix) == 0; });
}

void ClearTitleButtonsExceptPrefixes(const std::vector<std::string>& prefixes) {
  if (prefixes.empty()) {
    ClearTitleButtons();
    return;
  }
  RemoveButtonsAndLabels([&](const std::string& id) { return !StartsWithAny(id, prefixes); });
}

void SetTitleButtonHint(const std::string& id, const std::string& text) {
  if (id.empty()) return;
  if (text.empty()) {
    GetTitleState().hints.erase(id);
  } else {
    GetTitleState().hints[id] = text;
  }
}

void SetTitleScrollDrag(const std::string& button_id, const std::string& action, const std::string& var_name,
                        int max) {
  TitleScrollDrag& d = GetTitleState().scrollDrag;
  d.buttonId = button_id;
  d.action = action;
  d.varName = var_name;
  d.max = std::max(max, 0);
  d.lastValue = -1;
}

void SetTitleWheelAction(const std::string& up, const std::string& down, const std::string& var_name, int step,
                         int max) {
  TitleWheelAction& w = GetTitleState().wheel;
  w.upAction = up;
  w.downAction = down;
  w.varName = var_name;
  w.step = step <= 0 ? 3 : step;
  w.max = std::max(max, 0);
}

void SetTitleTicker(const std::string& action, int interval_ms) {
  TitleTicker& ticker = GetTitleState().ticker;
  ticker.action = action;
  ticker.intervalMs = action.empty() || interval_ms <= 0 ? 0 : std::max(interval_ms, 250);
  ticker.nextDueMs = HostClockMs() + ticker.intervalMs;
}

void TickTitleTicker(const std::function<void(const std::string&)>& run) {
  TitleState& t = GetTitleState();
  TitleTicker& ticker = t.ticker;
  if (ticker.intervalMs <= 0 || ticker.action.empty() || !t.showing || !run) return;
  const double now = HostClockMs();
  if (now < ticker.nextDueMs) return;
  ticker.nextDueMs = now + ticker.intervalMs;
  const std::string action = ticker.action;
  run(action);
}

bool TitleButtonsAnimating(double elapsed_ms) {
  const TitleState& t = GetTitleState();
  if (!t.showing || t.animDurationMs < 1 || t.animOffsetX == 0 || t.buttons.empty()) return false;
  const double last_start = static_cast<double>(t.animStaggerMs) * static_cast<double>(t.buttons.size() - 1);
  return elapsed_ms <= last_start + t.animDurationMs;
}

void TickTitleAnimation() {
  static bool was_animating = false;
  const bool animating = TitleButtonsAnimating(HostClockMs() - GetTitleState().showStartMs);
  // One more composition after the end puts every button at rest.
  if (animating || was_animating) RebuildSystemUiSprites();
  was_animating = animating;
}

void InstallTitleFrameCallers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  FrameTickCallers::Add(FrameStage::kInput, "TitleTicker", [](const FrameTime&) {
    TickTitleTicker([](const std::string& action) { DeliverTitleAction(action); });
  });
  auto animate = [](const FrameTime&) { TickTitleAnimation(); };
  FrameTickCallers::Add(FrameStage::kAnimators, "TitleButtonAnimation", animate);
  FrameTickCallers::Add(FrameStage::kKeepAliveUpkeep, "TitleButtonAnimation", animate);
}

}  // namespace torvex
