// The waits of the scenario run: the timed wait of effects and moves and
// the click wait at the end of a line. Each runs its own message loop on the
// main thread: input is held for the wait and taken by it, frames come from
// the keep-alive, and a quit stays latched for the outer loops.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace torvex {

/// Waits `ms` (nothing for 0 or less). A click, Return or space ends it at
/// once; Ctrl held shortens it to the skip delay; skip mode passes waits
/// above 60 ms with one pump.
void ScenarioWaitMs(int ms);
/// Waits while `playing` answers true (a voice, say). Every input goes on to
/// the window as without the wait; nothing cuts the wait short or finishes
/// what runs on screen. False when a quit arrived during the wait's pump.
bool ScenarioPlaybackWait(const std::function<bool()>& playing);
/// Waits until the player advances the line (click, Return, space, wheel,
/// gesture, auto mode, skip mode, Ctrl skip), a quit or a scene-back or
/// backlog-jump request. While the line is shown it also hides and restores
/// the message window, opens the backlog and switches auto and skip mode.
void ScenarioClickWait();
/// Raised by the message command after every line; the click wait starts a
/// line's backlog thumbnail (detail confirmation style) when it changes.
extern std::uint32_t clickWaitGeneration;
/// The system script's string variable `name`; empty without an engine.
std::string ReadSystemVarString(const std::string& name);
/// True without a main window or when it is the active window.
bool IsGameWindowInFront();
/// Ctrl or the pad's right shoulder held now, while the game window is in
/// front (or there is none). Asked of the live key state, so its release
/// counts whichever loop took it (a line, a choice, a screen, a movie).
bool IsSkipKeyHeld();
/// Ctrl skipping applies now: the skip key is held and the line or
/// transition was read before (`read`) or `config.ctrlSkipMode` lets Ctrl
/// pass unread ones too.
bool IsCtrlSkipHeld(bool read);
/// Read state of the line now shown (the click wait's Ctrl skip uses it).
extern bool currentLineRead;

/// Called once per pass of a wait loop, after its pump (tests drive a
/// virtual clock and inject input from it); empty restores nothing.
void SetScenarioWaitPassHookForTesting(std::function<void()> hook);

}  // namespace torvex
