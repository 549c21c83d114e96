// The Title object: background, buttons, labels, show and hide, the button
// setters, clearing by prefix, segment bars, fade easing, sounds, decide
// voices, hints, hit alpha, drag and drop, cover transitions, the action
// table and the pointer settings. Methods without a body here answer
// through the title's stand-in table.
#include <string>

#include "platform/clock.h"
#include "platform/pump.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/forwarding_setters.h"
#include "runtime/api/host/api_text_helpers.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/host/title_preload.h"
#include "runtime/bind/store_cap.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/user_config.h"
#include "runtime/render/render_core.h"
#include "runtime/screens/part_image_loader.h"
#include "runtime/screens/action_handlers.h"
#include "runtime/script/api_args.h"
#include "runtime/core/debug_log.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_wait.h"

namespace torvex {
namespace {

std::string Trimmed(const std::string& text) { return TrimAsciiBlanks(text); }

// Title pictures are named as event CGs are: a picture of a folder with a
// base part is drawn over that base.
std::string TitleImageName(const std::string& name) { return GetCgImageLoader().ResolveTitleImageName(name); }

// The title's buttons, labels, pictures and sprites are one store: at most
// kTitlePartCap.entries parts of at most kTitlePartBytes of texts each.
constexpr std::size_t kTitlePartBytes = 65536;
constexpr StoreCap kTitlePartCap{"Title の部品", 1024, 1024 * kTitlePartBytes};
constexpr StoreCap kTitleOnePartCap{"Title の部品 1 つ", 0, kTitlePartBytes};

// Whether the title takes a part of these texts (new when its id is not
// yet held); the refusal is told and answered otherwise.
bool AdmitTitlePart(ApiCall& c, bool adds, std::size_t bytes) {
  const TitleState& t = GetTitleState();
  if (bytes > kTitlePartBytes) return c.RefusePastCap(kTitleOnePartCap);
  if (adds && t.buttons.size() + t.labels.size() + t.images.size() >= kTitlePartCap.entries) {
    return c.RefusePastCap(kTitlePartCap);
  }
  return true;
}

template <typename Parts, typename Id>
bool HoldsPart(const Parts& parts, const std::string& id, Id id_of) {
  for (const auto& part : parts) {
    if (id_of(part) == id) return true;
  }
  return false;
}

bool AddButton(ApiCall& c) {
  if (c.Count() != 7 && c.Count() != 9) {
    return c.Fail("Title.addButton requires 7 or 9 arguments (actionId,x,y,normal,hover,pressed,disabled[,w,h])");
  }
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < 7; ++i) bytes += c.Text(i).size();
  const std::string action_id = Trimmed(c.Text(0));
  const bool adds =
      !HoldsPart(GetTitleState().buttons, action_id, [](const TitleButtonSpec& b) -> const std::string& {
        return b.actionId;
      });
  if (!AdmitTitlePart(c, adds, bytes)) return false;
  TitleButtonSpec spec;
  spec.actionId = Trimmed(c.Text(0));
  spec.x = c.Int(1, 0);
  spec.y = c.Int(2, 0);
  spec.normal = TitleImageName(c.Text(3));
  spec.rollover = TitleImageName(c.Text(4));
  spec.pressed = TitleImageName(c.Text(5));
  spec.inactive = TitleImageName(c.Text(6));
  spec.w = c.Int(7, 0);
  spec.h = c.Int(8, 0);
  return TitleAddButton(spec) ? c.Ok("Title.addButton ok") : c.Fail("Title.addButton failed");
}

bool SetBackground(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Title.setBackground requires 1 argument");
  return TitleSetBackground(TitleImageName(c.Text(0))) ? c.Ok("Title.setBackground ok")
                                                       : c.Fail("Title.setBackground failed");
}

// Ends the measurement begun by Title.beginRebuild; a build of 100 ms or
// more is logged with its split.
void EndRebuildProfile() {
  TitleRebuildStats& stats = GetTitleRebuildStats();
  if (!stats.active.exchange(false)) return;
  const long long total = (static_cast<long long>(NowUs()) - stats.startCounter.load()) / 1000;
  const long long count = stats.callCount.load();
  if (count < 1 || total < 100) return;
  const long long dispatch = stats.dispatchTicks.load() / 1000, pump = stats.pumpTicks.load() / 1000,
                  log = stats.logTicks.load() / 1000;
  DiagLog::Writef("[組み立て] %lldms 命令%lld個 (中身=%lldms 合間=%lldms 記録=%lldms 解釈=%lldms / 1個あたり %.1fms)\n",
                  total, count, dispatch, pump, log, std::max(0LL, total - dispatch - pump - log),
                  static_cast<double>(total) / static_cast<double>(count));
}

bool TitleShow(ApiCall& c) {
  // The run that shows the title keeps its cancel action open after it ends.
  GetTitleHandlerScopes().MarkShown();
  const bool ok = ShowTitle();
  EndTitleHoldOff();
  EndRebuildProfile();
  // The title is whole (or was refused): window messages come in again.
  EndCallBurst();
  DebugLog(std::string("[Title] Title.show via SystemScriptEngine -> ") + (ok ? "ok" : "failed") + "\n");
  return ok ? c.Ok("Title.show ok") : c.Fail("Title.show failed");
}

bool Hide(ApiCall& c) {
  TitleHide();
  DebugLog("[Title] Title.hide via SystemScriptEngine\n");
  return c.Ok("Title.hide");
}

bool SetButtonEnabled(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("Title.setButtonEnabled requires 2 arguments (actionId, enabled)");
  const std::string id = Trimmed(c.Text(0));
  const bool enabled = c.Int(1, 0) != 0;
  SetTitleButtonEnabled(id, enabled);
  return c.Ok("Title.setButtonEnabled " + id + " " + TrueFalse(enabled));
}

bool SetButtonImages(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Title.setButtonImages requires (id, normal[, hover, pressed, disabled])");
  const bool found = SetTitleButtonImages(c.Text(0), c.Text(1), c.Text(2), c.Text(3), c.Text(4));
  return c.Ok(found ? "Title.setButtonImages ok" : "Title.setButtonImages: id not found");
}

bool SetSegBar(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("Title.setSegBar requires (prefix, value, segBase[, count])");
  const bool changed = SetTitleSegmentBar(c.Text(0), c.Int(1, 0), c.Text(2), c.Int(3, 11));
  return c.Ok(changed ? "Title.setSegBar ok" : "Title.setSegBar: not found");
}

bool SetFadeEasing(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Title.setFadeEasing requires (fadeInMode, fadeOutMode)");
  const int in = c.Int(0, 1);
  const int out = c.Int(1, 2);
  SetTitleFadeEasing(in, out);
  return c.Ok("Title.setFadeEasing(" + std::to_string(in) + ", " + std::to_string(out) + ") ok");
}

bool SetSounds(ApiCall& c) {
  if (c.Count() != 3) return c.Fail("Title.setSounds requires 3 arguments (hoverSE, clickSE, cancelSE)");
  TitleState& t = GetTitleState();
  t.hoverSound = c.Text(0);
  t.clickSound = c.Text(1);
  t.cancelSound = c.Text(2);
  return c.Ok("Title.setSounds ok");
}

bool SetCharaVisiblePercent(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Title.setCharaVisiblePercent requires (layer, percent)");
  return SetCharacterVisiblePercent(c.Int(0, 0), c.Int(1, 100)) ? c.Ok("setCharaVisiblePercent ok")
                                                                : c.Fail("setCharaVisiblePercent failed");
}

bool SetButtonAnimation(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("Title.setButtonAnimation requires 3 arguments (durationMs, staggerMs, offsetX)");
  TitleState& t = GetTitleState();
  // Without the player's system animations the buttons appear at once.
  const bool animate = UserConfig::Instance().sysAnim;
  t.animDurationMs = animate ? std::max(c.Int(0, 0), 0) : 0;
  t.animStaggerMs = animate ? std::max(c.Int(1, 0), 0) : 0;
  t.animOffsetX = animate ? c.Int(2, 0) : 0;
  return c.Ok("Title.setButtonAnimation ok");
}

bool PreloadImages(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Title.preloadImages requires 1 argument");
  const std::string folder = c.Text(0);
  return c.Ok("Title.preloadImages: " + folder + " -> " + std::to_string(TitlePreloadImages(folder)));
}

bool PreloadImagesInBackground(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Title.preloadImagesInBackground requires (folder)");
  return c.Ok("Title.preloadImagesInBackground " + std::to_string(PreloadTitleFolder(c.Text(0))));
}

std::uint32_t ColorArg(ApiCall& c, std::size_t i, std::uint32_t def) {
  if (!c.Has(i)) return def;
  return ParseColorArgument(c.Text(i), c.Int(i, 0));
}

int AlignArg(ApiCall& c, std::size_t i) {
  const std::string word = c.Text(i);
  if (word == "left") return 0;
  if (word == "center") return 1;
  if (word == "right") return 2;
  return c.Int(i, 0);
}

bool AddLabel(ApiCall& c) {
  if (c.Count() < 6) return c.Fail("Title.addLabel requires (id, x, y, w, h, text[, size, color, bold, align])");
  const bool adds = !HoldsPart(GetTitleState().labels, c.Text(0),
                               [](const TitleLabel& l) -> const std::string& { return l.id; });
  if (!AdmitTitlePart(c, adds, c.Text(0).size() + c.Text(5).size())) return false;
  TitleLabel label;
  label.id = c.Text(0);
  label.x = c.Int(1, 0);
  label.y = c.Int(2, 0);
  label.w = c.Int(3, 200);
  label.h = c.Int(4, 28);
  label.text = c.Text(5);
  label.size = static_cast<float>(c.Real(6, 16.0));
  label.color = ColorArg(c, 7, 0xFFFFFFFFu);
  label.bold = c.Int(8, 0) != 0;
  label.align = AlignArg(c, 9);
  label.outlineColor = ColorArg(c, 10, 0xFF000000u);
  label.outlineWidth = c.Has(11) ? c.Int(11, 0) : (c.Has(10) ? 1 : 0);
  TitleAddLabel(label);
  return c.Ok("Title.addLabel ok");
}

bool SetLabelText(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Title.setLabelText requires (id, text)");
  if (!AdmitTitlePart(c, false, c.Text(0).size() + c.Text(1).size())) return false;
  SetTitleLabelText(c.Text(0), c.Text(1));
  return c.Ok("Title.setLabelText ok");
}

bool SetLabelFont(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Title.setLabelFont requires (id, family)");
  SetTitleLabelFont(c.Text(0), c.Text(1));
  return c.Ok("Title.setLabelFont ok");
}

bool SetLabelOutline(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Title.setLabelOutline requires (id, color[, width])");
  SetTitleLabelOutline(c.Text(0), ColorArg(c, 1, 0), c.Int(2, 1));
  return c.Ok("Title.setLabelOutline ok");
}

bool ClearLabels(ApiCall& c) {
  ClearTitleLabels();
  return c.Ok("Title.clearLabels ok");
}

bool SetButtonsEnabledExceptPrefixes(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Title.setButtonsEnabledExceptPrefixes requires (prefixes, enabled)");
  SetTitleButtonsEnabledExceptPrefixes(SplitPipeList(c.Text(0)), c.Int(1, 0) != 0);
  return c.Ok("Title.setButtonsEnabledExceptPrefixes ok");
}

bool ClearButtons(ApiCall& c) {
  BeginTitleHoldOff();
  ClearTitleButtons();
  return c.Ok("Title.clearButtons ok");
}

bool ClearButtonsWithPrefix(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Title.clearButtonsWithPrefix requires 1 argument (prefix)");
  BeginTitleHoldOff();
  ClearTitleButtonsWithPrefix(c.Text(0));
  return c.Ok("Title.clearButtonsWithPrefix ok");
}

bool ClearButtonsExceptPrefixes(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Title.clearButtonsExceptPrefixes requires 1 argument (prefixesPipe)");
  BeginTitleHoldOff();
  ClearTitleButtonsExceptPrefixes(SplitPipeList(c.Text(0)));
  return c.Ok("Title.clearButtonsExceptPrefixes ok");
}

bool Register(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("Title.register requires 2 arguments (actionId, code)");
  const std::string id = Trimmed(c.Text(0));
  if (id.empty()) return c.Fail("Title.register requires non-empty actionId");
  const std::string code = Trimmed(c.Text(1));
  SystemScriptEngine& engine = EngineOf(c);
  if (!engine.RegisterHandler(&engine.titleHandlers, id, code)) return c.FailStoreFull(SystemScriptEngine::kHandlerCap);
  GetTitleHandlerScopes().Bind(id, code.empty());
  return c.Ok("Title.register: " + id);
}

bool SetFrontLayer(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Title.setFrontLayer requires (id, front)");
  SetTitleFrontLayer(c.Text(0), c.Int(1, 0) != 0);
  return c.Ok("Title.setFrontLayer ok");
}

bool SetButtonHint(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Title.setButtonHint requires (actionId[, text])");
  SetTitleButtonHint(c.Text(0), c.Text(1));
  return c.Ok("Title.setButtonHint ok");
}

bool SetScrollDrag(ApiCall& c) {
  SetTitleScrollDrag(c.Text(0), c.Text(1), c.Text(2), c.Int(3, 0));
  return c.Ok("Title.setScrollDrag ok");
}

bool SetWheelAction(ApiCall& c) {
  SetTitleWheelAction(c.Text(0), c.Text(1), c.Text(2), c.Int(3, 3), c.Int(4, 0));
  return c.Ok("Title.setWheelAction ok");
}

bool SetTicker(ApiCall& c) {
  SetTitleTicker(c.Text(0), c.Int(1, 0));
  return c.Ok("Title.setTicker ok");
}

bool IsVisibleMethod(ApiCall& c) {
  return c.Ok(std::string("Title.isVisible -> ") + TrueFalse(IsTitleVisible()));
}

bool SetLayout(ApiCall& c) {
  if (c.Count() != 4) return c.Fail("Title.setLayout requires 4 arguments (x,y,w,h)");
  SetTitleLayout(c.Int(0, 0), c.Int(1, 0), c.Int(2, 0), c.Int(3, 0));
  return c.Ok("Title.setLayout ok");
}

bool TitleSetOverlayRow(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Title.setOverlay requires 1 argument");
  TitleSetOverlay(c.Text(0));
  return c.Ok("Title.setOverlay ok");
}

bool WasClosedExternally(ApiCall& c) { return c.Ok(WasTitleClosedExternally() ? "1" : "0"); }

bool TitleClear(ApiCall& c) {
  ClearTitle();
  GetRenderCore().SetSystemUiVisible(false);
  GetRenderCore().ClearSystemUiSprites();
  EngineOf(c).ForgetHandlers(&EngineOf(c).titleHandlers);
  GetTitleHandlerScopes().Clear();
  return c.Ok("Title cleared");
}

bool BeginRebuild(ApiCall& c) {
  BeginTitleHoldOff();
  // Until Title.show no timer or input is handled on a half-built title.
  MarkCallBurst();
  TitleRebuildStats& stats = GetTitleRebuildStats();
  stats.active = true;
  stats.startCounter = static_cast<std::int64_t>(NowUs());
  stats.dispatchTicks = 0;
  stats.pumpTicks = 0;
  stats.logTicks = 0;
  stats.callCount = 0;
  return c.Ok("Title.beginRebuild ok");
}

bool SetCoversScene(ApiCall& c) {
  GetTitleState().coversScene = c.Int(0, 1) != 0;
  return c.Ok("Title.setCoversScene ok");
}

bool SetPluginCanvases(ApiCall& c) {
  TitleState& t = GetTitleState();
  const bool on = c.Int(0, 1) != 0;
  if (on != t.pluginCanvases) t.pluginCanvasesChanged = true;
  t.pluginCanvases = on;
  return c.Ok("Title.setPluginCanvases ok");
}

bool SetFade(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("Title.setFade requires 2 arguments (fadeInMs, fadeOutMs)");
  SetTitleFade(c.Int(0, 0), c.Int(1, 0));
  return c.Ok("Title.setFade ok");
}

bool WaitUntilHidden(ApiCall& c) {
  if (c.Count() > 1) return c.Fail("Title.waitUntilHidden requires 0 or 1 argument (timeoutMs)");
  const int timeout = c.Int(0, -1);
  TitleState& title = GetTitleState();
  EndTitleHoldOff();
  title.lastWaitReason = 0;
  const std::uint64_t start = NowMs();
  DebugLog(std::string("[Title] waitUntilHidden begin (IsVisible=") + OneZero(title.showing) +
           ", IsFadeOutActive=" + OneZero(IsTitleFadeOutActive()) + ", timeout=" + std::to_string(timeout) + ")\n");
  while (title.showing || IsTitleFadeOutActive()) {
    if (IsQuitRequested()) break;
    if (TakeTitleSkipWait()) {
      DebugLog("[Title] waitUntilHidden: skipWait consumed, exiting immediately\n");
      title.lastWaitReason = 1;
      break;
    }
    PumpWaitMs(16);
    if (timeout >= 0 && NowMs() - start >= static_cast<std::uint64_t>(timeout)) {
      title.lastWaitReason = 2;
      return c.Ok("Title.waitUntilHidden timeout");
    }
  }
  DebugLog("[Title] waitUntilHidden done (" + std::to_string(NowMs() - start) + "ms)\n");
  return c.Ok("Title.waitUntilHidden ok");
}

bool FadeBackground(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Title.fadeBackground requires path");
  const bool ok = TitleFadeBackground(TitleImageName(c.Text(0)), c.Int(1, 1500));
  return ok ? c.Ok("Title.fadeBackground ok") : c.Fail("Title.fadeBackground failed");
}

bool AddImage(ApiCall& c) {
  if (c.Count() < 6) return c.Fail("Title.addImage requires (id, path, x, y, w, h)");
  const std::string id = c.Text(0);
  const auto image_id = [](const TitleImage& i) -> const std::string& { return i.id; };
  if (!AdmitTitlePart(c, !HoldsPart(GetTitleState().images, id, image_id), id.size() + c.Text(1).size())) {
    return false;
  }
  const bool added =
      TitleAddImage(id, TitleImageName(c.Text(1)), c.Int(2, 0), c.Int(3, 0), c.Int(4, 0), c.Int(5, 0));
  if (added) SetTitleImageBack(id, c.Text(6) == "back");
  return c.Ok(added ? "Title.addImage ok" : "Title.addImage skipped");
}

bool AddSprite(ApiCall& c) {
  if (c.Count() < 6) return c.Fail("Title.addSprite requires (id, texId, x, y, w, h)");
  const auto image_id = [](const TitleImage& i) -> const std::string& { return i.id; };
  if (!AdmitTitlePart(c, !HoldsPart(GetTitleState().images, c.Text(0), image_id), c.Text(0).size())) return false;
  const bool added = TitleAddSprite(c.Text(0), c.Int(1, 0), c.Int(2, 0), c.Int(3, 0), c.Int(4, 0), c.Int(5, 0));
  return c.Ok(added ? "Title.addSprite ok" : "Title.addSprite skipped");
}

bool SetImageMotion(ApiCall& c) {
  if (c.Count() < 7) {
    return c.Fail(
        "Title.setImageMotion requires (id, swingX, swingY, swingMs, alphaLow, alphaHigh, pulseMs[, phaseMs, "
        "additive, fadeInMs])");
  }
  SetTitleImageMotion(c.Text(0), static_cast<float>(c.Real(1, 0)), static_cast<float>(c.Real(2, 0)), c.Int(3, 0),
                      c.Int(4, 100), c.Int(5, 100), c.Int(6, 0), c.Int(7, 0), c.Int(8, 0) != 0, c.Int(9, 0));
  return c.Ok("Title.setImageMotion ok");
}

bool RemoveImage(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Title.removeImage requires (id)");
  RemoveTitleImage(c.Text(0));
  return c.Ok("Title.removeImage ok");
}

bool ClearSprites(ApiCall& c) {
  ClearTitleImages();
  return c.Ok("Title.clearSprites ok");
}

bool SetDecideVoice(ApiCall& c) {
  GetTitleState().decideVoice = c.Text(0);
  return c.Ok("Title.setDecideVoice ok");
}

bool SetButtonDecideVoice(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Title.setButtonDecideVoice requires 2 arguments");
  SetTitleButtonDecideVoice(c.Text(0), c.Text(1));
  return c.Ok("Title.setButtonDecideVoice ok");
}

bool ClearButtonDecideVoices(ApiCall& c) {
  GetTitleState().decideVoices.clear();
  return c.Ok("Title.clearButtonDecideVoices ok");
}

bool SetHintStyle(ApiCall& c) {
  if (c.Count() < 4) return c.Fail("Title.setHintStyle requires (fontSize, textColor, plateColor, offsetY)");
  SetTitleHintStyle(static_cast<float>(c.Real(0, 13.0)), ColorArg(c, 1, 0), ColorArg(c, 2, 0), c.Int(3, 0));
  return c.Ok("Title.setHintStyle ok");
}

bool SetHitAlpha(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Title.setHitAlpha requires (actionId[, threshold])");
  SetTitleHitAlpha(c.Text(0), c.Int(1, 16));
  return c.Ok("Title.setHitAlpha ok");
}

bool SetDraggable(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Title.setDraggable requires (actionId[, enabled])");
  SetTitleDraggable(c.Text(0), c.Int(1, 1) != 0);
  return c.Ok("Title.setDraggable ok");
}

bool SetDragFreeMove(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Title.setDragFreeMove requires (actionId[, enabled])");
  SetTitleDragFreeMove(c.Text(0), c.Int(1, 1) != 0);
  return c.Ok("Title.setDragFreeMove ok");
}

bool SetDragContextVar(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Title.setDragContextVar requires (varName)");
  GetTitleState().drag.contextVar = c.Text(0);
  return c.Ok("Title.setDragContextVar ok");
}

bool SetDragKeepsSource(ApiCall& c) {
  GetTitleState().drag.keepsSource = c.Int(0, 0) != 0;
  return c.Ok("Title.setDragKeepsSource ok");
}

bool AddDragFollower(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("Title.addDragFollower requires (actionId, elementId)");
  AddTitleDragFollower(c.Text(0), c.Text(1));
  return c.Ok("Title.addDragFollower ok");
}

bool AddDropTarget(ApiCall& c) {
  if (c.Count() < 5) return c.Fail("Title.addDropTarget requires (id, x, y, w, h)");
  AddTitleDropTarget(c.Text(0), c.Int(1, 0), c.Int(2, 0), c.Int(3, 0), c.Int(4, 0));
  return c.Ok("Title.addDropTarget ok");
}

bool ClearDropTargets(ApiCall& c) {
  ClearTitleDropTargets();
  return c.Ok("Title.clearDropTargets ok");
}

bool ClearLayout(ApiCall& c) {
  TitleState& t = GetTitleState();
  t.layoutOverride = false;
  t.layoutX = t.layoutY = t.layoutW = t.layoutH = 0;
  return c.Ok("Title.clearLayout ok");
}

bool BeginCoverTransition(ApiCall& c) {
  BeginTitleCoverTransition(false);
  return c.Ok("Title.beginCoverTransition");
}

bool BeginCoverTransitionBackgroundOnly(ApiCall& c) {
  BeginTitleCoverTransition(true);
  return c.Ok("Title.beginCoverTransitionBackgroundOnly");
}

constexpr ApiMethod kTitleMethods[] = {
    // args: voice: text = none; answer: "Title.setDecideVoice ok"; does: the voice played when any title button is
    //   chosen
    {"setDecideVoice", &SetDecideVoice},
    // args: actionId: text, voice: text = none; answer: "Title.setButtonDecideVoice ok"; does: the voice played when
    //   that button is chosen
    {"setButtonDecideVoice", &SetButtonDecideVoice},
    // args: none; answer: "Title.clearButtonDecideVoices ok"; does: forgets the buttons' own voices
    {"clearButtonDecideVoices", &ClearButtonDecideVoices},
    // args: fontSize: real = 13, textColor: text, plateColor: text, offsetY: int = 0; answer: "Title.setHintStyle ok";
    //   does: how button hints look: their text size and colour, the plate behind them and how far below the button
    {"setHintStyle", &SetHintStyle},
    // args: actionId: text, threshold: int = 16; answer: "Title.setHitAlpha ok"; does: the button only answers where
    //   its picture's opacity is at least the threshold
    {"setHitAlpha", &SetHitAlpha},
    // args: actionId: text, enabled: int = 1; answer: "Title.setDraggable ok"; does: whether the button can be dragged
    //   onto drop targets
    {"setDraggable", &SetDraggable},
    // args: actionId: text, enabled: int = 1; answer: "Title.setDragFreeMove ok"; does: whether the dragged button may
    //   be dropped anywhere, not only on a drop target
    {"setDragFreeMove", &SetDragFreeMove},
    // args: varName: text; answer: "Title.setDragContextVar ok"; does: the variable that gets what a drop was (its
    //   button and target)
    {"setDragContextVar", &SetDragContextVar},
    // args: keeps: int = 0; answer: "Title.setDragKeepsSource ok"; does: whether a dragged button stays drawn at its
    //   place while a copy follows the pointer
    {"setDragKeepsSource", &SetDragKeepsSource},
    // args: actionId: text, elementId: text; answer: "Title.addDragFollower ok"; does: the picture or label that moves
    //   along with the dragged button
    {"addDragFollower", &AddDragFollower},
    // args: id: text, x: int = 0, y: int = 0, w: int = 0, h: int = 0; answer: "Title.addDropTarget ok"; does: a
    //   rectangle that dragged buttons can be dropped on
    {"addDropTarget", &AddDropTarget},
    // args: none; answer: "Title.clearDropTargets ok"; does: removes the drop targets and the dragging settings
    {"clearDropTargets", &ClearDropTargets},
    // args: none; answer: "Title.clearLayout ok"; does: drops the layout rectangle of setLayout
    {"clearLayout", &ClearLayout},
    // args: none; answer: "Title.beginCoverTransition"; does: starts the transition in which the title screen covers
    //   the scene
    {"beginCoverTransition", &BeginCoverTransition},
    // args: none; answer: "Title.beginCoverTransitionBackgroundOnly"; does: as beginCoverTransition, for the background
    //   only
    {"beginCoverTransitionBackgroundOnly", &BeginCoverTransitionBackgroundOnly},
    // args: path: text, ms: int = 1500; answer: "Title.fadeBackground ok", else "Title.fadeBackground failed"; does:
    //   crossfades the title's background to the picture over the time
    {"fadeBackground", &FadeBackground},
    // args: id: text, path: text, x: int, y: int, w: int, h: int, "back" = none; answer: "Title.addImage ok", or
    //   "Title.addImage skipped"; does: adds (or updates) a picture on the title screen; "back" puts it behind the
    //   buttons
    {"addImage", &AddImage},
    // args: id: text, texId: int = 0, x: int = 0, y: int = 0, w: int = 0, h: int = 0; answer: "Title.addSprite ok", or
    //   "Title.addSprite skipped"; does: adds a picture made in the script (its texture number) to the title screen
    {"addSprite", &AddSprite},
    // args: id: text, swingX: int, swingY: int, swingMs: int, alphaLow: int = 100, alphaHigh: int = 100, pulseMs: int,
    //   phaseMs: int = 0, additive: int = 0, fadeInMs: int = 0; answer: "Title.setImageMotion ok"; does: makes the
    //   picture sway by swingX, swingY and pulse between the opacities, over the periods
    {"setImageMotion", &SetImageMotion},
    // args: id: text; answer: "Title.removeImage ok"; does: removes the pictures and sprites with that id
    {"removeImage", &RemoveImage},
    // args: none; answer: "Title.clearSprites ok"; does: removes every picture and sprite of the title screen
    {"clearSprites", &ClearSprites},
    // args: none; answer: "Title.isVisible -> <true|false>"; does: whether the title screen is shown, from
    //   Title.show until it is hidden (Title.hide, a load from a slot)
    {"isVisible", &IsVisibleMethod},
    // args: x: int = 0, y: int = 0, w: int = 0, h: int = 0; answer: "Title.setLayout ok"; does: the rectangle the title
    //   screen is laid out in
    {"setLayout", &SetLayout},
    // args: name: text; answer: "Title.setOverlay ok"; does: the name of the picture laid over the title screen
    {"setOverlay", &TitleSetOverlayRow},
    // args: none; answer: "1" or "0"; does: whether the title screen was closed from outside (the flag is cleared by
    //   asking)
    {"wasClosedExternally", &WasClosedExternally},
    // args: none; answer: "Title cleared"; does: removes everything of the title screen: pictures, labels, buttons and
    //   their actions
    {"clear", &TitleClear},
    // args: none; answer: "Title.beginRebuild ok"; does: holds back the title's drawing while it is built again, until
    //   it is shown
    {"beginRebuild", &BeginRebuild},
    // args: covers: int = 1; answer: "Title.setCoversScene ok"; does: whether the title screen hides the scene behind
    //   it
    {"setCoversScene", &SetCoversScene},
    // args: on: int = 1; answer: "Title.setPluginCanvases ok"; does: whether plug-ins' drawings show on the title
    //   screen
    {"setPluginCanvases", &SetPluginCanvases},
    // args: fadeInMs: int, fadeOutMs: int; answer: "Title.setFade ok"; does: how long the title screen fades in and out
    {"setFade", &SetFade},
    // args: timeoutMs: int = -1; answer: "Title.waitUntilHidden ok", or "Title.waitUntilHidden timeout"; does: waits
    //   until the title screen has gone (at most the time; -1 without limit)
    {"waitUntilHidden", &WaitUntilHidden},
    // args: id: text, x: int = 0, y: int = 0, w: int = 200, h: int = 28, text: text, size: real = 16, color: text =
    //   none, bold: int = 0, align: text = none; answer: "Title.addLabel ok"; does: adds a text label to the title
    //   screen
    {"addLabel", &AddLabel},
    // args: id: text, text: text; answer: "Title.setLabelText ok"; does: changes the label's text
    {"setLabelText", &SetLabelText},
    // args: id: text, family: text; answer: "Title.setLabelFont ok"; does: changes the label's font family
    {"setLabelFont", &SetLabelFont},
    // args: id: text, color: text, width: int = 1; answer: "Title.setLabelOutline ok"; does: gives the label's text an
    //   outline
    {"setLabelOutline", &SetLabelOutline},
    // args: none; answer: "Title.clearLabels ok"; does: removes every label
    {"clearLabels", &ClearLabels},
    // args: prefixes: text, enabled: int = 0; answer: "Title.setButtonsEnabledExceptPrefixes ok"; does: enables or
    //   disables every button whose id does not start with one of the prefixes (separated by "|")
    {"setButtonsEnabledExceptPrefixes", &SetButtonsEnabledExceptPrefixes},
    // args: none; answer: "Title.clearButtons ok"; does: removes every button
    {"clearButtons", &ClearButtons},
    // args: prefix: text; answer: "Title.clearButtonsWithPrefix ok"; does: removes the buttons whose id starts with the
    //   prefix
    {"clearButtonsWithPrefix", &ClearButtonsWithPrefix},
    // args: prefixes: text; answer: "Title.clearButtonsExceptPrefixes ok"; does: removes the buttons whose id starts
    //   with none of the prefixes (separated by "|")
    {"clearButtonsExceptPrefixes", &ClearButtonsExceptPrefixes},
    // args: actionId: text, code: text; answer: "Title.register: <actionId>"; does: the script code the button of that
    //   id runs when it is chosen
    {"register", &Register},
    // args: id: text, front: int = 0; answer: "Title.setFrontLayer ok"; does: puts the buttons and labels of that id in
    //   front of the pictures (or not)
    {"setFrontLayer", &SetFrontLayer},
    // args: actionId: text, text: text = none; answer: "Title.setButtonHint ok"; does: the hint shown while the pointer
    //   rests on the button
    {"setButtonHint", &SetButtonHint},
    // args: buttonId: text, action: text, varName: text, max: int = 0; answer: "Title.setScrollDrag ok"; does: dragging
    //   on the button scrolls: the variable (up to max) follows the drag, and the action runs on each change
    {"setScrollDrag", &SetScrollDrag},
    // args: upAction: text, downAction: text, varName: text, step: int = 3, max: int = 0; answer: "Title.setWheelAction
    //   ok"; does: what the mouse wheel does on the title screen: the actions run and the variable moves by step (up to
    //   max)
    {"setWheelAction", &SetWheelAction},
    // args: actionId: text, intervalMs: int = 0; answer: "Title.setTicker ok"; does: runs the action's code every
    //   interval while the title is shown
    {"setTicker", &SetTicker},
    // args: actionId: text, x: int = 0, y: int = 0, normal: text, hover: text, pressed: text, disabled: text, w: int =
    //   0, h: int = 0; answer: "Title.addButton ok", else "Title.addButton failed"; does: adds a button with its four
    //   pictures at x, y (w and h scale it); choosing it runs the code registered for its id
    {"addButton", &AddButton},
    // args: name: text; answer: "Title.setBackground ok", else "Title.setBackground failed"; does: the title screen's
    //   background picture
    {"setBackground", &SetBackground},
    // args: none; answer: "Title.show ok", else "Title.show failed"; does: shows the title screen
    {"show", &TitleShow},
    // args: none; answer: "Title.hide"; does: hides the title screen
    {"hide", &Hide},
    // args: actionId: text, enabled: bool; answer: "Title.setButtonEnabled <actionId> <true|false>"; does: enables or
    //   disables the button
    {"setButtonEnabled", &SetButtonEnabled},
    // args: id: text, normal: text, hover: text = none, pressed: text = none, disabled: text = none; answer:
    //   "Title.setButtonImages ok", or "Title.setButtonImages: id not found"; does: changes the button's pictures
    {"setButtonImages", &SetButtonImages},
    // args: prefix: text, value: int, segBase: text, count: int = 11; answer: "Title.setSegBar ok", or
    //   "Title.setSegBar: not found"; does: shows the value on a bar of count segment buttons named prefix plus a
    //   number (a volume bar)
    {"setSegBar", &SetSegBar},
    // args: fadeInMode: int = 1, fadeOutMode: int = 2; answer: "Title.setFadeEasing(<in>, <out>) ok"; does: the curves
    //   of the title's fades, the system-UI fade the title comes and goes with and what fades in after it (0 linear,
    //   1 ease-out, 2 ease-in, 3 smoothstep; another mode gives 1 in, 2 out); a screen's own crossfade (a settings
    //   screen opened from the title) keeps its curve; System.setFadeEasing sets the same two
    {"setFadeEasing", &SetFadeEasing},
    // args: hoverSE: text, clickSE: text, cancelSE: text; answer: "Title.setSounds ok"; does: the sounds of pointing
    //   at, choosing and cancelling on the title screen
    {"setSounds", &SetSounds},
    // args: layer: int, percent: int; answer: "setCharaVisiblePercent ok", else "setCharaVisiblePercent failed"; does:
    //   the opacity, in percent, of the character on the layer behind the title screen
    {"setCharaVisiblePercent", &SetCharaVisiblePercent},
    // args: durationMs: int, staggerMs: int, offsetX: int; answer: "Title.setButtonAnimation ok"; does: how the buttons
    //   slide in: over the time, one after the other by staggerMs, from offsetX away
    {"setButtonAnimation", &SetButtonAnimation},
    // args: folder: text; answer: "Title.preloadImages: <folder> -> <n>"; does: reads the folder's pictures for the
    //   title ahead of their use
    {"preloadImages", &PreloadImages},
    // args: folder: text; answer: "Title.preloadImagesInBackground <n>"; does: queues the folder's pictures to be read
    //   while the game goes on
    {"preloadImagesInBackground", &PreloadImagesInBackground},
    // args: none; answer: "Title.skipWait"; does: ends the title's wait at once
    {"skipWait", &TitleSkipWait},
};

}  // namespace

bool TitleApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kTitleMethods, c); }

}  // namespace torvex
