// Showing a script-defined screen: the modal loop of Screen.show with its
// input handling and close paths, and the popup, scroll and minimap setters
// of a definition. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace torvex {

struct SystemUiSprite;

/// Runs the screen of that name until a pick, a cancel or a quit; answers
/// the result text (empty when undefined, without a window or no pick).
std::string ShowScreen(const std::string& name);
/// ShowScreen without the black backdrop: the screen stands over the scene
/// as it was last drawn (a 2D game's pause screen over the stopped game).
std::string ShowScreenOverScene(const std::string& name);
/// What the program does the moment the player picks a button of a shown
/// screen (a cancel picks none), given the button's action: called once the
/// screen has stopped taking the player's input, before it fades out (the
/// engine's hold of the menu's actions from a slot picked on the save
/// screen). Null for nothing.
void SetScreenPickHandler(std::function<void(const std::string& action_id)> handler);
/// 1-based index of the button the last ShowScreen picked, 0 for none.
int GetLastScreenResultIndex();
/// True while a screen is up.
bool IsScreenShowing();
/// Lays the shown screen's picture out again for the client area as it is
/// now, as it was last composed (the frame took another size).
void RecomposeShownScreenForFrameSize();

void SetScreenPopup(const std::string& name, int x, int y, int w, int h, const std::string& animation);
/// The same with the style as a number (0 fade, 1 slide, 2 scale, 3 slide and scale; others 3).
void SetScreenPopup(const std::string& name, int x, int y, int w, int h, int animation);
void SetScreenScrollArea(const std::string& name, double x, double y, double w, double h);
void SetScreenScrollContent(const std::string& name, double left, double top, double right, double bottom);
/// Only on an existing definition.
void SetScreenScroll(const std::string& name, double x, double y);
void SetScreenScrollStep(const std::string& name, double px);
/// The offset rounded half away from zero; 0 for an unknown name.
int GetScreenScrollX(const std::string& name);
int GetScreenScrollY(const std::string& name);
void AddScreenMapItem(const std::string& name, int x, int y, int w, int h, std::uint32_t color = 0xFF586070);
void SetScreenKeepOpen(const std::string& name, const std::string& prefix);
void SetScreenCancelAction(const std::string& name, const std::string& action);
/// The menu action (its code registered with Menu.register) that runs while
/// the screen is shown whenever the window switches between a window and
/// full screen, so that the screen's marks can follow; empty for none. The
/// text is already checked.
void SetScreenModeAction(const std::string& name, const std::string& action);

struct ScreenDef;

/// Makes the textures a definition still lacks (background and its clip
/// bands, buttons, labels), in one upload batch; after a device loss every
/// one of them is made again.
void BuildScreenSprites(const std::string& name);
/// Releases the label and sprite textures of a definition that is cleared
/// or destroyed; while a screen is on display they are kept until the show
/// no longer draws them.
void ReleaseScreenOwnTextures(ScreenDef* screen);
/// Releases what ReleaseScreenOwnTextures kept back.
void ReleaseDeferredScreenTextures();
/// Releases a label texture at once, unless the title's text cache holds
/// it; the id becomes 0 either way.
void ReleaseScreenLabelTexture(std::int32_t* id);
/// Appends the sprites of the shown screen to a composed frame.
void AppendScreenSprites(std::vector<SystemUiSprite>* list);
/// Closes a screen that a keep-open pick left up (fades it out).
void CloseLeftOpenScreen();

}  // namespace torvex
