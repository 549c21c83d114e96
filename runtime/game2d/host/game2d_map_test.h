// Test play of a map from the map editor: the editor starts the runtime with
// the map file (and optionally a start position and a reload switch); the
// runtime picks the 2D mode that fits the map, tells the mode hosts to read
// the map from that file and leaves a small runner script that the engine
// runs instead of its start-up logo.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace torvex {

class Game2DHost;

struct MapTestRequest {
  bool hasMap = false;
  std::string mapPath;  ///< trimmed
  bool hasStart = false;
  float startX = 0, startY = 0;
  bool watch = false;
};

/// Trimmed, read by strtod to its end, finite.
bool ParseFiniteNumber(std::string_view text, float& value);
/// "x, y": two finite numbers around the first comma.
bool ParseStartPosition(std::string_view text, float& x, float& y);
MapTestRequest MakeMapTestRequest(std::string_view path, std::string_view start, std::string_view watch);

/// The map's name and stage script from its "tmap 1" header; false (the
/// outputs empty or partly read) without that line.
bool ReadMapHeader(std::string_view text, std::string& name, std::string& script);
/// The file name of the path; a ".txt" or ".tsf" (any case) after the first
/// character is cut off.
std::string MapArgumentFromPath(std::string_view path);
bool MapLooksLikeRpg(std::string_view text);
bool MapLooksLikeTactics(std::string_view text, std::string_view header_script);

std::string Game2DMapTestRpg(const std::string& map_name);
std::string Game2DMapTestTactics();
namespace Game2DMapTest {
/// The text in double quotes for a runner script: '\' turned into '/'
/// (the path rule), CR, LF and '"' dropped, nothing escaped.
std::string QuoteScriptString(std::string_view text);
std::string BuildRunnerScript(const std::string& map_name, const std::string& script);
}  // namespace Game2DMapTest

/// Fills the text; false when it cannot.
using MapTestReader = std::function<bool(std::string& text)>;

/// Registers the test map on the platform host, picks the runner and leaves
/// it with the host (Game2DHost::TakePendingRunnerScript); nothing without
/// a map. The change reader is used only with the watch switch.
void PrepareMapTest(Game2DHost& host, const MapTestRequest& request, std::string_view map_text,
                    MapTestReader reader, MapTestReader change_reader);

/// The test play the developer switches TORVEX_G2D_MAPTEST_FILE, _START and
/// _WATCH ask for (none in a distribution build, which ignores them); a map
/// file that cannot be read is reported on the debug output. The runner
/// takes the logo script's place: a game without one (`has_logo_script`
/// false) gets one line saying the test play cannot start, and none.
void PrepareMapTestFromSwitches(Game2DHost& host, bool has_logo_script);

/// After the start-up scripts: a runner that no logo script took is
/// dropped with one line saying the test play did not start.
void DropUntakenMapTest(Game2DHost& host);

}  // namespace torvex
