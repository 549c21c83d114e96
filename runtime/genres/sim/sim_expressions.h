// Sim expressions: what a name and a function mean (shared by both
// dialects), and the sim condition language, dialect v1, which is parsed
// and evaluated in one pass with no stored form:
//
//   expr    := or blanks END
//   or      := and { "||" and }
//   and     := compare { "&&" compare }
//   compare := sum [ ("==" | "!=" | "<=" | ">=" | "<" | ">") sum ]
//   sum     := product { ("+" | "-") product }
//   product := unary { ("*" | "/" | "%") unary }
//   unary   := "!" unary | "-" unary | primary
//   primary := number | name | name "(" [ or { "," or } ] ")" | "(" or ")"
//
// Every operand is evaluated (no short-circuit), so each rand draws once per
// evaluation in reading order. Integers are 32-bit and wrap.
#pragma once

#include <string>
#include <vector>

#include "runtime/genres/sim/sim_rules.h"

namespace torvex::sim {

/// What one evaluation sees.
struct SimExprContext {
  const SimRules& rules;
  const SimVars& vars;
  /// rand answers its lower bound and draws nothing.
  bool no_random = false;
};

/// The value of one name; false when the name means nothing against the
/// definition. Reads variables only and never draws.
bool ResolveSimName(const SimRules& rules, const SimVars& vars, const std::string& name, int* value);

/// rand, max, min (two arguments), max_aff, max_heart (none); false for any
/// other name or argument count.
bool SimFunctionValue(const SimExprContext& context, const std::string& name, const std::vector<int>& arguments,
                      int* value);

/// A v1 function call: SimFunctionValue, failing with
/// "知らない関数か、引数の数が違います: " and the name.
bool CallSimFunction(const SimExprContext& context, const std::string& name, const std::vector<int>& arguments,
                     int* value, std::string* error);

/// The v1 language on `text`; false with the first error text.
bool EvaluateSimExpressionV1(const SimExprContext& context, const std::string& text, int* value,
                             std::string* error);

}  // namespace torvex::sim
