/*
 * Turns scene checkpoints into requests to go back and holds them, like backlog jumps, in slots
 * for one request each. A request is made or posted, polled and then taken, which empties the
 * slot; a newer one replaces one not yet taken. The texts and images of the scene veil are just
 * stored and returned here.
 */
#include "runtime/text/scene_history.h"

#include <optional>
#include <utility>

#include "runtime/api/host/scene_checkpoints.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_fade.h"
#include "runtime/text/message_window_services.h"

namespace torvex {
namespace {

struct VeilTexts {
  std::string jumpText, backText, jumpImage, backImage;
};

VeilTexts& Veil() {
  static VeilTexts v;
  return v;
}

std::optional<SceneBackRequest>& SceneBack() {
  static std::optional<SceneBackRequest> request;
  return request;
}

std::optional<BacklogJumpRequest>& BacklogJump() {
  static std::optional<BacklogJumpRequest> request;
  return request;
}

// The request for the newest checkpoint left in the list.
void RequestNewest() {
  // The list must not be empty; both callers check that. The fields are copied, so later changes
  // to the list don't reach the request.
  const SceneCheckpoint& c = SceneCheckpoints::List().back();
  SceneBackRequest request;
  request.script = c.scriptPath;
  request.label = c.label;
  request.variables = c.variables;
  request.index = static_cast<std::size_t>(c.index);
  request.visualState = c.visual;
  request.gosubStack.assign(c.returnStack.begin(), c.returnStack.end());
  SceneBack() = std::move(request);
}

}  // namespace

void ResetSceneHistory() {
  SceneCheckpoints::Clear();
  // A pending backlog jump and the veil's texts and images survive the reset.
  SceneBack().reset();
  SetSceneSkip(false);
}

bool CanGoBackScene() { return SceneCheckpoints::List().size() > 1; }

void RequestSceneBack() {
  std::vector<SceneCheckpoint>& list = SceneCheckpoints::List();
  if (list.size() < 2) return;
  // The last entry is the one being left, hence the need for two: A, B, C becomes A, B with a
  // request for B. A second call before the take moves on to A.
  list.pop_back();
  RequestNewest();
}

void RequestSceneBackFirst() {
  std::vector<SceneCheckpoint>& list = SceneCheckpoints::List();
  if (list.size() < 2) return;
  // The oldest checkpoint is now also the newest, so RequestNewest picks it.
  list.resize(1);
  RequestNewest();
}

bool IsSceneBackRequested() { return SceneBack().has_value(); }

SceneBackRequest TakeSceneBackRequest() {
  if (SceneBack().has_value() && IsSceneVeilUp()) {
    EndCloseFade(250);
    InvalidateMessageWindow();
  }
  // Without a pending request a default one comes back; ask IsSceneBackRequested first to tell
  // them apart.
  SceneBackRequest request = SceneBack().value_or(SceneBackRequest{});
  SceneBack().reset();
  return request;
}

void PostSceneBackRequest(SceneBackRequest request) { SceneBack() = std::move(request); }

bool IsBacklogJumpRequested() { return BacklogJump().has_value(); }

BacklogJumpRequest TakeBacklogJumpRequest() {
  BacklogJumpRequest request = BacklogJump().value_or(BacklogJumpRequest{});
  BacklogJump().reset();
  return request;
}

void PostBacklogJumpRequest(BacklogJumpRequest request) { BacklogJump() = std::move(request); }

void SetSceneVeilImages(const std::string& jumpImage, const std::string& backImage) {
  Veil().jumpImage = jumpImage;
  Veil().backImage = backImage;
}

void SetSceneVeilTexts(const std::string& jumpText, const std::string& backText) {
  Veil().jumpText = jumpText;
  Veil().backText = backText;
}

const std::string& GetSceneJumpVeilText() { return Veil().jumpText; }
const std::string& GetSceneJumpVeilImage() { return Veil().jumpImage; }
const std::string& GetSceneBackVeilText() { return Veil().backText; }
const std::string& GetSceneBackVeilImage() { return Veil().backImage; }

}  // namespace torvex
