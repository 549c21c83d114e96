// Shared by the Qt files of this folder only: one key mapping for the pump
// and the windows.
#pragma once

#include <cstdint>

class QWindow;

namespace torvex {

/// Qt key code -> Windows virtual-key code (0 when there is none).
int QtKeyToVirtualKey(int qt_key);
/// Windows virtual-key code -> Qt key code (0 when there is none).
int VirtualKeyToQtKey(int vk);
/// Qt::KeyboardModifiers bits -> the kMod* bits of platform/pump.h, and back.
std::uint32_t QtModifiersToKeyMods(int qt_modifiers);
int KeyModsToQtModifiers(std::uint32_t mods);

/// The event the pump posts to an engine window's top-level QWindow when the
/// keyboard asks for the menu bar: Alt pressed and released with nothing in
/// between, or F10. It is no input event, so a wait that holds input does
/// not keep it.
int MenuKeyEventType();

/// True while the keys of the engine window belong to a toolkit control (an
/// open popup menu, or the menu bar taken by the keyboard) rather than to
/// the game; such keys are never held for a wait.
bool KeysBelongToToolkit(const QWindow* window);

}  // namespace torvex
