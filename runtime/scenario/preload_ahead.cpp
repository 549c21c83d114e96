#include "runtime/scenario/preload_ahead.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/text.h"
#include "runtime/effects/layers/rule_image_cache.h"
#include "runtime/media/movie/movie_surfaces.h"
#include "runtime/render/image/image_preload.h"
#include "runtime/render/image/named_images.h"
#include "runtime/scenario/novel_text.h"
#include "runtime/scenario/scenario_jumps.h"
#include "runtime/scenario/scenario_private.h"
#include "runtime/scenario/service_calls.h"
#include "runtime/scenario/transitions/eyecatch_play.h"
#include "runtime/scenario/transitions/transition_params.h"
#include "runtime/scenario/transitions/transition_pictures.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

// The statements scanned last: the script (name and statement count) and
// the range [first, end).
struct AutoPreloadState {
  std::string key;
  std::uint64_t first = 0;
  std::uint64_t end = 0;
  // The images of the statements scanned, by statement, until the run
  // passes them (at most the distance and the statement before).
  std::vector<std::pair<std::uint64_t, std::string>> named;
  // The jumps into other files among the statements scanned, not yet
  // followed (at most the distance).
  std::vector<std::uint64_t> file_jumps;
  // The file whose system scripts were told last (name and statement count).
  std::string scripts_told;
};

SystemScriptsAheadHook& ScriptsAheadHook() {
  static SystemScriptsAheadHook hook;
  return hook;
}

// The system scripts that the `sysscript` statements written out in full
// name, each once, in order.
std::vector<std::string> SystemScriptsOf(const std::vector<SimpleScript::Call>& calls) {
  std::vector<std::string> scripts;
  for (const SimpleScript::Call& call : calls) {
    if (!call.object.empty() || call.args.empty() || AsciiToLower(call.method) != "sysscript") continue;
    const std::string& name = call.args[0].text;
    if (name.empty() || name.find_first_of("%$") != std::string::npos) continue;
    std::string script = SystemScriptName(name);
    if (std::find(scripts.begin(), scripts.end(), script) == scripts.end()) scripts.push_back(std::move(script));
  }
  return scripts;
}

// The cache hands its one copy of a picture to the first statement that
// shows it: a picture that a statement before `index` showed and that one
// after `index` names again is queued again, so that the second showing
// finds it decoded too (a `mask_add` of a background a few lines before its
// `bg`). Statements before `index` are forgotten.
void QueueNamedAgain(std::vector<std::pair<std::uint64_t, std::string>>* named, std::uint64_t index,
                     std::vector<std::string>* names) {
  for (const auto& shown : *named) {
    if (shown.first >= index) continue;
    const bool again = std::any_of(named->begin(), named->end(), [&](const auto& later) {
      return later.first > index && later.second == shown.second;
    });
    if (again && std::find(names->begin(), names->end(), shown.second) == names->end()) {
      names->push_back(shown.second);
    }
  }
  std::erase_if(*named, [index](const auto& entry) { return entry.first < index; });
}

AutoPreloadState& Memo() {
  static AutoPreloadState state;
  return state;
}

// The text after `key=` of a statement's first argument of that key, or
// empty; a variable or expression is resolved only when the statement runs.
std::string KeyedArgument(const SimpleScript::Call& call, std::string_view key) {
  for (const ScriptArg& arg : call.args) {
    if (arg.text.size() > key.size() && AsciiToLower(arg.text.substr(0, key.size())) == key) {
      if (arg.text.find_first_of("%$") != std::string::npos) return std::string();
      return arg.text.substr(key.size());
    }
  }
  return std::string();
}

// A transition's rule picture where the rule cache will find it (the first
// of its places that exists); none for a generated rule ('@') or one the
// cache holds already.
void AddRulePicture(const std::string& rule, std::vector<std::string>* images) {
  const auto& loaded = RuleImageCache::Instance().Loaded();
  if (rule.empty() || rule.front() == '@' ||
      std::any_of(loaded.begin(), loaded.end(), [&](const auto& e) { return e.name == rule; })) {
    return;
  }
  for (std::string& candidate : RuleImageCandidates(rule)) {
    std::string path;
    if (!StorageResolver::Instance().ResolvePath(candidate, &path) || path.empty()) continue;
    images->push_back(std::move(candidate));
    return;
  }
}

// A background movie statement ahead has the movie library, and the media
// libraries behind it, loaded on a worker while the lines before it play,
// rather than at its start on the frame.
void LoadMovieLibraryOfStatementAhead(const SimpleScript::Call& call) {
  if (!call.object.empty()) return;
  const std::string name = AsciiToLower(call.method);
  if (name == "bgmovie") LoadBgMovieLibraryAhead();
}

// The statements from a label on (from the top for an empty label), at most
// `distance` of them, as [first, end); empty when the file lacks the label.
std::pair<std::size_t, std::size_t> StatementsFromLabel(const std::vector<SimpleScript::Call>& calls,
                                                        const std::string& label, int distance) {
  std::size_t first = 0;
  if (!label.empty()) {
    const auto at = std::find_if(calls.begin(), calls.end(),
                                 [&](const SimpleScript::Call& call) { return LabelOfStatement(call) == label; });
    if (at == calls.end()) return {0, 0};
    first = static_cast<std::size_t>(at - calls.begin()) + 1;
  }
  return {first, std::min(calls.size(), first + static_cast<std::size_t>(distance))};
}

// The labels of this file a choice offers, the first few of them.
constexpr std::size_t kMaxChoiceTargetsFollowed = 16;

// A choice waits for the player: the first statements of each label it
// offers in this file, up to the distance, have the movie library loaded
// during the wait when one of them starts a background movie (the line
// after the pick would otherwise wait for the library on its frame).
void LoadMovieLibraryOfChoiceTargetsAhead(const std::vector<SimpleScript::Call>& calls,
                                          const SimpleScript::Call& call, int distance) {
  if (!call.object.empty() || AsciiToLower(call.method) != "choice") return;
  std::size_t followed = 0;
  for (const ScriptArg& arg : call.args) {
    if (arg.text.size() < 2 || arg.text[0] != '*' || arg.text.find_first_of("%$") != std::string::npos) continue;
    if (followed++ == kMaxChoiceTargetsFollowed) return;
    const auto [first, end] = StatementsFromLabel(calls, StripLabelStar(arg.text), distance);
    for (std::size_t i = first; i < end; ++i) LoadMovieLibraryOfStatementAhead(calls[i]);
  }
}

// The images a statement will show: the second argument of the character,
// background and mask picture commands, the first of the event CG commands,
// the scene and the rule picture a transition changes to, and an eyecatch's
// picture and rule.
std::vector<std::string> ImagesOfStatement(const SimpleScript::Call& call) {
  const std::string name = AsciiToLower(call.object.empty() ? call.method : call.object + "." + call.method);
  std::size_t at = 0;
  if (name == "scene_trans" || name == "scene_trans_in") {
    std::vector<std::string> images;
    if (std::string bg = KeyedArgument(call, "bg="); !bg.empty()) images.push_back(std::move(bg));
    AddRulePicture(KeyedArgument(call, "rule="), &images);
    return images;
  }
  if (name == "eyecatch") {
    std::vector<std::string> texts;
    for (const ScriptArg& arg : call.args) {
      if (arg.text.find_first_of("%$") != std::string::npos) return {};
      texts.push_back(arg.text);
    }
    EyecatchPlayRequest request;
    std::string error;
    if (!ParseEyecatchArgs(false, texts, EyecatchDefaults::Instance(), request, error)) return {};
    std::vector<std::string> images;
    // The first place the picture is found, as the eyecatch looks.
    for (std::string& candidate : EyecatchImageCandidates(request.name)) {
      std::string resolved;
      if (request.name.empty() || !ResolveScriptImageName(candidate, &resolved)) continue;
      images.push_back(std::move(candidate));
      break;
    }
    AddRulePicture(request.rule, &images);
    return images;
  }
  if (name == "chara_show" || name == "chara_change" || name == "bg" || name == "mask_image" || name == "mask_add") {
    at = 1;
  } else if (name == "evcg_show" || name == "evcg_change" || name == "eventcg") {
    at = 0;
  } else {
    return {};
  }
  if (call.args.size() <= at) return {};
  const std::string& image = call.args[at].text;
  if (image.empty() || image.find_first_of("%$") != std::string::npos) return {};
  return {image};
}

// A transition's animated built-in pictures, drawn on a worker.
void DrawTransitionOfStatementAhead(const SimpleScript::Call& call) {
  if (!call.object.empty()) return;
  const std::string name = AsciiToLower(call.method);
  if (name != "scene_trans" && name != "scene_trans_in") return;
  std::vector<std::string> texts;
  for (const ScriptArg& arg : call.args) texts.push_back(arg.text);
  DrawSceneTransPicturesAhead(name == "scene_trans_in" ? 1 : 0, texts);
}

// The file and label of a jump into another file written out in full
// (`jump chapter3 *begin`); false for a jump in this file or one whose
// target is a variable.
bool FileJumpTarget(const SimpleScript::Call& call, std::string* file, std::string* label) {
  if (!call.object.empty() || call.args.size() < 2 || call.args[1].text.empty()) return false;
  const std::string name = AsciiToLower(call.method);
  if (name != "jump" && name != "goto" && name != "jumpfile") return false;
  const std::string& target = call.args[0].text;
  const std::string& mark = call.args[1].text;
  if (target.empty() || target.find_first_of("%$") != std::string::npos ||
      mark.find_first_of("%$") != std::string::npos) {
    return false;
  }
  *file = InScenarioFolder(target);
  *label = StripLabelStar(mark);
  return true;
}

// True when the run goes from statement `from` to `to` in order: nothing in
// [from, to) jumps, chooses or ends (a label on the way is passed).
bool ReachedInOrder(const std::vector<SimpleScript::Call>& calls, std::uint64_t from, std::uint64_t to) {
  for (std::uint64_t i = from; i < to; ++i) {
    const SimpleScript::Call& call = calls[static_cast<std::size_t>(i)];
    if (IsFlowBoundaryCommand(call) && LabelOfStatement(call).empty()) return false;
  }
  return true;
}

// The images the jump's target shows first: its statements from the label
// on (from the top without one), up to the distance. The file is read and
// parsed as a run would; nothing when it cannot be read, is too long to
// parse twice in one frame or lacks the label.
void ScanJumpTarget(const SimpleScript::Call& jump, int distance, const ScenarioFileReader& read_file,
                    std::vector<std::string>* names) {
  std::string file;
  std::string label;
  std::string text;
  if (!FileJumpTarget(jump, &file, &label) || !read_file(file, text) || text.size() > kMaxFollowedFileBytes) return;
  const std::vector<SimpleScript::Call> target = ParseScenarioText(text);
  const auto [first, end] = StatementsFromLabel(target, label, distance);
  for (std::size_t i = first; i < end; ++i) {
    DrawTransitionOfStatementAhead(target[i]);
    for (std::string& image : ImagesOfStatement(target[i])) names->push_back(std::move(image));
  }
}

}  // namespace

void PreloadAhead(const std::vector<SimpleScript::Call>& calls, std::size_t index, const std::string& script_path,
                  const ScenarioFileReader& read_file) {
  const int distance = Preload::GetAuto();
  if (distance <= 0) return;
  AutoPreloadState& memo = Memo();
  std::string key = script_path + "#" + std::to_string(calls.size());
  const std::uint64_t next = static_cast<std::uint64_t>(index) + 1;
  std::uint64_t resume = 0;
  std::vector<std::string> names;
  if (key == memo.key && next >= memo.first) {
    resume = memo.end;
    QueueNamedAgain(&memo.named, index, &names);
  } else {
    if (memo.scripts_told != key && ScriptsAheadHook()) {
      memo.scripts_told = key;
      if (std::vector<std::string> scripts = SystemScriptsOf(calls); !scripts.empty()) ScriptsAheadHook()(scripts);
    }
    memo.key = std::move(key);
    memo.first = memo.end = 0;
    memo.named.clear();
    memo.file_jumps.clear();
    // A run that starts here (at a label, a resume point, a load) reaches
    // this statement with nothing before it: a background movie it starts
    // has its library asked for now too, so the start waits the least.
    if (index < calls.size()) {
      LoadMovieLibraryOfStatementAhead(calls[index]);
      LoadMovieLibraryOfChoiceTargetsAhead(calls, calls[index], distance);
    }
  }
  const std::uint64_t end = std::min<std::uint64_t>(calls.size(), next + static_cast<std::uint64_t>(distance));
  const std::uint64_t start = std::max(next, resume);
  if (start < end) {
    memo.first = next;
    memo.end = end;
  }
  for (std::uint64_t i = start; i < end; ++i) {
    const SimpleScript::Call& call = calls[static_cast<std::size_t>(i)];
    DrawTransitionOfStatementAhead(call);
    LoadMovieLibraryOfStatementAhead(call);
    LoadMovieLibraryOfChoiceTargetsAhead(calls, call, distance);
    for (std::string& image : ImagesOfStatement(call)) {
      memo.named.emplace_back(i, image);
      names.push_back(std::move(image));
    }
    std::string file;
    std::string label;
    if (read_file && FileJumpTarget(call, &file, &label)) memo.file_jumps.push_back(i);
  }
  // Jumps the run has passed are dropped; one it is about to reach in order
  // is followed, once.
  std::vector<std::uint64_t> waiting;
  for (const std::uint64_t at : memo.file_jumps) {
    if (at < next) continue;
    if (at > index + kFollowFileJumpWithin || !ReachedInOrder(calls, index, at)) {
      waiting.push_back(at);
      continue;
    }
    ScanJumpTarget(calls[static_cast<std::size_t>(at)], distance, read_file, &names);
  }
  memo.file_jumps = std::move(waiting);
  if (!names.empty()) SERVICE(Preload::Images, names);
}

void SetSystemScriptsAheadHook(SystemScriptsAheadHook hook) { ScriptsAheadHook() = std::move(hook); }

void ResetPreloadAheadMemo() { Memo() = AutoPreloadState{}; }

}  // namespace torvex
