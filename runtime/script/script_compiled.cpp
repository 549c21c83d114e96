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
#include "runtime/script/script_routines.h"

namespace torvex {

namespace {

// Operators, calls and member accesses nested deeper than this in one
// statement are refused when run (the same error as too deep a call).
constexpr int kMaxExprNesting = 10000;
// Routines that read operands a few levels down in line are not given to
// nodes this close to that bound, so that the refused nodes stay refused.
constexpr int kInLineReach = 4;

}  // namespace

// Blocks, loops and variable steps: the statement and effect routines run
// them in line.

ScriptFlow ScriptInterpreter::ExecuteBlock(const ScriptStmt& node, std::string& output, TScriptValue* value) {
  // Names added while the block runs are counted from this mark and dropped on both ways out, so
  // they do not outlive the block.
  const std::size_t mark = scopes.NewNameCount();
  for (const StmtPtr& statement : node.body) {
    const ScriptFlow flow = Run(statement, output, value);
    // A break, continue or return stops the block at once and is passed up unchanged for the
    // enclosing loop or call to handle. The names must be dropped before this return too.
    if (flow != ScriptFlow::Normal) {
      if (scopes.NewNameCount() > mark) scopes.DropNewNames(mark);
      return flow;
    }
  }
  if (scopes.NewNameCount() > mark) scopes.DropNewNames(mark);
  return ScriptFlow::Normal;
}

// Runs ++ and -- on a plain variable. False means the operand is something else; nothing was
// changed then and *result is not set. A value that is not a number counts as 0, so x++ on a
// string gives 0 and leaves 1 in x.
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
  // The name is not in the innermost frame, so reading and writing go through the general lookup.
  // A name found nowhere also counts as 0: --x on it stores -1 and gives -1.
  const TScriptValue* current = LookUp(name);
  const double old = current && current->tag == ValueTag::Number ? current->number : 0.0;
  const double updated = increment ? old + 1 : old - 1;
  scopes.Set(name, MakeNumber(updated));
  *result = prefix ? updated : old;
  return true;
}

// Matches an argument such as the `n - 1` in f(n - 1), where n is a parameter. The operator is not
// checked here; ParamStepCallRoutine answers null for one it does not serve. The left operand's
// paramSlot must already be marked, or the test fails.
bool ScriptRoutines::IsParamStep(const ScriptExpr* e) {
  return e && e->kind == ExprKind::BinOp && e->left && e->right && e->left->kind == ExprKind::Ident &&
         e->left->paramSlot >= 0 && IsNumberLiteral(e->right);
}

// e must not be null; callers check the operands first.
bool ScriptRoutines::IsNumberLiteral(const ExprPtr& e) {
  return e->kind == ExprKind::Literal && e->value.tag == ValueTag::Number;
}

// Makes the number routine the single source: the value and truth routines are wrappers built on
// it, so the three cannot disagree. The effect routine is left as it was.
template <ExprNumberRoutine kNumber>
void ScriptRoutines::SetNumberRoutines(ScriptExpr* n) {
  n->numberRoutine = kNumber;
  n->valueRoutine = &ValueOf<kNumber>;
  n->truthRoutine = &TruthOf<kNumber>;
}

// Sorts an operand by how much of it can be read in line. `a` is Variable, `2` is Constant, `a *
// 2` is Pair, and `a * 2 + 1` is Other because its left side is itself an operation. Parameters
// count as Variable here; callers tell them apart by paramSlot.
ScriptRoutines::Shape ScriptRoutines::ShapeOf(const ExprPtr& e) {
  if (e->kind == ExprKind::Ident) return Shape::Variable;
  if (IsNumberLiteral(e)) return Shape::Constant;
  if (e->kind == ExprKind::BinOp && IsArithmetic(e->op) && e->left && e->right && IsLeaf(e->left) &&
      IsLeaf(e->right)) {
    return Shape::Pair;
  }
  return Shape::Other;
}

// Goes from the most special form to the most general, and the order matters: a parameter also has
// the shape Variable, so the tests on paramSlot must come before the plain ones. With n a
// parameter, `n - 1` takes the first form; with a global g, `g - 1` takes the third, and `n + g`
// the fourth.
template <ScriptOp kOp>
void ScriptRoutines::SetArithmetic(ScriptExpr* n, bool near_bound) {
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
    // Both sides are operations on leaves, as in `a * b + c * d`, and all four operands are read
    // without going through the child nodes' routines.
    SetNumberRoutines<&ArithmeticInLine<kOp, PairOperand, PairOperand>>(n);
  } else if (left == Shape::Pair && right != Shape::Other) {
    // The right side can only be a variable or a constant here, since two pairs were taken above.
    SetNumberRoutines<&ArithmeticInLine<kOp, PairOperand, LeafOperand>>(n);
  } else if (right == Shape::Pair && left != Shape::Other) {
    SetNumberRoutines<&ArithmeticInLine<kOp, LeafOperand, PairOperand>>(n);
  } else if (left != Shape::Other && right != Shape::Other) {
    // What is left for this form has a constant first, such as `2 * x`; a variable followed by a
    // leaf was caught earlier.
    SetNumberRoutines<&ArithmeticInLine<kOp, LeafOperand, LeafOperand>>(n);
  } else {
    // At least one side is Other, for example a call or a deeper tree, and must run through its
    // own routine.
    SetArithmeticFallback<kOp>(n, left, right);
  }
}

// Used for operands that cannot be read in line and, near the nesting bound, also for pairs and
// constants that otherwise could be. `f(x) * 2` takes the constant form, `x + f(y)` the
// variable-first form, and `f(x) + g(y)` the general one.
template <ScriptOp kOp>
void ScriptRoutines::SetArithmeticFallback(ScriptExpr* n, Shape left, Shape right) {
  if (right == Shape::Constant) {
    SetNumberRoutines<&ArithmeticConstantNumber<kOp>>(n);
  } else if (left == Shape::Variable) {
    SetNumberRoutines<&ArithmeticVariableFirst<kOp>>(n);
  } else {
    SetNumberRoutines<&ArithmeticNumber<kOp>>(n);
  }
}

// Turns the operator held in the node into a template argument, so the operator is settled once
// and not on each run. The callers pass only operators that IsArithmetic accepts, and the default
// stands for UShr: a newly added arithmetic operator needs its own case or it would run as UShr.
void ScriptRoutines::ChooseArithmetic(ScriptExpr* n, bool near_bound) {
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

// The counterpart of SetNumberRoutines for conditions: here the bool is the source and the value
// form wraps it. The number and effect routines are not touched.
template <bool (*kTruth)(ScriptRoutines::In&, const ScriptExpr&, ScriptRoutines::Out&)>
void ScriptRoutines::SetTruthRoutines(ScriptExpr* n) {
  n->truthRoutine = kTruth;
  n->valueRoutine = &CompareValue<kTruth>;
}

template <ScriptOp kOp>
void ScriptRoutines::SetComparison(ScriptExpr* n, bool near_bound) {
  const Shape left = ShapeOf(n->left);
  const Shape right = ShapeOf(n->right);
  // Taken only when at least one side is a pair, as in `i % 2 == 0`. Two plain leaves go on to the
  // forms below, which also serve every comparison near the nesting bound.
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
    // The slot test comes first because a parameter is an Ident too and would match the next
    // branch.
    if (variable && n->left->paramSlot >= 0) {
      n->truthRoutine = &CompareParamConstant<kOp>;
      n->valueRoutine = &CompareValue<&CompareParamConstant<kOp>>;
    } else if (variable) {
      n->truthRoutine = &CompareVariableConstant<kOp>;
      n->valueRoutine = &CompareValue<&CompareVariableConstant<kOp>>;
    } else {
      // The left side is computed by its own routine and only the constant is known ahead, as in
      // `f(x) > 3`.
      n->truthRoutine = &CompareConstantTruth<kOp>;
      n->valueRoutine = &CompareValue<&CompareConstantTruth<kOp>>;
    }
  } else if (variable && n->right->kind == ExprKind::Ident) {
    n->truthRoutine = &CompareVariables<kOp>;
    n->valueRoutine = &CompareValue<&CompareVariables<kOp>>;
  } else {
    // Also takes comparisons with the literal on the left: `3 < x` is not turned round into `x >
    // 3`.
    n->truthRoutine = &CompareTruthOf<kOp>;
    n->valueRoutine = &CompareValue<&CompareTruthOf<kOp>>;
  }
}

// As in ChooseArithmetic, the default stands for one operator, Ge, and relies on the caller having
// checked IsComparison.
void ScriptRoutines::ChooseComparison(ScriptExpr* n, bool near_bound) {
  switch (n->op) {
    case ScriptOp::Eq: SetComparison<ScriptOp::Eq>(n, near_bound); return;
    case ScriptOp::Ne: SetComparison<ScriptOp::Ne>(n, near_bound); return;
    case ScriptOp::Lt: SetComparison<ScriptOp::Lt>(n, near_bound); return;
    case ScriptOp::Gt: SetComparison<ScriptOp::Gt>(n, near_bound); return;
    case ScriptOp::Le: SetComparison<ScriptOp::Le>(n, near_bound); return;
    default: SetComparison<ScriptOp::Ge>(n, near_bound); return;
  }
}

// True for `x = x + v`, where the assigned variable is also the left operand; names are compared
// by id. `x = 1 + x` does not match. The null checks matter to SetCompound, which follows
// n->right->right without testing it.
bool ScriptRoutines::IsCompound(const ScriptExpr* n) {
  const ScriptExpr* target = n->left.get();
  const ScriptExpr* value = n->right.get();
  return target && target->kind == ExprKind::Ident && value && value->kind == ExprKind::BinOp &&
         IsArithmetic(value->op) && value->left && value->left->kind == ExprKind::Ident &&
         value->left->nameId == target->nameId && value->right;
}

// True when the tree holds only variables, number literals, negation and arithmetic, so that
// working it out calls no function and assigns nothing. Whether a variable really holds a number
// is not known here. Depths 0 to 8 are accepted and anything deeper is refused, which also bounds
// the recursion on long operator chains.
bool ScriptRoutines::IsPureNumber(const ScriptExpr* e, int depth) {
  if (!e || depth > 8) return false;
  if (e->kind == ExprKind::Ident) return true;
  if (e->kind == ExprKind::Literal) return e->value.tag == ValueTag::Number;
  if (e->kind == ExprKind::Unary) return e->op == ScriptOp::Negate && IsPureNumber(e->left.get(), depth + 1);
  return e->kind == ExprKind::BinOp && IsArithmetic(e->op) && IsPureNumber(e->left.get(), depth + 1) &&
         IsPureNumber(e->right.get(), depth + 1);
}

template <ScriptOp kOp>
void ScriptRoutines::SetCompound(ScriptExpr* n, bool near_bound) {
  // Without calls or assignments on the right, working out the operand cannot change the target
  // variable in between. Other operands, and nodes near the nesting bound, take the general forms
  // at the end.
  if (!near_bound && IsPureNumber(n->right->right.get(), 0)) {
    n->valueRoutine = &AssignCompoundPure<kOp, true>;
    n->effectRoutine = &AssignCompoundPureEffect<kOp>;
    // Only the effect routine, used when the result is not needed, is refined by shape; the value
    // routine stays as set above. `s = s + a * b` takes the pair form and `s = s + i` the leaf
    // form.
    const ExprPtr& right = n->right->right;
    const Shape shape = ShapeOf(right);
    if (shape == Shape::Pair) {
      n->effectRoutine = &AssignCompoundInLineEffect<kOp, PairOperand>;
    } else if (shape != Shape::Other) {
      n->effectRoutine = &AssignCompoundInLineEffect<kOp, LeafOperand>;
    } else if (right->op == ScriptOp::Mod && ShapeOf(right->left) == Shape::Pair &&
               IsNumberLiteral(right->right) && RemainderReciprocal(right->right->value.number) != 0) {
      // Serves a remainder of a pair by a constant, as in `s = s + (a * b) % 7`, provided
      // RemainderReciprocal gives a nonzero result for the divisor.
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

// Switches on the operator inside the right side, not on that of the assignment: for `x = x * 2`
// it is Mul.
void ScriptRoutines::ChooseCompound(ScriptExpr* n, bool near_bound) {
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

// Gives one node its routines from its kind, its operands' shapes and their parameter slots. Slots
// must be marked before the call. Where a branch sets nothing, the node keeps the routines it
// already has.
void ScriptRoutines::Choose(ScriptExpr* n, int depth) {
  // True from depth 9988 on, since 9988 + 4 + 8 reaches 10000.
  const bool near_bound = depth + kInLineReach + 8 >= kMaxExprNesting;
  switch (n->kind) {
    case ExprKind::Ident:
      // A parameter is read by its slot; any other variable is read by name.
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
      // With an operand missing, the node is left alone, which lets the helpers below follow left
      // and right without checks of their own.
      if (!n->left || !n->right) return;
      if (IsArithmetic(n->op)) {
        // The reciprocal depends only on the divisor, so for `x % 7` it is worked out once here
        // and kept on the node.
        if (n->op == ScriptOp::Mod && IsNumberLiteral(n->right)) {
          n->divisorReciprocal = RemainderReciprocal(n->right->value.number);
        }
        ChooseArithmetic(n, near_bound);
      } else if (IsComparison(n->op)) {
        ChooseComparison(n, near_bound);
      } else if (n->op == ScriptOp::And) {
        // Only the truth form is replaced for && and ||; the node's value routine stays as it was,
        // since as a value these operators need not give a bool.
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
        // Covers a step whose result is not used, where `i++` and `++i` do the same, so only the
        // direction matters. A step used as a value keeps the node's value routine.
        n->effectRoutine = StepAmount(n->op) > 0 ? &StepEffect<1> : &StepEffect<-1>;
      } else if (n->op == ScriptOp::Negate && n->left) {
        SetNumberRoutines<&NegateNumber>(n);
      }
      return;
    case ExprKind::Assign:
      // Has to come before the plain variable assignment below, which would match `x = x + 1` as
      // well.
      if (IsCompound(n)) {
        ChooseCompound(n, near_bound);
      } else if (n->left && n->left->kind == ExprKind::Ident && n->right && !n->appendInPlace) {
        n->valueRoutine = &AssignNumber<true>;
        n->effectRoutine = &AssignNumberEffect;
      } else if (n->left && n->left->kind == ExprKind::Ident && n->right) {
        // Reached only with appendInPlace set, because the branch above took every other
        // assignment to a variable.
        n->valueRoutine = &AssignAppend<true>;
        n->effectRoutine = &AssignAppendEffect;
      } else {
        // The target is not a plain variable, or one side is missing.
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
        // Starts with the general number routine, which the next two tests may replace with a
        // narrower one. A null answer from either chooser keeps the routine chosen so far.
        n->numberRoutine = &NameCallNumber;
        if (ExprNumberRoutine few = ScriptInterpreter::NameCallNumberRoutine(n->list.size())) {
          n->numberRoutine = few;
        }
        // The narrowest form, for a call such as f(n - 1): one argument, made of a parameter and a
        // number literal. It is tried last so that it wins over the one picked by argument count.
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

// Picks the update half of the loop routine once the condition half is known. The update's result
// is never used, so prefix and postfix steps share a form. A loop without an update takes
// AnyUpdate.
template <class Condition, bool kInit>
StmtRoutine ScriptRoutines::ChooseLoopUpdate(const ScriptStmt& n) {
  const ScriptExpr* update = n.update.get();
  if (update && update->kind == ExprKind::Unary && IsStepOp(update->op) && update->left &&
      update->left->kind == ExprKind::Ident) {
    return StepAmount(update->op) > 0 ? &ForRun<Condition, StepUpdate<1>, kInit>
                                      : &ForRun<Condition, StepUpdate<-1>, kInit>;
  }
  return &ForRun<Condition, AnyUpdate, kInit>;
}

// Only a variable on the left and a number literal on the right, as in `i < 10`, get a condition
// form of their own. `10 > i`, `i < n` and a missing condition all take AnyCondition.
template <bool kInit>
StmtRoutine ScriptRoutines::ChooseLoop(const ScriptStmt& n) {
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

// While and For share ForRun. The default stands for ForOf, so n must be a loop statement of one
// of these four kinds.
StmtRoutine ScriptRoutines::LoopRoutine(const ScriptStmt& n) {
  switch (n.kind) {
    case StmtKind::While:
    case StmtKind::For: return ChooseLoop<true>(n);
    case StmtKind::DoWhile: return &DoWhileRun;
    default: return &ForOfRun;
  }
}

void ScriptRoutines::Choose(ScriptStmt* n) {
  switch (n->kind) {
    case StmtKind::ExprStmt: n->routine = &ExprRun; return;
    case StmtKind::Return: n->routine = &ReturnRun; return;
    case StmtKind::If: n->routine = &IfRun; return;
    case StmtKind::Block:
      // A block holding a single expression, such as `{ x = 1; }`, has a routine of its own. An
      // empty block, or one whose only entry is null, takes BlockRun.
      if (n->body.size() == 1 && n->body.front() && n->body.front()->kind == StmtKind::ExprStmt) {
        n->routine = &OneExpressionBlockRun;
      } else {
        n->routine = &BlockRun;
      }
      return;
    case StmtKind::While:
    case StmtKind::For:
    case StmtKind::DoWhile:
      // The ordinary routine is set first and stays when CompileNumberLoop gives null.
      n->routine = LoopRoutine(*n);
      if (std::shared_ptr<NumberLoop> loop = CompileNumberLoop(*n)) {
        // The loop's general form is stored beside the number steps, chosen with kInit false where
        // LoopRoutine uses true.
        loop->general = n->kind == StmtKind::DoWhile ? &DoWhileRun : ChooseLoop<false>(*n);
        // Called with three nulls, RunLoopSteps hands back its table of handlers, which is indexed
        // by step code. The order of that table must therefore follow the numbering of the codes.
        const void* const* code = RunLoopSteps(nullptr, nullptr, nullptr);
        for (NumberLoop::Step& step : loop->steps) step.handler = code[static_cast<std::size_t>(step.code)];
        // The steps must have their handlers by now, as the move leaves `loop` empty.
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

// Chooses the routine again from the node's shape instead of using node.routine, so a loop that
// also has a number form runs here in its ordinary one.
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

// Gives every statement and expression reachable from the program its routines, except below
// refused nodes. The program list is const, but the nodes it points to are written to, so this has
// to run before they are executed.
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
  // Depth starts at 0 for an expression that hangs directly on a statement and grows by one per
  // operand, argument or property below it.
  auto add = [&](const ExprPtr& expr, Params params, int depth = 0) {
    if (expr) expressions.push_back(Pending{expr.get(), depth, params});
  };
  auto add_body = [&](const StmtList& body, const std::vector<NameId>& ids) {
    // The routine for the whole body is kept on its first statement, so an empty body has nowhere
    // to hold one and gets none.
    if (!body.empty() && body.front()) body.front()->bodyRoutine = ScriptInterpreter::ChooseBodyRoutine(body, &ids);
    // The address of ids stays in the work lists after this lambda returns, so ids must be the
    // list held by the tree and not a temporary.
    add_list(body, ScriptInterpreter::HasParamSlots(ids) ? &ids : nullptr);
  };
  auto mark = [](ScriptExpr* e, Params params) {
    if (!e || !params || e->kind != ExprKind::Ident) return;
    for (std::size_t k = 0; k < params->size(); ++k) {
      // The loop does not stop at the first match, so with a repeated parameter name the last one
      // wins: in (a, a) reads of a get slot 1. Marking the same node twice gives the same slot.
      if ((*params)[k] == e->nameId) e->paramSlot = static_cast<std::int32_t>(k);
    }
  };
  // Top-level code has no parameters, so its variables are read by name.
  add_list(program, nullptr);
  while (!statements.empty() || !expressions.empty()) {
    // Pending expressions are finished before another statement is taken. The body of a function
    // literal met on the way waits in the statement list.
    if (!expressions.empty()) {
      // Copied out, not bound by reference, because pop_back destroys the entry on the next line.
      const auto [e, depth, params] = expressions.back();
      expressions.pop_back();
      // Depths 0 to 9999 are given routines. The node at 10000 is refused and its operands are not
      // visited at all.
      if (depth >= kMaxExprNesting) {
        ScriptRoutines::Refuse(e);
        continue;
      }
      // Operands first: the node's routines depend on theirs.
      mark(e, params);
      // The parent is handled before its children come off the list, yet Choose looks at their
      // slots. For `n - 1` with n the first parameter, the left operand gets slot 0 here, and only
      // then can SetArithmetic pick the parameter form.
      mark(e->left.get(), params);
      mark(e->right.get(), params);
      // IsParamStep looks one level further down, at the left operand of a call's single argument,
      // so that node must be marked early as well.
      if (e->kind == ExprKind::Call && e->list.size() == 1 && e->list.front()) {
        mark(e->list.front()->left.get(), params);
      }
      ScriptRoutines::Choose(e, depth);
      add(e->left, params, depth + 1);
      add(e->right, params, depth + 1);
      for (const ExprPtr& item : e->list) add(item, params, depth + 1);
      for (const auto& prop : e->props) add(prop.second, params, depth + 1);
      // The body is queued with the literal's own parameters, not those of the function around it:
      // a read of an outer parameter inside it gets no slot and goes by name. Nesting depth starts
      // again at 0 there.
      if (e->kind == ExprKind::Literal && e->value.tag == ValueTag::Function) {
        add_body(e->value.body(), e->value.paramIds());
      }
      continue;
    }
    const auto [s, params] = statements.back();
    statements.pop_back();
    // This may run before the loop's expressions are marked, since ChooseLoop looks at kinds and
    // operators but not at slots.
    ScriptRoutines::Choose(s);
    // A function's body switches to its own parameter list, while blocks and other nested
    // statements keep the list of the function they stand in.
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
    // Each method is treated as a function of its own, with its own parameter list and body
    // routine.
    for (const ScriptMethod& method : s->methods) add_body(method.body, method.paramIds);
    // A case is not a function: its test and its statements keep the parameters of the surrounding
    // one.
    for (const ScriptCase& clause : s->cases) {
      add(clause.test, params);
      add_list(clause.body, params);
    }
  }
}

}  // namespace torvex
