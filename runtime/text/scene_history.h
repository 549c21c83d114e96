// Going back through the scene checkpoints and the texts and pictures of the
// veil that covers the screen while a scene move is carried out. The user
// interface only leaves requests; the scenario run takes them between two
// commands (message_window_services.h). Main thread only.
#pragma once

#include <string>

namespace torvex {

/// Empties the checkpoints and clears the back request and scene skip
/// (a scenario is loaded, or the game returns to the title).
void ResetSceneHistory();
/// With two or more checkpoints: drops the newest (the scene being played)
/// and requests going back to the one before; otherwise nothing.
void RequestSceneBack();
/// With two or more checkpoints: keeps only the oldest and requests it.
void RequestSceneBackFirst();

void SetSceneVeilImages(const std::string& jumpImage, const std::string& backImage);
void SetSceneVeilTexts(const std::string& jumpText, const std::string& backText);
const std::string& GetSceneJumpVeilText();
const std::string& GetSceneJumpVeilImage();
const std::string& GetSceneBackVeilText();
const std::string& GetSceneBackVeilImage();

}  // namespace torvex
