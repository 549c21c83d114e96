#include "runtime/scenario/preload_ahead.h"

#include <algorithm>
#include <cstdint>

#include "platform/text.h"
#include "runtime/render/image/image_preload.h"
#include "runtime/scenario/service_calls.h"
#include "runtime/scenario/transitions/transition_pictures.h"

namespace torvex {
namespace {

// The statements scanned last: the script (name and statement count) and
// the range [first, end).
struct AutoPreloadState {
  std::string key;
  std::uint64_t first = 0;
  std::uint64_t end = 0;
};

AutoPreloadState& Memo() {
  static AutoPreloadState state;
  return state;
}

// The image a statement will show, or empty: the second argument of the
// character, background and mask picture commands, the first of the event
// CG commands.
std::string ImageOfStatement(const SimpleScript::Call& call) {
  const std::string name = AsciiToLower(call.object.empty() ? call.method : call.object + "." + call.method);
  std::size_t at = 0;
  if (name == "scene_trans" || name == "scene_trans_in") {
    // The scene a transition changes to.
    for (const ScriptArg& arg : call.args) {
      if (AsciiToLower(arg.text.substr(0, 3)) == "bg=" && arg.text.find_first_of("%$") == std::string::npos) {
        return arg.text.substr(3);
      }
    }
    return std::string();
  }
  if (name == "chara_show" || name == "chara_change" || name == "bg" || name == "mask_image" || name == "mask_add") {
    at = 1;
  } else if (name == "evcg_show" || name == "evcg_change" || name == "eventcg") {
    at = 0;
  } else {
    return std::string();
  }
  if (call.args.size() <= at) return std::string();
  const std::string& image = call.args[at].text;
  // A variable or expression is resolved only when the statement runs.
  if (image.find_first_of("%$") != std::string::npos) return std::string();
  return image;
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

}  // namespace

void PreloadAhead(const std::vector<SimpleScript::Call>& calls, std::size_t index, const std::string& script_path) {
  const int distance = Preload::GetAuto();
  if (distance <= 0) return;
  AutoPreloadState& memo = Memo();
  std::string key = script_path + "#" + std::to_string(calls.size());
  const std::uint64_t next = static_cast<std::uint64_t>(index) + 1;
  std::uint64_t resume = 0;
  if (key == memo.key && next >= memo.first) {
    resume = memo.end;
  } else {
    memo.key = std::move(key);
    memo.first = memo.end = 0;
  }
  const std::uint64_t end = std::min<std::uint64_t>(calls.size(), next + static_cast<std::uint64_t>(distance));
  const std::uint64_t start = std::max(next, resume);
  if (start >= end) return;
  memo.first = next;
  memo.end = end;
  std::vector<std::string> names;
  for (std::uint64_t i = start; i < end; ++i) {
    const SimpleScript::Call& call = calls[static_cast<std::size_t>(i)];
    DrawTransitionOfStatementAhead(call);
    std::string image = ImageOfStatement(call);
    if (!image.empty()) names.push_back(std::move(image));
  }
  if (!names.empty()) SERVICE(Preload::Images, names);
}

void ResetPreloadAheadMemo() { Memo() = AutoPreloadState{}; }

}  // namespace torvex
