#include "runtime/scene3d/scene3d_view.h"

namespace torvex {

int Scene3DView::AddItem(const Scene3DItem& item) {
  items.push_back(item);
  return static_cast<int>(items.size());
}

int Scene3DView::CreateInstances(int mesh, int material, std::int32_t count) {
  if (mesh <= 0 || count <= 0) return 0;
  Scene3DItem item;
  item.mesh = mesh;
  item.material = material;
  const int id = AddItem(item);
  const std::int32_t limit = count < kScene3DMaxInstances ? count : kScene3DMaxInstances;
  std::vector<Scene3DMatrix>& list = instances[id];
  list.reserve(static_cast<std::size_t>(limit));
  instanceCapacity[id] = limit;
  Scene3DItem& added = items[static_cast<std::size_t>(id - 1)];
  added.instances = &list;
  added.instancesInUse = 0;
  return id;
}

void Scene3DView::ClearItems() {
  items.clear();
  instances.clear();
  instanceCapacity.clear();
}

Scene3DView& GetScene3DView() {
  static Scene3DView s_view;
  return s_view;
}

}  // namespace torvex
