// The in-window menu bar as the frame draws it: its images and buttons, the
// hovered and pressed button, the hit rectangles the mouse handling tests,
// and the state changes of the MenuBar methods that belong to the drawing.
// The slide progress, mode and scope are kept with the bar's other settings
// by the API host. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/render/render_core.h"

namespace torvex {

struct MenuBarButton {
  std::string actionId;
  int x = 0, y = 0;  ///< bar pixels
  bool enabled = true;
  std::int32_t normal = 0, rollover = 0, active = 0, inactive = 0;
  int width = 0, height = 0;
  std::string images[4];  ///< normal, rollover, active, inactive image names
};

struct MenuBarHitRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct MenuBarLook {
  bool active = false;
  bool applied = false;
  int displayMode = 0;  ///< 1 fades in place, any other value slides from the top
  float inplaceMin = 0.3f, inplaceMax = 1.0f;
  std::string backgroundPath;
  std::int32_t background = 0;
  int backgroundWidth = 0, backgroundHeight = 0;
  std::string logoPath;
  std::int32_t logo = 0;
  int logoX = 0, logoY = 0, logoWidth = 0, logoHeight = 0;
  std::vector<MenuBarButton> buttons;
  int hovered = -1, pressed = -1;
  std::vector<MenuBarHitRect> hitRects;  ///< client pixels, one per button
};
MenuBarLook& GetMenuBarLook();

/// Appends background, logo and buttons for a client `width` wide at the
/// slide progress 0..1 and records the buttons' hit rectangles.
void ComposeMenuBar(std::vector<SystemUiSprite>* list, int width, float progress);

/// MenuBar.setActive: stores mode and scope, clears the active flag for 0
/// or a negative mode; answers "MenuBar.setActive mode=" and the name of the
/// mode now in effect.
std::string MenuBarSetActive(int mode, std::int32_t* stored_mode, std::int32_t* scope);
/// MenuBar.setButtonEnabled: the first button of the action id.
void MenuBarSetButtonEnabled(const std::string& action_id, bool enabled);
/// MenuBar.clearButtons: releases the button textures and forgets the buttons.
void MenuBarClearButtons();

}  // namespace torvex
