// Node makers, operator codes and the identifier table.
#include "runtime/script/script_ast.h"

#include <deque>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "runtime/script/script_operators.h"

namespace torvex {

namespace {

// Two-way table in which an id is the index of its text. Both containers change together under the
// exclusive lock. Texts are never removed, and a deque keeps references to its elements valid when
// it grows at the end, which NameText relies on.
struct NameTable {
  std::shared_mutex mutex;
  std::unordered_map<std::string, NameId> ids;
  std::deque<std::string> texts;
  NameTable() {
    // Id 0 belongs to the empty name, matching the default nameId of a node, so the first other
    // name gets id 1.
    texts.emplace_back();
    ids.emplace(std::string(), 0);
  }
};

NameTable& Names() {
  static NameTable* table = new NameTable();  // lives for the process
  return *table;
}

}  // namespace

// Known names, the common case once a script is loaded, need only the shared lock.
NameId InternName(std::string_view name) {
  NameTable& table = Names();
  {
    std::shared_lock lock(table.mutex);
    const auto it = table.ids.find(std::string(name));
    if (it != table.ids.end()) return it->second;
  }
  std::unique_lock lock(table.mutex);
  // Looked up again because another thread may have added the name between the two locks; without
  // this, one text could get two ids.
  const auto it = table.ids.find(std::string(name));
  if (it != table.ids.end()) return it->second;
  const NameId id = static_cast<NameId>(table.texts.size());
  table.texts.emplace_back(name);
  table.ids.emplace(std::string(name), id);
  return id;
}

bool FindInternedName(std::string_view name, NameId* id) {
  NameTable& table = Names();
  std::shared_lock lock(table.mutex);
  const auto it = table.ids.find(std::string(name));
  // On a miss *id is left as it was.
  if (it == table.ids.end()) return false;
  *id = it->second;
  return true;
}

std::size_t InternedNameCount() {
  NameTable& table = Names();
  std::shared_lock lock(table.mutex);
  // The count includes the entry for the empty name.
  return table.texts.size();
}

const std::string& NameText(NameId id) {
  NameTable& table = Names();
  std::shared_lock lock(table.mutex);
  // An id beyond the table gives the empty name's text. The returned reference stays usable after
  // the lock is released.
  if (id >= table.texts.size()) return table.texts[0];
  return table.texts[id];
}

// The flag decides between operators of the same spelling: "-" is Negate when unary and Sub
// otherwise. For ++ and -- the caller must add "pre" or "post" to the text.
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

namespace {

// Takes the children of dropped nodes into lists and lets each node go once
// it has none, so that freeing a tree needs no recursion. A child still held
// elsewhere only loses one owner.
class TreeReaper final {
 public:
  void TakeChildren(ScriptExpr& node) {
    Take(node.left);
    Take(node.right);
    for (ExprPtr& item : node.list) Take(item);
    // The moved-out pointers are null but still fill the list. Clearing it, and props below, lets
    // the node's own destructor take its early return.
    node.list.clear();
    for (auto& prop : node.props) Take(prop.second);
    node.props.clear();
  }

  // Every field that owns child nodes must be taken here; a new one left out would be freed by
  // nested destructor calls again.
  void TakeChildren(ScriptStmt& node) {
    TakeList(node.body);
    Take(node.expr);
    Take(node.init);
    Take(node.update);
    Take(node.initializer);
    Take(node.stmt);
    Take(node.alt);
    Take(node.finallyStmt);
    for (ScriptMethod& method : node.methods) TakeList(method.body);
    node.methods.clear();
    for (ScriptCase& clause : node.cases) {
      Take(clause.test);
      TakeList(clause.body);
    }
    node.cases.clear();
  }

  void Run() {
    while (!m_exprs.empty() || !m_stmts.empty()) {
      if (!m_exprs.empty()) {
        const ExprPtr node = std::move(m_exprs.back());
        // The pop must come before TakeChildren, which pushes onto the same vector.
        m_exprs.pop_back();
        // With one owner left, the node dies at the end of this block, so its children are moved
        // out first. With more owners it must keep its children for them.
        if (node.use_count() == 1) TakeChildren(*node);
      } else {
        const StmtPtr node = std::move(m_stmts.back());
        m_stmts.pop_back();
        if (node.use_count() == 1) TakeChildren(*node);
      }
    }
  }

 private:
  void Take(ExprPtr& child) {
    if (child) m_exprs.push_back(std::move(child));
  }
  void Take(StmtPtr& child) {
    if (child) m_stmts.push_back(std::move(child));
  }
  void TakeList(StmtList& list) {
    for (StmtPtr& child : list) Take(child);
    list.clear();
  }

  std::vector<ExprPtr> m_exprs;
  std::vector<StmtPtr> m_stmts;
};

}  // namespace

ScriptExpr::~ScriptExpr() {
  // Leaves, and nodes the reaper has already emptied, need no reaper.
  if (!left && !right && list.empty() && props.empty()) return;
  TreeReaper reaper;
  reaper.TakeChildren(*this);
  reaper.Run();
}

ScriptStmt::~ScriptStmt() {
  TreeReaper reaper;
  reaper.TakeChildren(*this);
  reaper.Run();
}

ExprPtr MakeExprNode() { return std::make_shared<ScriptExpr>(); }
StmtPtr MakeStmtNode() { return std::make_shared<ScriptStmt>(); }

namespace {

// Appends the node in postfix order: a + 2 * b becomes Variable a, Constant 2, OperatorVariable *
// b, Operator +. On false, steps may hold part of a program and must be thrown away.
bool AppendNumberSteps(const ScriptExpr* node, int depth, std::vector<NumberStep>* steps) {
  if (!node) return false;
  NumberStep step;
  switch (node->kind) {
    case ExprKind::Ident:
      step.kind = NumberStep::Kind::Variable;
      step.name = node->nameId;
      break;
    case ExprKind::Literal:
      if (node->value.tag != ValueTag::Number) return false;
      step.constant = node->value.number;
      break;
    case ExprKind::BinOp: {
      // The root has depth 1 and an operator at depth 24 is refused, so a chain such as a + b + c
      // may have up to 23 operators. This also bounds the recursion.
      if (depth >= kMaxNumberDepth || !IsArithmetic(node->op) ||
          !AppendNumberSteps(node->left.get(), depth + 1, steps)) {
        return false;
      }
      const ScriptExpr* right = node->right.get();
      step.op = node->op;
      // A plain right operand is folded into the operator's step, which saves a step of its own.
      if (right && right->kind == ExprKind::Ident) {
        step.kind = NumberStep::Kind::OperatorVariable;
        step.name = right->nameId;
      } else if (right && right->kind == ExprKind::Literal && right->value.tag == ValueTag::Number) {
        step.kind = NumberStep::Kind::OperatorConstant;
        // The right operand's steps were appended by the condition just tested, so both operands
        // precede this operator.
        step.constant = right->value.number;
      } else if (AppendNumberSteps(right, depth + 1, steps)) {
        step.kind = NumberStep::Kind::Operator;
      } else {
        return false;
      }
      break;
    }
    case ExprKind::Unary:
      if (depth >= kMaxNumberDepth || node->op != ScriptOp::Negate ||
          !AppendNumberSteps(node->left.get(), depth + 1, steps)) {
        return false;
      }
      step.kind = NumberStep::Kind::Negate;
      break;
    default:
      return false;
  }
  steps->push_back(step);
  return true;
}

}  // namespace

void CompileNumberSteps(ScriptExpr* node) {
  if (!node || (node->kind != ExprKind::BinOp && node->kind != ExprKind::Unary)) return;
  std::vector<NumberStep> steps;
  // Built in a local list so that a failed attempt leaves the node's numberSteps empty.
  if (AppendNumberSteps(node, 1, &steps)) node->numberSteps = std::move(steps);
}

}  // namespace torvex
