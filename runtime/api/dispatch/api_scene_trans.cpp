// The SceneTrans and Eyecatch objects: the defaults, presets and custom
// definitions of scene transitions, playing one directly, and the eyecatch
// defaults.
#include <algorithm>
#include <span>
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/effects/definition_tokens.h"
#include "runtime/scenario/transitions/definition_values.h"
#include "runtime/scenario/transitions/transition_params.h"
#include "runtime/script/scene_trans_registry.h"
#include "runtime/core/debug_log.h"
#include "runtime/script/transition_bridges.h"

namespace torvex {
namespace {

constexpr int kMaxHideFadeMs = 60000;
constexpr int kMaxEyecatchMs = 600000;

std::string HideSetText(bool message, bool menubar) {
  if (message && menubar) return "message,menubar";
  if (message) return "message";
  return menubar ? "menubar" : "none";
}

// Reads the hide words and the optional fade time into the three fields.
bool ReadHideSet(ApiCall& c, bool* message, bool* menubar, std::int32_t* fade_ms) {
  HideFlags flags;
  if (!ParseHideList(flags, c.Text(0, "message,menubar"))) return false;
  *message = flags.message;
  *menubar = flags.menubar;
  if (c.Has(1)) *fade_ms = std::clamp(c.Int(1, 0), 0, kMaxHideFadeMs);
  return true;
}

// SceneTrans failures also go to the debug log.
bool TransFail(ApiCall& c, const std::string& text) {
  DebugLog("[画面遷移] " + text + "\n");
  return c.Fail(text);
}

std::string TransMethod(const ApiCall& c) { return "SceneTrans." + c.call.method; }

bool TransOkOr(ApiCall& c, bool ok, const std::string& reason) {
  return ok ? c.Ok(TransMethod(c) + " ok") : TransFail(c, TransMethod(c) + " failed: " + reason);
}

bool SetDefault(ApiCall& c) {
  if (c.Count() < 2) return TransFail(c, "SceneTrans.setDefault(キー, 値)");
  const std::string key = c.Text(0);
  const std::string value = c.Text(1);
  std::string error;
  if (!SetSceneTransDefault(key, value, &error)) return TransFail(c, "SceneTrans.setDefault: " + error);
  return c.Ok("SceneTrans.setDefault " + key + "=" + value);
}

bool SetTransHide(ApiCall& c) {
  SceneTransDefaults& d = SceneTransDefault::Instance();
  if (!ReadHideSet(c, &d.hide_message, &d.hide_menubar, &d.msgfade)) {
    return TransFail(c, "SceneTrans.setHide: 知らない語です: " + c.Text(0, "message,menubar"));
  }
  return c.Ok("SceneTrans.setHide " + HideSetText(d.hide_message, d.hide_menubar));
}

bool ResetTransDefaults(ApiCall& c) {
  ResetSceneTransDefaults();
  return c.Ok("SceneTrans.resetDefaults");
}

bool PlayKind(ApiCall& c, int kind) {
  if (PlaySceneTransBridge(kind, c.Text(0).c_str()) != 0) return c.Ok(TransMethod(c) + " ok");
  return TransFail(c, TransMethod(c) + " failed");
}
bool Play(ApiCall& c) { return PlayKind(c, 0); }
bool PlayIn(ApiCall& c) { return PlayKind(c, 1); }
bool PlayOut(ApiCall& c) { return PlayKind(c, 2); }

bool SetPreset(ApiCall& c) {
  std::string error;
  const bool ok = SetSceneTransPreset(c.Text(0), c.Text(1), &error);
  return TransOkOr(c, ok, error);
}

bool Define(ApiCall& c) {
  std::string error;
  const bool ok = DefineSceneTrans(c.Text(0), c.Text(1), &error);
  return TransOkOr(c, ok, error);
}

bool RemovePreset(ApiCall& c) { return TransOkOr(c, RemoveSceneTransPreset(c.Text(0)), {}); }
bool Undefine(ApiCall& c) { return TransOkOr(c, RemoveSceneTransDefinition(c.Text(0)), {}); }

bool ClearCustom(ApiCall& c) {
  ClearSceneTransCustom();
  return TransOkOr(c, true, {});
}

constexpr ApiMethod kSceneTransMethods[] = {
    // args: key: text, value: text; answer: "SceneTrans.setDefault <key>=<value>"; does: a default of the scene
    //   transitions (type, or a key of scene_trans); an empty value or "-" removes it
    {"setDefault", &SetDefault},
    // args: hide: text = "message,menubar" (message, menubar or none, joined by commas), fadeMs: int = the stored one;
    //   answer: "SceneTrans.setHide <hide>"; does: what a scene transition hides while it plays, and how fast the
    //   message window fades (at most 60000 ms)
    {"setHide", &SetTransHide},
    // args: none; answer: "SceneTrans.resetDefaults"; does: puts the scene transition defaults back
    {"resetDefaults", &ResetTransDefaults},
    // args: arguments: text (as scene_trans is written); answer: "SceneTrans.play ok" or "SceneTrans.play failed";
    //   does: as scene_trans: covers the screen and opens it again
    {"play", &Play},
    // args: arguments: text (as scene_trans_in is written); answer: "SceneTrans.playIn ok" or "SceneTrans.playIn
    //   failed"; does: as scene_trans_in: covers the screen and keeps it covered
    {"playIn", &PlayIn},
    // args: arguments: text = none; answer: "SceneTrans.playOut ok" or "SceneTrans.playOut failed"; does: as
    //   scene_trans_out: opens the covered screen
    {"playOut", &PlayOut},
    // args: name: text, body: text ("type key=value ..."); answer: "SceneTrans.setPreset ok", or "SceneTrans.setPreset
    //   failed: <reason>"; does: a named set of a type and its keys, usable as a type
    {"setPreset", &SetPreset},
    // args: name: text, definition: text; answer: "SceneTrans.define ok", or "SceneTrans.define failed: <reason>";
    //   does: a transition type of its own from a definition text ("transition 1" first); the name is 1-32 letters,
    //   digits, "_" or "-"
    {"define", &Define},
    // args: name: text; answer: "SceneTrans.removePreset ok" or "SceneTrans.removePreset failed: "; does: removes the
    //   preset
    {"removePreset", &RemovePreset},
    // args: name: text; answer: "SceneTrans.undefine ok" or "SceneTrans.undefine failed: "; does: removes the defined
    //   type
    {"undefine", &Undefine},
    // args: none; answer: "SceneTrans.clearCustom ok"; does: removes every preset and defined type (the defaults stay)
    {"clearCustom", &ClearCustom},
};

EyecatchDefaults& Eyecatch() { return EyecatchDefaults::Instance(); }

// "none" and the empty text clear; anything else must be a usable asset name.
bool ReadOptionalAssetName(const std::string& text, std::string* out) {
  if (text.empty() || text == "none") {
    out->clear();
    return true;
  }
  if (!IsUsableAssetPath(text)) return false;
  *out = text;
  return true;
}

bool SetDefaultTime(ApiCall& c) {
  const int times[] = {c.Int(0, -1), c.Int(1, -1), c.Int(2, -1)};
  if (std::any_of(std::begin(times), std::end(times), [](int t) { return t > kMaxEyecatchMs; })) {
    return c.Fail("Eyecatch.setDefaultTime: 600000 ms まで");
  }
  std::int32_t* fields[] = {&Eyecatch().show_ms, &Eyecatch().in_ms, &Eyecatch().out_ms};
  for (int i = 0; i < 3; ++i) {
    if (times[i] >= 0) *fields[i] = times[i];
  }
  return c.Ok("Eyecatch.setDefaultTime " + std::to_string(Eyecatch().show_ms) + " " +
              std::to_string(Eyecatch().in_ms) + " " + std::to_string(Eyecatch().out_ms));
}

bool SetDefaultRule(ApiCall& c) {
  const std::string rule = c.Text(0);
  std::string stored;
  if (!ReadOptionalAssetName(rule, &stored)) return c.Fail("Eyecatch.setDefaultRule: 使えない名前です: " + rule);
  Eyecatch().rule = stored;
  Eyecatch().vague = std::clamp(c.Int(1, Eyecatch().vague), 0, 255);
  return c.Ok("Eyecatch.setDefaultRule " + (stored.empty() ? std::string("(fade)") : stored));
}

bool SetDefaultSe(ApiCall& c) {
  const std::string se = c.Text(0);
  std::string stored;
  if (!ReadOptionalAssetName(se, &stored)) return c.Fail("Eyecatch.setDefaultSe: 使えない名前です: " + se);
  Eyecatch().se = stored;
  return c.Ok("Eyecatch.setDefaultSe " + (stored.empty() ? std::string("(none)") : stored));
}

bool SetDefaultBgm(ApiCall& c) {
  std::string mode = c.Text(0);
  if (mode.empty()) mode = "keep";
  if (mode != "keep" && mode != "stop" && !IsUsableAssetPath(mode)) {
    return c.Fail("Eyecatch.setDefaultBgm: 使えない名前です: " + mode);
  }
  Eyecatch().bgm = mode;
  Eyecatch().bgmfade_ms = c.Int(1, -1);
  return c.Ok("Eyecatch.setDefaultBgm " + mode);
}

bool SetDefaultKeep(ApiCall& c) {
  Eyecatch().keep = c.Bool(0, false);
  return c.Ok(std::string("Eyecatch.setDefaultKeep ") + OneZero(Eyecatch().keep));
}

bool SetDefaultSkip(ApiCall& c) {
  Eyecatch().skip = c.Bool(0, true);
  return c.Ok(std::string("Eyecatch.setDefaultSkip ") + OneZero(Eyecatch().skip));
}

bool SetEyecatchHide(ApiCall& c) {
  EyecatchDefaults& d = Eyecatch();
  if (!ReadHideSet(c, &d.hide_message, &d.hide_menubar, &d.msgfade_ms)) {
    return c.Fail("Eyecatch.setHide: message・menubar・none を , で並べてください: " + c.Text(0, "message,menubar"));
  }
  return c.Ok("Eyecatch.setHide " + HideSetText(d.hide_message, d.hide_menubar) + " fade=" +
              std::to_string(d.msgfade_ms));
}

bool ResetEyecatchDefaults(ApiCall& c) {
  Eyecatch() = EyecatchDefaults();
  return c.Ok("Eyecatch.resetDefaults ok");
}

constexpr ApiMethod kEyecatchMethods[] = {
    // args: showMs: int = -1, inMs: int = -1, outMs: int = -1; answer: "Eyecatch.setDefaultTime <show> <in> <out>";
    //   does: the eyecatches' default times, each when 0 or more (at most 600000)
    {"setDefaultTime", &SetDefaultTime},
    // args: rule: text = none, vague: int = the stored one; answer: "Eyecatch.setDefaultRule <rule>" ("(fade)" for
    //   none); does: the rule picture the eyecatches fade through by default ("none": a plain fade), with its softness
    //   0 to 255
    {"setDefaultRule", &SetDefaultRule},
    // args: se: text = none; answer: "Eyecatch.setDefaultSe <se>" ("(none)" for none); does: the sound an eyecatch
    //   plays by default
    {"setDefaultSe", &SetDefaultSe},
    // args: bgm: text = "keep", fadeMs: int = -1; answer: "Eyecatch.setDefaultBgm <bgm>"; does: what happens to the
    //   music during an eyecatch: "keep", "stop", or a file to play
    {"setDefaultBgm", &SetDefaultBgm},
    // args: on: bool = false; answer: "Eyecatch.setDefaultKeep 1" or "... 0"; does: whether the eyecatch's picture
    //   stays on the screen after it
    {"setDefaultKeep", &SetDefaultKeep},
    // args: on: bool = true; answer: "Eyecatch.setDefaultSkip 1" or "... 0"; does: whether a click may skip an eyecatch
    {"setDefaultSkip", &SetDefaultSkip},
    // args: hide: text = "message,menubar", fadeMs: int = the stored one; answer: "Eyecatch.setHide <hide> fade=<ms>";
    //   does: what an eyecatch hides while it plays, and how fast the message window fades
    {"setHide", &SetEyecatchHide},
    // args: none; answer: "Eyecatch.resetDefaults ok"; does: puts the eyecatch defaults back
    {"resetDefaults", &ResetEyecatchDefaults},
};

const ApiMethod* FindMethod(std::span<const ApiMethod> table, const std::string& name) {
  for (const ApiMethod& m : table) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

}  // namespace

bool SceneTransApiObject(ApiCall& c) {
  const ApiMethod* m = FindMethod(kSceneTransMethods, c.call.method);
  return m != nullptr ? m->fn(c) : TransFail(c, "SceneTrans: 知らないメソッドです: " + c.call.method);
}

bool EyecatchApiObject(ApiCall& c) {
  const ApiMethod* m = FindMethod(kEyecatchMethods, c.call.method);
  return m != nullptr ? m->fn(c) : c.Fail("Eyecatch: 知らない関数です: " + c.call.method);
}

}  // namespace torvex
