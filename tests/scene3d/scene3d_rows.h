// Calls of the scene3d module's Scene3D rows for tests, in both script
// forms: the simple form's answer text and the full language's value.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/bind/simple_script_call.h"
#include "runtime/scene3d/scene3d_module.h"

namespace torvex::test {

class NoScene3DVariables final : public ScriptVariableStore {
 public:
  void StoreInt(const std::string&, int) override {}
};

inline const ModuleObject& Scene3DRowsObject() {
  for (const ModuleObject& o : kScene3DModule.objects) {
    if (o.name == "Scene3D") return o;
  }
  ADD_FAILURE() << "no Scene3D object";
  return kScene3DModule.objects.front();
}

/// The simple form: the row's answer text ("no row" without one).
inline std::string Scene3DCall(const std::string& method, const std::vector<std::string>& args = {}) {
  SimpleScript::Call call;
  call.object = "Scene3D";
  call.method = method;
  for (const std::string& a : args) call.args.push_back(ScriptArg{false, a, a});
  std::string result;
  NoScene3DVariables variables;
  ApiCall c{variables, call, result};
  for (const ApiMethod& m : Scene3DRowsObject().methods) {
    if (m.name == method) {
      m.fn(c);
      const std::string prefix = "[Line 0] ";
      return result.starts_with(prefix) ? result.substr(prefix.size()) : result;
    }
  }
  return "no row";
}

/// The full-language form: the query row's number (-1000 without an
/// answer, -2000 without a row); argument `text_at`, when given, is the text.
inline double Scene3DQuery(const std::string& method, const std::vector<double>& args = {},
                           const std::string& text = {}, std::size_t text_at = static_cast<std::size_t>(-1)) {
  std::vector<ModuleQueryArg> values;
  for (double v : args) values.push_back(ModuleQueryArg{v, static_cast<std::int32_t>(v), false, {}});
  if (text_at < values.size()) values[text_at] = ModuleQueryArg{0, 0, true, text};
  const ModuleQuery q{"Scene3D", method, values};
  for (const ModuleQueryRow& row : Scene3DRowsObject().queries) {
    if (row.method == method) {
      const auto answer = row.fn(q);
      return answer ? answer->number : -1000;
    }
  }
  return -2000;
}

}  // namespace torvex::test
