// The System rows of the full-screen fades and veils, the fade settings of
// loads and of the window close, the screen captures and the save/load
// screen settings ("saveLoad.*"). The fades wait while pumping, so frames
// keep coming.
#include <algorithm>
#include <string>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/api/system_screen_settings.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/visual/visual_state.h"
#include "runtime/screens/screen_capture.h"
#include "runtime/script/api_args.h"
#include "runtime/core/debug_log.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/script/system_script_wait.h"
#include "runtime/text/message_window_fade.h"

namespace torvex {
namespace {

// A veil stays up in effect until it is lowered: a day.
constexpr int kHeldVeilMs = 86400000;

int NonNegative(int ms) { return std::max(ms, 0); }

bool Answer(ApiCall& c, const std::string& method, bool ok) {
  const std::string text = "System." + method + " -> " + (ok ? "ok" : "failed");
  return ok ? c.Ok(text) : c.Fail(text);
}

bool FadeToBlackMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.fadeToBlack requires 1 argument (fadeInMs)");
  const int ms = NonNegative(c.Int(0, 0));
  DebugLog("[System] fadeToBlack fadeInMs=" + std::to_string(ms) + "\n");
  const bool ok = FadeToBlack(ms, kHeldVeilMs, 0);
  DebugLog(std::string("[System] fadeToBlack FadeToBlack() -> ") + (ok ? "ok" : "failed") + "\n");
  if (ok && ms >= 1) {
    PumpWaitMs(ms);
    DebugLog("[System] fadeToBlack PumpWaitMs(" + std::to_string(ms) + ") done\n");
  }
  return Answer(c, "fadeToBlack", ok);
}

bool FadeFromBlackMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.fadeFromBlack requires 1 argument (fadeOutMs)");
  if (!IsBlackCurtainHeld()) {
    DebugLog("[System] fadeFromBlack: 幕が出ていないので何もしない\n");
    return c.Ok("System.fadeFromBlack -> skip (no veil)");
  }
  const int ms = NonNegative(c.Int(0, 0));
  DebugLog("[System] fadeFromBlack fadeOutMs=" + std::to_string(ms) + "\n");
  const bool ok = FadeToBlack(0, 0, ms);
  DebugLog("[System] fadeFromBlack FadeToBlack(0,0," + std::to_string(ms) + ") -> " + (ok ? "ok" : "failed") + "\n");
  if (ok && ms >= 1) {
    PumpWaitMs(ms);
  } else if (ok) {
    DebugLog("[System] fadeFromBlack immediate ClearOverlay\n");
    ClearFade();
  }
  return Answer(c, "fadeFromBlack", ok);
}

bool FadeToColorMethod(ApiCall& c) {
  if (c.Count() < 4) return c.Fail("System.fadeToColor requires 4 arguments (fadeInMs, r, g, b)");
  const int ms = NonNegative(c.Int(0, 0));
  const bool ok = FadeToColor(ms, kHeldVeilMs, 0, c.Int(1, 255), c.Int(2, 255), c.Int(3, 255));
  if (ok && ms >= 1) PumpWaitMs(ms);
  return Answer(c, "fadeToColor", ok);
}

bool FadeFromColorMethod(ApiCall& c) {
  if (c.Count() < 4) return c.Fail("System.fadeFromColor requires 4 arguments (fadeOutMs, r, g, b)");
  const int ms = NonNegative(c.Int(0, 0));
  const bool ok = FadeToColor(0, 0, ms, c.Int(1, 255), c.Int(2, 255), c.Int(3, 255));
  if (ok && ms >= 1) {
    PumpWaitMs(ms);
  } else if (ok) {
    ClearFade();
  }
  return Answer(c, "fadeFromColor", ok);
}

// Values below 1 count as 0.
int Positive(int ms) { return ms < 1 ? 0 : ms; }

bool SetLoadFade(ApiCall& c) {
  ScenarioRunState& run = GetScenarioRunState();
  run.loadFadeOutMs = Positive(c.Int(0, 300));
  run.loadFadeHoldMs = Positive(c.Int(1, 200));
  run.loadFadeReturnMs = Positive(c.Int(2, 400));
  return c.Ok("System.setLoadFade ok");
}

bool SetLoadFadeIn(ApiCall& c) {
  const int ms = NonNegative(c.Int(0, 0));
  GetScenarioRunState().loadFadeReturnMs = ms;
  return c.Ok("System.setLoadFadeIn: " + std::to_string(ms));
}

bool GetLoadFadeIn(ApiCall& c) { return c.Ok(std::to_string(GetScenarioRunState().loadFadeReturnMs)); }

bool SetCloseFade(ApiCall& c) {
  const int ms = NonNegative(c.Int(0, 800));
  SetCloseFadeMs(ms);
  return c.Ok("System.setCloseFade: " + std::to_string(ms));
}

bool SetFadeEasing(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("System.setFadeEasing requires (fadeInMode, fadeOutMode)");
  const int in = c.Int(0, 1);
  const int out = c.Int(1, 2);
  SetScreenFadeEasing(in, out);
  return c.Ok("System.setFadeEasing(" + std::to_string(in) + ", " + std::to_string(out) + ") ok");
}

// ---- captures ----

bool CaptureGrab(ApiCall& c) {
  return c.Ok(std::string("System.captureGrab ") + (GrabHeldFrame() ? "ok" : "failed"));
}

bool CaptureScreen(ApiCall& c) {
  const bool ok = c.Text(0) == "ask" ? CaptureScreenWithDialog()
                                     : CaptureScreenToFolder({GetExeDirectory(), GetSaveFolderPath()}, nullptr);
  return c.Ok(std::string("System.captureScreen ") + (ok ? "ok" : "failed"));
}

// ---- saveLoad ----

bool SetThumbnailOverride(ApiCall& c) {
  const char* name = "System.saveLoad.setThumbnailOverride";
  if (c.Count() < 2) return c.Fail(std::string(name) + " requires 2 arguments (pattern, image)");
  const std::string pattern = c.Text(0);
  const std::string image = c.Text(1);
  if (pattern.empty() || image.empty()) return c.Fail(std::string(name) + ": pattern and image must not be empty");
  auto& rules = GetThumbnailOverride().rules;
  auto it = std::find_if(rules.begin(), rules.end(), [&](const auto& rule) { return rule.first == pattern; });
  if (it != rules.end()) {
    it->second = image;
  } else {
    rules.emplace_back(pattern, image);
  }
  return c.Ok(std::string(name) + " " + pattern + " " + image);
}

bool ClearThumbnailOverride(ApiCall& c) {
  auto& rules = GetThumbnailOverride().rules;
  if (!c.Has(0)) {
    rules.clear();
    return c.Ok("System.saveLoad.clearThumbnailOverride (all)");
  }
  const std::string pattern = c.Text(0);
  std::erase_if(rules, [&](const auto& rule) { return rule.first == pattern; });
  return c.Ok("System.saveLoad.clearThumbnailOverride " + pattern);
}

bool SetCustomDialog(ApiCall& c) {
  const bool on = !c.Has(0) || c.Int(0, 0) != 0;
  GetSaveLoadDialogLook().custom = on;
  return c.Ok(std::string("System.saveLoad.setCustomDialog ") + OneZero(on));
}

bool GetCustomDialog(ApiCall& c) { return c.Bare(OneZero(GetSaveLoadDialogLook().custom)); }

bool SetDialogText(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("System.saveLoad.setDialogText requires 2 arguments (key, text)");
  const std::string key = Trim(c.Text(0));
  GetSaveLoadDialogLook().texts[key] = c.Text(1);
  return c.Ok("System.saveLoad.setDialogText " + key);
}

bool SetDialogColor(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("System.saveLoad.setDialogColor requires 2 arguments (key, color)");
  const std::string key = Trim(c.Text(0));
  const std::string colour = Trim(c.Text(1));
  SaveLoadDialogLook& look = GetSaveLoadDialogLook();
  if (colour.empty()) {
    look.colours.erase(key);
  } else {
    std::uint32_t argb = 0;
    if (!ParseHashColor(colour, &argb)) {
      return c.Fail("System.saveLoad.setDialogColor: color must be #RRGGBB or #AARRGGBB: " + colour);
    }
    look.colours[key] = argb;
  }
  return c.Ok("System.saveLoad.setDialogColor " + key + " " + colour);
}

constexpr ApiMethod kMethods[] = {
    // args: fadeInMs: int; answer: "System.fadeToBlack -> ok", else "System.fadeToBlack -> failed"; does: fades the
    //   screen to black over the time, waits for it and stays black
    {"fadeToBlack", &FadeToBlackMethod},
    // args: fadeOutMs: int; answer: "System.fadeFromBlack -> ok", or "System.fadeFromBlack -> skip (no veil)"; does:
    //   fades the black away over the time and waits for it
    {"fadeFromBlack", &FadeFromBlackMethod},
    // args: fadeInMs: int, r: int = 255, g: int = 255, b: int = 255; answer: "System.fadeToColor -> ok", else
    //   "System.fadeToColor -> failed"; does: fades the screen to the colour over the time and waits for it
    {"fadeToColor", &FadeToColorMethod},
    // args: fadeOutMs: int, r: int = 255, g: int = 255, b: int = 255; answer: "System.fadeFromColor -> ok", else
    //   "System.fadeFromColor -> failed"; does: fades a screen of the colour away over the time and waits for it
    {"fadeFromColor", &FadeFromColorMethod},
    // args: fadeOutMs: int = 300, holdMs: int = 200, fadeInMs: int = 400; answer: "System.setLoadFade ok"; does: the
    //   fade out, the black between and the fade in of loading a save
    {"setLoadFade", &SetLoadFade},
    // args: ms: int = 0; answer: "System.setLoadFadeIn: <ms>"; does: the fade in after loading a save
    {"setLoadFadeIn", &SetLoadFadeIn},
    // args: none; answer: "<ms>"; does: the fade in after loading a save
    {"getLoadFadeIn", &GetLoadFadeIn},
    // args: ms: int = 800; answer: "System.setCloseFade: <ms>"; does: how long the game fades out when it ends
    {"setCloseFade", &SetCloseFade},
    // args: fadeInMode: int, fadeOutMode: int; answer: "System.setFadeEasing(<in>, <out>) ok"; does: the curves of
    //   the title's fades, the system-UI fade the title comes and goes with and what fades in after it (0 linear,
    //   1 ease-out, 2 ease-in, 3 smoothstep; another mode gives 1 in, 2 out), the two Title.setFadeEasing sets; a
    //   screen's own crossfade (a settings screen opened from the title) keeps its curve
    {"setFadeEasing", &SetFadeEasing},
    // args: none; answer: "System.captureGrab ok", else "System.captureGrab failed"; does: holds a copy of the screen
    //   (for a save's picture)
    {"captureGrab", &CaptureGrab},
    // args: mode: text = none; answer: "System.captureScreen ok", else "System.captureScreen failed"; does: saves a
    //   screenshot to the screenshot folder; "ask" asks the player where
    {"captureScreen", &CaptureScreen},
    // args: pattern: text, image: text; answer: "System.saveLoad.setThumbnailOverride <pattern> <image>"; does: a save
    //   made where the pattern matches shows the image in place of its screenshot
    {"saveLoad.setThumbnailOverride", &SetThumbnailOverride},
    // args: pattern: text = none; answer: "System.saveLoad.clearThumbnailOverride <pattern>", or "... (all)"; does:
    //   removes the pattern's image, or every one
    {"saveLoad.clearThumbnailOverride", &ClearThumbnailOverride},
    // args: on: int; answer: "System.saveLoad.setCustomDialog <on>"; does: whether saving and loading use the game's
    //   own dialog in place of the engine's
    {"saveLoad.setCustomDialog", &SetCustomDialog},
    // args: none; answer: "1" or "0"; does: whether saving and loading use the game's own dialog
    {"saveLoad.getCustomDialog", &GetCustomDialog},
    // args: key: text, text: text; answer: "System.saveLoad.setDialogText <key>"; does: a text of the save and load
    //   dialog; empty gives the default back
    {"saveLoad.setDialogText", &SetDialogText},
    // args: key: text, color: text; answer: "System.saveLoad.setDialogColor <key> <color>"; does: a colour (#RRGGBB or
    //   #AARRGGBB) of the save and load dialog; empty gives the default back
    {"saveLoad.setDialogColor", &SetDialogColor},
};

}  // namespace

std::span<const ApiMethod> SystemFadeMethods() { return kMethods; }

}  // namespace torvex
