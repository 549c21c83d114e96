// HTTP GET over the network library: a synchronous request whose body is
// streamed to a sink, with a byte limit, a cancel flag and time-outs. The
// caller words failures; this layer only says what happened.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace torvex {

/// The parts of an absolute URL; false when it cannot be split.
struct UrlParts final {
  std::string scheme;  ///< lower case
  std::string host;    ///< as written; an IPv6 address keeps its brackets
  std::string path;    ///< "/" when empty
};
bool SplitUrl(std::string_view url, UrlParts* parts);

struct HttpGetRequest final {
  std::string url;
  std::string user_agent;
  bool allow_http = false;  ///< plain http for this request (redirects stay https only)
  std::uint64_t max_body_bytes = 0;
  static constexpr long kConnectTimeoutMs = 10000;
  static constexpr long kReceiveTimeoutMs = 30000;  ///< no byte for this long ends the transfer
  long total_timeout_ms = 0;        ///< the whole transfer ends by then (0: no limit)
};

enum class HttpGetStatus {
  kOk,
  kBadUrl,
  kNoSession,          ///< the library could not start a transfer
  kCertificate,        ///< the server's certificate could not be verified
  kTransport,          ///< connect, TLS or send failed; `library_code` says why
  kHttpStatus,         ///< an answer other than 200; `http_status` holds it
  kCancelled,
  kReadFailed,         ///< the body broke off
  kTooLarge,           ///< more than max_body_bytes arrived
  kSinkRefused,
};

struct HttpGetResult final {
  HttpGetStatus status = HttpGetStatus::kNoSession;
  int library_code = 0;
  long http_status = 0;
};

/// Receives the body block by block; false stops the transfer.
using HttpSink = std::function<bool(const std::uint8_t* data, std::size_t size)>;
/// Runs the request on the calling thread. TLS 1.2 or newer, certificates
/// verified against the system's store (or the test store), redirects
/// followed to https only. The cancel flag is read while data arrives and
/// while the connection waits.
HttpGetResult HttpGet(const HttpGetRequest& request, const HttpSink& sink, const std::atomic<bool>* cancel);

/// Test seam: a CA bundle file trusted in place of the system's store
/// (empty restores the default). Never set by the programs themselves.
void SetHttpTestCaFile(std::string_view path);

}  // namespace torvex
