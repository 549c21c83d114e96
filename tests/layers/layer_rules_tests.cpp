// The include rules of docs/dependencies.md, checked against the sources:
// every `#include "..."` of a project file must go to its own layer, to a
// layer its row allows, or be listed as an exception.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Turns Markdown tables into a LayerTable, scans a source tree and collects one line of text for
// each include that breaks the table. ParseTable cuts rows with Cells and Quoted; Violations maps
// the including and the included file to table folders through FolderOf and compares their layers.
// One test runs this on the real tree, where an empty list means success, and the LayerRulesTree
// tests run it on a small tree in the temp folder. The table has to come from ParseTable, because
// Violations looks up allowed layers with at() and relies on an entry being there.
struct LayerTable {
  std::map<std::string, int> folder_layer;     // folder -> layer
  std::map<int, std::set<int>> allowed;        // layer -> layers it may include
  std::vector<std::pair<std::string, std::string>> exceptions;  // from folder, to folder
};

// Splits a table row at its bars. The loop starts at 1 to skip the leading bar, and a cell is
// pushed when its closing bar arrives, so text after the last bar is dropped: "| 1 |
// `runtime/core` | 0 |" gives "1", "`runtime/core`" and "0".
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '|') {
      const auto first = cell.find_first_not_of(' ');
      const auto last = cell.find_last_not_of(' ');
      // A cell of nothing but spaces has no first character to find and becomes an empty string;
      // ParseTable depends on that to notice a missing reason.
      cells.push_back(first == std::string::npos ? std::string() : cell.substr(first, last - first + 1));
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return cells;
}

// Returns the names between backquotes in their order: "`a`, `b`" gives a and b, and a cell
// without backquotes gives an empty list.
std::vector<std::string> Quoted(const std::string& cell) {
  std::vector<std::string> names;
  static const std::regex kName("`([^`]+)`");
  for (auto it = std::sregex_iterator(cell.begin(), cell.end(), kName); it != std::sregex_iterator(); ++it) {
    names.push_back((*it)[1]);
  }
  return names;
}

// Reads the "Layers" and "Exceptions" tables; `error` says what could not be read.
std::optional<LayerTable> ParseTable(const std::string& text, std::string* error) {
  LayerTable table;
  std::istringstream in(text);
  std::string line;
  std::string section;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) {
      section = line.substr(3);
      continue;
    }
    // A separator row such as "|---|---|" has no space after its first bar and drops out here,
    // along with the prose around the tables.
    if (line.rfind("| ", 0) != 0) continue;
    const std::vector<std::string> cells = Cells(line);
    // The digit test drops the header row, whose first cell is "Layer". The check for an empty
    // cell is needed because all_of is true for an empty range.
    if (section == "Layers" && cells.size() >= 3 && !cells[0].empty() &&
        std::all_of(cells[0].begin(), cells[0].end(), [](char c) { return c >= '0' && c <= '9'; })) {
      const int layer = std::atoi(cells[0].c_str());
      for (const std::string& folder : Quoted(cells[1])) {
        // emplace keeps the first entry and reports false for a folder already seen, even when
        // both rows give the same layer.
        if (!table.folder_layer.emplace(folder, layer).second) {
          *error = "folder in two rows: " + folder;
          return std::nullopt;
        }
      }
      // operator[] creates the set even if the third cell holds no number, as with the dash of
      // layer 0. Rows that share a layer number add to one set.
      std::set<int>& allowed = table.allowed[layer];
      static const std::regex kNumber("[0-9]+");
      for (auto it = std::sregex_iterator(cells[2].begin(), cells[2].end(), kNumber); it != std::sregex_iterator();
           ++it) {
        allowed.insert(std::atoi(it->str().c_str()));
      }
    } else if (section == "Exceptions" && cells.size() >= 3) {
      const std::vector<std::string> from = Quoted(cells[0]);
      const std::vector<std::string> to = Quoted(cells[1]);
      // The header row "From | To" has no backquoted names, so it is passed over here without an
      // error.
      if (from.size() == 1 && to.size() == 1) {
        if (cells[2].empty()) {
          *error = "exception without a reason: " + from[0] + " -> " + to[0];
          return std::nullopt;
        }
        table.exceptions.emplace_back(from[0], to[0]);
      }
    }
  }
  if (table.folder_layer.empty()) {
    *error = "no layer rows";
    return std::nullopt;
  }
  return table;
}

// True for paths strictly inside the folder: "runtime/core" holds "runtime/core/log.h", but
// neither "runtime/corelib/a.h" nor "runtime/core" itself.
bool IsUnder(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// The table folder holding `path` (the longest match), or empty.
std::string FolderOf(const LayerTable& table, const std::string& path) {
  std::string best;
  for (const auto& [folder, layer] : table.folder_layer) {
    if (IsUnder(path, folder) && folder.size() > best.size()) best = folder;
  }
  return best;
}

bool IsSource(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".inc";
}

// Every include of the checked roots that the table does not allow, one line each.
std::vector<std::string> Violations(const fs::path& root, const LayerTable& table) {
  std::vector<std::string> found;
  // Angle-bracket includes and commented-out lines do not match, since only blanks may stand
  // before the hash. The backslash before the last quote matters to C++, not to the regex: without
  // it the closing bracket and quote would end the raw string early.
  static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
  for (const char* top : {"platform", "vkframework", "plugin", "runtime", "tools"}) {
    // A missing root is no violation; the trees of the tests below have just platform and runtime.
    if (!fs::is_directory(root / top)) continue;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      if (entry.is_regular_file() && IsSource(entry.path())) files.push_back(entry.path());
    }
    // Directory iteration has no defined order; sorting keeps the report stable, and the tests
    // compare findings by index.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      const std::string rel = fs::relative(file, root).generic_string();
      const std::string from = FolderOf(table, rel);
      // Without a layer there is nothing to compare, so the file is named once and its includes
      // are not read.
      if (from.empty()) {
        found.push_back(rel + ": its folder has no row in the layer table");
        continue;
      }
      const int from_layer = table.folder_layer.at(from);
      std::ifstream in(file);
      std::string line;
      int number = 0;
      while (std::getline(in, line)) {
        ++number;
        std::smatch match;
        if (!std::regex_search(line, match, kInclude)) continue;
        const std::string name = match[1];
        std::string target;
        // A name is tried from the root first, then from the including file's folder. Normalising
        // removes the dots: "../api/host.h" in runtime/core becomes "runtime/api/host.h", which
        // FolderOf can match.
        if (fs::is_regular_file(root / name)) {
          target = fs::path(name).lexically_normal().generic_string();
        } else if (fs::is_regular_file(file.parent_path() / name)) {
          target = (file.parent_path() / name).lexically_normal().lexically_relative(root).generic_string();
        } else {
          continue;  // a system or library header
        }
        const std::string to = FolderOf(table, target);
        // A target that no row covers is let go here. If it is a source under a checked root, it
        // is reported when its own turn comes.
        if (to.empty() || to == from) continue;
        const int to_layer = table.folder_layer.at(to);
        if (to_layer == from_layer || table.allowed.at(from_layer).count(to_layer) != 0) continue;
        // Exceptions are matched against table folders, not file paths. One that names a parent
        // covers the rows below it, while one that names a subfolder deeper than the row matches
        // nothing.
        const bool excepted = std::any_of(table.exceptions.begin(), table.exceptions.end(), [&](const auto& e) {
          return (from == e.first || IsUnder(from, e.first)) && (to == e.second || IsUnder(to, e.second));
        });
        if (excepted) continue;
        found.push_back(rel + ":" + std::to_string(number) + ": includes " + target + " (layer " +
                        std::to_string(from_layer) + " " + from + " -> layer " + std::to_string(to_layer) + " " + to +
                        ")");
      }
    }
  }
  return found;
}

// A file that cannot be opened gives an empty string, which ParseTable then answers with "no layer
// rows".
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(LayerRules, SourcesIncludeOnlyWhatTheTableAllows) {
  const fs::path root = TORVEX_SOURCE_DIR;
  std::string error;
  const std::optional<LayerTable> table = ParseTable(ReadText(root / "docs/dependencies.md"), &error);
  ASSERT_TRUE(table.has_value()) << error;
  // The layers below the band (the bind records and the subsystems built as
  // modules of it included) are strict: no exception may start there.
  for (const auto& [from, to] : table->exceptions) {
    // FolderOf matches paths inside a folder, not the folder itself, so a made-up file name is
    // appended to find the row of `from`.
    const std::string folder = FolderOf(*table, from + "/x");
    ASSERT_FALSE(folder.empty()) << "exception from an unknown folder " << from;
    EXPECT_GT(table->folder_layer.at(folder), 8) << "exception from a lower layer: " << from << " -> " << to;
  }
  const std::vector<std::string> found = Violations(root, *table);
  std::string listing;
  for (const std::string& line : found) listing += line + "\n";
  EXPECT_TRUE(found.empty()) << found.size() << " includes break docs/dependencies.md:\n" << listing;
}

class LayerRulesTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side out of each other's tree; remove_all
    // clears what an aborted run with the same id left behind.
    root = fs::temp_directory_path() / ("layer_rules_" + std::to_string(::getpid()));
    fs::remove_all(root);
    WriteText(root / "platform/files.h", "#pragma once\n");
    WriteText(root / "runtime/core/log.h", "#include \"platform/files.h\"\n#include <string>\n");
    WriteText(root / "runtime/api/host.h", "#include \"runtime/core/log.h\"\n");
    WriteText(root / "runtime/app/main.cpp", "#include \"runtime/api/host.h\"\n");
  }
  void TearDown() override { fs::remove_all(root); }

  // Rows passed in land in the Exceptions table because that section comes last in the text.
  static LayerTable Table(const std::string& exceptions = "") {
    std::string error;
    auto table = ParseTable(
        "## Layers\n| Layer | Folders | May include |\n|---|---|---|\n"
        "| 0 | `platform` | — |\n| 1 | `runtime/core` | 0 |\n| 5 | `runtime/api` | 0, 1 |\n"
        "| 6 | `runtime/app` | 0, 1, 5 |\n## Exceptions\n| From | To | Why |\n|---|---|---|\n" +
            exceptions,
        &error);
    // ASSERT cannot be used in a function that returns a value, so a parse failure is recorded
    // here and an empty table goes back.
    EXPECT_TRUE(table.has_value()) << error;
    return table.value_or(LayerTable{});
  }

  fs::path root;
};

TEST_F(LayerRulesTree, DownwardIncludesPassAndUpwardOnesAreNamed) {
  EXPECT_TRUE(Violations(root, Table()).empty());

  // An upward include, through the quoted-relative form too.
  WriteText(root / "runtime/core/log.cpp", "#include \"runtime/core/log.h\"\n#include \"../api/host.h\"\n");
  WriteText(root / "platform/files.cpp", "#include \"runtime/core/log.h\"\n");
  const std::vector<std::string> found = Violations(root, Table());
  // The first line of log.cpp stays within its own folder and is not named. The platform finding
  // comes first because that root is scanned first.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], "platform/files.cpp:1: includes runtime/core/log.h (layer 0 platform -> layer 1 runtime/core)");
  EXPECT_EQ(found[1],
            "runtime/core/log.cpp:2: includes runtime/api/host.h (layer 1 runtime/core -> layer 5 runtime/api)");

  // A listed exception lets the one pair through and nothing else.
  const std::vector<std::string> excepted =
      Violations(root, Table("| `runtime/core` | `runtime/api` | the log reaches the host until it has a hook |\n"));
  ASSERT_EQ(excepted.size(), 1u);
  EXPECT_EQ(excepted[0].rfind("platform/files.cpp:1:", 0), 0u);
}

TEST_F(LayerRulesTree, AFolderWithoutARowAndAnExceptionWithoutAReasonFail) {
  WriteText(root / "runtime/newthing/a.cpp", "#include \"runtime/core/log.h\"\n");
  const std::vector<std::string> found = Violations(root, Table());
  // The file's include would be a second candidate, but a file without a row is not read, so one
  // finding is left.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], "runtime/newthing/a.cpp: its folder has no row in the layer table");

  std::string error;
  // The two blanks in the last cell trim to an empty reason. `runtime` has no row here, which
  // ParseTable does not check.
  EXPECT_FALSE(ParseTable("## Layers\n| 0 | `platform` | — |\n## Exceptions\n| `platform` | `runtime` |  |\n", &error));
  EXPECT_NE(error.find("without a reason"), std::string::npos);
  EXPECT_FALSE(ParseTable("## Layers\n| 0 | `platform` | — |\n| 1 | `platform` | 0 |\n", &error));
  EXPECT_NE(error.find("two rows"), std::string::npos);
}

}  // namespace
