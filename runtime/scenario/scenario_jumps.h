// Jump targets, labels and the gosub stack of the scenario engine.
#pragma once

#include <string>
#include <string_view>

#include "runtime/scenario/scenario_commands.h"

namespace torvex {

/// The gosub stack holds at most this many return indices.
inline constexpr std::size_t kMaxGosubDepth = 256;

/// The file a jump names: "scenario/" put before a bare name.
std::string InScenarioFolder(const std::string& path);
/// Without its first character when that is `*`.
std::string StripLabelStar(std::string_view label);
/// Jump into another file ("scenario/" put before a bare name); writes the
/// command's result text and answers whether the jump was accepted.
bool JumpToFile(CommandContext& ctx, const std::string& path, const std::string& label);
/// "label" or "file label": a pending in-file jump or a cross-file jump; on
/// failure writes "<command>: <error>" and answers false.
bool JumpToTarget(CommandContext& ctx, std::string_view target);
/// The same resolution; the error text alone on failure.
bool JumpToTargetQuiet(ScenarioScriptEngine& engine, std::string_view target, std::string* error);

}  // namespace torvex
