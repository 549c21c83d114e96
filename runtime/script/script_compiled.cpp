// The node routines: each node of a parsed program is given, once, the
// routines that fit its shape, so that running it goes straight to the work
// (numbers stay unboxed between operators, conditions give a bool, statements
// a flow code) instead of testing the node's kind and form every time.
#include <cmath>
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
  static bool CompareVariableConstant(In& in, const ScriptExpr& n, Out& o) {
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
  static void StepEffect(In& in, const ScriptExpr& n, Out&) {
    TScriptValue* held = in.scopes.InnermostRef(n.left->nameId);
    if (held && held->tag == ValueTag::Number) [[likely]] {
      held->number += kStep;
      return;
    }
    double unused = 0;
    in.StepVariable(n, &unused);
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
      const TScriptValue* left = in.LookUp(e->left->nameId);
      if (left && left->tag == ValueTag::Number) [[likely]] {
        return TestNumber(e, left->number);
      }
      return CompareConstantTruth<kOp>(in, *e, o);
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
  template <class Condition, class Update>
  static ScriptFlow ForRun(In& in, const ScriptStmt& n, Out& o, TScriptValue* value) {
    in.CheckStack();
    if (n.init) in.Evaluate(n.init, o);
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

  static bool IsStep(ScriptOp op) {
    return op == ScriptOp::PreInc || op == ScriptOp::PreDec || op == ScriptOp::PostInc || op == ScriptOp::PostDec;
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
        } else if (IsStep(n->op) && n->left && n->left->kind == ExprKind::Ident) {
          const bool up = n->op == ScriptOp::PreInc || n->op == ScriptOp::PostInc;
          n->effectRoutine = up ? &StepEffect<1> : &StepEffect<-1>;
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
        } else {
          n->valueRoutine = &CallValue;
        }
        return;
      default:
        return;
    }
  }

  template <class Condition>
  static StmtRoutine ChooseLoopUpdate(const ScriptStmt& n) {
    const ScriptExpr* update = n.update.get();
    if (update && update->kind == ExprKind::Unary && update->left && update->left->kind == ExprKind::Ident) {
      if (update->op == ScriptOp::PreInc || update->op == ScriptOp::PostInc) {
        return &ForRun<Condition, StepUpdate<1>>;
      }
      if (update->op == ScriptOp::PreDec || update->op == ScriptOp::PostDec) {
        return &ForRun<Condition, StepUpdate<-1>>;
      }
    }
    return &ForRun<Condition, AnyUpdate>;
  }
  static StmtRoutine ChooseLoop(const ScriptStmt& n) {
    const ScriptExpr* condition = n.expr.get();
    if (!condition || condition->kind != ExprKind::BinOp || !IsComparison(condition->op) || !condition->left ||
        !condition->right || condition->left->kind != ExprKind::Ident || !IsNumberLiteral(condition->right)) {
      return ChooseLoopUpdate<AnyCondition>(n);
    }
    switch (condition->op) {
      case ScriptOp::Eq: return ChooseLoopUpdate<CompareCondition<ScriptOp::Eq>>(n);
      case ScriptOp::Ne: return ChooseLoopUpdate<CompareCondition<ScriptOp::Ne>>(n);
      case ScriptOp::Lt: return ChooseLoopUpdate<CompareCondition<ScriptOp::Lt>>(n);
      case ScriptOp::Gt: return ChooseLoopUpdate<CompareCondition<ScriptOp::Gt>>(n);
      case ScriptOp::Le: return ChooseLoopUpdate<CompareCondition<ScriptOp::Le>>(n);
      default: return ChooseLoopUpdate<CompareCondition<ScriptOp::Ge>>(n);
    }
  }

  static StmtRoutine LoopRoutine(const ScriptStmt& n) {
    switch (n.kind) {
      case StmtKind::While:
      case StmtKind::For: return ChooseLoop(n);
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
    if (!body.empty() && body.front()) body.front()->bodyRoutine = ScriptInterpreter::ChooseBodyRoutine(body);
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
