// The tactics tests' load: table texts by stem, the RPG side of the set
// read first and attached, then the tactics side.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "runtime/genres/rpgdb/rpg_database.h"
#include "runtime/genres/tacdb/tactics_database.h"
#include "genre_test_util.h"

namespace torvex::testing {

struct TacLoad {
  rpg::RpgDatabase rpg;
  tac::TacticsDatabase db;
  std::int32_t count = 0;

  TacLoad() = default;
  TacLoad(const TacLoad&) = delete;
  TacLoad& operator=(const TacLoad&) = delete;
  /// `withRpg` false: the tactics side alone, no RPG database attached.
  explicit TacLoad(const std::map<std::string, std::string>& tables, const std::string& setName = "tac",
                   bool withRpg = true) {
    TableFileMap files;
    for (const auto& [stem, text] : tables) files.files["table/" + stem] = text;
    if (withRpg) rpg.Load(setName, files.Reader());
    count = tac::LoadTacticsDatabase(&db, setName, files.Reader(), withRpg ? &rpg : nullptr);
  }
  std::vector<std::string> Lines() const { return FormattedProblems(db.problems); }
  // Problems other than the missing-file ones.
  std::vector<std::string> Beyond() const {
    std::vector<std::string> out;
    for (const std::string& line : Lines()) {
      if (line.find(" が無い）") == std::string::npos) out.push_back(line);
    }
    return out;
  }
};

}  // namespace torvex::testing
