// Scene-transition definitions: the `transition 1` format and the resolution
// of a type name into a timed definition.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/scenario/transitions/eyecatch_definition.h"
#include "runtime/scenario/transitions/transition_params.h"

namespace torvex {

struct SceneTransFrames {
  std::vector<std::string> pictures;
  std::int32_t interval_ms = 0;
};

struct SceneTransDefinition {
  EyecatchDefinition eyecatch;
  std::int32_t cover = 0;
  std::vector<SceneTransFrames> frames;  ///< one per part
  double camera_zoom = 1.0;
  double camera_turn = 0.0;
};

/// Parses a `transition 1` text; `folder` is joined in front of part pictures
/// and of rule paths with a slash.
bool ParseTransitionDefinition(std::string_view text, std::string_view folder, SceneTransDefinition& definition,
                               std::string& error);
/// Fills `definition` for the params' type: a built-in pattern, a registered
/// definition or a file of the scene-transition folder.
bool ResolveSceneTransType(const SceneTransParams& params, bool half, SceneTransDefinition& definition,
                           std::string& error);
/// `@caption`, `@fill[_RRGGBB]`, `@lines[_RRGGBB]`, `@speed[_RRGGBB]`.
bool ParseBuiltinPicture(std::string_view picture, std::string& kind, std::int32_t& colour);
/// The read-flag key of a scene transition at statement `n`.
std::string SceneTransSeenKey(std::size_t n, const SceneTransParams& params);
/// Logs "[画面遷移] <message>" and, in debug mode, shows it.
void ReportSceneTransProblem(const std::string& message);

/// Builds the definition of a built-in type (defined with the patterns).
bool BuildBuiltinTransition(const SceneTransParams& params, bool half, SceneTransDefinition& definition,
                            std::string& error);

}  // namespace torvex
