// The lookups over the listed modules.
#include "runtime/bind/subsystem_module.h"

#include <string>
#include <utility>

#include "runtime/core/stand_in_log.h"

namespace torvex {

bool QueryGuardHolds(QueryGuard guard, std::uint8_t low, std::uint8_t high, std::size_t count) {
  switch (guard) {
    case QueryGuard::Any:
      return true;
    case QueryGuard::AtLeast:
      return count >= low;
    case QueryGuard::Exactly:
      return count == low;
    case QueryGuard::Between:
      return count >= low && count <= high;
  }
  return false;
}

namespace {

void NoteQueryStandIn(const ModuleQuery& query) {
  LogStandInOnce(std::string(query.object) + "." + std::string(query.method));
}

}  // namespace

std::optional<BuiltinValue> QueryStandInZero(const ModuleQuery& query) {
  NoteQueryStandIn(query);
  return BuiltinValue::Number(0);
}

std::optional<BuiltinValue> QueryStandInMinusOne(const ModuleQuery& query) {
  NoteQueryStandIn(query);
  return BuiltinValue::Number(-1);
}

const ModuleObject* SubsystemModules::FindObject(std::string_view name) const {
  for (const SubsystemModule* module : m_modules) {
    for (const ModuleObject& object : module->objects) {
      if (object.name == name) return &object;
    }
  }
  return nullptr;
}

const ModuleCommandRow* SubsystemModules::FindCommand(std::string_view name) const {
  for (const SubsystemModule* module : m_modules) {
    for (const ModuleCommandRow& row : module->commands) {
      if (row.name == name) return &row;
    }
  }
  return nullptr;
}

bool SubsystemModules::AnswerQuery(const ModuleQuery& query, BuiltinValue* result) const {
  const ModuleObject* object = FindObject(query.object);
  if (object == nullptr) return false;
  for (const ModuleQueryRow& row : object->queries) {
    if (row.method != query.method || !QueryGuardHolds(row.guard, row.low, row.high, query.Count())) continue;
    std::optional<BuiltinValue> answer = row.fn(query);
    if (!answer) continue;
    *result = std::move(*answer);
    return true;
  }
  return false;
}

}  // namespace torvex
