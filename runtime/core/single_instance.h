// The single-instance rule: an exclusive lock on a file named after the key.
#pragma once

#include <string>
#include <string_view>

namespace torvex {

/// The key of the settings tool's default.
inline constexpr std::string_view kDefaultSingleInstanceKey = "RAR Urod Uzaror";

/// Holds the lock until destroyed (or the process ends).
class SingleInstanceLock final {
 public:
  SingleInstanceLock() = default;
  ~SingleInstanceLock();
  SingleInstanceLock(SingleInstanceLock&& other) noexcept;
  SingleInstanceLock& operator=(SingleInstanceLock&& other) noexcept;
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  /// Takes the lock of `key` in `folder` (empty: $XDG_RUNTIME_DIR, else the
  /// temporary folder). False when another process (or another lock of this
  /// one) holds it, or when the lock file cannot be made; `error` says which.
  bool Acquire(std::string_view key, std::string_view folder, std::string* error = nullptr);
  /// The same lock on a file of a fixed, safe name (no `/`, not a dot name),
  /// for locks whose name another program derives on its own.
  bool AcquireFile(std::string_view file_name, std::string_view folder, std::string* error = nullptr);
  /// AcquireFile telling a lock held by someone else (kHeld) from a lock
  /// that cannot be taken at all (kFailed: bad name, no folder, a link).
  enum class Attempt { kAcquired, kHeld, kFailed };
  Attempt TryAcquireFile(std::string_view file_name, std::string_view folder, std::string* error = nullptr);
  bool held() const { return m_fd >= 0; }
  const std::string& path() const { return m_path; }
  void Release();

 private:
  int m_fd = -1;
  std::string m_path;
};

/// The single-instance setting that the Config script (Window.setSingleInstance,
/// Window.setSingleInstanceKey) and config.ini [Window] leave for the start-up
/// check. Unset: the check runs with the game folder as key.
struct PendingSingleInstance final {
  bool on_set = false;
  bool on = true;
  std::string key;  ///< trimmed; empty: the game folder
};
void SetPendingSingleInstance(bool on);
/// False (nothing stored) when the trimmed key is empty.
bool SetPendingSingleInstanceKey(std::string_view key);
PendingSingleInstance GetPendingSingleInstance();
void ResetPendingSingleInstance();

/// The lock file's name for a key: "torvex-<16 hex digits of SHA-256>.lock",
/// so any key text makes a safe file name.
std::string SingleInstanceLockName(std::string_view key);

/// The lock the updater holds while it replaces a game's files:
/// "TORVEX.Update." + the first 16 hex digits of SHA-256 of the game folder
/// (ending with `/`) with A-Z folded to a-z. The game and the updater derive
/// it on their own from the same folder.
std::string UpdaterLockName(std::string_view game_folder);
/// True when another process holds the lock file `file_name` in `folder`
/// (empty: $XDG_RUNTIME_DIR, else the temporary folder). A missing lock file
/// is not held.
bool IsLockFileHeld(std::string_view file_name, std::string_view folder = {});

}  // namespace torvex
