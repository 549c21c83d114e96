// Starting programs and opening addresses and documents for the game:
// programs start detached with an argument list (never through a shell);
// web addresses and documents open in the desktop's handler. Tests install
// their own launcher.
#pragma once

#include <string>
#include <vector>

namespace torvex {

class ProgramLauncher {
 public:
  virtual ~ProgramLauncher() = default;
  /// Starts `program` (a full path) detached with the arguments.
  virtual bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) = 0;
  /// Opens an http(s) address. False when it was refused or no program of
  /// the desktop opens it; the terminal stays quiet.
  virtual bool OpenUrl(const std::string& url) = 0;
  /// Opens a local document or folder (full path) in its desktop handler.
  /// False when no program of the desktop opens it (none installed); the
  /// terminal stays quiet.
  virtual bool OpenDocument(const std::string& path) = 0;
};

/// The installed launcher, else the desktop one.
ProgramLauncher& GetProgramLauncher();
/// Null restores the desktop launcher.
void SetProgramLauncher(ProgramLauncher* launcher);

/// Splits a parameter text into arguments the way a command line quotes
/// them (double quotes group, no shell expansion).
std::vector<std::string> SplitCommandArguments(const std::string& parameters);
/// True for a regular file the user may execute.
bool IsExecutableFile(const std::string& path);
/// The canonical absolute form of an existing path; empty when it does not exist.
std::string CanonicalExistingPath(const std::string& path);

}  // namespace torvex
