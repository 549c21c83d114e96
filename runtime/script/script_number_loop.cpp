// Loops on numbers only (see NumberLoop): compiling a loop into its flat
// program over registers, and running that program.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "runtime/script/script_routines.h"

namespace torvex {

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

std::shared_ptr<NumberLoop> CompileNumberLoop(const ScriptStmt& loop) { return NumberLoopCompiler::Compile(loop); }

bool ScriptRoutines::RunNumberLoop(In& in, const NumberLoop& loop) {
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

const void* const* ScriptRoutines::RunLoopSteps(In* in, const NumberLoop::Step* steps, double* r) {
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
  // The loop pump's count stays in a register while the program runs.
  std::uint32_t pump_steps = in->TakeLoopSteps();
  const NumberLoop::Step* s = steps;
#define TORVEX_NEXT goto* s->handler
#define TORVEX_ARITHMETIC(kLabel, kExpression) \
kLabel : {                                     \
  const double a = r[s->a];                    \
  const double b = r[s->b];                    \
  r[s->dst] = kExpression;                     \
  ++s;                                         \
  TORVEX_NEXT;                                 \
}
#define TORVEX_JUMP_IF(kLabel, kTest)       \
kLabel : {                                  \
  const double a = r[s->a];                 \
  const double b = r[s->b];                 \
  s = (kTest) ? steps + s->target : s + 1;   \
  TORVEX_NEXT;                              \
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
  s = in->IsQuitRequested(&pump_steps) ? steps + s->target : s + 1;
  TORVEX_NEXT;
repeat:
  s = in->IsQuitRequested(&pump_steps) ? s + 1 : steps + s->target;
  TORVEX_NEXT;
#define TORVEX_AGAIN(kLabel, kStepLabel, kOp)                                                          \
kStepLabel:                                                                                            \
  r[s->dst] += s->constant;                                                                            \
  goto kLabel;                                                                                     \
kLabel:                                                                                                \
  s = !in->IsQuitRequested(&pump_steps) && CompareNumbers(ScriptOp::kOp, r[s->a], r[s->b])             \
          ? steps + s->target                                                                          \
          : s + 1;                                                                                     \
  TORVEX_NEXT;
  TORVEX_AGAIN(again_eq, step_again_eq, Eq)
  TORVEX_AGAIN(again_ne, step_again_ne, Ne)
  TORVEX_AGAIN(again_lt, step_again_lt, Lt)
  TORVEX_AGAIN(again_gt, step_again_gt, Gt)
  TORVEX_AGAIN(again_le, step_again_le, Le)
  TORVEX_AGAIN(again_ge, step_again_ge, Ge)
end:
  in->PutLoopSteps(pump_steps);
  return nullptr;
#undef TORVEX_AGAIN
#undef TORVEX_JUMP_IF
#undef TORVEX_ARITHMETIC
#undef TORVEX_NEXT
}

}  // namespace torvex
