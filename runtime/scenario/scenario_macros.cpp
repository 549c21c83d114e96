/*
 * Fills a table of macros from files and rewrites scenario text by putting macro bodies in place
 * of their calls. LoadMacros looks in folders on disk and then in the pack; the text of each file
 * passes through ReadMacroFileBlocks, which ends in ParseMacroDefinitions and RegisterMacro.
 * ExpandMacros needs the table filled beforehand, since with an empty one it hands the text back
 * as it came. It can also fill a line map, which SourceLineOf uses to lead an expanded line back
 * to its source. The table and the loaded flag are shared state without a lock.
 */
#include "runtime/scenario/scenario_macros.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/work_key.h"
#include "runtime/effects/battle/battle_fx_presets.h"
#include "runtime/effects/emotes/emote_tables.h"
#include "runtime/media/media_folders.h"
#include "runtime/scenario/novel_text.h"
#include "runtime/core/debug_log.h"
#include "runtime/script/system_script_files.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/script_envelope.h"

namespace torvex {
namespace {

// Set only after a search that loaded at least one file, so a search that found nothing is
// repeated on the next call.
bool g_macros_loaded = false;

// Keys are lower-case names, so lookups must pass a lower-cased name. MacroDefinition::name keeps
// the spelling of the header.
std::unordered_map<std::string, MacroDefinition>& Table() {
  static std::unordered_map<std::string, MacroDefinition> table;
  return table;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// File name up to its first `.`, lower-cased.
std::string BaseName(std::string_view path) {
  std::size_t slash = path.size();
  while (slash > 0 && !IsSeparator(path[slash - 1])) --slash;
  // Cutting at the first dot makes "Fx.tsf" and "fx.old.txt" share the base "fx", and the loaders
  // then treat them as one file.
  std::string_view name = path.substr(slash);
  return AsciiToLower(name.substr(0, name.find('.')));
}

// Path for a log line: every UTF-16 unit above 127 written as `?`.
std::string AsciiPathForLog(std::string_view path) {
  std::string out;
  for (char16_t c : Utf8ToWide(path)) out += c > 127 ? '?' : static_cast<char>(c);
  return out;
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && !IsSeparator(folder.back())) folder += '/';
  return folder;
}

// A macro file's bytes as UTF-8 (byte-order mark dropped, UTF-16 converted);
// the bytes as read are wiped. False for UTF-16 that does not convert.
bool MacroFileText(std::string* text, std::string_view path) {
  std::string decoded;
  const bool ok = TextFileBytesToUtf8(*text, &decoded);
  // The wipe has to come after decoding, which reads these bytes, and before the move below, which
  // may release the buffer.
  SecureZero(text->data(), text->size());
  *text = std::move(decoded);
  if (!ok) DebugLog("[マクロ] UTF-16 のファイルの字が壊れていて読めません: " + AsciiPathForLog(path) + "\n");
  return ok;
}

// Deciphers an envelope into text; the plain buffer is wiped.
bool DecipherToText(const std::vector<std::uint8_t>& raw, std::string* text) {
  std::vector<std::uint8_t> plain;
  const bool ok = DecryptScriptEnvelope(raw.data(), raw.size(), &plain);
  if (ok) text->assign(plain.begin(), plain.end());
  // Runs on failure too, so that whatever was deciphered does not stay in memory.
  SecureZero(plain.data(), plain.size());
  return ok;
}

bool ReadPackEntry(std::string_view entry, std::vector<std::uint8_t>* out) {
  return PackArchive::Instance().GetFileData(Utf8ToWide(entry), out);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// `[macro name="x" %0=a %1="b c"]`: false when the line is no header.
bool ReadMacroHeader(std::string_view line, MacroDefinition* def) {
  // The length test comes first because front() needs a character. `[macro name="x"` has 15
  // characters and just passes; the closing bracket is not checked.
  if (line.size() <= 14 || line.front() != '[' || AsciiToLower(line.substr(0, 6)) != "[macro") return false;
  std::size_t key = line.find("name=\"");
  if (key == std::string_view::npos) key = line.find("name='");
  if (key == std::string_view::npos) return false;
  // `name=` takes five characters, so key + 5 is the quote and key + 6 the first letter. Only the
  // same kind of quote closes the name, which lets a name in double quotes hold an apostrophe.
  const char quote = line[key + 5];
  const std::size_t open = key + 6;
  const std::size_t close = line.find(quote, open);
  if (close == std::string_view::npos) return false;
  def->name = std::string(line.substr(open, close - open));
  std::size_t i = close + 1;
  while (i < line.size()) {
    // Defaults have one digit, %0 to %9. In `%10=a` the character after the 1 is not `=`, so the
    // scan steps on and stores nothing.
    if (line[i] != '%' || i + 2 >= line.size() || line[i + 1] < '0' || line[i + 1] > '9' || line[i + 2] != '=') {
      ++i;
      continue;
    }
    const int digit = line[i + 1] - '0';
    std::size_t v = i + 3;
    if (v < line.size() && (line[v] == '"' || line[v] == '\'')) {
      const std::size_t end = line.find(line[v], v + 1);
      // An unclosed quote stores no default; the scan goes on behind the quote and can still find
      // later ones.
      if (end == std::string_view::npos) {
        i = v + 1;
        continue;
      }
      def->defaults[digit] = std::string(line.substr(v + 1, end - v - 1));
      i = end + 1;
    } else {
      std::size_t end = v;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != ']') ++end;
      def->defaults[digit] = std::string(line.substr(v, end - v));
      i = end;
    }
  }
  return true;
}

void RegisterMacro(MacroDefinition def) {
  if (def.name.empty()) return;
  const std::string name = AsciiToLower(def.name);
  std::string first;
  if (!def.body.empty()) {
    const std::string& line = def.body.front();
    // Without a space or tab, find_first_of gives npos and the whole line counts as the first
    // word.
    first = AsciiToLower(std::string_view(line).substr(0, line.find_first_of(" \t")));
  }
  // A macro that only wraps the built-in command of its own name is skipped with a milder message,
  // since that command already works in either case. Any other use of a built-in name is refused.
  if (IsBuiltinCommandName(name) && first == name) {
    DebugLog("[マクロ] " + name + " は組み込みコマンドの大文字表記なので登録しません（そのまま動きます）\n");
  } else if (IsBuiltinCommandName(name)) {
    DebugLog("[マクロ] 登録拒否: " + name + " は組み込みコマンドと同じ名前です。マクロ名を変えてください\n");
  } else {
    // A later definition of the same name replaces the earlier one, so the order in which files
    // are read decides which body stays.
    Table()[name] = std::move(def);
    DebugLog("[マクロ] 登録: " + name + "\n");
  }
}

// Calls `each(line)` for every LF-separated line without its final CR; the
// piece after the last LF only when it is not empty.
template <typename F>
void ForEachLine(std::string_view text, F each) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t lf = text.find('\n', start);
    std::size_t stop = lf == std::string_view::npos ? text.size() : lf;
    std::string_view line = text.substr(start, stop - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    each(line);
    // Without a final LF, stop is the text size and start ends up one past it, which finishes the
    // loop.
    start = stop + 1;
  }
}

// Battle-effect blocks first, then the emote tables, then the macro
// definitions of the same text.
void ReadMacroFileBlocks(std::string_view text) {
  // All three readers get the same full text, so one file may mix effect blocks, emote tables and
  // macros.
  battle::ReadBattleFxBlocks(battle::BattleFxPresetTable::Get(), text);
  emote::ReadEmoteTables(&emote::EmoteDefStore::Instance(), text);
  ParseMacroDefinitions(text);
}

}  // namespace

void LoadMacros() {
  if (g_macros_loaded) return;
  const std::string exe = WithSlash(ScriptExeDirectory());
  std::string script_folder = WideToUtf8(GetFolderOfKindW("script"));
  if (script_folder.empty()) script_folder = "script";
  const std::string data_root = WideToUtf8(GetDataRootW());
  std::vector<std::string> candidates;
  // With data root "data" and script folder "script" the order is data/script/macro/, then
  // script/macro/, both below the executable's folder.
  if (!data_root.empty()) candidates.push_back(exe + WithSlash(data_root) + script_folder + "/macro/");
  candidates.push_back(exe + script_folder + "/macro/");
  if (script_folder != "script") candidates.push_back(exe + "script/macro/");

  int loaded = 0;
  for (const std::string& folder : candidates) {
    DebugLog("[マクロ] 検索: " + AsciiPathForLog(folder) + "\n");
    loaded = LoadMacroFolder(folder);
    // The first folder that yields a file ends the search; folders are not merged.
    if (loaded > 0) break;
  }
  if (loaded == 0 && PackArchive::Instance().IsActive()) {
    DebugLog("[マクロ] ディスク未検出 → PackArchive からマクロ検索\n");
    std::vector<std::u16string> entries;
    PackArchive::Instance().ListEntries(Utf8ToWide(script_folder + "\\macro\\"), &entries, 100);
    // Sorting puts .tsf entries ahead of the others, so the duplicate check below keeps the .tsf
    // when a .txt has the same base name.
    std::sort(entries.begin(), entries.end(), MacroFileOrder);
    std::set<std::string> seen;
    for (const std::u16string& entry : entries) {
      const std::string path = WideToUtf8(entry);
      const std::string lower = AsciiToLower(path);
      if (!EndsWith(lower, ".txt") && !EndsWith(lower, ".tsf")) continue;
      // The name is recorded before the entry is read, so an entry that then fails still blocks
      // later ones with the same base.
      if (!seen.insert(BaseName(path)).second) continue;
      std::vector<std::uint8_t> raw;
      if (!PackArchive::Instance().GetFileData(std::u16string_view(entry), &raw) || raw.empty()) continue;
      std::string text;
      if (raw.size() >= 8 && IsScriptEnvelope(raw.data(), raw.size())) {
        if (!DecipherToText(raw, &text)) continue;
      } else {
        text.assign(raw.begin(), raw.end());
      }
      if (!MacroFileText(&text, path)) continue;
      DebugLog("[マクロ] Pack読み込み: " + AsciiPathForLog(path) + " (" + std::to_string(text.size()) + " bytes)\n");
      ReadMacroFileBlocks(text);
      ++loaded;
    }
  }
  if (loaded == 0) {
    DebugLog("[マクロ] macro ファイルが見つかりませんでした\n");
    return;
  }
  g_macros_loaded = true;
  DebugLog("[マクロ] 登録完了: " + std::to_string(Table().size()) + " 件\n");
}

int LoadMacroFolder(const std::string& folder) {
  std::set<std::string> seen;
  int count = 0;
  // The order of the patterns gives .tsf files precedence over .txt files of the same base name.
  for (const char* pattern : {"*.tsf", "*.txt"}) {
    for (const std::string& file : ListFiles(folder, pattern)) {
      const std::string name = GetFileName(file);
      const std::string base = BaseName(name);
      if (seen.count(base) != 0) continue;
      std::string text;
      if (!LoadFileUtf8_Local(WithSlash(folder) + name, text)) continue;
      DebugLog("[マクロ] ファイル読み込み: " + name + " (" + std::to_string(text.size()) + " bytes)\n");
      ReadMacroFileBlocks(text);
      // Recorded only after a successful load, so a .tsf that cannot be read leaves its .txt to be
      // tried.
      seen.insert(base);
      ++count;
    }
  }
  return count;
}

bool LoadFileUtf8_Local(const std::string& path, std::string& text) {
  std::vector<std::uint8_t> raw;
  bool from_disk = false;
  if (path.size() > 8 && StartsWith(path, "pack:///")) {
    if (!ReadPackEntry(std::string_view(path).substr(8), &raw)) return false;
  } else if (ReadWholeFile(path, &raw)) {
    from_disk = true;
  } else {
    const std::string exe = WithSlash(ScriptExeDirectory());
    // The path must be longer than the executable's folder and begin with it, or there is no
    // relative name to look up.
    if (!PackArchive::Instance().IsActive() || exe.size() <= 1 || exe.size() >= path.size() ||
        !StartsWithNoCase(path, exe)) {
      return false;
    }
    const std::string relative = path.substr(exe.size());
    if (!ReadPackEntry(relative, &raw)) {
      // The pack may name its entries without the data root. With root "data/",
      // "data/script/a.tsf" is tried first and "script/a.tsf" second.
      const std::string root = WithSlash(WideToUtf8(GetDataRootW()));
      if (root.empty() || root.size() >= relative.size() || !StartsWithNoCase(relative, root) ||
          !ReadPackEntry(std::string_view(relative).substr(root.size()), &raw)) {
        return false;
      }
    }
  }
  const bool envelope = IsScriptEnvelope(raw.data(), raw.size());
  if (IsScriptSourcePolicyOn()) {
    // Bytes 8 and 9 form a little-endian version number, so 2 followed by 0 reads as 2. The size
    // test must come before both are read.
    if (raw.size() > 9 && envelope && (raw[8] | (raw[9] << 8)) != 2) {
      ReportRefusedScriptSource(u"版 1 の .tsf（作品の鍵で作り直してください）", Utf8ToWide(path));
      return false;
    }
    // Only text read from disk is refused for having no envelope; a pack entry without one goes
    // on.
    if (!envelope && from_disk) {
      ReportRefusedScriptSource(u"平文のスクリプト", Utf8ToWide(path));
      return false;
    }
  }
  std::string out;
  if (raw.size() > 7 && envelope) {
    if (!DecipherToText(raw, &out)) {
      DebugOutUtf8("[LoadFileUtf8_Local] .tsf 復号失敗\n");
      return false;
    }
  } else {
    out.assign(raw.begin(), raw.end());
  }
  if (!MacroFileText(&out, path)) return false;
  text = std::move(out);
  return true;
}

bool MacroFileOrder(const std::u16string& a, const std::u16string& b) {
  auto is_tsf = [](const std::u16string& p) { return p.size() >= 4 && p.compare(p.size() - 4, 4, u".tsf") == 0; };
  const bool ta = is_tsf(a);
  const bool tb = is_tsf(b);
  // Files of different kinds are ordered by kind alone, and names count only within a kind:
  // "z.tsf" comes before "a.txt".
  if (ta != tb) return ta;
  return a < b;
}

// Works line by line with one open definition at a time. Inside a block a further `[macro ...]`
// line is an ordinary body line, and a block still open when the text ends is not registered.
void ParseMacroDefinitions(std::string_view text) {
  MacroDefinition current;
  bool inside = false;
  ForEachLine(text, [&](std::string_view raw_line) {
    std::string_view line = TrimScenarioSpace(raw_line);
    if (!inside) {
      MacroDefinition header;
      if (ReadMacroHeader(line, &header)) {
        current = std::move(header);
        inside = true;
      }
      return;
    }
    const std::string lower = AsciiToLower(line);
    if (lower == "[end_macro]" || lower == "[endmacro]") {
      RegisterMacro(std::move(current));
      // Gives the moved-from definition a known empty state before the next block.
      current = MacroDefinition{};
      inside = false;
      return;
    }
    // Blank and comment lines are dropped here, so they neither reach the expanded text nor count
    // towards its size limit.
    if (!line.empty() && line.front() != ';' && !StartsWith(line, "//")) current.body.emplace_back(line);
  });
}

// Expansion is a single pass: body lines are copied out without being looked up again, so a macro
// call inside a body stays as written. On this path CRs before an LF go and each output line ends
// in LF.
std::string ExpandMacros(std::string_view text, ExpandedLineMap* map, std::string* error) {
  if (error != nullptr) error->clear();
  if (Table().empty()) {
    if (map != nullptr) {
      const std::size_t lfs = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
      // Counts the piece after the last LF as a line: "a\nb" gives 2 and the map {0, 1, 2}, while
      // "a\n" gives 1.
      const bool tail = text.empty() || text.back() != '\n';
      const std::size_t lines = lfs + (tail ? 1 : 0);
      map->assign(1, 0);
      for (std::size_t i = 1; i <= lines; ++i) map->push_back(i);
    }
    return std::string(text);
  }
  std::string out;
  out.reserve(text.size() + 256);
  if (map != nullptr) map->assign(1, 0);
  std::uint64_t number = 0;
  std::size_t added_lines = 0;
  std::string too_large;
  ForEachLine(text, [&](std::string_view line) {
    ++number;
    // Returning from the lambda ends just one line, so this check is what skips the rest of the
    // text once a limit was passed.
    if (!too_large.empty()) return;
    std::size_t begin = 0;
    while (begin < line.size() && IsScenarioSpace(line[begin])) ++begin;
    std::size_t end = begin;
    while (end < line.size() && !IsScenarioSpace(line[end]) && line[end] != ',') ++end;
    // The first word ends at a space or comma and is compared in lower case, so "Shake,3" finds
    // the macro "shake".
    const MacroDefinition* def = FindMacro(AsciiToLower(line.substr(begin, end - begin)));
    if (def == nullptr) {
      out.append(line);
      out += '\n';
      if (map != nullptr) map->push_back(number);
      return;
    }
    std::string_view rest = line.substr(end);
    rest = rest.substr(0, FindLineCommentStart(rest, 0));
    const std::vector<std::string> args = ParseMacroArguments(rest);
    DebugLog("[マクロ展開] " + def->name + " args=" + std::to_string(args.size()) + "\n");
    // The whole body is counted before any of it is written, so a call that breaks the line limit
    // adds no output.
    added_lines += def->body.size();
    const auto outgrown = [&] {
      if (added_lines <= kMaxMacroExpandedLines && out.size() <= kMaxMacroExpandedBytes) return false;
      too_large = "[行 " + std::to_string(number) + "] マクロの展開が大きすぎます（" + def->name +
                  " の呼び出しで、展開した行が " + std::to_string(kMaxMacroExpandedLines) + " 行か " +
                  std::to_string(kMaxMacroExpandedBytes >> 20) + " MB を越えました）";
      return true;
    };
    for (const std::string& body : def->body) {
      if (outgrown()) return;
      for (std::size_t i = 0; i < body.size(); ++i) {
        // A placeholder is `%` and one digit, so "%12" is argument 1 followed by a literal 2.
        // Numbers start at 0: with arguments a and b and the default %2=c, "%0 %2" becomes "a c".
        if (body[i] == '%' && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '9') {
          const int digit = body[i + 1] - '0';
          if (static_cast<std::size_t>(digit) < args.size() && !args[digit].empty()) {
            out += args[digit];
            // Checked after each inserted argument as well, because one body line can repeat a
            // long argument many times.
            if (outgrown()) return;
          } else if (auto it = def->defaults.find(digit); it != def->defaults.end()) {
            out += it->second;
          }
          // Steps over the digit even when neither an argument nor a default exists; the
          // placeholder then vanishes.
          ++i;
        } else {
          out += body[i];
        }
      }
      out += '\n';
      if (map != nullptr) map->push_back(number);
    }
  });
  // Partial output is thrown away and the map goes back to its filler entry, so text and map still
  // agree.
  if (!too_large.empty()) {
    DebugLog("[マクロ展開] " + too_large + "\n");
    if (error != nullptr) *error = std::move(too_large);
    if (map != nullptr) map->assign(1, 0);
    return std::string();
  }
  return out;
}

std::size_t SourceLineOf(const ExpandedLineMap& map, std::size_t expanded_line) {
  // A line beyond the map is returned unchanged, so an empty map works as one-to-one.
  return expanded_line < map.size() ? static_cast<std::size_t>(map[expanded_line]) : expanded_line;
}

std::vector<std::string> ParseMacroArguments(std::string_view text) {
  std::vector<std::string> args;
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && (IsScenarioSpace(text[i]) || text[i] == ',')) ++i;
    if (i >= text.size()) break;
    std::string arg;
    const char c = text[i];
    if (c == '"' || c == '\'') {
      ++i;
      while (i < text.size() && text[i] != c) {
        // A backslash and the character after it are both kept, so an escaped quote does not end
        // the argument and the backslash stays in it. A quote that is never closed runs to the end
        // of the text.
        if (text[i] == '\\' && i + 1 < text.size()) {
          arg += text[i];
          arg += text[i + 1];
          i += 2;
          continue;
        }
        arg += text[i++];
      }
      if (i < text.size()) ++i;
    } else {
      while (i < text.size() && !IsScenarioSpace(text[i]) && text[i] != ',') arg += text[i++];
    }
    if (!arg.empty()) args.push_back(std::move(arg));
  }
  return args;
}

bool IsMacroName(std::string_view lower_name) { return FindMacro(lower_name) != nullptr; }

// The pointer leads into the table: it survives the registration of other macros but not
// ResetMacrosForTesting.
const MacroDefinition* FindMacro(std::string_view lower_name) {
  auto& table = Table();
  auto it = table.find(std::string(lower_name));
  return it == table.end() ? nullptr : &it->second;
}

std::size_t MacroCount() { return Table().size(); }

void ResetMacrosForTesting() {
  Table().clear();
  g_macros_loaded = false;
}

}  // namespace torvex
