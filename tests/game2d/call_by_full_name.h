// Tests: a registry call by its full name ("Game2D.begin"), with arguments
// as a script writes them.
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

/// An argument as a script writes it: numbers bare, texts quoted.
struct Game2DTestArg {
  Game2DScriptBinding::Value value;
  Game2DTestArg(double number) : value(Game2DScriptBinding::Value::Number(number)) {}  // NOLINT
  Game2DTestArg(int number) : value(Game2DScriptBinding::Value::Number(number)) {}     // NOLINT
  Game2DTestArg(const char* text) : value(Game2DScriptBinding::Value::Text(text)) {}    // NOLINT
};

/// The answer of a call by full name; `called` is false when nothing
/// served it.
inline Game2DScriptBinding::Value CallWithScriptArgs(const std::string& fullName, const std::vector<Game2DTestArg>& args,
                                                     bool* called) {
  std::vector<Game2DScriptBinding::Value> values;
  for (const Game2DTestArg& arg : args) values.push_back(arg.value);
  Game2DScriptBinding::Value out;
  *called = CallByFullName(fullName, values, out);
  return out;
}

}  // namespace torvex
