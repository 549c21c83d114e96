// The scenario's wait for the plain movie, and the number of movie waits
// running (a script's WaitMovieEnd or the scenario's own), which the
// scenario's input handling reads. Main thread only.
#pragma once

#include <string>

namespace torvex {

/// Raises the depth for a wait that starts.
void EnterMovieWait();
/// Lowers it when the wait ends; never below 0.
void LeaveMovieWait();
int GetMovieWaitDepth();

/// Holds one level of the depth for its lifetime.
class MovieWaitScope final {
 public:
  MovieWaitScope() { EnterMovieWait(); }
  ~MovieWaitScope() { LeaveMovieWait(); }
  MovieWaitScope(const MovieWaitScope&) = delete;
  MovieWaitScope& operator=(const MovieWaitScope&) = delete;
};

/// Waits while the plain movie plays, keeping frames coming in 16 ms steps
/// and dispatching other input. Escape on the game window ends it while the
/// movie's cancel mode is not 0, and so does a click or key that the movie's
/// cancel input took; both count as skipped. True when the wait ended normally (the
/// movie stopped, Escape skipped it, or a quit was already asked for): the
/// caller then stops the movie. False when the window system asked to quit
/// during the wait: the movie is already stopped and the quit stays latched
/// for the top-level loop. Ends with one log line naming `command`.
bool ScenarioMovieWait(const std::string& command);

}  // namespace torvex
