#include "runtime/scene3d/table_cap.h"

#include <string>

#include "runtime/core/diag_log.h"

namespace vk3d {

bool TableCap3D::Full(std::size_t size, std::size_t adding, std::size_t cap, std::string_view what) {
  if (size <= cap && adding <= cap - size) return false;
  if (!m_said) {
    m_said = true;
    torvex::DiagLog::Write(std::string(what) + "が上限の " + std::to_string(cap) + " に達したので足しません\n");
  }
  return true;
}

}  // namespace vk3d
