// Arguments of the eyecatch and scene-transition commands, their defaults and
// the scene-transition presets and registered definitions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/scenario/transitions/eyecatch_definition.h"

namespace torvex {

// Starting values that ParseEyecatchArgs copies into a request before it reads the arguments.
struct EyecatchDefaults {
  EyecatchDefaults() = default;
  static EyecatchDefaults& Instance();

  std::int32_t show_ms = 2000;
  std::int32_t in_ms = 500;
  std::int32_t out_ms = 500;
  std::string rule;
  std::int32_t vague = 64;
  std::string se;
  std::string bgm = "keep";
  std::int32_t bgmfade_ms = -1;
  bool keep = false;
  bool skip = true;
  bool hide_message = true;
  bool hide_menubar = true;
  std::int32_t msgfade_ms = 0;
};

// The outcome of one eyecatch command. ParseEyecatchArgs resets it first, so values left from an
// earlier use do not survive.
struct EyecatchPlayRequest {
  bool definition_form = false;
  std::string name;
  // Stays -1 in the definition form when no show time is given; accepted times start at 0.
  std::int32_t show_ms = -1;
  std::int32_t in_ms = 500;
  std::int32_t out_ms = 500;
  std::string rule;
  std::int32_t vague = 64;
  std::string se;
  bool keep = false;
  bool skip = true;
  std::uint8_t wait = 0;  ///< 0 time, 1 click
  std::string bgm = "keep";
  std::int32_t bgmfade_ms = -1;
  // Tells `rule=none` from a command that names no rule, since both can leave `rule` empty.
  bool rule_given = false;
  bool in_given = false;
  bool out_given = false;
  std::int32_t msgfade_ms = 0;

  /// Fade time of the old BGM, also the delay of the switch.
  std::int32_t BgmFadeMs() const;
  /// Starts the fade-out of the BGM before the eyecatch.
  void FadeBgm(bool immediate) const;
  /// Stops or changes the BGM as the request says.
  void ApplyBgm() const;
};

// The outcome of one scene-transition command. Some fields start at a value outside the range
// their key accepts, which shows that the key was not given.
struct SceneTransParams {
  std::int32_t mode = 0;  ///< 0 scene_trans, 1 scene_trans_in, 2 scene_trans_out
  std::string type;
  std::int32_t in_ms = 500;
  std::int32_t out_ms = 500;
  std::int32_t show_ms = 1200;
  // Also set by `in` and `out` among the default options, not only by the command itself.
  bool in_given = false, out_given = false;
  std::int32_t color = 0x000000;
  std::int32_t color2 = 0xFFFFFF;
  bool color_given = false;
  std::string pattern;
  std::string dir;
  // The key accepts 2 to 64, so 0 means not given.
  std::int32_t count = 0;
  // The key accepts 0 to 255, so -1 means not given.
  std::int32_t vague = -1;
  std::string rule;
  // Part of the picture cache key: the same seed, colour and frame give the same line picture.
  std::int32_t seed = 1;
  std::int32_t frame = 70;
  std::string text;
  std::int32_t textcolor = 0xFFFFFF;
  std::int32_t textsize = 40;
  std::string textpos = "center";
  // `textoutline=none` clears this without touching the colour below.
  bool textoutline_on = true;
  std::int32_t textoutline_colour = 0x000000;
  std::string bg;
  std::int32_t bgx = 0, bgy = 0;
  bool chara_keep = false;
  std::string se;
  bool skip = true;
  bool wait_click = false;
  bool hide_message = true, hide_menubar = true;
  std::int32_t msgfade_ms = 0;
  std::vector<std::string> given_options;  ///< "key=value", at most 32
};

struct SceneTransDefaults {
  static SceneTransDefaults& Instance();
  std::string type = "fade";
  // Applied in order through ApplySceneTransKey for each parse, so with a repeated key the last
  // one wins.
  std::vector<std::pair<std::string, std::string>> options;
  bool hide_message = true;
  bool hide_menubar = true;
  std::int32_t msgfade = 0;
};
/// The process-wide scene-transition defaults.
struct SceneTransDefault {
  static SceneTransDefaults& Instance() { return SceneTransDefaults::Instance(); }
};

// A named shorthand that ParseSceneTransArgsWithPresets replaces with its base type and arguments.
struct SceneTransPreset {
  std::string name;
  // Must not name another preset; the parse fails if it does.
  std::string base_type;
  // Written like command arguments and placed before the command's own, which can therefore
  // override options given here.
  std::vector<std::string> arguments;
};

// Both lookups return the first entry of that name, or null, as a pointer into these vectors;
// adding or removing entries can invalidate it.
struct SceneTransCustomDefs {
  static SceneTransCustomDefs& Instance();
  const SceneTransPreset* FindPreset(const std::string& name) const;
  const std::string* FindDefinition(const std::string& name) const;

  std::vector<SceneTransPreset> presets;                          ///< at most 64
  std::vector<std::pair<std::string, std::string>> definitions;  ///< at most 32
};

bool ParseEyecatchArgs(bool definition_form, const std::vector<std::string>& arguments,
                       const EyecatchDefaults& defaults, EyecatchPlayRequest& request, std::string& error);
bool ApplyEyecatchKey(const std::string& key, const std::string& value, EyecatchPlayRequest& request,
                      std::string& error);

// `type_index` is an output: the position of the plain type word in `arguments`, or -1.
bool ParseSceneTransArgs(std::int32_t mode, const std::vector<std::string>& arguments,
                         const SceneTransDefaults& defaults, SceneTransParams& params, std::string& error,
                         int& type_index);
bool ParseSceneTransArgsWithPresets(std::int32_t mode, const std::vector<std::string>& arguments,
                                    const SceneTransDefaults& defaults, SceneTransParams& params,
                                    std::string& error);
bool ApplySceneTransKey(const std::string& key, const std::string& value, SceneTransParams& params,
                        std::string& error);

}  // namespace torvex
