// The rows that the host's method files add to the registry of the 2D
// script methods, by family.
#pragma once

#include <span>
#include <string_view>

#include "runtime/game2d/game2d_script_binding.h"

namespace torvex {

/// One method of a family: its name after the object's dot and its handler.
struct Game2DMethodRow {
  std::string_view method;
  Game2DScriptBinding::Handler handler;
};

// The built core Game2D methods of each method file, in no particular order.
std::span<const Game2DMethodRow> Game2DStartRunRows();
std::span<const Game2DMethodRow> Game2DKeyRows();
std::span<const Game2DMethodRow> Game2DContentRows();
std::span<const Game2DMethodRow> Game2DShmupRows();
std::span<const Game2DMethodRow> Game2DPlatformRows();
// The built free-mode methods: its objects and its UI parts.
std::span<const Game2DMethodRow> Game2DFreeObjectRows();
std::span<const Game2DMethodRow> Game2DUiPartRows();
// The built music methods: BGM changes and the world sounds' distance.
std::span<const Game2DMethodRow> Game2DMusicRows();
// The pointer, key action, time control and sound effect methods.
std::span<const Game2DMethodRow> Game2DPointerTimeRows();
// The debug overlay's watch list.
std::span<const Game2DMethodRow> Game2DDebugRows();

/// The core Game2D names in their registration order, each with its own
/// handler: the built rows above, else a row that logs once that it is not
/// built yet and answers 0 (after the mode guard of its mode).
void AddGame2DCoreRows(Game2DScriptBinding::Registry& registry);
/// The free mode's two method lists in their registration order (objects,
/// pointer, UI parts; time and sound).
void AddGame2DFreeModeRows(Game2DScriptBinding::Registry& registry);
/// "Table." + load, rowCount, columnCount, findRow, getInt, getFloat, getStr.
void AddGame2DTableRows(Game2DScriptBinding::Registry& registry);
/// "GameState." + set, get, getStr, add, has, remove, clear, setPersist,
/// getPersist, addPersist, maxPersist.
void AddGameStateRows(Game2DScriptBinding::Registry& registry);

/// The 20 Grid and 17 List methods over the board store.
void RegisterGridListMethods(Game2DScriptBinding::Registry& registry);

/// The core Game2D names, in registration order.
std::span<const std::string_view> Game2DCoreMethodNames();

}  // namespace torvex
