// Node makers, operator codes and the identifier table.
#include "runtime/script/script_ast.h"

#include <deque>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace torvex {

namespace {

struct NameTable {
  std::shared_mutex mutex;
  std::unordered_map<std::string, NameId> ids;
  std::deque<std::string> texts;
  NameTable() {
    texts.emplace_back();
    ids.emplace(std::string(), 0);
  }
};

NameTable& Names() {
  static NameTable* table = new NameTable();  // lives for the process
  return *table;
}

}  // namespace

NameId InternName(std::string_view name) {
  NameTable& table = Names();
  {
    std::shared_lock lock(table.mutex);
    const auto it = table.ids.find(std::string(name));
    if (it != table.ids.end()) return it->second;
  }
  std::unique_lock lock(table.mutex);
  const auto it = table.ids.find(std::string(name));
  if (it != table.ids.end()) return it->second;
  const NameId id = static_cast<NameId>(table.texts.size());
  table.texts.emplace_back(name);
  table.ids.emplace(std::string(name), id);
  return id;
}

const std::string& NameText(NameId id) {
  NameTable& table = Names();
  std::shared_lock lock(table.mutex);
  if (id >= table.texts.size()) return table.texts[0];
  return table.texts[id];
}

ScriptOp ScriptOpFromText(std::string_view t, bool unary) {
  if (unary) {
    if (t == "typeof") return ScriptOp::Typeof;
    if (t == "!") return ScriptOp::Not;
    if (t == "-") return ScriptOp::Negate;
    if (t == "~") return ScriptOp::BitNot;
    if (t == "++pre") return ScriptOp::PreInc;
    if (t == "--pre") return ScriptOp::PreDec;
    if (t == "++post") return ScriptOp::PostInc;
    if (t == "--post") return ScriptOp::PostDec;
    return ScriptOp::None;
  }
  static const std::pair<std::string_view, ScriptOp> kBinary[] = {
      {"??", ScriptOp::Nullish}, {"||", ScriptOp::Or},   {"&&", ScriptOp::And},
      {"|", ScriptOp::BitOr},    {"^", ScriptOp::BitXor}, {"&", ScriptOp::BitAnd},
      {"==", ScriptOp::Eq},      {"!=", ScriptOp::Ne},    {"<", ScriptOp::Lt},
      {">", ScriptOp::Gt},       {"<=", ScriptOp::Le},    {">=", ScriptOp::Ge},
      {"<<", ScriptOp::Shl},     {">>", ScriptOp::Shr},   {">>>", ScriptOp::UShr},
      {"+", ScriptOp::Add},      {"-", ScriptOp::Sub},    {"*", ScriptOp::Mul},
      {"/", ScriptOp::Div},      {"%", ScriptOp::Mod},    {"**", ScriptOp::Pow},
  };
  for (const auto& [text, op] : kBinary) {
    if (text == t) return op;
  }
  return ScriptOp::None;
}

ExprPtr MakeExprNode() { return std::make_shared<ScriptExpr>(); }
StmtPtr MakeStmtNode() { return std::make_shared<ScriptStmt>(); }

}  // namespace torvex
