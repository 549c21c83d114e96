// Scope frames and expression evaluation.
#include <cmath>
#include <stdexcept>
#include <cstring>
#include <limits>

#include "runtime/script/script_builtins.h"
#include "runtime/script/script_interpreter.h"
#include "runtime/script/script_operators.h"

namespace torvex {

// ---------------------------------------------------------------------------
// ScopeStack

ScopeStack::ScopeStack() { PushFrame(); }

ScopeStack::~ScopeStack() {
  while (m_used > 0) PopLast();
}

void ScopeStack::NextChunk() {
  const std::size_t index = m_chunk_begin ? m_chunk + 1 : 0;
  if (index == m_chunks.size()) m_chunks.push_back(std::make_unique<Chunk>());
  m_chunk = index;
  m_chunk_begin = m_chunks[index]->Begin();
  m_chunk_end = m_chunk_begin + kChunkBindings;
  m_next = m_chunk_begin;
}

void ScopeStack::PreviousChunk() {
  --m_chunk;
  m_chunk_begin = m_chunks[m_chunk]->Begin();
  m_chunk_end = m_chunk_begin + kChunkBindings;
  m_next = m_chunk_end;
}

void ScopeStack::Grow(NameId name) {
  m_top.resize(static_cast<std::size_t>(name) + 64, nullptr);
  m_binding_count = m_top.size();
}

std::size_t ScopeStack::CountInnermostNames() const {
  std::size_t count = 0;
  for (std::size_t i = m_frame_start; i < m_used; ++i) {
    if (m_chunks[i / kChunkBindings]->Begin()[i % kChunkBindings].depth != 0) ++count;
  }
  return count;
}

void ScopeStack::Bind(NameId name, TScriptValue&& value) {
  if (name >= m_binding_count) Grow(name);
  Binding* top = m_top[name];
  if (top && top->depth == m_frame_count) {
    top->value = std::move(value);
    return;
  }
  if (!top) NoteNewName(name);
  Push(name, top, std::move(value));
}

void ScopeStack::Set(NameId name, const TScriptValue& value) { Bind(name, TScriptValue(value)); }
void ScopeStack::Set(NameId name, TScriptValue&& value) { Bind(name, std::move(value)); }

TScriptValue* ScopeStack::Ref(NameId name) {
  Binding* top = Top(name);
  if (!top) return nullptr;
  if (top->depth != m_frame_count) {
    TScriptValue copy = top->value;
    Push(name, top, std::move(copy));
  }
  return &m_top[name]->value;
}

void ScopeStack::NoteNewName(NameId name) { m_new_names.push_back(ScopeName{m_frame_count, name}); }

void ScopeStack::RemoveFromInnermost(NameId name) {
  Binding* top = Top(name);
  if (!top || top->depth != m_frame_count) return;
  m_top[name] = top->outer;
  if (top == m_next - 1) {
    PopLast();
    return;
  }
  // Bindings made later sit above it: it stays, empty, until the frame ends.
  top->depth = 0;
  top->value = TScriptValue();
  ++m_removed;
}

void ScopeStack::DropFrameRecords() {
  while (!m_new_names.empty() && m_new_names.back().depth == m_frame_count) m_new_names.pop_back();
}

void ScopeStack::DropNewNames(std::size_t mark) {
  for (std::size_t i = m_new_names.size(); i-- > mark;) {
    if (m_new_names[i].depth == m_frame_count) RemoveFromInnermost(m_new_names[i].name);
  }
  if (m_new_names.size() > mark) m_new_names.resize(mark);
}

// ---------------------------------------------------------------------------
// Evaluation helpers

namespace {

bool MathConstant(const std::string& name, double* value) {
  static const std::pair<const char*, double> kConstants[] = {
      {"PI", 3.141592653589793},   {"E", 2.718281828459045},     {"LN2", 0.6931471805599453},
      {"LN10", 2.302585092994046}, {"SQRT2", 1.4142135623730951}, {"SQRT1_2", 0.7071067811865476},
  };
  for (const auto& [text, number] : kConstants) {
    if (name == text) {
      *value = number;
      return true;
    }
  }
  return false;
}

// The member `name` of x: a pointer into x, or a value built in *scratch;
// null for undefined.
const TScriptValue* MemberOf(const TScriptValue& x, const std::string& name, TScriptValue* scratch) {
  switch (x.tag) {
    case ValueTag::NamedObject: {
      if (x.text() == "Math") {
        double constant = 0;
        *scratch = MathConstant(name, &constant) ? MakeNumber(constant) : MakeNamedObject("Math");
        return scratch;
      }
      TScriptValue path = MakeNamedObject(x.text() + "." + name);
      *scratch = std::move(path);
      return scratch;
    }
    case ValueTag::String:
      if (name == "length") {
        *scratch = MakeNumber(static_cast<double>(Utf8CharCount(x.text())));
        return scratch;
      }
      return &x;
    case ValueTag::Array:
      if (name == "length") {
        *scratch = MakeNumber(static_cast<double>(x.items().size()));
        return scratch;
      }
      return &x;
    case ValueTag::Object: {
      const ValueMap& members = x.members();
      const auto it = members.find(name);
      return it == members.end() ? nullptr : &it->second;
    }
    default:
      return nullptr;
  }
}

const TScriptValue* IndexOf(const TScriptValue& x, const TScriptValue& index) {
  if (x.tag == ValueTag::Array) {
    const std::int64_t position = index.tag == ValueTag::Number ? ToInt32Trunc(index.number) : 0;
    const ValueList& items = x.items();
    if (position < 0 || position >= static_cast<std::int64_t>(items.size())) return nullptr;
    return &items[static_cast<std::size_t>(position)];
  }
  if (x.tag == ValueTag::Object && index.tag == ValueTag::String) {
    const ValueMap& members = x.members();
    const auto it = members.find(index.text());
    return it == members.end() ? nullptr : &it->second;
  }
  return nullptr;
}

bool IsSideEffectFree(const ExprPtr& e, int depth) {
  if (!e) return true;
  if (depth > 16) return false;
  switch (e->kind) {
    case ExprKind::Ident:
    case ExprKind::Literal:
      return true;
    case ExprKind::Member:
      return IsSideEffectFree(e->left, depth + 1);
    case ExprKind::Unary:
      if (e->op == ScriptOp::PreInc || e->op == ScriptOp::PreDec || e->op == ScriptOp::PostInc ||
          e->op == ScriptOp::PostDec) {
        return false;
      }
      return IsSideEffectFree(e->left, depth + 1);
    case ExprKind::BinOp:
    case ExprKind::Index:
      return IsSideEffectFree(e->left, depth + 1) && IsSideEffectFree(e->right, depth + 1);
    case ExprKind::Cond:
      return IsSideEffectFree(e->left, depth + 1) && IsSideEffectFree(e->right, depth + 1) &&
             (e->list.empty() || IsSideEffectFree(e->list[0], depth + 1));
    default:
      return false;
  }
}

// The typeof text of a value.
TScriptValue TypeofText(const TScriptValue& v) {
  switch (v.tag) {
    case ValueTag::Null: return MakeString("object");
    case ValueTag::Bool: return MakeString("boolean");
    case ValueTag::Number: return MakeString("number");
    case ValueTag::String: return MakeString("string");
    case ValueTag::Array:
    case ValueTag::Object:
    case ValueTag::NamedObject:
    case ValueTag::RegExp: return MakeString("object");
    case ValueTag::Function: return MakeString("function");
    default: return MakeString("undefined");
  }
}

// Nesting followed by the numeric fast path before it leaves the rest to the
// general path (which keeps repeated attempts on deep trees cheap).
constexpr int kMaxFastDepth = 24;

void AppendConcatText(const TScriptValue& v, std::string* out) {
  if (v.tag == ValueTag::String) {
    if (out->size() + v.text().size() > kMaxStringBytes) throw std::length_error("String too long");
    *out += v.text();
  } else if (v.tag == ValueTag::Number || v.tag == ValueTag::Bool) {
    *out += ValueToConcatText(v);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Variables and globals

void ScriptInterpreter::SetGlobal(const std::string& name, TScriptValue value) {
  const NameId id = InternName(name);
  TScriptValue& slot = m_globals[id];
  slot = std::move(value);
  if (id >= m_global_slots.size()) m_global_slots.resize(static_cast<std::size_t>(id) + 1, nullptr);
  m_global_slots[id] = &slot;  // map nodes keep their address
  if (id < m_call_target_count) m_call_targets[id] = nullptr;
}

TScriptValue ScriptInterpreter::ReadVariable(NameId name) const {
  if (const TScriptValue* value = LookUp(name)) return *value;
  return TScriptValue();
}

TScriptValue* ScriptInterpreter::VariableRef(NameId name) {
  if (TScriptValue* value = scopes.Ref(name)) return value;
  return name < m_global_slots.size() ? m_global_slots[name] : nullptr;
}

ValueList ScriptInterpreter::TakeArgList() {
  if (m_spare_arg_lists.empty()) {
    ValueList list;
    list.reserve(4);
    return list;
  }
  ValueList list = std::move(m_spare_arg_lists.back());
  m_spare_arg_lists.pop_back();
  return list;
}

void ScriptInterpreter::GiveBackArgList(ValueList&& list) {
  if (m_spare_arg_lists.size() >= 64) return;
  list.clear();
  m_spare_arg_lists.push_back(std::move(list));
}

// ---------------------------------------------------------------------------
// Evaluate

// `variable op constant` and `variable op variable`, the most frequent
// programs, are answered in line.
bool ScriptInterpreter::RunNumberSteps(const std::vector<NumberStep>& steps, double* out) const {
  if (steps.size() == 2 && steps[0].kind == NumberStep::Kind::Variable) {
    const NumberStep& step = steps[1];
    if (step.kind == NumberStep::Kind::OperatorConstant) {
      const TScriptValue* value = LookUp(steps[0].name);
      if (!value || value->tag != ValueTag::Number) return false;
      *out = ArithmeticOnNumbers(step.op, value->number, step.constant);
      return true;
    }
    if (step.kind == NumberStep::Kind::OperatorVariable) {
      const TScriptValue* left = LookUp(steps[0].name);
      if (!left || left->tag != ValueTag::Number) return false;
      const TScriptValue* right = LookUp(step.name);
      if (!right || right->tag != ValueTag::Number) return false;
      *out = ArithmeticOnNumbers(step.op, left->number, right->number);
      return true;
    }
  }
  return RunLongNumberSteps(steps, out);
}

TScriptValue ScriptInterpreter::EvaluateNode(const ScriptExpr& expr, std::string& output) {
  const ScriptExpr* node = &expr;
  switch (node->kind) {
    case ExprKind::Ident: {
      const TScriptValue* value = LookUp(node->nameId);
      return value ? *value : TScriptValue();
    }
    case ExprKind::Literal:
      return node->value;
    case ExprKind::Member:
      return EvaluateMember(*node, output);
    case ExprKind::Index:
      return EvaluateIndex(*node, output);
    case ExprKind::Call:
      return EvaluateCall(*node, output);
    case ExprKind::Assign:
      return EvaluateAssign(*node, output, true);
    case ExprKind::ArrayLit:
      return EvaluateArrayLit(*node, output);
    case ExprKind::ObjectLit:
      return EvaluateObjectLit(*node, output);
    case ExprKind::Unary:
      return EvaluateUnary(*node, output);
    case ExprKind::BinOp:
      return EvaluateBinary(*node, output);
    case ExprKind::Cond:
      return EvaluateCond(*node, output);
    case ExprKind::New:
      return EvaluateNew(*node, output);
  }
  return TScriptValue();
}

// TryNumber with the leaves (variables and literals) answered in line.
bool ScriptInterpreter::OperandNumber(const ScriptExpr* node, double* out, int depth) const {
  if (!node) return false;
  if (node->kind == ExprKind::Ident) {
    const TScriptValue* value = LookUp(node->nameId);
    if (!value || value->tag != ValueTag::Number) return false;
    *out = value->number;
    return true;
  }
  if (node->kind == ExprKind::Literal) {
    if (node->value.tag != ValueTag::Number) return false;
    *out = node->value.number;
    return true;
  }
  // Only operators can still give a number (calls and the rest never do).
  if (node->kind != ExprKind::BinOp && node->kind != ExprKind::Unary) return false;
  return TryNumber(node, out, depth);
}

bool ScriptInterpreter::RunLongNumberSteps(const std::vector<NumberStep>& steps, double* out) const {
  // Operator nodes nest at most kMaxNumberDepth deep, so the operands
  // waiting at any time are fewer than that plus one.
  double stack[kMaxNumberDepth + 2];
  std::size_t top = 0;
  for (const NumberStep& step : steps) {
    switch (step.kind) {
      case NumberStep::Kind::Constant:
        stack[top++] = step.constant;
        break;
      case NumberStep::Kind::Variable: {
        const TScriptValue* value = LookUp(step.name);
        if (!value || value->tag != ValueTag::Number) return false;
        stack[top++] = value->number;
        break;
      }
      case NumberStep::Kind::Negate:
        stack[top - 1] = -stack[top - 1];
        break;
      case NumberStep::Kind::Operator:
        --top;
        stack[top - 1] = ArithmeticOnNumbers(step.op, stack[top - 1], stack[top]);
        break;
      case NumberStep::Kind::OperatorConstant:
        stack[top - 1] = ArithmeticOnNumbers(step.op, stack[top - 1], step.constant);
        break;
      case NumberStep::Kind::OperatorVariable: {
        const TScriptValue* value = LookUp(step.name);
        if (!value || value->tag != ValueTag::Number) return false;
        stack[top - 1] = ArithmeticOnNumbers(step.op, stack[top - 1], value->number);
        break;
      }
    }
  }
  *out = stack[0];
  return true;
}

bool ScriptInterpreter::TryNumber(const ScriptExpr* node, double* out, int depth) const {
  if (!node) return false;
  if (!node->numberSteps.empty()) return RunNumberSteps(node->numberSteps, out);
  const ExprKind kind = node->kind;
  if (kind == ExprKind::Ident) {
    const TScriptValue* value = LookUp(node->nameId);
    if (!value || value->tag != ValueTag::Number) return false;
    *out = value->number;
    return true;
  }
  if (kind == ExprKind::Literal) {
    if (node->value.tag != ValueTag::Number) return false;
    *out = node->value.number;
    return true;
  }
  if (kind == ExprKind::BinOp) {
    if (depth >= kMaxFastDepth || !IsArithmetic(node->op)) return false;
    double left = 0;
    double right = 0;
    if (!OperandNumber(node->left.get(), &left, depth + 1) ||
        !OperandNumber(node->right.get(), &right, depth + 1)) {
      return false;
    }
    *out = ArithmeticOnNumbers(node->op, left, right);
    return true;
  }
  if (kind == ExprKind::Unary && node->op == ScriptOp::Negate && depth < kMaxFastDepth) {
    double operand = 0;
    if (!OperandNumber(node->left.get(), &operand, depth + 1)) return false;
    *out = -operand;
    return true;
  }
  return false;
}

bool ScriptInterpreter::TruthNode(const ScriptExpr& expr, std::string& output) {
  // Comparisons of numbers here; everything else in a function of its own,
  // which keeps this one light.
  const ScriptExpr* node = &expr;
  if (node->kind == ExprKind::BinOp && IsComparison(node->op)) {
    double left = 0;
    double right = 0;
    if (OperandNumber(node->left.get(), &left, 1) && OperandNumber(node->right.get(), &right, 1)) {
      return CompareNumbers(node->op, left, right);
    }
  }
  return EvaluateOtherTruth(expr, output);
}

bool ScriptInterpreter::EvaluateOtherTruth(const ScriptExpr& expr, std::string& output) {
  const ScriptExpr* node = &expr;
  if (node && node->kind == ExprKind::BinOp) {
    const ScriptOp op = node->op;
    if (op == ScriptOp::And) {
      // `a && b` gives a when a is false, else b: true when both are.
      CheckStack();
      return EvaluateTruth(node->left, output) && EvaluateTruth(node->right, output);
    } else if (op == ScriptOp::Or) {
      CheckStack();
      return EvaluateTruth(node->left, output) || EvaluateTruth(node->right, output);
    }
  } else if (node && node->kind == ExprKind::Unary && node->op == ScriptOp::Not) {
    CheckStack();
    return !EvaluateTruth(node->left, output);
  }
  return IsTruthy(expr.valueRoutine(*this, expr, output));
}

TScriptValue ScriptInterpreter::EvaluateArrayLit(const ScriptExpr& node, std::string& output) {
  CheckStack();
  TScriptValue array = MakeArray();
  ValueList items;
  items.reserve(node.list.size());
  bool too_deep = false;  // every element is still evaluated
  for (const ExprPtr& element : node.list) {
    TScriptValue value = Evaluate(element, output);
    too_deep = too_deep || !array.NoteChild(value);
    if (!too_deep) items.push_back(std::move(value));
  }
  if (too_deep) {
    TellValueTooDeep(node.line);
    return TScriptValue();
  }
  array.MutableItems() = std::move(items);
  return array;
}

TScriptValue ScriptInterpreter::EvaluateObjectLit(const ScriptExpr& node, std::string& output) {
  CheckStack();
  TScriptValue object = MakeObject();
  bool too_deep = false;  // every member is still evaluated
  for (const auto& [key, expr] : node.props) {
    TScriptValue value = Evaluate(expr, output);
    too_deep = too_deep || !object.NoteChild(value);
    if (!too_deep) object.MutableMembers()[key] = std::move(value);
  }
  if (too_deep) {
    TellValueTooDeep(node.line);
    return TScriptValue();
  }
  return object;
}

TScriptValue ScriptInterpreter::EvaluateNew(const ScriptExpr& node, std::string& output) {
  CheckStack();
  const ExprPtr& call = node.left;
  if (!call || call->kind != ExprKind::Call || !call->left || call->left->kind != ExprKind::Ident) {
    return TScriptValue();
  }
  ValueList args;
  args.reserve(call->list.size());
  for (const ExprPtr& arg : call->list) args.push_back(Evaluate(arg, output));
  return Construct(call->left->text, args, output);
}

bool ScriptInterpreter::ReadPathInPlace(const ScriptExpr& node, TScriptValue* out, std::string& output) {
  constexpr int kMaxSteps = 24;
  const ScriptExpr* steps[kMaxSteps];
  int count = 0;
  const ScriptExpr* cursor = &node;
  while (cursor->kind == ExprKind::Member || cursor->kind == ExprKind::Index) {
    if (count >= kMaxSteps) return false;
    steps[count++] = cursor;
    if (cursor->kind == ExprKind::Index && !IsSideEffectFree(cursor->right, 1)) return false;
    if (!cursor->left) return false;
    cursor = cursor->left.get();
  }
  if (cursor->kind != ExprKind::Ident || count == 0) return false;
  const TScriptValue* current = scopes.Find(cursor->nameId);
  if (!current) current = FindGlobal(cursor->nameId);
  if (!current || (current->tag != ValueTag::Array && current->tag != ValueTag::Object)) return false;
  TScriptValue scratch[2];
  int which = 0;
  for (int i = count - 1; i >= 0 && current; --i) {
    const ScriptExpr& step = *steps[i];
    if (step.kind == ExprKind::Member) {
      TScriptValue* slot = &scratch[which];
      which ^= 1;
      current = MemberOf(*current, step.text, slot);
    } else {
      const TScriptValue index = Evaluate(step.right, output);
      current = IndexOf(*current, index);
    }
  }
  *out = current ? *current : TScriptValue();
  return true;
}

TScriptValue ScriptInterpreter::EvaluateMember(const ScriptExpr& node, std::string& output) {
  CheckStack();
  TScriptValue result;
  if (ReadPathInPlace(node, &result, output)) return result;
  const TScriptValue object = Evaluate(node.left, output);
  TScriptValue scratch;
  const TScriptValue* member = MemberOf(object, node.text, &scratch);
  return member ? *member : TScriptValue();
}

TScriptValue ScriptInterpreter::EvaluateIndex(const ScriptExpr& node, std::string& output) {
  CheckStack();
  TScriptValue result;
  if (ReadPathInPlace(node, &result, output)) return result;
  const TScriptValue object = Evaluate(node.left, output);
  const TScriptValue index = Evaluate(node.right, output);
  const TScriptValue* element = IndexOf(object, index);
  return element ? *element : TScriptValue();
}

TScriptValue ScriptInterpreter::EvaluateAssign(const ScriptExpr& node, std::string& output,
                                               bool want_result) {
  if (!node.left || node.left->kind != ExprKind::Ident) return TScriptValue();
  CheckStack();
  const NameId name = node.left->nameId;
  const ScriptExpr* right = node.right.get();
  if (right && right->kind == ExprKind::BinOp && IsArithmetic(right->op)) {
    // Arithmetic on numbers reads no variable by reference and changes none,
    // so the variable found first is still the one to write.
    TScriptValue* held = scopes.InnermostRef(name);
    const bool append = node.appendInPlace && held && held->tag == ValueTag::String;
    double number = 0;
    if (!append && TryNumber(right, &number, 1)) {
      if (held) {
        held->SetNumber(number);
      } else {
        scopes.Set(name, MakeNumber(number));
      }
      return want_result ? MakeNumber(number) : TScriptValue();
    }
  }
  if (node.appendInPlace && scopes.InnermostHolds(name)) {
    const TScriptValue* current = scopes.Find(name);
    if (current->tag == ValueTag::String) {
      // x = x + v where v cannot change x: append to the stored text.
      // A literal is read where it lies (no count change on shared text).
      const ScriptExpr* addend_node = node.right->right.get();
      const bool literal = addend_node && addend_node->kind == ExprKind::Literal;
      TScriptValue evaluated;
      if (!literal) evaluated = Evaluate(node.right->right, output);
      const TScriptValue& addend = literal ? addend_node->value : evaluated;
      TScriptValue* variable = scopes.Ref(name);
      if (variable && variable->tag == ValueTag::String) {
        AppendConcatText(addend, &variable->MutableText());
        return want_result ? *variable : TScriptValue();
      }
    }
  }
  TScriptValue value = Evaluate(node.right, output);
  if (!want_result) {
    scopes.Set(name, std::move(value));
    return TScriptValue();
  }
  scopes.Set(name, value);
  return value;
}

TScriptValue ScriptInterpreter::EvaluateUnary(const ScriptExpr& node, std::string& output) {
  CheckStack();
  switch (node.op) {
    case ScriptOp::Typeof:
      return TypeofText(Evaluate(node.left, output));
    case ScriptOp::Not:
      return MakeBool(!IsTruthy(Evaluate(node.left, output)));
    case ScriptOp::Negate: {
      const TScriptValue v = Evaluate(node.left, output);
      return MakeNumber(v.tag == ValueTag::Number ? -v.number : -0.0);
    }
    case ScriptOp::BitNot:
      return MakeNumber(static_cast<double>(~IntOperand(Evaluate(node.left, output))));
    case ScriptOp::PreInc:
    case ScriptOp::PreDec:
    case ScriptOp::PostInc:
    case ScriptOp::PostDec: {
      double result = 0;
      if (!StepVariable(node, &result)) return TScriptValue();
      return MakeNumber(result);
    }
    default:
      return TScriptValue();
  }
}

void ScriptInterpreter::EffectNode(const ScriptExpr& expr, std::string& output) {
  const ScriptExpr* node = &expr;
  if (node && node->kind == ExprKind::Assign) {
    EvaluateAssign(*node, output, false);
  } else if (node && node->kind == ExprKind::Unary &&
             (node->op == ScriptOp::PreInc || node->op == ScriptOp::PreDec ||
              node->op == ScriptOp::PostInc || node->op == ScriptOp::PostDec)) {
    double unused = 0;
    StepVariable(*node, &unused);
  } else {
    expr.valueRoutine(*this, expr, output);
  }
}

TScriptValue ScriptInterpreter::EvaluateCond(const ScriptExpr& node, std::string& output) {
  CheckStack();
  if (EvaluateTruth(node.left, output)) return Evaluate(node.right, output);
  return node.list.empty() ? TScriptValue() : Evaluate(node.list[0], output);
}

TScriptValue ScriptInterpreter::EvaluateBinary(const ScriptExpr& node, std::string& output) {
  // Numbers here; everything else in a function of its own, which keeps
  // this one light.
  const ScriptOp op = node.op;
  double left = 0;
  double right = 0;
  if (!node.numberSteps.empty()) {
    if (RunNumberSteps(node.numberSteps, &left)) return MakeNumber(left);
  } else if (IsComparison(op)) {
    if (OperandNumber(node.left.get(), &left, 1) && OperandNumber(node.right.get(), &right, 1)) {
      return MakeBool(CompareNumbers(op, left, right));
    }
  } else if (IsArithmetic(op)) {
    if (OperandNumber(node.left.get(), &left, 1) && OperandNumber(node.right.get(), &right, 1)) {
      return MakeNumber(ArithmeticOnNumbers(op, left, right));
    }
  }
  return EvaluateOtherBinary(node, output);
}

TScriptValue ScriptInterpreter::EvaluateOtherBinary(const ScriptExpr& node, std::string& output) {
  CheckStack();
  TScriptValue left = Evaluate(node.left, output);
  switch (node.op) {
    case ScriptOp::Nullish:
      if (left.tag != ValueTag::Undefined && left.tag != ValueTag::Null) return left;
      return Evaluate(node.right, output);
    case ScriptOp::And:
      if (!IsTruthy(left)) return left;
      return Evaluate(node.right, output);
    case ScriptOp::Or:
      if (IsTruthy(left)) return left;
      return Evaluate(node.right, output);
    default:
      break;
  }
  return ApplyBinary(node.op, std::move(left), Evaluate(node.right, output));
}

TScriptValue ApplyBinary(ScriptOp op, TScriptValue left, const TScriptValue& right) {
  switch (op) {
    case ScriptOp::Eq: return MakeBool(ValuesEqual(left, right));
    case ScriptOp::Ne: return MakeBool(!ValuesEqual(left, right));
    case ScriptOp::Lt: return MakeBool(NumberOperand(left) < NumberOperand(right));
    case ScriptOp::Gt: return MakeBool(NumberOperand(left) > NumberOperand(right));
    case ScriptOp::Le: return MakeBool(NumberOperand(left) <= NumberOperand(right));
    case ScriptOp::Ge: return MakeBool(NumberOperand(left) >= NumberOperand(right));
    case ScriptOp::Add:
      if (left.tag == ValueTag::String || right.tag == ValueTag::String) {
        if (left.tag == ValueTag::String) {
          // A fresh left string is extended where it lies.
          AppendConcatText(right, &left.MutableText());
          return left;
        }
        std::string text = ValueToConcatText(left);
        AppendConcatText(right, &text);
        return MakeString(std::move(text));
      }
      return MakeNumber(NumberOperand(left) + NumberOperand(right));
    case ScriptOp::Sub: return MakeNumber(NumberOperand(left) - NumberOperand(right));
    case ScriptOp::Mul: return MakeNumber(NumberOperand(left) * NumberOperand(right));
    case ScriptOp::Div: {
      const double divisor = NumberOperand(right);
      if (divisor == 0) return MakeNumber(0);
      return MakeNumber(NumberOperand(left) / divisor);
    }
    case ScriptOp::Mod: {
      const double divisor = NumberOperand(right);
      if (divisor == 0) return MakeNumber(0);
      return MakeNumber(Remainder(NumberOperand(left), divisor));
    }
    case ScriptOp::Pow: return MakeNumber(std::pow(ValueToNumber(left), ValueToNumber(right)));
    case ScriptOp::BitAnd: return MakeNumber(static_cast<double>(IntOperand(left) & IntOperand(right)));
    case ScriptOp::BitOr: return MakeNumber(static_cast<double>(IntOperand(left) | IntOperand(right)));
    case ScriptOp::BitXor: return MakeNumber(static_cast<double>(IntOperand(left) ^ IntOperand(right)));
    case ScriptOp::Shl: {
      const std::uint32_t bits = static_cast<std::uint32_t>(IntOperand(left));
      const int count = IntOperand(right) & 31;
      return MakeNumber(static_cast<double>(static_cast<std::int32_t>(bits << count)));
    }
    case ScriptOp::Shr: {
      const std::int32_t value = IntOperand(left);
      const int count = IntOperand(right) & 31;
      return MakeNumber(static_cast<double>(value >> count));
    }
    case ScriptOp::UShr: {
      const std::uint32_t bits = static_cast<std::uint32_t>(IntOperand(left));
      const int count = IntOperand(right) & 31;
      return MakeNumber(static_cast<double>(static_cast<std::int32_t>(bits >> count)));
    }
    default:
      return TScriptValue();
  }
}

}  // namespace torvex
