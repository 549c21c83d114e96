// The staff roll: its settings and pictures (written by the StaffRoll
// object), the blocking player that scrolls or cuts the pages, and the
// composition of what is on screen while it plays. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/render/render_core.h"

namespace torvex {

struct StaffRollImage {
  std::int32_t texture = 0, width = 0, height = 0;
};

struct StaffRollPetal {
  int image = 0;
  float x = 0, y = 0, alpha = 1;
};

struct StaffRollState {
  StaffRollImage background;
  std::vector<StaffRollImage> pages;
  std::vector<StaffRollImage> petals;
  std::vector<StaffRollPetal> petalInstances;
  StaffRollImage ending;
  int endingMs = 3000;
  int mode = 0;  ///< 0 scroll, 1 cuts, 2 a third as cuts then scroll, 3 as 2 with a slow zoom
  int cutFadeMs = 900, cutHoldMs = 2200;
  StaffRollImage fadeOut;
  int fadeOutFadeMs = 1200, fadeOutHoldMs = 900;
  // What the player shows now.
  bool running = false;
  float scrollOffset = 0;
  int firstScrolledPage = 0;
  int cutPage = -1;
  float cutZoom = 1, cutAlpha = 0;
  float endingAlpha = 0, fadeOutAlpha = 0;
};
StaffRollState& GetStaffRollState();

/// Empties background, ending, pages, petals and petal instances.
void ClearStaffRoll();
/// Loads a picture into a slot; empty or unloadable leaves it empty.
void SetStaffRollBackground(const std::string& path);
void AddStaffRollPage(const std::string& path);
void AddStaffRollPetal(const std::string& path);
void SetStaffRollEnding(const std::string& path, int ms);
void SetStaffRollFadeOut(const std::string& path, int fade_ms, int hold_ms);
/// Outside 0..3: 0.
void SetStaffRollMode(int mode);
/// Each at least 100 ms.
void SetStaffRollCutTiming(int fade_ms, int hold_ms);

/// Plays the staff roll, pumping messages; true when it ran to its end,
/// false when skipped, ended by a quit or there are no pages.
bool PlayStaffRoll();
/// Called after every step of the player (tests).
void SetStaffRollStepHookForTest(std::function<void(const StaffRollState&)> hook);

/// Appends the staff roll's sprites for a frame buffer of that size.
void ComposeStaffRoll(std::vector<SystemUiSprite>* list, int width, int height);

}  // namespace torvex
