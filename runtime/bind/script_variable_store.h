// The script variables a call handler stores into, without the script
// engine: the engine that runs the call implements it.
#pragma once

#include <string>

namespace torvex {

class ScriptVariableStore {
 public:
  /// A plain store into the int variable `name`.
  virtual void StoreInt(const std::string& name, int value) = 0;

 protected:
  ~ScriptVariableStore() = default;
};

}  // namespace torvex
