// System-UI text drawn into render-core textures: one line of plain text in
// a box, with alignment and an optional square outline, and tagged text
// wrapped in a box. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

class RenderCore;

/// One line of text in a box.
struct TextTextureSpec {
  std::u16string text;
  std::uint32_t colour = 0;  ///< 0x00BBGGRR, drawn opaque
  int width = 0;
  int height = 0;
  float emSize = 16.0f;
  int style = 0;  ///< 1 bold, 2 italic
  bool centreVertically = false;
  int align = 0;           ///< 0 near, 1 centre, 2 far; other values take centreVertically
  std::string family;      ///< empty: the backlog font family
  std::uint32_t outlineColour = 0;  ///< 0xAARRGGBB; alpha 0 means no outline
  int outlineWidth = 0;    ///< drawn at most 4 pixels wide
};

/// The family text textures use: the named one resolved, else the backlog
/// font family, else "Meiryo".
std::string ChooseTextTextureFamily(const std::string& family);
/// Draws the text into straight-alpha BGRA rows (stride 4 x width); false
/// for an empty text or size.
bool RenderTextPixels(const TextTextureSpec& spec, std::vector<std::uint8_t>* bgra);
/// The same as a system-UI texture; its id, 0 on failure.
int RenderTextToTexture(RenderCore* core, const TextTextureSpec& spec);
/// Tagged text (colours, sizes, ruby, pictures) wrapped inside the box, as
/// BGRA rows like RenderTextPixels: each line from x 4, wrapped before the
/// width less 4, the first line's top at 2 and a pitch of the em size + 8
/// (16 when the size is 0 or less); a line with ruby is lowered by half the
/// em size + 1, and a piece that would pass the bottom is left out. The
/// style bits make the whole text bold or italic; no outline. False for an
/// empty text or size.
bool RenderTaggedTextPixels(const TextTextureSpec& spec, std::vector<std::uint8_t>* bgra);
/// The same as a system-UI texture; its id, 0 on failure.
int RenderTaggedTextToTexture(RenderCore* core, const TextTextureSpec& spec);

}  // namespace torvex
