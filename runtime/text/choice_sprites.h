// The choice list as render-core sprites: frame pictures in their states,
// labels, show and hide animations, the time gauge and the page arrows; the
// hit test of the arrows and the grid's keyboard navigation. Works on the
// entries of choice_settings.h after their layout. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

struct SystemUiSprite;

/// Makes the frame and label textures of every entry (kept in the entry's
/// texture ids) and takes each entry's size from its normal picture.
void LoadSelectImages();
/// Draws the labels again of the entries whose text area the layout
/// changed since their labels were drawn (a grid narrows its entries).
void RefreshSelectLabels();
/// Releases every texture the choice made and empties the sprite list.
void ReleaseSelectTextures();
/// Rebuilds the sprite list in client pixels (design x scale + offset).
void BuildSelectSprites(double scale, int offX, int offY, int hover, int pressed, std::uint64_t startTick,
                        bool showing, bool hiding);
/// The text-mode list as one client-size picture (redrawn when the highlight
/// or the size changes) and, while a time limit runs, its gauge above the
/// list; client pixels.
void BuildTextSelectSprites(int clientW, int clientH, int highlighted);
/// Appends the current sprite list (the frame composition calls it).
void AppendSelectSprites(std::vector<SystemUiSprite>* list);
const std::vector<SystemUiSprite>& GetSelectSprites();
/// Empties the sprite list drawn above the layers (the choice panels); the
/// caller recomposes the frame.
void ClearHudSprites();
/// -1 on the up arrow, 1 on the down arrow, 0 elsewhere (client pixels).
int HitTestSelectArrows(int x, int y, double scale, int offX, int offY);
/// The grid's arrow-key move from the focus; the new focus or -1.
int NavigateSelectGrid(int focus, int dx, int dy);
/// The longest delay + duration of the show (or hide) animations; 0 without one.
int MaxSelectAnimationMs(bool showing);
/// Progress 0..1 of an ease-out cubic that starts `delay` after `startTick`.
double SelectEase(std::uint64_t startTick, int delay, int duration);

}  // namespace torvex
