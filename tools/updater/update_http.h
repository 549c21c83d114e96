// The updater's only network client: a GET over https (plain http only to
// loopback hosts, and only when allowed) whose body streams into a sink,
// with a byte limit, a cancel flag and one message for every failure.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace torvex::update {

inline constexpr std::string_view kUpdateUserAgent = "TORVEX-Update/1.2";

class UpdateHttp final {
 public:
  using Sink = std::function<bool(const std::uint8_t* data, std::size_t size)>;

  bool allowLoopbackHttp = false;

  /// `error` is cleared first; on failure it holds the player's message (or
  /// one the sink left there). With `time_limit_ms` the whole transfer must
  /// end within it; a body still arriving then fails as one that broke off.
  bool Get(std::string_view url, std::uint64_t max_bytes, const Sink& sink, const std::atomic<bool>* cancel,
           std::string* error, std::uint64_t time_limit_ms = 0) const;
  /// The whole body as text; on failure `body` may hold a partial download.
  bool GetText(std::string_view url, std::uint64_t max_bytes, std::string* body, const std::atomic<bool>* cancel,
               std::string* error) const;
};

/// "127.0.0.1", "localhost", "::1" or "[::1]" (ASCII case ignored).
bool IsLoopbackHostName(std::string_view host);
/// A relative path as a URL path: `\` and `/` become `/`; letters, digits
/// and "-._~" stay; every other byte of its UTF-8 becomes %XX.
std::string EncodeUrlPath(std::u16string_view path);

}  // namespace torvex::update
