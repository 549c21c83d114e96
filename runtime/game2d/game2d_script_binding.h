// The registry of the 2D game script methods ("Game2D.begin", "Table.get",
// ...) that the API dispatcher hands the 2D family objects to, and the value
// those methods pass and return. Main thread only.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

namespace Game2DScriptBinding {

/// A number or a text.
struct Value {
  bool isText = false;
  double number = 0;
  std::string text;

  static Value Number(double value);
  static Value Text(std::string value);
  /// Text when quoted or empty; a number when the whole text reads as one;
  /// otherwise text.
  static Value FromText(const std::string& text, bool quoted);
  /// Texts as they are; numbers formatted, integral ones without a fraction.
  std::string ToString() const;
};

/// A registered method: false when it failed.
using Method = std::function<bool(const std::vector<Value>& args, Value* out)>;

/// Adds or replaces (an empty method removes) "Object.method".
void Register(const std::string& name, Method method);
/// Calls the method registered under "Object.method"; false when none is
/// registered or it answered false.
bool Invoke(const std::string& name, const std::vector<Value>& args, Value* out);

}  // namespace Game2DScriptBinding

}  // namespace torvex
