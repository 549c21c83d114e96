/*
 * Reads a game's system scripts as text and picks declared values out of them without running the
 * script. ScanConfigSaveSettings and ScanLanguageTable match patterns in the output of Tokenize,
 * so conditions or functions around a call have no effect. ReadGameSystemScript tries the files on
 * disk and turns to the data pack when there are none; both routes open encrypted scripts through
 * DecryptPackScript. ReadScriptsFromPacks takes over the process-wide PackArchive and shuts it
 * down, so it must not run while other code has that archive mounted.
 */
#include "tools/settings/config_readers.h"

#include <cstring>

#include "platform/crypto.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/work_key.h"
#include "runtime/save/location/save_location.h"
#include "runtime/core/patch_pack_args.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/pack_crypto.h"
#include "runtime/storage/script_envelope.h"

namespace torvex_tools {
namespace {

// Counted in UTF-8 bytes, not characters: 341 three-byte characters make 1023 and pass, 342 make
// 1026 and are refused.
constexpr std::size_t kMaxDataIdBytes = 1024;
constexpr std::int64_t kMaxScriptBytes = 512ll * 1024 * 1024;

enum class TokenKind { Word, String, Symbol };
struct Token {
  TokenKind kind;
  std::string text;
};

// Bytes from 0x80 up count as word bytes, so a UTF-8 identifier stays one token. A dot does not,
// which is why System.setSaveRoot arrives as three tokens: word, symbol, word.
bool IsWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c >= 0x80;
}

// token := word | '...' | "..." | one symbol; blanks, comments and template
// strings produce nothing.
std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      ++i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const std::size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
    } else if (c == '`') {
      for (++i; i < s.size() && s[i] != '`'; ++i) {
        // Steps over the escaped byte, so an escaped backquote does not end the template.
        if (s[i] == '\\') ++i;
      }
      ++i;
    } else if (c == '"' || c == '\'') {
      std::string text;
      for (++i; i < s.size() && s[i] != static_cast<char>(c); ++i) {
        // Apart from n, r and t, an escaped byte stands for itself, so an escaped quote stays
        // inside the string. A string that is never closed runs to the end of the text and still
        // yields a token.
        if (s[i] == '\\' && i + 1 < s.size()) {
          const char e = s[++i];
          text.push_back(e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e);
        } else {
          text.push_back(s[i]);
        }
      }
      ++i;
      tokens.push_back({TokenKind::String, std::move(text)});
    } else if (IsWordByte(c)) {
      const std::size_t start = i;
      while (i < s.size() && IsWordByte(static_cast<unsigned char>(s[i]))) ++i;
      tokens.push_back({TokenKind::Word, std::string(s.substr(start, i - start))});
    } else {
      tokens.push_back({TokenKind::Symbol, std::string(1, static_cast<char>(c))});
      ++i;
    }
  }
  return tokens;
}

// An index past the end gives false, so callers may look ahead without a size check. The kind is
// compared too: a string literal "(" is not a parenthesis.
bool IsSymbol(const std::vector<Token>& t, std::size_t i, char c) {
  return i < t.size() && t[i].kind == TokenKind::Symbol && t[i].text[0] == c;
}

// The arguments from the token after '(' to the matching ')': the literals
// when the list is only string literals separated by commas. `end` receives
// the index after the ')'.
bool ReadLiteralArguments(const std::vector<Token>& t, std::size_t i, std::vector<std::string>* literals,
                          std::size_t* end) {
  // Nested groups are skipped and make the list not plain. ("a", "b") gives two literals and true;
  // ("a" + x) gives the literal a but false, since + stands where a comma is due. An empty list is
  // true with no literals, so callers must check the count. Without a closing bracket, end becomes
  // t.size() + 1.
  literals->clear();
  bool plain = true;
  bool expect_literal = true;
  int depth = 0;
  for (; i < t.size(); ++i) {
    if (t[i].kind == TokenKind::Symbol && (t[i].text[0] == '(' || t[i].text[0] == '[' || t[i].text[0] == '{')) {
      ++depth;
      plain = false;
      continue;
    }
    if (t[i].kind == TokenKind::Symbol && (t[i].text[0] == ')' || t[i].text[0] == ']' || t[i].text[0] == '}')) {
      if (depth == 0) break;
      --depth;
      continue;
    }
    if (depth > 0) continue;
    if (expect_literal && t[i].kind == TokenKind::String) {
      literals->push_back(t[i].text);
      expect_literal = false;
    } else if (!expect_literal && IsSymbol(t, i, ',')) {
      expect_literal = true;
    } else {
      plain = false;
    }
  }
  *end = i + 1;
  if (expect_literal && !literals->empty()) plain = false;  // a trailing comma
  return plain;
}

// Later calls replace earlier ones field by field. The data ID is handled before the test of plain
// because a computed ID has to be recorded as such, while other settings with computed arguments
// are ignored and keep their earlier value.
void ApplyCall(const std::string& name, bool plain, const std::vector<std::string>& args, ConfigSaveSettings* out) {
  if (name == "setSaveDataId" || name == "setSaveDataID") {
    if (plain && args.size() == 1) {
      out->dataIdNotLiteral = false;
      // A refused ID leaves only its length; dataId and dataIdFound keep what an earlier call gave
      // them. An accepted ID resets the length to 0.
      if (args[0].size() > kMaxDataIdBytes) {
        out->dataIdRejectedLength = args[0].size();
      } else {
        out->dataId = args[0];
        out->dataIdFound = true;
        out->dataIdRejectedLength = 0;
      }
    } else {
      out->dataIdNotLiteral = true;
    }
    return;
  }
  if (!plain) return;
  if (name == "setSaveRoot" && args.size() == 1 && !args[0].empty()) {
    out->saveRoot = args[0];
    out->saveRootFound = true;
  } else if (name == "setSaveProduct" && (args.size() == 1 || args.size() == 2) &&
             (!args[0].empty() || (args.size() == 2 && !args[1].empty()))) {
    out->brand = args[0];
    // With one argument the game name is cleared, so a name from an earlier two-argument call does
    // not survive.
    out->game = args.size() == 2 ? args[1] : std::string();
    out->productFound = true;
  } else if ((name == "setSaveFolder" || name == "setSaveFolderName") && args.size() == 1 && !args[0].empty()) {
    out->folderName = args[0];
    out->folderNameFound = true;
  } else if (name == "setSaveDataMode" && args.size() == 1) {
    out->dataMode = args[0];
    out->dataModeFound = true;
  }
}

// A name handled in ApplyCall has to be listed here as well, or the scan never passes it on.
bool IsSaveSettingCall(const std::string& name) {
  static const char* const kNames[] = {"setSaveRoot",   "setSaveProduct",    "setSaveDataId",  "setSaveDataID",
                                       "setSaveFolder", "setSaveFolderName", "setSaveDataMode"};
  for (const char* known : kNames) {
    if (name == known) return true;
  }
  return false;
}

}  // namespace

ConfigSaveSettings ScanConfigSaveSettings(std::string_view text) {
  ConfigSaveSettings out;
  const std::vector<Token> t = Tokenize(text);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].kind != TokenKind::Word || t[i].text != "System") continue;
    if (i > 0 && IsSymbol(t, i - 1, '.')) continue;
    // Handled apart because the argument is a bare word, which ReadLiteralArguments would call not
    // plain. Words other than true, false, 1 and 0 leave the setting unchanged.
    if (IsSymbol(t, i + 1, '.') && i + 5 < t.size() && t[i + 2].kind == TokenKind::Word &&
        t[i + 2].text == "setIniEnabled" && IsSymbol(t, i + 3, '(') && t[i + 4].kind == TokenKind::Word &&
        IsSymbol(t, i + 5, ')')) {
      const std::string& word = t[i + 4].text;
      if (word == "false" || word == "0") out.iniEnabled = false;
      else if (word == "true" || word == "1") out.iniEnabled = true;
      i += 5;
      continue;
    }
    if (!IsSymbol(t, i + 1, '.') || i + 2 >= t.size() || t[i + 2].kind != TokenKind::Word ||
        !IsSaveSettingCall(t[i + 2].text) || !IsSymbol(t, i + 3, '(')) {
      continue;
    }
    std::vector<std::string> args;
    std::size_t end = i + 4;
    const bool plain = ReadLiteralArguments(t, i + 4, &args, &end);
    ApplyCall(t[i + 2].text, plain, args, &out);
    // Lands on the closing parenthesis, and the loop's ++i moves past it. Calls inside the
    // argument list are therefore not examined.
    i = end - 1;
  }
  return out;
}

// Bracket depth is counted from the [ after LANG_TABLE =, so depth 1 is the list and depth 2 an
// entry. For [["ja", "日本語", "x"], ["en"]] the first entry gives the pair ja and 日本語, and the
// second is dropped because it has one text. Strings nested deeper are ignored, and a table that
// never closes returns the entries completed so far.
std::vector<std::pair<std::string, std::string>> ScanLanguageTable(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> languages;
  const std::vector<Token> t = Tokenize(text);
  std::size_t i = 0;
  for (; i + 2 < t.size(); ++i) {
    if (t[i].kind == TokenKind::Word && t[i].text == "LANG_TABLE" && !(i > 0 && IsSymbol(t, i - 1, '.')) &&
        IsSymbol(t, i + 1, '=') && IsSymbol(t, i + 2, '[')) {
      break;
    }
  }
  if (i + 2 >= t.size()) return languages;
  int depth = 0;
  std::vector<std::string> entry;
  for (i += 2; i < t.size(); ++i) {
    const bool opens = IsSymbol(t, i, '[') || IsSymbol(t, i, '{') || IsSymbol(t, i, '(');
    const bool closes = IsSymbol(t, i, ']') || IsSymbol(t, i, '}') || IsSymbol(t, i, ')');
    if (opens) {
      if (++depth == 2) entry.clear();
    } else if (closes) {
      if (depth == 2 && entry.size() >= 2) languages.emplace_back(entry[0], entry[1]);
      if (--depth == 0) break;
    } else if (depth == 2 && t[i].kind == TokenKind::String) {
      entry.push_back(t[i].text);
    }
  }
  return languages;
}

std::vector<std::string> GameSystemScriptPaths(std::string_view game_folder, std::string_view name) {
  std::vector<std::string> paths;
  const std::string folder = torvex::EnsureTrailingSlash(torvex::ToForwardSlashes(game_folder));
  std::vector<std::string> bases = {folder};
  for (const std::string& sub : torvex::ListSubdirectories(folder)) {
    const std::string leaf = torvex::GetFileName(sub);
    if (!leaf.empty() && leaf[0] != '.') bases.push_back(folder + leaf + "/");
  }
  for (const std::string& base : bases) {
    for (const char* root : {"script/", "Script/", "data0/"}) {
      for (const char* ext : {".tsf", ".txt"}) {
        const std::string path = base + root + "system/" + std::string(name) + ext;
        if (torvex::FileExists(path) && !torvex::DirectoryExists(path)) paths.push_back(path);
      }
    }
  }
  return paths;
}

bool ReadGameSystemScript(std::string_view game_folder, std::string_view name, std::string_view tag,
                          std::string* text) {
  text->clear();
  const std::vector<std::string> paths = GameSystemScriptPaths(game_folder, name);
  for (const std::string& path : paths) {
    if (ReadConfigScriptFile(path, tag, text)) return true;
  }
  // Files that exist but cannot be opened end the search here; the pack is not used to cover for
  // them.
  if (!paths.empty()) return false;
  std::vector<PackScriptResult> results = ReadScriptsFromPacks(game_folder, {std::string(name)});
  if (results.empty() || !results.front().found) return false;
  PackScriptResult& result = results.front();
  const bool opened = DecryptPackScript(result.bytes, result.keyFolder, text);
  std::fill(result.bytes.begin(), result.bytes.end(), 0);
  return opened;
}

int SaveRootKindFromText(std::string_view word) {
  std::int32_t kind = -1;
  if (!torvex::ParseSaveRootKind(torvex::AsciiToWide(word), &kind)) return -1;
  return kind;
}

// Each line is split at its first =, so a=b=c gives key a and value b=c. A repeated key keeps its
// last value, and lines without = or with an empty key are dropped.
std::map<std::string, std::string> ParseKeyValueLines(std::string_view text) {
  std::map<std::string, std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = torvex::Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';' || line.rfind("//", 0) == 0) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    // A mark counts only after a blank or a tab, so path=a//b ; note keeps a//b. Quotes give no
    // protection: a blank followed by # inside them cuts the value as well.
    for (const char* mark : {" #", " ;", " //", "\t#", "\t;", "\t//"}) {
      const std::size_t at = value.find(mark);
      if (at != std::string::npos) value.resize(at);
    }
    const std::string key = torvex::Trim(line.substr(0, eq));
    if (!key.empty()) out[key] = torvex::Trim(value);
  }
  return out;
}

bool DecryptPackScript(const std::vector<std::uint8_t>& bytes, std::string_view key_folder, std::string* text,
                       std::string* error) {
  text->clear();
  if (error) error->clear();
  if (bytes.empty()) return false;
  std::vector<std::uint8_t> plain;
  const std::uint8_t* data = bytes.data();
  std::size_t size = bytes.size();
  if (torvex::IsScriptEnvelope(bytes.data(), bytes.size())) {
    torvex::ScriptEnvelope envelope(torvex::GetDefaultScriptPassPhrase());
    // The version is a little-endian 16-bit number at bytes 8 and 9, so 02 00 gives 2; shorter
    // input counts as 0. Only version 2 looks up the work key, and Decrypt is still tried when
    // none is found.
    const unsigned version = bytes.size() >= 10 ? (bytes[8] | (bytes[9] << 8)) : 0;
    if (version == 2) {
      std::uint8_t key[32];
      std::uint8_t key_id[4];
      if (torvex::FindWorkKey(key_folder, "", 0, key, key_id) != 0) envelope.SetWorkKey(key, key_id, true);
      torvex::SecureZero(key, sizeof(key));
    }
    const bool opened = envelope.Decrypt(bytes.data(), bytes.size(), &plain);
    envelope.WipeKeyFields();
    if (!opened) {
      if (error) *error = envelope.last_error();
      torvex::SecureZero(plain.data(), plain.size());
      return false;
    }
    data = plain.data();
    size = plain.size();
  }
  if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
    data += 3;
    size -= 3;
  }
  // The copy has to come before the wipe, because data points into plain when the input was an
  // envelope.
  text->assign(reinterpret_cast<const char*>(data), size);
  torvex::SecureZero(plain.data(), plain.size());
  return true;
}

bool ReadConfigScriptFile(std::string_view path, std::string_view tag, std::string* text,
                          bool* encrypted_unreadable) {
  text->clear();
  if (encrypted_unreadable) *encrypted_unreadable = false;
  const std::string resolved = torvex::MakeLongPath(path);
  const std::int64_t size = torvex::GetFileSizeOf(resolved);
  if (size < 1 || size > kMaxScriptBytes) return false;
  std::vector<std::uint8_t> bytes;
  if (!torvex::ReadWholeFile(resolved, &bytes) || static_cast<std::int64_t>(bytes.size()) != size) return false;
  if (!torvex::IsScriptEnvelope(bytes.data(), bytes.size())) {
    // A plain file is returned byte for byte, including a byte-order mark, while an envelope's
    // text passes through DecryptPackScript, which drops it.
    text->assign(bytes.begin(), bytes.end());
    return true;
  }
  // The game data folder: three levels above `data/system/Config.tsf`.
  std::string key_folder = torvex::GetParentPath(resolved);
  for (int level = 0; level < 2; ++level) key_folder = torvex::GetParentPath(key_folder);
  std::string error;
  const std::vector<std::uint8_t> copy = bytes;
  if (!DecryptPackScript(copy, key_folder, text, &error)) {
    torvex::DebugOut(std::string(tag) + "Config を開けません: " + error + "\n");
    // Set only for an envelope that did not open, so a caller can tell this from a file that is
    // empty, too large or not readable.
    if (encrypted_unreadable) *encrypted_unreadable = true;
    return false;
  }
  // A version-1 envelope answers without the key, so only the stored text
  // is kept; the leading byte-order mark stays as the file has it.
  return true;
}

std::vector<PackScriptResult> ReadScriptsFromPacks(std::string_view game_folder,
                                                   const std::vector<std::string>& names) {
  // There is one result per name on every path. A failure that concerns the whole pack goes into
  // common_error and is copied to each result instead of returning early, so the wiping of the key
  // and pass phrase and the final Shutdown still run.
  std::vector<PackScriptResult> results(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) results[i].name = names[i];
  std::string key_folder;
  const std::string root = torvex::MakeLongPath(game_folder);
  if (torvex::FileExists(torvex::MakeLongPath(torvex::JoinPath(root, "data0.taf")))) {
    key_folder = root;
  } else {
    for (const std::string& sub : torvex::ListSubdirectories(root)) {
      if (torvex::FileExists(torvex::MakeLongPath(torvex::JoinPath(sub, "data0.taf")))) {
        key_folder = sub;
        break;
      }
    }
  }
  if (key_folder.empty()) {
    for (PackScriptResult& r : results) r.error = "data0.taf がありません。";
    return results;
  }
  for (PackScriptResult& r : results) {
    r.packsPresent = true;
    r.keyFolder = key_folder;
  }
  std::uint8_t key[32];
  std::uint8_t key_id[4];
  std::string common_error;
  std::u16string pass;
  const int key_source = torvex::FindWorkKey(key_folder, "", 0, key, key_id);
  if (key_source == 0) {
    common_error = "作品の鍵が見つからないので、パック（data0.taf）の中の Config を読めません。";
  } else if (!torvex::DerivePackPassPhrase(key, &pass)) {
    common_error = "作品の鍵からパックのパスワードを作れませんでした。";
  }
  torvex::SecureZero(key, sizeof(key));

  // The runtime's pack archive mounts the data pack and, with the patch
  // settings of the Config inside it, the patch packs, under the rules the
  // game itself applies (a key from the executable or torvex.wkey is a
  // distribution build: strict).
  torvex::PackArchive& archive = torvex::PackArchive::Instance();
  // The archive is a shared object, so an earlier mount is dropped, and the strict policy is
  // already in place when Init runs.
  if (common_error.empty()) {
    archive.Shutdown();
    archive.SetStrictPolicy(key_source == 2 || key_source == 4);
    archive.Init(key_folder, pass, false);
    if (archive.GetMountedPackPaths().empty()) {
      common_error = "data0.taf を開けません（この作品の鍵で暗号化したパックでない・壊れている）。";
    }
  }
  if (common_error.empty()) {
    std::vector<std::uint8_t> config;
    for (const char16_t* name : {u"system/Config.tsf", u"system/Config.txt"}) {
      if (archive.Exists(std::u16string_view(name)) && archive.GetFileData(std::u16string_view(name), &config)) break;
    }
    std::string text;
    torvex::PatchSettings settings;
    // The patch settings stand in the Config inside the data pack, so they can only be applied
    // after Init. If that Config is missing, does not open or yields no settings, SetPatchSettings
    // is not called and reading goes on.
    if (!config.empty() && DecryptPackScript(config, key_folder, &text) &&
        torvex::PrescanPatchPackCall(text, &settings)) {
      archive.SetPatchSettings(settings, pass);
    }
    torvex::SecureZero(text.data(), text.size());
  }
  torvex::SecureZero(pass.data(), pass.size() * sizeof(char16_t));
  for (PackScriptResult& r : results) {
    if (!common_error.empty()) {
      r.error = common_error;
      continue;
    }
    // Only a bare name is accepted, so the entry stays directly under system/.
    if (r.name.empty() || r.name.find_first_of("/\\:") != std::string::npos || r.name.find("..") != std::string::npos) {
      r.error = "読む名前が正しくありません。";
      continue;
    }
    for (const char* extension : {".tsf", ".txt"}) {
      const std::u16string entry = u"system/" + torvex::Utf8ToWide(r.name + extension);
      if (archive.Exists(std::u16string_view(entry)) && archive.GetFileData(std::u16string_view(entry), &r.bytes)) {
        r.found = true;
        r.source = "パック（" + key_folder + "/data0.taf とパッチ）の system\\" + r.name + extension;
        break;
      }
    }
    if (!r.found) r.error = "パックに system\\" + r.name + ".tsf / .txt がありません。";
  }
  // Reached after a failed key lookup or mount too, so the archive is not left mounted for the
  // next user.
  archive.Shutdown();
  return results;
}

}  // namespace torvex_tools
