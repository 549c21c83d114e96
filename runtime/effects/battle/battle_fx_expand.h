// Expansion of a battle effect preset into run lines: the variables of one
// call (defaults, header attributes, call arguments, the player's effect
// strengths and a random number), "?name" conditions and "{expression}"
// braces.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/effects/battle/battle_fx_presets.h"

namespace torvex::battle {

struct BattleFxRunLine {
  std::string text;
  bool skip = false;  ///< not run
};

/// Lower-case names to values.
using BattleFxVariables = std::map<std::string, std::string>;

/// One run line for every preset line, in order. The variables used are
/// handed back through `variables` when given.
std::vector<BattleFxRunLine> ExpandBattleFxPreset(const BattleFxPreset& preset, const std::vector<std::string>& args,
                                                  std::uint32_t seed, BattleFxVariables* variables = nullptr);

/// The whole text, trimmed, of 1..32 bytes, as a finite number.
bool ParseFxNumber(std::string_view text, double* value);
/// Truncated toward zero after clamping to the int range (NaN gives 0), so
/// that no huge or infinite value reaches the conversion.
int FxTruncToInt(double value);
/// Without bytes 0..31, 127 and double quotes.
std::string SanitizeFxArgValue(std::string_view text);
/// The value of the text between braces: a variable's text, or an
/// arithmetic expression (+ - * / and parentheses, at most 16 deep)
/// printed as an integer or with at most three decimals; "0" on any error.
std::string EvaluateBraceText(std::string_view text, const BattleFxVariables& variables);

}  // namespace torvex::battle
