// The update check: fetch update.txt and update.sig from the primary server
// (the backup only when the primary cannot deliver), verify the signature
// before reading a line, parse, match the work and compare versions.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/updater/manifest.h"

namespace torvex::update {

/// A base URL: 10 to 1,024 characters ending in `/`, https (or http to a
/// loopback host when allowed), no blanks, controls, quotes, `<>\`, `?#@`.
bool IsValidServerUrl(std::string_view url, bool allow_loopback_http);
/// The host of the text after "http://": "127.0.0.1", "localhost" or "[::1]".
bool IsLoopbackHost(std::string_view text_after_scheme);
/// One or two base URLs joined by `|`, no repeats (ASCII case ignored).
bool ParseServerList(std::string_view list, bool allow_loopback_http, std::vector<std::string>* servers);

class UpdateChecker final {
 public:
  struct Settings final {
    std::string servers;
    std::string publicKey;
    std::string appId;
    std::string currentVersion;
    bool allowLoopbackHttp = false;
  };
  enum class Result { kAvailable = 0, kLatest = 1, kError = 2 };
  /// (url, byte limit, body, error) → bool.
  using FetchFunction = std::function<bool(const std::string& url, std::uint64_t limit, std::string* body,
                                           std::string* error)>;

  static Result Fetch(const Settings& settings, UpdateManifest* manifest, std::string* error,
                      const std::atomic<bool>* cancel, std::size_t* server_index = nullptr);
  static Result FetchWith(const Settings& settings, const FetchFunction& fetch, UpdateManifest* manifest,
                          std::string* error, const std::atomic<bool>* cancel, std::size_t* server_index = nullptr);
};

}  // namespace torvex::update
