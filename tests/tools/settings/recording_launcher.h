// A desktop launcher for the tools' tests: records the folders and files it
// is asked to open and answers as told; it starts no program and opens no
// address.
#pragma once

#include <string>
#include <vector>

#include "platform/launcher.h"

namespace torvex_tools::testing {

class RecordingLauncher final : public torvex::ProgramLauncher {
 public:
  bool StartDetached(const std::string&, const std::vector<std::string>&) override { return false; }
  bool OpenUrl(const std::string&) override { return false; }
  bool OpenDocument(const std::string& path) override {
    opened.push_back(path);
    return answer;
  }
  std::vector<std::string> opened;
  bool answer = true;
};

}  // namespace torvex_tools::testing
