// The sample game's data texts as the system hands them to the 2D host: a
// name relative to the script folder, without its ".txt". The test program
// defines TORVEX_SAMPLE_DIR, the sample's folder.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "runtime/game2d/game2d_system_access.h"

namespace torvex::testing {

class SampleScriptTexts final : public game2d::IDataTextSource {
 public:
  bool ReadText(const std::string& name, std::string& text) override {
    std::ifstream in(std::string(TORVEX_SAMPLE_DIR) + "/script/" + name + ".txt", std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !text.empty();
  }
};

}  // namespace torvex::testing
