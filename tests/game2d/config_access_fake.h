// Settings for the 2D key and touch-pad tests, held in a map.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "runtime/game2d/game2d_system_access.h"

namespace torvex::testing {

class MapConfigAccess final : public game2d::IGame2DConfigAccess {
 public:
  std::map<std::string, std::int32_t> values;
  bool GetInt(const std::string& name, std::int32_t& value) override {
    const auto it = values.find(name);
    if (it == values.end()) return false;
    value = it->second;
    return true;
  }
  void SetInt(const std::string& name, std::int32_t value) override { values[name] = value; }
};

}  // namespace torvex::testing
