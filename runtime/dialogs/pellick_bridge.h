// The runtime's side of the system-information library Pellick: bound at
// run time through the plug-in loader (so it obeys the game's allow list),
// handed the drive-query budget, and asked to show its modal dialog over an
// owner window. What the author must fix is said in message boxes.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "platform/module.h"
#include "platform/window.h"

namespace torvex {

/// The process-wide binding, created on first use.
struct PellickHost final {
  std::atomic<int> driveBudgetMs{0};  ///< 0: never set, not passed on
  std::mutex lock;                    ///< serialises binding
  ModuleHandle module = nullptr;
  void* showEntry = nullptr;  ///< ShowPellickDialog once bound

  static PellickHost& Instance();
};

/// Stores min(max(ms, 100), 30000) and answers it.
int SetPellickDriveTimeout(int ms);
/// The stored budget; 0 while never set.
int GetPellickDriveTimeout();
/// Binds the library once (later calls reuse the binding); false with the
/// author's error text and the "Plugin Error" box when it cannot.
bool BindPellickDll(PellickHost& host, std::string* error);
/// Shows the library's dialog over the owner (modal); false after the
/// "System Info" error box when the library cannot be used.
bool ShowPellick(WindowHandle owner);

/// Tests: forgets the binding and the budget.
void ResetPellickHostForTest();

}  // namespace torvex
