// Where a shown emote is drawn and with which textures, how the
// composition collects it per layer, and the removals.
#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/text.h"
#include "runtime/effects/emotes/emote_host.h"
#include "runtime/effects/emotes/emote_model.h"
#include "runtime/effects/emotes/emote_presets.h"
#include "runtime/effects/emotes/emote_text.h"
#include "runtime/render/cutin_composition.h"

namespace torvex::emote {

namespace {

constexpr double kCharaGoneMs = 200.0;

bool IsModelKind(EmoteSourceKind kind) { return kind == EmoteSourceKind::Anime || kind == EmoteSourceKind::Motion; }

// The picture is rasterised at twice its displayed size, in steps of 8.
int ShapeTextureSide(const EmoteDef& def) {
  // Size 50 at scale 1 gives 100, which rounds up to 104. The clamp holds the side between 32 and
  // 512, so a very large emote is rasterised at less than twice its size.
  int side = static_cast<int>(def.scale * def.size * 2.0f + 0.5f);
  side = (side + 7) / 8 * 8;
  return std::clamp(side, 32, 512);
}

}  // namespace

void EmoteRegistry::DestroyModel(EmoteInstance& instance) {
  if (instance.modelInstance > 0 && host != nullptr && IsModelKind(instance.sourceKind)) {
    host->DestroyModelInstance(instance.sourceKind == EmoteSourceKind::Anime, instance.modelInstance);
  }
  // The id is cleared even when there was nothing to destroy, so a second call for the same emote
  // does not reach the host.
  instance.modelInstance = 0;
}

// Works on the instance's own copy of the definition and may rewrite it. Image emotes try their
// files first and turn into shape emotes when the first file fails; shape emotes get a rasterised
// preset; model emotes need no texture here. `info` must not be null, since notes are appended to
// it without a check. False means that the emote has no picture.
bool EmoteRegistry::LoadVisual(EmoteInstance& instance, std::string* info) {
  instance.texture = 0;
  instance.frameTextures.clear();
  // Textures already taken for this emote must survive the trims that later
  // insertions of the same load run, before the emote is in the list.
  const EmoteInstance* const outer = m_loading;
  m_loading = &instance;
  // The destructor puts the previous pointer back on every return path, so m_loading does not
  // outlive the instance it points to and a nested load gives the outer one its protection back.
  struct Restore {
    const EmoteInstance** slot;
    const EmoteInstance* value;
    ~Restore() { *slot = value; }
  } restore{&m_loading, outer};

  EmoteDef& def = instance.def;
  if (instance.sourceKind == EmoteSourceKind::Image) {
    for (std::size_t i = 0; i < def.images.size(); ++i) {
      std::int32_t w = 0, h = 0;
      const std::uint32_t id = GetImageTexture(def.images[i], &w, &h);
      if (id == 0) {
        // The first image is required and the later ones are optional. With a, b and c where b
        // fails, texture is a and frameTextures holds only c; if a fails, b and c are not tried at
        // all.
        if (i == 0) break;
        continue;
      }
      if (i == 0) {
        instance.texture = id;
        instance.textureW = w;
        instance.textureH = h;
      } else {
        instance.frameTextures.push_back(id);
      }
    }
    if (instance.texture != 0) return true;
    // The order is the explicit fallback, then the definition's shape, then a preset that the
    // emote's own name stands for. An emote with none of the three fails to load.
    std::string fallback = !def.fallback.empty() ? def.fallback : !def.shape.empty() ? def.shape
                                                                                      : NormalizePresetName(def.name);
    if (fallback.empty()) {
      info->append(" (image not found)");
      return false;
    }
    if (host != nullptr) host->Log("[漫符] " + def.name + ": 絵が見つからないので shape:" + fallback + " で出す");
    info->append(" (image missing -> shape:" + fallback + ")");
    // The instance becomes a shape emote for good: a later LoadVisual call skips the image files.
    // The stored definition is untouched, so the next emote made from it tries its images again.
    def.shape = std::move(fallback);
    instance.sourceKind = EmoteSourceKind::Shape;
  }
  // Success for a model emote leaves texture at 0, which also keeps it out of CollectDrawItems.
  if (IsModelKind(instance.sourceKind)) return true;

  const std::string shape = !def.shape.empty() ? def.shape : NormalizePresetName(def.name);
  const int side = ShapeTextureSide(def);
  // An edge of 0 means no outline only when it was set on purpose; without hasEdge the zero is
  // just the default and no_edge stays false.
  const bool no_edge = def.hasEdge && def.edge == 0;
  std::int32_t w = 0, h = 0;
  const std::uint32_t id = GetShapeTexture(shape, def.color, def.edge, no_edge, side, &w, &h);
  if (id == 0) {
    info->append(" (shape texture failed)");
    return false;
  }
  instance.texture = id;
  instance.textureW = w;
  instance.textureH = h;
  return true;
}

// For a Position target instance.x and instance.y are the point itself; for the other kinds they
// are offsets added to a point found on the target. The outputs x and y are written only when the
// answer is true, while alpha is set to 1 at the start.
bool EmoteRegistry::ComputeAnchorPoint(const EmoteInstance& instance, float* out_x, float* out_y, float* alpha) {
  *alpha = 1.0f;
  switch (instance.targetKind) {
    case EmoteTargetKind::Position:
      *out_x = instance.x;
      *out_y = instance.y;
      return true;
    case EmoteTargetKind::FaceWindow: {
      int x = 0, y = 0, w = 0, h = 0;
      if (host == nullptr || !host->GetFaceWindowRect(&x, &y, &w, &h)) return false;
      *out_x = static_cast<float>(x) + 0.78f * static_cast<float>(w) + instance.x;
      *out_y = static_cast<float>(y) + 0.18f * static_cast<float>(h) + instance.y;
      return true;
    }
    case EmoteTargetKind::Cutin: {
      const int n = instance.cutinNumber;
      if (n < 1 || n > 8) return false;
      const CutInSlot& slot = GetCutInState().slots[static_cast<std::size_t>(n - 1)];
      if (!slot.active) return false;
      // The cut-in's look is taken at the current clock time, so the emote follows its movement
      // and opacity. Cut-in numbers start at 1, the slots array at 0.
      const CutinLook look = ComputeCutinLook(slot, static_cast<double>(NowMs()));
      const float w = slot.pos_w > 0 ? static_cast<float>(slot.pos_w) : 400.0f;
      const float h = slot.pos_h > 0 ? static_cast<float>(slot.pos_h) : 240.0f;
      *out_x = static_cast<float>(slot.pos_x) + look.offsetX + 0.82f * w + instance.x;
      *out_y = static_cast<float>(slot.pos_y) + look.offsetY + 0.22f * h + instance.y;
      *alpha = look.opacity;
      return true;
    }
    case EmoteTargetKind::Chara:
      break;
  }
  const int n = instance.charaSlot;
  if (n < 0 || n >= kCharaRectSlots) return false;
  const CharaRect& slot = CharaRectTable::Instance().slots[static_cast<std::size_t>(n)];
  if (!slot.shown) return false;
  const float iw = static_cast<float>(slot.imageW), ih = static_cast<float>(slot.imageH);
  float x = 0, y = 0, w = 0, h = 0;
  EmoteAnchorRect rect;
  int hx = 0, hy = 0, hw = 0, hh = 0;
  // A rectangle declared in the definition store wins over the host's, and a host rectangle counts
  // only with a positive size. Otherwise a square is assumed: for a 1000x2000 picture it is 300
  // wide, with its top-left at (350, 100).
  if (EmoteDefStore::Instance().LookupAnchorRect(slot.imageName, &rect)) {
    x = static_cast<float>(rect.x), y = static_cast<float>(rect.y);
    w = static_cast<float>(rect.w), h = static_cast<float>(rect.h);
  } else if (host != nullptr && host->GetAnchorRect(slot.imageName, &hx, &hy, &hw, &hh) && hw > 0 && hh > 0) {
    x = static_cast<float>(hx), y = static_cast<float>(hy);
    w = static_cast<float>(hw), h = static_cast<float>(hh);
  } else {
    w = h = 0.3f * iw;
    x = 0.5f * iw - 0.5f * w;
    y = 0.05f * ih;
  }
  const float cx = x + 0.5f * w;
  float px = cx, py = y;
  // Points are in image pixels until the scaling below. With the assumed square at (350, 100),
  // HeadR gives (665, 85); a stand drawn 500 wide from a 1000 wide picture halves that to (332.5,
  // 42.5) before the stand's position is added. Center alone ignores the rectangle and takes the
  // middle of the picture.
  switch (instance.def.anchor) {
    case EmoteAnchor::Head: py = y - 0.3f * h; break;
    case EmoteAnchor::HeadL: px = x - 0.05f * w; py = y - 0.05f * h; break;
    case EmoteAnchor::HeadR: px = x + 1.05f * w; py = y - 0.05f * h; break;
    case EmoteAnchor::Face: py = y + 0.5f * h; break;
    case EmoteAnchor::Eyes: py = y + 0.48f * h; break;
    case EmoteAnchor::Cheek: py = y + 0.66f * h; break;
    case EmoteAnchor::Mouth: py = y + 0.82f * h; break;
    case EmoteAnchor::SideL: px = x - 0.12f * w; py = y + 0.38f * h; break;
    case EmoteAnchor::SideR: px = x + 1.12f * w; py = y + 0.38f * h; break;
    case EmoteAnchor::Chest: py = y + 1.9f * h; break;
    case EmoteAnchor::Over: py = y + 0.2f * h; break;
    case EmoteAnchor::Center: px = 0.5f * iw; py = 0.5f * ih; break;
  }
  // The stand's horizontal drawing scale serves both axes.
  const float k = slot.drawnW / iw;
  *out_x = px * k + slot.x + instance.x;
  *out_y = py * k + slot.y + instance.y;
  return true;
}

void EmoteRegistry::CollectDrawItems(EmoteLayer layer, double nowMs, bool animEnabled, float flashStrength,
                                     std::vector<EmoteDrawItem>* out) {
  for (const EmoteInstance& instance : shown) {
    if (instance.def.layer != layer || instance.modelInstance > 0 || instance.texture == 0) continue;
    EmoteDrawItem item;
    float factor = 1.0f;
    if (!ComputeDrawItem(instance, nowMs, animEnabled, flashStrength, &item, &factor)) continue;
    if (item.alpha > 0.004f && item.w >= 1.0f && item.h >= 1.0f) out->push_back(item);
  }
}

void EmoteRegistry::ReapCharaEmotes(double nowMs) {
  CharaRectTable& table = CharaRectTable::Instance();
  // Walking from the back lets RemoveAt shift the later emotes down without any being skipped.
  for (std::size_t i = shown.size(); i-- > 0;) {
    EmoteInstance& e = shown[i];
    if (e.targetKind != EmoteTargetKind::Chara) continue;
    // A target without a slot is looked up by name on each call until its stand appears. The slot
    // found then stays fixed here, even if the picture in it changes.
    if (e.charaSlot < 0) {
      e.charaSlot = table.FindSlotByName(e.targetName);
      if (e.charaSlot < 0) continue;
    }
    if (e.charaSlot < kCharaRectSlots && table.slots[static_cast<std::size_t>(e.charaSlot)].shown) {
      e.seenWithChara = true;
      e.charaLostAtMs = 0;
      continue;
    }
    // An emote whose stand has not been seen yet is left alone, so it may be created before the
    // character is drawn.
    if (!e.seenWithChara) continue;
    if (e.charaLostAtMs <= 0) {
      // Zero stands for "not lost", so a clock at 0 is stored as 1. A stand lost at 1000 ms keeps
      // its emote at 1199 and loses it at 1200; if it comes back in between, the wait starts anew.
      e.charaLostAtMs = nowMs > 0 ? nowMs : 1;
      continue;
    }
    if (nowMs - e.charaLostAtMs >= kCharaGoneMs) RemoveAt(i);
  }
}

std::int32_t EmoteRegistry::RemoveMatching(const std::string& id, const std::string& target) {
  const std::string target_key = AsciiToLower(target);
  int slot_key = -2;
  if (!target.empty()) {
    double number = 0;
    // A number far outside the slots names none of them.
    slot_key = ParseEmoteNumber(target, &number) ? static_cast<int>(std::clamp(number, -3.0, 1e6))
                                                 : CharaRectTable::Instance().FindSlotByName(target);
  }
  std::int32_t count = 0;
  for (std::size_t i = shown.size(); i-- > 0;) {
    EmoteInstance& e = shown[i];
    const bool id_matches = id.empty() || e.id == id;
    // A target fits by its name with case ignored, or by the slot it occupies, so "3" also removes
    // an emote that was attached by name to the stand in slot 3. The id must match exactly.
    const bool target_matches = target.empty() || AsciiToLower(e.targetName) == target_key ||
                                (e.targetKind == EmoteTargetKind::Chara && e.charaSlot >= 0 &&
                                 e.charaSlot == slot_key);
    if (!id_matches || !target_matches) continue;
    RemoveAt(i);
    ++count;
  }
  return count;
}

void EmoteRegistry::Clear() {
  // Models go first, because the ids needed to destroy them are lost with the records.
  for (EmoteInstance& e : shown) DestroyModel(e);
  shown.clear();
}

std::size_t EmoteRegistry::EraseAt(std::size_t index) {
  if (index < shown.size()) shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(index));
  // After an erase the same index names the following emote, so a forward loop can continue from
  // the answer without adding one.
  return index;
}

void EmoteRegistry::RemoveAt(std::size_t index) {
  if (index >= shown.size()) return;
  DestroyModel(shown[index]);
  EraseAt(index);
}

bool EmoteRegistry::IsShown(const std::string& id) const {
  return std::any_of(shown.begin(), shown.end(), [&](const EmoteInstance& e) { return e.id == id; });
}

}  // namespace torvex::emote
