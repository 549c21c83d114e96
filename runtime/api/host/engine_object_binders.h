// The engine objects whose every method full-language scripts hand straight
// to their subsystem's binder: the layer objects (Mask, MovieLayer, FxMovie,
// Filter, Cutin), BattleFx, Emote and Update. Added once at start-up.
#pragma once

namespace torvex {

void AddEngineObjectBinders();

}  // namespace torvex
