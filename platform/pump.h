// The message pump of the main thread (MsgWaitForMultipleObjects,
// PeekMessage, PostQuitMessage). Everything here runs on the thread that
// called InitPump, except WaitableEvent::Set, PostQuit and PostToPump.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace torvex {

/// Creates the GUI application object once (argc/argv are kept by the
/// backend). False with an error text when no window system can be opened.
bool InitPump(int* argc, char** argv, std::string* error = nullptr);
/// True once InitPump succeeded and until ShutdownPump.
bool IsPumpReady();
/// True on a thread other than the one that called InitPump, while the
/// pump is ready (a worker of the program); false on the pump's thread and
/// wherever no pump runs.
bool IsOffPumpThread();
/// Destroys the application object (after every window is gone). After
/// BeginQuitEnd it marks the quit's saving done, and when the display has
/// gone meanwhile it ends the process there (see BeginQuitEnd).
void ShutdownPump();
/// Name of the window-system platform in use ("xcb", "offscreen", ...).
std::string PumpPlatformName();
/// Sets XDG_RUNTIME_DIR, for the window system libraries, to the runtime
/// folder the locks use (StartupRuntimeFolder) when it names no folder of
/// IsOwnPrivateFolder; where there is none, to a fresh private folder that
/// is removed at exit. InitPump does this first.
void EnsureRuntimeFolder();
/// For a program that makes its own toolkit application object (the tools),
/// before it does, what InitPump does first: the display check
/// (HasDisplayForPlatform), then EnsureRuntimeFolder. Without a display it
/// writes one line, "<program>: <reason>", to standard error and answers
/// false; the program then ends with a failure status.
bool PrepareToolkitStart(const char* program, int argc, char** argv);

/// A waitable event (manual or auto reset). Set may be called from any
/// thread and wakes a WaitEventOrMessage of the main thread.
class WaitableEvent final {
 public:
  explicit WaitableEvent(bool manual_reset = true, bool initially_set = false);
  WaitableEvent(const WaitableEvent&) = delete;
  WaitableEvent& operator=(const WaitableEvent&) = delete;
  void Set();
  void Reset();
  bool IsSet() const { return m_set.load(std::memory_order_acquire); }
  /// Answers true and, for an auto-reset event, clears it.
  bool TryConsume();

 private:
  std::atomic<bool> m_set;
  bool m_manual_reset;
};

/// Answers of WaitEventOrMessage (numeric values are part of the contract).
enum class WaitResult : int { kSignalled = 0, kTimedOut = 1, kMessageArrived = 2, kFailed = 3 };

/// Waits up to `timeout_ms` for the event (null: none) or for any window
/// message or input. Messages that arrive are dispatched before it answers
/// kMessageArrived; a pending quit also answers kMessageArrived. Fails
/// without a pump or off the main thread.
WaitResult WaitEventOrMessage(WaitableEvent* event, std::uint32_t timeout_ms);
/// When the outermost WaitEventOrMessage now running, or the last one that
/// ran, delivered its first message (NowUs); 0 while it has delivered none.
/// What a wait's dispatch runs (a click's script) is then told apart from the
/// wait itself.
std::uint64_t OuterWaitWokeUs();

/// Dispatches every message already queued, without waiting. Answers the
/// number of events delivered (0 when there were none).
int PumpPendingMessages();

/// The quit latch (WM_QUIT): the first PostQuit stores its exit code and
/// stays raised until ClearQuit. Every nested pump sees it; only the
/// top-level loop acts on it. Any thread.
void PostQuit(int exit_code);
bool IsQuitPending();
int QuitExitCode();
void ClearQuit();

/// `listener` runs once, when the quit latch is first raised: on the thread
/// that raised it, or for SIGTERM, SIGINT and SIGHUP on a thread of its own,
/// whatever the main thread is doing then (held in a wait of the window
/// system's driver, say). The program starts its shutdown watchdog there, so a quit
/// whose way out blocks still ends in time. Set it before
/// InstallQuitSignalHandlers.
void SetQuitListener(std::function<void()> listener);

/// The main thread has left its loop to carry out a quit and dispatches no
/// more; the quit's saving runs until ShutdownPump. A display that goes away
/// from now on is not handed to the lost-display handler. Once the saving is
/// whole, `end_now` ends the process with the quit's exit code, called once:
/// by the toolkit's thread that saw the display go, as soon as ShutdownPump
/// begins, or by ShutdownPump itself in place of the toolkit's teardown,
/// which would wait for that thread. Main thread, once.
void BeginQuitEnd(std::function<void()> end_now);

/// SIGTERM, SIGINT and SIGHUP raise the quit latch with exit code 0 and wake
/// the pump through a pipe it watches; a SIGHUP the process was started to
/// ignore (nohup) stays ignored. May be called before InitPump (the latch is
/// raised at once); call it again after InitPump to connect the pump.
void InstallQuitSignalHandlers();

/// What the program does when its window system goes away under it (the X
/// server or the Wayland compositor ended): called once, on the main thread,
/// from inside the toolkit, which ends the process with its own teardown as
/// soon as this returns; so the handler saves what a quit saves and ends the
/// process itself. Waits of the pump answer at once from then on. Should the
/// toolkit tell of the loss again while the handler runs (a step of it
/// reached the toolkit), the handler is called again from there, and goes on
/// with its end from where it was without returning; another thread of the
/// toolkit that tells of it waits for that end.
void SetDisplayLostHandler(std::function<void()> handler);
/// Work the program finishes before it ends for a lost display, as a quit
/// lets it finish: a slot save the player confirmed (its three calls), a
/// new save put into a series of slots. While at least one runs, the waits
/// deliver calls posted to the pump and see the quit latch as always, but
/// leave the window system's own events (its input, its notices) and the
/// events posted to windows for after the last one ends (a wait for the
/// player begun inside it, with an input hold of its own, takes them as
/// always). A close of a game window that the window system brings
/// meanwhile (the close box, Alt+F4, a window manager's close message, a
/// compositor's close) raises the quit latch at once, as SIGTERM does, so
/// the work runs on as under any quit; the window's own close comes after
/// it. The waits look at the
/// display's connection themselves: a
/// display lost meanwhile raises the quit latch, so the work runs on as
/// under any quit, and the display-lost handler runs when the last one ends
/// (or kDeferredDisplayEndMs after the loss, should the work take longer),
/// from the program's own code instead of from inside the toolkit. Main
/// thread; the program's work may be nested inside the toolkit's dispatch.
inline constexpr int kDeferredDisplayEndMs = 3000;
void BeginDisplayEndDeferral();
void EndDisplayEndDeferral();
class DisplayEndDeferral final {
 public:
  DisplayEndDeferral() { BeginDisplayEndDeferral(); }
  ~DisplayEndDeferral() { EndDisplayEndDeferral(); }
  DisplayEndDeferral(const DisplayEndDeferral&) = delete;
  DisplayEndDeferral& operator=(const DisplayEndDeferral&) = delete;
};
/// Called once, on the main thread, when the display was found lost while
/// such work runs: the end waits for the work (the program tells so).
void SetDisplayLossDeferredHandler(std::function<void()> handler);

/// What the program does when the toolkit cannot connect to its window
/// system while InitPump makes the application object (the display check
/// reached it, but it went away since): called once with the toolkit's
/// reason (its first line, at most 160 bytes), from inside the toolkit, which
/// aborts as soon as this returns; so the handler reports and ends the
/// process itself. Without one, or when it returns, the process ends with
/// status 1.
void SetToolkitStartFailureHandler(std::function<void(const std::string& reason)> handler);

/// Runs `fn` on the main thread from the pump (a posted message). Any thread.
void PostToPump(std::function<void()> fn);
/// Wakes a waiting pump without a message. Any thread.
void WakePump();
/// A repeating timer of the main thread that needs no window (a thread timer):
/// `fn` runs from the pump's dispatch every `interval_ms`. Answers its id, or
/// 0 without a pump. Main thread.
int StartThreadTimer(int interval_ms, std::function<void()> fn);
/// Stops the timer of that id; 0 and unknown ids are ignored.
void StopThreadTimer(int id);
/// Input events and posted calls delivered so far (timers and window-system
/// housekeeping not counted). Main thread.
std::uint64_t InputAndCallCount();

/// Input events as the waits see them (PeekMessage on input).
/// kMouseMove, kMouseLeave and kFocusOut are notes (see BeginPointerNotes).
enum class InputKind : std::uint8_t {
  kMouseDown, kMouseUp, kMouseDoubleClick, kWheel, kKeyDown, kKeyUp, kMouseMove, kMouseLeave, kFocusOut
};
enum class MouseButton : std::uint8_t { kNone, kLeft, kRight, kMiddle, kX1, kX2 };
/// Bit masks of kinds for PeekInputEvent.
inline constexpr std::uint32_t InputKindBit(InputKind kind) { return 1u << static_cast<unsigned>(kind); }
/// Buttons, wheel and keys (the kinds that are held).
inline constexpr std::uint32_t kAnyInput = 0x3Fu;
/// Pointer moves, the pointer leaving the window and the window losing the
/// keyboard focus.
inline constexpr std::uint32_t kPointerNotes = InputKindBit(InputKind::kMouseMove) |
                                               InputKindBit(InputKind::kMouseLeave) |
                                               InputKindBit(InputKind::kFocusOut);
inline constexpr std::uint32_t kModShift = 1, kModControl = 2, kModAlt = 4;

struct InputEvent {
  InputKind kind = InputKind::kMouseDown;
  MouseButton button = MouseButton::kNone;
  int key = 0;          ///< Windows virtual-key code for key events
  bool auto_repeat = false;
  int x = 0, y = 0;     ///< client coordinates for mouse events
  int wheel_delta = 0;  ///< multiples of 120, positive away from the user
  /// The sideways wheel (a tilt, or a touchpad's sideways swipe), multiples
  /// of 120, positive to the right whatever sign the window system gives.
  int wheel_delta_x = 0;
  std::uint32_t modifiers = 0;
  std::u16string text;  ///< the characters a key press types (WM_CHAR), may be empty
  std::uint64_t time_ms = 0;  ///< NowMs when the event arrived
};

/// While at least one hold is active, input for our windows is held in a
/// queue instead of being delivered, so waits can look at it or take it.
/// EndInputHold at depth 0 delivers what is still held.
void BeginInputHold();
void EndInputHold();
/// RAII form of the hold.
class InputHoldScope final {
 public:
  InputHoldScope() { BeginInputHold(); }
  ~InputHoldScope() { EndInputHold(); }
  InputHoldScope(const InputHoldScope&) = delete;
  InputHoldScope& operator=(const InputHoldScope&) = delete;
};
/// While at least one is active (and input is held), pointer moves, leaves
/// and focus losses of our windows are also queued as notes: they still
/// reach their window at once (hover keeps working) and the queue keeps a
/// copy for the wait, with a run of moves kept as its latest one. Notes are
/// never delivered again.
void BeginPointerNotes();
void EndPointerNotes();
class PointerNotesScope final {
 public:
  PointerNotesScope() { BeginPointerNotes(); }
  ~PointerNotesScope() { EndPointerNotes(); }
  PointerNotesScope(const PointerNotesScope&) = delete;
  PointerNotesScope& operator=(const PointerNotesScope&) = delete;
};
/// While at least one is active (and input is held), pointer moves and the
/// pointer leaving our windows are dropped: they reach no window and no
/// wait (a wait that swallows the pointer, such as the staff roll). Notes
/// asked for at the same time are not taken; a focus loss still arrives.
void BeginPointerDrop();
void EndPointerDrop();
class PointerDropScope final {
 public:
  PointerDropScope() { BeginPointerDrop(); }
  ~PointerDropScope() { EndPointerDrop(); }
  PointerDropScope(const PointerDropScope&) = delete;
  PointerDropScope& operator=(const PointerDropScope&) = delete;
};
/// Oldest held event whose kind is in `kinds`; `remove` takes it (it is then
/// never delivered). False when none is held.
bool PeekInputEvent(InputEvent* out, std::uint32_t kinds = kAnyInput, bool remove = false);
/// Oldest held event that `match` accepts, taken (it is then never
/// delivered). False when none is held.
bool TakeHeldInput(const std::function<bool(const InputEvent&)>& match, InputEvent* out = nullptr);
/// Number of held input events.
std::size_t HeldInputCount();
/// Delivers every held event to its window now.
void DispatchHeldInput();
/// Takes the oldest held event whose kind is in `kinds` and delivers it to
/// its window now, so a wait can pass on what it does not handle in the
/// order it came. False when none is held.
bool DeliverHeldInput(std::uint32_t kinds);
/// Drops every held event.
void DiscardHeldInput();

/// Seconds since the process was started by the system (before main);
/// negative when unknown.
double ProcessUptimeSeconds();

/// Posts a key event (kKeyDown or kKeyUp) to the window that takes the
/// keyboard: a dialog or other toolkit window of ours (a modal dialog also
/// when nothing of ours has the focus) gets it as its own key, for its
/// focused control, at once; otherwise it goes where InjectInputEvent sends
/// keys. Main thread.
bool PostKeyToFocus(const InputEvent& event);
/// True while a modal dialog of ours is shown and a window of ours has the
/// keyboard focus: the keys are the dialog's even when the window system
/// left the focus on the window it blocks (no window manager).
bool ModalDialogHasKeyboard();

/// Watches the input that passes the seam without being held: every key
/// event of any window of ours and the pointer input of the engine windows,
/// as it is delivered (`engine_window` tells which). `menu_key` tells that
/// the window's menu takes the key event: one of its menus is open, or its
/// bar holds the keyboard (the Escape that leaves the bar included). Held
/// input is not shown here (the wait that takes it sees it), nor is held
/// input delivered later. An empty function removes the watcher. Main thread.
using InputWatcher = std::function<void(const InputEvent& event, bool engine_window, bool menu_key)>;
void SetInputWatcher(InputWatcher watcher);

/// Posts an input event where the window system sends it (pointer: the
/// first live window's drawing child, keys: that window); same way after.
/// The test steps' input, and a pointer placed where it already was (a move
/// the window system does not report).
bool InjectInputEvent(const InputEvent& event);

}  // namespace torvex
