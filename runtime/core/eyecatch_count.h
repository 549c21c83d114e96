// How many eyecatches and scene transitions are on screen. The players of
// the scene transitions raise it when one starts and lower it when it ends;
// the save gate of the 2D modes and the menus read it, which is why it sits
// below both of them. It is one count for the whole program because the
// screen is one: an atomic, so a reader on another thread never sees a torn
// value.
#pragma once

namespace torvex {

/// 1 or more while an eyecatch or a scene transition plays.
int EyecatchCount();
void RaiseEyecatchCount();
/// Never below 0.
void LowerEyecatchCount();

}  // namespace torvex
