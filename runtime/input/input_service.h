// How the input subsystem joins the running program: the input manager's
// Update in every frame tick, the pad watcher's start with the primary
// window, and the pads' release at exit.
#pragma once

#include <string>

namespace torvex {

/// One reading of the player's input, the frame tick's input step: the
/// input manager's Update, the pads' focus and F11's switch of the screen
/// mode. A script's wait that drew no frame runs it itself. Nothing while
/// the service is stopped.
void ReadPlayerInput();
/// Adds the input step to the frame tick; true.
bool StartInputService(std::string* error);
/// Removes it, stops and joins the pad watcher and closes the pads.
void StopInputService();

}  // namespace torvex
