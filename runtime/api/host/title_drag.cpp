// Drag and drop on the title: draggable and free-move buttons, the elements
// that follow a dragged button, drop targets, the ghost that follows the
// pointer and what a drop does.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/core/user_config.h"
#include "runtime/render/render_core.h"
#include "runtime/screens/action_handlers.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {
namespace {

constexpr int kDragStartPixels = 4;

bool Contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void SetMember(std::vector<std::string>* ids, const std::string& id, bool on) {
  if (id.empty()) return;
  std::erase(*ids, id);
  if (on) ids->push_back(id);
}

int DragRound(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

const TitleButtonSpec* DraggedButton() {
  const TitleState& t = GetTitleState();
  if (!t.drag.dragging || t.drag.source < 0 || t.drag.source >= static_cast<int>(t.buttons.size())) return nullptr;
  return &t.buttons[static_cast<std::size_t>(t.drag.source)];
}

bool GhostAtButton() {
  const TitleState& t = GetTitleState();
  const TitleButtonSpec* b = DraggedButton();
  return b != nullptr && !t.drag.keepsSource && Contains(t.drag.freeMove, b->actionId);
}

void AppendGhost(std::vector<SystemUiSprite>* out) {
  const TitleState& t = GetTitleState();
  const TitleButtonSpec* b = DraggedButton();
  const std::size_t index = static_cast<std::size_t>(t.drag.source);
  if (b == nullptr || index >= t.textures.size() || t.textures[index].normal == 0) return;
  const TitleButtonTextures& e = t.textures[index];
  const float opacity = Contains(t.drag.freeMove, b->actionId) ? 1.0f : 0.85f;
  const int left = t.drag.pointerX - t.drag.grabX, top = t.drag.pointerY - t.drag.grabY;
  auto add = [&](std::int32_t texture, int x, int y, int w, int h) {
    if (texture == 0 || w <= 0 || h <= 0) return;
    out->push_back(MakeSystemUiSprite(texture, left + DragRound(static_cast<float>(x - b->x) * t.scale),
                                      top + DragRound(static_cast<float>(y - b->y) * t.scale), DragRound(w * t.scale),
                                      DragRound(h * t.scale), opacity, -1));
  };
  add(e.normal, b->x, b->y, b->w > 0 ? b->w : e.width, b->h > 0 ? b->h : e.height);
  const auto followers = t.drag.followers.find(b->actionId);
  if (followers == t.drag.followers.end()) return;
  for (const std::string& id : followers->second) {
    for (const TitleImage& image : t.images) {
      if (image.id == id) add(image.texture, image.x, image.y, image.width, image.height);
    }
    for (std::size_t i = 0; i < t.buttons.size() && i < t.textures.size(); ++i) {
      const TitleButtonSpec& other = t.buttons[i];
      if (other.actionId != id || i == index) continue;
      add(t.textures[i].normal, other.x, other.y, other.w > 0 ? other.w : t.textures[i].width,
          other.h > 0 ? other.h : t.textures[i].height);
    }
    for (const TitleLabel& label : t.labels) {
      if (label.id == id) add(label.texture, label.x, label.y, label.w, label.h);
    }
  }
}

// Moves the dropped free-move button and the elements that follow it by
// the design distance the pointer travelled.
void MoveDropped(const std::string& dropped, int dx, int dy) {
  TitleState& t = GetTitleState();
  const auto found = t.drag.followers.find(dropped);
  const std::vector<std::string> followers =
      found != t.drag.followers.end() ? found->second : std::vector<std::string>{};
  const std::size_t source = static_cast<std::size_t>(t.drag.source);
  for (std::size_t i = 0; i < t.buttons.size(); ++i) {
    TitleButtonSpec& b = t.buttons[i];
    if (i == source || (b.actionId != dropped && Contains(followers, b.actionId))) b.x += dx, b.y += dy;
  }
  for (TitleImage& image : t.images) {
    if (Contains(followers, image.id)) image.x += dx, image.y += dy;
  }
  for (TitleLabel& label : t.labels) {
    if (Contains(followers, label.id)) label.x += dx, label.y += dy;
  }
}

}  // namespace

void SetTitleDraggable(const std::string& action_id, bool on) {
  SetMember(&GetTitleState().drag.draggable, action_id, on);
}

void SetTitleDragFreeMove(const std::string& action_id, bool on) {
  SetMember(&GetTitleState().drag.freeMove, action_id, on);
}

void AddTitleDragFollower(const std::string& action_id, const std::string& element_id) {
  if (action_id.empty() || element_id.empty()) return;
  std::vector<std::string>& list = GetTitleState().drag.followers[action_id];
  if (!Contains(list, element_id)) list.push_back(element_id);
}

void AddTitleDropTarget(const std::string& id, int x, int y, int width, int height) {
  if (id.empty() || width <= 0 || height <= 0) return;
  std::vector<TitleDropTarget>& targets = GetTitleState().drag.targets;
  const TitleDropTarget target{id, x, y, width, height};
  for (TitleDropTarget& t : targets) {
    if (t.id == id) {
      t = target;
      return;
    }
  }
  targets.push_back(target);
}

void ClearTitleDropTargets() {
  TitleDrag& d = GetTitleState().drag;
  d.targets.clear();
  d.draggable.clear();
  d.followers.clear();
  EndTitleDrag();
}

void EndTitleDrag() {
  TitleState& t = GetTitleState();
  const bool was_dragging = t.drag.dragging;
  t.drag.dragging = false;
  t.drag.source = -1;
  if (was_dragging && t.showing) RebuildSystemUiSprites();
}

bool IsTitleButtonDragged(int index) {
  const TitleState& t = GetTitleState();
  return t.drag.dragging && t.drag.source == index;
}

bool AppendTitleDragSprites(bool at_button, std::vector<SystemUiSprite>* out) {
  if (DraggedButton() == nullptr || GhostAtButton() != at_button) return false;
  AppendGhost(out);
  return true;
}

void TitleDragPointerMoved(int x, int y) {
  TitleState& t = GetTitleState();
  TitleDrag& d = t.drag;
  if (d.source < 0) return;
  d.pointerX = x;
  d.pointerY = y;
  if (!d.dragging) {
    if (std::abs(x - d.pressX) + std::abs(y - d.pressY) < kDragStartPixels) return;
    d.dragging = true;
    t.pressedIndex = -1;
    t.hoverIndex = -1;
  }
  RebuildSystemUiSprites();
}

bool TitleDragReleased(int x, int y) {
  TitleState& t = GetTitleState();
  const TitleButtonSpec* dragged = DraggedButton();
  if (dragged == nullptr) {
    t.drag.source = -1;
    return false;
  }
  const TitleButtonSpec source = *dragged;
  const TitleDropTarget* over = nullptr;
  for (const TitleDropTarget& target : t.drag.targets) {
    const int left = DragRound(t.originX) + DragRound(static_cast<float>(target.x) * t.scale);
    const int top = DragRound(t.originY) + DragRound(static_cast<float>(target.y) * t.scale);
    if (x >= left && x < left + DragRound(target.width * t.scale) && y >= top && y < top + DragRound(target.height * t.scale)) {
      over = &target;
      break;
    }
  }
  const std::string target_id = over != nullptr ? over->id : std::string();
  if (over == nullptr && Contains(t.drag.freeMove, source.actionId) && t.scale > 0) {
    MoveDropped(source.actionId, DragRound(static_cast<float>(x - t.drag.pressX) / t.scale),
                DragRound(static_cast<float>(y - t.drag.pressY) / t.scale));
  }
  EndTitleDrag();
  RebuildSystemUiSprites();
  if (over == nullptr) return true;
  if (SystemScriptEngine* engine = SystemScriptEngine::Instance(); engine != nullptr && !t.drag.contextVar.empty()) {
    engine->SetVarString(t.drag.contextVar, target_id);
  }
  PlayTitleDecideVoice(source.actionId);
  UserOperationScope player;
  DeliverTitleAction(source.actionId);
  return true;
}

}  // namespace torvex
