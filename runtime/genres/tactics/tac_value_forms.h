// The short texts that tactics authors write in tables, map object
// properties and settings: side and behaviour words, ranges, cells and
// repeat pairs, and the board's terrain characters with their tile-map
// collision codes. Every reader is pure and leaves its outputs untouched
// when it refuses a text, so the database loader, the battle set-up and
// the board all accept exactly the same forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvex::tac {

enum class TacSide : std::int32_t { Player = 0, Enemy = 1, Ally = 2 };

/// Behaviours of automatic units, in word order.
enum class TacBehaviour : std::int32_t { Charge = 0, Wait = 1, Hold = 2, Guard = 3 };

/// Equal sides, or both of player and ally.
bool AreFriends(std::int32_t a, std::int32_t b);

/// "player", "enemy", "ally" for 0..2; "" otherwise.
std::string SideWord(std::int32_t side);
/// Blanks anywhere dropped, A-Z lowered, then one of the three words.
bool ParseSide(std::string_view text, std::int32_t* side);

/// "wait", "hold", "guard" for 1..3; "charge" for anything else.
std::string BehaviourWord(std::int32_t behaviour);
/// As ParseSide; an empty or blank text is charge.
bool ParseBehaviour(std::string_view text, std::int32_t* behaviour);

/// "N" or "N-M" (M >= N, at most 20), blanks only around the whole text;
/// an empty text is 1 to 1.
bool ParseRange(std::string_view text, std::int32_t* min, std::int32_t* max);
/// "x,y" of digits, blanks anywhere, each at most 100000.
bool ParseCell(std::string_view text, std::int32_t* x, std::int32_t* y);
/// "delay,interval" in seconds: delay 0..5, interval above 0 and at most 5.
bool ParseRepeatPair(std::string_view text, float* delay, float* interval);

/// A decimal real (sign, digits, point, exponent) with only blanks around
/// it; finite.
bool ParseTacReal(std::string_view text, double* value);

/// Collision code 0 '.', 5 '^', 20..29 '0'..'9'; other codes carry none.
bool TileCodeToTerrainChar(std::uint8_t code, char* terrain);
/// '.', '^' and the digits.
bool IsMapTerrainChar(char c);

/// A map object's position (its lower edge, in pixels) to the board cell
/// it stands in; a tile size below 1 counts as 16.
void MapPointToCell(float x, float y, std::int32_t tileWidth, std::int32_t tileHeight, std::int32_t* cellX,
                    std::int32_t* cellY);

}  // namespace torvex::tac
