// The services that System.exit, System.returnToTitle and
// System.exitAskYesNo use. Each slot left empty runs the default: the
// questions are the engine's confirmation dialogs, the saves go to the save
// subsystem, the quit posts the quit message. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

namespace torvex {

using ResumeVars = std::unordered_map<std::string, int>;
using ResumeWriter =
    std::function<void(const std::string& script, const std::string& label, const ResumeVars& vars, std::size_t index)>;

struct ApiExitServices {
  /// The three-way exit question: 0 no, 1 exit, 2 suspend and exit.
  std::function<int()> ask_exit_suspend;
  /// The yes/no question of a confirmation kind.
  std::function<bool(const std::string& kind)> ask_confirm;
  std::function<bool(const std::string& message, const std::string& caption, const std::string& yes_label,
                     const std::string& no_label)>
      ask_yes_no;
  ResumeWriter save_quick_resume;
  ResumeWriter save_suspend;
  std::function<void()> delete_quick_resume;
  /// Whether a scenario that ended deletes the resume point.
  std::function<bool()> quick_resume_clear_on_end;
  /// Closes the main window and posts the quit message.
  std::function<void()> quit_program;
};
ApiExitServices& GetApiExitServices();

/// The longest black hold of System.exit.
inline constexpr int kMaxExitHoldMs = 3000;

}  // namespace torvex
