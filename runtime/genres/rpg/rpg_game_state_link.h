// How the RPG game and the 2D game variables read each other: the field's
// conditions are game-variable expressions, the variables' store asks the
// RPG game for its names first, and the RPG formulas read a variable X as
// "gs.X" when X is not an RPG name.
#pragma once

#include <string>
#include <string_view>

namespace torvex {
struct GameStateValue;
}

namespace torvex::game2d {

/// A blank condition holds. An expression that does not read is false and
/// logged once per distinct text (at most 256 texts are kept).
bool EvaluateMapCondition(std::string_view text);

/// The RPG game's value of the name (none while the game is empty): whole
/// values below 9 x 10^15 in size as integers, the others as numbers.
bool RpgNameResolver(const std::string& name, GameStateValue* value);

/// The stored game variable of the name as a number; false without one.
bool FormulaGameStateFallback(const std::string& name, double* value);

}  // namespace torvex::game2d
