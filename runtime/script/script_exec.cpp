// Statement execution, function calls, classes and the host call.

#include <algorithm>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>

#include "runtime/core/debug_log.h"
#include "runtime/core/log_excerpt.h"
#include "runtime/script/script_builtins.h"
#include "runtime/script/script_interpreter.h"
#include "runtime/script/script_operators.h"

namespace torvex {

namespace {

// Executes parsed script statements and carries out calls. RunStatements drives the top level,
// ExecuteNode acts on one statement, and the returned ScriptFlow tells the enclosing construct
// whether to go on, break, continue or return. A call by name evaluates its arguments first, then
// tries a function held in a variable, a declared function, a built-in and finally the host.
// Number routines answer true with the result in *number, or false with it in *other, which spares
// boxing. Calls share the scope stack, m_call_depth and m_param_slots, so guards put these back
// when a call ends or an exception passes through.
const NameId kThisName = InternName("this");

ScriptArg ArgFromValue(const TScriptValue& value) {
  ScriptArg arg;
  // Strings are marked quoted and leave raw alone; other values give their display text as both
  // text and raw, so the receiver can tell "5" from 5.
  if (value.tag == ValueTag::String) {
    arg.quoted = true;
    arg.text = value.text();
  } else {
    arg.text = ValueToDisplayText(value);
    arg.raw = arg.text;
  }
  return arg;
}

// Calls with at most this many arguments hold them on the stack.
constexpr std::size_t kInlineArgs = 4;

// A call's value as the number routines hand it on.
inline bool UnboxValue(TScriptValue&& value, double* number, TScriptValue* other) {
  // On true *other is left untouched, and on false *number is, so a caller must read only the one
  // that the result names.
  if (value.tag == ValueTag::Number) {
    *number = value.number;
    return true;
  }
  *other = std::move(value);
  return false;
}

// The parameter count when no two parameters share a name, else -1.
std::int64_t DistinctParamCount(const std::vector<NameId>& ids) {
  // Each name is looked for among those before it, so (a, b) gives 2, (a, b, a) gives -1 at the
  // last name, and an empty list gives 0. The -1 can never equal a real argument count, which
  // keeps such functions off the direct call path.
  for (auto it = ids.begin(); it != ids.end(); ++it) {
    if (std::find(ids.begin(), it, *it) != it) return -1;
  }
  return static_cast<std::int64_t>(ids.size());
}

// The static inside the function is built on first use and is one object for the whole process, so
// interpreters share a single pump.
std::function<void()>& LoopPump() {
  static std::function<void()> pump;
  return pump;
}

}  // namespace

// Replaces the shared pump; an empty function switches pumping off, since RunLoopPump tests it
// before calling.
void SetScriptLoopPump(std::function<void()> pump) { LoopPump() = std::move(pump); }

void ScriptInterpreter::RunLoopPump() {
  // Calling an empty std::function would throw std::bad_function_call, hence the test in the
  // condition.
  if (const std::function<void()>& pump = LoopPump()) pump();
}

void ScriptInterpreter::EndRunIfQuit() {
  // The pump runs before the question is asked, so a quit request that it delivers ends the run
  // now and not at the next look.
  RunLoopPump();
  if (AskQuit()) throw ScriptQuitUnwind{};
}

std::uint32_t ScriptInterpreter::LookAtLoopClock() {
  // One step is the answer unless Due writes another count through the pointer.
  std::uint32_t steps = 1;
  if (m_long_run.Due(&steps)) RunLoopPump();
  return steps;
}

// Being a standard exception, this can be caught by a script's own try, which receives the message
// as a string (see ExecuteTry).
void ThrowNestingTooDeep() {
  throw std::runtime_error("Call nesting too deep (limit " + std::to_string(kMaxCallDepth) + ")");
}

void ScriptInterpreter::TellFault(std::int64_t line, std::string_view what, std::string_view outcome) const {
  TellScriptFault(placeName, line, what, outcome);
}

void ScriptInterpreter::TellValueTooDeep(std::int64_t line) const {
  TellFault(line, "Value nesting too deep (limit " + std::to_string(kMaxValueDepth) + ")", "値は undefined になりました");
}

// One script call's bookkeeping: ends the run on a quit request its look
// finds (EndRunIfQuitAtCall), counts call nesting and watches the stack
// (so that runaway recursion ends in a standard exception instead of a
// crash), pushes the call's frame and records a declared function as
// running; all of it is undone on every way out.
class CallDepthGuard final {
 public:
  [[gnu::always_inline]] CallDepthGuard(ScriptInterpreter* interpreter, const ScriptFunction* declared,
                                        bool check_stack)
      : m_interpreter(interpreter) {
    // The quit, depth and stack checks stand before the change to m_call_depth: a constructor that
    // throws gets no destructor call, so a count raised earlier would stay raised.
    m_interpreter->EndRunIfQuitAtCall();
    const int depth = m_interpreter->m_call_depth;
    // The depth is also the index written below, and the array has kMaxCallDepth entries, so the
    // last usable depth is kMaxCallDepth - 1.
    if (depth >= kMaxCallDepth) ThrowNestingTooDeep();
    if (check_stack) m_interpreter->CheckStack();
    // The entry is null when the callee is not a tracked declared function. ReplaceFunction
    // searches these entries to learn which functions must outlive their replacement.
    m_interpreter->m_running_functions[depth] = declared;
    m_interpreter->m_call_depth = depth + 1;
    m_outer_start = m_interpreter->scopes.PushCallFrame();
  }
  [[gnu::always_inline]] ~CallDepthGuard() {
    // Undone in the reverse order of the constructor: the frame goes first, then the depth that
    // covers it.
    m_interpreter->scopes.PopCallFrame(m_outer_start);
    --m_interpreter->m_call_depth;
  }
  CallDepthGuard(const CallDepthGuard&) = delete;
  CallDepthGuard& operator=(const CallDepthGuard&) = delete;

 private:
  ScriptInterpreter* m_interpreter;
  // What PushCallFrame returned; PopCallFrame needs it back to restore the caller's frame.
  std::size_t m_outer_start;
};

// Points the interpreter at a call's parameter variables while its body runs
// (when the function has ScriptInterpreter::HasParamSlots parameters), and
// back at the caller's afterwards.
class ParamSlotsGuard final {
 public:
  // The old pointer is saved before the body overwrites it, so nested calls unwind one by one. The
  // array belongs to the caller of this guard and must outlive it, which is why the guards are
  // declared after their arrays.
  [[gnu::always_inline]] ParamSlotsGuard(ScriptInterpreter* interpreter, TScriptValue* const* variables)
      : m_interpreter(interpreter), m_saved(interpreter->m_param_slots) {
    interpreter->m_param_slots = variables;
  }
  [[gnu::always_inline]] ~ParamSlotsGuard() { m_interpreter->m_param_slots = m_saved; }
  ParamSlotsGuard(const ParamSlotsGuard&) = delete;
  ParamSlotsGuard& operator=(const ParamSlotsGuard&) = delete;

 private:
  ScriptInterpreter* m_interpreter;
  TScriptValue* const* m_saved;
};

// A prepared call hands out its own variables array under the limit kReused, while body routines
// are chosen under the limit kParamSlots. Were the two to differ, a routine could read a slot that
// was never filled.
static_assert(PreparedCall::kReused == ScriptInterpreter::kParamSlots);

// Decides whether a body may read its parameters by position. (a, b) qualifies if it is within the
// limit; (a, a) does not, as DistinctParamCount gives -1 for it.
bool ScriptInterpreter::HasParamSlots(const std::vector<NameId>& param_ids) {
  return param_ids.size() <= kParamSlots && DistinctParamCount(param_ids) >= 0;
}

// The array of running functions starts uninitialised. That holds up because entries are written
// on entry to a call and only those below m_call_depth are read.
ScriptInterpreter::ScriptInterpreter()
    : m_running_functions(std::make_unique_for_overwrite<const ScriptFunction*[]>(kMaxCallDepth)),
      m_stack_limit(ScriptStackLimit()) {}
ScriptInterpreter::~ScriptInterpreter() = default;

void ScriptInterpreter::RunStatements(const StmtList& statements, std::string& output) {
  // Taken afresh for each run, so the limit that was found at construction is not relied on.
  m_stack_limit = ScriptStackLimit();
  const StmtPtr* running = nullptr;
  try {
    for (const StmtPtr& statement : statements) {
      // A quit request seen between top-level statements ends the run quietly, without an
      // exception.
      if (IsQuitRequested()) return;
      running = &statement;
      TScriptValue value;
      // A top-level return ends the run and its value is dropped; a break or continue that gets
      // this far is passed over.
      if (Run(statement, output, &value) == ScriptFlow::Return) return;
    }
  } catch (...) {
    // The exception goes on to the caller; only the place is recorded here. The pointer is still
    // null if nothing had started.
    NoteStatementFault(running);
    throw;
  }
}

void ScriptInterpreter::NoteStatementFault(const StmtPtr* statement) {
  // Both the outer pointer and the statement it points to may be null, and then no line is noted.
  if (statement && *statement) NoteFaultLine((*statement)->line);
}

// *value is meaningful only when the result is Return, so callers must look at the flow first. A
// `return` without an expression stores a default value.
ScriptFlow ScriptInterpreter::ExecuteNode(const ScriptStmt& stmt, std::string& output, TScriptValue* value) {
  const ScriptStmt* node = &stmt;
  // Nested statements come back through this method, so deep nesting in the script consumes native
  // stack even without any script call.
  CheckStack();
  switch (node->kind) {
    case StmtKind::ExprStmt:
      EvaluateForEffect(node->expr, output);
      return ScriptFlow::Normal;
    case StmtKind::Return:
      *value = node->expr ? Evaluate(node->expr, output) : TScriptValue();
      return ScriptFlow::Return;
    case StmtKind::Block:
      return ExecuteBlock(*node, output, value);
    case StmtKind::If:
      if (EvaluateTruth(node->expr, output)) return Run(node->stmt, output, value);
      // Without an else this hands Run an empty pointer, so Run has to accept one.
      return Run(node->alt, output, value);
    case StmtKind::While:
    case StmtKind::For:
    case StmtKind::DoWhile:
    case StmtKind::ForOf:
      return ExecuteLoop(*node, output, value);
    case StmtKind::Break:
      return ScriptFlow::Break;
    case StmtKind::Continue:
      return ScriptFlow::Continue;
    case StmtKind::Switch:
      return ExecuteSwitch(*node, output, value);
    case StmtKind::Try:
      return ExecuteTry(*node, output, value);
    // Declarations complete normally; a throw also arrives here but leaves ExecuteDeclaration by
    // exception.
    default:
      ExecuteDeclaration(*node, output);
      return ScriptFlow::Normal;
  }
}

void ScriptInterpreter::ExecuteDeclaration(const ScriptStmt& node, std::string& output) {
  switch (node.kind) {
    case StmtKind::VarDecl:
      // A declaration without an initializer still stores a value, the default one, so running it
      // again resets the variable.
      scopes.Set(node.nameId, node.initializer ? Evaluate(node.initializer, output) : TScriptValue());
      break;
    case StmtKind::FunctionDecl: {
      // Each execution of the declaration makes a new object instead of changing the old one,
      // because calls in progress may still be using the old body.
      auto function = std::make_shared<ScriptFunction>();
      function->body = node.body;
      function->paramIds = node.paramIds;
      function->bodyRoutine = BodyRoutineOf(function->body);
      function->distinctParamCount = DistinctParamCount(function->paramIds);
      // Must follow the two assignments above: the shape test compares bodyRoutine and bounds
      // parameter slots by distinctParamCount. It must also precede ReplaceFunction, which takes
      // the function over as const.
      NoteIfParamShape(function.get());
      ReplaceFunction(node.nameId, std::move(function));
      break;
    }
    case StmtKind::ClassDecl: {
      auto klass = std::make_shared<ScriptClass>();
      klass->name = node.name;
      klass->baseName = node.baseName;
      for (const ScriptMethod& method : node.methods) {
        // Of two methods with the same name the later one overwrites the earlier. Only body and
        // parameters are filled in, which is all that CallFunction reads.
        ScriptFunction& function = klass->methods[method.name];
        function.body = method.body;
        function.paramIds = method.paramIds;
      }
      // The finished class replaces an earlier one of that name in one step; a constructor under
      // way keeps the old class through its own shared pointer (see Construct).
      m_classes[node.nameId] = std::move(klass);
      break;
    }
    case StmtKind::Throw:
      throw ScriptException{node.expr ? Evaluate(node.expr, output) : TScriptValue()};
    default:
      break;
  }
}

// Works in two passes: the first finds the starting clause, the second runs bodies from there on.
// For clauses 1, default, 3, the value 3 starts at index 2, while 9 matches nothing, starts at the
// default at index 1 and falls through into index 2.
ScriptFlow ScriptInterpreter::ExecuteSwitch(const ScriptStmt& node, std::string& output, TScriptValue* value) {
  const TScriptValue discriminant = Evaluate(node.expr, output);
  // The number of clauses stands for "none found" in both variables, and it also makes the second
  // loop run zero times if there is neither a match nor a default.
  std::size_t first = node.cases.size();
  std::size_t default_clause = node.cases.size();
  for (std::size_t i = 0; i < node.cases.size(); ++i) {
    const ScriptCase& clause = node.cases[i];
    if (!clause.test) {
      // Only the first default counts, and the search goes on past it, since a later clause may
      // still match.
      if (default_clause == node.cases.size()) default_clause = i;
      continue;
    }
    // Tests are evaluated in order up to the first match, so side effects of the tests after it do
    // not happen.
    if (ValuesEqual(discriminant, Evaluate(clause.test, output))) {
      first = i;
      break;
    }
  }
  if (first == node.cases.size()) first = default_clause;
  for (std::size_t i = first; i < node.cases.size(); ++i) {
    for (const StmtPtr& statement : node.cases[i].body) {
      const ScriptFlow flow = Run(statement, output, value);
      // A switch uses up a break but not a continue, which belongs to the loop around it. Return
      // passes through with *value already set by Run.
      if (flow == ScriptFlow::Return || flow == ScriptFlow::Continue) return flow;
      if (flow == ScriptFlow::Break) return ScriptFlow::Normal;
    }
  }
  return ScriptFlow::Normal;
}

ScriptFlow ScriptInterpreter::ExecuteTry(const ScriptStmt& node, std::string& output, TScriptValue* value) {
  ScriptFlow flow = ScriptFlow::Normal;
  // Held apart from *value so that a return from the finally part can still take its place.
  TScriptValue returned;
  // The exception's value is moved out and the catch part runs after the C++ handler has ended, so
  // an exception thrown there does not nest inside the one being handled.
  std::optional<TScriptValue> caught;
  try {
    flow = Run(node.stmt, output, &returned);
  } catch (ScriptException& e) {
    faultLine = 0;  // ended here: a later exception has its own place
    if (node.alt) caught = std::move(e.value);
  } catch (const std::exception& e) {
    faultLine = 0;
    // Errors raised by the interpreter itself, such as the call nesting limit, reach the script as
    // a string with the message.
    if (node.alt) caught = MakeString(e.what());
  }
  if (caught) {
    if (!node.catchName.empty()) scopes.Set(node.catchNameId, std::move(*caught));
    flow = Run(node.alt, output, &returned);
  }
  if (node.finallyStmt) {
    TScriptValue finally_value;
    // A return here wins: `try { return 1; } finally { return 2; }` gives 2, and the 1 in
    // `returned` is discarded.
    if (Run(node.finallyStmt, output, &finally_value) == ScriptFlow::Return) {
      *value = std::move(finally_value);
      return ScriptFlow::Return;
    }
  }
  if (flow == ScriptFlow::Return) *value = std::move(returned);
  return flow;
}

// Moves the arguments into the innermost frame, so the caller's values are used up. With
// parameters (a, b), three arguments give given = 2 and the third is ignored; one argument gives
// given = 1 and b is left to BindMissingParams. If variables is not null it must have room for one
// pointer per parameter.
inline void ScriptInterpreter::BindParams(const std::vector<NameId>& param_ids, TScriptValue* args,
                                          std::size_t count, TScriptValue** variables) {
  const NameId* ids = param_ids.data();
  const std::size_t params = param_ids.size();
  const std::size_t given = count < params ? count : params;
  for (std::size_t i = 0; i < given; ++i) {
    TScriptValue* variable = scopes.SetParam(ids[i], std::move(args[i]));
    if (variables) variables[i] = variable;
  }
  if (given < params) BindMissingParams(param_ids, given, variables);
}

void ScriptInterpreter::BindMissingParams(const std::vector<NameId>& param_ids, std::size_t from,
                                          TScriptValue** variables) {
  for (std::size_t i = from; i < param_ids.size(); ++i) {
    // A missing argument still gets a variable with a default value. The slot pointer is then
    // usable, which matters because RunIfParamBody follows it without a null test.
    TScriptValue* variable = scopes.SetParam(param_ids[i], TScriptValue());
    if (variables) variables[i] = variable;
  }
}

inline TScriptValue ScriptInterpreter::RunFunctionBody(const StmtList& body, std::string& output) {
  // A body of one `return` (an arrow function, a comparator) is answered here.
  const std::size_t size = body.size();
  const StmtPtr* statements = body.data();
  // Declared outside the try so that the handler can tell which statement was running; on the
  // single-return path it stays 0, which is that statement.
  std::size_t i = 0;
  try {
    if (size == 1 && statements[0] && statements[0]->kind == StmtKind::Return) {
      return Evaluate(statements[0]->expr, output);
    }
    TScriptValue value;
    for (; i < size; ++i) {
      // A break or continue at this level is passed over.
      if (Run(statements[i], output, &value) == ScriptFlow::Return) return value;
    }
  } catch (...) {
    NoteStatementFault(statements + i);
    throw;
  }
  return TScriptValue();
}

namespace {

// The value of a `return` statement as a number routine gives it.
inline bool ReturnNumber(ScriptInterpreter& interpreter, const ScriptStmt& statement, std::string& output,
                         double* number, TScriptValue* other) {
  const ExprPtr& expr = statement.expr;
  // A bare `return` counts as a result that is not a number, so it comes back as a default value
  // with false.
  if (!expr) {
    *other = TScriptValue();
    return false;
  }
  return expr->numberRoutine(interpreter, *expr, output, number, other);
}

}  // namespace

// Has three outcomes: no return, a returned number, or another returned value. Callers must test
// *returned first, since without a return neither *number nor *other is written.
bool ScriptInterpreter::RunStatementNumber(const StmtPtr& statement, std::string& output, double* number,
                                           TScriptValue* other, bool* returned) {
  TScriptValue value;
  *returned = Run(statement, output, &value) == ScriptFlow::Return;
  return *returned && UnboxValue(std::move(value), number, other);
}

inline bool ScriptInterpreter::RunFunctionBodyNumber(const StmtList& body, std::string& output, double* number,
                                                     TScriptValue* other) {
  // A `return` at the body's top level, or as the branch of an `if` there,
  // hands its number on unboxed.
  const StmtPtr* running = nullptr;
  try {
    for (const StmtPtr& statement : body) {
      // Empty statements are skipped before `running` is set, so a fault is reported against a
      // real statement.
      if (!statement) continue;
      running = &statement;
      const ScriptStmt& s = *statement;
      if (s.kind == StmtKind::Return) return ReturnNumber(*this, s, output, number, other);
      bool returned = false;
      bool is_number = false;
      if (s.kind == StmtKind::If && s.stmt && s.stmt->kind == StmtKind::Return) {
        // The call checked the stack, a frame up.
        if (EvaluateTruth(s.expr, output)) return ReturnNumber(*this, *s.stmt, output, number, other);
        // The condition was false and there is no else, so the body goes on with its next
        // statement.
        if (!s.alt) continue;
        // Only the else part is run. Handing the whole `if` to Run would evaluate its condition a
        // second time, side effects included.
        is_number = RunStatementNumber(s.alt, output, number, other, &returned);
      } else {
        is_number = RunStatementNumber(statement, output, number, other, &returned);
      }
      // When the statement returned, the number or other value is already in place and is_number
      // says which.
      if (returned) return is_number;
    }
  } catch (...) {
    // For a return inside an `if` this is the line of the `if`, the statement at the body's top
    // level.
    NoteStatementFault(running);
    throw;
  }
  *other = TScriptValue();
  return false;
}

// Gives the general path the BodyRoutine signature, so it can be stored in a function like the
// routines for special shapes.
bool ScriptInterpreter::RunAnyBody(ScriptInterpreter& in, const StmtList& body, std::string& output,
                                   double* number, TScriptValue* other) {
  return in.RunFunctionBodyNumber(body, output, number, other);
}

namespace {

// The routines of the body shapes below, in line.
[[gnu::always_inline]] inline bool ReturnValueNumber(ScriptInterpreter& in, const ScriptStmt& statement,
                                                     std::string& output, double* number, TScriptValue* other) {
  // No null test is needed for the expression: ChooseBodyRoutine accepts a `return` into these
  // shapes only if IsReturn has found a value in it.
  const ScriptExpr& value = *statement.expr;
  return value.numberRoutine(in, value, output, number, other);
}
[[gnu::always_inline]] inline bool IfReturnNumber(ScriptInterpreter& in, const StmtList& body, std::string& output,
                                                  double* number, TScriptValue* other) {
  // The call checked the stack, a frame up.
  const ScriptStmt& test = *body.front();
  if (test.expr->truthRoutine(in, *test.expr, output)) {
    const ScriptStmt* then = test.stmt.get();
    if (then->kind == StmtKind::Block) [[unlikely]] then = then->body.front().get();
    return ReturnValueNumber(in, *then, output, number, other);
  }
  return ReturnValueNumber(in, *body.back(), output, number, other);
}


}  // namespace

// `if (parameter op constant) return value; return other;`: the test, and a
// returned parameter, read in line while they hold numbers.
template <ScriptOp kOp>
bool ScriptInterpreter::RunIfParamBody(ScriptInterpreter& in, const StmtList& body, std::string& output,
                                       double* number, TScriptValue* other) {
  const ScriptStmt& test = *body.front();
  const ScriptExpr& condition = *test.expr;
  const TScriptValue& left = *in.m_param_slots[condition.left->paramSlot];
  // Anything but a number goes the general way (the calls below stay last).
  if (left.tag != ValueTag::Number) [[unlikely]] return RunIfReturnBody(in, body, output, number, other);
  const ScriptStmt* chosen = body.back().get();
  // For `if (n < 2) return n; return n - 1;` with n = 1 the test holds, the chosen value is the
  // parameter n, and 1 is read straight from its slot. With n = 5 the last statement is chosen and
  // n - 1 goes through its own number routine.
  if (CompareNumbers(kOp, left.number, condition.right->value.number)) {
    chosen = test.stmt.get();
    if (chosen->kind == StmtKind::Block) [[unlikely]] chosen = chosen->body.front().get();
  }
  const ScriptExpr& value = *chosen->expr;
  if (value.paramSlot >= 0 && value.kind == ExprKind::Ident) {
    const TScriptValue& variable = *in.m_param_slots[value.paramSlot];
    if (variable.tag == ValueTag::Number) [[likely]] {
      *number = variable.number;
      return true;
    }
  }
  return value.numberRoutine(in, value, output, number, other);
}

bool ScriptInterpreter::RunReturnBody(ScriptInterpreter& in, const StmtList& body, std::string& output,
                                      double* number, TScriptValue* other) {
  return ReturnValueNumber(in, *body.front(), output, number, other);
}

// The address of this routine doubles as a mark: RunBodyRoutine compares against it to run the
// same code in line, and the two-argument ChooseBodyRoutine to see whether a closer match is worth
// trying.
bool ScriptInterpreter::RunIfReturnBody(ScriptInterpreter& in, const StmtList& body, std::string& output,
                                        double* number, TScriptValue* other) {
  return IfReturnNumber(in, body, output, number, other);
}

namespace {

// A `return` with a value.
bool IsReturn(const StmtPtr& statement) {
  return statement && statement->kind == StmtKind::Return && statement->expr;
}

}  // namespace

// Each comparison has its own instantiation, so the operator is fixed at compile time. Null means
// that the operator is not one of the six comparisons, and the caller keeps the general routine.
BodyRoutine ScriptInterpreter::IfParamBodyRoutine(ScriptOp op) {
  switch (op) {
    case ScriptOp::Eq: return &RunIfParamBody<ScriptOp::Eq>;
    case ScriptOp::Ne: return &RunIfParamBody<ScriptOp::Ne>;
    case ScriptOp::Lt: return &RunIfParamBody<ScriptOp::Lt>;
    case ScriptOp::Gt: return &RunIfParamBody<ScriptOp::Gt>;
    case ScriptOp::Le: return &RunIfParamBody<ScriptOp::Le>;
    case ScriptOp::Ge: return &RunIfParamBody<ScriptOp::Ge>;
    default: return nullptr;
  }
}

void ScriptInterpreter::NoteIfParamShape(ScriptFunction* function) {
  const ScriptStmt* first = function->body.empty() ? nullptr : function->body.front().get();
  const ScriptExpr* test = first ? first->expr.get() : nullptr;
  // The matching routine pointer stands for the whole shape test made in ChooseBodyRoutine, so the
  // code below follows the branch, the literal and the returned values without null tests.
  // Returning here leaves testParam untouched.
  if (!test || !test->left || function->bodyRoutine != IfParamBodyRoutine(test->op)) return;
  const std::int32_t param = test->left->paramSlot;
  // With repeated parameter names distinctParamCount is -1, so this rejects every slot and such a
  // function gets no shortcut.
  if (param < 0 || param >= function->distinctParamCount) return;
  const ScriptStmt* then = first->stmt.get();
  if (then->kind == StmtKind::Block) then = then->body.front().get();
  auto param_of = [&](const ScriptExpr* value) {
    // A negative result means that the value is not simply a parameter and has to be evaluated.
    return value->kind == ExprKind::Ident && value->paramSlot < function->distinctParamCount ? value->paramSlot : -1;
  };
  // CallNameEvaluated reads these fields to decide the test before a frame exists. For `if (n < 2)
  // return n; return n - 1;` they become testParam 0, testOp Lt, testConstant 2, thenParam 0 and
  // otherParam -1.
  function->testParam = param;
  function->testOp = test->op;
  function->testConstant = test->right->value.number;
  // Plain pointers into the function's own body, so they are valid only as long as the function is
  // kept.
  function->thenValue = then->expr.get();
  function->otherValue = function->body.back()->expr.get();
  function->thenParam = param_of(function->thenValue);
  function->otherParam = param_of(function->otherValue);
}

BodyRoutine ScriptInterpreter::ChooseBodyRoutine(const StmtList& body, const std::vector<NameId>* param_ids) {
  const BodyRoutine routine = ChooseBodyRoutine(body);
  // Only the `if`-and-return shape can be narrowed further, and only when parameters have slots; a
  // null param_ids means that nothing is known about them.
  if (routine != &RunIfReturnBody || !param_ids || !HasParamSlots(*param_ids)) return routine;
  // The test a parameter compared with a number literal.
  const ScriptExpr* test = body.front()->expr.get();
  // The order of the operands matters: `n < 2` qualifies and `2 > n` does not, because
  // RunIfParamBody takes the parameter from the left and the number from the right. The name must
  // be one of the parameters, since a global has no slot.
  if (test->kind != ExprKind::BinOp || !test->left || !test->right || test->left->kind != ExprKind::Ident ||
      test->right->kind != ExprKind::Literal || test->right->value.tag != ValueTag::Number ||
      std::find(param_ids->begin(), param_ids->end(), test->left->nameId) == param_ids->end()) {
    return routine;
  }
  const BodyRoutine compare = IfParamBodyRoutine(test->op);
  return compare ? compare : routine;
}

// Judges the body by its structure alone. The size tests come first, so front() and back() are not
// reached for an empty body, which falls to RunAnyBody.
BodyRoutine ScriptInterpreter::ChooseBodyRoutine(const StmtList& body) {
  if (body.size() == 1 && IsReturn(body.front())) return &RunReturnBody;
  if (body.size() == 2 && IsReturn(body.back())) {
    // `if (condition) return value;` or `if (condition) { return value; }`
    // (a block holding only a `return` ends with the function's frame),
    // then `return other;`.
    const ScriptStmt* test = body.front().get();
    if (test && test->kind == StmtKind::If && test->expr && test->stmt && !test->alt &&
        (IsReturn(test->stmt) ||
         (test->stmt->kind == StmtKind::Block && test->stmt->body.size() == 1 && IsReturn(test->stmt->body[0])))) {
      return &RunIfReturnBody;
    }
  }
  return &RunAnyBody;
}

// The general call for function values, methods and callbacks, with any number of arguments. It
// records null as the running function, so the caller has to keep the body alive, by a shared
// pointer or a copy of the value.
TScriptValue ScriptInterpreter::RunBody(const std::vector<NameId>& param_ids, const StmtList& body,
                                       TScriptValue* args, std::size_t count, const TScriptValue* receiver,
                                       std::string& output) {
  // Must come first: the parameters and `this` are bound in the frame that this guard pushes.
  const CallDepthGuard call(this, nullptr, true);
  if (receiver) scopes.SetParam(kThisName, TScriptValue(*receiver));
  TScriptValue* variables[kParamSlots] = {};
  // Above kParamSlots parameters the addresses are not collected and the slots stay null.
  // ChooseBodyRoutine gives such functions no routine that reads slots.
  BindParams(param_ids, args, count, param_ids.size() <= kParamSlots ? variables : nullptr);
  const ParamSlotsGuard params(this, variables);
  return RunFunctionBody(body, output);
}

PreparedCall::~PreparedCall() {
  // The frame and the nesting level are taken once by the first Call and given back once here,
  // however many calls ran in between. If no call opened them there is nothing to undo.
  if (!m_open) return;
  m_interpreter->scopes.PopFrame(m_frame);
  --m_interpreter->m_call_depth;
}

// Runs one function repeatedly in a single frame, as a sort does with its comparator. The first
// call opens the frame and binds the parameters; later ones overwrite the same variables while
// m_bound holds.
bool PreparedCall::Call(TScriptValue* args, std::size_t count, std::string& output, double* number,
                        TScriptValue* other) {
  ScriptInterpreter& interpreter = *m_interpreter;
  ScopeStack& scopes = interpreter.scopes;
  interpreter.CheckStack();
  if (m_bound) [[likely]] {
    // The frame holds the parameters of the last call and nothing else.
    for (std::size_t i = 0; i < m_params; ++i) {
      // Parameters without an argument are reset, or they would still show the value from the
      // previous call.
      if (i < count) {
        *m_variables[i] = std::move(args[i]);
      } else {
        *m_variables[i] = TScriptValue();
      }
    }
  } else {
    if (!m_open) {
      // What every separate call would do first.
      if (interpreter.m_call_depth >= kMaxCallDepth) ThrowNestingTooDeep();
      // Null is recorded because this is a function value, whose body m_function gives access to,
      // and not a declared function that could be replaced.
      interpreter.m_running_functions[interpreter.m_call_depth++] = nullptr;
      m_frame = scopes.PushFrame();
      // Set only once the frame exists, so a nesting error above leaves the destructor with
      // nothing to pop.
      m_open = true;
      m_body = ScriptInterpreter::BodyRoutineOf(m_function.body());
      m_params = m_function.paramIds().size();
    }
    // With more parameters than kReused no addresses are kept, m_bound stays false and each call
    // binds its parameters by name again.
    const bool reuse = m_params <= kReused;
    interpreter.BindParams(m_function.paramIds(), args, count, reuse ? m_variables : nullptr);
    // The count right after binding is the baseline that shows, after the body has run, whether it
    // declared names of its own.
    m_frame_names = scopes.InnermostNameCount();
    m_bound = reuse;
  }
  bool is_number = false;
  {
    // The inner block ends the guard before the frame is tidied below, so m_param_slots no longer
    // points at variables that may be cleared.
    const ParamSlotsGuard params(&interpreter, m_variables);
    is_number = interpreter.RunBodyRoutine(m_body, m_function.body(), output, number, other);
  }
  scopes.TruncateNewNames(m_frame.newNames);
  // If the parameters a and b made the count 2 and the body declared a third name, the count is
  // now 3. The frame is emptied so that name cannot leak into the next call, and m_bound is
  // dropped because the stored addresses no longer apply.
  if (scopes.InnermostNameCount() != m_frame_names) {
    // The body bound other names: the next call starts from an empty frame.
    scopes.ClearInnermost();
    m_bound = false;
  }
  return is_number;
}

// Splits calls by callee: a member goes to the method path, a plain name to CallName, and anything
// else is evaluated and must yield a function value. Argument lists are borrowed with TakeArgList
// and given back after use.
TScriptValue ScriptInterpreter::EvaluateCall(const ScriptExpr& node, std::string& output) {
  CheckStack();
  const ExprPtr& callee = node.left;
  if (!callee) return TScriptValue();
  if (callee->kind == ExprKind::Member) {
    // The receiver is evaluated before the arguments, so side effects run from left to right.
    TScriptValue receiver = Evaluate(callee->left, output);
    ValueList args = TakeArgList();
    for (const ExprPtr& arg : node.list) args.push_back(Evaluate(arg, output));
    TScriptValue result;
    // A built-in method's failure (a full array, memory) is told at the call.
    try {
      if (callee->left && callee->left->kind == ExprKind::Ident && receiver.tag == ValueTag::Array &&
          IsArrayMutator(callee->text)) {
        const NameId name = callee->left->nameId;
        // Looked up again after the arguments have run, because one of them may have assigned
        // something else to the variable. If it no longer holds an array, the call goes on with
        // the receiver evaluated earlier.
        const TScriptValue* variable = VariableRef(name);
        if (variable && variable->tag == ValueTag::Array) {
          receiver = TScriptValue();  // let the stored array be changed without a copy
          result = MutateArrayVariable(*this, name, callee->text, args, node.line, output);
          GiveBackArgList(std::move(args));
          return result;
        }
      }
      result = CallMethod(*this, receiver, callee->text, args, node.line, output);
    } catch (...) {
      // Records the line of the call itself before the exception travels on to the enclosing
      // statement.
      NoteFaultLine(node.line);
      throw;
    }
    GiveBackArgList(std::move(args));
    return result;
  }
  if (callee->kind == ExprKind::Ident) return CallName(node, output);
  const TScriptValue function = Evaluate(callee, output);
  // A callee that is not a function yields a default value, and its arguments are not evaluated.
  if (function.tag != ValueTag::Function) return TScriptValue();
  ValueList args = TakeArgList();
  for (const ExprPtr& arg : node.list) args.push_back(Evaluate(arg, output));
  TScriptValue result = CallFunctionValue(function, args, output);
  GiveBackArgList(std::move(args));
  return result;
}

TScriptValue ScriptInterpreter::CallName(const ScriptExpr& node, std::string& output) {
  // This limit has to agree with the switch in CallNameNumber, which sends longer lists back here.
  // If it were raised to 5 without a matching case, a call with five arguments would go back and
  // forth between the two methods until the stack check stopped it.
  if (node.list.size() <= kInlineArgs) {
    double number = 0;
    TScriptValue other;
    if (CallNameNumber(node, output, &number, &other)) return MakeNumber(number);
    return other;
  }
  ValueList args = TakeArgList();
  for (const ExprPtr& arg : node.list) args.push_back(Evaluate(arg, output));
  // The lookup follows the evaluation of the arguments, so an assignment made in an argument
  // decides which function is called. A function held in a variable comes before a declared one of
  // the same name.
  const TScriptValue* variable = LookUp(node.left->nameId);
  TScriptValue result;
  if (variable && variable->tag == ValueTag::Function) {
    // Copied because the call may assign to the variable and so end the value that the pointer
    // refers to.
    const TScriptValue function = *variable;
    result = CallFunctionValue(function, args, output);
  } else {
    result = CallByName(node.left->nameId, args, output);
  }
  GiveBackArgList(std::move(args));
  return result;
}

// The two pointer comparisons only save an indirect call; calling the routine through its pointer
// gives the same result.
inline bool ScriptInterpreter::RunBodyRoutine(BodyRoutine routine, const StmtList& body, std::string& output,
                                              double* number, TScriptValue* other) {
  // The shapes of most small functions, in line.
  if (routine == &RunIfReturnBody) return IfReturnNumber(*this, body, output, number, other);
  if (routine == &RunReturnBody) return ReturnValueNumber(*this, *body.front(), output, number, other);
  return routine(*this, body, output, number, other);
}

template <std::size_t kCount>
inline bool ScriptInterpreter::CallNameNumberWith(const ScriptExpr& node, std::string& output, double* number,
                                                  TScriptValue* other) {
  CheckStack();
  // The arguments, evaluated here in order: numbers apart, the other values
  // in args.
  constexpr std::size_t kHeld = kCount > 0 ? kCount : 1;
  // The arrays have at least one element, since C++ has no arrays of length zero; for a call
  // without arguments that element is unused.
  TScriptValue args[kHeld];
  double numbers[kHeld];
  bool is_number[kHeld];
  const ExprPtr* list = node.list.data();
  for (std::size_t i = 0; i < kCount; ++i) {
    const ScriptExpr& arg = *list[i];
    // For each index, is_number tells whether numbers[i] or args[i] holds the argument; the other
    // one must not be read.
    is_number[i] = arg.numberRoutine(*this, arg, output, &numbers[i], &args[i]);
  }
  return CallNameEvaluated<kCount>(node, output, args, numbers, is_number, number, other);
}

template <std::size_t kCount>
inline bool ScriptInterpreter::CallNameEvaluated(const ScriptExpr& node, std::string& output, TScriptValue* args,
                                                 const double* numbers, const bool* is_number, double* number,
                                                 TScriptValue* other) {
  constexpr std::size_t kHeld = kCount > 0 ? kCount : 1;
  const NameId name = node.left->nameId;
  // Resolved after the arguments were evaluated, as they may declare or replace the function.
  const ScriptFunction* function = DeclaredCallTarget(name);
  // A function (a, b) called with one argument has distinctParamCount 2 against kCount 1 and takes
  // the general way, which fills in b. Repeated names, with -1, go there as well.
  if (!function || function->distinctParamCount != static_cast<std::int64_t>(kCount)) [[unlikely]] {
    TScriptValue values[kHeld];
    for (std::size_t i = 0; i < kCount; ++i) {
      // The general way wants ordinary values, so numbers are boxed here. args is touched only for
      // entries that are not numbers, which lets NameCallParamStep pass a null pointer.
      values[i] = is_number[i] ? MakeNumber(numbers[i]) : std::move(args[i]);
    }
    return CallNameNumberArgs(name, values, kCount, output, number, other);
  }
  // A declared function taking as many parameters, each named once: the
  // stack was checked on the way in (the call's routine), at most a frame up.
  const ScriptExpr* value = nullptr;
  // Decides the test from the raw arguments. For `if (n < 2) return n; return n - 1;`, a call with
  // 1 is taken, thenParam is 0 and the answer 1 comes back without a frame. With 5 otherParam is
  // -1, so n - 1 is kept in value and evaluated in a frame below.
  if (const std::int32_t test = function->testParam;
      test >= 0 && static_cast<std::size_t>(test) < kCount && is_number[test]) {
    // `if (parameter op constant) return ...; return ...;`: the test on the
    // argument itself; a returned parameter that holds a number is the
    // argument, and nothing runs in the frame.
    const bool taken = CompareNumbers(function->testOp, numbers[test], function->testConstant);
    const std::int32_t param = taken ? function->thenParam : function->otherParam;
    if (param >= 0 && static_cast<std::size_t>(param) < kCount && is_number[param]) {
      // No frame is pushed on this path, yet the nesting limit still applies, so it does not
      // depend on which branch the call takes.
      if (m_call_depth >= kMaxCallDepth) ThrowNestingTooDeep();
      *number = numbers[param];
      return true;
    }
    value = taken ? function->thenValue : function->otherValue;
  }
  // Recording the function matters here because only a plain pointer is held: if the body declares
  // the same name again, ReplaceFunction sees this one running and keeps it.
  const CallDepthGuard call(this, function, false);
  const NameId* ids = function->paramIds.data();
  TScriptValue* variables[kHeld];
  for (std::size_t i = 0; i < kCount; ++i) {
    if (is_number[i]) [[likely]] {
      // Plain pushing is enough, with no search for an existing name, because distinctParamCount
      // has shown that the parameter names differ.
      variables[i] = scopes.PushParamNumber(ids[i], numbers[i]);
    } else {
      variables[i] = scopes.PushParam(ids[i], std::move(args[i]));
    }
  }
  const ParamSlotsGuard params(this, variables);
  // The test has already been decided above, so only the chosen value is evaluated; running the
  // whole body would make the comparison again.
  if (value) return value->numberRoutine(*this, *value, output, number, other);
  return RunBodyRoutine(function->bodyRoutine, function->body, output, number, other);
}

template <ScriptOp kOp>
bool ScriptInterpreter::NameCallParamStep(ScriptInterpreter& in, const ScriptExpr& node, std::string& output,
                                          double* number, TScriptValue* other) {
  // The one argument `parameter + constant` or `parameter - constant`, read
  // here while the parameter holds a number.
  const ScriptExpr& arg = *node.list.front();
  const TScriptValue& value = *in.m_param_slots[arg.left->paramSlot];
  // A parameter holding, say, a string needs the general meaning of + and -, so the argument is
  // evaluated by its own routine instead.
  if (value.tag != ValueTag::Number) [[unlikely]] return NameCallNumberWith<1>(in, node, output, number, other);
  in.CheckStack();
  // For f(n - 1) with n = 5 this passes 4 on, without a boxed value in between.
  const double numbers[1] = {ArithmeticOn<kOp>(value.number, arg.right->value.number)};
  const bool is_number[1] = {true};
  return in.CallNameEvaluated<1>(node, output, nullptr, numbers, is_number, number, other);
}

template <std::size_t kCount>
bool ScriptInterpreter::NameCallNumberWith(ScriptInterpreter& in, const ScriptExpr& node, std::string& output,
                                           double* number, TScriptValue* other) {
  return in.CallNameNumberWith<kCount>(node, output, number, other);
}

// Null for more than four arguments tells the caller that no routine exists for that count.
ExprNumberRoutine ScriptInterpreter::NameCallNumberRoutine(std::size_t count) {
  switch (count) {
    case 0: return &NameCallNumberWith<0>;
    case 1: return &NameCallNumberWith<1>;
    case 2: return &NameCallNumberWith<2>;
    case 3: return &NameCallNumberWith<3>;
    case 4: return &NameCallNumberWith<4>;
    default: return nullptr;
  }
}

ExprNumberRoutine ScriptInterpreter::ParamStepCallRoutine(ScriptOp op) {
  if (op == ScriptOp::Add) return &NameCallParamStep<ScriptOp::Add>;
  if (op == ScriptOp::Sub) return &NameCallParamStep<ScriptOp::Sub>;
  return nullptr;
}

bool ScriptInterpreter::CallNameNumber(const ScriptExpr& node, std::string& output, double* number,
                                       TScriptValue* other) {
  // Few arguments: held here, handed to a script function without a list.
  switch (node.list.size()) {
    case 0: return CallNameNumberWith<0>(node, output, number, other);
    case 1: return CallNameNumberWith<1>(node, output, number, other);
    case 2: return CallNameNumberWith<2>(node, output, number, other);
    case 3: return CallNameNumberWith<3>(node, output, number, other);
    case 4: return CallNameNumberWith<4>(node, output, number, other);
    // Longer lists go through CallName, which uses an argument list and returns a boxed value to
    // be taken apart here.
    default: CheckStack(); return UnboxValue(CallName(node, output), number, other);
  }
}

// Takes boxed arguments and tries a variable that holds a function, then a declared function, then
// CallByName for built-ins and the host. The arguments are moved from, so the caller must not use
// them afterwards.
bool ScriptInterpreter::CallNameNumberArgs(NameId name, TScriptValue* args, std::size_t count,
                                           std::string& output, double* number, TScriptValue* other) {
  if (const TScriptValue* variable = LookUp(name); variable && variable->tag == ValueTag::Function) {
    // The copy shares the storage, so the body stays alive during the call.
    const TScriptValue function = *variable;
    return UnboxValue(RunBody(function.paramIds(), function.body(), args, count, nullptr, output), number,
                      other);
  }
  if (const ScriptFunction* function = DeclaredFunction(name)) {
    // The stack was checked on the way in (the call's routine), at most a frame up.
    const CallDepthGuard call(this, function, false);
    TScriptValue* variables[kParamSlots] = {};
    // Unlike the direct path this copes with any number of arguments: extra ones are ignored and
    // missing ones get default values.
    BindParams(function->paramIds, args, count, function->paramIds.size() <= kParamSlots ? variables : nullptr);
    const ParamSlotsGuard params(this, variables);
    return function->bodyRoutine(*this, function->body, output, number, other);
  }
  ValueList list = TakeArgList();
  for (std::size_t i = 0; i < count; ++i) list.push_back(std::move(args[i]));
  TScriptValue result = CallByName(name, list, output);
  GiveBackArgList(std::move(list));
  return UnboxValue(std::move(result), number, other);
}

// The function is taken by reference and not recorded as running, so callers must hold its owner
// during the call, as CallByName and Construct do with a shared pointer.
TScriptValue ScriptInterpreter::CallFunction(const ScriptFunction& function, ValueList& args,
                                             const TScriptValue* receiver, std::string& output) {
  return RunBody(function.paramIds, function.body, args.data(), args.size(), receiver, output);
}

TScriptValue ScriptInterpreter::CallFunctionValue(const TScriptValue& value, ValueList& args,
                                                  std::string& output) {
  // The value's storage is shared, so its body stays alive during the call.
  const TScriptValue function = value;
  return RunBody(function.paramIds(), function.body(), args.data(), args.size(), nullptr, output);
}

void ScriptInterpreter::ReplaceFunction(NameId name, std::shared_ptr<const ScriptFunction> function) {
  // The table is indexed by name id and grown on demand. This has to precede the reference taken
  // below, which a resize could leave dangling.
  if (name >= m_functions.size()) m_functions.resize(static_cast<std::size_t>(name) + 1);
  std::shared_ptr<const ScriptFunction>& slot = m_functions[name];
  auto running = [this](const ScriptFunction* f) {
    const ScriptFunction* const* begin = m_running_functions.get();
    // Entries from m_call_depth upwards are left over or uninitialised, so the search stops there.
    const ScriptFunction* const* end = begin + m_call_depth;
    return std::find(begin, end, f) != end;
  };
  // Calls in progress hold only a plain pointer to the old function, so it is parked in
  // m_replaced_functions instead of being destroyed under them.
  if (slot && running(slot.get())) {
    // Parked functions whose calls have ended are released here, which keeps a script that
    // redeclares functions in a loop from piling them up.
    std::erase_if(m_replaced_functions,
                  [&](const std::shared_ptr<const ScriptFunction>& f) { return !running(f.get()); });
    m_replaced_functions.push_back(std::move(slot));
  }
  slot = std::move(function);
  if (name >= m_call_target_count) {
    m_call_targets.resize(static_cast<std::size_t>(name) + 1, nullptr);
    m_call_target_count = m_call_targets.size();
  }
  // A null entry marks a name that a global variable also has; the call must then look at the
  // variable, which wins if it holds a function.
  m_call_targets[name] = FindGlobal(name) ? nullptr : slot.get();
}


TScriptValue ScriptInterpreter::CallByName(NameId name, ValueList& args, std::string& output) {
  if (name < m_functions.size() && m_functions[name]) {
    // A reference of its own keeps the function alive even if its body replaces the declaration.
    const std::shared_ptr<const ScriptFunction> function = m_functions[name];
    return CallFunction(*function, args, nullptr, output);
  }
  const std::string& text = NameText(name);
  TScriptValue result;
  if (GlobalFunctionCall(text, args, &result)) return result;
  SimpleScript::Call call;
  call.method = text;
  // This path is given no line for the call, so 0 is passed to the host.
  call.line = 0;
  call.place = placeName;
  call.args.reserve(args.size());
  for (const TScriptValue& arg : args) call.args.push_back(ArgFromValue(arg));
  if (!hostCall) throw std::bad_function_call();
  std::string reply;
  hostCall(call, reply);
  // The host's reply goes to the run's output and is not returned, so in the script the call
  // yields a default value.
  if (!reply.empty()) AppendRunOutput(output, reply);
  return TScriptValue();
}

TScriptValue ScriptInterpreter::Construct(const std::string& name, ValueList& args, std::string& output) {
  // Tested before the classes, so a script class named RegExp is not reached from here. Arguments
  // that are missing or not strings count as empty text.
  if (name == "RegExp") {
    std::string pattern = !args.empty() && args[0].tag == ValueTag::String ? args[0].text() : "";
    std::string flags = args.size() > 1 && args[1].tag == ValueTag::String ? args[1].text() : "";
    return MakeRegExpValue(std::move(pattern), std::move(flags));
  }
  // Holding the class keeps its constructor alive even if the constructor's own code declares the
  // class again.
  const std::shared_ptr<const ScriptClass> klass = FindClass(name);
  if (!klass) return TScriptValue();
  TScriptValue instance = MakeObject();
  instance.MutableMembers()["__class"] = MakeString(name);
  const auto constructor = klass->methods.find("constructor");
  // The instance is passed as the receiver and bound to `this` by RunBody. What the constructor
  // returns is dropped, and the instance is the result.
  if (constructor != klass->methods.end()) CallFunction(constructor->second, args, &instance, output);
  return instance;
}

// Takes a function value or the name of a declared function. False means that the callback cannot
// be called, and *result is then left as it was; on true the arguments have been moved from.
bool ScriptInterpreter::CallCallbackArgs(const TScriptValue& callback, TScriptValue* args, std::size_t count,
                                         std::string& output, TScriptValue* result) {
  if (callback.tag == ValueTag::Function) {
    *result = RunBody(callback.paramIds(), callback.body(), args, count, nullptr, output);
    return true;
  }
  if (callback.tag == ValueTag::String) {
    // A looked-up name is not added to the names: texts a script builds
    // at run time would grow them without end.
    NameId name = 0;
    // A known name may have an id beyond the end of the table, because m_functions grows only when
    // a function is declared, so the bound is tested before the entry.
    if (!FindInternedName(callback.text(), &name) || name >= m_functions.size() || !m_functions[name]) return false;
    const std::shared_ptr<const ScriptFunction> function = m_functions[name];
    *result = RunBody(function->paramIds, function->body, args, count, nullptr, output);
    return true;
  }
  return false;
}

bool ScriptInterpreter::CallCallback(const TScriptValue& callback, ValueList& args, std::string& output,
                                     TScriptValue* result) {
  if (callback.tag == ValueTag::Function) {
    *result = CallFunctionValue(callback, args, output);
    return true;
  }
  if (callback.tag == ValueTag::String) {
    const std::shared_ptr<const ScriptFunction> function = FindFunction(callback.text());
    if (!function) return false;
    *result = CallFunction(*function, args, nullptr, output);
    return true;
  }
  return false;
}

// Returns null both for a name that was never interned and for one without a function. The shared
// pointer lets the caller keep the function through a call.
std::shared_ptr<const ScriptFunction> ScriptInterpreter::FindFunction(const std::string& name) const {
  NameId id = 0;
  if (!FindInternedName(name, &id)) return nullptr;
  return id < m_functions.size() ? m_functions[id] : nullptr;
}

std::shared_ptr<const ScriptClass> ScriptInterpreter::FindClass(const std::string& name) const {
  NameId id = 0;
  if (!FindInternedName(name, &id)) return nullptr;
  const auto it = m_classes.find(id);
  return it == m_classes.end() ? nullptr : it->second;
}

TScriptValue ScriptInterpreter::NamedObjectHostCall(const TScriptValue& receiver, const std::string& method,
                                                    const ValueList& args, std::int64_t line,
                                                    std::string& output) {
  SimpleScript::Call call;
  call.object = receiver.text();
  call.method = method;
  // Lines of zero or less become 0; converting -1 to the unsigned type directly would give an
  // enormous line number.
  call.line = line > 0 ? static_cast<std::size_t>(line) : 0;
  call.place = placeName;
  call.args.reserve(args.size());
  for (const TScriptValue& arg : args) call.args.push_back(ArgFromValue(arg));
  if (!hostCall) throw std::bad_function_call();
  std::string reply;
  const bool ok = hostCall(call, reply);
  // A reply is shown whether or not the call succeeded. The failure line appears only if the call
  // failed without a reply, and a silent success adds nothing.
  if (!reply.empty()) {
    AppendRunOutput(output, reply);
  } else if (!ok) {
    AppendRunOutput(output, "[Line " + std::to_string(line) + "] Command failed: " + call.object + "." + method);
  }
  // Handing back the receiver lets a script chain calls on the same object.
  return receiver;
}

void AppendRunOutput(std::string& output, std::string_view line) {
  static constexpr std::string_view kLeftOut = "(この先の出力は省きました)\n";
  // A line is added whole or not at all, and only if the notice would still fit after it. The
  // notice takes 39 bytes in UTF-8, so with a limit of 100 and 50 bytes present, a line of 10 fits
  // exactly (50 + 10 + 1 + 39), while one of 11 brings the notice instead.
  if (output.size() + line.size() + 1 + kLeftOut.size() <= kMaxRunOutputBytes) {
    output += line;
    // Together with the + 1 in the test above: each line is given its own newline, which callers
    // must not add.
    output += '\n';
  } else if (!output.ends_with(kLeftOut)) {
    output += kLeftOut;
  }
}

}  // namespace torvex
