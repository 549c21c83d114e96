// Drag and drop on the title: draggable and free-move buttons, the elements
// that follow a dragged button, drop targets, the ghost that follows the
// pointer, the item held where it was let go and what a drop does.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "platform/clock.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/user_config.h"
#include "runtime/media/sound/sound_channels.h"
#include "runtime/render/draw_canvas.h"
#include "runtime/render/render_core.h"
#include "runtime/scenario/transitions/transition_playback.h"
#include "runtime/screens/action_handlers.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {
namespace {

// Compared with dx * dx + dy * dy in client pixels: a move of (3, 2) gives 13 and is still a
// click, (4, 0) gives 16 and starts the drag.
constexpr int kDragStartSquared = 16;  // 4 pixels
constexpr int kDropShare = 80;         // percent of the ghost over the target
constexpr double kGlideMs = 160;
constexpr std::size_t kGlideTrailLength = 4;
constexpr float kGlideTrailAlpha = 0.3f;  // of the newest copy at the start
constexpr std::uint32_t kGlideFrameSleepMs = 8;

// When set, called between glide frames in place of the sleep.
std::function<void()> g_glide_frame_wait;

// The list paging buttons leave a held item in place.
bool IsPagingButton(const std::string& id) {
  return id == "sl.first" || id == "sl.prev" || id == "sl.next" || id == "sl.last";
}

bool Contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Erasing first keeps an id in the list at most once, however often it is switched on.
void SetMember(std::vector<std::string>* ids, const std::string& id, bool on) {
  if (id.empty()) return;
  std::erase(*ids, id);
  if (on) ids->push_back(id);
}

// Rounds halves upwards, also below zero: 2.5 gives 3 and -2.5 gives -2, where a plain cast would
// cut towards zero.
int DragRound(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

// Null before the pointer has moved far enough to start a drag, while a held item is carried
// (source is -1 then), and when the index no longer fits the button list.
const TitleButtonSpec* DraggedButton() {
  const TitleState& t = GetTitleState();
  if (!t.drag.dragging || t.drag.source < 0 || t.drag.source >= static_cast<int>(t.buttons.size())) return nullptr;
  return &t.buttons[static_cast<std::size_t>(t.drag.source)];
}

// True when the ghost belongs in the button's own place among the sprites: a free-move button
// whose source is not kept.
bool GhostAtButton() {
  const TitleState& t = GetTitleState();
  const TitleButtonSpec* b = DraggedButton();
  return b != nullptr && !t.drag.keepsSource && Contains(t.drag.freeMove, b->actionId);
}

// The pictures of button `index` and of its followers, relative to the
// button's design position.
void CollectGhostParts(int index, std::vector<TitleGhostPart>* parts) {
  const TitleState& t = GetTitleState();
  // Cleared before the index check, so a bad index leaves an empty ghost and not the last one.
  parts->clear();
  if (index < 0 || static_cast<std::size_t>(index) >= t.buttons.size()) return;
  const std::size_t i = static_cast<std::size_t>(index);
  const TitleButtonSpec& b = t.buttons[i];
  auto add = [&](std::int32_t texture, int x, int y, int w, int h) {
    // Offsets are taken from the button's corner: with the button at (100, 50), a label at (110,
    // 60) gets (10, 10). Elements without a texture or size are skipped.
    if (texture > 0 && w > 0 && h > 0) parts->push_back({texture, x - b.x, y - b.y, w, h});
  };
  // The button's own picture goes in first. The held item's hit test and the drop test take the
  // size of part 0 as the size of the whole item.
  if (i < t.textures.size()) {
    add(t.textures[i].normal, b.x, b.y, b.w > 0 ? b.w : t.textures[i].width, b.h > 0 ? b.h : t.textures[i].height);
  }
  const auto followers = t.drag.followers.find(b.actionId);
  if (followers == t.drag.followers.end()) return;
  for (const std::string& id : followers->second) {
    for (const TitleImage& image : t.images) {
      if (image.id == id) add(ResolveTextureHandle(image.texture), image.x, image.y, image.width, image.height);
    }
    for (const TitleLabel& label : t.labels) {
      if (label.id == id) add(label.texture, label.x, label.y, label.w, label.h);
    }
    for (std::size_t k = 0; k < t.buttons.size() && k < t.textures.size(); ++k) {
      const TitleButtonSpec& other = t.buttons[k];
      // Skips the dragged button itself, which would otherwise be added twice if it were listed as
      // its own follower.
      if (other.actionId != id || k == i) continue;
      add(t.textures[k].normal, other.x, other.y, other.w > 0 ? other.w : t.textures[k].width,
          other.h > 0 ? other.h : t.textures[k].height);
    }
  }
}

// Ghost pictures with their top-left corner at the client point.
void AppendGhostParts(const std::vector<TitleGhostPart>& parts, int left, int top, float opacity,
                      std::vector<SystemUiSprite>* out) {
  // The corner is in client pixels while the part offsets and sizes are in design units, so only
  // the latter are scaled: an offset of 10 at scale 1.5 lands 15 pixels from the corner.
  const float scale = GetTitleState().scale;
  for (const TitleGhostPart& part : parts) {
    out->push_back(MakeSystemUiSprite(part.texture, left + DragRound(static_cast<float>(part.dx) * scale),
                                      top + DragRound(static_cast<float>(part.dy) * scale),
                                      DragRound(part.width * scale), DragRound(part.height * scale), opacity, -1));
  }
}

// The dragged button's ghost at the pointer.
void AppendGhost(std::vector<SystemUiSprite>* out) {
  const TitleState& t = GetTitleState();
  const TitleButtonSpec* b = DraggedButton();
  if (b == nullptr) return;
  std::vector<TitleGhostPart> parts;
  CollectGhostParts(t.drag.source, &parts);
  // A free-move ghost stands in for the button itself and is opaque; other ghosts are slightly
  // see-through.
  const float opacity = Contains(t.drag.freeMove, b->actionId) ? 1.0f : 0.85f;
  AppendGhostParts(parts, t.drag.pointerX - t.drag.grabX, t.drag.pointerY - t.drag.grabY, opacity, out);
}

// The held item's ghost, at its place or at the pointer while picked up.
void AppendHeldGhost(std::vector<SystemUiSprite>* out) {
  const TitleDrag& d = GetTitleState().drag;
  if (!d.held || d.ghost.empty()) return;
  AppendGhostParts(d.ghost, d.heldDragging ? d.pointerX - d.grabX : d.heldX,
                   d.heldDragging ? d.pointerY - d.grabY : d.heldY, 0.85f, out);
}

// The drop's ghost gliding onto its target, behind it the trail's copies
// (oldest first, fainter).
void AppendGlide(std::vector<SystemUiSprite>* out) {
  const TitleDrag& d = GetTitleState().drag;
  if (!d.glideVisible || d.glide.empty()) return;
  for (const TitleGlideTrail& copy : d.trail) AppendGhostParts(d.glide, copy.x, copy.y, copy.alpha, out);
  AppendGhostParts(d.glide, d.glideX, d.glideY, 0.85f, out);
}

// Falls back to 1 when the title's scale is not positive, because the drop code divides by the
// result.
float LayoutScale() {
  const float scale = GetTitleState().scale;
  return scale > 0 ? scale : 1.0f;
}

// Moves the dropped free-move button and the elements that follow it by
// the design distance the pointer travelled.
void MoveDropped(const std::string& dropped, int dx, int dy) {
  TitleState& t = GetTitleState();
  const auto found = t.drag.followers.find(dropped);
  const std::vector<std::string> followers =
      found != t.drag.followers.end() ? found->second : std::vector<std::string>{};
  // Reads the drag source, so this has to run before EndTitleDrag resets it to -1.
  const std::size_t source = static_cast<std::size_t>(t.drag.source);
  for (std::size_t i = 0; i < t.buttons.size(); ++i) {
    TitleButtonSpec& b = t.buttons[i];
    // The dragged button is matched by index and its followers by id, so another button that
    // shares the dragged one's action id stays where it is.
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

// Free move alone does not let a button be dragged: TitleDragArm looks at the draggable list only.
// This mark decides what the release does and how the ghost is drawn.
void SetTitleDragFreeMove(const std::string& action_id, bool on) {
  SetMember(&GetTitleState().drag.freeMove, action_id, on);
}

// Followers are part of the ghost while the button is dragged, and move with it after a free-move
// drop. Empty ids and repeats are ignored.
void AddTitleDragFollower(const std::string& action_id, const std::string& element_id) {
  if (action_id.empty() || element_id.empty()) return;
  std::vector<std::string>& list = GetTitleState().drag.followers[action_id];
  if (!Contains(list, element_id)) list.push_back(element_id);
}

// The rectangle is in design units. A known id is replaced in place and keeps its position in the
// list, which decides between equally good targets in FindTitleDropTarget.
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

// Also ends a drag in progress, since its targets are gone. The free-move marks and a held item
// are left alone.
void ClearTitleDropTargets() {
  TitleDrag& d = GetTitleState().drag;
  d.targets.clear();
  d.draggable.clear();
  d.followers.clear();
  EndTitleDrag();
}

// Can be called at any time: the sprites are rebuilt only when a drag was really under way and the
// title is showing. The source index is lost here, so callers that still need it copy it first.
void EndTitleDrag() {
  TitleState& t = GetTitleState();
  const bool was_dragging = t.drag.dragging;
  t.drag.dragging = false;
  t.drag.source = -1;
  if (was_dragging && t.showing) RebuildSystemUiSprites();
}

// False while the button is merely pressed and the pointer has not yet moved far enough.
bool IsTitleButtonDragged(int index) {
  const TitleState& t = GetTitleState();
  return t.drag.dragging && t.drag.source == index;
}

// Each call adds the pointer's ghost only if it belongs to the asked place, so asking once with
// true and once with false yields it exactly once. The result tells whether it was added; held
// item and glide come only with false and do not affect the result.
bool AppendTitleDragSprites(bool at_button, std::vector<SystemUiSprite>* out) {
  if (!at_button) {
    AppendHeldGhost(out);
    AppendGlide(out);
  }
  if (DraggedButton() == nullptr || GhostAtButton() != at_button) return false;
  AppendGhost(out);
  return true;
}

// Empties the ghost as well, so a drop has to copy it to the glide before calling this.
void ClearTitleHeldItem() {
  TitleDrag& d = GetTitleState().drag;
  d.held = false;
  d.heldDragging = false;
  d.heldId.clear();
  d.ghost.clear();
}

// Fills the ghost that the held item shows and that a drop copies into its glide.
void BuildTitleDragGhost(int index) { CollectGhostParts(index, &GetTitleState().drag.ghost); }

// While the glide carries the dropped item, its original and the followers are hidden so that they
// do not show twice. lastDroppedSource is empty when the source is kept, and then nothing is
// hidden.
bool IsTitleElementHiddenByGlide(const std::string& id) {
  const TitleDrag& d = GetTitleState().drag;
  if (!d.glideVisible || d.lastDroppedSource.empty()) return false;
  if (id == d.lastDroppedSource) return true;
  const auto followers = d.followers.find(d.lastDroppedSource);
  return followers != d.followers.end() && Contains(followers->second, id);
}

void SetTitleGlideFrameWaitForTest(std::function<void()> wait) { g_glide_frame_wait = std::move(wait); }

// The glide presents its own frames: the main loop's ticking is paused so
// that each composition is shown at once rather than at the next tick.
void AnimateTitleDropGlide(int from_x, int from_y, int to_x, int to_y) {
  TitleDrag& d = GetTitleState().drag;
  // Without an animation the glide stays where the caller placed it, on the target.
  if (d.glide.empty() || (from_x == to_x && from_y == to_y) || !UserConfig::Instance().sysAnim) return;
  TickingPause pause;
  d.trail.clear();
  const double start = HostClockMs();
  const double dx = to_x - from_x, dy = to_y - from_y;
  // The pauses between frames count as time passed at the least: a clock
  // that stands still (a test's, or a recorded run's held frame clock)
  // still ends the glide.
  for (int pauses = 0;; ++pauses) {
    // With a clock that stands still, each pause counts as 8 ms, so pause 20 reaches the 160 ms
    // and ends the loop.
    const double elapsed = std::max(HostClockMs() - start, static_cast<double>(pauses) * kGlideFrameSleepMs);
    const double t = std::min(1.0, elapsed / kGlideMs);
    // Cubic ease-out, fast at first and slow at the end: at half the time the item has covered 1 -
    // 0.125 = 87.5 percent of the way.
    const double e = 1 - (1 - t) * (1 - t) * (1 - t);
    if (d.glideVisible) {
      // Stores the position before it is overwritten below, so the trail stays one step behind the
      // item.
      d.trail.push_back({d.glideX, d.glideY, 0.0f});
      if (d.trail.size() > kGlideTrailLength) d.trail.erase(d.trail.begin(), d.trail.end() - kGlideTrailLength);
      const float count = static_cast<float>(d.trail.size());
      for (std::size_t i = 0; i < d.trail.size(); ++i) {
        // Newer copies are stronger, and all of them fade out with the glide. Four copies at half
        // time get 0.03, 0.06, 0.09 and 0.12.
        d.trail[i].alpha = static_cast<float>(i + 1) / (count + 1) * kGlideTrailAlpha * static_cast<float>(1 - t);
      }
    }
    d.glideX = from_x + static_cast<int>(dx * e + 0.5);
    d.glideY = from_y + static_cast<int>(dy * e + 0.5);
    RebuildSystemUiSprites();
    KeepAliveIfStalled(0);
    // Checked after the frame is shown, so the item is seen on its target before the loop ends.
    if (t >= 1) break;
    if (g_glide_frame_wait) {
      g_glide_frame_wait();
    } else {
      SleepMs(kGlideFrameSleepMs);
    }
  }
  d.glideX = to_x;
  d.glideY = to_y;
  d.trail.clear();
}

// Takes hold of an item left lying on the title. True when the press hit it, and from then on it
// follows the pointer.
bool TitleDragPickUpHeld(int x, int y) {
  TitleState& t = GetTitleState();
  TitleDrag& d = t.drag;
  if (!d.held || d.ghost.empty()) return false;
  const float scale = t.scale;
  // Only part 0, the first picture, can be grabbed. heldX and heldY are client pixels, so just the
  // size is scaled: 100 wide at scale 1.5 and heldX 200 is hit from 200 to 349.
  if (x < d.heldX || x >= d.heldX + static_cast<int>(d.ghost[0].width * scale + 0.5f) || y < d.heldY ||
      y >= d.heldY + static_cast<int>(d.ghost[0].height * scale + 0.5f)) {
    return false;
  }
  // Keeps the distance from the item's corner, so it does not jump under the pointer.
  d.grabX = x - d.heldX;
  d.grabY = y - d.heldY;
  d.pressX = d.pointerX = x;
  d.pressY = d.pointerY = y;
  d.heldDragging = true;
  // Carried at once, without the starting distance a button needs. The source of -1 says that no
  // button is involved; the pictures come from the stored ghost.
  d.dragging = true;
  d.source = -1;
  return true;
}

// Only prepares a drag at the press; TitleDragPointerMoved starts it once the pointer has
// travelled far enough.
void TitleDragArm(int index, int x, int y) {
  TitleState& t = GetTitleState();
  TitleDrag& d = t.drag;
  // Reset before the checks, so a press on a button that cannot be dragged leaves no earlier
  // source armed.
  d.source = -1;
  d.dragging = false;
  if (index < 0 || static_cast<std::size_t>(index) >= t.buttons.size()) return;
  const std::string& id = t.buttons[static_cast<std::size_t>(index)].actionId;
  const bool draggable = Contains(d.draggable, id);
  DiagLog::Writef("[Drag] down id=%s draggable=%d 登録数=%d 落とし先=%d\n", id.c_str(), draggable ? 1 : 0,
                  static_cast<int>(d.draggable.size()), static_cast<int>(d.targets.size()));
  if (!draggable) return;
  d.source = index;
  d.pressX = d.pointerX = x;
  d.pressY = d.pointerY = y;
  SystemScriptEngine* engine = SystemScriptEngine::Instance();
  // Read at the press and not at the drop, so the drop reports the value from when the drag began
  // even if the variable changes meanwhile.
  if (!d.contextVar.empty() && engine != nullptr) d.contextValue = engine->GetVarInt(d.contextVar);
  const std::size_t i = static_cast<std::size_t>(index);
  // Without a usable hit rectangle the grab offset is 0, which puts the ghost's corner right at
  // the pointer.
  const bool has_rect = i < t.hitRects.size() && !t.hitRects[i].Empty();
  d.grabX = has_rect ? x - t.hitRects[i].left : 0;
  d.grabY = has_rect ? y - t.hitRects[i].top : 0;
}

void TitleDragPointerMoved(int x, int y) {
  TitleState& t = GetTitleState();
  TitleDrag& d = t.drag;
  // A held item has no source button, so it is handled before the source check below, which would
  // ignore it.
  if (d.heldDragging && d.dragging) {
    d.pointerX = x;
    d.pointerY = y;
    RebuildSystemUiSprites();
    return;
  }
  if (d.source < 0) return;
  d.pointerX = x;
  d.pointerY = y;
  if (!d.dragging) {
    const int dx = x - d.pressX, dy = y - d.pressY;
    if (dx * dx + dy * dy < kDragStartSquared) return;
    d.dragging = true;
    // From here on the gesture is a drag, so the button stops counting as pressed or hovered.
    t.pressedIndex = -1;
    t.hoverIndex = -1;
  }
  RebuildSystemUiSprites();
}

// Index of the target under the drop, or -1. The point (u, v) is in client pixels with the layout
// origin already taken off; targets and ghost size are in design units, hence the divisions by
// scale.
int FindTitleDropTarget(const std::vector<TitleDropTarget>& targets, int u, int v, int grab_x, int grab_y,
                        float scale, int ghost_w, int ghost_h) {
  // Without a ghost size the pointer itself has to lie in the target, and the first match wins.
  if (ghost_w < 1 || ghost_h < 1) {
    const int px = static_cast<int>(static_cast<float>(u) / scale);
    const int py = static_cast<int>(static_cast<float>(v) / scale);
    for (std::size_t i = 0; i < targets.size(); ++i) {
      const TitleDropTarget& r = targets[i];
      if (px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height) return static_cast<int>(i);
    }
    return -1;
  }
  const std::int64_t left = static_cast<int>(static_cast<float>(u - grab_x) / scale);
  const std::int64_t top = static_cast<int>(static_cast<float>(v - grab_y) / scale);
  // A ghost of 100 x 50 needs 5000 * 80 / 100 = 4000 square units over the target, so a target
  // with a smaller area than that cannot take it.
  const std::int64_t needed = static_cast<std::int64_t>(ghost_w) * ghost_h * kDropShare / 100;
  int best = -1;
  std::int64_t best_area = -1;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const TitleDropTarget& r = targets[i];
    const std::int64_t w = std::min<std::int64_t>(left + ghost_w, r.x + r.width) - std::max<std::int64_t>(left, r.x);
    const std::int64_t h = std::min<std::int64_t>(top + ghost_h, r.y + r.height) - std::max<std::int64_t>(top, r.y);
    const std::int64_t area = w > 0 && h > 0 ? w * h : 0;
    // The largest overlap wins. The strict comparison leaves a tie with the target that was added
    // first.
    if (area >= needed && area > best_area) {
      best = static_cast<int>(i);
      best_area = area;
    }
  }
  return best;
}

// Ends the gesture in one of three ways: a free-move button is set down, an item is dropped on a
// target, or it stays held where it was let go. False means that no drag had started and the
// release is still an ordinary click.
bool TitleDragReleased(int x, int y) {
  TitleState& t = GetTitleState();
  TitleDrag& d = t.drag;
  if (!d.dragging) {
    d.source = -1;
    return false;
  }
  // Source and id are copied now because EndTitleDrag clears the index before they are last used.
  const int source = d.source;
  const bool valid = source >= 0 && static_cast<std::size_t>(source) < t.buttons.size();
  const std::string button_id = valid ? t.buttons[static_cast<std::size_t>(source)].actionId : std::string();
  const float scale = LayoutScale();
  const int off_x = DragRound(t.originX), off_y = DragRound(t.originY);
  SystemScriptEngine* engine = SystemScriptEngine::Instance();
  if (!d.heldDragging && valid && Contains(d.freeMove, button_id)) {
    TitleButtonSpec& b = t.buttons[static_cast<std::size_t>(source)];
    // The new corner in design units: x = 700 with a grab offset of 10, no origin offset and scale
    // 1.5 gives 690 / 1.5 = 460.
    const int nx = static_cast<int>(static_cast<float>(x - off_x - d.grabX) / scale);
    const int ny = static_cast<int>(static_cast<float>(y - off_y - d.grabY) / scale);
    // Passes the distance from the old position, so this has to come before b.x and b.y are set.
    MoveDropped(button_id, nx - b.x, ny - b.y);
    b.x = nx;
    b.y = ny;
    ClearTitleHeldItem();
    EndTitleDrag();
    // The variables are set before the action is delivered, so its handler can read them. An empty
    // target marks a free move.
    if (engine != nullptr) {
      engine->SetVarString("drag.source", button_id);
      engine->SetVarString("drag.target", "");
      engine->SetVarInt("drag.x", nx);
      engine->SetVarInt("drag.y", ny);
    }
    RebuildSystemUiSprites();
    UserOperationScope player;
    DeliverTitleAction("title.drop");
    return true;
  }
  // The size stays 0 when neither a ghost nor a button picture is known, and the target search
  // then goes by the pointer alone.
  int ghost_w = 0, ghost_h = 0;
  if (d.heldDragging && !d.ghost.empty()) {
    ghost_w = d.ghost[0].width;
    ghost_h = d.ghost[0].height;
  } else if (valid && static_cast<std::size_t>(source) < t.textures.size()) {
    const TitleButtonSpec& b = t.buttons[static_cast<std::size_t>(source)];
    const TitleButtonTextures& e = t.textures[static_cast<std::size_t>(source)];
    ghost_w = b.w > 0 ? b.w : e.width;
    ghost_h = b.h > 0 ? b.h : e.height;
  }
  const int found = FindTitleDropTarget(d.targets, x - off_x, y - off_y, d.grabX, d.grabY, scale, ghost_w, ghost_h);
  const std::string target_id = found >= 0 ? d.targets[static_cast<std::size_t>(found)].id : std::string();
  DiagLog::Writef("[Drag] up client=(%d,%d) design=(%d,%d) scale=%.3f off=(%d,%d) 落とし先=%s\n", x, y,
                  static_cast<int>(static_cast<float>(x - off_x) / scale),
                  static_cast<int>(static_cast<float>(y - off_y) / scale), static_cast<double>(scale), off_x, off_y,
                  target_id.c_str());
  // Remembered before the flag is cleared: the steps below treat a picked-up item and a fresh drag
  // differently.
  const bool was_held = d.heldDragging;
  d.heldDragging = false;
  const std::string source_id = was_held ? d.heldId : button_id;
  // Without a handler nobody could act on the drop, so the item is held instead, even over a
  // target.
  const bool drops = found >= 0 && !source_id.empty() && HasTitleActionHandler();
  EndTitleDrag();
  t.pressedIndex = -1;
  if (drops) {
    if (engine != nullptr) {
      engine->SetVarString("drag.source", source_id);
      engine->SetVarString("drag.target", target_id);
      engine->SetVarInt("drag.sourceContext", d.contextValue);
      DiagLog::Writef("[Drag] drop src=%s tgt=%s held=%d srcCtx=%d\n", source_id.c_str(), target_id.c_str(),
                      was_held ? 1 : 0, d.contextValue);
    }
    if (!t.clickSound.empty()) PlaySysSe(t.clickSound);
    // A picked-up item brings its ghost along. For a fresh drag it is built now, while the button
    // still has the place and pictures it was dragged with.
    if (!was_held && valid) BuildTitleDragGhost(source);
    const TitleDropTarget& target = d.targets[static_cast<std::size_t>(found)];
    // Copied before ClearTitleHeldItem empties the ghost.
    d.glide = d.ghost;
    // The target's corner in client pixels: x = 200 at scale 1.5 with an origin offset of 10 gives
    // 310.
    d.glideX = static_cast<int>(static_cast<float>(target.x) * scale + 0.5f) + off_x;
    d.glideY = static_cast<int>(static_cast<float>(target.y) * scale + 0.5f) + off_y;
    d.glideVisible = !d.glide.empty();
    d.lastDroppedSource = d.keepsSource ? std::string() : source_id;
    ClearTitleHeldItem();
    // Starts at the ghost's corner at the release and returns once the glide is over, so the
    // script hears of the drop after that.
    AnimateTitleDropGlide(x - d.grabX, y - d.grabY, d.glideX, d.glideY);
    RebuildSystemUiSprites();
    {
      UserOperationScope player;
      DeliverTitleAction("title.drop");
    }
    // The glide bridged the drop until the script's answer: what it made
    // of the drop shows from here.
    d.glideVisible = false;
    RebuildTitleIfShowing();
    return true;
  }
  if ((found < 0 || !HasTitleActionHandler()) && !source_id.empty()) {
    d.held = true;
    d.heldId = source_id;
    // Stored in client pixels as the ghost's corner, the form TitleDragPickUpHeld tests against.
    d.heldX = x - d.grabX;
    d.heldY = y - d.grabY;
    // An item that was already held keeps the ghost it has.
    if (!was_held && valid) BuildTitleDragGhost(source);
  }
  RebuildSystemUiSprites();
  return true;
}

// Lets the player turn the list's pages while an item is held, and then drop it on another page.
bool TitleClickKeepsHeldItem(const std::string& id) { return IsPagingButton(id); }

}  // namespace torvex
