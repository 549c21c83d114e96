#include "runtime/game2d/free_object_store.h"

#include <algorithm>
#include <cmath>

#include "runtime/game2d/sprites/sprite_drawing.h"
#include "runtime/game2d/worlds/replay_log.h"
#include "runtime/render/sprite_batch_2d.h"

namespace torvex {
namespace {

constexpr std::size_t kMaxObjectName = 64;
constexpr int kFreeObjectBatchLayer = 2;
constexpr float kObjectDegreesToRadians = 0.017453292f;

bool IsObjectNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

// NaN 0, else truncated toward zero within +-2147483000.
std::int32_t SaturateObjectInt(float value) {
  if (std::isnan(value)) return 0;
  if (value > 2147483000.0f) return 2147483000;
  if (value < -2147483000.0f) return -2147483000;
  return static_cast<std::int32_t>(value);
}

constexpr const char* kFreePropertyNames[] = {"x",    "y",     "scale", "scalex",  "scaley", "rot",  "alpha",
                                              "rgb",  "w",     "h",     "visible", "anim",   "flipx", "flipy",
                                              "layer", "hit",  "text",  "size",    "pivotx", "pivoty"};

}  // namespace

std::int32_t FreePropertyCode(const std::string& name) {
  std::string lower = name;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (std::int32_t code = 0; code < static_cast<std::int32_t>(std::size(kFreePropertyNames)); ++code) {
    if (lower == kFreePropertyNames[code]) return code;
  }
  return -1;
}

bool Game2DObjectStore::AddSpriteObject(const std::string& name, std::int32_t frame, float x, float y, float w,
                                        float h, std::int32_t layer, std::string* error) {
  FreeObject object;
  object.name = name;
  object.frame = frame;
  object.x = x;
  object.y = y;
  object.w = w > 0 ? w : 0;
  object.h = h > 0 ? h : 0;
  object.layer = layer;
  return AddObject(std::move(object), error);
}

bool Game2DObjectStore::AddRect(const std::string& name, float x, float y, float w, float h, std::uint32_t rgb,
                                float alpha, std::int32_t layer, std::string* error) {
  FreeObject object;
  object.name = name;
  object.kind = kFreeObjectRect;
  object.x = x;
  object.y = y;
  object.w = w > 0 ? w : 0;
  object.h = h > 0 ? h : 0;
  object.pivotX = object.pivotY = 0;
  object.rgb = rgb & 0xFFFFFFu;
  object.alpha = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
  object.layer = layer;
  return AddObject(std::move(object), error);
}

bool Game2DObjectStore::AddText(const std::string& name, const std::string& text, float x, float y,
                                std::int32_t size, std::uint32_t rgb, std::int32_t layer, std::string* error) {
  FreeObject object;
  object.name = name;
  object.kind = kFreeObjectText;
  object.text = text;
  object.x = x;
  object.y = y;
  object.pivotX = 0;
  object.size = size < 1 ? 24 : size;
  object.rgb = rgb & 0xFFFFFFu;
  object.layer = layer;
  return AddObject(std::move(object), error);
}

bool Game2DObjectStore::AddObject(FreeObject object, std::string* error) {
  const std::string& name = object.name;
  if (name.empty() || name.size() > kMaxObjectName || !std::all_of(name.begin(), name.end(), IsObjectNameByte)) {
    *error = "物の名前に使えない字があります: " + name;
    return false;
  }
  if (m_index.count(name) != 0) {
    *error = "同じ名前の物があります: " + name;
    return false;
  }
  if (Count() >= kMaxObjects) {
    *error = "物が多すぎます";
    return false;
  }
  object.layer = std::clamp(object.layer, 0, 99);
  object.sequence = m_next_sequence++;
  m_index.emplace(name, m_objects.size());
  m_objects.push_back(std::move(object));
  return true;
}

bool Game2DObjectStore::GetValue(const std::string& name, std::int32_t code, float* value) const {
  const auto it = m_index.find(name);
  if (it == m_index.end()) return false;
  const FreeObject& o = m_objects[it->second];
  switch (code) {
    case 0: *value = o.x; return true;
    case 1: *value = o.y; return true;
    case 2: case 3: *value = o.scaleX; return true;
    case 4: *value = o.scaleY; return true;
    case 5: *value = o.rot; return true;
    case 6: *value = o.alpha; return true;
    case 7: *value = static_cast<float>(o.rgb); return true;
    case 8: *value = o.w; return true;
    case 9: *value = o.h; return true;
    case 10: *value = o.visible ? 1.0f : 0.0f; return true;
    case 11: *value = static_cast<float>(o.anim); return true;
    case 12: *value = o.flipX ? 1.0f : 0.0f; return true;
    case 13: *value = o.flipY ? 1.0f : 0.0f; return true;
    case 14: *value = static_cast<float>(o.layer); return true;
    case 15: *value = o.hit ? 1.0f : 0.0f; return true;
    case 17: *value = static_cast<float>(o.size); return true;
    case 18: *value = o.pivotX; return true;
    case 19: *value = o.pivotY; return true;
    default: return false;
  }
}

bool Game2DObjectStore::SetValue(const std::string& name, std::int32_t code, float value) {
  FreeObject* found = Find(name);
  if (found == nullptr || std::isnan(value)) return false;
  FreeObject& o = *found;
  switch (code) {
    case 0: o.x = value; return true;
    case 1: o.y = value; return true;
    case 2: o.scaleX = o.scaleY = value; return true;
    case 3: o.scaleX = value; return true;
    case 4: o.scaleY = value; return true;
    case 5: o.rot = value; return true;
    case 6: o.alpha = std::clamp(value, 0.0f, 1.0f); return true;
    case 7:
      o.rgb = !(value > 0) ? 0u : value > 16777215.0f ? 0xFFFFFFu : static_cast<std::uint32_t>(std::floor(value));
      return true;
    case 8: o.w = value > 0 ? value : 0; return true;
    case 9: o.h = value > 0 ? value : 0; return true;
    case 10: o.visible = value != 0; return true;
    case 11: o.anim = SaturateObjectInt(value); return true;
    case 12: o.flipX = value != 0; return true;
    case 13: o.flipY = value != 0; return true;
    case 14: o.layer = std::clamp(SaturateObjectInt(value), 0, 99); return true;
    case 15: o.hit = value != 0; return true;
    case 17: o.size = value > 0 ? std::max(1, SaturateObjectInt(value)) : 1; return true;
    case 18: o.pivotX = value; return true;
    case 19: o.pivotY = value; return true;
    default: return false;
  }
}

FreeObject* Game2DObjectStore::Find(const std::string& name) {
  const auto it = m_index.find(name);
  return it == m_index.end() ? nullptr : &m_objects[it->second];
}

void Game2DObjectStore::RemoveSprite(const std::string& name) {
  const auto it = m_index.find(name);
  if (it == m_index.end()) return;
  const std::size_t gone = it->second;
  if (m_objects[gone].textTexture.texture != 0) m_texturesToDestroy.push_back(m_objects[gone].textTexture.texture);
  m_index.erase(it);
  m_objects.erase(m_objects.begin() + static_cast<std::ptrdiff_t>(gone));
  for (auto& entry : m_index) {
    if (entry.second > gone) --entry.second;
  }
}

void Game2DObjectStore::UpdateTextTextures(vk2d::ISpriteBatch2D* batch, game2d::IGame2DPlatform* platform) {
  if (batch == nullptr || !batch->IsReady()) return;
  for (const std::uint32_t texture : m_texturesToDestroy) batch->DestroyTexture(static_cast<int>(texture));
  m_texturesToDestroy.clear();
  for (FreeObject& object : m_objects) {
    if (object.kind == kFreeObjectText) UpdateTextTexture(batch, platform, &object.textTexture, object.text, object.size);
  }
}

void Game2DObjectStore::ForgetTextures() {
  for (FreeObject& object : m_objects) object.textTexture = TextTexture{};
  m_texturesToDestroy.clear();
}

// The batch that held the text textures is let go before a store is
// cleared (the end of a game), so they are only forgotten.
void Game2DObjectStore::Clear() {
  m_texturesToDestroy.clear();
  m_objects.clear();
  m_index.clear();
  m_next_sequence = 0;
  m_score = 0;
  m_steps = 0;
}

std::uint64_t Game2DObjectStore::StateDigest() const {
  const auto mix_int = [](std::uint64_t h, std::int64_t v) { return FnvMixU64(h, static_cast<std::uint64_t>(v)); };
  std::uint64_t objects = kReplayHashBasis;
  for (const FreeObject& o : m_objects) {
    for (const char c : o.name) objects = FnvMixU64(objects, static_cast<unsigned char>(c));
    objects = mix_int(objects, o.kind);
    objects = mix_int(objects, o.frame);
    for (const float v : {o.x, o.y, o.w, o.h, o.pivotX, o.pivotY, o.scaleX, o.scaleY, o.rot, o.alpha, o.animTime}) {
      objects = FnvMixFloat(objects, v);
    }
    objects = FnvMixU64(objects, o.rgb);
    objects = mix_int(objects, o.layer);
    objects = mix_int(objects, o.anim);
    objects = FnvMixU64(objects, (o.visible ? 1u : 0u) | (o.flipX ? 2u : 0u) | (o.flipY ? 4u : 0u) |
                                     (o.hit ? 8u : 0u) | (o.animFinished ? 16u : 0u));
    for (const char c : o.text) objects = FnvMixU64(objects, static_cast<unsigned char>(c));
  }
  std::uint64_t h = kReplayHashBasis;
  h = FnvMixU64(h, objects);
  h = mix_int(h, m_score);
  return FnvMixU64(h, m_steps);
}

std::vector<const FreeObject*> Game2DObjectStore::BuildDrawList() const {
  std::vector<const FreeObject*> list;
  for (const FreeObject& object : m_objects) {
    if (object.visible) list.push_back(&object);
  }
  std::sort(list.begin(), list.end(), [](const FreeObject* a, const FreeObject* b) {
    return a->layer != b->layer ? a->layer < b->layer : a->sequence < b->sequence;
  });
  return list;
}

void Game2DObjectStore::Draw(const DrawTools2D& tools) const {
  for (const FreeObject* object : BuildDrawList()) {
    vk2d::SpriteInstance2D instance;
    std::uint32_t texture = 0;
    if (object->kind == kFreeObjectText) {
      const TextTexture& made = object->textTexture;
      if (made.texture == 0) continue;
      texture = made.texture;
      instance.x = object->x;
      instance.y = object->y;
      instance.w = static_cast<float>(made.width);
      instance.h = static_cast<float>(made.height);
      instance.u0 = instance.v0 = 0;
      instance.u1 = instance.v1 = 1;
    } else if (object->kind == kFreeObjectRect) {
      // The plain texture's central square: a solid fill.
      if (tools.discTexture == 0) continue;
      texture = tools.discTexture;
      instance.x = object->x;
      instance.y = object->y;
      instance.u0 = instance.v0 = 0.45f;
      instance.u1 = instance.v1 = 0.55f;
    } else if (!ResolveSprite2D(*tools.sheets, object->frame, 0, object->x, object->y, 0, 1, &instance, &texture)) {
      continue;
    }
    if (object->w > 0) instance.w = object->w;
    if (object->h > 0) instance.h = object->h;
    instance.w *= object->scaleX;
    instance.h *= object->scaleY;
    instance.pivotX = object->pivotX;
    instance.pivotY = object->pivotY;
    instance.rotation = object->rot * kObjectDegreesToRadians;
    const auto alpha = static_cast<std::uint32_t>(std::clamp(object->alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
    const std::uint32_t rgb = object->rgb;
    instance.colour = (alpha << 24) | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    tools.batch->Draw(kFreeObjectBatchLayer, static_cast<int>(texture), 0, instance);
  }
}

}  // namespace torvex
