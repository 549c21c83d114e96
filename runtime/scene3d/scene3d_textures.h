// Textures of pictures embedded in 3D models (the view's LoadModelTexture
// takes the picture files they name).
#pragma once

#include <cstddef>
#include <cstdint>

namespace torvex {

/// A texture from image bytes embedded in a 3D model (a VKC picture or a
/// common image format): the 3D renderer's when it is ready, else a
/// system-UI texture; kept in the view's texture list and the texture
/// registry. 0 on failure.
int CreateEmbeddedImageTexture(const std::uint8_t* data, std::size_t size, int* width, int* height);

}  // namespace torvex
