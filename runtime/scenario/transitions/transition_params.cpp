/*
 * Turns the argument lists of the eyecatch and scene-transition commands into filled and checked
 * request structs. Both parsers reset the struct, load the defaults, then walk the arguments in
 * order: plain words fill numbered slots and key=value pairs go through the Apply functions, so a
 * later argument replaces an earlier one. Checks on the finished names follow the loop. For scene
 * transitions, ParseSceneTransArgsWithPresets parses once to learn the type and, when it names a
 * preset, parses again with the preset's arguments put in front. A failure returns false with the
 * message in error.
 */
#include "runtime/scenario/transitions/transition_params.h"

#include <algorithm>
#include <cstdlib>

#include "runtime/render/cutin_filter_state.h"
#include "runtime/effects/definition_tokens.h"
#include "runtime/scenario/transitions/definition_values.h"

namespace torvex {
namespace {

// Counts plain words and options together; it is checked on the command's own list and again on
// the list a preset expands to.
constexpr std::size_t kMaxArguments = 40;
// Options past this number still take effect; they are just not recorded in given_options.
constexpr std::size_t kMaxGivenOptions = 32;

// Touches A to Z only, so the bytes of multi-byte UTF-8 characters pass through unchanged.
std::string LowerAscii(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

// An empty argument and one that starts with `=` count as plain words, because neither has a key
// in front of the sign.
bool IsPositional(const std::string& argument) {
  const std::size_t eq = argument.find('=');
  return argument.empty() || eq == std::string::npos || eq == 0;
}

// These words leave the value as the defaults or an earlier argument set it. The match is
// case-sensitive.
bool IsKeepWord(const std::string& text) { return text == "-" || text == "default"; }

// Splits "key=value": the key lower-cased.
void SplitOption(const std::string& argument, std::string& key, std::string& value) {
  // Cuts at the first `=` only, so `rule=a=b` gives the key `rule` and the value `a=b`. Callers
  // check IsPositional first, which guarantees that the sign is there.
  const std::size_t eq = argument.find('=');
  key = LowerAscii(argument.substr(0, eq));
  value = argument.substr(eq + 1);
}

// Removes one pair of equal quotes. A lone quote character or a mixed pair such as `"a'` stays as
// it is.
std::string Unquote(const std::string& value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Both bounds are allowed values. `value` is written only on success, so a refused number leaves
// the earlier one in place.
bool ReadInt(const std::string& text, std::int32_t low, std::int32_t high, std::int32_t& value) {
  std::int32_t v = 0;
  if (!ParseDefinitionInt(text, v) || v < low || v > high) return false;
  value = v;
  return true;
}

// A name of a picture, rule or sound: `none` gives empty.
bool ReadOptionalAsset(const std::string& value, std::string& out) {
  if (value == "none") {
    out.clear();
    return true;
  }
  if (!IsUsableAssetPath(value)) return false;
  out = value;
  return true;
}

bool IsUsableTypeName(const std::string& type) { return IsUsableNameForm(type, 128); }

// For a name that is not built-in only the form is checked here, not whether a preset or
// definition of that name exists.
bool IsUsableSceneType(const std::string& type) { return IsBuiltinSceneTransType(type) || IsUsableTypeName(type); }

}  // namespace

EyecatchDefaults& EyecatchDefaults::Instance() {
  static EyecatchDefaults defaults;
  return defaults;
}

SceneTransDefaults& SceneTransDefaults::Instance() {
  static SceneTransDefaults defaults;
  return defaults;
}

SceneTransCustomDefs& SceneTransCustomDefs::Instance() {
  static SceneTransCustomDefs defs;
  return defs;
}

// Returns the first match. The pointer leads into `presets`, so it must not be kept across a
// change of that vector.
const SceneTransPreset* SceneTransCustomDefs::FindPreset(const std::string& name) const {
  for (const SceneTransPreset& p : presets) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

const std::string* SceneTransCustomDefs::FindDefinition(const std::string& name) const {
  // The binding must be a reference: the function returns the address of the stored text, and a
  // copy would be gone on return.
  for (const auto& [n, text] : definitions) {
    if (n == name) return &text;
  }
  return nullptr;
}

// Sets one option on the request. Names for rule, se and bgm are stored here without a check;
// ParseEyecatchArgs checks them once the whole list is read, so another caller has to do that
// itself.
bool ApplyEyecatchKey(const std::string& key, const std::string& value, EyecatchPlayRequest& request,
                      std::string& error) {
  bool ok = true;
  if (key == "show") {
    ok = ReadInt(value, 0, 600000, request.show_ms);
  } else if (key == "in") {
    request.in_given = true;
    ok = ParseMilliseconds(value, request.in_ms);
  } else if (key == "out") {
    request.out_given = true;
    ok = ParseMilliseconds(value, request.out_ms);
  } else if (key == "rule") {
    request.rule = value == "none" ? std::string() : value;
    request.rule_given = true;
  } else if (key == "vague") {
    ok = ReadInt(value, 0, 255, request.vague);
  } else if (key == "se") {
    request.se = value == "none" ? std::string() : value;
  } else if (key == "keep") {
    ok = ParseSwitchWord(value, request.keep);
  } else if (key == "skip") {
    ok = ParseSwitchWord(value, request.skip);
  } else if (key == "noskip") {
    bool no = false;
    ok = ParseSwitchWord(value, no);
    // The switch is inverted: a true `noskip` clears skip and a false one sets it. Whichever of
    // `skip` and `noskip` comes last decides.
    if (ok) request.skip = !no;
  } else if (key == "wait") {
    ok = value == "click" || value == "time";
    if (ok) request.wait = value == "click" ? 1 : 0;
  } else if (key == "bgm") {
    // An empty value means `keep`, so the request does not end up with an empty bgm name.
    request.bgm = value.empty() ? "keep" : value;
  } else if (key == "bgmfade") {
    ok = ParseMilliseconds(value, request.bgmfade_ms);
  } else if (key == "msgfade") {
    ok = ReadInt(value, 0, 60000, request.msgfade_ms);
  } else {
    error = "知らないキーです: " + key;
    return false;
  }
  // A failed check ends in FormatValueError, whose result becomes the return value.
  return ok || FormatValueError(key, value, error);
}

bool ParseEyecatchArgs(bool definition_form, const std::vector<std::string>& arguments,
                       const EyecatchDefaults& defaults, EyecatchPlayRequest& request, std::string& error) {
  request = EyecatchPlayRequest();
  request.definition_form = definition_form;
  request.in_ms = defaults.in_ms;
  request.out_ms = defaults.out_ms;
  request.rule = defaults.rule;
  request.vague = defaults.vague;
  request.se = defaults.se;
  request.keep = defaults.keep;
  request.skip = defaults.skip;
  request.bgm = defaults.bgm;
  request.bgmfade_ms = defaults.bgmfade_ms;
  // The default does not pass through ReadInt here, so it is brought into the same range that the
  // `msgfade` key accepts.
  request.msgfade_ms = std::clamp(defaults.msgfade_ms, 0, 60000);
  // ReadInt accepts nothing below 0 for this field, so -1 in the definition form means that no
  // show time was given.
  request.show_ms = definition_form ? -1 : defaults.show_ms;
  error.clear();

  int slot = 0;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    // The first argument is taken as the name even when it contains `=`, so a picture called `a=b`
    // still works.
    if (i > 0 && !IsPositional(arg)) {
      std::string key, value;
      SplitOption(arg, key, value);
      if (IsKeepWord(value)) continue;
      if (!ApplyEyecatchKey(key, value, request, error)) return false;
      continue;
    }
    // Slots: name, show, in (picture form only), out, rule, se.
    const int current = slot++;
    // The definition form takes only name and show time as plain words; its other settings have to
    // be written as key=value.
    const int last_slot = definition_form ? 1 : 5;
    if (current > last_slot) return FormatValueError("引数が多すぎます", arg, error);
    if (current == 0) {
      request.name = arg;
      continue;
    }
    // A keep word still uses up its slot: `pic - 300` leaves the show time alone and sets in_ms to
    // 300.
    if (IsKeepWord(arg)) continue;
    switch (current) {
      case 1:
        if (!ReadInt(arg, 0, 600000, request.show_ms)) return FormatValueError("見せるms", arg, error);
        break;
      case 2:
        request.in_given = true;
        if (!ParseMilliseconds(arg, request.in_ms)) return FormatValueError("入りms", arg, error);
        break;
      case 3:
        request.out_given = true;
        if (!ParseMilliseconds(arg, request.out_ms)) return FormatValueError("出ms", arg, error);
        break;
      case 4:
        request.rule = arg == "none" ? std::string() : arg;
        request.rule_given = true;
        break;
      default:
        request.se = arg == "none" ? std::string() : arg;
        break;
    }
  }

  // Also catches an empty argument list, since the loop then never sets a name.
  if (request.name.empty()) {
    error = definition_form ? "定義の名前がありません" : "絵の名前がありません";
    return false;
  }
  if (!IsUsableNameForm(request.name, definition_form ? 128 : 260)) {
    error = "使えない名前です: " + request.name;
    return false;
  }
  // Empty means no rule picture and needs no check. The test covers a rule that came from the
  // defaults as well as one from an argument.
  if (!request.rule.empty() && !IsUsableAssetPath(request.rule)) {
    error = "ルール画像に使えない名前です: " + request.rule;
    return false;
  }
  if (!request.se.empty() && !IsUsableAssetPath(request.se)) {
    error = "効果音に使えない名前です: " + request.se;
    return false;
  }
  // `keep` and `stop` are commands rather than names, so they bypass the path check.
  if (request.bgm != "keep" && request.bgm != "stop" && !IsUsableAssetPath(request.bgm)) {
    error = "bgm に使えない名前です: " + request.bgm;
    return false;
  }
  return true;
}

// Sets one option, both for the stored defaults and for the command line. Words and names are
// assigned only after their check, so a refused one leaves the earlier value in `p`.
bool ApplySceneTransKey(const std::string& key, const std::string& value, SceneTransParams& p, std::string& error) {
  bool ok = true;
  if (key == "type") {
    ok = IsUsableSceneType(value);
    if (ok) p.type = value;
  } else if (key == "in") {
    ok = ParseMilliseconds(value, p.in_ms);
    // Or-ing keeps the flag set once a valid time has been given; a failed parse does not clear
    // it.
    p.in_given |= ok;
  } else if (key == "out") {
    ok = ParseMilliseconds(value, p.out_ms);
    p.out_given |= ok;
  } else if (key == "show") {
    ok = ParseMilliseconds(value, p.show_ms);
  } else if (key == "color") {
    ok = ParseHexColour(value, p.color);
    p.color_given |= ok;
  } else if (key == "color2") {
    ok = ParseHexColour(value, p.color2);
  } else if (key == "pattern") {
    // `none` is stored as a word, so it stays distinct from the empty string that the field starts
    // with.
    ok = value == "none" || value == "lines" || value == "speed";
    if (ok) p.pattern = value;
  } else if (key == "dir") {
    ok = value == "left" || value == "right" || value == "up" || value == "down";
    if (ok) p.dir = value;
  } else if (key == "count") {
    ok = ReadInt(value, 2, 64, p.count);
  } else if (key == "vague") {
    ok = ReadInt(value, 0, 255, p.vague);
  } else if (key == "rule") {
    ok = IsUsableAssetPath(value);
    if (ok) p.rule = value;
  } else if (key == "seed") {
    ok = ReadInt(value, 0, 2000000000, p.seed);
  } else if (key == "frame") {
    ok = ReadInt(value, 0, 10000, p.frame);
  } else if (key == "text") {
    // The limit is in bytes: kana take three bytes each in UTF-8, so 85 of them fit.
    if (value.size() > 256) {
      error = "text が長すぎます（256 バイトまで）";
      return false;
    }
    // The cast matters where char is signed: bytes of multi-byte characters would be negative
    // there and be refused as control characters. LF is allowed because it separates caption
    // lines.
    if (std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\n'; })) {
      error = "text に使えない文字があります";
      return false;
    }
    p.text = value;
  } else if (key == "textcolor") {
    ok = ParseHexColour(value, p.textcolor);
  } else if (key == "textsize") {
    ok = ReadInt(value, 8, 160, p.textsize);
  } else if (key == "textpos") {
    ok = value == "center" || value == "top" || value == "bottom";
    if (ok) p.textpos = value;
  } else if (key == "textoutline") {
    if (value == "none") {
      // Only the switch is turned off and the colour is kept. A later valid colour turns the
      // outline on again.
      p.textoutline_on = false;
    } else {
      ok = ParseHexColour(value, p.textoutline_colour);
      p.textoutline_on |= ok;
    }
  } else if (key == "bg") {
    ok = ReadOptionalAsset(value, p.bg);
  } else if (key == "bgx" || key == "bgy") {
    // The conditional yields the chosen member itself, not a copy, so ReadInt writes straight into
    // bgx or bgy.
    ok = ReadInt(value, -100000, 100000, key == "bgx" ? p.bgx : p.bgy);
  } else if (key == "chara") {
    ok = value == "keep" || value == "clear";
    if (ok) p.chara_keep = value == "keep";
  } else if (key == "se") {
    ok = ReadOptionalAsset(value, p.se);
  } else if (key == "skip") {
    ok = ParseSwitchWord(value, p.skip);
  } else if (key == "noskip") {
    bool no = false;
    ok = ParseSwitchWord(value, no);
    if (ok) p.skip = !no;
  } else if (key == "wait") {
    ok = value == "click" || value == "time";
    if (ok) p.wait_click = value == "click";
  } else if (key == "hide") {
    // The list is read into fresh flags and replaces both settings together, so a bad list changes
    // neither.
    HideFlags flags;
    ok = ParseHideList(flags, value);
    if (ok) {
      p.hide_message = flags.message;
      p.hide_menubar = flags.menubar;
    }
  } else if (key == "msgfade") {
    ok = ReadInt(value, 0, 60000, p.msgfade_ms);
  } else {
    error = "知らないキーです: " + key;
    return false;
  }
  return ok || FormatValueError(key, value, error);
}

// Parses one list without expanding presets. `type_index` receives the position of the plain word
// in the type slot, or -1 when there was none, so that the preset expansion can drop that word.
bool ParseSceneTransArgs(std::int32_t mode, const std::vector<std::string>& arguments,
                         const SceneTransDefaults& defaults, SceneTransParams& params, std::string& error,
                         int& type_index) {
  params = SceneTransParams();
  params.mode = mode;
  // Mode 2 starts with no type and may end with none; modes 0 and 1 fall back to the default type.
  params.type = mode == 2 ? std::string() : defaults.type;
  params.hide_message = defaults.hide_message;
  params.hide_menubar = defaults.hide_menubar;
  params.msgfade_ms = std::clamp(defaults.msgfade, 0, 60000);
  error.clear();
  type_index = -1;
  // The default options go first so that the command's arguments can replace them. A bad default
  // option fails the command.
  for (const auto& [key, value] : defaults.options) {
    if (!ApplySceneTransKey(key, value, params, error)) return false;
  }
  params.given_options.clear();
  if (arguments.size() > kMaxArguments) {
    error = "引数が多すぎます";
    return false;
  }

  int slot = 0;  // modes 0 and 1: 0 type, 1 time; mode 2: 0 type or out, 1 out
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (!IsPositional(arg)) {
      std::string key, value;
      SplitOption(arg, key, value);
      // Quotes come off before the keep test, so a quoted `"-"` also means keep.
      value = Unquote(value);
      if (IsKeepWord(value)) continue;
      if (!ApplySceneTransKey(key, value, params, error)) return false;
      if (params.given_options.size() < kMaxGivenOptions) params.given_options.push_back(key + "=" + value);
      continue;
    }
    const int current = slot++;
    if (current >= 2) return FormatValueError("引数が多すぎます", arg, error);
    const bool keep = IsKeepWord(arg);
    if (mode != 2) {
      if (current == 0) {
        // Recorded even for a keep word: when the default type is a preset, that word must be left
        // out of the expanded list too.
        type_index = static_cast<int>(i);
        if (!keep) params.type = arg;
      } else if (!keep) {
        if (!ParseMilliseconds(arg, params.in_ms)) {
          return FormatValueError(mode == 1 ? "入りms" : "入り・出のms", arg, error);
        }
        params.in_given = true;
        // In mode 0 one time serves both halves: `fade 300` gives in_ms 300 and out_ms 300. An
        // `out=` written later still replaces the second.
        if (mode == 0) {
          params.out_ms = params.in_ms;
          params.out_given = true;
        }
      }
      continue;
    }
    std::int32_t ms = 0;
    // In mode 2 a first word that reads as milliseconds is the out time, so `300` sets out_ms to
    // 300 and leaves the type alone. Other words are taken as the type.
    if (current == 0 && !keep && ParseMilliseconds(arg, ms)) {
      params.out_ms = ms;
      params.out_given = true;
      slot = 2;  // nothing positional may follow
    } else if (current == 0) {
      type_index = static_cast<int>(i);
      if (!keep) params.type = arg;
    } else if (!keep) {
      if (!ParseMilliseconds(arg, ms)) return FormatValueError("出ms", arg, error);
      params.out_ms = ms;
      params.out_given = true;
    }
  }

  if (mode != 2 && params.type.empty()) {
    error = "型がありません";
    return false;
  }
  // A plain word and the default type were stored without a check, so the name is checked here for
  // all sources.
  if (!params.type.empty() && !IsUsableSceneType(params.type)) {
    error = "使えない型の名前です: " + params.type;
    return false;
  }
  if (mode == 0) return true;
  if (!params.bg.empty()) {
    error = "bg= は scene_trans だけで使えます（_in の後の行で bg を書いてください）";
    return false;
  }
  if (mode == 2 && !params.text.empty()) {
    error = "text= は scene_trans・scene_trans_in で使えます";
    return false;
  }
  return true;
}

// The first pass finds the type by the normal rules, including the default and `type=`. If it
// names a preset, the second pass starts again from fresh params, so nothing of the first remains.
bool ParseSceneTransArgsWithPresets(std::int32_t mode, const std::vector<std::string>& arguments,
                                    const SceneTransDefaults& defaults, SceneTransParams& params,
                                    std::string& error) {
  int type_index = -1;
  if (!ParseSceneTransArgs(mode, arguments, defaults, params, error, type_index)) return false;
  const SceneTransPreset* preset = SceneTransCustomDefs::Instance().FindPreset(params.type);
  if (preset == nullptr) return true;
  const std::string name = preset->name;
  std::vector<std::string> expanded{preset->base_type};
  for (const std::string& arg : preset->arguments) {
    // ParseSceneTransArgs refuses text in mode 2. Dropping it here lets one preset with a caption
    // serve the out command as well.
    if (mode == 2 && arg.size() > 4 && arg.compare(0, 5, "text=") == 0) continue;
    expanded.push_back(arg);
  }
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // The command's type would displace the preset's base type, so it is dropped. The rest goes
    // last and wins: for a preset `soft` with base `fade` and `in=300`, `soft 800` becomes `fade
    // in=300 800`, and in_ms ends at 800.
    if (static_cast<int>(i) == type_index || LowerAscii(arguments[i].substr(0, 5)) == "type=") continue;
    expanded.push_back(arguments[i]);
  }
  if (expanded.size() > kMaxArguments) {
    error = "組 " + name + ": 引数が多すぎます";
    return false;
  }
  std::string inner;
  if (!ParseSceneTransArgs(mode, expanded, defaults, params, inner, type_index)) {
    error = "組 " + name + ": " + inner;
    return false;
  }
  // Presets go one level deep only. A second preset name is refused instead of expanded, which
  // also rules out endless nesting.
  if (SceneTransCustomDefs::Instance().FindPreset(params.type) != nullptr) {
    error = "組の型に組は書けません: " + name;
    return false;
  }
  return true;
}

}  // namespace torvex
