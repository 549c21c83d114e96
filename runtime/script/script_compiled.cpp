// The node routines: each node of a parsed program is given, once, the
// routines that fit its shape, so that running it goes straight to the work
// (numbers stay unboxed between operators, conditions give a bool, statements
// a flow code) instead of testing the node's kind and form every time.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "runtime/script/script_builtins.h"
#include "runtime/script/script_interpreter.h"
#include "runtime/script/script_operators.h"

namespace torvex {

namespace {

// Operators, calls and member accesses nested deeper than this in one
// statement are refused when run (the same error as too deep a call).
constexpr int kMaxExprNesting = 10000;
// Routines that read operands a few levels down in line are not given to
// nodes this close to that bound, so that the refused nodes stay refused.
constexpr int kInLineReach = 4;

inline bool NumberTruth(double number) { return std::fabs(number) > 1e-7; }

// A value as the number routines hand it on.
inline bool Unbox(TScriptValue&& value, double* number, TScriptValue* other) {
  if (value.tag == ValueTag::Number) {
    *number = value.number;
    return true;
  }
  *other = std::move(value);
  return false;
}

// Moves the value out, leaving undefined.
inline TScriptValue TakeValue(TScriptValue* value) {
  TScriptValue taken = std::move(*value);
  *value = TScriptValue();
  return taken;
}

}  // namespace

// Blocks, loops and variable steps: the statement and effect routines run
// them in line.

ScriptFlow ScriptInterpreter::ExecuteBlock(const ScriptStmt& node, std::string& output, TScriptValue* value) {
  const std::size_t mark = scopes.NewNameCount();
  for (const StmtPtr& statement : node.body) {
    const ScriptFlow flow = Run(statement, output, value);
    if (flow != ScriptFlow::Normal) {
      if (scopes.NewNameCount() > mark) scopes.DropNewNames(mark);
      return flow;
    }
  }
  if (scopes.NewNameCount() > mark) scopes.DropNewNames(mark);
  return ScriptFlow::Normal;
}

bool ScriptInterpreter::StepVariable(const ScriptExpr& node, double* result) {
  if (!node.left || node.left->kind != ExprKind::Ident) return false;
  const NameId name = node.left->nameId;
  const bool increment = node.op == ScriptOp::PreInc || node.op == ScriptOp::PostInc;
  const bool prefix = node.op == ScriptOp::PreInc || node.op == ScriptOp::PreDec;
  if (TScriptValue* held = scopes.InnermostRef(name)) {
    // The innermost frame holds it: change it where it lies.
    const double old = held->tag == ValueTag::Number ? held->number : 0.0;
    const double updated = increment ? old + 1 : old - 1;
    held->SetNumber(updated);
    *result = prefix ? updated : old;
    return true;
  }
  const TScriptValue* current = LookUp(name);
  const double old = current && current->tag == ValueTag::Number ? current->number : 0.0;
  const double updated = increment ? old + 1 : old - 1;
  scopes.Set(name, MakeNumber(updated));
  *result = prefix ? updated : old;
  return true;
}

// A `for`, `while` or `do` loop whose condition, update and body only do
// arithmetic on variables and number literals, assign and step variables,
// and branch (if, inner loops, break, continue) runs as a flat program over
// registers. Nothing in such a loop can bind, remove or re-bind a name, so
// when every variable it uses holds a number as it starts (each one it
// writes in the innermost frame), the numbers are read from their bindings
// once, stay numbers throughout, and are written back when it ends.
struct NumberLoop {
  enum class Code : std::uint8_t {
    // r[dst] = r[a] op r[b].
    Add, Sub, Mul, Div, Mod, Pow, BitAnd, BitOr, BitXor, Shl, Shr, UShr,
    ModBy,  // Mod by the constant r[b], through its reciprocal
    Negate, Move,
    // To target unless (or when) the comparison of r[a] and r[b] holds.
    UnlessEq, UnlessNe, UnlessLt, UnlessGt, UnlessLe, UnlessGe,
    WhenEq, WhenNe, WhenLt, WhenGt, WhenLe, WhenGe,
    UnlessTrue, WhenTrue,  // on the truth of r[a]
    Jump,
    Quit,    // to target when a quit is requested
    Repeat,  // to target unless a quit is requested
    // A loop's end: to target unless a quit is requested or the comparison
    // of r[a] and r[b] fails; the Step forms first add the constant to r[dst].
    AgainEq, AgainNe, AgainLt, AgainGt, AgainLe, AgainGe,
    StepAgainEq, StepAgainNe, StepAgainLt, StepAgainGt, StepAgainLe, StepAgainGe,
    End,
  };
  struct Step {
    const void* handler = nullptr;  // where the runner's code for `code` begins
    Code code = Code::End;
    std::uint8_t dst = 0;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::int32_t target = 0;
    double constant = 0;  // ModBy's reciprocal, the Step forms' step
  };
  static constexpr std::size_t kMaxRegisters = 128;
  static constexpr std::size_t kMaxSteps = 2048;

  std::vector<NameId> names;     // registers [0, names.size())
  std::vector<bool> written;     // by name register
  std::vector<double> constants;  // the registers after the names
  std::size_t registers = 0;     // names, constants and temporaries
  std::vector<Step> steps;
  StmtRoutine general = nullptr;  // the loop past its init, on the general path
};

namespace {

class NumberLoopCompiler final {
 public:
  // The program of the loop, or null when it does anything else.
  static std::shared_ptr<NumberLoop> Compile(const ScriptStmt& loop) {
    NumberLoopCompiler compiler;
    if (!compiler.Loop(loop, 0)) return nullptr;
    compiler.Emit(Code::End);
    return compiler.Finish();
  }

 private:
  using Code = NumberLoop::Code;
  // Registers while compiling: names from 0, constants and temporaries
  // from their bases; placed one after the other at the end.
  static constexpr int kConstantBase = 1 << 12;
  static constexpr int kTemporaryBase = 1 << 13;
  static constexpr int kMaxDepth = 32;
  struct Targets {
    int exit;
    int next;  // where `continue` goes
  };

  std::shared_ptr<NumberLoop> Finish() {
    auto loop = std::make_shared<NumberLoop>();
    loop->names = m_names;
    loop->written = m_written;
    loop->constants = m_constants;
    loop->registers = m_names.size() + m_constants.size() + static_cast<std::size_t>(m_max_temporaries);
    if (loop->registers > NumberLoop::kMaxRegisters || m_steps.size() > NumberLoop::kMaxSteps) return nullptr;
    const auto place = [&](int reg) {
      if (reg >= kTemporaryBase) return static_cast<std::uint8_t>(m_names.size() + m_constants.size() +
                                                                  static_cast<std::size_t>(reg - kTemporaryBase));
      if (reg >= kConstantBase) return static_cast<std::uint8_t>(m_names.size() + static_cast<std::size_t>(reg - kConstantBase));
      return static_cast<std::uint8_t>(reg);
    };
    for (const Pending& pending : m_steps) {
      NumberLoop::Step step;
      step.code = pending.code;
      step.dst = place(pending.dst);
      step.a = place(pending.a);
      step.b = place(pending.b);
      step.target = pending.label >= 0 ? m_labels[static_cast<std::size_t>(pending.label)] : 0;
      step.constant = pending.constant;
      loop->steps.push_back(step);
    }
    return loop;
  }

  struct Pending {
    Code code;
    int dst;
    int a;
    int b;
    int label;
    double constant;
  };
  void Emit(Code code, int dst = 0, int a = 0, int b = 0, int label = -1, double constant = 0) {
    m_steps.push_back(Pending{code, dst, a, b, label, constant});
  }
  int NewLabel() {
    m_labels.push_back(-1);
    return static_cast<int>(m_labels.size()) - 1;
  }
  void Place(int label) { m_labels[static_cast<std::size_t>(label)] = static_cast<int>(m_steps.size()); }

  int Name(NameId name, bool write) {
    for (std::size_t i = 0; i < m_names.size(); ++i) {
      if (m_names[i] == name) {
        if (write) m_written[i] = true;
        return static_cast<int>(i);
      }
    }
    m_names.push_back(name);
    m_written.push_back(write);
    return static_cast<int>(m_names.size()) - 1;
  }
  int Constant(double number) {
    for (std::size_t i = 0; i < m_constants.size(); ++i) {
      if (std::bit_cast<std::uint64_t>(m_constants[i]) == std::bit_cast<std::uint64_t>(number)) {
        return kConstantBase + static_cast<int>(i);
      }
    }
    m_constants.push_back(number);
    return kConstantBase + static_cast<int>(m_constants.size()) - 1;
  }
  int Temporary() {
    const int index = m_temporaries++;
    if (m_temporaries > m_max_temporaries) m_max_temporaries = m_temporaries;
    return kTemporaryBase + index;
  }
  static bool IsName(int reg) { return reg < kConstantBase; }

  // Whether evaluating the expression writes a variable.
  static bool Writes(const ScriptExpr* e, int depth) {
    if (!e || depth > kMaxDepth) return e != nullptr;
    if (e->kind == ExprKind::Assign) return true;
    if (e->kind == ExprKind::Unary && IsStepOp(e->op)) return true;
    return Writes(e->left.get(), depth + 1) || Writes(e->right.get(), depth + 1);
  }
  static bool IsNumberLiteral(const ScriptExpr* e) {
    return e->kind == ExprKind::Literal && e->value.tag == ValueTag::Number;
  }
  static Code ArithmeticCode(ScriptOp op) {
    switch (op) {
      case ScriptOp::Add: return Code::Add;
      case ScriptOp::Sub: return Code::Sub;
      case ScriptOp::Mul: return Code::Mul;
      case ScriptOp::Div: return Code::Div;
      case ScriptOp::Mod: return Code::Mod;
      case ScriptOp::Pow: return Code::Pow;
      case ScriptOp::BitAnd: return Code::BitAnd;
      case ScriptOp::BitOr: return Code::BitOr;
      case ScriptOp::BitXor: return Code::BitXor;
      case ScriptOp::Shl: return Code::Shl;
      case ScriptOp::Shr: return Code::Shr;
      default: return Code::UShr;
    }
  }
  // The comparison's code among the six that start at `first`.
  static Code CompareCode(ScriptOp op, Code first) {
    const int offset = static_cast<int>(first);
    int index = 0;
    switch (op) {
      case ScriptOp::Eq: index = 0; break;
      case ScriptOp::Ne: index = 1; break;
      case ScriptOp::Lt: index = 2; break;
      case ScriptOp::Gt: index = 3; break;
      case ScriptOp::Le: index = 4; break;
      default: index = 5; break;
    }
    return static_cast<Code>(offset + index);
  }

  // Two operands in order: a variable read on the left is copied first when
  // the right side writes variables (it is read before them).
  bool Operands(const ScriptExpr& e, int depth, int* left, int* right) {
    if (!e.left || !e.right) return false;
    *left = Value(e.left.get(), depth + 1);
    if (*left < 0) return false;
    if (IsName(*left) && Writes(e.right.get(), depth + 1)) {
      const int copy = Temporary();
      Emit(Code::Move, copy, *left);
      *left = copy;
    }
    *right = Value(e.right.get(), depth + 1);
    return *right >= 0;
  }

  // Arithmetic whose last step writes `dst` (a temporary when negative);
  // -1 when the node is no arithmetic.
  int Arithmetic(const ScriptExpr* e, int depth, int dst) {
    if (e->kind == ExprKind::BinOp && IsArithmetic(e->op)) {
      int left = 0;
      int right = 0;
      if (!Operands(*e, depth, &left, &right)) return -1;
      const int out = dst >= 0 ? dst : Temporary();
      const double reciprocal =
          e->op == ScriptOp::Mod && IsNumberLiteral(e->right.get()) ? RemainderReciprocal(e->right->value.number) : 0;
      Emit(reciprocal != 0 ? Code::ModBy : ArithmeticCode(e->op), out, left, right, -1, reciprocal);
      return out;
    }
    if (e->kind == ExprKind::Unary && e->op == ScriptOp::Negate && e->left) {
      const int operand = Value(e->left.get(), depth + 1);
      if (operand < 0) return -1;
      const int out = dst >= 0 ? dst : Temporary();
      Emit(Code::Negate, out, operand);
      return out;
    }
    return -1;
  }

  // The register holding the expression's number; -1 when it may be other
  // than a number or does anything else.
  int Value(const ScriptExpr* e, int depth) {
    if (!e || depth > kMaxDepth) return -1;
    switch (e->kind) {
      case ExprKind::Ident: return Name(e->nameId, false);
      case ExprKind::Literal: return IsNumberLiteral(e) ? Constant(e->value.number) : -1;
      case ExprKind::BinOp:
        return Arithmetic(e, depth, -1);
      case ExprKind::Unary: {
        if (!IsStepOp(e->op)) return Arithmetic(e, depth, -1);
        if (!e->left || e->left->kind != ExprKind::Ident) return -1;
        const int variable = Name(e->left->nameId, true);
        const int step = Constant(StepAmount(e->op));
        if (e->op == ScriptOp::PreInc || e->op == ScriptOp::PreDec) {
          Emit(Code::Add, variable, variable, step);
          return variable;
        }
        const int old = Temporary();
        Emit(Code::Move, old, variable);
        Emit(Code::Add, variable, variable, step);
        return old;
      }
      case ExprKind::Assign: {
        if (!e->left || e->left->kind != ExprKind::Ident || !e->right) return -1;
        const int variable = Name(e->left->nameId, true);
        if (Arithmetic(e->right.get(), depth + 1, variable) >= 0) return variable;
        if (e->right->kind == ExprKind::BinOp || (e->right->kind == ExprKind::Unary && e->right->op == ScriptOp::Negate)) {
          return -1;
        }
        const int value = Value(e->right.get(), depth + 1);
        if (value < 0) return -1;
        if (value != variable) Emit(Code::Move, variable, value);
        return variable;
      }
      default: return -1;
    }
  }

  // Evaluated for its effects only.
  bool Effect(const ScriptExpr* e) {
    m_temporaries = 0;
    if (e->kind == ExprKind::Unary && IsStepOp(e->op) && e->left && e->left->kind == ExprKind::Ident) {
      const int variable = Name(e->left->nameId, true);
      const int step = Constant(StepAmount(e->op));
      Emit(Code::Add, variable, variable, step);
      return true;
    }
    return Value(e, 0) >= 0;
  }

  // To `label` when the truth of the expression is `when`.
  bool Branch(const ScriptExpr* e, bool when, int label, int depth) {
    if (!e || depth > kMaxDepth) return false;
    if (e->kind == ExprKind::BinOp && IsComparison(e->op)) {
      int left = 0;
      int right = 0;
      if (!Operands(*e, depth, &left, &right)) return false;
      Emit(CompareCode(e->op, when ? Code::WhenEq : Code::UnlessEq), 0, left, right, label);
      return true;
    }
    if (e->kind == ExprKind::BinOp && (e->op == ScriptOp::And || e->op == ScriptOp::Or) && e->left && e->right) {
      // `a && b` is true when both are; `a || b` when either is.
      const bool both = e->op == ScriptOp::And;
      if (when != both) {
        return Branch(e->left.get(), when, label, depth + 1) && Branch(e->right.get(), when, label, depth + 1);
      }
      const int past = NewLabel();
      if (!Branch(e->left.get(), !when, past, depth + 1) || !Branch(e->right.get(), when, label, depth + 1)) {
        return false;
      }
      Place(past);
      return true;
    }
    if (e->kind == ExprKind::Unary && e->op == ScriptOp::Not) return Branch(e->left.get(), !when, label, depth + 1);
    const int value = Value(e, depth);
    if (value < 0) return false;
    Emit(when ? Code::WhenTrue : Code::UnlessTrue, 0, value, 0, label);
    return true;
  }
  bool Condition(const ScriptExpr* e, int exit) {
    m_temporaries = 0;
    return Branch(e, false, exit, 0);
  }

  bool Statement(const ScriptStmt* s, int depth) {
    if (!s) return true;
    if (depth > kMaxDepth) return false;
    switch (s->kind) {
      case StmtKind::ExprStmt: return !s->expr || Effect(s->expr.get());
      case StmtKind::Block:
        for (const StmtPtr& statement : s->body) {
          if (!Statement(statement.get(), depth + 1)) return false;
        }
        return true;
      case StmtKind::If: {
        const int otherwise = NewLabel();
        if (!s->expr || !Condition(s->expr.get(), otherwise) || !Statement(s->stmt.get(), depth + 1)) return false;
        if (!s->alt) {
          Place(otherwise);
          return true;
        }
        const int end = NewLabel();
        Emit(Code::Jump, 0, 0, 0, end);
        Place(otherwise);
        if (!Statement(s->alt.get(), depth + 1)) return false;
        Place(end);
        return true;
      }
      case StmtKind::Break:
      case StmtKind::Continue:
        if (m_loops.empty()) return false;
        Emit(Code::Jump, 0, 0, 0, s->kind == StmtKind::Break ? m_loops.back().exit : m_loops.back().next);
        return true;
      case StmtKind::While:
      case StmtKind::For:
      case StmtKind::DoWhile: return Loop(*s, depth + 1);
      default: return false;
    }
  }

  // As the general loop routines run it: a quit check before every round,
  // the condition, the body, then the update (a `do` loop's condition after
  // its body). The outermost loop's init runs before the program.
  bool Loop(const ScriptStmt& s, int depth) {
    const bool outermost = depth == 0;
    if (s.kind != StmtKind::While && s.kind != StmtKind::For && s.kind != StmtKind::DoWhile) return false;
    if (s.kind != StmtKind::For && !s.expr) return false;
    if (!outermost && s.init && !Effect(s.init.get())) return false;
    const int head = NewLabel();
    const int next = NewLabel();
    const int exit = NewLabel();
    Emit(Code::Quit, 0, 0, 0, exit);
    Place(head);
    if (s.kind != StmtKind::DoWhile && s.expr && !Condition(s.expr.get(), exit)) return false;
    const int body_start = NewLabel();
    Place(body_start);
    m_loops.push_back(Targets{exit, next});
    const bool body = Statement(s.stmt.get(), depth + 1);
    m_loops.pop_back();
    if (!body) return false;
    Place(next);
    // A condition comparing two variables or literals is tested again by
    // the step that ends the round (after its quit check), with the update
    // when it is a step.
    const ScriptExpr* condition = s.expr.get();
    const ScriptExpr* update = s.update.get();
    if (s.kind != StmtKind::DoWhile && condition && condition->kind == ExprKind::BinOp &&
        IsComparison(condition->op) && IsLeaf(condition->left) && IsLeaf(condition->right)) {
      const int left = Value(condition->left.get(), depth + 1);
      const int right = Value(condition->right.get(), depth + 1);
      if (update && update->kind == ExprKind::Unary && IsStepOp(update->op) && update->left &&
          update->left->kind == ExprKind::Ident) {
        const double step = StepAmount(update->op);
        Emit(CompareCode(condition->op, Code::StepAgainEq), Name(update->left->nameId, true), left, right,
             body_start, step);
      } else {
        if (update && !Effect(update)) return false;
        Emit(CompareCode(condition->op, Code::AgainEq), 0, left, right, body_start);
      }
      Place(exit);
      return true;
    }
    if (s.kind == StmtKind::DoWhile && !Condition(condition, exit)) return false;
    if (update && !Effect(update)) return false;
    Emit(Code::Repeat, 0, 0, 0, head);
    Place(exit);
    return true;
  }
  static bool IsLeaf(const ExprPtr& e) {
    return e && (e->kind == ExprKind::Ident || IsNumberLiteral(e.get()));
  }

  std::vector<Pending> m_steps;
  std::vector<int> m_labels;
  std::vector<Targets> m_loops;
  std::vector<NameId> m_names;
  std::vector<bool> m_written;
  std::vector<double> m_constants;
  int m_temporaries = 0;
  int m_max_temporaries = 0;
};

}  // namespace

struct ScriptRoutines {
  using In = ScriptInterpreter;
  using Out = std::string;

  // Generic: any node, by its kind.
  static TScriptValue Value(In& in, const ScriptExpr& n, Out& o) { return in.EvaluateNode(n, o); }
  static bool Number(In& in, const ScriptExpr& n, Out& o, double* number, TScriptValue* other) {
    return Unbox(n.valueRoutine(in, n, o), number, other);
  }
  static bool Truth(In& in, const ScriptExpr& n, Out& o) { return in.TruthNode(n, o); }
  static void Effect(In& in, const ScriptExpr& n, Out& o) { in.EffectNode(n, o); }
  static ScriptFlow Stmt(In& in, const ScriptStmt& n, Out& o, TScriptValue* value) {
    return in.ExecuteNode(n, o, value);
  }

  // Values and truth made from a number routine (called directly).
  template <ExprNumberRoutine kNumber>
  static TScriptValue ValueOf(In& in, const ScriptExpr& n, Out& o) {
    double number = 0;
    TScriptValue other;
    if (kNumber(in, n, o, &number, &other)) return MakeNumber(number);
    return other;
  }
  template <ExprNumberRoutine kNumber>
  static bool TruthOf(In& in, const ScriptExpr& n, Out& o) {
    double number = 0;
    TScriptValue other;
    if (kNumber(in, n, o, &number, &other)) return NumberTruth(number);
    return IsTruthy(other);
  }
  static void NoEffect(In&, const ScriptExpr&, Out&) {}

  // Names and literals.
  static TScriptValue IdentValue(In& in, const ScriptExpr& n, Out&) {
    const TScriptValue* value = in.LookUp(n.nameId);
    return value ? *value : TScriptValue();
  }
  static bool IdentNumber(In& in, const ScriptExpr& n, Out&, double* number, TScriptValue* other) {
    const TScriptValue* value = in.LookUp(n.nameId);
    if (!value) {
      *other = TScriptValue();
      return false;
    }
    if (value->tag == ValueTag::Number) {
      *number = value->number;
      return true;
    }
    *other = *value;
    return false;
  }
  static bool IdentTruth(In& in, const ScriptExpr& n, Out&) {
    const TScriptValue* value = in.LookUp(n.nameId);
    return value && IsTruthy(*value);
  }
  // Parameters of the running call (ScriptExpr::paramSlot).
  [[gnu::always_inline]] static const TScriptValue& Param(const In& in, const ScriptExpr& n) {
    return *in.m_param_slots[n.paramSlot];
  }
  static TScriptValue ParamValue(In& in, const ScriptExpr& n, Out&) { return Param(in, n); }
  static bool ParamNumber(In& in, const ScriptExpr& n, Out&, double* number, TScriptValue* other) {
    const TScriptValue& value = Param(in, n);
    if (value.tag == ValueTag::Number) [[likely]] {
      *number = value.number;
      return true;
    }
    return CopyOther(value, other);
  }
  // A value that is no number, handed on as the number routines do.
  [[gnu::noinline]] static bool CopyOther(const TScriptValue& value, TScriptValue* other) {
    *other = value;
    return false;
  }
  static bool ParamTruth(In& in, const ScriptExpr& n, Out&) { return IsTruthy(Param(in, n)); }
  static TScriptValue LiteralValue(In&, const ScriptExpr& n, Out&) { return n.value; }
  static bool LiteralNumber(In&, const ScriptExpr& n, Out&, double* number, TScriptValue* other) {
    if (n.value.tag == ValueTag::Number) {
      *number = n.value.number;
      return true;
    }
    *other = n.value;
    return false;
  }
  static bool LiteralTruth(In&, const ScriptExpr& n, Out&) { return IsTruthy(n.value); }

  // Two operands evaluated left to right; true when both are numbers. The
  // general routines below stay out of line, so that the variable fast
  // paths that fall back on them need no frame of their own.
  [[gnu::always_inline]] static bool Operands(In& in, const ScriptExpr& n, Out& o, double* left, double* right,
                                              TScriptValue* left_value, TScriptValue* right_value) {
    in.CheckStack();
    const bool left_number = n.left->numberRoutine(in, *n.left, o, left, left_value);
    const bool right_number = n.right->numberRoutine(in, *n.right, o, right, right_value);
    if (left_number && right_number) return true;
    if (left_number) *left_value = MakeNumber(*left);
    if (right_number) *right_value = MakeNumber(*right);
    return false;
  }
  // Arithmetic and comparison, one routine per operator.
  template <ScriptOp kOp>
  [[gnu::noinline]] static bool ArithmeticNumber(In& in, const ScriptExpr& n, Out& o, double* number,
                                                 TScriptValue* other) {
    in.CheckStack();
    // *other holds an operand that is no number until it is taken out.
    double left = 0;
    double right = 0;
    if (n.left->numberRoutine(in, *n.left, o, &left, other)) [[likely]] {
      if (n.right->numberRoutine(in, *n.right, o, &right, other)) [[likely]] {
        *number = ArithmeticOn<kOp>(left, right);
        return true;
      }
      const TScriptValue right_value = TakeValue(other);
      return Unbox(ApplyBinary(kOp, MakeNumber(left), right_value), number, other);
    }
    TScriptValue left_value = TakeValue(other);
    TScriptValue right_value;
    if (n.right->numberRoutine(in, *n.right, o, &right, &right_value)) right_value = MakeNumber(right);
    return Unbox(ApplyBinary(kOp, std::move(left_value), right_value), number, other);
  }
  // The right operand a number literal.
  template <ScriptOp kOp>
  [[gnu::noinline]] static bool ArithmeticConstantNumber(In& in, const ScriptExpr& n, Out& o, double* number,
                                                         TScriptValue* other) {
    in.CheckStack();
    double left = 0;
    TScriptValue left_value;
    if (n.left->numberRoutine(in, *n.left, o, &left, &left_value)) [[likely]] {
      *number = Apply<kOp>(n, left, n.right->value.number);
      return true;
    }
    return Unbox(ApplyBinary(kOp, std::move(left_value), n.right->value), number, other);
  }
  // Arithmetic for an operator known when compiling; `x % constant` through
  // the constant's reciprocal.
  template <ScriptOp kOp>
  [[gnu::always_inline]] static double Apply(const ScriptExpr& n, double left, double right) {
    if constexpr (kOp == ScriptOp::Mod) {
      if (n.divisorReciprocal != 0) return RemainderByReciprocal(left, right, n.divisorReciprocal);
    }
    return ArithmeticOn<kOp>(left, right);
  }
  // Apply for an operator known when running.
  [[gnu::always_inline]] static double ApplyOp(const ScriptExpr& n, double left, double right) {
    switch (n.op) {
      case ScriptOp::Add: return left + right;
      case ScriptOp::Sub: return left - right;
      case ScriptOp::Mul: return left * right;
      case ScriptOp::Mod: return Apply<ScriptOp::Mod>(n, left, right);
      default: return OtherArithmeticOnNumbers(n.op, left, right);
    }
  }

  // Operands read in line, without side effects, so that anything but
  // numbers can go back to the general routine and be evaluated again. Each
  // gives false when a variable holds no number.
  struct VariableOperand {
    [[gnu::always_inline]] static bool Read(const In& in, const ScriptExpr& e, double* out) {
      const TScriptValue* value = in.scopes.Find(e.nameId);
      if (!value) value = in.FindGlobal(e.nameId);
      if (!value || value->tag != ValueTag::Number) return false;
      *out = value->number;
      return true;
    }
  };
  struct ParamOperand {
    [[gnu::always_inline]] static bool Read(const In& in, const ScriptExpr& e, double* out) {
      const TScriptValue& value = Param(in, e);
      if (value.tag != ValueTag::Number) return false;
      *out = value.number;
      return true;
    }
  };
  struct ConstantOperand {
    [[gnu::always_inline]] static bool Read(const In&, const ScriptExpr& e, double* out) {
      *out = e.value.number;
      return true;
    }
  };
  // A variable or a number literal.
  struct LeafOperand {
    [[gnu::always_inline]] static bool Read(const In& in, const ScriptExpr& e, double* out) {
      if (e.kind == ExprKind::Literal) return ConstantOperand::Read(in, e, out);
      return VariableOperand::Read(in, e, out);
    }
  };
  // Arithmetic on two such operands, its operator read when running.
  template <class Left, class Right>
  struct TreeOperand {
    [[gnu::always_inline]] static bool Read(const In& in, const ScriptExpr& e, double* out) {
      double left = 0;
      double right = 0;
      if (!Left::Read(in, *e.left, &left) || !Right::Read(in, *e.right, &right)) return false;
      *out = ApplyOp(e, left, right);
      return true;
    }
  };
  // Arithmetic on two leaves.
  using PairOperand = TreeOperand<LeafOperand, LeafOperand>;
  // `operand % constant` where the constant has a reciprocal.
  template <class Left>
  struct RemainderOperand {
    [[gnu::always_inline]] static bool Read(const In& in, const ScriptExpr& e, double* out) {
      double left = 0;
      if (!Left::Read(in, *e.left, &left)) return false;
      *out = RemainderByReciprocal(left, e.right->value.number, e.divisorReciprocal);
      return true;
    }
  };
  template <ScriptOp kOp, class Left, class Right>
  static bool ArithmeticInLine(In& in, const ScriptExpr& n, Out& o, double* number, TScriptValue* other) {
    double left = 0;
    double right = 0;
    if (Left::Read(in, *n.left, &left) && Right::Read(in, *n.right, &right)) [[likely]] {
      *number = Apply<kOp>(n, left, right);
      return true;
    }
    return ArithmeticNumber<kOp>(in, n, o, number, other);
  }
  // A variable on the left of any operand: read first, then the right side.
  template <ScriptOp kOp>
  static bool ArithmeticVariableFirst(In& in, const ScriptExpr& n, Out& o, double* number, TScriptValue* other) {
    const TScriptValue* left = in.LookUp(n.left->nameId);
    if (!left || left->tag != ValueTag::Number) return ArithmeticNumber<kOp>(in, n, o, number, other);
    in.CheckStack();
    const double left_number = left->number;  // the right side may move the variable
    double right = 0;
    TScriptValue right_value;
    if (n.right->numberRoutine(in, *n.right, o, &right, &right_value)) [[likely]] {
      *number = ArithmeticOn<kOp>(left_number, right);
      return true;
    }
    return Unbox(ApplyBinary(kOp, MakeNumber(left_number), right_value), number, other);
  }
  template <ScriptOp kOp>
  [[gnu::always_inline]] static bool CompareVariableConstant(In& in, const ScriptExpr& n, Out& o) {
    const TScriptValue* left = in.LookUp(n.left->nameId);
    if (left && left->tag == ValueTag::Number) [[likely]] {
      return CompareNumbers(kOp, left->number, n.right->value.number);
    }
    return CompareConstantTruth<kOp>(in, n, o);
  }
  template <ScriptOp kOp>
  static bool CompareParamConstant(In& in, const ScriptExpr& n, Out& o) {
    const TScriptValue& left = Param(in, *n.left);
    if (left.tag == ValueTag::Number) [[likely]] {
      return CompareNumbers(kOp, left.number, n.right->value.number);
    }
    return CompareConstantTruth<kOp>(in, n, o);
  }
  template <ScriptOp kOp>
  static bool CompareVariables(In& in, const ScriptExpr& n, Out& o) {
    const TScriptValue* left = in.LookUp(n.left->nameId);
    const TScriptValue* right = in.LookUp(n.right->nameId);
    if (left && right && left->tag == ValueTag::Number && right->tag == ValueTag::Number) [[likely]] {
      return CompareNumbers(kOp, left->number, right->number);
    }
    return CompareTruthOf<kOp>(in, n, o);
  }
  // Operands read in line (see ArithmeticInLine).
  template <ScriptOp kOp, class Left, class Right>
  static bool CompareInLine(In& in, const ScriptExpr& n, Out& o) {
    double left = 0;
    double right = 0;
    if (Left::Read(in, *n.left, &left) && Right::Read(in, *n.right, &right)) [[likely]] {
      return CompareNumbers(kOp, left, right);
    }
    return CompareTruthOf<kOp>(in, n, o);
  }
  template <ScriptOp kOp>
  [[gnu::noinline]] static bool CompareTruthOf(In& in, const ScriptExpr& n, Out& o) {
    double left = 0;
    double right = 0;
    TScriptValue left_value;
    TScriptValue right_value;
    if (Operands(in, n, o, &left, &right, &left_value, &right_value)) [[likely]] {
      return CompareNumbers(kOp, left, right);
    }
    return ApplyBinary(kOp, std::move(left_value), right_value).boolValue;
  }
  template <ScriptOp kOp>
  [[gnu::noinline]] static bool CompareConstantTruth(In& in, const ScriptExpr& n, Out& o) {
    in.CheckStack();
    double left = 0;
    TScriptValue left_value;
    if (n.left->numberRoutine(in, *n.left, o, &left, &left_value)) [[likely]] {
      return CompareNumbers(kOp, left, n.right->value.number);
    }
    return ApplyBinary(kOp, std::move(left_value), n.right->value).boolValue;
  }
  template <bool (*kTruth)(In&, const ScriptExpr&, Out&)>
  static TScriptValue CompareValue(In& in, const ScriptExpr& n, Out& o) {
    return MakeBool(kTruth(in, n, o));
  }
  static bool NegateNumber(In& in, const ScriptExpr& n, Out& o, double* number, TScriptValue*) {
    in.CheckStack();
    double operand = 0;
    TScriptValue other;
    *number = n.left->numberRoutine(in, *n.left, o, &operand, &other) ? -operand : -0.0;
    return true;
  }

  static bool AndTruth(In& in, const ScriptExpr& n, Out& o) {
    in.CheckStack();
    return in.EvaluateTruth(n.left, o) && in.EvaluateTruth(n.right, o);
  }
  static bool OrTruth(In& in, const ScriptExpr& n, Out& o) {
    in.CheckStack();
    return in.EvaluateTruth(n.left, o) || in.EvaluateTruth(n.right, o);
  }
  static bool NotTruth(In& in, const ScriptExpr& n, Out& o) {
    in.CheckStack();
    return !in.EvaluateTruth(n.left, o);
  }
  static TScriptValue NotValue(In& in, const ScriptExpr& n, Out& o) { return MakeBool(NotTruth(in, n, o)); }
  static TScriptValue CondValue(In& in, const ScriptExpr& n, Out& o) {
    in.CheckStack();
    if (in.EvaluateTruth(n.left, o)) return in.Evaluate(n.right, o);
    return n.list.empty() ? TScriptValue() : in.Evaluate(n.list[0], o);
  }

  // Assignments and steps of a variable.
  static TScriptValue AssignValue(In& in, const ScriptExpr& n, Out& o) { return in.EvaluateAssign(n, o, true); }
  static void AssignEffect(In& in, const ScriptExpr& n, Out& o) { in.EvaluateAssign(n, o, false); }
  // `name = value` that cannot append in place: the value through its number
  // routine, then written as ScopeStack::Set writes.
  template <bool kWantResult>
  static TScriptValue AssignNumber(In& in, const ScriptExpr& n, Out& o) {
    in.CheckStack();
    const NameId name = n.left->nameId;
    double number = 0;
    TScriptValue other;
    if (n.right->numberRoutine(in, *n.right, o, &number, &other)) {
      if (TScriptValue* held = in.scopes.InnermostRef(name)) {
        if (held->tag == ValueTag::Number) {
          held->number = number;
        } else {
          held->SetNumber(number);
        }
      } else {
        in.scopes.Set(name, MakeNumber(number));
      }
      return kWantResult ? MakeNumber(number) : TScriptValue();
    }
    if (!kWantResult) {
      in.scopes.Set(name, std::move(other));
      return TScriptValue();
    }
    in.scopes.Set(name, other);
    return other;
  }
  static void AssignNumberEffect(In& in, const ScriptExpr& n, Out& o) { AssignNumber<false>(in, n, o); }
  // `x = x + v`: appended in place while the innermost frame holds a string.
  template <bool kWantResult>
  static TScriptValue AssignAppend(In& in, const ScriptExpr& n, Out& o) {
    const TScriptValue* held = in.scopes.InnermostRef(n.left->nameId);
    if (held && held->tag == ValueTag::String) return in.EvaluateAssign(n, o, kWantResult);
    return AssignNumber<kWantResult>(in, n, o);
  }
  static void AssignAppendEffect(In& in, const ScriptExpr& n, Out& o) { AssignAppend<false>(in, n, o); }
  // `x = x op v` (the compound assignments) on a number the innermost frame
  // holds; anything else as the assignments above.
  template <ScriptOp kOp, bool kWantResult>
  static TScriptValue AssignCompound(In& in, const ScriptExpr& n, Out& o) {
    const NameId name = n.left->nameId;
    const TScriptValue* held = in.scopes.InnermostRef(name);
    if (!held || held->tag != ValueTag::Number) [[unlikely]] {
      if (n.appendInPlace && held && held->tag == ValueTag::String) return in.EvaluateAssign(n, o, kWantResult);
      return AssignNumber<kWantResult>(in, n, o);
    }
    in.CheckStack();
    const double left = held->number;  // the right side may move the variable
    const ScriptExpr& right_node = *n.right->right;
    double right = 0;
    TScriptValue right_value;
    if (right_node.numberRoutine(in, right_node, o, &right, &right_value)) [[likely]] {
      const double number = ArithmeticOn<kOp>(left, right);
      TScriptValue* variable = in.scopes.InnermostRef(name);
      if (variable && variable->tag == ValueTag::Number) {
        variable->number = number;
      } else {
        in.scopes.Set(name, MakeNumber(number));
      }
      return kWantResult ? MakeNumber(number) : TScriptValue();
    }
    TScriptValue value = ApplyBinary(kOp, MakeNumber(left), right_value);
    if (!kWantResult) {
      in.scopes.Set(name, std::move(value));
      return TScriptValue();
    }
    in.scopes.Set(name, value);
    return value;
  }
  template <ScriptOp kOp>
  static void AssignCompoundEffect(In& in, const ScriptExpr& n, Out& o) { AssignCompound<kOp, false>(in, n, o); }
  // AssignCompound where the right side is arithmetic on variables and
  // number literals: it cannot move the variable, which is read once.
  template <ScriptOp kOp, bool kWantResult>
  static TScriptValue AssignCompoundPure(In& in, const ScriptExpr& n, Out& o) {
    TScriptValue* held = in.scopes.InnermostRef(n.left->nameId);
    if (held && held->tag == ValueTag::Number) [[likely]] {
      const ScriptExpr& right_node = *n.right->right;
      double right = 0;
      TScriptValue right_value;
      if (right_node.numberRoutine(in, right_node, o, &right, &right_value)) [[likely]] {
        held->number = Apply<kOp>(*n.right, held->number, right);
        return kWantResult ? MakeNumber(held->number) : TScriptValue();
      }
    }
    return AssignCompound<kOp, kWantResult>(in, n, o);
  }
  template <ScriptOp kOp>
  static void AssignCompoundPureEffect(In& in, const ScriptExpr& n, Out& o) {
    AssignCompoundPure<kOp, false>(in, n, o);
  }
  // The same with the right side read in line.
  template <ScriptOp kOp, class Right>
  static void AssignCompoundInLineEffect(In& in, const ScriptExpr& n, Out& o) {
    TScriptValue* held = in.scopes.InnermostRef(n.left->nameId);
    double right = 0;
    if (held && held->tag == ValueTag::Number && Right::Read(in, *n.right->right, &right)) [[likely]] {
      held->number = Apply<kOp>(*n.right, held->number, right);
      return;
    }
    AssignCompoundEffect<kOp>(in, n, o);
  }
  template <int kStep>
  static void StepEffect(In& in, const ScriptExpr& n, Out& o) {
    StepUpdate<kStep>::Run(in, &n, o);
  }

  static TScriptValue CallValue(In& in, const ScriptExpr& n, Out& o) { return in.EvaluateCall(n, o); }
  static TScriptValue NameCallValue(In& in, const ScriptExpr& n, Out& o) {
    in.CheckStack();
    return in.CallName(n, o);
  }
  static bool NameCallNumber(In& in, const ScriptExpr& n, Out& o, double* number, TScriptValue* other) {
    return in.CallNameNumber(n, o, number, other);
  }

  // Statements.
  static ScriptFlow ExprRun(In& in, const ScriptStmt& n, Out& o, TScriptValue*) {
    in.EvaluateForEffect(n.expr, o);
    return ScriptFlow::Normal;
  }
  static ScriptFlow ReturnRun(In& in, const ScriptStmt& n, Out& o, TScriptValue* value) {
    *value = in.Evaluate(n.expr, o);
    return ScriptFlow::Return;
  }
  static ScriptFlow IfRun(In& in, const ScriptStmt& n, Out& o, TScriptValue* value) {
    in.CheckStack();
    if (in.EvaluateTruth(n.expr, o)) return in.Run(n.stmt, o, value);
    return in.Run(n.alt, o, value);
  }
  static ScriptFlow BlockRun(In& in, const ScriptStmt& n, Out& o, TScriptValue* value) {
    in.CheckStack();
    return in.ExecuteBlock(n, o, value);
  }
  // A block of one expression statement.
  [[gnu::always_inline]] static void RunOneExpressionBlock(In& in, const ScriptStmt& n, Out& o) {
    const std::size_t mark = in.scopes.NewNameCount();
    in.EvaluateForEffect(n.body.front()->expr, o);
    if (in.scopes.NewNameCount() > mark) in.scopes.DropNewNames(mark);
  }
  static ScriptFlow OneExpressionBlockRun(In& in, const ScriptStmt& n, Out& o, TScriptValue*) {
    in.CheckStack();
    RunOneExpressionBlock(in, n, o);
    return ScriptFlow::Normal;
  }

  // A loop body. A block's statements run here, expression statements
  // straight through their effect routine, and the names the block created
  // are dropped at its end as the block routine does (the loop checked the
  // stack for it); any other statement runs through its routine.
  [[gnu::always_inline]] static ScriptFlow RunBody(In& in, const ScriptStmt* body, Out& o, TScriptValue* value) {
    if (!body) return ScriptFlow::Normal;
    if (body->routine == &OneExpressionBlockRun) {
      RunOneExpressionBlock(in, *body, o);
      return ScriptFlow::Normal;
    }
    if (body->routine != &BlockRun) return body->routine(in, *body, o, value);
    const std::size_t mark = in.scopes.NewNameCount();
    ScriptFlow flow = ScriptFlow::Normal;
    for (const StmtPtr& statement : body->body) {
      if (!statement) continue;
      if (statement->routine == &ExprRun) {
        in.EvaluateForEffect(statement->expr, o);
        continue;
      }
      flow = statement->routine(in, *statement, o, value);
      if (flow != ScriptFlow::Normal) break;
    }
    if (in.scopes.NewNameCount() > mark) in.scopes.DropNewNames(mark);
    return flow;
  }
  // Loop conditions: `variable op number literal` tested in line, or any
  // expression (none counts as true).
  template <ScriptOp kOp>
  struct CompareCondition {
    static constexpr bool kOnVariable = true;
    [[gnu::always_inline]] static bool Test(In& in, const ScriptExpr* e, Out& o) {
      return CompareVariableConstant<kOp>(in, *e, o);
    }
    static bool TestNumber(const ScriptExpr* e, double number) {
      return CompareNumbers(kOp, number, e->right->value.number);
    }
  };
  struct AnyCondition {
    static constexpr bool kOnVariable = false;
    [[gnu::always_inline]] static bool Test(In& in, const ScriptExpr* e, Out& o) {
      return !e || e->truthRoutine(in, *e, o);
    }
    static bool TestNumber(const ScriptExpr*, double) { return false; }
  };
  // Loop updates: ++/-- on a variable in line, or any expression. Run gives
  // the stepped variable when it is the name's innermost binding and holds a
  // number, else null.
  template <int kStep>
  struct StepUpdate {
    static constexpr bool kOnVariable = true;
    [[gnu::always_inline]] static const TScriptValue* Run(In& in, const ScriptExpr* e, Out&) {
      TScriptValue* held = in.scopes.InnermostRef(e->left->nameId);
      if (held && held->tag == ValueTag::Number) [[likely]] {
        held->number += kStep;
        return held;
      }
      double unused = 0;
      in.StepVariable(*e, &unused);
      return nullptr;
    }
  };
  struct AnyUpdate {
    static constexpr bool kOnVariable = false;
    [[gnu::always_inline]] static const TScriptValue* Run(In& in, const ScriptExpr* e, Out& o) {
      if (e) e->effectRoutine(in, *e, o);
      return nullptr;
    }
  };
  // `for` and `while` loops (a `while` has no init and no update). When the
  // update steps the variable the condition compares, the condition is
  // tested on the stepped value: nothing runs between the two.
  template <class Condition, class Update, bool kInit>
  static ScriptFlow ForRun(In& in, const ScriptStmt& n, Out& o, TScriptValue* value) {
    if constexpr (kInit) {
      in.CheckStack();
      if (n.init) in.Evaluate(n.init, o);
    }
    const ScriptExpr* condition = n.expr.get();
    const ScriptExpr* update = n.update.get();
    const ScriptStmt* body = n.stmt.get();
    if (!condition && n.kind == StmtKind::While) return ScriptFlow::Normal;  // no condition: not true
    bool shared = false;
    if constexpr (Condition::kOnVariable && Update::kOnVariable) {
      shared = condition->left->nameId == update->left->nameId;
    }
    const TScriptValue* stepped = nullptr;
    while (!in.IsQuitRequested()) {
      if (stepped) {
        if (!Condition::TestNumber(condition, stepped->number)) break;
      } else if (!Condition::Test(in, condition, o)) {
        break;
      }
      const ScriptFlow flow = RunBody(in, body, o, value);
      if (flow == ScriptFlow::Return) return flow;
      if (flow == ScriptFlow::Break) break;
      stepped = Update::Run(in, update, o);
      if (!shared) stepped = nullptr;
    }
    return ScriptFlow::Normal;
  }
  // Loops on numbers only (see NumberLoop): the program when every variable
  // holds a number as the loop starts, else the general routine.
  static ScriptFlow NumberLoopRun(In& in, const ScriptStmt& n, Out& o, TScriptValue* value) {
    in.CheckStack();
    if (n.init) in.Evaluate(n.init, o);
    if (RunNumberLoop(in, *n.numberLoop)) return ScriptFlow::Normal;
    return n.numberLoop->general(in, n, o, value);
  }
  // Runs the program; false, having run nothing, when a variable is unbound
  // or holds no number (or one it writes is not the innermost frame's).
  [[gnu::noinline]] static bool RunNumberLoop(In& in, const NumberLoop& loop) {
    double registers[NumberLoop::kMaxRegisters];
    TScriptValue* written[NumberLoop::kMaxRegisters];
    const std::size_t names = loop.names.size();
    for (std::size_t i = 0; i < names; ++i) {
      const NameId name = loop.names[i];
      written[i] = loop.written[i] ? in.scopes.InnermostRef(name) : nullptr;
      const TScriptValue* bound = loop.written[i] ? written[i] : in.LookUp(name);
      if (!bound || bound->tag != ValueTag::Number) return false;
      registers[i] = bound->number;
    }
    std::copy(loop.constants.begin(), loop.constants.end(), registers + names);
    RunLoopSteps(&in, loop.steps.data(), registers);
    for (std::size_t i = 0; i < names; ++i) {
      if (written[i]) written[i]->number = registers[i];
    }
    return true;
  }
  // Each step jumps straight to the next one's code (one indirect jump per
  // step, which predicts better than one shared by all). Without steps: the
  // code addresses by NumberLoop::Code, for the steps' handlers. Never
  // inlined or cloned: the addresses are those of this one copy.
#if defined(__clang__)
  [[gnu::noinline]]
#else
  [[gnu::noinline, gnu::noclone]]
#endif
  static const void* const* RunLoopSteps(In* in, const NumberLoop::Step* steps, double* r) {
    static const void* const kCode[] = {
        &&add, &&sub, &&mul, &&div, &&mod, &&pow, &&bit_and, &&bit_or, &&bit_xor, &&shl, &&shr, &&ushr,
        &&mod_by, &&negate, &&move,
        &&unless_eq, &&unless_ne, &&unless_lt, &&unless_gt, &&unless_le, &&unless_ge,
        &&when_eq, &&when_ne, &&when_lt, &&when_gt, &&when_le, &&when_ge,
        &&unless_true, &&when_true, &&jump, &&quit, &&repeat,
        &&again_eq, &&again_ne, &&again_lt, &&again_gt, &&again_le, &&again_ge,
        &&step_again_eq, &&step_again_ne, &&step_again_lt, &&step_again_gt, &&step_again_le, &&step_again_ge,
        &&end,
    };
    static_assert(std::size(kCode) == static_cast<std::size_t>(NumberLoop::Code::End) + 1);
    if (!steps) return kCode;
    const NumberLoop::Step* s = steps;
#define TORVEX_NEXT goto* s->handler
#define TORVEX_ARITHMETIC(kLabel, kExpression) \
  kLabel : {                                   \
    const double a = r[s->a];                  \
    const double b = r[s->b];                  \
    r[s->dst] = kExpression;                   \
    ++s;                                       \
    TORVEX_NEXT;                               \
  }
#define TORVEX_JUMP_IF(kLabel, kTest)       \
  kLabel : {                                \
    const double a = r[s->a];               \
    const double b = r[s->b];               \
    s = (kTest) ? steps + s->target : s + 1; \
    TORVEX_NEXT;                            \
  }
    TORVEX_NEXT;
    TORVEX_ARITHMETIC(add, a + b)
    TORVEX_ARITHMETIC(sub, a - b)
    TORVEX_ARITHMETIC(mul, a * b)
    TORVEX_ARITHMETIC(div, ArithmeticOn<ScriptOp::Div>(a, b))
    TORVEX_ARITHMETIC(mod, ArithmeticOn<ScriptOp::Mod>(a, b))
    TORVEX_ARITHMETIC(pow, ArithmeticOn<ScriptOp::Pow>(a, b))
    TORVEX_ARITHMETIC(bit_and, ArithmeticOn<ScriptOp::BitAnd>(a, b))
    TORVEX_ARITHMETIC(bit_or, ArithmeticOn<ScriptOp::BitOr>(a, b))
    TORVEX_ARITHMETIC(bit_xor, ArithmeticOn<ScriptOp::BitXor>(a, b))
    TORVEX_ARITHMETIC(shl, ArithmeticOn<ScriptOp::Shl>(a, b))
    TORVEX_ARITHMETIC(shr, ArithmeticOn<ScriptOp::Shr>(a, b))
    TORVEX_ARITHMETIC(ushr, ArithmeticOn<ScriptOp::UShr>(a, b))
    TORVEX_ARITHMETIC(mod_by, RemainderByReciprocal(a, b, s->constant))
    TORVEX_ARITHMETIC(negate, ((void)b, -a))
    TORVEX_ARITHMETIC(move, ((void)b, a))
    TORVEX_JUMP_IF(unless_eq, !CompareNumbers(ScriptOp::Eq, a, b))
    TORVEX_JUMP_IF(unless_ne, !CompareNumbers(ScriptOp::Ne, a, b))
    TORVEX_JUMP_IF(unless_lt, !CompareNumbers(ScriptOp::Lt, a, b))
    TORVEX_JUMP_IF(unless_gt, !CompareNumbers(ScriptOp::Gt, a, b))
    TORVEX_JUMP_IF(unless_le, !CompareNumbers(ScriptOp::Le, a, b))
    TORVEX_JUMP_IF(unless_ge, !CompareNumbers(ScriptOp::Ge, a, b))
    TORVEX_JUMP_IF(when_eq, CompareNumbers(ScriptOp::Eq, a, b))
    TORVEX_JUMP_IF(when_ne, CompareNumbers(ScriptOp::Ne, a, b))
    TORVEX_JUMP_IF(when_lt, CompareNumbers(ScriptOp::Lt, a, b))
    TORVEX_JUMP_IF(when_gt, CompareNumbers(ScriptOp::Gt, a, b))
    TORVEX_JUMP_IF(when_le, CompareNumbers(ScriptOp::Le, a, b))
    TORVEX_JUMP_IF(when_ge, CompareNumbers(ScriptOp::Ge, a, b))
    TORVEX_JUMP_IF(unless_true, ((void)b, !NumberTruth(a)))
    TORVEX_JUMP_IF(when_true, ((void)b, NumberTruth(a)))
  jump:
    s = steps + s->target;
    TORVEX_NEXT;
  quit:
    s = in->IsQuitRequested() ? steps + s->target : s + 1;
    TORVEX_NEXT;
  repeat:
    s = in->IsQuitRequested() ? s + 1 : steps + s->target;
    TORVEX_NEXT;
#define TORVEX_AGAIN(kLabel, kStepLabel, kOp)                                                          \
  kStepLabel:                                                                                          \
    r[s->dst] += s->constant;                                                                          \
    goto kLabel;                                                                                   \
  kLabel:                                                                                              \
    s = !in->IsQuitRequested() && CompareNumbers(ScriptOp::kOp, r[s->a], r[s->b]) ? steps + s->target : s + 1; \
    TORVEX_NEXT;
    TORVEX_AGAIN(again_eq, step_again_eq, Eq)
    TORVEX_AGAIN(again_ne, step_again_ne, Ne)
    TORVEX_AGAIN(again_lt, step_again_lt, Lt)
    TORVEX_AGAIN(again_gt, step_again_gt, Gt)
    TORVEX_AGAIN(again_le, step_again_le, Le)
    TORVEX_AGAIN(again_ge, step_again_ge, Ge)
  end:
    return nullptr;
#undef TORVEX_AGAIN
#undef TORVEX_JUMP_IF
#undef TORVEX_ARITHMETIC
#undef TORVEX_NEXT
  }
  static ScriptFlow ForOfRun(In& in, const ScriptStmt& n, Out& o, TScriptValue* value) {
    in.CheckStack();
    const TScriptValue iterated = in.Evaluate(n.expr, o);
    const ScriptStmt* body = n.stmt.get();
    if (iterated.tag == ValueTag::Array) {
      for (const TScriptValue& item : iterated.items()) {  // `iterated` keeps them alive
        if (in.IsQuitRequested()) break;
        in.scopes.Set(n.nameId, item);
        const ScriptFlow flow = RunBody(in, body, o, value);
        if (flow == ScriptFlow::Return) return flow;
        if (flow == ScriptFlow::Break) break;
      }
    } else if (iterated.tag == ValueTag::String) {
      for (std::string& character : SplitUtf8Chars(iterated.text())) {
        if (in.IsQuitRequested()) break;
        in.scopes.Set(n.nameId, MakeString(std::move(character)));
        const ScriptFlow flow = RunBody(in, body, o, value);
        if (flow == ScriptFlow::Return) return flow;
        if (flow == ScriptFlow::Break) break;
      }
    }
    return ScriptFlow::Normal;
  }
  static ScriptFlow DoWhileRun(In& in, const ScriptStmt& n, Out& o, TScriptValue* value) {
    in.CheckStack();
    while (!in.IsQuitRequested()) {
      const ScriptFlow flow = RunBody(in, n.stmt.get(), o, value);
      if (flow == ScriptFlow::Return) return flow;
      if (flow == ScriptFlow::Break) break;
      if (!in.EvaluateTruth(n.expr, o)) break;
    }
    return ScriptFlow::Normal;
  }
  static ScriptFlow BreakRun(In&, const ScriptStmt&, Out&, TScriptValue*) { return ScriptFlow::Break; }
  static ScriptFlow ContinueRun(In&, const ScriptStmt&, Out&, TScriptValue*) { return ScriptFlow::Continue; }

  // Nodes nested too deep refuse to run.
  [[noreturn]] static TScriptValue RefuseValue(In&, const ScriptExpr&, Out&) { ThrowNestingTooDeep(); }
  [[noreturn]] static bool RefuseNumber(In&, const ScriptExpr&, Out&, double*, TScriptValue*) {
    ThrowNestingTooDeep();
  }
  [[noreturn]] static bool RefuseTruth(In&, const ScriptExpr&, Out&) { ThrowNestingTooDeep(); }
  [[noreturn]] static void RefuseEffect(In&, const ScriptExpr&, Out&) { ThrowNestingTooDeep(); }
  static void Refuse(ScriptExpr* n) {
    n->valueRoutine = &RefuseValue;
    n->numberRoutine = &RefuseNumber;
    n->truthRoutine = &RefuseTruth;
    n->effectRoutine = &RefuseEffect;
  }

  // `parameter op number literal` (the parameter's paramSlot filled).
  static bool IsParamStep(const ScriptExpr* e) {
    return e && e->kind == ExprKind::BinOp && e->left && e->right && e->left->kind == ExprKind::Ident &&
           e->left->paramSlot >= 0 && IsNumberLiteral(e->right);
  }
  static bool IsNumberLiteral(const ExprPtr& e) {
    return e->kind == ExprKind::Literal && e->value.tag == ValueTag::Number;
  }
  template <ExprNumberRoutine kNumber>
  static void SetNumberRoutines(ScriptExpr* n) {
    n->numberRoutine = kNumber;
    n->valueRoutine = &ValueOf<kNumber>;
    n->truthRoutine = &TruthOf<kNumber>;
  }
  enum class Shape { Variable, Constant, Pair, Other };
  static bool IsLeaf(const ExprPtr& e) { return e->kind == ExprKind::Ident || IsNumberLiteral(e); }
  static Shape ShapeOf(const ExprPtr& e) {
    if (e->kind == ExprKind::Ident) return Shape::Variable;
    if (IsNumberLiteral(e)) return Shape::Constant;
    if (e->kind == ExprKind::BinOp && IsArithmetic(e->op) && e->left && e->right && IsLeaf(e->left) &&
        IsLeaf(e->right)) {
      return Shape::Pair;
    }
    return Shape::Other;
  }
  template <ScriptOp kOp>
  static void SetArithmetic(ScriptExpr* n, bool near_bound) {
    const Shape left = ShapeOf(n->left);
    const Shape right = ShapeOf(n->right);
    if (left == Shape::Variable && right == Shape::Constant && n->left->paramSlot >= 0) {
      SetNumberRoutines<&ArithmeticInLine<kOp, ParamOperand, ConstantOperand>>(n);
    } else if (left == Shape::Variable && right == Shape::Variable && n->left->paramSlot >= 0 &&
               n->right->paramSlot >= 0) {
      SetNumberRoutines<&ArithmeticInLine<kOp, ParamOperand, ParamOperand>>(n);
    } else if (left == Shape::Variable && right == Shape::Constant) {
      SetNumberRoutines<&ArithmeticInLine<kOp, VariableOperand, ConstantOperand>>(n);
    } else if (left == Shape::Variable && right == Shape::Variable) {
      SetNumberRoutines<&ArithmeticInLine<kOp, VariableOperand, VariableOperand>>(n);
    } else if (near_bound) {
      // Near the nesting bound only the two shapes above are read in line.
      SetArithmeticFallback<kOp>(n, left, right);
    } else if (left == Shape::Pair && right == Shape::Pair) {
      SetNumberRoutines<&ArithmeticInLine<kOp, PairOperand, PairOperand>>(n);
    } else if (left == Shape::Pair && right != Shape::Other) {
      SetNumberRoutines<&ArithmeticInLine<kOp, PairOperand, LeafOperand>>(n);
    } else if (right == Shape::Pair && left != Shape::Other) {
      SetNumberRoutines<&ArithmeticInLine<kOp, LeafOperand, PairOperand>>(n);
    } else if (left != Shape::Other && right != Shape::Other) {
      SetNumberRoutines<&ArithmeticInLine<kOp, LeafOperand, LeafOperand>>(n);
    } else {
      SetArithmeticFallback<kOp>(n, left, right);
    }
  }
  template <ScriptOp kOp>
  static void SetArithmeticFallback(ScriptExpr* n, Shape left, Shape right) {
    if (right == Shape::Constant) {
      SetNumberRoutines<&ArithmeticConstantNumber<kOp>>(n);
    } else if (left == Shape::Variable) {
      SetNumberRoutines<&ArithmeticVariableFirst<kOp>>(n);
    } else {
      SetNumberRoutines<&ArithmeticNumber<kOp>>(n);
    }
  }
  static void ChooseArithmetic(ScriptExpr* n, bool near_bound) {
    switch (n->op) {
      case ScriptOp::Add: SetArithmetic<ScriptOp::Add>(n, near_bound); return;
      case ScriptOp::Sub: SetArithmetic<ScriptOp::Sub>(n, near_bound); return;
      case ScriptOp::Mul: SetArithmetic<ScriptOp::Mul>(n, near_bound); return;
      case ScriptOp::Div: SetArithmetic<ScriptOp::Div>(n, near_bound); return;
      case ScriptOp::Mod: SetArithmetic<ScriptOp::Mod>(n, near_bound); return;
      case ScriptOp::Pow: SetArithmetic<ScriptOp::Pow>(n, near_bound); return;
      case ScriptOp::BitAnd: SetArithmetic<ScriptOp::BitAnd>(n, near_bound); return;
      case ScriptOp::BitOr: SetArithmetic<ScriptOp::BitOr>(n, near_bound); return;
      case ScriptOp::BitXor: SetArithmetic<ScriptOp::BitXor>(n, near_bound); return;
      case ScriptOp::Shl: SetArithmetic<ScriptOp::Shl>(n, near_bound); return;
      case ScriptOp::Shr: SetArithmetic<ScriptOp::Shr>(n, near_bound); return;
      default: SetArithmetic<ScriptOp::UShr>(n, near_bound); return;
    }
  }
  template <bool (*kTruth)(In&, const ScriptExpr&, Out&)>
  static void SetTruthRoutines(ScriptExpr* n) {
    n->truthRoutine = kTruth;
    n->valueRoutine = &CompareValue<kTruth>;
  }
  template <ScriptOp kOp>
  static void SetComparison(ScriptExpr* n, bool near_bound) {
    const Shape left = ShapeOf(n->left);
    const Shape right = ShapeOf(n->right);
    if (!near_bound && left != Shape::Other && right != Shape::Other &&
        (left == Shape::Pair || right == Shape::Pair)) {
      if (left == Shape::Pair && right == Shape::Pair) {
        SetTruthRoutines<&CompareInLine<kOp, PairOperand, PairOperand>>(n);
      } else if (left == Shape::Pair) {
        SetTruthRoutines<&CompareInLine<kOp, PairOperand, LeafOperand>>(n);
      } else {
        SetTruthRoutines<&CompareInLine<kOp, LeafOperand, PairOperand>>(n);
      }
      return;
    }
    const bool variable = n->left->kind == ExprKind::Ident;
    if (IsNumberLiteral(n->right)) {
      if (variable && n->left->paramSlot >= 0) {
        n->truthRoutine = &CompareParamConstant<kOp>;
        n->valueRoutine = &CompareValue<&CompareParamConstant<kOp>>;
      } else if (variable) {
        n->truthRoutine = &CompareVariableConstant<kOp>;
        n->valueRoutine = &CompareValue<&CompareVariableConstant<kOp>>;
      } else {
        n->truthRoutine = &CompareConstantTruth<kOp>;
        n->valueRoutine = &CompareValue<&CompareConstantTruth<kOp>>;
      }
    } else if (variable && n->right->kind == ExprKind::Ident) {
      n->truthRoutine = &CompareVariables<kOp>;
      n->valueRoutine = &CompareValue<&CompareVariables<kOp>>;
    } else {
      n->truthRoutine = &CompareTruthOf<kOp>;
      n->valueRoutine = &CompareValue<&CompareTruthOf<kOp>>;
    }
  }
  static void ChooseComparison(ScriptExpr* n, bool near_bound) {
    switch (n->op) {
      case ScriptOp::Eq: SetComparison<ScriptOp::Eq>(n, near_bound); return;
      case ScriptOp::Ne: SetComparison<ScriptOp::Ne>(n, near_bound); return;
      case ScriptOp::Lt: SetComparison<ScriptOp::Lt>(n, near_bound); return;
      case ScriptOp::Gt: SetComparison<ScriptOp::Gt>(n, near_bound); return;
      case ScriptOp::Le: SetComparison<ScriptOp::Le>(n, near_bound); return;
      default: SetComparison<ScriptOp::Ge>(n, near_bound); return;
    }
  }

  // `x = x op v` with an arithmetic operator.
  static bool IsCompound(const ScriptExpr* n) {
    const ScriptExpr* target = n->left.get();
    const ScriptExpr* value = n->right.get();
    return target && target->kind == ExprKind::Ident && value && value->kind == ExprKind::BinOp &&
           IsArithmetic(value->op) && value->left && value->left->kind == ExprKind::Ident &&
           value->left->nameId == target->nameId && value->right;
  }
  // Arithmetic on variables and number literals only, a few levels deep.
  static bool IsPureNumber(const ScriptExpr* e, int depth) {
    if (!e || depth > 8) return false;
    if (e->kind == ExprKind::Ident) return true;
    if (e->kind == ExprKind::Literal) return e->value.tag == ValueTag::Number;
    if (e->kind == ExprKind::Unary) return e->op == ScriptOp::Negate && IsPureNumber(e->left.get(), depth + 1);
    return e->kind == ExprKind::BinOp && IsArithmetic(e->op) && IsPureNumber(e->left.get(), depth + 1) &&
           IsPureNumber(e->right.get(), depth + 1);
  }
  template <ScriptOp kOp>
  static void SetCompound(ScriptExpr* n, bool near_bound) {
    if (!near_bound && IsPureNumber(n->right->right.get(), 0)) {
      n->valueRoutine = &AssignCompoundPure<kOp, true>;
      n->effectRoutine = &AssignCompoundPureEffect<kOp>;
      const ExprPtr& right = n->right->right;
      const Shape shape = ShapeOf(right);
      if (shape == Shape::Pair) {
        n->effectRoutine = &AssignCompoundInLineEffect<kOp, PairOperand>;
      } else if (shape != Shape::Other) {
        n->effectRoutine = &AssignCompoundInLineEffect<kOp, LeafOperand>;
      } else if (right->op == ScriptOp::Mod && ShapeOf(right->left) == Shape::Pair &&
                 IsNumberLiteral(right->right) && RemainderReciprocal(right->right->value.number) != 0) {
        n->effectRoutine = &AssignCompoundInLineEffect<kOp, RemainderOperand<PairOperand>>;
      } else if (right->kind == ExprKind::BinOp && ShapeOf(right->left) == Shape::Pair &&
                 ShapeOf(right->right) != Shape::Other) {
        n->effectRoutine = &AssignCompoundInLineEffect<kOp, TreeOperand<PairOperand, LeafOperand>>;
      }
      return;
    }
    n->valueRoutine = &AssignCompound<kOp, true>;
    n->effectRoutine = &AssignCompoundEffect<kOp>;
  }
  static void ChooseCompound(ScriptExpr* n, bool near_bound) {
    switch (n->right->op) {
      case ScriptOp::Add: SetCompound<ScriptOp::Add>(n, near_bound); return;
      case ScriptOp::Sub: SetCompound<ScriptOp::Sub>(n, near_bound); return;
      case ScriptOp::Mul: SetCompound<ScriptOp::Mul>(n, near_bound); return;
      case ScriptOp::Div: SetCompound<ScriptOp::Div>(n, near_bound); return;
      case ScriptOp::Mod: SetCompound<ScriptOp::Mod>(n, near_bound); return;
      case ScriptOp::Pow: SetCompound<ScriptOp::Pow>(n, near_bound); return;
      case ScriptOp::BitAnd: SetCompound<ScriptOp::BitAnd>(n, near_bound); return;
      case ScriptOp::BitOr: SetCompound<ScriptOp::BitOr>(n, near_bound); return;
      case ScriptOp::BitXor: SetCompound<ScriptOp::BitXor>(n, near_bound); return;
      case ScriptOp::Shl: SetCompound<ScriptOp::Shl>(n, near_bound); return;
      case ScriptOp::Shr: SetCompound<ScriptOp::Shr>(n, near_bound); return;
      default: SetCompound<ScriptOp::UShr>(n, near_bound); return;
    }
  }

  // `depth`: the node's nesting in its statement.
  static void Choose(ScriptExpr* n, int depth) {
    const bool near_bound = depth + kInLineReach + 8 >= kMaxExprNesting;
    switch (n->kind) {
      case ExprKind::Ident:
        if (n->paramSlot >= 0) {
          n->valueRoutine = &ParamValue;
          n->numberRoutine = &ParamNumber;
          n->truthRoutine = &ParamTruth;
          n->effectRoutine = &NoEffect;
          return;
        }
        n->valueRoutine = &IdentValue;
        n->numberRoutine = &IdentNumber;
        n->truthRoutine = &IdentTruth;
        n->effectRoutine = &NoEffect;
        return;
      case ExprKind::Literal:
        n->valueRoutine = &LiteralValue;
        n->numberRoutine = &LiteralNumber;
        n->truthRoutine = &LiteralTruth;
        n->effectRoutine = &NoEffect;
        return;
      case ExprKind::BinOp:
        if (!n->left || !n->right) return;
        if (IsArithmetic(n->op)) {
          if (n->op == ScriptOp::Mod && IsNumberLiteral(n->right)) {
            n->divisorReciprocal = RemainderReciprocal(n->right->value.number);
          }
          ChooseArithmetic(n, near_bound);
        } else if (IsComparison(n->op)) {
          ChooseComparison(n, near_bound);
        } else if (n->op == ScriptOp::And) {
          n->truthRoutine = &AndTruth;
        } else if (n->op == ScriptOp::Or) {
          n->truthRoutine = &OrTruth;
        }
        return;
      case ExprKind::Unary:
        if (n->op == ScriptOp::Not && n->left) {
          n->valueRoutine = &NotValue;
          n->truthRoutine = &NotTruth;
        } else if (IsStepOp(n->op) && n->left && n->left->kind == ExprKind::Ident) {
          n->effectRoutine = StepAmount(n->op) > 0 ? &StepEffect<1> : &StepEffect<-1>;
        } else if (n->op == ScriptOp::Negate && n->left) {
          SetNumberRoutines<&NegateNumber>(n);
        }
        return;
      case ExprKind::Assign:
        if (IsCompound(n)) {
          ChooseCompound(n, near_bound);
        } else if (n->left && n->left->kind == ExprKind::Ident && n->right && !n->appendInPlace) {
          n->valueRoutine = &AssignNumber<true>;
          n->effectRoutine = &AssignNumberEffect;
        } else if (n->left && n->left->kind == ExprKind::Ident && n->right) {
          n->valueRoutine = &AssignAppend<true>;
          n->effectRoutine = &AssignAppendEffect;
        } else {
          n->valueRoutine = &AssignValue;
          n->effectRoutine = &AssignEffect;
        }
        return;
      case ExprKind::Cond:
        n->valueRoutine = &CondValue;
        return;
      case ExprKind::Call:
        if (n->left && n->left->kind == ExprKind::Ident) {
          n->valueRoutine = &NameCallValue;
          n->numberRoutine = &NameCallNumber;
          if (ExprNumberRoutine few = ScriptInterpreter::NameCallNumberRoutine(n->list.size())) {
            n->numberRoutine = few;
          }
          if (!near_bound && n->list.size() == 1 && IsParamStep(n->list.front().get())) {
            if (ExprNumberRoutine step = ScriptInterpreter::ParamStepCallRoutine(n->list.front()->op)) {
              n->numberRoutine = step;
            }
          }
        } else {
          n->valueRoutine = &CallValue;
        }
        return;
      default:
        return;
    }
  }

  template <class Condition, bool kInit>
  static StmtRoutine ChooseLoopUpdate(const ScriptStmt& n) {
    const ScriptExpr* update = n.update.get();
    if (update && update->kind == ExprKind::Unary && IsStepOp(update->op) && update->left &&
        update->left->kind == ExprKind::Ident) {
      return StepAmount(update->op) > 0 ? &ForRun<Condition, StepUpdate<1>, kInit>
                                        : &ForRun<Condition, StepUpdate<-1>, kInit>;
    }
    return &ForRun<Condition, AnyUpdate, kInit>;
  }
  // `kInit`: the routine runs the loop's init (else its caller did).
  template <bool kInit>
  static StmtRoutine ChooseLoop(const ScriptStmt& n) {
    const ScriptExpr* condition = n.expr.get();
    if (!condition || condition->kind != ExprKind::BinOp || !IsComparison(condition->op) || !condition->left ||
        !condition->right || condition->left->kind != ExprKind::Ident || !IsNumberLiteral(condition->right)) {
      return ChooseLoopUpdate<AnyCondition, kInit>(n);
    }
    switch (condition->op) {
      case ScriptOp::Eq: return ChooseLoopUpdate<CompareCondition<ScriptOp::Eq>, kInit>(n);
      case ScriptOp::Ne: return ChooseLoopUpdate<CompareCondition<ScriptOp::Ne>, kInit>(n);
      case ScriptOp::Lt: return ChooseLoopUpdate<CompareCondition<ScriptOp::Lt>, kInit>(n);
      case ScriptOp::Gt: return ChooseLoopUpdate<CompareCondition<ScriptOp::Gt>, kInit>(n);
      case ScriptOp::Le: return ChooseLoopUpdate<CompareCondition<ScriptOp::Le>, kInit>(n);
      default: return ChooseLoopUpdate<CompareCondition<ScriptOp::Ge>, kInit>(n);
    }
  }

  static StmtRoutine LoopRoutine(const ScriptStmt& n) {
    switch (n.kind) {
      case StmtKind::While:
      case StmtKind::For: return ChooseLoop<true>(n);
      case StmtKind::DoWhile: return &DoWhileRun;
      default: return &ForOfRun;
    }
  }

  static void Choose(ScriptStmt* n) {
    switch (n->kind) {
      case StmtKind::ExprStmt: n->routine = &ExprRun; return;
      case StmtKind::Return: n->routine = &ReturnRun; return;
      case StmtKind::If: n->routine = &IfRun; return;
      case StmtKind::Block:
        if (n->body.size() == 1 && n->body.front() && n->body.front()->kind == StmtKind::ExprStmt) {
          n->routine = &OneExpressionBlockRun;
        } else {
          n->routine = &BlockRun;
        }
        return;
      case StmtKind::While:
      case StmtKind::For:
      case StmtKind::DoWhile:
        n->routine = LoopRoutine(*n);
        if (std::shared_ptr<NumberLoop> loop = NumberLoopCompiler::Compile(*n)) {
          loop->general = n->kind == StmtKind::DoWhile ? &DoWhileRun : ChooseLoop<false>(*n);
          const void* const* code = RunLoopSteps(nullptr, nullptr, nullptr);
          for (NumberLoop::Step& step : loop->steps) step.handler = code[static_cast<std::size_t>(step.code)];
          n->numberLoop = std::move(loop);
          n->routine = &NumberLoopRun;
        }
        return;
      case StmtKind::ForOf: n->routine = LoopRoutine(*n); return;
      case StmtKind::Break: n->routine = &BreakRun; return;
      case StmtKind::Continue: n->routine = &ContinueRun; return;
      default: return;
    }
  }
};

ScriptFlow ScriptInterpreter::ExecuteLoop(const ScriptStmt& node, std::string& output, TScriptValue* value) {
  return ScriptRoutines::LoopRoutine(node)(*this, node, output, value);
}

TScriptValue GenericExprValue(ScriptInterpreter& interpreter, const ScriptExpr& node, std::string& output) {
  return ScriptRoutines::Value(interpreter, node, output);
}
bool GenericExprNumber(ScriptInterpreter& interpreter, const ScriptExpr& node, std::string& output,
                       double* number, TScriptValue* other) {
  return ScriptRoutines::Number(interpreter, node, output, number, other);
}
bool GenericExprTruth(ScriptInterpreter& interpreter, const ScriptExpr& node, std::string& output) {
  return ScriptRoutines::Truth(interpreter, node, output);
}
void GenericExprEffect(ScriptInterpreter& interpreter, const ScriptExpr& node, std::string& output) {
  ScriptRoutines::Effect(interpreter, node, output);
}
ScriptFlow GenericStmt(ScriptInterpreter& interpreter, const ScriptStmt& node, std::string& output,
                       TScriptValue* value) {
  return ScriptRoutines::Stmt(interpreter, node, output, value);
}

void CompileScriptTree(const StmtList& program) {
  // Walked with work lists, not recursion: operator chains can be very long.
  // Each node goes with the parameters of the function whose own statements
  // hold it, when their reads may go to the call's variables (else null).
  using Params = const std::vector<NameId>*;
  std::vector<std::pair<ScriptStmt*, Params>> statements;
  struct Pending {
    ScriptExpr* node;
    int depth;  // the node's nesting in its statement
    Params params;
  };
  std::vector<Pending> expressions;
  auto add_list = [&](const StmtList& list, Params params) {
    for (const StmtPtr& statement : list) {
      if (statement) statements.emplace_back(statement.get(), params);
    }
  };
  auto add = [&](const ExprPtr& expr, Params params, int depth = 0) {
    if (expr) expressions.push_back(Pending{expr.get(), depth, params});
  };
  auto add_body = [&](const StmtList& body, const std::vector<NameId>& ids) {
    if (!body.empty() && body.front()) body.front()->bodyRoutine = ScriptInterpreter::ChooseBodyRoutine(body, &ids);
    add_list(body, ScriptInterpreter::HasParamSlots(ids) ? &ids : nullptr);
  };
  auto mark = [](ScriptExpr* e, Params params) {
    if (!e || !params || e->kind != ExprKind::Ident) return;
    for (std::size_t k = 0; k < params->size(); ++k) {
      if ((*params)[k] == e->nameId) e->paramSlot = static_cast<std::int32_t>(k);
    }
  };
  add_list(program, nullptr);
  while (!statements.empty() || !expressions.empty()) {
    if (!expressions.empty()) {
      const auto [e, depth, params] = expressions.back();
      expressions.pop_back();
      if (depth >= kMaxExprNesting) {
        ScriptRoutines::Refuse(e);
        continue;
      }
      // Operands first: the node's routines depend on theirs.
      mark(e, params);
      mark(e->left.get(), params);
      mark(e->right.get(), params);
      if (e->kind == ExprKind::Call && e->list.size() == 1 && e->list.front()) {
        mark(e->list.front()->left.get(), params);
      }
      ScriptRoutines::Choose(e, depth);
      add(e->left, params, depth + 1);
      add(e->right, params, depth + 1);
      for (const ExprPtr& item : e->list) add(item, params, depth + 1);
      for (const auto& prop : e->props) add(prop.second, params, depth + 1);
      if (e->kind == ExprKind::Literal && e->value.tag == ValueTag::Function) {
        add_body(e->value.body(), e->value.paramIds());
      }
      continue;
    }
    const auto [s, params] = statements.back();
    statements.pop_back();
    ScriptRoutines::Choose(s);
    if (s->kind == StmtKind::FunctionDecl) {
      add_body(s->body, s->paramIds);
    } else {
      add_list(s->body, params);
    }
    add(s->expr, params);
    add(s->init, params);
    add(s->update, params);
    add(s->initializer, params);
    if (s->stmt) statements.emplace_back(s->stmt.get(), params);
    if (s->alt) statements.emplace_back(s->alt.get(), params);
    if (s->finallyStmt) statements.emplace_back(s->finallyStmt.get(), params);
    for (const ScriptMethod& method : s->methods) add_body(method.body, method.paramIds);
    for (const ScriptCase& clause : s->cases) {
      add(clause.test, params);
      add_list(clause.body, params);
    }
  }
}

}  // namespace torvex
