// How the input subsystem joins the running program: the input manager's
// Update in every frame tick, the pad watcher's start with the primary
// window, and the pads' release at exit.
#pragma once

#include <string>

namespace torvex {

/// Adds the input step to the frame tick; true.
bool StartInputService(std::string* error);
/// Removes it, stops and joins the pad watcher and closes the pads.
void StopInputService();

}  // namespace torvex
