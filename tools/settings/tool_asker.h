// The one road by which the tools ask the player something or tell them a
// result: a message box in the programs, scripted answers in tests. Texts
// are UTF-8 with "\n" line breaks. UI thread only.
#pragma once

#include <string>

namespace torvex_tools {

enum class AskIcon { kNone, kInformation, kWarning, kQuestion, kError };
enum class AskButtons { kOk, kYesNo, kYesNoCancel };
enum class AskAnswer { kOk, kYes, kNo, kCancel };

struct AskRequest {
  void* owner = nullptr;  ///< a window of this process (QWidget*), or null
  std::string caption;
  std::string text;
  AskIcon icon = AskIcon::kNone;
  AskButtons buttons = AskButtons::kOk;
  AskAnswer defaultAnswer = AskAnswer::kOk;
};

class ToolAsker {
 public:
  virtual ~ToolAsker() = default;
  /// Shows the question and answers the button chosen. Closing the box
  /// answers Cancel where there is one, else No, else Ok.
  virtual AskAnswer Ask(const AskRequest& request) = 0;
};

/// The installed asker, else the message-box one.
ToolAsker& GetToolAsker();
/// Null restores the message-box asker.
void SetToolAsker(ToolAsker* asker);

/// Short forms over GetToolAsker().
AskAnswer Ask(void* owner, const std::string& caption, const std::string& text, AskIcon icon, AskButtons buttons,
              AskAnswer default_answer);
AskAnswer AskYesNo(void* owner, const std::string& caption, const std::string& text, AskIcon icon,
                   AskAnswer default_answer);
void Tell(void* owner, const std::string& caption, const std::string& text, AskIcon icon);

}  // namespace torvex_tools
