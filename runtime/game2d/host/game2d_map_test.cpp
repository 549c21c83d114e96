/*
 * Turns a map file and a few text settings into a test play: it checks and reads the file, guesses
 * the game mode from the map's text, and builds the source of a small script that runs it.
 * PrepareMapTestFromSwitches is the entry at start-up and hands its readers to PrepareMapTest,
 * which registers them with the mode hosts and leaves the script pending on the host. The map text
 * read here serves only to choose the mode; the hosts get callbacks that read the file again.
 * DropUntakenMapTest must come after the start-up scripts, since it discards a script that is
 * still pending.
 */
#include "runtime/game2d/host/game2d_map_test.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/dev_switches.h"
#include "runtime/game2d/data_file_caps.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/worlds/mode_worlds.h"
#include "runtime/game2d/worlds/tile_map_reader.h"

namespace torvex {
namespace {

// The map file under test play, read when it holds at most
// kMaxMapFileBytes, as the game's own maps are.
bool ReadMapTestFile(const std::string& path, std::string* text) {
  text->clear();
  const std::int64_t size = GetFileSizeOf(path);
  if (size < 0 || static_cast<std::uint64_t>(size) > kMaxMapFileBytes) return false;
  // The size is checked again after the read, because the file can grow between the two calls. On
  // failure the text is left empty, never half filled.
  if (ReadWholeFileText(path, text) && text->size() <= kMaxMapFileBytes) return true;
  text->clear();
  return false;
}

// The line's first word (up to a space or tab), A-Z lower-cased.
std::string MapTestFirstWord(std::string_view line) {
  // With no space or tab the search gives npos, and substr then takes the whole line.
  const std::size_t end = line.find_first_of(" \t");
  return AsciiToLower(line.substr(0, end));
}

// Calls `fn` (trimmed line, first word) for each line until it answers true.
template <typename Fn>
bool MapTestAnyLine(std::string_view text, Fn fn) {
  std::size_t start = 0;
  // The <= lets the empty rest after a final newline through as one more line, so "a\n" gives "a"
  // and then an empty line, and an empty text gives one empty line. Callbacks must accept an empty
  // line and word.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string line = Trim(text.substr(start, end - start));
    if (fn(line, MapTestFirstWord(line))) return true;
    start = end + 1;
  }
  return false;
}

// Shared tail of the platform runners. Death or a clear refills lives and HP and respawns, so the
// test goes on; "pause", "cancel" or an inactive game leaves the loop and ends the game.
constexpr const char* kMapTestLoop =
    "// Gridmoor のテストプレイ（エンジンが作ったスクリプト。Game2DMapTest::BuildRunnerScript）\n"
    "function MapTestRunLoop(ev) {\n"
    "    while (Game2D.isActive() == 1 && ev != \"pause\" && ev != \"cancel\") {\n"
    "        if (ev == \"dead\" || ev == \"clear\") { Game2D.setLives(99); Game2D.setHp(Game2D.maxHp()); "
    "Game2D.respawn(); }\n"
    "        ev = Game2D.run(0);\n"
    "    }\n"
    "    Game2D.end();\n"
    "    return 1;\n"
    "}\n";

}  // namespace

bool ParseFiniteNumber(std::string_view text, float& value) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return false;
  char* end = nullptr;
  const double read = std::strtod(trimmed.c_str(), &end);
  // strtod must stop exactly at the end, so "12px" fails, and "inf" and "nan" are refused although
  // strtod reads them.
  if (end != trimmed.c_str() + trimmed.size() || !std::isfinite(read)) return false;
  const float narrowed = static_cast<float>(read);
  // A finite double can still be too large for a float: 1e39 passes the check above and is refused
  // here. The caller's value is written only on success.
  if (!std::isfinite(narrowed)) return false;
  value = narrowed;
  return true;
}

bool ParseStartPosition(std::string_view text, float& x, float& y) {
  const std::string trimmed = Trim(text);
  const std::size_t comma = trimmed.find(',');
  if (trimmed.empty() || comma == std::string::npos) return false;
  float first = 0, second = 0;
  // Each half is trimmed by ParseFiniteNumber, so "120, 48" gives 120 and 48. "1,2,3" fails
  // because the second half is "2,3". The outputs stay untouched unless both halves parse.
  if (!ParseFiniteNumber(std::string_view(trimmed).substr(0, comma), first) ||
      !ParseFiniteNumber(std::string_view(trimmed).substr(comma + 1), second)) {
    return false;
  }
  x = first;
  y = second;
  return true;
}

MapTestRequest MakeMapTestRequest(std::string_view path, std::string_view start, std::string_view watch) {
  MapTestRequest request;
  request.mapPath = Trim(path);
  request.hasMap = !request.mapPath.empty();
  request.hasStart = ParseStartPosition(start, request.startX, request.startY);
  if (!request.hasStart) request.startX = request.startY = 0;
  // Only "1" turns watching on; "true" or "01" leaves it off.
  request.watch = Trim(watch) == "1";
  return request;
}

bool ReadMapHeader(std::string_view text, std::string& name, std::string& script) {
  return ReadTileMapHeader(text, name, script);
}

std::string MapArgumentFromPath(std::string_view path) {
  std::string name = Trim(path);
  const std::size_t separator = name.find_last_of("/\\");
  if (separator != std::string::npos) name.erase(0, separator + 1);
  const std::size_t dot = name.rfind('.');
  // Only the last extension is looked at, and other ones stay: "maps\Stage1.TXT" gives "Stage1",
  // "a.b.txt" gives "a.b", and "cave.map" is unchanged. A leading dot does not count, so ".txt"
  // keeps its name.
  if (dot != std::string::npos && dot > 0) {
    const std::string extension = AsciiToLower(std::string_view(name).substr(dot));
    if (extension == ".txt" || extension == ".tsf") name.resize(dot);
  }
  return name;
}

// Every name put into a generated script goes through here, since a quote or line break inside it
// would end the literal early. For example, a\b"c becomes "a/bc" with its quotes.
std::string Game2DMapTest::QuoteScriptString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '\\') {
      out += '/';
    } else if (c != '\r' && c != '\n' && c != '"') {
      out += c;
    }
  }
  return out + "\"";
}

bool MapLooksLikeRpg(std::string_view text) {
  return MapTestAnyLine(text, [](const std::string& line, const std::string& word) {
    if (word == "chest" || word == "sign" || word == "stairs" || word == "save_point") return true;
    // A bare npc line is not enough; it needs a talk= or shop= setting. The first word is matched
    // in any case, but these keys are searched in the line as written, so "NPC 3 4 talk=hi" counts
    // and "npc 3 4 TALK=hi" does not.
    return word == "npc" && line.size() > 4 &&
           (line.find("talk=") != std::string::npos || line.find("shop=") != std::string::npos);
  });
}

bool MapLooksLikeTactics(std::string_view text, std::string_view header_script) {
  // Lower case and forward slashes let one search match each spelling of the path: "System\Tac\a"
  // becomes "system/tac/a". Only when the script path says nothing are the map's lines scanned.
  std::string script = AsciiToLower(header_script);
  for (char& c : script) {
    if (c == '\\') c = '/';
  }
  if (script.find("tactics") != std::string::npos || script.find("system/tac") != std::string::npos) return true;
  return MapTestAnyLine(text, [](const std::string&, const std::string& word) {
    return word == "unit" || word == "deploy";
  });
}

// The source both defines and calls its function, so running the text starts the test. Events
// other than the four filtered out are shown through Rpg.message, and "cancel" leaves the loop. A
// failed loadMap ends the game already begun before returning.
std::string Game2DMapTestRpg(const std::string& map_name) {
  return "// Gridmoor のテストプレイ（RPG のマップ。エンジンが作ったスクリプト。Game2DMapTestRpg）\n"
         "function MapTestRpg() {\n"
         "    if (Game2D.begin(1280, 720, 60, \"rpg\") == 0) { return 0; }\n"
         "    Game2D.setZoom(2);\n"
         "    Game2D.setFieldParam(\"encounter\", 0);\n"
         "    if (Game2D.loadMap(" +
         Game2DMapTest::QuoteScriptString(map_name) +
         ", \"\") == 0) { Game2D.end(); return 0; }\n"
         "    Game2D.attach(5);\n"
         "    var ev = Game2D.run(0);\n"
         "    while (Game2D.isActive() == 1 && ev != \"cancel\") {\n"
         "        if (ev != \"\" && ev != \"timeout\" && ev != \"devicelost\" && ev != \"restored\") { "
         "Rpg.message(ev); }\n"
         "        ev = Game2D.run(0);\n"
         "    }\n"
         "    Game2D.end();\n"
         "    return 1;\n"
         "}\n"
         "MapTestRpg();\n";
}

// Unlike the RPG runner this takes no map name; PrepareMapTest gives the host the map's path and
// reader separately. A win or a defeat loads the battle again, so the test repeats until "cancel"
// or until the game is no longer active.
std::string Game2DMapTestTactics() {
  return "// Gridmoor のテストプレイ（戦略のマップ。エンジンが作ったスクリプト。Game2DMapTestTactics）\n"
         "function MapTestTactics() {\n"
         "    if (Game2D.begin(1280, 720, 60, \"tactics\") == 0) { return 0; }\n"
         "    Game2D.setZoom(2);\n"
         "    Tactics.loadDatabase(\"tac\");\n"
         "    if (Tactics.loadBattle(\"\") == 0) { Game2D.end(); return 0; }\n"
         "    Game2D.attach(5);\n"
         "    var ev = Game2D.run(0);\n"
         "    while (Game2D.isActive() == 1 && ev != \"cancel\") {\n"
         "        if (ev == \"clear\" || ev == \"defeat\") { Tactics.loadBattle(\"\"); }\n"
         "        ev = Game2D.run(0);\n"
         "    }\n"
         "    Game2D.end();\n"
         "    return 1;\n"
         "}\n"
         "MapTestTactics();\n";
}

std::string Game2DMapTest::BuildRunnerScript(const std::string& map_name, const std::string& script) {
  const std::string name = MapArgumentFromPath(map_name);
  const std::string stage = Trim(script);
  std::string out = kMapTestLoop;
  // A map with its own stage script is started by that script, and map_name is not used. The
  // shared loop takes over only if the script leaves the game active, with its last result as the
  // first event, so a "dead" returned there is still answered by a respawn.
  if (!stage.empty()) {
    out += "function MapTestWithScript() {\n"
           "    Scripts.execStorage(" +
           QuoteScriptString(stage) +
           ");\n"
           "    if (Game2D.isActive() == 1) { MapTestRunLoop(Game2D.lastResult()); }\n"
           "    return 1;\n"
           "}\n"
           "MapTestWithScript();\n";
    return out;
  }
  // Without a stage script the runner sets up platform mode and a player itself. The lives are set
  // to 99 here and again by the loop after each death or clear.
  out += "function MapTestBuiltin() {\n"
         "    if (Game2D.begin(640, 360, 60, \"platform\") == 0) { return 0; }\n"
         "    Game2D.setPixelScale(2);\n"
         "    Game2D.setPlatformPlayer(\"\", 12, 24);\n"
         "    Game2D.setLives(99);\n"
         "    if (Game2D.loadMap(" +
         QuoteScriptString(name) +
         ") == 0) { Game2D.end(); return 0; }\n"
         "    Game2D.setHud(\"hp\", \"lives\");\n"
         "    Game2D.attach(5);\n"
         "    MapTestRunLoop(Game2D.run(0));\n"
         "    return 1;\n"
         "}\n"
         "MapTestBuiltin();\n";
  return out;
}

void PrepareMapTest(Game2DHost& host, const MapTestRequest& request, std::string_view map_text,
                    MapTestReader reader, MapTestReader change_reader) {
  if (!request.hasMap) return;
  std::string name, script;
  // A missing header is only logged; the test goes on with whatever name and script were read.
  if (!ReadMapHeader(map_text, name, script)) {
    Game2DLog("テストプレイ: マップの頭（tmap 1）がありません: " + request.mapPath);
  }
  const std::string map_name = MapArgumentFromPath(request.mapPath);
  PlatformModeHost& platform = host.PlatformHost();
  // The genre hosts read the map from the same reader as the platform mode
  // does: the RPG host whatever runs it, the tactics host for a tactics map.
  const bool tactics = MapLooksLikeTactics(map_text, script);
  // This lambda holds its own copy of the reader and adapts its reference parameter to the pointer
  // the host passes. It must be made before the reader is moved into the platform host below, or
  // it would copy a moved-from function.
  host.SetGenreTestPlayMap(tactics, request.mapPath, [reader](std::string* text) { return reader(*text); });
  const std::string stage = Trim(script);
  // Tactics wins over the other modes, and a stage script rules out the RPG guess: a map with
  // chest lines and a script gets the script runner, and the same map without one gets the RPG
  // runner.
  const bool rpg = !tactics && stage.empty() && MapLooksLikeRpg(map_text);
  platform.SetTestPlayMap(request.mapPath, std::move(reader));
  platform.SetTestStart(request.hasStart, request.startX, request.startY);
  // An empty change reader is skipped even when watching was asked for.
  if (request.watch && change_reader) platform.SetHotReloadCheck(std::move(change_reader));
  if (tactics) {
    host.SetPendingRunnerScript(Game2DMapTestTactics());
  } else if (rpg) {
    host.SetPendingRunnerScript(Game2DMapTestRpg(map_name));
  } else {
    host.SetPendingRunnerScript(Game2DMapTest::BuildRunnerScript(map_name, script));
  }
  std::string line = "テストプレイ: マップ " + map_name;
  line += script.empty() ? "（組み込みの自機）" : "（スクリプト " + script + "）";
  if (request.hasStart) line += "・位置の指定あり";
  if (request.watch) line += "・保存し直したら読み直す";
  Game2DLog(line);
}

void PrepareMapTestFromSwitches(Game2DHost& host, bool has_logo_script) {
  const std::optional<std::string> file = GetDeveloperEnv("TORVEX_G2D_MAPTEST_FILE");
  if (!file) return;
  const std::optional<std::string> start = GetDeveloperEnv("TORVEX_G2D_MAPTEST_START");
  const std::optional<std::string> watch = GetDeveloperEnv("TORVEX_G2D_MAPTEST_WATCH");
  const MapTestRequest request = MakeMapTestRequest(*file, start.value_or(""), watch.value_or(""));
  if (!request.hasMap) return;
  std::string text;
  if (!ReadMapTestFile(request.mapPath, &text)) {
    // Asks for the size again only to choose the message. A negative size, which ReadMapTestFile
    // also refuses, falls to the "cannot read" text.
    const bool too_large = GetFileSizeOf(request.mapPath) > static_cast<std::int64_t>(kMaxMapFileBytes);
    DebugLog("[Game2D] テストプレイ: " +
             (too_large ? DataFileTooLargeText("マップ", kMaxMapFileBytes, request.mapPath)
                        : "マップを読めません: " + request.mapPath) +
             "\n");
    return;
  }
  if (!has_logo_script) {
    Game2DLog("テストプレイを始められません（ロゴのスクリプト system/logo_enhanced が無く、その代わりに走る所がありません）: " +
              MapArgumentFromPath(request.mapPath));
    return;
  }
  // The readers outlive this function, so they capture their own copy of the path instead of
  // referring to the local request.
  const std::string path = request.mapPath;
  MapTestReader reader = [path](std::string& out) { return ReadMapTestFile(path, &out); };
  MapTestReader change_reader;
  if (request.watch) {
    // The last stamp is shared through a pointer because std::function may be copied; every copy
    // then sees the same stamp, and one save is not reported twice.
    auto last_stamp = std::make_shared<std::uint64_t>(GetFileWriteStamp(path));
    change_reader = [path, last_stamp](std::string& out) {
      const std::uint64_t stamp = GetFileWriteStamp(path);
      // A stamp of 0 counts as no change. Starting from 500, a call that sees 500 answers false,
      // one that sees 730 stores it and reads the file, and the next 730 answers false again.
      if (stamp == 0 || stamp == *last_stamp) return false;
      *last_stamp = stamp;
      return ReadMapTestFile(path, &out);
    };
  }
  PrepareMapTest(host, request, text, std::move(reader), std::move(change_reader));
}

void DropUntakenMapTest(Game2DHost& host) {
  std::string runner;
  // Taking the script also clears its pending flag, so a second call finds nothing and logs
  // nothing.
  if (!host.TakePendingRunnerScript(&runner)) return;
  Game2DLog("テストプレイは始まりませんでした（始まりのスクリプトがロゴのスクリプト system/logo_enhanced を呼びません）");
}

}  // namespace torvex
