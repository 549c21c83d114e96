// Tests: a registry call by its full name ("Game2D.begin").
#pragma once

#include <string>
#include <vector>

#include "runtime/game2d/game2d_script_binding.h"

namespace torvex {

inline bool CallByFullName(const std::string& fullName, const std::vector<Game2DScriptBinding::Value>& args,
                           Game2DScriptBinding::Value& out) {
  const std::size_t dot = fullName.find('.');
  if (dot == std::string::npos) return false;
  return Game2DScriptBinding::Call(fullName.substr(0, dot), fullName.substr(dot + 1), args, out);
}

}  // namespace torvex
