// The sample game's tables as the 2D host's data source gives them to the
// genre hosts: "table/<name>" reads <name>.txt of the sample's table folder.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace torvex::testing {

inline bool ReadSampleTableText(const std::string& name, std::string* text) {
  text->clear();
  const std::string prefix = "table/";
  if (!name.starts_with(prefix)) return false;
  std::ifstream in(std::string(TORVEX_SAMPLE_TABLE_DIR) + "/" + name.substr(prefix.size()) + ".txt",
                   std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  *text = bytes.str();
  return true;
}

}  // namespace torvex::testing
