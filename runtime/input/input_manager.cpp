#include "runtime/input/input_manager.h"

namespace torvex {

InputManager& InputManager::Instance() {
  static InputManager manager;
  return manager;
}

void InputManager::Update() {}
bool InputManager::EscapePressed() const { return false; }
bool InputManager::LeftPressed() const { return false; }
bool InputManager::RightPressed() const { return false; }
bool InputManager::LeftHeld() const { return false; }
bool InputManager::RightHeld() const { return false; }

bool IsCursorInMainClient() { return false; }

std::u16string& GetTextBuffer() {
  static std::u16string buffer;
  return buffer;
}

}  // namespace torvex
