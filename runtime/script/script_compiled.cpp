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

ScriptFlow ScriptInterpreter::ExecuteLoop(const ScriptStmt& node, std::string& output, TScriptValue* value) {
  // A body's flow: false ends the loop (a `return`, handed on, or a break).
  ScriptFlow result = ScriptFlow::Normal;
  auto body = [&]() {
    const ScriptFlow flow = Run(node.stmt, output, value);
    if (flow == ScriptFlow::Return) {
      result = flow;
      return false;
    }
    return flow != ScriptFlow::Break;
  };
  switch (node.kind) {
    case StmtKind::While:
      while (!IsQuitRequested()) {
        if (!EvaluateTruth(node.expr, output)) break;
        if (!body()) break;
      }
      break;
    case StmtKind::For:
      if (node.init) Evaluate(node.init, output);
      while (!IsQuitRequested()) {
        if (node.expr && !EvaluateTruth(node.expr, output)) break;
        if (!body()) break;
        if (node.update) EvaluateForEffect(node.update, output);
      }
      break;
    case StmtKind::DoWhile:
      while (!IsQuitRequested()) {
        if (!body()) break;
        if (!EvaluateTruth(node.expr, output)) break;
      }
      break;
    case StmtKind::ForOf: {
      const TScriptValue iterated = Evaluate(node.expr, output);
      if (iterated.tag == ValueTag::Array) {
        const ValueList& items = iterated.items();  // `iterated` keeps them alive
        for (const TScriptValue& item : items) {
          if (IsQuitRequested()) break;
          scopes.Set(node.nameId, item);
          if (!body()) break;
        }
      } else if (iterated.tag == ValueTag::String) {
        for (std::string& character : SplitUtf8Chars(iterated.text())) {
          if (IsQuitRequested()) break;
          scopes.Set(node.nameId, MakeString(std::move(character)));
          if (!body()) break;
        }
      }
      break;
    }
    default:
      break;
  }
  return result;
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
      *number = ArithmeticOn<kOp>(left, n.right->value.number);
      return true;
    }
    return Unbox(ApplyBinary(kOp, std::move(left_value), n.right->value), number, other);
  }
  // Operands that are a variable and a number literal, or two variables,
  // read in line; anything but numbers takes the general routine.
  template <ScriptOp kOp>
  static bool ArithmeticVariableConstant(In& in, const ScriptExpr& n, Out& o, double* number, TScriptValue* other) {
    const TScriptValue* left = in.LookUp(n.left->nameId);
    if (left && left->tag == ValueTag::Number) [[likely]] {
      *number = ArithmeticOn<kOp>(left->number, n.right->value.number);
      return true;
    }
    return ArithmeticConstantNumber<kOp>(in, n, o, number, other);
  }
  template <ScriptOp kOp>
  static bool ArithmeticVariables(In& in, const ScriptExpr& n, Out& o, double* number, TScriptValue* other) {
    const TScriptValue* left = in.LookUp(n.left->nameId);
    const TScriptValue* right = in.LookUp(n.right->nameId);
    if (left && right && left->tag == ValueTag::Number && right->tag == ValueTag::Number) [[likely]] {
      *number = ArithmeticOn<kOp>(left->number, right->number);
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
  static bool CompareVariables(In& in, const ScriptExpr& n, Out& o) {
    const TScriptValue* left = in.LookUp(n.left->nameId);
    const TScriptValue* right = in.LookUp(n.right->nameId);
    if (left && right && left->tag == ValueTag::Number && right->tag == ValueTag::Number) [[likely]] {
      return CompareNumbers(kOp, left->number, right->number);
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
  static ScriptFlow LoopRun(In& in, const ScriptStmt& n, Out& o, TScriptValue* value) {
    in.CheckStack();
    return in.ExecuteLoop(n, o, value);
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
  template <ScriptOp kOp>
  static void SetArithmetic(ScriptExpr* n) {
    const bool variable = n->left->kind == ExprKind::Ident;
    if (IsNumberLiteral(n->right)) {
      if (variable) {
        SetNumberRoutines<&ArithmeticVariableConstant<kOp>>(n);
      } else {
        SetNumberRoutines<&ArithmeticConstantNumber<kOp>>(n);
      }
    } else if (variable && n->right->kind == ExprKind::Ident) {
      SetNumberRoutines<&ArithmeticVariables<kOp>>(n);
    } else if (variable) {
      SetNumberRoutines<&ArithmeticVariableFirst<kOp>>(n);
    } else {
      SetNumberRoutines<&ArithmeticNumber<kOp>>(n);
    }
  }
  static void ChooseArithmetic(ScriptExpr* n) {
    switch (n->op) {
      case ScriptOp::Add: SetArithmetic<ScriptOp::Add>(n); return;
      case ScriptOp::Sub: SetArithmetic<ScriptOp::Sub>(n); return;
      case ScriptOp::Mul: SetArithmetic<ScriptOp::Mul>(n); return;
      case ScriptOp::Div: SetArithmetic<ScriptOp::Div>(n); return;
      case ScriptOp::Mod: SetArithmetic<ScriptOp::Mod>(n); return;
      case ScriptOp::Pow: SetArithmetic<ScriptOp::Pow>(n); return;
      case ScriptOp::BitAnd: SetArithmetic<ScriptOp::BitAnd>(n); return;
      case ScriptOp::BitOr: SetArithmetic<ScriptOp::BitOr>(n); return;
      case ScriptOp::BitXor: SetArithmetic<ScriptOp::BitXor>(n); return;
      case ScriptOp::Shl: SetArithmetic<ScriptOp::Shl>(n); return;
      case ScriptOp::Shr: SetArithmetic<ScriptOp::Shr>(n); return;
      default: SetArithmetic<ScriptOp::UShr>(n); return;
    }
  }
  template <ScriptOp kOp>
  static void SetComparison(ScriptExpr* n) {
    const bool variable = n->left->kind == ExprKind::Ident;
    if (IsNumberLiteral(n->right)) {
      if (variable) {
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
  static void ChooseComparison(ScriptExpr* n) {
    switch (n->op) {
      case ScriptOp::Eq: SetComparison<ScriptOp::Eq>(n); return;
      case ScriptOp::Ne: SetComparison<ScriptOp::Ne>(n); return;
      case ScriptOp::Lt: SetComparison<ScriptOp::Lt>(n); return;
      case ScriptOp::Gt: SetComparison<ScriptOp::Gt>(n); return;
      case ScriptOp::Le: SetComparison<ScriptOp::Le>(n); return;
      default: SetComparison<ScriptOp::Ge>(n); return;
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
  template <ScriptOp kOp>
  static void SetCompound(ScriptExpr* n) {
    n->valueRoutine = &AssignCompound<kOp, true>;
    n->effectRoutine = &AssignCompoundEffect<kOp>;
  }
  static void ChooseCompound(ScriptExpr* n) {
    switch (n->right->op) {
      case ScriptOp::Add: SetCompound<ScriptOp::Add>(n); return;
      case ScriptOp::Sub: SetCompound<ScriptOp::Sub>(n); return;
      case ScriptOp::Mul: SetCompound<ScriptOp::Mul>(n); return;
      case ScriptOp::Div: SetCompound<ScriptOp::Div>(n); return;
      case ScriptOp::Mod: SetCompound<ScriptOp::Mod>(n); return;
      case ScriptOp::Pow: SetCompound<ScriptOp::Pow>(n); return;
      case ScriptOp::BitAnd: SetCompound<ScriptOp::BitAnd>(n); return;
      case ScriptOp::BitOr: SetCompound<ScriptOp::BitOr>(n); return;
      case ScriptOp::BitXor: SetCompound<ScriptOp::BitXor>(n); return;
      case ScriptOp::Shl: SetCompound<ScriptOp::Shl>(n); return;
      case ScriptOp::Shr: SetCompound<ScriptOp::Shr>(n); return;
      default: SetCompound<ScriptOp::UShr>(n); return;
    }
  }

  static void Choose(ScriptExpr* n) {
    switch (n->kind) {
      case ExprKind::Ident:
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
          ChooseArithmetic(n);
        } else if (IsComparison(n->op)) {
          ChooseComparison(n);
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
          ChooseCompound(n);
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
        } else {
          n->valueRoutine = &CallValue;
        }
        return;
      default:
        return;
    }
  }

  static void Choose(ScriptStmt* n) {
    switch (n->kind) {
      case StmtKind::ExprStmt: n->routine = &ExprRun; return;
      case StmtKind::Return: n->routine = &ReturnRun; return;
      case StmtKind::If: n->routine = &IfRun; return;
      case StmtKind::Block: n->routine = &BlockRun; return;
      case StmtKind::While:
      case StmtKind::For:
      case StmtKind::DoWhile:
      case StmtKind::ForOf: n->routine = &LoopRun; return;
      case StmtKind::Break: n->routine = &BreakRun; return;
      case StmtKind::Continue: n->routine = &ContinueRun; return;
      default: return;
    }
  }
};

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

namespace {

// Operators, calls and member accesses nested deeper than this in one
// statement are refused when run (the same error as too deep a call).
constexpr int kMaxExprNesting = 10000;

}  // namespace

void CompileScriptTree(const StmtList& program) {
  // Walked with work lists, not recursion: operator chains can be very long.
  std::vector<ScriptStmt*> statements;
  std::vector<std::pair<ScriptExpr*, int>> expressions;  // with the node's nesting in its statement
  auto add_list = [&](const StmtList& list) {
    for (const StmtPtr& statement : list) {
      if (statement) statements.push_back(statement.get());
    }
  };
  auto add = [&](const ExprPtr& expr, int depth = 0) {
    if (expr) expressions.emplace_back(expr.get(), depth);
  };
  add_list(program);
  while (!statements.empty() || !expressions.empty()) {
    if (!expressions.empty()) {
      const auto [e, depth] = expressions.back();
      expressions.pop_back();
      if (depth >= kMaxExprNesting) {
        ScriptRoutines::Refuse(e);
        continue;
      }
      ScriptRoutines::Choose(e);
      add(e->left, depth + 1);
      add(e->right, depth + 1);
      for (const ExprPtr& item : e->list) add(item, depth + 1);
      for (const auto& prop : e->props) add(prop.second, depth + 1);
      if (e->kind == ExprKind::Literal && e->value.tag == ValueTag::Function) add_list(e->value.body());
      continue;
    }
    ScriptStmt* s = statements.back();
    statements.pop_back();
    ScriptRoutines::Choose(s);
    add_list(s->body);
    add(s->expr);
    add(s->init);
    add(s->update);
    add(s->initializer);
    if (s->stmt) statements.push_back(s->stmt.get());
    if (s->alt) statements.push_back(s->alt.get());
    if (s->finallyStmt) statements.push_back(s->finallyStmt.get());
    for (const ScriptMethod& method : s->methods) add_list(method.body);
    for (const ScriptCase& clause : s->cases) {
      add(clause.test);
      add_list(clause.body);
    }
  }
}

}  // namespace torvex
