// The interpreter of one run of the script language: dynamically scoped
// variables, declared functions and classes, statement execution and
// expression evaluation over the parsed trees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/bind/simple_script_call.h"
#include "runtime/bind/store_cap.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/script/script_ast.h"
#include "runtime/script/script_value.h"

namespace torvex {

/// Script calls nested deeper than this raise a standard exception
/// ("Call nesting too deep"); so do calls, statements and expressions that
/// pass the stack that ScriptStackLimit allows.
inline constexpr int kMaxCallDepth = 1000;

/// Throws the nesting error above (a std::runtime_error).
[[noreturn]] void ThrowNestingTooDeep();

/// What lets the window in while a run goes round a loop that calls nothing
/// else: it is called about every 20 ms of real time at a loop's back-edge
/// (and before a top-level statement), so that a close of the window or
/// SIGTERM sets the quit request that ends the loop. Start-up installs the
/// script engine's pump; without one (an empty function) nothing is let in.
void SetScriptLoopPump(std::function<void()> pump);

struct ScriptFunction {
  StmtList body;
  std::vector<NameId> paramIds;
  BodyRoutine bodyRoutine = nullptr;  // ScriptInterpreter::BodyRoutineOf(body), once set
  // The parameter count when no two parameters share a name, else -1.
  std::int64_t distinctParamCount = -1;
  // A body `if (parameter op constant) return value; return other;`
  // (RunIfParamBody's shape): the parameter compared (-1 for other bodies),
  // the two returned expressions, and the parameter each reads (or -1).
  std::int32_t testParam = -1;
  ScriptOp testOp = ScriptOp::None;
  double testConstant = 0;
  const ScriptExpr* thenValue = nullptr;
  const ScriptExpr* otherValue = nullptr;
  std::int32_t thenParam = -1;
  std::int32_t otherParam = -1;
};

struct ScriptClass {
  std::string name;
  std::string baseName;
  std::map<std::string, ScriptFunction> methods;
};


struct ScopeName {
  std::size_t depth = 0;
  NameId name = 0;
};

/// Scope frames. Bindings live on one stack in the order they were made (an
/// inner frame's after its outer frames'), each linked to the outer binding
/// of its name, and each name points at its innermost binding, so reading a
/// name does not search the frames. A binding keeps its address until it is
/// removed.
class ScopeStack final {
 public:
  ScopeStack();
  ~ScopeStack();
  // The innermost-binding pointers point into this object's own storage.
  ScopeStack(const ScopeStack&) = delete;
  ScopeStack& operator=(const ScopeStack&) = delete;

  /// Writes the innermost frame (creating the name there when needed).
  void Set(NameId name, const TScriptValue& value);
  void Set(NameId name, TScriptValue&& value);
  /// Whether any frame holds the name.
  bool Contains(NameId name) const { return Top(name) != nullptr; }
  /// The innermost binding of the name, or null.
  const TScriptValue* Find(NameId name) const {
    Binding* top = Top(name);
    return top ? &top->value : nullptr;
  }
  /// Whether the innermost frame itself holds the name.
  bool InnermostHolds(NameId name) const {
    const Binding* top = Top(name);
    return top && top->depth == m_frame_count;
  }
  /// The name's variable when the innermost frame itself holds it, else null.
  TScriptValue* InnermostRef(NameId name) {
    Binding* top = Top(name);
    return top && top->depth == m_frame_count ? &top->value : nullptr;
  }
  /// The name's variable in the innermost frame (copied there from an outer
  /// frame first); null when no frame holds it.
  TScriptValue* Ref(NameId name);
  /// Binds a parameter in the innermost frame as Set does, without a new-name
  /// record (the frame's records end with the frame); its variable, which
  /// keeps its address until the frame ends.
  [[gnu::always_inline]] TScriptValue* SetParam(NameId name, TScriptValue&& value) {
    if (name >= m_binding_count) Grow(name);
    Binding* top = m_top[name];
    if (top && top->depth == m_frame_count) {
      top->value = std::move(value);
      return &top->value;
    }
    return Push(name, top, std::move(value));
  }
  /// SetParam for a name the innermost frame does not hold.
  [[gnu::always_inline]] TScriptValue* PushParam(NameId name, TScriptValue&& value) {
    if (name >= m_binding_count) Grow(name);
    return Push(name, m_top[name], std::move(value));
  }
  /// PushParam of a number.
  [[gnu::always_inline]] TScriptValue* PushParamNumber(NameId name, double number) {
    if (name >= m_binding_count) Grow(name);
    return Place(new (NextSlot()) Binding{MakeNumber(number), m_frame_count, m_top[name], name});
  }
  void NoteNewName(NameId name);
  /// Removes from the innermost frame the names created after `mark`.
  void DropNewNames(std::size_t mark);
  /// Forgets the records after `mark` without removing names.
  void TruncateNewNames(std::size_t mark) {
    if (m_new_names.size() > mark) {
      m_new_names.erase(m_new_names.begin() + static_cast<std::ptrdiff_t>(mark), m_new_names.end());
    }
  }
  std::size_t NewNameCount() const { return m_new_names.size(); }
  /// Names bound in the innermost frame.
  std::size_t InnermostNameCount() const {
    return m_removed == 0 ? m_used - m_frame_start : CountInnermostNames();
  }
  std::size_t FrameCount() const { return m_frame_count; }
  /// What PopFrame needs to restore: where the enclosing frame's bindings
  /// begin and the new-name records made before the frame.
  struct FrameMark {
    std::size_t outerStart = 0;
    std::size_t newNames = 0;
  };
  [[gnu::always_inline]] FrameMark PushFrame() {
    const FrameMark mark{m_frame_start, m_new_names.size()};
    m_frame_start = m_used;
    ++m_frame_count;
    return mark;
  }
  /// Pops the frame PushFrame gave `mark` for (never the first frame), with
  /// its names and the new-name records made since.
  [[gnu::always_inline]] void PopFrame(const FrameMark& mark) {
    if (m_frame_count > 1) {
      ClearInnermost();
      m_frame_start = mark.outerStart;
      --m_frame_count;
    }
    TruncateNewNames(mark.newNames);
  }
  /// PushFrame for a call: gives where the enclosing frame's bindings
  /// begin. The new-name records made in the frame are the last ones, those
  /// of its depth, so none needs marking.
  [[gnu::always_inline]] std::size_t PushCallFrame() {
    const std::size_t outer_start = m_frame_start;
    m_frame_start = m_used;
    ++m_frame_count;
    return outer_start;
  }
  /// Pops the frame PushCallFrame gave `outer_start` for, with its names and
  /// new-name records.
  [[gnu::always_inline]] void PopCallFrame(std::size_t outer_start) {
    ClearInnermost();
    if (!m_new_names.empty() && m_new_names.back().depth == m_frame_count) [[unlikely]] DropFrameRecords();
    m_frame_start = outer_start;
    --m_frame_count;
  }
  /// Removes every name of the innermost frame.
  [[gnu::always_inline]] void ClearInnermost() {
    while (m_used > m_frame_start) {
      Binding* last = m_next - 1;
      // A binding removed out of order is left with depth 0 until here.
      if (last->depth != 0) {
        m_top[last->name] = last->outer;
      } else {
        --m_removed;
      }
      PopLast();
    }
  }

 private:
  // The value comes first so that a binding's address is its value's.
  struct Binding {
    TScriptValue value;
    std::size_t depth;  // the frame's; 0 once removed
    Binding* outer;     // the name's binding in an outer frame, or null
    NameId name;
  };
  static constexpr std::size_t kChunkBindings = 64;

  Binding* Top(NameId name) const { return name < m_binding_count ? m_top[name] : nullptr; }
  /// Binds the name in the innermost frame over `top`, its innermost binding.
  [[gnu::always_inline]] TScriptValue* Push(NameId name, Binding* top, TScriptValue&& value) {
    return Place(new (NextSlot()) Binding{std::move(value), m_frame_count, top, name});
  }
  /// Where the next binding goes.
  [[gnu::always_inline]] Binding* NextSlot() {
    if (m_next == m_chunk_end) [[unlikely]] NextChunk();
    return m_next;
  }
  /// Makes the binding just built at NextSlot() its name's innermost one.
  [[gnu::always_inline]] TScriptValue* Place(Binding* binding) {
    m_top[binding->name] = binding;
    ++m_next;
    ++m_used;
    return &binding->value;
  }
  /// Destroys the last binding (its name no longer pointing at it).
  [[gnu::always_inline]] void PopLast() {
    --m_next;
    --m_used;
    m_next->~Binding();
    if (m_next == m_chunk_begin && m_used != 0) [[unlikely]] PreviousChunk();
  }
  std::size_t CountInnermostNames() const;
  void NextChunk();
  void PreviousChunk();
  void Grow(NameId name);
  void Bind(NameId name, TScriptValue&& value);
  void RemoveFromInnermost(NameId name);
  /// Forgets the new-name records of the innermost frame.
  [[gnu::noinline]] void DropFrameRecords();

  struct Chunk {
    alignas(Binding) unsigned char bytes[sizeof(Binding) * kChunkBindings];
    Binding* Begin() { return reinterpret_cast<Binding*>(bytes); }
  };
  // Binding storage: chunks that stay allocated, used in order.
  std::vector<std::unique_ptr<Chunk>> m_chunks;
  std::size_t m_chunk = 0;             // the chunk holding the last binding
  Binding* m_chunk_begin = nullptr;
  Binding* m_chunk_end = nullptr;
  Binding* m_next = nullptr;           // where the next binding goes
  std::size_t m_used = 0;              // bindings on the stack
  std::size_t m_removed = 0;           // of which removed out of order

  std::vector<Binding*> m_top;         // by name id: the innermost binding, or null
  std::size_t m_binding_count = 0;     // m_top.size(), kept for quick reads
  std::size_t m_frame_start = 0;       // where the innermost frame's bindings begin
  std::size_t m_frame_count = 0;
  std::vector<ScopeName> m_new_names;
};

/// Pushes a frame on construction and pops it (with the names created
/// meanwhile) on destruction.
class ScopeGuard final {
 public:
  explicit ScopeGuard(ScopeStack* scopes) : m_scopes(scopes), m_mark(scopes->PushFrame()) {}
  ~ScopeGuard() { m_scopes->PopFrame(m_mark); }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

 private:
  ScopeStack* m_scopes;
  ScopeStack::FrameMark m_mark;
};

/// Host call: the engine answers a call the language does not know. The text
/// receives the dispatcher's message (empty on success).
using ScriptHostCall = std::function<bool(const SimpleScript::Call&, std::string&)>;
/// Engine-object step for method calls on named objects other than Math,
/// Array and JSON: true with *result when answered, false to fall back to
/// the host call.
using ScriptEngineObjectCall =
    std::function<bool(class ScriptInterpreter&, const TScriptValue& receiver,
                       const std::string& method, const ValueList& args, std::int64_t line,
                       std::string& output, TScriptValue* result)>;

class ScriptInterpreter;

/// What a run's output keeps of the lines its calls report: a loop whose
/// every call fails must not grow it without end.
inline constexpr std::size_t kMaxRunOutputBytes = 64 * 1024;
/// Appends the line and a line feed to a run's output while it stays within
/// kMaxRunOutputBytes; past it the output ends with one line that says the
/// rest was left out.
void AppendRunOutput(std::string& output, std::string_view line);

/// Calls of one function value many times in a row (a sort comparator), as
/// separate calls would run them: the parameter frame is made on the first
/// call and reused while the body leaves no other name in it. The function
/// value must outlive the object unchanged.
class PreparedCall final {
 public:
  /// Parameters whose variables are kept from call to call, at most.
  static constexpr std::size_t kReused = 4;

  PreparedCall(ScriptInterpreter* interpreter, const TScriptValue& function)
      : m_interpreter(interpreter), m_function(function) {}
  ~PreparedCall();
  PreparedCall(const PreparedCall&) = delete;
  PreparedCall& operator=(const PreparedCall&) = delete;

  /// Runs the function with args[0..count), which the call may move from;
  /// its value as a number routine gives it. Aligned: a comparator sort
  /// runs little else, and moved its speed by a few percent with placement.
  [[gnu::aligned(64)]] bool Call(TScriptValue* args, std::size_t count, std::string& output, double* number,
                                 TScriptValue* other);

 private:
  ScriptInterpreter* m_interpreter;
  const TScriptValue& m_function;
  bool m_open = false;          // the frame and the call depth are held
  ScopeStack::FrameMark m_frame;
  std::size_t m_frame_names = 0;  // names of the frame with only the parameters bound
  BodyRoutine m_body = nullptr;
  // While the frame holds only the parameters (at most kReused of them), their
  // variables, given each call's arguments in place.
  bool m_bound = false;
  std::size_t m_params = 0;
  TScriptValue* m_variables[kReused] = {};
};

class ScriptInterpreter final {
 public:
  ScriptInterpreter();
  ~ScriptInterpreter();
  ScriptInterpreter(const ScriptInterpreter&) = delete;
  ScriptInterpreter& operator=(const ScriptInterpreter&) = delete;

  ScriptHostCall hostCall;
  /// The engine's quit request, tested by every loop; may be empty.
  std::function<bool()> quitRequested;
  ScriptEngineObjectCall engineObjectCall;
  ScopeStack scopes;
  /// A `repeat` count was cut in this run (it is logged once).
  bool repeatCutLogged = false;
  /// What the run's text is, for the lines that tell a fault with its place:
  /// the script file's name, or a short quote of a text that is not a file.
  std::string placeName;
  /// The line of the innermost statement or method call that an exception
  /// left (0: none yet), for the report of a run the exception ends; a `try`
  /// that ends the exception forgets it.
  std::int64_t faultLine = 0;
  void NoteFaultLine(std::int64_t line) {
    if (faultLine == 0) faultLine = line;
  }
  /// TellScriptFault at this run's place.
  void TellFault(std::int64_t line, std::string_view what, std::string_view outcome) const;
  /// A value that would nest past kMaxValueDepth gave undefined at `line`.
  void TellValueTooDeep(std::int64_t line) const;

  /// Predefined name, read after all frames.
  void SetGlobal(const std::string& name, TScriptValue value);
  const TScriptValue* FindGlobal(NameId name) const {
    return name < m_global_slots.size() ? m_global_slots[name] : nullptr;
  }

  /// Runs top-level statements in order; stops at a quit request or after a
  /// `return`. Script and standard exceptions propagate.
  void RunStatements(const StmtList& statements, std::string& output);

  TScriptValue Evaluate(const ExprPtr& node, std::string& output) {
    return node ? node->valueRoutine(*this, *node, output) : TScriptValue();
  }
  /// Runs a statement; a `return` leaves its value in *value.
  ScriptFlow Run(const StmtPtr& node, std::string& output, TScriptValue* value) {
    return node ? node->routine(*this, *node, output, value) : ScriptFlow::Normal;
  }
  bool ReadPathInPlace(const ScriptExpr& node, TScriptValue* out, std::string& output);

  TScriptValue ReadVariable(NameId name) const;
  /// The variable by reference for in-place changes: ScopeStack::Ref, else
  /// the predefined entry; null when neither holds the name. The address is
  /// valid until the next script call.
  TScriptValue* VariableRef(NameId name);
  TScriptValue CallFunction(const ScriptFunction& function, ValueList& args,
                            const TScriptValue* receiver, std::string& output);
  TScriptValue CallFunctionValue(const TScriptValue& function, ValueList& args, std::string& output);
  TScriptValue CallByName(NameId name, ValueList& args, std::string& output);
  TScriptValue Construct(const std::string& name, ValueList& args, std::string& output);
  /// Calls a callback (function value or name of a declared function);
  /// false when the value is not callable.
  bool CallCallback(const TScriptValue& callback, ValueList& args, std::string& output,
                    TScriptValue* result);

  /// As CallCallback with the arguments args[0..count), which the call may
  /// move from; the callback value must outlive the call unchanged.
  bool CallCallbackArgs(const TScriptValue& callback, TScriptValue* args, std::size_t count,
                        std::string& output, TScriptValue* result);

  /// The routine that runs a function body: the one CompileScriptTree chose,
  /// else the general one.
  static BodyRoutine BodyRoutineOf(const StmtList& body) {
    const ScriptStmt* first = body.empty() ? nullptr : body.front().get();
    return first && first->bodyRoutine ? first->bodyRoutine : &RunAnyBody;
  }
  /// The body routine that fits the body's shape.
  static BodyRoutine ChooseBodyRoutine(const StmtList& body);
  /// ChooseBodyRoutine for the body of a function with these parameters,
  /// whose reads of them CompileScriptTree sends to the call's variables
  /// (ScriptExpr::paramSlot) when HasParamSlots.
  static BodyRoutine ChooseBodyRoutine(const StmtList& body, const std::vector<NameId>* param_ids);
  /// Parameters read from the running call's variables: at most this many,
  /// and only when all are named differently.
  static constexpr std::size_t kParamSlots = 4;
  static bool HasParamSlots(const std::vector<NameId>& param_ids);
  /// The number routine of a call by name with `count` arguments (null
  /// when no routine is made for so many).
  static ExprNumberRoutine NameCallNumberRoutine(std::size_t count);
  /// The number routine of a call by name whose one argument is a parameter
  /// (ScriptExpr::paramSlot) `op` a number literal; null for other operators.
  static ExprNumberRoutine ParamStepCallRoutine(ScriptOp op);

  std::shared_ptr<const ScriptFunction> FindFunction(const std::string& name) const;
  std::shared_ptr<const ScriptClass> FindClass(const std::string& name) const;

  /// The host-call fall-back of a method call on a named object: the call
  /// goes to hostCall, messages are appended, the receiver is the value.
  TScriptValue NamedObjectHostCall(const TScriptValue& receiver, const std::string& method,
                                   const ValueList& args, std::int64_t line, std::string& output);
  /// Asked at each loop's back-edge and before each top-level statement:
  /// about every 20 ms it runs the loop pump (SetScriptLoopPump) first; then
  /// the engine's quit request.
  bool IsQuitRequested() {
    if (m_long_run.Due()) [[unlikely]] RunLoopPump();
    return AskQuit();
  }
  /// The same for a loop that keeps the loop pump's count of steps in
  /// *steps while it runs (from TakeLoopSteps, back with PutLoopSteps).
  bool IsQuitRequested(std::uint32_t* steps) {
    if (--*steps == 0) [[unlikely]] *steps = LookAtLoopClock();
    return AskQuit();
  }
  std::uint32_t TakeLoopSteps() const { return m_long_run.TakeSteps(); }
  void PutLoopSteps(std::uint32_t steps) { m_long_run.PutSteps(steps); }
  /// Asked as each script function is called: when the loop pump's clock
  /// comes due it runs the pump, and a quit request then ends the whole run
  /// by throwing ScriptQuitUnwind (a recursion that has no loop in it would
  /// never reach a loop's or a top-level statement's look).
  void EndRunIfQuitAtCall() {
    if (m_long_run.Due()) [[unlikely]] EndRunIfQuit();
  }
  /// The line of the first loop that ended after the quit request was seen
  /// (the innermost of those it stopped), 0 when none did.
  std::int64_t QuitStopLine() const { return m_quit_stop_line; }
  /// Called by each loop as it ends: the first to end after a quit request
  /// gives its line.
  void NoteLoopEnd(const ScriptStmt& loop) {
    if (m_quit_seen && m_quit_stop_line == 0) [[unlikely]] m_quit_stop_line = loop.line;
  }

 private:
  /// NoteFaultLine of the statement an exception left (null: none).
  [[gnu::cold, gnu::noinline]] void NoteStatementFault(const StmtPtr* statement);
  /// Refuses nesting further down the stack (long operator, call, member or
  /// index chains recurse once per link).
  void CheckStack() const {
    if (StackPast(m_stack_limit)) ThrowNestingTooDeep();
  }
  friend class CallDepthGuard;
  friend class ParamSlotsGuard;
  friend class PreparedCall;
  friend struct ScriptRoutines;
  /// The generic routines: any node, by its kind.
  TScriptValue EvaluateNode(const ScriptExpr& node, std::string& output);
  bool TruthNode(const ScriptExpr& node, std::string& output);
  void EffectNode(const ScriptExpr& node, std::string& output);
  ScriptFlow ExecuteNode(const ScriptStmt& node, std::string& output, TScriptValue* value);
  /// Binds the parameters to args[0..count) (undefined past count) in the
  /// innermost frame; their variables in variables[0..parameters) when given.
  [[gnu::always_inline]] void BindParams(const std::vector<NameId>& param_ids, TScriptValue* args,
                                         std::size_t count, TScriptValue** variables = nullptr);
  /// Binds the parameters from `from` on to undefined.
  [[gnu::noinline]] void BindMissingParams(const std::vector<NameId>& param_ids, std::size_t from,
                                           TScriptValue** variables);
  /// Runs a function body in the frame made for it; its return value.
  [[gnu::always_inline]] TScriptValue RunFunctionBody(const StmtList& body, std::string& output);
  /// RunFunctionBody with the return value as a number routine gives it.
  [[gnu::always_inline]] bool RunFunctionBodyNumber(const StmtList& body, std::string& output, double* number,
                                                    TScriptValue* other);
  /// Runs one statement of such a body: *returned tells whether it returned.
  bool RunStatementNumber(const StmtPtr& statement, std::string& output, double* number, TScriptValue* other,
                          bool* returned);
  /// Body routines: any body, statement by statement; `return value;`;
  /// `if (condition) return value; return other;`.
  static bool RunAnyBody(ScriptInterpreter& in, const StmtList& body, std::string& output, double* number,
                         TScriptValue* other);
  static bool RunReturnBody(ScriptInterpreter& in, const StmtList& body, std::string& output, double* number,
                            TScriptValue* other);
  static bool RunIfReturnBody(ScriptInterpreter& in, const StmtList& body, std::string& output, double* number,
                              TScriptValue* other);
  /// RunIfReturnBody where the condition compares a parameter with a number
  /// literal.
  template <ScriptOp kOp>
  static bool RunIfParamBody(ScriptInterpreter& in, const StmtList& body, std::string& output, double* number,
                             TScriptValue* other);
  /// RunIfParamBody for the comparison `op`; null for other operators.
  static BodyRoutine IfParamBodyRoutine(ScriptOp op);
  /// Fills the function's testParam and the fields after it from its body.
  static void NoteIfParamShape(ScriptFunction* function);
  TScriptValue EvaluateCall(const ScriptExpr& node, std::string& output);
  /// A call whose callee is a name (past the stack check).
  TScriptValue CallName(const ScriptExpr& node, std::string& output);
  /// CallName with the value as a number routine gives it.
  bool CallNameNumber(const ScriptExpr& node, std::string& output, double* number, TScriptValue* other);
  template <std::size_t kCount>
  static bool NameCallNumberWith(ScriptInterpreter& in, const ScriptExpr& node, std::string& output,
                                 double* number, TScriptValue* other);
  /// CallNameNumber with `count` arguments.
  template <std::size_t kCount>
  [[gnu::always_inline]] bool CallNameNumberWith(const ScriptExpr& node, std::string& output, double* number,
                                                 TScriptValue* other);
  /// Its second half: the arguments evaluated, numbers[i] where is_number[i],
  /// else args[i] (args may be null when all are numbers).
  template <std::size_t kCount>
  [[gnu::always_inline]] bool CallNameEvaluated(const ScriptExpr& node, std::string& output, TScriptValue* args,
                                                const double* numbers, const bool* is_number, double* number,
                                                TScriptValue* other);
  template <ScriptOp kOp>
  static bool NameCallParamStep(ScriptInterpreter& in, const ScriptExpr& node, std::string& output,
                                double* number, TScriptValue* other);
  /// The declared function a call of the name runs when no variable or
  /// predefined name holds it, else null.
  const ScriptFunction* DeclaredCallTarget(NameId name) const {
    if (scopes.Contains(name)) return nullptr;
    return name < m_call_target_count ? m_call_targets[name] : nullptr;
  }
  /// CallNameNumber's general path, with the arguments args[0..count).
  [[gnu::noinline]] bool CallNameNumberArgs(NameId name, TScriptValue* args, std::size_t count,
                                            std::string& output, double* number, TScriptValue* other);
  /// Runs a body routine in the frame made for it.
  [[gnu::always_inline]] bool RunBodyRoutine(BodyRoutine routine, const StmtList& body, std::string& output,
                                             double* number, TScriptValue* other);
  TScriptValue EvaluateAssign(const ScriptExpr& node, std::string& output, bool want_result);
  /// ++/-- on a variable: the expression's number in *result; false when
  /// the operand is not a name.
  bool StepVariable(const ScriptExpr& node, double* result);
  /// Evaluates an expression whose value is not used.
  void EvaluateForEffect(const ExprPtr& node, std::string& output) {
    if (node) node->effectRoutine(*this, *node, output);
  }
  TScriptValue EvaluateArrayLit(const ScriptExpr& node, std::string& output);
  TScriptValue EvaluateObjectLit(const ScriptExpr& node, std::string& output);
  TScriptValue EvaluateNew(const ScriptExpr& node, std::string& output);
  /// Truthiness of an expression's value, without making the value where it
  /// is a comparison of numbers.
  bool EvaluateTruth(const ExprPtr& node, std::string& output) {
    return node && node->truthRoutine(*this, *node, output);
  }
  /// TruthNode past the comparison of two numbers.
  bool EvaluateOtherTruth(const ScriptExpr& node, std::string& output);
  /// The number a side-effect-free expression gives (number literals,
  /// variables holding numbers, arithmetic on them); false for anything
  /// else, which is then evaluated in full.
  bool TryNumber(const ScriptExpr* node, double* out, int depth) const;
  bool OperandNumber(const ScriptExpr* node, double* out, int depth) const;
  /// Runs a node's number program; false when a variable holds no number.
  bool RunNumberSteps(const std::vector<NumberStep>& steps, double* out) const;
  bool RunLongNumberSteps(const std::vector<NumberStep>& steps, double* out) const;
  /// The innermost binding of a name, else its predefined entry, else null.
  const TScriptValue* LookUp(NameId name) const {
    if (const TScriptValue* value = scopes.Find(name)) return value;
    return FindGlobal(name);
  }
  /// Binds the parameters to args[0..count) in a new frame and runs the
  /// body.
  TScriptValue RunBody(const std::vector<NameId>& param_ids, const StmtList& body, TScriptValue* args,
                       std::size_t count, const TScriptValue* receiver, std::string& output);
  const ScriptFunction* DeclaredFunction(NameId name) const {
    return name < m_functions.size() ? m_functions[name].get() : nullptr;
  }
  void ReplaceFunction(NameId name, std::shared_ptr<const ScriptFunction> function);
  TScriptValue EvaluateUnary(const ScriptExpr& node, std::string& output);
  /// Two-operand operators; numbers through the number fast paths first.
  TScriptValue EvaluateBinary(const ScriptExpr& node, std::string& output);
  /// EvaluateBinary past the number fast paths.
  TScriptValue EvaluateOtherBinary(const ScriptExpr& node, std::string& output);
  TScriptValue EvaluateCond(const ScriptExpr& node, std::string& output);
  TScriptValue EvaluateMember(const ScriptExpr& node, std::string& output);
  TScriptValue EvaluateIndex(const ScriptExpr& node, std::string& output);
  ScriptFlow ExecuteLoop(const ScriptStmt& node, std::string& output, TScriptValue* value);
  /// A block's statements; the names they created are dropped at its end.
  ScriptFlow ExecuteBlock(const ScriptStmt& node, std::string& output, TScriptValue* value);
  /// var, function, class and throw statements.
  void ExecuteDeclaration(const ScriptStmt& node, std::string& output);
  ScriptFlow ExecuteSwitch(const ScriptStmt& node, std::string& output, TScriptValue* value);
  ScriptFlow ExecuteTry(const ScriptStmt& node, std::string& output, TScriptValue* value);
  ValueList TakeArgList();
  void GiveBackArgList(ValueList&& list);

  std::unordered_map<NameId, TScriptValue> m_globals;
  std::vector<TScriptValue*> m_global_slots;  // by name id, into m_globals
  std::vector<std::shared_ptr<const ScriptFunction>> m_functions;  // by name id
  // By name id: the declared function, unless a predefined name hides it.
  std::vector<const ScriptFunction*> m_call_targets;
  std::size_t m_call_target_count = 0;  // m_call_targets.size(), kept for quick reads
  // By call depth: the declared function each running call runs (null for
  // other calls); and those among them that a declaration replaced meanwhile
  // (kept alive until they end).
  std::unique_ptr<const ScriptFunction*[]> m_running_functions;
  std::vector<std::shared_ptr<const ScriptFunction>> m_replaced_functions;
  std::unordered_map<NameId, std::shared_ptr<const ScriptClass>> m_classes;
  std::vector<ValueList> m_spare_arg_lists;
  int m_call_depth = 0;
  // The variables of the running call's parameters (see ScriptExpr::paramSlot).
  TScriptValue* const* m_param_slots = nullptr;
  const char* m_stack_limit = nullptr;  // ScriptStackLimit of the running thread
  [[gnu::noinline]] static void RunLoopPump();
  [[gnu::cold, gnu::noinline]] void EndRunIfQuit();
  /// The loop pump's look at its clock for a count that ran out, the pump
  /// when it came due; the next count.
  [[gnu::noinline]] std::uint32_t LookAtLoopClock();
  bool AskQuit() {
    if (!quitRequested || !quitRequested()) return false;
    m_quit_seen = true;
    return true;
  }
  LongWorkCheck m_long_run;  // the loop pump's clock
  bool m_quit_seen = false;
  std::int64_t m_quit_stop_line = 0;
};

}  // namespace torvex
