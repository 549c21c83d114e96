// Marks a function as an export of the library (everything else is hidden),
// and the guards that keep exceptions inside it.
#pragma once

#define VELAUDIO_EXPORT __attribute__((visibility("default")))

namespace velaudio {

/// Runs `body`, answering `failure` when it throws.
template <typename R, typename F>
R Guard(R failure, F&& body) {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

/// Runs `body`, swallowing what it throws.
template <typename F>
void GuardVoid(F&& body) {
  try {
    body();
  } catch (...) {
  }
}

}  // namespace velaudio
