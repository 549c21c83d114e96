/*
 * Builds scene-transition definitions by reusing the eyecatch parser. ParseTransitionDefinition
 * takes out the words that eyecatches lack, cover and frames, passes the remaining lines on as an
 * eyecatch text, and then applies the removed words to the parsed parts. ResolveSceneTransType
 * chooses where a type comes from: built in, defined by script, or read from a file. On failure
 * the definition may be partly filled, so callers have to check the result.
 */
#include "runtime/scenario/transitions/scene_trans_definition.h"

#include <algorithm>

#include "runtime/api/scenario_host_services.h"
#include "runtime/core/run_mode.h"
#include "runtime/render/cutin_filter_state.h"
#include "runtime/effects/definition_tokens.h"
#include "runtime/scenario/transitions/definition_values.h"
#include "runtime/storage/asset_bytes.h"
#include "runtime/core/debug_log.h"

namespace torvex {
namespace {

// A frames line set aside until the parts are known, with its line number for later errors.
struct FramesLine {
  int line = 0;
  std::vector<std::string> tokens;
};

bool Fail(const std::string& message, std::string& error) {
  error = message;
  return false;
}

}  // namespace

bool ParseBuiltinPicture(std::string_view picture, std::string& kind, std::int32_t& colour) {
  // Both outputs are reset before any test, so a failed call leaves an empty kind and white.
  colour = 0xFFFFFF;
  kind.clear();
  if (picture.size() <= 1 || picture[0] != '@') return false;
  const std::string_view name = picture.substr(1);
  if (name == "caption") {
    kind = "caption";
    return true;
  }
  const std::size_t cut = name.find('_');
  const std::string_view base = name.substr(0, cut);
  // The part before the first underscore is the kind and the rest a colour: "@fill_102030" gives
  // "fill" and 0x102030. Without a colour, fill is black and the other two are white. "@caption"
  // takes no colour, so "@caption_102030" ends here as unknown.
  if (base != "fill" && base != "lines" && base != "speed") return false;
  std::int32_t c = base == "fill" ? 0x000000 : 0xFFFFFF;
  if (cut != std::string_view::npos && !ParseHexColour(name.substr(cut + 1), c)) return false;
  kind = std::string(base);
  colour = c;
  return true;
}

bool UseBuiltinPictureNames(EyecatchDefinition& ec, std::string& error) {
  for (EyecatchLayer& part : ec.parts) {
    // The eyecatch parser has put the folder in front of every picture, so "@fill" arrives as
    // "data1/scenetrans/@fill". Looking at the last segment finds the name again, and storing it
    // alone drops the folder.
    const std::size_t slash = part.picture.rfind('/');
    const std::string last = slash == std::string::npos ? part.picture : part.picture.substr(slash + 1);
    if (!last.empty() && last[0] == '@') {
      std::string kind;
      std::int32_t colour = 0;
      if (!ParseBuiltinPicture(last, kind, colour)) return Fail("知らない組み込みの絵です: " + last, error);
      part.picture = last;
    }
  }
  return true;
}

bool ParseTransitionDefinition(std::string_view text, std::string_view folder, SceneTransDefinition& definition,
                               std::string& error) {
  definition = SceneTransDefinition();
  error.clear();
  if (text.size() > kMaxDefinitionBytes) return Fail("定義ファイルが大きすぎます（64KB まで）", error);
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  // One output line per input line, so that the eyecatch parser's line
  // numbers stay those of the file.
  std::string eyecatch_text;
  bool header = false;
  std::int32_t cover = -1;
  std::vector<FramesLine> frames_lines;
  std::vector<std::string> t;
  int line = 0;
  for (std::size_t pos = 0; pos <= text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    ++line;
    if (!TokenizeDefinitionLine(raw, t)) return FormatLineError(line, "\" が閉じていません", error);
    if (!t.empty()) {
      if (!header) {
        if (t.size() != 2 || t[0] != "transition" || t[1] != "1") {
          return FormatLineError(line, "1 つ目の行は \"transition 1\" にしてください", error);
        }
        header = true;
        // The header is swapped for the one the eyecatch parser expects. It is at least two bytes
        // shorter than the original, which outweighs the newline that may be added after the last
        // line, so the rewritten text stays within the size limit.
        eyecatch_text += "eyecatch 1";
      } else if (t[0] == "cover") {
        if (t.size() != 2 || !ParseMilliseconds(t[1], cover)) return FormatLineError(line, "cover は 0〜600000 ms", error);
      } else if (t[0] == "frames") {
        if (t.size() != 3) {
          return FormatLineError(line, "frames <部品> <ms>（コマを持つのは組み込みの絵 @lines・@speed だけ）", error);
        }
        // Checking the part name has to wait, as parts exist only after the eyecatch parse. The
        // tokens are copied because t is refilled for the next line.
        frames_lines.push_back({line, t});
      } else if (t[0] == "eyecatch") {
        return FormatLineError(line, "eyecatch の行は書けません（1 つ目の行は transition 1）", error);
      } else {
        eyecatch_text.append(raw);
      }
    }
    eyecatch_text += '\n';
  }
  if (!header) return Fail("空の定義ファイルです（1 つ目の行は \"transition 1\"）", error);
  EyecatchDefinition& ec = definition.eyecatch;
  if (!ParseEyecatchDefinition(eyecatch_text, folder, ec, error)) return false;

  if (!UseBuiltinPictureNames(ec, error)) return false;
  // frames runs parallel to parts, one entry for each index, so parts must not be reordered or
  // extended without doing the same here.
  definition.frames.assign(ec.parts.size(), SceneTransFrames{});
  for (const FramesLine& f : frames_lines) {
    // Searches parts directly instead of using FindPart, so "group", which has no entry in frames,
    // is refused as an unknown part.
    const auto it = std::find_if(ec.parts.begin(), ec.parts.end(),
                                 [&](const EyecatchLayer& p) { return p.name == f.tokens[1]; });
    if (it == ec.parts.end()) {
      return FormatLineError(f.line, "無い部品です（layer を先に書いてください）: " + f.tokens[1], error);
    }
    std::int32_t ms = 0;
    if (!ParseDefinitionInt(f.tokens[2], ms) || ms < 0 || ms > 10000) {
      return FormatLineError(f.line, "コマの ms は 0〜10000", error);
    }
    // If a part has several frames lines, the last one stays in force.
    definition.frames[static_cast<std::size_t>(it - ec.parts.begin())].interval_ms = ms;
  }
  auto check_wipes = [&](const EyecatchLayer& layer) {
    for (const EyecatchWipe& w : layer.wipes) {
      if (!IsKnownBuiltinRule(w.rule)) return Fail("知らない組み込みのルール画像です: " + w.rule, error);
    }
    return true;
  };
  for (const EyecatchLayer& part : ec.parts) {
    if (!check_wipes(part)) return false;
  }
  if (!check_wipes(ec.group)) return false;
  const std::int32_t out = ec.out >= 0 ? ec.out : ec.length;
  // cover starts at -1, so an explicit 0 is kept and a missing line falls back to out. With length
  // 2000, out 1200 and no cover, it becomes 1200.
  definition.cover = cover >= 0 ? cover : out;
  if (out < definition.cover) return Fail("cover が out より後です", error);
  return true;
}

bool ResolveSceneTransType(const SceneTransParams& params, bool half, SceneTransDefinition& definition,
                           std::string& error) {
  const std::string& type = params.type;
  // Built-in types are tried first, then script definitions, then files, so an earlier source
  // hides a later one of the same name. half matters to the built-in types alone.
  if (IsBuiltinSceneTransType(type)) return BuildBuiltinTransition(params, half, definition, error);
  if (!IsUsableNameForm(type, 128)) return Fail("型の名前に使えない形です: " + type, error);
  const std::string folder = DataFolderOf("scenetrans", "data1/scenetrans");
  std::string inner;
  if (const std::string* text = SceneTransCustomDefs::Instance().FindDefinition(type)) {
    // A script definition has no file of its own, so its pictures are relative to the scenetrans
    // folder.
    if (ParseTransitionDefinition(*text, folder, definition, inner)) return true;
    return Fail("画面遷移の定義（SceneTrans.define " + type + "）を読めません: " + inner, error);
  }
  std::string clean = type;
  std::replace(clean.begin(), clean.end(), '\\', '/');
  clean = data_path::StripExtension(clean);
  const std::string path = JoinDataPath(folder, clean) + ".txt";
  std::string content;
  if (!ReadAssetBytes(path, content)) {
    return Fail("画面遷移の型が見つかりません（組み込みの型でも定義ファイルでもない）: " + path, error);
  }
  if (content.size() > kMaxDefinitionBytes) return Fail("画面遷移の定義が大きすぎます（64KB まで）: " + path, error);
  const std::size_t slash = clean.rfind('/');
  // Pictures of a file definition are relative to the folder that holds the file, as with
  // eyecatches.
  const std::string def_folder = slash == std::string::npos ? folder : JoinDataPath(folder, clean.substr(0, slash));
  if (!ParseTransitionDefinition(content, def_folder, definition, inner)) {
    return Fail("画面遷移の定義を読めません（" + path + "）: " + inner, error);
  }
  return true;
}

std::string SceneTransSeenKey(std::size_t n, const SceneTransParams& params) {
  // The two halves and the full transition get separate keys. For n = 12, mode 1 and type "fade",
  // the text after the control byte is "scenetrans#12#in#fade"; any mode other than 1 or 2 counts
  // as full.
  const char* half = params.mode == 1 ? "in" : params.mode == 2 ? "out" : "full";
  return std::string("\x1E") + "scenetrans#" + std::to_string(n) + "#" + half + "#" + params.type;
}

void ReportSceneTransProblem(const std::string& message) {
  DebugLog("[画面遷移] " + message + "\n");
  if (IsDebugMode()) ShowNotify("[Debug] " + message);
}

}  // namespace torvex
