/*
 * Keeps one handler slot per kind and routes the public setters and deliver calls to it. A
 * delivery runs the handler before it returns, and its result tells only that a handler was
 * installed, not what it did with the action. The mark for a title closed from outside is a
 * separate atomic flag that the handlers do not touch.
 */
#include "runtime/screens/action_handlers.h"

#include <atomic>
#include <utility>

#include "runtime/api/host/title_screen.h"

namespace torvex {
namespace {

// Indexes the handler array; kKinds is its size, so a new kind goes before it.
enum Kind { kMenu, kTitle, kSystemMenu, kMenuBar, kMessageWindow, kKinds };

ActionHandler& Slot(Kind kind) {
  static ActionHandler handlers[kKinds];
  return handlers[kind];
}

bool Deliver(Kind kind, const std::string& action_id) {
  // A copy, so that a handler may replace itself while it runs.
  ActionHandler handler = Slot(kind);
  // Calling an empty std::function would throw, so an uninstalled kind ends here.
  if (!handler) return false;
  handler(action_id);
  return true;
}

std::atomic<bool> g_title_closed_externally{false};

}  // namespace

void SetMenuActionHandler(ActionHandler handler) { Slot(kMenu) = std::move(handler); }
void SetTitleActionHandler(ActionHandler handler) { Slot(kTitle) = std::move(handler); }
void SetSystemMenuActionHandler(ActionHandler handler) { Slot(kSystemMenu) = std::move(handler); }
void SetMenuBarActionHandler(ActionHandler handler) { Slot(kMenuBar) = std::move(handler); }
void SetMessageWindowActionHandler(ActionHandler handler) { Slot(kMessageWindow) = std::move(handler); }

bool DeliverMenuAction(const std::string& id) { return Deliver(kMenu, id); }
bool DeliverTitleAction(const std::string& id) { return Deliver(kTitle, id); }
bool HasTitleActionHandler() { return static_cast<bool>(Slot(kTitle)); }
bool DeliverSystemMenuAction(const std::string& id) { return Deliver(kSystemMenu, id); }
bool DeliverMenuBarAction(const std::string& id) { return Deliver(kMenuBar, id); }
bool DeliverMessageWindowAction(const std::string& id) { return Deliver(kMessageWindow, id); }

bool IsTitleVisible() { return GetTitleState().showing; }

void MarkTitleClosedExternally() { g_title_closed_externally.store(true); }
// Reads and clears in one atomic step, so one mark is reported to one reader only.
bool WasTitleClosedExternally() { return g_title_closed_externally.exchange(false); }

}  // namespace torvex
