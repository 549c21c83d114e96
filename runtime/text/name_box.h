// The speaker's name box of the message window: drawn as text in a filled
// box, or as per-speaker name images over a shared frame ("separated"), or
// as one per-speaker image holding its frame ("integrated"). Name images are
// read one at a time on first use. Coordinates are window-local design
// pixels. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace torvex {

class TextCanvas;

/// "text", "separated" or "integrated" (exactly); false and unchanged otherwise.
bool SetNameDisplayMode(const std::string& mode);
const std::string& GetNameDisplayMode();
/// 0 selects "text"; other values "integrated" when the image namebox_A
/// exists, else "separated".
void SetNameMode(std::int32_t mode);
std::int32_t GetNameMode();
/// Takes the base path of the name images and reads its namebox_frame.
void LoadNameAssets(const std::string& basePath);
/// Also moves the name area's origin while the area is set.
void SetNameImagePosition(std::int32_t x, std::int32_t y);
/// The name area takes the guide picture's size at the name image position.
void LoadNameAreaGuide(const std::string& path);
void SetNameTextArea(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
/// An empty key removes the speaker's assignment; an empty speaker does nothing.
void SetNameImageKey(const std::string& speaker, const std::string& key);
/// "center"/"centre"/"中央"/"1" centre, "right"/"右"/"2" right, else left.
void SetNameTextAlign(const std::string& align, std::int32_t shiftX, std::int32_t shiftY);
/// The image key of the current speaker: the assigned key, else the first
/// letter upper-cased (none for a player-editable name); empty for none.
std::string CurrentNameImageKey();
/// Reads the buttons', the window's and the name frame's pictures again by
/// name (each keeps its old picture when that fails) and empties the name
/// image caches: the language's overlay folder changed.
void ReloadMessageWindowImages();

/// The name box step of the window render: images first (in the image
/// modes), then the text box when no name image was drawn.
void DrawNameBox(TextCanvas* canvas);

}  // namespace torvex
