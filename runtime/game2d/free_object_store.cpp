#include "runtime/game2d/free_object_store.h"

#include <algorithm>
#include <cmath>

#include "runtime/game2d/sprites/sprite_drawing.h"

namespace torvex {
namespace {

constexpr std::size_t kMaxObjectName = 64;
constexpr int kFreeObjectBatchLayer = 2;
constexpr float kObjectDegreesToRadians = 0.017453292f;

bool IsObjectNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

}  // namespace

bool Game2DObjectStore::AddSpriteObject(const std::string& name, std::int32_t frame, float x, float y, float w,
                                        float h, std::int32_t layer, std::string* error) {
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
  FreeObject object;
  object.name = name;
  object.frame = frame;
  object.x = x;
  object.y = y;
  object.w = w > 0 ? w : 0;
  object.h = h > 0 ? h : 0;
  object.layer = std::clamp(layer, 0, 99);
  object.sequence = m_next_sequence++;
  m_index.emplace(name, m_objects.size());
  m_objects.push_back(std::move(object));
  return true;
}

FreeObject* Game2DObjectStore::Find(const std::string& name) {
  const auto it = m_index.find(name);
  return it == m_index.end() ? nullptr : &m_objects[it->second];
}

void Game2DObjectStore::Clear() {
  m_objects.clear();
  m_index.clear();
  m_next_sequence = 0;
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
    if (!ResolveSprite2D(*tools.sheets, object->frame, 0, object->x, object->y, 0, 1, &instance, &texture)) continue;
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
