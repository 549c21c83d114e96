// Editing the title's records: clearing buttons and labels by prefix, the
// front layer, enabling by prefix, hints and the pointer settings (scroll
// drag, wheel, ticker); the title's upkeep on the frame tick, the throttled
// rebuild and the restore after the render device was recreated.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "runtime/api/host/api_host_state.h"
#include "runtime/api/host/hit_alpha.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/user_config.h"
#include "runtime/render/draw_canvas.h"
#include "runtime/text/message_window.h"
#include "runtime/screens/action_handlers.h"

namespace torvex {
namespace {

// An empty list matches no id, while an empty string in the list matches every id. An id shorter
// than a prefix does not match it.
bool StartsWithAny(const std::string& id, const std::vector<std::string>& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](const std::string& prefix) { return id.compare(0, prefix.size(), prefix) == 0; });
}

// Removes the buttons (with their texture entries and rectangles) and the
// labels whose id `remove` accepts.
template <typename Remove>
void RemoveButtonsAndLabels(Remove&& remove) {
  TitleState& t = GetTitleState();
  // Brings the texture list to the length of the button list, so the loop can read an entry for
  // each button even when some had none yet.
  t.textures.resize(t.buttons.size());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < t.buttons.size(); ++i) {
    if (remove(t.buttons[i].actionId)) continue;
    if (kept != i) {
      // Survivors slide down in order: with A, B, C and B removed, C moves from slot 2 to slot 1
      // and `kept` ends at 2. The texture entry moves with its button because the two lists are
      // matched by index. The `kept != i` test avoids moving a button onto itself.
      t.buttons[kept] = std::move(t.buttons[i]);
      t.textures[kept] = t.textures[i];
    }
    ++kept;
  }
  t.buttons.resize(kept);
  t.textures.resize(kept);
  // The rectangles are the next layout's to write: until then nothing is hit.
  t.hitRects.clear();
  std::erase_if(t.labels, [&](const TitleLabel& label) { return remove(label.id); });
  // These are positions in the old list; after the compaction they could point at a different
  // button or past the end.
  t.hoverIndex = t.pressedIndex = t.focusIndex = -1;
  t.drag.source = -1;
  t.drag.dragging = false;
  RebuildTitleIfShowing();
}

}  // namespace

// Changes every button and label that carries the id. For buttons this affects hits as well as
// drawing, since TitleButtonAt tries the front ones before the others.
void SetTitleFrontLayer(const std::string& id, bool front) {
  TitleState& t = GetTitleState();
  for (TitleButtonSpec& b : t.buttons) {
    if (b.actionId == id) b.front = front;
  }
  for (TitleLabel& label : t.labels) {
    if (label.id == id) label.front = front;
  }
  RebuildTitleIfShowing();
}

// With an empty list no button is exempt, so all of them are switched. Labels are not touched.
void SetTitleButtonsEnabledExceptPrefixes(const std::vector<std::string>& prefixes, bool enabled) {
  for (TitleButtonSpec& b : GetTitleState().buttons) {
    if (!StartsWithAny(b.actionId, prefixes)) b.enabled = enabled;
  }
  RebuildSystemUiSprites();
}

// Goes further than removal by prefix, which keeps the pictures, hints and hit thresholds.
void ClearTitleButtons() {
  TitleState& t = GetTitleState();
  t.buttons.clear();
  t.textures.clear();
  t.hitRects.clear();
  // Must run before the labels are cleared, because they hold the texture ids to be released.
  ReleaseTitleLabelTextures();
  t.labels.clear();
  t.images.clear();
  t.hints.clear();
  // Thresholds are kept by action id, so a button added later under the same id would otherwise
  // inherit the old one.
  GetHitAlphaTable().thresholds.clear();
  ClearTitleDropTargets();
  ClearTitleHeldItem();
  t.drag.glideVisible = false;
  t.drag.glide.clear();
  t.drag.trail.clear();
  t.drag.contextVar.clear();
  CancelTitleCursorWarp();
  t.hoverIndex = t.pressedIndex = t.focusIndex = -1;
  RebuildTitleIfShowing();
}

void ClearTitleButtonsWithPrefix(const std::string& prefix) {
  // An empty prefix would match every id and wipe the title, so it is ignored. An empty list in
  // ClearTitleButtonsExceptPrefixes does the opposite and clears everything.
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

// The id need not belong to a button yet: AppendTitleHint looks the text up by action id when it
// composes. No rebuild is requested here, so a change shows with the next composition.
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
  // Lies outside 0..max, so the first drag stores its value even when that value is 0.
  d.lastValue = -1;
}

void SetTitleWheelAction(const std::string& up, const std::string& down, const std::string& var_name, int step,
                         int max) {
  TitleWheelAction& w = GetTitleState().wheel;
  w.upAction = up;
  w.downAction = down;
  w.varName = var_name;
  // A step of zero or less becomes 3. TitleMouseWheel adds the step for a downward turn and clamps
  // to 0..max: from 10 with step 3 and max 11 the variable becomes 11.
  w.step = step <= 0 ? 3 : step;
  w.max = std::max(max, 0);
}

void SetTitleTicker(const std::string& action, int interval_ms) {
  TitleTicker& ticker = GetTitleState().ticker;
  ticker.action = action;
  // Zero means off. A positive interval is raised to at least 250 ms, so 100 becomes 250 and 400
  // stays 400.
  ticker.intervalMs = action.empty() || interval_ms <= 0 ? 0 : std::max(interval_ms, 250);
  ticker.nextDueMs = HostClockMs() + ticker.intervalMs;
}

void TickTitleTicker(const std::function<void(const std::string&)>& run) {
  TitleState& t = GetTitleState();
  TitleTicker& ticker = t.ticker;
  // While the title is hidden the due time stays as it was, so a ticker that fell due meanwhile
  // runs once on the first tick after the title shows again.
  if (ticker.intervalMs <= 0 || ticker.action.empty() || !t.showing || !run) return;
  const double now = HostClockMs();
  if (now < ticker.nextDueMs) return;
  // Counted from now, so missed runs are not made up: with a 250 ms interval, a run due at 1000
  // but ticked at 1600 happens once and is next due at 1850. It is set before the action runs, so
  // a new ticker set by the action keeps its own due time.
  ticker.nextDueMs = now + ticker.intervalMs;
  // A copy, because the action may call SetTitleTicker and overwrite the string while it is being
  // used.
  const std::string action = ticker.action;
  run(action);
}

bool TitleButtonsAnimating(double elapsed_ms) {
  const TitleState& t = GetTitleState();
  if (!t.showing || t.animDurationMs < 1 || t.animOffsetX == 0 || t.buttons.empty()) return false;
  // The stagger is counted once per button: 4 buttons at 50 ms plus a 300 ms slide give true up to
  // and including 500 ms.
  return elapsed_ms <= static_cast<double>(t.animStaggerMs) * static_cast<double>(t.buttons.size()) +
                           t.animDurationMs;
}

namespace {

std::string g_last_missing_button;
// Far in the past, so the first rebuild is not throttled.
double g_last_rebuild_ms = -1e9;
int g_last_cost_ms = 0;
// Negative means the measured cost is used.
int g_cost_for_test = -1;
int g_window_count = 0;
double g_window_start_ms = 0;
bool g_was_animating = false;

// A button that names no picture never counts as lacking one, otherwise it would ask for a rebuild
// forever.
bool ButtonLacksTextures(std::size_t i) {
  const TitleState& t = GetTitleState();
  return !t.buttons[i].normal.empty() && (i >= t.textures.size() || t.textures[i].normal == 0);
}

// Composes and remembers the cost (capped at 500 ms).
void ComposeTitle() {
  const auto begin = std::chrono::steady_clock::now();
  // This composition draws the plug-in canvases as they are set now.
  GetTitleState().pluginCanvasesChanged = false;
  RebuildSystemUiSprites();
  const auto cost = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
  g_last_cost_ms = g_cost_for_test >= 0 ? g_cost_for_test : static_cast<int>(std::min<long long>(cost.count(), 500));
  // Taken after the composition, so the throttle interval runs from its end.
  g_last_rebuild_ms = HostClockMs();
}

}  // namespace

// Returns the first reason that applies, or an empty string when nothing needs composing. A
// missing button picture is logged only when its id differs from the last one logged, which keeps
// a file that never loads from filling the log.
std::string TitleRebuildReason() {
  const TitleState& t = GetTitleState();
  for (std::size_t i = 0; i < t.buttons.size(); ++i) {
    if (!ButtonLacksTextures(i)) continue;
    if (t.buttons[i].actionId != g_last_missing_button) {
      g_last_missing_button = t.buttons[i].actionId;
      DiagLog::Write("[組み直し] 絵が入らないボタン: " + t.buttons[i].actionId + " (" + t.buttons[i].normal + ")\n");
    }
    return "ボタンの絵";
  }
  for (const TitleImage& image : t.images) {
    if (!image.path.empty() && image.texture == 0) return "置いた絵";
  }
  for (const TitleLabel& label : t.labels) {
    if (!label.text.empty() && label.w > 0 && label.h > 0 && label.texture == 0) return "文字";
  }
  if (TitleButtonsAnimating(HostClockMs() - t.showStartMs)) return "ボタンの滑り込み";
  // Without this the background cross-fade would never move on.
  if (t.crossFadeMs > 0) return "背景の切り替え";
  // Title.setPluginCanvases changed: the canvases come onto the title or go.
  if (t.pluginCanvasesChanged) return "プラグインの絵が変わった";
  if (DrawCanvasChangedSinceComposed()) return "Draw の画布が変わった";
  if (UserConfig::Instance().sysAnim &&
      std::any_of(t.images.begin(), t.images.end(), [](const TitleImage& image) { return image.motionOn; }) &&
      TitleImageMotionDue(HostClockMs())) {
    return "動く飾り";
  }
  return {};
}

// Twice the last cost, kept within 33 to 120 ms: a cost of 10 gives 33, 40 gives 80 and 100 gives
// 120.
int TitleRebuildIntervalMs(int last_cost_ms) { return std::clamp(2 * last_cost_ms, 33, 120); }

bool RebuildTitleIfNeeded() {
  const TitleState& t = GetTitleState();
  if (!t.showing || TitleHoldOffActive()) return false;
  const std::string reason = TitleRebuildReason();
  if (reason.empty()) return false;
  const double now = HostClockMs();
  // Counts every call that found a reason, including those the throttle below turns away.
  if (g_window_count++ == 0) g_window_start_ms = now;
  if (now - g_window_start_ms > 1999) {
    DiagLog::Writef("[組み直し] 2 秒で %d 回 直近の理由=%s ボタン=%zu 文字=%zu\n", g_window_count, reason.c_str(),
                    t.buttons.size(), t.labels.size());
    g_window_count = 0;
    g_window_start_ms = now;
  }
  // Turning the call away leaves the reason in place, so a later call picks it up again.
  if (now - g_last_rebuild_ms < TitleRebuildIntervalMs(g_last_cost_ms)) return false;
  ComposeTitle();
  return true;
}

void TickTitle() {
  const TitleState& t = GetTitleState();
  if (!t.showing || !HostHasMainWindow()) return;
  // A cross-fade, moving pictures or a change of the plug-in canvases go
  // through the throttled rebuild.
  if (t.crossFadeMs > 0 || t.pluginCanvasesChanged ||
      (UserConfig::Instance().sysAnim &&
       std::any_of(t.images.begin(), t.images.end(), [](const TitleImage& image) { return image.motionOn; }))) {
    RebuildTitleIfNeeded();
  }
  // Missing textures and the slide-in compose on every tick, without the throttle.
  bool missing = TitleTexturesPending();
  for (std::size_t i = 0; i < t.buttons.size() && !missing; ++i) missing = ButtonLacksTextures(i);
  const bool animating = TitleButtonsAnimating(HostClockMs() - t.showStartMs);
  // One more composition after the slide-in puts every button at rest.
  if (missing || animating || g_was_animating) ComposeTitle();
  g_was_animating = animating;
}

// Answers on the host clock: `now_ms` when work is waiting, infinity when nothing is. The
// unthrottled causes of TickTitle are checked first, then those that go through the throttled
// rebuild.
double TitleNextChangeMs(double now_ms) {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  // How far ahead a moving picture is looked at, and how often a hold-off
  // is looked at again: the run loop wakes at least this often anyway.
  constexpr double kMotionHorizonMs = 1000;
  constexpr double kHoldOffPollMs = 50;
  const TitleState& t = GetTitleState();
  if (!t.showing || !HostHasMainWindow()) return kNever;
  double due = t.ticker.intervalMs > 0 && !t.ticker.action.empty() ? t.ticker.nextDueMs : kNever;
  for (std::size_t i = 0; i < t.buttons.size(); ++i) {
    if (ButtonLacksTextures(i)) return now_ms;
  }
  if (TitleTexturesPending()) return now_ms;
  // The flag keeps the loop awake for the one composition that follows the slide-in.
  if (g_was_animating || TitleButtonsAnimating(now_ms - t.showStartMs)) return now_ms;
  const bool moving = UserConfig::Instance().sysAnim &&
                      std::any_of(t.images.begin(), t.images.end(), [](const TitleImage& i) { return i.motionOn; });
  const bool canvas = DrawCanvasChangedSinceComposed();
  if (t.crossFadeMs <= 0 && !moving && !t.pluginCanvasesChanged && !canvas) return due;
  // RebuildTitleIfNeeded refuses to work during a hold-off, so an immediate due time would only
  // spin the loop.
  if (TitleHoldOffActive()) return std::min(due, now_ms + kHoldOffPollMs);
  const bool pending =
      t.crossFadeMs > 0 || t.pluginCanvasesChanged || canvas ||
      std::any_of(t.images.begin(), t.images.end(), [](const TitleImage& i) { return !i.path.empty() && i.texture == 0; }) ||
      std::any_of(t.labels.begin(), t.labels.end(),
                  [](const TitleLabel& l) { return !l.text.empty() && l.w > 0 && l.h > 0 && l.texture == 0; });
  const double change = pending ? now_ms : TitleImageMotionNextDueMs(now_ms, kMotionHorizonMs);
  if (change == kNever) return due;
  // Never earlier than the throttle allows: with the last rebuild at 1000 and a cost of 40, a
  // change due now waits until 1080, yet a ticker due at 1050 still wakes the loop at 1050.
  return std::min(due, std::max(change, g_last_rebuild_ms + TitleRebuildIntervalMs(g_last_cost_ms)));
}

void OnRenderDeviceRestored() {
  DiagLog::Write("[復帰] 載せてあった絵の控えを捨て、組み直しから載せ直す\n");
  // The host's layers first, so that nothing loaded from here on is
  // forgotten by a later recovery pass.
  RecoverTexturesAfterDeviceChange();
  ForgetHostImageTextures();
  ForgetLabelTextures();
  // Only forgets the plate; the texture went with the old device, so there is nothing to release.
  DropTitleHintPlate(false);
  TitleState& title = GetTitleState();
  // With no entries left, every button that names a picture counts as lacking it, which makes the
  // next TickTitle compose.
  title.textures.clear();
  title.previousBackground = 0;
  // The ids died with the device: a picture with a file is loaded again by
  // the next composition; one made from a texture has nothing to reload.
  for (TitleImage& image : title.images) image.texture = 0;
  EndTitleHoldOff();
  InvalidateMessageWindow();
}

// A negative cost returns to measuring. The resets let the next rebuild through without waiting.
void SetTitleRebuildCostForTest(int cost_ms) {
  g_cost_for_test = cost_ms;
  g_last_rebuild_ms = -1e9;
  g_last_cost_ms = 0;
  g_was_animating = false;
}

void InstallTitleFrameCallers() {
  // Guards against a second call, which would add every caller again and run each of them twice a
  // frame.
  bool& installed = HostState().titleFrameCallersInstalled;
  if (installed) return;
  installed = true;
  FrameTickCallers::Add(FrameStage::kInput, "TitleTicker", [](const FrameTime&) {
    TickTitleTicker([](const std::string& action) { DeliverTitleAction(action); });
  });
  FrameTickCallers::Add(FrameStage::kUpkeep, "TickCursorWarpAndAutoHide",
                        [](const FrameTime&) { TickCursorWarpAndAutoHide(); });
  // A choice shown inside a scenario wait asks for its warp there.
  FrameTickCallers::Add(FrameStage::kKeepAliveUpkeep, "TickCursorWarp", [](const FrameTime&) { TickCursorWarp(); });
  FrameTickCallers::Add(FrameStage::kLibraries, "TickTitle", [](const FrameTime&) { TickTitle(); });
  FrameTickCallers::Add(FrameStage::kKeepAliveUpkeep, "RebuildTitleIfNeeded",
                        [](const FrameTime&) { RebuildTitleIfNeeded(); });
  RunLoop::AddWakeSource("Title", [](std::uint64_t now_ms) -> std::uint64_t {
    const double now = HostClockMs();
    const double due = TitleNextChangeMs(now);
    // Infinity cannot be converted to an integer, so "nothing due" gets its own value.
    if (due == std::numeric_limits<double>::infinity()) return UINT64_MAX;
    // Carries the remaining wait over to the run loop's clock. Rounding up avoids waking just
    // before the due time: 10.2 ms ahead becomes 11. A time already past counts as 0, since a
    // negative value must not reach the unsigned cast.
    return now_ms + static_cast<std::uint64_t>(std::ceil(std::max(due - now, 0.0)));
  });
}

}  // namespace torvex
