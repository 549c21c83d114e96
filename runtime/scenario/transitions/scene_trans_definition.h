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

/// The frame list of one part: the interval at which an animated built-in
/// picture (@lines, @speed) steps through its frames; 0 keeps it still.
struct SceneTransFrames {
  std::int32_t interval_ms = 0;
};

/// What one part shows at a moment of the time line.
struct LayerState {
  double alpha = 1.0, x = 0.0, y = 0.0, scale = 1.0;
  bool wipe_active = false;
  std::string wipe_rule;
  double wipe_progress = 0.0;
  std::int32_t wipe_vague = 64;
  bool wipe_direction_in = true;
};

struct SceneTransDefinition {
  EyecatchDefinition eyecatch;
  std::int32_t cover = 0;
  std::vector<SceneTransFrames> frames;  ///< one per part
  double camera_zoom = 1.0;
  double camera_turn = 0.0;

  /// Appends a part at its base values with its frame interval.
  void AddPart(const std::string& name, const std::string& picture, std::int32_t interval_ms);
  /// Fills one state per part for t ms.
  void Evaluate(double t, std::vector<LayerState>& states) const;
  /// Puts the state at t on the FX items (one name per part) and moves the camera.
  void Apply(const std::vector<std::string>& fx_names, double t) const;
};

/// The eased progress of a key curve.
double Ease(std::int32_t curve, double p);
/// Six upper-case hex digits of 0xRRGGBB, with a leading `#` when asked.
std::string ColorHex(std::int32_t colour, bool with_hash);

struct WipeEvaluation {
  bool active = false;
  std::string rule;
  double progress = 0.0;
  std::int32_t vague = 64;
  bool direction_in = true;
  double visibility = 1.0;
};
WipeEvaluation EvaluateWipes(const std::vector<EyecatchWipe>& wipes, double t);

/// Gives back the camera that a transition moved; false when none was taken.
bool RestoreCameraAfterCover();

/// Parts whose picture is a built-in one (`@fill`, `@speed_FF0000`, ...) lose
/// the folder the parser put in front; false for an unknown built-in.
bool UseBuiltinPictureNames(EyecatchDefinition& ec, std::string& error);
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
