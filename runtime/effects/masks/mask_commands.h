// The mask scenario commands (mask_image, mask_shape, mask_polygon,
// mask_video, mask_add, mask_stand, mask_movie, mask_move, mask_bind,
// mask_unbind, mask_clear) and the forwarding of the FX-movie commands,
// with the name tables the Mask script object shares.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/render/mask_layers.h"

namespace torvex {

/// The eleven mask command names and "fxmovie", "fxmovie_move", "fxmovie_stop".
bool IsMaskCommand(std::string_view name);
/// Runs one command with its argument words; the reply goes to `*message`.
/// A refused command changes nothing.
bool RunMaskCommand(std::string_view name, const std::vector<std::string>& words, std::string* message);

// The name tables match exactly (the commands lower-case their words first,
// the script objects pass theirs unchanged).

/// "rect", "round"/"roundrect", "circle", "ellipse"; false for anything else.
bool ParseMaskShape(std::string_view word, MaskShape* shape);
/// "stand"/"chara" Character, "cg" Cg, anything else Background.
MaskLevel ParseMaskLevel(std::string_view word);
/// "center", "left", "ml"/"middleleft", "mr"/"middleright", "right"; else `fallback`.
float ParseStandPosition(std::string_view word, float fallback);
/// "bg", "chara"/"stand", "sprite", "cg"; false for anything else.
bool ParseMaskBindKind(std::string_view word, MaskBindKind* kind);
/// Appends numbers separated by blanks and commas up to the first text that
/// is not a number, then drops an odd last one.
void ParsePointList(std::string_view text, std::vector<float>* numbers);
/// The refusal of a mask command given a number that is not finite:
/// the command's name followed by ": 数として使えない値があります".
std::string MaskNumbersRefusal(std::string_view command);

}  // namespace torvex
