// Operators on numbers, shared by the evaluator and the compiled node
// routines: each gives what the general path gives for two numbers.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/script/script_ast.h"
#include "runtime/script/script_value.h"

namespace torvex {

// fmod, with exact integers taken through 64-bit arithmetic (the same result,
// sign of a zero included, without the slow long division of large values).
inline double Remainder(double x, double y) {
  constexpr double kExact = 9007199254740992.0;  // 2^53
  if (std::fabs(x) < kExact && std::fabs(y) < kExact) {
    const std::int64_t xi = static_cast<std::int64_t>(x);
    const std::int64_t yi = static_cast<std::int64_t>(y);
    if (static_cast<double>(xi) == x && static_cast<double>(yi) == y && yi != 0) {
      // 32-bit division where both fit (much quicker on many processors).
      const bool narrow = xi > INT32_MIN && xi <= INT32_MAX && yi > INT32_MIN && yi <= INT32_MAX;
      const std::int64_t r = narrow ? static_cast<std::int32_t>(xi) % static_cast<std::int32_t>(yi) : xi % yi;
      return r == 0 ? std::copysign(0.0, x) : static_cast<double>(r);
    }
  }
  return std::fmod(x, y);
}

// 1/|d| for `x % d` with d a constant integer of magnitude 2 or more below
// 2^53, else 0 (no quicker remainder then).
inline double RemainderReciprocal(double d) {
  const double magnitude = std::fabs(d);
  if (!(magnitude >= 2 && magnitude < 9007199254740992.0) || std::trunc(magnitude) != magnitude) return 0;
  return 1 / magnitude;
}

// Remainder(x, d) for a divisor given with its RemainderReciprocal (not 0):
// an exact integer dividend below 2^53 takes a multiply by the reciprocal,
// whose quotient is off by at most one, and one correction step.
[[gnu::always_inline]] inline double RemainderByReciprocal(double x, double d, double reciprocal) {
  const double magnitude = std::fabs(x);
  if (magnitude < 9007199254740992.0) {
    const auto n = static_cast<std::int64_t>(magnitude);
    if (static_cast<double>(n) == magnitude) {
      const auto divisor = static_cast<std::int64_t>(std::fabs(d));
      const auto quotient = static_cast<std::int64_t>(magnitude * reciprocal);
      std::int64_t r = n - quotient * divisor;
      if (r < 0) {
        r += divisor;
      } else if (r >= divisor) {
        r -= divisor;
      }
      return std::copysign(static_cast<double>(r), x);  // the dividend's sign, zero included
    }
  }
  return std::fmod(x, d);
}

inline double NumberOperand(const TScriptValue& v) { return v.tag == ValueTag::Number ? v.number : 0.0; }

inline std::int32_t IntOperand(const TScriptValue& v) { return ToInt32Trunc(ValueToNumber(v)); }

inline bool IsComparison(ScriptOp op) {
  return op == ScriptOp::Eq || op == ScriptOp::Ne || op == ScriptOp::Lt || op == ScriptOp::Gt ||
         op == ScriptOp::Le || op == ScriptOp::Ge;
}

/// ++ and -- in either place.
inline bool IsStepOp(ScriptOp op) {
  return op == ScriptOp::PreInc || op == ScriptOp::PreDec || op == ScriptOp::PostInc || op == ScriptOp::PostDec;
}
/// What a step operator adds: 1 or -1.
inline int StepAmount(ScriptOp op) { return op == ScriptOp::PreInc || op == ScriptOp::PostInc ? 1 : -1; }

inline bool IsArithmetic(ScriptOp op) {
  switch (op) {
    case ScriptOp::Add: case ScriptOp::Sub: case ScriptOp::Mul: case ScriptOp::Div:
    case ScriptOp::Mod: case ScriptOp::Pow: case ScriptOp::BitAnd: case ScriptOp::BitOr:
    case ScriptOp::BitXor: case ScriptOp::Shl: case ScriptOp::Shr: case ScriptOp::UShr:
      return true;
    default:
      return false;
  }
}

// A comparison of two numbers, as the general path answers it.
inline bool CompareNumbers(ScriptOp op, double l, double r) {
  switch (op) {
    case ScriptOp::Eq: return std::fabs(l - r) < 1e-7;
    case ScriptOp::Ne: return !(std::fabs(l - r) < 1e-7);
    case ScriptOp::Lt: return l < r;
    case ScriptOp::Gt: return l > r;
    case ScriptOp::Le: return l <= r;
    default: return l >= r;  // Ge
  }
}

// Arithmetic other than + - * on two numbers, as the general path answers it.
inline double OtherArithmeticOnNumbers(ScriptOp op, double l, double r) {
  switch (op) {
    case ScriptOp::Div: return r == 0 ? 0.0 : l / r;
    case ScriptOp::Mod: return r == 0 ? 0.0 : Remainder(l, r);
    case ScriptOp::Pow: return std::pow(l, r);
    case ScriptOp::BitAnd: return static_cast<double>(ToInt32Trunc(l) & ToInt32Trunc(r));
    case ScriptOp::BitOr: return static_cast<double>(ToInt32Trunc(l) | ToInt32Trunc(r));
    case ScriptOp::BitXor: return static_cast<double>(ToInt32Trunc(l) ^ ToInt32Trunc(r));
    case ScriptOp::Shl: {
      const std::uint32_t bits = static_cast<std::uint32_t>(ToInt32Trunc(l));
      return static_cast<double>(static_cast<std::int32_t>(bits << (ToInt32Trunc(r) & 31)));
    }
    case ScriptOp::Shr:
      return static_cast<double>(ToInt32Trunc(l) >> (ToInt32Trunc(r) & 31));
    default: {  // UShr
      const std::uint32_t bits = static_cast<std::uint32_t>(ToInt32Trunc(l));
      return static_cast<double>(static_cast<std::int32_t>(bits >> (ToInt32Trunc(r) & 31)));
    }
  }
}

// Arithmetic on two numbers for an operator known when compiling.
template <ScriptOp kOp>
inline double ArithmeticOn(double l, double r) {
  if constexpr (kOp == ScriptOp::Add) return l + r;
  if constexpr (kOp == ScriptOp::Sub) return l - r;
  if constexpr (kOp == ScriptOp::Mul) return l * r;
  if constexpr (kOp == ScriptOp::Div) return r == 0 ? 0.0 : l / r;
  if constexpr (kOp == ScriptOp::Mod) return r == 0 ? 0.0 : Remainder(l, r);
  return OtherArithmeticOnNumbers(kOp, l, r);
}

// Arithmetic on two numbers, as the general path answers it.
inline double ArithmeticOnNumbers(ScriptOp op, double l, double r) {
  if (op == ScriptOp::Add) return l + r;
  if (op == ScriptOp::Sub) return l - r;
  if (op == ScriptOp::Mul) return l * r;
  return OtherArithmeticOnNumbers(op, l, r);
}

/// A two-operand operator other than ??, && and || on two evaluated values.
TScriptValue ApplyBinary(ScriptOp op, TScriptValue left, const TScriptValue& right);

}  // namespace torvex
