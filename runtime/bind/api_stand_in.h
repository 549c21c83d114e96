// Stand-in script objects: an object whose subsystem is not built yet is
// described by a data table in its owner's folder. The dispatcher answers its
// calls with a neutral result and logs the first call of each method, so a
// game's scripts run on. A real handler replaces the object's table entry.
#pragma once

#include <span>
#include <string_view>

namespace torvex {

/// One method and its neutral result text after "Object.method" (empty
/// gives " ok"), for example " -> 0" or " -> false"; `fails` when the
/// method reports failure while its component is absent.
struct ApiStandInMethod {
  std::string_view name;
  std::string_view answer = {};
  bool fails = false;
};

/// One object: its name, the log tag of its owner and its methods. With no
/// methods listed, every method name is accepted. An unknown method answers
/// "Unknown <object> method: <method>", or `unknown_text` + method when set.
struct ApiStandInObject {
  std::string_view object;
  std::string_view owner;
  std::span<const ApiStandInMethod> methods = {};
  std::string_view unknown_text = {};
};

/// The stand-in tables of each owner folder.
std::span<const ApiStandInObject> PluginApiStandIns();
std::span<const ApiStandInObject> ScreensApiStandIns();
std::span<const ApiStandInObject> InputApiStandIns();
std::span<const ApiStandInObject> DialogsApiStandIns();
std::span<const ApiStandInObject> MessageApiStandIns();

}  // namespace torvex
