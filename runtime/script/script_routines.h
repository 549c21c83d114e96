// Shared by the script folder's node-routine files only (script_compiled.cpp,
// script_number_loop.cpp): the routines the nodes of a parsed program are
// given, and the flat program of a loop on numbers.
#pragma once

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

// The program of the loop, or null when it does anything else.
std::shared_ptr<NumberLoop> CompileNumberLoop(const ScriptStmt& loop);

struct ScriptRoutines {
  using In = ScriptInterpreter;
  using Out = std::string;
  static bool NumberTruth(double number) { return std::fabs(number) > 1e-7; }

  // A value as the number routines hand it on.
  static bool Unbox(TScriptValue&& value, double* number, TScriptValue* other) {
    if (value.tag == ValueTag::Number) {
      *number = value.number;
      return true;
    }
    *other = std::move(value);
    return false;
  }

  // Moves the value out, leaving undefined.
  static TScriptValue TakeValue(TScriptValue* value) {
    TScriptValue taken = std::move(*value);
    *value = TScriptValue();
    return taken;
  }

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
    in.NoteLoopEnd(n);
    return ScriptFlow::Normal;
  }
  // Loops on numbers only (see NumberLoop): the program when every variable
  // holds a number as the loop starts, else the general routine.
  static ScriptFlow NumberLoopRun(In& in, const ScriptStmt& n, Out& o, TScriptValue* value) {
    in.CheckStack();
    if (n.init) in.Evaluate(n.init, o);
    if (RunNumberLoop(in, *n.numberLoop)) {
      in.NoteLoopEnd(n);
      return ScriptFlow::Normal;
    }
    return n.numberLoop->general(in, n, o, value);
  }
  // Runs the program; false, having run nothing, when a variable is unbound
  // or holds no number (or one it writes is not the innermost frame's).
  [[gnu::noinline]] static bool RunNumberLoop(In& in, const NumberLoop& loop);
  // Each step jumps straight to the next one's code (one indirect jump per
  // step, which predicts better than one shared by all). Without steps: the
  // code addresses by NumberLoop::Code, for the steps' handlers. Never
  // inlined or cloned: the addresses are those of this one copy.
#if defined(__clang__)
  [[gnu::noinline]]
#else
  [[gnu::noinline, gnu::noclone]]
#endif
  static const void* const* RunLoopSteps(In* in, const NumberLoop::Step* steps, double* r);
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
    in.NoteLoopEnd(n);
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
    in.NoteLoopEnd(n);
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
  static bool IsParamStep(const ScriptExpr* e);
  static bool IsNumberLiteral(const ExprPtr& e);
  template <ExprNumberRoutine kNumber>
  static void SetNumberRoutines(ScriptExpr* n);
  enum class Shape { Variable, Constant, Pair, Other };
  static bool IsLeaf(const ExprPtr& e) { return e->kind == ExprKind::Ident || IsNumberLiteral(e); }
  static Shape ShapeOf(const ExprPtr& e);
  template <ScriptOp kOp>
  static void SetArithmetic(ScriptExpr* n, bool near_bound);
  template <ScriptOp kOp>
  static void SetArithmeticFallback(ScriptExpr* n, Shape left, Shape right);
  static void ChooseArithmetic(ScriptExpr* n, bool near_bound);
  template <bool (*kTruth)(In&, const ScriptExpr&, Out&)>
  static void SetTruthRoutines(ScriptExpr* n);
  template <ScriptOp kOp>
  static void SetComparison(ScriptExpr* n, bool near_bound);
  static void ChooseComparison(ScriptExpr* n, bool near_bound);

  // `x = x op v` with an arithmetic operator.
  static bool IsCompound(const ScriptExpr* n);
  // Arithmetic on variables and number literals only, a few levels deep.
  static bool IsPureNumber(const ScriptExpr* e, int depth);
  template <ScriptOp kOp>
  static void SetCompound(ScriptExpr* n, bool near_bound);
  static void ChooseCompound(ScriptExpr* n, bool near_bound);

  // `depth`: the node's nesting in its statement.
  static void Choose(ScriptExpr* n, int depth);

  template <class Condition, bool kInit>
  static StmtRoutine ChooseLoopUpdate(const ScriptStmt& n);
  // `kInit`: the routine runs the loop's init (else its caller did).
  template <bool kInit>
  static StmtRoutine ChooseLoop(const ScriptStmt& n);

  static StmtRoutine LoopRoutine(const ScriptStmt& n);

  static void Choose(ScriptStmt* n);
};

}  // namespace torvex
