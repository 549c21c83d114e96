// Syntax trees of the script language. Nodes are made by the parser, held by
// shared pointers and never changed afterwards, so one tree may be run by
// several runs (and read by several threads).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/script/script_value.h"

namespace torvex {

enum class ExprKind : std::int32_t {
  Ident = 0,
  Literal = 1,
  Member = 2,
  Call = 3,
  Assign = 4,
  ArrayLit = 5,
  ObjectLit = 6,
  Unary = 7,
  BinOp = 8,
  New = 9,
  Index = 10,
  Cond = 11,
};

enum class StmtKind : std::int32_t {
  ExprStmt = 0,
  VarDecl = 1,
  Return = 2,
  Block = 3,
  If = 4,
  While = 5,
  For = 6,
  Break = 7,
  Continue = 8,
  FunctionDecl = 9,
  ClassDecl = 10,
  Switch = 11,
  ForOf = 12,
  Try = 13,
  Throw = 14,
  DoWhile = 15,
};

// Operator of a Unary or BinOp node, resolved from its text by the parser.
enum class ScriptOp : std::uint8_t {
  None,
  Typeof, Not, Negate, BitNot, PreInc, PreDec, PostInc, PostDec,
  Nullish, Or, And, BitOr, BitXor, BitAnd, Eq, Ne, Lt, Gt, Le, Ge,
  Shl, Shr, UShr, Add, Sub, Mul, Div, Mod, Pow,
};

/// The operator code of a Unary or BinOp operator text (None when unknown).
ScriptOp ScriptOpFromText(std::string_view text, bool unary);

/// Process-wide id of an identifier (same text, same id); thread-safe.
NameId InternName(std::string_view name);
/// The id of a name InternName has made, without making one: false for a
/// name no script text holds (a text a script built at run time), which
/// therefore names no declared function or class.
bool FindInternedName(std::string_view name, NameId* id);
/// How many names InternName has made.
std::size_t InternedNameCount();
/// The text of an id made by InternName.
const std::string& NameText(NameId id);

/// One step of a number program: the postfix form of arithmetic on number
/// literals and variables, run by the evaluator in a loop. The operator
/// steps with a constant or variable take their right operand from the step.
struct NumberStep {
  enum class Kind : std::uint8_t {
    Constant, Variable, Negate, Operator, OperatorConstant, OperatorVariable
  };
  Kind kind = Kind::Constant;
  ScriptOp op = ScriptOp::None;
  NameId name = 0;
  double constant = 0;
};

/// Operator nodes below this nesting get a number program.
inline constexpr int kMaxNumberDepth = 24;

struct ScriptExpr;
struct NumberLoop;
using ExprPtr = std::shared_ptr<ScriptExpr>;
class ScriptInterpreter;

/// How a statement ended.
enum class ScriptFlow : std::uint8_t { Normal, Return, Break, Continue };

// The routines that run a node, chosen once per node by CompileScriptTree
// from the node's shape (the generic ones serve every node).
/// The node's value.
using ExprValueRoutine = TScriptValue (*)(ScriptInterpreter&, const ScriptExpr&, std::string&);
/// The node's value as a number in *number (true), or, when it is not a
/// number, the value itself in *other (false).
using ExprNumberRoutine = bool (*)(ScriptInterpreter&, const ScriptExpr&, std::string&, double* number,
                                   TScriptValue* other);
/// Whether the node's value is truthy.
using ExprTruthRoutine = bool (*)(ScriptInterpreter&, const ScriptExpr&, std::string&);
/// Evaluates the node for its effects only.
using ExprEffectRoutine = void (*)(ScriptInterpreter&, const ScriptExpr&, std::string&);
/// Runs the statement; a `return` leaves its value in *value.
using StmtRoutine = ScriptFlow (*)(ScriptInterpreter&, const ScriptStmt&, std::string&, TScriptValue* value);
/// Runs a whole function body in the frame made for it: its return value as
/// a number routine gives it (undefined when it runs off its end).
using BodyRoutine = bool (*)(ScriptInterpreter&, const StmtList& body, std::string&, double* number,
                             TScriptValue* other);

TScriptValue GenericExprValue(ScriptInterpreter& interpreter, const ScriptExpr& node, std::string& output);
bool GenericExprNumber(ScriptInterpreter& interpreter, const ScriptExpr& node, std::string& output,
                       double* number, TScriptValue* other);
bool GenericExprTruth(ScriptInterpreter& interpreter, const ScriptExpr& node, std::string& output);
void GenericExprEffect(ScriptInterpreter& interpreter, const ScriptExpr& node, std::string& output);
ScriptFlow GenericStmt(ScriptInterpreter& interpreter, const ScriptStmt& node, std::string& output,
                       TScriptValue* value);

// Both node types free their children without recursion, so that a long
// chain (`a + a + ...`, `f()()...`) cannot exhaust the stack when dropped.
struct ScriptExpr {
  ScriptExpr() = default;
  ScriptExpr(const ScriptExpr&) = delete;
  ScriptExpr& operator=(const ScriptExpr&) = delete;
  ~ScriptExpr();

  ExprKind kind = ExprKind::Ident;
  std::int64_t line = 1;
  std::string text;
  TScriptValue value;
  ExprPtr left;
  ExprPtr right;
  std::vector<ExprPtr> list;
  std::vector<std::pair<std::string, ExprPtr>> props;
  bool optional = false;
  // Filled by the parser for the evaluator: the id of an Ident's name, the
  // operator code, and whether an `x = x + v` assignment may append in place.
  NameId nameId = 0;
  ScriptOp op = ScriptOp::None;
  bool appendInPlace = false;
  // Arithmetic nodes whose leaves are variables and number literals: the
  // same computation as a flat program (empty for every other node).
  std::vector<NumberStep> numberSteps;
  // `x % constant`: RemainderReciprocal of the constant, filled by
  // CompileScriptTree (0 for every other node).
  double divisorReciprocal = 0;
  // An Ident in a function body's own statements naming parameter k of the
  // function (one of its first few, all named differently): k, read from the
  // running call's variables; filled by CompileScriptTree (-1 otherwise).
  std::int32_t paramSlot = -1;
  ExprValueRoutine valueRoutine = &GenericExprValue;
  ExprNumberRoutine numberRoutine = &GenericExprNumber;
  ExprTruthRoutine truthRoutine = &GenericExprTruth;
  ExprEffectRoutine effectRoutine = &GenericExprEffect;
};

/// Fills node->numberSteps when the node is arithmetic on variables and
/// number literals only; call once its operands are complete.
void CompileNumberSteps(ScriptExpr* node);

struct ScriptMethod {
  std::string name;
  std::vector<std::string> params;
  StmtList body;
  std::vector<NameId> paramIds;
};

struct ScriptCase {
  ExprPtr test;
  StmtList body;
};

struct ScriptStmt {
  ScriptStmt() = default;
  ScriptStmt(const ScriptStmt&) = delete;
  ScriptStmt& operator=(const ScriptStmt&) = delete;
  ~ScriptStmt();

  StmtKind kind = StmtKind::ExprStmt;
  std::int64_t line = 1;
  std::string name;
  std::vector<std::string> params;
  StmtList body;
  ExprPtr expr;
  ExprPtr init;
  ExprPtr update;
  ExprPtr initializer;
  StmtPtr stmt;
  StmtPtr alt;
  std::string baseName;
  std::vector<ScriptMethod> methods;
  std::vector<ScriptCase> cases;
  std::string catchName;
  StmtPtr finallyStmt;
  // Ids of `name`, `catchName` and `params`, filled by the parser.
  NameId nameId = 0;
  NameId catchNameId = 0;
  std::vector<NameId> paramIds;
  StmtRoutine routine = &GenericStmt;
  // A loop that works on numbers only: its flat program, filled by
  // CompileScriptTree (null for every other statement).
  std::shared_ptr<const NumberLoop> numberLoop;
  // On the first statement of a function or method body: the routine that
  // runs the whole body, chosen by CompileScriptTree (null elsewhere).
  BodyRoutine bodyRoutine = nullptr;
};

/// Chooses the routines of every node of a parsed program, function and
/// method bodies included. Call once the program is complete, before it is
/// shared; unprepared nodes run through the generic routines.
void CompileScriptTree(const StmtList& program);

using StmtListPtr = std::shared_ptr<const StmtList>;

/// A new expression node: every field empty, line 1.
ExprPtr MakeExprNode();
/// A new statement node: every field empty, line 1.
StmtPtr MakeStmtNode();

}  // namespace torvex
