// Scope frames and expression evaluation.
#include <cmath>
#include <stdexcept>
#include <cstring>
#include <limits>

#include "runtime/script/script_builtins.h"
#include "runtime/script/script_interpreter.h"

namespace torvex {

// ---------------------------------------------------------------------------
// ScopeStack

ScopeStack::ScopeStack() { PushFrame(); }

std::vector<ScopeStack::Binding>& ScopeStack::Stack(NameId name) {
  if (name >= m_bindings.size()) m_bindings.resize(static_cast<std::size_t>(name) + 64);
  return m_bindings[name];
}

void ScopeStack::Bind(NameId name, TScriptValue&& value) {
  std::vector<Binding>& stack = Stack(name);
  if (!stack.empty() && stack.back().depth == m_frame_count) {
    stack.back().value = std::move(value);
    return;
  }
  if (stack.empty()) NoteNewName(name);
  stack.push_back(Binding{m_frame_count, std::move(value)});
  m_frames[m_frame_count - 1].push_back(name);
}

void ScopeStack::Set(NameId name, const TScriptValue& value) { Bind(name, TScriptValue(value)); }
void ScopeStack::Set(NameId name, TScriptValue&& value) { Bind(name, std::move(value)); }

bool ScopeStack::Contains(NameId name) const {
  return name < m_bindings.size() && !m_bindings[name].empty();
}

const TScriptValue* ScopeStack::Find(NameId name) const {
  if (name >= m_bindings.size() || m_bindings[name].empty()) return nullptr;
  return &m_bindings[name].back().value;
}

bool ScopeStack::InnermostHolds(NameId name) const {
  return name < m_bindings.size() && !m_bindings[name].empty() &&
         m_bindings[name].back().depth == m_frame_count;
}

TScriptValue* ScopeStack::Ref(NameId name) {
  if (!Contains(name)) return nullptr;
  std::vector<Binding>& stack = m_bindings[name];
  if (stack.back().depth != m_frame_count) {
    TScriptValue copy = stack.back().value;
    stack.push_back(Binding{m_frame_count, std::move(copy)});
    m_frames[m_frame_count - 1].push_back(name);
  }
  return &stack.back().value;
}

void ScopeStack::NoteNewName(NameId name) { m_new_names.push_back(ScopeName{m_frame_count, name}); }

void ScopeStack::RemoveFromInnermost(NameId name) {
  if (!InnermostHolds(name)) return;
  m_bindings[name].pop_back();
  std::vector<NameId>& names = m_frames[m_frame_count - 1];
  for (std::size_t i = names.size(); i-- > 0;) {
    if (names[i] == name) {
      names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
}

void ScopeStack::DropNewNames(std::size_t mark) {
  for (std::size_t i = m_new_names.size(); i-- > mark;) {
    if (m_new_names[i].depth == m_frame_count) RemoveFromInnermost(m_new_names[i].name);
  }
  if (m_new_names.size() > mark) m_new_names.resize(mark);
}

void ScopeStack::TruncateNewNames(std::size_t mark) {
  if (m_new_names.size() > mark) m_new_names.resize(mark);
}

void ScopeStack::PushFrame() {
  if (m_frames.size() <= m_frame_count) m_frames.emplace_back();
  m_frames[m_frame_count].clear();
  ++m_frame_count;
}

void ScopeStack::PopFrame() {
  if (m_frame_count <= 1) return;
  std::vector<NameId>& names = m_frames[m_frame_count - 1];
  for (NameId name : names) {
    std::vector<Binding>& stack = m_bindings[name];
    if (!stack.empty() && stack.back().depth == m_frame_count) stack.pop_back();
  }
  names.clear();
  --m_frame_count;
}

ScopeGuard::ScopeGuard(ScopeStack* scopes) : m_scopes(scopes), m_mark(scopes->NewNameCount()) {
  m_scopes->PushFrame();
}

ScopeGuard::~ScopeGuard() {
  m_scopes->PopFrame();
  m_scopes->TruncateNewNames(m_mark);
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

// fmod, with exact integers taken through 64-bit arithmetic (the same result,
// sign of a zero included, without the slow long division of large values).
double Remainder(double x, double y) {
  constexpr double kExact = 9007199254740992.0;  // 2^53
  if (x == std::trunc(x) && y == std::trunc(y) && std::fabs(x) < kExact && std::fabs(y) < kExact) {
    const std::int64_t r = static_cast<std::int64_t>(x) % static_cast<std::int64_t>(y);
    return r == 0 ? std::copysign(0.0, x) : static_cast<double>(r);
  }
  return std::fmod(x, y);
}

double NumberOperand(const TScriptValue& v) { return v.tag == ValueTag::Number ? v.number : 0.0; }

std::int32_t IntOperand(const TScriptValue& v) { return ToInt32Trunc(ValueToNumber(v)); }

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
  m_globals[InternName(name)] = std::move(value);
}

const TScriptValue* ScriptInterpreter::FindGlobal(NameId name) const {
  const auto it = m_globals.find(name);
  return it == m_globals.end() ? nullptr : &it->second;
}

TScriptValue ScriptInterpreter::ReadVariable(NameId name) const {
  if (const TScriptValue* value = scopes.Find(name)) return *value;
  if (const TScriptValue* value = FindGlobal(name)) return *value;
  return TScriptValue();
}

TScriptValue* ScriptInterpreter::VariableRef(NameId name) {
  if (TScriptValue* value = scopes.Ref(name)) return value;
  const auto it = m_globals.find(name);
  return it == m_globals.end() ? nullptr : &it->second;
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

TScriptValue ScriptInterpreter::Evaluate(const ExprPtr& pointer, std::string& output) {
  if (!pointer) return TScriptValue();
  const ScriptExpr& node = *pointer;
  switch (node.kind) {
    case ExprKind::Ident:
      return ReadVariable(node.nameId);
    case ExprKind::Literal:
      return node.value;
    case ExprKind::Member:
      return EvaluateMember(node, output);
    case ExprKind::Index:
      return EvaluateIndex(node, output);
    case ExprKind::Call:
      return EvaluateCall(node, output);
    case ExprKind::Assign:
      return EvaluateAssign(node, output);
    case ExprKind::ArrayLit: {
      TScriptValue array = MakeArray();
      ValueList items;
      items.reserve(node.list.size());
      for (const ExprPtr& element : node.list) {
        TScriptValue value = Evaluate(element, output);
        array.NoteChild(value);
        items.push_back(std::move(value));
      }
      array.MutableItems() = std::move(items);
      return array;
    }
    case ExprKind::ObjectLit: {
      TScriptValue object = MakeObject();
      for (const auto& [key, expr] : node.props) {
        TScriptValue value = Evaluate(expr, output);
        object.NoteChild(value);
        object.MutableMembers()[key] = std::move(value);
      }
      return object;
    }
    case ExprKind::Unary:
      return EvaluateUnary(node, output);
    case ExprKind::BinOp:
      return EvaluateBinary(node, output);
    case ExprKind::Cond: {
      const bool condition = IsTruthy(Evaluate(node.left, output));
      if (condition) return Evaluate(node.right, output);
      return node.list.empty() ? TScriptValue() : Evaluate(node.list[0], output);
    }
    case ExprKind::New: {
      const ExprPtr& call = node.left;
      if (!call || call->kind != ExprKind::Call || !call->left || call->left->kind != ExprKind::Ident) {
        return TScriptValue();
      }
      ValueList args;
      args.reserve(call->list.size());
      for (const ExprPtr& arg : call->list) args.push_back(Evaluate(arg, output));
      return Construct(call->left->text, args, output);
    }
  }
  return TScriptValue();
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
  TScriptValue result;
  if (ReadPathInPlace(node, &result, output)) return result;
  const TScriptValue object = Evaluate(node.left, output);
  TScriptValue scratch;
  const TScriptValue* member = MemberOf(object, node.text, &scratch);
  return member ? *member : TScriptValue();
}

TScriptValue ScriptInterpreter::EvaluateIndex(const ScriptExpr& node, std::string& output) {
  TScriptValue result;
  if (ReadPathInPlace(node, &result, output)) return result;
  const TScriptValue object = Evaluate(node.left, output);
  const TScriptValue index = Evaluate(node.right, output);
  const TScriptValue* element = IndexOf(object, index);
  return element ? *element : TScriptValue();
}

TScriptValue ScriptInterpreter::EvaluateCall(const ScriptExpr& node, std::string& output) {
  const ExprPtr& callee = node.left;
  if (!callee) return TScriptValue();
  if (callee->kind == ExprKind::Member) {
    TScriptValue receiver = Evaluate(callee->left, output);
    ValueList args = TakeArgList();
    for (const ExprPtr& arg : node.list) args.push_back(Evaluate(arg, output));
    TScriptValue result;
    if (callee->left && callee->left->kind == ExprKind::Ident && receiver.tag == ValueTag::Array &&
        IsArrayMutator(callee->text)) {
      const NameId name = callee->left->nameId;
      const TScriptValue* variable = VariableRef(name);
      if (variable && variable->tag == ValueTag::Array) {
        receiver = TScriptValue();  // let the stored array be changed without a copy
        result = MutateArrayVariable(*this, name, callee->text, args, output);
        GiveBackArgList(std::move(args));
        return result;
      }
    }
    result = CallMethod(*this, receiver, callee->text, args, node.line, output);
    GiveBackArgList(std::move(args));
    return result;
  }
  if (callee->kind == ExprKind::Ident) {
    ValueList args = TakeArgList();
    for (const ExprPtr& arg : node.list) args.push_back(Evaluate(arg, output));
    const TScriptValue* variable = scopes.Find(callee->nameId);
    if (!variable) variable = FindGlobal(callee->nameId);
    TScriptValue result;
    if (variable && variable->tag == ValueTag::Function) {
      const TScriptValue function = *variable;
      result = CallFunctionValue(function, args, output);
    } else {
      result = CallByName(callee->nameId, args, output);
    }
    GiveBackArgList(std::move(args));
    return result;
  }
  const TScriptValue function = Evaluate(callee, output);
  if (function.tag != ValueTag::Function) return TScriptValue();
  ValueList args = TakeArgList();
  for (const ExprPtr& arg : node.list) args.push_back(Evaluate(arg, output));
  TScriptValue result = CallFunctionValue(function, args, output);
  GiveBackArgList(std::move(args));
  return result;
}

TScriptValue ScriptInterpreter::EvaluateAssign(const ScriptExpr& node, std::string& output) {
  if (!node.left || node.left->kind != ExprKind::Ident) return TScriptValue();
  const NameId name = node.left->nameId;
  if (node.appendInPlace && scopes.InnermostHolds(name)) {
    const TScriptValue* current = scopes.Find(name);
    if (current->tag == ValueTag::String) {
      // x = x + v where v cannot change x: append to the stored text.
      const TScriptValue addend = Evaluate(node.right->right, output);
      TScriptValue* variable = scopes.Ref(name);
      if (variable && variable->tag == ValueTag::String) {
        AppendConcatText(addend, &variable->MutableText());
        return *variable;
      }
    }
  }
  TScriptValue value = Evaluate(node.right, output);
  scopes.Set(name, value);
  return value;
}

TScriptValue ScriptInterpreter::EvaluateUnary(const ScriptExpr& node, std::string& output) {
  switch (node.op) {
    case ScriptOp::Typeof: {
      const TScriptValue v = Evaluate(node.left, output);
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
      if (!node.left || node.left->kind != ExprKind::Ident) return TScriptValue();
      const NameId name = node.left->nameId;
      const TScriptValue current = ReadVariable(name);
      const double old = current.tag == ValueTag::Number ? current.number : 0.0;
      const double updated =
          (node.op == ScriptOp::PreInc || node.op == ScriptOp::PostInc) ? old + 1 : old - 1;
      scopes.Set(name, MakeNumber(updated));
      return MakeNumber((node.op == ScriptOp::PreInc || node.op == ScriptOp::PreDec) ? updated : old);
    }
    default:
      return TScriptValue();
  }
}

TScriptValue ScriptInterpreter::EvaluateBinary(const ScriptExpr& node, std::string& output) {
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
  const TScriptValue right = Evaluate(node.right, output);
  switch (node.op) {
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
