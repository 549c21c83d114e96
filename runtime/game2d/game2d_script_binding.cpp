#include "runtime/game2d/game2d_script_binding.h"

#include "runtime/game2d/tables/table_numbers.h"

#include <charconv>
#include <cmath>
#include <map>

namespace torvex {

namespace Game2DScriptBinding {
namespace {

std::map<std::string, Method>& Registry() {
  static std::map<std::string, Method> registry;
  return registry;
}

}  // namespace

Value Value::Number(double value) {
  Value v;
  v.number = value;
  return v;
}

Value Value::Text(std::string value) {
  Value v;
  v.isText = true;
  v.text = std::move(value);
  return v;
}

Value Value::FromText(const std::string& text, bool quoted) {
  if (quoted || text.empty()) return Text(text);
  double number = 0;
  if (ParseStrtodNumber(text, &number)) return Number(number);
  return Text(text);
}

std::string Value::ToString() const {
  if (isText) return text;
  if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15) {
    return std::to_string(static_cast<long long>(number));
  }
  char buffer[64];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof(buffer), number);
  return ec == std::errc() ? std::string(buffer, ptr) : std::string();
}

void Register(const std::string& name, Method method) {
  if (method) {
    Registry()[name] = std::move(method);
  } else {
    Registry().erase(name);
  }
}

bool Invoke(const std::string& name, const std::vector<Value>& args, Value* out) {
  auto it = Registry().find(name);
  if (it == Registry().end()) return false;
  return it->second(args, out);
}

}  // namespace Game2DScriptBinding

}  // namespace torvex
