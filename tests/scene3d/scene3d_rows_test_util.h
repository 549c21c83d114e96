// Calls the Scene3D rows of the scene3d module the way both script forms
// reach them: the dispatcher's row with its answer text, and the query row
// with its number.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/bind/simple_script_call.h"
#include "runtime/scene3d/scene3d_module.h"

namespace torvex {

class RowTestVariables final : public ScriptVariableStore {
 public:
  void StoreInt(const std::string&, int) override {}
};

inline const ModuleObject& Scene3DObject() {
  for (const ModuleObject& o : kScene3DModule.objects) {
    if (o.name == "Scene3D") return o;
  }
  ADD_FAILURE() << "no Scene3D object";
  return kScene3DModule.objects.front();
}

// The simple form: the row's answer text.
inline std::string Call(const std::string& method, const std::vector<std::string>& args = {}) {
  SimpleScript::Call call;
  call.object = "Scene3D";
  call.method = method;
  for (const std::string& a : args) call.args.push_back(ScriptArg{false, a, a});
  std::string result;
  RowTestVariables variables;
  ApiCall c{variables, call, result};
  for (const ApiMethod& m : Scene3DObject().methods) {
    if (m.name == method) {
      m.fn(c);
      const std::string prefix = "[Line 0] ";
      return result.starts_with(prefix) ? result.substr(prefix.size()) : result;
    }
  }
  return "no row";
}

// The full-language form: the query row's number.
inline double Query(const std::string& method, const std::vector<double>& args = {}) {
  std::vector<ModuleQueryArg> values;
  for (double v : args) values.push_back(ModuleQueryArg{v, static_cast<std::int32_t>(v), false, {}});
  const ModuleQuery q{"Scene3D", method, values};
  for (const ModuleQueryRow& row : Scene3DObject().queries) {
    if (row.method == method) {
      const auto answer = row.fn(q);
      return answer ? answer->number : -1000;
    }
  }
  return -2000;
}

}  // namespace torvex
