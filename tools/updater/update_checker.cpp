// The update check.
#include "tools/updater/update_checker.h"

#include "platform/text.h"
#include "tools/updater/signature.h"
#include "tools/updater/update_http.h"

namespace torvex::update {
namespace {

// Decides whether a newer version is offered, asking at most two servers in the order given.
// Settings are checked first, then the manifest and its signature are fetched from the same
// server, and the signature must hold before the manifest is parsed. Fetch supplies the real HTTP
// call, while FetchWith contains the logic and takes the transfer as a function. The backup server
// is for failed transfers only: once a server has delivered both files, its answer is final.
constexpr std::size_t kManifestLimit = 1048576;
constexpr std::size_t kSignatureLimit = 1024;

bool StartsNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool Cancelled(const std::atomic<bool>* cancel) { return cancel != nullptr && cancel->load(); }

}  // namespace

bool IsLoopbackHost(std::string_view text) {
  const std::string_view authority = text.substr(0, text.find('/'));
  std::string_view host;
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    host = close == std::string_view::npos ? std::string_view() : authority.substr(0, close + 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  return IsLoopbackHostName(host);  // a bare ::1 cannot be the host here
}

bool IsValidServerUrl(std::string_view url, bool allow_loopback_http) {
  if (url.size() < 10 || url.size() > 1024 || url.back() != '/') return false;
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    // A '?' or '#' would turn the appended file name into a query or fragment, and '@' would make
    // the text before it user information instead of the host.
    if (byte < 0x20 || byte == 0x7F || c == ' ' || c == '"' || c == '<' || c == '>' || c == '\\' || c == '?' ||
        c == '#' || c == '@') {
      return false;
    }
  }
  if (StartsNoCase(url, "https://")) return true;
  return allow_loopback_http && StartsNoCase(url, "http://") && IsLoopbackHost(url.substr(7));
}

bool ParseServerList(std::string_view list, bool allow_loopback_http, std::vector<std::string>* servers) {
  servers->clear();
  // Two URLs of the maximum 1024 characters and one bar make 2049, so the longest valid list still
  // fits.
  if (list.empty() || list.size() > 2050) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = list.find('|', start);
    const std::string_view piece = list.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    bool ok = servers->size() < 2 && IsValidServerUrl(piece, allow_loopback_http);
    // The same URL twice is refused even if only the case of letters differs, since it would be no
    // backup at all.
    for (const std::string& earlier : *servers) ok = ok && !EqualsNoCase(earlier, piece);
    if (!ok) {
      servers->clear();
      return false;
    }
    servers->emplace_back(piece);
    if (bar == std::string_view::npos) return true;
    // After a bar there is always another piece, possibly empty, so "a|" is judged as two entries
    // and refused for the second.
    start = bar + 1;
  }
}

UpdateChecker::Result UpdateChecker::Fetch(const Settings& settings, UpdateManifest* manifest, std::string* error,
                                           const std::atomic<bool>* cancel, std::size_t* server_index) {
  UpdateHttp http;
  http.allowLoopbackHttp = settings.allowLoopbackHttp;
  const FetchFunction fetch = [&](const std::string& url, std::uint64_t limit, std::string* body,
                                  std::string* fetch_error) {
    return http.GetText(url, limit, body, cancel, fetch_error);
  };
  return FetchWith(settings, fetch, manifest, error, cancel, server_index);
}

UpdateChecker::Result UpdateChecker::FetchWith(const Settings& settings, const FetchFunction& fetch,
                                               UpdateManifest* manifest, std::string* error,
                                               const std::atomic<bool>* cancel, std::size_t* server_index) {
  // The index is 0 until a server delivers both files, so after a failed transfer from every
  // server the caller reads 0.
  if (server_index != nullptr) *server_index = 0;
  error->clear();
  std::vector<std::uint8_t> key;
  if (!ParsePublicKeyText(settings.publicKey, &key)) {
    *error = "公開鍵の形が違います";
    return Result::kError;
  }
  std::vector<std::string> servers;
  if (!ParseServerList(settings.servers, settings.allowLoopbackHttp, &servers)) {
    *error = "サーバーの URL が使えません（https だけ・| でつないだ 2 つまで）";
    return Result::kError;
  }
  std::string collected;
  for (std::size_t i = 0; i < servers.size(); ++i) {
    if (Cancelled(cancel)) {
      *error = "中止しました";
      return Result::kError;
    }
    std::string text;
    std::string signature;
    std::string server_error;
    // The signature is requested only if the manifest arrived, and both must come from one server:
    // a pair mixed from two servers could belong to different versions.
    const bool fetched = fetch(servers[i] + "update.txt", kManifestLimit, &text, &server_error) &&
                         fetch(servers[i] + "update.sig", kSignatureLimit, &signature, &server_error);
    if (fetched) {
      if (server_index != nullptr) *server_index = i;
      // The check covers the text exactly as received. It has to come before parsing, so that no
      // field of an unsigned manifest is used.
      if (!VerifyUpdateSignature(key, text, signature)) {
        *error = "署名が合いません（更新の情報を使いません）";
        return Result::kError;
      }
      if (!ParseUpdateManifest(text, manifest, error)) return Result::kError;
      if (manifest->appId != settings.appId) {
        *error = "別の作品の更新の情報です";
        return Result::kError;
      }
      // -1 means the current version is older than the manifest's, and 2 that the versions could
      // not be compared. Equal or newer installs land in the default and count as up to date, so
      // an older manifest never causes a downgrade.
      switch (CompareVersions(settings.currentVersion, manifest->version)) {
        case -1: return Result::kAvailable;
        case 2: *error = "版の形が違います"; return Result::kError;
        default: return Result::kLatest;
      }
    }
    // A cancel during the transfer looks like a server failure, so it is checked again before the
    // backup server is tried or the error text is built.
    if (Cancelled(cancel)) {
      *error = "中止しました";
      return Result::kError;
    }
    // With one server its error is passed on unchanged. With two, each gets a label and they are
    // joined, as in "主: X / 予備: Y", so the user can see why both failed.
    if (servers.size() == 1) {
      collected = server_error;
    } else {
      if (!collected.empty()) collected += " / ";
      collected += (i == 0 ? "主: " : "予備: ") + server_error;
    }
  }
  *error = collected;
  return Result::kError;
}

}  // namespace torvex::update
