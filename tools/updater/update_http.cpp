// The updater's HTTPS client.
#include "tools/updater/update_http.h"

#include <algorithm>
#include <climits>

#include "platform/http.h"
#include "platform/text.h"

namespace torvex::update {

// Checks a URL, runs one GET through the platform's HttpGet and turns a failure status into a
// message for the player. GetText is Get with a sink that appends to a string, so both share the
// scheme check, the byte limit and the cancel flag. Plain http passes only for the loopback names
// tested here, and only with allowLoopbackHttp set. EncodeUrlPath stands apart: it turns a
// relative path into URL text.
bool IsLoopbackHostName(std::string_view host) {
  return EqualsNoCase(host, "127.0.0.1") || EqualsNoCase(host, "localhost") || host == "::1" || host == "[::1]";
}

std::string EncodeUrlPath(std::u16string_view path) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : WideToUtf8(path)) {
    // A plain char can be negative from 0x80 up and would index kDigits out of range. As unsigned,
    // 0xE3 splits into 14 and 3 and gives %E3.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '/') {
      out += '/';
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kDigits[byte >> 4];
      out += kDigits[byte & 15];
    }
  }
  return out;
}

bool UpdateHttp::Get(std::string_view url, std::uint64_t max_bytes, const Sink& sink,
                     const std::atomic<bool>* cancel, std::string* error, std::uint64_t time_limit_ms) const {
  error->clear();
  UrlParts parts;
  if (!SplitUrl(url, &parts) || parts.host.size() > 255 || parts.path.size() > 2047) {
    *error = "URL の形が違います";
    return false;
  }
  const bool plain_http = parts.scheme == "http";
  if (parts.scheme != "https" && !(plain_http && allowLoopbackHttp && IsLoopbackHostName(parts.host))) {
    *error = "https 以外の URL は使えません";
    return false;
  }
  HttpGetRequest request;
  request.url = std::string(url);
  request.user_agent = std::string(kUpdateUserAgent);
  request.allow_http = plain_http;
  request.max_body_bytes = max_bytes;
  // The limit has 64 bits and the field is a long, so a larger value is capped instead of wrapping
  // to a negative one.
  request.total_timeout_ms = static_cast<long>(std::min<std::uint64_t>(time_limit_ms, LONG_MAX));
  const HttpGetResult result = HttpGet(request, sink, cancel);
  switch (result.status) {
    case HttpGetStatus::kOk: return true;
    case HttpGetStatus::kBadUrl: *error = "URL の形が違います"; break;
    case HttpGetStatus::kNoSession: *error = "通信の準備に失敗しました"; break;
    case HttpGetStatus::kCertificate: *error = "サーバーの証明書を確かめられません"; break;
    case HttpGetStatus::kTransport:
      *error = "つながりませんでした (" + std::to_string(result.library_code) + ")";
      break;
    case HttpGetStatus::kHttpStatus:
      *error = "サーバーの返事が " + std::to_string(result.http_status) + " でした";
      break;
    case HttpGetStatus::kCancelled: *error = "中止しました"; break;
    case HttpGetStatus::kReadFailed: *error = "受け取りの途中で切れました"; break;
    case HttpGetStatus::kTooLarge: *error = "決まった大きさより多く届きました"; break;
    case HttpGetStatus::kSinkRefused:
      // A sink may have put its own text into the same string; the general message only fills a
      // gap.
      if (error->empty()) *error = "中止しました";
      break;
  }
  return false;
}

bool UpdateHttp::GetText(std::string_view url, std::uint64_t max_bytes, std::string* body,
                         const std::atomic<bool>* cancel, std::string* error) const {
  // The sink appends, so old text has to go first; a URL refused before the transfer leaves the
  // body empty.
  body->clear();
  return Get(
      url, max_bytes,
      [body](const std::uint8_t* data, std::size_t size) {
        body->append(reinterpret_cast<const char*>(data), size);
        return true;
      },
      cancel, error);
}

}  // namespace torvex::update
