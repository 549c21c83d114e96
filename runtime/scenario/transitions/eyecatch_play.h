// What the eyecatch player takes from the scenario engine: the definition of
// a picture eyecatch, its names and keys, the BGM and the clearing of the scene.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/scenario/transitions/eyecatch_definition.h"

namespace torvex {

EyecatchDefinition BuildImageEyecatch(const std::string& picture, std::int32_t in_ms, std::int32_t show_ms,
                                      std::int32_t out_ms, const std::string& rule, std::int32_t vague);
/// "__eyecatch_<n>".
std::string EyecatchTextureName(std::size_t n);
/// The name under the eyecatch folder, then the name itself.
std::vector<std::string> EyecatchImageCandidates(const std::string& name);
/// The read-flag key of an eyecatch at statement `n`.
std::string EyecatchSeenKey(std::size_t n, const std::string& name);
/// Clears the scene behind an eyecatch that does not keep it.
void ClearSceneForEyecatch();
/// Logs "[アイキャッチ] <message>" and, in debug mode, shows it.
void ReportEyecatchProblem(const std::string& message);

}  // namespace torvex
