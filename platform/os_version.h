// The running system's name and release, as the information dialogs show
// them (uname).
#pragma once

#include <string>

namespace torvex {

/// "Linux" and the like; empty when unknown.
std::string GetOsName();
/// The kernel release ("6.1.0-18-amd64"); empty when unknown.
std::string GetOsRelease();

}  // namespace torvex
