// The building commands of the version and report dialog, as scripts send
// them. Until the dialog is built the commands are recognised and logged.
#pragma once

#include <string>
#include <vector>

namespace torvex {

/// True when the command is one the dialog knows.
bool VersionDialogCommand(const std::string& command, const std::vector<std::string>& args);

}  // namespace torvex
