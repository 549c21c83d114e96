// The staff roll: its pictures (written by the StaffRoll object; the
// timing settings live in the layout of runtime/screens/staff_roll_fit.h),
// the blocking player that shows the cut pages, scrolls the strips under
// falling petals and ends with the ending and fade-out pictures, and the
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

/// One falling petal, in design pixels and seconds.
struct StaffRollPetal {
  float x = 0, y = 0;
  float driftX = 0;      ///< px/s sideways
  float fallSpeed = 0;   ///< px/s down
  float phase = 0;       ///< radians of the swing
  float phaseSpeed = 0;  ///< radians per second
  float swing = 0;       ///< px of the swing
  int image = 0;         ///< into the petal pictures
  float scale = 1;
};

struct StaffRollState {
  StaffRollImage background;
  std::vector<StaffRollImage> pages;
  std::vector<StaffRollImage> petals;  ///< the petal pictures
  std::vector<StaffRollPetal> petalInstances;
  StaffRollImage ending;
  StaffRollImage fadeOut;
  // What the player shows now.
  bool running = false;
  float scrollOffset = 0;
  int firstScrolledPage = 0;  ///< the cut count: pages shown as cuts are not scrolled
  int cutPage = -1;
  float cutZoom = 1, cutAlpha = 0;
  float endingAlpha = 0, fadeOutAlpha = 0;
};
StaffRollState& GetStaffRollState();

/// Empties pages, petal pictures and petals and drops the background and
/// the ending; the fade-out picture and the settings stay.
void ClearStaffRoll();
/// Drops every picture, the fade-out one too (shutdown).
void ReleaseStaffRollPictures();
/// Loads a picture into a slot; empty or unloadable leaves it empty. The
/// picture it replaces is released.
void SetStaffRollBackground(const std::string& path);
void AddStaffRollPage(const std::string& path);
void AddStaffRollPetal(const std::string& path);
void SetStaffRollEnding(const std::string& path, int ms);
void SetStaffRollFadeOut(const std::string& path, int fade_ms, int hold_ms);
/// Outside 0..3: 0.
void SetStaffRollMode(int mode);
/// Each at least 100 ms.
void SetStaffRollCutTiming(int fade_ms, int hold_ms);

/// Plays the staff roll inside a nested pump, drawing its own frames; true
/// when it ran to its end, false when skipped, ended by a quit or there are
/// no pages.
bool PlayStaffRoll();

/// Appends the staff roll's sprites for a frame buffer of that size.
void ComposeStaffRoll(std::vector<SystemUiSprite>* list, int width, int height);

}  // namespace torvex
