// An asker for tests: answers from a script, in order, and records every
// question. A question past the end of the script fails the test and is
// answered as if the box were closed.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "tools/settings/tool_asker.h"

namespace torvex_tools::testing {

class ScriptedAsker final : public ToolAsker {
 public:
  explicit ScriptedAsker(std::deque<AskAnswer> answers = {}) : m_answers(std::move(answers)) { SetToolAsker(this); }
  ~ScriptedAsker() override { SetToolAsker(nullptr); }

  AskAnswer Ask(const AskRequest& request) override {
    asked.push_back(request);
    if (request.buttons == AskButtons::kOk) return AskAnswer::kOk;
    if (m_answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << request.caption << "\n" << request.text;
      return request.buttons == AskButtons::kYesNoCancel ? AskAnswer::kCancel : AskAnswer::kNo;
    }
    const AskAnswer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
  }
  /// Questions answered from the script that are still unused.
  std::size_t Unused() const { return m_answers.size(); }

  std::vector<AskRequest> asked;

 private:
  std::deque<AskAnswer> m_answers;
};

}  // namespace torvex_tools::testing
