// Helpers of the genre tests: a temporary game folder that the engine's
// storage reads from, and the typed-table readers the table tests share.
#pragma once

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/exe_folder.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "runtime/genres/tables/table_schema.h"
#include "runtime/storage/pack_archive.h"

namespace torvex::testing {

/// A fresh folder under /tmp set as the game's folder; on the way out the
/// packs are closed, the folder is forgotten and removed.
struct GenreGameFolder {
  std::string dir;

  explicit GenreGameFolder(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) dir = pattern;
    SetScriptExeDirectoryForTesting(dir);
  }
  ~GenreGameFolder() {
    PackArchive::Instance().Shutdown();
    SetScriptExeDirectoryForTesting("");
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  GenreGameFolder(const GenreGameFolder&) = delete;
  GenreGameFolder& operator=(const GenreGameFolder&) = delete;
};

/// Table files by path ("table/<stem>"); every question is recorded.
struct TableFileMap {
  std::map<std::string, std::string> files;
  std::vector<std::string> asked;

  rpg::TableTextReader Reader() {
    return [this](const std::string& path, std::string* text, std::string*) {
      asked.push_back(path);
      const auto it = files.find(path);
      if (it == files.end()) return false;
      *text = it->second;
      return true;
    };
  }
};

/// A database of the given table texts ("<name>_<table>" stems).
inline rpg::RpgDatabase LoadRpgTables(const std::string& name, const std::map<std::string, std::string>& tables) {
  TableFileMap files;
  for (const auto& [stem, text] : tables) files.files["table/" + stem] = text;
  rpg::RpgDatabase db;
  db.Load(name, files.Reader());
  return db;
}

/// A type text that must read.
inline rpg::TableColumnType ReadableColumnType(const std::string& text) {
  rpg::TableColumnType type;
  bool required = false;
  std::string error;
  EXPECT_TRUE(rpg::ParseColumnTypeText(text, &type, &required, &error)) << text << ": " << error;
  return type;
}

/// The whole file's bytes; a failure when it cannot be opened.
inline std::string GenreFileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.good()) << path;
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

inline std::vector<std::string> FormattedProblems(const std::vector<rpg::TableProblem>& problems) {
  std::vector<std::string> lines;
  for (const rpg::TableProblem& p : problems) lines.push_back(p.Format());
  return lines;
}

}  // namespace torvex::testing
