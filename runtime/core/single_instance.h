// The single-instance rule: an exclusive lock on a file named after the key.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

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

  /// Takes the lock of `key` in `folder` (empty: in the first folder of the
  /// chain of runtime folders, RuntimeFolderStepAt, that can be used and in
  /// which the lock file can be made). False when another process (or
  /// another lock of this one) holds it, or when no folder takes the lock
  /// file; `error` says which: "already running", or each folder that
  /// refused with its reason, "<folder> (<reason>); ...".
  bool Acquire(std::string_view key, std::string_view folder, std::string* error = nullptr);
  /// The same lock on a file of a fixed, safe name (no `/`, not a dot name),
  /// for locks whose name another program derives on its own.
  bool AcquireFile(std::string_view file_name, std::string_view folder, std::string* error = nullptr);
  /// AcquireFile telling a lock held by someone else (kHeld) from a lock
  /// that cannot be taken at all (kFailed: bad name, no folder, a link).
  enum class Attempt { kAcquired, kHeld, kFailed };
  Attempt TryAcquireFile(std::string_view file_name, std::string_view folder, std::string* error = nullptr);
  bool held() const { return m_fd >= 0; }
  /// The lock file this object holds; after an attempt that found the lock
  /// held (kHeld), the one the other process holds.
  const std::string& path() const { return m_path; }
  void Release();

 private:
  int m_fd = -1;
  std::string m_path;
};

/// The first copy's ear for later starts of the same game: a local stream
/// socket beside the lock file (`<lock>.raise`, mode 0600), on a thread of
/// its own that sleeps until a start connects. A request from a process of
/// the same user runs `on_request` on that thread; others are dropped.
class SingleInstanceBeacon final {
 public:
  SingleInstanceBeacon() = default;
  ~SingleInstanceBeacon();
  SingleInstanceBeacon(const SingleInstanceBeacon&) = delete;
  SingleInstanceBeacon& operator=(const SingleInstanceBeacon&) = delete;

  /// Only while this process holds the lock at `lock_path` (a socket file
  /// left there by a copy that is gone is replaced). False when the socket
  /// cannot be made; the game runs on without it.
  bool Listen(const std::string& lock_path, std::function<void()> on_request, std::string* error = nullptr);
  /// Ends the thread and removes the socket file.
  void Stop();
  bool listening() const { return m_listen >= 0; }

 private:
  void Serve();
  int m_listen = -1;
  int m_wake[2] = {-1, -1};
  std::string m_path;
  std::function<void()> m_on_request;
  std::thread m_thread;
};

/// Asks the copy that holds the lock at `lock_path` to bring its window to
/// the front; true once it has taken the request.
bool RequestSingleInstanceRaise(const std::string& lock_path, std::uint32_t timeout_ms = 1000);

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
/// (empty: in any folder of the chain of Acquire; none is made). A missing
/// lock file is not held.
bool IsLockFileHeld(std::string_view file_name, std::string_view folder = {});

}  // namespace torvex
