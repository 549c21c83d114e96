// The number of movie waits running (a script's WaitMovieEnd or the
// scenario's own movie waits), which the scenario's input handling reads.
// Main thread only.
#pragma once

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

}  // namespace torvex
